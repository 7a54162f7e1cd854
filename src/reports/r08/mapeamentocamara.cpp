/*
 * Runs the chamber map from a window: it reads the filter, writes the chambers under their IN-list
 * key, opens the chamber query and sends the report to the preview, the printer or a document. The
 * constructor ties the layout to the datasets and handlers by name, and the rest of the data is
 * read by those handlers while the pages are produced. Each chamber's lots and listing load as its
 * header prints, then the summary, then the legends, which need the codes found in the summary
 * rows. The handlers read the filter again at print time, so its state counts until the last page
 * is done.
 */
#include "mapeamentocamara.h"

#include <itensdelimitados.h>
#include "r08queries.h"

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

#include <QCheckBox>
#include <QDateEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QToolButton>
#include <QVBoxLayout>

// The layout lives in this static library's resources: register them before the first load.
static void registraRecursosR08()
{
    // The macro declares an external function, so this wrapper has to stay at global scope; inside
    // a namespace the declared name would be another one and would not link.
    Q_INIT_RESOURCE(r08);
}

using namespace Qt::StringLiterals;

namespace kolva::reports::r08 {

namespace q = statements;
using session::ClientDataSet;
using session::Query;

TF_RMapeamentoCamaraResfriamentoV6 *F_RMapeamentoCamaraResfriamentoV6 = nullptr;

namespace {

// Keys of the IN-list table that R08 writes itself.
constexpr int chaveCamaras = 1;
constexpr int chaveLegendaHabilitacoes = 5;
constexpr int chaveLegendaAnomalias = 6;
constexpr int chaveLegendaConformePara = 7;

// The parts that "Exibir Conforme Para" switches.
const QStringList &partesConformePara()
{
    // Built on the first call and shared afterwards. The run looks up each name with element(), so
    // the strings must match the names in the layout.
    static const QStringList partes = {u"ppRegionConformePara"_s,
                                       u"ppRegionDadosConformePara"_s,
                                       u"ppRegionTotalPorLote"_s,
                                       u"ppRegionResumoConformePara"_s,
                                       u"ppRegionResumoDadosConformePara"_s,
                                       u"ppRegionResumoTotalConformePara"_s,
                                       u"ppSubReport3"_s};
    return partes;
}

} // namespace

// The order of the members is a lifetime rule. Datasets hold pointers to the queries, pipelines
// hold pointers to the datasets, and the report is given pointers to the pipelines. Members are
// destroyed in reverse order, so the report goes first, while what it reads from still exists.
struct TF_RMapeamentoCamaraResfriamentoV6::Private
{
    Query Q_Relatorio{nullptr, q::relatorio().text};
    Query Q_Classificado{nullptr, q::classificado().text};
    Query Q_Lotes{nullptr, q::lotes().text};
    Query Q_Resumo{nullptr, q::resumo().text};
    Query Q_Legenda{nullptr, q::legenda().text};
    Query Q_LegendaAnomallias{nullptr, q::legendaAnomalias().text};
    Query Q_ConformePara{nullptr, q::conformePara().text};

    ClientDataSet cds_Relatorio{&Q_Relatorio};
    ClientDataSet cds_classificado{&Q_Classificado};
    ClientDataSet cds_lotes{&Q_Lotes};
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

    std::unique_ptr<report::Report> ppRel;

    // The logo's once-only mark: set before its one load, never reset while the form lives.
    int ppImage2Tag = 0;
    // Chamber whose listing and lots the datasets hold, and the last one listed.
    QVariant camaraCarregada;
    QVariant camaraListada;
    // The parameters of the lots and listing the datasets hold.
    QVariantList parametrosCarregados;
};

TF_RMapeamentoCamaraResfriamentoV6::TF_RMapeamentoCamaraResfriamentoV6(QWidget *parent)
    : TCF_Print_Form7(parent)
    , FiltroRelatorio(new lookup::TFiltroRelatorio(lookup::ConfiguracaoFiltro::R08(), clientArea()))
    , d(std::make_unique<Private>())
{
    setObjectName(u"F_RMapeamentoCamaraResfriamentoV6"_s);
    setWindowTitle(u"R08 - Mapeamento de Câmaras de Resfriamento"_s);
    auto *layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FiltroRelatorio);

