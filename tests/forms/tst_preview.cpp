/*
 * Tests the print preview window: producing a report, moving between pages, zooming, searching,
 * printing, archives, thumbnails and cancelling. Execute blocks until the window closes, so a test
 * first schedules its checks with runPreview or whenReady and then lets Execute run them from
 * inside the window's event loop. When the checks are done the window is closed and control comes
 * back to the test. MapaTeste supplies a report whose detail handler counts its calls, which shows
 * how often, and how far, the report was produced.
 */
#include <forms/numedit.h>
#include <forms/preview7.h>
#include <forms/printform7.h>

#include "formtest.h"

#include <impressao.h>

#include <kolva/kolva.h>
#include <report/archive.h>
#include <report/pdfwriter.h>
#include <report/layoutloader.h>
#include <report/pipeline.h>
#include <report/report.h>
#include <forms/viewer.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QInputDialog>
#include <QLabel>
#include <QListView>
#include <QPrintDialog>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>

using namespace kolva::forms;
using namespace kolva::forms::test;
using namespace kolva::report;
using namespace Qt::StringLiterals;

namespace {

// A chamber map of `rows` half carcasses from the engine, some thirty a page, sixty a chamber.
// The detail handler counts its calls and runs whatever the test adds.
struct MapaTeste {
    explicit MapaTeste(int rows)
        : report(std::make_unique<Report>(loadLayout(u":/layouts/mapa.xml"_s)))
    {
        meias.setData({u"CAMARA"_s, u"LOTE"_s, u"SEQUENCIA"_s, u"LADO"_s, u"SISBOV"_s, u"DESTINOS"_s},
                      {});
        for (int i = 0; i < rows; ++i) {
            // Row 150, for example, is chamber 3, lot 0415, sequence 76, side A. Ten rows share a
            // lot and two share a sequence, and every seventh row has the short list of
            // destinations.
            meias.append({1 + i / 60, u"%1"_s.arg(400 + i / 10, 4, 10, QChar(u'0')), i / 2 + 1,
                          i % 2 ? u"B"_s : u"A"_s, u"1053500%1"_s.arg(12345000 + i * 7),
                          i % 7 ? u"UE, Lista Trace, Hilton"_s : u"Lista Trace"_s});
        }
        report->setPipeline(u"meias"_s, &meias);
        report->setHandler(u"detalheBeforePrint"_s, [this] {
            // Counted before the test's own hook runs, so inside onDetail the count is the number
            // of the current detail, starting at 1. It isn't reset between productions.
            ++calls;
            if (onDetail)
                onDetail();
        });
    }

    MemoryPipeline meias;
    std::unique_ptr<Report> report;
    int calls = 0;
    std::function<void()> onDetail;
};

// Polls until `ready`, then runs `body` and closes the window (also when waiting fails).
void whenReady(TCF_Preview7 &preview, std::function<bool()> ready, std::function<void()> body)
{
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    // The function holds a shared pointer to itself so that it can schedule itself again. That is
    // a reference cycle, which clearing the function at the end breaks.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [&preview, ready, body, clock, poll] {
        if (!ready()) {
            // Tries again every 20 ms for up to 20 seconds. After that the test is marked as
            // failed and the window closed, so that it doesn't hang in Execute.
            if (clock->elapsed() < 20000) {
                // The preview is the timer's context, so a pending poll is dropped if the window
                // is destroyed.
                QTimer::singleShot(20, &preview, *poll);
                return;
            }
            QTest::qFail("the preview did not become ready", __FILE__, __LINE__);
        } else {
            body();
        }
        if (preview.isVisible())
            preview.close();
        *poll = nullptr;
    };
    QTimer::singleShot(0, &preview, *poll);
}

// Shows the report in the preview and runs `body` once it has been produced.
void runPreview(TCF_Preview7 &preview, Report *report, std::function<void()> body)
{
    whenReady(
        preview,
        [&preview] {
            return preview.isVisible() && preview.executed() && !preview.ppViewer1->isProducing()
                && QApplication::focusWidget() == preview.NumEdit1;
        },
        std::move(body));
    preview.Execute(report);
}

