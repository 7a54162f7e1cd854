// The plant databases seen as the library sees them: the server routines, the company and the
// IN-list rows of a session, on the embedded plant and on PostgreSQL alike; then what only one
// engine has (plant folders; roles and row-level security).

#include "embedded.h"
#include "plantateste.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <set>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace kolva::embedded;
using namespace kolva::embedded::teste;

namespace {

// Created again by each run; tst_gerador uses another name, so neither program drops the other's
// data.
const QString pgDatabase = u"kolva_teste_rotinas"_s;

// First column of the first row. On failure it warns with the statement and returns the text
// '<erro>', not a null value, so that a broken statement cannot pass where SQL NULL is expected.
QVariant scalar(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next()) {
        qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        return QVariant(u"<erro>"_s);
    }
    return q.value(0);
}

// Builds a call from the Oracle name of a routine, which routine() turns into the name used by the
// engine. The arguments go in as SQL text, quotes included. routines and companyPerConnection cut
// the leading 'SELECT ' off again with mid(7), so its seven characters must not change.
QString call(const QString &engine, const QString &oracleName, const QString &arguments)
{
    return u"SELECT "_s + routine(engine, oracleName) + u'(' + arguments + u')';
}

} // namespace

// One plant per engine is loaded with the same fixture and shared by all the tests. A test that
// changes plant tables must therefore work in a folder of its own, as createPlantReplacesFiles
// does, or roll back, as listsFollowChanges does. Tests with an engine column run once per engine;
// the rest either belong to one engine or compare the two.
class tst_Plantas : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void routines_data();
    void routines();
    void companyPerConnection_data();
    void companyPerConnection();
    void clausulaInPrivate_data();
    void clausulaInPrivate();

    void sysdateAndUser();
    void missingPlant_data();
    void missingPlant();
    void createPlantReplacesFiles();

    void sameSchemaOnBothEngines();
    void listsFollowChanges_data();
    void listsFollowChanges();
    void roleNeededForObjects();
    void clausulaInNeedsSessionSetUp();
    void deadSessionRowsRemoved();

private:
    void engineColumn();
    // Where session() finds the plant of that engine: a folder for SQLite, a database name for
    // PostgreSQL.
    QString where(const QString &engine) const;

    QTemporaryDir m_dir;
    QString m_plant;
    // Set once in initTestCase; false makes the PostgreSQL tests skip instead of fail.
    bool m_pg = false;
};

void tst_Plantas::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_plant = m_dir.filePath(u"planta"_s);
    createPlant(m_plant);
    // One script for both engines, so that a single expected value can serve for both.
    const QStringList fixture = statements(resourceText(u":/fixtures/rotinas.sql"_s));
    {
        QSqlDatabase db = session(u"sqlite"_s, u"fixture"_s, m_plant);
        // execAll returns the error text, empty when all went well; comparing with an empty string
        // prints the reason on failure.
        QCOMPARE(execAll(db, fixture), QString());
    }
    closeConnection(u"fixture"_s);

    m_pg = pgEnv() != nullptr;
    if (m_pg) {
        // The database starts empty at each run, otherwise the fixture would be loaded on top of
        // the last one.
        QCOMPARE(recreatePgDatabase(pgDatabase), QString());
        {
            // Loaded as superuser, because the application's role may read the plant tables but
            // not change them; see roleNeededForObjects.
            QSqlDatabase db = pgSuperuser(u"fixture"_s, pgDatabase);
            QCOMPARE(execAll(db, fixture), QString());
        }
        closeConnection(u"fixture"_s);
    }
}

// The tests open connections under the same few names, and a check that fails returns before any
// closing code of its own. Closing them here gives the next row free names and new sessions.
void tst_Plantas::cleanup()
{
    for (const QString &name : QSqlDatabase::connectionNames())
        closeConnection(name);
}

// Adds the first column, so it is called before any other addColumn and the rows start with the
// engine.
void tst_Plantas::engineColumn()
{
    QTest::addColumn<QString>("engine");
}

QString tst_Plantas::where(const QString &engine) const
{
    return engine == u"sqlite"_s ? m_plant : pgDatabase;
}

// A macro because QSKIP leaves the function it is written in: inside a helper function it would
// end the helper and the test would carry on. The do/while makes it one statement that takes a
// semicolon.
#define REQUIRE_ENGINE(engine)                                                               \
    do {                                                                                     \
        if ((engine) == u"postgresql"_s && !m_pg)                                            \
            QSKIP("PostgreSQL is not running (scripts/pg start)");                           \
    } while (false)

