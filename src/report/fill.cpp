#include "report/fill_p.h"

#include "report/displayformat.h"
#include "report/textmetrics.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace kolva::report {

namespace {

constexpr double Epsilon = 0.001; // millimetres

bool isTextual(ElementKind k)
{
    return k == ElementKind::Label || k == ElementKind::Text || k == ElementKind::Memo
        || k == ElementKind::Calc || k == ElementKind::System;
}

void collectPipelines(const ReportDef &def, QStringList &names)
{
    if (!def.pipeline.isEmpty() && !names.contains(def.pipeline))
        names << def.pipeline;
    std::function<void(const std::vector<std::unique_ptr<Element>> &)> walk =
        [&](const std::vector<std::unique_ptr<Element>> &list) {
            for (const auto &e : list) {
                if (!e->pipeline.isEmpty() && e->kind != ElementKind::SubReport && !names.contains(e->pipeline))
                    names << e->pipeline;
                walk(e->children);
                if (e->child)
                    collectPipelines(*e->child, names);
            }
        };
    for (BandKind k : {BandKind::Title, BandKind::PageHeader, BandKind::ColumnHeader, BandKind::Detail,
                       BandKind::ColumnFooter, BandKind::Summary, BandKind::PageFooter})
        if (const Band *b = def.band(k))
            walk(b->elements);
    for (const auto &g : def.groups) {
        if (g->header)
            walk(g->header->elements);
        if (g->footer)
            walk(g->footer->elements);
    }
}

} // namespace

Fill::Fill(Report &report, Document &document, const Report::Progress &progress)
    : m_report(report)
    , m_doc(document)
    , m_progress(progress)
    , m_def(*report.m_def)
{
}

Fill::~Fill() = default;

bool Fill::run()
{
    QStringList pipelines;
    collectPipelines(m_def, pipelines);
    for (const QString &name : pipelines)
        if (!m_report.pipeline(name))
            throw Error(QStringLiteral("Pipeline \"%1\" não foi associado ao relatório.").arg(name));

    try {
        callHandler(m_def.beforePrint);
        Pipeline *main = m_report.pipeline(m_def.pipeline);
        main->first();
        if (main->eof()) {
            // No data: one blank page.
            m_doc.appendPage(Page());
            m_doc.finish(false);
            return true;
        }
        const PageSetup &page = m_def.page;
        m_bodyBottom = page.height - page.marginBottom
            - (m_def.pageFooter && m_def.pageFooter->visible ? m_def.pageFooter->height : 0);
        auto run = makeRun(m_def, main);
        m_mainRun = run;
        startPage();
        runReport(run, 0, true);
        finishPage();
        m_doc.finish(false);
        return true;
    } catch (const Cancelled &) {
        m_doc.finish(true);
        return false;
    } catch (...) {
        m_doc.finish(false);
        throw;
    }
}

// ---------------------------------------------------------------------------------------
// Rendering

std::shared_ptr<RunState> Fill::makeRun(const ReportDef &def, Pipeline *pipe)
{
    auto run = std::make_shared<RunState>();
    run->def = &def;
    run->pipe = pipe;
    run->groupValues.resize(def.groups.size());
    QHash<QString, int> groupIndex;
    for (size_t g = 0; g < def.groups.size(); ++g)
        groupIndex.insert(def.groups[g]->name, int(g));
    std::function<void(const std::vector<std::unique_ptr<Element>> &, bool)> walk =
        [&](const std::vector<std::unique_ptr<Element>> &list, bool footer) {
            for (const auto &e : list) {
                if (e->kind == ElementKind::Calc)
                    run->calcs.push_back({e.get(), e->resetGroup.isEmpty() ? -1 : groupIndex.value(e->resetGroup, -1)});
                if (footer && (e->kind == ElementKind::Text || e->kind == ElementKind::Memo) && e->pipeline.isEmpty()
                    && !e->field.isEmpty() && !run->footerFields.contains(e->field, Qt::CaseInsensitive))
                    run->footerFields << e->field;
                walk(e->children, footer);
            }
        };
    for (BandKind k : {BandKind::Title, BandKind::PageHeader, BandKind::ColumnHeader, BandKind::Detail,
                       BandKind::ColumnFooter, BandKind::Summary, BandKind::PageFooter})
        if (const Band *b = def.band(k))
            walk(b->elements, false);
    for (const auto &g : def.groups) {
        if (g->header)
            walk(g->header->elements, false);
        if (g->footer)
            walk(g->footer->elements, true);
    }
    run->footerValues.resize(size_t(run->footerFields.size()));
    return run;
}

