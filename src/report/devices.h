// The devices of the report: one paint routine draws a page of the page model on any
// QPainter; the PDF writer, the printer and the screen images all go through it.
#pragma once

#include "report/pagemodel.h"

#include <QImage>
#include <QString>

class QPainter;
class QPrinter;

namespace kolva::report {

class Report;

// Draws a page with the painter's device at pixelsPerMm; the device's own resolution must be
// pixelsPerMm * 25.4 dots per inch, so that point sizes of fonts and pens come out right.
void paintPage(QPainter &painter, const Document &document, int pageIndex, double pixelsPerMm);

// A page as an image at the given resolution (dots per inch), on a white background.
QImage renderPage(const Document &document, int pageIndex, double dpi);

// Every page of the document to a PDF file (fonts embedded as subsets). On failure returns
// false and, when asked, the reason.
bool writePdf(const Document &document, const QString &fileName, QString *error = nullptr);

// The document on a printer as set up by the caller (or a print dialog): page range and
// copies are the printer's; output to a PDF file when the printer has an output file name.
bool printDocument(const Document &document, QPrinter &printer, QString *error = nullptr);

// Produces the report again for the printer and prints it (handlers run again).
bool printReport(Report &report, QPrinter &printer, QString *error = nullptr);

// Sets the printer's paper and orientation to those of the document.
void setupPrinter(QPrinter &printer, const Document &document);

} // namespace kolva::report