void tst_Plantas::routines_data()
{
    engineColumn();
    QTest::addColumn<QString>("oracleName");
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QVariant>("expected");  // null QVariant: SQL NULL

    const QString destinosCamara = u"KOLVA_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO_CAMARA"_s;
    const QString anomalias = u"KOLVA_PEC.PKG_HISTORICO_ANOMALIA.CONCATENA_ANOMALIAS_PONTO_CTRL"_s;
    const QString diferenca = u"KOLVA.DIFERENCA_DATA_HORA"_s;
    struct Case { const char *name; QString routine; QString arguments; QVariant expected; };
    // 'AB' means two things. For destinations it is what both sides share: A has UE,AAA,CHN,MI,ZZ
    // and B has CHN,MI,ZZ, which leaves CHN,MI,ZZ, and nothing for carcass 12 with readings on one
    // side. For findings it is everything on either side: 11,18,24,101 with 15,18 gives
    // 11,15,18,24,101. An empty list is NULL, not empty text. Hours are written h.mm, so 06:30 to
    // 09:00 on the next day is 26.30 and not 26.5.
    const QList<Case> cases = {
        // Priority order, equal priorities by code, no priority last; "," without a blank.
        {"destinos lado A", destinosCamara, u"10, 'A'"_s, u"UE,AAA,CHN,MI,ZZ"_s},
        {"destinos lado B", destinosCamara, u"10, 'B'"_s, u"CHN,MI,ZZ"_s},
        {"destinos AB: os dois lados", destinosCamara, u"10, 'AB'"_s, u"CHN,MI,ZZ"_s},
        {"destinos AB: só um lado conforme", destinosCamara, u"12, 'AB'"_s, QVariant()},
        {"destinos sem registro", destinosCamara, u"99, 'A'"_s, QVariant()},
        {"destinos lado inválido", destinosCamara, u"10, 'C'"_s, QVariant()},
        {"destinos da carcaça", u"KOLVA_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO"_s, u"10"_s,
         u"CHN,MI,ZZ"_s},
        // Numeric order (101 after 24), each code once, whole-carcass findings on each side.
        {"anomalias CAM lado A", anomalias, u"10, 'CAM', 0, 0, 'A'"_s, u"11,18,24,101"_s},
        {"anomalias CAM lado B", anomalias, u"10, 'CAM', 0, 0, 'B'"_s, u"15,18"_s},
        {"anomalias CAM AB", anomalias, u"10, 'CAM', 0, 0, 'AB'"_s, u"11,15,18,24,101"_s},
        {"anomalias PH lado B", anomalias, u"10, 'PH', 0, 0, 'B'"_s, u"31"_s},
        {"anomalias PH lado A: nenhuma", anomalias, u"10, 'PH', 0, 0, 'A'"_s, QVariant()},
        {"pecuarista do lote", u"KOLVA_PEC.PKG_LOTE_ABATE.NOME_PECUARISTA_LOTE"_s, u"7"_s,
         u"José Aparecido Martins"_s},
        {"fazenda do lote", u"KOLVA_PEC.PKG_LOTE_ABATE.PROPRIEDADE_RURAL_LOTE"_s, u"7"_s,
         u"Fazenda Boa Esperança"_s},
        {"lote sem fazenda", u"KOLVA_PEC.PKG_LOTE_ABATE.NOME_PECUARISTA_LOTE"_s, u"8"_s, QVariant()},
        {"permissão concedida", u"KOLVA.PERMISSAO_EMPRESA"_s, u"1"_s, 1},
        {"permissão de outro usuário", u"KOLVA.PERMISSAO_EMPRESA"_s, u"2"_s, 0},
        {"permissão sem distinção de caixa", u"KOLVA.PERMISSAO_EMPRESA"_s, u"3"_s, 1},
        // h.mm: 26 h 30 min, 5 min, 30 h; a reversed interval is negative.
        {"horas 26:30", diferenca, u"'2026-11-10 06:30:00', '2026-11-11 09:00:00'"_s, 26.30},
        {"horas 00:05", diferenca, u"'2026-11-10 06:30:00', '2026-11-10 06:35:00'"_s, 0.05},
        {"horas 30:00", diferenca, u"'2026-11-10 00:00:00', '2026-11-11 06:00:00'"_s, 30.0},
        {"horas negativas", diferenca, u"'2026-11-10 09:00:00', '2026-11-10 06:30:00'"_s, -2.30},
    };
    // Every case is run on both engines against the same expected value.
    for (const QString &engine : {u"sqlite"_s, u"postgresql"_s}) {
        for (const Case &c : cases)
            QTest::addRow("%s: %s", qPrintable(engine), c.name)
                << engine << c.routine << c.arguments << c.expected;
    }
}

