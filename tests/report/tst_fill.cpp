// The fill on small synthetic layouts, asserted on the page model.
#include "reporttest.h"

#include "report/displayformat.h"
#include "report/textmetrics.h"

#include <QSet>
#include <QTest>

using namespace kolva::report;
using namespace kolva::report::test;

namespace {

// Both ends are included, so numbers(4, 5) gives "4", "5"; when to is below from the list is
// empty. The tests compare it with printed row numbers, so one QCOMPARE catches a row that is
// missing, doubled or out of order.
QStringList numbers(int from, int to)
{
    QStringList list;
    for (int i = from; i <= to; ++i)
        list << QString::number(i);
    return list;
}

// Turns group sizes into rows of letter, running number and the value 1.0. The number goes on
// across groups: sizes {2, 3} give A 1, A 2, B 3, B 4, B 5. A size of 0 adds no row but still uses
// up its letter.
std::vector<QVariantList> groupRows(const QList<int> &sizes)
{
    std::vector<QVariantList> rows;
    int n = 0;
    for (int g = 0; g < sizes.size(); ++g)
        for (int i = 0; i < sizes.at(g); ++i)
            rows.push_back({QString(QChar(u'A' + g)), ++n, 1.0});
    return rows;
}

} // namespace

// Qt Test runs each private slot as a test and, where a slot of the same name ending in _data
// exists, runs it first and repeats the test for every row it adds. The two names must therefore
// stay in step. The class has no members: each test loads its own report, binds local pipelines to
// it, calls produce() and checks the page model it gets back, so the tests can be run singly or in
// another order.
class tst_Fill : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void groupBreakStartsNewPage();
    void headerRepeatedOnContinuationPage_data();
    void headerRepeatedOnContinuationPage();
    void subreportContinuesAfterHandlerReopensIt_data();
    void subreportContinuesAfterHandlerReopensIt();
    void columnFlow_data();
    void columnFlow();
    void keepTogether_data();
    void keepTogether();
    void subreportKeptOnOnePage_data();
    void subreportKeptOnOnePage();
    void keptSubreportTakesItsBandsStrip_data();
    void keptSubreportTakesItsBandsStrip();
    void textFitsItsBox_data();
    void textFitsItsBox();
    void keptGroupOpeningAListingSplitsUnderItsHeader();
    void growingMemoPushesBandAndSibling_data();
    void growingMemoPushesBandAndSibling();
    void hiddenRegionTakesItsElements_data();
    void hiddenRegionTakesItsElements();
    void handlerColoursEachRow();
    void chamberHeaderGrowsWithItsLotList();
    void summaryStacksLegends_data();
    void summaryStacksLegends();
    void emptySubreportPrintsItsBands();
    void hiddenSummaryStartsNoPage();
    void detailLimitPerPage();
    void summaryOnNewPage();
    void noDataGivesOneBlankPage();
    void setUpErrors();
    void handlerErrorLeavesThroughProduce();
    void cancelKeepsPagesMade();
};

// Five rows in two groups must give two pages, and the group's header, count, sum and last value
// must follow the break. Page indexes passed to textsOf and found in Found are zero-based, so
// index 1 is the second page.
void tst_Fill::groupBreakStartsNewPage()
{
    auto report = fixture(QStringLiteral("groups"));
    // The zero in A 2 is there for the blank check at the end, and the 1000 and -0.25 in group B
    // for the number formats.
    MemoryPipeline rows({QStringLiteral("G"), QStringLiteral("N"), QStringLiteral("V")},
                        {{QStringLiteral("A"), 1, 1.5}, {QStringLiteral("A"), 2, 0.0}, {QStringLiteral("A"), 3, 2.0},
                         {QStringLiteral("B"), 4, 1000.0}, {QStringLiteral("B"), 5, -0.25}});
    // The pipeline is handed over by address and stays a local of the test, so it has to outlive
    // produce(), which reads the rows.
    report->setPipeline(QStringLiteral("linhas"), &rows);
    auto doc = report->produce();

    QCOMPARE(doc->pageCount(), 2);
    QCOMPARE(textsOf(*doc, QStringLiteral("txtN"), 0), numbers(1, 3));
    QCOMPARE(textsOf(*doc, QStringLiteral("txtN"), 1), numbers(4, 5));
    QCOMPARE(textsOf(*doc, QStringLiteral("txtGrupo")), QStringList({QStringLiteral("A"), QStringLiteral("B")}));
    // Group header at the top of the body, rows under it.
    const auto header = itemsOf(*doc, QStringLiteral("txtGrupo"));
    // 20 mm is the top of the body in this layout; other tests on it use the same figure for the
    // first band under the page header.
    QVERIFY(near(header[1].item->y, 20));
    QCOMPARE(header[1].page, 1);
    // Sums and counts restart at each group; the footer shows the group's last row; zero is blank.
    QCOMPARE(textsOf(*doc, QStringLiteral("contagem")), QStringList({QStringLiteral("3"), QStringLiteral("2")}));
    // Group A is 1.5 + 0 + 2 = 3.5 and group B is 1000 - 0.25 = 999.75. If the sum were not reset
    // at the break, B would show 1003.25, which is the report's total checked below.
    QCOMPARE(textsOf(*doc, QStringLiteral("soma")), QStringList({QStringLiteral("3,50"), QStringLiteral("999,75")}));
    QCOMPARE(textsOf(*doc, QStringLiteral("ultimo")), QStringList({QStringLiteral("3"), QStringLiteral("5")}));
    QCOMPARE(textsOf(*doc, QStringLiteral("total")), QStringList(QStringLiteral("1.003,25")));
    QCOMPARE(textsOf(*doc, QStringLiteral("linhas")), QStringList(QStringLiteral("5")));
    // Four texts for five rows, because the 0.0 of row 2 prints as nothing. This field shows 1000
    // without a thousands separator while the total above has one, so the two formats are checked
    // apart.
    QCOMPARE(textsOf(*doc, QStringLiteral("txtV")),
             QStringList({QStringLiteral("1,5"), QStringLiteral("2"), QStringLiteral("1000"), QStringLiteral("-0,25")}));
}

void tst_Fill::headerRepeatedOnContinuationPage_data()
{
    // The type given to addColumn must be the very type QFETCH names in the test, or Qt Test stops
    // the run when the value is fetched.
    QTest::addColumn<bool>("reprint");
    QTest::addColumn<QList<int>>("rowsPerPage");
    QTest::addColumn<QList<int>>("headersPerPage");
    // 13 rows of one group; six 10 mm bands fit a page.
    QTest::newRow("repeated") << true << QList<int>{5, 5, 3} << QList<int>{1, 1, 1};
    // With the header repeated, each full page is one header and five rows. Without it only the
    // first page gives up a band, so the second holds six rows: 5 + 6 + 2 = 13.
    QTest::newRow("not repeated") << false << QList<int>{5, 6, 2} << QList<int>{1, 0, 0};
}

