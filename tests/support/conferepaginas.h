// A check of produced pages over the page model, the way an inspector reads them on paper:
// - every text lies inside its box, measured with the metrics the fill and the PDF use, at
//   the size it was fitted to (free text laid out to be cut at its box may be longer: the
//   devices draw only what lies in the box);
// - what is drawn stays at least 5 mm inside the paper edge, where printers still print;
// - no two texts overlap;
// - no page holds only the page header and footer, unless the report has no data at all
//   (a single page).
#pragma once

#include <report/layout.h>
#include <report/pagemodel.h>

#include <QString>
#include <QStringList>

namespace kolva::test {

// Each fault found, one line each ("página 3: ppDBText23 \"105350012345678\" além da caixa ...").
QStringList faltasNasPaginas(const report::Document &doc, const report::ReportDef &layout);

// Fails the running test with the faults found (the first few, and how many in all).
void conferePaginas(const report::Document &doc, const report::ReportDef &layout);

} // namespace kolva::test
