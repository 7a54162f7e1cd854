// The window of report R10, "R10 - Registro de pH em Meias Carcaças": the report form with the
// filter panel in R10's settings (the radio group "Situação" below the lists). Its commands hand
// the panel's values to the R10 run; the preview shows the pages as thumbnails too.
#pragma once

#include <corridar10.h>

#include "formulariorelatorio.h"

namespace kolva::lookup {
struct ConfiguracaoFiltro;
}

namespace kolva::reports::r10 {

class TF_RMapaRegistroPHV6 : public TF_Relatorio
{
    Q_OBJECT

public:
    explicit TF_RMapaRegistroPHV6(QWidget *parent = nullptr);
    ~TF_RMapaRegistroPHV6() override;

    // The panel's values as the run takes them.
    ParametrosR10 parametros() const;
    CorridaR10 &corrida() const;

    // R10's panel: its size, the line list with R10's program tag, the radio group "Situação";
    // F3 in the chamber memo does nothing.
    static lookup::ConfiguracaoFiltro configuracaoFiltro();

private:
    void preparaCorrida() override;
};

// The most recently opened R10 window (cleared once a modal one is destroyed).
extern TF_RMapaRegistroPHV6 *F_RMapaRegistroPHV6;

// The report export's work: a new R10 window owned by `dono` (the library's owner window),
// shown through ExibeRelatorio, modally or not.
void Ex_F_RMapaRegistroPHV6(bool modal, QWidget *dono = nullptr);

} // namespace kolva::reports::r10