// Reads the page count from the output of pdfinfo, from a line such as "Pages: 12". Returns -1,
// which matches no real page count, if the program doesn't start, takes over 20 seconds or prints
// no such line.
int pdfPages(const QString &file)
{
    QProcess info;
    info.start(u"pdfinfo"_s, {file});
    if (!info.waitForFinished(20000))
        return -1;
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    for (const QString &line : out.split(u'\n'))
        if (line.startsWith(u"Pages:"_s))
            return line.mid(6).trimmed().toInt();
    return -1;
}

} // namespace

class tst_Preview : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void opens();
    void producedOncePerShowing();
    void pageField_data();
    void pageField();
    void pageTextNotWhole();
    void pageButtons();
    void pagingKeys_data();
    void pagingKeys();
    void arrowsScrollSideways();
    void zoomItems_data();
    void zoomItems();
    void menuShortcuts();
    void printsAgainToPdf();
    void productionErrorRetriedOnNextFocus();
    void cancelWhileProducing_data();
    void cancelWhileProducing();
    void findAcrossPages();
    void printsToAnArchive();
    void opensAnArchive();
    void archiveThatCannotBeRead();
    void thumbnails();
    void previewFromFrame();

private:
    QStringList m_baseline;
};

void tst_Preview::initTestCase()
{
    m_baseline = liveWindows();
}

void tst_Preview::cleanup()
{
    QCOMPARE(liveWindows(), m_baseline);
    // The global names the open preview and must be null again once that preview is gone.
    QVERIFY(!CF_Preview7);
}

void tst_Preview::opens()
{
    MapaTeste mapa(300);
    TCF_Preview7 preview;
    QVERIFY(mapa.report->defaultPrintFile().isEmpty());
    runPreview(preview, mapa.report.get(), [&] {
        capture(&preview, u"preview-page-width"_s);
        QCOMPARE(preview.windowTitle(), u"Visualização"_s);
        QVERIFY(preview.windowState() & Qt::WindowMaximized);
        QCOMPARE(CF_Preview7, &preview);
        QCOMPARE(preview.NumEdit1->text(), u"1"_s);
        QCOMPARE(preview.ppViewer1->currentPage(), 1);
        QVERIFY(preview.ppViewer1->pageCount() >= 8);
        QCOMPARE(preview.L_Status->text(), preview.ppViewer1->statusText());
        QCOMPARE(preview.L_Status->text(), u"Página 1 de %1"_s.arg(preview.ppViewer1->pageCount()));
        QCOMPARE(preview.AdrockComboBox1->currentText(), u"Largura da Página"_s);
        QCOMPARE(preview.ppViewer1->zoomMode(), Viewer::ZoomMode::PageWidth);
        QVERIFY(!preview.showThumbnails());
        // One call for each row: showing the report has produced it exactly once.
        QCOMPARE(mapa.calls, 300);
    });
    // The print dialog offers Report.pdf in the user's documents.
    QCOMPARE(mapa.report->defaultPrintFile(), defaultPdfFile());
    QVERIFY(defaultPdfFile().endsWith(u"/Report.pdf"_s));
}

void tst_Preview::producedOncePerShowing()
{
    MapaTeste mapa(40);
    TCF_Preview7 preview;
    runPreview(preview, mapa.report.get(), [&] {
        // Leaving the page field and coming back does not produce it again.
        press(Qt::Key_Z, Qt::ControlModifier);
        press(Qt::Key_G, Qt::ControlModifier);
        QVERIFY(preview.NumEdit1->hasFocus());
    });
    QCOMPARE(mapa.calls, 40);
    // The same window object is shown a second time, and this does produce the report again: 40 +
    // 40 = 80 calls.
    runPreview(preview, mapa.report.get(), [] {});
    QCOMPARE(mapa.calls, 80);
}

void tst_Preview::pageField_data()
{
    QTest::addColumn<QString>("typed");
    // The number of pages isn't fixed in the table but read from the viewer when the test runs.
    QTest::addColumn<int>("page"); // -1: the last page
    QTest::newRow("third") << u"3"_s << 3;
    QTest::newRow("beyond the end") << u"99"_s << -1;
    QTest::newRow("zero") << u"0"_s << 1;
}

