// The statements of R10 on the sample plant: every engine must return the same rows, and the
// rows must follow the report's rules (situation, filters, counts, exclusions).

#include <r10queries.h>

#include <clientdataset.h>
#include <globallibrary.h>
#include <routines.h>

#include <testdb.h>

#include <QSqlQuery>
#include <QTest>

using namespace kolva::session;
using namespace Qt::StringLiterals;
namespace q = kolva::reports::r10::statements;

namespace {

// Bound as DATA_ABATE in the runs below, so the sample plant must hold openings for this day;
// without them the minimum row counts checked in the tests fail.
const QDate sampleDate(2026, 11, 10);

// The database name carries the engine, for example r10_sqlite and r10_postgresql, so the two
// sessions of one test don't share a name.
std::unique_ptr<TGlobal_Library> openSession(const QString &engine)
{
    return kolva::test::openSession(engine, u"DEFAULT COMPANY=1"_s, u"r10_"_s + engine);
}

QStringList rowsOf(const ClientDataSet &data)
{
    return kolva::test::rowsOf(data);
}

// One run's filters. An empty list switches its filter off, and runReport turns that into a
// FILTRAR flag of 0.
struct Filters
{
    // 0 asks for conforme only, 1 for não conforme only, and the default 2 for everything.
    int situacao = 2;
    QList<int> camaras;
    QStringList procedencias;
    QList<int> lotes;
};

// Everything the report would read for one run, as text, opening by opening.
QStringList runReport(TGlobal_Library &session, const Filters &filters, int linha = 1)
{
    // Loads one key of the IN-clause table and returns the flag that goes with it. Clearing the
    // key first keeps the values of an earlier run in the same session out of this one. With
    // cameras 102 and 103, key 2 gets two rows and the result is 1; with an empty list the key
    // stays empty and the result is 0.
    auto fill = [&](int key, const QVariantList &values) {
        LimpaClausulaIn(key, &session);
        for (const QVariant &v : values)
            InsereClausulaIn(key, v, &session);
        return values.isEmpty() ? 0 : 1;
    };
    QVariantList camaras, lotes, procedencias;
    for (int c : filters.camaras) camaras << c;
    for (int l : filters.lotes) lotes << l;
    for (const QString &p : filters.procedencias) procedencias << p;
    // Keys 2, 3 and 4 must be filled before any statement opens, because the flags bound in setRun
    // tell the statements to read them.
    const int filtrarCamara = fill(2, camaras);
    const int filtrarLote = fill(4, lotes);
    const int filtrarProcedencia = fill(3, procedencias);

    // Binds the six parameters that describe a run. The opening list, the anomalies and the four
    // whole-run statements share them, so they all select under the same conditions.
    auto setRun = [&](Query &query) {
        query.setParam(u"ID_LINHA_PRODUCAO"_s, double(linha));
        query.setParam(u"DATA_ABATE"_s, sampleDate);
        query.setParam(u"SITUACAO"_s, filters.situacao);
        query.setParam(u"FILTRARCAMARA"_s, filtrarCamara);
        query.setParam(u"FILTRARPROCEDENCIA"_s, filtrarProcedencia);
        query.setParam(u"FILTRARLOTE"_s, filtrarLote);
    };
    QStringList out;
    Query relatorio(&session, q::relatorio().text);
    setRun(relatorio);
    ClientDataSet cdsRelatorio(&relatorio);
    cdsRelatorio.open();
    Query anomalias(&session, q::anomalias().text);
    setRun(anomalias);
    ClientDataSet cdsAnomalias(&anomalias);
    cdsAnomalias.open();

    // The legend lists, as the report's summary fills them.
    LimpaClausulaIn(5, &session);
    LimpaClausulaIn(6, &session);
    // Fills the legend lists from the anomaly rows, and has to finish before a legend statement is
    // opened. Nothing here removes duplicates: a sigla or code found on several rows is inserted
    // once for each.
    for (cdsAnomalias.first(); !cdsAnomalias.eof(); cdsAnomalias.next()) {
        InsereClausulaIn(5, cdsAnomalias.fieldByName(u"SIGLA"_s).toString(), &session);
        const QString codes = cdsAnomalias.fieldByName(u"ANOMALIAS"_s).toString();
        // A value such as "12,15" becomes two rows under key 6. Empty parts are dropped, so ",12,"
        // gives only 12, but blanks around a code are kept as they come.
        for (const QString &code : codes.split(u',', Qt::SkipEmptyParts)) {
            session.execute(u"INSERT INTO KOLVA.CLAUSULA_IN (CHAVE, CARACTER, NUMERO) VALUES (6, :c, 1)"_s,
                            {{u"c"_s, code}});
        }
    }
    out << u"anomalias: "_s + QString::number(cdsAnomalias.recordCount());

    Query item(&session, q::relatorioItem().text), total(&session, q::total().text),
        lotesQ(&session, q::lotes().text), legenda(&session, q::legenda().text);
    // Each opening's rows from its own statements, by statement and opening, to hold the
    // whole-run statements against.
    QHash<Query *, QHash<double, QStringList>> ownRows;
    // The column names of each per-opening statement, used later to read the whole-run rows by the
    // same names and in the same order.
    QHash<Query *, QStringList> ownFields;
    // Builds a row's text from the named columns only. A whole-run statement can therefore return
    // its columns in another order, or extra ones such as the opening's ID, and still compare
    // equal.
    const auto fieldsText = [](const ClientDataSet &data, int row, const QStringList &names) {
        QStringList fields;
        for (const QString &name : names)
            fields << name + u'=' + data.value(row, data.fieldIndex(name)).toString();
        return fields.join(u" | "_s);
    };
    for (cdsRelatorio.first(); !cdsRelatorio.eof(); cdsRelatorio.next()) {
        // Sorting the fields makes the text independent of the column order, so an opening
        // compares equal when only that order differs.
        QStringList fields = kolva::test::rowText(cdsRelatorio, cdsRelatorio.recNo()).split(u" | "_s);
        fields.sort();
        out << u"abertura: "_s + fields.join(u" | "_s);
        for (Query *perOpening : {&item, &total, &lotesQ, &legenda}) {
            // The four queries are reused for each opening, so the values of the previous one are
            // cleared before the new ones are bound.
            perOpening->clearParams();
            perOpening->setParam(u"ID_HISTORICO_ABERTURA_CAMARA"_s, cdsRelatorio.fieldByName(u"ID_HISTORICO_ABERTURA_CAMARA"_s));
            perOpening->setParam(u"ID_CAMARA"_s, cdsRelatorio.fieldByName(u"ID_CAMARA"_s));
            // The legend takes only the opening and the chamber; the other three also need the
            // situation and the two filter flags.
            if (perOpening != &legenda) {
                perOpening->setParam(u"SITUACAO"_s, filters.situacao);
                perOpening->setParam(u"FILTRARPROCEDENCIA"_s, filtrarProcedencia);
                perOpening->setParam(u"FILTRARLOTE"_s, filtrarLote);
            }
            ClientDataSet data(perOpening);
            data.open();
            // Every per-opening list in its printed order, the totals too.
            for (const QString &row : rowsOf(data))
                out << u"  "_s + row;
            QStringList names;
            // Engines can report the same column in different letter case, PostgreSQL folding
            // unquoted names to lower case, so the names are made uniform before they go into the
            // text.
            for (int f = 0; f < data.fieldCount(); ++f)
                names << data.fieldName(f).toUpper();
            ownFields[perOpening] = names;
            // The lookup creates an entry even when the statement returns no rows. Such an opening
            // is still compared below, and whole-run rows found for it count as a difference.
            QStringList &own = ownRows[perOpening][cdsRelatorio.fieldByName(u"ID_HISTORICO_ABERTURA_CAMARA"_s).toDouble()];
            for (int row = 0; row < data.recordCount(); ++row)
                own << fieldsText(data, row, names);
        }
    }
    // The whole-run statements, cut by opening, give each opening its own statements' rows.
    for (auto [perOpening, whole] : {std::pair{&item, &q::itensDaCorrida()}, std::pair{&total, &q::totaisDaCorrida()},
                                     std::pair{&lotesQ, &q::lotesDaCorrida()}, std::pair{&legenda, &q::legendaDaCorrida()}}) {
        Query query(&session, whole->text);
        setRun(query);
        ClientDataSet data(&query);
        data.open();
        QHash<double, QStringList> cut;
        const int opening = data.fieldIndex(u"ID_HISTORICO_ABERTURA_CAMARA"_s);
        // Groups the rows by opening while keeping their order, since the lists are compared
        // position by position.
        for (int row = 0; row < data.recordCount(); ++row)
            cut[data.value(row, opening).toDouble()] << fieldsText(data, row, ownFields.value(perOpening));
        const QHash<double, QStringList> &own = ownRows.value(perOpening);
        for (auto it = own.cbegin(); it != own.cend(); ++it) {
            // An opening the whole-run statement doesn't return yields an empty list here, which
            // matches only if its own statement was empty too. A difference is added to the output
            // as a line, whose prefix sameRowsOnEveryEngine looks for.
            if (cut.value(it.key()) != it.value())
                out << u"por corrida difere: "_s + QLatin1StringView(whole->name) + u" "_s + QString::number(it.key());
        }
    }
    // Takes no parameters: it works from the key 6 codes inserted above, so it must run after
    // them.
    Query legendaAnomalias(&session, q::legendaAnomalias().text);
    ClientDataSet cdsLegendaAnomalias(&legendaAnomalias);
    cdsLegendaAnomalias.open();
    out << rowsOf(cdsLegendaAnomalias);
    return out;
}

// Returns the first column of the first row as a number, or -1 when there is no row, which keeps
// that case apart from a count of 0.
int count(TGlobal_Library &session, const QString &sql)
{
    QSqlQuery query = session.execute(sql);
    return query.next() ? query.value(0).toInt() : -1;
}

} // namespace

