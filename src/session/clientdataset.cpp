/*
 * Runs SQL through a session and keeps the whole result in memory as rows of variants. A Query
 * pairs the statement with its parameters; ClientDataSet::open runs it and load copies each row,
 * passing every value through mapFetchedValue so that callers see uniform types. Readers then work
 * on the copied rows, by cursor or by row number, without touching the database again. loadRows
 * fills a dataset from a slice of another one, with no query.
 */
#include "clientdataset.h"

#include "errors.h"
#include "globallibrary.h"

#include <QSqlField>
#include <QSqlRecord>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace kolva::session {

QVariant mapFetchedValue(const QVariant &value, int precision, int scale, const Dialect &dialect)
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    switch (value.typeId()) {
    case QMetaType::Double: {
        const double v = value.toDouble();
        if (scale > 0)
            return v;
        const bool whole = std::isfinite(v) && std::trunc(v) == v;
        if (!whole)
            return v;
        // Up to 8 digits fit an int: 42.0 from a column of precision 8 becomes int 42, from one of
        // precision 10 a 64-bit 42.
        if (scale == 0 && precision > 0 && precision <= 8)
            return int(v);
        // Below this bound a double holds every whole number exactly, so the conversion loses
        // nothing.
        if (std::fabs(v) < 9.0e15)
            return qlonglong(v);
        return v;
    }
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        const qlonglong v = value.toLongLong();
        if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
            return int(v);
        return v;
    }
    case QMetaType::QDate:
        return QDateTime(value.toDate(), QTime(0, 0));
    case QMetaType::QString:
        return dialect.fetchedValue(value);
    default:
        return value;
    }
}

Query::Query(TGlobal_Library *session, const QString &oracleSql)
    : m_session(session)
    , m_sql(oracleSql)
{
}

TGlobal_Library *Query::session() const
{
    // Looked up on each call, so a Query built without a session follows the current global one.
    return m_session ? m_session : Global_Library;
}

void Query::execSql()
{
    run();
}

QSqlQuery Query::run()
{
    TGlobal_Library *s = session();
    if (!s)
        raise(u"Não há sessão de banco de dados."_s);
    return s->execute(m_sql, m_params);
}

void ClientDataSet::open()
{
    if (!m_query)
        raise(u"O conjunto de dados não tem consulta."_s);
    close();
    QSqlQuery query = m_query->run();
    load(query, m_query->session()->dialect());
}

void ClientDataSet::close()
{
    m_active = false;
    m_fieldNames.clear();
    m_index.clear();
    m_rows.clear();
    m_cursor = 0;
}

void ClientDataSet::load(QSqlQuery &query, const Dialect &dialect)
{
    close();
    const QSqlRecord record = query.record();
    const int columns = record.count();
    QList<int> precision(columns);
    QList<int> scale(columns);
    for (int c = 0; c < columns; ++c) {
        const QSqlField field = record.field(c);
        m_fieldNames.append(field.name());
        // Upper-case keys make lookups case-insensitive; of two columns with the same name, the
        // later one is found.
        m_index.insert(field.name().toUpper(), c);
        // Qt's field length carries the total digits, and its precision the decimals.
        precision[c] = field.length();
        scale[c] = field.precision();
    }
    while (query.next()) {
        QVariantList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row.append(mapFetchedValue(query.value(c), precision[c], scale[c], dialect));
        m_rows.append(std::move(row));
    }
    // next() returns false both at the end and on a failure, so only this check tells a complete
    // result from a broken one.
    if (query.lastError().isValid())
        raiseDatabaseError(query.lastError());
    m_active = true;
    m_cursor = 0;
}

void ClientDataSet::loadRows(const ClientDataSet &source, int from, int to)
{
    // This clears the rows first, so the source must be a different dataset.
    close();
    m_fieldNames = source.m_fieldNames;
    m_index = source.m_index;
    from = qBound(0, from, source.recordCount());
    // The range excludes `to`: with 10 source rows, 8 to 15 gives rows 8 and 9, and 0 to 0 an
    // open, empty dataset.
    to = qBound(from, to, source.recordCount());
    m_rows = source.m_rows.mid(from, to - from);
    m_active = true;
    m_cursor = 0;
}

int ClientDataSet::fieldIndex(const QString &name) const
{
    return m_index.value(name.toUpper(), -1);
}

QVariant ClientDataSet::fieldByName(const QString &name) const
{
    const int field = fieldIndex(name);
    // An unknown name reads like a null, with no error.
    if (field < 0 || eof())
        return QVariant();
    return m_rows.at(m_cursor).at(field);
}

QVariant ClientDataSet::value(int row, int field) const
{
    if (row < 0 || row >= m_rows.size() || field < 0 || field >= m_fieldNames.size())
        return QVariant();
    return m_rows.at(row).at(field);
}

} // namespace kolva::session