void tst_Fill::headerRepeatedOnContinuationPage()
{
    QFETCH(bool, reprint);
    QFETCH(QList<int>, rowsPerPage);
    QFETCH(QList<int>, headersPerPage);
    auto report = fixture(QStringLiteral("groups"));
    // The layout is changed after loading and before produce(), so both cases run on the same
    // fixture and differ in this one flag.
    report->group(QStringLiteral("grupo")).reprintHeader = reprint;
    MemoryPipeline rows({QStringLiteral("G"), QStringLiteral("N"), QStringLiteral("V")}, groupRows({13}));
    report->setPipeline(QStringLiteral("linhas"), &rows);
    auto doc = report->produce();

    // The page count is compared first, since the loop below indexes the expected lists by page
    // and a surplus page would read past their end.
    QCOMPARE(doc->pageCount(), rowsPerPage.size());
    QCOMPARE(textsOf(*doc, QStringLiteral("txtN")), numbers(1, 13)); // none repeated, none skipped
    for (int p = 0; p < doc->pageCount(); ++p) {
        QCOMPARE(textsOf(*doc, QStringLiteral("txtN"), p).size(), rowsPerPage.at(p));
        QCOMPARE(textsOf(*doc, QStringLiteral("txtGrupo"), p).size(), headersPerPage.at(p));
        // The page total is known only when the fill has ended, yet the first page must show it
        // too: "Página 1 de 3" here.
        QCOMPARE(textsOf(*doc, QStringLiteral("pagina"), p),
                 QStringList(QStringLiteral("Página %1 de %2").arg(p + 1).arg(rowsPerPage.size())));
    }
    // Index 1 is the header on the second page, because the loop has just shown exactly one header
    // on each page.
    if (reprint)
        QVERIFY(near(itemsOf(*doc, QStringLiteral("txtGrupo"))[1].item->y, 20));
}

void tst_Fill::subreportContinuesAfterHandlerReopensIt_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<QList<int>>("itemsPerPage");
    // Chamber 1 has 20 items, chamber 2 has 3; six rows fit a column.
    QTest::newRow("one column") << 1 << QList<int>{6, 6, 6, 2, 3};
    // One column takes 20 items as 6 + 6 + 6 + 2, and two columns as 12 + 8. Chamber 2 does not
    // fill the space that is left; it starts a page of its own, hence the separate 3 at the end.
    QTest::newRow("two columns") << 2 << QList<int>{12, 8, 3};
}

// The header's handler reloads the very data the listing is in the middle of printing. The fill
// has to keep its own place in the listing: going by the cursor it would begin again at C1-1 on
// every continuation page.
void tst_Fill::subreportContinuesAfterHandlerReopensIt()
{
    QFETCH(int, columns);
    QFETCH(QList<int>, itemsPerPage);
    auto report = fixture(QStringLiteral("listing"));
    report->element(QStringLiteral("lista")).child->columns.count = columns;

    MemoryPipeline chambers({QStringLiteral("CAMARA")}, {{QStringLiteral("C1")}, {QStringLiteral("C2")}});
    MemoryPipeline items;
    const QStringList fields{QStringLiteral("ITEM")};
    int headerCalls = 0;
    // The header's handler reloads the listing for its chamber each time it prints, also on
    // continuation pages, which puts the dataset's cursor back on its first row.
    report->setHandler(QStringLiteral("cabCamaraBeforePrint"), [&] {
        ++headerCalls;
        // The handler finds its chamber from the outer pipeline's current row, so that row must
        // still be the chamber being printed when the header is repeated on a later page.
        const QString chamber = chambers.value(QStringLiteral("CAMARA")).toString();
        std::vector<QVariantList> list;
        const int count = chamber == QLatin1String("C1") ? 20 : 3;
        for (int i = 1; i <= count; ++i)
            list.push_back({QStringLiteral("%1-%2").arg(chamber).arg(i)});
        items.setData(fields, std::move(list));
    });
    // An empty handler is enough here. A handler name that the layout gives and no one binds makes
    // produce() throw, as setUpErrors checks.
    report->setHandler(QStringLiteral("detalheItemBeforePrint"), [] {});
    report->setPipeline(QStringLiteral("camaras"), &chambers);
    report->setPipeline(QStringLiteral("itens"), &items);
    auto doc = report->produce();

    QStringList expected;
    for (int i = 1; i <= 20; ++i)
        expected << QStringLiteral("C1-%1").arg(i);
    for (int i = 1; i <= 3; ++i)
        expected << QStringLiteral("C2-%1").arg(i);
    // The whole list is compared in order, so starting again at C1-1 after a page break, or losing
    // the row at the break, fails here before any page is looked at.
    QCOMPARE(textsOf(*doc, QStringLiteral("txtItem")), expected);
    QCOMPARE(doc->pageCount(), itemsPerPage.size());
    for (int p = 0; p < doc->pageCount(); ++p) {
        QCOMPARE(textsOf(*doc, QStringLiteral("txtItem"), p).size(), itemsPerPage.at(p));
        QCOMPARE(textsOf(*doc, QStringLiteral("txtCamara"), p).size(), 1);
        // The page header reads the chamber being printed.
        QCOMPARE(textsOf(*doc, QStringLiteral("txtLinha"), p), textsOf(*doc, QStringLiteral("txtCamara"), p));
    }
    // Each page holds one chamber header, so the handler runs once a page: five calls in one
    // column, three in two. A second call for the same header, for instance while measuring it,
    // would break this count.
    QCOMPARE(headerCalls, doc->pageCount());
    // Continuation pages start the listing right under the repeated chamber header.
    const auto rows = itemsOf(*doc, QStringLiteral("txtItem"));
    // The iterator can be used without a check for end(), because the loop above has already shown
    // that the second page exists and has items.
    const auto firstOnPage2 = std::find_if(rows.begin(), rows.end(), [](const Found &f) { return f.page == 1; });
    QVERIFY(near(firstOnPage2->item->y, 21));
}

void tst_Fill::columnFlow_data()
{
    QTest::addColumn<ColumnFlow>("flow");
    QTest::addColumn<int>("rowCount");
    QTest::newRow("down then across") << ColumnFlow::DownThenAcross << 23;
    // 23 rows make two full pages of ten and a third with three, so the last page tests a
    // part-filled set of columns as well.
    QTest::newRow("across then down") << ColumnFlow::AcrossThenDown << 23;
}

