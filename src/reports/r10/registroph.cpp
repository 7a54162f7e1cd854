#include "registroph.h"

#include <itensdelimitados.h>
#include "r10queries.h"

#include <datasetpipeline.h>
#include <impressao.h>
#include <valores.h>

#include <clientdataset.h>
#include <errors.h>
#include <globallibrary.h>
#include <forms/launch.h>
#include <forms/preview7.h>
#include <lookup/filtrorelatorio.h>
#include <lookup/pesquisa.h>
#include <report/devices.h>
#include <report/report.h>
#include <routines.h>

#include <QDateEdit>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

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

TF_RMapaRegistroPHV6 *F_RMapaRegistroPHV6 = nullptr;

namespace {

// Keys of the IN-list table that the print-time logic writes.
constexpr int chaveHabilitacoesDaCorrida = 5;
constexpr int chaveCodigosDesclassificacao = 6;

} // namespace

struct TF_RMapaRegistroPHV6::Private
{
    Query Q_Relatorio{nullptr, q::relatorio().text};
    Query Q_RelatorioItem{nullptr, q::relatorioItem().text};
    Query Q_ItensDaCorrida{nullptr, q::itensDaCorrida().text};
    Query Q_TotaisDaCorrida{nullptr, q::totaisDaCorrida().text};
    Query Q_Total{nullptr, q::total().text};
    Query Q_Legenda{nullptr, q::legenda().text};
    Query Q_Lotes{nullptr, q::lotes().text};
    Query qLegendaAnomalias{nullptr, q::legendaAnomalias().text};
    Query Q_Anomalias{nullptr, q::anomalias().text};

    ClientDataSet cds_Relatorio{&Q_Relatorio};
    ClientDataSet cds_RelatorioItem{&Q_RelatorioItem};
    ClientDataSet cds_ItensDaCorrida{&Q_ItensDaCorrida};
    ClientDataSet cds_TotaisDaCorrida{&Q_TotaisDaCorrida};
    ClientDataSet CDS_Total{&Q_Total};
    ClientDataSet CDS_Legenda{&Q_Legenda};
    ClientDataSet cds_lotes{&Q_Lotes};
    ClientDataSet cdsLegendaAnomalias{&qLegendaAnomalias};

    DataSetPipeline ppBDEPipeline1{&cds_Relatorio};
    DataSetPipeline ppBDEPipeline2{&cds_RelatorioItem};
    DataSetPipeline ppBDEPipeline3{&CDS_Total};
    DataSetPipeline ppBDEPipeline4{&CDS_Legenda};
    DataSetPipeline ppBDEPipeline5{&cds_lotes};
    DataSetPipeline ppBDEPipeline6{&cdsLegendaAnomalias};

    std::unique_ptr<report::Report> ppRelatorio;

    // The logo's once-only mark: set before its one load, never reset while the form lives.
    int ppImage1Tag = 0;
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
    QHash<double, std::pair<int, int>> itensPorAbertura;
    QHash<double, std::pair<int, int>> totaisPorAbertura;
};

TF_RMapaRegistroPHV6::TF_RMapaRegistroPHV6(QWidget *parent)
    : TCF_Print_Form7(parent)
    , FiltroRelatorio(new lookup::TFiltroRelatorio(lookup::ConfiguracaoFiltro::R10(), clientArea()))
    , d(std::make_unique<Private>())
{
    setObjectName(u"F_RMapaRegistroPHV6"_s);
    setWindowTitle(u"R10 - Registro de pH em Meias Carcaças"_s);
    auto *layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FiltroRelatorio);

    registraRecursosR10();
    d->ppRelatorio = report::Report::fromFile(u":/r10/r10.xml"_s, this);
    report::Report &rel = *d->ppRelatorio;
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
    // Printing to a file writes a PDF, offered as Report.pdf in the user's documents; the
    // preview shows the pages as thumbnails too.
    rel.setDefaultPrintFile(forms::defaultPdfFile());
    rel.setProperty("showThumbnails", true);

    // Both commands run the same handler; it tells them apart by the sender.
    setEventoVisualizaFilho([this](QObject *sender) { B_VisualizaClick(sender); });
    setEventoImprimeFilho([this](QObject *sender) { B_VisualizaClick(sender); });
}

TF_RMapaRegistroPHV6::~TF_RMapaRegistroPHV6() = default;

