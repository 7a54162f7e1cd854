/*
 * Reads a report layout from XML into a ReportDef tree and refuses one that breaks a rule, with a
 * LayoutError naming file, line and field. loadLayout reads the bytes and parseLayout hands them
 * to a Parser, which goes through the XML once, front to back: readReport calls readBand and
 * readGroup, these lead to readElement, and a subreport element calls readReport again. Font and
 * colour pass down that recursion as Defaults. Names that refer to another element or group are
 * checked at the end, when the tree is complete.
 */
#include "report/layoutloader.h"

#include "report/layoutwalk_p.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>

#include <algorithm>


namespace kolva::report {

LayoutError::LayoutError(const QString &file, int line, const QString &field,
                         const QString &message)
    : std::runtime_error(QStringLiteral("%1:%2: %3: %4")
                             .arg(file)
                             .arg(line)
                             .arg(field, message)
                             .toStdString())
    , m_file(file)
    , m_line(line)
    , m_field(field)
    , m_message(message)
{
}

QString LayoutError::text() const
{
    return QStringLiteral("%1:%2: %3: %4").arg(m_file).arg(m_line).arg(m_field, m_message);
}

// Tells "no colour" from "not a colour": empty, none and transparent return true with an invalid
// QColor, while an unknown name returns false.
bool parseColor(const QString &text, QColor *color)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0
        || t.compare(QLatin1String("transparent"), Qt::CaseInsensitive) == 0) {
        *color = QColor();
        return true;
    }
    // The colour names of the report designer, so that layouts can keep them.
    static const QHash<QString, QRgb> designer = {
        {QStringLiteral("clblack"), 0x000000},   {QStringLiteral("clmaroon"), 0x800000},
        {QStringLiteral("clgreen"), 0x008000},   {QStringLiteral("clolive"), 0x808000},
        {QStringLiteral("clnavy"), 0x000080},    {QStringLiteral("clpurple"), 0x800080},
        {QStringLiteral("clteal"), 0x008080},    {QStringLiteral("clgray"), 0x808080},
        {QStringLiteral("clsilver"), 0xC0C0C0},  {QStringLiteral("clred"), 0xFF0000},
        {QStringLiteral("cllime"), 0x00FF00},    {QStringLiteral("clyellow"), 0xFFFF00},
        {QStringLiteral("clblue"), 0x0000FF},    {QStringLiteral("clfuchsia"), 0xFF00FF},
        {QStringLiteral("claqua"), 0x00FFFF},    {QStringLiteral("clwhite"), 0xFFFFFF},
        {QStringLiteral("clwindowtext"), 0x000000}, {QStringLiteral("clwindow"), 0xFFFFFF},
        {QStringLiteral("clbtnface"), 0xF0F0F0}, {QStringLiteral("clbtnshadow"), 0xA0A0A0},
    };
    // The keys are lower case, so clRed and CLRED find the same entry. The values carry no alpha:
    // fromRgb() ignores that byte and gives an opaque colour, where fromRgba() would give a fully
    // transparent one.
    const auto it = designer.constFind(t.toLower());
    if (it != designer.constEnd()) {
        *color = QColor::fromRgb(*it);
        return true;
    }
    // Tested before the assignment, so that an unknown name leaves the caller's colour untouched.
    if (!QColor::isValidColorName(t))
        return false;
    *color = QColor::fromString(t);
    return color->isValid();
}

namespace {

// Values that children inherit from their container: report, subreport, band, region.
struct Defaults {
    FontSpec font;
    QColor color = Qt::black;
};

// Good for one run, as the reader only moves forward. A function that reads an element is entered
// with the reader on its start tag and returns with it on the matching end tag; the loops of the
// callers depend on that. Attributes belong to the current start tag, so they must be read before
// moving on to the children.
class Parser
{
public:
    Parser(const QByteArray &xml, const QString &file) : m_xml(xml), m_file(file) {}

