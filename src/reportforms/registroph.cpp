/*
 * Binds the shared report form to the R10 run, and sets two options on that run's report:
 * thumbnails and a default archive file. Each command reaches preparaCorrida() through the base's
 * handler, so the run is prepared again from the panel's current values.
 */
#include "registroph.h"

#include <r10queries.h>

#include <forms/launch.h>
#include <globallibrary.h>
#include <forms/preview7.h>
#include <lookup/filtrorelatorio.h>
#include <report/report.h>

using namespace Qt::StringLiterals;

namespace kolva::reports::r10 {

TF_RMapaRegistroPHV6 *F_RMapaRegistroPHV6 = nullptr;

lookup::ConfiguracaoFiltro TF_RMapaRegistroPHV6::configuracaoFiltro()
{
    return {QSize(560, 502), 140, &statements::linhaProducao(), false, false, true};
}

TF_RMapaRegistroPHV6::TF_RMapaRegistroPHV6(QWidget *parent)
    : TF_Relatorio(u"F_RMapaRegistroPHV6"_s, u"R10 - Registro de pH em Meias Carcaças"_s, configuracaoFiltro(),
                   std::make_unique<CorridaR10>(*session::Global_Library), parent)
{
    // The base already owns the run by now, so its report can be set up here, once for the
    // window's life.
    corrida().relatorio().setProperty("showThumbnails", true);
    // Its print dialog saves the report archive too, beside PDF.
    corrida().relatorio().setDefaultArchiveFile(forms::defaultArchiveFile());
}

TF_RMapaRegistroPHV6::~TF_RMapaRegistroPHV6() = default;

CorridaR10 &TF_RMapaRegistroPHV6::corrida() const
{
    // Valid because the constructor created the run as a CorridaR10.
    return static_cast<CorridaR10 &>(corridaBase());
}

ParametrosR10 TF_RMapaRegistroPHV6::parametros() const
{
    ParametrosR10 p;
    // Copies the shared values into the base part of p, leaving situacao to the next line.
    static_cast<Parametros &>(p) = parametrosDoPainel();
    p.situacao = FiltroRelatorio->valores().situacao;
    return p;
}

void TF_RMapaRegistroPHV6::preparaCorrida()
{
    corrida().prepara(parametros());
}

void Ex_F_RMapaRegistroPHV6(bool modal, QWidget *dono)
{
    forms::AbreRelatorio(F_RMapaRegistroPHV6, dono, modal);
}

} // namespace kolva::reports::r10
