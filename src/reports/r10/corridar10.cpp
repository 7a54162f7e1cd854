#include "corridar10.h"

#include "r10queries.h"

#include <datasetpipeline.h>
#include <itensdelimitados.h>
#include <valores.h>

#include <clientdataset.h>
#include <errors.h>
#include <globallibrary.h>
#include <report/report.h>
#include <routines.h>

#include <QColor>
#include <QHash>

#include <tuple>

// The layout lives in this static library's resources: register them before the first load.
static void registraRecursosR10()
{
    Q_INIT_RESOURCE(r10);
}

using namespace Qt::StringLiterals;

namespace kolva::reports::r10 {

namespace q = statements;
using session::ClientDataSet;
using session::Query;

namespace {

// Keys of the IN-list table that R10 writes.
constexpr int chaveCamaras = 2;
constexpr int chaveHabilitacoes = 3;
constexpr int chaveLotes = 4;
constexpr int chaveHabilitacoesDaCorrida = 5;
constexpr int chaveCodigosDesclassificacao = 6;

QString layoutR10()
{
    registraRecursosR10();
    return u":/r10/r10.xml"_s;
}

} // namespace

struct CorridaR10::Private
{
    session::TGlobal_Library &sessao;

    Query Q_Relatorio{&sessao, q::relatorio().text};
    Query Q_RelatorioItem{&sessao, q::relatorioItem().text};
    Query Q_ItensDaCorrida{&sessao, q::itensDaCorrida().text};
    Query Q_TotaisDaCorrida{&sessao, q::totaisDaCorrida().text};
    Query Q_Total{&sessao, q::total().text};
    Query Q_Legenda{&sessao, q::legenda().text};
    Query Q_Lotes{&sessao, q::lotes().text};
    Query Q_LotesDaCorrida{&sessao, q::lotesDaCorrida().text};
    Query Q_LegendaDaCorrida{&sessao, q::legendaDaCorrida().text};
    Query qLegendaAnomalias{&sessao, q::legendaAnomalias().text};
    Query Q_Anomalias{&sessao, q::anomalias().text};

    ClientDataSet cds_Relatorio{&Q_Relatorio};
    ClientDataSet cds_RelatorioItem{&Q_RelatorioItem};
    ClientDataSet cds_ItensDaCorrida{&Q_ItensDaCorrida};
    ClientDataSet cds_TotaisDaCorrida{&Q_TotaisDaCorrida};
    ClientDataSet CDS_Total{&Q_Total};
    ClientDataSet CDS_Legenda{&Q_Legenda};
    ClientDataSet cds_lotes{&Q_Lotes};
    ClientDataSet cds_LotesDaCorrida{&Q_LotesDaCorrida};
    ClientDataSet cds_LegendaDaCorrida{&Q_LegendaDaCorrida};
    ClientDataSet cdsLegendaAnomalias{&qLegendaAnomalias};

    DataSetPipeline ppBDEPipeline1{&cds_Relatorio};
    DataSetPipeline ppBDEPipeline2{&cds_RelatorioItem};
    DataSetPipeline ppBDEPipeline3{&CDS_Total};
    DataSetPipeline ppBDEPipeline4{&CDS_Legenda};
    DataSetPipeline ppBDEPipeline5{&cds_lotes};
    DataSetPipeline ppBDEPipeline6{&cdsLegendaAnomalias};

    // The run's parameters and what its lists gave.
    ParametrosR10 parametros;
    bool imprimeDataEmissao = false;
    lookup::FiltroLista filtroCamara;
    lookup::FiltroLista filtroLote;
    lookup::FiltroLista filtroProcedencia;

