#pragma once

// Databases for the plant tests: embedded plants in temporary folders and scratch databases
// on the throwaway PostgreSQL server (scripts/pg start), which these tests create themselves
// so that they never disturb the plant other tests read.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

namespace kolva::embedded::teste {

struct PgEnv
{
    QString host;
    int port = 0;
    QString database;
    QString superuser;
    QString appUser;
    QString appPasswordFile;
};

// From the KOLVA_PG_* environment, else from var/pg/env of the source tree; nothing when
// neither names a server that answers.
const PgEnv *pgEnv();

// Name of a server routine on an engine ("sqlite", "postgresql") by the mechanical rule:
// Oracle S.P.F is s.p_f on PostgreSQL and s_p_f on SQLite, S.F is s.f and s_f.
QString routine(const QString &engine, const QString &oracleName);

// The statements of a script whose statements each end with ";" at the end of a line.
QStringList statements(const QString &script);
QString resourceText(const QString &path);

// Drops and creates a PostgreSQL database holding the schema, routines and roles of
// db/postgresql. Returns an empty text or the error.
QString recreatePgDatabase(const QString &name);

// Connections: the superuser on a database; the application user (no role set).
QSqlDatabase pgSuperuser(const QString &connection, const QString &database);
QSqlDatabase pgApp(const QString &connection, const QString &database);

// A session as the library makes it: embedded plant as user "KOLVA"; PostgreSQL as kolva_app
// with SET ROLE kolva_user and kolva.set_nls_parameters(). Fails the test on error.
QSqlDatabase session(const QString &engine, const QString &connection, const QString &where);

// Runs each statement; returns the first error text, or an empty text.
QString execAll(QSqlDatabase &db, const QStringList &sql);

void closeConnection(const QString &connection);

// A plant of a test program's own, so its tests may change it without disturbing what other
// programs read: an embedded plant in a temporary folder, or a scratch database `nome` on the
// throwaway PostgreSQL server, filled by `carrega` with full rights. Made once per process;
// returns the server's name for a connection text.
QString plantaPropria(const QString &engine, const QString &nome,
                      const std::function<void(QSqlDatabase &)> &carrega);
// A connection with full rights on a plant plantaPropria made, for changing it in a test.
QSqlDatabase administradorDaPlanta(const QString &engine, const QString &nome);

} // namespace kolva::embedded::teste
