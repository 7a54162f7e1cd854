/*
 * Lays out one band at a time and appends the resulting texts, boxes, lines and pictures to a
 * Block. A band is first flattened into a plan, cached by the band's address, in which regions and
 * placement anchors are indices. From the plan, layoutElements gives elements their top, height
 * and visibility, bandHeight derives the height from those places, and emitElement writes the
 * items; renderBlock shows this order. The tailPass flag lets the same methods handle what follows
 * subreports. Styles, names and pictures are stored in the shared Document, and items refer to
 * them by index.
 */
#include "report/bandrender_p.h"

#include "report/displayformat.h"
#include "report/layoutwalk_p.h"
#include "report/textmetrics.h"

#include <algorithm>
#include <cmath>

namespace kolva::report {

namespace {

// The kinds whose style carries font, colour and alignment; styleOf gives other kinds at most a
// pen and a brush.
bool isTextual(ElementKind k)
{
    return k == ElementKind::Label || k == ElementKind::Text || k == ElementKind::Memo
        || k == ElementKind::Calc || k == ElementKind::System;
}

} // namespace

BandRenderer::BandRenderer(Report &report, Document &document)
    : m_report(report)
    , m_doc(document)
{
}

// Links, tail flags and the subreport order are fixed when the plan is first made, while
// positions, sizes and visibility are read live through the element pointers. Bands and elements
// must therefore stay at their addresses while this renderer is in use. References to values of an
// unordered_map survive later insertions, so a returned plan stays usable while plans of other
// bands are added.
const BandRenderer::BandPlan &BandRenderer::plan(Band &band)
{
    auto it = m_plans.find(&band);
    if (it != m_plans.end())
        return it->second;
    // Regions flattened: each element after its region, with the region's index.
    struct Flatten : LayoutVisitor {
        BandPlan p;
        void element(Element &e, const LayoutPlace &place) override
        {
            PlanElement pe;
            pe.e = &e;
            // The region is matched by address among the elements already flattened, which works
            // because a region is visited before its children. Without a match, parent stays -1.
            if (place.parent)
                for (size_t k = p.elements.size(); k-- > 0;)
                    if (p.elements[k].e == place.parent) {
                        pe.parent = int(k);
                        break;
                    }
            p.elements.push_back(pe);
            // The element has just been pushed, so size() - 1 is its own index. A subreport inside
            // a region stays in the plan but is not listed among the band's own.
            if (e.kind == ElementKind::SubReport && pe.parent < 0)
                p.subreports.push_back(int(p.elements.size()) - 1);
        }
        // Stops the walk at the subreport itself: the elements inside it belong to other bands and
        // other plans.
        bool entersSubreport(const Element &) override { return false; }
    } flatten;
    walkBand(band, LayoutPlace(), flatten);
    BandPlan &p = flatten.p;
    for (auto &pe : p.elements) {
        if (pe.e->below.isEmpty())
            continue;
        // The anchor is looked up by exact name and the first match wins. An unknown name leaves
        // below at -1, and resolve then places the element as if it had no anchor.
        for (size_t j = 0; j < p.elements.size(); ++j)
            if (p.elements[j].e->name == pe.e->below) {
                pe.below = int(j);
                break;
            }
    }
    // Elements placed (directly or through others) below a subreport follow the subreports.
    for (size_t i = 0; i < p.elements.size(); ++i) {
        // Follows the below links until a subreport turns up. The step count is capped at the
        // number of elements, which is enough for a chain without repeats and ends this walk when
        // the links run in a circle.
        int walk = p.elements[i].below;
        int steps = 0;
        while (walk >= 0 && steps++ < int(p.elements.size())) {
            if (p.elements[size_t(walk)].e->kind == ElementKind::SubReport) {
                p.elements[i].tail = true;
                break;
            }
            walk = p.elements[size_t(walk)].below;
        }
        // Region children follow their region.
        const int parent = p.elements[i].parent;
        // A region comes before its children in the plan, so what it passes on is already known
        // here, and nested regions hand the flag down level by level.
        if (parent >= 0 && p.elements[size_t(parent)].tail)
            p.elements[i].tail = true;
    }
    std::stable_sort(p.subreports.begin(), p.subreports.end(), [&](int a, int b) {
        return p.elements[size_t(a)].e->top < p.elements[size_t(b)].e->top;
    });
    return m_plans.emplace(&band, std::move(p)).first->second;
}

// An element with a pipeline of its own reads from that one, in footers too. Otherwise a footer
// takes the values kept in the run, and a field not found among them is read from run.pipe.
QVariant BandRenderer::fieldValue(const Element &e, RunState &run, bool footer)
{
    if (!e.pipeline.isEmpty())
        return m_report.pipeline(e.pipeline)->value(e.field);
    if (footer && run.haveFooterValues) {
        // The exact name is tried first, so that of two fields differing only in case the one
        // asked for is taken. footerValues runs parallel to footerFields and shares its index.
        const int i = int(run.footerFields.indexOf(e.field, 0));
        if (i >= 0)
            return run.footerValues[size_t(i)];
        for (int k = 0; k < run.footerFields.size(); ++k)
            if (run.footerFields.at(k).compare(e.field, Qt::CaseInsensitive) == 0)
                return run.footerValues[size_t(k)];
    }
    return run.pipe->value(e.field);
}

// The three page number kinds give an empty string here; emitElement marks their items instead of
// asking for a text.
QString BandRenderer::elementText(const Element &e, RunState &run, bool footer)
{
    switch (e.kind) {
    case ElementKind::Label:
        return e.caption;
    case ElementKind::Text:
        return formatValue(fieldValue(e, run, footer), e.format, e.blankWhenZero);
    case ElementKind::Memo:
        return e.field.isEmpty() ? e.caption : formatValue(fieldValue(e, run, footer), e.format, e.blankWhenZero);
    case ElementKind::Calc: {
        const RunState::Calc *c = run.calc(&e);
        if (!c)
            return {};
        if (e.function == CalcFunction::Count)
            return formatValue(QVariant(c->count), e.format, e.blankWhenZero);
        // Without a format a whole sum is shown as an integer: 1500.0 goes on as 1500, while 12.5
        // stays a double. Below 1e15 a double still holds whole numbers exactly, and the cast
        // cannot overflow.
        if (e.format.isEmpty() && c->sum == std::floor(c->sum) && std::fabs(c->sum) < 1e15)
            return formatValue(QVariant(qlonglong(c->sum)), e.format, e.blankWhenZero);
        return formatValue(QVariant(c->sum), e.format, e.blankWhenZero);
    }
    case ElementKind::System: {
        const QDateTime when = m_report.printDateTime();
        if (e.system == SystemKind::PrintDate)
            return formatDateTime(when, e.format.isEmpty() ? QStringLiteral("dd/mm/yyyy") : e.format);
        if (e.system == SystemKind::PrintDateTime)
            return formatDateTime(when, e.format.isEmpty() ? QStringLiteral("dd/mm/yyyy hh:nn:ss") : e.format);
        return {};
    }
    default:
        return {};
    }
}

// Places element i after the element it hangs below, and a region together with its children. For
// a region child, the region's top and visibility must already be set, as they are read here
// without being resolved. State 1 is set before the children are visited, so a child that refers
// back to its region finds a known top instead of starting the region again.
void BandRenderer::resolve(int i, RunState &run, const Band &band, const BandPlan &plan, bool footer,
                   std::vector<Placed> &placed)
{
    // References into placed stay valid through the recursion because layoutElements has already
    // given the vector its full size.
    Placed &p = placed[size_t(i)];
    if (p.state == 2)
        return;
    if (p.state == 1) // a region whose children are being placed asks for itself: top is known
        return;
    const PlanElement &pe = plan.elements[size_t(i)];
    const Element &e = *pe.e;
    p.visible = e.visible && (pe.parent < 0 || placed[size_t(pe.parent)].visible);
    if (pe.below >= 0) {
        resolve(pe.below, run, band, plan, footer, placed);
        const Placed &r = placed[size_t(pe.below)];
        const Element &re = *plan.elements[size_t(pe.below)].e;
        // The design gap to the anchor is kept, and a hidden anchor counts as having no height.
        // With an anchor designed at 10 and 5 high, an element designed at 17 has a gap of 2: if
        // the anchor grows to 12 it lands at 24, if the anchor is hidden at 12.
        const double anchor = r.visible ? r.top + r.height : r.top;
        p.top = anchor + (e.top - (re.top + re.height));
    } else if (pe.parent >= 0) {
        const Placed &region = placed[size_t(pe.parent)];
        // Children's tops are band coordinates, not relative to the region, so they move by as
        // much as the region did: region designed at 20 and placed at 26, child designed at 23,
        // placed at 29.
        p.top = e.top + (region.top - plan.elements[size_t(pe.parent)].e->top);
    } else {
        p.top = e.top;
    }
    p.height = e.height;
    p.state = 1;
    if (e.kind == ElementKind::Memo && p.visible) {
        const FontSpec &font = e.font;
        p.lines = wrapAnywhere(font, elementText(e, run, footer), e.width);
        // A single empty line is dropped so that an empty memo emits nothing and does not grow to
        // the height of a line.
        if (p.lines.size() == 1 && p.lines.first().isEmpty())
            p.lines.clear();
        const double line = lineHeightMm(font);
        if (band.grows) {
            p.height = std::max(e.height, p.lines.size() * line);
        } else {
            // A memo in a band that does not grow keeps the whole lines that fit, and at least
            // one: 10 mm of height and 4 mm lines keep two. The tolerance saves a box of exactly n
            // lines from losing one to rounding.
            const int fit = std::max(1, int(std::floor(e.height / line + FillEpsilon)));
            while (p.lines.size() > fit)
                p.lines.removeLast();
        }
    } else if (e.kind == ElementKind::Region) {
        // The region starts from its design height, so it never gets lower than that. In a growing
        // band it reaches down to its lowest visible child.
        double extent = p.top + e.height;
        for (size_t c = size_t(i) + 1; c < plan.elements.size(); ++c) {
            if (plan.elements[c].parent != i)
                continue;
            resolve(int(c), run, band, plan, footer, placed);
            const Placed &cp = placed[c];
            if (cp.visible && band.grows)
                extent = std::max(extent, cp.top + cp.height);
        }
        p.height = extent - p.top;
    }
    p.state = 2;
}

double BandRenderer::bandHeight(const Band &band, const BandPlan &plan, const std::vector<Placed> &placed,
                        bool tailPass, double tailBase) const
{
    // A shrinking band ends at its lowest visible element and ignores its design height; with
    // nothing visible it is 0 high.
    if (band.shrink) {
        double h = 0;
        for (size_t i = 0; i < plan.elements.size(); ++i) {
            const PlanElement &pe = plan.elements[i];
            if (pe.tail != tailPass || pe.e->kind == ElementKind::SubReport || !placed[i].visible)
                continue;
            h = std::max(h, placed[i].top + placed[i].height);
        }
        return h;
    }
    // The tail's design height is what the band has left below tailBase, and tail positions count
    // from there.
    const double design = tailPass ? std::max(0.0, band.height - tailBase) : band.height;
    if (!band.grows && !tailPass)
        return design;
    // Growth is the furthest an element's bottom moved past its design bottom, so the space
    // designed below it is kept: a band of 30 whose memo ends at 28 instead of 20 becomes 38.
    // Stretching elements are left out because their own height follows from this growth.
    double growth = 0;
    for (size_t i = 0; i < plan.elements.size(); ++i) {
        const PlanElement &pe = plan.elements[i];
        if (pe.tail != tailPass || pe.e->kind == ElementKind::SubReport || !placed[i].visible || pe.e->stretch)
            continue;
        const double designBottom = pe.e->top + pe.e->height - (tailPass ? tailBase : 0);
        growth = std::max(growth, placed[i].top + placed[i].height - designBottom);
    }
    return design + growth;
}

void BandRenderer::layoutElements(RunState &run, const Band &band, const BandPlan &plan, bool footer,
                          bool tailPass, std::vector<Placed> &placed)
{
    // All places start afresh, so tops, visibility and wrapped lines of the previous row do not
    // carry over.
    placed.assign(plan.elements.size(), Placed());
    if (tailPass) {
        // The band's visible subreports have ended; what follows them is measured from there.
        for (int s : plan.subreports) {
            const Element &e = *plan.elements[size_t(s)].e;
            if (!e.visible)
                continue;
            Placed &p = placed[size_t(s)];
            p.visible = true;
            // A top of minus its height puts the subreport's bottom at 0, so an element designed 3
            // mm below it lands at 3 in the tail's own coordinates. State 2 keeps resolve from
            // replacing this place.
            p.top = -e.height;
            p.height = e.height;
            p.state = 2;
        }
    }
    for (size_t i = 0; i < plan.elements.size(); ++i) {
        const PlanElement &pe = plan.elements[i];
        // Elements of the other pass are passed over here, though resolve still places one when an
        // element of this pass depends on it.
        if (pe.tail != tailPass && pe.e->kind != ElementKind::SubReport)
            continue;
        resolve(int(i), run, band, plan, footer, placed);
    }
}

// Sets the height of out and appends to its items and text without clearing them. All places must
// be known before the first item is written, because stretching elements need the growth of the
// whole band.
void BandRenderer::renderBlock(RunState &run, Band &band, bool footer, Block &out)
{
    const BandPlan &p = plan(band);
    std::vector<Placed> placed;
    layoutElements(run, band, p, footer, false, placed);
    out.height = bandHeight(band, p, placed, false, 0);
    // Negative when a shrinking band ends above its design height; stretching elements then get
    // lower.
    const double growth = out.height - band.height;
    for (size_t i = 0; i < p.elements.size(); ++i) {
        const PlanElement &pe = p.elements[i];
        if (pe.tail || pe.e->kind == ElementKind::SubReport || pe.e->kind == ElementKind::Region || !placed[i].visible)
            continue;
        emitElement(pe, placed[i], growth, run, footer, out);
    }
}

// The last style of each element is cached and compared by value, so a colour or font changed
// between two bands gives a new index instead of the old look.
quint16 BandRenderer::styleOf(const Element &e, double fittedSize)
{
    Style s;
    if (isTextual(e.kind)) {
        s.font = e.font;
        s.textColor = e.textColor.rgba();
        s.align = e.align;
        s.valign = e.valign;
        s.fit = e.fit;
        if (fittedSize > 0) {
            s.font.size = fittedSize;
            // Fitted sizes change from row to row, so each element keeps a list of them; with a
            // single entry, two alternating sizes would go to the document each time.
            auto &fitted = m_fittedStyles[&e];
            for (const auto &[style, index] : fitted)
                if (style == s)
                    return index;
            const quint16 index = m_doc.addStyle(s);
            fitted.emplace_back(s, index);
            return index;
        }
    } else if (e.kind == ElementKind::Rect || e.kind == ElementKind::Line) {
        // Colours and widths are filled in only for a pen or brush that is drawn, so changing an
        // unused setting does not make another style.
        s.hasPen = e.outlineColor.isValid() && e.penWidth > 0;
        if (s.hasPen) {
            s.penColor = e.outlineColor.rgba();
            s.penWidth = float(e.penWidth);
        }
        s.hasBrush = e.kind == ElementKind::Rect && e.fillColor.isValid();
        if (s.hasBrush)
            s.brushColor = e.fillColor.rgba();
    }
    auto it = m_styles.find(&e);
    if (it != m_styles.end() && it->second.first == s)
        return it->second.second;
    const quint16 index = m_doc.addStyle(s);
    m_styles[&e] = {s, index};
    return index;
}

// The name is registered once per element; a later change of it is not picked up.
quint16 BandRenderer::sourceOf(const Element &e)
{
    auto it = m_sources.find(&e);
    if (it != m_sources.end())
        return it->second;
    const quint16 index = m_doc.addSource(e.name);
    m_sources.emplace(&e, index);
    return index;
}

// The largest size, in quarter points down to the element's floor, at which the text fits
// the width of its box; 0 when it fits at the element's own size. Below the floor it is cut.
double BandRenderer::fittedSize(const Element &e, QStringView text)
{
    const double width = textWidthMm(e.font, text);
    if (width <= e.width + FillEpsilon)
        return 0;
    constexpr double Step = 0.25;
    // Unhinted widths grow in proportion to the size: start from there, on the step grid.
    double size = std::floor(e.font.size * e.width / width / Step) * Step;
    // The element's own size is known to be too wide, so the search starts at least one step below
    // it. A 12 pt text 50 mm wide in a 40 mm box gives 9.6 pt, which the grid turns into a start
    // at 9.5.
    size = std::min(size, e.font.size - Step);
    FontSpec font = e.font;
    // The floor itself is not tried: it is the answer when no larger size fits, and also when the
    // start already lies at or below it.
    for (; size > e.minFontSize; size -= Step) {
        font.size = size;
        if (textWidthMm(font, text) <= e.width + FillEpsilon)
            return size;
    }
    return e.minFontSize;
}

void BandRenderer::emitText(const Element &e, double top, double height, const QString &text, Block &out,
                    PageText pageText)
{
    if (text.isEmpty() && pageText == PageText::None)
        return;
    // The characters of a page number are not known yet, so there is nothing to measure and such
    // an item keeps the element's size.
    const double fitted = e.fit == TextFit::Shrink && pageText == PageText::None ? fittedSize(e, text) : 0;
    PageItem item;
    item.kind = ItemKind::Text;
    item.x = float(e.left);
    item.y = float(top);
    item.w = float(e.width);
    item.h = float(height);
    // The offset must be taken before the text is appended. The length is cut to what 16 bits
    // hold, and the append uses that same length, so offset and length describe exactly the
    // characters added.
    item.data = quint32(out.text.size());
    item.length = quint16(std::min<qsizetype>(text.size(), 65535));
    item.style = styleOf(e, fitted);
    item.source = sourceOf(e);
    item.flags = quint8(pageText);
    out.text.append(QStringView(text).left(item.length));
    out.items.push_back(item);
}

void BandRenderer::emitElement(const PlanElement &pe, const Placed &p, double growth, RunState &run, bool footer,
                       Block &out)
{
    const Element &e = *pe.e;
    // A stretching box 10 mm high becomes 18 in a band that grew by 8, and 0 rather than -2 in one
    // that shrank by 12.
    const double height = e.stretch ? std::max(0.0, p.height + growth) : p.height;
    switch (e.kind) {
    case ElementKind::Label:
    case ElementKind::Text:
    case ElementKind::Calc: {
        const QString text = elementText(e, run, footer);
        // Each line becomes an item of its own, since the painter draws one line per item. An
        // empty line gives no item but keeps its place, because the offset comes from k.
        if (text.contains(QLatin1Char('\n'))) {
            const double line = lineHeightMm(e.font);
            const QStringList lines = text.split(QLatin1Char('\n'));
            for (int k = 0; k < lines.size(); ++k)
                emitText(e, p.top + k * line, line, lines.at(k), out);
        } else {
            emitText(e, p.top, height, text, out);
        }
        break;
    }
    case ElementKind::Memo: {
        const double line = lineHeightMm(e.font);
        for (int k = 0; k < p.lines.size(); ++k)
            emitText(e, p.top + k * line, line, p.lines.at(k), out);
        break;
    }
    case ElementKind::System:
        switch (e.system) {
        // Writes an empty item carrying the PageText mark; the painter asks the document for its
        // text when the page is drawn.
        case SystemKind::PageNumber: emitText(e, p.top, height, QString(), out, PageText::PageNumber); break;
        case SystemKind::PageCount: emitText(e, p.top, height, QString(), out, PageText::PageCount); break;
        case SystemKind::PageNofM: emitText(e, p.top, height, QString(), out, PageText::PageNofM); break;
        default: emitText(e, p.top, height, elementText(e, run, footer), out); break;
        }
        break;
    case ElementKind::Rect:
    case ElementKind::Line: {
        if (e.kind == ElementKind::Rect && !e.fillColor.isValid() && !(e.outlineColor.isValid() && e.penWidth > 0))
            break;
        PageItem item;
        item.kind = e.kind == ElementKind::Rect ? ItemKind::Rect : ItemKind::Line;
        item.x = float(e.left);
        item.y = float(p.top);
        // The painter draws a line from corner to corner of its box, so the zero width or height
        // is what makes it vertical or horizontal.
        const bool vertical = e.kind == ElementKind::Line && e.orientation == LineOrientation::Vertical;
        const bool horizontal = e.kind == ElementKind::Line && !vertical;
        item.w = vertical ? 0.f : float(e.width);
        item.h = horizontal ? 0.f : float(height);
        item.style = styleOf(e);
        item.source = sourceOf(e);
        out.items.push_back(item);
        break;
    }
    case ElementKind::Image: {
        if (e.picture.isNull())
            break;
        PageItem item;
        item.kind = ItemKind::Image;
        item.x = float(e.left);
        item.y = float(p.top);
        item.w = float(e.width);
        item.h = float(height);
        // For a picture, data is an index into the document's images and not a text offset; bit 0
        // of the flags tells the painter to keep the proportions.
        item.data = m_doc.addImage(e.picture);
        item.flags = e.imageMode == ImageMode::KeepAspect ? 1 : 0;
        item.source = sourceOf(e);
        out.items.push_back(item);
        break;
    }
    case ElementKind::Region:
    case ElementKind::SubReport:
        break;
    }
}

} // namespace kolva::report
