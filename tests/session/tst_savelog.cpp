/*
 * Checks what SaveLog writes: the line's layout, the file's name from prefix and day, and the
 * folder it goes to. Each test hands the library a temporary folder, and a fixed clock where times
 * matter, so that bytes and names can be compared exactly. The library is built without opening a
 * database session.
 */
#include <globallibrary.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using kolva::session::TGlobal_Library;
using namespace Qt::StringLiterals;

class tst_SaveLog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void entry_data();
    void entry();
    void filePerDayAndPrefix();
    void folderThatCannotBeMade();
    void defaultFolderBesideExecutable();
};

// Day 13 cannot be a month and the one-digit hour, minute and second show the padding: the line
// starts 13/12/2023 08:05:09 and the file name carries 231213.
static const QDateTime moment(QDate(2023, 12, 13), QTime(8, 5, 9));

void tst_SaveLog::entry_data()
{
    QTest::addColumn<QString>("msg");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("plain") << u"Relatório aberto"_s
                           << QByteArray("13/12/2023 08:05:09 - Relat\xc3\xb3rio aberto\r\n");
    // A message containing INICIO is written without date and time.
    QTest::newRow("INICIO alone") << u"== INICIO do fechamento =="_s << QByteArray("== INICIO do fechamento ==\r\n");
    // FIM also drops the time and adds a blank line, which sets one block of entries apart from
    // the next.
    QTest::newRow("FIM adds an empty line") << u"FIM"_s << QByteArray("FIM\r\n\r\n");
    // With both words present, INICIO decides and no blank line follows.
    QTest::newRow("INICIO wins over FIM") << u"INICIO e FIM"_s << QByteArray("INICIO e FIM\r\n");
    QTest::newRow("letter case as written") << u"inicio"_s << QByteArray("13/12/2023 08:05:09 - inicio\r\n");
}

void tst_SaveLog::entry()
{
    QFETCH(QString, msg);
    QFETCH(QByteArray, written);
    QTemporaryDir dir;
    TGlobal_Library library(nullptr, u"log"_s);
    library.setLogFolder(dir.filePath(u"a/b/LogPDV"_s)); // missing parents are made
    library.setClock([] { return moment; });
    // An earlier entry comes first so that the comparison also proves appending: a file opened
    // afresh for each call would lose it.
    library.SaveLog(u"primeira"_s, QString());
    library.SaveLog(msg, QString());

    QFile file(dir.filePath(u"a/b/LogPDV/Notificacoes_231213.txt"_s));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("13/12/2023 08:05:09 - primeira\r\n") + written);
}

void tst_SaveLog::filePerDayAndPrefix()
{
    QTemporaryDir dir;
    TGlobal_Library library(nullptr, u"log"_s);
    library.setLogFolder(dir.path());
    QDateTime now = moment;
    // The clock reads now by reference, so moving the variable forward a day changes what the next
    // call sees.
    library.setClock([&] { return now; });
    library.SaveLog(u"a"_s, u"Relatorio_"_s);
    library.SaveLog(u"b"_s, QString());
    now = now.addDays(1);
    library.SaveLog(u"c"_s, u"Relatorio_"_s);
    // An empty prefix falls back to Notificacoes_. The list is sorted by name, and three calls
    // give three files.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
             QStringList({u"Notificacoes_231213.txt"_s, u"Relatorio_231213.txt"_s, u"Relatorio_231214.txt"_s}));
}

void tst_SaveLog::folderThatCannotBeMade()
{
    QTemporaryDir dir;
    // A plain file stands where a parent folder would be needed, so creating the folder has to
    // fail.
    QFile blocker(dir.filePath(u"arquivo"_s));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TGlobal_Library library(nullptr, u"log"_s);
    library.setLogFolder(dir.filePath(u"arquivo/LogPDV"_s));
    library.SaveLog(u"perdido"_s, QString()); // silently nothing
    QVERIFY(!QFile::exists(dir.filePath(u"arquivo/LogPDV"_s)));
}

void tst_SaveLog::defaultFolderBesideExecutable()
{
    TGlobal_Library library(nullptr, u"log"_s);
    QCOMPARE(library.logFolder(), QCoreApplication::applicationDirPath() + u"/LogPDV"_s);
}

// The application object made here is needed for applicationDirPath in the last test.
QTEST_GUILESS_MAIN(tst_SaveLog)
#include "tst_savelog.moc"
