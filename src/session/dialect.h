#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <memory>

namespace kolva::session {

enum class Engine { Oracle, PostgreSql, Sqlite };

// One SQL statement, written once in the Oracle form that production speaks. The dialect of the
// session renders it for its engine.
struct SqlTemplate
{
    const char *name;
    QString text;
};

// Renders the statements of the library for one database engine. Only a few pieces differ between
// engines: server routine calls, anonymous blocks, the server clock, the session user, the
// comma-joining aggregate, DELETE without FROM, the role step and how dates are bound and written.
class Dialect
{
public:
    explicit Dialect(Engine engine);

    // Engine named by a connection's "SERVER NAME": "sqlite:PATH", "postgresql://...", else Oracle.
    static Engine engineForServerName(const QString &serverName);

    Engine engine() const { return m_engine; }
    QString name() const;

    // The statement as this engine must run it; empty when the engine has nothing to run
    // (the role step on the embedded database).
    QString render(const QString &oracleText) const;
    QString render(const SqlTemplate &statement) const { return render(statement.text); }

    // A date written into SQL text as a literal that every engine reads as that day (midnight).
    QString dateLiteral(QDate date) const;

    // Value as it must be bound: dates travel as text in the stored form on PostgreSQL and SQLite
    // so that no driver shifts them through a time zone.
    QVariant bindValue(const QVariant &value) const;

    // The server routines of the database contract, by their Oracle names.
    static const QStringList &serverRoutines();

private:
    Engine m_engine;
};

} // namespace kolva::session
