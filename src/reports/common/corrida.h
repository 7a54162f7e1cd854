// What the report runs share. A run takes one value of typed parameters, owns its statements,
// datasets, report and print-time handlers, and produces the pages; it needs no window, so the
// report forms, the headless command and the tests all call it the same way.
#pragma once

#include <QDate>
#include <QHash>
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
class ClientDataSet;
struct SqlTemplate;
class TGlobal_Library;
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

// Where each group's rows lie in a data set that holds a whole run, one group after the other:
// rows [first, last) by the value of the field `campo`. How one statement per run feeds a data
// set per chamber or opening (ClientDataSet::loadRows).
using FaixasPorGrupo = QHash<double, std::pair<int, int>>;
FaixasPorGrupo faixasPorGrupo(const session::ClientDataSet &dados, const QString &campo);

// What a caller needs to know of a run's pages (the command's manifest, the benchmarks),
// counted by the report that laid them out, from the pages alone: pages produced now and pages
// read back from an archive give the same figures.
struct Fatos
{
    int paginas = 0;
    int meiasCarcacas = 0; // half carcasses listed, one line each
    int camaras = 0;       // chambers listed, each once however many pages it takes
};

class Corrida
{
public:
    virtual ~Corrida();
    Corrida(const Corrida &) = delete;
    Corrida &operator=(const Corrida &) = delete;

    report::Report &relatorio() const;

    // What a run of these parameters says about its pages (the PDF's metadata, the archive):
    // the report's short name and title, the user of the run's session, and the filters as
    // given (line, date, the lists that have lines) followed by the report's own ones.
    report::DocumentInfo descricao(const QString &relatorio, const QString &titulo, const Parametros &parametros,
                                   const QList<std::pair<QString, QString>> &proprios = {}) const;

protected:
    // Loads the report's layout from its resource; every statement of the run goes to sessao.
    Corrida(session::TGlobal_Library &sessao, const QString &layout);

    session::TGlobal_Library &sessao() const { return m_sessao; }

    // The issue-date switch of these parameters (see Parametros::imprimeDataEmissao), with the
    // report's own line list.
    bool dataEmissao(const Parametros &parametros, const session::SqlTemplate &linhaProducao) const;

    // The facts of pages, by the report's own elements: the one printed on each half
    // carcass's line (counted where it holds a text) and the one naming each chamber.
    static Fatos conta(const report::Document &paginas, const QString &elementoMeiaCarcaca,
                       const QString &elementoCamara);

    // Loads the company logo into the header picture once per run object: the mark is set
    // before the load, so a failed load is not retried at every production and the header
    // prints without a logo.
    void carregaLogotipo(report::Element &logo);

private:
    session::TGlobal_Library &m_sessao;
    std::unique_ptr<report::Report> m_relatorio;
    bool m_logotipoLido = false;
};

// Writes the pages to a PDF file; kolva::Erro of kind Impressao when it cannot be written.
void gravaPdf(const report::Document &paginas, const QString &arquivo);

} // namespace kolva::reports
