// A client dataset as the report engine reads it: the report walks the dataset's own cursor,
// so a handler that closes and reopens the dataset while the report prints is seen at once.
#pragma once

#include <clientdataset.h>
#include <report/pipeline.h>

namespace kolva::reports {

class DataSetPipeline : public report::Pipeline
{
public:
    explicit DataSetPipeline(session::ClientDataSet *data = nullptr) : m_data(data) {}

    void first() override;
    void next() override;
    bool eof() const override;
    bool isEmpty() const override;
    // Past the last row the last row's values; a null value of a known field is a null
    // (valid) variant, an unknown field or a closed or empty dataset an invalid one.
    QVariant value(const QString &field) const override;
    void moveTo(int row) override;

private:
    session::ClientDataSet *m_data;
};

} // namespace kolva::reports