void tst_Plantas::routines()
{
    QFETCH(QString, engine);
    QFETCH(QString, oracleName);
    QFETCH(QString, arguments);
    QFETCH(QVariant, expected);
    REQUIRE_ENGINE(engine);

    QSqlDatabase db = session(engine, u"s"_s, where(engine));
    QString sql = call(engine, oracleName, arguments);
    // Puts the difference inside KOLVA.HORAS: mid(7) drops 'SELECT ', so 'SELECT f(a, b)' becomes
    // 'SELECT horas(f(a, b))'.
    if (oracleName == u"KOLVA.DIFERENCA_DATA_HORA"_s)  // as the R10 statement nests them
        sql = u"SELECT "_s + routine(engine, u"KOLVA.HORAS"_s) + u'(' + sql.mid(7) + u')';
    const QVariant value = scalar(db, sql);
    // An invalid QVariant in the table stands for SQL NULL and has no type to look at, so it is
    // dealt with before the others.
    if (!expected.isValid()) {
        QVERIFY2(value.isNull(), qPrintable(value.toString()));
    } else if (expected.typeId() == QMetaType::Double) {
        // QCOMPARE allows a tiny relative difference between doubles, so 26.30 need not match to
        // the last bit.
        QCOMPARE(value.toDouble(), expected.toDouble());
    } else {
        // Compared as text, so an expected 1 matches whatever integer type the driver returns.
        QCOMPARE(value.toString(), expected.toString());
    }
}

void tst_Plantas::companyPerConnection_data()
{
    engineColumn();
    QTest::newRow("sqlite") << u"sqlite"_s;
    QTest::newRow("postgresql") << u"postgresql"_s;
}

// The company set by one connection must not be seen by another. Two sessions on the same plant
// set and read it in turn.
void tst_Plantas::companyPerConnection()
{
    QFETCH(QString, engine);
    REQUIRE_ENGINE(engine);
    QSqlDatabase a = session(engine, u"a"_s, where(engine));
    QSqlDatabase b = session(engine, u"b"_s, where(engine));
    const QString get = call(engine, u"KOLVA.PKG_KOLVA.GET_EMPRESA"_s, QString());
    // The value is SQL text, which lets the test pass NULL as well as a number. A failed QCOMPARE
    // in here leaves only the lambda, but Qt Test still records the failure.
    auto set = [&](QSqlDatabase &db, const QString &value) {
        QCOMPARE(execAll(db, {call(engine, u"KOLVA.PKG_KOLVA.SET_EMPRESA"_s, value)}), QString());
    };

    QCOMPARE(scalar(a, get).toDouble(), 0.0);  // never set
    set(a, u"7"_s);
    QCOMPARE(scalar(a, get).toDouble(), 7.0);
    // b was opened on the same plant and still has no company.
    QCOMPARE(scalar(b, get).toDouble(), 0.0);
    set(b, u"2"_s);
    // b's own setting must leave a's as it was.
    QCOMPARE(scalar(a, get).toDouble(), 7.0);
    QCOMPARE(scalar(b, get).toDouble(), 2.0);
    set(a, u"NULL"_s);
    // Setting NULL reads back as 0, the same as a company never set.
    QCOMPARE(scalar(a, get).toDouble(), 0.0);

    // The company is what the logo statement filters on.
    set(a, u"1"_s);
    // mid(7) leaves the bare function call, which then serves as the right side of the comparison.
    QCOMPARE(scalar(a, u"SELECT COUNT(*) FROM KOLVA_FIS.USUARIO_EMPRESA WHERE CODIGO_EMPRESA = "_s
                           + get.mid(7)).toInt(), 2);
}

void tst_Plantas::clausulaInPrivate_data()
{
    // The same two engine rows are all this test needs.
    companyPerConnection_data();
}