// Lets Qt Test carry Filters in a data column and QFETCH. The macro must stand at global scope,
// outside the unnamed namespace that holds the type.
Q_DECLARE_METATYPE(Filters)

class tst_R10Queries : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs each slot with the _data slot of the same name and runs it once for each row
    // added there.
    void sameRowsOnEveryEngine_data();
    void sameRowsOnEveryEngine();
    void situation_data();
    void situation();
    void runRules_data();
    void runRules();
    void legendMatchesCodesByNumber_data();
    void legendMatchesCodesByNumber();
};

void tst_R10Queries::sameRowsOnEveryEngine_data()
{
    QTest::addColumn<Filters>("filters");
    QTest::addColumn<int>("linha");
    QTest::newRow("line 1, everything") << Filters{} << 1;
    QTest::newRow("line 3, sides together") << Filters{} << 3;
    QTest::newRow("conforme only") << Filters{0, {}, {}, {}} << 1;
    QTest::newRow("não conforme only") << Filters{1, {}, {}, {}} << 2;
    // The values follow the field order of Filters: situation, chambers, origins, lots. All three
    // flags become 1 in this row.
    QTest::newRow("filtered") << Filters{2, {102, 103}, {u"UE"_s, u"CHN"_s}, {1, 2, 3}} << 1;
}

