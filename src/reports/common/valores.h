#pragma once

#include <QDate>
#include <QVariant>

namespace kolva::reports {

// Statement values as both report forms bind them: numbers travel as floating-point values,
// dates as dates, and an empty value as a null of that type (so every engine sees the type).
inline QVariant numero(const QVariant &valor)
{
    if (!valor.isValid() || valor.isNull())
        return QVariant(QMetaType::fromType<double>());
    return valor.toDouble();
}

inline QVariant comoData(const QDate &dia)
{
    return dia.isValid() ? QVariant(dia) : QVariant(QMetaType::fromType<QDate>());
}

inline QVariant comoData(const QVariant &valor)
{
    if (!valor.isValid() || valor.isNull())
        return QVariant(QMetaType::fromType<QDate>());
    return comoData(valor.toDateTime().date());
}

} // namespace kolva::reports
