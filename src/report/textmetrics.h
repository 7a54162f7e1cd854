// Fonts and text measurement in millimetres, the same on every device: fonts are resolved
// once (Arial to a metric-compatible face when Arial is absent), hinting is off so that the
// screen, the printer and the PDF lay a line out alike, and widths are measured at a high
// reference resolution.
#pragma once

#include "report/layout.h"

#include <QFont>
#include <QStringList>

namespace kolva::report {

// The family a report font name resolves to on this machine ("Arial" -> "Liberation Sans"
// when Arial itself is not installed).
QString resolvedFamily(const QString &family);

QFont makeFont(const FontSpec &fontSpec);

// Height of one text line and the width of a text, in millimetres.
double lineHeightMm(const FontSpec &fontSpec);
double textWidthMm(const FontSpec &fontSpec, QStringView text);

// Breaks a text into lines no wider than width: at every line feed, and otherwise at any
// character (at least one character per line).
QStringList wrapAnywhere(const FontSpec &fontSpec, const QString &text, double widthMm);

} // namespace kolva::report
