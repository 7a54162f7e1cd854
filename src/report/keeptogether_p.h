// Keeping together: the units of something kept together (a group, a subreport) wait here
// until the whole of it is rendered. The planner then asks the placer's dry run where the
// whole fits - from here, in an empty column, on a fresh page -, makes the break that puts it
// there and places it; what fits nowhere whole is placed as it comes, splitting where
// placement breaks.
#pragma once

#include "report/placer_p.h"

namespace kolva::report {

class KeepPlanner
{
public:
    KeepPlanner(const ReportDef &def, Placer &placer);

    // A rendered unit: placed at once unless something kept together is open. A unit that
    // the caller reuses is copied when it has to wait, any other is moved.
    void take(Unit &unit, bool reused);

private:
    void playback(std::vector<Unit> &units, size_t begin, size_t end);
    void decide(const std::vector<Unit> &units, size_t begin, size_t end, bool allowColumns);
    double freshTop() const;

    const ReportDef &m_def;
    Placer &m_placer;
    int m_depth = 0;
    bool m_leadWaits = false; // a strip waits for the kept-together units it leads
    std::vector<Unit> m_buffer;
};

} // namespace kolva::report
