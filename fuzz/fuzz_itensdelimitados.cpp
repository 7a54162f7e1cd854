// The comma-list splitting rule on any text: no crash, and without quotes no item keeps a
// comma or a blank, nor are there more items than breaks allow.

#include "reports/common/itensdelimitados.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList items = kolva::reports::itensDelimitados(text);
    if (text.contains(u'"'))
        return 0;
    qsizetype breaks = 0;
    for (const QChar c : text)
        breaks += (c == u',' || c == u' ' || c.unicode() < 0x20) ? 1 : 0;
    if (items.size() > breaks + 1)
        std::abort();
    for (const QString &item : items) {
        for (const QChar c : item) {
            if (c == u',' || c == u' ' || c.unicode() < 0x20)
                std::abort();
        }
    }
    return 0;
}
