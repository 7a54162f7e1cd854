// The screen viewer under the offscreen platform: production with the first page shown at
// once, paging, zoom, scroll bars, search, thumbnails, cancelling and printing.
#include "reporttest.h"

#include "devices/spooler.h"
#include "forms/viewer.h"

#include <QApplication>
#include <QDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace kolva::report;
using namespace kolva::report::test;

namespace {

// Rows of the "groups" fixture: one group, six 10 mm bands a page.
std::vector<QVariantList> manyRows(int count)
{
    std::vector<QVariantList> rows;
    // Rows count from 1, so N doubles as a row number that tests can search for or stop at. The
    // fixed "A" keeps them all in one group.
    for (int i = 1; i <= count; ++i)
        rows.push_back({QStringLiteral("A"), i, 1.0});
    return rows;
}

// Counts pages by running the external pdfinfo tool and reading the number after "Pages:" in its
// output. It returns -1 when that line is missing, for example when the tool or the file is not
// there, so a comparison with a real count fails.
int pdfPages(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {file});
    // The output is read only after the process ends, because reading earlier could return just a
    // part or nothing.
    p.waitForFinished();
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace

// Drives the viewer widget through its public calls against a report of known length. Before each
// test init() builds a fresh report and viewer over the same 98 rows, and most tests then call
// produce() to get the 20 pages they rely on. The tests check page numbers, geometry, painted
// pixels and signals, and some hook a band's beforePrint handler to act in the middle of
// production. The printing tests write into one temporary folder shared by the whole run.
class tst_Viewer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void firstPageShownWhileProducing();
    void paging_data();
    void paging();
    void zoomModes();
    void scrollBars();
    void searchHighlightsHits();
    void thumbnails();
    void blankPageThumbnails();
    void cancelKeepsPagesMade();
    void productionErrorEmptiesViewer();
    void printsToDefaultFile();
    void printFailureIsRaised();
    void printDialogComesFirst();

private:
    // The test owns the report and the viewer receives a plain pointer to it, so the report has to
    // outlive the viewer. Members are destroyed in reverse order, which keeps to that as well.
    std::unique_ptr<Report> m_report;
    MemoryPipeline m_rows;
    std::unique_ptr<Viewer> m_viewer;
    // The folder lasts as long as the test object, not one test, so each printing test uses a path
    // of its own.
    QTemporaryDir m_dir;
};

void tst_Viewer::init()
{
    m_report = fixture(QStringLiteral("groups"));
    // The rows then flow on from page to page without a page break asked for by the group.
    m_report->group(QStringLiteral("grupo")).newPage = false;
    // The 98 rows give the 20 pages that the tests below expect. Another count would change the
    // paging limits, the status texts and the search totals.
    m_rows.setData({QStringLiteral("G"), QStringLiteral("N"), QStringLiteral("V")}, manyRows(98));
    m_report->setPipeline(QStringLiteral("linhas"), &m_rows);
    m_viewer = std::make_unique<Viewer>();
    m_viewer->resize(800, 600);
    m_viewer->setReport(m_report.get());
    m_viewer->show();
    // Sizes, scroll ranges and painted pixels are tested, so each test waits until the window is
    // really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_viewer.get()));
}

void tst_Viewer::cleanup()
{
    // The viewer goes first because it was given a pointer to the report.
    m_viewer.reset();
    m_report.reset();
    QVERIFY(QApplication::topLevelWidgets().isEmpty() || std::none_of(
        QApplication::topLevelWidgets().cbegin(), QApplication::topLevelWidgets().cend(),
        [](QWidget *w) { return w->isVisible(); }));
}

