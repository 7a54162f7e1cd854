// Drives the plug-in the way a host does: loaded by file name, exports resolved by name.

#include <kolva/kolva.h>

#include <testdb.h>

#include <QApplication>
#include <QLibrary>
#include <QLineEdit>
#include <QMenu>
#include <QWidget>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_Library : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void connectAndSwitchCompany_data();
    void connectAndSwitchCompany();
    void failuresReachTheHost();
    void qtSpeaksPortuguese();
    void cleanupTestCase();

private:
    QString describe() const { return QString::fromUtf8(m_describe()); }
    void connect(const QString &text)
    {
        const QByteArray bytes = text.toLocal8Bit();
        m_dbSync(nullptr, nullptr, bytes.constData());
    }

    QLibrary m_library{QStringLiteral(KOLVA_LIBRARY_FILE)};
    KolvaDBSyncXE m_dbSync = nullptr;
    KolvaSetEmpresa m_setEmpresa = nullptr;
    KolvaLibExit m_libExit = nullptr;
    KolvaDescreve m_describe = nullptr;
};

void tst_Library::initTestCase()
{
    QVERIFY2(m_library.load(), qPrintable(m_library.errorString()));
    m_dbSync = reinterpret_cast<KolvaDBSyncXE>(m_library.resolve("DBSyncXE"));
    m_setEmpresa = reinterpret_cast<KolvaSetEmpresa>(m_library.resolve("SetEmpresa"));
    m_libExit = reinterpret_cast<KolvaLibExit>(m_library.resolve("LibExit"));
    m_describe = reinterpret_cast<KolvaDescreve>(m_library.resolve("KolvaDescreveSessao"));
    QVERIFY(m_dbSync && m_setEmpresa && m_libExit && m_describe);
    // Only the entry points leave the library.
    QVERIFY(!m_library.resolve("_ZN5kolva7session14Global_LibraryE"));
}

void tst_Library::connectAndSwitchCompany_data()
{
    QTest::addColumn<QString>("engine");
    for (const QString &engine : kolva::test::engines())
        QTest::newRow(qPrintable(engine)) << engine;
}

void tst_Library::connectAndSwitchCompany()
{
    QFETCH(QString, engine);
    KOLVA_REQUIRE_ENGINE(engine);
    connect(kolva::test::connectionText(engine, u"DEFAULT COMPANY=7"_s));
    QVERIFY2(describe().contains(u"empresa=7"_s), qPrintable(describe()));
    m_setEmpresa(3);
    QVERIFY2(describe().contains(u"empresa=3"_s), qPrintable(describe()));
    QVERIFY(describe().contains(u"banco="_s + engine));
}

void tst_Library::failuresReachTheHost()
{
    // A blank before "=" makes the name unknown: the server stays empty and the connection fails.
    try {
        connect(u"SERVER NAME =sqlite:/tmp\nUSER NAME=KOLVA"_s);
        QFAIL("DBSyncXE did not raise");
    } catch (const std::exception &e) {
        QVERIFY(!QString::fromUtf8(e.what()).isEmpty());
    }
    QVERIFY2(describe().contains(u"sessão fechada"_s), qPrintable(describe()));
}

void tst_Library::qtSpeaksPortuguese()
{
    // This host installed no translation: the library put Qt's own texts in Portuguese.
    QLineEdit field(u"texto"_s);
    std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    QCOMPARE(menu->actions().first()->text().section(u'\t', 0, 0), u"&Desfazer"_s);
}

void tst_Library::cleanupTestCase()
{
    // Start-up made the two lookup windows, hidden; LibExit releases them with the session.
    const auto lookups = [] {
        QStringList names;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName().startsWith(u"F_PesquisaGlobal7"_s))
                names << w->objectName();
        names.sort();
        return names;
    };
    QCOMPARE(lookups(), QStringList({u"F_PesquisaGlobal7"_s, u"F_PesquisaGlobal7Report"_s}));
    if (m_libExit)
        m_libExit();
    QVERIFY(describe().contains(u"sessão fechada"_s));
    QVERIFY(lookups().isEmpty());
    // The translation went with the library.
    QCOMPARE(QCoreApplication::translate("QLineEdit", "&Undo"), u"&Undo"_s);
}

QTEST_MAIN(tst_Library)
#include "tst_library.moc"
