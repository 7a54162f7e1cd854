// Band rendering: turns one band of a running (sub)report into blocks of page items. Memos
// wrap and grow, elements placed below a growing sibling move down with it, hidden regions
// take their elements with them, boxes stretch to the band's final height. A band holding
// subreports renders in two passes, its static part and what lies below its last subreport.
#pragma once

#include "report/fillunits_p.h"

#include <unordered_map>

namespace kolva::report {

class BandRenderer
{
public:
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

    BandRenderer(Report &report, Document &document);

    // The band's elements in the order they are laid out, made once per band.
    const BandPlan &plan(Band &band);
    // A band without subreports, whole.
    void renderBlock(RunState &run, Band &band, bool footer, Block &out);

    // The pieces of a band holding subreports: tops and heights of the elements before
    // (tailPass false) or after its subreports, the height they take, their items.
    void layoutElements(RunState &run, const Band &band, const BandPlan &plan, bool footer,
                        bool tailPass, std::vector<Placed> &placed);
    double bandHeight(const Band &band, const BandPlan &plan, const std::vector<Placed> &placed,
                      bool tailPass, double tailBase) const;
    void emitElement(const PlanElement &pe, const Placed &p, double growth, RunState &run,
                     bool footer, Block &out);

private:
    void resolve(int i, RunState &run, const Band &band, const BandPlan &plan, bool footer,
                 std::vector<Placed> &placed);
    void emitText(const Element &e, double top, double height, const QString &text, Block &out,
                  PageText pageText = PageText::None);
    QVariant fieldValue(const Element &e, RunState &run, bool footer);
    QString elementText(const Element &e, RunState &run, bool footer);
    quint16 styleOf(const Element &e, double fittedSize = 0);
    static double fittedSize(const Element &e, QStringView text);
    quint16 sourceOf(const Element &e);

    Report &m_report;
    Document &m_doc;
    std::unordered_map<const Band *, BandPlan> m_plans;
    std::unordered_map<const Element *, std::pair<Style, quint16>> m_styles;
    std::unordered_map<const Element *, std::vector<std::pair<Style, quint16>>> m_fittedStyles;
    std::unordered_map<const Element *, quint16> m_sources;
};

} // namespace kolva::report
