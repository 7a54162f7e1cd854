/*
 * Runs the session layer against real databases: opening and losing connections, the current
 * company, the private IN-list table, batches, the logo, the clock and the data set. Most tests
 * repeat for each engine named by the test helpers, while those that kill a server process or
 * create a login need PostgreSQL. Each test builds its own session, and results are read back
 * through SQL, so they show what the database holds. Failures arrive as kolva::Erro and are turned
 * into text by errorOf for comparison.
 */
#include <clientdataset.h>
#include <globallibrary.h>
#include <routines.h>
#include <statements.h>

#include <testdb.h>

#include <kolva/kolva.h>
#include <observador/observador.h>

#include <QBuffer>
#include <QImage>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QPoint>
#include <QTest>
#include <QThread>

using namespace kolva::session;
using namespace Qt::StringLiterals;

namespace {

// The name tells sessions apart when a test holds two at once, as inListRowsArePrivate does.
std::unique_ptr<TGlobal_Library> openSession(const QString &engine, const QString &companyLine,
                                             const QString &name = u"tst"_s)
{
    return kolva::test::openSession(engine, companyLine, name);
}

QVariant single(TGlobal_Library &session, const QString &oracleSql, const QVariantMap &params = {})
{
    QSqlQuery query = session.execute(oracleSql, params);
    return query.next() ? query.value(0) : QVariant();
}

// Asks the database which company is set, so a value remembered by the session object alone would
// not satisfy the tests.
double companyOf(TGlobal_Library &session)
{
    return single(session, statements::empresaDaSessao().text).toDouble();
}

// Counts what the session and the IN-list writer report while it is alive, pausing each round
// trip for `atrasoMs`.
struct Contagem : kolva::Observador
{
    // The installed pointer is to this very object, so it has to stay alive while statements are
    // being counted.
    explicit Contagem(int atraso = 0) : atrasoMs(atraso) { kolva::Observador::instala(this); }
    void idaEVolta() override
    {
        // The statement is counted before the pause, and the pause blocks the calling thread. With
        // 40 ms, two statements therefore take at least 80 ms.
        ++comandos;
        if (atrasoMs > 0)
            QThread::msleep(atrasoMs);
    }
    void linhasClausulaIn(qint64 linhas) override { linhasIn += linhas; }
    qint64 comandos = 0;
    qint64 linhasIn = 0;
    int atrasoMs;
};

// Runs the action and returns the error's text, or an empty string when nothing was thrown.
// Exceptions of other kinds are not caught and end the test.
QString errorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const kolva::Erro &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// Builds a small picture in memory. Its 8 by 4 size is what carregaLogotipo later expects from the
// loaded logo.
QByteArray bmpBytes()
{
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

} // namespace

class tst_Session : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaultCompany_data();
    void defaultCompany();
    void reconnectReturnsToDefaultCompany_data();
    void reconnectReturnsToDefaultCompany();
    void wrongPassword();
    void unreachablePlant();
    void unreachableServer();
    void lostConnectionRecovers();
    void lostInsideCommand_data();
    void lostInsideCommand();
    void secondConnectionTakesItsOwnCompany();
    void refusedRole();
    void insereClausulaIn_data();
    void insereClausulaIn();
    void inListRowsArePrivate_data();
    void inListRowsArePrivate();
    void statementCounters_data();
    void statementCounters();
    void fechaDepoisDasRotinas();
    void loteClausulaIn_data();
    void loteClausulaIn();
    void loteClausulaInEmBlocos_data();
    void loteClausulaInEmBlocos();
    void carregaLogotipo_data();
    void carregaLogotipo();
    void serverClock_data();
    void serverClock();
    void clientDataSet_data();
    void clientDataSet();
};

// Adds one row per engine for tests whose single column is the engine, so that column has to be
// declared before this is called. The optional suffix goes into the row's label.
static void addEngineRows(const char *suffix = nullptr)
{
    for (const QString &engine : kolva::test::engines())
        QTest::newRow(qPrintable(suffix ? engine + u' ' + QLatin1StringView(suffix) : engine)) << engine;
}

void tst_Session::defaultCompany_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("line");
    QTest::addColumn<double>("company");
    for (const QString &engine : kolva::test::engines()) {
        QTest::newRow(qPrintable(engine + u" 7"_s)) << engine << u"DEFAULT COMPANY=7"_s << 7.0;
        QTest::newRow(qPrintable(engine + u" lower-case name"_s)) << engine << u"default company=2"_s << 2.0;
        // A value that is not a number ends as company 0, the same as an empty or missing line,
        // and opening still succeeds.
        QTest::newRow(qPrintable(engine + u" non-numeric"_s)) << engine << u"DEFAULT COMPANY=sete"_s << 0.0;
        QTest::newRow(qPrintable(engine + u" empty"_s)) << engine << u"DEFAULT COMPANY="_s << 0.0;
        QTest::newRow(qPrintable(engine + u" absent"_s)) << engine << QString() << 0.0;
    }
}

void tst_Session::defaultCompany()
{
    QFETCH(QString, engine);
    QFETCH(QString, line);
    QFETCH(double, company);
    KOLVA_REQUIRE_ENGINE(engine);
    auto session = openSession(engine, line);
    QVERIFY(session->connected());
    QCOMPARE(companyOf(*session), company);
}

