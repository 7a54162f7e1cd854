#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kolva::session {

// The host's connection-parameter text: NAME=VALUE lines. Names match without regard to letter
// case and without trimming; the first matching line wins; the value is everything after the
// line's first "=". An absent name gives an empty value.
class ParameterText
{
public:
    ParameterText() = default;
    explicit ParameterText(const QString &text);

    // Decodes 8-bit text with the locale's encoding, as the host writes it.
    static ParameterText fromLocal8Bit(const QByteArray &text);

    QString value(const QString &name) const;
    const QStringList &lines() const { return m_lines; }

private:
    QStringList m_lines;
};

} // namespace kolva::session