    // Skips the prolog up to the first start tag. References are checked after checkXml(), because
    // broken XML cuts the tree short and would give misleading messages about missing names.
    std::unique_ptr<ReportDef> run()
    {
        while (!m_xml.atEnd()) {
            m_xml.readNext();
            if (m_xml.isStartElement()) {
                if (m_xml.name() != QLatin1String("report"))
                    fail(m_xml.name().toString(), QStringLiteral("o elemento raiz deve ser <report>"));
                Defaults defaults;
                auto def = readReport(defaults, true);
                checkXml();
                resolveReferences(*def);
                return def;
            }
        }
        // atEnd() is also true after an XML error, so this comes first: a broken file gets the
        // reader's own message, not the one about a missing <report>.
        checkXml();
        fail(QStringLiteral("report"), QStringLiteral("arquivo sem o elemento <report>"));
    }

private:
    // Does not return, so functions with a result can end in a call to it. Without a line it
    // reports where the reader stands; a check made after the children were read passes the
    // sourceLine saved at the start tag.
    [[noreturn]] void fail(const QString &field, const QString &message, int line = -1) const
    {
        throw LayoutError(m_file, line >= 0 ? line : int(m_xml.lineNumber()), field, message);
    }

    // readNextStartElement() returns false at the end tag and on an XML error alike. The loops
    // over children call this when they finish, or a truncated layout would pass as a short one.
    void checkXml()
    {
        if (m_xml.hasError())
            fail(QStringLiteral("xml"), m_xml.errorString());
    }

    // Attributes of the current element; every one must be known to the caller.
    void checkAttributes(std::initializer_list<const char *> known)
    {
        // A misspelt attribute stops the load here instead of leaving a default in force
        // unnoticed. An attribute added to a read function must be added to the caller's list too,
        // or layouts using it are refused.
        for (const QXmlStreamAttribute &a : m_xml.attributes()) {
            bool ok = false;
            for (const char *k : known)
                if (a.name() == QLatin1String(k)) {
                    ok = true;
                    break;
                }
            if (!ok)
                fail(a.name().toString(),
                     QStringLiteral("atributo desconhecido em <%1>").arg(m_xml.name().toString()));
        }
    }

    bool has(const char *name) const { return m_xml.attributes().hasAttribute(QLatin1String(name)); }
    // The fallback stands in for an absent attribute; one that is present but empty gives an empty
    // string, so fontFamily="" replaces the inherited family.
    QString str(const char *name, const QString &fallback = {}) const
    {
        return has(name) ? m_xml.attributes().value(QLatin1String(name)).toString() : fallback;
    }

    double number(const char *name, double fallback) const
    {
        if (!has(name))
            return fallback;
        const QString t = str(name).trimmed();
        bool ok = false;
        const double v = t.toDouble(&ok);
        if (!ok || v < 0 || v > 10000)
            fail(QLatin1String(name), QStringLiteral("número inválido \"%1\"").arg(t));
        return v;
    }

    int integer(const char *name, int fallback, int min, int max) const
    {
        if (!has(name))
            return fallback;
        const QString t = str(name).trimmed();
        bool ok = false;
        const int v = t.toInt(&ok);
        if (!ok || v < min || v > max)
            fail(QLatin1String(name),
                 QStringLiteral("inteiro inválido \"%1\" (de %2 a %3)").arg(t).arg(min).arg(max));
        return v;
    }

    // Exact spelling: "True", "1" and "yes" end in fail() instead of being taken for false.
    bool boolean(const char *name, bool fallback) const
    {
        if (!has(name))
            return fallback;
        const QString t = str(name).trimmed();
        if (t == QLatin1String("true"))
            return true;
        if (t == QLatin1String("false"))
            return false;
        fail(QLatin1String(name), QStringLiteral("use true ou false, não \"%1\"").arg(t));
    }

    // An invalid colour is a legal result: outline="none" gives one and so overrides a rectangle's
    // black default, whereas leaving the attribute out keeps it.
    QColor color(const char *name, const QColor &fallback) const
    {
        if (!has(name))
            return fallback;
        QColor c;
        if (!parseColor(str(name), &c))
            fail(QLatin1String(name), QStringLiteral("cor desconhecida \"%1\"").arg(str(name)));
        return c;
    }

    // Case matters, spaces around the value do not. The fallback need not be among the options,
    // and then has no spelling in the XML. When no option matches, names holds the full list for
    // the message.
    template<typename E>
    E choice(const char *name, E fallback, std::initializer_list<std::pair<const char *, E>> options) const
    {
        if (!has(name))
            return fallback;
        const QString t = str(name).trimmed();
        QStringList names;
        for (const auto &[text, value] : options) {
            if (t == QLatin1String(text))
                return value;
            names << QLatin1String(text);
        }
        fail(QLatin1String(name),
             QStringLiteral("valor \"%1\" inválido (use %2)").arg(t, names.join(QStringLiteral(", "))));
    }