void tst_Session::reconnectReturnsToDefaultCompany_data()
{
    QTest::addColumn<QString>("engine");
    addEngineRows();
}

void tst_Session::reconnectReturnsToDefaultCompany()
{
    QFETCH(QString, engine);
    KOLVA_REQUIRE_ENGINE(engine);
    auto session = openSession(engine, u"DEFAULT COMPANY=7"_s);
    // Company 3 is confirmed before reconnecting; otherwise a SetEmpresa without effect would
    // leave 7 in place and the last check would pass for the wrong reason.
    session->SetEmpresa(3);
    QCOMPARE(companyOf(*session), 3.0);
    // An explicit reconnect goes back to the configured company. This differs from recovery after
    // a lost connection, which restores the chosen one, as lostConnectionRecovers shows.
    session->reconnect();
    QCOMPARE(companyOf(*session), 7.0);
}

void tst_Session::wrongPassword()
{
    KOLVA_REQUIRE_ENGINE(u"postgresql"_s);
    // An unusual word, so that finding it in the message could come from nowhere but the
    // connection text.
    const QString password = u"SenhaErrada-9931"_s;
    TGlobal_Library session(nullptr, u"wrong"_s);
    session.setConnectionText(ParameterText(u"SERVER NAME="_s + kolva::test::serverName(u"postgresql"_s)
                                            + u"\nUSER NAME="_s + kolva::test::appUser(u"postgresql"_s)
                                            + u"\nPASSWORD="_s + password));
    const QString message = errorOf([&] { session.open(); });
    // The server's own words have to reach the message, while the password must not.
    QVERIFY2(message.contains(u"password authentication failed"_s), qPrintable(message));
    QVERIFY(!message.contains(password));
    QVERIFY(!session.connected());
}

void tst_Session::unreachablePlant()
{
    TGlobal_Library session(nullptr, u"missing"_s);
    // The folder is missing as well as the file, so SQLite cannot create a new database there, and
    // the path has to appear in the error.
    session.setConnectionText(ParameterText(u"SERVER NAME=sqlite:/nao/existe/planta\nUSER NAME=KOLVA"_s));
    const QString message = errorOf([&] { session.open(); });
    QVERIFY2(message.contains(u"/nao/existe/planta"_s), qPrintable(message));
    QVERIFY(!session.connected());
}

void tst_Session::unreachableServer()
{
    TGlobal_Library session(nullptr, u"unreachable"_s);
    // Port 1 on the local machine normally has no listener, so the attempt is refused without any
    // PostgreSQL server being needed. This is why the test does not ask for the engine.
    session.setConnectionText(ParameterText(u"SERVER NAME=postgresql://127.0.0.1:1/kolva\nUSER NAME=kolva_app\nPASSWORD=Segredo-77"_s));
    const QString message = errorOf([&] { session.open(); });
    QVERIFY2(message.startsWith(u"Não foi possível conectar ao banco de dados"_s), qPrintable(message));
    QVERIFY(!message.contains(u"Segredo-77"_s));
    QVERIFY(!session.connected());
}

void tst_Session::lostConnectionRecovers()
{
    KOLVA_REQUIRE_ENGINE(u"postgresql"_s);
    auto session = openSession(u"postgresql"_s, u"DEFAULT COMPANY=7"_s, u"lost"_s);
    session->SetEmpresa(3);
    // This row is there to be lost with the connection; the sum at the end depends on it.
    InsereClausulaIn(62, 1, session.get());
    // The process number has to be read while the session still lives: it tells the second
    // connection which process to end, and later proves that a different one answers.
    const int pid = single(*session, u"SELECT pg_backend_pid()"_s).toInt();
    kolva::test::adminExec(kolva::test::adminConnection(u"postgresql"_s),
                           u"SELECT pg_terminate_backend(?)"_s, {pid});

    // The statement that meets the dead session fails with the server's words...
    const QString message = errorOf([&] { companyOf(*session); });
    QVERIFY2(message.startsWith(u"A conexão com o banco de dados foi perdida"_s), qPrintable(message));
    // The loss stays flagged after the failed statement, since recovery waits for the next one.
    QVERIFY(session->connectionLost());
    // ...and the next one runs on a new session, set up again with the chosen company.
    QCOMPARE(companyOf(*session), 3.0);
    QVERIFY(!session->connectionLost());
    QVERIFY(single(*session, u"SELECT pg_backend_pid()"_s).toInt() != pid);
    InsereClausulaIn(62, 2, session.get()); // the IN-list works again (rows of the dead session are gone)
    // Both inserts used key 62. A sum of 2, not 1 + 2 = 3, shows that the first row went with the
    // old session.
    QCOMPARE(single(*session, u"SELECT SUM(NUMERO) FROM KOLVA.CLAUSULA_IN WHERE CHAVE = 62"_s).toDouble(), 2.0);
}

// Inside a command a lost server is never left behind: every later statement of the command
// fails, the next command reconnects. A nested command that reconnects ends the outer one.
void tst_Session::lostInsideCommand_data()
{
    QTest::addColumn<bool>("nested");
    QTest::newRow("one command") << false;
    QTest::newRow("nested command reconnects") << true;
}

