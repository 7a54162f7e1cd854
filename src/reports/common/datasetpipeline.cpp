#include "datasetpipeline.h"

#include <clientdataset.h>

namespace kolva::reports {

DataSetPipeline::DataSetPipeline(session::ClientDataSet *dataSet)
    : m_dataSet(dataSet)
{
}

void DataSetPipeline::first()
{
    if (m_dataSet)
        m_dataSet->first();
}

void DataSetPipeline::next()
{
    if (m_dataSet)
        m_dataSet->next();
}

bool DataSetPipeline::eof() const
{
    return !m_dataSet || m_dataSet->eof();
}

bool DataSetPipeline::isEmpty() const
{
    return !m_dataSet || m_dataSet->isEmpty();
}

QVariant DataSetPipeline::value(const QString &field) const
{
    if (isEmpty())
        return {};
    const int column = m_dataSet->fieldIndex(field);
    if (column < 0)
        return {};
    // At the end the cursor stands past the last row; the engine still reads that row.
    const int row = m_dataSet->eof() ? m_dataSet->recordCount() - 1 : m_dataSet->recNo();
    return m_dataSet->value(row, column);
}

void DataSetPipeline::moveTo(int row)
{
    if (m_dataSet)
        m_dataSet->setRecNo(row);
}

} // namespace kolva::reports
