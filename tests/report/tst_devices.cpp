// The devices: PDF files (fonts embedded, text where the page model puts it), the printer
// going to a PDF file, and the screen image agreeing with the PDF.
#include "reporttest.h"

#include "devices/printing.h"
#include "devices/spooler.h"
#include "forms/printdialog.h"
#include "report/painting.h"
#include "report/pdfwriter.h"
#include "report/textmetrics.h"

#include <QFontDatabase>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <cups/cups.h>

using namespace kolva::report;
using namespace kolva::report::test;

namespace {

// One word as pdftotext reports it. The page counts from 0, and x and y are the top left corner of
// the word's box, in the page model's unit so that the two compare directly.
struct Word {
    int page;
    double x, y; // millimetres
    QString text;
};

// Gives an empty string when the program does not start, runs over 60 seconds or exits with
// anything but 0, so a caller sees the failure as output that lacks what it looks for.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// With -bbox, pdftotext writes a page element followed by the word elements of that page. The
// matches come in document order, so counting page elements tells which page a word is on.
std::vector<Word> pdfWords(const QString &file)
{
    const QString html = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    std::vector<Word> words;
    // The first page element brings this to 0, the index that doc->page() takes.
    int page = -1;
    // Either alternative can match. A page match leaves the captures empty, so the loop tells the
    // two apart by how the whole match starts.
    static const QRegularExpression re(QStringLiteral(
        "<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" yMax=\"[\\d.]+\">([^<]*)</word>"));
    auto it = re.globalMatch(html);
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QStringLiteral("<page"))) {
            ++page;
            continue;
        }
        // The boxes are in points, 72 to the inch: 72 pt becomes 25.4 mm.
        const double mmPerPt = 25.4 / 72.0;
        QString text = m.captured(3);
        // The output is markup and has & escaped, while the model's text has it plain.
        text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        words.push_back({page, m.captured(1).toDouble() * mmPerPt, m.captured(2).toDouble() * mmPerPt, text});
    }
    return words;
}

// Produces the listing with test data. A report passed in is kept, so a caller can set its date or
// info first; a null one is loaded from the fixture. The handlers hold references to report,
// chambers and items, and the pipelines are set by address, so all three must outlive any later
// production of the report, such as the one printReport() makes.
std::shared_ptr<Document> listingDocument(std::unique_ptr<Report> &report, MemoryPipeline &chambers, MemoryPipeline &items)
{
    if (!report)
        report = fixture(QStringLiteral("listing"));
    chambers.setData({QStringLiteral("CAMARA")}, {{QStringLiteral("C1")}, {QStringLiteral("C2")}});
    // Refills the items for the chamber that is current when the handler runs: with C1 the rows
    // are C1-1 to C1-15.
    report->setHandler(QStringLiteral("cabCamaraBeforePrint"), [&] {
        std::vector<QVariantList> list;
        for (int i = 1; i <= 15; ++i)
            list.push_back({QStringLiteral("%1-%2").arg(chambers.value(QStringLiteral("CAMARA")).toString()).arg(i)});
        items.setData({QStringLiteral("ITEM")}, std::move(list));
    });
    report->setHandler(QStringLiteral("detalheItemBeforePrint"), [&] {
        // True for rows 3 and 13 of a chamber, whose numbers end in 3. Both colours are set on
        // either outcome, so the red box of C1-3 does not carry over to C1-4.
        const bool odd = items.value(QStringLiteral("ITEM")).toString().endsWith(QLatin1Char('3'));
        report->element(QStringLiteral("caixa")).fillColor = odd ? QColor(Qt::red) : QColor(Qt::white);
        report->element(QStringLiteral("txtItem")).textColor = odd ? QColor(Qt::white) : QColor(Qt::black);
    });
    report->setPipeline(QStringLiteral("camaras"), &chambers);
    report->setPipeline(QStringLiteral("itens"), &items);
    return report->produce();
}

} // namespace

// Qt Test runs the slots in the order they are declared. A slot whose name ends in _data fills the
// rows for the test of the same name, which then runs once for each row.
class tst_Devices : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void arialResolvesToMetricCompatibleFont();
    void pdfHoldsThePageModel_data();
    void pdfHoldsThePageModel();
    void screenAgreesWithPdf();
    void textIsCutAtItsBox_data();
    void textIsCutAtItsBox();
    void printerToPdfFile();
    void copiesInAFile();
    void samePagesSameBytes();
    void pdfMetadata_data();
    void pdfMetadata();
    void xmpStaysXml_data();
    void xmpStaysXml();
    void pagesThatDoNotExist();
    void pageLayoutOfTheReport();
    void spoolerThatDoesNotAnswer();

