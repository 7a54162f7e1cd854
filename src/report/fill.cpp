/*
 * Produces a report: reads its pipelines row by row, runs the layout's handlers and turns bands
 * into a stream of units that the placer sets on pages. run() drives the main report through
 * runReport, which calls itself again through emitBand for subreports. Units leave through sink()
 * into m_keep, which is built over the placer, and their order is the contract: Push before a
 * report's bands and Pop after them, with group and keep marks nested between. m_runs is the stack
 * of reports being read. The last methods deal with pages: bands printed at a break, finished
 * pages, and cursors put back on their rows.
 */
#include "report/fill_p.h"

#include "report/layoutwalk_p.h"

#include <functional>

namespace kolva::report {

namespace {

// Every pipeline the layout reads: its reports' own and those that texts name.
QStringList pipelinesOf(const ReportDef &def)
{
    // Gathers names in the order the walk meets them, without repeats or empty ones.
    struct Collect : LayoutVisitor {
        QStringList names;
        void add(const QString &name)
        {
            if (!name.isEmpty() && !names.contains(name))
                names << name;
        }
        void report(const ReportDef &d) override { add(d.pipeline); }
        void element(Element &e, const LayoutPlace &) override
        {
            // A subreport element is skipped because its data comes from its child report, whose
            // pipeline report() adds.
            if (e.kind != ElementKind::SubReport)
                add(e.pipeline);
        }
    } collect;
    walkLayout(def, collect);
    return collect.names;
}

} // namespace

// The class's declaration order, not this list, sets the order of construction, so m_def has to be
// declared before the placer and the keeper that are built from it.
Fill::Fill(Report &report, Document &document, const Report::Progress &progress)
    : m_report(report)
    , m_doc(document)
    , m_progress(progress)
    , m_def(*report.m_def)
    , m_render(report, document)
    , m_placer(m_def, *this)
    , m_keep(m_def, m_placer)
{
}

Fill::~Fill() = default;

bool Fill::run()
{
    // Checks the names before any handler runs or any page is made. This throw lies outside the
    // try, so the document is not finished in that case.
    for (const QString &name : pipelinesOf(m_def))
        if (!m_report.pipeline(name))
            throw Error(QStringLiteral("Pipeline \"%1\" não foi associado ao relatório.").arg(name));

    try {
        // The handler runs before the pipeline is looked up and rewound, so it can still open or
        // replace the dataset.
        callHandler(m_def.beforePrint);
        Pipeline *main = m_report.pipeline(m_def.pipeline);
        main->first();
        if (main->eof()) {
            // No data: one blank page.
            m_doc.appendPage(Page());
            m_doc.finish(false);
            return true;
        }
        // The third argument tells runReport that this is the main report, whose beforePrint
        // handler has already run.
        auto run = makeRun(m_def, main);
        m_placer.begin(run);
        runReport(run, 0, true);
        // Closes the last page, which no page break has ended, before the document is finished.
        m_placer.finishPage();
        m_doc.finish(false);
        // pageDone() throws this when the progress callback says stop. It has to be caught ahead
        // of the catch-all, which would pass it on as an error instead of returning false.
        return true;
    } catch (const Cancelled &) {
        m_doc.finish(true);
        return false;
    } catch (...) {
        // A failure also finishes the document, with the pages made so far, before the exception
        // goes on to the caller.
        m_doc.finish(false);
        throw;
    }
}

std::shared_ptr<RunState> Fill::makeRun(const ReportDef &def, Pipeline *pipe)
{
    // The state holds pointers into the layout, so the definition must outlive the run.
    auto run = std::make_shared<RunState>();
    run->def = &def;
    run->pipe = pipe;
    run->groupValues.resize(def.groups.size());
    QHash<QString, int> groupIndex;
    for (size_t g = 0; g < def.groups.size(); ++g)
        groupIndex.insert(def.groups[g]->name, int(g));
    // Its own sums and counts, and the fields its group footers read; its subreports run apart.
    struct Collect : LayoutVisitor {
        RunState &run;
        const QHash<QString, int> &groupIndex;
        Collect(RunState &r, const QHash<QString, int> &index) : run(r), groupIndex(index) {}
        void element(Element &e, const LayoutPlace &place) override
        {
            // A calculation with no reset group, or with a name that no group has, gets -1 and
            // runs on through the whole report.
            if (e.kind == ElementKind::Calc)
                run.calcs.push_back({&e, e.resetGroup.isEmpty() ? -1 : groupIndex.value(e.resetGroup, -1)});
            // Text of the report's own pipeline in a group footer needs its value saved, because
            // the footer prints when the cursor is already on the next row. Field names are
            // compared without regard to case.
            const bool footer = place.group && place.band == place.group->footer.get();
            if (footer && (e.kind == ElementKind::Text || e.kind == ElementKind::Memo) && e.pipeline.isEmpty()
                && !e.field.isEmpty() && !run.footerFields.contains(e.field, Qt::CaseInsensitive))
                run.footerFields << e.field;
        }
        // Subreports get their own state from makeRun when they are printed.
        bool entersSubreport(const Element &) override { return false; }
    } collect(*run, groupIndex);
    walkLayout(def, collect);
    // Runs parallel to footerFields: the same index is the same field.
    run->footerValues.resize(size_t(run->footerFields.size()));
    return run;
}

// Prints one report from its first row to its last: title, then per row the footers of groups that
// ended, the headers of those that begin and the detail, then the remaining footers and the
// summary. Without rows, only title and summary are sent.
void Fill::runReport(const std::shared_ptr<RunState> &run, double offset, bool main)
{
    const ReportDef &def = *run->def;
    m_runs.push_back(run);
    if (!main) {
        // A subreport's handler runs each time the subreport prints, so it can fit the dataset to
        // the current row of the outer report.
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
            // The level is the outermost group that starts anew: 0 on the first row, the group
            // count when nothing changed. With three groups and a change in group 1, groups 2 and
            // 1 close, then 1 and 2 open, and group 0 goes on.
            int level = firstRow ? 0 : groups;
            if (!firstRow) {
                for (int g = 0; g < groups; ++g) {
                    if (pipe->value(def.groups[size_t(g)]->field) != run->groupValues[size_t(g)]) {
                        level = g;
                        break;
                    }
                }
                // Inner groups close first. The new row has not been accumulated yet, so the
                // footers' sums cover just the rows of the group that ended.
                for (int g = groups - 1; g >= level; --g)
                    closeGroup(*run, g);
            }
            for (int g = level; g < groups; ++g)
                openGroup(*run, g);
            // Comes after openGroup has cleared the sums and before the detail, so a running total
            // in the detail includes its own row.
            accumulate(*run);
            emitBand(run, def.detail.get(), Role::Detail);
            // Must come before next(), while the cursor is still on the row.
            saveFooterValues(*run);
            // A handler may have reopened this pipeline while the row printed.
            pipe = run->pipe;
            pipe->next();
            // The row number lets reseek() bring the cursor back, so it has to move together with
            // the pipeline.
            ++run->row;
            firstRow = false;
        }
        // The last row leaves its groups open; their footers rely on the saved values, as the
        // pipeline is at its end.
        for (int g = groups - 1; g >= 0; --g)
            closeGroup(*run, g);
    }
    run->haveFooterValues = false;
    emitBand(run, def.summary.get(), Role::Summary);