void tst_Viewer::firstPageShownWhileProducing()
{
    QVERIFY(m_viewer->focusPolicy() == Qt::NoFocus);
    QSignalSpy status(m_viewer.get(), &Viewer::statusChanged);
    // The value -1 means page 1 has not been announced yet, so only the first announcement is
    // recorded.
    int pagesWhenShown = -1;
    // Notes how many pages existed when page 1 was first announced. A viewer that waited for the
    // whole report would give 20 here, while showing the page at once gives 1.
    connect(m_viewer.get(), &Viewer::pageChanged, this, [&](int page) {
        if (page == 1 && pagesWhenShown < 0)
            pagesWhenShown = m_viewer->pageCount();
    });
    QVERIFY(m_viewer->produce());
    QCOMPARE(m_viewer->pageCount(), 20);
    QCOMPARE(pagesWhenShown, 1);
    QCOMPARE(m_viewer->currentPage(), 1);
    QCOMPARE(m_viewer->statusText(), QStringLiteral("Página 1 de 20"));
    // At least two texts are expected: a progress text while pages are made and the final
    // position. The number in between is left open.
    QVERIFY(status.count() >= 2);
    QVERIFY(status.first().first().toString().startsWith(QStringLiteral("Gerando página")));
    QCOMPARE(status.last().first().toString(), QStringLiteral("Página 1 de 20"));
    // Produced again: a new document, the same pages.
    QVERIFY(m_viewer->produce());
    QCOMPARE(m_viewer->pageCount(), 20);
}

void tst_Viewer::paging_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("expected");
    // The action goto:N carries its page number after the colon, and the other actions are plain
    // words.
    QTest::newRow("go to 3") << QStringLiteral("goto:3") << 1 << 3;
    // A target outside the document is brought to the nearest end: 999 becomes 20, and -4 in the
    // next row becomes 1.
    QTest::newRow("go past the end") << QStringLiteral("goto:999") << 1 << 20;
    QTest::newRow("go before the start") << QStringLiteral("goto:-4") << 5 << 1;
    QTest::newRow("next") << QStringLiteral("next") << 4 << 5;
    QTest::newRow("next on the last") << QStringLiteral("next") << 20 << 20;
    QTest::newRow("prior") << QStringLiteral("prior") << 4 << 3;
    QTest::newRow("prior on the first") << QStringLiteral("prior") << 1 << 1;
    QTest::newRow("first") << QStringLiteral("first") << 7 << 1;
    QTest::newRow("last") << QStringLiteral("last") << 7 << 20;
}

void tst_Viewer::paging()
{
    QFETCH(QString, action);
    QFETCH(int, from);
    QFETCH(int, expected);
    QVERIFY(m_viewer->produce());
    // The starting page is set before the spy exists, so this move is not counted among the
    // changes.
    m_viewer->gotoPage(from);
    QSignalSpy changed(m_viewer.get(), &Viewer::pageChanged);
    // The prefix is five characters long, so mid(5) leaves the number with its sign, as in "-4".
    if (action.startsWith(QStringLiteral("goto:")))
        m_viewer->gotoPage(action.mid(5).toInt());
    else if (action == QLatin1String("next"))
        m_viewer->nextPage();
    else if (action == QLatin1String("prior"))
        m_viewer->priorPage();
    else if (action == QLatin1String("first"))
        m_viewer->firstPage();
    else
        m_viewer->lastPage();
    QCOMPARE(m_viewer->currentPage(), expected);
    QCOMPARE(m_viewer->statusText(), QStringLiteral("Página %1 de 20").arg(expected));
    // The signal reports real changes only. Going on from page 20 stays there and gives none,
    // while a jump from 1 to 3 gives exactly one and not one per page passed.
    QCOMPARE(changed.count(), from == expected ? 0 : 1);
}

