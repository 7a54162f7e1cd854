// Pages read as an inspector reads them (conferepaginas.h), over runs the other report tests do
// not make: R08 and R10 of every line of the sample plant, R08 with the filter sets that once
// left a page with only its header and footer before the summary, and the 4,000-carcass day
// on one line. The number of faults of each run is logged, so a change shows what it mends.
// Then every box of both layouts against the reports' design tables.

#include <corridar08.h>
#include <corridar10.h>

#include <conferepaginas.h>
#include <embedded.h>
#include <generator.h>
#include <plantateste.h>
#include <sessao.h>
#include <testdb.h>

#include <kolva/kolva.h>
#include <report/report.h>

#include <QTest>

#include <cmath>
#include <limits>

// Runs the two reports over generated plants and checks the finished pages, and separately
// measures the report layouts against a table of designed boxes. In the page tests a data function
// gives one row per engine and set of parameters; the test opens a session, builds the run on the
// global library, calls produz and passes the document with its layout definition to confere. A
// session has to exist before the run built on it and has to outlive it. The box test needs no
// document: each row is an index into caixas, and the Regra of that entry decides which edges of
// the layout element are compared with the design.
Q_DECLARE_METATYPE(kolva::reports::r08::ParametrosR08)
Q_DECLARE_METATYPE(kolva::reports::r10::ParametrosR10)

using namespace kolva;
using namespace Qt::StringLiterals;

