/*
 * Paints the toolbar pictures with vector calls, one pixmap for each icon size. The entry point
 * asks for the sizes in turn; for each, a transparent pixmap gets a scaled painter, and one set of
 * drawing coordinates then serves them all. Nothing is cached, so each request paints its pictures
 * again.
 */
#include "forms/icons_p.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace kolva::forms::detail {

namespace {

const QColor kNavy(0, 0, 128);

// Drawn on a 32 x 32 grid and scaled to the size asked.
void draw(QPainter &p, Picture which)
{
    p.setRenderHint(QPainter::Antialiasing);
    switch (which) {
    case Picture::Door: {
        p.setPen(QPen(QColor(90, 60, 20), 1.5));
        p.setBrush(QColor(196, 140, 70));
        p.drawRect(QRectF(6, 3, 14, 26));
        p.setBrush(QColor(230, 200, 60));
        p.drawEllipse(QPointF(17, 16), 1.4, 1.4);
        QPainterPath arrow;
        arrow.moveTo(20, 14);
        arrow.lineTo(26, 14);
        arrow.lineTo(26, 10);
        arrow.lineTo(31, 16);
        arrow.lineTo(26, 22);
        arrow.lineTo(26, 18);
        arrow.lineTo(20, 18);
        arrow.closeSubpath();
        p.setPen(QPen(QColor(0, 90, 0), 1));
        p.setBrush(QColor(40, 170, 40));
        p.drawPath(arrow);
        break;
    }
    case Picture::Printer: {
        p.setPen(QPen(Qt::black, 1.2));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 3, 14, 10));
        p.setBrush(QColor(170, 170, 170));
        p.drawRoundedRect(QRectF(3, 12, 26, 11), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(8, 19, 16, 10));
        p.setPen(QPen(QColor(90, 90, 90), 1));
        p.drawLine(QPointF(11, 23), QPointF(21, 23));
        p.drawLine(QPointF(11, 26), QPointF(19, 26));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 160, 0));
        p.drawEllipse(QPointF(25, 15.5), 1.3, 1.3);
        break;
    }
    case Picture::First:
    case Picture::Prior:
    case Picture::Next:
    case Picture::Last: {
        // The two directions mirror each other about x = 16: the left tip at 11 becomes the right
        // tip at 21. First and Last add a bar just beyond the tip, at 7 to 10 and at 22 to 25.
        const bool left = which == Picture::First || which == Picture::Prior;
        p.setPen(Qt::NoPen);
        p.setBrush(kNavy);
        QPolygonF triangle;
        if (left)
            triangle << QPointF(22, 7) << QPointF(22, 25) << QPointF(11, 16);
        else
            triangle << QPointF(10, 7) << QPointF(10, 25) << QPointF(21, 16);
        p.drawPolygon(triangle);
        if (which == Picture::First)
            p.drawRect(QRectF(7, 7, 3, 18));
        else if (which == Picture::Last)
            p.drawRect(QRectF(22, 7, 3, 18));
        break;
    }
    }
}

QPixmap render(Picture which, int size)
{
    QPixmap pixmap(size, size);
    // A new pixmap's contents are undefined, so it is cleared before the painter opens on it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // The divisor is a floating-point 32.0 because 24 / 32 in integers would be 0; size 24 scales
    // by 0.75.
    painter.scale(size / 32.0, size / 32.0);
    draw(painter, which);
    return pixmap;
}

} // namespace

QIcon picture(Picture which)
{
    // The disabled look (grey) comes from the style, from these same pictures.
    QIcon icon;
    // The preview asks for 16 on its page buttons and 24 on the captioned ones.
    for (int size : {16, 24, 32})
        icon.addPixmap(render(which, size));
    return icon;
}

} // namespace kolva::forms::detail
