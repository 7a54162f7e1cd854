/*
 * Draws a finished Document on a painter, an image, a PDF or a print queue, and runs the print
 * dialog in front of that. PagePainter does the drawing for images and PDFs alike, turning
 * millimetres into device pixels. pdfBytes derives an identifier from contentDigest, lets Qt write
 * the pages and has finishPdf replace the parts that would differ between runs; writePdfFile
 * stores the result. The printReport forms and the dialog form of printDocument end in the
 * printDocument that takes a QPrinter, which chooses between PDF file, archive and queue. The
 * QPrinter only carries settings here: no page is painted on it.
 */
#include "report/devices.h"

#include "report/archive.h"
#include "report/report.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QBuffer>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHashSeed>
#include <QGlyphRun>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageRanges>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRawFont>
#include <QSaveFile>
#include <QScopeGuard>
#include <QVarLengthArray>


namespace kolva::report {

namespace {

// Without Qt::TextDontClip: the box cuts what does not fit.
int alignmentFlags(const Style &s)
{
    // Used for texts drawn by drawText. The fill has already split texts into lines, so no
    // wrapping is allowed here.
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


// Draws pages on one device. Texts are laid out here as glyph runs from the document's own
// measurements (no shaping, no kerning: the advances the fill measured), and the texts of one
// style are drawn together until a filled box or a picture could cover them. On a PDF that
// writes one text object per style and stretch instead of one per item.
class PagePainter
{
public:
    // Keeps references, so painter and document must outlive it. Fonts are kept from page to page,
    // which is why one object should serve all the pages of a job.
    PagePainter(QPainter &painter, const Document &document, double pixelsPerMm)
        : m_painter(painter)
        , m_doc(document)
        , m_scale(pixelsPerMm)
    {
    }

    void paint(int pageIndex);

private:
    // The font of one style at the device's size, with ascent and descent in device pixels. ready
    // means the lookup was made, even if the font turned out invalid.
    struct Face {
        bool ready = false;
        QRawFont raw;
        double ascent = 0, descent = 0;
    };
    // Texts of one style waiting to be drawn. glyphs and positions run in parallel, and a position
    // is the glyph's baseline point on the page in device pixels.
    struct Batch {
        quint16 style;
        QList<quint32> glyphs;
        QList<QPointF> positions;
    };

    Face &face(quint16 style);
    // Returns false with nothing queued or drawn, so the caller can hand the same text to
    // drawTextDirect.
    bool queueText(const PageItem &item, QStringView text);
    void flush();
    void drawTextDirect(const PageItem &item, const QString &text);

    QPainter &m_painter;
    const Document &m_doc;
    double m_scale;
    std::vector<Face> m_faces;
    std::vector<Batch> m_batches;
    // Working space of queueText, kept between calls to save an allocation for each text.
    QVarLengthArray<quint32, 128> m_glyphs;
    QVarLengthArray<QPointF, 128> m_advances;
    // The style whose pen and brush the painter holds now, or -1. Code that sets another pen must
    // put it back to -1, or the next shape of that style would be drawn with the wrong pen.
    int m_lastShapeStyle = -1;
};

// The returned reference holds until a call with a higher style index, which may move the vector's
// elements.
PagePainter::Face &PagePainter::face(quint16 style)
{
    if (m_faces.size() <= style)
        m_faces.resize(size_t(style) + 1);
    Face &f = m_faces[style];
    if (!f.ready) {
        f.ready = true;
        // A 10 pt font at 300 dpi, about 11.81 pixels per mm, gets 10 * 11.81 * 25.4 / 72 = 41.7
        // pixels.
        f.raw = QRawFont::fromFont(m_doc.font(style));
        // Point sizes at the device's own resolution.
        f.raw.setPixelSize(m_doc.style(style).font.size * m_scale * 25.4 / 72.0);
        f.ascent = f.raw.ascent();
        f.descent = f.raw.descent();
    }
    return f;
}

bool PagePainter::queueText(const PageItem &item, QStringView text)
{
    Face &f = face(item.style);
    if (!f.raw.isValid())
        return false;
    int count = int(text.size());
    // There is room for one glyph per UTF-16 unit, and count comes back as the number of glyphs. A
    // surrogate pair makes one glyph of two units, so such a text fails the comparison and goes to
    // the text engine.
    m_glyphs.resize(count);
    if (!f.raw.glyphIndexesForChars(text.data(), int(text.size()), m_glyphs.data(), &count) || count != text.size())
        return false;
    for (int i = 0; i < count; ++i)
        if (m_glyphs[i] == 0) // not in this face: let the text engine find a fallback font
            return false;
    m_advances.resize(count);
    if (!f.raw.advancesForGlyphIndexes(m_glyphs.data(), m_advances.data(), count, QRawFont::SeparateAdvances))
        return false;
    double width = 0;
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
    // y is the baseline, not the top of the text. In a box 20 high with ascent 8 and descent 2,
    // the middle is (20 - 10) / 2 + 8 = 13 below the top of the box.
    double y = top + f.ascent;
    if (st.valign == VAlign::Bottom)
        y = top + h - f.descent;
    else if (st.valign == VAlign::Middle)
        y = top + (h - f.ascent - f.descent) / 2 + f.ascent;

    // A text longer (or a line taller) than its box is cut at the box: drawn alone, clipped.
    const double slack = 0.02 * m_scale;
    // The slack is 0.02 mm in device pixels. Without it, rounding would turn texts that just fit
    // into clipped ones, each of them breaking up the batches.
    const bool cut = width > w + slack || f.ascent + f.descent > h + slack;
    // The waiting texts must be drawn before the clip is set, or they would be cut at this item's
    // box too.
    if (cut)
        flush();

    // Texts join the batch of their style wherever they stand on the page, so waiting texts are
    // drawn grouped by style and not in item order.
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
    for (int i = 0; i < count; ++i) {
        batch->glyphs.append(m_glyphs[i]);
        batch->positions.append(QPointF(x, y));
        x += m_advances[i].x();
    }
    if (cut) {
        // restore brings back the earlier pen as well as the clip. The flush before it has reset
        // m_lastShapeStyle, so the next shape sets its own pen again.
        m_painter.save();
        m_painter.setClipRect(QRectF(left, top, w, h), Qt::IntersectClip);
        flush();
        m_painter.restore();
    }
    return true;
}

// Draws and empties the batches. Positions are absolute, so the runs start at the origin.
// m_lastShapeStyle is reset because drawing the texts changes the pen.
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

// The way for texts the style's own face cannot draw: Qt lays them out and may take glyphs from
// other fonts, so their widths can differ from the plain advances. Waiting texts are drawn first,
// which keeps them below this one.
void PagePainter::drawTextDirect(const PageItem &item, const QString &text)
{
    flush();
    const Style &st = m_doc.style(item.style);
    m_painter.setFont(m_doc.font(item.style));
    m_painter.setPen(QColor::fromRgba(st.textColor));
    const QRectF rect(item.x * m_scale, item.y * m_scale, item.w * m_scale, item.h * m_scale);
    m_painter.drawText(rect, alignmentFlags(st), text);
    m_lastShapeStyle = -1;
}

// An index outside the document draws nothing. Items are drawn in their order except for texts
// held back in batches; the flush at the end keeps those from running over into the next page and
// clears the remembered shape style before restore undoes the pen.
void PagePainter::paint(int pageIndex)
{
    if (pageIndex < 0 || pageIndex >= m_doc.pageCount())
        return;
    const Page &page = m_doc.page(pageIndex);
    const double s = m_scale;
    // Pen widths are in points, unlike the millimetres of the boxes.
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
                // The document makes this text for the page being drawn. queueText keeps glyphs
                // and not characters, so the local string may go away before the batch is drawn.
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
            // Pen and brush are set only when the style differs from the last shape's, so a run of
            // ruled lines needs a single change.
            if (m_lastShapeStyle != item.style) {
                if (st.hasPen)
                    m_painter.setPen(QPen(QColor::fromRgba(st.penColor), st.penWidth * pointToPixel, Qt::SolidLine,
                                          Qt::SquareCap, Qt::MiterJoin));
                else
                    m_painter.setPen(Qt::NoPen);
                m_painter.setBrush(st.hasBrush ? QBrush(QColor::fromRgba(st.brushColor)) : QBrush(Qt::NoBrush));
                m_lastShapeStyle = item.style;
            }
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
            // With bit 0 set, the picture takes the largest size that keeps its proportions and is
            // centred: 200 x 100 pixels in a 50 x 50 box become 50 x 25, with 12.5 free above and
            // below.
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
    flush();
    m_painter.restore();
}

} // namespace

// QPageSize takes the portrait measures and the orientation turns them: a page of 297 x 210 mm is
// passed as 210 x 297 with Landscape. A square page counts as portrait.
QPageLayout fullPageLayout(const Document &document)
{
    const double w = document.pageWidth(), h = document.pageHeight();
    const bool landscape = w > h;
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
    // At 96 dpi a page 210 mm wide gives 793.7, rounded to 794 pixels. The size is kept at 1 or
    // more because an empty image cannot be painted on.
    const double pxPerMm = dpi / 25.4;
    QImage image(qMax(1, qRound(document.pageWidth() * pxPerMm)), qMax(1, qRound(document.pageHeight() * pxPerMm)),
                 QImage::Format_RGB32);
    // Qt turns point sizes into pixels by the image's own resolution, which matters for texts
    // drawn with drawText; glyph runs get their size from pxPerMm instead.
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

namespace {

QByteArray pdfText(const QString &text)
{
    // UTF-16BE with its byte order mark, in hexadecimal: any character, no escaping.
    QByteArray out = "<FEFF";
    // Each UTF-16 unit becomes four digits, so "Aç" gives <FEFF004100E7>, and a surrogate pair
    // simply gives its two units.
    for (QChar c : text)
        out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return out + '>';
}

QByteArray pdfDate(const QDateTime &when)
{
    const int offset = when.offsetFromUtc();
    QByteArray out = "(D:" + when.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
    if (offset == 0)
        return out + "Z)";
    // An offset of -10800 seconds is 180 minutes and gives -03'00' after the time.
    const int minutes = qAbs(offset) / 60;
    return out + (offset < 0 ? '-' : '+') + QByteArray::number(minutes / 60).rightJustified(2, '0') + '\''
        + QByteArray::number(minutes % 60).rightJustified(2, '0') + "')";
}

QString xmpDate(const QDateTime &when)
{
    // With a fixed offset Qt::ISODate writes that offset out; a local time would be written
    // without one and could no longer be matched to the date in the Info dictionary.
    return when.toOffsetFromUtc(when.offsetFromUtc()).toString(Qt::ISODate);
}

const QString kCreator = QStringLiteral("Kolva Relatórios");

QDateTime producedOf(const DocumentInfo &info)
{
    // A document made without a production (an empty one) still gets a fixed date.
    return info.produced.isValid() ? info.produced : QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC);
}

// Text for the XMP: what XML cannot hold (control characters, unpaired surrogates, U+FFFE and
// U+FFFF) replaced, the rest escaped, so that any filter a user typed leaves the metadata valid XML.
QString xmlText(const QString &text)
{
    QString clean;
    clean.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A proper pair is copied whole and i moves past its second half. A lone half falls
        // through to the test below, which replaces it.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            clean += c;
            clean += text.at(++i);
            continue;
        }
        const char16_t u = c.unicode();
        const bool allowed = u == 0x9 || u == 0xA || u == 0xD
            || (u >= 0x20 && !c.isSurrogate() && u != 0xFFFE && u != 0xFFFF);
        clean += allowed ? c : QChar(QChar::ReplacementCharacter);
    }
    return clean.toHtmlEscaped();
}

// Title, author, subject, creator and dates must say the same as infoDictionary, as PDF/A requires
// the two to agree. Both therefore take the date from producedOf and leave out an empty author or
// subject.
QByteArray xmpMetadata(const DocumentInfo &info, const QString &title, const QByteArray &id, bool pdfa)
{
    const QString date = xmpDate(producedOf(info));
    auto esc = xmlText;
    // The same first 16 bytes of the digest become the file's /ID in finishPdf.
    const QString uuid = QStringLiteral("uuid:") + QString::fromLatin1(id.left(16).toHex());
    QString x = QStringLiteral("<?xpacket begin='\uFEFF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
                               "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                               "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n");
    // Each piece is filled in before it is joined to x, so a %1 inside a typed title is not
    // mistaken for a place to fill.
    x += QStringLiteral("<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
                        "<dc:format>application/pdf</dc:format>\n"
                        "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt></dc:title>\n")
             .arg(esc(title));
    if (!info.author.isEmpty())
        x += QStringLiteral("<dc:creator><rdf:Seq><rdf:li>%1</rdf:li></rdf:Seq></dc:creator>\n").arg(esc(info.author));
    if (!info.subject().isEmpty())
        x += QStringLiteral("<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt></dc:description>\n")
                 .arg(esc(info.subject()));
    x += QStringLiteral("</rdf:Description>\n"
                        "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
                        "xmp:CreatorTool=\"%1\" xmp:CreateDate=\"%2\" xmp:ModifyDate=\"%2\" xmp:MetadataDate=\"%2\"/>\n"
                        "<rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" pdf:Producer=\"%1\"/>\n"
                        "<rdf:Description rdf:about=\"\" xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\" "
                        "xmpMM:DocumentID=\"%3\" xmpMM:InstanceID=\"%3\"/>\n")
             .arg(esc(kCreator), date, uuid);
    // Part 1 with conformance B is the level pdfBytes asks of the writer with PdfVersion_A1b; the
    // two must be changed together.
    if (pdfa)
        x += QStringLiteral("<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\" "
                            "pdfaid:part=\"1\" pdfaid:conformance=\"B\"/>\n");
    x += QStringLiteral("</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end='w'?>");
    return x.toUtf8();
}

// Gives the bare dictionary; finishPdf puts the object's first and last lines around it.
QByteArray infoDictionary(const DocumentInfo &info, const QString &title)
{
    const QByteArray date = pdfDate(producedOf(info));
    QByteArray d = "<<\n/Title " + pdfText(title) + "\n";
    if (!info.author.isEmpty())
        d += "/Author " + pdfText(info.author) + "\n";
    if (!info.subject().isEmpty())
        d += "/Subject " + pdfText(info.subject()) + "\n";
    d += "/Creator " + pdfText(kCreator) + "\n/Producer " + pdfText(kCreator) + "\n/CreationDate " + date
        + "\n/ModDate " + date + "\n>>";
    return d;
}

// Qt writes the Info dictionary first (object 1) with the clock's date and its own producer,
// and a random file identifier for PDF/A. The dictionary is replaced by the document's own, the
// cross-reference table moved along, and the identifier set from the content digest. False
// when the file is not laid out as expected.
bool finishPdf(QByteArray &pdf, const QByteArray &info, const QByteArray &id)
{
    // The newline in front keeps the search from matching the end of "11 0 obj"; start then steps
    // over it to the object itself.
    qsizetype start = pdf.indexOf("\n1 0 obj\n");
    if (start < 0)
        return false;
    ++start;
    qsizetype end = pdf.indexOf("endobj\n", start);
    if (end < 0)
        return false;
    end += 7;
    const QByteArray object = "1 0 obj\n" + info + "\nendobj\n";
    // How far everything behind object 1 will move, negative when the new dictionary is shorter:
    // 300 bytes replaced by 420 give 120.
    const qsizetype delta = object.size() - (end - start);

    const qsizetype startxref = pdf.lastIndexOf("startxref\n");
    if (startxref < 0)
        return false;
    bool ok = false;
    // The number after startxref must lead to a classic cross-reference table; a file with another
    // kind of table is refused here.
    const qsizetype xrefAt = pdf.mid(startxref + 10, 20).split('\n').value(0).trimmed().toLongLong(&ok);
    if (!ok || pdf.mid(xrefAt, 5) != "xref\n")
        return false;
    qsizetype line = xrefAt + 5;
    const qsizetype lineEnd = pdf.indexOf('\n', line);
    const QList<QByteArray> range = pdf.mid(line, lineEnd - line).trimmed().split(' ');
    // The line after "xref" holds the first object number and the count of entries; only the count
    // is used.
    const int count = range.size() == 2 ? range[1].toInt(&ok) : 0;
    if (!ok || count <= 0)
        return false;
    line = lineEnd + 1;
    // An entry is 20 bytes long: ten digits of offset, a space, five of generation, a space, then
    // n or f at position 17. Free entries have no offset to move and are skipped.
    for (int i = 0; i < count; ++i, line += 20) {
        if (line + 20 > pdf.size() || pdf[line + 17] != 'n')
            continue;
        const qsizetype offset = pdf.mid(line, 10).toLongLong(&ok);
        if (!ok)
            return false;
        // Objects lying before the end of object 1 keep their place. With a delta of 120, offset
        // 5000 becomes 0000005120; writing ten digits again keeps the table's length, so the
        // positions found so far stay right.
        if (offset >= end)
            pdf.replace(line, 10, QByteArray::number(offset + delta).rightJustified(10, '0'));
    }
    qsizetype trailer = pdf.indexOf("trailer\n<<\n", line);
    if (trailer < 0)
        return false;
    const QByteArray hex = id.left(16).toHex();
    const QByteArray ids = "/ID [ <" + hex + "> <" + hex + "> ]";
    const qsizetype idAt = pdf.indexOf("/ID [", trailer);
    // Qt's own identifier is replaced whole; where it wrote none, ours goes in as the first entry,
    // 11 bytes on, just past "trailer" and "<<" with their line ends.
    if (idAt >= 0) {
        const qsizetype idEnd = pdf.indexOf(']', idAt);
        pdf.replace(idAt, idEnd + 1 - idAt, ids);
    } else {
        pdf.insert(trailer + 11, ids + '\n');
    }
    // Searched again because the identifier may have changed the length before it. xrefAt lies
    // ahead of the trailer and is still right; the table moves by delta once object 1 is replaced.
    const qsizetype sx = pdf.lastIndexOf("startxref\n");
    const qsizetype sxEnd = pdf.indexOf('\n', sx + 10);
    pdf.replace(sx + 10, sxEnd - sx - 10, QByteArray::number(xrefAt + delta));
    // This has to come last: the steps above use positions in the file as it was before object 1
    // changed its length.
    pdf.replace(start, end - start, object);
    return true;
}

} // namespace

// Returns an empty array on failure and not a part of a PDF. An empty title means the document's
// own.
QByteArray pdfBytes(const Document &document, const QList<int> &pages, const QString &title,
                    const PdfOptions &options)
{
    const DocumentInfo &info = document.info();
    const QString shownTitle = title.isEmpty() ? info.title : title;
    QByteArray digest = contentDigest(document);
    // The page list is part of the identifier, so another choice or order of pages gets another
    // one. The comma keeps page 12 apart from pages 1 and 2.
    for (int page : pages)
        digest += QByteArray::number(page) + ',';
    const QByteArray id = QCryptographicHash::hash(digest + shownTitle.toUtf8() + char(options.pdfa),
                                                   QCryptographicHash::Sha256);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // Qt's PDF engine writes its fonts in hash-table order: with a random hash seed the same pages
    // would give other bytes. A deterministic seed is set for the writing and dropped afterwards,
    // unless the host had set one itself (QT_HASH_SEED=0).
    const bool hadFixedSeed = size_t(QHashSeed::globalSeed()) == 0;
    QHashSeed::setDeterministicGlobalSeed();
    // The seed belongs to the whole process; the guard brings the random one back on the early
    // returns too.
    const auto randomAgain = qScopeGuard([hadFixedSeed] {
        if (!hadFixedSeed)
            QHashSeed::resetRandomGlobalSeed();
    });
    {
        // The writer lives in an inner block so that it has finished before the buffer is read.
        // The painter is declared after it and is therefore destroyed first.
        QPdfWriter writer(&buffer);
        writer.setCreator(kCreator);
        writer.setTitle(shownTitle);
        if (options.pdfa)
            writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
        // Replaces the metadata Qt would write itself, whose dates would not match the Info
        // dictionary put in afterwards.
        writer.setDocumentXmpMetadata(xmpMetadata(info, shownTitle, id, options.pdfa));
        writer.setPageLayout(fullPageLayout(document));
        QPainter painter;
        if (!painter.begin(&writer))
            return {};
        // Resolution is in dots per inch: 1200 gives 47.24 pixels per mm.
        PagePainter painterOfPages(painter, document, writer.resolution() / 25.4);
        bool first = true;
        for (int page : pages) {
            // The writer opens its first page on its own, so newPage belongs only between pages; a
            // call before the first would leave a blank sheet in front.
            if (!first)
                writer.newPage();
            first = false;
            painterOfPages.paint(page);
        }
        if (!painter.end())
            return {};
    }
    QByteArray pdf = buffer.data();
    if (!finishPdf(pdf, infoDictionary(info, shownTitle), id))
        return {};
    return pdf;
}

namespace {

// The pages in the given order on a PDF written to device; false when the device refused.
bool writePdfPages(const Document &document, QIODevice &device, const QList<int> &pages,
                   const QString &title, const PdfOptions &options = {})
{
    // The PDF is complete in memory before the device gets a byte, and a short write counts as a
    // failure.
    const QByteArray pdf = pdfBytes(document, pages, title, options);
    return !pdf.isEmpty() && device.write(pdf) == pdf.size();
}

} // namespace

QList<int> allPages(const Document &document)
{
    QList<int> pages;
    pages.reserve(document.pageCount());
    for (int i = 0; i < document.pageCount(); ++i)
        pages.append(i);
    return pages;
}

namespace {

// Returns false on failure and, when error is not null, puts a message naming the file there; on
// success error is left as it was.
bool writePdfFile(const Document &document, const QString &fileName, const QList<int> &pages,
                  const QString &title, QString *error, const PdfOptions &options = {})
{
    auto failed = [&](const QString &reason) {
        if (error) {
            *error = reason.isEmpty()
                ? QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(fileName)
                : QStringLiteral("Não foi possível gravar o arquivo \"%1\" (%2).").arg(fileName, reason);
        }
        return false;
    };
    if (fileName.isEmpty())
        return failed(QStringLiteral("nenhum arquivo foi informado"));
    const QFileInfo target(fileName);
    if (target.isDir())
        return failed(QStringLiteral("é uma pasta"));
    // A FIFO or a device would be written into, or replaced by the rename below.
    if (target.exists() && !target.isFile())
        return failed(QStringLiteral("não é um arquivo comum"));
    // Written aside in the same folder and moved over the name only when whole: a write that
    // fails half-way (disk full, size limit) leaves the old PDF as it was.
    QSaveFile file(fileName);
    // Without the fallback, a folder that takes no temporary file gives an error instead of a
    // write straight over the old PDF.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return failed(file.errorString());
    // Returning before commit drops the temporary file, as QSaveFile discards what was not
    // committed.
    if (!writePdfPages(document, file, pages, title, options) || file.error() != QFileDevice::NoError)
        return failed(file.errorString());
    if (!file.commit())
        return failed(file.errorString());
    return true;
}

} // namespace

bool writePdf(const Document &document, const QString &fileName, QString *error, const PdfOptions &options)
{
    return writePdfFile(document, fileName, allPages(document), QString(), error, options);
}

// pdfBytes builds the file's identifier from this, so a value that changes the pages has to be
// added here too. Changing the order or width of the values changes the digest of all documents.
QByteArray contentDigest(const Document &document)
{
    // Values by their bytes, texts by their characters: a null text and an empty one are alike.
    // The bytes are gathered and hashed in large pieces: a page holds thousands of small values,
    // and hashing each on its own cost more than the hashing itself.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray pending;
    pending.reserve(1 << 16);
    auto addBytes = [&](const char *data, qsizetype size) {
        pending.append(data, size);
        if (pending.size() >= (1 << 16)) {
            hash.addData(pending);
            pending.clear();
        }
    };
    // Hashes the value's bytes in memory, so it takes plain numbers only: a struct with padding or
    // a pointer would make the result vary.
    auto add = [&](const auto &value) { addBytes(reinterpret_cast<const char *>(&value), sizeof value); };
    auto addText = [&](QStringView text) {
        // The length goes first so that neighbouring texts cannot run together: "ab" and "c"
        // differ from "a" and "bc".
        add(qint64(text.size()));
        addBytes(reinterpret_cast<const char *>(text.data()), text.size() * 2);
    };
    const DocumentInfo &info = document.info();
    addText(info.report);
    addText(info.title);
    addText(info.author);
    addText(info.subject());
    add(info.produced.isValid() ? info.produced.toMSecsSinceEpoch() : 0);
    // The offset counts besides the instant because the dates in the PDF are written with it.
    add(info.produced.isValid() ? info.produced.offsetFromUtc() : 0);
    add(document.pageWidth());
    add(document.pageHeight());
    for (int s = 0; s < document.styleCount(); ++s) {
        const Style &st = document.style(quint16(s));
        addText(st.font.family);
        add(st.font.size);
        // Five switches packed in one byte, so bold with underline and nothing else gives 1 + 4 =
        // 5.
        add(quint8(st.font.bold | st.font.italic << 1 | st.font.underline << 2 | st.hasPen << 3 | st.hasBrush << 4));
        add(quint32(quint8(st.align) | quint8(st.valign) << 8 | quint8(st.fit) << 16));
        add(st.textColor);
        add(st.penColor);
        add(st.penWidth);
        add(st.brushColor);
    }
    for (int i = 0; i < document.imageCount(); ++i) {
        // One pixel format for all, so the digest does not depend on how a picture is stored; a
        // row is exactly width * 4 bytes.
        const QImage image = document.image(quint32(i)).convertToFormat(QImage::Format_ARGB32);
        add(image.width());
        add(image.height());
        for (int y = 0; y < image.height(); ++y)
            addBytes(reinterpret_cast<const char *>(image.constScanLine(y)), image.width() * 4);
    }
    for (int p = 0; p < document.pageCount(); ++p) {
        const Page &page = document.page(p);
        add(qint64(page.items.size()));
        for (const PageItem &item : page.items) {
            add(item.x);
            add(item.y);
            add(item.w);
            add(item.h);
            add(item.data);
            add(quint32(item.length | quint32(item.style) << 16));
            add(quint32(quint8(item.kind) | quint32(item.flags) << 8));
            // The source is hashed by its name, so its index in the document's list does not
            // matter.
            addText(document.sourceName(item.source));
        }
        addText(page.text);
    }
    // The rest that never reached 64 KiB; without this a small document would hash to nothing but
    // an empty input.
    hash.addData(pending);
    return hash.result();
}

// Works from the report's definition, so it can be used before a document exists, and keeps the
// margins that fullPageLayout sets to 0.
QPageLayout pageLayoutOf(const PageSetup &page)
{
    const bool landscape = page.width > page.height;
    const QSizeF portrait(landscape ? page.height : page.width, landscape ? page.width : page.height);
    const QPageSize size(portrait, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
    // The margins as the report lays them out, on the page as it is turned.
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(page.marginLeft, page.marginTop, page.marginRight, page.marginBottom),
                       QPageLayout::Millimeter);
}

// The printer's ranges count from 1 and the document's pages from 0: a range of 2 to 3 gives 1 and
// 2. No range means all pages, and pages past the last are dropped.
QList<int> pagesToPrint(const QPrinter &printer, int pageCount)
{
    const QPageRanges ranges = printer.pageRanges();
    QList<int> pages;
    for (int page = 1; page <= pageCount; ++page)
        if (ranges.isEmpty() || ranges.contains(page))
            pages.append(page - 1);
    return pages;
}

// Only the last suffix counts, in either case: "vendas.pdf.RAF" is an archive, while a name with
// another suffix or none is a PDF.
PrintFileFormat printFileFormat(const QString &fileName)
{
    return QFileInfo(fileName).suffix().compare(QLatin1String("raf"), Qt::CaseInsensitive) == 0
        ? PrintFileFormat::Archive
        : PrintFileFormat::Pdf;
}

// ---------------------------------------------------------------------------------------------

int printDocument(const Document &document, const QPrinter &printer, const PdfOptions &pdf)
{
    const QList<int> chosen = pagesToPrint(printer, document.pageCount());
    // Checked before an output is chosen, so a range outside the report does not leave an empty
    // file behind.
    if (chosen.isEmpty())
        throw PrintError(QStringLiteral("As páginas pedidas não existem no relatório, que tem %1 página(s): nada foi impresso.")
                             .arg(document.pageCount()));
    const int copies = qMax(1, printer.copyCount());

    // A file name is enough to send the output to a file, even when the printer's format is not
    // PDF.
    if (printer.outputFormat() == QPrinter::PdfFormat || !printer.outputFileName().isEmpty()) {
        const QString fileName = printer.outputFileName();
        // A file holds every copy: the chosen pages again for each (collated) or each page so
        // many times.
        QList<int> pages;
        // Pages 0 and 1 in two copies give 0, 1, 0, 1 when collated and 0, 0, 1, 1 otherwise.
        if (printer.collateCopies()) {
            for (int c = 0; c < copies; ++c)
                pages += chosen;
        } else {
            for (int page : chosen)
                for (int c = 0; c < copies; ++c)
                    pages.append(page);
        }
        QString error;
        switch (printFileFormat(fileName)) {
        case PrintFileFormat::Pdf:
            if (!writePdfFile(document, fileName, pages, printer.docName(), &error, pdf))
                throw PrintError(error);
            break;
        case PrintFileFormat::Archive:
            // The archive keeps the document whole, to be printed from later.
            try {
                // The chosen pages and the copies have no effect on an archive. Its error is
                // passed on as a PrintError, so callers have one type to catch for both file
                // formats.
                writeArchive(document, fileName);
            } catch (const ArchiveError &e) {
                throw PrintError(e.message());
            }
            break;
        }
        return 0;
    }

    if (printer.printerName().isEmpty())
        throw PrintError(QStringLiteral("Nenhuma impressora foi escolhida: nada foi impresso."));
    // Here copies and collation go along as job options, and chosen holds each page once.
    JobOptions options;
    options.title = printer.docName();
    options.copies = copies;
    options.collate = printer.collateCopies();
    options.paper = printer.pageLayout().pageSize();
    options.duplex = printer.duplex();
    return printToQueue(document, printer.printerName(), options, chosen);
}

// Returns false when produce does, with nothing printed; a failure of the printing itself comes as
// a PrintError.
bool printReport(Report &report, const QPrinter &printer, const PdfOptions &pdf)
{
    auto document = report.createDocument();
    if (!report.produce(*document))
        return false;
    printDocument(*document, printer, pdf);
    return true;
}

QString noPrinterNote()
{
    return QStringLiteral("Nenhuma impressora está instalada neste computador: o relatório será gravado "
                          "no arquivo indicado abaixo.");
}

namespace {

// What the print dialog starts from.
struct DialogSetup {
    QPageLayout layout;
    QString docName;
    QString pdfFile;     // the file offered for output to a file
    QString archiveFile; // when not empty, the archive is offered beside PDF
    bool showDialog = true;
};

// The print dialog on printer, as printReport(Report &, QWidget *) describes it. Returns false
// when the user cancelled it.
bool choosePrinter(QPrinter &printer, const DialogSetup &setup, QWidget *dialogParent, PdfOptions &pdf)
{
    printer.setDocName(setup.docName);
    const QString file = setup.pdfFile;
    // The printer stays on the system's default printer: output to a file is the user's choice
    // in the dialog, where the default file waits. Only without any printer does it start there.
    const bool noPrinter = QPrinterInfo::availablePrinterNames().isEmpty();
    if (noPrinter) {
        // With no printer, no file and no dialog to ask for one, the output has nowhere to go.
        if (file.isEmpty() && !setup.showDialog)
            throw PrintError(QStringLiteral("Nenhuma impressora está instalada neste computador: nada foi impresso."));
        printer.setOutputFormat(QPrinter::PdfFormat);
        if (!file.isEmpty())
            printer.setOutputFileName(file);
    }
    printer.setFullPage(true);
    printer.setPageLayout(setup.layout);
    if (!setup.showDialog)
        return true;

    // The dialog can be destroyed together with its parent while exec runs; the QPointer then
    // turns null, which is tested before the check box is read.
    QPointer<QPrintDialog> dialog = new QPrintDialog(&printer, dialogParent);
    dialog->setObjectName(QStringLiteral("DialogoImpressao"));
    // The file offered when the user picks output to a file. Its folder (the user's
    // documents) may not exist yet: it is made when the output goes to the file, as the
    // dialog refuses a file it cannot write.
    auto *fileName = dialog->findChild<QLineEdit *>(QStringLiteral("filename"));
    // Qt's own widgets are looked up by object name. Where the dialog is built otherwise these are
    // null, and the additions that need them are skipped.
    auto *box = qobject_cast<QBoxLayout *>(dialog->layout());
    if (fileName && !file.isEmpty()) {
        fileName->setText(file);
        // Makes the folder only while the file field is enabled and still holds the offered name,
        // so printing on paper or to another place creates no folder.
        auto makeFolder = [fileName, file] {
            if (fileName->isEnabled() && fileName->text() == file)
                QDir().mkpath(QFileInfo(file).absolutePath());
        };
        if (auto *printers = dialog->findChild<QComboBox *>(QStringLiteral("printers")))
            QObject::connect(printers, &QComboBox::currentIndexChanged, fileName, makeFolder);
        // Without printers the output goes to the file from the start, so there need not be a
        // change of printer to set off makeFolder.
        if (noPrinter)
            QDir().mkpath(QFileInfo(file).absolutePath());
    }
    // The file's format (PDF or the report archive, told by the file's suffix) and PDF/A.
    QCheckBox *pdfa = nullptr;
    if (fileName && box) {
        auto *row = new QWidget(dialog);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        if (!setup.archiveFile.isEmpty()) {
            auto *format = new QComboBox(row);
            format->setObjectName(QStringLiteral("FormatoArquivo"));
            format->addItem(QStringLiteral("PDF (*.pdf)"));
            format->addItem(QStringLiteral("Arquivo de relatório (*.raf)"));
            rowLayout->addWidget(new QLabel(QStringLiteral("Formato do arquivo:"), row));
            rowLayout->addWidget(format);
            const QString archive = setup.archiveFile;
            // The offered PDF and archive names are exchanged for each other, and a name the user
            // typed keeps its folder and base: "vendas.2.pdf" becomes "vendas.2.raf". The choice
            // lives on only in the file name, as printDocument goes by the suffix and does not see
            // this box.
            QObject::connect(format, &QComboBox::currentIndexChanged, fileName, [fileName, file, archive](int index) {
                const QString now = fileName->text();
                const bool toArchive = index == 1;
                if (toArchive && (now == file || now.isEmpty())) {
                    QDir().mkpath(QFileInfo(archive).absolutePath());
                    fileName->setText(archive);
                } else if (!toArchive && now == archive) {
                    fileName->setText(file);
                } else {
                    const QFileInfo info(now);
                    fileName->setText(info.dir().filePath(info.completeBaseName() + (toArchive ? QStringLiteral(".raf")
                                                                                                : QStringLiteral(".pdf"))));
                }
            });
        }
        pdfa = new QCheckBox(QStringLiteral("PDF/A (guarda de longo prazo)"), row);
        pdfa->setObjectName(QStringLiteral("PdfA"));
        rowLayout->addWidget(pdfa);
        rowLayout->addStretch();
        box->insertWidget(box->count() - 1, row);
    }
    if (noPrinter) {
        auto *note = new QLabel(noPrinterNote(), dialog);
        note->setObjectName(QStringLiteral("AvisoSemImpressora"));
        note->setWordWrap(true);
        if (box)
            box->insertWidget(0, note);
    }
    const int result = dialog->exec();
    // Read while the dialog still exists; without the check box, pdf keeps what the caller set.
    if (dialog && pdfa)
        pdf.pdfa = pdfa->isChecked();
    // Deleted here rather than left to the parent, which would otherwise gather one dialog per
    // print. Deleting a null pointer does nothing.
    delete dialog.data();
    return result == QDialog::Accepted;
}

QPageLayout documentLayout(const Document &document)
{
    return fullPageLayout(document);
}

} // namespace

// The dialog comes before the report is produced, so cancelling costs no production; the paper is
// therefore taken from the definition. False means cancelled or not produced.
bool printReport(Report &report, QWidget *dialogParent)
{
    QPrinter printer(QPrinter::HighResolution);
    PdfOptions pdf;
    if (!choosePrinter(printer,
                       {pageLayoutOf(report.definition().page), report.documentName(), report.defaultPrintFile(),
                        report.defaultArchiveFile(), report.showPrintDialog()},
                       dialogParent, pdf))
        return false;
    return printReport(report, printer, pdf);
}

// No archive name is passed, so the dialog offers no choice of format, though a typed name ending
// in .raf still gives an archive. False means the user cancelled; failures are thrown.
bool printDocument(const Document &document, QWidget *dialogParent, const QString &defaultFile)
{
    QPrinter printer(QPrinter::HighResolution);
    PdfOptions pdf;
    if (!choosePrinter(printer, {documentLayout(document), document.info().title, defaultFile, {}, true}, dialogParent,
                       pdf))
        return false;
    printDocument(document, printer, pdf);
    return true;
}

} // namespace kolva::report