// CLAUSULA_IN holds the values of IN lists, one row per value under a key. Two sessions use the
// same table name and the same key, and neither may see or delete the other's rows.
void tst_Plantas::clausulaInPrivate()
{
    QFETCH(QString, engine);
    REQUIRE_ENGINE(engine);
    QSqlDatabase a = session(engine, u"a"_s, where(engine));
    QSqlDatabase b = session(engine, u"b"_s, where(engine));

    QSqlQuery insert(a);
    QVERIFY(insert.prepare(u"INSERT INTO KOLVA.CLAUSULA_IN (CHAVE, NUMERO, DATA, CARACTER) "
                           u"VALUES (:chave, :numero, :data, :caracter)"_s));
    // Key 1 is a list of two numbers, key 3 has a text and key 5 a date; the columns not used are
    // null. The nulls are given a type, so the driver knows what kind of NULL it is binding.
    const QList<QVariantList> rows = {
        {1, 101, QVariant(QMetaType(QMetaType::QString)), QVariant(QMetaType(QMetaType::QString))},
        {1, 102, QVariant(QMetaType(QMetaType::QString)), QVariant(QMetaType(QMetaType::QString))},
        {3, QVariant(QMetaType(QMetaType::Int)), QVariant(QMetaType(QMetaType::QString)), u"UE"_s},
        {5, QVariant(QMetaType(QMetaType::Int)), u"2026-11-10 00:00:00"_s, QVariant(QMetaType(QMetaType::QString))},
    };
    for (const QVariantList &row : rows) {
        // Bound by position, so a row must follow the order of the placeholders: key, number,
        // date, text.
        for (int i = 0; i < row.size(); ++i)
            insert.bindValue(i, row.at(i));
        QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
    }
    const QString count = u"SELECT COUNT(*) FROM KOLVA.CLAUSULA_IN"_s;
    QCOMPARE(scalar(a, count).toInt(), 4);
    // b reads the same table and finds nothing, although a has four rows there.
    QCOMPARE(scalar(b, count).toInt(), 0);
    // The comma aggregate of the chamber caption sees whole numbers.
    const QString aggregate = engine == u"sqlite"_s
        ? u"SELECT group_concat(NUMERO) FROM (SELECT NUMERO FROM KOLVA.CLAUSULA_IN WHERE CHAVE = 1 ORDER BY NUMERO)"_s
        : u"SELECT string_agg(NUMERO::text, ',' ORDER BY NUMERO) FROM KOLVA.CLAUSULA_IN WHERE CHAVE = 1"_s;
    // No '101.0': a column that kept the numbers as reals would show decimals in the text.
    QCOMPARE(scalar(a, aggregate).toString(), u"101,102"_s);

    // B's DELETE of the same key removes only B's rows.
    QCOMPARE(execAll(b, {u"INSERT INTO KOLVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, 900)"_s,
                         u"DELETE FROM KOLVA.CLAUSULA_IN WHERE CHAVE = 1"_s}),
             QString());
    QCOMPARE(scalar(b, count).toInt(), 0);
    // Both rows of key 1 are still there after b deleted that same key.
    QCOMPARE(scalar(a, u"SELECT COUNT(*) FROM KOLVA.CLAUSULA_IN WHERE CHAVE = 1"_s).toInt(), 2);
}

void tst_Plantas::sysdateAndUser()
{
    QSqlDatabase db = session(u"sqlite"_s, u"s"_s, m_plant);
    // The SQL function answers in whole seconds, so at 10:00:05.800 it gives 10:00:05, which is
    // earlier than the moment it was called. The lower limit is moved back to allow for that.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const QString now = scalar(db, u"SELECT kolva_sysdate()"_s).toString();
    QVERIFY2(QRegularExpression(u"^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"_s).match(now).hasMatch(),
             qPrintable(now));
    const QDateTime parsed = QDateTime::fromString(now, u"yyyy-MM-dd HH:mm:ss"_s);
    // The fraction is taken off the limit too: called at 10:00:05.800, the limit is 10:00:04.000
    // and the answer 10:00:05 passes.
    QVERIFY(parsed >= before.addMSecs(-before.time().msec()));
    QVERIFY(parsed <= QDateTime::currentDateTime());
    // Text order is date order, so "today or later" works as a text comparison.
    QCOMPARE(scalar(db, u"SELECT kolva_sysdate() > '2026-11-10 00:00:00' OR kolva_sysdate() <= '2026-11-10 00:00:00'"_s).toInt(), 1);
    QCOMPARE(scalar(db, u"SELECT trim(kolva_user())"_s).toString(), u"KOLVA"_s);
    // scalar returns a text on failure, so a null here also shows that the function exists on this
    // engine.
    QVERIFY(scalar(db, u"SELECT kolva_set_nls_parameters()"_s).isNull());
}

// An empty name stands for a folder that was never created; otherwise a complete plant is made and
// that one file is taken out.
void tst_Plantas::missingPlant_data()
{
    QTest::addColumn<QString>("remove");  // what the folder lacks
    QTest::newRow("pasta inexistente") << QString();
    QTest::newRow("arquivo de esquema ausente") << u"kolva_mat.db"_s;
}

void tst_Plantas::missingPlant()
{
    QFETCH(QString, remove);
    QTemporaryDir dir;
    QString folder = dir.filePath(u"planta"_s);
    QString missing = folder;
    if (!remove.isEmpty()) {
        createPlant(folder);
        missing = QDir(folder).filePath(remove);
        // Must succeed, or the plant would be complete and the test would ask for an error that
        // has no cause.
        QVERIFY(QFile::remove(missing));
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"s"_s);
    // The connection itself is in memory; the plant's files come in only through prepareSession.
    db.setDatabaseName(u":memory:"_s);
    QVERIFY(db.open());
    try {
        prepareSession(db, folder, u"KOLVA"_s);
        // Reached only if no exception came. Only std::runtime_error is caught below, so another
        // type would not pass as the right answer.
        QFAIL("prepareSession accepted a missing plant");
    } catch (const std::runtime_error &e) {
        // The text has accented letters, so it is read as UTF-8.
        const QString message = QString::fromUtf8(e.what());
        // The path in the message has to be the part that is missing: the folder in the first row,
        // the single file in the second.
        QVERIFY2(message.contains(QDir::toNativeSeparators(missing)), qPrintable(message));
        // The last letters are left off so that both 'encontrado' and 'encontrada' match.
        QVERIFY2(message.contains(u"não encontrad"_s), qPrintable(message));
    }
    // SQLite creates a database file that does not exist when it is opened for writing, so the
    // check for missing files has to come before that.
    QVERIFY(!QFileInfo::exists(missing));  // nothing was created on the way
}