namespace {

// Every run against a plant asks for this one day. In r08() a run with nothing to report counts as
// skipped, not failed, so the plants must have data on it for those rows to check anything.
const QDate diaDaAmostra(2026, 11, 10);

// The whole 4,000-carcass day on line 1, in a database of this program's own.
QString servidorDoDiaCheio(const QString &engine)
{
    // The callback fills the database when the plant is made; the returned text is what diaCheio()
    // turns into its connection. The database name is this plant's own, apart from the one the
    // other runs here use, so the large day does not mix with theirs.
    return embedded::teste::plantaPropria(engine, u"kolva_paginas_dia_cheio"_s, [](QSqlDatabase &db) {
        embedded::GeneratorOptions opcoes;
        opcoes.carcasses = 4000;
        opcoes.linhaUnica = true;
        embedded::generateSamplePlant(db, opcoes);
    });
}

// Takes the finished document and the definition of the layout it came from, since the faults are
// judged against both.
void confere(const report::Document &doc, const report::ReportDef &layout)
{
    const QStringList faltas = test::faltasNasPaginas(doc, layout);
    // Counts by a piece of the message's text, so these pieces must follow the wording that
    // faltasNasPaginas uses: a reworded message would be counted as 0 here while still being in
    // the total. A message holding two of the pieces is counted under both, so the kinds need not
    // add up to the total.
    auto quantas = [&](const QString &tipo) { return int(faltas.filter(tipo).size()); };
    // Logged before the check below, so the figures are in the output even for a run that then
    // fails.
    qInfo("%d página(s), %d falta(s): %d além da caixa, %d perto da borda, %d sobrepostas, %d página(s) só com "
          "cabeçalho e rodapé",
          doc.pageCount(), int(faltas.size()), quantas(u"além da caixa"_s), quantas(u"da borda do papel"_s),
          quantas(u" sobre "_s), quantas(u"só cabeçalho e rodapé"_s));
    // It is enough for the variable to be set, even to an empty value; each fault is then printed
    // on its own line after the counts.
    if (qEnvironmentVariableIsSet("KOLVA_FALTAS"))
        for (const QString &f : faltas)
            qInfo("%s", qPrintable(f));
    // The check proper. What comes before it only reports and cannot fail the test.
    test::conferePaginas(doc, layout);
}

// Being a NaN, it compares false with every number, itself included, so it has to be tested with
// std::isnan before use. A forgotten test shows up as a failed row, not as a silent pass.
constexpr double nd = std::numeric_limits<double>::quiet_NaN(); // not stated

// How a layout element realises a box of the reports' design tables (left, top, width in
// millimetres, as the design gives them).
enum class Regra {
    // Left and width are each skipped when nd, so an entry may pin down a single figure: R10's
    // ppSubReport1 states only its width, 188.12. The top is compared the same way under every
    // rule, not just this one.
    Exata,    // as given
    // Needs `outro`, left and width. Without `outro` the border stays NaN and the row fails.
    Divisa,   // a box beside the next one: the designed boxes overlap by a few screen pixels
              // (under 1 mm) to share their border, so this one ends where `outro` begins
    Entre,    // a caption or value in its box, clear of the box's rules by one such pixel
              // (0.26 mm) on each side; the box ends at `outro` when given (shared border)
    Cresce,   // a caption wider at Arial's metrics than its designed width: same left, wider
    // Here left and width serve only through their sum, the right edge: 272.0 + 11.2 puts R08's
    // ppSystemVariable4 at 283.2.
    CresceAEsquerda, // the same, right-aligned: same right edge, wider to the left
    // The width is not read under this rule, so it is left as nd in the table.
    TerminaEm, // only its right edge is given (`left` holds it)
    // The designed width serves to work out the anchor of a right-aligned or centred caption; the
    // element's own width is never compared with it.
    Ancorada, // a caption fitted to its text: wider or narrower than designed, it keeps the
              // edge its alignment holds (right-aligned its right edge, centred its centre);
              // with `outro`, the box ends at `outro` and the caption stays clear of both its
              // rules by one pixel of the design
};

// One entry of the design table. It is an aggregate, so an entry may stop after the width and take
// Exata and no neighbour from the defaults; left, top and width are in millimetres.
struct Caixa
{
    // Selects the layout to search: "r08" means R08 and any other text falls to R10. The tag is
    // needed because both layouts use the same element names, ppShape9 for one, for different
    // boxes.
    const char *relatorio;
    const char *elemento;
    double left, top, width;
    Regra regra = Regra::Exata;
    // Name of the element, in the same layout, whose left edge ends this box. Exata, Cresce,
    // CresceAEsquerda and TerminaEm make no use of it beyond requiring that it exists.
    const char *outro = nullptr;
};

// Each entry becomes one row of caixasDoDesenho(), named by report and element, so a moved box is
// reported by name and the others are still checked. An entry whose rule uses left and width in
// its sums must state both, as nd there would fail the row. An element left out of the table is
// not checked at all.
const Caixa caixas[] = {
    // R10 page header; the parameter captions end at 27 mm
    {"r10", "ppImage1", 0, 1.06, 44.98},
    {"r10", "ppLabel12", 186.27, 11.11, 97.37},
    {"r10", "ppShape30", 0, 17.73, 284.3},
    {"r10", "ppLabel13", 2.12, 18.79, 24.88, Regra::Ancorada},
    {"r10", "ppDBText6", 28.05, 18.79, 105.30},
    {"r10", "ppLabel14", 5.29, 22.75, 21.71, Regra::Ancorada},
    {"r10", "ppDBText10", 28.05, 22.75, nd},
    {"r10", "ppLabel25", 10.90, 26.72, 16.10, Regra::Ancorada},
    {"r10", "ppLblProcedencia", 28.05, 26.72, nd},
    {"r10", "ppLabel26", 19.95, 30.69, 7.05, Regra::Ancorada},
    {"r10", "ppLblLote", 28.05, 30.69, nd},
    {"r10", "ppLabel27", 15.90, 34.40, 11.10, Regra::Ancorada},
    {"r10", "ppLblCamara", 28.05, 34.40, nd},
    {"r10", "ppLabel16", 14.29, 38.10, 12.71, Regra::Ancorada},
    {"r10", "ppDBText15", 28.05, 38.10, nd},
    {"r10", "ppDBText21", 271.46, 42.33, nd, Regra::TerminaEm},
    {"r10", "ppShape31", 273.58, 41.01, 10.58},
    // R10 chamber header; the date captions end at 26.5 mm
    {"r10", "ppShape9", 0.27, 0.27, 244.47},
    {"r10", "ppLabel3", 3.97, 0.79, nd},
    {"r10", "ppDBText8", 17.46, 0.79, 79.38},
    {"r10", "ppShape23", 243.68, 0, 40.48},
    {"r10", "ppDBText5", 243.68, nd, 40.48},
    {"r10", "ppLabel5", 7.14, 5.82, 19.36, Regra::Ancorada},
    {"r10", "ppDBText2", 27.25, 5.82, nd},
    {"r10", "ppLabel6", 12.17, 9.79, 14.33, Regra::Ancorada},
    {"r10", "ppDBText3", 27.25, 9.79, nd},
    {"r10", "ppLabel23", 0.79, 13.49, 25.71, Regra::Ancorada},
    {"r10", "ppDBText19", 27.25, 13.49, nd},
    {"r10", "ppLabel24", 0, 17.20, 26.50, Regra::Ancorada},
    {"r10", "ppDBText20", 27.25, 17.20, nd},
    {"r10", "ppLabel11", 69.59, 16.93, nd},
    {"r10", "ppDBText7", 87.84, 16.93, nd},
    {"r10", "ppLabel18", 196.32, 12.96, nd},
    {"r10", "ppDBText17", 245.80, 12.96, 17.46},
    {"r10", "ppLabel19", 196.32, 16.93, nd},
    {"r10", "ppSubReport2", 231.51, 16.40, 47.89},
    {"r10", "ppDBText16", 0.79, nd, 3.17},
    // R10 item list: heading boxes and captions
    {"r10", "ppShape10", 0, 0, 6.88, Regra::Divisa, "ppShape11"},
    {"r10", "ppShape11", 6.62, 0, 9.26, Regra::Divisa, "ppShape12"},
    {"r10", "ppShape12", 15.61, 0, 9.53, Regra::Divisa, "ppShape13"},
    {"r10", "ppShape13", 24.87, 0, 15.88, Regra::Divisa, "ppShape14"},
    {"r10", "ppShape14", 40.48, 0, 19.84, Regra::Divisa, "ppShape15"},
    {"r10", "ppShape15", 59.53, 0, 8.47, Regra::Divisa, "ppShape16"},
    {"r10", "ppShape16", 67.73, 0, 51.33, Regra::Divisa, "ppShape17"},
    {"r10", "ppShape17", 118.80, 0, 22.75},
    {"r10", "ppLabel10", 0, 3.70, 6.88, Regra::Ancorada, "ppShape11"},
    {"r10", "ppLabel15", 6.62, 3.70, 9.26, Regra::Ancorada, "ppShape12"},
    {"r10", "ppLabel17", 15.61, 3.70, 9.53, Regra::Ancorada, "ppShape13"},
    {"r10", "ppLabel20", 24.87, 3.70, 15.88, Regra::Ancorada, "ppShape14"},
    {"r10", "ppLabel21", 40.48, 3.70, 19.84, Regra::Ancorada, "ppShape15"},
    {"r10", "ppLabel22", 59.53, 3.70, 8.47, Regra::Ancorada, "ppShape16"},
    {"r10", "ppLabel28", 67.73, 3.70, 51.33, Regra::Ancorada, "ppShape17"},
    // "Motivo" a little above the design's 1.06: its line would overlap "Desclassificação"
    // (Arial 7 pt lines are 2.77 mm high).
    {"r10", "ppLabel30", 118.80, 0.93, 22.75, Regra::Entre},
    {"r10", "ppLabel31", 118.80, 3.70, 22.75, Regra::Entre},
    // R10 item list: row boxes and values
    {"r10", "ppShape19", 0, 0, 6.88, Regra::Divisa, "ppShape20"},
    {"r10", "ppShape20", 6.62, 0, 9.26, Regra::Divisa, "ppShape21"},
    {"r10", "ppShape21", 15.35, 0, 9.79, Regra::Divisa, "ppShape24"},
    {"r10", "ppShape24", 24.87, 0, 15.88, Regra::Divisa, "ppShape25"},
    {"r10", "ppShape25", 40.48, 0, 19.84, Regra::Divisa, "ppShape26"},
    {"r10", "ppShape26", 59.53, 0, 8.47, Regra::Divisa, "ppShape18"},
    {"r10", "ppShape18", 67.73, 0, 51.33, Regra::Divisa, "ppShape27"},
    {"r10", "ppShape27", 118.80, 0, 22.75},
    {"r10", "ppDBText13", 0, nd, 6.88, Regra::Entre, "ppShape20"},
    {"r10", "ppDBText14", 6.62, nd, 9.26, Regra::Entre, "ppShape21"},
    {"r10", "ppDBText18", 15.35, nd, 9.79, Regra::Entre, "ppShape24"},
    {"r10", "ppDBText22", 24.87, nd, 15.88, Regra::Entre, "ppShape25"},
    {"r10", "ppDBText23", 40.48, nd, 19.84, Regra::Entre, "ppShape26"},
    {"r10", "ppDBText25", 59.53, nd, 8.47, Regra::Entre, "ppShape18"},
    {"r10", "ppDBText24", 67.73, nd, 51.33, Regra::Entre, "ppShape27"},
    {"r10", "ppDBText26", 118.80, nd, 22.75, Regra::Entre},
    // R10 chamber totals
    {"r10", "ppSubReport1", nd, nd, 188.12},
    {"r10", "ppShape1", 0, 6.88, 63.24},
    {"r10", "ppShape2", 0, 12.96, 41.80, Regra::Divisa, "ppShape3"},
    {"r10", "ppShape3", 41.54, 12.96, 21.70},
    {"r10", "ppLine1", 0, nd, nd},
    {"r10", "ppLine2", 41.54, nd, nd},
    {"r10", "ppLine3", 62.97, nd, nd},
    {"r10", "ppDBText1", 1.85, nd, 36.51},
    {"r10", "ppDBText4", 46.30, nd, 12.17},
    {"r10", "ppShape4", 0, nd, 63.24},
    {"r10", "ppLine4", 41.54, nd, nd},
    {"r10", "ppDBCalc1", 46.30, nd, nd},
    {"r10", "ppSubReport4", nd, 9.26, nd},
    // R10 legend
    {"r10", "ppShape5", 0, 3.44, 103.98},
    {"r10", "ppShape6", 0, 8.20, 72.50, Regra::Divisa, "ppShape7"},
    {"r10", "ppShape7", 72.23, 8.20, 31.75},
    {"r10", "ppShape8", 0, nd, 103.98},
    {"r10", "ppLine5", 72.23, nd, nd},
    {"r10", "ppDBText11", 1.32, nd, 69.59},
    {"r10", "ppDBText12", 74.61, nd, 27.52},
    // R10 disqualification reasons
    {"r10", "ppSubReport5", nd, 3.70, nd},
    {"r10", "ppLabel32", 0.53, 1.85, nd},
    {"r10", "ppShape28", 0.27, 7.14, 166.16},
    {"r10", "ppLine6", 14.29, 7.14, nd},
    {"r10", "ppLine7", 148.43, 7.14, nd},
    {"r10", "ppLabel33", 1.32, nd, 11.11},
    {"r10", "ppLabel34", 16.67, nd, nd},
    {"r10", "ppLabel35", 150.02, nd, 14.55},
    {"r10", "ppShape29", 0.27, 0, 14.55, Regra::Divisa, "ppShape32"},
    {"r10", "ppShape32", 14.29, 0, 134.41, Regra::Divisa, "ppShape33"},
    {"r10", "ppShape33", 148.43, 0, 17.99},
    {"r10", "ppDBText27", 1.59, nd, 10.85},
    {"r10", "ppDBText28", 16.67, nd, 128.85},
    {"r10", "ppDBText29", 151.61, nd, 11.38},
    {"r10", "ppShape34", 0.27, 0, 166.16},
    {"r10", "ppLabel36", 5.82, nd, nd},
    {"r10", "ppDBCalc2", 145.79, nd, 17.20},
    // R10 page footer
    {"r10", "ppLine8", 3.44, 12.96, 58.74},
    {"r10", "ppLine9", 112.71, 12.96, 58.74},
    {"r10", "ppLine10", 224.63, 12.96, 58.74},
    {"r10", "ppLabel37", 13.49, 13.49, 38.63},
    {"r10", "ppLabel38", 122.77, 13.49, 38.63},
    {"r10", "ppLabel39", 234.69, 13.49, 38.63},
    {"r10", "ppLine11", 0, 19.05, 284.3},
    {"r10", "ppLabel40", 0.79, 19.32, nd},
    {"r10", "ppLabel41", 104.51, 19.32, nd},
    {"r10", "ppDBText30", 116.68, 19.32, 51.06},
    {"r10", "ppLabel7", 221.99, 19.32, nd},
    {"r10", "ppSystemVariable1", 234.42, 19.32, nd},
    // The page number: designed at 268.55, left-aligned, it runs past what printers print;
    // right-aligned against the printable edge it grows to the left.
    {"r10", "ppSystemVariable2", 284.3, 19.32, nd, Regra::TerminaEm},

    // R08 page header
    {"r08", "ppImage2", 0.5, 0, 40.7},
    {"r08", "ppLabel11", 179.9, 8.7, 104.5},
    {"r08", "ppShape9", 0, 15.6, 284.3},
    {"r08", "ppLabel1", 2.4, 17.2, 24.3},
    {"r08", "ppDBText1", 27.5, 17.2, 108.5},
    {"r08", "ppLabel2", 3.4, 20.9, 23.3},
    {"r08", "ppDBText2", 27.5, 20.9, 42.1},
    {"r08", "ppLabel3", 5.8, 24.6, 20.9},
    {"r08", "pplblProcedencia", 27.5, 24.6, 49.2},
    {"r08", "ppLabel4", 5.8, 28.3, 20.9},
    {"r08", "pplblLote", 27.5, 28.3, 158.8},
    {"r08", "ppLabel5", 14.0, 32.0, 12.7},
    {"r08", "ppDBText3", 27.5, 32.0, 159.0},
    {"r08", "ppDBTextSif", 166.4, 38.1, 106.9},
    {"r08", "ppShape10", 275.4, 35.5, 8.7},
    {"r08", "ppLabel12", 276.0, 36.5, 7.1},
    // R08 chamber header
    {"r08", "ppShape14", 0, 0, 284.3},
    {"r08", "ppShape11", 0.3, 0, 249.5},
    {"r08", "ppShape15", 249.0, 0, 35.5},
    {"r08", "ppLabel13", 3.4, 1.1, 11.4},
    {"r08", "ppDBText5", 15.6, 1.1, 88.1},
    {"r08", "ppDBText6", 250.3, 1.1, 32.3},
    {"r08", "ppLabel14", 2.1, 6.3, 26.2},
    {"r08", "ppDBText7", 29.9, 6.3, 74.3},
    {"r08", "ppLabel15", 111.9, 6.3, 52.1},
    {"r08", "ppDBText8", 161.1, 6.3, 14.3},
    {"r08", "ppLabel16", 111.9, 10.3, 33.9},
    {"r08", "ppSubReport1", 146.3, 10.1, 48.7},
    {"r08", "ppDBText9", 0.8, 0.3, 3.2},
    // R08 listing: heading boxes, row boxes and values
    {"r08", "ppShape16", 0, 0, 6.1, Regra::Divisa, "ppShape17"},
    {"r08", "ppShape17", 5.8, 0, 8.2, Regra::Divisa, "ppShape18"},
    {"r08", "ppShape18", 13.8, 0, 8.2, Regra::Divisa, "ppShape19"},
    {"r08", "ppShape19", 21.7, 0, 14.6, Regra::Divisa, "ppShape20"},
    {"r08", "ppShape20", 36.0, 0, 20.4, Regra::Divisa, "ppShape21"},
    {"r08", "ppShape21", 56.1, 0, 19.8, Regra::Divisa, "ppShape22"},
    {"r08", "ppShape22", 75.7, 0, 63.0},
    {"r08", "ppShape24", 0, 0, 6.1, Regra::Divisa, "ppShape25"},
    {"r08", "ppShape25", 5.8, 0, 8.2, Regra::Divisa, "ppShape26"},
    {"r08", "ppShape26", 13.8, 0, 8.2, Regra::Divisa, "ppShape27"},
    {"r08", "ppShape27", 21.7, 0, 14.6, Regra::Divisa, "ppShape28"},
    {"r08", "ppShape28", 36.0, 0, 20.4},
    {"r08", "ppShape29", 56.4, 0, 19.8, Regra::Divisa, "ppShape45"},
    {"r08", "ppShape45", 75.7, 0, 63.0},
    {"r08", "ppDBText10", 0.5, nd, 4.8},
    {"r08", "ppDBText11", 6.6, nd, 6.6},
    {"r08", "ppDBText12", 14.6, nd, 6.6},
    {"r08", "ppDBText13", 25.1, nd, 7.6},
    {"r08", "ppDBText14", 36.5, nd, 19.8},
    {"r08", "ppDBText15", 56.4, nd, 19.6, Regra::Divisa, "ppDBText4"},
    {"r08", "ppDBText4", 75.7, nd, 63.0},
    // The headings as designed, each 0.3 inside its box; "Motivo Des-" over "classificação"
    // in two lines.
    {"r08", "ppLabel18", 0.3, 2.6, 5.5},
    {"r08", "ppLabel19", 6.1, 2.6, 7.6},
    {"r08", "ppLabel20", 14.1, 2.6, 7.6},
    {"r08", "ppLabel21", 22.0, 2.6, 14.0},
    {"r08", "ppLabel22", 36.3, 2.6, 19.8},
    {"r08", "ppLabel23", 56.4, 1.0, 19.2},
    {"r08", "ppRegionConformePara", 80.9, 0, 58.0},
    {"r08", "ppLabel33", 99.5, 2.6, 17.7},
    {"r08", "ppLabel17", 99.5, 2.6, 17.7},
    {"r08", "ppRegionDadosConformePara", 81.3, 0, 57.6},
    {"r08", "ppRegionTotalPorLote", 0, 0, 138.9},
    {"r08", "ppShape23", 0, 0, 138.6},
    {"r08", "ppLabel24", 1.3, nd, 8.5, Regra::Cresce},
    {"r08", "ppDBCalc1", 11.1, nd, 7.1},
    // R08 page footer
    {"r08", "ppLine19", 0, 0, 284.3},
    {"r08", "ppLabel39", 2.1, 0.8, nd},
    {"r08", "ppLabel41", 61.4, 0.8, 10.5},
    {"r08", "ppDBText24", 73.6, 0.8, 47.9},
    {"r08", "ppLabel40", 183.9, 0.8, 11.8},
    {"r08", "ppSystemVariable2", 196.3, 0.8, 25.9},
    {"r08", "ppSystemVariable4", 272.0, 0.8, 11.2, Regra::CresceAEsquerda},
    // R08 summary
    {"r08", "ppSubReport5", 0, 3.2, 284.3},
    {"r08", "ppShape30", 0.3, 0, 55.0, Regra::Divisa, "ppShape31"},
    {"r08", "ppShape31", 55.0, 0, 23.0, Regra::Divisa, "ppShape32"},
    {"r08", "ppShape32", 77.6, 0, 69.5},
    {"r08", "ppShape33", 147.1, 0, 41.5, Regra::Divisa, "ppShape34"},
    {"r08", "ppShape34", 188.4, 0, 12.2, Regra::Divisa, "ppShape35"},
    {"r08", "ppShape35", 200.3, 0, 35.7, Regra::Divisa, "ppShape36"},
    {"r08", "ppShape36", 235.7, 0, 38.1},
    {"r08", "ppRegionResumoConformePara", 77.5, 0, 70.3},
    {"r08", "ppDBText16", 2.6, 0.5, 50.0},
    {"r08", "ppDBText17", 56.1, 0.5, 20.6},
    {"r08", "ppRegionResumoDadosConformePara", 76.9, 0, 71.3},
    {"r08", "ppDbmStatus", 80.7, 0.5, 67.7},
    {"r08", "ppDbmAnomalias", 149.5, 0.5, 37.6},
    {"r08", "ppDBText18", 189.2, 0.5, 10.3},
    {"r08", "ppDBText19", 202.9, 0.5, 32.0},
    {"r08", "ppDBText20", 240.0, 0.5, 32.5},
    {"r08", "ppLine1", 55.0, 0, nd},
    {"r08", "ppLine2", 77.8, 0, nd},
    {"r08", "ppLine3", 147.4, 0, nd},
    {"r08", "ppLine4", 188.6, 0, nd},
    {"r08", "ppLine5", 200.6, 0, nd},
    {"r08", "ppLine6", 235.7, 0, nd},
    {"r08", "ppLine7", 273.6, 0, nd},
    {"r08", "ppLabel32", 2.6, 1.1, 6.6, Regra::Ancorada},
    {"r08", "ppShape38", 55.0, 0, 23.0, Regra::Divisa, "ppShape39"},
    {"r08", "ppShape39", 77.8, 0, 69.4, Regra::Divisa, "ppShape40"},
    {"r08", "ppShape40", 147.1, 0, 41.5, Regra::Divisa, "ppShape41"},
    {"r08", "ppDBCalc2", 189.2, 1.1, 10.6},
    {"r08", "ppDBCalc3", 203.2, 1.1, 31.8},
    {"r08", "ppDBCalc4", 239.7, 1.1, 32.8},
    {"r08", "ppSubReport6", 0.3, 9.0, 107.2},
    {"r08", "ppSubReport3", 0.3, 16.7, 107.2},
    {"r08", "ppSubReport2", 0.3, 23.8, 107.2},
    {"r08", "ppShape44", 0, 1.1, 107.2},
    {"r08", "ppShape46", 0, 3.2, 107.2},
    {"r08", "ppShape47", 0, 1.1, 107.2},
    {"r08", "ppDBText21", 2.1, 0.3, 103.2},
    {"r08", "ppDBText22", 2.1, 0.3, 103.2},
    {"r08", "ppDBText23", 2.1, 0.3, 103.2},
    {"r08", "ppRegionAssinatura", 0, 36.8, 273.8},
    {"r08", "ppLine17", 8.7, 48.4, 81.8},
    {"r08", "ppLine18", 185.5, 48.4, 81.8},
    {"r08", "ppLabel37", 32.2, 50.0, 34.6},
    {"r08", "ppLabel38", 206.9, 50.0, 38.4},
};

// Half of the last decimal of the R10 figures: a designed 6.62 accepts 6.615 to 6.625. The R08
// figures have one decimal but get the same slack, so the layout must hold them practically as
// written.
constexpr double FolgaDesenho = 0.005;  // millimetres
// Ten times the slack of a plain edge. R10's ppLabel13, designed to end at 2.12 + 24.88 = 27.00,
// may end between 26.95 and 27.05 if right-aligned.
constexpr double FolgaAncora = 0.05;    // millimetres: where a fitted caption's anchor may lie
// The clearance that Entre requires exactly and Ancorada requires at least, from the rule on each
// side of a caption.
constexpr double PixelDoDesenho = 0.26; // one screen pixel of the design, in millimetres
constexpr double SobreposicaoMaxima = 1.0; // boxes overlapping more than this do not share a border

} // namespace

