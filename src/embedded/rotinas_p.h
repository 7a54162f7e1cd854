#pragma once

#include <QByteArray>

struct sqlite3;

namespace kolva::embedded {

// Registers the server routines on one SQLite connection, with their own state (company 0,
// the given user name) that lives as long as the connection. Throws std::runtime_error.
void registerRoutines(sqlite3 *handle, const QByteArray &userName);

} // namespace kolva::embedded
