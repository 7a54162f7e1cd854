/*
 * Measures and wraps report text in millimetres. The measuring functions ask measure() for a cache
 * entry keyed by the whole font spec; the first request builds it through makeFont() and
 * resolvedFamily(), against a one-pixel image set to 1200 dpi. Widths are sums of single-character
 * advances, shared by textWidthMm() and wrapAnywhere(), so a width and a line break follow from
 * the same figures.
 */
#include "report/textmetrics.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>

#include <array>
#include <memory>
#include <vector>

namespace kolva::report {

namespace {

constexpr double ReferenceDpi = 1200.0;
constexpr double MmPerReferencePixel = 25.4 / ReferenceDpi;

QPaintDevice *referenceDevice()
{
    // Only the resolution of this image matters: the font metrics read it from there. 1200 /
    // 0.0254 rounds to 47244 dots per metre.
    static QImage image = [] {
        QImage i(1, 1, QImage::Format_ARGB32);
        const int dotsPerMeter = qRound(ReferenceDpi / 0.0254);
        i.setDotsPerMeterX(dotsPerMeter);
        i.setDotsPerMeterY(dotsPerMeter);
        return i;
    }();
    return &image;
}

struct Measure {
    FontSpec fontSpec;
    QFont font;
    std::unique_ptr<QFontMetricsF> metrics;
    double lineHeight = 0;
    std::array<float, 256> latin1{}; // advance of each Latin-1 character, in millimetres
};

// Entries are held by pointer so that the references measure() hands out stay valid when the
// vector grows.
std::vector<std::unique_ptr<Measure>> &cache()
{
    static std::vector<std::unique_ptr<Measure>> c;
    return c;
}

Measure &measure(const FontSpec &fontSpec)
{
    for (const auto &m : cache())
        if (m->fontSpec == fontSpec)
            return *m;
    auto m = std::make_unique<Measure>();
    m->fontSpec = fontSpec;
    m->font = makeFont(fontSpec);
    m->metrics = std::make_unique<QFontMetricsF>(m->font, referenceDevice());
    m->lineHeight = m->metrics->height() * MmPerReferencePixel;
    for (int c = 0; c < 256; ++c)
        m->latin1[size_t(c)] = float(m->metrics->horizontalAdvance(QChar(c)) * MmPerReferencePixel);
    cache().push_back(std::move(m));
    return *cache().back();
}

double advance(Measure &m, QChar c)
{
    if (c.unicode() < 256)
        return m.latin1[c.unicode()];
    return m.metrics->horizontalAdvance(c) * MmPerReferencePixel;
}

} // namespace

QString resolvedFamily(const QString &family)
{
    // Keyed by the name exactly as given; a font installed later does not change an answer already
    // stored.
    static QHash<QString, QString> resolved;
    const auto it = resolved.constFind(family);
    if (it != resolved.constEnd())
        return *it;
    QString result = family;
    const QStringList families = QFontDatabase::families();
    if (!families.contains(family, Qt::CaseInsensitive)) {
        // Metric-compatible faces, so that a layout drawn for these fonts keeps its line breaks.
        static const QHash<QString, QString> compatible = {
            {QStringLiteral("arial"), QStringLiteral("Liberation Sans")},
            {QStringLiteral("helvetica"), QStringLiteral("Liberation Sans")},
            {QStringLiteral("times new roman"), QStringLiteral("Liberation Serif")},
            {QStringLiteral("courier new"), QStringLiteral("Liberation Mono")},
        };
        // The keys are lower case, hence toLower(). A family without an installed substitute comes
        // back unchanged.
        const QString substitute = compatible.value(family.toLower());
        if (!substitute.isEmpty() && families.contains(substitute, Qt::CaseInsensitive))
            result = substitute;
    }
    resolved.insert(family, result);
    return result;
}

QFont makeFont(const FontSpec &fontSpec)
{
    QFont font(resolvedFamily(fontSpec.family));
    font.setPointSizeF(fontSpec.size);
    font.setBold(fontSpec.bold);
    font.setItalic(fontSpec.italic);
    font.setUnderline(fontSpec.underline);
    font.setHintingPreference(QFont::PreferNoHinting);
    // Widths are summed character by character, so kerned pairs would be drawn at a width other
    // than the measured one.
    font.setKerning(false);
    return font;
}

double lineHeightMm(const FontSpec &fontSpec)
{
    return measure(fontSpec).lineHeight;
}

double textWidthMm(const FontSpec &fontSpec, QStringView text)
{
    Measure &m = measure(fontSpec);
    double w = 0;
    for (const QChar c : text)
        w += advance(m, c);
    return w;
}

QStringList wrapAnywhere(const FontSpec &fontSpec, const QString &text, double widthMm)
{
    Measure &m = measure(fontSpec);
    QStringList lines;
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (QString paragraph : paragraphs) {
        if (paragraph.endsWith(QLatin1Char('\r')))
            paragraph.chop(1);
        int start = 0;
        double w = 0;
        for (int i = 0; i < paragraph.size(); ++i) {
            const double a = advance(m, paragraph.at(i));
            // The 1e-6 keeps rounding in the sum from breaking a line that just fits; i > start
            // keeps an overwide character from emitting an empty line before it. With 10 mm
            // characters and a width of 25, the third reaches 30, so two are emitted and the third
            // starts the next line.
            if (w + a > widthMm + 1e-6 && i > start) {
                lines << paragraph.mid(start, i - start);
                start = i;
                w = 0;
            }
            w += a;
        }
        // An empty paragraph still yields one empty line, and so does an empty text.
        lines << paragraph.mid(start);
    }
    return lines;
}

} // namespace kolva::report
