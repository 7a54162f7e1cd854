// The report archive's loader on arbitrary bytes: a document or an ArchiveError, nothing else.
// Each input is tried as a whole file and, so that the fuzzer reaches the records behind the
// checksum and the compression, as the unpacked body of a file with a right header.
#include "report/archive.h"

#include <QCryptographicHash>
#include <QGuiApplication>
#include <QtEndian>

#include <cstdint>

namespace {

void load(const QByteArray &bytes)
{
    try {
        const auto document = kolva::report::readArchive(bytes);
        for (int p = 0; p < document->pageCount(); ++p)
            for (const auto &item : document->page(p).items)
                (void)document->itemText(p, item);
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
