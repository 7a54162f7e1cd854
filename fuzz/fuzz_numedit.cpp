// TNumEdit's text-to-number rule on any text: no crash, never NaN, and a leading "-" only
// changes the sign.

#include "forms/numedit.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const double value = kolva::forms::TNumEdit::parse(text);
    if (std::isnan(value))
        std::abort();
    if (!text.startsWith(u'-') && kolva::forms::TNumEdit::parse(u"-"_s + text) != -value)
        std::abort();
    (void)kolva::forms::TNumEdit::parse(text, text.left(3));
    return 0;
}