    // The opening whose items and totals the datasets hold. A chamber's footer prints after the
    // main dataset has moved on to the next chamber, so its legend is taken from here: the
    // opening printed last, the same whose totals the footer shows.
    QVariant aberturaImpressa;
    QVariant camaraImpressa;
    // Keys 5 and 6 written for this production.
    bool resumoCarregado = false;
    // The half carcasses and totals of every opening, fetched once per production, and where
    // each opening's rows lie in them (by opening id).
    bool itensCarregados = false;
    bool primeiraAberturaLida = false;
    FaixasPorGrupo itensPorAbertura;
    FaixasPorGrupo totaisPorAbertura;
    // Lots and legends the same way where the engine allows it: the first opening's (chamber's)
    // by its own statement, the others' from one statement for the run, read at the second.
    bool primeirosLotesLidos = false;
    bool lotesCarregados = false;
    FaixasPorGrupo lotesPorAbertura;
    bool primeiraLegendaLida = false;
    bool legendasCarregadas = false;
    FaixasPorGrupo legendaPorAbertura;

    // Opens a whole run's statement for the line and date the openings were read for.
    void abreDaCorrida(Query &consulta, ClientDataSet &dados, FaixasPorGrupo &faixas)
    {
        consulta.setParam(u"ID_LINHA_PRODUCAO"_s, Q_Relatorio.param(u"ID_LINHA_PRODUCAO"_s));
        consulta.setParam(u"DATA_ABATE"_s, Q_Relatorio.param(u"DATA_ABATE"_s));
        dados.open();
        faixas = faixasPorGrupo(dados, u"ID_HISTORICO_ABERTURA_CAMARA"_s);
    }

