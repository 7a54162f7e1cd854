// Writing the page model as PDF: the pages painted on Qt's PDF writer (fonts embedded as
// subsets), the document's info as the file's metadata.
#pragma once

#include "report/pagemodel.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace kolva::report {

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

// The same for the given pages (zero-based, in this order, repeats allowed) under `title` (the
// document's own title when empty). The file is written aside and moved over the name only
// when whole: a failed write leaves an older file as it was.
bool writePdfFile(const Document &document, const QString &fileName, const QList<int> &pages,
                  const QString &title, QString *error, const PdfOptions &options = {});

// The pages (zero-based, in the given order) as the bytes of one PDF document, titled `title`
// (the document's own title when empty); empty when the writer refused.
QByteArray pdfBytes(const Document &document, const QList<int> &pages, const QString &title,
                    const PdfOptions &options = {});

// Every page of the document, in order.
QList<int> allPages(const Document &document);

// A digest of the pages and the info (SHA-256): equal for equal documents.
QByteArray contentDigest(const Document &document);

} // namespace kolva::report
