// The rows a report reads. A pipeline is a cursor over a dataset: first/next/eof and the
// current row's values by case-insensitive field name. Handlers may close and reopen the
// dataset behind a pipeline while the report runs; the fill therefore asks the pipeline again
// every time a (sub)report starts, and puts the cursor back where it was when a handler of a
// band printed at a page break may have moved it.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace kolva::report {

class Pipeline
{
public:
    virtual ~Pipeline();

    virtual void first() = 0;
    // After the last row, eof() becomes true and the values stay those of the last row.
    virtual void next() = 0;
    virtual bool eof() const = 0;
    virtual bool isEmpty() const = 0;
    // Value of a field of the current row; an invalid QVariant for an unknown field or an
    // empty dataset, a null one for a null value.
    virtual QVariant value(const QString &field) const = 0;

    // Moves to the row with this zero-based index. The default walks from the first row;
    // datasets that can seek should say so.
    virtual void moveTo(int row);
};

// Rows held in memory; for tests, benchmarks and small fixed lists.
class MemoryPipeline : public Pipeline
{
public:
    MemoryPipeline() = default;
    MemoryPipeline(const QStringList &fields, std::vector<QVariantList> rows);

    void setData(const QStringList &fields, std::vector<QVariantList> rows);
    void append(const QVariantList &row);
    int rowCount() const { return int(m_rows.size()); }
    int position() const { return m_pos; }

    void first() override;
    void next() override;
    bool eof() const override;
    bool isEmpty() const override;
    QVariant value(const QString &field) const override;
    void moveTo(int row) override;

private:
    QHash<QString, int> m_index; // lower-case field name -> column
    std::vector<QVariantList> m_rows;
    int m_pos = 0;
    bool m_eof = true;
};

} // namespace kolva::report
