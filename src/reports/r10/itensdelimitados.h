// The pH disqualification codes of a half carcass come as one delimited text; the summary of
// disqualification reasons counts them item by item, read the way the plant's programs read a
// comma-delimited list.
#pragma once

#include <QString>
#include <QStringList>

namespace kolva::reports::r10 {

// A comma or a run of blanks (a space or any control character) ends an item; blanks next to a
// comma make one break with it, blanks at the start and at the end are skipped. Two commas in a
// row give an empty item, and so does a comma that is the text's last character. An item that
// starts with a double quote runs to the closing quote (or to the end), keeps commas and blanks,
// and loses its quotes; a doubled quote inside stands for one.
QStringList itensDelimitados(const QString &texto);

} // namespace kolva::reports::r10