void tst_Session::lostInsideCommand()
{
    QFETCH(bool, nested);
    KOLVA_REQUIRE_ENGINE(u"postgresql"_s);
    auto session = openSession(u"postgresql"_s, u"DEFAULT COMPANY=7"_s, u"lostcmd"_s);
    // Ends the session's server process from a second connection. The session itself does not
    // notice until its next statement, so each loss below shows up at a statement.
    const auto endSession = [&] {
        const int pid = single(*session, u"SELECT pg_backend_pid()"_s).toInt();
        kolva::test::adminExec(kolva::test::adminConnection(u"postgresql"_s),
                               u"SELECT pg_terminate_backend(?)"_s, {pid});
    };
    const auto lost = [](const QString &message) {
        // The opening words take 44 characters, so a size above 45 asks for at least two more: the
        // server's reason has to follow the colon.
        return message.startsWith(u"A conexão com o banco de dados foi perdida: "_s) && message.size() > 45;
    };
    {
        // The command lasts as long as this object, so it needs a name; an unnamed temporary would
        // end on the same line.
        const Comando command(session.get());
        InsereClausulaIn(63, 1, session.get());
        if (nested) {
            endSession();
            {
                // A lookup opened in the middle of the command: it may reconnect for itself.
                const Comando inner(session.get());
                // The inner command is the one that discovers the loss. Its second statement fails
                // as well, because reconnecting waits for a new command even at this depth.
                QVERIFY(lost(errorOf([&] { companyOf(*session); })));
                QVERIFY(lost(errorOf([&] { companyOf(*session); })));
            }
            {
                const Comando next(session.get());
                // No other company was chosen in this session, so the new connection comes up with
                // the default, 7.
                QCOMPARE(companyOf(*session), 7.0);
            }
            // The outer command's rows are gone with its connection: it cannot go on.
            QVERIFY(session->connectionLost());
            // The connection underneath works again by now, yet the outer command still gets the
            // error, since its row for key 63 no longer exists.
            QVERIFY(lost(errorOf([&] { companyOf(*session); })));
        } else {
            endSession();
            QVERIFY(lost(errorOf([&] { InsereClausulaIn(63, 2, session.get()); })));
            // A caller that swallowed that error meets it again at its next statement, and a
            // logo read then is no picture-less success either.
            QVERIFY(lost(errorOf([&] { companyOf(*session); })));
            QVERIFY(lost(errorOf([&] { CarregaLogotipo(session.get()); })));
            // A transaction run inside the broken command is refused in the same way as a single
            // statement.
            QVERIFY(lost(errorOf([&] { session->executeEmTransacao({{statements::empresaDaSessao().text, {}}}); })));
        }
    }
    // The next command starts on a new connection, set up again.
    const Comando next(session.get());
    // Starting the command is enough to clear the loss, before any statement has run in it.
    QVERIFY(!session->connectionLost());
    QCOMPARE(companyOf(*session), 7.0);
    // Neither insert is left: the first went with the old connection and, in the row without
    // nesting, the second failed.
    QCOMPARE(single(*session, u"SELECT COUNT(*) FROM KOLVA.CLAUSULA_IN WHERE CHAVE = 63"_s).toInt(), 0);
}

// A second connection text starts a company history of its own: a recovery after it never
// brings back the company chosen on the first connection.
void tst_Session::secondConnectionTakesItsOwnCompany()
{
    KOLVA_REQUIRE_ENGINE(u"postgresql"_s);
    auto session = openSession(u"postgresql"_s, u"DEFAULT COMPANY=7"_s, u"second"_s);
    session->SetEmpresa(3);
    // The new text is given while the session is still open, and the open that follows moves it to
    // the new settings.
    session->setConnectionText(ParameterText(kolva::test::connectionText(u"postgresql"_s, u"DEFAULT COMPANY=5"_s)));
    session->open();
    // The new text's default, 5, replaces the 3 chosen on the earlier connection.
    QCOMPARE(companyOf(*session), 5.0);
    const int pid = single(*session, u"SELECT pg_backend_pid()"_s).toInt();
    kolva::test::adminExec(kolva::test::adminConnection(u"postgresql"_s),
                           u"SELECT pg_terminate_backend(?)"_s, {pid});
    // The result is dropped on purpose: this statement just meets the dead connection so that the
    // next one recovers.
    errorOf([&] { companyOf(*session); });
    // Recovery restores the company of the current connection text. Coming back as 3 would mean
    // that the old choice had survived.
    QCOMPARE(companyOf(*session), 5.0);
    session->SetEmpresa(4);
    session->setConnectionText(ParameterText(kolva::test::connectionText(u"postgresql"_s, QString())));
    session->open();
    // Without a default in the text the company is 0, not the 4 chosen just before.
    QCOMPARE(companyOf(*session), 0.0);
}

