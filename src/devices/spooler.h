// The system's print spooler: its queues, and one job of finished pages. CUPS on Linux, the
// Windows spooler on Windows; nothing else in the engine knows which.
#pragma once

#include "report/pagemodel.h"
#include "report/report.h"

#include <QList>
#include <QPageSize>
#include <QString>

namespace kolva::report {

// A print that could not be done: a Portuguese text that names what failed, with the system's
// own reason in parentheses when there is one (the spooler's, the file system's).
class PrintError : public Error
{
public:
    using Error::Error;
};

// A printer queue of the spooler, checked before anything is produced for it.
struct PrinterQueue {
    QString name;
    bool paused = false;   // stopped: it takes jobs and holds them until started again
    QString stateMessage;  // the spooler's words about the queue's state, when it has some
};

// The queue `name` of the system's spooler (CUPS_SERVER, or the system's own), or the default
// printer's when name is empty. Throws PrintError when the spooler does not answer, the queue
// does not exist, there is no default printer or the queue refuses jobs.
PrinterQueue printerQueue(const QString &name);

// Which sides of the sheet a job prints on; Auto leaves it to the queue's own setting.
enum class Sides { OneSided, TwoSidedLongEdge, TwoSidedShortEdge, Auto };

// The options of one spooler job.
struct JobOptions {
    QString title;
    int copies = 1;
    bool collate = true;
    QPageSize paper = QPageSize(QPageSize::A4);
    Sides sides = Sides::OneSided;
};

// The pages (zero-based, in order; all when empty) as one PDF job on the queue `queue`.
// Returns the job id once the spooler accepted the whole job; throws PrintError otherwise,
// leaving no job behind.
int printToQueue(const Document &document, const QString &queue, const JobOptions &options,
                 const QList<int> &pages = {});

} // namespace kolva::report
