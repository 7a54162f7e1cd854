// The report archive's loader on arbitrary bytes: a document or an ArchiveError, nothing else,
// and every page of a document it gives is drawn by the engine's painter. Each input is tried
// as a whole file and, so that the fuzzer reaches the records behind the checksum and the
// compression, as the unpacked body of a file with a right header. The corpus holds real
// archives of the sample plant; the run's memory limits stand for the host's.
#include "report/archive.h"
#include "report/painting.h"

#include <QCryptographicHash>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QtEndian>

#include <cstdint>

namespace {

void load(const QByteArray &bytes)
{
    try {
        const auto document = kolva::report::readArchive(bytes);
        // A coarse raster (2 pixels a millimetre) keeps each run short; the painter's work per
        // item is the same at any scale.
        constexpr double pxPerMm = 2;
        QImage page(qMax(1, int(document->pageWidth() * pxPerMm)), qMax(1, int(document->pageHeight() * pxPerMm)),
                    QImage::Format_RGB32);
        for (int p = 0; p < document->pageCount(); ++p) {
            page.fill(Qt::white);
            QPainter painter(&page);
            kolva::report::paintPage(painter, *document, p, pxPerMm);
        }
    } catch (const kolva::report::ArchiveError &) {
    }
}

QByteArray wrapped(const QByteArray &records)
{
    const QByteArray body = qCompress(records, 1);
    QByteArray file("\x89KRAF\r\n\x1a", 8);
    char head[8];
    qToLittleEndian<quint16>(kolva::report::kArchiveVersion, head);
    qToLittleEndian<quint16>(0, head + 2);
    qToLittleEndian<quint32>(quint32(body.size()), head + 4);
    file.append(head, sizeof head);
    file += QCryptographicHash::hash(body, QCryptographicHash::Sha256);
    return file + body;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_archive";
    static char *argv[] = {name, nullptr};
    static QGuiApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    load(input);
    load(wrapped(input));
    return 0;
}
