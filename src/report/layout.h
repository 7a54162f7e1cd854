// The declarative description of a banded report: page set-up, bands, groups, columns,
// subreports and their elements. Geometry is in millimetres from the top-left corner of the
// band, font sizes and line widths in points.
//
// A layout is loaded once per report object and then belongs to it: before-print handlers
// change elements (visibility, colours, caption, picture) and the change lasts until a
// handler changes it back, as on any persistent component.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace kolva::report {

struct ReportDef;

struct FontSpec {
    QString family = QStringLiteral("Arial");
    double size = 10.0; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;

    bool operator==(const FontSpec &) const = default;
};

enum class ElementKind {
    Label,     // fixed caption
    Text,      // a field of a pipeline, one line
    Memo,      // a field or caption wrapped at any character, growing downwards
    Rect,      // rectangle: fill, outline, both or none
    Line,      // horizontal or vertical line
    Image,     // picture, stretched or with its aspect kept
    Calc,      // sum or count over the detail rows of its report
    System,    // print date, page number, page n of m
    Region,    // container hidden or shown as a whole
    SubReport, // child report over its own pipeline
};

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };
enum class ImageMode { Stretch, KeepAspect };
enum class LineOrientation { Horizontal, Vertical };
enum class CalcFunction { Sum, Count };
enum class SystemKind { PrintDate, PrintDateTime, PageNumber, PageCount, PageNofM };
// How a text meets its box. Nothing is ever drawn outside the box: what does not fit is cut
// at it. Box: the text is meant to fit (a cut is a fault of the layout); Clip: free text that
// may be longer than its box; Shrink: codes and numbers that must stay whole - the font gets
// smaller in small steps down to a floor until the text fits.
enum class TextFit : quint8 { Box, Clip, Shrink };

struct Element {
    ElementKind kind = ElementKind::Label;
    QString name;
    int sourceLine = 0; // line in the layout file, for messages

    double left = 0, top = 0, width = 0, height = 0;
    bool visible = true;

    // Texts
    QString caption;  // label text; also the text of a memo without a field
    QString field;    // Text, Memo, Calc
    QString pipeline; // pipeline read by a Text or Memo when not its report's own
    QString format;   // display format ("dd/mm/yyyy", "#,0.00;-#,0.00", ...)
    bool blankWhenZero = false;
    FontSpec font;
    QColor textColor = Qt::black;
    HAlign align = HAlign::Left;
    VAlign valign = VAlign::Top;
    TextFit fit = TextFit::Box;
    double minFontSize = 5.0; // points: the floor of Shrink

    // Shapes and lines
    QColor fillColor;    // invalid: no fill
    QColor outlineColor; // invalid: no outline
    double penWidth = 0.5; // points
    LineOrientation orientation = LineOrientation::Horizontal;

    // Image
    QImage picture;
    ImageMode imageMode = ImageMode::Stretch;

    // Calc
    CalcFunction function = CalcFunction::Sum;
    QString resetGroup; // empty: over the whole (sub)report

    // System variable
    SystemKind system = SystemKind::PageNofM;

    // Placement: placed below a sibling that may grow, keeping the designed gap; stretched
    // to the band's final height (boxes and rules that take the row's full height).
    QString below;
    bool stretch = false;

    // Region children (band coordinates) and subreport definition
    std::vector<std::unique_ptr<Element>> children;
    std::unique_ptr<ReportDef> child;
    bool keepTogether = false; // subreport: moved whole to the next page when it fits there

    Element();
    ~Element();
    Element(const Element &) = delete;
    Element &operator=(const Element &) = delete;
};

enum class BandKind {
    Title,
    PageHeader,
    ColumnHeader,
    GroupHeader,
    Detail,
    GroupFooter,
    ColumnFooter,
    Summary,
    PageFooter,
};

struct Band {
    BandKind kind = BandKind::Detail;
    QString name;
    int sourceLine = 0;
    double height = 0;
    bool grows = false;       // grows with its content (memos, subreports)
    bool shrink = false;      // takes only the height of its visible content
    bool visible = true;
    bool newPage = false;     // summary: starts on a new page
    bool alignBottom = false; // column footer: printed at the bottom of the column
    int maxPerPage = 0;       // detail: at most this many per page (0: no limit)
    QString beforePrint;      // handler name
    std::vector<std::unique_ptr<Element>> elements;

    // Runtime: height of the last printed instance, used to estimate the room that the
    // bands repeated at the top of a fresh page take.
    double lastHeight = -1;
};

struct Group {
    QString name;
    int sourceLine = 0;
    QString field;
    bool newPage = false;        // each group starts on a new page
    bool reprintHeader = false;  // header printed again on continuation pages
    bool keepTogether = false;   // moved whole to the next column/page when it fits there
    std::unique_ptr<Band> header;
    std::unique_ptr<Band> footer;
};

enum class ColumnFlow { DownThenAcross, AcrossThenDown };

struct Columns {
    int count = 1;
    double width = 0;              // 0: the report's full width
    std::vector<double> positions; // left of each column; empty: multiples of width
    ColumnFlow flow = ColumnFlow::DownThenAcross;

    double left(int column) const
    {
        if (column < int(positions.size()))
            return positions[size_t(column)];
        return column * width;
    }
};

struct PageSetup {
    double width = 210, height = 297; // millimetres, portrait A4
    double marginLeft = 6.35, marginTop = 6.35, marginRight = 6.35, marginBottom = 6.35;
    bool landscape = false;
    double printableWidth() const { return width - marginLeft - marginRight; }
};

struct ReportDef {
    QString name;
    int sourceLine = 0;
    QString pipeline;
    QString beforePrint;
    PageSetup page;             // main report only
    Columns columns;
    std::unique_ptr<Band> title, pageHeader, columnHeader, detail, columnFooter, summary,
        pageFooter;
    std::vector<std::unique_ptr<Group>> groups;

    Band *band(BandKind kind) const;
};

} // namespace kolva::report
