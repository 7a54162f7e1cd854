// The devices of the report: one paint routine draws a page of the page model on any
// QPainter; the PDF writer, the printer queues (through a PDF job) and the screen images all
// go through it.
#pragma once

#include "report/layout.h"
#include "report/pagemodel.h"
#include "report/report.h"
#include "report/spooler.h"

#include <QImage>
#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QString>

class QPainter;
class QWidget;

namespace kolva::report {

// Draws a page with the painter's device at pixelsPerMm; the device's own resolution must be
// pixelsPerMm * 25.4 dots per inch, so that point sizes of fonts and pens come out right.
void paintPage(QPainter &painter, const Document &document, int pageIndex, double pixelsPerMm);

// The document's paper, orientation by its sides, no margins: pages are drawn from the sheet's
// corner.
QPageLayout fullPageLayout(const Document &document);

// A page as an image at the given resolution (dots per inch), on a white background.
QImage renderPage(const Document &document, int pageIndex, double dpi);

// How a PDF is written. The bytes depend only on the pages and the document's info: the
// creation date is the production time, the file identifier a digest of the content, so the
// same pages give the same file.
struct PdfOptions {
    bool pdfa = false; // PDF/A-1b: fonts embedded, identification and output intent, no transparency
};

// Every page of the document to a PDF file (fonts embedded as subsets), with the document's
// info as the PDF's metadata (title, subject with the filters, author, creator, production
// time). On failure returns false and, when asked, the reason (Portuguese, with the system's
// own words).
bool writePdf(const Document &document, const QString &fileName, QString *error = nullptr,
              const PdfOptions &options = {});

// The pages (zero-based, in the given order) as the bytes of one PDF document, titled `title`
// (the document's own title when empty); empty when the writer refused.
QByteArray pdfBytes(const Document &document, const QList<int> &pages, const QString &title,
                    const PdfOptions &options = {});

// Every page of the document, in order.
QList<int> allPages(const Document &document);

// A digest of the pages and the info (SHA-256): equal for equal documents.
QByteArray contentDigest(const Document &document);

// ---------------------------------------------------------------------------------------------
// Printing. One routine sends pages where a print dialog pointed the printer; the windows (the
// preview's viewer, the report forms) go through printReport(Report &, QWidget *), the headless
// command through printerQueue() and printToQueue().
//
// Printer queues are reached through the system's spooler (CUPS) with libcups, not through
// QPrinter's own print engine: that engine hands its file to the spooler and drops the answer,
// so a refused or lost job looked printed. Here the pages are written by this engine as one
// PDF document (the same as the PDF file output) and sent as one job (cupsCreateJob,
// cupsStartDocument, cupsFinishDocument); a job is printed only when the spooler took all of
// it, and a job left half sent is cancelled. Copies, collation, paper and two-sided printing
// travel as the job's options; the page ranges are applied here, on the report's own page
// numbers.

// The report's page set-up as a printer's: paper (A4 found by its size), orientation and
// margins in millimetres.
QPageLayout pageLayoutOf(const PageSetup &page);

// The pages (zero-based, in print order) a printer set up by a print dialog asks for out of
// pageCount: its page ranges (every page when there are none).
QList<int> pagesToPrint(const QPrinter &printer, int pageCount);

// The file formats a print to a file can write, by the file's suffix: ".raf" the report
// archive (the whole document, whatever pages or copies were asked), any other PDF.
enum class PrintFileFormat { Pdf, Archive };
PrintFileFormat printFileFormat(const QString &fileName);

// Sends the document where the printer points: its output file name, when it has one, gets the
// chosen pages in the file's format (each copy in turn when collated, each page repeated
// otherwise); otherwise the printer's queue gets them as one spooler job with its copies.
// Throws PrintError. Returns the spooler's job id, 0 for a file.
int printDocument(const Document &document, const QPrinter &printer, const PdfOptions &pdf = {});

// Produces the report again for the printer (its handlers run again) and prints it with
// printDocument. Returns false only when the production was cancelled. Throws PrintError, and
// lets through whatever the production throws.
bool printReport(Report &report, const QPrinter &printer, const PdfOptions &pdf = {});

// Printing from a window: the routine behind every "Imprime". The print dialog comes first
// when the report asks for one (Report::showPrintDialog), opened on the system's default
// printer with the report's paper, orientation and margins; output to a file is the dialog's
// last choice, offering the report's default print file (PDF). With no printer installed the
// dialog opens on output to that file and says so in a note; without a dialog the pages go to
// the default printer, or to that file when there is none. The report is then produced again
// and printed. Returns false when the user cancelled the dialog. Throws PrintError (and what
// the production throws): the caller shows it in the error box. A report with a default
// archive file (Report::setDefaultArchiveFile) offers the report archive beside PDF in the
// file choice, which has a PDF/A box too.
bool printReport(Report &report, QWidget *dialogParent);

// The same for pages already made (an opened archive): the print dialog on the document's
// own paper, then the pages as they are. defaultFile is the file offered for output to a file.
bool printDocument(const Document &document, QWidget *dialogParent, const QString &defaultFile);

// The note of the print dialog when no printer is installed.
QString noPrinterNote();

} // namespace kolva::report
