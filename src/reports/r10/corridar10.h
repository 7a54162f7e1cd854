// The run of report R10, "R10 - Registro de pH em Meias Carcaças": the register of the pH
// readings taken on half carcasses, chamber opening by chamber opening, for one production line
// and slaughter date. It fills the IN-list keys from the lists, reads the chamber openings and
// produces the pages; while they print, its handlers load each opening's half carcasses, totals
// and lots, colour the disqualified rows, and fill the keys behind the legend and the summary of
// disqualification reasons. No window: the form, the headless command and the tests call it
// alike.
#pragma once

#include <corrida.h>

#include <listasfiltro.h>

#include <memory>

namespace kolva::session {
class ClientDataSet;
}

namespace kolva::reports::r10 {

struct ParametrosR10 : Parametros
{
    int situacao = 2;           // 0 "Conforme", 1 "Não Conforme", 2 "Todas"
};

class CorridaR10 : public Corrida
{
public:
    explicit CorridaR10(session::TGlobal_Library &sessao);
    ~CorridaR10() override;

    // The report for these parameters, produced into pages (one blank page when no chamber
    // opening matches). Raises kolva::Erro: kind Entrada for a line the user may not see, a
    // situation out of range or a list line that is no whole number, Banco for the database.
    std::shared_ptr<report::Document> produz(const ParametrosR10 &parametros);
    // The same run up to the pages, for the preview and the printer, which produce the report
    // themselves: keys 2, 4 and 3 rewritten from the lists, the openings read. The same failures.
    void prepara(const ParametrosR10 &parametros);

    // Handlers of the report, bound by the names its layout gives them.
    void ppRelatorioBeforePrint();
    void ppHeaderBand1BeforePrint();
    void ppGroupHeaderBand1BeforePrint();
    void ppDetailBand1BeforePrint();
    void ppDetailBand5BeforePrint();
    void ppSummaryBand2BeforePrint();
    void ppSummaryBand1BeforePrint();

    // Rewrites IN-list keys 5 (the habilitação of every half carcass of the run) and 6 (every
    // disqualification code of every half carcass) from Q_Anomalias.
    void CarregaResumoAnomalias();
    // One IN-list row: the text under CARACTER and the quantity under NUMERO.
    void InsereClausulaInQtde(int chave, const QString &texto, double qtde);

    report::Report &ppRelatorio() const { return relatorio(); }

    // The datasets behind the report's pipelines.
    session::ClientDataSet &cds_Relatorio() const;
    session::ClientDataSet &cds_RelatorioItem() const;
    session::ClientDataSet &CDS_Total() const;
    session::ClientDataSet &CDS_Legenda() const;
    session::ClientDataSet &cds_lotes() const;
    session::ClientDataSet &cdsLegendaAnomalias() const;

    // What the last run's lists gave: chambers (key 2), lots (key 4) and habilitações (key 3),
    // as far as it came.
    const lookup::FiltroLista &filtroCamara() const;
    const lookup::FiltroLista &filtroLote() const;
    const lookup::FiltroLista &filtroProcedencia() const;

    // What R10 pages list: half carcasses by their sequence, chambers by their header.
    static Fatos fatos(const report::Document &paginas);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace kolva::reports::r10
