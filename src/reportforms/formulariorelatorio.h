// The report form both reports are made on: the report-form frame with the filter panel below
// its toolbar, both commands bound to one run handler that turns the panel's values into the
// report's parameters, prepares the run and hands its report to the preview or the printer.
// Each report's form adds only its panel settings and its parameters.
#pragma once

#include <corrida.h>

#include <forms/printform7.h>

#include <memory>

namespace kolva::lookup {
class TFiltroRelatorio;
struct ConfiguracaoFiltro;
}

namespace kolva::reports {

class TF_Relatorio : public forms::TCF_Print_Form7
{
    Q_OBJECT

public:
    ~TF_Relatorio() override;

    // The run of both commands; the sender tells them apart: B_Visualiza shows the report in the
    // preview window, B_Imprime prints it after the print dialog. A run that finds nothing to
    // report says so in an information box; any other failure goes to the frame's error box.
    void B_VisualizaClick(QObject *sender);

    lookup::TFiltroRelatorio *const FiltroRelatorio;

protected:
    // The window `nome` captioned `titulo`, with the panel in these settings and the report's run.
    TF_Relatorio(const QString &nome, const QString &titulo, const lookup::ConfiguracaoFiltro &configuracao,
                 std::unique_ptr<Corrida> corrida, QWidget *parent);

    Corrida &corridaBase() const;
    // What the panel holds for every report.
    Parametros parametrosDoPainel() const;
    // Prepares the run with the panel's values; its report is then ready to be produced.
    virtual void preparaCorrida() = 0;

private:
    void imprime();

    std::unique_ptr<Corrida> m_corrida;
};

} // namespace kolva::reports
