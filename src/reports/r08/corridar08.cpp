#include "corridar08.h"

#include "r08queries.h"

#include <datasetpipeline.h>
#include <itensdelimitados.h>
#include <valores.h>

#include <clientdataset.h>
#include <errors.h>
#include <globallibrary.h>
#include <report/report.h>
#include <routines.h>

#include <QColor>

// The layout lives in this static library's resources: register them before the first load.
static void registraRecursosR08()
{
    Q_INIT_RESOURCE(r08);
}

using namespace Qt::StringLiterals;

namespace kolva::reports::r08 {

namespace q = statements;
using session::ClientDataSet;
using session::Query;

namespace {

// Keys of the IN-list table that R08 writes.
constexpr int chaveCamaras = 1;
constexpr int chaveHabilitacoes = 3;
constexpr int chaveLotes = 4;
constexpr int chaveLegendaHabilitacoes = 5;
constexpr int chaveLegendaAnomalias = 6;
constexpr int chaveLegendaConformePara = 7;

// The parts that "Exibir Conforme Para" switches.
const QStringList &partesConformePara()
{
    static const QStringList partes = {u"ppRegionConformePara"_s,
                                       u"ppRegionDadosConformePara"_s,
                                       u"ppRegionTotalPorLote"_s,
                                       u"ppRegionResumoConformePara"_s,
                                       u"ppRegionResumoDadosConformePara"_s,
                                       u"ppRegionResumoTotalConformePara"_s,
                                       u"ppSubReport3"_s};
    return partes;
}

QString layoutR08()
{
    registraRecursosR08();
    return u":/r08/r08.xml"_s;
}

} // namespace

struct CorridaR08::Private
{
    session::TGlobal_Library &sessao;

    Query Q_Relatorio{&sessao, q::relatorio().text};
    Query Q_Classificado{&sessao, q::classificado().text};
    Query Q_Lotes{&sessao, q::lotes().text};
    Query Q_ClassificadoDaCorrida{&sessao, q::classificadoDaCorrida().text};
    Query Q_LotesDaCorrida{&sessao, q::lotesDaCorrida().text};
    Query Q_Resumo{&sessao, q::resumo().text};
    Query Q_Legenda{&sessao, q::legenda().text};
    Query Q_LegendaAnomallias{&sessao, q::legendaAnomalias().text};
    Query Q_ConformePara{&sessao, q::conformePara().text};

    ClientDataSet cds_Relatorio{&Q_Relatorio};
    ClientDataSet cds_classificado{&Q_Classificado};
    ClientDataSet cds_lotes{&Q_Lotes};
    ClientDataSet cds_ClassificadoDaCorrida{&Q_ClassificadoDaCorrida};
    ClientDataSet cds_LotesDaCorrida{&Q_LotesDaCorrida};
    ClientDataSet cds_Resumo{&Q_Resumo};
    ClientDataSet cds_Legenda{&Q_Legenda};
    ClientDataSet cds_LegendaAnomalias{&Q_LegendaAnomallias};
    ClientDataSet cds_ConformePara{&Q_ConformePara};

    DataSetPipeline ppBDEPipeline1{&cds_Relatorio};
    DataSetPipeline ppBDEPipeline2{&cds_classificado};
    DataSetPipeline ppBDEPipeline5{&cds_lotes};
    DataSetPipeline ppBDEPipeline4{&cds_Resumo};
    DataSetPipeline ppBDEPipeline3{&cds_Legenda};
    DataSetPipeline ppBDEPipeline6{&cds_LegendaAnomalias};
    DataSetPipeline ppResumoConformePara{&cds_ConformePara};

    // The run's parameters and what its lists gave.
    ParametrosR08 parametros;
    bool imprimeDataEmissao = false;
    lookup::FiltroLista filtroProcedencia;
    lookup::FiltroLista filtroLote;

