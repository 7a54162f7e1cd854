// A client dataset as the report engine reads it: the pipeline of a report or subreport over
// one of the form's in-memory result sets.
#pragma once

#include <report/pipeline.h>

namespace kolva::session {
class ClientDataSet;
}

namespace kolva::reports {

// Reads through to the dataset, so the form's handlers may close and reopen it while the report
// runs and the next pass of the pipeline sees the new rows. Past the last row the values stay
// those of the last row (a group footer shows its group's last row); a closed dataset reads as
// empty. The dataset is not owned.
class DataSetPipeline : public report::Pipeline
{
public:
    explicit DataSetPipeline(session::ClientDataSet *dataSet = nullptr);

    void setDataSet(session::ClientDataSet *dataSet) { m_dataSet = dataSet; }
    session::ClientDataSet *dataSet() const { return m_dataSet; }

    void first() override;
    void next() override;
    bool eof() const override;
    bool isEmpty() const override;
    QVariant value(const QString &field) const override;
    void moveTo(int row) override;

private:
    session::ClientDataSet *m_dataSet;
};

} // namespace kolva::reports