void tst_Fill::columnFlow()
{
    QFETCH(ColumnFlow, flow);
    QFETCH(int, rowCount);
    auto report = fixture(QStringLiteral("columns"));
    // Only the direction is changed; the number and width of the columns come from the fixture.
    report->definition().columns.flow = flow;
    std::vector<QVariantList> list;
    for (int i = 1; i <= rowCount; ++i)
        list.push_back({i});
    MemoryPipeline rows({QStringLiteral("N")}, std::move(list));
    report->setPipeline(QStringLiteral("linhas"), &rows);
    auto doc = report->produce();

    // Two columns of five rows under a 10 mm column header: ten rows a page.
    const auto found = itemsOf(*doc, QStringLiteral("txtN"));
    QCOMPARE(int(found.size()), rowCount);
    for (int i = 0; i < rowCount; ++i) {
        const int onPage = i % 10;
        const int column = flow == ColumnFlow::DownThenAcross ? onPage / 5 : onPage % 2;
        const int line = flow == ColumnFlow::DownThenAcross ? onPage % 5 : onPage / 2;
        QCOMPARE(found[size_t(i)].text, QString::number(i + 1));
        QCOMPARE(found[size_t(i)].page, i / 10);
        // Columns are 40 mm apart from a left edge of 10 mm, and rows 10 mm apart from 20 mm,
        // below the column header.
        QVERIFY2(near(found[size_t(i)].item->x, 10 + 40 * column), qPrintable(found[size_t(i)].text));
        QVERIFY2(near(found[size_t(i)].item->y, 20 + 10 * line), qPrintable(found[size_t(i)].text));
    }
    // The column header tops every column going down, and the row of columns going across.
    const int headersOnFirstPage = flow == ColumnFlow::DownThenAcross ? 2 : 1;
    QCOMPARE(textsOf(*doc, QStringLiteral("lblColuna"), 0).size(), headersOnFirstPage);
}

void tst_Fill::keepTogether_data()
{
    QTest::addColumn<bool>("keep");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QList<int>>("lots");
    QTest::addColumn<QList<int>>("pages");   // page of each row, in order
    QTest::addColumn<QList<int>>("columnOf"); // column of each row
    // Six 10 mm bands a column; each lot prints its rows and a total line.
    // The second lot exactly fills what the first leaves; one row more and it moves.
    QTest::newRow("both fit") << true << 1 << QList<int>{2, 2} << QList<int>{0, 0, 0, 0} << QList<int>{0, 0, 0, 0};
    QTest::newRow("one row more: moves")
        << true << 1 << QList<int>{2, 3} << QList<int>{0, 0, 1, 1, 1} << QList<int>{0, 0, 0, 0, 0};
    QTest::newRow("one row more: moves to the next column")
        << true << 2 << QList<int>{2, 3} << QList<int>{0, 0, 0, 0, 0} << QList<int>{0, 0, 1, 1, 1};
    QTest::newRow("moves whole to the next page")
        << true << 1 << QList<int>{3, 3} << QList<int>{0, 0, 0, 1, 1, 1} << QList<int>{0, 0, 0, 0, 0, 0};
    // The same lots as the case above without keepTogether: the first takes four bands, two rows
    // of the second still fit, and its third row goes to the next page.
    QTest::newRow("not kept: split") << false << 1 << QList<int>{3, 3} << QList<int>{0, 0, 0, 0, 0, 1}
                                     << QList<int>{0, 0, 0, 0, 0, 0};
    // The second lot needs 7 + 1 = 8 bands, more than any column has, so moving it would gain
    // nothing. It stays where it is: two rows on the first page, then five rows and the total fill
    // the second.
    QTest::newRow("longer than a page: splits where it is")
        << true << 1 << QList<int>{3, 7} << QList<int>{0, 0, 0, 0, 0, 1, 1, 1, 1, 1}
        << QList<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    QTest::newRow("moves whole to the next column")
        << true << 2 << QList<int>{3, 3} << QList<int>{0, 0, 0, 0, 0, 0} << QList<int>{0, 0, 0, 1, 1, 1};
}

// Runs one layout with different lot sizes, column counts and the keep flag, and checks where each
// row lands. Lots are numbered from 1, while rows are numbered through all lots, so the row text
// shows order and completeness.
void tst_Fill::keepTogether()
{
    QFETCH(bool, keep);
    QFETCH(int, columns);
    QFETCH(QList<int>, lots);
    QFETCH(QList<int>, pages);
    QFETCH(QList<int>, columnOf);
    auto report = fixture(QStringLiteral("keep"));
    report->group(QStringLiteral("grupoLote")).keepTogether = keep;
    report->definition().columns.count = columns;
    // The width is fixed together with the count because the check of x below counts on columns
    // exactly 40 mm apart.
    report->definition().columns.width = 40;
    std::vector<QVariantList> list;
    int n = 0;
    for (int lot = 0; lot < lots.size(); ++lot)
        for (int i = 0; i < lots.at(lot); ++i)
            list.push_back({lot + 1, ++n});
    MemoryPipeline rows({QStringLiteral("LOTE"), QStringLiteral("N")}, std::move(list));
    report->setPipeline(QStringLiteral("linhas"), &rows);
    auto doc = report->produce();

    const auto found = itemsOf(*doc, QStringLiteral("txtN"));
    QCOMPARE(int(found.size()), pages.size());
    for (size_t i = 0; i < found.size(); ++i) {
        QCOMPARE(found[i].text, QString::number(i + 1));
        QCOMPARE(found[i].page, pages.at(int(i)));
        QVERIFY(near(found[i].item->x, 10 + 40 * columnOf.at(int(i))));
    }
    // A lot that moved starts at the top of its page or column.
    if (keep && pages.value(lots.at(0)) != pages.value(0))
        QVERIFY(near(found[size_t(lots.at(0))].item->y, 10));
    QStringList totals;
    for (int size : lots)
        totals << QString::number(size);
    // One total for each lot, equal to its number of rows. A lot that was moved or split must
    // still be counted once, so measuring it beforehand may not add to the calculation.
    QCOMPARE(textsOf(*doc, QStringLiteral("calcLote")), totals);
}

void tst_Fill::subreportKeptOnOnePage_data()
{
    QTest::addColumn<int>("items");
    QTest::addColumn<bool>("keep");
    QTest::addColumn<int>("page");   // page of the second chamber's first item
    QTest::addColumn<double>("top"); // and where it is
    // The first chamber leaves room for three 10 mm rows under the second chamber's header;
    // a fresh page holds six under the repeated header.
    QTest::newRow("fits here") << 3 << true << 0 << 56.0;
    // Five items are more than the three that fit here and no more than the six a fresh page
    // holds, so keeping them together means moving. Eight would not fit a fresh page either, so
    // that listing splits at 56 as if it were not kept.
    QTest::newRow("moves to a fresh page") << 5 << true << 1 << 21.0;
    QTest::newRow("not kept: splits") << 5 << false << 0 << 56.0;
    QTest::newRow("longer than a page: splits here") << 8 << true << 0 << 56.0;
}

