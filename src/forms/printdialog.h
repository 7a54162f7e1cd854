// Printing from a window: the print dialog, then the pages to where it pointed the printer: a
// file (devices/printing.h) or a queue of the system's spooler (devices/spooler.h).
#pragma once

#include "report/pdfwriter.h"

#include <QList>
#include <QPrinter>
#include <QString>

class QWidget;

namespace kolva::report {

class Report;

// The pages (zero-based, in print order) a printer set up by a print dialog asks for out of
// pageCount: its page ranges (every page when there are none).
QList<int> pagesToPrint(const QPrinter &printer, int pageCount);

// Sends the document where the printer points: its output file name, when it has one, gets the
// chosen pages in the file's format (each copy in turn when collated, each page repeated
// otherwise); otherwise the printer's queue gets them as one spooler job with its copies.
// Throws PrintError. Returns the spooler's job id, 0 for a file.
int printDocument(const Document &document, const QPrinter &printer, const PdfOptions &pdf = {});

// Produces the report again for the printer (its handlers run again) and prints it with
// printDocument. Returns false only when the production was cancelled. Throws PrintError, and
// lets through whatever the production throws.
bool printReport(Report &report, const QPrinter &printer, const PdfOptions &pdf = {});

// The routine behind every "Imprime". The print dialog comes first when the report asks for one
// (Report::showPrintDialog), opened on the system's default printer with the report's paper,
// orientation and margins; output to a file is the dialog's last choice, offering the report's
// default print file (PDF). With no printer installed the dialog opens on output to that file
// and says so in a note; without a dialog the pages go to the default printer, or to that file
// when there is none. The report is then produced again and printed. Returns false when the
// user cancelled the dialog. Throws PrintError (and what the production throws): the caller
// shows it in the error box. A report with a default archive file
// (Report::setDefaultArchiveFile) offers the report archive beside PDF in the file choice,
// which has a PDF/A box too.
bool printReport(Report &report, QWidget *dialogParent);

// The same for pages already made (an opened archive): the print dialog on the document's
// own paper, then the pages as they are. defaultFile is the file offered for output to a file.
bool printDocument(const Document &document, QWidget *dialogParent, const QString &defaultFile);

// The note of the print dialog when no printer is installed.
QString noPrinterNote();

} // namespace kolva::report
