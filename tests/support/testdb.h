#pragma once

// Real databases for the tests: a small embedded sample plant made once per test process, and the
// throwaway PostgreSQL server that scripts/test starts (described by KOLVA_PG_* variables or by
// var/pg/env in the source tree). Tests take the engine from a "engine" column of their data
// table, in the manner of Qt's own SQL tests, and skip PostgreSQL rows when no server runs.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace kolva::session {
class TGlobal_Library;
class ClientDataSet;
}

namespace kolva::test {

// Adds the "engine" column and one row per engine, prefixed to the row name; use in _data().
QStringList engines();
bool postgresAvailable();

// Folder of the embedded sample plant of this test process (created on first use).
QString sqlitePlantFolder();

// Connection-parameter text that logs in as the application user of the engine.
QString connectionText(const QString &engine, const QString &defaultCompanyLine);
QString serverName(const QString &engine);
QString appUser(const QString &engine);
QString appPassword(const QString &engine);

// A connection with full rights on the engine's plant (PostgreSQL superuser; the embedded plant
// itself), for setting up fixtures. The connection name is unique per call site name.
QSqlDatabase adminConnection(const QString &engine, const QString &name = QStringLiteral("admin"));

// Runs a statement on an admin connection; fails the test through qFatal on error.
void adminExec(QSqlDatabase db, const QString &sql, const QVariantList &values = {});

// A session of the library logged in as the engine's application user; `name` keeps several
// sessions of one test apart. A null `defaultCompanyLine` leaves the company out of the text.
std::unique_ptr<kolva::session::TGlobal_Library> openSession(const QString &engine,
                                                             const QString &defaultCompanyLine,
                                                             const QString &name = QStringLiteral("tst"));

// Rows of a data set as comparable text ("FIELD=value | ..."), the same on every engine: numbers
// in their shortest form, dates as yyyy-MM-dd HH:mm:ss, null as ∅. The cursor is not moved.
QString valueText(const QVariant &value);
QString rowText(const kolva::session::ClientDataSet &data, int row);
QStringList rowsOf(const kolva::session::ClientDataSet &data);

} // namespace kolva::test

// Skips the current data row when its engine is not available.
#define KOLVA_REQUIRE_ENGINE(engine)                                                             \
    do {                                                                                         \
        if ((engine) == QLatin1StringView("postgresql") && !kolva::test::postgresAvailable())    \
            QSKIP("PostgreSQL is not running (start it with scripts/pg start)");                 \
    } while (false)
