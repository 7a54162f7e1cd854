#include "report/keeptogether_p.h"

#include <algorithm>

namespace kolva::report {

KeepPlanner::KeepPlanner(const ReportDef &def, Placer &placer)
    : m_def(def)
    , m_placer(placer)
{
}

namespace {

// The strip a band leaves above its first subreport, when that one is kept together: it
// belongs to what is kept together, so that it moves with it to the next page and counts when
// the planner asks whether the whole fits. (The gap between two subreports stays behind: a
// subreport moved to a fresh page starts at its top.)
bool leads(const Unit &unit)
{
    return unit.type == Unit::Head && unit.flag;
}

} // namespace

void KeepPlanner::take(Unit &unit, bool reused)
{
    if (m_leadWaits && unit.type != Unit::KeepBegin) {
        // Only kept-together units follow a strip that leads them; anything else: as it comes.
        m_leadWaits = false;
        std::vector<Unit> waiting = std::move(m_buffer);
        m_buffer.clear();
        playback(waiting, 0, waiting.size());
    }
    if (unit.type == Unit::KeepBegin) {
        ++m_depth;
        m_leadWaits = false;
    }
    if (m_depth == 0) {
        if (leads(unit)) {
            // Waits for the kept-together units that follow it.
            m_leadWaits = true;
            if (reused)
                m_buffer.push_back(unit);
            else
                m_buffer.push_back(std::move(unit));
            return;
        }
        m_placer.place(unit);
        return;
    }
    const bool end = unit.type == Unit::KeepEnd;
    if (reused)
        m_buffer.push_back(unit);
    else
        m_buffer.push_back(std::move(unit));
    if (end && --m_depth == 0) {
        std::vector<Unit> units = std::move(m_buffer);
        m_buffer.clear();
        playback(units, 0, units.size());
    }
}

void KeepPlanner::playback(std::vector<Unit> &units, size_t begin, size_t end)
{
    for (size_t i = begin; i < end; ++i) {
        const size_t first = i; // the kept units, with the strip that leads them
        if (leads(units[i]) && i + 1 < end && units[i + 1].type == Unit::KeepBegin)
            ++i;
        Unit &u = units[i];
        if (u.type != Unit::KeepBegin) {
            m_placer.place(u);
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
        decide(units, first, j, u.flag);
        if (first != i)
            m_placer.place(units[first]);
        playback(units, i + 1, j);
        i = j;
    }
}

// Where the body of a fresh page would start: below the page header and what each running
// (sub)report repeats there, at the heights they had when they last printed.
double KeepPlanner::freshTop() const
{
    double y = m_def.page.marginTop;
    if (m_def.pageHeader && m_def.pageHeader->visible)
        y += std::max(m_def.pageHeader->lastHeight, m_def.pageHeader->height);
    for (const Place &p : m_placer.cursor().places) {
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

void KeepPlanner::decide(const std::vector<Unit> &units, size_t begin, size_t end, bool allowColumns)
{
    const PlaceCursor &here = m_placer.cursor();
    if (here.places.empty() || m_placer.fits(here, units, begin, end, allowColumns))
        return;
    // Moves to a fresh page when it fits there.
    auto toFreshPage = [&](bool columns) {
        if (!here.pageHasBody)
            return;
        PlaceCursor fresh = here;
        fresh.y = freshTop();
        for (Place &p : fresh.places) {
            p.col = 0;
            p.colTop = fresh.y;
            p.contentTop = fresh.y;
            p.maxY = fresh.y;
            p.rowOpen = false;
            p.detailsOnPage = 0;
        }
        fresh.pageHasBody = false;
        if (m_placer.fits(std::move(fresh), units, begin, end, columns))
            m_placer.breakPage();
    };
    // Kept on one page.
    if (allowColumns) {
        toFreshPage(true);
        return;
    }
    // Kept in one column: move to an empty column when it fits there. A (sub)report that has
    // not started its first column yet would start it here: its empty column is the first one
    // of a fresh page.
    const Place &top = here.places.back();
    if (!top.started) {
        toFreshPage(false);
        return;
    }
    if (here.y <= top.contentTop + FillEpsilon)
        return;
    PlaceCursor column = here;
    column.y = top.contentTop;
    if (m_placer.fits(std::move(column), units, begin, end, false))
        m_placer.breakFor(here.places.size() - 1);
}

} // namespace kolva::report