void tst_Fill::subreportKeptOnOnePage()
{
    QFETCH(int, items);
    QFETCH(bool, keep);
    QFETCH(int, page);
    QFETCH(double, top);
    auto report = fixture(QStringLiteral("listing"));
    // Without this each chamber would start its own page and the second listing would never have
    // to share the room left by the first.
    report->group(QStringLiteral("grupoCamara")).newPage = false;
    // The reference points into the report, so these settings act on the next produce().
    Element &list = report->element(QStringLiteral("lista"));
    list.keepTogether = keep;
    list.child->columns.count = 1;
    MemoryPipeline chambers({QStringLiteral("CAMARA")}, {{QStringLiteral("C1")}, {QStringLiteral("C2")}});
    MemoryPipeline rows;
    report->setHandler(QStringLiteral("cabCamaraBeforePrint"), [&] {
        const QString chamber = chambers.value(QStringLiteral("CAMARA")).toString();
        std::vector<QVariantList> itemRows;
        // The first chamber has three items in every case, which fixes the room left; only the
        // second chamber's length varies.
        for (int i = 1; i <= (chamber == QLatin1String("C1") ? 3 : items); ++i)
            itemRows.push_back({QStringLiteral("%1-%2").arg(chamber).arg(i)});
        rows.setData({QStringLiteral("ITEM")}, std::move(itemRows));
    });
    report->setHandler(QStringLiteral("detalheItemBeforePrint"), [] {});
    report->setPipeline(QStringLiteral("camaras"), &chambers);
    report->setPipeline(QStringLiteral("itens"), &rows);
    auto doc = report->produce();

    const auto found = itemsOf(*doc, QStringLiteral("txtItem"));
    QCOMPARE(int(found.size()), 3 + items);
    // Index 3 is the second chamber's first item, after the three of the first. The size check
    // above makes the access valid.
    const Found &first = found[3];
    QCOMPARE(first.text, QStringLiteral("C2-1"));
    QCOMPARE(first.page, page);
    QVERIFY2(near(first.item->y, top), qPrintable(QString::number(first.item->y)));
    // Whatever moved, the chamber's header heads the page the listing continues on.
    QCOMPARE(textsOf(*doc, QStringLiteral("txtCamara"), found.back().page).last(), QStringLiteral("C2"));
}

void tst_Fill::keptSubreportTakesItsBandsStrip_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("newPage");
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("page");   // of the first item
    QTest::addColumn<double>("top"); // of the first item: the summary's 5 mm strip above it
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("strip"); // mm above the subreport in its band
    // Body from 10 to 90 mm; rows and items 10 mm each.
    QTest::newRow("own page, fits with its strip") << 2 << true << 7 << 1 << 15.0 << 2 << 5;
    QTest::newRow("own page, misses by its strip: splits there") << 2 << true << 8 << 1 << 15.0 << 3 << 5;
    QTest::newRow("after the rows, fits there") << 2 << false << 5 << 0 << 35.0 << 1 << 5;
    // Five rows leave 30 mm and the band needs 5 + 50 = 55 mm, so it moves. The strip goes along
    // with it, which puts the first item at 10 + 5 = 15 mm rather than at 10.
    QTest::newRow("after the rows, moves with its strip") << 5 << false << 5 << 1 << 15.0 << 2 << 5;
    // At the edge: strip and items exactly fill the room left, then one item more.
    QTest::newRow("own page, exactly full") << 2 << true << 7 << 1 << 20.0 << 2 << 10;
    QTest::newRow("own page, one item more: splits there") << 2 << true << 8 << 1 << 20.0 << 3 << 10;
    QTest::newRow("after the rows, exactly full") << 2 << false << 5 << 0 << 40.0 << 1 << 10;
    QTest::newRow("after the rows, one item more: moves with its strip") << 2 << false << 6 << 1 << 20.0 << 2 << 10;
}

void tst_Fill::keptSubreportTakesItsBandsStrip()
{
    QFETCH(int, rows);
    QFETCH(bool, newPage);
    QFETCH(int, items);
    QFETCH(int, page);
    QFETCH(double, top);
    QFETCH(int, pages);
    QFETCH(int, strip);
    // The layout is written out here because the strip changes with the test row. arg() replaces
    // the lowest-numbered marker first, whatever its place in the text: newPage goes to %1, the
    // band's height to %2 and the subreport's top to %3. The height is strip + 5, so the 5 mm
    // subreport ends at the band's bottom and the band has to grow for the items.
    const QString xml = QStringLiteral(
        "<report name=\"r\" pipeline=\"linhas\">"
        "<page paper=\"custom\" width=\"100\" height=\"100\" margins=\"0\"/>"
        "<band kind=\"pageHeader\" height=\"10\"><label name=\"cab\" width=\"50\" height=\"4\" caption=\"Cabeçalho\"/></band>"
        "<band kind=\"detail\" height=\"10\"><text name=\"n\" width=\"20\" height=\"4\" field=\"N\"/></band>"
        "<band kind=\"summary\" height=\"%2\" grows=\"true\" newPage=\"%1\">"
        " <subreport name=\"s\" top=\"%3\" width=\"100\" height=\"5\" pipeline=\"itens\" keepTogether=\"true\">"
        "  <band kind=\"detail\" height=\"10\"><text name=\"item\" width=\"20\" height=\"4\" field=\"ITEM\"/></band>"
        " </subreport>"
        "</band>"
        "<band kind=\"pageFooter\" height=\"10\"><label name=\"rod\" width=\"50\" height=\"4\" caption=\"Rodapé\"/></band>"
        "</report>").arg(newPage ? QStringLiteral("true") : QStringLiteral("false")).arg(strip + 5).arg(strip);
    Report report(parseLayout(xml.toUtf8(), QStringLiteral("faixa.xml")));
    std::vector<QVariantList> mainRows, itemRows;
    for (int i = 1; i <= rows; ++i)
        mainRows.push_back({i});
    for (int i = 1; i <= items; ++i)
        itemRows.push_back({QStringLiteral("i%1").arg(i)});
    MemoryPipeline lines({QStringLiteral("N")}, std::move(mainRows));
    MemoryPipeline itemPipe({QStringLiteral("ITEM")}, std::move(itemRows));
    report.setPipeline(QStringLiteral("linhas"), &lines);
    report.setPipeline(QStringLiteral("itens"), &itemPipe);
    auto doc = report.produce();

    const auto found = itemsOf(*doc, QStringLiteral("item"));
    QCOMPARE(int(found.size()), items);
    QCOMPARE(found[0].page, page);
    QVERIFY2(near(found[0].item->y, top), qPrintable(QString::number(found[0].item->y)));
    // The page count tells a split from a needless move: eight items after a 5 mm strip take the
    // second page and one more, three in all with the page of rows.
    QCOMPARE(doc->pageCount(), pages);
    // No page holds only its header and footer.
    for (int p = 0; p < doc->pageCount(); ++p) {
        // Collects the names of the layout elements that printed on this page, then takes away the
        // page header's and footer's labels. Something must remain; a band that moved twice would
        // leave a page with nothing between the two.
        QSet<QString> sources;
        for (const PageItem &item : doc->page(p).items)
            sources.insert(doc->sourceName(item.source));
        sources -= QSet<QString>{QStringLiteral("cab"), QStringLiteral("rod")};
        QVERIFY2(!sources.isEmpty(), qPrintable(QStringLiteral("página %1").arg(p + 1)));
    }
}