    registraRecursosR08();
    d->ppRel = report::Report::fromFile(u":/r08/r08.xml"_s, this);
    report::Report &rel = *d->ppRel;
    // The pipeline numbers do not follow the order in which the data is read: 1 is the chambers, 2
    // the listing, 5 the lots, 4 the summary, 3 and 6 the legends. Swapping two of them would bind
    // a band to another query's fields.
    rel.setPipeline(u"ppBDEPipeline1"_s, &d->ppBDEPipeline1);
    rel.setPipeline(u"ppBDEPipeline2"_s, &d->ppBDEPipeline2);
    rel.setPipeline(u"ppBDEPipeline5"_s, &d->ppBDEPipeline5);
    rel.setPipeline(u"ppBDEPipeline4"_s, &d->ppBDEPipeline4);
    rel.setPipeline(u"ppBDEPipeline3"_s, &d->ppBDEPipeline3);
    rel.setPipeline(u"ppBDEPipeline6"_s, &d->ppBDEPipeline6);
    rel.setPipeline(u"ppResumoConformePara"_s, &d->ppResumoConformePara);
    // The handlers capture this window by pointer. That holds because the report belongs to d and
    // is destroyed with it.
    rel.setHandler(u"ppRelBeforePrint"_s, [this] { ppRelBeforePrint(); });
    rel.setHandler(u"ppHeaderBand2BeforePrint"_s, [this] { ppHeaderBand2BeforePrint(); });
    rel.setHandler(u"ppGroupHeaderBand2BeforePrint"_s, [this] { ppGroupHeaderBand2BeforePrint(); });
    rel.setHandler(u"ppDetailBand3BeforePrint"_s, [this] { ppDetailBand3BeforePrint(); });
    rel.setHandler(u"ppDetailBand6BeforePrint"_s, [this] { ppDetailBand6BeforePrint(); });
    rel.setHandler(u"ppSummaryBand4BeforePrint"_s, [this] { ppSummaryBand4BeforePrint(); });
    rel.setHandler(u"ppSummaryBand5BeforePrint"_s, [this] { ppSummaryBand5BeforePrint(); });
    // A name that is not empty makes the shared print routine switch the printer to PDF output
    // under that name.
    rel.setDefaultPrintFile(forms::defaultPdfFile());

    // Both commands run the same handler; it tells them apart by the sender.
    setEventoVisualizaFilho([this](QObject *sender) { B_VisualizaClick(sender); });
    setEventoImprimeFilho([this](QObject *sender) { B_VisualizaClick(sender); });
}

// Defined here, where Private is a complete type, because unique_ptr needs the full type to delete
// it.
TF_RMapeamentoCamaraResfriamentoV6::~TF_RMapeamentoCamaraResfriamentoV6() = default;

report::Report &TF_RMapeamentoCamaraResfriamentoV6::ppRel() const { return *d->ppRel; }
ClientDataSet &TF_RMapeamentoCamaraResfriamentoV6::cds_Relatorio() const { return d->cds_Relatorio; }
ClientDataSet &TF_RMapeamentoCamaraResfriamentoV6::cds_classificado() const { return d->cds_classificado; }
ClientDataSet &TF_RMapeamentoCamaraResfriamentoV6::cds_lotes() const { return d->cds_lotes; }
ClientDataSet &TF_RMapeamentoCamaraResfriamentoV6::cds_Resumo() const { return d->cds_Resumo; }
ClientDataSet &TF_RMapeamentoCamaraResfriamentoV6::cds_Legenda() const { return d->cds_Legenda; }
ClientDataSet &TF_RMapeamentoCamaraResfriamentoV6::cds_LegendaAnomalias() const { return d->cds_LegendaAnomalias; }
ClientDataSet &TF_RMapeamentoCamaraResfriamentoV6::cds_ConformePara() const { return d->cds_ConformePara; }

QString TF_RMapeamentoCamaraResfriamentoV6::semMapeamento()
{
    return u"Nenhum Mapeamento Encontrado Nesta Data! "_s;
}

void TF_RMapeamentoCamaraResfriamentoV6::B_VisualizaClick(QObject *sender)
{
    // Any sender other than the print button, a null one included, leads to the preview.
    executa(sender, sender == B_Imprime ? Destino::Impressora : Destino::Tela);
}

// Produces the pages without preview, print dialog or message. The result is null when the filter
// finds no chamber, so a caller has to test it before use.
std::shared_ptr<report::Document> TF_RMapeamentoCamaraResfriamentoV6::geraDocumento()
{
    return executa(nullptr, Destino::Documento);
}

bool TF_RMapeamentoCamaraResfriamentoV6::geraPdf(const QString &arquivo)
{
    // Finding no chamber gives false, while a PDF that cannot be written raises the engine's text.
    // A caller can thus tell "nothing to report" from a failure.
    const std::shared_ptr<report::Document> documento = geraDocumento();
    if (!documento)
        return false;
    QString erro;
    if (!report::writePdf(*documento, arquivo, &erro))
        session::raise(erro);
    return true;
}

