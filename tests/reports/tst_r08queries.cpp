// The statements of R08 on the sample plant: every engine must return the same rows, and the
// rows must follow the report's rules (sides, chamber filter, summary counts, legends).

#include <r08queries.h>

#include <clientdataset.h>
#include <globallibrary.h>
#include <routines.h>

#include <testdb.h>

#include <QRegularExpression>
#include <QTest>

using namespace kolva::session;
using namespace Qt::StringLiterals;
namespace q = kolva::reports::r08::statements;

namespace {

const QDate sampleDate(2026, 11, 10);

using kolva::test::rowsOf;
using kolva::test::rowText;

// The last argument differs per engine, "r08_sqlite" against "r08_postgresql", so
// sameRowsOnEveryEngine can hold both sessions open at once under distinct names.
std::unique_ptr<TGlobal_Library> openSession(const QString &engine)
{
    return kolva::test::openSession(engine, u"DEFAULT COMPANY=1"_s, u"r08_"_s + engine);
}

// What a user would type in the report's filter panel. An empty list means no filter on that
// field. The tests fill it by position, chambers first and lots last; both of those are
// QList<int>, so swapping the fields would still compile and filter the wrong thing.
struct Filters
{
    QList<int> camaras;
    QStringList procedencias;
    QList<int> lotes;
};

// Result of one runReport call. The text list serves the row-by-row comparison between engines,
// while the counters and flags serve the rule checks within one engine.
struct Run
{
    QStringList text;           // everything the report would read, in order
    int chamberRows = 0;
    int halfCarcasses = 0;      // rows of the listings, each chamber once
    int summaryTotal = 0;       // sum of TOTAL_CAMARA of the summary
    QStringList captions;       // DESCRICAOFILTROCAMARA of each chamber row
    // Starts true and can only be cleared, so a run whose listings are all empty leaves it true.
    // That is why runRules also demands halfCarcasses > 0.
    bool listingTotalsMatch = true; // TOTAL_CAMARA of each listing row is the listing's size
    QStringList wholeRunMismatches; // chambers whose rows differ in the whole-run statements
};

// Plays the report's statements in dependency order: filter keys, chambers, each chamber's listing
// and lots, the whole-run variants, the summary, then the legends. The order matters because the
// legends work on keys 5 to 7, which are filled from the summary's rows. It overwrites keys 1 and
// 3 to 7 of the session and leaves them filled on return.
Run runReport(TGlobal_Library &session, const Filters &filters, int linha)
{
    // Replaces a key's whole content. Clearing first matters because runRules calls runReport
    // several times on one session, and values of the previous run would otherwise still filter.
    // The result is the 0/1 switch bound to the FILTRAR... parameters: 0 for an empty list, 1
    // otherwise.
    auto fill = [&](int key, const QVariantList &values) {
        LimpaClausulaIn(key, &session);
        for (const QVariant &v : values)
            InsereClausulaIn(key, v, &session);
        return values.isEmpty() ? 0 : 1;
    };
    QVariantList procedencias, lotes, camaras;
    for (const QString &p : filters.procedencias) procedencias << p;
    for (int l : filters.lotes) lotes << l;
    for (int c : filters.camaras) camaras << c;
    const int filtrarProcedencia = fill(3, procedencias);
    const int filtrarLote = fill(4, lotes);
    // The switch is dropped here: no statement takes a parameter for the chamber filter, which
    // acts through key 1 alone.
    fill(1, camaras);

    Run run;
    Query relatorio(&session, q::relatorio().text);
    relatorio.setParam(u"ID_LINHA_PRODUCAO"_s, double(linha));
    relatorio.setParam(u"DATA_ABATE"_s, sampleDate);
    relatorio.setParam(u"FILTRARPROCEDENCIA"_s, filtrarProcedencia);
    relatorio.setParam(u"FILTRARLOTE"_s, filtrarLote);
    ClientDataSet chambers(&relatorio);
    chambers.open();
    run.chamberRows = chambers.recordCount();

    Query classificado(&session, q::classificado().text), lotesQ(&session, q::lotes().text);
    QSet<int> listed;
    // Indexed like the loop over the whole-run statements below: 0 for the listing, 1 for the
    // lots.
    QHash<int, QStringList> ownRows[2]; // listing, lots: each chamber's rows from its own statements
    for (chambers.first(); !chambers.eof(); chambers.next()) {
        QString row = rowText(chambers, chambers.recNo());
        // The closing date of a chamber without one is the server clock: not comparable.
        if (chambers.fieldByName(u"DATA_FECHAMENTO_CAMARA"_s).isNull())
            row.replace(QRegularExpression(u"\\| DATA=[^|]*"_s), u"| DATA=agora "_s);
        // The user is masked so that it plays no part in the comparison. The pattern runs up to
        // the next column separator and swallows the blank before it, hence the blank put back
        // after the asterisk.
        row.replace(QRegularExpression(u"USUARIO=[^|]*"_s), u"USUARIO=* "_s);
        run.text << u"câmara: "_s + row;
        run.captions << chambers.fieldByName(u"DESCRICAOFILTROCAMARA"_s).toString();
        for (Query *perChamber : {&classificado, &lotesQ}) {
            // Chamber, line and date come from the current chamber row, not from the arguments, so
            // each detail listing belongs to the row it follows in the text.
            perChamber->setParam(u"ID_CAMARA"_s, chambers.fieldByName(u"ID_CAMARA"_s));
            perChamber->setParam(u"ID_LINHA_PRODUCAO"_s, chambers.fieldByName(u"ID_LINHA_PRODUCAO"_s));
            perChamber->setParam(u"DATA_ABATE"_s, chambers.fieldByName(u"DATA_ABATE"_s));
            perChamber->setParam(u"FILTRARPROCEDENCIA"_s, filtrarProcedencia);
            perChamber->setParam(u"FILTRARLOTE"_s, filtrarLote);
            ClientDataSet data(perChamber);
            data.open();
            // A chamber closed twice on the date has two rows, each with the whole listing.
            if (perChamber == &classificado && !listed.contains(chambers.fieldByName(u"ID_CAMARA"_s).toInt())) {
                listed.insert(chambers.fieldByName(u"ID_CAMARA"_s).toInt());
                run.halfCarcasses += data.recordCount();
                for (data.first(); !data.eof(); data.next())
                    run.listingTotalsMatch &= data.fieldByName(u"TOTAL_CAMARA"_s).toInt() == data.recordCount();
            }
            const int id = chambers.fieldByName(u"ID_CAMARA"_s).toInt();
            // A chamber met a second time overwrites its entry instead of appending, which keeps
            // one copy of the listing to compare with the whole-run rows.
            ownRows[perChamber == &classificado ? 0 : 1].insert(id, rowsOf(data));
            // The two leading blanks mark a detail row; sides() relies on them to tell listing
            // rows from chamber and summary rows.
            for (const QString &r : rowsOf(data))
                run.text << u"  "_s + r;
        }
    }

    // The whole-run statements, cut by chamber, give each chamber its own statements' rows.
    int which = 0;
    for (const SqlTemplate *whole : {&q::classificadoDaCorrida(), &q::lotesDaCorrida()}) {
        Query query(&session, whole->text);
        query.setParam(u"ID_LINHA_PRODUCAO"_s, double(linha));
        query.setParam(u"DATA_ABATE"_s, sampleDate);
        query.setParam(u"FILTRARPROCEDENCIA"_s, filtrarProcedencia);
        query.setParam(u"FILTRARLOTE"_s, filtrarLote);
        ClientDataSet data(&query);
        data.open();
        QHash<int, QStringList> cut;
        static const QRegularExpression camara(u"^ID_CAMARA=(\\d+) \\| "_s);
        // The whole-run rows carry the chamber as an extra first column. "ID_CAMARA=32 | BANDA=A |
        // ..." is filed under 32 as "BANDA=A | ...", the shape the chamber's own statement gives.
        // A row without that prefix cannot be assigned and counts as a mismatch.
        for (const QString &row : rowsOf(data)) {
            const auto m = camara.match(row);
            if (m.hasMatch())
                cut[m.captured(1).toInt()] << row.mid(m.capturedLength());
            else
                run.wholeRunMismatches << row;
        }
        // Row order counts too, since the lists are compared whole. A chamber absent from the
        // whole-run result yields an empty list, which matches only a chamber whose own statement
        // returned nothing.
        for (auto it = ownRows[which].cbegin(); it != ownRows[which].cend(); ++it) {
            if (cut.value(it.key()) != it.value())
                run.wholeRunMismatches << QLatin1StringView(whole->name) + u" "_s + QString::number(it.key());
        }
        ++which;
    }

    Query resumo(&session, q::resumo().text);
    resumo.setParam(u"ID_LINHA_PRODUCAO"_s, double(linha));
    resumo.setParam(u"DATA_ABATE"_s, sampleDate);
    resumo.setParam(u"FILTRARPROCEDENCIA"_s, filtrarProcedencia);
    resumo.setParam(u"FILTRARLOTE"_s, filtrarLote);
    ClientDataSet summary(&resumo);
    summary.open();
    QStringList key5, key7;
    QList<int> key6;
    for (summary.first(); !summary.eof(); summary.next()) {
        run.summaryTotal += summary.fieldByName(u"TOTAL_CAMARA"_s).toInt();
        key5 << summary.fieldByName(u"CLASSIFICACAO_RASTREABILIDADE"_s).toString();
        // Skipping empty parts keeps an empty field from adding a 0 to key 6: "3,7" gives 3 and 7,
        // an empty text gives nothing.
        for (const QString &c : summary.fieldByName(u"ANOMALIAS"_s).toString().split(u',', Qt::SkipEmptyParts))
            key6 << c.toInt();
        // Only the code before the first blank goes to key 7: "GRAX - GRAXARIA" gives "GRAX".
        for (const QString &c : summary.fieldByName(u"STATUS"_s).toString().split(u',', Qt::SkipEmptyParts))
            key7 << c.section(u' ', 0, 0);
    }
    run.text << rowsOf(summary);
    // Keys 5, 6 and 7 must be rewritten before the legends are opened, even when the summary is
    // empty, or the legends would describe the codes of an earlier run.
    fill(5, [&] { QVariantList l; for (auto &s : key5) l << s; return l; }());
    fill(6, [&] { QVariantList l; for (int c : key6) l << c; return l; }());
    fill(7, [&] { QVariantList l; for (auto &s : key7) l << s; return l; }());
    for (const SqlTemplate *legend : {&q::legenda(), &q::legendaAnomalias(), &q::conformePara()}) {
        Query query(&session, legend->text);
        ClientDataSet data(&query);
        data.open();
        run.text << u"legenda "_s + QLatin1StringView(legend->name) + u": "_s + rowsOf(data).join(u" / "_s);
    }
    return run;
}

} // namespace