void tst_Plantas::createPlantReplacesFiles()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"nova/planta"_s);  // parent created too
    createPlant(folder);
    {
        QSqlDatabase db = session(u"sqlite"_s, u"s"_s, folder);
        // A marker row that must be gone after the second createPlant.
        QCOMPARE(execAll(db, {u"INSERT INTO KOLVA_PEC.DIA (ID_DIA, NUMERO_DIA) VALUES (1, 'x')"_s}),
                 QString());
    }
    // Closed first, so that no connection still holds the files while they are replaced.
    closeConnection(u"s"_s);
    createPlant(folder);
    QSqlDatabase db = session(u"sqlite"_s, u"s"_s, folder);
    // The table exists again and is empty: the files are new, not the old ones opened once more.
    QCOMPARE(scalar(db, u"SELECT COUNT(*) FROM KOLVA_PEC.DIA"_s).toInt(), 0);
}

// Collects the columns of every table and view on each engine and compares the two collections.
// Sets are used, so neither the order of the columns nor their types are compared, just their
// names.
void tst_Plantas::sameSchemaOnBothEngines()
{
    if (!m_pg)
        QSKIP("PostgreSQL is not running (scripts/pg start)");
    std::map<QString, std::set<QString>> sqlite, postgresql;
    {
        QSqlDatabase db = session(u"sqlite"_s, u"s"_s, m_plant);
        QSqlQuery q(db);
        // plantSchemas does not include 'kolva', which holds the objects of the session, so it is
        // added by hand.
        for (const QString &schema : plantSchemas() + QStringList{u"kolva"_s}) {
            // In SQLite each attached database has its own sqlite_master, hence one query per
            // schema.
            QVERIFY(q.exec(u"SELECT name FROM %1.sqlite_master WHERE type IN ('table', 'view')"_s.arg(schema)));
            // The names are collected before db.record is called, so the query is finished by the
            // time the columns are read.
            QStringList tables;
            while (q.next())
                tables.append(q.value(0).toString());
            for (const QString &table : tables) {
                const QSqlRecord record = db.record(schema + u'.' + table);
                // Lower case on this side because PostgreSQL folds unquoted names to lower case,
                // while SQLite keeps them as written.
                for (int i = 0; i < record.count(); ++i)
                    sqlite[schema + u'.' + table.toLower()].insert(record.fieldName(i).toLower());
            }
        }
    }
    {
        // information_schema lists just the columns the current user has some right to; the
        // superuser gets them all.
        QSqlDatabase db = pgSuperuser(u"p"_s, pgDatabase);
        QSqlQuery q(db);
        QVERIFY(q.exec(u"SELECT table_schema, table_name, column_name FROM information_schema.columns "
                       u"WHERE table_schema LIKE 'kolva%'"_s));
        while (q.next())
            postgresql[q.value(0).toString() + u'.' + q.value(1).toString()].insert(q.value(2).toString());
    }
    // The session bookkeeping of PostgreSQL has no counterpart on a per-connection database.
    postgresql.erase(u"kolva_sessao.clausula_in_sessao"_s);
    // Nor do the lists the server keeps for its routines (SQLite builds them at each call).
    std::erase_if(postgresql, [](const auto &table) { return table.first.startsWith(u"kolva_listas."_s); });
    // PostgreSQL keeps the rows of all sessions in one table and tells them apart by this column,
    // which SQLite does not need.
    postgresql[u"kolva.clausula_in"_s].erase(u"sessao"_s);
    // Equal sizes, together with the loop that finds each SQLite table on the other side, also
    // rule out a table that only PostgreSQL has.
    QCOMPARE(sqlite.size(), postgresql.size());
    for (const auto &[table, columns] : sqlite) {
        // Asked before the [] below, which would add an empty entry for a missing table and blame
        // its columns.
        QVERIFY2(postgresql.count(table), qPrintable(table));
        QVERIFY2(postgresql[table] == columns, qPrintable(table));
    }
}

