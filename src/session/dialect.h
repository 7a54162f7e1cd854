#pragma once

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

namespace kolva::session {

enum class Engine { Oracle, PostgreSql, Sqlite };

// One SQL statement, written once in the Oracle form that production speaks. The dialect of the
// session renders it for its engine.
struct SqlTemplate
{
    const char *name;
    QString text;
};

// Everything that differs between the database engines, and nothing else does. Statements are
// written once in the plant's Oracle form and rendered here: server routine calls, anonymous
// blocks, the server clock, the session user, the comma-joining aggregate, NVL and DECODE, DELETE
// without FROM, the role step, batch inserts and how dates are bound and written. Also the
// driver, its connection options, the embedded database's own set-up and how fetched values are
// typed.
class Dialect
{
public:
    explicit Dialect(Engine engine);

    // Engine named by a connection's "SERVER NAME": "sqlite:PATH", "postgresql://...", else Oracle.
    static Engine engineForServerName(const QString &serverName);

    // The server behind a connection opened through ODBC, as the data source says it is:
    // PostgreSQL or Oracle; none for any other driver or server. A data source named like an
    // Oracle connect identifier may lead to a PostgreSQL server, whose statements then follow it.
    static std::optional<Engine> engineBehind(const QSqlDatabase &db);

    Engine engine() const { return m_engine; }
    QString name() const;

    // The statement as this engine must run it; empty when the engine has nothing to run
    // (the role step on the embedded database).
    QString render(const QString &oracleText) const;
    QString render(const SqlTemplate &statement) const { return render(statement.text); }

    // One statement writing every row of `tuplas` (each "( :A_0 , :B_0 )") into the table and
    // columns of `cabeca` ("INSERT INTO T ( A , B )"): INSERT ALL on Oracle, one VALUES list on
    // the others.
    QString insertRows(const QString &cabeca, const QStringList &tuplas) const;

    // The Qt driver for this engine: on Oracle, Qt's own when installed, else ODBC.
    QString driverName() const;
    // Sets the connection's target and options; raises kolva::Erro for an unusable address.
    void configure(QSqlDatabase &db, const QString &serverName, const QString &userName,
                   const QString &password) const;
    // The text of a refused connection, from the driver's own text of it.
    QString connectFailure(const QString &driver, const QString &serverName, const QString &text) const;
    // Runs what an opened connection needs before the session set-up (the embedded database's
    // attached schemas and routines); raises kolva::Erro.
    void prepareConnection(QSqlDatabase &db, const QString &serverName, const QString &userName) const;
    // Whether a report may fetch what it prints per group (chamber) for the whole run in one
    // statement and cut it per group on the client. The plant's Oracle server keeps the one
    // statement per group it is tuned for; elsewhere each statement costs a plan and a pass over
    // the day's rows, which one statement per run pays once.
    bool fetchesWholeRuns() const { return m_engine != Engine::Oracle; }
    // False when the database lives in this process (no server can go away).
    bool hasServer() const { return m_engine != Engine::Sqlite; }

    // The role step as this engine runs it: on Oracle the password travels in the text and must
    // be capital letters and digits (it cannot be bound), else kolva::Erro; the others take the
    // role by membership and need no password.
    QString roleStatement(const QString &password) const;
    bool roleNeedsPassword() const { return m_engine == Engine::Oracle; }

    // A fetched value as this engine's driver gives it, with the embedded database's stored
    // date texts read back as date-times.
    QVariant fetchedValue(const QVariant &value) const;

    // A date written into SQL text as a literal that every engine reads as that day (midnight).
    QString dateLiteral(QDate date) const;

    // Value as it must be bound: dates travel as text in the stored form on PostgreSQL and SQLite
    // so that no driver shifts them through a time zone.
    QVariant bindValue(const QVariant &value) const;

    // The server routines of the database contract, by their Oracle names.
    static const QStringList &serverRoutines();

private:
    // render() without its memory of texts already rendered.
    QString translate(const QString &oracleText) const;

    Engine m_engine;
};

} // namespace kolva::session