// The run. Returns the produced pages when asked for a document.
std::shared_ptr<report::Document> TF_RMapeamentoCamaraResfriamentoV6::executa(QObject *sender,
                                                                             Destino destino)
{
    // The whole run on one connection: fill of the filters, queries and print-time statements.
    const session::Comando comando;
    TCF_Print_Form7::B_VisualizaClick(sender);
    lookup::TFiltroRelatorio &filtro = *FiltroRelatorio;
    report::Report &rel = *d->ppRel;

    // Both fills come before the chamber query, whose parameters include the two filter flags read
    // further down.
    filtro.PreencheFiltroDestinos();
    filtro.PreencheFiltroLotes();
    // Cleared on every run, or the chambers typed for the run before would still narrow this one.
    session::LimpaClausulaIn(chaveCamaras);
    rel.element(u"ppRegionAssinatura"_s).visible = filtro.exibirAssinatura();
    // Every chamber line as typed (leading blanks allowed), repeated ones too; no key-1 row
    // means every chamber.
    for (const QString &linha : lookup::TFiltroRelatorio::linhasMemo(filtro.edtCamara)) {
        // Blank lines are skipped before the conversion: the lines "12", "" and "12" write two
        // rows for chamber 12. Nothing is caught here, so a line whose conversion throws ends the
        // run before the chamber query is opened.
        if (!lookup::detail::apara(linha).isEmpty())
            session::InsereClausulaIn(chaveCamaras, lookup::TFiltroRelatorio::converteInteiro(linha));
    }

    // Closed first, so that the open below runs the query again with the new parameters. The flags
    // go as floating-point values, like the numbers that numero() gives.
    d->cds_Relatorio.close();
    d->Q_Relatorio.setParam(u"ID_LINHA_PRODUCAO"_s, numero(filtro.idLinhaProducao()));
    d->Q_Relatorio.setParam(u"DATA_ABATE"_s, comoData(filtro.dataAbate()));
    d->Q_Relatorio.setParam(u"FILTRARPROCEDENCIA"_s, double(filtro.filtrarProcedencia()));
    d->Q_Relatorio.setParam(u"FILTRARLOTE"_s, double(filtro.filtrarLote()));
    d->cds_Relatorio.open();

    // Leaves before anything is printed. The user is told in the two window cases; a document run
    // stays silent and its caller sees the null.
    if (d->cds_Relatorio.isEmpty()) {
        if (destino != Destino::Documento)
            lookup::detail::informa(this, semMapeamento());
        return nullptr;
    }

    // Set both ways on each run, because the same report object serves them all: a part hidden by
    // one run would otherwise stay hidden in the next.
    for (const QString &parte : partesConformePara())
        rel.element(parte).visible = filtro.exibirConformePara();

    // Pages are returned for a document alone. The preview and the printer end in the null below,
    // which there is no sign of failure.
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
    return nullptr;
}

void TF_RMapeamentoCamaraResfriamentoV6::imprime()
{
    // Qualified, because inside the class the plain name finds this member, which takes no
    // arguments.
    reports::imprime(*d->ppRel, this);
}

void TF_RMapeamentoCamaraResfriamentoV6::ppRelBeforePrint()
{
    report::Report &rel = *d->ppRel;
    reports::carregaLogotipoUmaVez(rel.element(u"ppImage2"_s), d->ppImage2Tag);
    rel.element(u"pplblProcedencia"_s).caption = FiltroRelatorio->listaProcedenciaFiltro();
    rel.element(u"pplblLote"_s).caption = FiltroRelatorio->listaLoteFiltro();
    // Forget the production before. If chamber 12 were still marked as listed, a new production
    // starting with chamber 12 would hide its listing. With the parameters kept, rows read earlier
    // would be printed again instead of being fetched anew.
    d->camaraCarregada = QVariant();
    d->camaraListada = QVariant();
    d->parametrosCarregados.clear();
}

void TF_RMapeamentoCamaraResfriamentoV6::ppHeaderBand2BeforePrint()
{
    const bool emissao = FiltroRelatorio->ImprimiDataEmissao();
    d->ppRel->element(u"ppSystemVariable2"_s).visible = emissao;
    d->ppRel->element(u"ppLabel40"_s).visible = emissao;
}

void TF_RMapeamentoCamaraResfriamentoV6::ppGroupHeaderBand2BeforePrint()
{
    carregaCamara();
}