void tst_Fill::textFitsItsBox_data()
{
    QTest::addColumn<QString>("fit");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("size"); // of the style drawn
    // A 19.84 mm box at 7 pt, floor 6 pt; a 15-digit number is about 20.7 mm wide at 7 pt.
    QTest::newRow("shrink, fits: as designed") << QStringLiteral("shrink") << QStringLiteral("1052000") << 7.0;
    QTest::newRow("shrink, a little wide: quarter points down")
        << QStringLiteral("shrink") << QStringLiteral("105200000000001") << 6.5;
    QTest::newRow("shrink, too wide even at the floor: the floor")
        << QStringLiteral("shrink") << QStringLiteral("1052000000000000000") << 6.0;
    QTest::newRow("clip keeps its size") << QStringLiteral("clip") << QStringLiteral("105200000000001") << 7.0;
    QTest::newRow("box keeps its size") << QString() << QStringLiteral("105200000000001") << 7.0;
}

void tst_Fill::textFitsItsBox()
{
    QFETCH(QString, fit);
    QFETCH(QString, text);
    QFETCH(double, size);
    // For an empty fit the attribute is left out altogether instead of being written empty, so
    // that row tests the default of the layout format.
    const QString xml = QStringLiteral(
        "<report name=\"r\" pipeline=\"p\" fontSize=\"7\"><page paper=\"custom\" width=\"100\" height=\"50\"/>"
        "<band kind=\"detail\" height=\"4\"><text name=\"t\" width=\"19.84\" height=\"3.17\" field=\"A\" "
        "align=\"center\" minFontSize=\"6\" %1/></band></report>")
        .arg(fit.isEmpty() ? QString() : QStringLiteral("fit=\"%1\"").arg(fit));
    Report report(parseLayout(xml.toUtf8(), QStringLiteral("caixa.xml")));
    MemoryPipeline rows({QStringLiteral("A")}, {{text}});
    report.setPipeline(QStringLiteral("p"), &rows);
    auto doc = report.produce();
    const auto found = itemsOf(*doc, QStringLiteral("t"));
    QCOMPARE(int(found.size()), 1);
    // The item keeps its box and its text; only its style's size changes.
    QCOMPARE(found[0].text, text);
    QVERIFY(near(found[0].item->w, 19.84));
    // The font is read from the style the printed item refers to, not from the layout element,
    // since the shrunken size exists only in the document.
    const FontSpec font = doc->style(found[0].item->style).font;
    QCOMPARE(font.size, size);
    // At the floor the text may be too wide, and clip and box never promise a fit, so the width is
    // checked only for a shrink above 6 pt.
    if (fit == QLatin1String("shrink") && size > 6.0) {
        QVERIFY(textWidthMm(font, text) <= 19.84);
        // One quarter point more must no longer fit. Together with the check above this proves
        // that the size is the largest step that fits, not just one that does.
        if (size < 7.0) {
            FontSpec larger = font;
            larger.size += 0.25;
            QVERIFY(textWidthMm(larger, text) > 19.84);
        }
    }
}

void tst_Fill::keptGroupOpeningAListingSplitsUnderItsHeader()
{
    // The first lot of a chamber's listing is longer than a column: it splits right under the
    // chamber's header instead of leaving that page empty, although from the top of the paper
    // it would have fitted in one column.
    auto report = fixture(QStringLiteral("map"));
    MapData data;
    // bind() comes before setHandler() so that the handler set below is the one in force for the
    // chamber header.
    data.bind(*report);
    report->setHandler(QStringLiteral("cabCamaraBeforePrint"), [&data] {
        // A single lot keeps the header's list of lots to one line, so the header stays at its
        // designed height and the position expected below needs no growth added.
        data.lots.setData({QStringLiteral("LOTE")}, {{100}});
        std::vector<QVariantList> itemRows;
        for (int i = 0; i < 55; ++i)
            itemRows.push_back({100, i + 1, QStringLiteral("12"), QStringLiteral("EX"), 55});
        data.items.setData({QStringLiteral("LOTE"), QStringLiteral("SEQ"), QStringLiteral("ANOMALIAS"),
                            QStringLiteral("STATUS"), QStringLiteral("TOTAL")},
                           std::move(itemRows));
    });
    auto doc = report->produce();

    const auto seqs = itemsOf(*doc, QStringLiteral("txtSeq"));
    // The handler loads the same 55 rows for each chamber, and there are two chambers.
    QCOMPARE(int(seqs.size()), 2 * 55);
    QCOMPARE(seqs.front().page, 0);
    // Top margin 6.35, page header 14, chamber header 17.5, then 8.2 down to the first row: the
    // lot starts on the first page directly under the header.
    QVERIFY(near(seqs.front().item->y, 6.35 + 14 + 17.5 + 8.2));
    // Index 55 is the second chamber's first row. Finding it on page 1 shows that all 55 rows of
    // the first chamber went into the columns of one page.
    QCOMPARE(seqs[55].page, 1);
    QCOMPARE(seqs[55].text, QStringLiteral("1"));
    // The first column is full, the rest of the lot goes on in the second.
    QVERIFY(seqs[54].item->x > seqs[0].item->x);
}

void tst_Fill::growingMemoPushesBandAndSibling_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("grows");
    QTest::newRow("short") << QStringLiteral("EX") << false;
    // No blank in it: wrapped at any character.
    QTest::newRow("long") << QStringLiteral("EX,UE,CHI,RUS,HALAL,KOSHER,CHINA,COTA481") << true;
}

void tst_Fill::growingMemoPushesBandAndSibling()
{
    QFETCH(QString, text);
    QFETCH(bool, grows);
    auto report = fixture(QStringLiteral("grow"));
    // The second row is there to be measured against: the distance between the two frames is the
    // height of the first row.
    MemoryPipeline rows({QStringLiteral("TEXTO")}, {{text}, {QStringLiteral("fim")}});
    report->setPipeline(QStringLiteral("linhas"), &rows);
    auto doc = report->produce();

    const auto lines = itemsOf(*doc, QStringLiteral("memo"));
    const auto frames = itemsOf(*doc, QStringLiteral("moldura"));
    const auto rules = itemsOf(*doc, QStringLiteral("regua"));
    const auto below = itemsOf(*doc, QStringLiteral("abaixo"));
    QCOMPARE(frames.size(), size_t(2));
    QStringList firstRow;
    double memoBottom = 0;
    // A wrapped memo gives one item for each line. Lines at or below the second frame belong to
    // the next row, so the loop stops there and memoBottom keeps the lower edge of the first row's
    // last line.
    for (const Found &f : lines) {
        if (f.item->y >= frames[1].item->y)
            break;
        firstRow << f.text;
        // The memo is 20 mm wide; the extra 0.001 absorbs rounding in the measured width.
        QVERIFY(textWidthMm(FontSpec{QStringLiteral("Arial"), 8}, f.text) <= 20.001);
        memoBottom = f.item->y + f.item->h;
    }
    // Joined without a separator, the lines must give back the exact text, so wrapping may neither
    // drop nor add a character.
    QCOMPARE(firstRow.join(QString()), text);
    QCOMPARE(firstRow.size() > 1, grows);
    const double rowHeight = frames[1].item->y - frames[0].item->y;
    if (grows) {
        QVERIFY(rowHeight > 10);
        // The label keeps its 1 mm under the memo; the band keeps its bottom gap.
        QVERIFY(near(below[0].item->y, memoBottom + 1));
        // The memo is designed to end 5 mm into a 10 mm band that starts at 10. If it ends at 21
        // instead of 15 it has grown by 6, so the row must be 16 mm high and the label must sit at
        // 22.
        QVERIFY(near(rowHeight, 10 + (memoBottom - (10 + 5))));
    } else {
        QVERIFY(near(rowHeight, 10));
        QVERIFY(near(below[0].item->y, 10 + 6));
    }
    // Frame and rule take the row's full height.
    QVERIFY(near(frames[0].item->h, rowHeight));
    QVERIFY(near(rules[0].item->h, rowHeight));
    QVERIFY(near(rules[0].item->w, 0));
}

