// The lists the summary carries in one text (anomaly codes, conforme-para codes) split into
// items the way the plant's programs read a delimited text.
#pragma once

#include <QString>
#include <QStringList>

namespace kolva::reports::r08 {

// Comma-delimited, not strict: blanks (a space or any control character) around items are
// skipped and also end an item, so "12,15", "12, 15" and "12 15" all give 12 and 15. A comma
// after another comma with only blanks between gives an empty item, and so does a comma that
// is the text's last character. An item that starts with a double quote runs to the closing
// quote (or to the end), may hold commas and blanks, and loses its quotes; a doubled quote
// inside stands for one.
QStringList itensDelimitados(const QString &texto);

} // namespace kolva::reports::r08
