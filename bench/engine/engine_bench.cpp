// Engine benchmark: a synthetic report of about 1,000 pages (two-column listing of seven
// boxed fields, groups, page header and footer, page n of m) produced by the engine and
// written to PDF and to page images, against two floors in the same run: the same pages drawn
// straight with QPainter on a QPdfWriter, and placed by hand with libharu (no report engine, no
// Qt PDF engine). The last output line is one JSON object.
#include "report/archive.h"
#include "report/painting.h"
#include "report/pdfwriter.h"
#include "report/displayformat.h"
#include "report/report.h"
#include "report/textmetrics.h"

#include <QGuiApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPdfWriter>
#include <QTextStream>

#include <QScopeGuard>

#include <hpdf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace kolva::report;

namespace {

// Rows made up from their number, so that the data take no memory of their own.
struct Row {
    // Thirty rows share a group: rows 0 to 29 are in group 1 and row 30 opens group 2.
    static int group(int i) { return i / 30 + 1; }
    // Follows the group but wraps after 97 of them, so row 2910 is in group 98 and has lot 1
    // again.
    static int lot(int i) { return (i / 30) % 97 + 1; }
    static int band(int i) { return i % 2 + 1; }
    static QString qualification(int i)
    {
        // Static, so the strings are set up once and a call only hands out one of them, which
        // keeps the data source cheap inside the timed runs.
        static const QString names[] = {QStringLiteral("EX"), QStringLiteral("UE"), QStringLiteral("CHI"),
                                        QStringLiteral("RUS"), QStringLiteral("HALAL")};
        return names[i % 5];
    }
    // The cast widens the product to 64 bits before it is taken; as a plain int it would overflow
    // from row 271182 on.
    static QString sisbov(int i) { return QString::number(105000000000000LL + qint64(i) * 7919); }
    // Runs from 5.50 to 6.69 in steps of 0.01 and starts over every 120 rows.
    static double ph(int i) { return 5.5 + (i % 120) / 100.0; }
    static QString status(int i)
    {
        // Dividing by 3 first keeps each value for three rows, so the list repeats every 15 rows;
        // row 4 gives 4 / 3 = 1, the second entry.
        static const QString names[] = {QStringLiteral("EX,UE"), QStringLiteral("UE"), QStringLiteral("CHI,RUS"),
                                        QStringLiteral("EX"), QStringLiteral("GRAX")};
        return names[(i / 3) % 5];
    }
};

// Presents the computed rows to the engine as a data source. The only state is a position and an
// end flag; values are worked out from the position on each request. Until first() or moveTo() is
// called the flag says the end has been reached.
class SyntheticPipeline : public Pipeline
{
public:
    explicit SyntheticPipeline(int rows) : m_rows(rows) {}
    void first() override
    {
        m_pos = 0;
        m_eof = m_rows == 0;
    }
    void next() override
    {
        // Past the last row the position stays where it is and only the flag changes, so value()
        // still answers with the last row after the end.
        if (m_pos + 1 < m_rows)
            ++m_pos;
        else
            m_eof = true;
    }
    bool eof() const override { return m_eof; }
    bool isEmpty() const override { return m_rows == 0; }
    void moveTo(int row) override
    {
        // The position is clamped but the flag looks at the requested row: with 10 rows,
        // moveTo(10) stands on row 9 with eof() true, and moveTo(-1) stands on row 0 with eof()
        // false.
        m_pos = qBound(0, row, m_rows - 1);
        m_eof = row >= m_rows;
    }
    QVariant value(const QString &field) const override
    {
        const int i = m_pos;
        // Field names match in any letter case. A name that none of the tests below knows ends in
        // an invalid QVariant.
        auto is = [&](const char *name) { return field.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
        if (is("GRUPO"))
            return Row::group(i);
        if (is("LOTE"))
            return Row::lot(i);
        if (is("SEQ"))
            return i + 1;
        if (is("BANDA"))
            return Row::band(i);
        if (is("HABILITACAO"))
            return Row::qualification(i);
        if (is("SISBOV"))
            return Row::sisbov(i);
        if (is("PH"))
            return Row::ph(i);
        if (is("STATUS"))
            return Row::status(i);
        return {};
    }

private:
    int m_rows;
    int m_pos = 0;
    bool m_eof = true;
};

// Peak resident memory of the whole process, taken from the VmHWM line that Linux gives in kB:
// 204800 kB gives 200 MB. The mark only rises, so a reading includes everything that ran before
// it. The result is -1 where the file or the line is absent.
double peakMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

// The same pages drawn straight on the PDF writer: the geometry of synthetic.xml, placed by
// the same rules (a band goes to the next column, then the next page, when it does not fit).
int drawFloor(const QString &fileName, int rows, int totalPages, const QDateTime &printed)
{
    QPdfWriter writer(fileName);
    // Zero margins put the origin at the corner of the paper, so the 6.35 mm margins are added in
    // the coordinates below. The layout has to be set before the painter starts, or the first page
    // would not get it.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(0, 0, 0, 0),
                                     QPageLayout::Millimeter));
    QPainter p(&writer);
    // Device units per millimetre, and below it per point; at 1200 dpi that is about 47.24 and
    // 16.67. All positions here stay in millimetres until R scales them.
    const double s = writer.resolution() / 25.4;
    const double pt = s * 25.4 / 72.0;
    const double L = 6.35, T = 6.35, bottom = 210 - 6.35 - 8;
    // The seven boxes add up to 142 mm and the second column starts at 142.3, which leaves a gap
    // of 0.3 mm. Both columns together span the 284.3 mm used for the page header and the footer
    // rule.
    const double colLeft[2] = {0, 142.3};
    const double boxLeft[7] = {0, 14, 32, 48, 70, 100, 120};
    const double boxWidth[7] = {14, 18, 16, 22, 30, 20, 22};
    const int align[7] = {Qt::AlignRight, Qt::AlignRight, Qt::AlignHCenter, Qt::AlignHCenter, Qt::AlignHCenter,
                          Qt::AlignRight, Qt::AlignHCenter};
    const QString headings[7] = {QStringLiteral("Lote"), QStringLiteral("Seq."), QStringLiteral("Banda"),
                                 QStringLiteral("Habilitação"), QStringLiteral("SISBOV"), QStringLiteral("pH"),
                                 QStringLiteral("Conforme Para")};
    const QFont title = makeFont({QStringLiteral("Arial"), 14, true});
    const QFont small = makeFont({QStringLiteral("Arial"), 8});
    const QFont smallBold = makeFont({QStringLiteral("Arial"), 8, true});
    const QFont cell = makeFont({QStringLiteral("Arial"), 7});
    const QFont cellBold = makeFont({QStringLiteral("Arial"), 7, true});
    const QPen thin(Qt::black, 0.5 * pt, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    const QPen rule(Qt::black, 0.75 * pt, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    const QString when = formatDateTime(printed, QStringLiteral("dd/mm/yyyy hh:nn:ss"));
    const int flags = Qt::TextDontClip | Qt::TextSingleLine | Qt::AlignTop;
    auto R = [&](double x, double y, double w, double h) { return QRectF(x * s, y * s, w * s, h * s); };

    // The lambdas below share this state by reference: y is the next free height on the page,
    // colTop the height where both columns start, and body tells whether the page already holds a
    // group heading or a row.
    int page = 0, col = 0, row = 0;
    double y = 0, colTop = 0;
    bool body = false;
    // Draws at the current column and height and moves y below itself. It leaves the grey brush
    // set, so whatever draws boxes next must choose its own brush.
    auto columnHeader = [&] {
        const double x = L + colLeft[col];
        p.setPen(thin);
        p.setBrush(QColor(192, 192, 192));
        for (int k = 0; k < 7; ++k)
            p.drawRect(R(x + boxLeft[k], y, boxWidth[k], 6));
        p.setFont(cellBold);
        for (int k = 0; k < 7; ++k)
            p.drawText(R(x + boxLeft[k] + 0.5, y + 2, boxWidth[k] - 1, 3), flags | align[k], headings[k]);
        y += 6;
    };
    // Relies on page still being the number of the page to close. The total comes from the caller,
    // because it cannot be known while the pages are being drawn.
    auto footer = [&] {
        p.setPen(rule);
        p.drawLine(QPointF(L * s, (210 - T - 8 + 0.5) * s), QPointF((L + 284.3) * s, (210 - T - 8 + 0.5) * s));
        p.setFont(small);
        p.drawText(R(L, 210 - T - 6, 60, 3.4), flags | Qt::AlignLeft, QStringLiteral("Kolva Relatórios"));
        p.drawText(R(L + 224.3, 210 - T - 6, 60, 3.4), flags | Qt::AlignRight,
                   QStringLiteral("Página %1 de %2").arg(page).arg(totalPages));
    };
    auto newPage = [&] {
        // The writer opens with its first page ready, so only later pages are asked for. The
        // footer goes first, while the old page is current and its number has not been raised.
        if (page > 0) {
            footer();
            writer.newPage();
        }
        ++page;
        p.setPen(thin);
        p.setBrush(Qt::NoBrush);
        p.drawRect(R(L, T, 284.3, 16));
        p.setFont(title);
        p.drawText(R(L + 2, T + 2, 160, 6), flags | Qt::AlignLeft, QStringLiteral("Relatório Sintético de Desempenho"));
        p.setFont(smallBold);
        p.drawText(R(L + 200, T + 2, 20, 3.4), flags | Qt::AlignRight, QStringLiteral("Emissão:"));
        p.drawText(R(L + 2, T + 10, 20, 3.4), flags | Qt::AlignRight, QStringLiteral("Grupo:"));
        p.setFont(small);
        p.drawText(R(L + 221, T + 2, 40, 3.4), flags | Qt::AlignLeft, when);
        // Reads the loop's row by reference, so the header names the group of the row that caused
        // the page break; for the first page that is row 0.
        p.drawText(R(L + 23, T + 10, 40, 3.4), flags | Qt::AlignLeft, QString::number(Row::group(row)));
        y = T + 18;
        // Kept before the column header moves y, so that the header of the second column lines up
        // with this one.
        colTop = y;
        col = 0;
        body = false;
        columnHeader();
    };
    // Makes room for a band of height h. On page 1 the column header ends at 30.35 mm; group 1
    // with its heading takes 119 mm, and the heading of group 2 ends at 154.35. Ten more rows
    // reach 192.35; the eleventh would end at 196.15, past the limit of 195.65, and goes to the
    // second column.
    auto fit = [&](double h) {
        // The 0.001 absorbs rounding from adding up 3.8 again and again. A page without body takes
        // the band whatever its height, so an oversized band cannot cause page after page.
        if (y + h <= bottom + 0.001 || (!body && col == 0))
            return;
        if (col == 0) {
            col = 1;
            y = colTop;
            columnHeader();
        } else {
            newPage();
        }
    };

    newPage();
    // No group has number -1, so the first row gets a heading too.
    int lastGroup = -1;
    for (row = 0; row < rows; ++row) {
        if (Row::group(row) != lastGroup) {
            lastGroup = Row::group(row);
            fit(5);
            // Taken after fit(), which may have changed the column or the page; the same holds for
            // the row below.
            const double x = L + colLeft[col];
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xEE, 0xEE, 0xEE));
            p.drawRect(R(x, y + 0.5, 142, 4.5));
            // Text is drawn with the pen, which was switched off for the borderless grey bar.
            p.setPen(Qt::black);
            p.setFont(cellBold);
            p.drawText(R(x + 1, y + 1, 12, 3), flags | Qt::AlignLeft, QStringLiteral("Grupo"));
            p.drawText(R(x + 14, y + 1, 30, 3), flags | Qt::AlignLeft, QString::number(lastGroup));
            y += 5;
            body = true;
        }
        fit(3.8);
        const double x = L + colLeft[col];
        p.setPen(thin);
        p.setBrush(Qt::NoBrush);
        for (int k = 0; k < 7; ++k)
            p.drawRect(R(x + boxLeft[k], y, boxWidth[k], 3.8));
        p.setPen(Qt::black);
        p.setFont(cell);
        const QString texts[7] = {QString::number(Row::lot(row)), QString::number(row + 1), QString::number(Row::band(row)),
                                  Row::qualification(row), Row::sisbov(row),
                                  formatNumber(Row::ph(row), QStringLiteral("#,0.00;-#,0.00")), Row::status(row)};
        for (int k = 0; k < 7; ++k)
            p.drawText(R(x + boxLeft[k] + 0.5, y + 0.5, boxWidth[k] - 1, 3), flags | align[k], texts[k]);
        y += 3.8;
        body = true;
    }
    // newPage() closes only the page before it, so the last page gets its footer here.
    footer();
    p.end();
    return page;
}