    // Chamber whose listing and lots the datasets hold, and the last one listed.
    QVariant camaraCarregada;
    QVariant camaraListada;
    // The parameters of the lots and listing the datasets hold.
    QVariantList parametrosCarregados;
    // Where the engine allows it, the first chamber reads its own lots and listing, so the first
    // page waits for no more than it shows; the next one reads those of every chamber in one
    // statement each, for the parameters below, and each chamber takes its rows from them.
    QVariantList parametrosDaCorrida;
    FaixasPorGrupo classificadoPorCamara;
    FaixasPorGrupo lotesPorCamara;
};

CorridaR08::CorridaR08(session::TGlobal_Library &sessao)
    : Corrida(sessao, layoutR08())
    , d(std::make_unique<Private>(sessao))
{
    report::Report &rel = relatorio();
    rel.setPipeline(u"ppBDEPipeline1"_s, &d->ppBDEPipeline1);
    rel.setPipeline(u"ppBDEPipeline2"_s, &d->ppBDEPipeline2);
    rel.setPipeline(u"ppBDEPipeline5"_s, &d->ppBDEPipeline5);
    rel.setPipeline(u"ppBDEPipeline4"_s, &d->ppBDEPipeline4);
    rel.setPipeline(u"ppBDEPipeline3"_s, &d->ppBDEPipeline3);
    rel.setPipeline(u"ppBDEPipeline6"_s, &d->ppBDEPipeline6);
    rel.setPipeline(u"ppResumoConformePara"_s, &d->ppResumoConformePara);
    rel.setHandler(u"ppRelBeforePrint"_s, [this] { ppRelBeforePrint(); });
    rel.setHandler(u"ppHeaderBand2BeforePrint"_s, [this] { ppHeaderBand2BeforePrint(); });
    rel.setHandler(u"ppGroupHeaderBand2BeforePrint"_s, [this] { ppGroupHeaderBand2BeforePrint(); });
    rel.setHandler(u"ppDetailBand3BeforePrint"_s, [this] { ppDetailBand3BeforePrint(); });
    rel.setHandler(u"ppDetailBand6BeforePrint"_s, [this] { ppDetailBand6BeforePrint(); });
    rel.setHandler(u"ppSummaryBand4BeforePrint"_s, [this] { ppSummaryBand4BeforePrint(); });
    rel.setHandler(u"ppSummaryBand5BeforePrint"_s, [this] { ppSummaryBand5BeforePrint(); });
}

CorridaR08::~CorridaR08() = default;

ClientDataSet &CorridaR08::cds_Relatorio() const { return d->cds_Relatorio; }
ClientDataSet &CorridaR08::cds_classificado() const { return d->cds_classificado; }
ClientDataSet &CorridaR08::cds_lotes() const { return d->cds_lotes; }
ClientDataSet &CorridaR08::cds_Resumo() const { return d->cds_Resumo; }
ClientDataSet &CorridaR08::cds_Legenda() const { return d->cds_Legenda; }
ClientDataSet &CorridaR08::cds_LegendaAnomalias() const { return d->cds_LegendaAnomalias; }
ClientDataSet &CorridaR08::cds_ConformePara() const { return d->cds_ConformePara; }
const lookup::FiltroLista &CorridaR08::filtroProcedencia() const { return d->filtroProcedencia; }
const lookup::FiltroLista &CorridaR08::filtroLote() const { return d->filtroLote; }

Fatos CorridaR08::fatos(const report::Document &paginas)
{
    return conta(paginas, u"ppDBText10"_s, u"ppDBText5"_s);
}

QString CorridaR08::semMapeamento()
{
    return u"Nenhum Mapeamento Encontrado Nesta Data! "_s;
}

std::shared_ptr<report::Document> CorridaR08::produz(const ParametrosR08 &parametros)
{
    // The whole run on one connection: a server lost half way ends it.
    const session::Comando comando(&sessao());
    prepara(parametros);
    return relatorio().produce();
}

void CorridaR08::prepara(const ParametrosR08 &parametros)
{
    d->imprimeDataEmissao = dataEmissao(parametros, q::linhaProducao());
    d->parametros = parametros;
    report::Report &rel = relatorio();

    lookup::GravaLista(sessao(), chaveHabilitacoes, parametros.habilitacoes, lookup::TipoLista::Texto,
                       &d->filtroProcedencia);
    lookup::GravaLista(sessao(), chaveLotes, parametros.lotes, lookup::TipoLista::Inteiro, &d->filtroLote);
    rel.element(u"ppRegionAssinatura"_s).visible = parametros.assinaturas;
    // Every chamber line (leading blanks allowed), repeated ones too; no key-1 row means every
    // chamber.
    lookup::GravaLista(sessao(), chaveCamaras, parametros.camaras, lookup::TipoLista::Inteiro);

    d->cds_Relatorio.close();
    d->Q_Relatorio.setParam(u"ID_LINHA_PRODUCAO"_s, numero(parametros.linha));
    d->Q_Relatorio.setParam(u"DATA_ABATE"_s, comoData(parametros.data));
    d->Q_Relatorio.setParam(u"FILTRARPROCEDENCIA"_s, int(d->filtroProcedencia.filtrar));
    d->Q_Relatorio.setParam(u"FILTRARLOTE"_s, int(d->filtroLote.filtrar));
    d->cds_Relatorio.open();

    if (d->cds_Relatorio.isEmpty())
        session::raise(semMapeamento(), Erro::Tipo::NadaARelatar);

    for (const QString &parte : partesConformePara())
        rel.element(parte).visible = parametros.conformePara;
}

void CorridaR08::ppRelBeforePrint()
{
    report::Report &rel = relatorio();
    carregaLogotipo(rel.element(u"ppImage2"_s));
    rel.element(u"pplblProcedencia"_s).caption = d->filtroProcedencia.texto;
    rel.element(u"pplblLote"_s).caption = d->filtroLote.texto;
    d->camaraCarregada = QVariant();
    d->camaraListada = QVariant();
    d->parametrosCarregados.clear();
    d->parametrosDaCorrida.clear();
    d->cds_ClassificadoDaCorrida.close();
    d->cds_LotesDaCorrida.close();
}

void CorridaR08::ppHeaderBand2BeforePrint()
{
    relatorio().element(u"ppSystemVariable2"_s).visible = d->imprimeDataEmissao;
    relatorio().element(u"ppLabel40"_s).visible = d->imprimeDataEmissao;
}

void CorridaR08::ppGroupHeaderBand2BeforePrint()
{
    carregaCamara();
}

// The lots and the listing of the chamber row now printing.
void CorridaR08::carregaCamara()
{
    const ClientDataSet &camara = d->cds_Relatorio;
    const QVariantList parametros{numero(camara.fieldByName(u"ID_CAMARA"_s)),
                                  numero(camara.fieldByName(u"ID_LINHA_PRODUCAO"_s)),
                                  comoData(camara.fieldByName(u"DATA_ABATE"_s)),
                                  int(d->filtroProcedencia.filtrar),
                                  int(d->filtroLote.filtrar)};
    d->camaraCarregada = camara.fieldByName(u"ID_CAMARA"_s);
    // The header prints again on every continuation page of a chamber: the datasets already
    // hold what the same parameters would fetch (the engine puts their cursors back).
    if (parametros == d->parametrosCarregados && d->cds_lotes.active() && d->cds_classificado.active())
        return;
    // The line, date and filters every chamber statement takes, as the chamber row gives them.
    const QVariantList daCorrida = parametros.mid(1);
    const auto abre = [&daCorrida](Query &consulta, ClientDataSet &dados) {
        dados.close();
        consulta.setParam(u"ID_LINHA_PRODUCAO"_s, daCorrida.at(0));
        consulta.setParam(u"DATA_ABATE"_s, daCorrida.at(1));
        consulta.setParam(u"FILTRARPROCEDENCIA"_s, daCorrida.at(2));
        consulta.setParam(u"FILTRARLOTE"_s, daCorrida.at(3));
        dados.open();
    };
    const bool primeira = d->parametrosCarregados.isEmpty();
    if (!primeira && sessao().dialect().fetchesWholeRuns()) {
        if (daCorrida != d->parametrosDaCorrida) {
            abre(d->Q_LotesDaCorrida, d->cds_LotesDaCorrida);
            d->lotesPorCamara = faixasPorGrupo(d->cds_LotesDaCorrida, u"ID_CAMARA"_s);
            abre(d->Q_ClassificadoDaCorrida, d->cds_ClassificadoDaCorrida);
            d->classificadoPorCamara = faixasPorGrupo(d->cds_ClassificadoDaCorrida, u"ID_CAMARA"_s);
            d->parametrosDaCorrida = daCorrida;
        }
        const double id = parametros.at(0).toDouble();
        const auto lotes = d->lotesPorCamara.value(id, {0, 0});
        d->cds_lotes.loadRows(d->cds_LotesDaCorrida, lotes.first, lotes.second);
        const auto listagem = d->classificadoPorCamara.value(id, {0, 0});
        d->cds_classificado.loadRows(d->cds_ClassificadoDaCorrida, listagem.first, listagem.second);
    } else {
        d->Q_Lotes.setParam(u"ID_CAMARA"_s, parametros.at(0));
        abre(d->Q_Lotes, d->cds_lotes);
        d->Q_Classificado.setParam(u"ID_CAMARA"_s, parametros.at(0));
        abre(d->Q_Classificado, d->cds_classificado);
    }
    d->parametrosCarregados = parametros;
}

// A chamber closed twice on the date has two chamber rows under one header: its listing
// prints once, under the first.
void CorridaR08::ppDetailBand3BeforePrint()
{
    const QVariant camara = d->cds_Relatorio.fieldByName(u"ID_CAMARA"_s);
    const bool nova = camara != d->camaraListada;
    if (nova && camara != d->camaraCarregada)
        carregaCamara();
    d->camaraListada = camara;
    relatorio().band(u"ppDetailBand3"_s).visible = nova;
}

void CorridaR08::ppDetailBand6BeforePrint()
{
    // A rendering half carcass: its conforme-para cell in red with white text.
    const bool graxaria = d->cds_classificado.fieldByName(u"GRAXARIA"_s).toDouble() == 1;
    relatorio().element(u"ppShape45"_s).fillColor = graxaria ? QColor(Qt::red) : QColor(Qt::white);
    relatorio().element(u"ppDBText4"_s).textColor = graxaria ? QColor(Qt::white) : QColor(Qt::black);
}

void CorridaR08::ppSummaryBand4BeforePrint()
{
    d->cds_Resumo.close();
    d->Q_Resumo.setParam(u"ID_LINHA_PRODUCAO"_s, numero(d->parametros.linha));
    d->Q_Resumo.setParam(u"DATA_ABATE"_s, comoData(d->parametros.data));
    d->Q_Resumo.setParam(u"FILTRARPROCEDENCIA"_s, int(d->filtroProcedencia.filtrar));
    d->Q_Resumo.setParam(u"FILTRARLOTE"_s, int(d->filtroLote.filtrar));
    d->cds_Resumo.open();
}

void CorridaR08::ppSummaryBand5BeforePrint()
{
    CarregaLegendasResumo();
    for (ClientDataSet *legenda : {&d->cds_Legenda, &d->cds_LegendaAnomalias, &d->cds_ConformePara}) {
        legenda->close();
        legenda->open();
    }
}

// The codes met in the summary, under the keys the three legends read. Not de-duplicated: the
// legends read the keys through IN tests.
void CorridaR08::CarregaLegendasResumo()
{
    session::LimpaClausulaIn(chaveLegendaHabilitacoes, &sessao());
    session::LimpaClausulaIn(chaveLegendaAnomalias, &sessao());
    session::LimpaClausulaIn(chaveLegendaConformePara, &sessao());
    ClientDataSet &resumo = d->cds_Resumo;
    // The rows go in one transaction at the end, one prepared statement per kind of row.
    session::LoteClausulaIn lote(&sessao());
    for (resumo.first(); !resumo.eof(); resumo.next()) {
        lote.insere(chaveLegendaHabilitacoes,
                    resumo.fieldByName(u"CLASSIFICACAO_RASTREABILIDADE"_s).toString());
        const QVariant anomalias = resumo.fieldByName(u"ANOMALIAS"_s);
        if (!anomalias.isNull()) {
            for (const QString &item : itensDelimitados(anomalias.toString())) {
                // An item that is not a number, or whose row cannot be written, adds nothing.
                try {
                    lote.insere(chaveLegendaAnomalias, lookup::converteInteiro(item), true);
                } catch (const std::exception &) {
                }
            }
        }
        const QVariant status = resumo.fieldByName(u"STATUS"_s);
        if (!status.isNull()) {
            for (const QString &item : itensDelimitados(status.toString()))
                lote.insere(chaveLegendaConformePara, item, true);
        }
    }
    lote.grava();
}

} // namespace kolva::reports::r08
