// Painting the page model: one routine draws a page on any QPainter, so the PDF writer, the
// spooler's jobs and the screen images all show the same page.
#pragma once

#include "report/pagemodel.h"

#include <QImage>
#include <QPageLayout>

class QPainter;

namespace kolva::report {

// Draws a page with the painter's device at pixelsPerMm; the device's own resolution must be
// pixelsPerMm * 25.4 dots per inch, so that point sizes of fonts and pens come out right.
void paintPage(QPainter &painter, const Document &document, int pageIndex, double pixelsPerMm);

// The document's paper, orientation by its sides, no margins: pages are drawn from the sheet's
// corner.
QPageLayout fullPageLayout(const Document &document);

// A page as an image at the given resolution (dots per inch), on a white background.
QImage renderPage(const Document &document, int pageIndex, double dpi);

} // namespace kolva::report
