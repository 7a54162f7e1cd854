// The sample plant: the same options give the same plant, on either engine; the size knob sets
// the day's carcasses; the day holds what the reports need to show every branch.

#include "embedded.h"
#include "generator.h"
#include "plantateste.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace kolva::embedded;
using namespace kolva::embedded::teste;

namespace {

// Dropped and created again by initTestCase, so it must not be shared with another test program;
// tst_plantas has a database of its own.
const QString pgDatabase = u"kolva_teste_gerador"_s;

// The tables contentDigest reads, in this order. A table left out here is not compared, neither
// between two plants nor between the engines. The first columns must be enough to sort the rows,
// see the ORDER BY there.
const QStringList plantTables = {
    u"KOLVA_FIS.EMPRESA"_s, u"KOLVA_FIS.USUARIO_EMPRESA"_s, u"KOLVA_PCP.LINHA_PRODUCAO"_s,
    u"KOLVA_MAT.ALMOXARIFADO"_s, u"KOLVA_MAT.CAMARA"_s, u"KOLVA_MAT.ENDERECO_ALMOXARIFADO"_s,
    u"KOLVA_PEC.PARAMETROS"_s, u"KOLVA_PEC.DESTINO_ABATE"_s, u"KOLVA_PEC.PONTO_CONTROLE"_s,
    u"KOLVA_PEC.MOTIVO_DESCLASSIFICACAO"_s, u"KOLVA_PEC.TIPIFICACAO_GADO"_s,
    u"KOLVA_PEC.PECUARISTA"_s, u"KOLVA_PEC.PROPRIEDADE_RURAL"_s, u"KOLVA_PEC.ORDEM_COMPRA_GADO"_s,
    u"KOLVA_PEC.LOTE_ABATE"_s, u"KOLVA_PEC.DIA"_s, u"KOLVA_PEC.REGISTRO_ABATE"_s,
    u"KOLVA_PEC.REGISTRO_ABATE_CONFORMIDADE"_s, u"KOLVA_PEC.HISTORICO_ABERTURA_CAMARA"_s,
    u"KOLVA_PEC.HISTORICO_ABERTURA_CAMARA_ITEM"_s, u"KOLVA_PEC.HISTORICO_ANOMALIA"_s,
};

// What the database holds, read back and written in one engine-neutral form.
QByteArray contentDigest(QSqlDatabase &db)
{
    // SHA-1 serves as a short fingerprint of all the rows: two plants are compared by one value
    // instead of row by row.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    QSqlQuery q(db);
    // Asks for NUMERIC columns as double on either engine. As text they would miss the number
    // branch below, and 5.80 would not equal 5.8.
    q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    for (const QString &table : plantTables) {
        // The conformity table has several rows with the same first two columns, record and side,
        // one for each destination. Without the third column their order would be up to the
        // engine, and equal contents could give different digests.
        const QString order = table.endsWith(u"CONFORMIDADE"_s) ? u"1, 2, 3"_s : u"1, 2"_s;
        // Stops the program, since a digest of what was read so far would look like a real one.
        if (!q.exec(u"SELECT * FROM %1 ORDER BY %2"_s.arg(table, order)))
            qFatal("%s", qPrintable(q.lastError().text()));
        while (q.next()) {
            for (int i = 0; i < q.record().count(); ++i) {
                // Values are taken by position and the column names are not hashed, so both
                // engines must declare the columns of a table in the same order.
                const QVariant v = q.value(i);
                QByteArray text;
                // Null is tested first because a null QVariant still has a type and would be
                // written as 0 or as empty text. Dates are written in the form SQLite keeps as
                // text, such as 2026-11-10 00:00:00, so a date value and a date text agree.
                // Integers and doubles share one format of 15 significant digits: 5 and 5.0 both
                // become '5'.
                if (v.isNull())
                    text = "<null>";
                else if (v.typeId() == QMetaType::QDateTime)
                    text = v.toDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s).toUtf8();
                else if (v.typeId() == QMetaType::QByteArray)
                    text = v.toByteArray().toHex();
                else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int
                         || v.typeId() == QMetaType::LongLong)
                    text = QByteArray::number(v.toDouble(), 'g', 15);
                else
                    text = v.toString().toUtf8();
                // The separator after each value keeps neighbours apart: without it 1 and 23 would
                // hash like 12 and 3.
                hash.addData(text);
                hash.addData(QByteArrayView("|"));
            }
        }
    }
    // Hexadecimal, so that a failed comparison prints something readable.
    return hash.result().toHex();
}