// A login the application role is refused to is told so, not as a lost connection.
void tst_Session::refusedRole()
{
    KOLVA_REQUIRE_ENGINE(u"postgresql"_s);
    QSqlDatabase admin = kolva::test::adminConnection(u"postgresql"_s);
    const QString password = u"Sem-Papel-5521"_s;
    // Role statements cannot be prepared.
    const auto ddl = [&](const QString &sql) { QVERIFY2(QSqlQuery(admin).exec(sql), qPrintable(sql)); };
    // Removes a login left behind by an interrupted run, which would make the CREATE below fail.
    ddl(u"DROP ROLE IF EXISTS kolva_sem_papel"_s);
    // The login may connect but is not granted the application role, so the failure falls on the
    // SET ROLE step after a successful connection. A failed check inside ddl returns from the
    // lambda alone, and the test goes on.
    ddl(u"CREATE ROLE kolva_sem_papel LOGIN PASSWORD '%1'"_s.arg(password));
    TGlobal_Library session(nullptr, u"refused"_s);
    session.setConnectionText(ParameterText(u"SERVER NAME=%1\nUSER NAME=kolva_sem_papel\nPASSWORD=%2"_s.arg(
        kolva::test::serverName(u"postgresql"_s), password)));
    const QString message = errorOf([&] { session.open(); });
    // Dropped before the checks, because a failing check leaves the function and would leave the
    // login on the server.
    ddl(u"DROP ROLE kolva_sem_papel"_s);
    QVERIFY2(message.startsWith(u"O papel de aplicação foi recusado pelo servidor: "_s), qPrintable(message));
    // PostgreSQL folds unquoted names to lower case, so the role's spelling in its message may
    // differ from the one in the statement.
    QVERIFY2(message.contains(u"kolva_user"_s, Qt::CaseInsensitive), qPrintable(message));
    QVERIFY(!message.contains(password));
    QVERIFY(!session.connected());
}

void tst_Session::insereClausulaIn_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("column"); // empty: rejected
    QTest::addColumn<QVariant>("stored");

    const QDateTime moment(QDate(2026, 11, 10), QTime(8, 5, 9));
    struct Case { const char *name; QVariant value; QString column; QVariant stored; };
    // The type of the variant decides, not whether the value would fit: an unsigned char of 200 is
    // accepted, while a signed char, an unsigned int or a 64-bit 3 is refused. The stored column
    // holds what should be read back, such as midnight added to a plain date.
    const QList<Case> cases = {
        {"int16", QVariant::fromValue<short>(12), u"NUMERO"_s, 12.0},
        {"int32", 12, u"NUMERO"_s, 12.0},
        {"float", QVariant::fromValue<float>(2.5f), u"NUMERO"_s, 2.5},
        {"double", 5.75, u"NUMERO"_s, 5.75},
        {"uint8", QVariant::fromValue<uchar>(200), u"NUMERO"_s, 200.0},
        {"date-time", moment, u"DATA"_s, moment},
        {"date", QDate(2026, 11, 10), u"DATA"_s, QDateTime(QDate(2026, 11, 10), QTime(0, 0))},
        {"unicode text", u"ÇÃO-01"_s, u"CARACTER"_s, u"ÇÃO-01"_s},
        {"8-bit text", QByteArray("UE"), u"CARACTER"_s, u"UE"_s},
        {"invalid", QVariant(), QString(), QVariant()},
        {"null", QVariant::fromValue(nullptr), QString(), QVariant()},
        {"bool", true, QString(), QVariant()},
        {"int8", QVariant::fromValue<signed char>(3), QString(), QVariant()},
        {"uint16", QVariant::fromValue<ushort>(3), QString(), QVariant()},
        {"uint32", QVariant::fromValue<uint>(3), QString(), QVariant()},
        {"int64", QVariant::fromValue<qlonglong>(3), QString(), QVariant()},
        {"uint64", QVariant::fromValue<qulonglong>(3), QString(), QVariant()},
        {"list", QVariantList{1, 2}, QString(), QVariant()},
        {"string list", QStringList{u"a"_s}, QString(), QVariant()},
    };
    // Every case runs on every engine, and the engine's name in the label keeps the rows distinct.
    for (const QString &engine : kolva::test::engines()) {
        for (const Case &c : cases)
            QTest::newRow(qPrintable(engine + u' ' + QLatin1StringView(c.name)))
                << engine << c.value << c.column << c.stored;
    }
}

void tst_Session::insereClausulaIn()
{
    QFETCH(QString, engine);
    QFETCH(QVariant, value);
    QFETCH(QString, column);
    QFETCH(QVariant, stored);
    KOLVA_REQUIRE_ENGINE(engine);
    auto session = openSession(engine, u"DEFAULT COMPANY=1"_s);
    const int key = 50;
    LimpaClausulaIn(key, session.get());
    LimpaClausulaIn(key, session.get()); // a key without rows is no error

    // The error is kept and the table read in either case, because a refused value must also leave
    // no row behind.
    const QString message = errorOf([&] { InsereClausulaIn(key, value, session.get()); });
    Query query(session.get(), u"SELECT NUMERO, DATA, CARACTER FROM KOLVA.CLAUSULA_IN WHERE CHAVE = :Chave"_s);
    query.setParam(u"Chave"_s, key);
    // The data set holds a pointer to the query, so the query has to be declared first and outlive
    // it.
    ClientDataSet rows(&query);
    rows.open();
    // For refused types the test ends here, after checking the message and the empty result.
    if (column.isEmpty()) {
        QCOMPARE(message, u"Tipo de dado inválido!"_s);
        QCOMPARE(rows.recordCount(), 0);
        return;
    }
    QCOMPARE(message, QString());
    QCOMPARE(rows.recordCount(), 1);
    // One of the three columns carries the value and the other two must be null, which catches a
    // value written to the wrong column.
    for (const QString &c : {u"NUMERO"_s, u"DATA"_s, u"CARACTER"_s}) {
        const QVariant actual = rows.fieldByName(c);
        if (c != column) {
            QVERIFY2(actual.isNull(), qPrintable(c));
        } else if (c == u"NUMERO"_s) {
            QCOMPARE(actual.toDouble(), stored.toDouble());
        } else if (c == u"DATA"_s) {
            // The type is checked as well as the value: SQLite has no date type of its own, so the
            // data set has to hand back a real date-time there too.
            QCOMPARE(actual.typeId(), QMetaType::QDateTime);
            QCOMPARE(actual.toDateTime(), stored.toDateTime());
        } else {
            QCOMPARE(actual.toString(), stored.toString());
        }
    }
}

