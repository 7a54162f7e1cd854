// The painter of pages behind every device, shared by the paint routine and the PDF writer
// (which keeps one for all the pages of a file, so that faces are read once).
#pragma once

#include "report/pagemodel.h"

#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QVarLengthArray>

#include <vector>

class QPainter;

namespace kolva::report {

// Draws pages on one device. Texts are laid out here as glyph runs from the document's own
// measurements (no shaping, no kerning: the advances the fill measured), and the texts of one
// style are drawn together until a filled box or a picture could cover them. On a PDF that
// writes one text object per style and stretch instead of one per item.
class PagePainter
{
public:
    PagePainter(QPainter &painter, const Document &document, double pixelsPerMm)
        : m_painter(painter)
        , m_doc(document)
        , m_scale(pixelsPerMm)
    {
    }

    void paint(int pageIndex);

private:
    struct Face {
        bool ready = false;
        bool latin1Ready = false;
        QRawFont raw;
        double ascent = 0, descent = 0;
        // Glyph and advance of each Latin-1 character, looked up once: nearly every text of a
        // report is made of these.
        quint32 latin1Glyph[256];
        double latin1Advance[256];
    };
    struct Batch {
        quint16 style;
        QList<quint32> glyphs;
        QList<QPointF> positions;
    };

    Face &face(quint16 style);
    void prepareLatin1(Face &f);
    bool queueText(const PageItem &item, QStringView text);
    void flush();
    void drawTextDirect(const PageItem &item, const QString &text);

    QPainter &m_painter;
    const Document &m_doc;
    double m_scale;
    std::vector<Face> m_faces;
    std::vector<Batch> m_batches;
    QVarLengthArray<quint32, 128> m_glyphs;
    QVarLengthArray<QPointF, 128> m_advances;
    int m_lastShapeStyle = -1;
};

} // namespace kolva::report
