// The lists a report carries in one text (anomaly codes, conforme-para codes, pH
// disqualification codes) split into items the way the plant's programs read a comma-delimited
// list; the legends and summaries count and look up item by item.
#pragma once

#include <QString>
#include <QStringList>

namespace kolva::reports {

// A comma or a run of blanks (a space or any control character) ends an item; blanks next to a
// comma make one break with it, blanks at the start and at the end are skipped. Two commas in a
// row give an empty item, and so does a comma that is the text's last character. An item that
// starts with a double quote runs to the closing quote (or to the end), keeps commas and blanks,
// and loses its quotes; a doubled quote inside stands for one.
QStringList itensDelimitados(const QString &texto);

} // namespace kolva::reports