// Qt Test calls each slot once per row of the slot with the same name and the _data ending, all on
// one object. The members below therefore last from row to row, which the box test relies on.
class tst_PaginasConferidas : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void r08_data();
    void r08();
    void r10_data();
    void r10();
    void diaCheio_data();
    void diaCheio();
    void caixasDoDesenho_data();
    void caixasDoDesenho();

private:
    // The drawing's boxes need no database: the runs stand on a session never connected.
    std::unique_ptr<session::TGlobal_Library> m_semConexao;
    // Declared after m_semConexao, so both runs are destroyed before the session they were built
    // on. Keep this order.
    std::unique_ptr<reports::r08::CorridaR08> m_r08;
    std::unique_ptr<reports::r10::CorridaR10> m_r10;
};

// The rows carry the index and not the Caixa itself, so the struct needs no metatype declaration.
void tst_PaginasConferidas::caixasDoDesenho_data()
{
    QTest::addColumn<int>("indice");
    for (size_t i = 0; i < std::size(caixas); ++i)
        QTest::addRow("%s %s", caixas[i].relatorio, caixas[i].elemento) << int(i);
}

// Looks up one designed box in its layout and checks it by its rule. Each failed check returns at
// once, so a row reports only the first figure that is off.
void tst_PaginasConferidas::caixasDoDesenho()
{
    QFETCH(int, indice);
    const Caixa &c = caixas[indice];
    // The first row to arrive builds the session and both runs and later rows reuse them; m_r08
    // stands for all three. Building them here, and not in an earlier slot, also lets a single row
    // be run by itself.
    if (!m_r08) {
        m_semConexao = std::make_unique<session::TGlobal_Library>(nullptr, u"caixas_do_desenho"_s);
        m_r08 = std::make_unique<reports::r08::CorridaR08>(*m_semConexao);
        m_r10 = std::make_unique<reports::r10::CorridaR10>(*m_semConexao);
    }
    const report::Report &relatorio = qstrcmp(c.relatorio, "r08") == 0 ? m_r08->ppRel() : m_r10->ppRelatorio();
    // The pointer is tested before any use: a renamed or removed element ends the row with its
    // name as the message.
    const report::Element *e = relatorio.findElement(QString::fromLatin1(c.elemento));
    QVERIFY2(e, c.elemento);
    // False when either side is NaN, which is why unstated figures are tested before they get
    // here.
    const auto igual = [](double a, double b) { return std::abs(a - b) <= FolgaDesenho; };
    // Gives the layout's figure first and the designed one second. The returned byte array is a
    // temporary that lives until the end of the check using its constData, so that pointer must
    // not be kept.
    const auto diz = [](double a, double b) { return u"%1, desenho %2"_s.arg(a).arg(b).toUtf8(); };
    // Done before the rules, which deal only with the horizontal edges.
    if (!std::isnan(c.top))
        QVERIFY2(igual(e->top, c.top), diz(e->top, c.top).constData());

    // The right edge of the box beside it, where the two share a border.
    double divisa = nd;
    // Without a neighbour, divisa stays NaN, and the rules below use that to tell the two cases
    // apart.
    if (c.outro) {
        const report::Element *o = relatorio.findElement(QString::fromLatin1(c.outro));
        QVERIFY2(o, c.outro);
        // The left edge comes from the layout and not from the table, so the two boxes are held to
        // meet where the neighbour really stands. Whether it stands at its designed place is for
        // its own entry to check, where it has one.
        divisa = o->left;
    }
    // Elements hold a left and a width, so the right edge has to be worked out; every rule but
    // Exata can depend on it.
    const double direita = e->left + e->width;
    switch (c.regra) {
    case Regra::Exata:
        if (!std::isnan(c.left))
            QVERIFY2(igual(e->left, c.left), diz(e->left, c.left).constData());
        if (!std::isnan(c.width))
            QVERIFY2(igual(e->width, c.width), diz(e->width, c.width).constData());
        break;
    case Regra::Divisa: {
        QVERIFY2(igual(e->left, c.left), diz(e->left, c.left).constData());
        // How far the designed box runs into its neighbour. For R10's ppShape10 it is 0 + 6.88 -
        // 6.62 = 0.26. Below zero there would be a gap, and from 1 mm on the boxes would not be
        // sharing a border; either way the entry does not belong under this rule.
        const double sobra = c.left + c.width - divisa;
        QVERIFY2(sobra > -FolgaDesenho && sobra < SobreposicaoMaxima, diz(divisa, c.left + c.width).constData());
        // The layout's box must stop at the border, not at its designed width: ppShape10 has to be
        // 6.62 wide, not 6.88. Otherwise two vertical rules would be drawn side by side.
        QVERIFY2(igual(direita, divisa), diz(direita, divisa).constData());
        break;
    }
    case Regra::Entre: {
        // The box ends at the neighbour's left edge when there is one, otherwise at its own
        // designed right edge.
        const double fim = std::isnan(divisa) ? c.left + c.width : divisa;
        // Guarded because a comparison with a NaN border would fail the entries that have no
        // neighbour.
        if (!std::isnan(divisa))
            QVERIFY(c.left + c.width - divisa < SobreposicaoMaxima);
        // R10's ppDBText13, in a box from 0 to the border at 6.62, must run from 0.26 to 6.36.
        // ppLabel30 has no neighbour, so its box ends at 118.80 + 22.75 = 141.55 and the caption
        // runs from 119.06 to 141.29.
        QVERIFY2(igual(e->left, c.left + PixelDoDesenho), diz(e->left, c.left + PixelDoDesenho).constData());
        QVERIFY2(igual(direita, fim - PixelDoDesenho), diz(direita, fim - PixelDoDesenho).constData());
        break;
    }
    case Regra::Cresce:
        QVERIFY2(igual(e->left, c.left), diz(e->left, c.left).constData());
        // Strictly wider: a caption brought back to its designed width fails here, and its entry
        // then belongs under Exata.
        QVERIFY2(e->width > c.width, diz(e->width, c.width).constData());
        break;
    case Regra::CresceAEsquerda:
        QVERIFY2(igual(direita, c.left + c.width), diz(direita, c.left + c.width).constData());
        QVERIFY2(e->width > c.width, diz(e->width, c.width).constData());
        // The text must be right-aligned as well, since widening the element to the left keeps the
        // text at the designed edge only then.
        QCOMPARE(e->align, report::HAlign::Right);
        break;
    case Regra::Ancorada: {
        // The anchor is the point that stays put when the text's width changes: right edge, centre
        // or left edge, by the element's own alignment. `desenho` already holds the designed left,
        // so the last branch sets only `ancora`.
        double ancora = c.left, desenho = c.left;
        if (e->align == report::HAlign::Right) {
            ancora = direita;
            desenho = c.left + c.width;
        } else if (e->align == report::HAlign::Center) {
            // A centred caption designed at 6.62 with a width of 9.26 is held to its centre, 6.62
            // + 4.63 = 11.25, however wide it has become.
            ancora = e->left + e->width / 2;
            desenho = c.left + c.width / 2;
        } else {
            ancora = e->left;
        }
        QVERIFY2(std::abs(ancora - desenho) <= FolgaAncora, diz(ancora, desenho).constData());
        // Only with a neighbour: otherwise divisa is NaN and the second comparison could not hold.
        if (c.outro) {
            // These are limits and not exact places, so a short caption may leave more room. For
            // ppLabel10, with the border at 6.62, the left edge may be no less than 0.255 and the
            // right edge no more than 6.365.
            QVERIFY2(e->left >= c.left + PixelDoDesenho - FolgaDesenho, diz(e->left, c.left + PixelDoDesenho).constData());
            QVERIFY2(direita <= divisa - PixelDoDesenho + FolgaDesenho, diz(direita, divisa - PixelDoDesenho).constData());
        }
        break;
    }
    case Regra::TerminaEm:
        // The table's left figure is read as a right edge here: R10's ppSystemVariable2 must end
        // at 284.3, with its left edge free.
        QVERIFY2(igual(direita, c.left), diz(direita, c.left).constData());
        QCOMPARE(e->align, report::HAlign::Right);
        break;
    }
}

