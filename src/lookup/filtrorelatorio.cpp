/*
 * Builds the filter panel, fills it each time it is shown, runs its three lookups and converts its
 * state to and from ValoresFiltro. User actions reach the handlers through signals or through the
 * event filter on the memos, and go to the database inside executa(), which puts failures in the
 * error box. The combo box and cds_LinhaProducao are kept on the same row, because the line's
 * company is read from the dataset's current record, and the lot and chamber searches and the
 * issue-date option depend on that company. FormShow() must therefore have listed the lines before
 * the lookups or setValores() are used.
 */
#include "lookup/filtrorelatorio.h"

#include <listasfiltro.h>

#include "lookup/lookup.h"
#include "lookup/pesquisa.h"
#include "lookup/pesquisaglobal7report.h"
#include "lookup/statements.h"

#include "forms/dateedit.h"
#include "forms/errorbox.h"
#include "forms/globalform7.h"

#include <clientdataset.h>
#include <errors.h>
#include <globallibrary.h>
#include <routines.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTextCursor>
#include <QToolButton>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace kolva::lookup {

void TDBLookupComboBox::hidePopup()
{
    // Read before the base call, which hides the view. Qt may also call hidePopup() while no list
    // is open, and then no CloseUp must follow.
    const bool aberta = view() && view()->isVisible();
    QComboBox::hidePopup();
    // After the list has applied the picked line, whichever order the list closes and picks in.
    if (aberta)
        QMetaObject::invokeMethod(this, &TDBLookupComboBox::CloseUp, Qt::QueuedConnection);
}

namespace {

// Keys under which pesquisa() stores a memo's current lines through GravaLista(). The candidate
// statements have to exclude values under the same key, so a change here must be matched there.
constexpr int chaveCamarasPesquisa = 1;
constexpr int chaveDestinos = 3;
constexpr int chaveLotes = 4;
// Subtracted from the configured client height, since areaCliente includes the toolbar and the
// panel lies below it.
constexpr int alturaBarraFerramentas = 37;
const QDate dataVazia(1899, 12, 30);

QLabel *rotulo(const QString &nome, const QString &texto, QWidget *parent)
{
    auto *l = new QLabel(texto, parent);
    l->setObjectName(nome);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// Plain text format is needed because the label shows "<Todas>" with its angle brackets, which
// Qt's automatic format could take for a rich-text tag. All three labels start with this text;
// atualizaRotulo() replaces it later.
QLabel *rotuloSituacao(const QString &nome, QWidget *parent)
{
    auto *l = new QLabel(u"<Todas>"_s, parent);
    l->setObjectName(nome);
    l->setTextFormat(Qt::PlainText);
    l->setFont(forms::windowFont(8, true));
    QPalette paleta = l->palette();
    paleta.setColor(QPalette::WindowText, QColor(0, 0, 128));
    l->setPalette(paleta);
    return l;
}

// One line of the memo is one value of the list, so long lines scroll instead of wrapping, and Tab
// moves to the next control instead of putting a tab character into a value.
QPlainTextEdit *memo(const QString &nome, QWidget *parent)
{
    auto *m = new QPlainTextEdit(parent);
    m->setObjectName(nome);
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    m->setTabChangesFocus(true);
    return m;
}

QIcon iconeLupa()
{
    QPixmap figura(16, 16);
    figura.fill(Qt::transparent);
    QPainter p(&figura);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 0, 128), 1.8));
    p.setBrush(QColor(210, 230, 255));
    p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
    p.setPen(QPen(QColor(90, 60, 20), 2.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10, 10), QPointF(14.5, 14.5));
    return QIcon(figura);
}

// Without a focus policy a click leaves the focus in whichever control has it, so no memo gets a
// FocusOut from the click. For this reason pesquisa() sets the focus and the status label itself.
QToolButton *botaoPesquisa(const QString &nome, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(nome);
    b->setIcon(iconeLupa());
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedSize(23, 23);
    return b;
}

