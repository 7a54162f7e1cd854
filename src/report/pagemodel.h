// The produced pages: each page a flat list of drawn items in millimetres from the top-left
// corner of the paper. Items are small fixed records; their texts live in one buffer per page,
// fonts and colours in a style table shared by the whole document, pictures in an image table
// shared by reference. No item holds a rich-text document or a font object of its own.
#pragma once

#include "report/layout.h"

#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QString>

#include <utility>
#include <vector>

namespace kolva::report {

enum class ItemKind : quint8 { Text, Rect, Line, Image };

// What a text item stands for when its text is only known once every page exists.
enum class PageText : quint8 { None = 0, PageNumber = 1, PageCount = 2, PageNofM = 3 };

struct PageItem {
    float x = 0, y = 0, w = 0, h = 0; // millimetres
    quint32 data = 0;    // text: offset in the page's text buffer; image: index in the image table
    quint16 length = 0;  // text length
    quint16 style = 0;   // index in the style table
    quint16 source = 0;  // index of the layout element's name (0: unnamed)
    ItemKind kind = ItemKind::Text;
    quint8 flags = 0;    // text: PageText; image: 1 when its aspect is kept

    PageText pageText() const { return PageText(flags & 3); }
};

struct Style {
    FontSpec font;
    QRgb textColor = 0xff000000;
    HAlign align = HAlign::Left;
    VAlign valign = VAlign::Top;
    TextFit fit = TextFit::Box; // font.size is the size the text was fitted to
    QRgb penColor = 0xff000000;
    float penWidth = 0; // points; 0 with hasPen false: no outline
    bool hasPen = false;
    QRgb brushColor = 0;
    bool hasBrush = false;

    bool operator==(const Style &) const = default;
};

struct Page {
    std::vector<PageItem> items;
    QString text;

    QStringView textOf(const PageItem &item) const
    {
        return QStringView(text).mid(item.data, item.length);
    }
};

// What a document says about itself: which report made it, for what, by whom and when. The
// PDF's metadata and the archive carry it; the production time is the only time either uses.
struct DocumentInfo {
    QString report;      // short name, "R10"
    QString title;       // the report's title
    QString author;      // the session's user
    QDateTime produced;  // the report's print date and time
    QList<std::pair<QString, QString>> parameters; // the filters as given, in order

    // The filters in one line: "Linha: 1; Data: 10/11/2026; ...".
    QString subject() const;
    bool operator==(const DocumentInfo &) const = default;
};

class Document : public QObject
{
    Q_OBJECT
public:
    explicit Document(double widthMm = 210, double heightMm = 297, QObject *parent = nullptr);
    ~Document() override;

    double pageWidth() const { return m_width; }
    double pageHeight() const { return m_height; }

    int pageCount() const { return int(m_pages.size()); }
    const Page &page(int index) const { return m_pages[size_t(index)]; }
    // All pages exist (production ended, or was cancelled).
    bool isComplete() const { return m_complete; }
    bool isCancelled() const { return m_cancelled; }

    const Style &style(quint16 index) const { return m_styles[index]; }
    const QFont &font(quint16 styleIndex) const;
    const QImage &image(quint32 index) const { return m_images[index]; }
    const QString &sourceName(quint16 index) const { return m_sources[index]; }

    // The text an item shows on its page, page numbers resolved.
    QString itemText(int pageIndex, const PageItem &item) const;
    static QString pageNofM(int page, int count);

    const DocumentInfo &info() const { return m_info; }
    void setInfo(const DocumentInfo &info) { m_info = info; }

    int styleCount() const { return int(m_styles.size()); }
    int imageCount() const { return int(m_images.size()); }
    int sourceCount() const { return int(m_sources.size()); }

    // Filled by the report fill.
    quint16 addStyle(const Style &style);
    quint32 addImage(const QImage &image);
    quint16 addSource(const QString &name);
    void appendPage(Page &&page);
    void finish(bool cancelled);

    // Approximate heap bytes held by the pages (items and texts).
    qint64 memoryBytes() const;

Q_SIGNALS:
    void pageAdded(int index);
    void finished();

private:
    double m_width, m_height;
    std::vector<Page> m_pages;
    std::vector<Style> m_styles;
    mutable std::vector<QFont> m_fonts;
    std::vector<QImage> m_images;
    std::vector<QString> m_sources;
    DocumentInfo m_info;
    bool m_complete = false;
    bool m_cancelled = false;
};

} // namespace kolva::report
