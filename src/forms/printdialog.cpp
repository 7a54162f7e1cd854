/*
 * Turns the choices held in a QPrinter into output. The overloads taking a dialog parent build a
 * high-resolution printer, let choosePrinter fill it in and stop if the user cancels; then they
 * hand it, with the PDF options, to the overload of the same name that does the work. A report is
 * first produced into a new document, while a finished document goes straight on. Both paths meet
 * in the printDocument that takes a printer, which works out the page list and then writes a file
 * or queues a job.
 */
#include "forms/printdialog.h"

#include "devices/printing.h"
#include "devices/spooler.h"
#include "report/painting.h"
#include "report/report.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPageRanges>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinterInfo>

namespace kolva::report {

namespace {

Sides sidesOf(QPrinter::DuplexMode duplex)
{
    switch (duplex) {
    case QPrinter::DuplexNone: return Sides::OneSided;
    case QPrinter::DuplexLongSide: return Sides::TwoSidedLongEdge;
    case QPrinter::DuplexShortSide: return Sides::TwoSidedShortEdge;
    case QPrinter::DuplexAuto: break;
    }
    return Sides::Auto;
}

} // namespace

// Page ranges count from 1 and the result from 0, hence the subtraction. With 5 pages and the
// ranges 2-3 and 9, the result is 1, 2: page 9 is never tested, so it drops out without an error.
// The list is ascending and free of duplicates.
QList<int> pagesToPrint(const QPrinter &printer, int pageCount)
{
    const QPageRanges ranges = printer.pageRanges();
    QList<int> pages;
    for (int page = 1; page <= pageCount; ++page)
        if (ranges.isEmpty() || ranges.contains(page))
            pages.append(page - 1);
    return pages;
}

int printDocument(const Document &document, const QPrinter &printer, const PdfOptions &pdf)
{
    const QList<int> chosen = pagesToPrint(printer, document.pageCount());
    if (chosen.isEmpty())
        throw PrintError(QStringLiteral("As páginas pedidas não existem no relatório, que tem %1 página(s): nada foi impresso.")
                             .arg(document.pageCount()));
    const int copies = qMax(1, printer.copyCount());

    if (printer.outputFormat() == QPrinter::PdfFormat || !printer.outputFileName().isEmpty()) {
        const QString fileName = printer.outputFileName();
        // A file holds every copy: the chosen pages again for each (collated) or each page so
        // many times.
        QList<int> pages;
        // With pages 0 and 2 chosen and two copies, collated gives 0, 2, 0, 2 and uncollated gives
        // 0, 0, 2, 2.
        if (printer.collateCopies()) {
            for (int c = 0; c < copies; ++c)
                pages += chosen;
        } else {
            for (int page : chosen)
                for (int c = 0; c < copies; ++c)
                    pages.append(page);
        }
        printToFile(document, fileName, pages, printer.docName(), pdf);
        return 0;
    }

    if (printer.printerName().isEmpty())
        throw PrintError(QStringLiteral("Nenhuma impressora foi escolhida: nada foi impresso."));
    JobOptions options;
    options.title = printer.docName();
    // The queue gets the copy count as an option, so chosen is passed once; repeating the pages as
    // the file branch does would multiply the copies.
    options.copies = copies;
    options.collate = printer.collateCopies();
    options.paper = printer.pageLayout().pageSize();
    options.sides = sidesOf(printer.duplex());
    return printToQueue(document, printer.printerName(), options, chosen);
}

bool printReport(Report &report, const QPrinter &printer, const PdfOptions &pdf)
{
    auto document = report.createDocument();
    if (!report.produce(*document))
        return false;
    printDocument(*document, printer, pdf);
    return true;
}

QString noPrinterNote()
{
    return QStringLiteral("Nenhuma impressora está instalada neste computador: o relatório será gravado "
                          "no arquivo indicado abaixo.");
}

namespace {

// What the print dialog starts from.
struct DialogSetup {
    QPageLayout layout;
    QString docName;
    QString pdfFile;     // the file offered for output to a file
    QString archiveFile; // when not empty, the archive is offered beside PDF
    bool showDialog = true;
};

// The print dialog on printer, as printReport(Report &, QWidget *) describes it. Returns false
// when the user cancelled it.
bool choosePrinter(QPrinter &printer, const DialogSetup &setup, QWidget *dialogParent, PdfOptions &pdf)
{
    printer.setDocName(setup.docName);
    const QString file = setup.pdfFile;
    // The printer stays on the system's default printer: output to a file is the user's choice
    // in the dialog, where the default file waits. Only without any printer does it start there.
    const bool noPrinter = QPrinterInfo::availablePrinterNames().isEmpty();
    // With the dialog off and no file there is nowhere to send the pages, so this throws. With the
    // dialog on and no file it still selects PDF output, leaving the user to name the file.
    if (noPrinter) {
        if (file.isEmpty() && !setup.showDialog)
            throw PrintError(QStringLiteral("Nenhuma impressora está instalada neste computador: nada foi impresso."));
        printer.setOutputFormat(QPrinter::PdfFormat);
        if (!file.isEmpty())
            printer.setOutputFileName(file);
    }
    printer.setFullPage(true);
    printer.setPageLayout(setup.layout);
    if (!setup.showDialog)
        return true;

    // exec() runs its own event loop, in which the parent could be destroyed and the dialog with
    // it; the QPointer then turns null, which the code after exec() checks.
    QPointer<QPrintDialog> dialog = new QPrintDialog(&printer, dialogParent);
    dialog->setObjectName(QStringLiteral("DialogoImpressao"));
    // The file offered when the user picks output to a file. Its folder (the user's
    // documents) may not exist yet: it is made when the output goes to the file, as the
    // dialog refuses a file it cannot write.
    auto *fileName = dialog->findChild<QLineEdit *>(QStringLiteral("filename"));
    // These lookups rely on object names and a layout inside Qt's own dialog, not on its public
    // interface. Where the platform's dialog lacks them the pointers are null, and the additions
    // that depend on them are skipped.
    auto *box = qobject_cast<QBoxLayout *>(dialog->layout());
    if (fileName && !file.isEmpty()) {
        fileName->setText(file);
        // Compares with the offered path, so a path the user typed gets no folder made for it. The
        // line edit is the context of the connection below, which therefore ends with it.
        auto makeFolder = [fileName, file] {
            if (fileName->isEnabled() && fileName->text() == file)
                QDir().mkpath(QFileInfo(file).absolutePath());
        };
        if (auto *printers = dialog->findChild<QComboBox *>(QStringLiteral("printers")))
            QObject::connect(printers, &QComboBox::currentIndexChanged, fileName, makeFolder);
        if (noPrinter)
            QDir().mkpath(QFileInfo(file).absolutePath());
    }
    // The file's format (PDF or the report archive, told by the file's suffix) and PDF/A.
    QCheckBox *pdfa = nullptr;
    if (fileName && box) {
        auto *row = new QWidget(dialog);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        if (!setup.archiveFile.isEmpty()) {
            auto *format = new QComboBox(row);
            format->setObjectName(QStringLiteral("FormatoArquivo"));
            format->addItem(QStringLiteral("PDF (*.pdf)"));
            format->addItem(QStringLiteral("Arquivo de relatório (*.raf)"));
            rowLayout->addWidget(new QLabel(QStringLiteral("Formato do arquivo:"), row));
            rowLayout->addWidget(format);
            const QString archive = setup.archiveFile;
            // An offered name is swapped for the other offered name; a name of the user's own
            // keeps its folder and base and changes its suffix. With /tmp/vendas.jan.pdf,
            // completeBaseName gives vendas.jan, so choosing the archive gives
            // /tmp/vendas.jan.raf.
            QObject::connect(format, &QComboBox::currentIndexChanged, fileName, [fileName, file, archive](int index) {
                const QString now = fileName->text();
                const bool toArchive = index == 1;
                if (toArchive && (now == file || now.isEmpty())) {
                    QDir().mkpath(QFileInfo(archive).absolutePath());
                    fileName->setText(archive);
                } else if (!toArchive && now == archive) {
                    fileName->setText(file);
                } else {
                    const QFileInfo info(now);
                    fileName->setText(info.dir().filePath(info.completeBaseName() + (toArchive ? QStringLiteral(".raf")
                                                                                                : QStringLiteral(".pdf"))));
                }
            });
        }
        pdfa = new QCheckBox(QStringLiteral("PDF/A (guarda de longo prazo)"), row);
        pdfa->setObjectName(QStringLiteral("PdfA"));
        rowLayout->addWidget(pdfa);
        rowLayout->addStretch();
        box->insertWidget(box->count() - 1, row);
    }
    if (noPrinter) {
        auto *note = new QLabel(noPrinterNote(), dialog);
        note->setObjectName(QStringLiteral("AvisoSemImpressora"));
        note->setWordWrap(true);
        if (box)
            box->insertWidget(0, note);
    }
    const int result = dialog->exec();
    // Read before the delete, since the check box belongs to the dialog. A cancelled dialog fills
    // pdf too, but the callers then return without using it.
    if (dialog && pdfa)
        pdf.pdfa = pdfa->isChecked();
    delete dialog.data();
    return result == QDialog::Accepted;
}

} // namespace

bool printReport(Report &report, QWidget *dialogParent)
{
    QPrinter printer(QPrinter::HighResolution);
    PdfOptions pdf;
    // False has two sources in this function: a cancelled dialog, when nothing has been produced
    // yet, and a cancelled production in the call at the end.
    if (!choosePrinter(printer,
                       {pageLayoutOf(report.definition().page), report.documentName(), report.defaultPrintFile(),
                        report.defaultArchiveFile(), report.showPrintDialog()},
                       dialogParent, pdf))
        return false;
    return printReport(report, printer, pdf);
}

bool printDocument(const Document &document, QWidget *dialogParent, const QString &defaultFile)
{
    QPrinter printer(QPrinter::HighResolution);
    PdfOptions pdf;
    // The empty archive name keeps the format list out of the dialog, leaving the PDF/A box;
    // showDialog is fixed at true, as there is no report to ask.
    if (!choosePrinter(printer, {fullPageLayout(document), document.info().title, defaultFile, {}, true}, dialogParent,
                       pdf))
        return false;
    printDocument(document, printer, pdf);
    return true;
}

} // namespace kolva::report