// The lots and the listing of the chamber row now printing.
void TF_RMapeamentoCamaraResfriamentoV6::carregaCamara()
{
    const ClientDataSet &camara = d->cds_Relatorio;
    // The positions matter: the loop below binds the values by index, 0 for the chamber up to 4
    // for the lot flag.
    const QVariantList parametros{numero(camara.fieldByName(u"ID_CAMARA"_s)),
                                  numero(camara.fieldByName(u"ID_LINHA_PRODUCAO"_s)),
                                  comoData(camara.fieldByName(u"DATA_ABATE"_s)),
                                  double(FiltroRelatorio->filtrarProcedencia()),
                                  double(FiltroRelatorio->filtrarLote())};
    // Set before the early return, so the detail band knows the chamber as current even when
    // nothing is fetched. The raw field value is kept because the detail band compares raw values.
    d->camaraCarregada = camara.fieldByName(u"ID_CAMARA"_s);
    // The header prints again on every continuation page of a chamber: the datasets already
    // hold what the same parameters would fetch (the engine puts their cursors back).
    if (parametros == d->parametrosCarregados && d->cds_lotes.active() && d->cds_classificado.active())
        return;
    // Lots and listing take the same five parameters, so one loop serves both pairs.
    for (auto [consulta, dados] : {std::pair{&d->Q_Lotes, &d->cds_lotes},
                                   std::pair{&d->Q_Classificado, &d->cds_classificado}}) {
        dados->close();
        consulta->setParam(u"ID_CAMARA"_s, parametros.at(0));
        consulta->setParam(u"ID_LINHA_PRODUCAO"_s, parametros.at(1));
        consulta->setParam(u"DATA_ABATE"_s, parametros.at(2));
        consulta->setParam(u"FILTRARPROCEDENCIA"_s, parametros.at(3));
        consulta->setParam(u"FILTRARLOTE"_s, parametros.at(4));
        dados->open();
    }
    // Stored once both datasets are open. If an open throws, the former list remains, and the next
    // call either sees other parameters or finds a dataset closed, so it loads again.
    d->parametrosCarregados = parametros;
}

// A chamber closed twice on the date has two chamber rows under one header: its listing
// prints once, under the first.
void TF_RMapeamentoCamaraResfriamentoV6::ppDetailBand3BeforePrint()
{
    const QVariant camara = d->cds_Relatorio.fieldByName(u"ID_CAMARA"_s);
    // For rows with chambers 3, 3 and 5 this gives true, false and true. The mark is invalid when
    // a production starts, so the first row counts as new.
    const bool nova = camara != d->camaraListada;
    // Serves a row whose group header has not loaded its chamber; after the header has run, the
    // two values are equal and nothing is read.
    if (nova && camara != d->camaraCarregada)
        carregaCamara();
    d->camaraListada = camara;
    d->ppRel->band(u"ppDetailBand3"_s).visible = nova;
}

void TF_RMapeamentoCamaraResfriamentoV6::ppDetailBand6BeforePrint()
{
    // A rendering half carcass: its conforme-para cell in red with white text.
    const bool graxaria = d->cds_classificado.fieldByName(u"GRAXARIA"_s).toDouble() == 1;
    // Both colours are set for each row because the elements are reused: without the white and
    // black case, the rows after a red one would stay red. A null field reads as 0 and gets the
    // plain colours.
    d->ppRel->element(u"ppShape45"_s).fillColor = graxaria ? QColor(Qt::red) : QColor(Qt::white);
    d->ppRel->element(u"ppDBText4"_s).textColor = graxaria ? QColor(Qt::white) : QColor(Qt::black);
}

void TF_RMapeamentoCamaraResfriamentoV6::ppSummaryBand4BeforePrint()
{
    // Line and date come from the filter here, not from a chamber row as in carregaCamara. This
    // dataset has to be open before the next summary band walks it for the legend codes.
    d->cds_Resumo.close();
    d->Q_Resumo.setParam(u"ID_LINHA_PRODUCAO"_s, numero(FiltroRelatorio->idLinhaProducao()));
    d->Q_Resumo.setParam(u"DATA_ABATE"_s, comoData(FiltroRelatorio->dataAbate()));
    d->Q_Resumo.setParam(u"FILTRARPROCEDENCIA"_s, double(FiltroRelatorio->filtrarProcedencia()));
    d->Q_Resumo.setParam(u"FILTRARLOTE"_s, double(FiltroRelatorio->filtrarLote()));
    d->cds_Resumo.open();
}

void TF_RMapeamentoCamaraResfriamentoV6::ppSummaryBand5BeforePrint()
{
    // The keys are rewritten before the legends are reopened; in the other order they would show
    // the codes left under the keys by an earlier production.
    CarregaLegendasResumo();
    for (ClientDataSet *legenda : {&d->cds_Legenda, &d->cds_LegendaAnomalias, &d->cds_ConformePara}) {
        legenda->close();
        legenda->open();
    }
}