void tst_Session::inListRowsArePrivate_data()
{
    QTest::addColumn<QString>("engine");
    addEngineRows();
}

void tst_Session::inListRowsArePrivate()
{
    QFETCH(QString, engine);
    KOLVA_REQUIRE_ENGINE(engine);
    // Both sessions stay open together and use the same key, so shared rows would show up in the
    // counts and sums below.
    auto a = openSession(engine, u"DEFAULT COMPANY=1"_s, u"a"_s);
    auto b = openSession(engine, u"DEFAULT COMPANY=1"_s, u"b"_s);
    const QString count = u"SELECT COUNT(*) FROM KOLVA.CLAUSULA_IN WHERE CHAVE = 61"_s;
    const QString sum = u"SELECT SUM(NUMERO) FROM KOLVA.CLAUSULA_IN WHERE CHAVE = 61"_s;
    LimpaClausulaIn(61, a.get());
    LimpaClausulaIn(61, b.get());
    InsereClausulaIn(61, 1, a.get());
    InsereClausulaIn(61, 20, b.get());
    InsereClausulaIn(61, 30, b.get());
    QCOMPARE(single(*a, count).toInt(), 1);
    QCOMPARE(single(*a, sum).toDouble(), 1.0);
    // 20 + 30 = 50; a shared table would give 51.
    QCOMPARE(single(*b, sum).toDouble(), 50.0);
    LimpaClausulaIn(61, b.get());
    QCOMPARE(single(*b, count).toInt(), 0);
    // Clearing the key in one session leaves the other's row in place.
    QCOMPARE(single(*a, count).toInt(), 1);
}

void tst_Session::statementCounters_data()
{
    QTest::addColumn<QString>("engine");
    addEngineRows();
}

// The benchmarks read these through their observer: every statement is one round trip, refused
// ones too, IN-list rows count as written, the observer's pause holds each statement, and with
// no observer installed nothing is heard.
void tst_Session::statementCounters()
{
    QFETCH(QString, engine);
    KOLVA_REQUIRE_ENGINE(engine);
    auto session = openSession(engine, u"DEFAULT COMPANY=1"_s);
    {
        // Installed after the session is open, so the statements that set it up are not counted.
        Contagem c;
        LimpaClausulaIn(63, session.get());
        InsereClausulaIn(63, 1, session.get());
        InsereClausulaIn(63, u"A"_s, session.get());
        single(*session, u"SELECT COUNT(*) FROM KOLVA.CLAUSULA_IN WHERE CHAVE = 63"_s);
        // The type is refused before anything is sent, so this call adds neither a statement nor a
        // row.
        QCOMPARE(errorOf([&] { InsereClausulaIn(63, QVariant::fromValue(QPoint()), session.get()); }),
                 u"Tipo de dado inválido!"_s);
        QVERIFY(!errorOf([&] { session->execute(u"SELECT * FROM KOLVA.TABELA_QUE_NAO_EXISTE"_s); }).isEmpty());
        // The five are the clear, the two inserts, the count and the failing SELECT.
        QCOMPARE(c.comandos, 5);
        QCOMPARE(c.linhasIn, 2);
    }
    // The observer has to be gone once its block ends, or later statements would call into a
    // destroyed object.
    QCOMPARE(kolva::Observador::instalado(), nullptr);
    {
        Contagem c(40);
        QElapsedTimer relogio;
        relogio.start();
        LimpaClausulaIn(63, session.get());
        LimpaClausulaIn(63, session.get());
        // Two statements at 40 ms each give the lower bound of 80. There is no upper bound, so a
        // slow machine does not fail the test.
        QVERIFY(relogio.elapsed() >= 80);
        QCOMPARE(c.comandos, 2);
        QCOMPARE(c.linhasIn, 0);
    }
}