// Lets Filters travel through the test data table. The macro specializes a Qt template, so it has
// to stay outside the anonymous namespace.
Q_DECLARE_METATYPE(Filters)

class tst_R08Queries : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameRowsOnEveryEngine_data();
    void sameRowsOnEveryEngine();
    void runRules_data();
    void runRules();
    void sides_data();
    void sides();
};

void tst_R08Queries::sameRowsOnEveryEngine_data()
{
    QTest::addColumn<Filters>("filters");
    QTest::addColumn<int>("linha");
    QTest::newRow("line 1, everything") << Filters{} << 1;
    QTest::newRow("line 2, chamber without opening") << Filters{} << 2;
    QTest::newRow("line 3, sides together") << Filters{} << 3;
    QTest::newRow("filtered") << Filters{{102}, {u"UE"_s, u"CHL"_s}, {1, 2, 3, 4}} << 1;
}

void tst_R08Queries::sameRowsOnEveryEngine()
{
    QFETCH(Filters, filters);
    QFETCH(int, linha);
    if (!kolva::test::postgresAvailable())
        QSKIP("PostgreSQL is not running");
    auto sqlite = openSession(u"sqlite"_s);
    auto postgresql = openSession(u"postgresql"_s);
    const Run a = runReport(*sqlite, filters, linha);
    const Run b = runReport(*postgresql, filters, linha);
    // Two empty runs would compare equal, so at least one chamber row is required first.
    QVERIFY(a.chamberRows > 0);
    QCOMPARE(a.wholeRunMismatches, QStringList());
    QCOMPARE(b.wholeRunMismatches, QStringList());
    // Rows are compared before sizes so that a failure shows the first differing row; the size
    // check afterwards catches surplus rows at the end of either run.
    for (qsizetype i = 0; i < qMin(a.text.size(), b.text.size()); ++i)
        QCOMPARE(a.text.at(i), b.text.at(i));
    QCOMPARE(a.text.size(), b.text.size());
}

