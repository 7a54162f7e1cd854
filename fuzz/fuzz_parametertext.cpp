// Connection parameter text as read from a file in the locale's encoding: any bytes must give
// lines and values without a crash, and reading a value never invents one that no line holds.

#include "session/parametertext.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const kolva::session::ParameterText text = kolva::session::ParameterText::fromLocal8Bit(bytes);
    const QString joined = text.lines().join(u"\n"_s);
    for (const QString &name : {u"SERVER NAME"_s, u"USER NAME"_s, u"PASSWORD"_s, u"DEFAULT COMPANY"_s}) {
        const QString value = text.value(name);
        if (!value.isEmpty() && !joined.contains(value))
            std::abort();
    }
    // The same text read again from its lines reads the same.
    const kolva::session::ParameterText again(joined);
    for (const QString &name : {u"SERVER NAME"_s, u"PASSWORD"_s})
        if (again.value(name) != text.value(name))
            std::abort();
    return 0;
}
