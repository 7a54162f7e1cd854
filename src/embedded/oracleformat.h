#pragma once

#include <QString>

namespace kolva::embedded {

// TO_CHAR(number, model) as the plant's Oracle server writes it, for the number format models
// the reports use: FM (fill mode), 9 and 0 digits, D (decimal separator) and G (group separator),
// with the session's Brazilian separators. A number too wide for the model gives '#' characters,
// one more than the model is long, as Oracle does.
QString oracleNumberToChar(double value, const QString &model, QChar decimal = u',',
                           QChar group = u'.');

} // namespace kolva::embedded