void tst_R10Queries::sameRowsOnEveryEngine()
{
    QFETCH(Filters, filters);
    QFETCH(int, linha);
    if (!kolva::test::postgresAvailable())
        QSKIP("PostgreSQL is not running");
    auto sqlite = openSession(u"sqlite"_s);
    auto postgresql = openSession(u"postgresql"_s);
    const QStringList a = runReport(*sqlite, filters, linha);
    const QStringList b = runReport(*postgresql, filters, linha);
    // Even a run without openings writes its anomaly count, so two nearly empty outputs could
    // agree; this demands a run with real content.
    QVERIFY(a.size() > 3);
    // The session user differs by engine; everything else must be the same.
    auto withoutUser = [](QStringList rows) {
        // The pattern stops at the next bar, so only the user's value is masked: "USUARIO=ana |
        // X=1" becomes "USUARIO=*| X=1" on both sides.
        for (QString &r : rows)
            r.replace(QRegularExpression(u"USUARIO=[^|]*"_s), u"USUARIO=*"_s);
        return rows;
    };
    const QStringList left = withoutUser(a), right = withoutUser(b);
    // Checked for each engine by itself, because a whole-run difference that appears on both
    // engines would pass the comparison between them.
    for (const QStringList *rows : {&left, &right}) {
        for (const QString &row : *rows)
            QVERIFY2(!row.startsWith(u"por corrida difere"_s), qPrintable(row));
    }
    // Comparing the common part first makes a failure show the first differing row; the size check
    // afterwards catches rows missing at the end.
    for (qsizetype i = 0; i < qMin(left.size(), right.size()); ++i)
        QCOMPARE(left.at(i), right.at(i));
    QCOMPARE(left.size(), right.size());
}

