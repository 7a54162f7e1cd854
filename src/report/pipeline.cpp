/*
 * Walks a source of rows with a forward cursor, and implements it over rows held in memory.
 * MemoryPipeline keeps a position and a separate end flag: reaching the end leaves the position on
 * the last row, so value() still reads that row. Field names are matched in lower case.
 */
#include "report/pipeline.h"

namespace kolva::report {

Pipeline::~Pipeline() = default;

void Pipeline::moveTo(int row)
{
    first();
    for (int i = 0; i < row && !eof(); ++i)
        next();
}

MemoryPipeline::MemoryPipeline(const QStringList &fields, std::vector<QVariantList> rows)
{
    setData(fields, std::move(rows));
}

void MemoryPipeline::setData(const QStringList &fields, std::vector<QVariantList> rows)
{
    m_index.clear();
    for (int i = 0; i < fields.size(); ++i)
        m_index.insert(fields.at(i).toLower(), i);
    m_rows = std::move(rows);
    first();
}

// The cursor is left alone: once the end was reached, eof() stays true until first() or moveTo()
// is called.
void MemoryPipeline::append(const QVariantList &row)
{
    m_rows.push_back(row);
}

void MemoryPipeline::first()
{
    m_pos = 0;
    m_eof = m_rows.empty();
}

void MemoryPipeline::next()
{
    if (m_eof)
        return;
    if (m_pos + 1 < int(m_rows.size()))
        ++m_pos;
    else
        m_eof = true;
}

bool MemoryPipeline::eof() const
{
    return m_eof;
}

bool MemoryPipeline::isEmpty() const
{
    return m_rows.empty();
}

QVariant MemoryPipeline::value(const QString &field) const
{
    if (m_rows.empty())
        return {};
    const auto it = m_index.constFind(field.toLower());
    if (it == m_index.constEnd())
        return {};
    const QVariantList &row = m_rows[size_t(m_pos)];
    // A row shorter than the field list yields a null value for its missing columns.
    return *it < row.size() ? row.at(*it) : QVariant();
}

void MemoryPipeline::moveTo(int row)
{
    // Ends where stepping would: with 3 rows, row 5 leaves position 2 and eof() true.
    if (row >= int(m_rows.size())) {
        m_pos = m_rows.empty() ? 0 : int(m_rows.size()) - 1;
        m_eof = true;
        return;
    }
    m_pos = row < 0 ? 0 : row;
    m_eof = m_rows.empty();
}

} // namespace kolva::report
