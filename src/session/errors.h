#pragma once

#include <kolva/kolva.h>

#include <QSqlError>
#include <QString>

namespace kolva::session {

// Raises the library's one exception type with a user-visible text and what failed; the
// session's own failures are the database's.
[[noreturn]] void raise(const QString &message, Erro::Tipo tipo = Erro::Tipo::Banco);

// Raises a database error keeping the server's own text.
[[noreturn]] void raiseDatabaseError(const QSqlError &error, const QString &context = {});

} // namespace kolva::session