void tst_Fill::hiddenRegionTakesItsElements_data()
{
    QTest::addColumn<bool>("visible");
    QTest::newRow("shown") << true;
    QTest::newRow("hidden") << false;
}

void tst_Fill::hiddenRegionTakesItsElements()
{
    QFETCH(bool, visible);
    auto report = fixture(QStringLiteral("grow"));
    // Only the region is switched off. The elements inside it are left as they are and must vanish
    // with it.
    report->element(QStringLiteral("regiao")).visible = visible;
    MemoryPipeline rows({QStringLiteral("TEXTO")}, {{QStringLiteral("x")}});
    report->setPipeline(QStringLiteral("linhas"), &rows);
    auto doc = report->produce();

    QCOMPARE(itemsOf(*doc, QStringLiteral("naRegiao")).size(), size_t(visible ? 1 : 0));
    QCOMPARE(itemsOf(*doc, QStringLiteral("caixaRegiao")).size(), size_t(visible ? 1 : 0));
    // The label placed below the region keeps its 1 mm gap; with the region hidden it
    // moves up to where the region began.
    const auto after = itemsOf(*doc, QStringLiteral("aposRegiao"));
    QCOMPARE(after.size(), size_t(1));
    // Shown, the region takes 8 mm and the gap 1 mm, so the label is 9 mm into the band. Hidden,
    // only the gap is left.
    QVERIFY(near(after[0].item->y, 10 + (visible ? 9 : 1)));
}

void tst_Fill::handlerColoursEachRow()
{
    auto report = fixture(QStringLiteral("colour"));
    // The last row has a null flag. toInt() makes 0 of it, so the row is coloured like an ordinary
    // one.
    MemoryPipeline rows({QStringLiteral("STATUS"), QStringLiteral("GRAXARIA")},
                        {{QStringLiteral("EX"), 0}, {QStringLiteral("GRAX"), 1}, {QStringLiteral("UE"), QVariant()}});
    report->setPipeline(QStringLiteral("linhas"), &rows);
    Element &cell = report->element(QStringLiteral("celula"));
    Element &status = report->element(QStringLiteral("status"));
    report->setHandler(QStringLiteral("detalheBeforePrint"), [&] {
        // Both colours are set on every call, in either case, because the elements are shared by
        // all rows and a colour set for one row is not to be relied on for the next. The third row
        // would show it if the red stayed.
        const bool rendering = rows.value(QStringLiteral("GRAXARIA")).toInt() == 1;
        cell.fillColor = rendering ? QColor(Qt::red) : QColor(Qt::white);
        status.textColor = rendering ? QColor(Qt::white) : QColor(Qt::black);
    });
    auto doc = report->produce();

    const auto cells = itemsOf(*doc, QStringLiteral("celula"));
    const auto texts = itemsOf(*doc, QStringLiteral("status"));
    QCOMPARE(cells.size(), size_t(3));
    const QList<QRgb> fills{0xffffffff, 0xffff0000, 0xffffffff};
    const QList<QRgb> inks{0xff000000, 0xffffffff, 0xff000000};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(doc->style(cells[size_t(i)].item->style).brushColor, fills.at(i));
        QCOMPARE(doc->style(texts[size_t(i)].item->style).textColor, inks.at(i));
    }
}

// Checks a chamber header that holds a list of its own: the list wraps to a second line, the
// header and its frame grow by it, and the main listing starts lower by the same amount.
void tst_Fill::chamberHeaderGrowsWithItsLotList()
{
    auto report = fixture(QStringLiteral("map"));
    MapData data;
    data.bind(*report);
    auto doc = report->produce();

    // Eleven lots in eight columns across: two lines, lot 0 blank.
    const auto lots = itemsOf(*doc, QStringLiteral("numLote"));
    QStringList firstPage;
    for (const Found &f : lots)
        if (f.page == 0)
            firstPage << f.text;
    QCOMPARE(firstPage, QStringList({QStringLiteral("100"), QStringLiteral("101"), QStringLiteral("102"),
                                     QStringLiteral("104"), QStringLiteral("105"), QStringLiteral("106"),
                                     QStringLiteral("107"), QStringLiteral("108"), QStringLiteral("109"),
                                     QStringLiteral("110")}));
    const double top = 6.35 + 14; // under the page header
    QVERIFY(near(lots[0].item->y, top + 10.1 + 0.3));
    QVERIFY(near(lots[0].item->x, 6.35 + 146.3 + 3.81 + 0.8));
    QVERIFY(near(lots[3].item->x, 6.35 + 146.3 + 23.94 + 0.8)); // after the blank fourth cell
    // Seven texts and the blank cell fill the first line of eight, so text index 7, lot 108, opens
    // the second line, 4 mm lower and at the first cell's x.
    QVERIFY(near(lots[7].item->y, lots[0].item->y + 4));
    QVERIFY(near(lots[7].item->x, lots[0].item->x));
    // The header grows by the second line of lots: its frame with it, the listing below it.
    const auto frame = itemsOf(*doc, QStringLiteral("molduraCamara"));
    QVERIFY(near(frame[0].item->y, top));
    QVERIFY(near(frame[0].item->h, 17.5 + 4));
    // 17.5 + 4 = 21.5 mm is the grown header, and the first row follows 8.2 mm below it, the same
    // distance as with a header that has not grown.
    QVERIFY(near(itemsOf(*doc, QStringLiteral("txtSeq"))[0].item->y, top + 21.5 + 8.2));
    // The header's total reads the listing's pipeline, reloaded by the header's handler.
    QCOMPARE(textsOf(*doc, QStringLiteral("totalCamara"), 0), QStringList(QStringLiteral("90")));
    QCOMPARE(textsOf(*doc, QStringLiteral("fechamento"), 0), QStringList(QStringLiteral("05/03/2024 18:40")));

    // Every half carcass once, in order; every lot whole in one column (thirteen rows fit).
    QStringList seqs;
    for (const Found &f : itemsOf(*doc, QStringLiteral("txtSeq")))
        seqs << f.text;
    QCOMPARE(seqs, numbers(1, 90) + numbers(1, 12));
    // Maps each lot to the set of page and x pairs its rows were printed at. A lot kept whole has
    // just one pair; a second one means it was split between columns or pages. x is cut to whole
    // millimetres, which is enough to tell columns apart.
    QHash<QString, QSet<QPair<int, int>>> placesOfLot;
    for (const Found &f : itemsOf(*doc, QStringLiteral("txtLote")))
        placesOfLot[f.text].insert({f.page, int(f.item->x)});
    for (auto it = placesOfLot.cbegin(); it != placesOfLot.cend(); ++it)
        QVERIFY2(it.value().size() == 1, qPrintable(it.key()));
    QCOMPARE(textsOf(*doc, QStringLiteral("totalLote")).size(), 7 + 1);
}