// The embedded engine's routines keep their statements prepared between calls; closing the
// session still closes the connection (a statement left alive would make the close fail).
void tst_Session::fechaDepoisDasRotinas()
{
    auto session = openSession(u"sqlite"_s, u"DEFAULT COMPANY=1"_s);
    // The first round prepares the routines' statements and the second runs them again in their
    // kept form, so both states come before the close.
    for (int i = 0; i < 2; ++i) {
        single(*session, u"SELECT KOLVA_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO(1) FROM DUAL"_s);
        single(*session, u"SELECT KOLVA_PEC.PKG_HISTORICO_ANOMALIA.CONCATENA_ANOMALIAS_PONTO_CTRL(1, 'PH', 0, 0, 'A') FROM DUAL"_s);
    }
    // A QSqlDatabase is a handle onto the shared connection, so the error left by the close can
    // still be read through this copy.
    QSqlDatabase db = session->DBXConnection();
    session->close();
    QCOMPARE(db.lastError().text(), QString());
    // Opened again, the routines prepare their statements on the new connection.
    session->open();
    single(*session, u"SELECT KOLVA_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO(1) FROM DUAL"_s);
    // Taken again after reopening, so that the second close is judged on the connection in use at
    // that time.
    db = session->DBXConnection();
    session->close();
    QCOMPARE(db.lastError().text(), QString());
}

void tst_Session::loteClausulaIn_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("recusada");   // a refused row in the middle
    QTest::addColumn<bool>("tolerada");   // ... added with toleraErro
    QTest::addColumn<QString>("erro");    // expected outcome of grava()
    QTest::addColumn<double>("soma");     // SUM(NUMERO) of the key afterwards
    for (const QString &engine : kolva::test::engines()) {
        // The numbers are 1, 10 and 100. All three give 111; with the refused row in place of the
        // 10, tolerating it gives 101, and raising the error keeps just the 1 written before it.
        // The "*" stands for some error, whatever its text.
        QTest::newRow(qPrintable(engine + u" all accepted"_s)) << engine << false << false << QString() << 111.0;
        QTest::newRow(qPrintable(engine + u" refused, tolerated"_s)) << engine << true << true << QString() << 101.0;
        QTest::newRow(qPrintable(engine + u" refused, raised"_s)) << engine << true << false << u"*"_s << 1.0;
    }
}

// Rows written as a batch end as single inserts would have: a refused row undoes the transaction
// and the rows are written again one by one, so a tolerated refusal only drops that row and any
// other stops at it with the rows before it kept.
void tst_Session::loteClausulaIn()
{
    QFETCH(QString, engine);
    QFETCH(bool, recusada);
    QFETCH(bool, tolerada);
    QFETCH(QString, erro);
    QFETCH(double, soma);
    KOLVA_REQUIRE_ENGINE(engine);
    auto session = openSession(engine, u"DEFAULT COMPANY=1"_s);
    LimpaClausulaIn(64, session.get());
    // Rows are gathered here in order, and nothing reaches the table until grava.
    LoteClausulaIn lote(session.get());
    lote.insere(64, 1);
    lote.insere(64, u"texto"_s);
    // The refused row names a column that does not exist, so the server is the one to reject it.
    // It takes the place of the 10, which keeps the batch at four rows in both branches.
    if (recusada)
        lote.adiciona(u"INSERT INTO KOLVA.CLAUSULA_IN ( CHAVE , COLUNA_QUE_NAO_EXISTE ) VALUES ( :CHAVE , :DADOS )"_s,
                      {{u"CHAVE"_s, 64}, {u"DADOS"_s, 5}}, tolerada);
    else
        lote.insere(64, 10);
    lote.insere(64, 100);
    QCOMPARE(lote.size(), 4);
    // The type is checked when a row is added, not when the batch is written. A batch of its own
    // is used so that the four rows above stay as they are.
    QCOMPARE(errorOf([&] { LoteClausulaIn(session.get()).insere(64, QVariant::fromValue(QPoint())); }),
             u"Tipo de dado inválido!"_s);
    Contagem contadores;
    const QString message = errorOf([&] { lote.grava(); });
    // Removed by hand, so that the queries below are not added to the counts.
    kolva::Observador::instala(nullptr);
    QCOMPARE(message.isEmpty(), erro.isEmpty());
    // The batch is empty after writing, even when an error was raised, so a second grava would not
    // repeat its rows.
    QCOMPARE(lote.size(), 0);
    QCOMPARE(single(*session, u"SELECT SUM(NUMERO) FROM KOLVA.CLAUSULA_IN WHERE CHAVE = 64"_s).toDouble(), soma);
    // The text row stands before the refused one and therefore survives in all three outcomes.
    QCOMPARE(single(*session, u"SELECT COUNT(CARACTER) FROM KOLVA.CLAUSULA_IN WHERE CHAVE = 64"_s).toInt(), 1);
    // With a refused row the retry sends further statements, so exact counts are checked just for
    // the batch that goes through.
    if (!recusada) {
        // Begin, the three numbers in one statement, the text in another, commit.
        QCOMPARE(contadores.comandos, 4);
        QCOMPARE(contadores.linhasIn, 4);
    }
    LimpaClausulaIn(64, session.get());
}

void tst_Session::loteClausulaInEmBlocos_data()
{
    QTest::addColumn<QString>("engine");
    addEngineRows();
}

