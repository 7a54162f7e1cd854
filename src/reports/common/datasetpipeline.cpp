/*
 * Gives a report a cursor over a data set that may be absent: without one, moves do nothing and
 * eof() is true, so a loop over the rows ends at once.
 */
#include "datasetpipeline.h"

namespace kolva::reports {

void DataSetPipeline::first()
{
    if (m_data)
        m_data->first();
}

void DataSetPipeline::next()
{
    if (m_data)
        m_data->next();
}

bool DataSetPipeline::eof() const
{
    return !m_data || m_data->eof();
}

bool DataSetPipeline::isEmpty() const
{
    return !m_data || !m_data->active() || m_data->isEmpty();
}

QVariant DataSetPipeline::value(const QString &field) const
{
    if (isEmpty())
        return {};
    const int index = m_data->fieldIndex(field);
    if (index < 0)
        return {};
    // Past the end the last row still answers: with 5 records, row 4.
    const int row = m_data->eof() ? m_data->recordCount() - 1 : m_data->recNo();
    const QVariant v = m_data->value(row, index);
    // The dataset keeps a database null as an empty variant.
    return v.isValid() ? v : QVariant::fromValue(nullptr);
}

void DataSetPipeline::moveTo(int row)
{
    if (m_data)
        m_data->setRecNo(row);
}

} // namespace kolva::reports