// The four rows change one thing at a time against the first: the middle legend is hidden, the
// middle legend is empty, or the signature block is hidden.
void tst_Fill::summaryStacksLegends_data()
{
    QTest::addColumn<bool>("conforme");
    QTest::addColumn<bool>("signature");
    QTest::addColumn<bool>("empty"); // the middle legend has no rows: it prints its title
    QTest::newRow("all shown") << true << true << false;
    QTest::newRow("middle legend hidden") << false << true << false;
    QTest::newRow("middle legend empty") << true << true << true;
    QTest::newRow("no signature") << true << false << false;
}

void tst_Fill::summaryStacksLegends()
{
    QFETCH(bool, conforme);
    QFETCH(bool, signature);
    QFETCH(bool, empty);
    auto report = fixture(QStringLiteral("map"));
    MapData data;
    data.bind(*report);
    report->element(QStringLiteral("legendaConforme")).visible = conforme;
    // The rows are replaced after bind(), keeping the field name, so the legend still has a valid
    // pipeline and differs only in having no rows.
    if (empty)
        data.legend2.setData({QStringLiteral("DESCRICAO")}, {});
    report->element(QStringLiteral("assinatura")).visible = signature;
    auto doc = report->produce();

    // The summary starts a page of its own; its title prints once.
    const auto title = itemsOf(*doc, QStringLiteral("lblResumoCamara"));
    QCOMPARE(title.size(), size_t(1));
    QCOMPARE(title[0].page, doc->pageCount() - 1);
    // 102 is the 90 and 12 half carcasses of the two chambers, so the total covers both.
    QCOMPARE(textsOf(*doc, QStringLiteral("somaTotal")), QStringList(QStringLiteral("102")));
    // The memo of the first row wraps; the rules between the cells take the row's height.
    const auto rows = itemsOf(*doc, QStringLiteral("resumoCamara"));
    const auto rules = itemsOf(*doc, QStringLiteral("divisoria"));
    // More than two texts come from the wrapping: a memo line is an item of its own.
    QVERIFY(textsOf(*doc, QStringLiteral("memoStatus")).size() > 2);
    QVERIFY(near(rules[0].item->h, rows[1].item->y - rows[0].item->y));
    QVERIFY(rules[0].item->h > 4.5);

    // Legends one below the other, keeping their gaps; a hidden one gives up its room, an empty
    // one keeps its title's.
    const int rows2 = empty ? 0 : 3;
    const double t1 = itemsOf(*doc, QStringLiteral("tituloLeg1"))[0].item->y;
    const double t3 = itemsOf(*doc, QStringLiteral("tituloLeg3"))[0].item->y;
    QCOMPARE(itemsOf(*doc, QStringLiteral("tituloLeg2")).size(), size_t(conforme ? 1 : 0));
    QCOMPARE(itemsOf(*doc, QStringLiteral("leg2")).size(), size_t(conforme ? rows2 : 0));
    if (conforme) {
        const double t2 = itemsOf(*doc, QStringLiteral("tituloLeg2"))[0].item->y;
        // From one title to the next: 14.3 for the first legend, a gap of 2.7, then 4 down to the
        // second title, less the 2 by which the first title sits below its legend's top. That
        // makes 19 mm.
        QVERIFY(near(t2 - t1, 14.3 + 2.7 + 4 - 2));
        // The middle legend is 8.7 mm plus 4 for each row. With three rows the third title follows
        // 20.8 mm after the second, and with none 8.8 mm.
        QVERIFY(near(t3 - t2, 8.7 + 4 * rows2 + 2.1 + 2 - 4));
    } else {
        // 4.8 is the sum of the gaps 2.7 and 2.1 on either side of the hidden legend: its own
        // height goes, both gaps stay.
        QVERIFY(near(t3 - t1, 14.3 + 4.8 + 2 - 2));
    }
    // The signature block follows the last legend.
    const auto inspector = itemsOf(*doc, QStringLiteral("inspetor"));
    QCOMPARE(inspector.size(), size_t(signature ? 1 : 0));
    if (signature)
        QVERIFY(near(inspector[0].item->y - t3, 14.3 - 2 + 10.2));
}

// A summary without rows prints as laid out, on the page its band starts: its title, its total
// at 0, and its summary band's legends (an empty one with its title) and signature block.
void tst_Fill::emptySubreportPrintsItsBands()
{
    auto report = fixture(QStringLiteral("map"));
    MapData data;
    data.bind(*report);
    // With no rows at all the subreport still has to print its title band and its summary band, so
    // an empty result is not treated as a hidden one.
    data.summary.setData({QStringLiteral("CAMARA"), QStringLiteral("STATUS"), QStringLiteral("TOTAL")}, {});
    data.legend3.setData({QStringLiteral("DESCRICAO")}, {});
    auto doc = report->produce();

    const int last = doc->pageCount() - 1;
    QVERIFY(textsOf(*doc, QStringLiteral("txtSeq"), last).isEmpty());
    QVERIFY(itemsOf(*doc, QStringLiteral("resumoCamara")).empty());
    const auto title = itemsOf(*doc, QStringLiteral("lblResumoCamara"));
    QCOMPARE(title.size(), size_t(1));
    QCOMPARE(title[0].page, last);
    // The summary band right below the title band (8.5).
    const auto total = itemsOf(*doc, QStringLiteral("somaTotal"));
    QCOMPARE(total.size(), size_t(1));
    QCOMPARE(total[0].text, QStringLiteral("0"));
    // Going back 2 mm from the title gives the top of its band; 8.5 mm further down the summary
    // band starts, and the total is 1.1 mm into it. No room is left for a missing row.
    QVERIFY(near(total[0].item->y, title[0].item->y - 2 + 8.5 + 1.1));
    const auto t3 = itemsOf(*doc, QStringLiteral("tituloLeg3"));
    QCOMPARE(t3.size(), size_t(1));
    QVERIFY(itemsOf(*doc, QStringLiteral("leg3")).empty());
    const auto inspector = itemsOf(*doc, QStringLiteral("inspetor"));
    QCOMPARE(inspector.size(), size_t(1));
    QCOMPARE(inspector[0].page, last);
    // The 6.3 here against 14.3 in the test above is the legend without its rows: 8 mm less, with
    // the same 10.2 mm on to the signature block.
    QVERIFY(near(inspector[0].item->y - t3[0].item->y, 6.3 - 2 + 10.2));
}

