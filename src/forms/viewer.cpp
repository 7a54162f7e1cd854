/*
 * Shows a report document one page at a time, painting a cached image of the current page with
 * translucent search marks over it, and keeps a strip of thumbnails in step. Production fills a
 * new document page by page and handles events in between, so paging, searching and zooming can
 * run while the document still grows. Page, size, zoom and document changes drop the cached image;
 * scrolling repaints from it. The thumbnail list follows the viewer through documentChanged and
 * pageChanged and answers a click with gotoPage. Stored page indexes are zero-based, while the
 * navigation calls and pageChanged count from 1.
 */
#include "forms/viewer.h"

#include "forms/printdialog.h"
#include "report/painting.h"
#include "report/report.h"
#include "report/textmetrics.h"

#include <QCoreApplication>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>

#include <cmath>
#include <functional>

namespace kolva::report {

namespace {
constexpr int Margin = 30; // free space around the page, in pixels
constexpr int Step = 16;
} // namespace

// The page, the hits and the cached image all refer to the current document, so setDocument resets
// them together. The percentage takes effect only in Percentage mode; the other two modes work the
// scale out from the viewport.
struct Viewer::Private {
    Report *report = nullptr;
    std::shared_ptr<Document> document;
    QString printFile;
    QMetaObject::Connection pageAdded;
    int page = 0; // zero-based
    ZoomMode mode = ZoomMode::PageWidth;
    int percent = 100;
    bool producing = false;
    bool cancel = false;
    int produced = 0;
    QImage cache;
    // The cached image is good only while page, scale and completeness all equal the values it was
    // rendered with; -1 matches no page and so forces a new rendering.
    int cachePage = -1;
    double cacheScale = 0;
    bool cacheComplete = false;
    QString status;
    QString search;
    std::vector<Hit> hits;
    int hit = -1;
};

Viewer::Viewer(QWidget *parent)
    : QAbstractScrollArea(parent)
    , d(std::make_unique<Private>())
{
    setFocusPolicy(Qt::NoFocus);
    viewport()->setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    verticalScrollBar()->setSingleStep(Step);
    horizontalScrollBar()->setSingleStep(Step);
    verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
    horizontalScrollBar()->setFocusPolicy(Qt::NoFocus);
}

Viewer::~Viewer()
{
    d->cancel = true;
}

void Viewer::setReport(Report *report)
{
    d->report = report;
}

Report *Viewer::report() const
{
    return d->report;
}

void Viewer::setDocument(std::shared_ptr<Document> document)
{
    // Others may still hold the old document and add pages to it; without this its pageAdded would
    // go on changing this viewer's page and count.
    if (d->pageAdded)
        disconnect(d->pageAdded);
    d->document = std::move(document);
    d->page = 0;
    // Hits are indexes into the old document's pages and items, so they must not outlive it.
    d->hits.clear();
    d->hit = -1;
    d->search.clear();
    if (d->document)
        d->pageAdded = connect(d->document.get(), &Document::pageAdded, this, &Viewer::onPageAdded);
    invalidate();
    updateScrollBars();
    // The state is already consistent when the signals go out. documentChanged comes before
    // pageChanged, so the thumbnails have switched to the new document before they are asked to
    // mark a page in it.
    Q_EMIT documentChanged();
    Q_EMIT pageCountChanged(pageCount());
    updateStatus();
    if (pageCount() > 0)
        Q_EMIT pageChanged(1);
}

std::shared_ptr<Document> Viewer::document() const
{
    return d->document;
}

bool Viewer::produce()
{
    // Events are handled during production, so a second call can arrive while the first is still
    // on the stack; it is turned away here.
    if (!d->report || d->producing)
        return false;
    // The local shared pointer keeps the document alive until production returns, even if a
    // handler gives the viewer another one meanwhile.
    auto document = d->report->createDocument();
    setDocument(document);
    d->producing = true;
    d->cancel = false;
    updateStatus();
    // A handler run between pages may delete the viewer. The guarded pointer turns null then,
    // which stops production and keeps the code after it from touching members.
    QPointer<Viewer> self(this);
    bool done = false;
    try {
        done = d->report->produce(*document, [self](int) {
            if (!self)
                return false;
            // Between pages the window answers (paging, cancelling, repainting), so the
            // first page is on screen as soon as it exists.
            QCoreApplication::processEvents();
            return self && !self->d->cancel;
        });
    } catch (...) {
        if (self) {
            // Cleared before setDocument, because updateStatus would otherwise announce page 1 as
            // being produced for a viewer that has just been emptied.
            d->producing = false;
            setDocument(nullptr);
        }
        throw;
    }
    if (!self)
        return false;
    d->producing = false;
    invalidate();
    updateStatus();
    viewport()->update();
    Q_EMIT productionFinished();
    return done;
}

void Viewer::cancel()
{
    d->cancel = true;
}

bool Viewer::isProducing() const
{
    return d->producing;
}

void Viewer::onPageAdded(int index)
{
    Q_EMIT pageCountChanged(index + 1);
    // Only the first page moves the view; later pages change the count and the status and leave
    // the user on the page being read.
    if (index == 0) {
        d->page = 0;
        invalidate();
        updateScrollBars();
        Q_EMIT pageChanged(1);
    }
    updateStatus();
}

int Viewer::pageCount() const
{
    return d->document ? d->document->pageCount() : 0;
}

int Viewer::currentPage() const
{
    return pageCount() > 0 ? d->page + 1 : 0;
}

// Takes a 1-based page and clamps it, which lets priorPage and nextPage step past the ends: from
// page 1, priorPage asks for 0, gets 1 again and returns without a signal.
void Viewer::gotoPage(int page)
{
    const int count = pageCount();
    if (count == 0)
        return;
    const int index = qBound(1, page, count) - 1;
    if (index == d->page)
        return;
    d->page = index;
    invalidate();
    updateStatus();
    Q_EMIT pageChanged(index + 1);
}

void Viewer::firstPage()
{
    gotoPage(1);
}

void Viewer::priorPage()
{
    gotoPage(currentPage() - 1);
}

void Viewer::nextPage()
{
    gotoPage(currentPage() + 1);
}

void Viewer::lastPage()
{
    gotoPage(pageCount());
}

Viewer::ZoomMode Viewer::zoomMode() const
{
    return d->mode;
}

void Viewer::setZoomMode(ZoomMode mode)
{
    d->mode = mode;
    invalidate();
    updateScrollBars();
}

// The single scale behind layout, painting and hit positions. With a viewport 900 pixels wide and
// a 210 mm page, PageWidth gives (900 - 60) / 210 = 4 pixels per mm; at 96 dpi zoomPercent reports
// that as 106. The lower limits keep the scale positive when the viewport is smaller than the
// margins. Without a document, a 210 by 297 mm page is assumed.
double Viewer::pixelsPerMm() const
{
    const double pw = d->document ? d->document->pageWidth() : 210;
    const double ph = d->document ? d->document->pageHeight() : 297;
    const double vw = qMax(1, viewport()->width() - 2 * Margin);
    const double vh = qMax(1, viewport()->height() - 2 * Margin);
    switch (d->mode) {
    case ZoomMode::PageWidth: return qMax(0.05, vw / pw);
    case ZoomMode::WholePage: return qMax(0.05, qMin(vw / pw, vh / ph));
    case ZoomMode::Percentage: break;
    }
    return logicalDpiX() / 25.4 * d->percent / 100.0;
}

int Viewer::zoomPercent() const
{
    return qRound(pixelsPerMm() * 25.4 / logicalDpiX() * 100.0);
}

void Viewer::setZoomPercent(int percent)
{
    d->percent = qBound(5, percent, 1000);
    setZoomMode(ZoomMode::Percentage);
}

QRect Viewer::pageRect() const
{
    const double s = pixelsPerMm();
    const double pw = d->document ? d->document->pageWidth() : 210;
    const double ph = d->document ? d->document->pageHeight() : 297;
    const int w = qRound(pw * s), h = qRound(ph * s);
    int x = Margin - horizontalScrollBar()->value();
    // A page that fits with its margins is centred and ignores the scroll bar; a wider one starts
    // at the margin, shifted by the scroll position.
    if (w + 2 * Margin < viewport()->width())
        x = (viewport()->width() - w) / 2;
    return QRect(x, Margin - verticalScrollBar()->value(), w, h);
}

// Must follow each change of scale or viewport size, since the ranges come from pageRect. At 4
// pixels per mm a 297 mm page is 1188 pixels high, 1248 with margins; in a 600-pixel viewport the
// vertical range is 0 to 648.
void Viewer::updateScrollBars()
{
    const QRect page = pageRect();
    const int contentW = page.width() + 2 * Margin;
    const int contentH = page.height() + 2 * Margin;
    horizontalScrollBar()->setRange(0, qMax(0, contentW - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setRange(0, qMax(0, contentH - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
}

void Viewer::invalidate()
{
    d->cachePage = -1;
    viewport()->update();
}

void Viewer::updateStatus()
{
    QString text;
    // The page being made is the one after those already there: with 3 pages done the text names
    // page 4.
    if (d->producing)
        text = QStringLiteral("Gerando página %1...").arg(pageCount() + 1);
    else if (pageCount() > 0)
        text = Document::pageNofM(currentPage(), pageCount());
    if (text != d->status) {
        d->status = text;
        Q_EMIT statusChanged(text);
    }
}

QString Viewer::statusText() const
{
    return d->status;
}

int Viewer::verticalPosition() const
{
    return verticalScrollBar()->value();
}

void Viewer::setVerticalPosition(int position)
{
    verticalScrollBar()->setValue(qBound(0, position, verticalScrollBar()->maximum()));
}

// The scroll bar's maximum leaves out the visible part, so adding it back gives the whole height:
// 648 + 600 = 1248. When nothing scrolls this is the viewport height.
int Viewer::verticalRange() const
{
    return verticalScrollBar()->maximum() + viewport()->height();
}

int Viewer::horizontalPosition() const
{
    return horizontalScrollBar()->value();
}

void Viewer::setHorizontalPosition(int position)
{
    horizontalScrollBar()->setValue(qBound(0, position, horizontalScrollBar()->maximum()));
}

int Viewer::horizontalRange() const
{
    return horizontalScrollBar()->maximum() + viewport()->width();
}

int Viewer::scrollStep() const
{
    return verticalScrollBar()->singleStep();
}

int Viewer::clientHeight() const
{
    return viewport()->height();
}

int Viewer::clientWidth() const
{
    return viewport()->width();
}

void Viewer::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The page-width and whole-page scales depend on the viewport, so a new size means a new scale
    // and new scroll ranges.
    invalidate();
    updateScrollBars();
}

// Repaints the whole viewport instead of shifting its pixels; pageRect reads the new scroll
// position, and the cached page image stays valid.
void Viewer::scrollContentsBy(int, int)
{
    viewport()->update();
}

void Viewer::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().color(QPalette::Dark));
    if (!d->document || pageCount() == 0)
        return;
    const QRect page = pageRect();
    const double s = pixelsPerMm();
    const bool complete = d->document->isComplete();
    // Completeness is part of the key, so a page painted during production is rendered again once
    // the document is complete. Pixels per mm times 25.4 gives the pixels per inch that the
    // rendering takes.
    if (d->cachePage != d->page || d->cacheScale != s || d->cacheComplete != complete) {
        d->cache = renderPage(*d->document, d->page, s * 25.4);
        d->cachePage = d->page;
        d->cacheScale = s;
        d->cacheComplete = complete;
    }
    painter.fillRect(page.translated(3, 3), palette().color(QPalette::Shadow));
    painter.drawImage(page.topLeft(), d->cache);

    // Search hits on this page.
    const Page &model = d->document->page(d->page);
    for (size_t i = 0; i < d->hits.size(); ++i) {
        const Hit &hit = d->hits[i];
        if (hit.page != d->page)
            continue;
        const PageItem &item = model.items[size_t(hit.item)];
        const Style &style = d->document->style(item.style);
        const QString text = d->document->itemText(hit.page, item);
        // The hit is placed by measuring text: the whole text gives the aligned start, the part
        // before the match gives the offset. A 20 mm text in a 50 mm item starts 30 mm in when
        // right-aligned and 15 mm in when centred.
        const double full = textWidthMm(style.font, text);
        const double before = textWidthMm(style.font, QStringView(text).left(hit.start));
        const double width = textWidthMm(style.font, QStringView(text).mid(hit.start, hit.length));
        double x = item.x;
        if (style.align == HAlign::Right)
            x = item.x + item.w - full;
        else if (style.align == HAlign::Center)
            x = item.x + (item.w - full) / 2;
        const QRectF r((x + before) * s + page.left(), item.y * s + page.top(), width * s,
                       lineHeightMm(style.font) * s);
        // The marks are drawn over the cached image, not into it, so moving to another hit needs
        // no new rendering.
        painter.fillRect(r, int(i) == d->hit ? QColor(255, 140, 0, 110) : QColor(255, 230, 0, 110));
    }
}

int Viewer::find(const QString &text)
{
    d->hits.clear();
    d->hit = -1;
    d->search = text;
    // An empty text has to stop here: it would match everywhere with length 0, and the search loop
    // below would never advance.
    if (!d->document || text.isEmpty()) {
        viewport()->update();
        return 0;
    }
    // Covers the pages that exist now; pages added later are not searched until find is called
    // again.
    for (int p = 0; p < pageCount(); ++p) {
        const Page &page = d->document->page(p);
        for (size_t i = 0; i < page.items.size(); ++i) {
            const PageItem &item = page.items[i];
            if (item.kind != ItemKind::Text)
                continue;
            const QString itemText = d->document->itemText(p, item);
            int from = 0;
            while ((from = int(itemText.indexOf(text, from, Qt::CaseInsensitive))) >= 0) {
                d->hits.push_back({p, int(i), from, int(text.size())});
                // Continuing after the match makes hits non-overlapping: "aa" in "aaaa" is found
                // at 0 and 2, not at 1.
                from += int(text.size());
            }
        }
    }
    if (!d->hits.empty()) {
        // The first hit from the current page on.
        d->hit = 0;
        for (size_t i = 0; i < d->hits.size(); ++i)
            if (d->hits[i].page >= d->page) {
                d->hit = int(i);
                break;
            }
        const Hit &hit = d->hits[size_t(d->hit)];
        gotoPage(hit.page + 1);
        const PageItem &item = d->document->page(hit.page).items[size_t(hit.item)];
        // Scrolls only when the hit lies outside the visible part, and then puts it a third of the
        // way down. At 4 pixels per mm an item at 200 mm has y = 830; with 600 visible pixels from
        // position 0 that is beyond 580, so the view moves to 630.
        const int y = qRound(item.y * pixelsPerMm()) + Margin;
        if (y < verticalPosition() || y > verticalPosition() + clientHeight() - 20)
            setVerticalPosition(y - clientHeight() / 3);
    }
    viewport()->update();
    return int(d->hits.size());
}

bool Viewer::findNext()
{
    if (d->hits.empty())
        return false;
    // Wraps around: after the last of 3 hits, (2 + 1) % 3 returns to hit 0.
    d->hit = (d->hit + 1) % int(d->hits.size());
    const Hit &hit = d->hits[size_t(d->hit)];
    gotoPage(hit.page + 1);
    const PageItem &item = d->document->page(hit.page).items[size_t(hit.item)];
    const int y = qRound(item.y * pixelsPerMm()) + Margin;
    if (y < verticalPosition() || y > verticalPosition() + clientHeight() - 20)
        setVerticalPosition(y - clientHeight() / 3);
    viewport()->update();
    return true;
}

const std::vector<Viewer::Hit> &Viewer::hits() const
{
    return d->hits;
}

int Viewer::currentHit() const
{
    return d->hit;
}

QString Viewer::searchText() const
{
    return d->search;
}

bool Viewer::print(QWidget *dialogParent)
{
    if (d->producing)
        return false;
    // Without a report the shown pages themselves are printed, and with neither report nor
    // document the result is false. The default print file is passed on only in this case.
    if (!d->report)
        return d->document && printDocument(*d->document, dialogParent ? dialogParent : this, d->printFile);
    return printReport(*d->report, dialogParent ? dialogParent : this);
}

void Viewer::setDefaultPrintFile(const QString &fileName)
{
    d->printFile = fileName;
}

// ---------------------------------------------------------------------------------------

class ThumbnailView::Model : public QAbstractListModel
{
public:
    explicit Model(QObject *parent) : QAbstractListModel(parent) {}

    void setDocument(std::shared_ptr<Document> document)
    {
        beginResetModel();
        if (m_connection)
            disconnect(m_connection);
        m_document = std::move(document);
        m_icons.clear();
        m_rows = m_document ? m_document->pageCount() : 0;
        if (m_document) {
            m_connection = connect(m_document.get(), &Document::pageAdded, this, [this](int index) {
                // rowCount answers from m_rows, not from the document, because Qt requires the
                // count to change between beginInsertRows and endInsertRows, and the document may
                // already count the new page.
                beginInsertRows(QModelIndex(), m_rows, index);
                m_rows = index + 1;
                endInsertRows();
                if (rowsAdded)
                    rowsAdded();
            });
        }
        endResetModel();
    }

    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : m_rows; }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!m_document || !index.isValid() || index.row() >= m_document->pageCount())
            return {};
        if (role == Qt::DisplayRole)
            return QString::number(index.row() + 1);
        if (role == Qt::DecorationRole) {
            // Thumbnails are rendered when the view first asks for them and kept by row until
            // another document is set; the map is mutable because data is const.
            auto it = m_icons.constFind(index.row());
            if (it != m_icons.constEnd())
                return *it;
            // At 14 pixels per inch a 297 mm page becomes about 164 pixels high, within the
            // 170-pixel icon size.
            QImage page = renderPage(*m_document, index.row(), 14);
            // The page's edge, so that a blank page shows as a white sheet.
            QPainter edge(&page);
            edge.setPen(QColor(96, 96, 96));
            // drawRect paints one pixel beyond the given width and height, so the rectangle is
            // shrunk to keep the right and bottom edges inside the image.
            edge.drawRect(page.rect().adjusted(0, 0, -1, -1));
            edge.end();
            const QPixmap pixmap = QPixmap::fromImage(page);
            m_icons.insert(index.row(), pixmap);
            return pixmap;
        }
        return {};
    }

    // Runs after each page's row is added.
    std::function<void()> rowsAdded;