void tst_Viewer::zoomModes()
{
    QVERIFY(m_viewer->produce());
    QCOMPARE(m_viewer->zoomMode(), Viewer::ZoomMode::PageWidth);
    // The 60 pixels are the margins on both sides together. scrollBars() finds the page's top at
    // 30 when nothing is scrolled.
    QCOMPARE(m_viewer->pageRect().width(), m_viewer->clientWidth() - 60);

    m_viewer->setZoomMode(Viewer::ZoomMode::WholePage);
    // Only one direction can fill the window exactly without distorting the page, so both are
    // checked as upper limits.
    QVERIFY(m_viewer->pageRect().height() <= m_viewer->clientHeight() - 60);
    QVERIFY(m_viewer->pageRect().width() <= m_viewer->clientWidth() - 60);
    QCOMPARE(m_viewer->verticalScrollBar()->maximum(), 0);

    // Setting a percentage also leaves the fitting mode, with no separate call to setZoomMode().
    m_viewer->setZoomPercent(100);
    QCOMPARE(m_viewer->zoomMode(), Viewer::ZoomMode::Percentage);
    QCOMPARE(m_viewer->zoomPercent(), 100);
    // 100 mm at the screen's own resolution.
    QCOMPARE(m_viewer->pageRect().width(), qRound(100 / 25.4 * m_viewer->logicalDpiX()));
    m_viewer->setZoomPercent(50);
    QCOMPARE(m_viewer->pageRect().width(), qRound(50 / 25.4 * m_viewer->logicalDpiX()));
}

void tst_Viewer::scrollBars()
{
    QVERIFY(m_viewer->produce());
    // The zoom must make the page larger than the window, otherwise there would be nothing to
    // scroll and the limits below would all be zero.
    m_viewer->setZoomPercent(400);
    QVERIFY(m_viewer->verticalRange() > m_viewer->clientHeight());
    QVERIFY(m_viewer->scrollStep() > 0);
    // The range is the full height of the content, so the furthest position is that height less
    // the part in view.
    const int bottom = m_viewer->verticalRange() - m_viewer->clientHeight();
    // Positions beyond either end are held at the limit: 500 too far stops at the bottom, and -10
    // stops at 0.
    m_viewer->setVerticalPosition(bottom + 500);
    QCOMPARE(m_viewer->verticalPosition(), bottom);
    m_viewer->setVerticalPosition(-10);
    QCOMPARE(m_viewer->verticalPosition(), 0);
    m_viewer->setVerticalPosition(3 * m_viewer->scrollStep());
    QCOMPARE(m_viewer->verticalPosition(), 3 * m_viewer->scrollStep());
    // Scrolling moves the page up by the same number of pixels, starting from its 30 pixel margin.
    QCOMPARE(m_viewer->pageRect().top(), 30 - 3 * m_viewer->scrollStep());
    const int right = m_viewer->horizontalRange() - m_viewer->clientWidth();
    m_viewer->setHorizontalPosition(right + 1);
    QCOMPARE(m_viewer->horizontalPosition(), right);
}

void tst_Viewer::searchHighlightsHits()
{
    QVERIFY(m_viewer->produce());
    // Row 37 is on page 8 (five rows on the first page, then six a page... after the header).
    QCOMPARE(m_viewer->find(QStringLiteral("37")), 1);
    const Viewer::Hit hit = m_viewer->hits().front();
    // A hit counts pages from 0 while currentPage() counts them from 1.
    QCOMPARE(m_viewer->currentPage(), hit.page + 1);
    QCOMPARE(m_viewer->document()->itemText(hit.page, m_viewer->document()->page(hit.page).items[size_t(hit.item)]),
             QStringLiteral("37"));
    // The hit is painted over the page.
    const QImage shot = m_viewer->viewport()->grab().toImage();
    const PageItem &item = m_viewer->document()->page(hit.page).items[size_t(hit.item)];
    const double s = m_viewer->pixelsPerMm();
    // Takes a point 0.5 mm right and 1 mm down from the item's top left corner. Millimetres are
    // scaled to pixels and then moved by the page's place in the viewport, so the test follows any
    // zoom or scroll.
    const QPoint centre(m_viewer->pageRect().left() + qRound((item.x + 0.5) * s),
                        m_viewer->pageRect().top() + qRound((item.y + 1.0) * s));
    const QColor pixel = shot.pixelColor(centre);
    // Much red with little blue means a yellowish tint. White paper would fail on blue and black
    // text would fail on red.
    QVERIFY2(pixel.red() > 200 && pixel.blue() < 160, qPrintable(pixel.name()));

    // Every hit in order across pages; the next one wraps round.
    QCOMPARE(m_viewer->find(QStringLiteral("página 1")), 11); // "Página 1 de 20", "Página 10..19 de 20"
    m_viewer->firstPage();
    // The space after the number shuts out 10 to 19 and leaves a single hit, so findNext() has to
    // wrap round to index 0.
    QCOMPARE(m_viewer->find(QStringLiteral("Página 1 ")), 1);
    QVERIFY(m_viewer->findNext());
    QCOMPARE(m_viewer->currentHit(), 0);
    QCOMPARE(m_viewer->find(QStringLiteral("não existe")), 0);
    // With no hits there is nothing to wrap to, and findNext() says so by returning false.
    QVERIFY(!m_viewer->findNext());
}