// Thousands of rows go a few hundred per statement, across the blocks' edges, every value
// bound and kept as it was given (quotes and parameter markers in texts included).
void tst_Session::loteClausulaInEmBlocos()
{
    QFETCH(QString, engine);
    KOLVA_REQUIRE_ENGINE(engine);
    auto session = openSession(engine, u"DEFAULT COMPANY=1"_s);
    LimpaClausulaIn(65, session.get());
    LoteClausulaIn lote(session.get());
    double soma = 0;
    QStringList textos;
    // Numbers and texts are added in turn, so grouping them by statement has to work across rows
    // that are not neighbours. The sum should reach 1234 * 1235 / 2 = 761995.
    for (int i = 1; i <= 1234; ++i) {
        lote.insere(65, i);
        soma += i;
        // 999 texts fill two blocks of 499 and leave one row over, which tests a final block of a
        // single row.
        if (i <= 999) {
            // The number is padded to four digits, as in t0001, so that sorting by text returns
            // the insertion order. The quote, the :DADOS_0 and the question mark would break a
            // statement that pasted values in or replaced markers by text.
            textos << u"t%1 ' :DADOS_0 ?"_s.arg(i, 4, 10, QChar(u'0'));
            lote.insere(65, textos.last());
        }
    }
    lote.insere(65, QDate(2026, 11, 10));
    // A statement of three values per row, as R10 writes its summary.
    const QString qtde = u"INSERT INTO KOLVA.CLAUSULA_IN ( CHAVE , CARACTER, NUMERO)\n"
                         u"VALUES ( :CHAVE , :HABILITACAO, :QTDE )"_s;
    // 334 is one more than a block of three-value rows holds. At 333 rows of three or 499 rows of
    // two, a statement binds 999 or 998 values.
    for (int i = 0; i < 334; ++i)
        lote.adiciona(qtde, {{u"CHAVE"_s, 66}, {u"HABILITACAO"_s, u"Q"_s}, {u"QTDE"_s, 2.0}});
    Contagem contadores;
    lote.grava();
    kolva::Observador::instala(nullptr);
    // Begin; numbers in 3 statements of up to 499 rows, texts in 3, the date in 1, the
    // three-value rows in 2 of up to 333; commit.
    QCOMPARE(contadores.comandos, 1 + 3 + 3 + 1 + 2 + 1);
    QCOMPARE(contadores.linhasIn, 1234 + 999 + 1 + 334);
    QCOMPARE(single(*session, u"SELECT SUM(NUMERO) FROM KOLVA.CLAUSULA_IN WHERE CHAVE = 65"_s).toDouble(), soma);
    QCOMPARE(single(*session, u"SELECT COUNT(DATA) FROM KOLVA.CLAUSULA_IN WHERE CHAVE = 65"_s).toInt(), 1);
    // The pattern of nulls matters: the numbers and the date share key 65 but have no CARACTER, so
    // the filter leaves the 999 texts.
    QSqlQuery q = session->execute(u"SELECT CARACTER FROM KOLVA.CLAUSULA_IN WHERE CHAVE = 65 AND CARACTER IS NOT NULL ORDER BY CARACTER"_s);
    QStringList lidos;
    while (q.next())
        lidos << q.value(0).toString();
    QCOMPARE(lidos, textos);
    // 334 rows of 2.0 give 668.
    QCOMPARE(single(*session, u"SELECT SUM(NUMERO) FROM KOLVA.CLAUSULA_IN WHERE CHAVE = 66 AND CARACTER = 'Q'"_s).toDouble(), 668.0);
    LimpaClausulaIn(65, session.get());
    LimpaClausulaIn(66, session.get());
}

void tst_Session::carregaLogotipo_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QVariant>("logo");     // stored LOGOTIPO; invalid = no company row
    QTest::addColumn<bool>("expectImage");
    for (const QString &engine : kolva::test::engines()) {
        QTest::newRow(qPrintable(engine + u" bitmap"_s)) << engine << QVariant(bmpBytes()) << true;
        // A typed null is still a valid QVariant, so a company row is written with NULL in
        // LOGOTIPO. The plain QVariant() of the last row is invalid and writes no row at all.
        QTest::newRow(qPrintable(engine + u" null logo"_s))
            << engine << QVariant(QMetaType::fromType<QByteArray>()) << false;
        // The content starts like a PNG but has no picture behind it.
        QTest::newRow(qPrintable(engine + u" not a bitmap"_s))
            << engine << QVariant(QByteArray("\x89PNG\r\n\x1a\nnot really")) << false;
        // A bitmap's headers take 14 + 40 = 54 bytes, so a cut at 40 falls inside them.
        QTest::newRow(qPrintable(engine + u" truncated bitmap"_s))
            << engine << QVariant(bmpBytes().left(40)) << false;
        QTest::newRow(qPrintable(engine + u" no company row"_s)) << engine << QVariant() << false;
    }
}

