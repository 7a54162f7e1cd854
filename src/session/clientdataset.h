#pragma once

#include "dialect.h"

#include <QHash>
#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace kolva::session {

class TGlobal_Library;

// Converts one fetched value by the session's type-mapping rules: decimals become double, small
// whole numbers int, other whole numbers qlonglong, dates QDateTime on every engine.
QVariant mapFetchedValue(const QVariant &value, int precision, int scale, const Dialect &dialect);

// A statement with named parameters on a session, as the report forms set it up before each
// opening of its client dataset.
class Query
{
public:
    explicit Query(TGlobal_Library *session = nullptr, const QString &oracleSql = {});

    TGlobal_Library *session() const;
    void setSql(const QString &oracleSql) { m_sql = oracleSql; }
    const QString &sql() const { return m_sql; }

    void setParam(const QString &name, const QVariant &value) { m_params.insert(name, value); }
    QVariant param(const QString &name) const { return m_params.value(name); }
    const QVariantMap &params() const { return m_params; }
    void clearParams() { m_params.clear(); }

    // Runs a statement that returns no rows.
    void execSql();
    // Runs the statement and returns the executed, forward-only query.
    QSqlQuery run();

private:
    TGlobal_Library *m_session;
    QString m_sql;
    QVariantMap m_params;
};

// An in-memory result set: every row is fetched when it opens, field names are matched without
// regard to case, and a cursor walks the rows.
class ClientDataSet
{
public:
    ClientDataSet() = default;
    explicit ClientDataSet(Query *query) : m_query(query) {}

    Query *query() const { return m_query; }

    // Runs the query and fetches all its rows; the cursor stands on the first row.
    void open();
    void close();
    bool active() const { return m_active; }

    int recordCount() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    int fieldCount() const { return int(m_fieldNames.size()); }
    QString fieldName(int index) const { return m_fieldNames.value(index); }
    int fieldIndex(const QString &name) const;

    void first() { m_cursor = 0; }
    void next() { if (m_cursor < m_rows.size()) ++m_cursor; }
    bool eof() const { return m_cursor >= m_rows.size(); }
    int recNo() const { return int(m_cursor); }
    void setRecNo(int row) { m_cursor = qBound(qsizetype(0), qsizetype(row), m_rows.size()); }

    // The value of a field on the current row (invalid when the field is unknown or at eof).
    QVariant fieldByName(const QString &name) const;
    QVariant value(int row, int field) const;

    // Fills the data set from an executed query (used by open()).
    void load(QSqlQuery &query, const Dialect &dialect);
    // Fills the data set with rows [from, to) of another, as if its query had fetched them: how
    // one query for a whole run feeds a data set per group.
    void loadRows(const ClientDataSet &source, int from, int to);

private:
    Query *m_query = nullptr;
    bool m_active = false;
    QStringList m_fieldNames;
    QHash<QString, int> m_index; // upper-case name -> field
    QList<QVariantList> m_rows;
    qsizetype m_cursor = 0;
};

} // namespace kolva::session