report::Report &TF_RMapaRegistroPHV6::ppRelatorio() const { return *d->ppRelatorio; }
ClientDataSet &TF_RMapaRegistroPHV6::cds_Relatorio() const { return d->cds_Relatorio; }
ClientDataSet &TF_RMapaRegistroPHV6::cds_RelatorioItem() const { return d->cds_RelatorioItem; }
ClientDataSet &TF_RMapaRegistroPHV6::CDS_Total() const { return d->CDS_Total; }
ClientDataSet &TF_RMapaRegistroPHV6::CDS_Legenda() const { return d->CDS_Legenda; }
ClientDataSet &TF_RMapaRegistroPHV6::cds_lotes() const { return d->cds_lotes; }
ClientDataSet &TF_RMapaRegistroPHV6::cdsLegendaAnomalias() const { return d->cdsLegendaAnomalias; }

void TF_RMapaRegistroPHV6::B_VisualizaClick(QObject *sender)
{
    executa(sender, sender == B_Imprime ? Destino::Impressora : Destino::Tela);
}

std::shared_ptr<report::Document> TF_RMapaRegistroPHV6::geraDocumento()
{
    return executa(nullptr, Destino::Documento);
}

void TF_RMapaRegistroPHV6::geraPdf(const QString &arquivo)
{
    const std::shared_ptr<report::Document> documento = geraDocumento();
    QString erro;
    if (!report::writePdf(*documento, arquivo, &erro))
        session::raise(erro);
}

std::shared_ptr<report::Document> TF_RMapaRegistroPHV6::executa(QObject *sender, Destino destino)
{
    // The whole run on one connection: fill of the filters, queries and print-time statements.
    const session::Comando comando;
    TCF_Print_Form7::B_VisualizaClick(sender);
    lookup::TFiltroRelatorio &filtro = *FiltroRelatorio;
    // Chambers (key 2), lots (key 4), habilitações (key 3).
    filtro.PreencheFiltros();

    d->cds_Relatorio.close();
    Query &relatorio = d->Q_Relatorio;
    relatorio.setParam(u"ID_LINHA_PRODUCAO"_s, numero(filtro.idLinhaProducao()));
    relatorio.setParam(u"DATA_ABATE"_s, comoData(filtro.dataAbate()));
    relatorio.setParam(u"SITUACAO"_s, filtro.situacao());
    relatorio.setParam(u"FILTRARPROCEDENCIA"_s, int(filtro.filtrarProcedencia()));
    relatorio.setParam(u"FILTRARLOTE"_s, int(filtro.filtrarLote()));
    relatorio.setParam(u"FILTRARCAMARA"_s, int(filtro.filtrarCamara()));
    d->cds_Relatorio.open();

    // No chamber opening still produces the report: one blank page.
    report::Report &rel = *d->ppRelatorio;
    switch (destino) {
    case Destino::Tela:
        Preview(sender, &rel);
        break;
    case Destino::Impressora:
        imprime();
        break;
    case Destino::Documento:
        return rel.produce();
    }
    return {};
}

void TF_RMapaRegistroPHV6::imprime()
{
    reports::imprime(*d->ppRelatorio, this);
}

void TF_RMapaRegistroPHV6::ppRelatorioBeforePrint()
{
    report::Report &rel = *d->ppRelatorio;
    reports::carregaLogotipoUmaVez(rel.element(u"ppImage1"_s), d->ppImage1Tag);
    rel.element(u"ppLblCamara"_s).caption = FiltroRelatorio->listaCamaraFiltro();
    rel.element(u"ppLblLote"_s).caption = FiltroRelatorio->listaLoteFiltro();
    rel.element(u"ppLblProcedencia"_s).caption = FiltroRelatorio->listaProcedenciaFiltro();
    d->aberturaImpressa = QVariant();
    d->camaraImpressa = QVariant();
    d->resumoCarregado = false;
    d->itensCarregados = false;
    d->primeiraAberturaLida = false;
    d->itensPorAbertura.clear();
    d->totaisPorAbertura.clear();
    d->cds_ItensDaCorrida.close();
    d->cds_TotaisDaCorrida.close();
}

void TF_RMapaRegistroPHV6::ppHeaderBand1BeforePrint()
{
    const bool emissao = FiltroRelatorio->ImprimiDataEmissao();
    d->ppRelatorio->element(u"ppLabel7"_s).visible = emissao;
    d->ppRelatorio->element(u"ppSystemVariable1"_s).visible = emissao;
}