void Fill::runReport(const std::shared_ptr<RunState> &run, double offset, bool main)
{
    const ReportDef &def = *run->def;
    m_runs.push_back(run);
    if (!main) {
        callHandler(def.beforePrint);
        // The dataset may have been reopened since the last time: ask the pipeline again.
        run->pipe = m_report.pipeline(def.pipeline);
    }
    Pipeline *pipe = run->pipe;
    pipe->first();
    run->row = 0;
    run->haveFooterValues = false;
    for (auto &c : run->calcs) {
        c.sum = 0;
        c.count = 0;
    }
    const bool empty = pipe->eof();
    if (empty && !def.printWhenEmpty) {
        m_runs.pop_back();
        return;
    }

    Unit push;
    push.type = Unit::Push;
    push.run = run;
    push.offset = offset;
    sink(push);

    emitBand(run, def.title.get(), Role::Title);
    if (!empty) {
        const int groups = int(def.groups.size());
        bool firstRow = true;
        while (!pipe->eof()) {
            int level = firstRow ? 0 : groups;
            if (!firstRow) {
                for (int g = 0; g < groups; ++g) {
                    if (pipe->value(def.groups[size_t(g)]->field) != run->groupValues[size_t(g)]) {
                        level = g;
                        break;
                    }
                }
                for (int g = groups - 1; g >= level; --g)
                    closeGroup(*run, g);
            }
            for (int g = level; g < groups; ++g)
                openGroup(*run, g);
            accumulate(*run);
            emitBand(run, def.detail.get(), Role::Detail);
            saveFooterValues(*run);
            // A handler may have reopened this pipeline while the row printed.
            pipe = run->pipe;
            pipe->next();
            ++run->row;
            firstRow = false;
        }
        for (int g = groups - 1; g >= 0; --g)
            closeGroup(*run, g);
    }
    run->haveFooterValues = false;
    if (def.summary && def.summary->newPage) {
        Unit u;
        u.type = Unit::BreakIfContent;
        sink(u);
    }
    emitBand(run, def.summary.get(), Role::Summary);

    Unit pop;
    pop.type = Unit::Pop;
    sink(pop);
    m_runs.pop_back();
}

void Fill::openGroup(RunState &run, int g)
{
    const Group &group = *run.def->groups[size_t(g)];
    run.groupValues[size_t(g)] = run.pipe->value(group.field);
    for (auto &c : run.calcs)
        if (c.resetGroup == g) {
            c.sum = 0;
            c.count = 0;
        }
    if (group.keepTogether) {
        Unit u;
        u.type = Unit::KeepBegin;
        u.flag = false;
        sink(u);
    }
    Unit begin;
    begin.type = Unit::GroupBegin;
    begin.group = g;
    begin.flag = group.newPage;
    sink(begin);
    // The shared pointer of the running report: the last one pushed is this run. A copy, since a
    // subreport in the band pushes onto m_runs and may move its elements.
    const std::shared_ptr<RunState> self = m_runs.back();
    emitBand(self, group.header.get(), Role::GroupHeader, g);
}

void Fill::closeGroup(RunState &run, int g)
{
    const Group &group = *run.def->groups[size_t(g)];
    const std::shared_ptr<RunState> self = m_runs.back();
    emitBand(self, group.footer.get(), Role::GroupFooter, g, true);
    Unit end;
    end.type = Unit::GroupEnd;
    end.group = g;
    sink(end);
    if (group.keepTogether) {
        Unit u;
        u.type = Unit::KeepEnd;
        sink(u);
    }
}

void Fill::accumulate(RunState &run)
{
    for (auto &c : run.calcs) {
        if (c.element->field.isEmpty()) {
            ++c.count;
            continue;
        }
        const QVariant v = run.pipe->value(c.element->field);
        if (v.isNull() || !v.isValid())
            continue;
        ++c.count;
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (ok)
            c.sum += d;
    }
}

void Fill::saveFooterValues(RunState &run)
{
    if (run.footerFields.isEmpty())
        return;
    for (int i = 0; i < run.footerFields.size(); ++i)
        run.footerValues[size_t(i)] = run.pipe->value(run.footerFields.at(i));
    run.haveFooterValues = true;
}

void Fill::callHandler(const QString &name)
{
    if (name.isEmpty())
        return;
    const auto it = m_report.m_handlers.constFind(name);
    if (it == m_report.m_handlers.constEnd() || !*it)
        throw Error(QStringLiteral("Manipulador \"%1\" sem função associada.").arg(name));
    m_handlerRan = true;
    (*it)();
}

const Fill::BandPlan &Fill::plan(const Band &band)
{
    auto it = m_plans.find(&band);
    if (it != m_plans.end())
        return it->second;
    BandPlan p;
    std::function<void(const std::vector<std::unique_ptr<Element>> &, int)> flatten =
        [&](const std::vector<std::unique_ptr<Element>> &list, int parent) {
            for (const auto &e : list) {
                PlanElement pe;
                pe.e = e.get();
                pe.parent = parent;
                p.elements.push_back(pe);
                const int index = int(p.elements.size()) - 1;
                if (e->kind == ElementKind::SubReport && parent < 0)
                    p.subreports.push_back(index);
                flatten(e->children, index);
            }
        };
    flatten(band.elements, -1);
    for (auto &pe : p.elements) {
        if (pe.e->below.isEmpty())
            continue;
        for (size_t j = 0; j < p.elements.size(); ++j)
            if (p.elements[j].e->name == pe.e->below) {
                pe.below = int(j);
                break;
            }
    }
    // Elements placed (directly or through others) below a subreport follow the subreports.
    for (size_t i = 0; i < p.elements.size(); ++i) {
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
        if (parent >= 0 && p.elements[size_t(parent)].tail)
            p.elements[i].tail = true;
    }
    std::stable_sort(p.subreports.begin(), p.subreports.end(), [&](int a, int b) {
        return p.elements[size_t(a)].e->top < p.elements[size_t(b)].e->top;
    });
    return m_plans.emplace(&band, std::move(p)).first->second;
}