// Runs a statement that yields one number. A failing statement ends the program instead of
// returning a value, because 0 is what many of the checks expect and an error would pass for it.
int count(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return q.value(0).toInt();
}

} // namespace

// initTestCase fills one plant with the default options, on SQLite and, when it is available, on
// PostgreSQL. The tests that only read use this shared plant through plant(); those that generate
// again do so in a temporary folder of their own. A new test that writes must do the same, or the
// digests of the shared plants no longer agree.
class tst_Gerador : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void sameOptionsSamePlant();
    void sizeKnob_data();
    void sizeKnob();
    void sampleDay_data();
    void sampleDay();
    void logoIsABitmap();
    void sameRowsOnPostgreSql();

private:
    // Opens the shared plant of that engine under the connection name 'p', so one test cannot hold
    // both engines through it.
    QSqlDatabase plant(const QString &engine);

    // Holds the shared SQLite plant and removes it when the test object goes.
    QTemporaryDir m_dir;
    QString m_plant;
    // Result of the default run, the reference for the checksums and row counts of later runs.
    GeneratorResult m_default;
    // Whether a PostgreSQL server was found; the tests that need it skip when this is false.
    bool m_pg = false;
};

// Qt Test runs this once before the tests, and a failure here keeps them from running.
void tst_Gerador::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_plant = m_dir.filePath(u"planta"_s);
    createPlant(m_plant);
    {
        // The block ends the handle before its connection is closed: Qt wants no QSqlDatabase copy
        // left when a connection is removed.
        QSqlDatabase db = session(u"sqlite"_s, u"gerador"_s, m_plant);
        m_default = generateSamplePlant(db);
    }
    closeConnection(u"gerador"_s);

    // pgEnv gives null when no test server is set up, and then the PostgreSQL half is left out
    // rather than failed.
    m_pg = pgEnv() != nullptr;
    if (m_pg) {
        // The returned text is the error, empty on success, so a failure prints its reason.
        QCOMPARE(recreatePgDatabase(pgDatabase), QString());
        QSqlDatabase db = pgSuperuser(u"gerador"_s, pgDatabase);
        // The generator must report the same checksum whichever engine it writes to.
        QCOMPARE(generateSamplePlant(db).checksum, m_default.checksum);
    }
    closeConnection(u"gerador"_s);
}

// Runs after each test and each data row, also when a check returned early. Connection names
// belong to the whole process, and the next row opens 's' or 'p' again, so none may be left
// behind.
void tst_Gerador::cleanup()
{
    for (const QString &name : QSqlDatabase::connectionNames())
        closeConnection(name);
}

// SQLite takes the plant folder, PostgreSQL the database name; the superuser is used there, so no
// role has to be set before reading.
QSqlDatabase tst_Gerador::plant(const QString &engine)
{
    return engine == u"sqlite"_s ? session(engine, u"p"_s, m_plant)
                                 : pgSuperuser(u"p"_s, pgDatabase);
}

