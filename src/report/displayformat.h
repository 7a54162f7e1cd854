// Display formats of the report designer in the plant's locale (pt_BR: decimal comma,
// thousands dot, dates day first):
//   dates    "dd/mm/yyyy", "dd/mm/yyyy hh:nn", "dd/mm/yyyy hh:nn:ss" (m after h is minutes)
//   numbers  "#,0.00;-#,0.00", "#,0;-#,0": sections positive;negative;zero, "," groups
//            thousands, "." marks the decimals, "0" a digit always shown, "#" one shown if any
#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QVariant>

namespace kolva::report {

const QLocale &reportLocale();

QString formatDateTime(const QDateTime &value, const QString &format);
QString formatNumber(double value, const QString &format);
// Any field value: null gives an empty text; numbers equal to zero give an empty text when
// blankWhenZero; dates without a format print "dd/mm/yyyy" (with the time when it has one).
QString formatValue(const QVariant &value, const QString &format, bool blankWhenZero);

bool isNumeric(const QVariant &value);

} // namespace kolva::report
