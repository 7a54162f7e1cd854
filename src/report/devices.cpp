#include "report/devices.h"

#include "report/report.h"

#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

namespace kolva::report {

namespace {

int alignmentFlags(const Style &s)
{
    int flags = Qt::TextDontClip | Qt::TextSingleLine;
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

QPageLayout pageLayoutOf(const Document &document)
{
    const double w = document.pageWidth(), h = document.pageHeight();
    const bool landscape = w > h;
    const QSizeF portrait(landscape ? h : w, landscape ? w : h);
    QPageSize size(portrait, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

} // namespace

void paintPage(QPainter &painter, const Document &document, int pageIndex, double pixelsPerMm)
{
    if (pageIndex < 0 || pageIndex >= document.pageCount())
        return;
    const Page &page = document.page(pageIndex);
    const double s = pixelsPerMm;
    const double pointToPixel = pixelsPerMm * 25.4 / 72.0;

    enum class Mode { None, Text, Shape };
    Mode mode = Mode::None;
    int lastStyle = -1;
    int textFlags = 0;
    painter.save();
    for (const PageItem &item : page.items) {
        const QRectF rect(item.x * s, item.y * s, item.w * s, item.h * s);
        switch (item.kind) {
        case ItemKind::Text: {
            if (mode != Mode::Text || lastStyle != item.style) {
                const Style &st = document.style(item.style);
                painter.setFont(document.font(item.style));
                painter.setPen(QColor::fromRgba(st.textColor));
                textFlags = alignmentFlags(st);
                mode = Mode::Text;
                lastStyle = item.style;
            }
            if (item.pageText() == PageText::None) {
                const QString text = QString::fromRawData(page.text.constData() + item.data, item.length);
                painter.drawText(rect, textFlags, text);
            } else {
                painter.drawText(rect, textFlags, document.itemText(pageIndex, item));
            }
            break;
        }
        case ItemKind::Rect:
        case ItemKind::Line: {
            if (mode != Mode::Shape || lastStyle != item.style) {
                const Style &st = document.style(item.style);
                if (st.hasPen)
                    painter.setPen(QPen(QColor::fromRgba(st.penColor), st.penWidth * pointToPixel,
                                        Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
                else
                    painter.setPen(Qt::NoPen);
                painter.setBrush(st.hasBrush ? QBrush(QColor::fromRgba(st.brushColor)) : QBrush(Qt::NoBrush));
                mode = Mode::Shape;
                lastStyle = item.style;
            }
            if (item.kind == ItemKind::Rect)
                painter.drawRect(rect);
            else
                painter.drawLine(rect.topLeft(), rect.bottomRight());
            break;
        }
        case ItemKind::Image: {
            const QImage &image = document.image(item.data);
            QRectF target = rect;
            if (item.flags & 1 && !image.isNull()) {
                QSizeF fitted = QSizeF(image.size()).scaled(rect.size(), Qt::KeepAspectRatio);
                target = QRectF(QPointF(rect.center().x() - fitted.width() / 2, rect.center().y() - fitted.height() / 2),
                                fitted);
            }
            painter.drawImage(target, image);
            break;
        }
        }
    }
    painter.restore();
}

QImage renderPage(const Document &document, int pageIndex, double dpi)
{
    const double pxPerMm = dpi / 25.4;
    QImage image(qMax(1, qRound(document.pageWidth() * pxPerMm)), qMax(1, qRound(document.pageHeight() * pxPerMm)),
                 QImage::Format_RGB32);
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

bool writePdf(const Document &document, const QString &fileName, QString *error)
{
    QPdfWriter writer(fileName);
    writer.setCreator(QStringLiteral("Kolva Relatórios"));
    writer.setPageLayout(pageLayoutOf(document));
    QPainter painter;
    if (!painter.begin(&writer)) {
        if (error)
            *error = QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(fileName);
        return false;
    }
    const double pxPerMm = writer.resolution() / 25.4;
    for (int i = 0; i < document.pageCount(); ++i) {
        if (i > 0)
            writer.newPage();
        paintPage(painter, document, i, pxPerMm);
    }
    if (!painter.end()) {
        if (error)
            *error = QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(fileName);
        return false;
    }
    return true;
}

void setupPrinter(QPrinter &printer, const Document &document)
{
    printer.setFullPage(true);
    printer.setPageLayout(pageLayoutOf(document));
}

bool printDocument(const Document &document, QPrinter &printer, QString *error)
{
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (error)
            *error = QStringLiteral("Não foi possível iniciar a impressão.");
        return false;
    }
    int from = printer.fromPage() > 0 ? printer.fromPage() : 1;
    int to = printer.toPage() > 0 ? printer.toPage() : document.pageCount();
    to = qMin(to, document.pageCount());
    const double pxPerMm = printer.resolution() / 25.4;
    bool first = true;
    for (int page = from; page <= to; ++page) {
        if (!first)
            printer.newPage();
        first = false;
        paintPage(painter, document, page - 1, pxPerMm);
    }
    painter.end();
    return true;
}

bool printReport(Report &report, QPrinter &printer, QString *error)
{
    auto document = report.createDocument();
    if (!report.produce(*document))
        return false;
    setupPrinter(printer, *document);
    return printDocument(*document, printer, error);
}

} // namespace kolva::report