private:
    // Shared by the tests and deleted with its contents at the end. The tests use different file
    // names, so one does not find what another left; the rows of one test may write over the same
    // file.
    QTemporaryDir m_dir;
};

// Runs before the tests. A failure or a skip here keeps the others from running, because nearly
// everything below reads PDF files back with poppler's tools.
void tst_Devices::initTestCase()
{
    QVERIFY(m_dir.isValid());
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("poppler-utils is not installed");
}

// Checks the font substitution that the positions in the other tests rest on. With Arial itself
// present there is no substitution to see, hence the skip.
void tst_Devices::arialResolvesToMetricCompatibleFont()
{
    if (QFontDatabase::families().contains(QStringLiteral("Arial")))
        QSKIP("Arial itself is installed");
    const QFont font = makeFont(FontSpec{QStringLiteral("Arial"), 8});
    // QFontInfo tells the font really used; QFont::family() would just repeat the name asked for.
    // For the width below, 0.556 em at 10 pt is 5.56 pt, or about 1.961 mm, with 0.01 mm allowed.
    QCOMPARE(QFontInfo(font).family(), QStringLiteral("Liberation Sans"));
    // Metric compatible: Arial's advance of "0" is 0.556 em.
    QVERIFY(std::abs(textWidthMm(FontSpec{QStringLiteral("Arial"), 10}, u"0") - 0.556 * 10 * 25.4 / 72) < 0.01);
}

void tst_Devices::pdfHoldsThePageModel_data()
{
    QTest::addColumn<QString>("layout");
    QTest::newRow("listing") << QStringLiteral("listing");
    QTest::newRow("chamber map") << QStringLiteral("map");
}

// Writes the document to a file and reads it back with independent tools: page count and size,
// fonts, then the place of the text items, compared with the model they came from.
void tst_Devices::pdfHoldsThePageModel()
{
    QFETCH(QString, layout);
    std::unique_ptr<Report> report;
    MemoryPipeline chambers, items;
    MapData map;
    std::shared_ptr<Document> doc;
    // The map takes its data from MapData and the listing from the two pipelines. They are
    // declared outside the branches so that they live as long as the report that uses them.
    if (layout == QLatin1String("map")) {
        report = fixture(layout);
        map.bind(*report);
        doc = report->produce();
    } else {
        doc = listingDocument(report, chambers, items);
    }
    const QString file = m_dir.filePath(layout + QStringLiteral(".pdf"));
    QString error;
    QVERIFY2(writePdf(*doc, file, &error), qPrintable(error));

    const QString info = run(QStringLiteral("pdfinfo"), {file});
    // The line break ends the number, so an expected 3 does not match a file of 30 pages.
    QVERIFY(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(doc->pageCount()))));
    // The sizes are in whole points: 297 x 210 mm is 841.9 x 595.3 pt, and 100 mm is 283.46 pt,
    // looked for as 283.
    const QString size = layout == QLatin1String("map") ? QStringLiteral("842 x 595 pts \\(A4\\)") // landscape
                                                        : QStringLiteral("283 x 283"); // 100 x 100 mm
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+") + size)), qPrintable(info));
    // Fonts embedded, as subsets: the whole file is a fraction of the font file alone.
    const QString fonts = run(QStringLiteral("pdffonts"), {file});
    QVERIFY2(fonts.contains(QStringLiteral("LiberationSans")), qPrintable(fonts));
    // pdffonts prints two heading lines first, which are passed over. The word after the encoding
    // is its "emb" column, so a font that is named but not embedded fails here.
    for (const QString &line : fonts.split(QLatin1Char('\n')).mid(2, -1)) {
        if (!line.trimmed().isEmpty())
            QVERIFY2(line.contains(QRegularExpression(QStringLiteral("^LiberationSans.*Identity-H\\s+yes"))),
                     qPrintable(line));
    }
    QVERIFY(QFileInfo(file).size() < 60 * 1024);

    // Every text item of the model is in the PDF, on its page, where the model puts it.
    const std::vector<Word> words = pdfWords(file);
    int checked = 0;
    for (int p = 0; p < doc->pageCount(); ++p) {
        for (const PageItem &item : doc->page(p).items) {
            if (item.kind != ItemKind::Text)
                continue;
            const QString text = doc->itemText(p, item);
            const Style &style = doc->style(item.style);
            // pdftotext splits text at spaces, so the first word stands for the item: its left
            // edge is the left edge of the whole text.
            const QString firstWord = text.section(QLatin1Char(' '), 0, 0);
            double left = item.x;
            // The width of the whole text, not of the first word, since alignment moves the text
            // as one piece.
            const double width = textWidthMm(style.font, text);
            // item.x is the left of the box, not of the text. With x 10, w 40 and a text 12 wide,
            // a right-aligned text starts at 38 and a centred one at 24.
            if (style.align == HAlign::Right)
                left = item.x + item.w - width;
            else if (style.align == HAlign::Center)
                left = item.x + (item.w - width) / 2;
            // The same word may occur elsewhere, so page and place must match too. Across, 0.3 mm
            // is allowed; down, the top of the word may lie from 0.3 mm above the box's top to one
            // line height below it.
            const bool found = std::any_of(words.begin(), words.end(), [&](const Word &w) {
                return w.page == p && w.text == firstWord && std::abs(w.x - left) < 0.3 && w.y >= item.y - 0.3
                    && w.y <= item.y + lineHeightMm(style.font);
            });
            QVERIFY2(found, qPrintable(QStringLiteral("page %1: \"%2\" at %3, %4").arg(p + 1).arg(text).arg(item.x).arg(item.y)));
            ++checked;
        }
    }
    // Without this, a document with no text items would pass the loop untested.
    QVERIFY(checked > 40);
}

