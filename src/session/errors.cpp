/*
 * Both functions end in one throw of kolva::Erro; the database one first composes its text from
 * the error.
 */
#include "errors.h"

using namespace Qt::StringLiterals;

namespace kolva::session {

void raise(const QString &message, Erro::Tipo tipo)
{
    throw kolva::Erro(message.toStdString(), tipo);
}

void raiseDatabaseError(const QSqlError &error, const QString &context)
{
    QString text = error.databaseText().trimmed();
    const QString driver = error.driverText().trimmed();
    // Server text "X" and driver text "Y" give "X (Y)"; a driver text already contained in the
    // server's is not repeated.
    if (text.isEmpty())
        text = driver;
    else if (!driver.isEmpty() && !text.contains(driver))
        text += u" ("_s + driver + u')';
    if (text.isEmpty())
        text = u"Erro de banco de dados."_s;
    if (!context.isEmpty())
        text = context + u": "_s + text;
    raise(text);
}

} // namespace kolva::session