// Types a page number over the one in the field and presses Return. A number outside the report is
// brought to the nearest page, 99 to the last and 0 to the first, and the field is rewritten to
// show where the viewer really went.
void tst_Preview::pageField()
{
    QFETCH(QString, typed);
    QFETCH(int, page);
    MapaTeste mapa(300);
    TCF_Preview7 preview;
    runPreview(preview, mapa.report.get(), [&] {
        const int expected = page < 0 ? preview.ppViewer1->pageCount() : page;
        type(typed);
        press(Qt::Key_Return);
        QCOMPARE(preview.ppViewer1->currentPage(), expected);
        QVERIFY(preview.NumEdit1->hasFocus());
        QCOMPARE(preview.NumEdit1->value(), double(expected));
    });
}

void tst_Preview::pageTextNotWhole()
{
    MapaTeste mapa(300);
    TCF_Preview7 preview;
    QString shown;
    runPreview(preview, mapa.report.get(), [&] {
        press(Qt::Key_End, Qt::ShiftModifier);
        // Puts the fraction in directly, without going through the field's key rules.
        preview.NumEdit1->setText(u"2,5"_s);
        // Armed before Return, because the message box blocks until it is answered.
        whenModal([&](QWidget *box) { shown = answerMessageBox(box); }, "QMessageBox");
        press(Qt::Key_Return);
        QCOMPARE(shown, u"'2,5' não é um valor inteiro válido."_s);
        QCOMPARE(preview.ppViewer1->currentPage(), 1);
        QVERIFY(preview.isVisible());
    });
}

void tst_Preview::pageButtons()
{
    MapaTeste mapa(300);
    TCF_Preview7 preview;
    runPreview(preview, mapa.report.get(), [&] {
        const int last = preview.ppViewer1->pageCount();
        // The order matters, since the expected page depends on the click before: next from 1
        // gives 2, then last, then previous from the last, then first.
        const QList<QPair<QToolButton *, int>> clicks{{preview.SpeedButton5, 2},
                                                      {preview.SpeedButton6, last},
                                                      {preview.SpeedButton4, last - 1},
                                                      {preview.SpeedButton3, 1}};
        for (const auto &[button, page] : clicks) {
            QTest::mouseClick(button, Qt::LeftButton);
            QCOMPARE(preview.ppViewer1->currentPage(), page);
            QCOMPARE(preview.NumEdit1->value(), double(page));
            QVERIFY(preview.NumEdit1->hasFocus());
        }
    });
}

void tst_Preview::pagingKeys_data()
{
    QTest::addColumn<int>("startPage");
    QTest::addColumn<QString>("startAt"); // top or bottom
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("page"); // -1: the last page
    // Names looked up in the positions table of the test, where the real pixels are known.
    QTest::addColumn<QString>("at");  // top, bottom, step, 10step, bottom-step, bottom-10step

    const int none = Qt::NoModifier;
    const int ctrl = Qt::ControlModifier;
    // PageDown and PageUp scroll by ten steps inside a page. They change the page only from its
    // edge, arriving at the side nearest to where the reader came from: the top going down, the
    // bottom going up.
    QTest::newRow("PageDown at the bottom") << 2 << u"bottom"_s << int(Qt::Key_PageDown) << none << 3 << u"top"_s;
    QTest::newRow("PageUp at the top") << 3 << u"top"_s << int(Qt::Key_PageUp) << none << 2 << u"bottom"_s;
    QTest::newRow("PageDown inside") << 2 << u"top"_s << int(Qt::Key_PageDown) << none << 2 << u"10step"_s;
    QTest::newRow("PageUp inside") << 2 << u"bottom"_s << int(Qt::Key_PageUp) << none << 2 << u"bottom-10step"_s;
    QTest::newRow("Ctrl+End") << 1 << u"top"_s << int(Qt::Key_End) << ctrl << -1 << u"top"_s;
    QTest::newRow("End") << 2 << u"top"_s << int(Qt::Key_End) << none << 2 << u"bottom"_s;
    // Shift turns Ctrl+End back into a move within the page, unlike plain Ctrl+End, which goes to
    // the last page.
    QTest::newRow("Ctrl+Shift+End") << 2 << u"top"_s << int(Qt::Key_End) << int(Qt::ControlModifier | Qt::ShiftModifier) << 2 << u"bottom"_s;
    QTest::newRow("Ctrl+Home") << 3 << u"top"_s << int(Qt::Key_Home) << ctrl << 1 << u"top"_s;
    QTest::newRow("Home") << 2 << u"bottom"_s << int(Qt::Key_Home) << none << 2 << u"top"_s;
    QTest::newRow("Down") << 2 << u"top"_s << int(Qt::Key_Down) << none << 2 << u"step"_s;
    QTest::newRow("Up") << 2 << u"bottom"_s << int(Qt::Key_Up) << none << 2 << u"bottom-step"_s;
}

