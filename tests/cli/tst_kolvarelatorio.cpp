// The headless command as a plant's scheduler runs it: exit statuses, messages, and the PDF's
// text, on the embedded sample plant and on PostgreSQL.

#include <testdb.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_KolvaRelatorio : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void run_data();
    void run();
    void secretsStayOut();

private:
    QString connectionFile(const QString &engine, const QString &text = {});
    QTemporaryDir m_dir;
};

struct Result
{
    int exitCode = -1;
    QString out, err;
};

static Result runCommand(const QStringList &args)
{
    QProcess process;
    process.start(QStringLiteral(KOLVA_RELATORIO), args);
    process.waitForFinished(120000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

static QString pdfText(const QString &pdf)
{
    QProcess process;
    process.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

void tst_KolvaRelatorio::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

QString tst_KolvaRelatorio::connectionFile(const QString &engine, const QString &text)
{
    const QString path = m_dir.filePath(engine + u"-"_s + QString::number(qHash(text)) + u".txt"_s);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write connection file");
    file.write((text.isEmpty() ? kolva::test::connectionText(engine, u"DEFAULT COMPANY=1"_s) : text).toLocal8Bit());
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return path;
}

void tst_KolvaRelatorio::run_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("inPdf");    // texts the PDF must hold
    QTest::addColumn<QString>("inError");      // a part of standard error

    const QStringList day = {u"--linha"_s, u"1"_s, u"--data"_s, u"10/11/2026"_s};
    for (const QString &engine : kolva::test::engines()) {
        auto row = [&](const char *name) -> QTestData & { return QTest::newRow(qPrintable(engine + u' ' + QLatin1StringView(name))) << engine; };
        row("r08 whole day") << (QStringList{u"r08"_s} + day) << 0
                             << QStringList{u"Mapeamento de Câmaras de Resfriamento"_s, u"1 - Resfriamento 01"_s,
                                            u"2 - Resfriamento 02"_s, u"<Todas>"_s}
                             << QString();
        row("r08 one chamber") << (QStringList{u"r08"_s} + day + QStringList{u"--camara"_s, u"102"_s}) << 0
                               << QStringList{u"2 - Resfriamento 02"_s} << QString();
        row("r10 whole day") << (QStringList{u"r10"_s} + day) << 0
                             << QStringList{u"Registro de pH em Meias Carcaças"_s, u"1 - Resfriamento 01"_s,
                                            u"Todas"_s}
                             << QString();
        row("r10 conforme") << (QStringList{u"r10"_s} + day + QStringList{u"--situacao"_s, u"conforme"_s}) << 0
                            << QStringList{u"Conforme"_s} << QString();
        row("r08 nothing that day") << QStringList{u"r08"_s, u"--linha"_s, u"1"_s, u"--data"_s, u"11/11/2026"_s} << 1
                                    << QStringList() << u"Nenhum Mapeamento Encontrado Nesta Data! "_s;
        row("bad date") << QStringList{u"r10"_s, u"--linha"_s, u"1"_s, u"--data"_s, u"32/11/2026"_s} << 2
                        << QStringList() << u"'32/11/2026'"_s;
        row("line not allowed") << QStringList{u"r10"_s, u"--linha"_s, u"999"_s, u"--data"_s, u"10/11/2026"_s} << 2
                                << QStringList() << u"999"_s;
        row("hostile lot") << (QStringList{u"r08"_s} + day + QStringList{u"--lote"_s, u"1 OR 1=1"_s}) << 2
                           << QStringList() << u"--lote"_s;
    }
}

void tst_KolvaRelatorio::run()
{
    QFETCH(QString, engine);
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QStringList, inPdf);
    QFETCH(QString, inError);
    KOLVA_REQUIRE_ENGINE(engine);

    const QString pdf = m_dir.filePath(u"saida.pdf"_s);
    QFile::remove(pdf);
    const Result r = runCommand(args + QStringList{u"--pdf"_s, pdf, u"--conexao"_s, connectionFile(engine)});
    QVERIFY2(r.exitCode == exitCode, qPrintable(u"exit %1: %2"_s.arg(r.exitCode).arg(r.err)));
    if (!inError.isEmpty())
        QVERIFY2(r.err.contains(inError), qPrintable(r.err));
    if (exitCode != 0) {
        QVERIFY(!QFile::exists(pdf)); // nothing half-written
        return;
    }
    QCOMPARE(r.out.trimmed(), pdf);
    const QString text = pdfText(pdf);
    for (const QString &expected : inPdf)
        QVERIFY2(text.contains(expected), qPrintable(expected));
}

void tst_KolvaRelatorio::secretsStayOut()
{
    KOLVA_REQUIRE_ENGINE(u"postgresql"_s);
    // A wrong password: a database error (3), and the password appears nowhere.
    const QString password = u"SenhaQueNaoVaza-8812"_s;
    const QString text = u"SERVER NAME="_s + kolva::test::serverName(u"postgresql"_s)
        + u"\r\nUSER NAME=kolva_app\r\nPASSWORD="_s + password + u"\r\nDEFAULT COMPANY=1\r\n"_s;
    const Result r = runCommand({u"r10"_s, u"--linha"_s, u"1"_s, u"--data"_s, u"10/11/2026"_s, u"--pdf"_s,
                                 m_dir.filePath(u"x.pdf"_s), u"--conexao"_s, connectionFile(u"postgresql"_s, text)});
    QCOMPARE(r.exitCode, 3);
    QVERIFY2(r.err.contains(u"password authentication failed"_s), qPrintable(r.err));
    QVERIFY(!r.err.contains(password));
    QVERIFY(!r.out.contains(password));
    // No password on the command line either.
    QCOMPARE(runCommand({u"r10"_s, u"--senha"_s, password}).exitCode, 2);
}

QTEST_GUILESS_MAIN(tst_KolvaRelatorio)
#include "tst_kolvarelatorio.moc"