    Unit pop;
    pop.type = Unit::Pop;
    sink(pop);
    m_runs.pop_back();
}

void Fill::openGroup(RunState &run, int g)
{
    const Group &group = *run.def->groups[size_t(g)];
    // Kept for the comparison with later rows in runReport.
    run.groupValues[size_t(g)] = run.pipe->value(group.field);
    for (auto &c : run.calcs)
        if (c.resetGroup == g) {
            c.sum = 0;
            c.count = 0;
        }
    // The keep opens before the group's mark and header, and closeGroup ends it after the footer,
    // so it encloses the whole group. The flag is false for a group and true for a subreport.
    if (group.keepTogether) {
        Unit u;
        u.type = Unit::KeepBegin;
        u.flag = false;
        sink(u);
    }
    Unit begin;
    begin.type = Unit::GroupBegin;
    begin.group = g;
    // A group's wish for a new page travels in the unit's flag; the break is not made here.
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
    // The last argument marks the band as a group footer for the renderer. The footer goes out
    // before GroupEnd, so it still belongs to the group.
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
        // Without a field the calculation counts rows. With one, null values are passed over and
        // text that is no number counts but adds nothing: 10, null and "abc" give a count of 2 and
        // a sum of 10.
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
    // An empty name means the layout asks for no handler; a name without a function stops the
    // production.
    if (name.isEmpty())
        return;
    const auto it = m_report.m_handlers.constFind(name);
    if (it == m_report.m_handlers.constEnd() || !*it)
        throw Error(QStringLiteral("Manipulador \"%1\" sem função associada.").arg(name));
    // Tells newPageReady() that the datasets may have moved.
    m_handlerRan = true;
    (*it)();
}

