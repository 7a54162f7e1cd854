// The run of report R08, "R08 - Mapeamento de Câmaras de Resfriamento": the map of the cooling
// chambers of one production line for one slaughter date. It fills the IN-list keys from the
// lists, reads the chambers and produces the pages; while they print, its handlers load each
// chamber's listing and lots, the summary and the legends, and colour the rendering half
// carcasses. No window: the form, the headless command and the tests call it alike.
#pragma once

#include <corrida.h>

#include <listasfiltro.h>

#include <memory>

namespace kolva::session {
class ClientDataSet;
struct SqlTemplate;
}

namespace kolva::reports::r08 {

struct ParametrosR08 : Parametros
{
    bool conformePara = true;   // "Exibir Conforme Para"
    bool assinaturas = false;   // "Exibir Assinaturas"
};

class CorridaR08 : public Corrida
{
public:
    explicit CorridaR08(session::TGlobal_Library &sessao);
    ~CorridaR08() override;

    // The report for these parameters, produced into pages. Raises kolva::Erro: kind
    // NadaARelatar (semMapeamento()) when the line and date hold no chamber, Entrada for a
    // line the user may not see or a list line that is no whole number, Banco for the database.
    std::shared_ptr<report::Document> produz(const ParametrosR08 &parametros);
    // The same run up to the pages, for the preview and the printer, which produce the report
    // themselves: keys 3, 4 and 1 rewritten from the lists, the chambers read, the report's
    // parts switched. The same failures.
    void prepara(const ParametrosR08 &parametros);

    // Handlers of the report, bound by the names its layout gives them.
    void ppRelBeforePrint();
    void ppHeaderBand2BeforePrint();
    void ppGroupHeaderBand2BeforePrint();
    void ppDetailBand3BeforePrint();
    void ppDetailBand6BeforePrint();
    void ppSummaryBand4BeforePrint();
    void ppSummaryBand5BeforePrint();

    report::Report &ppRel() const { return relatorio(); }

    // The datasets behind the report's pipelines.
    session::ClientDataSet &cds_Relatorio() const;
    session::ClientDataSet &cds_classificado() const;
    session::ClientDataSet &cds_lotes() const;
    session::ClientDataSet &cds_Resumo() const;
    session::ClientDataSet &cds_Legenda() const;
    session::ClientDataSet &cds_LegendaAnomalias() const;
    session::ClientDataSet &cds_ConformePara() const;

    // What the last run's lists gave: habilitações (key 3) and lots (key 4), as far as it came.
    const lookup::FiltroLista &filtroProcedencia() const;
    const lookup::FiltroLista &filtroLote() const;

    // What R08 pages list: half carcasses by their lot sequence, chambers by their header.
    static Fatos fatos(const report::Document &paginas);

    // The message of a run that finds no chamber.
    static QString semMapeamento();

private:
    void carregaCamara();
    void CarregaLegendasResumo();

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace kolva::reports::r08