void TF_RMapaRegistroPHV6::ppGroupHeaderBand1BeforePrint()
{
    const ClientDataSet &abertura = d->cds_Relatorio;
    d->cds_lotes.close();
    Query &lotes = d->Q_Lotes;
    lotes.setParam(u"ID_HISTORICO_ABERTURA_CAMARA"_s,
                   numero(abertura.fieldByName(u"ID_HISTORICO_ABERTURA_CAMARA"_s)));
    lotes.setParam(u"ID_CAMARA"_s, numero(abertura.fieldByName(u"ID_CAMARA"_s)));
    lotes.setParam(u"SITUACAO"_s, FiltroRelatorio->situacao());
    lotes.setParam(u"FILTRARPROCEDENCIA"_s, int(FiltroRelatorio->filtrarProcedencia()));
    lotes.setParam(u"FILTRARLOTE"_s, int(FiltroRelatorio->filtrarLote()));
    d->cds_lotes.open();
}

void TF_RMapaRegistroPHV6::ppDetailBand1BeforePrint()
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
            consulta->setParam(u"SITUACAO"_s, FiltroRelatorio->situacao());
            consulta->setParam(u"FILTRARPROCEDENCIA"_s, int(FiltroRelatorio->filtrarProcedencia()));
            consulta->setParam(u"FILTRARLOTE"_s, int(FiltroRelatorio->filtrarLote()));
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
            // The line and date the openings were read for.
            consulta->setParam(u"ID_LINHA_PRODUCAO"_s, d->Q_Relatorio.param(u"ID_LINHA_PRODUCAO"_s));
            consulta->setParam(u"DATA_ABATE"_s, d->Q_Relatorio.param(u"DATA_ABATE"_s));
            consulta->setParam(u"SITUACAO"_s, FiltroRelatorio->situacao());
            consulta->setParam(u"FILTRARPROCEDENCIA"_s, int(FiltroRelatorio->filtrarProcedencia()));
            consulta->setParam(u"FILTRARLOTE"_s, int(FiltroRelatorio->filtrarLote()));
            dados->open();
            const int campo = dados->fieldIndex(u"ID_HISTORICO_ABERTURA_CAMARA"_s);
            for (int linha = 0; linha < dados->recordCount(); ++linha) {
                const double id = dados->value(linha, campo).toDouble();
                auto it = faixas->find(id);
                if (it == faixas->end())
                    faixas->insert(id, {linha, linha + 1});
                else
                    it->second = linha + 1;
            }
        }
        d->itensCarregados = true;
    }
    const double id = numero(d->aberturaImpressa).toDouble();
    const auto itens = d->itensPorAbertura.value(id, {0, 0});
    d->cds_RelatorioItem.loadRows(d->cds_ItensDaCorrida, itens.first, itens.second);
    const auto totais = d->totaisPorAbertura.value(id, {0, 0});
    d->CDS_Total.loadRows(d->cds_TotaisDaCorrida, totais.first, totais.second);
}

void TF_RMapaRegistroPHV6::ppDetailBand5BeforePrint()
{
    // A half carcass with a pH disqualification code: its "Conforme Para" cell white on red.
    const bool desclassificada = !lookup::detail::apara(
        d->cds_RelatorioItem.fieldByName(u"ANOMALIAS"_s).toString()).isEmpty();
    report::Report &rel = *d->ppRelatorio;
    rel.element(u"ppShape18"_s).fillColor = desclassificada ? QColor(Qt::red) : QColor(Qt::white);
    rel.element(u"ppDBText24"_s).textColor = desclassificada ? QColor(Qt::white) : QColor(Qt::black);
}

void TF_RMapaRegistroPHV6::ppSummaryBand2BeforePrint()
{
    // Every chamber's footer prints this summary, and its keys hold the whole run: written
    // once per run, they read the same at every chamber.
    if (!d->resumoCarregado) {
        CarregaResumoAnomalias();
        d->resumoCarregado = true;
    }
    d->CDS_Legenda.close();
    d->Q_Legenda.setParam(u"ID_HISTORICO_ABERTURA_CAMARA"_s, numero(d->aberturaImpressa));
    d->Q_Legenda.setParam(u"ID_CAMARA"_s, numero(d->camaraImpressa));
    d->CDS_Legenda.open();
}