// Draws page 1 twice at 96 dpi, by renderPage() and by pdftoppm from the written PDF, and compares
// the two images by the mean colour of small cells.
void tst_Devices::screenAgreesWithPdf()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        QSKIP("pdftoppm is not installed");
    std::unique_ptr<Report> report;
    MemoryPipeline chambers, items;
    auto doc = listingDocument(report, chambers, items);
    const QString file = m_dir.filePath(QStringLiteral("tela.pdf"));
    QVERIFY(writePdf(*doc, file));
    const QString prefix = m_dir.filePath(QStringLiteral("tela"));
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("96"),
                                     QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                     file, prefix});
    // pdftoppm adds the page number to the prefix, padded to the digits of the document's page
    // count, so "-1" holds while the listing has fewer than ten pages.
    QImage fromPdf(prefix + QStringLiteral("-1.png"));
    QVERIFY(!fromPdf.isNull());
    const QImage screen = renderPage(*doc, 0, 96);
    QCOMPARE(screen.size(), fromPdf.size());

    // Compared in 8 x 8 pixel cells, so that anti-aliasing differences do not count but
    // anything drawn in a different place, size or colour does.
    const QImage a = screen.convertToFormat(QImage::Format_RGB32);
    const QImage b = fromPdf.convertToFormat(QImage::Format_RGB32);
    int worst = 0;
    int inked = 0;
    // Only full cells are compared. A page 378 pixels wide gives 47 cells, and the last 2 columns
    // are left out.
    for (int cy = 0; cy + 8 <= a.height(); cy += 8) {
        for (int cx = 0; cx + 8 <= a.width(); cx += 8) {
            int sa[3] = {0, 0, 0}, sb[3] = {0, 0, 0};
            for (int y = cy; y < cy + 8; ++y) {
                // Reading a scan line as QRgb needs 32 bits per pixel, which the conversion to
                // RGB32 provides.
                const QRgb *ra = reinterpret_cast<const QRgb *>(a.constScanLine(y));
                const QRgb *rb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
                for (int x = cx; x < cx + 8; ++x) {
                    sa[0] += qRed(ra[x]), sa[1] += qGreen(ra[x]), sa[2] += qBlue(ra[x]);
                    sb[0] += qRed(rb[x]), sb[1] += qGreen(rb[x]), sb[2] += qBlue(rb[x]);
                }
            }
            for (int c = 0; c < 3; ++c) {
                // A cell has 64 pixels, so a sum divided by 64 is a mean from 0 to 255. Sums of
                // 6400 and 3200 differ by 3200, which is 50 and over the limit of 48 below.
                worst = std::max(worst, std::abs(sa[c] - sb[c]) / 64);
                // Counts colour channels, not cells: a pure red cell adds 2 and a black one 3. The
                // total shows that two blank images did not simply agree.
                if (sa[c] / 64 < 200)
                    ++inked;
            }
        }
    }
    QVERIFY(inked > 50); // something is drawn
    QVERIFY2(worst < 48, qPrintable(QStringLiteral("cells differ by up to %1 of 255").arg(worst)));
}