    // Lays the current element's font and colour attributes over a copy, so outer stays good for
    // the siblings. With fontSize 10 on the report and 8 on one band, a label without a size gets
    // 8 there and 10 in the next band.
    Defaults readDefaults(const Defaults &outer) const
    {
        Defaults d = outer;
        d.font.family = str("fontFamily", d.font.family);
        d.font.size = number("fontSize", d.font.size);
        // number() lets 0 to 10000 through, too wide for a font. Inherited sizes passed this test
        // where they were set, and the starting size is 10, so testing the attribute alone is
        // enough.
        if (has("fontSize") && (d.font.size < 1 || d.font.size > 200))
            fail(QStringLiteral("fontSize"), QStringLiteral("tamanho de fonte fora de 1 a 200"));
        d.font.bold = boolean("bold", d.font.bold);
        d.font.italic = boolean("italic", d.font.italic);
        d.font.underline = boolean("underline", d.font.underline);
        d.color = color("color", d.color);
        return d;
    }

    // Reads the root <report> and, with main false, a <subreport>, whose tag carries the
    // attributes of both the element and the child report. In that case readElement() has already
    // checked the attribute names and that a pipeline is given.
    std::unique_ptr<ReportDef> readReport(const Defaults &outer, bool main)
    {
        if (main)
            checkAttributes({"name", "pipeline", "beforePrint", "fontFamily", "fontSize", "bold",
                             "italic", "underline", "color", "version"});
        auto def = std::make_unique<ReportDef>();
        def->sourceLine = int(m_xml.lineNumber());
        def->name = str("name");
        def->pipeline = str("pipeline");
        def->beforePrint = str("beforePrint");
        if (main && def->pipeline.isEmpty())
            fail(QStringLiteral("pipeline"), QStringLiteral("o relatório precisa de um pipeline"));
        // For a subreport, outer already includes these same attributes from readElement(); laying
        // them over once more gives the same result.
        const Defaults defaults = readDefaults(outer);
        const QString tag = m_xml.name().toString();
        m_reports.push_back(def.get());

        while (m_xml.readNextStartElement()) {
            const auto name = m_xml.name();
            if (name == QLatin1String("page")) {
                if (!main)
                    fail(QStringLiteral("page"), QStringLiteral("só o relatório principal tem <page>"));
                readPage(def->page);
            } else if (name == QLatin1String("columns")) {
                readColumns(def->columns);
            } else if (name == QLatin1String("band")) {
                auto band = readBand(defaults, false);
                // Points at the field for the kind just read, so that the test for a repeated band
                // and the move are written once. The group kinds leave through fail(), so slot is
                // set when the switch ends.
                std::unique_ptr<Band> *slot = nullptr;
                switch (band->kind) {
                case BandKind::Title: slot = &def->title; break;
                case BandKind::PageHeader: slot = &def->pageHeader; break;
                case BandKind::ColumnHeader: slot = &def->columnHeader; break;
                case BandKind::Detail: slot = &def->detail; break;
                case BandKind::ColumnFooter: slot = &def->columnFooter; break;
                case BandKind::Summary: slot = &def->summary; break;
                case BandKind::PageFooter: slot = &def->pageFooter; break;
                case BandKind::GroupHeader:
                case BandKind::GroupFooter:
                    fail(QStringLiteral("kind"), QStringLiteral("bandas de grupo ficam dentro de <group>"),
                         band->sourceLine);
                }
                if (*slot)
                    fail(QStringLiteral("kind"), QStringLiteral("banda repetida"), band->sourceLine);
                if (!main && (band->kind == BandKind::PageHeader || band->kind == BandKind::PageFooter))
                    fail(QStringLiteral("kind"),
                         QStringLiteral("cabeçalho e rodapé de página só no relatório principal"),
                         band->sourceLine);
                *slot = std::move(band);
            } else if (name == QLatin1String("group")) {
                def->groups.push_back(readGroup(defaults));
            } else {
                fail(name.toString(), QStringLiteral("elemento desconhecido dentro de <%1>").arg(tag));
            }
        }
        checkXml();
        // Without positions, Columns::left() multiplies the width, so with width 0 columns 0, 1
        // and 2 would all start at 0. A single column may leave the width out.
        if (def->columns.count > 1 && def->columns.width <= 0 && def->columns.positions.empty())
            fail(QStringLiteral("columns"), QStringLiteral("colunas sem largura nem posições"),
                 def->sourceLine);
        return def;
    }