// The codes met in the summary, under the keys the three legends read. Not de-duplicated: the
// legends read the keys through IN tests.
void TF_RMapeamentoCamaraResfriamentoV6::CarregaLegendasResumo()
{
    session::LimpaClausulaIn(chaveLegendaHabilitacoes);
    session::LimpaClausulaIn(chaveLegendaAnomalias);
    session::LimpaClausulaIn(chaveLegendaConformePara);
    ClientDataSet &resumo = d->cds_Resumo;
    // The rows go in one transaction at the end, one prepared statement per kind of row.
    session::LoteClausulaIn lote;
    // This moves the cursor that the summary's pipeline also reads, and leaves it past the last
    // row. With no rows, the three keys stay cleared.
    for (resumo.first(); !resumo.eof(); resumo.next()) {
        lote.insere(chaveLegendaHabilitacoes,
                    resumo.fieldByName(u"CLASSIFICACAO_RASTREABILIDADE"_s).toString());
        const QVariant anomalias = resumo.fieldByName(u"ANOMALIAS"_s);
        if (!anomalias.isNull()) {
            // The try sits inside the loop, so one bad item does not cost the others: "12,x,15"
            // still adds 12 and 15.
            for (const QString &item : reports::itensDelimitados(anomalias.toString())) {
                // An item that is not a number, or whose row cannot be written, adds nothing.
                try {
                    lote.insere(chaveLegendaAnomalias, lookup::TFiltroRelatorio::converteInteiro(item), true);
                } catch (const std::exception &) {
                }
            }
        }
        const QVariant status = resumo.fieldByName(u"STATUS"_s);
        if (!status.isNull()) {
            // These codes stay text and nothing is caught, so a failure here leaves the method
            // before the rows are written.
            for (const QString &item : reports::itensDelimitados(status.toString()))
                lote.insere(chaveLegendaConformePara, item, true);
        }
    }
    lote.grava();
}

void Ex_F_RMapeamentoCamaraResfriamentoV6(bool modal, QWidget *dono)
{
    forms::AbreRelatorio(F_RMapeamentoCamaraResfriamentoV6, dono, modal);
}

void aplicaParametros(TF_RMapeamentoCamaraResfriamentoV6 &janela, const Parametros &parametros)
{
    lookup::TFiltroRelatorio &filtro = *janela.FiltroRelatorio;
    // Called by hand, as gerarPdf never shows its window. It comes first so that the values set
    // below replace whatever it puts in the fields.
    filtro.FormShow();
    int linha = -1;
    for (int i = 0; i < filtro.DBLookupComboBoxLinha->count() && linha < 0; ++i) {
        if (filtro.DBLookupComboBoxLinha->itemData(i).toDouble() == parametros.linha)
            linha = i;
    }
    if (linha < 0)
        session::raise(u"Linha de produção %1 não encontrada entre as linhas permitidas ao usuário."_s
                           .arg(parametros.linha));
    filtro.DBLookupComboBoxLinha->setCurrentIndex(linha);
    // Choosing the item from code closes no popup, so the close-up handler has to be called
    // directly.
    filtro.DBLookupComboBoxLinhaCloseUp();
    // QDateEdit ignores an invalid date and would keep the day it had, so a missing date is set as
    // the minimum date instead.
    filtro.cxDateEditDataAbate->setDate(parametros.data.isValid()
                                            ? parametros.data
                                            : filtro.cxDateEditDataAbate->minimumDate());
    // One entry per line, the form in which the memos are read: chambers 3 and 5 become two lines.
    // An empty list empties the memo, which for the chambers means all of them.
    filtro.edtDestinos->setPlainText(parametros.habilitacoes.join(u'\n'));
    filtro.edtLote->setPlainText(parametros.lotes.join(u'\n'));
    filtro.edtCamara->setPlainText(parametros.camaras.join(u'\n'));
    filtro.chkExibirConformePara->setChecked(parametros.conformePara);
    filtro.chkExibirAssinatura->setChecked(parametros.assinaturas);
}

bool gerarPdf(const Parametros &parametros, const QString &arquivo)
{
    // A local window, never shown and gone on return, so the global pointer is not used. As it is
    // a widget, a QApplication must already exist.
    TF_RMapeamentoCamaraResfriamentoV6 janela;
    aplicaParametros(janela, parametros);
    return janela.geraPdf(arquivo);
}

} // namespace kolva::reports::r08
