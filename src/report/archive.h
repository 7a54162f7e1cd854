// The report archive: the produced pages kept as a file (.raf), to be opened later in the
// preview, printed or turned into PDF exactly as they were produced. It holds the page model
// itself (pages, items, styles with their fonts by family and style, pictures, element names)
// and the document's info (report, title, parameters, production time).
//
// Layout of a file (integers little-endian):
//   8 bytes   magic 89 "KRAF" 0D 0A 1A
//   u16       format version
//   u16       reserved, 0
//   u32       length of the stored body
//   32 bytes  SHA-256 of the stored body
//   body      zlib-compressed (qCompress) records of the page model: the info, the page
//             size, the styles, the element names, the pictures (PNG), then each page: its
//             text (UTF-8, or UTF-16 when UTF-8 cannot carry it) and its items by columns,
//             each column as differences from the value before, split into byte planes
// Loading checks all of it before it builds a document: a file that is not whole and sound
// gives an ArchiveError in Portuguese, never a part of a document.
#pragma once

#include "report/pagemodel.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <stdexcept>

namespace kolva::report {

// An archive that cannot be written or read; the message is Portuguese.
class ArchiveError : public std::runtime_error
{
public:
    explicit ArchiveError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

inline constexpr quint16 kArchiveVersion = 1;

// The document as the archive's bytes; the same document gives the same bytes.
QByteArray archiveBytes(const Document &document);
// Writes the archive to fileName; throws ArchiveError naming the file and the system's reason.
void writeArchive(const Document &document, const QString &fileName);

// A complete document from an archive's bytes; throws ArchiveError saying what is wrong.
std::shared_ptr<Document> readArchive(const QByteArray &bytes);
// The same from a file; the error names the file.
std::shared_ptr<Document> loadArchive(const QString &fileName);

} // namespace kolva::report
