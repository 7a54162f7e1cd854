// Reads a report layout from its XML resource (format described in FORMAT.md beside this
// file). Every error names the file, the line and the attribute or element at fault.
#pragma once

#include "report/layout.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <stdexcept>

namespace kolva::report {

class LayoutError : public std::runtime_error
{
public:
    LayoutError(const QString &file, int line, const QString &field, const QString &message);

    QString file() const { return m_file; }
    int line() const { return m_line; }
    QString field() const { return m_field; }
    QString message() const { return m_message; }
    // "arquivo:linha: campo: mensagem"
    QString text() const;

private:
    QString m_file;
    int m_line;
    QString m_field;
    QString m_message;
};

// Throws LayoutError.
std::unique_ptr<ReportDef> loadLayout(const QString &fileName);
std::unique_ptr<ReportDef> parseLayout(const QByteArray &xml, const QString &fileName);

// Colours by name ("red", "silver", "clRed", "clBtnFace") or "#RRGGBB"; "none" or an empty
// text gives an invalid colour (nothing drawn). Returns false when the text names no colour.
bool parseColor(const QString &text, QColor *color);

} // namespace kolva::report