// Each row gives the statements to run, one routine call and its answer afterwards. The names are
// those of PostgreSQL, with the package joined to the function name, as this test runs there only.
void tst_Plantas::listsFollowChanges_data()
{
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QVariant>("expected");  // null QVariant: SQL NULL

    // Shortens the calls in the table: the arguments are put into the text of the call as they
    // stand.
    const auto destinos = [](const char *args) {
        return u"kolva_pec.pkg_destino_abate_concatena_destino_camara(%1)"_s.arg(QLatin1StringView(args));
    };
    const auto anomalias = [](const char *args) {
        return u"kolva_pec.pkg_historico_anomalia_concatena_anomalias_ponto_ctrl(%1)"_s.arg(QLatin1StringView(args));
    };
    // Readings of the fixture: carcass 10 side A UE,AAA,CHN,MI,ZZ, side B CHN,MI,ZZ; carcass 12
    // side A MI. Findings of 10 at CAM: A 101,24,11,11, B 15, AB 18; at PH: B 31. 11 at CAM: A 12.
    QTest::newRow("leitura incluída completa os dois lados")
        << QStringList{u"INSERT INTO kolva_pec.registro_abate_conformidade VALUES (12, 'B', 3)"_s}
        << destinos("12, 'AB'") << QVariant(u"MI"_s);
    // Destination 3, MI, leaves side B of carcass 10, so the two sides now share CHN and ZZ. The
    // same UPDATE is used in the next row to look at the half carcass that receives the reading,
    // because one statement must refresh both lists.
    QTest::newRow("leitura passada a outra meia carcaça: a de origem")
        << QStringList{u"UPDATE kolva_pec.registro_abate_conformidade SET id_registro_abate = 12 "
                       u"WHERE id_registro_abate = 10 AND banda = 'B' AND id_destino_abate = 3"_s}
        << destinos("10, 'AB'") << QVariant(u"CHN,ZZ"_s);
    // Carcass 12 had no side B before, so this list has to be created and not just changed.
    QTest::newRow("leitura passada a outra meia carcaça: a de destino")
        << QStringList{u"UPDATE kolva_pec.registro_abate_conformidade SET id_registro_abate = 12 "
                       u"WHERE id_registro_abate = 10 AND banda = 'B' AND id_destino_abate = 3"_s}
        << destinos("12, 'B'") << QVariant(u"MI"_s);
    // Side A still has five destinations, but with nothing on B there is nothing in common, and
    // the answer is NULL.
    QTest::newRow("leituras de um lado removidas")
        << QStringList{u"DELETE FROM kolva_pec.registro_abate_conformidade WHERE id_registro_abate = 10 AND banda = 'B'"_s}
        << destinos("10, 'AB'") << QVariant();
    QTest::newRow("o outro lado fica")
        << QStringList{u"DELETE FROM kolva_pec.registro_abate_conformidade WHERE id_registro_abate = 10 AND banda = 'B'"_s}
        << destinos("10, 'A'") << QVariant(u"UE,AAA,CHN,MI,ZZ"_s);
    // ZZ had no priority and came last; with 0 it moves ahead of CHN and MI. No reading is
    // touched, so the change must reach the lists from the destination's own table.
    QTest::newRow("prioridade do destino alterada")
        << QStringList{u"UPDATE kolva_pec.destino_abate SET prioridade = 0 WHERE id_destino_abate = 5"_s}
        << destinos("10, 'B'") << QVariant(u"ZZ,CHN,MI"_s);
    QTest::newRow("sigla do destino alterada")
        << QStringList{u"UPDATE kolva_pec.destino_abate SET sigla = 'CN' WHERE id_destino_abate = 2"_s}
        << u"kolva_pec.pkg_destino_abate_concatena_destino(10)"_s << QVariant(u"CN,MI,ZZ"_s);
    // The reading still points to destination 3, but a destination that is gone no longer appears
    // in the list.
    QTest::newRow("destino removido")
        << QStringList{u"DELETE FROM kolva_pec.destino_abate WHERE id_destino_abate = 3"_s}
        << destinos("10, 'B'") << QVariant(u"CHN,ZZ"_s);
    // The reading comes first and points to a destination not yet there. The list must pick up BR
    // once it is registered, ahead of MI by its priority.
    QTest::newRow("destino cadastrado depois da leitura")
        << QStringList{u"INSERT INTO kolva_pec.registro_abate_conformidade VALUES (12, 'A', 6)"_s,
                       u"INSERT INTO kolva_pec.destino_abate (id_destino_abate, sigla, prioridade) VALUES (6, 'BR', 1)"_s}
        << destinos("12, 'A'") << QVariant(u"BR,MI"_s);
    // A day loaded in one transaction: the lists of every half carcass it touches are rebuilt
    // without the server running out of locks.
    QTest::newRow("vinte mil meias carcaças num comando")
        << QStringList{u"INSERT INTO kolva_pec.registro_abate_conformidade "
                       u"SELECT g, 'A', 1 FROM generate_series(1000, 20999) g"_s}
        << destinos("20999, 'A'") << QVariant(u"UE"_s);
    // TRUNCATE does not fire row triggers in PostgreSQL, so it needs a case apart from DELETE.
    QTest::newRow("leituras esvaziadas")
        << QStringList{u"TRUNCATE kolva_pec.registro_abate_conformidade"_s}
        << destinos("10, 'A'") << QVariant();
    // A finding on the whole carcass counts for each side: side B had 31 and now reads 30,31.
    QTest::newRow("anomalia da carcaça inteira incluída")
        << QStringList{u"INSERT INTO kolva_pec.historico_anomalia (id_historico_anomalia, id_registro_abate, "
                       u"ponto_controle, codigo_motivo_desclassificacao, banda) VALUES (9, 10, 'PH', 30, 'AB')"_s}
        << anomalias("10, 'PH', 0, 0, 'B'") << QVariant(u"30,31"_s);
    // Finding 5 is code 15 on side B. Once moved, B keeps just 18, which belongs to the whole
    // carcass.
    QTest::newRow("anomalia passada ao outro lado")
        << QStringList{u"UPDATE kolva_pec.historico_anomalia SET banda = 'A' WHERE id_historico_anomalia = 5"_s}
        << anomalias("10, 'CAM', 0, 0, 'B'") << QVariant(u"18"_s);
    // One statement touches two carcasses; the second is asked for, to show that the refresh does
    // not stop at the first. Its code 12 becomes 13.
    QTest::newRow("códigos de duas carcaças num comando")
        << QStringList{u"UPDATE kolva_pec.historico_anomalia SET codigo_motivo_desclassificacao = "
                       u"codigo_motivo_desclassificacao + 1 WHERE id_registro_abate IN (10, 11)"_s}
        << anomalias("11, 'CAM', 0, 0, 'A'") << QVariant(u"13"_s);
    // 31 on side B was the one finding at this point, so the list for both sides becomes NULL.
    QTest::newRow("anomalias do ponto removidas")
        << QStringList{u"DELETE FROM kolva_pec.historico_anomalia WHERE id_registro_abate = 10 AND ponto_controle = 'PH'"_s}
        << anomalias("10, 'PH', 0, 0, 'AB'") << QVariant();
    QTest::newRow("anomalias esvaziadas")
        << QStringList{u"TRUNCATE kolva_pec.historico_anomalia"_s}
        << anomalias("10, 'CAM', 0, 0, 'AB'") << QVariant();
}