void TF_RMapaRegistroPHV6::ppSummaryBand1BeforePrint()
{
    d->cdsLegendaAnomalias.close();
    d->cdsLegendaAnomalias.open();
    d->ppRelatorio->element(u"ppSubReport5"_s).visible = !d->cdsLegendaAnomalias.isEmpty();
}

void TF_RMapaRegistroPHV6::CarregaResumoAnomalias()
{
    session::LimpaClausulaIn(chaveHabilitacoesDaCorrida);
    session::LimpaClausulaIn(chaveCodigosDesclassificacao);

    lookup::TFiltroRelatorio &filtro = *FiltroRelatorio;
    Query &anomalias = d->Q_Anomalias;
    anomalias.setParam(u"ID_LINHA_PRODUCAO"_s, numero(filtro.idLinhaProducao()));
    anomalias.setParam(u"DATA_ABATE"_s, comoData(filtro.dataAbate()));
    anomalias.setParam(u"SITUACAO"_s, filtro.situacao());
    anomalias.setParam(u"FILTRARPROCEDENCIA"_s, int(filtro.filtrarProcedencia()));
    anomalias.setParam(u"FILTRARLOTE"_s, int(filtro.filtrarLote()));
    anomalias.setParam(u"FILTRARCAMARA"_s, int(filtro.filtrarCamara()));
    // Every row is fetched before the first insert: the statement reads the IN-list table that
    // the inserts write, and the embedded engine does not promise what a read sees of writes
    // made while it is still stepping.
    ClientDataSet meiasCarcacas(&anomalias);
    meiasCarcacas.open();

    // The rows go in one transaction at the end: a run has thousands of half carcasses.
    session::LoteClausulaIn lote;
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
        for (const QString &codigo : reports::itensDelimitados(codigos.toString()))
            lote.adiciona(q::insereQtde().text, qtde(chaveCodigosDesclassificacao, codigo), true);
    }
    lote.grava();
}

void TF_RMapaRegistroPHV6::InsereClausulaInQtde(int chave, const QString &texto, double qtde)
{
    Query insere(nullptr, q::insereQtde().text);
    insere.setParam(u"CHAVE"_s, chave);
    insere.setParam(u"HABILITACAO"_s, texto);
    insere.setParam(u"QTDE"_s, qtde);
    insere.execSql();
}

void Ex_F_RMapaRegistroPHV6(bool modal, QWidget *dono)
{
    forms::AbreRelatorio(F_RMapaRegistroPHV6, dono, modal);
}

void TF_RMapaRegistroPHV6::aplicaParametros(const Parametros &parametros)
{
    lookup::TFiltroRelatorio &filtro = *FiltroRelatorio;
    filtro.FormShow();
    int linha = -1;
    for (int i = 0; i < filtro.DBLookupComboBoxLinha->count(); ++i) {
        if (filtro.DBLookupComboBoxLinha->itemData(i).toDouble() == parametros.linha)
            linha = i;
    }
    if (linha < 0)
        session::raise(u"Linha de produção %1 não encontrada entre as linhas permitidas ao usuário."_s
                           .arg(parametros.linha));
    const QList<QRadioButton *> situacoes = filtro.rgSituacao->findChildren<QRadioButton *>();
    if (parametros.situacao < 0 || parametros.situacao >= situacoes.size())
        session::raise(u"Situação %1 inválida: 0 Conforme, 1 Não Conforme, 2 Todas."_s
                           .arg(parametros.situacao));
    filtro.DBLookupComboBoxLinha->setCurrentIndex(linha);
    filtro.DBLookupComboBoxLinhaCloseUp();
    filtro.cxDateEditDataAbate->setDate(parametros.data.isValid()
                                            ? parametros.data
                                            : filtro.cxDateEditDataAbate->minimumDate());
    filtro.edtDestinos->setPlainText(parametros.habilitacoes.join(u'\n'));
    filtro.edtLote->setPlainText(parametros.lotes.join(u'\n'));
    filtro.edtCamara->setPlainText(parametros.camaras.join(u'\n'));
    situacoes.at(parametros.situacao)->setChecked(true);
}

void gerarPdf(const Parametros &parametros, const QString &arquivo)
{
    TF_RMapaRegistroPHV6 janela;
    janela.aplicaParametros(parametros);
    janela.geraPdf(arquivo);
}

} // namespace kolva::reports::r10
