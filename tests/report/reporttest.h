// Helpers the report tests share: fixtures from resources, rows, and reading the page model.
#pragma once

#include "report/layoutloader.h"
#include "report/report.h"

#include <QDateTime>
#include <QStringList>
#include <QTest>

#include <memory>
#include <vector>

namespace kolva::report::test {

// Every call parses the layout again from the Qt resources, so handlers and pipelines set on one
// report do not reach the next one. The name "listing" becomes ":/layouts/listing.xml".
inline std::unique_ptr<Report> fixture(const QString &name)
{
    return std::make_unique<Report>(loadLayout(QStringLiteral(":/layouts/%1.xml").arg(name)));
}

// Rows of one or more fields; each list is one row.
inline std::vector<QVariantList> rows(std::initializer_list<QVariantList> list)
{
    return std::vector<QVariantList>(list);
}

// The item points into the document's own page, so a Found is usable only while that Document
// lives and its pages stay unchanged; the text is a string of its own. Pages count from 0.
struct Found {
    int page;
    const PageItem *item;
    QString text;
};

// Every item made by the named layout element, page by page, in drawing order.
inline std::vector<Found> itemsOf(const Document &doc, const QString &source)
{
    std::vector<Found> found;
    for (int p = 0; p < doc.pageCount(); ++p)
        for (const PageItem &item : doc.page(p).items)
            if (doc.sourceName(item.source) == source)
                found.push_back({p, &item, doc.itemText(p, item)});
    return found;
}

// Filters what itemsOf finds, so the order is the same. A negative page, the default, keeps the
// texts of the whole document; otherwise it is the 0-based page.
inline QStringList textsOf(const Document &doc, const QString &source, int page = -1)
{
    QStringList texts;
    for (const Found &f : itemsOf(doc, source))
        if (page < 0 || f.page == page)
            texts << f.text;
    return texts;
}

// Selects by kind, not by element, so boxes, lines and pictures drop out and the texts keep their
// drawing order.
inline QStringList pageTexts(const Document &doc, int page)
{
    QStringList texts;
    for (const PageItem &item : doc.page(page).items)
        if (item.kind == ItemKind::Text)
            texts << doc.itemText(page, item);
    return texts;
}

// The tolerance is absolute: 10.005 is near 10 and 10.02 is not. A NaN is near nothing.
inline bool near(double a, double b)
{
    return std::abs(a - b) < 0.01;
}

// The pipelines of the "map" fixture: chambers, their lots and half carcasses (reloaded by the
// chamber header's handler), a summary and three legends.
struct MapData {
    // The last digit of the name matters: the handler in bind() reads it to decide how many rows a
    // chamber gets.
    MemoryPipeline chambers{{QStringLiteral("CAMARA"), QStringLiteral("LINHA"), QStringLiteral("MATURACAO"),
                             QStringLiteral("FECHAMENTO")},
                            {{QStringLiteral("Câmara 01"), QStringLiteral("Linha 1"), QStringLiteral("NORMAL"),
                              QDateTime(QDate(2024, 3, 5), QTime(18, 40))},
                             {QStringLiteral("Câmara 02"), QStringLiteral("Linha 1"), QStringLiteral("NORMAL"),
                              QDateTime(QDate(2024, 3, 5), QTime(19, 5))}}};
    // Both stay empty until the chamber header's handler fills them for the current chamber.
    MemoryPipeline lots, items;
    // The totals, 90 and 12, are the numbers of items the handler makes for these chambers.
    MemoryPipeline summary{{QStringLiteral("CAMARA"), QStringLiteral("STATUS"), QStringLiteral("TOTAL")},
                           {{QStringLiteral("Câmara 01"), QStringLiteral("EX,UE,CHI,RUS,HALAL,KOSHER,GRAX,COTA481"), 90},
                            {QStringLiteral("Câmara 02"), QStringLiteral("EX"), 12}}};
    MemoryPipeline legend1{{QStringLiteral("DESCRICAO")}, {{QStringLiteral("EX")}, {QStringLiteral("UE")}}};
    MemoryPipeline legend2{{QStringLiteral("DESCRICAO")}, {{QStringLiteral("GRAX")}, {QStringLiteral("CHI")}, {QStringLiteral("RUS")}}};
    MemoryPipeline legend3{{QStringLiteral("DESCRICAO")}, {{QStringLiteral("12")}, {QStringLiteral("15")}}};