void Fill::emitBand(const std::shared_ptr<RunState> &run, Band *band, Role role, int group, bool footer)
{
    if (!band)
        return;
    // The handler comes first because it may show or hide the band or its elements; it runs for a
    // hidden band too.
    callHandler(band->beforePrint);
    if (!band->visible)
        return;
    const BandRenderer::BandPlan &p = m_render.plan(*band);

    // A band whose subreports its handler hid, with nothing else shown, prints nothing: it takes
    // no room and a summary band that would start a page of its own starts none. (An empty
    // subreport that is shown prints its bands as the layout has them.)
    if (!p.subreports.empty()) {
        // Reads the parent's result by index, so the plan must list a parent before its children.
        // A region does not count as content by itself.
        std::vector<bool> shown(p.elements.size());
        bool anything = false;
        for (size_t i = 0; i < p.elements.size(); ++i) {
            const BandRenderer::PlanElement &pe = p.elements[i];
            shown[i] = pe.e->visible && (pe.parent < 0 || shown[size_t(pe.parent)]);
            anything = anything || (shown[i] && pe.e->kind != ElementKind::Region);
        }
        if (!anything)
            return;
    }
    // Stands after the test above, so a summary with nothing to show causes no break.
    if (role == Role::Summary && band->newPage) {
        Unit u;
        u.type = Unit::BreakIfContent;
        sink(u);
    }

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
        // The previous state is put back, on an exception as well, and not simply cleared: a band
        // nested in another's sink() must leave the outer one's unit marked as in use.
        const bool wasBusy = m_scratchBusy;
        m_scratchBusy = true;
        u.type = Unit::BandBlock;
        u.role = role;
        u.group = group;
        u.block.clear();
        m_render.renderBlock(*run, *band, footer, u.block);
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
    std::vector<BandRenderer::Placed> placed;
    m_render.layoutElements(*run, *band, p, footer, false, placed);
    Unit head;
    head.type = Unit::Head;
    head.role = role;
    head.group = group;
    head.designHeight = band->height;
    head.fit = band->height;
    for (size_t i = 0; i < p.elements.size(); ++i) {
        const BandRenderer::PlanElement &pe = p.elements[i];
        if (pe.tail || pe.e->kind == ElementKind::SubReport || pe.e->kind == ElementKind::Region || !placed[i].visible)
            continue;
        // Notes which items a stretching element added: with 3 items before and 5 after, they are
        // items 3 and 4.
        const size_t before = head.block.items.size();
        m_render.emitElement(pe, placed[i], 0, *run, footer, head.block);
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
    // The head reaches down to the first visible subreport. The first in the plan may be hidden,
    // so the loop corrects the value.
    head.advance = placed[size_t(p.subreports.front())].top;
    for (int s : p.subreports)
        if (p.elements[size_t(s)].e == subs.front())
            head.advance = placed[size_t(s)].top;
    head.flag = subs.front()->keepTogether;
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
        // Without a named element above it, the distance is the one in the layout, never below
        // zero.
        if (!ref)
            return std::max(0.0, e->top - prevBottom);
        if (ref == prev)
            return e->top - prevBottom;
        // Skips a hidden element but keeps the gaps around it. With the previous one ending at 10,
        // a hidden one from 12 to 20 below it and this one at 23, the gap is 2 + 3 = 5, not 13.
        if (!ref->visible)
            return gapAfter(ref, prev) + (e->top - (ref->top + ref->height));
        return std::max(0.0, e->top - prevBottom);
    };

    for (const Element *sub : subs) {
        // Sent ahead of KeepBegin, so the gap is not part of the kept block.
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
        // A fresh state for each printing starts its sums from zero. The element's left edge
        // becomes the offset of the child's bands.
        runReport(makeRun(*sub->child, pipe), sub->left, false);
        if (sub->keepTogether) {
            Unit k;
            k.type = Unit::KeepEnd;
            sink(k);
        }
        previous = sub;
    }

    // What lies below the last subreport.
    std::vector<BandRenderer::Placed> tailPlaced;
    // Laid out only now, after the subreports and their handlers have run.
    m_render.layoutElements(*run, *band, p, footer, true, tailPlaced);
    const double tailBase = previous->top + previous->height;
    Unit tail;
    tail.type = Unit::Tail;
    tail.role = role;
    tail.block.height = m_render.bandHeight(*band, p, tailPlaced, true, tailBase);
    for (size_t i = 0; i < p.elements.size(); ++i) {
        const BandRenderer::PlanElement &pe = p.elements[i];
        if (!pe.tail || pe.e->kind == ElementKind::SubReport || pe.e->kind == ElementKind::Region
            || !tailPlaced[i].visible)
            continue;
        m_render.emitElement(pe, tailPlaced[i], 0, *run, footer, tail.block);
    }
    tail.advance = tail.block.height;
    // A band with running subreports records its design height, unlike the simple case above,
    // which records the rendered one.
    band->lastHeight = band->height;
    sink(tail);
}