// Compares two things: the checksum and row counts the generator reports, and a digest read back
// from the tables. The second shows that what was reported is also what was stored.
void tst_Gerador::sameOptionsSamePlant()
{
    // A second plant in its own folder, so that nothing of the first one can be reused.
    QTemporaryDir dir;
    const QString other = dir.filePath(u"outra"_s);
    createPlant(other);
    QSqlDatabase db = session(u"sqlite"_s, u"s"_s, other);

    const GeneratorResult again = generateSamplePlant(db);
    QCOMPARE(again.checksum, m_default.checksum);
    QCOMPARE(again.rows, m_default.rows);
    QSqlDatabase first = session(u"sqlite"_s, u"first"_s, m_plant);
    const QByteArray digest = contentDigest(first);
    QCOMPARE(contentDigest(db), digest);

    // Generating over a filled plant replaces it rather than adding to it.
    QCOMPARE(generateSamplePlant(db).checksum, m_default.checksum);
    QCOMPARE(contentDigest(db), digest);

    GeneratorOptions changed;
    // Another seed with the same size: the number of carcasses stays at the default 400 while the
    // contents must change.
    changed.semente = 7;
    const GeneratorResult otherDay = generateSamplePlant(db, changed);
    QVERIFY(otherDay.checksum != m_default.checksum);
    QCOMPARE(otherDay.count(u"KOLVA_PEC.REGISTRO_ABATE"_s), 400);
    QVERIFY(contentDigest(db) != digest);
}

void tst_Gerador::sizeKnob_data()
{
    // From the smallest day, a single carcass, to ten times the default. The last row puts them
    // all on one line and so reaches the extra checks at the end of sizeKnob.
    QTest::addColumn<int>("carcasses");
    QTest::addColumn<bool>("linhaUnica");
    QTest::newRow("1") << 1 << false;
    QTest::newRow("45") << 45 << false;
    QTest::newRow("4000") << 4000 << false;
    QTest::newRow("4000 on one line") << 4000 << true;
}