private:
    std::shared_ptr<Document> m_document;
    QMetaObject::Connection m_connection;
    mutable QHash<int, QPixmap> m_icons;
    int m_rows = 0;
};

ThumbnailView::ThumbnailView(QWidget *parent)
    : QListView(parent)
    , m_model(new Model(this))
{
    setModel(m_model);
    setViewMode(QListView::IconMode);
    setFlow(QListView::TopToBottom);
    setWrapping(false);
    setMovement(QListView::Static);
    setIconSize(QSize(170, 170));
    setSpacing(6);
    setUniformItemSizes(true);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (m_viewer)
            m_viewer->gotoPage(index.row() + 1);
    });
    // The viewer may be on a page before its thumbnail exists.
    m_model->rowsAdded = [this] { markCurrentPage(); };
}

ThumbnailView::~ThumbnailView() = default;

void ThumbnailView::setViewer(Viewer *viewer)
{
    // Drops every connection from the old viewer to this list, so that it can no longer change the
    // selection.
    if (m_viewer)
        disconnect(m_viewer, nullptr, this, nullptr);
    m_viewer = viewer;
    m_model->setDocument(viewer ? viewer->document() : nullptr);
    if (!viewer)
        return;
    // A new production gives the viewer a new document.
    connect(viewer, &Viewer::documentChanged, this, [this] {
        if (m_viewer)
            m_model->setDocument(m_viewer->document());
        markCurrentPage();
    });
    connect(viewer, &Viewer::pageChanged, this, &ThumbnailView::markCurrentPage);
    markCurrentPage();
}

// Without pages currentPage is 0, which gives row -1 and an invalid index, and the selection is
// left alone. The same holds for a page whose row does not exist yet; rowsAdded calls again when
// it does. Setting the current index does not emit clicked, so this never loops back into
// gotoPage.
void ThumbnailView::markCurrentPage()
{
    const QModelIndex page = m_viewer ? m_model->index(m_viewer->currentPage() - 1, 0) : QModelIndex();
    if (page.isValid() && page != currentIndex())
        setCurrentIndex(page);
}

} // namespace kolva::report