void tst_Viewer::thumbnails()
{
    ThumbnailView thumbs;
    // The view is attached before production, so its list has to follow the pages as the viewer
    // gets them.
    thumbs.setViewer(m_viewer.get());
    thumbs.resize(200, 600);
    thumbs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&thumbs));
    QVERIFY(m_viewer->produce());
    QCOMPARE(thumbs.model()->rowCount(), 20);
    // The page on screen is marked from the start.
    QCOMPARE(thumbs.currentIndex().row(), 0);
    QVERIFY(thumbs.selectionModel()->isSelected(thumbs.currentIndex()));
    const QVariant icon = thumbs.model()->data(thumbs.model()->index(2, 0), Qt::DecorationRole);
    QVERIFY(!icon.value<QPixmap>().isNull());
    // Row 2 is page 3, as rows count from 0. The click tests the way from list to viewer, and
    // gotoPage(5) below tests the way back, marking row 4.
    QTest::mouseClick(thumbs.viewport(), Qt::LeftButton, {}, thumbs.visualRect(thumbs.model()->index(2, 0)).center());
    QCOMPARE(m_viewer->currentPage(), 3);
    m_viewer->gotoPage(5);
    QCOMPARE(thumbs.currentIndex().row(), 4);
}

void tst_Viewer::blankPageThumbnails()
{
    // A page with nothing on it is still a white sheet with its edge.
    auto document = std::make_shared<Document>(297, 210);
    document->appendPage(Page{});
    document->appendPage(Page{});
    document->finish(false);
    ThumbnailView thumbs;
    thumbs.setViewer(m_viewer.get());
    thumbs.resize(200, 400);
    thumbs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&thumbs));
    // The viewer can also show a finished document directly, without producing one from its
    // report.
    m_viewer->setDocument(document);
    QCOMPARE(thumbs.currentIndex().row(), 0);
    const QImage page = thumbs.model()->data(thumbs.model()->index(1, 0), Qt::DecorationRole).value<QPixmap>().toImage();
    QVERIFY(!page.isNull());
    // Points on the left, right and bottom borders must be dark enough to count as an edge line,
    // while the centre below must be pure white.
    for (const QPoint edge : {QPoint(0, 0), QPoint(page.width() - 1, page.height() / 2), QPoint(page.width() / 2, page.height() - 1)})
        QVERIFY2(qGray(page.pixel(edge)) < 160, qPrintable(QColor(page.pixel(edge)).name()));
    QCOMPARE(page.pixel(page.width() / 2, page.height() / 2), qRgb(255, 255, 255));
    // When the variable names a folder, a picture of the list is saved there for looking at. It
    // has no effect on the result.
    if (const QString folder = qEnvironmentVariable("KOLVA_CAPTURAS"); !folder.isEmpty())
        thumbs.grab().save(folder + QStringLiteral("/miniaturas-em-branco.png"));
}

