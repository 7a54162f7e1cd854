// The fill: runs a layout over its pipelines and lays the bands out on pages.
//
// It comes in three parts, each in its own file, with this driver between them:
// - band rendering (bandrender_p.h) runs a band's handler and turns its elements into a
//   block of items (growing memos, placing elements below growing siblings, stretching
//   boxes to the band's final height);
// - placing (placer_p.h) puts blocks on the page, breaking columns and pages, printing page
//   headers, column headers and repeated group headers;
// - keeping together (keeptogether_p.h): normally a block is placed as soon as it is
//   rendered; inside something kept together the rendered units wait until the whole of it
//   is known, and are then placed whole on this column/page, whole on the next, or split
//   when even a fresh one cannot hold them. Whether they fit is asked of the placer itself,
//   in a dry run, so both answer by the same rules.
// The driver walks the rows of each (sub)report, opens and closes groups, accumulates sums
// and counts, and hands each rendered band on as units, in the order they print.
#pragma once

#include "report/bandrender_p.h"
#include "report/keeptogether_p.h"
#include "report/placer_p.h"

namespace kolva::report {

class Fill : private Placer::Host
{
public:
    Fill(Report &report, Document &document, const Report::Progress &progress);
    ~Fill() override;
    bool run();

private:
    struct Cancelled {};

    std::shared_ptr<RunState> makeRun(const ReportDef &def, Pipeline *pipe);
    void runReport(const std::shared_ptr<RunState> &run, double offset, bool main);
    void openGroup(RunState &run, int g);
    void closeGroup(RunState &run, int g);
    void accumulate(RunState &run);
    void saveFooterValues(RunState &run);
    void emitBand(const std::shared_ptr<RunState> &run, Band *band, Role role, int group = -1,
                  bool footer = false);
    void callHandler(const QString &name);
    void sink(Unit &unit);
    void reseek();

    // Placer::Host
    bool renderDirect(Band &band, RunState &run, Block &out) override;
    void repeatGroupHeader(const std::shared_ptr<RunState> &run, int group) override;
    void pageDone(Page &&page) override;
    void newPageBegins() override;
    void newPageReady() override;

    Report &m_report;
    Document &m_doc;
    Report::Progress m_progress;
    const ReportDef &m_def;

    BandRenderer m_render;
    Placer m_placer;
    KeepPlanner m_keep;

    bool m_handlerRan = false;
    std::vector<std::shared_ptr<RunState>> m_runs; // reports being rendered, outermost first
    Unit m_scratch;
    bool m_scratchBusy = false;
};

} // namespace kolva::report