void tst_Gerador::sizeKnob()
{
    QFETCH(int, carcasses);
    QFETCH(bool, linhaUnica);
    // A fresh plant for each row, so the counts below belong to this run alone.
    QTemporaryDir dir;
    createPlant(dir.path());
    QSqlDatabase db = session(u"sqlite"_s, u"s"_s, dir.path());
    GeneratorOptions options;
    options.carcasses = carcasses;
    options.linhaUnica = linhaUnica;
    QElapsedTimer timer;
    timer.start();
    const GeneratorResult result = generateSamplePlant(db, options);
    // The time is printed for information; no limit is set on it.
    qInfo("%d carcasses written in %lld ms", carcasses, qint64(timer.elapsed()));

    // First the count the generator reports, then the rows really in the table.
    QCOMPARE(result.count(u"KOLVA_PEC.REGISTRO_ABATE"_s), carcasses);
    QCOMPARE(count(db, u"SELECT COUNT(*) FROM KOLVA_PEC.REGISTRO_ABATE"_s), carcasses);
    // Sequences run 1..n on each line without gaps.
    QCOMPARE(count(db, u"SELECT COUNT(*) FROM (SELECT O.ID_LINHA_PRODUCAO, MAX(R.SEQUENCIA_ABATE) M, "
                       u"COUNT(*) N, COUNT(DISTINCT R.SEQUENCIA_ABATE) D FROM KOLVA_PEC.REGISTRO_ABATE R "
                       u"JOIN KOLVA_PEC.LOTE_ABATE L ON L.ID_LOTE_ABATE = R.ID_LOTE_ABATE "
                       u"JOIN KOLVA_PEC.ORDEM_COMPRA_GADO O ON O.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO "
                       u"GROUP BY O.ID_LINHA_PRODUCAO) X WHERE M <> N OR D <> N"_s), 0);
    // Every half carcass outside the chamber without an opening has exactly one pH reading.
    QCOMPARE(count(db, u"SELECT COUNT(*) FROM (SELECT R.ID_REGISTRO_ABATE, 1 B, R.ID_ENDERECO_ALMOXARIFADO E "
                       u"FROM KOLVA_PEC.REGISTRO_ABATE R UNION ALL SELECT R.ID_REGISTRO_ABATE, 2, "
                       u"R.ID_ENDERECO_ALMOXARIFADO_B FROM KOLVA_PEC.REGISTRO_ABATE R) M "
                       u"JOIN KOLVA_MAT.ENDERECO_ALMOXARIFADO E ON E.ID_ENDERECO_ALMOXARIFADO = M.E "
                       u"WHERE E.ID_CAMARA <> 38 AND 1 <> (SELECT COUNT(*) FROM "
                       u"KOLVA_PEC.HISTORICO_ABERTURA_CAMARA_ITEM I WHERE I.ID_REGISTRO_ABATE = "
                       u"M.ID_REGISTRO_ABATE AND I.BANDA = M.B)"_s), 0);
    // What follows holds only when the day is kept on one line; with several lines the chambers
    // are shared out differently.
    if (!linhaUnica)
        return;
    // The whole day on line 1, over 24 chambers: every one opened once, chamber 2 twice, chamber 8
    // (id 38) never.
    QCOMPARE(count(db, u"SELECT COUNT(*) FROM KOLVA_PEC.REGISTRO_ABATE R "
                       u"JOIN KOLVA_PEC.LOTE_ABATE L ON L.ID_LOTE_ABATE = R.ID_LOTE_ABATE "
                       u"JOIN KOLVA_PEC.ORDEM_COMPRA_GADO O ON O.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO "
                       u"WHERE O.ID_LINHA_PRODUCAO = 1"_s), carcasses);
    // Counted over the address of side A; side B may lie in another chamber.
    QCOMPARE(count(db, u"SELECT COUNT(DISTINCT E.ID_CAMARA) FROM KOLVA_PEC.REGISTRO_ABATE R "
                       u"JOIN KOLVA_MAT.ENDERECO_ALMOXARIFADO E "
                       u"ON E.ID_ENDERECO_ALMOXARIFADO = R.ID_ENDERECO_ALMOXARIFADO"_s), 24);
    // 24 chambers less the one never opened leave 23, and the second opening of chamber 2 brings
    // them back to 24.
    QCOMPARE(count(db, u"SELECT COUNT(*) FROM KOLVA_PEC.HISTORICO_ABERTURA_CAMARA WHERE ID_LINHA_PRODUCAO = 1"_s), 24);
    QCOMPARE(count(db, u"SELECT COUNT(*) FROM KOLVA_PEC.HISTORICO_ABERTURA_CAMARA WHERE ID_CAMARA = 38"_s), 0);
}

