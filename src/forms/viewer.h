// The screen device of the report: a page viewer for the preview window. It shows one page
// at a time on a grey background, zoomed to the page width, the whole page or a percentage;
// produces its report with the first page on screen as soon as it exists; pages, searches
// and prints. It takes no keyboard focus: the window around it drives it.
#pragma once

#include "report/pagemodel.h"

#include <QAbstractListModel>
#include <QAbstractScrollArea>
#include <QListView>
#include <QPointer>

#include <memory>
#include <vector>

namespace kolva::report {

class Report;

class Viewer : public QAbstractScrollArea
{
    Q_OBJECT
public:
    enum class ZoomMode { PageWidth, WholePage, Percentage };

    struct Hit {
        int page;   // zero-based
        int item;   // index in the page's items
        int start;  // first matching character of the item's text
        int length;
    };

    explicit Viewer(QWidget *parent = nullptr);
    ~Viewer() override;

    void setReport(Report *report); // not owned
    Report *report() const;

    // Produces the report into the viewer; the first page shows as soon as it is made and
    // events keep being processed while the rest are made. Returns false when cancelled
    // (the pages made so far stay). What the production throws leaves through here, with the
    // viewer emptied.
    bool produce();
    void cancel();
    bool isProducing() const;

    void setDocument(std::shared_ptr<Document> document);
    std::shared_ptr<Document> document() const;

    int pageCount() const;
    int currentPage() const; // 1-based; 0 without pages
    void gotoPage(int page); // clamped to the pages there are
    void firstPage();
    void priorPage();
    void nextPage();
    void lastPage();

    ZoomMode zoomMode() const;
    void setZoomMode(ZoomMode mode);
    // The zoom in effect, in percent of the page's real size on this screen.
    int zoomPercent() const;
    void setZoomPercent(int percent); // switches to ZoomMode::Percentage

    QString statusText() const;

    // Scroll bars: position, range (the whole height or width of what scrolls), step and
    // the visible part; the last position is range - clientHeight. Positions are clamped.
    int verticalPosition() const;
    void setVerticalPosition(int position);
    int verticalRange() const;
    int horizontalPosition() const;
    void setHorizontalPosition(int position);
    int horizontalRange() const;
    int scrollStep() const;
    int clientHeight() const;
    int clientWidth() const;

    // Finds a text in every page (case-insensitive), highlights the hits and shows the
    // first one from the current page on. Returns how many there are.
    int find(const QString &text);
    bool findNext();
    const std::vector<Hit> &hits() const;
    int currentHit() const; // -1 when none
    QString searchText() const;

    // Produces the report again for the printer and prints it, with the print dialog first
    // when the report asks for one (report::printReport). Returns false when cancelled, or
    // while the report is being produced; a failure throws report::PrintError (or what the
    // production throws) for the window to show.
    // Pages shown without a report (an opened archive) are printed as they are, with
    // defaultPrintFile offered for output to a file.
    bool print(QWidget *dialogParent = nullptr);
    void setDefaultPrintFile(const QString &fileName);

    // Page rectangle on the viewport, for tests and the window around the viewer.
    QRect pageRect() const;
    double pixelsPerMm() const;

Q_SIGNALS:
    void pageChanged(int page);
    void statusChanged(const QString &text);
    void pageCountChanged(int count);
    void documentChanged();
    void productionFinished();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void onPageAdded(int index);
    void updateScrollBars();
    void updateStatus();
    void invalidate();

    struct Private;
    std::unique_ptr<Private> d;
};

// Page thumbnails of a viewer's document; clicking one shows that page in the viewer.
class ThumbnailView : public QListView
{
    Q_OBJECT
public:
    explicit ThumbnailView(QWidget *parent = nullptr);
    ~ThumbnailView() override;
    void setViewer(Viewer *viewer);

private:
    // Selects the thumbnail of the viewer's page, as soon as there is one.
    void markCurrentPage();

    class Model;
    Model *m_model;
    QPointer<Viewer> m_viewer;
};

} // namespace kolva::report
