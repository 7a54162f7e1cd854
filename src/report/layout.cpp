/*
 * Holds Element's constructor and destructor, defined where ReportDef is complete, and finds a
 * report's band by its kind.
 */
#include "report/layout.h"

namespace kolva::report {

Element::Element() = default;
Element::~Element() = default;

Band *ReportDef::band(BandKind kind) const
{
    switch (kind) {
    case BandKind::Title: return title.get();
    case BandKind::PageHeader: return pageHeader.get();
    case BandKind::ColumnHeader: return columnHeader.get();
    case BandKind::Detail: return detail.get();
    case BandKind::ColumnFooter: return columnFooter.get();
    case BandKind::Summary: return summary.get();
    case BandKind::PageFooter: return pageFooter.get();
    // Each Group owns its header and footer, so the kind alone cannot pick one.
    case BandKind::GroupHeader:
    case BandKind::GroupFooter: break;
    }
    return nullptr;
}

} // namespace kolva::report