// Each check is a statement that counts rows, with the lowest and highest count allowed. A range
// leaves room for what the seed decides, equal limits ask for an exact number, and 0 to 0 goes
// with a statement that looks for rows breaking a rule.
void tst_Gerador::sampleDay_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    // The SQL is written once for both engines, so it must stay within what SQLite and PostgreSQL
    // both accept.
    struct Check { const char *name; QString sql; int minimum; int maximum; };
    // Some conditions need a second look. (CODIGO_EMPRESA = 2) <> (BANDA = 'AB') compares two
    // truth values, so it finds company 2 with a single side and any other company with 'AB'.
    // COUNT(DISTINCT ...) skips nulls, so the 6 carcasses not yet classified do not add to the 3
    // results. NOT BETWEEN 5.2 AND 6.6 lets both ends through.
    const QList<Check> checks = {
        {"duas empresas", u"SELECT COUNT(*) FROM KOLVA_FIS.EMPRESA"_s, 2, 2},
        {"três linhas de abate",
         u"SELECT COUNT(*) FROM KOLVA_PCP.LINHA_PRODUCAO WHERE ATIVA = 1 AND TIPO_PROCESSO = 'M'"_s, 3, 3},
        {"doze câmaras de resfriamento",
         u"SELECT COUNT(*) FROM KOLVA_MAT.CAMARA WHERE ATIVO = 1 AND TIPO_CAMARA = 'C'"_s, 12, 12},
        {"400 carcaças na data",
         u"SELECT COUNT(*) FROM KOLVA_PEC.REGISTRO_ABATE WHERE DATA_ABATE = '2026-11-10 00:00:00'"_s, 400, 400},
        {"lotes de 20 a 60 cabeças",
         u"SELECT COUNT(*) FROM KOLVA_PEC.LOTE_ABATE WHERE QUANTIDADE_CABECAS NOT BETWEEN 20 AND 60"_s, 0, 0},
        {"cabeças do lote = carcaças do lote",
         u"SELECT COUNT(*) FROM KOLVA_PEC.LOTE_ABATE L WHERE L.QUANTIDADE_CABECAS <> (SELECT COUNT(*) "
         u"FROM KOLVA_PEC.REGISTRO_ABATE R WHERE R.ID_LOTE_ABATE = L.ID_LOTE_ABATE)"_s, 0, 0},
        {"lotes de fazendas com pecuarista",
         u"SELECT COUNT(*) FROM KOLVA_PEC.LOTE_ABATE L JOIN KOLVA_PEC.PROPRIEDADE_RURAL P ON "
         u"P.ID_PROPRIEDADE_RURAL = L.ID_PROPRIEDADE_RURAL JOIN KOLVA_PEC.PECUARISTA C ON "
         u"C.ID_PECUARISTA = P.ID_PECUARISTA"_s, 6, 20},
        {"as duas bandas guardadas",
         u"SELECT COUNT(*) FROM KOLVA_PEC.REGISTRO_ABATE WHERE ID_ENDERECO_ALMOXARIFADO IS NULL "
         u"OR ID_ENDERECO_ALMOXARIFADO_B IS NULL"_s, 0, 0},
        {"banda B em outra câmara",
         u"SELECT COUNT(*) FROM KOLVA_PEC.REGISTRO_ABATE R JOIN KOLVA_MAT.ENDERECO_ALMOXARIFADO A ON "
         u"A.ID_ENDERECO_ALMOXARIFADO = R.ID_ENDERECO_ALMOXARIFADO JOIN KOLVA_MAT.ENDERECO_ALMOXARIFADO B "
         u"ON B.ID_ENDERECO_ALMOXARIFADO = R.ID_ENDERECO_ALMOXARIFADO_B WHERE A.ID_CAMARA <> B.ID_CAMARA"_s, 1, 20},
        {"câmara 2 com duas aberturas",
         u"SELECT COUNT(*) FROM KOLVA_PEC.HISTORICO_ABERTURA_CAMARA WHERE ID_CAMARA = 32"_s, 2, 2},
        {"câmara com maturação",
         u"SELECT COUNT(*) FROM KOLVA_PEC.HISTORICO_ABERTURA_CAMARA WHERE MATURACAO = 1"_s, 1, 1},
        {"câmara 8 sem abertura",
         u"SELECT COUNT(*) FROM KOLVA_PEC.HISTORICO_ABERTURA_CAMARA WHERE ID_CAMARA = 38"_s, 0, 0},
        {"coleta de pH depois do fechamento",
         u"SELECT COUNT(*) FROM KOLVA_PEC.HISTORICO_ABERTURA_CAMARA_ITEM I JOIN "
         u"KOLVA_PEC.HISTORICO_ABERTURA_CAMARA H ON H.ID_HISTORICO_ABERTURA_CAMARA = "
         u"I.ID_HISTORICO_ABERTURA_CAMARA WHERE I.DATA_COLETA < H.DATA_INICIO_COLETA "
         u"OR H.DATA_INICIO_COLETA < H.DATA_FECHAMENTO_CAMARA OR H.DATA_FECHAMENTO_CAMARA < H.DATA_ABERTURA_CAMARA"_s, 0, 0},
        {"pH plausível",
         u"SELECT COUNT(*) FROM KOLVA_PEC.HISTORICO_ABERTURA_CAMARA_ITEM WHERE VALOR_PH NOT BETWEEN 5.2 AND 6.6"_s, 0, 0},
        {"pH alto (DFD)",
         u"SELECT COUNT(*) FROM KOLVA_PEC.HISTORICO_ABERTURA_CAMARA_ITEM WHERE VALOR_PH > 6"_s, 10, 80},
        {"anomalias na câmara",
         u"SELECT COUNT(*) FROM KOLVA_PEC.HISTORICO_ANOMALIA WHERE PONTO_CONTROLE = 'CAM'"_s, 20, 150},
        {"anomalias no pH",
         u"SELECT COUNT(*) FROM KOLVA_PEC.HISTORICO_ANOMALIA WHERE PONTO_CONTROLE = 'PH'"_s, 20, 150},
        {"desclassificadas no abate",
         u"SELECT COUNT(*) FROM KOLVA_PEC.HISTORICO_ANOMALIA H JOIN KOLVA_PEC.V_DESCRICAO_PONTO_CONTROLE V "
         u"ON V.PONTO_CONTROLE = H.PONTO_CONTROLE WHERE V.ORDEM < 7 AND H.RESULTADO_CLASSIFICACAO IN ('NR', 'NE')"_s, 1, 30},
        {"empresa 2 anota a carcaça inteira (AB)",
         u"SELECT COUNT(*) FROM KOLVA_PEC.HISTORICO_ANOMALIA H JOIN KOLVA_PEC.REGISTRO_ABATE R ON "
         u"R.ID_REGISTRO_ABATE = H.ID_REGISTRO_ABATE WHERE (R.CODIGO_EMPRESA = 2) <> (H.BANDA = 'AB')"_s, 0, 0},
        {"códigos de anomalia cadastrados",
         u"SELECT COUNT(*) FROM KOLVA_PEC.HISTORICO_ANOMALIA H WHERE NOT EXISTS (SELECT 1 FROM "
         u"KOLVA_PEC.MOTIVO_DESCLASSIFICACAO M WHERE M.CODIGO = H.CODIGO_MOTIVO_DESCLASSIFICACAO)"_s, 0, 0},
        {"meias carcaças para graxaria",
         u"SELECT COUNT(*) FROM KOLVA_PEC.REGISTRO_ABATE R JOIN KOLVA_PEC.TIPIFICACAO_GADO T ON "
         u"T.ID_TIPIFICACAO_GADO IN (R.ID_TIPIFICACAO, R.ID_TIPIFICACAO_B) WHERE T.GRAXARIA = 1"_s, 2, 20},
        {"graxaria sem destinos",
         u"SELECT COUNT(*) FROM KOLVA_PEC.REGISTRO_ABATE R JOIN KOLVA_PEC.TIPIFICACAO_GADO T ON "
         u"T.ID_TIPIFICACAO_GADO = R.ID_TIPIFICACAO JOIN KOLVA_PEC.REGISTRO_ABATE_CONFORMIDADE C ON "
         u"C.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE AND C.BANDA = 'A' WHERE T.GRAXARIA = 1"_s, 0, 0},
        {"carcaça sem tipificação",
         u"SELECT COUNT(*) FROM KOLVA_PEC.REGISTRO_ABATE WHERE ID_TIPIFICACAO IS NULL"_s, 1, 1},
        {"carcaças sem SISBOV (só brinco)",
         u"SELECT COUNT(*) FROM KOLVA_PEC.REGISTRO_ABATE WHERE ID_DIA IS NULL AND NUMERO_BRINCO IS NOT NULL"_s, 20, 80},
        {"classificação EX, NE e NR presentes",
         u"SELECT COUNT(DISTINCT RESULTADO_CLASSIFICACAO) FROM KOLVA_PEC.REGISTRO_ABATE"_s, 3, 3},
        {"carcaças ainda não classificadas",
         u"SELECT COUNT(*) FROM KOLVA_PEC.REGISTRO_ABATE WHERE RESULTADO_CLASSIFICACAO IS NULL"_s, 6, 6},
        {"destinos com limites de pH",
         u"SELECT COUNT(*) FROM KOLVA_PEC.DESTINO_ABATE WHERE MINIMO_PH IS NOT NULL OR LIMITE_PH IS NOT NULL"_s, 4, 6},
        {"habilitação sem classe de rastreabilidade",
         u"SELECT COUNT(*) FROM KOLVA_PEC.DESTINO_ABATE WHERE CLASSIFICACAO_RASTREABILIDADE IS NULL"_s, 1, 1},
        {"usuários dos testes nas duas empresas",
         u"SELECT COUNT(*) FROM KOLVA_FIS.USUARIO_EMPRESA WHERE USUARIO IN ('KOLVA', 'KOLVA_APP')"_s, 4, 4},
    };
    // The PostgreSQL rows are added even without a server, and sampleDay then shows them as
    // skipped instead of leaving them out unseen.
    for (const QString &engine : {u"sqlite"_s, u"postgresql"_s}) {
        for (const Check &c : checks)
            QTest::addRow("%s: %s", qPrintable(engine), c.name) << engine << c.sql << c.minimum << c.maximum;
    }
}

