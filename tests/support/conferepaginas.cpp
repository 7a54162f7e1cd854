/*
 * Checks the layout of a filled report document and fails the running test when something is wrong
 * on a page. Each text is measured into a box, a line position and a drawn area, and those
 * rectangles are compared with the box, the printable area and the other texts of the page. The
 * findings come back as a list of messages, empty when all is well, which a second function turns
 * into one test failure.
 */
#include "conferepaginas.h"

#include <report/textmetrics.h>

#include <QRectF>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <functional>

namespace kolva::test {

namespace {

using namespace Qt::StringLiterals;

constexpr double Folga = 0.02;      // millimetres: float positions and summed advances
constexpr double MargemPapel = 5.0; // millimetres inside the paper edge

// Names of the elements of the page header and footer.
QSet<QString> mobilia(const report::ReportDef &layout)
{
    // Unnamed elements add nothing, but their children are still visited. The lambda is held in a
    // std::function so that it can call itself.
    QSet<QString> nomes;
    std::function<void(const std::vector<std::unique_ptr<report::Element>> &)> junta =
        [&](const std::vector<std::unique_ptr<report::Element>> &elementos) {
            for (const auto &e : elementos) {
                if (!e->name.isEmpty())
                    nomes.insert(e->name);
                junta(e->children);
            }
        };
    for (const report::Band *banda : {layout.pageHeader.get(), layout.pageFooter.get()})
        if (banda)
            junta(banda->elements);
    return nomes;
}

struct Texto
{
    QString fonte;
    QString texto;
    QRectF caixa;
    QRectF tinta;   // where the text's line lies, by the fill's metrics
    QRectF desenho; // what is drawn of it
    bool cortavel = false; // free text, laid out to be cut at its box
};

// True when fora sticks out of dentro on at least one side by more than Folga. With a right edge
// at 100.00, a text ending at 100.01 passes and one ending at 100.03 does not.
bool alem(const QRectF &dentro, const QRectF &fora)
{
    return fora.left() < dentro.left() - Folga || fora.right() > dentro.right() + Folga
        || fora.top() < dentro.top() - Folga || fora.bottom() > dentro.bottom() + Folga;
}

QString mm(const QRectF &r)
{
    return u"(%1, %2; %3 x %4)"_s.arg(r.x(), 0, 'f', 2).arg(r.y(), 0, 'f', 2).arg(r.width(), 0, 'f', 2).arg(r.height(), 0, 'f', 2);
}

Texto medeTexto(const report::Document &doc, int pagina, const report::PageItem &item)
{
    Texto t;
    t.fonte = doc.sourceName(item.source);
    t.texto = doc.itemText(pagina, item);
    const report::Style &s = doc.style(item.style);
    t.caixa = QRectF(item.x, item.y, item.w, item.h);
    // The size is that of a single line, and alignment decides where an overflow goes. A 40 mm
    // text in a 30 mm box at x = 10 starts at 0 when right-aligned and at 5 when centred.
    const double largura = report::textWidthMm(s.font, t.texto);
    const double altura = report::lineHeightMm(s.font);
    double x = item.x;
    if (s.align == report::HAlign::Right)
        x = item.x + item.w - largura;
    else if (s.align == report::HAlign::Center)
        x = item.x + (item.w - largura) / 2;
    double y = item.y;
    if (s.valign == report::VAlign::Bottom)
        y = item.y + item.h - altura;
    else if (s.valign == report::VAlign::Middle)
        y = item.y + (item.h - altura) / 2;
    t.tinta = QRectF(x, y, largura, altura);
    // The devices cut at the box what goes past it.
    t.desenho = alem(t.caixa, t.tinta) ? t.tinta.intersected(t.caixa) : t.tinta;
    t.cortavel = s.fit == report::TextFit::Clip;
    return t;
}

} // namespace

QStringList faltasNasPaginas(const report::Document &doc, const report::ReportDef &layout)
{
    QStringList faltas;
    const QSet<QString> nomesMobilia = mobilia(layout);
    // On a 210 x 297 page this spans 5 to 205 across and 5 to 292 down.
    const QRectF imprimivel(MargemPapel, MargemPapel, doc.pageWidth() - 2 * MargemPapel,
                            doc.pageHeight() - 2 * MargemPapel);
    for (int p = 0; p < doc.pageCount(); ++p) {
        const report::Page &pagina = doc.page(p);
        const QString onde = u"página %1: "_s.arg(p + 1);
        // Stays true until an item comes from outside the header and footer, so a page with no
        // items is reported too. A one-page document is exempt.
        bool soMobilia = true;
        std::vector<Texto> textos;
        for (const report::PageItem &item : pagina.items) {
            if (!nomesMobilia.contains(doc.sourceName(item.source)))
                soMobilia = false;
            if (item.kind != report::ItemKind::Text)
                continue;
            Texto t = medeTexto(doc, p, item);
            if (t.texto.isEmpty())
                continue;
            if (!t.cortavel && alem(t.caixa, t.tinta))
                faltas << onde + u"%1 \"%2\" além da caixa: texto %3, caixa %4"_s.arg(t.fonte, t.texto, mm(t.tinta), mm(t.caixa));
            // Tests the drawn part, since what is cut at the box never reaches the paper.
            if (alem(imprimivel, t.desenho))
                faltas << onde + u"%1 \"%2\" a menos de 5 mm da borda do papel: %3"_s.arg(t.fonte, t.texto, mm(t.desenho));
            textos.push_back(std::move(t));
        }
        if (soMobilia && doc.pageCount() > 1)
            faltas << onde + u"só cabeçalho e rodapé"_s;

        // Overlaps, sweeping down the page.
        std::sort(textos.begin(), textos.end(), [](const Texto &a, const Texto &b) { return a.desenho.top() < b.desenho.top(); });
        for (size_t i = 0; i < textos.size(); ++i) {
            const Texto &a = textos[i];
            // The sort by top edge lets this loop stop early: once one text starts below the end
            // of a, so do those after it. For a drawn from 10 to 14, it stops at the first top of
            // 13.98 or more.
            for (size_t j = i + 1; j < textos.size() && textos[j].desenho.top() < a.desenho.bottom() - Folga; ++j) {
                const Texto &b = textos[j];
                const QRectF comum = a.desenho.intersected(b.desenho);
                // Both sides of the shared area must exceed the tolerance, so lines that merely
                // touch are not overlaps.
                if (comum.width() <= Folga || comum.height() <= Folga)
                    continue;
                // The same text drawn twice at one place reads as one.
                if (a.texto == b.texto && a.desenho == b.desenho)
                    continue;
                faltas << onde + u"%1 \"%2\" %3 sobre %4 \"%5\" %6"_s.arg(a.fonte, a.texto, mm(a.desenho), b.fonte, b.texto, mm(b.desenho));
            }
        }
    }
    return faltas;
}

void conferePaginas(const report::Document &doc, const report::ReportDef &layout)
{
    const QStringList faltas = faltasNasPaginas(doc, layout);
    if (faltas.isEmpty())
        return;
    // Gives the full count but lists only the first 12 findings. Name and findings go in through
    // one arg call, so a percent sign in a report text is not taken for a placeholder.
    const QString mensagem = u"%1 falta(s) nas páginas de %2:\n  %3"_s.arg(faltas.size())
                                 .arg(layout.name, faltas.mid(0, 12).join(u"\n  "_s));
    // Called as a function, this does not return from the calling test as the QFAIL macro would.
    QTest::qFail(qPrintable(mensagem), __FILE__, __LINE__);
}

} // namespace kolva::test