// The floor of any PDF writer: the same pages placed by hand with libharu, the fonts the engine
// resolves for Arial (Liberation Sans) embedded as TrueType, the page streams compressed.
// No layout, no page model, no glyph shaping: what remains is placing these glyphs and boxes.
int drawHaruFloor(const QString &fileName, int rows, int totalPages, const QDateTime &printed, QString *error)
{
    const QString regularFile = QStringLiteral("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf");
    const QString boldFile = QStringLiteral("/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf");
    HPDF_Doc pdf = HPDF_New(nullptr, nullptr);
    // No error handler is passed to HPDF_New, so failures have to be read from return values. This
    // function reports one by filling *error and returning 0, a count that success cannot give,
    // since a page is made even for no rows.
    if (!pdf) {
        *error = QStringLiteral("libharu: no document");
        return 0;
    }
    // Frees the document on every way out, along with the fonts and pages that belong to it; none
    // of those handles may be used after the return.
    const auto release = qScopeGuard([&] { HPDF_Free(pdf); });
    HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
    const char *regularName = HPDF_LoadTTFontFromFile(pdf, QFile::encodeName(regularFile).constData(), HPDF_TRUE);
    const char *boldName = HPDF_LoadTTFontFromFile(pdf, QFile::encodeName(boldFile).constData(), HPDF_TRUE);
    if (!regularName || !boldName) {
        *error = QStringLiteral("libharu: Liberation Sans not found in /usr/share/fonts/truetype/liberation");
        return 0;
    }
    // This encoding takes one byte per character, so text must arrive as Latin-1 bytes and not as
    // UTF-8. That is why the literals below use hex escapes and the Qt strings go through
    // toLatin1().
    const HPDF_Font regular = HPDF_GetFont(pdf, regularName, "CP1252");
    const HPDF_Font bold = HPDF_GetFont(pdf, boldName, "CP1252");

    // A4 landscape thus becomes about 841.89 by 595.28 points.
    const double k = 72.0 / 25.4; // mm to points
    const double pageW = 297 * k, pageH = 210 * k;
    const double L = 6.35, T = 6.35, bottom = 210 - 6.35 - 8;
    const double colLeft[2] = {0, 142.3};
    const double boxLeft[7] = {0, 14, 32, 48, 70, 100, 120};
    const double boxWidth[7] = {14, 18, 16, 22, 30, 20, 22};
    enum Align { Left, Right, Center };
    const Align align[7] = {Right, Right, Center, Center, Center, Right, Center};
    // A hex escape swallows every hex digit after it, so the character that follows must not be 0
    // to 9 or a to f, unless the literal is split.
    const char *headings[7] = {"Lote", "Seq.", "Banda", "Habilita\xe7\xe3o", "SISBOV", "pH", "Conforme Para"};
    const QByteArray when = formatDateTime(printed, QStringLiteral("dd/mm/yyyy hh:nn:ss")).toLatin1();

    HPDF_Page page = nullptr;
    HPDF_Font currentFont = nullptr;
    double currentSize = 0;
    // PDF counts y upwards from the bottom of the page, so the lower edge y + h is what gets
    // flipped: a box at 6.35 mm, 16 mm high, has its lower edge at 187.65 mm, or 531.92 points.
    // This only adds to the path; the caller must stroke or fill it before writing text or
    // changing colour or line width.
    auto rect = [&](double x, double y, double w, double h) {
        HPDF_Page_Rectangle(page, HPDF_REAL(x * k), HPDF_REAL(pageH - (y + h) * k), HPDF_REAL(w * k), HPDF_REAL(h * k));
    };
    // Only remembers the choice; text() needs it for measuring and hands it to the page with each
    // string.
    auto font = [&](HPDF_Font f, double size) {
        currentFont = f;
        currentSize = size;
    };
    // One line of text at the top of its box, aligned in it as the engine aligns it.
    auto text = [&](double x, double y, double w, Align a, const char *s) {
        double left = x * k;
        if (a != Left) {
            // Widths come in thousandths of the font size: 2000 units at size 7 make 14 points.
            // Right alignment takes the width off the right edge, centring halves the space left
            // over.
            const double width = HPDF_Font_TextWidth(currentFont, reinterpret_cast<const HPDF_BYTE *>(s), HPDF_UINT(std::strlen(s))).width
                * currentSize / 1000.0;
            left = a == Right ? (x + w) * k - width : x * k + (w * k - width) / 2;
        }
        // TextOut places the baseline, so the ascent is taken off to bring the top of the line to
        // y.
        const double base = pageH - y * k - HPDF_Font_GetAscent(currentFont) * currentSize / 1000.0;
        HPDF_Page_BeginText(page);
        HPDF_Page_SetFontAndSize(page, currentFont, HPDF_REAL(currentSize));
        HPDF_Page_TextOut(page, HPDF_REAL(left), HPDF_REAL(base), s);
        HPDF_Page_EndText(page);
    };

    int pages = 0, col = 0, row = 0;
    double y = 0, colTop = 0;
    bool body = false;
    auto columnHeader = [&] {
        const double x = L + colLeft[col];
        HPDF_Page_SetLineWidth(page, 0.5);
        HPDF_Page_SetRGBFill(page, 192 / 255.f, 192 / 255.f, 192 / 255.f);
        // All seven boxes go into one path that is painted once.
        for (int c = 0; c < 7; ++c)
            rect(x + boxLeft[c], y, boxWidth[c], 6);
        HPDF_Page_FillStroke(page);
        // Text takes the fill colour, so the grey of the boxes has to be undone before the
        // headings.
        HPDF_Page_SetRGBFill(page, 0, 0, 0);
        font(bold, 7);
        for (int c = 0; c < 7; ++c)
            text(x + boxLeft[c] + 0.5, y + 2, boxWidth[c] - 1, align[c], headings[c]);
        y += 6;
    };
    auto footer = [&] {
        HPDF_Page_SetLineWidth(page, 0.75);
        HPDF_Page_MoveTo(page, HPDF_REAL(L * k), HPDF_REAL(pageH - (210 - T - 8 + 0.5) * k));
        HPDF_Page_LineTo(page, HPDF_REAL((L + 284.3) * k), HPDF_REAL(pageH - (210 - T - 8 + 0.5) * k));
        HPDF_Page_Stroke(page);
        font(regular, 8);
        text(L, 210 - T - 6, 60, Left, "Kolva Relat\xf3rios");
        const QByteArray n = QStringLiteral("P\u00e1gina %1 de %2").arg(pages).arg(totalPages).toLatin1();
        text(L + 224.3, 210 - T - 6, 60, Right, n.constData());
    };
    auto newPage = [&] {
        if (pages > 0)
            footer();
        // From here on the lambdas draw on the new page, so the footer of the old one has to come
        // before this. A new page starts with black fill, which is why the title needs no colour.
        page = HPDF_AddPage(pdf);
        HPDF_Page_SetWidth(page, HPDF_REAL(pageW));
        HPDF_Page_SetHeight(page, HPDF_REAL(pageH));
        ++pages;
        HPDF_Page_SetLineWidth(page, 0.5);
        rect(L, T, 284.3, 16);
        HPDF_Page_Stroke(page);
        font(bold, 14);
        text(L + 2, T + 2, 160, Left, "Relat\xf3rio Sint\xe9tico de Desempenho");
        font(bold, 8);
        text(L + 200, T + 2, 20, Right, "Emiss\xe3o:");
        text(L + 2, T + 10, 20, Right, "Grupo:");
        font(regular, 8);
        text(L + 221, T + 2, 40, Left, when.constData());
        text(L + 23, T + 10, 40, Left, QByteArray::number(Row::group(row)).constData());
        y = T + 18;
        colTop = y;
        col = 0;
        body = false;
        columnHeader();
    };
    // The same break rule as in drawFloor(). Its numbers and the band heights have to stay equal
    // in both, or the page counts part and main() logs a warning.
    auto fit = [&](double h) {
        if (y + h <= bottom + 0.001 || (!body && col == 0))
            return;
        if (col == 0) {
            col = 1;
            y = colTop;
            columnHeader();
        } else {
            newPage();
        }
    };

    newPage();
    int lastGroup = -1;
    for (row = 0; row < rows; ++row) {
        if (Row::group(row) != lastGroup) {
            lastGroup = Row::group(row);
            fit(5);
            const double x = L + colLeft[col];
            HPDF_Page_SetRGBFill(page, 0xEE / 255.f, 0xEE / 255.f, 0xEE / 255.f);
            rect(x, y + 0.5, 142, 4.5);
            HPDF_Page_Fill(page);
            HPDF_Page_SetRGBFill(page, 0, 0, 0);
            font(bold, 7);
            text(x + 1, y + 1, 12, Left, "Grupo");
            text(x + 14, y + 1, 30, Left, QByteArray::number(lastGroup).constData());
            y += 5;
            body = true;
        }
        fit(3.8);
        const double x = L + colLeft[col];
        HPDF_Page_SetLineWidth(page, 0.5);
        for (int c = 0; c < 7; ++c)
            rect(x + boxLeft[c], y, boxWidth[c], 3.8);
        HPDF_Page_Stroke(page);
        font(regular, 7);
        // The arrays own the bytes that text() reads through plain pointers, so they are kept for
        // the whole row.
        const QByteArray texts[7] = {QByteArray::number(Row::lot(row)), QByteArray::number(row + 1),
                                     QByteArray::number(Row::band(row)), Row::qualification(row).toLatin1(),
                                     Row::sisbov(row).toLatin1(),
                                     formatNumber(Row::ph(row), QStringLiteral("#,0.00;-#,0.00")).toLatin1(),
                                     Row::status(row).toLatin1()};
        for (int c = 0; c < 7; ++c)
            text(x + boxLeft[c] + 0.5, y + 0.5, boxWidth[c] - 1, align[c], texts[c].constData());
        y += 3.8;
        body = true;
    }
    footer();
    // Until here the document exists only in memory, so the time of writing the file falls into
    // this one call.
    if (HPDF_SaveToFile(pdf, QFile::encodeName(fileName).constData()) != HPDF_OK) {
        *error = QStringLiteral("libharu: could not write %1 (error 0x%2)").arg(fileName).arg(HPDF_GetError(pdf), 0, 16);
        return 0;
    }
    return pages;
}

} // namespace