void tst_Viewer::cancelKeepsPagesMade()
{
    m_report->band(QStringLiteral("detalhe")).beforePrint = QStringLiteral("detalheBeforePrint");
    m_report->setHandler(QStringLiteral("detalheBeforePrint"), [this] {
        // The zero timer does not cancel inside the handler but waits for the event loop. The test
        // therefore passes only if production lets events run between bands or pages.
        if (m_rows.value(QStringLiteral("N")).toInt() == 30)
            QTimer::singleShot(0, m_viewer.get(), &Viewer::cancel);
    });
    // Cancelled from the event loop, as the window's Esc would.
    QVERIFY(!m_viewer->produce());
    // The exact page is left open, because a few more bands may be made before the cancel is
    // delivered. The document must still stop short of the full 20.
    QVERIFY(m_viewer->pageCount() >= 5);
    QVERIFY(m_viewer->pageCount() < 20);
    QVERIFY(!m_viewer->isProducing());
    QVERIFY(m_viewer->document()->isCancelled());
}

void tst_Viewer::productionErrorEmptiesViewer()
{
    m_report->band(QStringLiteral("detalhe")).beforePrint = QStringLiteral("detalheBeforePrint");
    m_report->setHandler(QStringLiteral("detalheBeforePrint"), [this] {
        // By row 50 several pages exist already. An error discards them, unlike cancelling, which
        // keeps them.
        if (m_rows.value(QStringLiteral("N")).toInt() == 50)
            throw Error(QStringLiteral("falha"));
    });
    QVERIFY_THROWS_EXCEPTION(Error, m_viewer->produce());
    QCOMPARE(m_viewer->pageCount(), 0);
    QCOMPARE(m_viewer->statusText(), QString());
    // The producing state must end on the error path too, not just after a normal finish.
    QVERIFY(!m_viewer->isProducing());
}

void tst_Viewer::printsToDefaultFile()
{
    // No printer installed (no spooler answers this test) and no dialog: the default file.
    QVERIFY(m_viewer->produce());
    const QString file = m_dir.filePath(QStringLiteral("Report.pdf"));
    // Without this print() would open a modal dialog, and the test has nobody to answer it.
    m_report->setShowPrintDialog(false);
    m_report->setDefaultPrintFile(file);
    QVERIFY(m_viewer->print());
    QCOMPARE(pdfPages(file), 20);
}

void tst_Viewer::printFailureIsRaised()
{
    QVERIFY(m_viewer->produce());
    m_report->setShowPrintDialog(false);
    // The folder sem-pasta is never created, so the file cannot be opened for writing.
    const QString file = m_dir.filePath(QStringLiteral("sem-pasta/Report.pdf"));
    m_report->setDefaultPrintFile(file);
    try {
        m_viewer->print();
        QFAIL("a print that could not be written must raise");
    } catch (const PrintError &error) {
        // Portuguese, with the system's reason.
        QCOMPARE(error.message(),
                 QStringLiteral("Não foi possível gravar o arquivo \"%1\" (No such file or directory).").arg(file));
    }
}

void tst_Viewer::printDialogComesFirst()
{
    QVERIFY(m_viewer->produce());
    const QString file = m_dir.filePath(QStringLiteral("dialogo.pdf"));
    m_report->setShowPrintDialog(true);
    m_report->setDefaultPrintFile(file);
    bool seen = false;
    // The timer must be set before print(), which does not return while its modal dialog is open.
    // The dialog's own event loop then fires it after 200 ms, and the dialog is rejected from
    // there.
    QTimer::singleShot(200, this, [&] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            seen = true;
            dialog->reject();
        }
    });
    QVERIFY(!m_viewer->print());
    // A false result alone could also come from a print that never asked. This proves that the
    // dialog was open and that rejecting it ended the print.
    QVERIFY(seen);
    // The file name is used by no other test, so its absence shows that nothing was written before
    // the dialog was answered.
    QVERIFY(!QFile::exists(file));
}

QTEST_MAIN(tst_Viewer)
#include "tst_viewer.moc"