// A new-page summary band whose one subreport its handler hides: neither band nor page.
void tst_Fill::hiddenSummaryStartsNoPage()
{
    int pages = 0;
    // The order matters: the first pass hides the band outright and records the page count, and
    // the second leaves the band on while its handler hides the subreport, and must reach the same
    // count. The report is loaded anew in each pass because these settings stay on it.
    for (const bool bandHidden : {true, false}) {
        auto report = fixture(QStringLiteral("map"));
        MapData data;
        data.bind(*report);
        report->band(QStringLiteral("resumoBanda")).visible = !bandHidden;
        report->band(QStringLiteral("resumoBanda")).beforePrint = QStringLiteral("resumoBeforePrint");
        report->setHandler(QStringLiteral("resumoBeforePrint"),
                           [&] { report->element(QStringLiteral("resumo")).visible = false; });
        auto doc = report->produce();
        QVERIFY(textsOf(*doc, QStringLiteral("lblResumoCamara")).isEmpty());
        if (bandHidden)
            pages = doc->pageCount();
        else
            QCOMPARE(doc->pageCount(), pages);
    }
}

void tst_Fill::detailLimitPerPage()
{
    auto report = fixture(QStringLiteral("groups"));
    // Five rows would fit one page in this layout, so every break here comes from the limit of
    // two.
    report->band(QStringLiteral("detalhe")).maxPerPage = 2;
    report->group(QStringLiteral("grupo")).newPage = false;
    MemoryPipeline rows({QStringLiteral("G"), QStringLiteral("N"), QStringLiteral("V")}, groupRows({5}));
    report->setPipeline(QStringLiteral("linhas"), &rows);
    auto doc = report->produce();
    QCOMPARE(doc->pageCount(), 3);
    // For the third page the range is 5 to min(5, 6), a single row; without qMin a sixth row would
    // be expected.
    for (int p = 0; p < 3; ++p)
        QCOMPARE(textsOf(*doc, QStringLiteral("txtN"), p), numbers(2 * p + 1, qMin(5, 2 * p + 2)));
}

void tst_Fill::summaryOnNewPage()
{
    auto report = fixture(QStringLiteral("groups"));
    // Two rows leave plenty of room on the first page, so the summary can reach the second only
    // through this flag.
    report->band(QStringLiteral("resumo")).newPage = true;
    MemoryPipeline rows({QStringLiteral("G"), QStringLiteral("N"), QStringLiteral("V")}, groupRows({2}));
    report->setPipeline(QStringLiteral("linhas"), &rows);
    auto doc = report->produce();
    QCOMPARE(doc->pageCount(), 2);
    QCOMPARE(itemsOf(*doc, QStringLiteral("total"))[0].page, 1);
    // The summary starts at the top of the body, the same 20 mm at which a group header starts a
    // page.
    QVERIFY(near(itemsOf(*doc, QStringLiteral("total"))[0].item->y, 20));
    QCOMPARE(textsOf(*doc, QStringLiteral("txtN"), 1), QStringList());
}

void tst_Fill::noDataGivesOneBlankPage()
{
    auto report = fixture(QStringLiteral("groups"));
    MemoryPipeline rows({QStringLiteral("G"), QStringLiteral("N"), QStringLiteral("V")}, {});
    report->setPipeline(QStringLiteral("linhas"), &rows);
    auto doc = report->produce();
    QCOMPARE(doc->pageCount(), 1);
    // The page is wholly empty, without even a page header or footer, yet the document counts as
    // complete and has a page to show.
    QVERIFY(doc->page(0).items.empty());
    QVERIFY(doc->isComplete());
}

// Faults in setting up a report come out as Error from produce() or from the lookup itself, before
// any page is asked for.
void tst_Fill::setUpErrors()
{
    auto report = fixture(QStringLiteral("colour"));
    MemoryPipeline rows({QStringLiteral("STATUS")}, {{QStringLiteral("EX")}});
    // No pipeline yet, then no handler for the name the layout gives.
    QVERIFY_THROWS_EXCEPTION(Error, report->produce());
    report->setPipeline(QStringLiteral("linhas"), &rows);
    try {
        report->produce();
        QFAIL("a handler named by the layout is not bound");
    } catch (const Error &e) {
        // The message has to name the missing handler, so that whoever reads it knows what to
        // bind.
        QVERIFY(e.message().contains(QStringLiteral("detalheBeforePrint")));
    }
    // element() hands back a reference and so cannot answer with null for an unknown name; it
    // throws instead.
    QVERIFY_THROWS_EXCEPTION(Error, report->element(QStringLiteral("naoExiste")));
}

void tst_Fill::handlerErrorLeavesThroughProduce()
{
    auto report = fixture(QStringLiteral("colour"));
    std::vector<QVariantList> list(500, QVariantList{QStringLiteral("EX")});
    MemoryPipeline rows({QStringLiteral("STATUS")}, std::move(list));
    report->setPipeline(QStringLiteral("linhas"), &rows);
    int calls = 0;
    report->setHandler(QStringLiteral("detalheBeforePrint"), [&] {
        if (++calls == 120)
            throw std::runtime_error("ORA-00942: table or view does not exist");
    });
    // The document is created outside produce() so that it can still be examined after the
    // exception.
    auto doc = report->createDocument();
    // The handler's own exception type must arrive unchanged; wrapping it in an Error would fail
    // this line.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, report->produce(*doc));
    // Even after the failure the document is closed off and the report is no longer marked as
    // running, so nothing is left waiting for further pages and a new run can start.
    QVERIFY(doc->isComplete());
    QVERIFY(!report->isProducing());
    // The report can run again afterwards.
    calls = 1000;
    QVERIFY(report->produce()->pageCount() > 1);
}

void tst_Fill::cancelKeepsPagesMade()
{
    auto report = fixture(QStringLiteral("groups"));
    MemoryPipeline rows({QStringLiteral("G"), QStringLiteral("N"), QStringLiteral("V")}, groupRows({40}));
    report->setPipeline(QStringLiteral("linhas"), &rows);
    auto doc = report->createDocument();
    // The callback receives the number of pages made and returns whether to go on: true after the
    // first page, false after the second. produce() then returns false, and the pages made so far
    // stay in the document.
    const bool done = report->produce(*doc, [](int pages) { return pages < 2; });
    QVERIFY(!done);
    QCOMPARE(doc->pageCount(), 2);
    QVERIFY(doc->isCancelled());
    // Forty rows would give more pages than two. The total shown is the number of pages that exist
    // after the cancel, so itemText has to work it out from the finished document and not from
    // what the fill had planned.
    QCOMPARE(doc->itemText(0, *itemsOf(*doc, QStringLiteral("pagina"))[0].item), QStringLiteral("Página 1 de 2"));
}

// Supplies main() and runs the slots above. The include after it brings in the meta-object code
// for a Q_OBJECT class defined in a source file, and has to carry this file's name.
QTEST_MAIN(tst_Fill)
#include "tst_fill.moc"