void tst_Preview::pagingKeys()
{
    QFETCH(int, startPage);
    QFETCH(QString, startAt);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, page);
    QFETCH(QString, at);
    MapaTeste mapa(300);
    TCF_Preview7 preview;
    runPreview(preview, mapa.report.get(), [&] {
        Viewer *viewer = preview.ppViewer1;
        // A page taller than the viewer, so that there is somewhere to scroll.
        viewer->setZoomPercent(150);
        // The furthest the page can scroll: its full height less the part in view.
        const int bottom = viewer->verticalRange() - viewer->clientHeight();
        const int step = viewer->scrollStep();
        // Keeps the expected positions apart. If ten steps reached the bottom, the result would be
        // clamped and "10step" would look like "bottom".
        QVERIFY2(bottom > 10 * step, qPrintable(QString::number(bottom)));
        viewer->gotoPage(startPage);
        // Set after gotoPage, as a change of page can move the vertical position too.
        viewer->setVerticalPosition(startAt == u"top"_s ? 0 : bottom);

        press(Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        const QHash<QString, int> positions{{u"top"_s, 0},
                                            {u"bottom"_s, bottom},
                                            {u"step"_s, step},
                                            {u"10step"_s, 10 * step},
                                            {u"bottom-step"_s, bottom - step},
                                            {u"bottom-10step"_s, bottom - 10 * step}};
        QCOMPARE(viewer->currentPage(), page < 0 ? viewer->pageCount() : page);
        // A name missing from the table would read as 0, the same as "top", so new rows must use
        // the names listed there.
        QCOMPARE(viewer->verticalPosition(), positions.value(at));
        QCOMPARE(preview.NumEdit1->value(), double(viewer->currentPage()));
        QVERIFY(preview.NumEdit1->hasFocus());
    });
}

void tst_Preview::arrowsScrollSideways()
{
    MapaTeste mapa(40);
    TCF_Preview7 preview;
    runPreview(preview, mapa.report.get(), [&] {
        Viewer *viewer = preview.ppViewer1;
        viewer->setZoomPercent(150);
        // Without something to scroll sideways, the positions below would stay at 0.
        QVERIFY(viewer->horizontalRange() > viewer->clientWidth());
        const int step = viewer->scrollStep();
        press(Qt::Key_Right);
        press(Qt::Key_Right);
        QCOMPARE(viewer->horizontalPosition(), 2 * step);
        press(Qt::Key_Left);
        QCOMPARE(viewer->horizontalPosition(), step);
        // Clamped to the range.
        press(Qt::Key_Left);
        press(Qt::Key_Left);
        QCOMPARE(viewer->horizontalPosition(), 0);
    });
}

void tst_Preview::zoomItems_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("percent"); // -1: whatever fits
    const int width = int(Viewer::ZoomMode::PageWidth);
    const int whole = int(Viewer::ZoomMode::WholePage);
    const int percentage = int(Viewer::ZoomMode::Percentage);
    // The row's name is also the label expected in the list, so it must match the item's text
    // exactly.
    QTest::newRow("Largura da Página") << 0 << width << -1;
    QTest::newRow("Página Inteira") << 1 << whole << -1;
    QTest::newRow("Tamanho Normal") << 2 << percentage << 100;
    QTest::newRow("10%") << 3 << percentage << 10;
    QTest::newRow("25%") << 4 << percentage << 25;
    QTest::newRow("50%") << 5 << percentage << 50;
    QTest::newRow("75%") << 6 << percentage << 75;
    QTest::newRow("100%") << 7 << percentage << 100;
    QTest::newRow("150%") << 8 << percentage << 150;
}

