// Report R08, "R08 - Mapeamento de Câmaras de Resfriamento": the map of the cooling chambers of
// one production line for one slaughter date. The form carries the filter panel in its R08
// settings; its run fills the IN-list keys, reads the chambers and produces the report to the
// preview, the printer or a PDF file. While the report prints, the handlers load each chamber's
// listing and lots, the summary and the legends, and colour the rendering half carcasses.
#pragma once

#include <forms/printform7.h>

#include <QDate>
#include <QString>

#include <memory>

namespace kolva::lookup {
class TFiltroRelatorio;
}

namespace kolva::report {
class Document;
class Report;
}

namespace kolva::session {
class ClientDataSet;
}

namespace kolva::reports::r08 {

class TF_RMapeamentoCamaraResfriamentoV6 : public forms::TCF_Print_Form7
{
    Q_OBJECT

public:
    explicit TF_RMapeamentoCamaraResfriamentoV6(QWidget *parent = nullptr);
    ~TF_RMapeamentoCamaraResfriamentoV6() override;

    // Where a run sends the report: B_Visualiza the preview, B_Imprime the printer; without a
    // window, a document of pages.
    enum class Destino { Tela, Impressora, Documento };

    // The run of both commands; the sender tells them apart.
    void B_VisualizaClick(QObject *sender);

    // The same run without any window or message box: the produced pages, or null when the
    // line and date hold no chamber. Failures raise kolva::Erro.
    std::shared_ptr<report::Document> geraDocumento();
    // The same, written to a PDF file; false, writing nothing, when there is no chamber.
    bool geraPdf(const QString &arquivo);

    // Handlers of the report, bound by the names its layout gives them.
    void ppRelBeforePrint();
    void ppHeaderBand2BeforePrint();
    void ppGroupHeaderBand2BeforePrint();
    void ppDetailBand3BeforePrint();
    void ppDetailBand6BeforePrint();
    void ppSummaryBand4BeforePrint();
    void ppSummaryBand5BeforePrint();

    lookup::TFiltroRelatorio *const FiltroRelatorio;

    report::Report &ppRel() const;

    // The datasets behind the report's pipelines.
    session::ClientDataSet &cds_Relatorio() const;
    session::ClientDataSet &cds_classificado() const;
    session::ClientDataSet &cds_lotes() const;
    session::ClientDataSet &cds_Resumo() const;
    session::ClientDataSet &cds_Legenda() const;
    session::ClientDataSet &cds_LegendaAnomalias() const;
    session::ClientDataSet &cds_ConformePara() const;

    // The message of a run that finds no chamber.
    static QString semMapeamento();

private:
    std::shared_ptr<report::Document> executa(QObject *sender, Destino destino);
    void imprime();
    void carregaCamara();
    void CarregaLegendasResumo();

    struct Private;
    std::unique_ptr<Private> d;
};

// The most recently opened R08 window (cleared once a modal one is destroyed).
extern TF_RMapeamentoCamaraResfriamentoV6 *F_RMapeamentoCamaraResfriamentoV6;

// The report export's work: a new R08 window owned by `dono` (the library's owner window),
// shown through ExibeRelatorio, modally or not.
void Ex_F_RMapeamentoCamaraResfriamentoV6(bool modal, QWidget *dono = nullptr);

// The inputs of a run without a window, as the parameter window would hold them.
struct Parametros
{
    double linha = 0;           // ID_LINHA_PRODUCAO; one of the lines the user may see
    QDate data;                 // slaughter date
    QStringList habilitacoes;   // memo lines, as typed
    QStringList lotes;
    QStringList camaras;
    bool conformePara = true;   // "Exibir Conforme Para"
    bool assinaturas = false;   // "Exibir Assinaturas"
};

// Sets a form's inputs as a user would: what showing the window does (lines, today, issue-date
// option), then the line (raises kolva::Erro when it is not one the user may see), its issue-date
// option, the date, the three lists and the two options.
void aplicaParametros(TF_RMapeamentoCamaraResfriamentoV6 &janela, const Parametros &parametros);

// Runs R08 for these inputs through a hidden form and writes it to a PDF file. Returns false,
// writing nothing, when no chamber is found; raises kolva::Erro on any failure (a line the user
// may not see, a list line that is not a whole number, a database error, an unwritable file).
bool gerarPdf(const Parametros &parametros, const QString &arquivo);

} // namespace kolva::reports::r08
