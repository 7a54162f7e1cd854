/*
 * Binds the shared report form to the R08 run. The constructor hands the base the panel settings
 * and a new run; when a command is clicked, the base's handler calls preparaCorrida(), which reads
 * the panel afresh and prepares that run.
 */
#include "mapeamentocamara.h"

#include <r08queries.h>

#include <forms/launch.h>
#include <globallibrary.h>
#include <lookup/filtrorelatorio.h>

using namespace Qt::StringLiterals;

namespace kolva::reports::r08 {

TF_RMapeamentoCamaraResfriamentoV6 *F_RMapeamentoCamaraResfriamentoV6 = nullptr;

// Static because the constructor calls it for the base's arguments, before this object exists.
lookup::ConfiguracaoFiltro TF_RMapeamentoCamaraResfriamentoV6::configuracaoFiltro()
{
    return {QSize(508, 435), 105, &statements::linhaProducao(), true, true, false};
}

TF_RMapeamentoCamaraResfriamentoV6::TF_RMapeamentoCamaraResfriamentoV6(QWidget *parent)
    : TF_Relatorio(u"F_RMapeamentoCamaraResfriamentoV6"_s, u"R08 - Mapeamento de Câmaras de Resfriamento"_s,
                   configuracaoFiltro(), std::make_unique<CorridaR08>(*session::Global_Library), parent)
{
}

TF_RMapeamentoCamaraResfriamentoV6::~TF_RMapeamentoCamaraResfriamentoV6() = default;

CorridaR08 &TF_RMapeamentoCamaraResfriamentoV6::corrida() const
{
    // The cast holds because the constructor gave the base a CorridaR08.
    return static_cast<CorridaR08 &>(corridaBase());
}

ParametrosR08 TF_RMapeamentoCamaraResfriamentoV6::parametros() const
{
    ParametrosR08 p;
    // Assigns only the base part of p; R08's own fields are filled below.
    static_cast<Parametros &>(p) = parametrosDoPainel();
    const lookup::ValoresFiltro valores = FiltroRelatorio->valores();
    p.conformePara = valores.exibirConformePara;
    p.assinaturas = valores.exibirAssinatura;
    return p;
}

void TF_RMapeamentoCamaraResfriamentoV6::preparaCorrida()
{
    corrida().prepara(parametros());
}

void Ex_F_RMapeamentoCamaraResfriamentoV6(bool modal, QWidget *dono)
{
    forms::AbreRelatorio(F_RMapeamentoCamaraResfriamentoV6, dono, modal);
}

} // namespace kolva::reports::r08
