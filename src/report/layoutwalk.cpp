/*
 * Recursively hands a layout to a visitor, parents before children. The LayoutPlace is copied or
 * rebuilt at each level, so no level has to restore what a deeper one changed.
 */
#include "report/layoutwalk_p.h"

namespace kolva::report {

namespace {

void walkElements(const std::vector<std::unique_ptr<Element>> &list, LayoutPlace place, LayoutVisitor &visitor)
{
    for (const auto &e : list) {
        visitor.element(*e, place);
        if (!e->children.empty()) {
            LayoutPlace inner = place;
            // Only the copy gets the new parent; `place` stays intact for the siblings that follow
            // this region.
            inner.parent = e.get();
            walkElements(e->children, inner, visitor);
        }
        // The nested layout starts from a fresh LayoutPlace, so its bands carry no group or parent
        // over from the enclosing report.
        if (e->child && visitor.entersSubreport(*e))
            walkLayout(*e->child, visitor);
    }
}

} // namespace

void walkBand(Band &band, const LayoutPlace &place, LayoutVisitor &visitor)
{
    LayoutPlace here = place;
    here.band = &band;
    here.parent = nullptr;
    visitor.band(band, here);
    walkElements(band.elements, here, visitor);
}

void walkLayout(const ReportDef &def, LayoutVisitor &visitor)
{
    visitor.report(def);
    LayoutPlace place;
    place.report = &def;
    for (BandKind k : {BandKind::Title, BandKind::PageHeader, BandKind::ColumnHeader, BandKind::Detail,
                       BandKind::ColumnFooter, BandKind::Summary, BandKind::PageFooter})
        if (Band *b = def.band(k))
            walkBand(*b, place, visitor);
    for (const auto &g : def.groups) {
        visitor.group(*g);
        LayoutPlace inGroup = place;
        inGroup.group = g.get();
        if (g->header)
            walkBand(*g->header, inGroup, visitor);
        if (g->footer)
            walkBand(*g->footer, inGroup, visitor);
    }
}

} // namespace kolva::report