int main(int argc, char **argv)
{
    // Has to happen before the application object is built, which picks the platform plugin. A
    // value already set in the environment is respected.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("rows"), QStringLiteral("Rows of the synthetic report."), QStringLiteral("n"),
                      QStringLiteral("83000")});
    parser.addOption({QStringLiteral("out"), QStringLiteral("Folder for the PDF files and page images."),
                      QStringLiteral("folder"), QDir::temp().filePath(QStringLiteral("kolva-bench-engine"))});
    parser.addOption({QStringLiteral("repeat"),
                      QStringLiteral("Runs of the engine and of libharu, alternated; the rates are the best of each "
                                     "(on a busy machine one run is at the mercy of the others)."),
                      QStringLiteral("n"), QStringLiteral("1")});
    parser.addHelpOption();
    parser.process(app);
    const int rows = parser.value(QStringLiteral("rows")).toInt();
    // Text that is not a number converts to 0, and the lower bound turns that into one run.
    const int repeat = std::max(1, parser.value(QStringLiteral("repeat")).toInt());
    const QString out = parser.value(QStringLiteral("out"));
    QDir().mkpath(out);
    QTextStream log(stderr);

    // The font system is up before production starts, as it is in an application that
    // already shows its windows.
    QFontDatabase::families();
    // A fixed moment, so that every run and each of the three writers prints the same text.
    const QDateTime printed(QDate(2024, 3, 5), QTime(14, 30, 0));

    // Engine: layout, fill, PDF.
    const QString enginePdf = QDir(out).filePath(QStringLiteral("engine.pdf"));
    // Declared before the report, which is given its address, and so destroyed after it.
    SyntheticPipeline pipeline(rows);
    QElapsedTimer timer;
    // Started before the template is loaded, so the engine's time covers reading it, layout,
    // filling and writing the PDF. Both readings below count from here; the PDF alone is engineNs
    // - fillNs.
    timer.start();
    auto report = Report::fromFile(QStringLiteral(":/bench/synthetic.xml"));
    report->setPipeline(QStringLiteral("linhas"), &pipeline);
    report->setPrintDateTime(printed);
    auto document = report->createDocument();
    qint64 firstPageNs = -1;
    // Connected before produce(), which adds the pages; the time to the first page therefore
    // includes loading the template.
    QObject::connect(document.get(), &Document::pageAdded, [&](int index) {
        if (index == 0)
            firstPageNs = timer.nsecsElapsed();
    });
    report->produce(*document);
    const qint64 fillNs = timer.nsecsElapsed();
    QString error;
    if (!writePdf(*document, enginePdf, &error)) {
        log << error << Qt::endl;
        return 1;
    }
    const qint64 engineNs = timer.nsecsElapsed();
    // The engine's count is also the "of m" total that both floors print.
    const int pages = document->pageCount();
    // Read before the archive, libharu and the images run, because the peak never falls and would
    // include them.
    const double engineMb = peakMb();
    log << "engine: " << pages << " pages, fill " << fillNs / 1e6 << " ms, fill + PDF " << engineNs / 1e6
        << " ms, page model " << document->memoryBytes() / 1048576.0 << " MB, peak so far " << engineMb << " MB"
        << Qt::endl;

    // The same pages as a report archive: written, and read back as the preview would.
    const QString archive = QDir(out).filePath(QStringLiteral("engine.raf"));
    timer.restart();
    try {
        writeArchive(*document, archive);
    } catch (const ArchiveError &e) {
        log << e.message() << Qt::endl;
        return 1;
    }
    const qint64 archiveWriteNs = timer.nsecsElapsed();
    timer.restart();
    const int archivePages = loadArchive(archive)->pageCount();
    const qint64 archiveReadNs = timer.nsecsElapsed();
    log << "archive: " << QFileInfo(archive).size() << " bytes (PDF " << QFileInfo(enginePdf).size() << "), written in "
        << archiveWriteNs / 1e6 << " ms, " << archivePages << " pages read back in " << archiveReadNs / 1e6 << " ms"
        << Qt::endl;

    // Floor of any PDF writer: the same pages placed by hand with libharu.
    const QString haruPdf = QDir(out).filePath(QStringLiteral("libharu.pdf"));
    timer.restart();
    const int haruPages = drawHaruFloor(haruPdf, rows, pages, printed, &error);
    const qint64 haruNs = timer.nsecsElapsed();
    if (haruPages == 0) {
        log << error << Qt::endl;
        return 1;
    }
    log << "libharu: " << haruPages << " pages in " << haruNs / 1e6 << " ms" << Qt::endl;

    // Further runs of both, alternated, each side keeping its best time.
    qint64 bestEngineNs = engineNs, bestHaruNs = haruNs;
    // The run above counts as the first, so a repeat of 3 adds two here. Each run builds its own
    // pipeline, report and page model and writes over the same files.
    for (int r = 1; r < repeat; ++r) {
        SyntheticPipeline again(rows);
        timer.restart();
        auto another = Report::fromFile(QStringLiteral(":/bench/synthetic.xml"));
        another->setPipeline(QStringLiteral("linhas"), &again);
        another->setPrintDateTime(printed);
        auto pagesAgain = another->createDocument();
        another->produce(*pagesAgain);
        if (!writePdf(*pagesAgain, enginePdf, &error)) {
            log << error << Qt::endl;
            return 1;
        }
        const qint64 ns = timer.nsecsElapsed();
        bestEngineNs = std::min(bestEngineNs, ns);
        timer.restart();
        if (drawHaruFloor(haruPdf, rows, pages, printed, &error) == 0) {
            log << error << Qt::endl;
            return 1;
        }
        const qint64 haruAgainNs = timer.nsecsElapsed();
        bestHaruNs = std::min(bestHaruNs, haruAgainNs);
        log << "run " << r + 1 << ": engine " << ns / 1e6 << " ms, libharu " << haruAgainNs / 1e6 << " ms" << Qt::endl;
    }
    // A different count does not stop the benchmark: each rate is worked out with the page count
    // of its own side.
    if (haruPages != pages)
        log << "warning: libharu made " << haruPages << " pages, the engine " << pages << Qt::endl;

    // Floor: the same pages drawn directly.
    const QString floorPdf = QDir(out).filePath(QStringLiteral("floor.pdf"));
    timer.restart();
    // Drawn once whatever the repeat count, so this time is a single run and not a best one.
    const int floorPages = drawFloor(floorPdf, rows, pages, printed);
    const qint64 floorNs = timer.nsecsElapsed();
    log << "floor: " << floorPages << " pages in " << floorNs / 1e6 << " ms" << Qt::endl;
    if (floorPages != pages)
        log << "warning: the direct drawing made " << floorPages << " pages, the engine " << pages << Qt::endl;

    // Screen device: every page as an image at 60 dpi; the first and last kept as PNG.
    timer.restart();
    qint64 imageBytes = 0;
    // Saving the two PNG files falls inside the measured time as well.
    for (int i = 0; i < pages; ++i) {
        const QImage image = renderPage(*document, i, 60);
        imageBytes += image.sizeInBytes();
        if (i == 0 || i == pages - 1)
            image.save(QDir(out).filePath(QStringLiteral("page-%1.png").arg(i + 1)));
    }
    const qint64 imagesNs = timer.nsecsElapsed();
    log << "images: " << pages << " pages at 60 dpi in " << imagesNs / 1e6 << " ms (" << pages / (imagesNs / 1e9)
        << " pages/s), files in " << out << Qt::endl;

    const double pagesPerS = pages / (bestEngineNs / 1e9);
    const double haruPagesPerS = haruPages / (bestHaruNs / 1e9);
    const double floorPagesPerS = floorPages / (floorNs / 1e9);
    const double pdfBytes = double(QFileInfo(enginePdf).size()) / pages;
    const double floorBytes = double(QFileInfo(floorPdf).size()) / floorPages;
    // Keeps two decimals: 12.346 becomes 12.35.
    auto round2 = [](double v) { return std::round(v * 100) / 100; };
    // The two ratios point in opposite directions. ratio_to_floor compares time per page, so 200
    // ms against 100 ms for equal pages gives 2 and higher is slower; rate_ratio_to_libharu
    // compares pages per second, so higher is faster. pdf_peak_mb is the reading taken right after
    // the engine's first PDF, while peak_mb covers the whole run.
    QJsonObject json{
        {QStringLiteral("pages"), pages},
        {QStringLiteral("pages_per_s"), round2(pagesPerS)},
        {QStringLiteral("floor_pages_per_s"), round2(floorPagesPerS)},
        {QStringLiteral("ratio_to_floor"), round2(double(bestEngineNs) / double(floorNs) * floorPages / pages)},
        {QStringLiteral("libharu_pages_per_s"), round2(haruPagesPerS)},
        {QStringLiteral("rate_ratio_to_libharu"), round2(pagesPerS / haruPagesPerS)},
        {QStringLiteral("runs"), repeat},
        {QStringLiteral("pdf_peak_mb"), round2(engineMb)},
        {QStringLiteral("peak_mb"), round2(std::max(engineMb, peakMb()))},
        {QStringLiteral("first_page_ms"), round2(firstPageNs / 1e6)},
        {QStringLiteral("pdf_bytes_per_page"), std::round(pdfBytes)},
        {QStringLiteral("floor_pdf_bytes_per_page"), std::round(floorBytes)},
        {QStringLiteral("archive_bytes_per_page"), std::round(double(QFileInfo(archive).size()) / pages)},
        {QStringLiteral("archive_to_pdf"), round2(double(QFileInfo(archive).size()) / QFileInfo(enginePdf).size())},
        {QStringLiteral("archive_read_ms"), round2(archiveReadNs / 1e6)},
    };
    // The log goes to stderr, so standard output carries just this object, in compact form on one
    // line. QJsonObject keeps its keys sorted, so they do not come out in the order written above.
    std::fputs(QJsonDocument(json).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputs("\n", stdout);
    return 0;
}
