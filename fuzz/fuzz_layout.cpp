// The report layout loader on any bytes: a layout or a LayoutError, never a crash, a hang or
// another exception.

#include "report/layoutloader.h"

#include <cstddef>
#include <cstdint>

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray xml(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        (void)kolva::report::parseLayout(xml, u"fuzz.xml"_s);
    } catch (const kolva::report::LayoutError &e) {
        (void)e.text();
    }
    return 0;
}
