// The fill: runs a layout over its pipelines and lays the bands out on pages.
//
// Rendering and placing are two steps. Rendering a band runs its handler and turns its
// elements into a block of items (growing memos, placing elements below growing siblings,
// stretching boxes to the band's final height). Placing puts blocks on the page, breaking
// columns and pages, printing page headers, column headers and repeated group headers.
// Normally a block is placed as soon as it is rendered; inside something kept together the
// rendered units wait in a buffer until the whole of it is known, and are then placed whole
// on this column/page, whole on the next, or split when even a fresh one cannot hold them.
#pragma once

#include "report/report.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace kolva::report {

struct Block {
    std::vector<PageItem> items;
    QString text;
    double height = 0;

    void clear()
    {
        items.clear();
        text.clear();
        height = 0;
    }
};

// One running (sub)report: its pipeline, cursor position, group values and accumulators.
struct RunState {
    const ReportDef *def = nullptr;
    Pipeline *pipe = nullptr;
    int row = 0; // rows moved past since first(): where the cursor belongs
    std::vector<QVariant> groupValues;
    struct Calc {
        const Element *element;
        int resetGroup; // -1: never within the run
        double sum = 0;
        qint64 count = 0;
    };
    std::vector<Calc> calcs;
    // Group footers show the group's last row: the fields they read, saved before moving on.
    QStringList footerFields;
    std::vector<QVariant> footerValues;
    bool haveFooterValues = false;

    const Calc *calc(const Element *e) const
    {
        for (const Calc &c : calcs)
            if (c.element == e)
                return &c;
        return nullptr;
    }
};

enum class Role : quint8 { Title, Detail, GroupHeader, GroupFooter, Summary, Other };

struct Unit {
    enum Type : quint8 {
        BandBlock,      // a band without subreports
        Head,           // the static part of a band holding subreports
        Tail,           // what follows the band's last subreport
        Push,           // a subreport starts
        Pop,            // a subreport ends
        KeepBegin,
        KeepEnd,
        GroupBegin,
        GroupEnd,
        BreakIfContent, // new page unless the page holds nothing yet
        Gap,            // vertical space between two subreports of a band
    };
    Type type = BandBlock;
    Role role = Role::Other;
    bool flag = false; // KeepBegin: may use the next columns (subreport kept on one page);
                       // GroupBegin: group starts on a new page
    int group = -1;
    double advance = 0; // Head, Tail, Gap
    double fit = 0;     // Head: height that must fit before the band starts
    double offset = 0;  // Push: left of the subreport in its parent's column
    double designHeight = 0; // Head: the band's design height
    std::shared_ptr<RunState> run; // Push
    Block block;
    std::vector<quint32> stretchItems; // Head: items that stretch with the band's final height
};

class Fill
{
public:
    Fill(Report &report, Document &document, const Report::Progress &progress);
    ~Fill();
    bool run();

private:
    struct Cancelled {};

    // Placement state of one (sub)report on the page.
    struct Place {
        std::shared_ptr<RunState> run;
        const ReportDef *def = nullptr;
        double offset = 0;
        double originX = 0;
        int col = 0;
        bool started = false;
        double colTop = 0, contentTop = 0, maxY = 0;
        double rowY = 0, rowHeight = 0;
        bool rowOpen = false;
        struct OpenGroup {
            int group;
            bool headerPlaced;
        };
        std::vector<OpenGroup> groups;
        int detailsOnPage = 0;
    };

    struct OpenBand {
        int page;
        double y0;
        double designHeight;
        std::vector<quint32> items; // indices in the page's items
    };

    struct PlanElement {
        const Element *e;
        int parent = -1; // region holding it
        int below = -1;
        bool tail = false; // placed after the band's subreports
    };
    struct BandPlan {
        std::vector<PlanElement> elements;
        std::vector<int> subreports; // indices of the band's own subreports, by design top
    };
    struct Placed {
        double top = 0, height = 0;
        bool visible = false;
        int state = 0; // 0 not yet, 1 top known, 2 done
        QStringList lines;
    };

    // Rendering
    std::shared_ptr<RunState> makeRun(const ReportDef &def, Pipeline *pipe);
    void runReport(const std::shared_ptr<RunState> &run, double offset, bool main);
    void openGroup(RunState &run, int g);
    void closeGroup(RunState &run, int g);
    void accumulate(RunState &run);
    void saveFooterValues(RunState &run);
    void emitBand(const std::shared_ptr<RunState> &run, Band *band, Role role, int group = -1,
                  bool footer = false);
    void renderBlock(RunState &run, const Band &band, bool footer, Block &out);
    const BandPlan &plan(const Band &band);
    void layoutElements(RunState &run, const Band &band, const BandPlan &plan, bool footer,
                        bool tailPass, std::vector<Placed> &placed);
    void resolve(int i, RunState &run, const Band &band, const BandPlan &plan, bool footer,
                 std::vector<Placed> &placed);
    double bandHeight(const Band &band, const BandPlan &plan, const std::vector<Placed> &placed,
                      bool tailPass, double tailBase) const;
    void emitElement(const PlanElement &pe, const Placed &p, double growth, RunState &run,
                     bool footer, Block &out);
    void emitText(const Element &e, double top, double height, const QString &text, Block &out,
                  PageText pageText = PageText::None);
    QVariant fieldValue(const Element &e, RunState &run, bool footer);
    QString elementText(const Element &e, RunState &run, bool footer);
    quint16 styleOf(const Element &e);
    quint16 sourceOf(const Element &e);
    void callHandler(const QString &name);
    void sink(Unit &unit);

    // Placing
    void place(Unit &unit);
    void placeBand(Unit &unit);
    void placeDirect(Band *band, RunState &run, double x);
    void playback(std::vector<Unit> &units, size_t begin, size_t end);
    void decideKeep(std::vector<Unit> &units, size_t begin, size_t end, bool allowColumns);
    bool simulate(const std::vector<Unit> &units, size_t begin, size_t end, double y,
                  std::vector<Place> stack, bool allowColumns) const;
    double freshTop() const;
    void putBlock(const Block &block, double x, double y);
    double columnX(const Place &p) const;
    double bottom() const;
    void ensureStarted(size_t level);
    void closeColumns(Place &p);
    void breakFor(size_t level);
    void limitDetails(size_t level);
    void columnBreak(size_t level);
    void breakPage();
    void restartContext(size_t level, bool newPage);
    void startPage();
    void finishPage();
    void reseek();

    Report &m_report;
    Document &m_doc;
    Report::Progress m_progress;
    const ReportDef &m_def;

    Page m_page;
    int m_pageIndex = -1;
    double m_y = 0;
    double m_bodyBottom = 0;
    bool m_pageHasBody = false;
    bool m_inPageStart = false;
    bool m_handlerRan = false;
    std::vector<Place> m_places;
    std::vector<OpenBand> m_openBands;
    std::vector<std::shared_ptr<RunState>> m_runs; // reports being rendered, outermost first

    int m_keepDepth = 0;
    std::vector<Unit> m_buffer;
    Unit m_scratch;
    bool m_scratchBusy = false;
    std::shared_ptr<RunState> m_mainRun;

    std::unordered_map<const Band *, BandPlan> m_plans;
    std::unordered_map<const Element *, std::pair<Style, quint16>> m_styles;
    std::unordered_map<const Element *, quint16> m_sources;
    std::vector<Placed> m_placedScratch;
};

} // namespace kolva::report
