/*
 * Turns a report's page set-up into a printer layout, and writes pages to a file as PDF or as an
 * archive. The suffix of the file name alone picks the writer. One writer fails by returning false
 * with a text, the other by throwing ArchiveError; printToFile turns both into PrintError, so
 * callers have one type to catch.
 */
#include "devices/printing.h"

#include "devices/spooler.h"
#include "report/archive.h"

#include <QFileInfo>
#include <QPageSize>

namespace kolva::report {

QPageLayout pageLayoutOf(const PageSetup &page)
{
    const bool landscape = page.width > page.height;
    // The paper is described upright and turned by the orientation: a 297 x 210 mm page gives 210
    // x 297 paper, landscape. A square page counts as portrait.
    const QSizeF portrait(landscape ? page.height : page.width, landscape ? page.width : page.height);
    const QPageSize size(portrait, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
    // The margins as the report lays them out, on the page as it is turned.
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(page.marginLeft, page.marginTop, page.marginRight, page.marginBottom),
                       QPageLayout::Millimeter);
}

PrintFileFormat printFileFormat(const QString &fileName)
{
    return QFileInfo(fileName).suffix().compare(QLatin1String("raf"), Qt::CaseInsensitive) == 0
        ? PrintFileFormat::Archive
        : PrintFileFormat::Pdf;
}

void printToFile(const Document &document, const QString &fileName, const QList<int> &pages,
                 const QString &title, const PdfOptions &pdf)
{
    QString error;
    switch (printFileFormat(fileName)) {
    case PrintFileFormat::Pdf:
        if (!writePdfFile(document, fileName, pages, title, &error, pdf))
            throw PrintError(error);
        break;
    case PrintFileFormat::Archive:
        // The archive keeps the document whole, to be printed from later.
        try {
            writeArchive(document, fileName);
        } catch (const ArchiveError &e) {
            throw PrintError(e.message());
        }
        break;
    }
}

} // namespace kolva::report