// The server keeps the routines' lists in tables of its own: whatever a statement does to the
// readings, findings or destinations, the routines answer as if they built the list at the
// call. Each case runs in a transaction that is rolled back, so the fixture stays as it is.
void tst_Plantas::listsFollowChanges()
{
    if (!m_pg)
        QSKIP("PostgreSQL is not running (scripts/pg start)");
    QFETCH(QStringList, changes);
    QFETCH(QString, call);
    QFETCH(QVariant, expected);

    // The superuser, because the cases write to plant tables, which the application's role may not
    // do.
    QSqlDatabase db = pgSuperuser(u"p"_s, pgDatabase);
    QVERIFY(db.transaction());
    const QString error = execAll(db, changes);
    // Asked inside the open transaction, so the lists must be right as soon as the statement ends
    // and not only after a commit.
    const QVariant value = scalar(db, u"SELECT "_s + call);
    // Rolled back before anything is compared: a failed comparison returns at once and would leave
    // the transaction open.
    QVERIFY(db.rollback());
    // Checked ahead of the value, because after an error PostgreSQL refuses further statements in
    // the transaction and the value would only show '<erro>'.
    QCOMPARE(error, QString());
    if (!expected.isValid())
        QVERIFY2(value.isNull(), qPrintable(value.toString()));
    else
        QCOMPARE(value.toString(), expected.toString());
}

// The application's login has no rights by itself; they come with the role kolva_user. The same
// statements are tried before and after SET ROLE.
void tst_Plantas::roleNeededForObjects()
{
    if (!m_pg)
        QSKIP("PostgreSQL is not running (scripts/pg start)");
    // pgApp logs in without taking the role, which is what the first loop needs.
    QSqlDatabase db = pgApp(u"app"_s, pgDatabase);
    QVERIFY2(db.isOpen(), qPrintable(db.lastError().text()));
    const QStringList needRole = {
        u"SELECT COUNT(*) FROM KOLVA_PEC.DESTINO_ABATE"_s,
        u"SELECT KOLVA.SET_NLS_PARAMETERS()"_s,
        u"SELECT COUNT(*) FROM KOLVA.CLAUSULA_IN"_s,
    };
    QSqlQuery q(db);
    for (const QString &sql : needRole) {
        QVERIFY2(!q.exec(sql), qPrintable(sql));
        // Tells a refusal from another failure, such as a table that does not exist. The server
        // must send its messages in English for this.
        QVERIFY2(q.lastError().text().contains(u"permission denied"_s), qPrintable(q.lastError().text()));
    }
    QVERIFY(q.exec(u"SET ROLE kolva_user"_s));
    for (const QString &sql : needRole)
        QVERIFY2(q.exec(sql), qPrintable(sql + u": "_s + q.lastError().text()));
    // Reading only: the plant tables are not the application's to change.
    QVERIFY(!q.exec(u"DELETE FROM KOLVA_PEC.DESTINO_ABATE"_s));
    // SESSION_USER stays the login name after SET ROLE, whereas CURRENT_USER would now be the
    // role.
    QCOMPARE(scalar(db, u"SELECT trim(SESSION_USER)"_s).toString(), pgEnv()->appUser);
}