void tst_Session::carregaLogotipo()
{
    QFETCH(QString, engine);
    QFETCH(QVariant, logo);
    QFETCH(bool, expectImage);
    KOLVA_REQUIRE_ENGINE(engine);

    // A company of the tests' own, so the sample plant's companies stay as they are.
    const int company = 9901;
    QSqlDatabase admin = kolva::test::adminConnection(engine);
    // Removes the row of an earlier run. It also makes the case without a company row true, since
    // nothing is inserted then.
    kolva::test::adminExec(admin, u"DELETE FROM KOLVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = ?"_s, {company});
    if (logo.isValid()) {
        kolva::test::adminExec(admin, u"INSERT INTO KOLVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, LOGOTIPO) VALUES (?, ?, ?)"_s,
                               {company, u"Empresa de teste"_s, logo});
    }
    // The logo statement reads the row of the session's current company, so the test company is
    // made the default.
    auto session = openSession(engine, u"DEFAULT COMPANY=%1"_s.arg(company));
    const QImage image = CarregaLogotipo(session.get());
    QCOMPARE(!image.isNull(), expectImage);
    if (expectImage)
        QCOMPARE(image.size(), QSize(8, 4));

    // With no connection at all there is no logo either, and no error.
    session->close();
    // A closed session gives an empty picture. A connection lost inside a command raises an error,
    // as lostInsideCommand checks.
    QVERIFY(CarregaLogotipo(session.get()).isNull());
}

void tst_Session::serverClock_data()
{
    QTest::addColumn<QString>("engine");
    addEngineRows();
}

void tst_Session::serverClock()
{
    QFETCH(QString, engine);
    KOLVA_REQUIRE_ENGINE(engine);
    if (engine == u"sqlite"_s) {
        auto session = openSession(engine, u"DEFAULT COMPANY=1"_s);
        // SQLite runs inside this process, so its clock is compared with the machine's local time.
        // The margin of five seconds covers a slow run in either direction.
        QVERIFY(qAbs(DataHoraServidor(session.get()).secsTo(QDateTime::currentDateTime())) < 5);
        return;
    }
    // A PostgreSQL session whose time zone is two hours east of UTC: its clock runs two hours
    // ahead of UTC, whatever this machine's zone.
    qputenv("PGTZ", "<+02>-02");
    // The PostgreSQL client library reads PGTZ while connecting, so the variable has to be set
    // just around this call and is removed before it can reach other tests.
    auto session = openSession(engine, u"DEFAULT COMPANY=1"_s);
    qunsetenv("PGTZ");
    const QDateTime server = DataHoraServidor(session.get());
    // In this notation the minus sign means east of Greenwich, so the expected clock is UTC plus
    // 7200 seconds: 12:00 UTC reads as 14:00.
    const QDateTime utc = QDateTime::currentDateTimeUtc().addSecs(2 * 3600);
    // Rebuilding from date and time drops the UTC marking, so the comparison is between clock
    // readings and not between instants.
    const QDateTime expected(utc.date(), utc.time()); // as wall-clock time
    QVERIFY2(qAbs(server.secsTo(expected)) < 5,
             qPrintable(server.toString(Qt::ISODate) + u" vs "_s + expected.toString(Qt::ISODate)));
}

void tst_Session::clientDataSet_data()
{
    QTest::addColumn<QString>("engine");
    addEngineRows();
}

void tst_Session::clientDataSet()
{
    QFETCH(QString, engine);
    KOLVA_REQUIRE_ENGINE(engine);
    auto session = openSession(engine, u"DEFAULT COMPANY=1"_s);
    LimpaClausulaIn(70, session.get());
    // Writes 1.5, 3.0 and 4.5, which add up to the 9.0 checked below.
    for (int i = 1; i <= 3; ++i)
        InsereClausulaIn(70, i * 1.5, session.get());
    // A fourth row without a number: it counts towards the four records, and its null NUMERO reads
    // as 0 in the sum.
    InsereClausulaIn(70, QDateTime(QDate(2026, 11, 10), QTime(0, 0)), session.get());

    // The window count repeats the total on every row. Its quoted alias keeps mixed case, so the
    // lookup by "total" below shows that field names are matched without regard to case.
    Query query(session.get(),
                u"SELECT CHAVE, NUMERO, DATA, CARACTER, COUNT(*) OVER () \"Total\" "
                u"FROM KOLVA.CLAUSULA_IN WHERE CHAVE = :chave ORDER BY NUMERO"_s);
    query.setParam(u"chave"_s, 70);
    ClientDataSet data(&query);
    data.open();
    QCOMPARE(data.recordCount(), 4);
    QVERIFY(data.fieldIndex(u"numero"_s) >= 0);
    // An unknown field gives -1 from fieldIndex.
    QCOMPARE(data.fieldIndex(u"nao_existe"_s), -1);
    double total = 0;
    int rows = 0;
    for (data.first(); !data.eof(); data.next()) {
        ++rows;
        QCOMPARE(data.fieldByName(u"total"_s).toInt(), 4);
        // The key has to arrive as an int from each engine, so callers need not handle different
        // number types.
        QCOMPARE(data.fieldByName(u"Chave"_s).typeId(), QMetaType::Int);
        total += data.fieldByName(u"NUMERO"_s).toDouble();
    }
    QCOMPARE(rows, 4);
    QCOMPARE(total, 9.0);

    // Reopening with another parameter value fetches afresh.
    query.setParam(u"chave"_s, 71);
    data.open();
    QVERIFY(data.isEmpty());
    // With no rows the set stands at its end right after opening, so a loop like the one above
    // would not enter its body.
    QVERIFY(data.eof());
}

// Where Qt Gui is linked in, this main creates a GUI application, so a platform plugin has to be
// available when the test runs.
QTEST_MAIN(tst_Session)
#include "tst_session.moc"