// A radio group is one stop of the tab order, on its checked item (the first while none is):
// Tab or Enter into the group lands on the situation in force, so a Space there changes nothing,
// and the arrows move among the items. A click still takes any item.
void paradaNaSituacaoMarcada(const QList<QRadioButton *> &itens)
{
    // With nothing checked, item 0 becomes the tab stop; with the third item checked, it alone
    // gets StrongFocus and the other two get ClickFocus.
    const bool algumMarcado = std::any_of(itens.begin(), itens.end(),
                                          [](const QRadioButton *item) { return item->isChecked(); });
    for (qsizetype i = 0; i < itens.size(); ++i) {
        const bool parada = algumMarcado ? itens.at(i)->isChecked() : i == 0;
        itens.at(i)->setFocusPolicy(parada ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

// Raises instead of returning null, so callers use the reference without a check and the failure
// takes the same path as their other errors.
session::TGlobal_Library &sessao()
{
    if (!session::Global_Library)
        session::raise(u"Não há sessão de banco de dados."_s);
    return *session::Global_Library;
}

} // namespace

// The dataset is built with the address of the query, so Q_LinhaProducao must stay declared before
// cds_LinhaProducao: it is then constructed first and destroyed last. The position of a button in
// situacoes is the number that ValoresFiltro::situacao carries.
struct TFiltroRelatorio::Private
{
    ConfiguracaoFiltro configuracao;
    session::Query Q_LinhaProducao;
    session::ClientDataSet cds_LinhaProducao{&Q_LinhaProducao};

    bool imprimiDataEmissao = false;
    QList<QRadioButton *> situacoes;
};

// The switches are created according to the parameter, not d->configuracao, because d is the last
// member to be initialised. Every control is a child of the panel, directly or through the group
// box, so Qt deletes them with it and the raw pointers own nothing.
TFiltroRelatorio::TFiltroRelatorio(const ConfiguracaoFiltro &configuracao, QWidget *parent)
    : QWidget(parent)
    , lblLinha(rotulo(u"lblLinha"_s, u"Linha Produção"_s, this))
    , DBLookupComboBoxLinha(new TDBLookupComboBox(this))
    , lblDataAbate(rotulo(u"lblDataAbate"_s, u"Data do Abate"_s, this))
    , cxDateEditDataAbate(new forms::TDateEdit(this))
    , lblDestino(rotulo(u"lblDestino"_s, u"Habilitação"_s, this))
    , edtDestinos(memo(u"edtDestinos"_s, this))
    , b_pesquisaDestino(botaoPesquisa(u"b_pesquisaDestino"_s, this))
    , lblDestinos(rotuloSituacao(u"lblDestinos"_s, this))
    , lblLote(rotulo(u"lblLote"_s, u"Lote"_s, this))
    , edtLote(memo(u"edtLote"_s, this))
    , btnLote(botaoPesquisa(u"btnLote"_s, this))
    , txtLote(rotuloSituacao(u"txtLote"_s, this))
    , lblCamara(rotulo(u"lblCamara"_s, u"Câmara"_s, this))
    , edtCamara(memo(u"edtCamara"_s, this))
    , btnCamara(botaoPesquisa(u"btnCamara"_s, this))
    , txtCamara(rotuloSituacao(u"txtCamara"_s, this))
    , chkExibirConformePara(configuracao.opcoesExibicao ? new QCheckBox(u"Exibir Conforme Para"_s, this)
                                                        : nullptr)
    , chkExibirAssinatura(configuracao.opcoesExibicao ? new QCheckBox(u"Exibir Assinaturas"_s, this)
                                                      : nullptr)
    , rgSituacao(configuracao.situacao ? new QGroupBox(u"Situação"_s, this) : nullptr)
    , d(std::make_unique<Private>())
{
    // The copy still points to the caller's linhaProducao template. FormShow() reads it at every
    // showing, so the template must outlive the panel.
    d->configuracao = configuracao;
    setObjectName(u"FiltroRelatorio"_s);
    setFont(forms::windowFont());
    setFixedSize(configuracao.areaCliente.width(),
                 configuracao.areaCliente.height() - alturaBarraFerramentas);

    // Fixed positions: each caption's right edge lines up with its control.
    constexpr int xRotulo = 8;
    constexpr int larguraRotulo = 92;
    // 8 + 92 + 6 = 106: the controls start six pixels after the right edge of the captions.
    constexpr int xControle = xRotulo + larguraRotulo + 6;
    auto coloca = [&](QLabel *legenda, QWidget *controle, int y, int largura, int altura) {
        legenda->setGeometry(xRotulo, y, larguraRotulo, 21);
        controle->setGeometry(xControle, y, largura, altura);
        legenda->setBuddy(controle);
    };
    DBLookupComboBoxLinha->setObjectName(u"DBLookupComboBoxLinha"_s);
    coloca(lblLinha, DBLookupComboBoxLinha, 16, 353, 21);

    cxDateEditDataAbate->setObjectName(u"cxDateEditDataAbate"_s);
    coloca(lblDataAbate, cxDateEditDataAbate, 44, configuracao.larguraData, 21);

    // Steps of 80 with memos 72 high leave 8 pixels between the lists; the last one ends at 234 +
    // 72 = 306, above the switches at 318.
    const int yListas[] = {74, 154, 234};
    const struct
    {
        QLabel *legenda;
        QPlainTextEdit *memo;
        QToolButton *botao;
        QLabel *situacao;
    } listas[] = {{lblDestino, edtDestinos, b_pesquisaDestino, lblDestinos},
                  {lblLote, edtLote, btnLote, txtLote},
                  {lblCamara, edtCamara, btnCamara, txtCamara}};
    for (int i = 0; i < 3; ++i) {
        const int y = yListas[i];
        coloca(listas[i].legenda, listas[i].memo, y, 81, 72);
        // coloca() gives the caption the height of a one-line control, so the alignment and
        // geometry for a tall memo must be set after it. The button then stands at x = 106 + 81 +
        // 4 = 191 and the status label at 191 + 23 + 6 = 220.
        listas[i].legenda->setAlignment(Qt::AlignRight | Qt::AlignTop);
        listas[i].legenda->setGeometry(xRotulo, y + 3, larguraRotulo, 17);
        listas[i].botao->move(xControle + 81 + 4, y);
        listas[i].situacao->setGeometry(xControle + 81 + 4 + 23 + 6, y + 4, 120, 17);
        // Without this filter the panel would see neither F3 in the memo nor the focus leaving it.
        listas[i].memo->installEventFilter(this);
    }

    QWidget *ultimo = edtCamara;
    // Both check boxes are created under the same option, so testing one pointer covers the other,
    // here and in valores() and setValores().
    if (chkExibirConformePara) {
        chkExibirConformePara->setObjectName(u"chkExibirConformePara"_s);
        chkExibirAssinatura->setObjectName(u"chkExibirAssinatura"_s);
        chkExibirConformePara->setChecked(true);
        chkExibirAssinatura->setChecked(false);
        chkExibirConformePara->setGeometry(xControle, 318, 200, 19);
        chkExibirAssinatura->setGeometry(xControle, 342, 200, 19);
        setTabOrder(ultimo, chkExibirConformePara);
        setTabOrder(chkExibirConformePara, chkExibirAssinatura);
    }
    if (rgSituacao) {
        rgSituacao->setObjectName(u"rgSituacao"_s);
        rgSituacao->setGeometry(xControle, 318, 300, 46);
        auto *itens = new QHBoxLayout(rgSituacao);
        itens->setContentsMargins(8, 2, 8, 4);
        const QStringList textos = {u"Conforme"_s, u"Não Conforme"_s, u"Todas"_s};
        for (const QString &texto : textos) {
            auto *item = new QRadioButton(texto, rgSituacao);
            // The size is taken before the button is appended, so the names run rgSituacao_0,
            // rgSituacao_1, rgSituacao_2 and match the indexes in the list.
            item->setObjectName(u"rgSituacao_"_s + QString::number(d->situacoes.size()));
            itens->addWidget(item);
            // Changing the choice toggles two buttons, so this runs twice. Every run works out all
            // the policies again from the checked states, and the last one leaves them right.
            connect(item, &QRadioButton::toggled, this, [this] { paradaNaSituacaoMarcada(d->situacoes); });
            d->situacoes.append(item);
        }
        setTabOrder(ultimo, d->situacoes.first());
        for (qsizetype i = 1; i < d->situacoes.size(); ++i)
            setTabOrder(d->situacoes.at(i - 1), d->situacoes.at(i));
        // No button has been toggled yet, so the signal has not run; this call makes the first
        // item the tab stop until FormShow() checks "Todas".
        paradaNaSituacaoMarcada(d->situacoes);
    }
    setTabOrder(DBLookupComboBoxLinha, cxDateEditDataAbate);
    setTabOrder(cxDateEditDataAbate, edtDestinos);
    setTabOrder(edtDestinos, edtLote);
    setTabOrder(edtLote, edtCamara);

    // Moves the dataset to the record of the picked line, which empresaDaLinha() reads. It relies
    // on combo row i being record i, as FormShow() fills them; an index of -1 becomes record 0.
    connect(DBLookupComboBoxLinha, &QComboBox::currentIndexChanged, this,
            [this](int indice) { d->cds_LinhaProducao.setRecNo(qMax(indice, 0)); });
    connect(DBLookupComboBoxLinha, &TDBLookupComboBox::CloseUp, this,
            [this] { executa([this] { DBLookupComboBoxLinhaCloseUp(); }); });
    connect(b_pesquisaDestino, &QToolButton::clicked, this,
            [this] { executa([this] { b_pesquisaDestinoClick(); }); });
    connect(btnLote, &QToolButton::clicked, this, [this] { executa([this] { btnLoteClick(); }); });
    connect(btnCamara, &QToolButton::clicked, this,
            [this] { executa([this] { btnCamaraClick(); }); });
}

// Defined here because Private is complete only in this file, and the unique_ptr needs the
// complete type to delete it.
TFiltroRelatorio::~TFiltroRelatorio() = default;

const ConfiguracaoFiltro &TFiltroRelatorio::configuracao() const
{
    return d->configuracao;
}

// Resets the date, the lines and the situation, but leaves the memos, their labels and the check
// boxes alone, so what was typed in the lists survives hiding and showing the form.
void TFiltroRelatorio::FormShow()
{
    cxDateEditDataAbate->setDate(QDate::currentDate());

    d->Q_LinhaProducao.setSql(d->configuracao.linhaProducao->text);
    // clear() would otherwise report index -1 and move the dataset's record through the handler
    // connected in the constructor, in the middle of the reload.
    DBLookupComboBoxLinha->blockSignals(true);
    DBLookupComboBoxLinha->clear();
    DBLookupComboBoxLinha->blockSignals(false);
    d->cds_LinhaProducao.open();
    const int descricao = d->cds_LinhaProducao.fieldIndex(u"descricao"_s);
    const int id = d->cds_LinhaProducao.fieldIndex(u"id_linha_producao"_s);
    // Adding the first item to an empty combo box selects it and would emit currentIndexChanged;
    // the signals stay blocked until the list is complete and its selection is set.
    DBLookupComboBoxLinha->blockSignals(true);
    for (int r = 0; r < d->cds_LinhaProducao.recordCount(); ++r)
        DBLookupComboBoxLinha->addItem(
            detail::valorComoTexto(d->cds_LinhaProducao.value(r, descricao)),
            d->cds_LinhaProducao.value(r, id));
    DBLookupComboBoxLinha->setCurrentIndex(d->cds_LinhaProducao.isEmpty() ? -1 : 0);
    DBLookupComboBoxLinha->blockSignals(false);
    // The blocked signals also kept the handler from positioning the dataset, so it is put on the
    // first record here, to match combo row 0.
    d->cds_LinhaProducao.first();

    if (rgSituacao)
        d->situacoes.last()->setChecked(true);

    // Must come after the dataset is positioned, since the option belongs to the company of the
    // current record.
    lerDataEmissao();
}

void TFiltroRelatorio::DBLookupComboBoxLinhaCloseUp()
{
    lerDataEmissao();
}

// Keeps the answer, so ImprimiDataEmissao() needs no database access. If the read raises, the
// previous value stays.
void TFiltroRelatorio::lerDataEmissao()
{
    d->imprimiDataEmissao = imprimeDataEmissao(sessao(), empresaDaLinha());
}

void TFiltroRelatorio::b_pesquisaDestinoClick()
{
    pesquisa(ListaFiltro::Destinos);
}

void TFiltroRelatorio::btnLoteClick()
{
    pesquisa(ListaFiltro::Lotes);
}

void TFiltroRelatorio::btnCamaraClick()
{
    pesquisa(ListaFiltro::Camaras);
}

// Common body of the three lookups: picks the memo, key and candidate statement, stores the lines
// already in the memo, then opens the shared dialog and appends its result. Storing must come
// before Open(), because the candidates leave out what is stored under that key.
void TFiltroRelatorio::pesquisa(ListaFiltro lista)
{
    // No date, or one not after the plant's day zero (30/12/1899), is no slaughter date.
    if (lista == ListaFiltro::Lotes && !(dataAbate().isValid() && dataAbate() > dataVazia)) {
        detail::avisa(window(), u"Atenção! Informe a Data do Abate antes de informar o Lote. "_s);
        return;
    }
    QPlainTextEdit *alvo = nullptr;
    int chave = 0;
    QString sql;
    const session::Dialect &dialeto = sessao().dialect();
    switch (lista) {
    case ListaFiltro::Destinos:
        alvo = edtDestinos;
        chave = chaveDestinos;
        sql = statements::candidatosDestino().text;
        break;
    case ListaFiltro::Lotes:
        alvo = edtLote;
        chave = chaveLotes;
        // Lot and chamber candidates depend on the picked line's company and on the slaughter
        // date, so these go into the statement text; the dialog is given nothing but SQL. The
        // destination candidates need neither value.
        sql = statements::comLiterais(statements::candidatosLote(), dialeto, empresaDaLinha(),
                                      dataAbate());
        break;
    case ListaFiltro::Camaras:
        alvo = edtCamara;
        chave = chaveCamarasPesquisa;
        sql = statements::comLiterais(statements::candidatosCamara(), dialeto, empresaDaLinha(),
                                      dataAbate());
        break;
    }

    // The values already listed go under the key the candidates leave out.
    GravaLista(sessao(), chave, linhasDoTexto(alvo->toPlainText()),
               lista == ListaFiltro::Destinos ? TipoLista::Texto : TipoLista::Inteiro);

    // One dialog object serves all three lists, so the statement and the multiple-selection flag
    // are set again before every opening.
    TF_PesquisaGlobal7Report *dialogo = F_PesquisaGlobal7Report;
    if (!dialogo)
        session::raise(u"A janela de pesquisa não foi criada."_s);
    dialogo->parametrosPesquisa.Sql = sql;
    dialogo->parametrosPesquisa.utilizaMultiplasSelecao = true;
    const std::optional<QStringList> valores = dialogo->Open();
    // No result at all leaves the memo, its label and the focus as they were.
    if (!valores)
        return;

    QStringList linhas = linhasDoTexto(alvo->toPlainText());
    linhas.append(*valores);
    alvo->setPlainText(linhas.join(u'\n'));
    alvo->moveCursor(QTextCursor::End);
    alvo->setFocus();
    // Setting the text does not touch the label, and the memo has not been left, so the label is
    // brought up to date here.
    atualizaRotulo(lista);
}

void TFiltroRelatorio::edtDestinosExit()
{
    atualizaRotulo(ListaFiltro::Destinos);
}

void TFiltroRelatorio::edtLoteExit()
{
    atualizaRotulo(ListaFiltro::Lotes);
}

void TFiltroRelatorio::edtCamaraExit()
{
    atualizaRotulo(ListaFiltro::Camaras);
}

void TFiltroRelatorio::atualizaRotulo(ListaFiltro lista)
{
    const QPlainTextEdit *alvo = memoDe(lista);
    QLabel *rotulo = lista == ListaFiltro::Destinos ? lblDestinos
        : lista == ListaFiltro::Lotes               ? txtLote
                                                    : txtCamara;
    if (detail::apara(alvo->toPlainText()).isEmpty())
        rotulo->setText(lista == ListaFiltro::Lotes ? u"<Todos>"_s : u"<Todas>"_s);
    else
        rotulo->setText(QString());
}

// Returns true even when the lookup fails, because executa() has dealt with the failure by then.
// The result goes back through eventFilter(), where true keeps the key from the memo.
bool TFiltroRelatorio::edtDestinosKeyDown(int key)
{
    if (key != Qt::Key_F3)
        return false;
    executa([this] { b_pesquisaDestinoClick(); });
    return true;
}

bool TFiltroRelatorio::edtLoteKeyDown(int key)
{
    if (key != Qt::Key_F3)
        return false;
    executa([this] { btnLoteClick(); });
    return true;
}

bool TFiltroRelatorio::edtCamaraKeyDown(int key)
{
    // Where the form has F3 turned off for chambers, the key passes on to the memo like any other;
    // the button still opens the lookup.
    if (!d->configuracao.f3NaCamara || key != Qt::Key_F3)
        return false;
    executa([this] { btnCamaraClick(); });
    return true;
}

QPlainTextEdit *TFiltroRelatorio::memoDe(ListaFiltro lista) const
{
    switch (lista) {
    case ListaFiltro::Destinos:
        return edtDestinos;
    case ListaFiltro::Lotes:
        return edtLote;
    // Leaves the switch for the final return, so the function returns a memo on every path.
    case ListaFiltro::Camaras:
        break;
    }
    return edtCamara;
}

ValoresFiltro TFiltroRelatorio::valores() const
{
    ValoresFiltro v;
    const int indice = DBLookupComboBoxLinha->currentIndex();
    v.linha = indice < 0 ? 0 : DBLookupComboBoxLinha->itemData(indice).toDouble();
    v.data = dataAbate();
    v.habilitacoes = linhasDoTexto(edtDestinos->toPlainText());
    v.lotes = linhasDoTexto(edtLote->toPlainText());
    v.camaras = linhasDoTexto(edtCamara->toPlainText());
    // A form without these switches hands on the defaults of ValoresFiltro: true and false here,
    // and 2 ("Todas") for the situation.
    if (chkExibirConformePara) {
        v.exibirConformePara = chkExibirConformePara->isChecked();
        v.exibirAssinatura = chkExibirAssinatura->isChecked();
    }
    if (rgSituacao) {
        // Replaces the default of 2, so a group with nothing checked is reported as -1 and not as
        // "Todas". setValores() refuses -1.
        v.situacao = -1;
        for (int i = 0; i < d->situacoes.size(); ++i) {
            if (d->situacoes.at(i)->isChecked())
                v.situacao = i;
        }
    }
    return v;
}

// The line and the situation are both checked before anything is changed, so a value refused here
// leaves the panel as it was.
void TFiltroRelatorio::setValores(const ValoresFiltro &valores)
{
    int linha = -1;
    // Stops at the first match. An empty list leaves linha at -1, so calling this before
    // FormShow() ends in the error below.
    for (int i = 0; i < DBLookupComboBoxLinha->count() && linha < 0; ++i) {
        if (DBLookupComboBoxLinha->itemData(i).toDouble() == valores.linha)
            linha = i;
    }
    if (linha < 0)
        session::raise(u"Linha de produção %1 não encontrada entre as linhas permitidas ao usuário."_s
                           .arg(valores.linha),
                       Erro::Tipo::Entrada);
    // With three buttons the accepted values are 0 to 2. A form without the group ignores the
    // situation, whatever its value.
    if (rgSituacao && (valores.situacao < 0 || valores.situacao >= d->situacoes.size()))
        session::raise(u"Situação %1 inválida: 0 Conforme, 1 Não Conforme, 2 Todas."_s.arg(valores.situacao),
                       Erro::Tipo::Entrada);
    // Selecting the row moves the dataset through currentIndexChanged, so the option has to be
    // read after it. It is read explicitly because setting the index from code closes no drop-down
    // and emits no CloseUp.
    DBLookupComboBoxLinha->setCurrentIndex(linha);
    lerDataEmissao();
    cxDateEditDataAbate->setDate(valores.data);
    const std::pair<ListaFiltro, const QStringList *> listas[] = {{ListaFiltro::Destinos, &valores.habilitacoes},
                                                                  {ListaFiltro::Lotes, &valores.lotes},
                                                                  {ListaFiltro::Camaras, &valores.camaras}};
    for (const auto &[lista, linhas] : listas) {
        // A memo whose text changes gets its label as leaving it would set it; the others keep
        // theirs ("<Todas>" for a lot memo never left).
        const QString texto = linhas->join(u'\n');
        if (memoDe(lista)->toPlainText() == texto)
            continue;
        memoDe(lista)->setPlainText(texto);
        atualizaRotulo(lista);
    }
    if (chkExibirConformePara) {
        chkExibirConformePara->setChecked(valores.exibirConformePara);
        chkExibirAssinatura->setChecked(valores.exibirAssinatura);
    }
    // The index was checked at the top, so at() stays within the list.
    if (rgSituacao)
        d->situacoes.at(valores.situacao)->setChecked(true);
}

bool TFiltroRelatorio::ImprimiDataEmissao() const
{
    return d->imprimiDataEmissao;
}

// Reads the dataset's current record, not the combo box, and so depends on the two being kept on
// the same row.
QVariant TFiltroRelatorio::empresaDaLinha() const
{
    return d->cds_LinhaProducao.fieldByName(u"codigo_empresa"_s);
}

QDate TFiltroRelatorio::dataAbate() const
{
    // Invalid when the field is empty.
    return cxDateEditDataAbate->date();
}

const session::ClientDataSet &TFiltroRelatorio::cds_LinhaProducao() const
{
    return d->cds_LinhaProducao;
}

// The Comando object spans exactly one piece of work. It is destroyed when trabalho() returns or
// throws, so it is already gone when an exception reaches executaEvento().
void TFiltroRelatorio::executa(const std::function<void()> &trabalho)
{
    forms::executaEvento(window(), [&] {
        const session::Comando comando;
        trabalho();
    });
}

void TFiltroRelatorio::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Each showing of the form, not a window system's restore.
    if (!event->spontaneous())
        executa([this] { FormShow(); });
}

// Focus changes are noted and still passed on, so the memo handles them as usual. Key presses in a
// memo are consumed when the handler returns true, which happens for F3 where it is enabled; the
// rest go on to the memo as typing.
bool TFiltroRelatorio::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        // Leaving the memo for another control; a window or menu taking the focus is not leaving.
        const auto razao = static_cast<QFocusEvent *>(event)->reason();
        if (razao != Qt::ActiveWindowFocusReason && razao != Qt::PopupFocusReason) {
            if (watched == edtDestinos)
                edtDestinosExit();
            else if (watched == edtLote)
                edtLoteExit();
            else if (watched == edtCamara)
                edtCamaraExit();
        }
    } else if (event->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent *>(event)->key();
        if (watched == edtDestinos)
            return edtDestinosKeyDown(tecla);
        if (watched == edtLote)
            return edtLoteKeyDown(tecla);
        if (watched == edtCamara)
            return edtCamaraKeyDown(tecla);
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kolva::lookup