void tst_Plantas::clausulaInNeedsSessionSetUp()
{
    if (!m_pg)
        QSKIP("PostgreSQL is not running (scripts/pg start)");
    // session() does the whole set-up and pgApp below just the login, so the two connections
    // differ in that step.
    QSqlDatabase ready = session(u"postgresql"_s, u"ready"_s, pgDatabase);
    QCOMPARE(execAll(ready, {u"INSERT INTO KOLVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (4, 1)"_s}), QString());

    QSqlDatabase bare = pgApp(u"bare"_s, pgDatabase);
    QCOMPARE(execAll(bare, {u"SET ROLE kolva_user"_s}), QString());
    // The role allows reading the table, but a session that was not set up gets no rows, not even
    // the one 'ready' has just written.
    QCOMPARE(scalar(bare, u"SELECT COUNT(*) FROM KOLVA.CLAUSULA_IN"_s).toInt(), 0);
    const QString error = execAll(bare, {u"INSERT INTO KOLVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (4, 2)"_s});
    // The message names the call that is missing, so whoever forgot it learns what to do.
    QVERIFY2(error.contains(u"SET_NLS_PARAMETERS"_s), qPrintable(error));
    // Guessing is no way in: another token sees nothing either.
    QCOMPARE(execAll(bare, {u"SELECT set_config('kolva.sessao', gen_random_uuid()::text, false)"_s}), QString());
    QCOMPARE(scalar(bare, u"SELECT COUNT(*) FROM KOLVA.CLAUSULA_IN"_s).toInt(), 0);
    // Setting up twice keeps the session's rows.
    QCOMPARE(execAll(ready, {u"SELECT kolva.set_nls_parameters()"_s}), QString());
    // A second call that gave the session a new token would hide the row written under the first.
    QCOMPARE(scalar(ready, u"SELECT COUNT(*) FROM KOLVA.CLAUSULA_IN"_s).toInt(), 1);
    // Day/month/year dates, as the library writes them into lookup statements.
    QCOMPARE(scalar(ready, u"SELECT CAST('10/11/2026' AS timestamp)"_s).toDateTime().date(),
             QDate(2026, 11, 10));
}

// Rows of a session that has ended stay in the shared table until another session is set up. The
// test follows them through both stages.
void tst_Plantas::deadSessionRowsRemoved()
{
    if (!m_pg)
        QSKIP("PostgreSQL is not running (scripts/pg start)");
    {
        QSqlDatabase gone = session(u"postgresql"_s, u"gone"_s, pgDatabase);
        QCOMPARE(execAll(gone, {u"INSERT INTO KOLVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (6, 12)"_s,
                                u"INSERT INTO KOLVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (6, 15)"_s}),
                 QString());
    }
    // The handle is already out of scope, so the connection really closes here and its backend can
    // end.
    closeConnection(u"gone"_s);
    // Superusers bypass row-level security, so this connection sees the rows of all sessions and
    // can tell hidden rows from deleted ones.
    QSqlDatabase admin = pgSuperuser(u"admin"_s, pgDatabase);
    // The server ends the backend shortly after the client leaves.
    QTRY_COMPARE_WITH_TIMEOUT(
        scalar(admin, u"SELECT COUNT(*) FROM pg_stat_activity WHERE usename = 'kolva_app' "
                      u"AND datname = current_database()"_s).toInt(), 0, 5000);
    // Disconnecting removes nothing by itself: both rows are still stored.
    QCOMPARE(scalar(admin, u"SELECT COUNT(*) FROM KOLVA.CLAUSULA_IN WHERE CHAVE = 6"_s).toInt(), 2);

    // Setting up this session is what clears the rows left by the dead one.
    QSqlDatabase next = session(u"postgresql"_s, u"next"_s, pgDatabase);
    // This alone would hold with the rows merely hidden; the count by admin on the next line shows
    // they are gone.
    QCOMPARE(scalar(next, u"SELECT COUNT(*) FROM KOLVA.CLAUSULA_IN"_s).toInt(), 0);
    QCOMPARE(scalar(admin, u"SELECT COUNT(*) FROM KOLVA.CLAUSULA_IN WHERE CHAVE = 6"_s).toInt(), 0);
}

QTEST_GUILESS_MAIN(tst_Plantas)
#include "tst_plantas.moc"
