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

// What a readable archive may hold (FORMAT.md gives the reasons): anything larger is refused
// before it is allocated or followed, so a hostile file costs a bounded time and memory.
namespace archiveLimit {
inline constexpr qint64 fileBytes = 16ll * 1024 * 1024;   // the whole file
inline constexpr qint64 bodyBytes = 64ll * 1024 * 1024;   // the records unpacked
inline constexpr int infoChars = 65536;                    // report, title, author, a parameter
inline constexpr int parameters = 256;
inline constexpr double pageMm = 1200;                     // page width and height
inline constexpr int styles = 1024;
inline constexpr double fontPoints = 144;
inline constexpr double penPoints = 72;
inline constexpr int familyChars = 256;
inline constexpr int sources = 4096;
inline constexpr int sourceChars = 256;
inline constexpr int images = 256;
inline constexpr int imageSide = 10000;                    // pixels, width or height
inline constexpr qint64 imagePixels = 16ll * 1024 * 1024; // all pictures together
inline constexpr int pages = 2000;
inline constexpr int pageItems = 20000;
inline constexpr int pageImageItems = 16;                  // pictures drawn on a page
inline constexpr qint64 items = 2000000;                   // all pages together
inline constexpr int pageChars = 262144;                   // a page's text, and its items' texts together
inline constexpr qint64 chars = 8ll * 1024 * 1024;         // all pages' texts, and all items' texts, together
inline constexpr int itemChars = 4096;
inline constexpr double coordinateMm = 10000;              // any place or size, either sign
} // namespace archiveLimit

// The document as the archive's bytes; the same document gives the same bytes.
QByteArray archiveBytes(const Document &document);
// Writes the archive to fileName; throws ArchiveError naming the file and the system's reason.
void writeArchive(const Document &document, const QString &fileName);

// A complete document from an archive's bytes; throws ArchiveError saying what is wrong. Every
// index an item holds (style, name, text, picture) is checked, so painting never needs to.
std::shared_ptr<Document> readArchive(const QByteArray &bytes);
// The same from a file, which must be a plain file of at most archiveLimit::fileBytes (a FIFO,
// a device or a folder is refused before it is opened); the error names the file.
std::shared_ptr<Document> loadArchive(const QString &fileName);

} // namespace kolva::report