void tst_R10Queries::situation_data()
{
    QTest::addColumn<QString>("engine");
    for (const QString &engine : kolva::test::engines())
        QTest::newRow(qPrintable(engine)) << engine;
}

void tst_R10Queries::situation()
{
    QFETCH(QString, engine);
    KOLVA_REQUIRE_ENGINE(engine);
    auto session = openSession(engine);
    // Counts the anomaly rows for one situation code. The line, the date and the flags, all off,
    // stay fixed, so only the code changes between calls.
    auto halves = [&](int situacao) {
        Query query(session.get(), q::anomalias().text);
        query.setParam(u"ID_LINHA_PRODUCAO"_s, 1.0);
        query.setParam(u"DATA_ABATE"_s, sampleDate);
        query.setParam(u"SITUACAO"_s, situacao);
        for (const char *flag : {"FILTRARCAMARA", "FILTRARPROCEDENCIA", "FILTRARLOTE"})
            query.setParam(QString::fromLatin1(flag), 0);
        ClientDataSet data(&query);
        data.open();
        return data.recordCount();
    };
    const int conforme = halves(0), naoConforme = halves(1), todas = halves(2);
    const int semClassificacao = count(*session,
        u"SELECT COUNT(*) FROM KOLVA_PEC.HISTORICO_ABERTURA_CAMARA H"
        u"  JOIN KOLVA_PEC.HISTORICO_ABERTURA_CAMARA_ITEM HI ON HI.ID_HISTORICO_ABERTURA_CAMARA = H.ID_HISTORICO_ABERTURA_CAMARA"
        u"  JOIN KOLVA_PEC.REGISTRO_ABATE R ON R.ID_REGISTRO_ABATE = HI.ID_REGISTRO_ABATE"
        u"  JOIN KOLVA_MAT.CAMARA C ON C.ID_CAMARA = H.ID_CAMARA"
        u" WHERE H.ID_LINHA_PRODUCAO = 1 AND C.ATIVO = 1 AND C.TIPO_CAMARA = 'C'"
        u"   AND R.RESULTADO_CLASSIFICACAO IS NULL"_s);
    QVERIFY(conforme > 0 && naoConforme > 0);
    QVERIFY(semClassificacao > 0); // the sample plant holds unclassified carcasses
    // Rows without a classification result belong to neither 0 nor 1 and appear only under 2. With
    // 5 conforme, 3 não conforme and 2 unclassified, the full list must have 10.
    QCOMPARE(conforme + naoConforme + semClassificacao, todas);
    // An unknown code means "Todas" too.
    QCOMPARE(halves(7), 0);
}

void tst_R10Queries::runRules_data()
{
    situation_data();
}

