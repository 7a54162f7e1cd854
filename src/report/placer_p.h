// Placing: puts rendered units on pages, breaking columns and pages, and prints what a page
// or column brings with it (page header and footer, column headers and footers, the headers
// of open groups repeated on a continuation page).
//
// The same code answers the keep-together planner's question "does this fit from there?": a
// dry run is a placer on a copy of a position, which draws nothing, runs no handler (a band it
// would print directly counts with the height it had when it last printed) and stops at the
// first page break, or column break unless the units may use the next columns.
#pragma once

#include "report/fillunits_p.h"

namespace kolva::report {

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

// Where placement stands on the page.
struct PlaceCursor {
    std::vector<Place> places; // the (sub)reports being placed, outermost first
    double y = 0;
    bool pageHasBody = false;
    bool inPageStart = false;
};

class Placer
{
public:
    // What placing asks of the run that renders.
    class Host
    {
    public:
        virtual ~Host() = default;
        // Runs the band's handler and renders it for direct printing; false when it is hidden.
        virtual bool renderDirect(Band &band, RunState &run, Block &out) = 0;
        // Renders the header of an open group again; it comes back through place().
        virtual void repeatGroupHeader(const std::shared_ptr<RunState> &run, int group) = 0;
        virtual void pageDone(Page &&page) = 0;
        // Around the start of each page after the first: handlers may run in between.
        virtual void newPageBegins() = 0;
        virtual void newPageReady() = 0;
    };

    Placer(const ReportDef &def, Host &host);

    // Opens the first page, once the report's handler has run.
    void begin(const std::shared_ptr<RunState> &mainRun);
    void finishPage();

    void place(const Unit &unit);
    // Whether units [begin, end) placed from the given position need no page break, nor a
    // column break unless allowColumns.
    bool fits(PlaceCursor from, const std::vector<Unit> &units, size_t begin, size_t end,
              bool allowColumns) const;

    const PlaceCursor &cursor() const { return m_at; }
    void breakPage();
    void breakFor(size_t level);

private:
    struct OpenBand {
        int page;
        double y0;
        double designHeight;
        std::vector<quint32> items; // indices in the page's items
    };

    Placer(const Placer &real, PlaceCursor from, bool allowColumns); // a dry run

    void placeBand(const Unit &unit);
    void placeDirect(Band *band, RunState &run, double x);
    void putBlock(const Block &block, double x, double y);
    double columnX(const Place &p) const;
    double bottom() const;
    void ensureStarted(size_t level);
    void closeColumns(Place &p);
    void limitDetails(size_t level);
    void columnBreak(size_t level);
    void restartContext(size_t level, bool newPage);
    void startPage();

    const ReportDef &m_def;
    Host *m_host; // null in a dry run
    double m_bodyBottom = 0;
    std::shared_ptr<RunState> m_mainRun;

    PlaceCursor m_at;
    Page m_page;
    int m_pageIndex = -1;
    std::vector<OpenBand> m_openBands;

    // Dry run
    bool m_allowColumns = true;
    bool m_noRoom = false;
};

} // namespace kolva::report
