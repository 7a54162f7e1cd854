// One walk over a layout's tree, for everything that needs to see the whole of it.
//
// The order is fixed: a (sub)report's bands in the order title, page header, column header,
// detail, column footer, summary, page footer, then each group (outer first) with its header
// and footer; each band's elements depth first, a region's children right after the region;
// a subreport's own layout right after the subreport element, unless the visitor stays out.
// Messages that name the first fault found and lists built on the way depend on this order.
#pragma once

#include "report/layout.h"

namespace kolva::report {

// Where the walk stands when it hands over a band or an element.
struct LayoutPlace {
    const ReportDef *report = nullptr; // the (sub)report the band belongs to
    Band *band = nullptr;
    const Group *group = nullptr;      // group of a group header or footer
    const Element *parent = nullptr;   // region holding the element
};

class LayoutVisitor
{
public:
    virtual ~LayoutVisitor() = default;
    // A (sub)report's layout, before its bands.
    virtual void report(const ReportDef &) {}
    // A group, before its header and footer.
    virtual void group(Group &) {}
    virtual void band(Band &, const LayoutPlace &) {}
    virtual void element(Element &, const LayoutPlace &) {}
    // Whether the walk goes into this subreport's own layout.
    virtual bool entersSubreport(const Element &) { return true; }
};

void walkLayout(const ReportDef &def, LayoutVisitor &visitor);
// One band and its elements, as the walk of its report would visit them.
void walkBand(Band &band, const LayoutPlace &place, LayoutVisitor &visitor);

} // namespace kolva::report
