// Where finished pages go besides a printer queue: a file in the format its name asks for. The
// print routine of the windows (forms/printdialog.h) and the headless command both end here or
// at the spooler (devices/spooler.h).
#pragma once

#include "report/layout.h"
#include "report/pagemodel.h"
#include "report/pdfwriter.h"

#include <QList>
#include <QPageLayout>
#include <QString>

namespace kolva::report {

// The report's page set-up as a printer's: paper (A4 found by its size), orientation and
// margins in millimetres.
QPageLayout pageLayoutOf(const PageSetup &page);

// The file formats a print to a file can write, by the file's suffix: ".raf" the report
// archive (the whole document, whatever pages or copies were asked), any other PDF.
enum class PrintFileFormat { Pdf, Archive };
PrintFileFormat printFileFormat(const QString &fileName);

// The pages (zero-based, in this order, repeats for copies) to the file in its format under
// `title`. Throws PrintError.
void printToFile(const Document &document, const QString &fileName, const QList<int> &pages,
                 const QString &title, const PdfOptions &pdf = {});

} // namespace kolva::report