// An empty fit leaves the attribute out of the layout, which tests what a text does by default.
void tst_Devices::textIsCutAtItsBox_data()
{
    QTest::addColumn<bool>("pdf");
    QTest::addColumn<QString>("fit");
    QTest::newRow("screen, free text") << false << QStringLiteral("clip");
    QTest::newRow("screen, text meant to fit") << false << QString();
    QTest::newRow("pdf, free text") << true << QStringLiteral("clip");
    QTest::newRow("pdf, text meant to fit") << true << QString();
}

void tst_Devices::textIsCutAtItsBox()
{
    QFETCH(bool, pdf);
    QFETCH(QString, fit);
    // A centred text three times as wide as its box, 20 to 40 mm across a 60 mm page.
    const QString xml = QStringLiteral(
        "<report name=\"r\" pipeline=\"p\" fontSize=\"10\"><page paper=\"custom\" width=\"60\" height=\"20\" margins=\"0\"/>"
        "<band kind=\"detail\" height=\"10\"><text name=\"t\" left=\"20\" top=\"5\" width=\"20\" height=\"5\" "
        "field=\"A\" align=\"center\" %1/></band></report>")
        .arg(fit.isEmpty() ? QString() : QStringLiteral("fit=\"%1\"").arg(fit));
    Report report(parseLayout(xml.toUtf8(), QStringLiteral("corte.xml")));
    MemoryPipeline rows({QStringLiteral("A")}, {{QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWW")}});
    report.setPipeline(QStringLiteral("p"), &rows);
    auto doc = report.produce();
    // The test means something only if the text really overflows. Even 50 mm centred on 30 mm
    // would, uncut, reach from 5 to 55 mm, on the page but far outside the box.
    QVERIFY(textWidthMm(doc->style(doc->page(0).items.at(0).style).font, QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWW")) > 50);

    constexpr int dpi = 300;
    QImage page;
    if (pdf) {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
            QSKIP("pdftoppm is not installed");
        const QString file = m_dir.filePath(QStringLiteral("corte.pdf"));
        QVERIFY(writePdf(*doc, file));
        const QString prefix = m_dir.filePath(QStringLiteral("corte"));
        // With -singlefile no page number is added, so the image is the prefix plus ".png".
        run(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi),
                                         QStringLiteral("-singlefile"), file, prefix});
        page = QImage(prefix + QStringLiteral(".png"));
    } else {
        page = renderPage(*doc, 0, dpi);
    }
    QVERIFY(!page.isNull());
    // One byte per pixel, so that a scan line can be read as plain grey values.
    page = page.convertToFormat(QImage::Format_Grayscale8);
    const double pxPerMm = dpi / 25.4;
    int inside = 0, outside = 0;
    for (int y = 0; y < page.height(); ++y) {
        const uchar *line = page.constScanLine(y);
        for (int x = 0; x < page.width(); ++x) {
            // Anything lighter than 160 counts as paper, which leaves out the faint edges of
            // anti-aliasing.
            if (line[x] > 160)
                continue;
            const double mmX = x / pxPerMm, mmY = y / pxPerMm;
            // The box with 0.1 mm of slack on each side, a little over one pixel at 300 dpi (11.8
            // pixels per mm).
            if (mmX >= 19.9 && mmX <= 40.1 && mmY >= 4.9 && mmY <= 10.1)
                ++inside;
            else
                ++outside;
        }
    }
    // A text that was dropped altogether would also leave nothing outside the box, so there must
    // be ink inside it.
    QVERIFY(inside > 1000);
    QCOMPARE(outside, 0);
}

void tst_Devices::printerToPdfFile()
{
    std::unique_ptr<Report> report;
    MemoryPipeline chambers, items;
    auto doc = listingDocument(report, chambers, items);
    // The range printed below, 2 to 3, needs a third page. This production serves for the page
    // count; printReport() is given the report, not the document.
    QVERIFY(doc->pageCount() >= 3);
    const QString file = m_dir.filePath(QStringLiteral("impressora.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setFromTo(2, 3);
    // The printer produces the report again: handlers run again.
    QVERIFY(printReport(*report, printer));
    const QString info = run(QStringLiteral("pdfinfo"), {file});
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))), qPrintable(info));
    const QString text = run(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    // A printed range keeps the numbering of the whole report: the first page in the file still
    // says page 2 of the full count.
    QVERIFY(text.contains(QStringLiteral("Página 2 de %1").arg(doc->pageCount())));
    QVERIFY(!text.contains(QStringLiteral("Página 1 de")));
}

void tst_Devices::copiesInAFile()
{
    std::unique_ptr<Report> report;
    MemoryPipeline chambers, items;
    auto doc = listingDocument(report, chambers, items);
    const int n = doc->pageCount();
    const QString file = m_dir.filePath(QStringLiteral("copias.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setFromTo(1, 2);
    printer.setCopyCount(2);
    // Collated: 1 2 1 2; uncollated: 1 1 2 2.
    printer.setCollateCopies(true);
    // The file should hold four pages: two copies of the range 1 to 2.
    QCOMPARE(printDocument(*doc, printer), 0);
    QString text = run(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    // pdftotext ends a page with a form feed, so four pages split into five parts, the last one
    // empty. Hence "at least 4" below.
    QStringList pages = text.split(QLatin1Char('\f'));
    QVERIFY(pages.size() >= 4);
    // i % 2 + 1 gives 1 2 1 2, the collated order; i / 2 + 1 further down gives 1 1 2 2.
    for (int i = 0; i < 4; ++i)
        QVERIFY2(pages[i].contains(QStringLiteral("Página %1 de %2").arg(i % 2 + 1).arg(n)), qPrintable(pages[i]));
    printer.setCollateCopies(false);
    // Writes over the same file, so the text has to be extracted again afterwards.
    printDocument(*doc, printer);
    text = run(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    pages = text.split(QLatin1Char('\f'));
    for (int i = 0; i < 4; ++i)
        QVERIFY2(pages[i].contains(QStringLiteral("Página %1 de %2").arg(i / 2 + 1).arg(n)), qPrintable(pages[i]));
}

// The production time fixed: two productions of the same pages write the same bytes, PDF/A
// too (Qt would put the clock's date and a random identifier in them).
void tst_Devices::samePagesSameBytes()
{
    for (const bool pdfa : {false, true}) {
        // One slot per production. Report, pipelines and document are made anew for each, so
        // nothing is carried from the first to the second.
        QByteArray bytes[2];
        for (QByteArray &b : bytes) {
            std::unique_ptr<Report> report;
            MemoryPipeline chambers, items;
            std::shared_ptr<Document> doc;
            report = fixture(QStringLiteral("listing"));
            // Must come before listingDocument(), which produces the report and keeps this one
            // because it is not null.
            report->setPrintDateTime(QDateTime(QDate(2026, 11, 10), QTime(14, 30, 5)));
            doc = listingDocument(report, chambers, items);
            const QString file = m_dir.filePath(QStringLiteral("igual.pdf"));
            QString error;
            QVERIFY2(writePdf(*doc, file, &error, {pdfa}), qPrintable(error));
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            b = f.readAll();
            // PDF dates go down to whole seconds, so the wait is longer than one second.
            QTest::qWait(1100); // a clock in the file would show
        }
        // Two empty reads would compare equal.
        QVERIFY(!bytes[0].isEmpty());
        QVERIFY2(bytes[0] == bytes[1], pdfa ? "PDF/A" : "PDF");
    }
}

void tst_Devices::pdfMetadata_data()
{
    QTest::addColumn<bool>("pdfa");
    QTest::newRow("pdf") << false;
    QTest::newRow("pdf/a-1b") << true;
}

// The document's info is the PDF's metadata, in the info dictionary and the XMP alike; with
// PDF/A the identification and an output intent, and the file's structure sound.
void tst_Devices::pdfMetadata()
{
    QFETCH(bool, pdfa);
    std::unique_ptr<Report> report;
    MemoryPipeline chambers, items;
    report = fixture(QStringLiteral("listing"));
    // The last list holds name and value pairs, expected back as the subject "Linha: 1; Lotes: 3,
    // 4 <&>". The characters <&> and the ã test escaping and encoding.
    report->setDocumentInfo({QStringLiteral("R10"), QStringLiteral("R10 - Registro de pH"), QStringLiteral("inspetor.joão"),
                             {}, {{QStringLiteral("Linha"), QStringLiteral("1")}, {QStringLiteral("Lotes"), QStringLiteral("3, 4 <&>")}}});
    // Given in UTC so that the expected 14:30:05Z does not depend on the time zone of the machine.
    report->setPrintDateTime(QDateTime(QDate(2026, 11, 10), QTime(14, 30, 5), Qt::UTC));
    auto doc = listingDocument(report, chambers, items);
    const QString file = m_dir.filePath(QStringLiteral("meta.pdf"));
    QString error;
    QVERIFY2(writePdf(*doc, file, &error, {pdfa}), qPrintable(error));

    const QString info = run(QStringLiteral("pdfinfo"), {QStringLiteral("-isodates"), file});
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Title:\\s+" "R10 - Registro de pH\n"))), qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Subject:\\s+" "Linha: 1; Lotes: 3, 4 <&>\n"))), qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Author:\\s+" "inspetor.joão\n"))), qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Creator:\\s+" "Kolva Relatórios\n"))), qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("CreationDate:\\s+" "2026-11-10T14:30:05Z"))), qPrintable(info));
    const QString meta = run(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), file});
    QVERIFY2(meta.contains(QStringLiteral("xmp:CreateDate=\"2026-11-10T14:30:05Z\"")), qPrintable(meta));
    // The XMP is XML, so <&> must be escaped here, while the subject read by pdfinfo above has it
    // plain.
    QVERIFY2(meta.contains(QStringLiteral("Lotes: 3, 4 &lt;&amp;&gt;")), qPrintable(meta));
    // Works both ways: PDF/A must carry the identification and a plain PDF must not claim it.
    QCOMPARE(meta.contains(QStringLiteral("pdfaid:part=\"1\" pdfaid:conformance=\"B\"")), pdfa);

    QProcess check;
    // Not through run(), which would lose the output of a failed check. qpdf also exits with a
    // code other than 0 for warnings, so those fail the test too.
    check.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), file});
    QVERIFY(check.waitForFinished(60000));
    QVERIFY2(check.exitCode() == 0, check.readAllStandardOutput().constData());
    if (pdfa) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The names are searched for in the raw bytes, so they are found only where their
        // dictionaries are not inside a compressed stream.
        const QByteArray bytes = f.readAll();
        QVERIFY(bytes.contains("/OutputIntents"));
        QVERIFY(bytes.contains("/FontFile2")); // embedded
        QVERIFY(!bytes.contains("/SMask /S")); // no soft masks
    }
}

