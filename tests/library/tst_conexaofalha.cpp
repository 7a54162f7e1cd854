// DBSyncXE when the database cannot be reached, driven as a host drives the plug-in: the
// failure leaves the export as kolva::Erro with a Portuguese text and no password, the session
// stays closed, and the host's next DBSyncXE connects.

#include <kolva/kolva.h>

#include <testdb.h>

#include <QLibrary>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_ConexaoFalha : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void inalcancavel_data();
    void inalcancavel();
    void cleanupTestCase();

private:
    QString describe() const { return QString::fromUtf8(m_describe()); }

    QLibrary m_library{QStringLiteral(KOLVA_LIBRARY_FILE)};
    KolvaDBSyncXE m_dbSync = nullptr;
    KolvaSetEmpresa m_setEmpresa = nullptr;
    KolvaLibExit m_libExit = nullptr;
    KolvaDescreve m_describe = nullptr;
};

void tst_ConexaoFalha::initTestCase()
{
    QVERIFY2(m_library.load(), qPrintable(m_library.errorString()));
    m_dbSync = reinterpret_cast<KolvaDBSyncXE>(m_library.resolve("DBSyncXE"));
    m_setEmpresa = reinterpret_cast<KolvaSetEmpresa>(m_library.resolve("SetEmpresa"));
    m_libExit = reinterpret_cast<KolvaLibExit>(m_library.resolve("LibExit"));
    m_describe = reinterpret_cast<KolvaDescreve>(m_library.resolve("KolvaDescreveSessao"));
    QVERIFY(m_dbSync && m_setEmpresa && m_libExit && m_describe);
}

void tst_ConexaoFalha::inalcancavel_data()
{
    QTest::addColumn<QString>("servidor");
    QTest::addColumn<QString>("senha");
    QTest::addColumn<QString>("inicio"); // how the message starts
    QTest::addColumn<QString>("engine"); // the engine the host connects to afterwards

    const QString senha = u"Segredo-Falha-4410"_s;
    for (const QString &engine : kolva::test::engines()) {
        auto linha = [&](const char *nome) -> QTestData & {
            return QTest::newRow(qPrintable(engine + u" depois de "_s + QLatin1StringView(nome)));
        };
        // Nothing listens on port 1: the server is down or unreachable.
        linha("servidor sem resposta") << u"postgresql://127.0.0.1:1/kolva"_s << senha
                                       << u"Não foi possível conectar ao banco de dados: "_s << engine;
        linha("endereço sem máquina") << u"postgresql:///kolva"_s << senha
                                      << u"Endereço de servidor PostgreSQL inválido"_s << engine;
        // An Oracle connect identifier on a machine without QOCI and without such an ODBC source.
        linha("Oracle sem driver nem fonte de dados") << u"KOLVAPRD"_s << senha
            << u"Não foi possível conectar ao banco de dados Oracle \"KOLVAPRD\": o driver Oracle do Qt "
               u"(QOCI) não está instalado e não há fonte de dados ODBC com esse nome."_s << engine;
        linha("planta embutida ausente") << u"sqlite:/nao/existe/planta-kolva"_s << QString()
                                         << u"/nao/existe/planta-kolva"_s << engine;
        if (kolva::test::postgresAvailable())
            linha("senha errada") << kolva::test::serverName(u"postgresql"_s) << senha
                                  << u"Não foi possível conectar ao banco de dados: "_s << engine;
    }
}

void tst_ConexaoFalha::inalcancavel()
{
    QFETCH(QString, servidor);
    QFETCH(QString, senha);
    QFETCH(QString, inicio);
    QFETCH(QString, engine);
    KOLVA_REQUIRE_ENGINE(engine);

    // Connected first: the failing DBSyncXE leaves no half session behind.
    const QByteArray boa = kolva::test::connectionText(engine, u"DEFAULT COMPANY=7"_s).toLocal8Bit();
    m_dbSync(nullptr, nullptr, boa.constData());
    QVERIFY2(describe().contains(u"empresa=7"_s), qPrintable(describe()));

    const QByteArray texto = (u"SERVER NAME="_s + servidor + u"\r\nUSER NAME=kolva_app\r\nPASSWORD="_s + senha
                              + u"\r\nDEFAULT COMPANY=3\r\n"_s).toLocal8Bit();
    QString mensagem;
    bool comoErro = false;
    try {
        m_dbSync(nullptr, nullptr, texto.constData());
    } catch (const kolva::Erro &e) {
        comoErro = true;
        mensagem = QString::fromUtf8(e.what());
    } catch (const std::exception &e) {
        mensagem = QString::fromUtf8(e.what());
    }
    QVERIFY2(comoErro, qPrintable(mensagem));
    if (inicio.startsWith(u'/'))
        QVERIFY2(mensagem.contains(inicio), qPrintable(mensagem));
    else
        QVERIFY2(mensagem.startsWith(inicio), qPrintable(mensagem));
    if (!senha.isEmpty())
        QVERIFY(!mensagem.contains(senha));
    QVERIFY2(describe().contains(u"sessão fechada"_s), qPrintable(describe()));

    // A company switch without a session fails too, as the library's exception.
    try {
        m_setEmpresa(2);
        QFAIL("SetEmpresa ran without a session");
    } catch (const kolva::Erro &) {
    }

    // The host's next DBSyncXE connects.
    m_dbSync(nullptr, nullptr, boa.constData());
    m_setEmpresa(3);
    QVERIFY2(describe().contains(u"empresa=3"_s), qPrintable(describe()));
}

void tst_ConexaoFalha::cleanupTestCase()
{
    if (m_libExit)
        m_libExit();
}

QTEST_MAIN(tst_ConexaoFalha)
#include "tst_conexaofalha.moc"