    // The report keeps pointers to these members, and the handler captures this, so the MapData
    // must stay in place and outlive the report's production.
    void bind(Report &report)
    {
        report.band(QStringLiteral("cabCamara")).beforePrint = QStringLiteral("cabCamaraBeforePrint");
        report.setHandler(QStringLiteral("cabCamaraBeforePrint"), [this] {
            // Reads the chamber the pipeline stands on at that moment, so the rows made below
            // belong to the header about to be printed.
            const bool first = chambers.value(QStringLiteral("CAMARA")).toString().endsWith(QLatin1Char('1'));
            std::vector<QVariantList> lotRows;
            // Chamber 01 gets eleven lots: 100, 101, 102, then 0 in the fourth place, then 104 to
            // 110. Chamber 02 stops at three and has no zero lot.
            for (int i = 0; i < (first ? 11 : 3); ++i)
                lotRows.push_back({i == 3 ? 0 : 100 + i});
            lots.setData({QStringLiteral("LOTE")}, std::move(lotRows));
            std::vector<QVariantList> itemRows;
            const int count = first ? 90 : 12;
            // Thirteen items share a lot: the 90 of chamber 01 fill lots 100 to 105 and leave 12
            // in lot 106, while the 12 of chamber 02 all fall in lot 200. SEQ runs on across lots,
            // and each row repeats the chamber's total.
            for (int i = 0; i < count; ++i)
                itemRows.push_back({(first ? 100 : 200) + i / 13, i + 1, QStringLiteral("12"), QStringLiteral("EX"), count});
            items.setData({QStringLiteral("LOTE"), QStringLiteral("SEQ"), QStringLiteral("ANOMALIAS"),
                           QStringLiteral("STATUS"), QStringLiteral("TOTAL")},
                          std::move(itemRows));
        });
        report.setHandler(QStringLiteral("detalheItemBeforePrint"), [] {});
        report.setPipeline(QStringLiteral("camaras"), &chambers);
        report.setPipeline(QStringLiteral("lotes"), &lots);
        report.setPipeline(QStringLiteral("itens"), &items);
        report.setPipeline(QStringLiteral("resumo"), &summary);
        report.setPipeline(QStringLiteral("legenda1"), &legend1);
        report.setPipeline(QStringLiteral("legenda2"), &legend2);
        report.setPipeline(QStringLiteral("legenda3"), &legend3);
    }
};

// Where two documents differ, item by item (place, size, kind, text as shown, style, element,
// picture); empty when they are the same.
inline QString firstDifference(const Document &a, const Document &b)
{
    // The counts are compared before the contents because the loops below index b with a's bounds.
    if (a.pageCount() != b.pageCount())
        return QStringLiteral("%1 páginas contra %2").arg(a.pageCount()).arg(b.pageCount());
    if (a.pageWidth() != b.pageWidth() || a.pageHeight() != b.pageHeight())
        return QStringLiteral("tamanho da página");
    for (int p = 0; p < a.pageCount(); ++p) {
        const auto &ia = a.page(p).items, &ib = b.page(p).items;
        if (ia.size() != ib.size())
            return QStringLiteral("página %1: %2 itens contra %3").arg(p + 1).arg(ia.size()).arg(ib.size());
        for (size_t i = 0; i < ia.size(); ++i) {
            const PageItem &x = ia[i], &y = ib[i];
            // The page is given from 1, as a reader counts, and the item from 0, as its index in
            // the page.
            const QString where = QStringLiteral("página %1 item %2 (%3)").arg(p + 1).arg(i).arg(a.itemText(p, x));
            // Compared exactly, without the tolerance of near(): a copy has to carry the same
            // values, not close ones.
            if (x.x != y.x || x.y != y.y || x.w != y.w || x.h != y.h || x.kind != y.kind || x.flags != y.flags)
                return where + QStringLiteral(": lugar ou tipo");
            if (a.itemText(p, x) != b.itemText(p, y))
                return where + QStringLiteral(": texto ") + b.itemText(p, y);
            // Styles and element names are looked up in each document's own table, so equal
            // content under different indices is no difference.
            if (!(a.style(x.style) == b.style(y.style)))
                return where + QStringLiteral(": estilo");
            if (a.sourceName(x.source) != b.sourceName(y.source))
                return where + QStringLiteral(": elemento");
            // Both pictures go to one pixel format first, so only their pixels count. The kind is
            // tested before because data is a picture index only in image items; in a text item it
            // is an offset.
            if (x.kind == ItemKind::Image
                && a.image(x.data).convertToFormat(QImage::Format_ARGB32) != b.image(y.data).convertToFormat(QImage::Format_ARGB32))
                return where + QStringLiteral(": imagem");
        }
    }
    return {};
}

} // namespace kolva::report::test