    // The order counts: the paper sets a size, width and height replace it, the orientation may
    // turn the result, and the margins are tested against the final size. paper="custom" sets
    // nothing, so a side not given keeps the default of PageSetup.
    void readPage(PageSetup &page)
    {
        checkAttributes({"paper", "orientation", "width", "height", "margins", "marginLeft",
                         "marginTop", "marginRight", "marginBottom"});
        const QString paper = str("paper", QStringLiteral("A4"));
        if (paper == QLatin1String("A4")) {
            page.width = 210;
            page.height = 297;
        } else if (paper == QLatin1String("Letter")) {
            page.width = 215.9;
            page.height = 279.4;
        } else if (paper != QLatin1String("custom")) {
            fail(QStringLiteral("paper"), QStringLiteral("papel desconhecido \"%1\" (use A4, Letter ou custom)").arg(paper));
        }
        page.width = number("width", page.width);
        page.height = number("height", page.height);
        page.landscape = choice<bool>("orientation", false, {{"portrait", false}, {"landscape", true}});
        // Turns the page if it is still upright: A4 goes from 210 x 297 to 297 x 210, while a size
        // already given as 297 x 210 stays as it is.
        if (page.landscape && page.width < page.height)
            std::swap(page.width, page.height);
        // One value for the four sides, which each side may replace: margins="10" marginLeft="20"
        // gives 20 on the left and 10 elsewhere.
        const double m = number("margins", 6.35);
        page.marginLeft = number("marginLeft", m);
        page.marginTop = number("marginTop", m);
        page.marginRight = number("marginRight", m);
        page.marginBottom = number("marginBottom", m);
        if (page.printableWidth() <= 0 || page.height - page.marginTop - page.marginBottom <= 0)
            fail(QStringLiteral("margins"), QStringLiteral("as margens não deixam área para imprimir"));
        // Passes over whatever <page> contains and stops at its end tag, from where readReport()
        // goes on.
        m_xml.skipCurrentElement();
    }

    void readColumns(Columns &columns)
    {
        checkAttributes({"count", "width", "positions", "flow"});
        columns.count = integer("count", 1, 1, 100);
        columns.width = number("width", 0);
        columns.flow = choice<ColumnFlow>("flow", ColumnFlow::DownThenAcross,
                                          {{"downThenAcross", ColumnFlow::DownThenAcross},
                                           {"acrossThenDown", ColumnFlow::AcrossThenDown}});
        if (has("positions")) {
            const QStringList parts = str("positions").split(QLatin1Char(' '), Qt::SkipEmptyParts);
            for (const QString &p : parts) {
                bool ok = false;
                const double v = p.toDouble(&ok);
                if (!ok)
                    fail(QStringLiteral("positions"), QStringLiteral("número inválido \"%1\"").arg(p));
                columns.positions.push_back(v);
            }
            // One position for each column, so that Columns::left() does not fall back on
            // multiples of the width for the last ones. An empty list fails as well, as count is
            // at least 1.
            if (int(columns.positions.size()) != columns.count)
                fail(QStringLiteral("positions"),
                     QStringLiteral("%1 posições para %2 colunas").arg(columns.positions.size()).arg(columns.count));
        }
        m_xml.skipCurrentElement();
    }