void tst_Devices::xmpStaysXml_data()
{
    QTest::addColumn<QString>("lotes");
    // XML 1.0 does not allow U+0001 and U+001F, not even as character references; U+007F it does
    // allow.
    QTest::newRow("control characters") << QStringLiteral("3\x01 4\x1F\x7F");
    QTest::newRow("tab and line breaks") << QStringLiteral("3\t4\r\n5");
    // Besides the quotes and angle brackets, "]]>" must not stand unescaped in XML text, and
    // "<?x?>" would read as a processing instruction.
    QTest::newRow("quotes and markup") << QStringLiteral("\"3\" '4' <5> & ]]> <?x?>");
    // Half a surrogate pair is no character and has no valid UTF-8 form. The halves are added as
    // QChar, with a 4 between them so that they do not join into a pair.
    QTest::newRow("unpaired surrogate") << (QStringLiteral("3") + QChar(0xD800) + QStringLiteral("4") + QChar(0xDC00));
    // U+FFFE and U+FFFF are outside the characters XML permits.
    QTest::newRow("noncharacters") << (QStringLiteral("3") + QChar(0xFFFE) + QChar(0xFFFF));
    // One valid character that takes two UTF-16 units in a QString, unlike the unpaired halves
    // above.
    QTest::newRow("outside the basic plane") << QString::fromUcs4(U"3 \U0001F404");
}

