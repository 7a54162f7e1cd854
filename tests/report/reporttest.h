// Helpers the report tests share: fixtures from resources, rows, and reading the page model.
#pragma once

#include "report/layoutloader.h"
#include "report/report.h"

#include <QStringList>
#include <QTest>

#include <memory>
#include <vector>

namespace kolva::report::test {

inline std::unique_ptr<Report> fixture(const QString &name)
{
    return std::make_unique<Report>(loadLayout(QStringLiteral(":/layouts/%1.xml").arg(name)));
}

// Rows of one or more fields; each list is one row.
inline std::vector<QVariantList> rows(std::initializer_list<QVariantList> list)
{
    return std::vector<QVariantList>(list);
}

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

inline QStringList textsOf(const Document &doc, const QString &source, int page = -1)
{
    QStringList texts;
    for (const Found &f : itemsOf(doc, source))
        if (page < 0 || f.page == page)
            texts << f.text;
    return texts;
}

inline QStringList pageTexts(const Document &doc, int page)
{
    QStringList texts;
    for (const PageItem &item : doc.page(page).items)
        if (item.kind == ItemKind::Text)
            texts << doc.itemText(page, item);
    return texts;
}

inline bool near(double a, double b)
{
    return std::abs(a - b) < 0.01;
}

} // namespace kolva::report::test