    // The situation and the two list flags, as every per-opening statement takes them.
    void filtrosDaAbertura(Query &consulta) const
    {
        consulta.setParam(u"SITUACAO"_s, parametros.situacao);
        consulta.setParam(u"FILTRARPROCEDENCIA"_s, int(filtroProcedencia.filtrar));
        consulta.setParam(u"FILTRARLOTE"_s, int(filtroLote.filtrar));
    }
};

CorridaR10::CorridaR10(session::TGlobal_Library &sessao)
    : Corrida(sessao, layoutR10())
    , d(std::make_unique<Private>(sessao))
{
    report::Report &rel = relatorio();
    rel.setPipeline(u"ppBDEPipeline1"_s, &d->ppBDEPipeline1);
    rel.setPipeline(u"ppBDEPipeline2"_s, &d->ppBDEPipeline2);
    rel.setPipeline(u"ppBDEPipeline3"_s, &d->ppBDEPipeline3);
    rel.setPipeline(u"ppBDEPipeline4"_s, &d->ppBDEPipeline4);
    rel.setPipeline(u"ppBDEPipeline5"_s, &d->ppBDEPipeline5);
    rel.setPipeline(u"ppBDEPipeline6"_s, &d->ppBDEPipeline6);
    rel.setHandler(u"ppRelatorioBeforePrint"_s, [this] { ppRelatorioBeforePrint(); });
    rel.setHandler(u"ppHeaderBand1BeforePrint"_s, [this] { ppHeaderBand1BeforePrint(); });
    rel.setHandler(u"ppGroupHeaderBand1BeforePrint"_s, [this] { ppGroupHeaderBand1BeforePrint(); });
    rel.setHandler(u"ppDetailBand1BeforePrint"_s, [this] { ppDetailBand1BeforePrint(); });
    rel.setHandler(u"ppDetailBand5BeforePrint"_s, [this] { ppDetailBand5BeforePrint(); });
    rel.setHandler(u"ppSummaryBand2BeforePrint"_s, [this] { ppSummaryBand2BeforePrint(); });
    rel.setHandler(u"ppSummaryBand1BeforePrint"_s, [this] { ppSummaryBand1BeforePrint(); });
}

CorridaR10::~CorridaR10() = default;

ClientDataSet &CorridaR10::cds_Relatorio() const { return d->cds_Relatorio; }
ClientDataSet &CorridaR10::cds_RelatorioItem() const { return d->cds_RelatorioItem; }
ClientDataSet &CorridaR10::CDS_Total() const { return d->CDS_Total; }
ClientDataSet &CorridaR10::CDS_Legenda() const { return d->CDS_Legenda; }
ClientDataSet &CorridaR10::cds_lotes() const { return d->cds_lotes; }
ClientDataSet &CorridaR10::cdsLegendaAnomalias() const { return d->cdsLegendaAnomalias; }
const lookup::FiltroLista &CorridaR10::filtroCamara() const { return d->filtroCamara; }
const lookup::FiltroLista &CorridaR10::filtroLote() const { return d->filtroLote; }
const lookup::FiltroLista &CorridaR10::filtroProcedencia() const { return d->filtroProcedencia; }

Fatos CorridaR10::fatos(const report::Document &paginas)
{
    return conta(paginas, u"ppDBText14"_s, u"ppDBText8"_s);
}

std::shared_ptr<report::Document> CorridaR10::produz(const ParametrosR10 &parametros)
{
    // The whole run on one connection: a server lost half way ends it.
    const session::Comando comando(&sessao());
    prepara(parametros);
    return relatorio().produce();
}

void CorridaR10::prepara(const ParametrosR10 &parametros)
{
    d->imprimeDataEmissao = dataEmissao(parametros, q::linhaProducao());
    if (parametros.situacao < 0 || parametros.situacao > 2)
        session::raise(u"Situação %1 inválida: 0 Conforme, 1 Não Conforme, 2 Todas."_s.arg(parametros.situacao),
                       Erro::Tipo::Entrada);
    d->parametros = parametros;

    // Chambers (key 2), lots (key 4), habilitações (key 3).
    lookup::GravaLista(sessao(), chaveCamaras, parametros.camaras, lookup::TipoLista::Inteiro, &d->filtroCamara);
    lookup::GravaLista(sessao(), chaveLotes, parametros.lotes, lookup::TipoLista::Inteiro, &d->filtroLote);
    lookup::GravaLista(sessao(), chaveHabilitacoes, parametros.habilitacoes, lookup::TipoLista::Texto,
                       &d->filtroProcedencia);

    d->cds_Relatorio.close();
    Query &relatorio = d->Q_Relatorio;
    relatorio.setParam(u"ID_LINHA_PRODUCAO"_s, numero(parametros.linha));
    relatorio.setParam(u"DATA_ABATE"_s, comoData(parametros.data));
    d->filtrosDaAbertura(relatorio);
    relatorio.setParam(u"FILTRARCAMARA"_s, int(d->filtroCamara.filtrar));
    d->cds_Relatorio.open();
    // No chamber opening still produces the report: one blank page.
}

void CorridaR10::ppRelatorioBeforePrint()
{
    report::Report &rel = relatorio();
    carregaLogotipo(rel.element(u"ppImage1"_s));
    rel.element(u"ppLblCamara"_s).caption = d->filtroCamara.texto;
    rel.element(u"ppLblLote"_s).caption = d->filtroLote.texto;
    rel.element(u"ppLblProcedencia"_s).caption = d->filtroProcedencia.texto;
    d->aberturaImpressa = QVariant();
    d->camaraImpressa = QVariant();
    d->resumoCarregado = false;
    d->itensCarregados = false;
    d->primeiraAberturaLida = false;
    d->itensPorAbertura.clear();
    d->totaisPorAbertura.clear();
    d->cds_ItensDaCorrida.close();
    d->cds_TotaisDaCorrida.close();
    d->primeirosLotesLidos = false;
    d->lotesCarregados = false;
    d->lotesPorAbertura.clear();
    d->cds_LotesDaCorrida.close();
    d->primeiraLegendaLida = false;
    d->legendasCarregadas = false;
    d->legendaPorAbertura.clear();
    d->cds_LegendaDaCorrida.close();
}

void CorridaR10::ppHeaderBand1BeforePrint()
{
    relatorio().element(u"ppLabel7"_s).visible = d->imprimeDataEmissao;
    relatorio().element(u"ppSystemVariable1"_s).visible = d->imprimeDataEmissao;
}

void CorridaR10::ppGroupHeaderBand1BeforePrint()
{
    const ClientDataSet &abertura = d->cds_Relatorio;
    if (d->primeirosLotesLidos && sessao().dialect().fetchesWholeRuns()) {
        if (!d->lotesCarregados) {
            d->filtrosDaAbertura(d->Q_LotesDaCorrida);
            d->abreDaCorrida(d->Q_LotesDaCorrida, d->cds_LotesDaCorrida, d->lotesPorAbertura);
            d->lotesCarregados = true;
        }
        const auto lotes = d->lotesPorAbertura.value(
            numero(abertura.fieldByName(u"ID_HISTORICO_ABERTURA_CAMARA"_s)).toDouble(), {0, 0});
        d->cds_lotes.loadRows(d->cds_LotesDaCorrida, lotes.first, lotes.second);
        return;
    }
    d->primeirosLotesLidos = true;
    d->cds_lotes.close();
    Query &lotes = d->Q_Lotes;
    lotes.setParam(u"ID_HISTORICO_ABERTURA_CAMARA"_s,
                   numero(abertura.fieldByName(u"ID_HISTORICO_ABERTURA_CAMARA"_s)));
    lotes.setParam(u"ID_CAMARA"_s, numero(abertura.fieldByName(u"ID_CAMARA"_s)));
    d->filtrosDaAbertura(lotes);
    d->cds_lotes.open();
}

void CorridaR10::ppDetailBand1BeforePrint()
{
    const ClientDataSet &abertura = d->cds_Relatorio;
    d->aberturaImpressa = abertura.fieldByName(u"ID_HISTORICO_ABERTURA_CAMARA"_s);
    d->camaraImpressa = abertura.fieldByName(u"ID_CAMARA"_s);
    // The first opening reads its own half carcasses and totals, so the first page waits for no
    // more than it shows.
    if (!d->primeiraAberturaLida) {
        d->primeiraAberturaLida = true;
        for (auto [consulta, dados] : {std::pair{&d->Q_RelatorioItem, &d->cds_RelatorioItem},
                                       std::pair{&d->Q_Total, &d->CDS_Total}}) {
            dados->close();
            consulta->setParam(u"ID_HISTORICO_ABERTURA_CAMARA"_s, numero(d->aberturaImpressa));
            consulta->setParam(u"ID_CAMARA"_s, numero(d->camaraImpressa));
            d->filtrosDaAbertura(*consulta);
            dados->open();
        }
        return;
    }
    // The others, every opening's half carcasses and totals in one query each at the second
    // opening, rather than two queries per opening: the same rows, in the same order, cut per
    // opening.
    if (!d->itensCarregados) {
        for (auto [consulta, dados, faixas] :
             {std::tuple{&d->Q_ItensDaCorrida, &d->cds_ItensDaCorrida, &d->itensPorAbertura},
              std::tuple{&d->Q_TotaisDaCorrida, &d->cds_TotaisDaCorrida, &d->totaisPorAbertura}}) {
            d->filtrosDaAbertura(*consulta);
            d->abreDaCorrida(*consulta, *dados, *faixas);
        }
        d->itensCarregados = true;
    }
    const double id = numero(d->aberturaImpressa).toDouble();
    const auto itens = d->itensPorAbertura.value(id, {0, 0});
    d->cds_RelatorioItem.loadRows(d->cds_ItensDaCorrida, itens.first, itens.second);
    const auto totais = d->totaisPorAbertura.value(id, {0, 0});
    d->CDS_Total.loadRows(d->cds_TotaisDaCorrida, totais.first, totais.second);
}

void CorridaR10::ppDetailBand5BeforePrint()
{
    // A half carcass with a pH disqualification code: its "Conforme Para" cell white on red.
    const bool desclassificada
        = !lookup::apara(d->cds_RelatorioItem.fieldByName(u"ANOMALIAS"_s).toString()).isEmpty();
    report::Report &rel = relatorio();
    rel.element(u"ppShape18"_s).fillColor = desclassificada ? QColor(Qt::red) : QColor(Qt::white);
    rel.element(u"ppDBText24"_s).textColor = desclassificada ? QColor(Qt::white) : QColor(Qt::black);
}

void CorridaR10::ppSummaryBand2BeforePrint()
{
    // Every chamber's footer prints this summary, and its keys hold the whole run: written
    // once per run, they read the same at every chamber.
    if (!d->resumoCarregado) {
        CarregaResumoAnomalias();
        d->resumoCarregado = true;
    }
    if (d->primeiraLegendaLida && sessao().dialect().fetchesWholeRuns()) {
        if (!d->legendasCarregadas) {
            d->abreDaCorrida(d->Q_LegendaDaCorrida, d->cds_LegendaDaCorrida, d->legendaPorAbertura);
            d->legendasCarregadas = true;
        }
        const auto legenda = d->legendaPorAbertura.value(numero(d->aberturaImpressa).toDouble(), {0, 0});
        d->CDS_Legenda.loadRows(d->cds_LegendaDaCorrida, legenda.first, legenda.second);
        return;
    }
    d->primeiraLegendaLida = true;
    d->CDS_Legenda.close();
    d->Q_Legenda.setParam(u"ID_HISTORICO_ABERTURA_CAMARA"_s, numero(d->aberturaImpressa));
    d->Q_Legenda.setParam(u"ID_CAMARA"_s, numero(d->camaraImpressa));
    d->CDS_Legenda.open();
}

void CorridaR10::ppSummaryBand1BeforePrint()
{
    // Key 6 was written at the first chamber's totals, which every chamber prints.
    d->cdsLegendaAnomalias.close();
    d->cdsLegendaAnomalias.open();
    relatorio().element(u"ppSubReport5"_s).visible = !d->cdsLegendaAnomalias.isEmpty();
}

void CorridaR10::CarregaResumoAnomalias()
{
    session::LimpaClausulaIn(chaveHabilitacoesDaCorrida, &sessao());
    session::LimpaClausulaIn(chaveCodigosDesclassificacao, &sessao());

    Query &anomalias = d->Q_Anomalias;
    anomalias.setParam(u"ID_LINHA_PRODUCAO"_s, numero(d->parametros.linha));
    anomalias.setParam(u"DATA_ABATE"_s, comoData(d->parametros.data));
    d->filtrosDaAbertura(anomalias);
    anomalias.setParam(u"FILTRARCAMARA"_s, int(d->filtroCamara.filtrar));
    // Every row is fetched before the first insert: the statement reads the IN-list table that
    // the inserts write, and the embedded engine does not promise what a read sees of writes
    // made while it is still stepping.
    ClientDataSet meiasCarcacas(&anomalias);
    meiasCarcacas.open();

    // The rows go in one transaction at the end: a run has thousands of half carcasses.
    session::LoteClausulaIn lote(&sessao());
    const auto qtde = [](int chave, const QString &texto) {
        return QVariantMap{{u"CHAVE"_s, chave}, {u"HABILITACAO"_s, texto}, {u"QTDE"_s, 1.0}};
    };
    for (meiasCarcacas.first(); !meiasCarcacas.eof(); meiasCarcacas.next()) {
        lote.adiciona(q::insereQtde().text,
                      qtde(chaveHabilitacoesDaCorrida, meiasCarcacas.fieldByName(u"SIGLA"_s).toString()));
        const QVariant codigos = meiasCarcacas.fieldByName(u"ANOMALIAS"_s);
        if (codigos.isNull())
            continue;
        // A code that cannot be written is left out of the summary; the next one follows.
        for (const QString &codigo : itensDelimitados(codigos.toString()))
            lote.adiciona(q::insereQtde().text, qtde(chaveCodigosDesclassificacao, codigo), true);
    }
    lote.grava();
}

void CorridaR10::InsereClausulaInQtde(int chave, const QString &texto, double qtde)
{
    Query insere(&sessao(), q::insereQtde().text);
    insere.setParam(u"CHAVE"_s, chave);
    insere.setParam(u"HABILITACAO"_s, texto);
    insere.setParam(u"QTDE"_s, qtde);
    insere.execSql();
}

} // namespace kolva::reports::r10