// Nine rows per engine: two for each of the three lines, and three with filters.
void tst_PaginasConferidas::r08_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<reports::r08::ParametrosR08>("parametros");

    for (const QString &engine : test::engines()) {
        for (int linha : {1, 2, 3}) {
            reports::r08::ParametrosR08 p;
            p.linha = linha;
            p.data = diaDaAmostra;
            QTest::addRow("%s linha %d", qPrintable(engine), linha) << engine << p;
            // The row added above has its own copy of p, so changing p now affects only the next
            // row.
            p.assinaturas = true;
            p.conformePara = false;
            QTest::addRow("%s linha %d assinaturas sem conforme para", qPrintable(engine), linha) << engine << p;
        }
        reports::r08::ParametrosR08 p;
        p.data = diaDaAmostra;
        p.linha = 1;
        p.habilitacoes = {u"HAL"_s, u"MI"_s};
        p.lotes = {u"2"_s, u"3"_s};
        QTest::addRow("%s linha 1 HAL MI lotes 2 3", qPrintable(engine)) << engine << p;
        // Back to the defaults, so that the lots of the row before do not narrow this one; the day
        // has to be set again.
        p = {};
        p.data = diaDaAmostra;
        p.linha = 3;
        p.habilitacoes = {u"CHL"_s};
        QTest::addRow("%s linha 3 CHL", qPrintable(engine)) << engine << p;
        // Here p is kept on purpose: the CHL filter and the day carry over from the row above.
        p.linha = 2;
        p.conformePara = false;
        QTest::addRow("%s linha 2 CHL sem conforme para", qPrintable(engine)) << engine << p;
    }
}

