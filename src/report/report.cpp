#include "report/report.h"

#include "report/fill_p.h"
#include "report/layoutloader.h"

#include <QFileInfo>

namespace kolva::report {

Error::Error(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}

Report::Report(std::unique_ptr<ReportDef> definition, QObject *parent)
    : QObject(parent)
    , m_def(std::move(definition))
{
    index();
}

Report::~Report() = default;

std::unique_ptr<Report> Report::fromFile(const QString &fileName, QObject *parent)
{
    return std::make_unique<Report>(loadLayout(fileName), parent);
}

void Report::index()
{
    std::function<void(ReportDef &)> walkDef;
    std::function<void(std::vector<std::unique_ptr<Element>> &)> walkElements =
        [&](std::vector<std::unique_ptr<Element>> &list) {
            for (auto &e : list) {
                if (!e->name.isEmpty())
                    m_elements.insert(e->name, e.get());
                walkElements(e->children);
                if (e->child)
                    walkDef(*e->child);
            }
        };
    auto walkBand = [&](Band *band) {
        if (!band)
            return;
        if (!band->name.isEmpty())
            m_bands.insert(band->name, band);
        walkElements(band->elements);
    };
    walkDef = [&](ReportDef &def) {
        for (BandKind k : {BandKind::Title, BandKind::PageHeader, BandKind::ColumnHeader, BandKind::Detail,
                           BandKind::ColumnFooter, BandKind::Summary, BandKind::PageFooter})
            walkBand(def.band(k));
        for (auto &g : def.groups) {
            if (!g->name.isEmpty())
                m_groups.insert(g->name, g.get());
            walkBand(g->header.get());
            walkBand(g->footer.get());
        }
    };
    walkDef(*m_def);
}

Element *Report::findElement(const QString &name) const
{
    return m_elements.value(name);
}

Element &Report::element(const QString &name) const
{
    Element *e = findElement(name);
    if (!e)
        throw Error(QStringLiteral("Elemento \"%1\" não existe no relatório \"%2\".").arg(name, m_def->name));
    return *e;
}

Band *Report::findBand(const QString &name) const
{
    return m_bands.value(name);
}

Band &Report::band(const QString &name) const
{
    Band *b = findBand(name);
    if (!b)
        throw Error(QStringLiteral("Banda \"%1\" não existe no relatório \"%2\".").arg(name, m_def->name));
    return *b;
}

Group &Report::group(const QString &name) const
{
    Group *g = m_groups.value(name);
    if (!g)
        throw Error(QStringLiteral("Grupo \"%1\" não existe no relatório \"%2\".").arg(name, m_def->name));
    return *g;
}

void Report::setPipeline(const QString &name, Pipeline *pipeline)
{
    m_pipelines.insert(name, pipeline);
}

Pipeline *Report::pipeline(const QString &name) const
{
    return m_pipelines.value(name);
}

void Report::setHandler(const QString &name, Handler handler)
{
    m_handlers.insert(name, std::move(handler));
}

QStringList Report::unboundHandlers() const
{
    QStringList names;
    auto check = [&](const QString &name) {
        if (!name.isEmpty() && !m_handlers.contains(name) && !names.contains(name))
            names << name;
    };
    std::function<void(const ReportDef &)> walk = [&](const ReportDef &def) {
        check(def.beforePrint);
        auto band = [&](const Band *b) {
            if (!b)
                return;
            check(b->beforePrint);
            std::function<void(const std::vector<std::unique_ptr<Element>> &)> elements =
                [&](const std::vector<std::unique_ptr<Element>> &list) {
                    for (const auto &e : list) {
                        elements(e->children);
                        if (e->child)
                            walk(*e->child);
                    }
                };
            elements(b->elements);
        };
        for (BandKind k : {BandKind::Title, BandKind::PageHeader, BandKind::ColumnHeader, BandKind::Detail,
                           BandKind::ColumnFooter, BandKind::Summary, BandKind::PageFooter})
            band(def.band(k));
        for (const auto &g : def.groups) {
            band(g->header.get());
            band(g->footer.get());
        }
    };
    walk(*m_def);
    return names;
}

std::shared_ptr<Document> Report::createDocument() const
{
    return std::make_shared<Document>(m_def->page.width, m_def->page.height);
}

bool Report::produce(Document &document, const Progress &progress)
{
    if (m_producing)
        throw Error(QStringLiteral("O relatório já está sendo gerado."));
    if (document.pageCount() > 0)
        throw Error(QStringLiteral("O documento já tem páginas."));
    const QStringList unbound = unboundHandlers();
    if (!unbound.isEmpty())
        throw Error(QStringLiteral("Manipuladores sem função associada: %1.").arg(unbound.join(QStringLiteral(", "))));
    m_printTime = m_fixedPrintTime.isValid() ? m_fixedPrintTime : QDateTime::currentDateTime();
    m_producing = true;
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_producing};
    const PageObserver &observer = pageObserver();
    if (!observer) {
        Fill fill(*this, document, progress);
        return fill.run();
    }
    const Progress observed = [&](int pages) {
        observer(pages);
        return progress ? progress(pages) : true;
    };
    Fill fill(*this, document, observed);
    return fill.run();
}

Report::PageObserver &Report::pageObserver()
{
    static PageObserver observer;
    return observer;
}

void Report::setPageObserver(PageObserver observer)
{
    pageObserver() = std::move(observer);
}

std::shared_ptr<Document> Report::produce()
{
    auto document = createDocument();
    produce(*document);
    return document;
}

} // namespace kolva::report