QVariant Fill::fieldValue(const Element &e, RunState &run, bool footer)
{
    if (!e.pipeline.isEmpty())
        return m_report.pipeline(e.pipeline)->value(e.field);
    if (footer && run.haveFooterValues) {
        const int i = int(run.footerFields.indexOf(e.field, 0));
        if (i >= 0)
            return run.footerValues[size_t(i)];
        for (int k = 0; k < run.footerFields.size(); ++k)
            if (run.footerFields.at(k).compare(e.field, Qt::CaseInsensitive) == 0)
                return run.footerValues[size_t(k)];
    }
    return run.pipe->value(e.field);
}

QString Fill::elementText(const Element &e, RunState &run, bool footer)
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

void Fill::resolve(int i, RunState &run, const Band &band, const BandPlan &plan, bool footer,
                   std::vector<Placed> &placed)
{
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
        const double anchor = r.visible ? r.top + r.height : r.top;
        p.top = anchor + (e.top - (re.top + re.height));
    } else if (pe.parent >= 0) {
        const Placed &region = placed[size_t(pe.parent)];
        p.top = e.top + (region.top - plan.elements[size_t(pe.parent)].e->top);
    } else {
        p.top = e.top;
    }
    p.height = e.height;
    p.state = 1;
    if (e.kind == ElementKind::Memo && p.visible) {
        const FontSpec &font = e.font;
        p.lines = wrapAnywhere(font, elementText(e, run, footer), e.width);
        if (p.lines.size() == 1 && p.lines.first().isEmpty())
            p.lines.clear();
        const double line = lineHeightMm(font);
        if (band.grows) {
            p.height = std::max(e.height, p.lines.size() * line);
        } else {
            const int fit = std::max(1, int(std::floor(e.height / line + Epsilon)));
            while (p.lines.size() > fit)
                p.lines.removeLast();
        }
    } else if (e.kind == ElementKind::Region) {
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

double Fill::bandHeight(const Band &band, const BandPlan &plan, const std::vector<Placed> &placed,
                        bool tailPass, double tailBase) const
{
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
    const double design = tailPass ? std::max(0.0, band.height - tailBase) : band.height;
    if (!band.grows && !tailPass)
        return design;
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

void Fill::layoutElements(RunState &run, const Band &band, const BandPlan &plan, bool footer,
                          bool tailPass, std::vector<Placed> &placed)
{
    placed.assign(plan.elements.size(), Placed());
    if (tailPass) {
        // The band's visible subreports have ended; what follows them is measured from there.
        for (int s : plan.subreports) {
            const Element &e = *plan.elements[size_t(s)].e;
            if (!e.visible)
                continue;
            Placed &p = placed[size_t(s)];
            p.visible = true;
            p.top = -e.height;
            p.height = e.height;
            p.state = 2;
        }
    }
    for (size_t i = 0; i < plan.elements.size(); ++i) {
        const PlanElement &pe = plan.elements[i];
        if (pe.tail != tailPass && pe.e->kind != ElementKind::SubReport)
            continue;
        resolve(int(i), run, band, plan, footer, placed);
    }
}

void Fill::renderBlock(RunState &run, const Band &band, bool footer, Block &out)
{
    const BandPlan &p = plan(band);
    std::vector<Placed> placed;
    layoutElements(run, band, p, footer, false, placed);
    out.height = bandHeight(band, p, placed, false, 0);
    const double growth = out.height - band.height;
    for (size_t i = 0; i < p.elements.size(); ++i) {
        const PlanElement &pe = p.elements[i];
        if (pe.tail || pe.e->kind == ElementKind::SubReport || pe.e->kind == ElementKind::Region || !placed[i].visible)
            continue;
        emitElement(pe, placed[i], growth, run, footer, out);
    }
}

quint16 Fill::styleOf(const Element &e)
{
    Style s;
    if (isTextual(e.kind)) {
        s.font = e.font;
        s.textColor = e.textColor.rgba();
        s.align = e.align;
        s.valign = e.valign;
    } else if (e.kind == ElementKind::Rect || e.kind == ElementKind::Line) {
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

quint16 Fill::sourceOf(const Element &e)
{
    auto it = m_sources.find(&e);
    if (it != m_sources.end())
        return it->second;
    const quint16 index = m_doc.addSource(e.name);
    m_sources.emplace(&e, index);
    return index;
}

void Fill::emitText(const Element &e, double top, double height, const QString &text, Block &out,
                    PageText pageText)
{
    if (text.isEmpty() && pageText == PageText::None)
        return;
    PageItem item;
    item.kind = ItemKind::Text;
    item.x = float(e.left);
    item.y = float(top);
    item.w = float(e.width);
    item.h = float(height);
    item.data = quint32(out.text.size());
    item.length = quint16(std::min<qsizetype>(text.size(), 65535));
    item.style = styleOf(e);
    item.source = sourceOf(e);
    item.flags = quint8(pageText);
    out.text.append(QStringView(text).left(item.length));
    out.items.push_back(item);
}

void Fill::emitElement(const PlanElement &pe, const Placed &p, double growth, RunState &run, bool footer,
                       Block &out)
{
    const Element &e = *pe.e;
    const double height = e.stretch ? std::max(0.0, p.height + growth) : p.height;
    switch (e.kind) {
    case ElementKind::Label:
    case ElementKind::Text:
    case ElementKind::Calc: {
        const QString text = elementText(e, run, footer);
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

void Fill::emitBand(const std::shared_ptr<RunState> &run, Band *band, Role role, int group, bool footer)
{
    if (!band)
        return;
    callHandler(band->beforePrint);
    if (!band->visible)
        return;
    const BandPlan &p = plan(*band);
    bool flowing = false;
    for (int s : p.subreports)
        if (p.elements[size_t(s)].e->visible) {
            flowing = true;
            break;
        }

    if (!flowing) {
        // One reusable unit for the common case; a band rendered while another is being
        // placed (a header repeated at a page break) gets its own.
        Unit local;
        Unit &u = m_scratchBusy ? local : m_scratch;
        const bool wasBusy = m_scratchBusy;
        m_scratchBusy = true;
        u.type = Unit::BandBlock;
        u.role = role;
        u.group = group;
        u.block.clear();
        renderBlock(*run, *band, footer, u.block);
        band->lastHeight = u.block.height;
        try {
            sink(u);
        } catch (...) {
            m_scratchBusy = wasBusy;
            throw;
        }
        m_scratchBusy = wasBusy;
        return;
    }

    // The static part first; it stays where the band starts.
    std::vector<Placed> placed;
    layoutElements(*run, *band, p, footer, false, placed);
    Unit head;
    head.type = Unit::Head;
    head.role = role;
    head.group = group;
    head.designHeight = band->height;
    head.fit = band->height;
    for (size_t i = 0; i < p.elements.size(); ++i) {
        const PlanElement &pe = p.elements[i];
        if (pe.tail || pe.e->kind == ElementKind::SubReport || pe.e->kind == ElementKind::Region || !placed[i].visible)
            continue;
        const size_t before = head.block.items.size();
        emitElement(pe, placed[i], 0, *run, footer, head.block);
        if (pe.e->stretch)
            for (size_t k = before; k < head.block.items.size(); ++k)
                head.stretchItems.push_back(quint32(k));
    }
    head.block.height = band->height;
    const Element *previous = nullptr;
    std::vector<const Element *> subs;
    for (int s : p.subreports)
        if (p.elements[size_t(s)].e->visible)
            subs.push_back(p.elements[size_t(s)].e);
    head.advance = placed[size_t(p.subreports.front())].top;
    for (int s : p.subreports)
        if (p.elements[size_t(s)].e == subs.front())
            head.advance = placed[size_t(s)].top;
    sink(head);

    auto byName = [&](const QString &name) -> const Element * {
        for (const auto &pe : p.elements)
            if (pe.e->name == name)
                return pe.e;
        return nullptr;
    };
    // Distance from the end of one subreport to the start of the next, hidden ones in between
    // giving up their room.
    std::function<double(const Element *, const Element *)> gapAfter = [&](const Element *e, const Element *prev) {
        const double prevBottom = prev->top + prev->height;
        const Element *ref = e->below.isEmpty() ? nullptr : byName(e->below);
        if (!ref)
            return std::max(0.0, e->top - prevBottom);
        if (ref == prev)
            return e->top - prevBottom;
        if (!ref->visible)
            return gapAfter(ref, prev) + (e->top - (ref->top + ref->height));
        return std::max(0.0, e->top - prevBottom);
    };

    for (const Element *sub : subs) {
        if (previous) {
            Unit gap;
            gap.type = Unit::Gap;
            gap.advance = gapAfter(sub, previous);
            sink(gap);
        }
        if (sub->keepTogether) {
            Unit k;
            k.type = Unit::KeepBegin;
            k.flag = true;
            sink(k);
        }
        Pipeline *pipe = m_report.pipeline(sub->child->pipeline);
        runReport(makeRun(*sub->child, pipe), sub->left, false);
        if (sub->keepTogether) {
            Unit k;
            k.type = Unit::KeepEnd;
            sink(k);
        }
        previous = sub;
    }

    // What lies below the last subreport.
    std::vector<Placed> tailPlaced;
    layoutElements(*run, *band, p, footer, true, tailPlaced);
    const double tailBase = previous->top + previous->height;
    Unit tail;
    tail.type = Unit::Tail;
    tail.role = role;
    tail.block.height = bandHeight(*band, p, tailPlaced, true, tailBase);
    for (size_t i = 0; i < p.elements.size(); ++i) {
        const PlanElement &pe = p.elements[i];
        if (!pe.tail || pe.e->kind == ElementKind::SubReport || pe.e->kind == ElementKind::Region
            || !tailPlaced[i].visible)
            continue;
        emitElement(pe, tailPlaced[i], 0, *run, footer, tail.block);
    }
    tail.advance = tail.block.height;
    band->lastHeight = band->height;
    sink(tail);
}

void Fill::sink(Unit &unit)
{
    if (unit.type == Unit::KeepBegin)
        ++m_keepDepth;
    if (m_keepDepth > 0) {
        const bool end = unit.type == Unit::KeepEnd;
        if (&unit == &m_scratch)
            m_buffer.push_back(unit);
        else
            m_buffer.push_back(std::move(unit));
        if (end && --m_keepDepth == 0) {
            std::vector<Unit> units = std::move(m_buffer);
            m_buffer.clear();
            playback(units, 0, units.size());
        }
        return;
    }
    place(unit);
}

// ---------------------------------------------------------------------------------------
// Placing

double Fill::columnX(const Place &p) const
{
    if (p.def->columns.count > 1 && p.def->columns.flow == ColumnFlow::DownThenAcross)
        return p.originX + p.def->columns.left(p.col);
    return p.originX;
}

double Fill::bottom() const
{
    double b = m_bodyBottom;
    for (const Place &p : m_places)
        if (p.started && p.def->columnFooter && p.def->columnFooter->visible && p.def->columnFooter->alignBottom)
            b -= p.def->columnFooter->height;
    return b;
}

void Fill::putBlock(const Block &block, double x, double y)
{
    const quint32 base = quint32(m_page.text.size());
    m_page.text.append(block.text);
    const float fx = float(x), fy = float(y);
    for (PageItem item : block.items) {
        item.x += fx;
        item.y += fy;
        if (item.kind == ItemKind::Text)
            item.data += base;
        m_page.items.push_back(item);
    }
}

void Fill::placeDirect(Band *band, RunState &run, double x)
{
    if (!band)
        return;
    callHandler(band->beforePrint);
    if (!band->visible)
        return;
    Block block;
    renderBlock(run, *band, false, block);
    band->lastHeight = block.height;
    putBlock(block, x, m_y);
    m_y += block.height;
}

void Fill::ensureStarted(size_t level)
{
    if (m_places[level].started)
        return;
    {
        // A column header needs room for at least one row under it.
        const ReportDef &def = *m_places[level].def;
        const double need = (def.columnHeader && def.columnHeader->visible ? def.columnHeader->height : 0)
            + (def.detail && def.detail->visible ? def.detail->height : 0);
        if (!m_inPageStart && need > 0 && m_pageHasBody && m_y + need > bottom() + Epsilon)
            breakFor(level);
    }
    Place &p = m_places[level];
    p.started = true;
    p.col = 0;
    p.colTop = m_y;
    p.maxY = m_y;
    placeDirect(p.def->columnHeader.get(), *p.run, columnX(p));
    p.contentTop = m_y;
    p.maxY = std::max(p.maxY, m_y);
}

void Fill::closeColumns(Place &p)
{
    if (p.def->columns.flow == ColumnFlow::AcrossThenDown) {
        if (p.rowOpen) {
            m_y = p.rowY + p.rowHeight;
            p.rowOpen = false;
            p.col = 0;
        }
    }
    m_y = std::max(m_y, p.maxY);
}

void Fill::place(Unit &unit)
{
    switch (unit.type) {
    case Unit::Push: {
        Place p;
        p.run = unit.run;
        p.def = unit.run->def;
        p.offset = unit.offset;
        p.originX = m_places.empty() ? m_def.page.marginLeft : columnX(m_places.back()) + unit.offset;
        p.maxY = m_y;
        m_places.push_back(std::move(p));
        break;
    }
    case Unit::Pop: {
        Place &p = m_places.back();
        closeColumns(p);
        if (p.started && p.def->columnFooter) {
            placeDirect(p.def->columnFooter.get(), *p.run, columnX(p));
        }
        m_places.pop_back();
        if (!m_places.empty())
            m_places.back().maxY = std::max(m_places.back().maxY, m_y);
        break;
    }
    case Unit::GroupBegin:
        if (unit.flag && m_pageHasBody)
            breakPage();
        m_places.back().groups.push_back({unit.group, false});
        break;
    case Unit::GroupEnd: {
        auto &groups = m_places.back().groups;
        for (size_t i = groups.size(); i-- > 0;)
            if (groups[i].group == unit.group) {
                groups.erase(groups.begin() + long(i));
                break;
            }
        break;
    }
    case Unit::BreakIfContent:
        if (m_pageHasBody)
            breakPage();
        break;
    case Unit::Gap:
        m_y += unit.advance;
        break;
    case Unit::KeepBegin:
    case Unit::KeepEnd:
        break;
    case Unit::BandBlock:
        placeBand(unit);
        break;
    case Unit::Head: {
        const size_t level = m_places.size() - 1;
        if (unit.role == Role::Detail) {
            limitDetails(level);
            ++m_places[level].detailsOnPage;
        }
        ensureStarted(level);
        if (!m_inPageStart && m_y + unit.fit > bottom() + Epsilon && m_pageHasBody)
            breakFor(level);
        const double x = columnX(m_places.back());
        OpenBand open;
        open.page = m_pageIndex;
        open.y0 = m_y;
        open.designHeight = unit.designHeight;
        const quint32 base = quint32(m_page.items.size());
        for (quint32 k : unit.stretchItems)
            open.items.push_back(base + k);
        putBlock(unit.block, x, m_y);
        m_openBands.push_back(std::move(open));
        m_y += unit.advance;
        if (!m_inPageStart)
            m_pageHasBody = true;
        if (unit.role == Role::GroupHeader) {
            for (auto &g : m_places.back().groups)
                if (g.group == unit.group)
                    g.headerPlaced = true;
        }
        break;
    }
    case Unit::Tail: {
        const size_t level = m_places.size() - 1;
        if (!m_inPageStart && unit.block.height > 0 && m_y + unit.block.height > bottom() + Epsilon)
            breakFor(level);
        putBlock(unit.block, columnX(m_places.back()), m_y);
        m_y += unit.advance;
        m_places.back().maxY = std::max(m_places.back().maxY, m_y);
        if (!m_openBands.empty()) {
            OpenBand open = std::move(m_openBands.back());
            m_openBands.pop_back();
            const double growth = (m_y - open.y0) - open.designHeight;
            if (open.page == m_pageIndex && growth > Epsilon)
                for (quint32 k : open.items)
                    if (k < m_page.items.size())
                        m_page.items[k].h += float(growth);
        }
        break;
    }
    }
}

void Fill::placeBand(Unit &unit)
{
    size_t level = m_places.size() - 1;
    const double h = unit.block.height;
    if (unit.role == Role::Detail)
        limitDetails(level);
    const Columns &columns = m_places[level].def->columns;
    const bool across = columns.count > 1 && columns.flow == ColumnFlow::AcrossThenDown;
    if (across && unit.role == Role::Detail) {
        ensureStarted(level);
        Place &p = m_places[level];
        if (!p.rowOpen) {
            if (!m_inPageStart && m_y + h > bottom() + Epsilon)
                breakFor(level);
            Place &q = m_places[level];
            q.rowOpen = true;
            q.rowY = m_y;
            q.rowHeight = 0;
            q.col = 0;
        } else if (!m_inPageStart && p.rowY + h > bottom() + Epsilon) {
            closeColumns(p);
            breakFor(level);
            Place &q = m_places[level];
            q.rowOpen = true;
            q.rowY = m_y;
            q.rowHeight = 0;
            q.col = 0;
        }
        Place &q = m_places[level];
        putBlock(unit.block, q.originX + columns.left(q.col), q.rowY);
        q.rowHeight = std::max(q.rowHeight, h);
        m_y = q.rowY + q.rowHeight;
        if (++q.col >= columns.count) {
            q.rowOpen = false;
            q.col = 0;
        }
        q.maxY = std::max(q.maxY, m_y);
        ++q.detailsOnPage;
        if (!m_inPageStart)
            m_pageHasBody = true;
        return;
    }
    if (across || unit.role == Role::Summary)
        closeColumns(m_places[level]);
    const bool fullWidth = unit.role == Role::Title || unit.role == Role::Summary;
    if (unit.role != Role::Title)
        ensureStarted(level);
    if (!m_inPageStart && m_y + h > bottom() + Epsilon && (m_pageHasBody || m_places[level].col > 0))
        breakFor(level);
    Place &q = m_places[level];
    const double x = fullWidth ? q.originX : columnX(q);
    putBlock(unit.block, x, m_y);
    m_y += h;
    q.maxY = std::max(q.maxY, m_y);
    if (unit.role == Role::Detail)
        ++q.detailsOnPage;
    if (unit.role == Role::GroupHeader)
        for (auto &g : q.groups)
            if (g.group == unit.group)
                g.headerPlaced = true;
    if (!m_inPageStart)
        m_pageHasBody = true;
}

void Fill::limitDetails(size_t level)
{
    const Place &p = m_places[level];
    if (p.def->detail && p.def->detail->maxPerPage > 0 && p.detailsOnPage >= p.def->detail->maxPerPage
        && !m_inPageStart)
        breakPage();
}

void Fill::breakFor(size_t level)
{
    if (m_inPageStart)
        return;
    for (size_t k = level + 1; k-- > 0;) {
        const Place &p = m_places[k];
        const Columns &c = p.def->columns;
        if (c.count > 1 && c.flow == ColumnFlow::DownThenAcross && p.started && p.col < c.count - 1) {
            columnBreak(k);
            return;
        }
    }
    breakPage();
}

void Fill::columnBreak(size_t level)
{
    for (size_t i = m_places.size(); i-- > level;) {
        Place &p = m_places[i];
        if (p.started && p.def->columnFooter) {
            const Band *f = p.def->columnFooter.get();
            if (f->alignBottom)
                m_y = bottom() + (f->visible ? f->height : 0);
            placeDirect(p.def->columnFooter.get(), *p.run, columnX(p));
        }
    }
    std::vector<Place> inner(std::make_move_iterator(m_places.begin() + long(level) + 1),
                             std::make_move_iterator(m_places.end()));
    m_places.resize(level + 1);
    Place &p = m_places[level];
    p.maxY = std::max(p.maxY, m_y);
    ++p.col;
    m_y = p.colTop;
    placeDirect(p.def->columnHeader.get(), *p.run, columnX(p));
    m_places[level].contentTop = m_y;
    for (Place &q : inner) {
        m_places.push_back(std::move(q));
        restartContext(m_places.size() - 1, false);
    }
}

void Fill::restartContext(size_t level, bool newPage)
{
    Place &p = m_places[level];
    p.originX = level == 0 ? m_def.page.marginLeft : columnX(m_places[level - 1]) + p.offset;
    p.col = 0;
    p.colTop = m_y;
    p.maxY = m_y;
    p.rowOpen = false;
    p.rowHeight = 0;
    p.rowY = m_y;
    if (newPage)
        p.detailsOnPage = 0;
    if (p.started)
        placeDirect(p.def->columnHeader.get(), *p.run, columnX(m_places[level]));
    if (newPage) {
        // Open groups print their header again at the top of a continuation page.
        const auto groups = m_places[level].groups;
        auto run = m_places[level].run;
        for (const auto &g : groups) {
            const Group &group = *run->def->groups[size_t(g.group)];
            if (g.headerPlaced && group.reprintHeader)
                emitBand(run, group.header.get(), Role::GroupHeader, g.group);
        }
    }
    Place &q = m_places[level];
    q.contentTop = m_y;
    q.maxY = std::max(q.maxY, m_y);
}

void Fill::breakPage()
{
    if (m_inPageStart)
        return;
    for (size_t i = m_places.size(); i-- > 0;) {
        Place &p = m_places[i];
        if (p.started && p.def->columnFooter) {
            const Band *f = p.def->columnFooter.get();
            if (f->alignBottom)
                m_y = bottom() + (f->visible ? f->height : 0);
            placeDirect(p.def->columnFooter.get(), *p.run, columnX(p));
        }
    }
    finishPage();
    std::vector<Place> saved = std::move(m_places);
    m_places.clear();
    m_handlerRan = false;
    startPage();
    m_inPageStart = true;
    for (Place &p : saved) {
        m_places.push_back(std::move(p));
        restartContext(m_places.size() - 1, true);
    }
    m_inPageStart = false;
    m_pageHasBody = false;
    if (m_handlerRan)
        reseek();
}

void Fill::reseek()
{
    // Handlers of the bands printed at the page break may have reopened datasets that a
    // (sub)report is still reading: put each cursor back on its row.
    for (const auto &run : m_runs) {
        run->pipe = m_report.pipeline(run->def->pipeline);
        run->pipe->moveTo(run->row);
    }
}

void Fill::startPage()
{
    m_page = Page();
    ++m_pageIndex;
    m_y = m_def.page.marginTop;
    m_inPageStart = true;
    placeDirect(m_def.pageHeader.get(), *m_mainRun, m_def.page.marginLeft);
    m_inPageStart = false;
    m_pageHasBody = false;
}

void Fill::finishPage()
{
    Band *footer = m_def.pageFooter.get();
    if (footer) {
        const double saved = m_y;
        m_y = m_def.page.height - m_def.page.marginBottom - footer->height;
        placeDirect(footer, *m_mainRun, m_def.page.marginLeft);
        m_y = saved;
    }
    m_doc.appendPage(std::move(m_page));
    m_page = Page();
    if (m_progress && !m_progress(m_doc.pageCount()))
        throw Cancelled();
}

// ---------------------------------------------------------------------------------------
// Keeping together

void Fill::playback(std::vector<Unit> &units, size_t begin, size_t end)
{
    for (size_t i = begin; i < end; ++i) {
        Unit &u = units[i];
        if (u.type != Unit::KeepBegin) {
            place(u);
            continue;
        }
        int depth = 1;
        size_t j = i + 1;
        for (; j < end; ++j) {
            if (units[j].type == Unit::KeepBegin)
                ++depth;
            else if (units[j].type == Unit::KeepEnd && --depth == 0)
                break;
        }
        decideKeep(units, i + 1, j, u.flag);
        playback(units, i + 1, j);
        i = j;
    }
}

double Fill::freshTop() const
{
    double y = m_def.page.marginTop;
    if (m_def.pageHeader && m_def.pageHeader->visible)
        y += std::max(m_def.pageHeader->lastHeight, m_def.pageHeader->height);
    for (const Place &p : m_places) {
        if (p.started && p.def->columnHeader && p.def->columnHeader->visible)
            y += std::max(0.0, p.def->columnHeader->lastHeight);
        for (const auto &g : p.groups) {
            const Group &group = *p.def->groups[size_t(g.group)];
            if (g.headerPlaced && group.reprintHeader && group.header && group.header->visible)
                y += std::max(group.header->lastHeight, group.header->height);
        }
    }
    return y;
}

void Fill::decideKeep(std::vector<Unit> &units, size_t begin, size_t end, bool allowColumns)
{
    if (m_places.empty() || simulate(units, begin, end, m_y, m_places, allowColumns))
        return;
    // Moves to a fresh page when it fits there.
    auto toFreshPage = [&](bool columns) {
        if (!m_pageHasBody)
            return;
        std::vector<Place> fresh = m_places;
        double y = freshTop();
        for (Place &p : fresh) {
            p.col = 0;
            p.colTop = y;
            p.contentTop = y;
            p.maxY = y;
            p.rowOpen = false;
            p.detailsOnPage = 0;
        }
        if (simulate(units, begin, end, y, fresh, columns))
            breakPage();
    };
    // Kept on one page.
    if (allowColumns) {
        toFreshPage(true);
        return;
    }
    // Kept in one column: move to an empty column when it fits there. A (sub)report that has
    // not started its first column yet would start it here: its empty column is the first one
    // of a fresh page.
    const Place &top = m_places.back();
    if (!top.started) {
        toFreshPage(false);
        return;
    }
    if (m_y <= top.contentTop + Epsilon)
        return;
    std::vector<Place> empty = m_places;
    if (simulate(units, begin, end, top.contentTop, empty, false))
        breakFor(m_places.size() - 1);
}

bool Fill::simulate(const std::vector<Unit> &units, size_t begin, size_t end, double y,
                    std::vector<Place> stack, bool allowColumns) const
{
    const double limit = bottom() + Epsilon;
    auto headerHeight = [](const Band *b) {
        return b && b->visible ? std::max(b->height, b->lastHeight) : 0.0;
    };
    auto start = [&](Place &p) {
        if (p.started)
            return;
        p.started = true;
        p.colTop = y;
        y += headerHeight(p.def->columnHeader.get());
        p.contentTop = y;
    };
    // Moves the innermost context that has a column left to its next column.
    auto nextColumn = [&]() -> bool {
        if (!allowColumns)
            return false;
        for (size_t k = stack.size(); k-- > 0;) {
            Place &p = stack[k];
            const Columns &c = p.def->columns;
            if (c.count > 1 && c.flow == ColumnFlow::DownThenAcross && p.started && p.col < c.count - 1) {
                p.maxY = std::max(p.maxY, y);
                ++p.col;
                y = p.colTop + headerHeight(p.def->columnHeader.get());
                for (size_t i = k + 1; i < stack.size(); ++i) {
                    stack[i].colTop = y;
                    stack[i].maxY = y;
                    stack[i].col = 0;
                    if (stack[i].started)
                        y += headerHeight(stack[i].def->columnHeader.get());
                }
                return true;
            }
        }
        return false;
    };
    auto fits = [&](double h) -> bool {
        if (y + h <= limit)
            return true;
        // A unit taller than a whole column goes in the next one anyway.
        return nextColumn();
    };
    for (size_t i = begin; i < end; ++i) {
        const Unit &u = units[i];
        switch (u.type) {
        case Unit::Push: {
            Place p;
            p.def = u.run->def;
            p.maxY = y;
            p.colTop = y;
            stack.push_back(p);
            break;
        }
        case Unit::Pop:
            if (!stack.empty()) {
                Place &p = stack.back();
                if (p.rowOpen)
                    y = p.rowY + p.rowHeight;
                y = std::max(y, p.maxY);
                stack.pop_back();
                if (!stack.empty())
                    stack.back().maxY = std::max(stack.back().maxY, y);
            }
            break;
        case Unit::GroupBegin:
            if (u.flag)
                return false;
            break;
        case Unit::BreakIfContent:
            return false;
        case Unit::Gap:
            y += u.advance;
            break;
        case Unit::KeepBegin:
        case Unit::KeepEnd:
        case Unit::GroupEnd:
            break;
        case Unit::Head:
            if (!stack.empty())
                start(stack.back());
            if (!fits(u.fit))
                return false;
            y += u.advance;
            break;
        case Unit::Tail:
            if (!fits(u.block.height))
                return false;
            y += u.advance;
            if (!stack.empty())
                stack.back().maxY = std::max(stack.back().maxY, y);
            break;
        case Unit::BandBlock: {
            if (stack.empty())
                return false;
            Place &p = stack.back();
            const double h = u.block.height;
            const Columns &c = p.def->columns;
            if (u.role == Role::Detail && p.def->detail && p.def->detail->maxPerPage > 0
                && ++p.detailsOnPage > p.def->detail->maxPerPage)
                return false;
            if (c.count > 1 && c.flow == ColumnFlow::AcrossThenDown && u.role == Role::Detail) {
                start(p);
                if (!p.rowOpen) {
                    if (y + h > limit)
                        return false;
                    p.rowOpen = true;
                    p.rowY = y;
                    p.rowHeight = 0;
                    p.col = 0;
                } else if (p.rowY + h > limit) {
                    return false;
                }
                p.rowHeight = std::max(p.rowHeight, h);
                y = p.rowY + p.rowHeight;
                if (++p.col >= c.count) {
                    p.rowOpen = false;
                    p.col = 0;
                }
                p.maxY = std::max(p.maxY, y);
                break;
            }
            if (p.rowOpen) {
                y = p.rowY + p.rowHeight;
                p.rowOpen = false;
            }
            if (u.role == Role::Summary)
                y = std::max(y, p.maxY);
            if (u.role != Role::Title)
                start(p);
            if (!fits(h))
                return false;
            y += h;
            stack.back().maxY = std::max(stack.back().maxY, y);
            break;
        }
        }
    }
    return true;
}

} // namespace kolva::report