void tst_PaginasConferidas::r08()
{
    QFETCH(QString, engine);
    QFETCH(reports::r08::ParametrosR08, parametros);
    KOLVA_REQUIRE_ENGINE(engine);

    // Declared before the run, so it is open when Global_Library is dereferenced and is closed
    // only after the run is gone.
    test::SessaoTeste sessao(engine);
    reports::r08::CorridaR08 corrida(*kolva::session::Global_Library);
    std::shared_ptr<report::Document> doc;
    // A line or filter set with nothing to report leaves no pages to read, so the row is skipped.
    // Any other error is thrown on and not hidden behind the skip.
    try {
        doc = corrida.produz(parametros);
    } catch (const Erro &erro) {
        if (erro.tipo() != Erro::Tipo::NadaARelatar)
            throw;
        // QSKIP returns from the test, so the empty doc is never dereferenced below.
        QSKIP("nada a relatar");
    }
    confere(*doc, corrida.ppRel().definition());
}

// No filters here: the parameters other than line and day keep their defaults.
void tst_PaginasConferidas::r10_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<reports::r10::ParametrosR10>("parametros");

    for (const QString &engine : test::engines()) {
        for (int linha : {1, 2, 3}) {
            reports::r10::ParametrosR10 p;
            p.linha = linha;
            p.data = diaDaAmostra;
            QTest::addRow("%s linha %d", qPrintable(engine), linha) << engine << p;
        }
    }
}

