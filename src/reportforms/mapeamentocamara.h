// The window of report R08, "R08 - Mapeamento de Câmaras de Resfriamento": the report form with
// the filter panel in R08's settings (the two check boxes below the lists, F3 in the chamber
// memo). Its commands hand the panel's values to the R08 run.
#pragma once

#include <corridar08.h>

#include "formulariorelatorio.h"

namespace kolva::lookup {
struct ConfiguracaoFiltro;
}

namespace kolva::reports::r08 {

class TF_RMapeamentoCamaraResfriamentoV6 : public TF_Relatorio
{
    Q_OBJECT

public:
    explicit TF_RMapeamentoCamaraResfriamentoV6(QWidget *parent = nullptr);
    ~TF_RMapeamentoCamaraResfriamentoV6() override;

    // The panel's values as the run takes them.
    ParametrosR08 parametros() const;
    CorridaR08 &corrida() const;

    // R08's panel: its size, the line list with R08's program tag, F3 in the chamber memo, the
    // check boxes "Exibir Conforme Para" (checked) and "Exibir Assinaturas".
    static lookup::ConfiguracaoFiltro configuracaoFiltro();

private:
    void preparaCorrida() override;
};

// The most recently opened R08 window (cleared once a modal one is destroyed).
extern TF_RMapeamentoCamaraResfriamentoV6 *F_RMapeamentoCamaraResfriamentoV6;

// The report export's work: a new R08 window owned by `dono` (the library's owner window),
// shown through ExibeRelatorio, modally or not.
void Ex_F_RMapeamentoCamaraResfriamentoV6(bool modal, QWidget *dono = nullptr);

} // namespace kolva::reports::r08