// A filter value typed with anything at all leaves the PDF/A's XMP a well-formed XML document.
void tst_Devices::xmpStaysXml()
{
    QFETCH(QString, lotes);
    std::unique_ptr<Report> report;
    MemoryPipeline chambers, items;
    report = fixture(QStringLiteral("listing"));
    report->setDocumentInfo({QStringLiteral("R10"), QStringLiteral("R10 - Registro de pH"), QStringLiteral("inspetor"),
                             {}, {{QStringLiteral("Lotes"), lotes}}});
    auto doc = listingDocument(report, chambers, items);
    const QString file = m_dir.filePath(QStringLiteral("xmp.pdf"));
    QString error;
    QVERIFY2(writePdf(*doc, file, &error, {true}), qPrintable(error));

    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The XMP packet is cut out of the raw file by its opening and closing processing
    // instructions.
    const qsizetype begin = bytes.indexOf("<?xpacket begin");
    const qsizetype end = bytes.indexOf("<?xpacket end='w'?>");
    QVERIFY(begin >= 0 && end > begin);
    // 19 is the length of <?xpacket end='w'?>, so that the closing instruction is part of what is
    // parsed.
    QXmlStreamReader xml(bytes.mid(begin, end - begin + 19));
    // atEnd() is also true after an error, so the loop stops on bad XML and hasError() then tells
    // the two endings apart.
    while (!xml.atEnd())
        xml.readNext();
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));

    QProcess check;
    check.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), file});
    QVERIFY(check.waitForFinished(60000));
    QVERIFY2(check.exitCode() == 0, check.readAllStandardOutput().constData());
}

