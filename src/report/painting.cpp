/*
 * Turns the items of a page, measured in millimetres, into painter calls in device pixels. paint()
 * walks the items in order; queueText() places a text as glyphs in the batch of its style, and
 * what it refuses goes to drawTextDirect(), where QPainter does the layout. Batches hold finished
 * positions and wait for flush(), so whatever must lie above earlier texts has to flush first.
 * flush() also forgets the last shape style, because drawing text changes the pen. paintPage() and
 * renderPage() wrap this for a single page.
 */
#include "report/painting.h"

#include "report/pagepainter_p.h"

#include <QGlyphRun>
#include <QPageSize>
#include <QPainter>

namespace kolva::report {

namespace {

// Without Qt::TextDontClip: the box cuts what does not fit.
int alignmentFlags(const Style &s)
{
    int flags = Qt::TextSingleLine;
    switch (s.align) {
    case HAlign::Left: flags |= Qt::AlignLeft; break;
    case HAlign::Center: flags |= Qt::AlignHCenter; break;
    case HAlign::Right: flags |= Qt::AlignRight; break;
    }
    switch (s.valign) {
    case VAlign::Top: flags |= Qt::AlignTop; break;
    case VAlign::Middle: flags |= Qt::AlignVCenter; break;
    case VAlign::Bottom: flags |= Qt::AlignBottom; break;
    }
    return flags;
}

} // namespace

// Faces are indexed by style number and loaded on first use. A style number beyond the vector's
// end resizes it, which invalidates references returned earlier; queueText() can hold one across
// flush() because flush() asks only for styles already loaded.
PagePainter::Face &PagePainter::face(quint16 style)
{
    if (m_faces.size() <= style)
        m_faces.resize(size_t(style) + 1);
    Face &f = m_faces[style];
    if (!f.ready) {
        // Set even if the face turns out invalid, so loading is not tried again; queueText()
        // checks validity on each call.
        f.ready = true;
        f.raw = QRawFont::fromFont(m_doc.font(style));
        // Point sizes at the device's own resolution.
        f.raw.setPixelSize(m_doc.style(style).font.size * m_scale * 25.4 / 72.0);
        f.ascent = f.raw.ascent();
        f.descent = f.raw.descent();
    }
    return f;
}

void PagePainter::prepareLatin1(Face &f)
{
    // Character by character, as a text's own lookup goes: no shaping, no kerning.
    f.latin1Ready = true;
    for (int c = 0; c < 256; ++c) {
        const QChar ch(c);
        quint32 glyph = 0;
        int n = 1;
        if (!f.raw.glyphIndexesForChars(&ch, 1, &glyph, &n) || n != 1)
            glyph = 0;
        QPointF advance;
        // Glyph 0 marks a character this face cannot draw, whether its glyph or its advance is
        // missing; queueText() refuses a text that contains one.
        if (glyph == 0 || !f.raw.advancesForGlyphIndexes(&glyph, &advance, 1, QRawFont::SeparateAdvances))
            glyph = 0;
        f.latin1Glyph[c] = glyph;
        f.latin1Advance[c] = advance.x();
    }
}

// Each refusal comes before a batch or the painter is touched, so after false the caller can draw
// the same text another way without doubling it.
bool PagePainter::queueText(const PageItem &item, QStringView text)
{
    Face &f = face(item.style);
    if (!f.raw.isValid())
        return false;
    int count = int(text.size());
    m_glyphs.resize(count);
    m_advances.resize(count);
    double width = 0;
    bool latin1 = true;
    for (const QChar c : text)
        if (c.unicode() >= 256) {
            latin1 = false;
            break;
        }
    if (latin1) {
        if (!f.latin1Ready)
            prepareLatin1(f);
        for (int i = 0; i < count; ++i) {
            const char16_t c = text[i].unicode();
            m_glyphs[i] = f.latin1Glyph[c];
            m_advances[i] = QPointF(f.latin1Advance[c], 0);
        }
    } else {
        // A character beyond U+FFFF is two UTF-16 units but one glyph, so the counts differ and
        // the text is refused.
        if (!f.raw.glyphIndexesForChars(text.data(), int(text.size()), m_glyphs.data(), &count) || count != text.size())
            return false;
        if (!f.raw.advancesForGlyphIndexes(m_glyphs.data(), m_advances.data(), count, QRawFont::SeparateAdvances))
            return false;
    }
    for (int i = 0; i < count; ++i)
        if (m_glyphs[i] == 0) // not in this face: let the text engine find a fallback font
            return false;
    for (int i = 0; i < count; ++i)
        width += m_advances[i].x();

    const Style &st = m_doc.style(item.style);
    const double left = item.x * m_scale, top = item.y * m_scale;
    const double w = item.w * m_scale, h = item.h * m_scale;
    double x = left;
    if (st.align == HAlign::Right)
        x = left + w - width;
    else if (st.align == HAlign::Center)
        x = left + (w - width) / 2;
    // y is the baseline, not the top of the text. With h 50, ascent 20 and descent 5, Middle puts
    // it at top + 12.5 + 20 = top + 32.5.
    double y = top + f.ascent;
    if (st.valign == VAlign::Bottom)
        y = top + h - f.descent;
    else if (st.valign == VAlign::Middle)
        y = top + (h - f.ascent - f.descent) / 2 + f.ascent;

    // A text longer (or a line taller) than its box is cut at the box: drawn alone, clipped.
    const double slack = 0.02 * m_scale;
    // At 10 pixels per mm the slack is 0.2 pixels: a text 100.1 wide in a box of 100 still joins
    // its batch.
    const bool cut = width > w + slack || f.ascent + f.descent > h + slack;
    // Texts already waiting go out unclipped; otherwise the clip set below would cut them too.
    if (cut)
        flush();

    Batch *batch = nullptr;
    for (Batch &b : m_batches)
        if (b.style == item.style) {
            batch = &b;
            break;
        }
    if (!batch) {
        m_batches.push_back({item.style, {}, {}});
        batch = &m_batches.back();
    }
    // Positions are absolute on the page, so one run can hold texts from many boxes and flush()
    // draws it at the origin.
    for (int i = 0; i < count; ++i) {
        batch->glyphs.append(m_glyphs[i]);
        batch->positions.append(QPointF(x, y));
        x += m_advances[i].x();
    }
    if (cut) {
        m_painter.save();
        m_painter.setClipRect(QRectF(left, top, w, h), Qt::IntersectClip);
        flush();
        m_painter.restore();
    }
    return true;
}

// Batches go out in the order their styles were first queued: item order holds within a style, not
// between styles.
void PagePainter::flush()
{
    for (Batch &b : m_batches) {
        if (b.glyphs.isEmpty())
            continue;
        const Style &st = m_doc.style(b.style);
        QGlyphRun run;
        run.setRawFont(face(b.style).raw);
        run.setGlyphIndexes(b.glyphs);
        run.setPositions(b.positions);
        run.setUnderline(st.font.underline);
        m_painter.setPen(QColor::fromRgba(st.textColor));
        m_painter.drawGlyphRun(QPointF(0, 0), run);
    }
    m_batches.clear();
    m_lastShapeStyle = -1;
}

void PagePainter::drawTextDirect(const PageItem &item, const QString &text)
{
    // Waiting texts go first, so that this one stays above them.
    flush();
    const Style &st = m_doc.style(item.style);
    m_painter.setFont(m_doc.font(item.style));
    m_painter.setPen(QColor::fromRgba(st.textColor));
    const QRectF rect(item.x * m_scale, item.y * m_scale, item.w * m_scale, item.h * m_scale);
    m_painter.drawText(rect, alignmentFlags(st), text);
    m_lastShapeStyle = -1;
}

void PagePainter::paint(int pageIndex)
{
    // An index out of range draws nothing; renderPage() then returns a blank white sheet.
    if (pageIndex < 0 || pageIndex >= m_doc.pageCount())
        return;
    const Page &page = m_doc.page(pageIndex);
    const double s = m_scale;
    const double pointToPixel = s * 25.4 / 72.0;
    m_painter.save();
    for (const PageItem &item : page.items) {
        const QRectF rect(item.x * s, item.y * s, item.w * s, item.h * s);
        switch (item.kind) {
        case ItemKind::Text: {
            if (item.pageText() == PageText::None) {
                const QStringView text = page.textOf(item);
                if (!queueText(item, text))
                    drawTextDirect(item, text.toString());
            } else {
                // Kept in a local because queueText() takes only a view of the characters.
                const QString text = m_doc.itemText(pageIndex, item);
                if (!queueText(item, text))
                    drawTextDirect(item, text);
            }
            break;
        }
        case ItemKind::Rect:
        case ItemKind::Line: {
            const Style &st = m_doc.style(item.style);
            // A filled box may cover texts waiting to be drawn: those go first.
            if (st.hasBrush && item.kind == ItemKind::Rect)
                flush();
            // Pen and brush carry over between shapes of one style. The reset value -1 matches no
            // style number, so the next shape sets both again.
            if (m_lastShapeStyle != item.style) {
                if (st.hasPen)
                    m_painter.setPen(QPen(QColor::fromRgba(st.penColor), st.penWidth * pointToPixel, Qt::SolidLine,
                                          Qt::SquareCap, Qt::MiterJoin));
                else
                    m_painter.setPen(Qt::NoPen);
                m_painter.setBrush(st.hasBrush ? QBrush(QColor::fromRgba(st.brushColor)) : QBrush(Qt::NoBrush));
                m_lastShapeStyle = item.style;
            }
            // A line is the diagonal of its box: zero height gives a horizontal rule, zero width a
            // vertical one.
            if (item.kind == ItemKind::Rect)
                m_painter.drawRect(rect);
            else
                m_painter.drawLine(rect.topLeft(), rect.bottomRight());
            break;
        }
        case ItemKind::Image: {
            flush();
            const QImage &image = m_doc.image(item.data);
            QRectF target = rect;
            // With bit 1 the image keeps its proportions, centred: 200 x 100 in a box of 100 x 100
            // becomes 100 x 50, starting 25 below the top. Without it the image is stretched to
            // the box.
            if (item.flags & 1 && !image.isNull()) {
                const QSizeF fitted = QSizeF(image.size()).scaled(rect.size(), Qt::KeepAspectRatio);
                target = QRectF(QPointF(rect.center().x() - fitted.width() / 2, rect.center().y() - fitted.height() / 2),
                                fitted);
            }
            m_painter.drawImage(target, image);
            break;
        }
        }
    }
    // Texts left waiting would land on the next page when the same PagePainter paints several.
    // Flushing also clears the shape style, whose pen and brush the restore discards.
    flush();
    m_painter.restore();
}

QPageLayout fullPageLayout(const Document &document)
{
    const double w = document.pageWidth(), h = document.pageHeight();
    const bool landscape = w > h;
    // QPageSize gets the short side first and the orientation turns it: 297 x 210 becomes 210 x
    // 297 with Landscape. A square sheet counts as portrait.
    const QSizeF portrait(landscape ? h : w, landscape ? w : h);
    QPageSize size(portrait, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void paintPage(QPainter &painter, const Document &document, int pageIndex, double pixelsPerMm)
{
    PagePainter(painter, document, pixelsPerMm).paint(pageIndex);
}

QImage renderPage(const Document &document, int pageIndex, double dpi)
{
    const double pxPerMm = dpi / 25.4;
    // 210 mm at 96 dpi gives 793.7, rounded to 794 pixels. At least one pixel per side keeps the
    // image from being null for a tiny page or resolution.
    QImage image(qMax(1, qRound(document.pageWidth() * pxPerMm)), qMax(1, qRound(document.pageHeight() * pxPerMm)),
                 QImage::Format_RGB32);
    // The image must carry the same resolution as pxPerMm, since QPainter sizes point-based fonts
    // by it.
    const int dotsPerMeter = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    paintPage(painter, document, pageIndex, pxPerMm);
    return image;
}

} // namespace kolva::report