void tst_R08Queries::runRules_data()
{
    QTest::addColumn<QString>("engine");
    for (const QString &engine : kolva::test::engines())
        QTest::newRow(qPrintable(engine)) << engine;
}

void tst_R08Queries::runRules()
{
    QFETCH(QString, engine);
    KOLVA_REQUIRE_ENGINE(engine);
    auto session = openSession(engine);

    // No chamber typed: every active cooling chamber, caption "<Todas>"; the listings and the
    // summary count the same half carcasses.
    const Run all = runReport(*session, {}, 1);
    QVERIFY(all.chamberRows >= 5); // chambers 1-4, chamber 2 closed twice
    for (const QString &caption : all.captions)
        QCOMPARE(caption, u"<Todas>"_s);
    QVERIFY(all.halfCarcasses > 0);
    // Holds only because halfCarcasses takes each chamber once: chamber 2 has two rows, and adding
    // its listing for both would exceed the summary.
    QCOMPARE(all.summaryTotal, all.halfCarcasses);
    QVERIFY(all.listingTotalsMatch);

    // A chamber typed twice is stored twice and shown twice; the filter is unaffected.
    const Run twice = runReport(*session, {{102, 102}, {}, {}}, 1);
    QVERIFY(twice.chamberRows >= 2);
    for (const QString &caption : twice.captions)
        QCOMPARE(caption, u"102,102"_s);
    // The typed number 102 is not the key: it belongs to the chamber with ID_CAMARA 32. The blank
    // after 32 keeps an id such as 320 from passing.
    for (const QString &line : twice.text) {
        if (line.startsWith(u"câmara: "_s))
            QVERIFY2(line.contains(u"ID_CAMARA=32 "_s), qPrintable(line));
    }

    // A chamber without an opening record: no closing date, "SEM MATURAÇÃO".
    const Run line2 = runReport(*session, {{108}, {}, {}}, 2);
    // Also guards the next checks: with one chamber row, the first text line is certain to exist
    // and to be that row.
    QCOMPARE(line2.chamberRows, 1);
    QVERIFY(line2.text.first().contains(u"DATA_FECHAMENTO_CAMARA=∅"_s));
    QVERIFY(line2.text.first().contains(u"DESC_MATURACAO=SEM MATURAÇÃO"_s));

    // A rendering code among the conforme-para codes brings the fixed legend row.
    LimpaClausulaIn(7, session.get());
    InsereClausulaIn(7, u"GRAX"_s, session.get());
    InsereClausulaIn(7, u"UE"_s, session.get());
    Query conforme(session.get(), q::conformePara().text);
    ClientDataSet legend(&conforme);
    legend.open();
    QCOMPARE(rowsOf(legend), QStringList({
        u"CLASSIFICACAO_RASTREABILIDADE=UE | DESCRICAO=UE - União Europeia | ORDEM=0"_s,
        u"CLASSIFICACAO_RASTREABILIDADE=GRAX | DESCRICAO=GRAX - GRAXARIA | ORDEM=1"_s}));
}

