// What the report runs share. A run takes one value of typed parameters, owns its statements,
// datasets, report and print-time handlers, and produces the pages; it needs no window, so the
// report forms, the headless command and the tests all call it the same way.
#pragma once

#include <QDate>
#include <QString>
#include <QList>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

namespace kolva::report {
class Document;
struct DocumentInfo;
class Element;
class Report;
}

namespace kolva::session {
struct SqlTemplate;
}

namespace kolva::reports {

// The parameters every report takes: what the filter panel holds.
struct Parametros
{
    double linha = 0;           // ID_LINHA_PRODUCAO; one of the lines open to the user
    QDate data;                 // slaughter date; invalid when empty
    QStringList habilitacoes;   // list lines as typed
    QStringList lotes;
    QStringList camaras;
    // Whether the pages print the issue date, as the window read it when its line was picked.
    // Empty when the caller has no window: the run then checks that the line is one the user
    // may see (kolva::Erro of kind Entrada otherwise) and reads its company's option itself.
    std::optional<bool> imprimeDataEmissao;
};

class Corrida
{
public:
    virtual ~Corrida();
    Corrida(const Corrida &) = delete;
    Corrida &operator=(const Corrida &) = delete;

    report::Report &relatorio() const;

protected:
    // Loads the report's layout from its resource.
    explicit Corrida(const QString &layout);

    // The issue-date switch of these parameters (see Parametros::imprimeDataEmissao), with the
    // report's own line list.
    static bool dataEmissao(const Parametros &parametros, const session::SqlTemplate &linhaProducao);

    // Loads the company logo into the header picture once per run object: the mark is set
    // before the load, so a failed load is not retried at every production and the header
    // prints without a logo.
    void carregaLogotipo(report::Element &logo);

private:
    std::unique_ptr<report::Report> m_relatorio;
    bool m_logotipoLido = false;
};

// What a run of these parameters says about its pages (the PDF's metadata, the archive): the
// report's short name and title, the session's user, and the filters as given (line, date,
// the lists that have lines) followed by the report's own ones.
report::DocumentInfo descricao(const QString &relatorio, const QString &titulo, const Parametros &parametros,
                               const QList<std::pair<QString, QString>> &proprios = {});

// Writes the pages to a PDF file; kolva::Erro of kind Impressao when it cannot be written.
void gravaPdf(const report::Document &paginas, const QString &arquivo);

} // namespace kolva::reports