// Unlike r08(), no error is turned into a skip: each of these lines is expected to give a
// document.
void tst_PaginasConferidas::r10()
{
    QFETCH(QString, engine);
    QFETCH(reports::r10::ParametrosR10, parametros);
    KOLVA_REQUIRE_ENGINE(engine);

    test::SessaoTeste sessao(engine);
    reports::r10::CorridaR10 corrida(*kolva::session::Global_Library);
    const auto doc = corrida.produz(parametros);
    confere(*doc, corrida.ppRelatorio().definition());
}

void tst_PaginasConferidas::diaCheio_data()
{
    QTest::addColumn<QString>("engine");
    for (const QString &engine : test::engines())
        QTest::newRow(qPrintable(engine)) << engine;
}

// Produces both reports from the same full plant over one session, one after the other.
void tst_PaginasConferidas::diaCheio()
{
    QFETCH(QString, engine);
    KOLVA_REQUIRE_ENGINE(engine);

    // The session is opened from a connection text and not from the engine's name as in r08() and
    // r10(), because it must reach the plant that servidorDoDiaCheio() makes.
    test::SessaoTeste sessao(session::ParameterText(test::textoConexao(servidorDoDiaCheio(engine), engine, 1)));
    reports::r10::ParametrosR10 p10;
    p10.linha = 1;
    p10.data = diaDaAmostra;
    reports::r10::CorridaR10 r10(*kolva::session::Global_Library);
    const auto doc10 = r10.produz(p10);
    // Makes sure the full day really reached the report: a document of a few pages could pass the
    // page check without putting long lists and page breaks to the test.
    QVERIFY(doc10->pageCount() > 100);
    confere(*doc10, r10.ppRelatorio().definition());

    reports::r08::ParametrosR08 p08;
    p08.linha = 1;
    p08.data = diaDaAmostra;
    reports::r08::CorridaR08 r08(*kolva::session::Global_Library);
    const auto doc08 = r08.produz(p08);
    // The bound is R08's own, lower than the one for R10 above, over the same day and line.
    QVERIFY(doc08->pageCount() > 30);
    confere(*doc08, r08.ppRel().definition());
}

// Supplies the main() that creates the Qt application object and runs the slots. The .moc include
// after it is needed because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(tst_PaginasConferidas)
#include "tst_paginasconferidas.moc"