    // The field is required; name, header and footer may be missing. A group without a name cannot
    // be the target of a calc's reset, where an empty name means the whole report.
    std::unique_ptr<Group> readGroup(const Defaults &outer)
    {
        checkAttributes({"name", "field", "newPage", "reprintHeader", "keepTogether"});
        auto group = std::make_unique<Group>();
        group->sourceLine = int(m_xml.lineNumber());
        group->name = str("name");
        group->field = str("field");
        if (group->field.isEmpty())
            fail(QStringLiteral("field"), QStringLiteral("o grupo precisa do campo de quebra"));
        group->newPage = boolean("newPage", false);
        group->reprintHeader = boolean("reprintHeader", false);
        group->keepTogether = boolean("keepTogether", false);
        registerName(group->name, group->sourceLine);
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() != QLatin1String("band"))
                fail(m_xml.name().toString(), QStringLiteral("um grupo só contém bandas"));
            auto band = readBand(outer, true);
            // Stays null for the kinds that belong directly to a report, which the next test
            // refuses.
            std::unique_ptr<Band> *slot = band->kind == BandKind::GroupHeader ? &group->header
                : band->kind == BandKind::GroupFooter                        ? &group->footer
                                                                             : nullptr;
            if (!slot)
                fail(QStringLiteral("kind"), QStringLiteral("um grupo só tem groupHeader e groupFooter"),
                     band->sourceLine);
            if (*slot)
                fail(QStringLiteral("kind"), QStringLiteral("banda repetida"), band->sourceLine);
            *slot = std::move(band);
        }
        checkXml();
        return group;
    }

    // Does not match the kind against the place: readReport() and readGroup() refuse the kinds
    // they have no slot for.
    std::unique_ptr<Band> readBand(const Defaults &outer, bool inGroup)
    {
        checkAttributes({"kind", "name", "height", "grows", "shrink", "visible", "newPage",
                         "alignBottom", "maxPerPage", "beforePrint", "fontFamily", "fontSize",
                         "bold", "italic", "underline", "color"});
        auto band = std::make_unique<Band>();
        band->sourceLine = int(m_xml.lineNumber());
        // Without this test, choice() would quietly make a detail band of a band that has no kind.
        if (!has("kind"))
            fail(QStringLiteral("kind"), QStringLiteral("banda sem tipo"));
        band->kind = choice<BandKind>("kind", BandKind::Detail,
                                      {{"title", BandKind::Title},
                                       {"pageHeader", BandKind::PageHeader},
                                       {"columnHeader", BandKind::ColumnHeader},
                                       {"groupHeader", BandKind::GroupHeader},
                                       {"detail", BandKind::Detail},
                                       {"groupFooter", BandKind::GroupFooter},
                                       {"columnFooter", BandKind::ColumnFooter},
                                       {"summary", BandKind::Summary},
                                       {"pageFooter", BandKind::PageFooter}});
        (void)inGroup;
        band->name = str("name");
        band->height = number("height", 0);
        band->grows = boolean("grows", false);
        band->shrink = boolean("shrink", false);
        band->visible = boolean("visible", true);
        band->newPage = boolean("newPage", false);
        band->alignBottom = boolean("alignBottom", false);
        band->maxPerPage = integer("maxPerPage", 0, 0, 100000);
        band->beforePrint = str("beforePrint");
        registerName(band->name, band->sourceLine);
        const Defaults defaults = readDefaults(outer);
        readElements(band->elements, defaults, band->height);
        return band;
    }

    void readElements(std::vector<std::unique_ptr<Element>> &into, const Defaults &defaults,
                      double bandHeight)
    {
        while (m_xml.readNextStartElement())
            into.push_back(readElement(defaults, bandHeight));
        checkXml();
    }

    // Works in a fixed order: attribute names, common attributes, text attributes, those of the
    // kind, then the children, which take the reader past the start tag. Tests on the element's
    // size come last and therefore pass e->sourceLine to fail().
    std::unique_ptr<Element> readElement(const Defaults &outer, double bandHeight)
    {
        auto e = std::make_unique<Element>();
        e->sourceLine = int(m_xml.lineNumber());
        const QString tag = m_xml.name().toString(); // the reader's view ends when it reads on
        static const QHash<QString, ElementKind> kinds = {
            {QStringLiteral("label"), ElementKind::Label},   {QStringLiteral("text"), ElementKind::Text},
            {QStringLiteral("memo"), ElementKind::Memo},     {QStringLiteral("rect"), ElementKind::Rect},
            {QStringLiteral("line"), ElementKind::Line},     {QStringLiteral("image"), ElementKind::Image},
            {QStringLiteral("calc"), ElementKind::Calc},     {QStringLiteral("system"), ElementKind::System},
            {QStringLiteral("region"), ElementKind::Region}, {QStringLiteral("subreport"), ElementKind::SubReport},
        };
        const auto kind = kinds.constFind(tag);
        if (kind == kinds.constEnd())
            fail(tag, QStringLiteral("elemento desconhecido"));
        e->kind = *kind;

        const bool textual = e->kind == ElementKind::Label || e->kind == ElementKind::Text
            || e->kind == ElementKind::Memo || e->kind == ElementKind::Calc
            || e->kind == ElementKind::System;
        // The lists decide what may be written, not what is read: the code below asks for fontSize
        // on a rectangle too, and finds none because the list has refused it here. The subreport's
        // list includes what readReport() takes from the same tag.
        switch (e->kind) {
        case ElementKind::Label:
            checkAttributes({"name", "left", "top", "width", "height", "visible", "below", "stretch",
                             "caption", "align", "valign", "fit", "minFontSize", "fontFamily", "fontSize", "bold",
                             "italic", "underline", "color"});
            break;
        case ElementKind::Text:
        case ElementKind::Memo:
            checkAttributes({"name", "left", "top", "width", "height", "visible", "below", "stretch",
                             "caption", "field", "pipeline", "format", "blankWhenZero", "align",
                             "valign", "fit", "minFontSize", "fontFamily", "fontSize", "bold", "italic",
                             "underline", "color"});
            break;
        case ElementKind::Calc:
            checkAttributes({"name", "left", "top", "width", "height", "visible", "below", "stretch",
                             "function", "field", "reset", "format", "blankWhenZero", "align", "valign",
                             "fit", "minFontSize", "fontFamily", "fontSize", "bold", "italic", "underline", "color"});
            break;
        case ElementKind::System:
            checkAttributes({"name", "left", "top", "width", "height", "visible", "below", "stretch",
                             "kind", "format", "align", "valign", "fit", "minFontSize", "fontFamily", "fontSize", "bold",
                             "italic", "underline", "color"});
            break;
        case ElementKind::Rect:
            checkAttributes({"name", "left", "top", "width", "height", "visible", "below", "stretch",
                             "fill", "outline", "penWidth"});
            break;
        case ElementKind::Line:
            checkAttributes({"name", "left", "top", "width", "height", "visible", "below", "stretch",
                             "orientation", "color", "penWidth"});
            break;
        case ElementKind::Image:
            checkAttributes({"name", "left", "top", "width", "height", "visible", "below", "stretch",
                             "mode", "source"});
            break;
        case ElementKind::Region:
            checkAttributes({"name", "left", "top", "width", "height", "visible", "below", "stretch",
                             "fontFamily", "fontSize", "bold", "italic", "underline", "color"});
            break;
        case ElementKind::SubReport:
            checkAttributes({"name", "left", "top", "width", "height", "visible", "below", "stretch",
                             "pipeline", "beforePrint", "keepTogether", "fontFamily",
                             "fontSize", "bold", "italic", "underline", "color"});
            break;
        }

        e->name = str("name");
        // Covers a subreport's name as well; readReport() reads the same attribute into the child
        // without registering it, which would make it a repeat.
        registerName(e->name, e->sourceLine);
        e->left = number("left", 0);
        e->top = number("top", 0);
        e->width = number("width", 0);
        e->height = number("height", 0);
        e->visible = boolean("visible", true);
        // Kept as a name, since the sibling may stand further down in the band;
        // resolveReferences() looks it up later.
        e->below = str("below");
        e->stretch = boolean("stretch", false);

        // Text elements use these themselves, a line takes the colour, and regions and subreports
        // pass them on to what they contain.
        const Defaults defaults = readDefaults(outer);
        if (textual) {
            e->font = defaults.font;
            e->textColor = defaults.color;
            e->align = choice<HAlign>("align", HAlign::Left,
                                      {{"left", HAlign::Left}, {"center", HAlign::Center}, {"right", HAlign::Right}});
            e->valign = choice<VAlign>("valign", VAlign::Top,
                                       {{"top", VAlign::Top}, {"middle", VAlign::Middle}, {"bottom", VAlign::Bottom}});
            e->format = str("format");
            e->blankWhenZero = boolean("blankWhenZero", false);
            // Box comes from leaving the attribute out; it is not among the spellings, so
            // fit="box" is refused.
            e->fit = choice<TextFit>("fit", TextFit::Box, {{"clip", TextFit::Clip}, {"shrink", TextFit::Shrink}});
            if (e->kind == ElementKind::Memo && e->fit == TextFit::Shrink)
                fail(QStringLiteral("fit"), QStringLiteral("um memo quebra as linhas, não reduz a fonte"));
            // The default floor follows a small font down: at 4 points it is 4, not 5, so an
            // element that does not set it passes the next test. A floor equal to the font size is
            // allowed.
            e->minFontSize = number("minFontSize", std::min(5.0, e->font.size));
            if (e->minFontSize <= 0 || e->minFontSize > e->font.size)
                fail(QStringLiteral("minFontSize"),
                     QStringLiteral("deve ficar entre 0 e o tamanho da fonte (%1)").arg(e->font.size));
            // Points to millimetres, then 1.2 for the line height: 10 points are 3.53 mm, which
            // gives a box of 4.23 mm. An explicit height of 0 counts as absent.
            if (e->height <= 0)
                e->height = e->font.size * 25.4 / 72.0 * 1.2;
        }

        switch (e->kind) {
        case ElementKind::Label:
            e->caption = str("caption");
            break;
        case ElementKind::Text:
        case ElementKind::Memo:
            e->caption = str("caption");
            e->field = str("field");
            e->pipeline = str("pipeline");
            // A memo may have a caption instead, so the field is required of a Text alone.
            if (e->kind == ElementKind::Text && e->field.isEmpty())
                fail(QStringLiteral("field"), QStringLiteral("texto de dados sem campo"));
            break;
        case ElementKind::Calc:
            e->function = choice<CalcFunction>("function", CalcFunction::Sum,
                                               {{"sum", CalcFunction::Sum}, {"count", CalcFunction::Count}});
            e->field = str("field");
            if (e->function == CalcFunction::Sum && e->field.isEmpty())
                fail(QStringLiteral("field"), QStringLiteral("soma sem campo"));
            e->resetGroup = str("reset");
            break;
        case ElementKind::System:
            if (!has("kind"))
                fail(QStringLiteral("kind"), QStringLiteral("variável de sistema sem tipo"));
            e->system = choice<SystemKind>("kind", SystemKind::PageNofM,
                                           {{"printDate", SystemKind::PrintDate},
                                            {"printDateTime", SystemKind::PrintDateTime},
                                            {"pageNumber", SystemKind::PageNumber},
                                            {"pageCount", SystemKind::PageCount},
                                            {"pageNofM", SystemKind::PageNofM}});
            break;
        case ElementKind::Rect:
            e->fillColor = color("fill", QColor());
            e->outlineColor = color("outline", QColor(Qt::black));
            e->penWidth = number("penWidth", 0.5);
            break;
        case ElementKind::Line:
            e->orientation = choice<LineOrientation>("orientation", LineOrientation::Horizontal,
                                                     {{"horizontal", LineOrientation::Horizontal},
                                                      {"vertical", LineOrientation::Vertical}});
            // A line keeps its colour in outlineColor, not textColor. defaults already holds the
            // line's own attribute or, without one, the inherited colour.
            e->outlineColor = color("color", defaults.color);
            e->penWidth = number("penWidth", 0.5);
            break;
        case ElementKind::Image:
            e->imageMode = choice<ImageMode>("mode", ImageMode::Stretch,
                                             {{"stretch", ImageMode::Stretch}, {"keepAspect", ImageMode::KeepAspect}});
            if (has("source")) {
                const QString source = str("source");
                // Decoded while the layout loads, so an unreadable picture stops the load. A
                // relative path starts at the working directory, not at the layout's folder.
                if (!e->picture.load(source))
                    fail(QStringLiteral("source"), QStringLiteral("imagem ilegível \"%1\"").arg(source));
            }
            break;
        case ElementKind::Region:
            break;
        case ElementKind::SubReport:
            // Has to be read before readReport() below, which leaves the reader on the end tag,
            // where there are no attributes.
            e->keepTogether = boolean("keepTogether", false);
            break;
        }

        if (e->kind == ElementKind::SubReport) {
            if (!has("pipeline"))
                fail(QStringLiteral("pipeline"), QStringLiteral("sub-relatório sem pipeline"));
            // The reader is still on the <subreport> tag, from which readReport() takes the
            // child's name, pipeline and handler before it goes on to the bands.
            e->child = readReport(defaults, false);
            if (e->child->name.isEmpty())
                e->child->name = e->name;
            if (e->width <= 0)
                fail(QStringLiteral("width"), QStringLiteral("sub-relatório sem largura"), e->sourceLine);
        } else if (e->kind == ElementKind::Region) {
            readElements(e->children, defaults, bandHeight);
        } else {
            // Needed for its effect as well as the test: it moves the reader to this element's end
            // tag. Otherwise the caller's loop would meet that tag next, take it for the end of
            // the band and drop the remaining elements.
            if (m_xml.readNextStartElement())
                fail(m_xml.name().toString(),
                     QStringLiteral("<%1> não contém outros elementos").arg(tag));
            checkXml();
        }
        // A region may do without a width, a subreport was tested above, and a vertical line is
        // measured by its height, which the next test requires.
        if (e->kind != ElementKind::Region && e->kind != ElementKind::SubReport && e->width <= 0
            && !(e->kind == ElementKind::Line && e->orientation == LineOrientation::Vertical))
            fail(QStringLiteral("width"), QStringLiteral("elemento sem largura"), e->sourceLine);
        if (e->kind == ElementKind::Line && e->orientation == LineOrientation::Vertical && e->height <= 0)
            fail(QStringLiteral("height"), QStringLiteral("linha vertical sem altura"), e->sourceLine);
        return e;
    }

    // One table serves groups, bands and elements of the main report and its subreports, so a name
    // is unique in the whole layout, not just in its band. Unnamed ones are not entered and so do
    // not clash. The value is the line of first use.
    void registerName(const QString &name, int line)
    {
        if (name.isEmpty())
            return;
        if (m_names.contains(name))
            fail(QStringLiteral("name"), QStringLiteral("nome \"%1\" repetido (já usado na linha %2)")
                                            .arg(name).arg(m_names.value(name)), line);
        m_names.insert(name, line);
    }

    // Checks the names that elements give each other: "below" a sibling of the same band,
    // calc resets of a group of the same report, and no placement that goes round in a circle.
    void resolveReferences(const ReportDef &def)
    {
        // Collects the named elements of one band. It stays out of subreports, so an element
        // inside a child report cannot serve as "below" in the band around it.
        struct Names : LayoutVisitor {
            QHash<QString, const Element *> byName;
            void element(Element &e, const LayoutPlace &) override
            {
                if (!e.name.isEmpty())
                    byName.insert(e.name, &e);
            }
            bool entersSubreport(const Element &) override { return false; }
        };
        // Relies on the walk calling band() before element() for that band's elements; otherwise
        // the names would be empty and any "below" would be refused.
        struct Check : LayoutVisitor {
            Parser &parser;
            QHash<const Band *, QHash<QString, const Element *>> names; // per band: "below" stays in it
            explicit Check(Parser &p) : parser(p) {}
            void band(Band &b, const LayoutPlace &place) override
            {
                // The whole band is gathered before its elements are checked, so that "below" may
                // name one that comes later in the file.
                Names collect;
                walkBand(b, place, collect);
                names.insert(&b, std::move(collect.byName));
            }
            void element(Element &el, const LayoutPlace &place) override
            {
                const Element *e = &el;
                const QHash<QString, const Element *> &byName = names[place.band];
                if (!e->below.isEmpty()) {
                    if (!byName.contains(e->below))
                        parser.fail(QStringLiteral("below"),
                                    QStringLiteral("\"%1\" não está na mesma banda").arg(e->below), e->sourceLine);
                    // Follows the chain of "below" names from e until an element without one, or a
                    // name the band does not have (null), ends it. With A below B and B below A,
                    // the walk from A goes to B, then A, and meets e again.
                    const Element *walk = byName.value(e->below);
                    int steps = 0;
                    while (walk && !walk->below.isEmpty()) {
                        // The step count catches a circle that e leads into without being part of
                        // it. With C below A, A below B and B below A, the walk from C never meets
                        // C; the band has three names, so the fourth step fails.
                        if (walk == e || ++steps > byName.size())
                            parser.fail(QStringLiteral("below"), QStringLiteral("posição circular"), e->sourceLine);
                        walk = byName.value(walk->below);
                    }
                    if (walk == e)
                        parser.fail(QStringLiteral("below"), QStringLiteral("posição circular"), e->sourceLine);
                }
                if (e->kind == ElementKind::Calc && !e->resetGroup.isEmpty()) {
                    bool known = false;
                    for (const auto &g : place.report->groups)
                        known = known || g->name == e->resetGroup;
                    if (!known)
                        parser.fail(QStringLiteral("reset"),
                                    QStringLiteral("grupo \"%1\" desconhecido neste relatório").arg(e->resetGroup),
                                    e->sourceLine);
                }
            }
        } check(*this);
        walkLayout(def, check);
    }

    QXmlStreamReader m_xml;
    QString m_file;
    QHash<QString, int> m_names;
    std::vector<ReportDef *> m_reports;
};

} // namespace

// Throws LayoutError when the layout is refused and does not return null. fileName is used for
// messages and is not opened. The tree owns its parts and outlives the parser.
std::unique_ptr<ReportDef> parseLayout(const QByteArray &xml, const QString &fileName)
{
    Parser parser(xml, fileName);
    return parser.run();
}

std::unique_ptr<ReportDef> loadLayout(const QString &fileName)
{
    QFile file(fileName);
    // There is no line to point at yet, so 0 is reported, with the path as the caller gave it.
    if (!file.open(QIODevice::ReadOnly))
        throw LayoutError(fileName, 0, QStringLiteral("arquivo"),
                          QStringLiteral("não foi possível abrir: %1").arg(file.errorString()));
    // The parser gets the bare file name, so its messages leave out the folder.
    return parseLayout(file.readAll(), QFileInfo(fileName).fileName());
}

} // namespace kolva::report