void tst_Preview::zoomItems()
{
    QFETCH(int, item);
    QFETCH(int, mode);
    QFETCH(int, percent);
    MapaTeste mapa(40);
    TCF_Preview7 preview;
    runPreview(preview, mapa.report.get(), [&] {
        QComboBox *zoom = preview.AdrockComboBox1;
        QStringList items;
        for (int i = 0; i < zoom->count(); ++i)
            items << zoom->itemText(i);
        QCOMPARE(items, TCF_Preview7::zoomItems());
        QCOMPARE(zoom->itemText(item), QString::fromUtf8(QTest::currentDataTag()));
        // Starts from a zoom other than the one about to be chosen: 150, or 75 for the item that
        // is itself 150%. A choice that did nothing would then be noticed.
        preview.ppViewer1->setZoomPercent(item == 8 ? 75 : 150);

        // Chosen with the mouse from the open list.
        zoom->showPopup();
        QAbstractItemView *list = zoom->view();
        // The list opens and closes with the event loop's help, so both states are waited for and
        // not checked at once.
        QTRY_VERIFY(list->isVisible());
        const QRect cell = list->visualRect(list->model()->index(item, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        QTRY_VERIFY(!list->isVisible());

        QCOMPARE(int(preview.ppViewer1->zoomMode()), mode);
        if (percent > 0)
            QCOMPARE(preview.ppViewer1->zoomPercent(), percent);
        QVERIFY(preview.NumEdit1->hasFocus());
        if (item == 0)
            capture(&preview, u"preview-zoom-page-width"_s);
        if (item == 1)
            capture(&preview, u"preview-zoom-whole-page"_s);
    });
}

void tst_Preview::menuShortcuts()
{
    MapaTeste mapa(40);
    TCF_Preview7 preview;
    bool closedByEsc = false;
    runPreview(preview, mapa.report.get(), [&] {
        press(Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(preview.AdrockComboBox1->hasFocus());
        press(Qt::Key_G, Qt::ControlModifier);
        QVERIFY(preview.NumEdit1->hasFocus());
        // Ctrl+Z is the menu's, not the field's undo.
        press(Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(preview.AdrockComboBox1->hasFocus());
        press(Qt::Key_Escape);
        // Read straight after the key, inside the body. Later it would prove nothing, because
        // whenReady closes a window that is still visible.
        closedByEsc = !preview.isVisible();
    });
    QVERIFY(closedByEsc);
}

void tst_Preview::printsAgainToPdf()
{
    QTemporaryDir folder;
    const QString file = folder.filePath(u"mapa.pdf"_s);
    MapaTeste mapa(300);
    mapa.report->setDefaultPrintFile(file);
    TCF_Preview7 preview;
    int pages = 0;
    QString dialogClass;
    runPreview(preview, mapa.report.get(), [&] {
        // Kept for later: the PDF is counted after the preview has closed and must have as many
        // pages as were shown.
        pages = preview.ppViewer1->pageCount();
        // Another kind of dialog is closed instead of accepted, so the test goes on and fails on
        // the class name.
        whenModal([&](QWidget *dialog) {
            dialogClass = QString::fromLatin1(dialog->metaObject()->className());
            if (auto *print = qobject_cast<QPrintDialog *>(dialog)) {
                kolva::test::escolheArquivo(print); // the file output, offering the report's file
                print->accept();
            }
            else
                dialog->close();
        }, "QPrintDialog");
        press(Qt::Key_P, Qt::ControlModifier);
    });
    QCOMPARE(dialogClass, u"QPrintDialog"_s);
    QVERIFY(QFileInfo::exists(file));
    QCOMPARE(pdfPages(file), pages);
    if (!qEnvironmentVariableIsEmpty("KOLVA_CAPTURAS"))
        QFile::copy(file, QDir(qEnvironmentVariable("KOLVA_CAPTURAS")).filePath(u"preview-print.pdf"_s));
    // Produced again for the printer: the handlers ran a second time.
    QCOMPARE(mapa.calls, 600);
}

// Production fails at the 50th detail, and the preview must survive it. The test uses whenReady
// directly, since the condition in runPreview waits for a finished production that doesn't come
// here.
void tst_Preview::productionErrorRetriedOnNextFocus()
{
    MapaTeste mapa(100);
    bool fail = true;
    mapa.onDetail = [&] {
        if (fail && mapa.calls == 50)
            throw kolva::Erro("ORA-01013: o usuário solicitou o cancelamento da operação atual");
    };
    TCF_Preview7 preview;
    QString shown;
    whenModal([&](QWidget *box) { shown = answerMessageBox(box); }, "QMessageBox");
    whenReady(
        preview,
        [&] {
            // Back in the preview's own event loop, the error box gone.
            return !shown.isEmpty() && QApplication::activeModalWidget() == &preview
                && QThread::currentThread()->loopLevel() == 1;
        },
        [&] {
            QVERIFY(backTo(&preview));
            QCOMPARE(shown, u"ORA-01013: o usuário solicitou o cancelamento da operação atual"_s);
            QVERIFY(preview.isVisible());
            QVERIFY(!preview.executed());
            // Must come before the focus changes, which start the second production.
            fail = false;
            // The next time the page field takes the focus, the report is produced.
            press(Qt::Key_Z, Qt::ControlModifier);
            press(Qt::Key_G, Qt::ControlModifier);
            QTRY_VERIFY(preview.executed());
            QVERIFY(preview.ppViewer1->pageCount() > 0);
            QCOMPARE(preview.L_Status->text(), u"Página 1 de %1"_s.arg(preview.ppViewer1->pageCount()));
        });
    preview.Execute(mapa.report.get());
    // 50 details up to the failure and 100 in the full production after it.
    QCOMPARE(mapa.calls, 150);
}

void tst_Preview::cancelWhileProducing_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("Esc") << true;
    QTest::newRow("Sair") << false;
}

// Closes the window while pages are still being made, by key or by button, and checks that
// production stops early. At 300 microseconds or more a row, 4000 rows take at least 1.2 seconds,
// which leaves time to step in.
void tst_Preview::cancelWhileProducing()
{
    QFETCH(bool, escape);
    MapaTeste mapa(4000);
    // Slow enough that the window is used while pages are still being made.
    mapa.onDetail = [] { QThread::usleep(300); };
    TCF_Preview7 preview;
    QString statusWhileProducing;
    int pageShown = 0;
    QString fieldShown;
    bool asked = false;
    connect(preview.ppViewer1, &Viewer::pageCountChanged, &preview, [&](int count) {
        // Acts once, when at least three pages exist. The signal goes on coming while pages are
        // added.
        if (count < 3 || asked)
            return;
        asked = true;
        statusWhileProducing = preview.L_Status->text();
        pageShown = preview.ppViewer1->currentPage();
        fieldShown = preview.NumEdit1->text();
        // Left to the event loop, so that the window isn't closed from inside the signal that
        // production is emitting.
        QTimer::singleShot(0, &preview, [&] {
            if (escape)
                press(Qt::Key_Escape);
            else
                QTest::mouseClick(preview.B_Sair, Qt::LeftButton);
        });
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, &preview, &QDialog::close);
    watchdog.start(60000);
    preview.Execute(mapa.report.get());
    // A single-shot timer is inactive once it has fired. Still active means that the key or button
    // closed the window, and not the 60 second limit.
    QVERIFY(watchdog.isActive());

    QVERIFY(asked);
    QVERIFY2(statusWhileProducing.startsWith(u"Gerando página "_s), qPrintable(statusWhileProducing));
    QCOMPARE(pageShown, 1);
    QCOMPARE(fieldShown, u"1"_s);
    QVERIFY(!preview.isVisible());
    QVERIFY(preview.ppViewer1->document()->isCancelled());
    QVERIFY(mapa.calls < 4000);
}

// A report with an archive file offers the archive beside PDF in the print dialog: chosen, the
// dialog's file becomes the archive's, and the pages are saved as the archive.
void tst_Preview::printsToAnArchive()
{
    QTemporaryDir folder;
    const QString pdf = folder.filePath(u"mapa.pdf"_s), archive = folder.filePath(u"ReportArchive.raf"_s);
    MapaTeste mapa(120);
    mapa.report->setDefaultPrintFile(pdf);
    mapa.report->setDefaultArchiveFile(archive);
    TCF_Preview7 preview;
    QString offered;
    bool pdfaOffered = false;
    std::shared_ptr<Document> shown;
    runPreview(preview, mapa.report.get(), [&] {
        // Shared ownership keeps the pages for the comparison at the end, whatever the preview
        // does with its own reference.
        shown = preview.ppViewer1->document();
        whenModal([&](QWidget *dialog) {
            auto *print = qobject_cast<QPrintDialog *>(dialog);
            if (!print) {
                dialog->close();
                return;
            }
            kolva::test::escolheArquivo(print);
            auto *format = print->findChild<QComboBox *>(u"FormatoArquivo"_s);
            pdfaOffered = print->findChild<QCheckBox *>(u"PdfA"_s) != nullptr;
            if (format) {
                QCOMPARE(format->itemText(1), u"Arquivo de relatório (*.raf)"_s);
                format->setCurrentIndex(1);
            }
            // Read after the format has been changed, because that change is what must replace the
            // PDF's name with the archive's.
            offered = print->findChild<QLineEdit *>(u"filename"_s)->text();
            print->accept();
        }, "QPrintDialog");
        press(Qt::Key_P, Qt::ControlModifier);
    });
    QCOMPARE(offered, archive);
    QVERIFY(pdfaOffered);
    // Choosing the archive replaces the PDF: just the one file is written.
    QVERIFY(!QFileInfo::exists(pdf));
    const auto back = loadArchive(archive);
    QCOMPARE(back->pageCount(), shown->pageCount());
    for (int p = 0; p < shown->pageCount(); ++p)
        QCOMPARE(back->page(p).text, shown->page(p).text);
}

// An archive in the preview: its pages shown and searched as produced, never produced
// again, and printed to a PDF that is the fresh production's to the byte.
void tst_Preview::opensAnArchive()
{
    QTemporaryDir folder;
    MapaTeste mapa(300);
    // Produced once outside the preview, as the source of both the archive and the reference PDF.
    // The call count is noted afterwards, so a later production would show up as a difference.
    const auto produced = mapa.report->produce();
    const QString archive = folder.filePath(u"mapa.raf"_s), fresh = folder.filePath(u"fresh.pdf"_s),
                  printed = folder.filePath(u"impresso.pdf"_s);
    writeArchive(*produced, archive);
    QVERIFY(writePdf(*produced, fresh));
    const int calls = mapa.calls;

    TCF_Preview7 preview;
    int pages = 0, hits = 0;
    whenReady(
        preview, [&] { return preview.isVisible() && QApplication::focusWidget() == preview.NumEdit1; },
        [&] {
            pages = preview.ppViewer1->pageCount();
            hits = preview.ppViewer1->find(u"0415"_s);
            // Moves to the last page after a search, so the byte comparison also shows that
            // neither the position nor the hits find their way into the printed file.
            press(Qt::Key_End, Qt::ControlModifier);
            whenModal([&](QWidget *dialog) {
                if (auto *print = qobject_cast<QPrintDialog *>(dialog)) {
                    kolva::test::escolheArquivo(print, printed);
                    print->accept();
                } else {
                    dialog->close();
                }
            }, "QPrintDialog");
            press(Qt::Key_P, Qt::ControlModifier);
        });
    preview.Execute(loadArchive(archive));
    QCOMPARE(pages, produced->pageCount());
    QCOMPARE(hits, 10);
    QCOMPARE(mapa.calls, calls); // nothing produced again
    QFile a(fresh), b(printed);
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    QVERIFY(a.readAll() == b.readAll());
}

void tst_Preview::archiveThatCannotBeRead()
{
    QTemporaryDir folder;
    const QString file = folder.filePath(u"outro.raf"_s);
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The right extension with the wrong content: the refusal has to come from reading the file,
    // not from its name.
    f.write("%PDF-1.4\n");
    f.close();
    QString shown;
    whenModal([&](QWidget *box) { shown = answerMessageBox(box); }, "QMessageBox");
    QVERIFY(!AbreArquivoRelatorio(file));
    QVERIFY2(shown.contains(u"não é um arquivo de relatório"_s), qPrintable(shown));
}

void tst_Preview::findAcrossPages()
{
    MapaTeste mapa(300);
    TCF_Preview7 preview;
    runPreview(preview, mapa.report.get(), [&] {
        Viewer *viewer = preview.ppViewer1;
        viewer->gotoPage(2);
        // Lot 0415 is on rows 150 to 159.
        whenModal([](QWidget *dialog) {
            auto *ask = qobject_cast<QInputDialog *>(dialog);
            QVERIFY(ask);
            ask->setTextValue(u"0415"_s);
            ask->accept();
        }, "QInputDialog");
        press(Qt::Key_F, Qt::ControlModifier);
        QVERIFY(backTo(&preview));
        QCOMPARE(int(viewer->hits().size()), 10);
        const auto &first = viewer->hits().at(size_t(viewer->currentHit()));
        // Hits number their pages from 0, the viewer and the page field from 1.
        QCOMPARE(viewer->currentPage(), first.page + 1);
        // Follows the hit back to the report control it came from, which shows that the lot was
        // found and not the same digits in another column.
        QCOMPARE(viewer->document()->sourceName(viewer->document()->page(first.page).items[size_t(first.item)].source),
                 u"txtLote"_s);
        QVERIFY2(preview.L_Status->text().contains(u"1 de 10"_s), qPrintable(preview.L_Status->text()));
        QCOMPARE(preview.NumEdit1->value(), double(first.page + 1));
        capture(&preview, u"preview-find"_s);

        press(Qt::Key_F3);
        QCOMPARE(viewer->currentHit(), 1);
        QVERIFY(preview.L_Status->text().contains(u"2 de 10"_s));
        // From hit 1, nine more presses make ten, one past the last index of 9, so the search
        // wraps round to the first hit and its page.
        for (int i = 0; i < 9; ++i)
            press(Qt::Key_F3);
        QCOMPARE(viewer->currentHit(), 0);
        QCOMPARE(viewer->currentPage(), first.page + 1);

        QString notFound;
        whenModal([](QWidget *dialog) {
            auto *ask = qobject_cast<QInputDialog *>(dialog);
            QVERIFY(ask);
            ask->setTextValue(u"XYZ-999"_s);
            ask->accept();
        }, "QInputDialog");
        // Both watchers are armed before the key is pressed, because the message box follows from
        // accepting the input dialog, with no point in between where the test has control.
        whenModal([&](QWidget *box) { notFound = answerMessageBox(box); }, "QMessageBox");
        press(Qt::Key_F, Qt::ControlModifier);
        QTRY_COMPARE(notFound, u"O texto \"XYZ-999\" não foi encontrado."_s);
    });
}

void tst_Preview::thumbnails()
{
    MapaTeste mapa(300);
    // The report asks for them.
    mapa.report->setProperty("showThumbnails", true);
    TCF_Preview7 preview;
    runPreview(preview, mapa.report.get(), [&] {
        QVERIFY(preview.Thumbnails->isVisible());
        QAbstractItemModel *pages = preview.Thumbnails->model();
        QCOMPARE(pages->rowCount(), preview.ppViewer1->pageCount());
        // The page on screen is marked from the start.
        QCOMPARE(preview.Thumbnails->currentIndex().row(), 0);
        // Rows count from 0, so row 2 is page 3.
        const QRect third = preview.Thumbnails->visualRect(pages->index(2, 0));
        QTest::mouseClick(preview.Thumbnails->viewport(), Qt::LeftButton, {}, third.center());
        QCOMPARE(preview.ppViewer1->currentPage(), 3);
        QCOMPARE(preview.NumEdit1->value(), 3.0);
        capture(&preview, u"preview-thumbnails"_s);
    });
}

// Here the frame creates the preview itself, so the test first gets hold of it when it appears as
// a modal window. The wait for production is therefore set up inside the whenModal callback.
void tst_Preview::previewFromFrame()
{
    MapaTeste mapa(40);
    TCF_Print_Form7 frame;
    QPointer<TCF_Preview7> seen;
    int pages = 0;
    whenModal([&](QWidget *modal) {
        seen = qobject_cast<TCF_Preview7 *>(modal);
        whenReady(
            *seen, [&] { return seen->executed() && !seen->ppViewer1->isProducing(); },
            [&] { pages = seen->ppViewer1->pageCount(); });
    }, "kolva::forms::TCF_Preview7");
    frame.Preview(frame.B_Visualiza, mapa.report.get());
    QVERIFY(pages > 0);
    // Preview has returned, but the window still exists and is still named by the global. Its
    // deletion is merely pending until the deferred deletes are delivered.
    QCOMPARE(CF_Preview7, seen.data());
    // Released once pending events are processed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!seen);
    QVERIFY(!CF_Preview7);
}

QTEST_MAIN(tst_Preview)
#include "tst_preview.moc"
