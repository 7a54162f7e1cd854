// What the parts of the fill hand each other: rendered blocks, the running (sub)reports, and
// the units that rendering produces and placement consumes, in the order they print.
#pragma once

#include "report/report.h"

#include <memory>
#include <vector>

namespace kolva::report {

constexpr double FillEpsilon = 0.001; // millimetres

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
                       // GroupBegin: group starts on a new page;
                       // Head: the band's first subreport is kept together, and the strip
                       // above it goes where that goes
    int group = -1;
    double advance = 0; // Head, Tail, Gap
    double fit = 0;     // Head: height that must fit before the band starts
    double offset = 0;  // Push: left of the subreport in its parent's column
    double designHeight = 0; // Head: the band's design height
    std::shared_ptr<RunState> run; // Push
    Block block;
    std::vector<quint32> stretchItems; // Head: items that stretch with the band's final height
};

} // namespace kolva::report