void Fill::sink(Unit &unit)
{
    // Tells the keeper whether this is the reused unit, whose content the next band overwrites.
    m_keep.take(unit, &unit == &m_scratch);
}

void Fill::reseek()
{
    // Handlers of the bands printed at the page break may have reopened datasets that a
    // (sub)report is still reading: put each cursor back on its row.
    for (const auto &run : m_runs) {
        // The pipeline is looked up anew because a handler may have replaced it; runReport picks
        // up the new pointer from the run before it moves on.
        run->pipe = m_report.pipeline(run->def->pipeline);
        run->pipe->moveTo(run->row);
    }
}

// Renders into the caller's block instead of sending a unit. On false, for a hidden band, the
// block is left untouched.
bool Fill::renderDirect(Band &band, RunState &run, Block &out)
{
    callHandler(band.beforePrint);
    if (!band.visible)
        return false;
    m_render.renderBlock(run, band, false, out);
    band.lastHeight = out.height;
    return true;
}

void Fill::repeatGroupHeader(const std::shared_ptr<RunState> &run, int group)
{
    // Takes the full path of a band, so the header's handler runs again and its units pass through
    // sink().
    emitBand(run, run->def->groups[size_t(group)]->header.get(), Role::GroupHeader, group);
}

void Fill::pageDone(Page &&page)
{
    // The page is added before the callback is asked, so a cancelled document still holds it.
    m_doc.appendPage(std::move(page));
    if (m_progress && !m_progress(m_doc.pageCount()))
        throw Cancelled();
}

void Fill::newPageBegins()
{
    // Pairs with newPageReady(): a handler run between the two raises the flag, and without one
    // the cursors need no repositioning.
    m_handlerRan = false;
}

void Fill::newPageReady()
{
    if (m_handlerRan)
        reseek();
}

} // namespace kolva::report
