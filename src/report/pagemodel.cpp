/*
 * Collects finished pages and the tables their items index into. Adding a style, image or source
 * name returns the index for an item to store, and entries are never removed, so indexes stay
 * valid. Page number texts are resolved on reading, because the total is settled only by finish().
 */
#include "report/pagemodel.h"

#include "report/textmetrics.h"

namespace kolva::report {

Document::Document(double widthMm, double heightMm, QObject *parent)
    : QObject(parent)
    , m_width(widthMm)
    , m_height(heightMm)
{
    // Index 0 holds an empty name, so addSource() can return 0 for unnamed elements and search
    // from 1.
    m_sources.emplace_back();
}

Document::~Document() = default;

const QFont &Document::font(quint16 styleIndex) const
{
    // Fonts catch up with the styles on demand: with 3 styles and 1 font, two are built. Growth
    // can move the vector, so a reference returned earlier holds only until a later call adds
    // fonts.
    while (m_fonts.size() < m_styles.size())
        m_fonts.push_back(makeFont(m_styles[m_fonts.size()].font));
    return m_fonts[styleIndex];
}

QString DocumentInfo::subject() const
{
    QStringList parts;
    for (const auto &[name, value] : parameters)
        parts << QStringLiteral("%1: %2").arg(name, value);
    return parts.join(QStringLiteral("; "));
}

QString Document::pageNofM(int page, int count)
{
    return QStringLiteral("Página %1 de %2").arg(page).arg(count);
}

QString Document::itemText(int pageIndex, const PageItem &item) const
{
    if (item.kind != ItemKind::Text)
        return {};
    const QString total = m_complete ? QString::number(pageCount()) : QStringLiteral("…");
    switch (item.pageText()) {
    case PageText::PageNumber: return QString::number(pageIndex + 1);
    case PageText::PageCount: return total;
    case PageText::PageNofM: return QStringLiteral("Página %1 de %2").arg(pageIndex + 1).arg(total);
    case PageText::None: break;
    }
    return page(pageIndex).textOf(item).toString();
}

quint16 Document::addStyle(const Style &style)
{
    for (size_t i = 0; i < m_styles.size(); ++i)
        if (m_styles[i] == style)
            return quint16(i);
    m_styles.push_back(style);
    return quint16(m_styles.size() - 1);
}

quint32 Document::addImage(const QImage &image)
{
    // Equal keys mean copies sharing the same data; separately loaded images with equal pixels get
    // their own entries.
    for (size_t i = 0; i < m_images.size(); ++i)
        if (m_images[i].cacheKey() == image.cacheKey())
            return quint32(i);
    m_images.push_back(image);
    return quint32(m_images.size() - 1);
}

quint16 Document::addSource(const QString &name)
{
    if (name.isEmpty())
        return 0;
    for (size_t i = 1; i < m_sources.size(); ++i)
        if (m_sources[i] == name)
            return quint16(i);
    m_sources.push_back(name);
    return quint16(m_sources.size() - 1);
}

void Document::appendPage(Page &&page)
{
    page.items.shrink_to_fit();
    page.text.squeeze();
    m_pages.push_back(std::move(page));
    Q_EMIT pageAdded(int(m_pages.size()) - 1);
}

void Document::finish(bool cancelled)
{
    // Both flags are set before the signal so that directly connected slots read the final state.
    m_complete = true;
    m_cancelled = cancelled;
    Q_EMIT finished();
}

qint64 Document::memoryBytes() const
{
    qint64 bytes = qint64(m_pages.capacity() * sizeof(Page));
    // Capacity is counted rather than size, at 2 bytes per QString character.
    for (const Page &p : m_pages)
        bytes += qint64(p.items.capacity() * sizeof(PageItem)) + qint64(p.text.capacity()) * 2;
    return bytes;
}

} // namespace kolva::report
