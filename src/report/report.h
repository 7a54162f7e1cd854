// A report ready to run: its layout (loaded from the report's resource), the pipelines it
// reads and the before-print handlers bound by name. Producing it fills pages into a
// Document one page at a time, so that a viewer can show the first page while the rest are
// still being produced.
#pragma once

#include "report/layout.h"
#include "report/pagemodel.h"
#include "report/pipeline.h"

#include <QDateTime>
#include <QHash>
#include <QObject>

#include <functional>
#include <memory>
#include <stdexcept>

namespace kolva::report {

// A report that cannot run as set up (unknown element, handler or pipeline).
class Error : public std::runtime_error
{
public:
    explicit Error(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

class Report : public QObject
{
    Q_OBJECT
public:
    explicit Report(std::unique_ptr<ReportDef> definition, QObject *parent = nullptr);
    ~Report() override;

    // Throws LayoutError.
    static std::unique_ptr<Report> fromFile(const QString &fileName, QObject *parent = nullptr);

    ReportDef &definition() { return *m_def; }
    const ReportDef &definition() const { return *m_def; }

    // Elements, bands and groups by their layout name, for handlers to change.
    // element/band/group throw Error for an unknown name; find* return null.
    Element &element(const QString &name) const;
    Element *findElement(const QString &name) const;
    Band &band(const QString &name) const;
    Band *findBand(const QString &name) const;
    Group &group(const QString &name) const;

    // Pipelines by the names the layout uses; not owned.
    void setPipeline(const QString &name, Pipeline *pipeline);
    Pipeline *pipeline(const QString &name) const;

    using Handler = std::function<void()>;
    void setHandler(const QString &name, Handler handler);
    // Handler names of the layout that no handler is bound to.
    QStringList unboundHandlers() const;

    // The date and time printed as the print date; invalid: the clock at each production.
    void setPrintDateTime(const QDateTime &when) { m_fixedPrintTime = when; }
    QDateTime printDateTime() const { return m_printTime; }

    // Printing from a window (report::printReport): show the print dialog first, and the file
    // offered there for output to a file (PDF).
    void setShowPrintDialog(bool show) { m_showPrintDialog = show; }
    bool showPrintDialog() const { return m_showPrintDialog; }
    void setDefaultPrintFile(const QString &fileName) { m_defaultPrintFile = fileName; }
    QString defaultPrintFile() const { return m_defaultPrintFile; }
    // When set, the print dialog offers the report archive (.raf) beside PDF, with this file.
    void setDefaultArchiveFile(const QString &fileName) { m_defaultArchiveFile = fileName; }
    QString defaultArchiveFile() const { return m_defaultArchiveFile; }
    // The name of the printed document: the spooler's job title, the PDF's title.
    void setDocumentName(const QString &name) { m_documentName = name; }
    QString documentName() const { return m_documentName; }

    // What the documents produced from now on say about themselves; the production time is
    // set by each production.
    void setDocumentInfo(const DocumentInfo &info) { m_info = info; }

    std::shared_ptr<Document> createDocument() const;

    // Called after each finished page with the number of pages so far; returning false
    // cancels the production (the document keeps the pages made so far). An installed
    // kolva::Observador hears of each finished page as well.
    using Progress = std::function<bool(int pages)>;

    // Runs the layout over its pipelines into document, which must be empty. Returns false
    // when cancelled. Whatever a handler or a pipeline throws leaves through here, after the
    // document has been marked complete with the pages made so far. Throws Error when a
    // handler or pipeline named by the layout is missing, or when called while producing.
    bool produce(Document &document, const Progress &progress = {});
    // Convenience: a new document with every page.
    std::shared_ptr<Document> produce();

    bool isProducing() const { return m_producing; }

private:
    friend class Fill;
    void index();

    std::unique_ptr<ReportDef> m_def;
    QHash<QString, Element *> m_elements;
    QHash<QString, Band *> m_bands;
    QHash<QString, Group *> m_groups;
    QHash<QString, Pipeline *> m_pipelines;
    QHash<QString, Handler> m_handlers;
    QDateTime m_fixedPrintTime;
    QDateTime m_printTime;
    bool m_showPrintDialog = true;
    QString m_defaultPrintFile;
    QString m_defaultArchiveFile;
    QString m_documentName;
    DocumentInfo m_info;
    bool m_producing = false;
};

} // namespace kolva::report
