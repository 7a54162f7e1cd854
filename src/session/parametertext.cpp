#include "parametertext.h"

#include <QStringDecoder>

namespace kolva::session {

ParameterText::ParameterText(const QString &text)
{
    // A line ends at CR LF, a lone CR or a lone LF; a break at the very end adds no line.
    QString line;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            m_lines.append(line);
            line.clear();
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
        } else {
            line.append(c);
        }
    }
    if (!line.isEmpty())
        m_lines.append(line);
}

ParameterText ParameterText::fromLocal8Bit(const QByteArray &text)
{
    QStringDecoder decoder(QStringDecoder::System);
    return ParameterText(decoder.decode(text));
}

QString ParameterText::value(const QString &name) const
{
    for (const QString &line : m_lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        if (QStringView(line).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

} // namespace kolva::session