void tst_R08Queries::sides_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("linha");
    QTest::addColumn<QStringList>("labels");
    for (const QString &engine : kolva::test::engines()) {
        QTest::newRow(qPrintable(engine + u" per side"_s)) << engine << 1 << QStringList{u"A"_s, u"B"_s};
        QTest::newRow(qPrintable(engine + u" sides together"_s)) << engine << 3 << QStringList{u"AB"_s};
    }
}

void tst_R08Queries::sides()
{
    QFETCH(QString, engine);
    QFETCH(int, linha);
    QFETCH(QStringList, labels);
    KOLVA_REQUIRE_ENGINE(engine);
    auto session = openSession(engine);
    const Run run = runReport(*session, {}, linha);
    QSet<QString> seen;
    // Fits only the indented rows that begin with BANDA. The whole word is captured, so "AB"
    // counts as one label, distinct from "A" and "B".
    static const QRegularExpression banda(u"^  BANDA=(\\w+) "_s);
    for (const QString &line : run.text) {
        const auto m = banda.match(line);
        if (m.hasMatch())
            seen.insert(m.captured(1));
    }
    QCOMPARE(QStringList(seen.begin(), seen.end()).size(), labels.size());
    for (const QString &label : labels)
        QVERIFY2(seen.contains(label), qPrintable(label));
}

QTEST_MAIN(tst_R08Queries)
#include "tst_r08queries.moc"