void tst_Gerador::sampleDay()
{
    QFETCH(QString, engine);
    QFETCH(QString, sql);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    if (engine == u"postgresql"_s && !m_pg)
        QSKIP("PostgreSQL is not running (scripts/pg start)");
    QSqlDatabase db = plant(engine);
    const int value = count(db, sql);
    // Both limits are allowed values; on failure the count found is printed.
    QVERIFY2(value >= minimum && value <= maximum, qPrintable(QString::number(value)));
}

void tst_Gerador::logoIsABitmap()
{
    QSqlDatabase db = plant(u"sqlite"_s);
    QSqlQuery q(db);
    // Sorted by company, so the first row is company 1 and the second company 2.
    QVERIFY(q.exec(u"SELECT CODIGO_EMPRESA, LOGOTIPO FROM KOLVA_FIS.EMPRESA ORDER BY 1"_s));
    QVERIFY(q.next());
    const QByteArray bmp = q.value(1).toByteArray();
    // The two letters that open every BMP file.
    QVERIFY(bmp.startsWith("BM"));
    // Reads four bytes with the lowest first, as BMP headers store them: A0 00 00 00 gives 160.
    // Each byte goes through quint8 because char may be signed, and a byte such as F0 would
    // otherwise fill the upper bits with ones.
    const auto le32 = [&](int at) {
        return quint32(quint8(bmp[at])) | quint32(quint8(bmp[at + 1])) << 8
            | quint32(quint8(bmp[at + 2])) << 16 | quint32(quint8(bmp[at + 3])) << 24;
    };
    // The header holds the file size at offset 2; if it equals the length of the column, the image
    // was stored neither cut nor padded.
    QCOMPARE(le32(2), quint32(bmp.size()));
    QCOMPARE(le32(18), 160u);  // width
    QCOMPARE(le32(22), 48u);   // height
    QVERIFY(q.next());
    QVERIFY(q.value(1).isNull());  // company 2 has no logo
}

void tst_Gerador::sameRowsOnPostgreSql()
{
    if (!m_pg)
        QSKIP("PostgreSQL is not running (scripts/pg start)");
    QSqlDatabase sqlite = plant(u"sqlite"_s);
    // Opened directly under its own name because 'p' is taken by the SQLite handle and both are
    // needed at once.
    QSqlDatabase pg = pgSuperuser(u"pg"_s, pgDatabase);
    // Unlike the checksums compared in initTestCase, this reads the rows back, so it also covers
    // what each engine did to the values when storing them.
    QCOMPARE(contentDigest(pg), contentDigest(sqlite));
}

QTEST_GUILESS_MAIN(tst_Gerador)
#include "tst_gerador.moc"