void tst_Devices::pagesThatDoNotExist()
{
    std::unique_ptr<Report> report;
    MemoryPipeline chambers, items;
    auto doc = listingDocument(report, chambers, items);
    const QString file = m_dir.filePath(QStringLiteral("nada.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    // A range wholly past the end: with 3 pages it asks for 4 to 5. That must throw and leave no
    // file behind, rather than give an empty PDF.
    printer.setFromTo(doc->pageCount() + 1, doc->pageCount() + 2);
    QVERIFY_THROWS_EXCEPTION(PrintError, printDocument(*doc, printer));
    QVERIFY(!QFileInfo::exists(file));
}

void tst_Devices::pageLayoutOfTheReport()
{
    PageSetup page;
    // A4 on its side. QPageSize::A4 is defined upright, so the layout must report that size
    // together with the landscape orientation. The four margins differ so that a swapped pair
    // would show.
    page.width = 297;
    page.height = 210;
    page.marginLeft = 6.35;
    page.marginTop = 7;
    page.marginRight = 8;
    page.marginBottom = 9;
    const QPageLayout layout = pageLayoutOf(page);
    QCOMPARE(layout.pageSize().id(), QPageSize::A4);
    QCOMPARE(layout.orientation(), QPageLayout::Landscape);
    QCOMPARE(layout.units(), QPageLayout::Millimeter);
    QCOMPARE(layout.margins(), QMarginsF(6.35, 7, 8, 9));
}

void tst_Devices::spoolerThatDoesNotAnswer()
{
    // Nothing answers at this socket; libcups keeps the server it first read, so it is told to
    // read CUPS_SERVER again.
    const QString socket = m_dir.filePath(QStringLiteral("nenhum.sock"));
    // The variable stays set for the rest of the process. This test is declared last, so no other
    // test runs with it.
    qputenv("CUPS_SERVER", QFile::encodeName(socket));
    cupsSetServer(nullptr);
    // Written out rather than with QVERIFY_THROWS_EXCEPTION because the message is checked too. It
    // must name the socket; what follows the opening bracket is left open.
    try {
        printerQueue(QStringLiteral("kolva-pdf"));
        QFAIL("no spooler answers");
    } catch (const PrintError &error) {
        QVERIFY2(error.message().startsWith(
                     QStringLiteral("O serviço de impressão (CUPS) não responde em %1: nada foi impresso (").arg(socket)),
                 qPrintable(error.message()));
    }
    std::unique_ptr<Report> report;
    MemoryPipeline chambers, items;
    auto doc = listingDocument(report, chambers, items);
    // Printing a real document must fail in the same way as looking up the queue.
    QVERIFY_THROWS_EXCEPTION(PrintError, printToQueue(*doc, QStringLiteral("kolva-pdf"), JobOptions()));
}

// The class has Q_OBJECT and is declared in a .cpp file, so the moc output has to be included
// below, after the class.
QTEST_MAIN(tst_Devices)
#include "tst_devices.moc"
