// Report R10, "R10 - Registro de pH em Meias Carcaças": the register of the pH readings taken on
// half carcasses, chamber opening by chamber opening, for one production line and slaughter
// date. The form carries the filter panel in its R10 settings; its run fills the IN-list keys,
// reads the chamber openings and produces the report to the preview, the printer or a PDF file.
// While the report prints, the handlers load each opening's half carcasses, totals and lots,
// colour the disqualified rows, and fill the keys behind the legend and the summary of
// disqualification reasons.
#pragma once

#include <forms/printform7.h>

#include <QDate>
#include <QString>
#include <QStringList>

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

namespace kolva::reports::r10 {

// The inputs of a run without a window, as the parameter window would hold them.
struct Parametros
{
    double linha = 0;         // ID_LINHA_PRODUCAO; one of the lines the user may see
    QDate data;               // slaughter date
    QStringList habilitacoes; // memo lines, as typed
    QStringList lotes;
    QStringList camaras;
    int situacao = 2;         // 0 "Conforme", 1 "Não Conforme", 2 "Todas"
};

class TF_RMapaRegistroPHV6 : public forms::TCF_Print_Form7
{
    Q_OBJECT

public:
    explicit TF_RMapaRegistroPHV6(QWidget *parent = nullptr);
    ~TF_RMapaRegistroPHV6() override;

    // The run of both commands; the sender tells them apart: B_Visualiza shows the report in
    // the preview window, B_Imprime prints it after the print dialog.
    void B_VisualizaClick(QObject *sender);

    // The same run with the report produced into a document, without any window; failures
    // raise kolva::Erro (or leave as the report engine's error).
    std::shared_ptr<report::Document> geraDocumento();
    // The same run written to a PDF file.
    void geraPdf(const QString &arquivo);

    // Sets the inputs as a user would on a window that is not shown: what showing it does
    // (lines, today, "Todas"), then the line, the date, the three lists and the situation.
    // Raises kolva::Erro for a line the user may not see or a situation out of range.
    void aplicaParametros(const Parametros &parametros);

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

    lookup::TFiltroRelatorio *const FiltroRelatorio;

    report::Report &ppRelatorio() const;

    // The datasets behind the report's pipelines.
    session::ClientDataSet &cds_Relatorio() const;
    session::ClientDataSet &cds_RelatorioItem() const;
    session::ClientDataSet &CDS_Total() const;
    session::ClientDataSet &CDS_Legenda() const;
    session::ClientDataSet &cds_lotes() const;
    session::ClientDataSet &cdsLegendaAnomalias() const;

private:
    enum class Destino { Tela, Impressora, Documento };
    std::shared_ptr<report::Document> executa(QObject *sender, Destino destino);
    void imprime();

    struct Private;
    std::unique_ptr<Private> d;
};

// The most recently opened R10 window (cleared once a modal one is destroyed).
extern TF_RMapaRegistroPHV6 *F_RMapaRegistroPHV6;

// The report export's work: a new R10 window owned by `dono` (the library's owner window),
// shown through ExibeRelatorio, modally or not.
void Ex_F_RMapaRegistroPHV6(bool modal, QWidget *dono = nullptr);

// Runs R10 for these inputs through a hidden form, the same run and print-time logic as the
// window, and writes the report to a PDF file (one blank page when no chamber opening
// matches). Raises kolva::Erro on any failure: a line the user may not see, a situation out of
// range, a list line that is not a whole number, a database error, an unwritable file.
void gerarPdf(const Parametros &parametros, const QString &arquivo);

} // namespace kolva::reports::r10
