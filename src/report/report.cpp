#include "report/report.h"

#include "report/fill_p.h"
#include "report/layoutloader.h"
#include "report/layoutwalk_p.h"

#include <observador/observador.h>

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
    struct Index : LayoutVisitor {
        Report &r;
        explicit Index(Report &report) : r(report) {}
        void group(Group &g) override
        {
            if (!g.name.isEmpty())
                r.m_groups.insert(g.name, &g);
        }
        void band(Band &b, const LayoutPlace &) override
        {
            if (!b.name.isEmpty())
                r.m_bands.insert(b.name, &b);
        }
        void element(Element &e, const LayoutPlace &) override
        {
            if (!e.name.isEmpty())
                r.m_elements.insert(e.name, &e);
        }
    } index(*this);
    walkLayout(*m_def, index);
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
    struct Unbound : LayoutVisitor {
        const Report &r;
        QStringList names;
        explicit Unbound(const Report &report) : r(report) {}
        void check(const QString &name)
        {
            if (!name.isEmpty() && !r.m_handlers.contains(name) && !names.contains(name))
                names << name;
        }
        void report(const ReportDef &def) override { check(def.beforePrint); }
        void band(Band &b, const LayoutPlace &) override { check(b.beforePrint); }
    } unbound(*this);
    walkLayout(*m_def, unbound);
    return unbound.names;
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
    DocumentInfo info = m_info;
    if (info.title.isEmpty())
        info.title = m_documentName;
    // Whole seconds: the time printed, written to the PDF and kept in the archive is one.
    info.produced = m_printTime.addMSecs(-m_printTime.time().msec());
    document.setInfo(info);
    m_producing = true;
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_producing};
    Observador *const observador = Observador::instalado();
    if (!observador) {
        Fill fill(*this, document, progress);
        return fill.run();
    }
    const Progress observed = [&](int pages) {
        observador->paginaPronta(pages);
        return progress ? progress(pages) : true;
    };
    Fill fill(*this, document, observed);
    return fill.run();
}

std::shared_ptr<Document> Report::produce()
{
    auto document = createDocument();
    produce(*document);
    return document;
}

} // namespace kolva::report