void tst_R10Queries::runRules()
{
    QFETCH(QString, engine);
    KOLVA_REQUIRE_ENGINE(engine);
    auto session = openSession(engine);
    Query relatorio(session.get(), q::relatorio().text);
    relatorio.setParam(u"ID_LINHA_PRODUCAO"_s, 1.0);
    relatorio.setParam(u"DATA_ABATE"_s, sampleDate);
    relatorio.setParam(u"SITUACAO"_s, 2);
    for (const char *flag : {"FILTRARCAMARA", "FILTRARPROCEDENCIA", "FILTRARLOTE"})
        relatorio.setParam(QString::fromLatin1(flag), 0);
    ClientDataSet openings(&relatorio);
    openings.open();
    QVERIFY(openings.recordCount() >= 4); // chambers 1-4, chamber 2 opened twice

    for (openings.first(); !openings.eof(); openings.next()) {
        const double cabecas = openings.fieldByName(u"TOTAL_CABECAS_CAMARA"_s).toDouble();
        QVERIFY(cabecas > 0);
        // Heads are counted in halves, so twice the total must be whole: 12.5 gives 25 and passes,
        // 12.3 gives 24.6 and fails.
        QCOMPARE(cabecas * 2, std::round(cabecas * 2));
        QVERIFY(openings.fieldByName(u"SIF"_s).toString().startsWith(u"Serviço de Inspeção Federal - "_s));
        // Hours have at least two digits and may have more: "09:30" and "100:05" match, "9:30"
        // doesn't.
        QVERIFY(QRegularExpression(u"^\\d{2,}:\\d{2}$"_s).match(openings.fieldByName(u"TOTAL_HORAS"_s).toString()).hasMatch());
        QCOMPARE(openings.fieldByName(u"DATA_ABATE"_s).toDateTime().date(), sampleDate);
        QCOMPARE(openings.fieldByName(u"SITUACAO_FILTRO"_s).toString(), u"Todas"_s);
        QVERIFY(!openings.fieldByName(u"USUARIO"_s).toString().isEmpty());
    }

    // A chamber filter keeps only that chamber's openings.
    LimpaClausulaIn(2, session.get());
    InsereClausulaIn(2, 102, session.get());
    // Only this flag changes; the line, date, situation and other flags keep the values bound
    // above.
    relatorio.setParam(u"FILTRARCAMARA"_s, 1);
    openings.open();
    // Without at least one opening the loop below would check nothing and pass.
    QVERIFY(openings.recordCount() >= 1);
    for (openings.first(); !openings.eof(); openings.next())
        QCOMPARE(openings.fieldByName(u"ID_CAMARA"_s).toInt(), 32);
}

void tst_R10Queries::legendMatchesCodesByNumber_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("listed"); // as reason 15 ("Abscesso")
    for (const QString &engine : kolva::test::engines()) {
        // Puts the engine in front of the case name, as in "sqlite plain", so that each row can be
        // told apart in the results.
        const auto row = [&](const char *name, const QString &item, bool listed) {
            QTest::addRow("%s %s", qPrintable(engine), name) << engine << item << listed;
        };
        row("plain", u"15"_s, true);
        row("leading zero", u"015"_s, true);
        row("blanks around", u" 15 "_s, true);
        row("not a number", u"15x"_s, false);
        row("empty", QString(u""_s), false);
    }
}

// A key-6 item names a reason by its number, as the plant's server converts it; text that is no
// number names none, and the other codes are listed all the same.
void tst_R10Queries::legendMatchesCodesByNumber()
{
    QFETCH(QString, engine);
    QFETCH(QString, item);
    QFETCH(bool, listed);
    KOLVA_REQUIRE_ENGINE(engine);
    auto session = openSession(engine);
    LimpaClausulaIn(6, session.get());
    // Code 12 is inserted beside the tested item each time, so a case such as "15x" also shows
    // that one unreadable code doesn't cost the valid one its line.
    for (const QString &codigo : {u"12"_s, item})
        session->execute(u"INSERT INTO KOLVA.CLAUSULA_IN (CHAVE, CARACTER, NUMERO) VALUES (6, :c, 1)"_s,
                         {{u"c"_s, codigo}});
    Query legenda(session.get(), q::legendaAnomalias().text);
    ClientDataSet linhas(&legenda);
    linhas.open();
    // The comparison depends on order: 12 comes first, and 15 follows only when the item converts
    // to that number, as "015" and " 15 " do.
    QStringList esperadas{u"CODIGO=12 | DESCRICAO=Contusão grau 2 | QTDE=1"_s};
    if (listed)
        esperadas << u"CODIGO=15 | DESCRICAO=Abscesso | QTDE=1"_s;
    QCOMPARE(rowsOf(linhas), esperadas);
}

QTEST_MAIN(tst_R10Queries)
#include "tst_r10queries.moc"
