/*
 * Lets the user pick one row, or mark several, from the statement in parametrosPesquisa and
 * returns their values as text. Open first runs the statement unfiltered to learn its fields, maps
 * them to fixed grid positions and then shows the window, which makes FormShow run the first real
 * search. Each search rebuilds the whole statement from the saved candidate, the search line and
 * the active/inactive switch. Marks live in the model, and Open reads them after the window
 * closes. The parameters serve one lookup only: they return to their defaults after confirmation,
 * cancellation or failure.
 */
#include "lookup/pesquisaglobal7report.h"

#include "modelo_p.h"

#include <clientdataset.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kolva::lookup {

namespace {

// Positions 0 to 9 can hold statement fields. Without marking, position 0 stays unused, so nine
// fields fit; with marking, ten fit, the first of them under the check column. Further fields are
// still offered in the column box.
constexpr int ultimaPosicaoDeDados = 9;

enum class Marca { Todas, Nenhuma, Inverte };

// The small pictures of the marking bar.
QIcon iconeMarca(Marca tipo)
{
    QPixmap figura(16, 16);
    figura.fill(Qt::transparent);
    QPainter p(&figura);
    p.setRenderHint(QPainter::Antialiasing);
    // Draws one box, with a tick when marcada is set. QRect's right and bottom are inclusive, so
    // QRect(1, 1, 8, 8) ends at 8 with its centre at 4, and the tick runs from (2.5, 4) through
    // (3.5, 6.5) to (7, 2.5).
    auto caixa = [&](QRect r, bool marcada) {
        p.setPen(QPen(QColor(0, 0, 128), 1));
        p.setBrush(Qt::white);
        p.drawRect(r);
        if (marcada) {
            p.setPen(QPen(QColor(0, 110, 0), 1.6));
            p.drawPolyline(QPolygonF({QPointF(r.left() + 1.5, r.center().y()),
                                      QPointF(r.center().x() - 0.5, r.bottom() - 1.5),
                                      QPointF(r.right() - 1, r.top() + 1.5)}));
        }
    };
    // The two boxes overlap between 6 and 8; the second is drawn last and its white fill covers
    // the corner of the first, which gives the stacked look.
    switch (tipo) {
    case Marca::Todas:
        caixa(QRect(1, 1, 8, 8), true);
        caixa(QRect(6, 6, 8, 8), true);
        break;
    case Marca::Nenhuma:
        caixa(QRect(1, 1, 8, 8), false);
        caixa(QRect(6, 6, 8, 8), false);
        break;
    case Marca::Inverte:
        caixa(QRect(1, 1, 8, 8), true);
        caixa(QRect(6, 6, 8, 8), false);
        break;
    }
    return QIcon(figura);
}

QToolButton *botaoMarca(const QString &nome, const QString &dica, Marca tipo, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(nome);
    b->setToolTip(dica);
    b->setIcon(iconeMarca(tipo));
    b->setAutoRaise(true);
    // Without focus of its own, a marking button leaves the keyboard in the grid or the search
    // word.
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedSize(23, 22);
    return b;
}

} // namespace

// State of the current lookup. query is declared before cdsMain because the dataset is built with
// its address.
struct TF_PesquisaGlobal7Report::Private
{
    session::Query query;
    session::ClientDataSet cdsMain{&query};
    // Copied from the parameters when the base statement is opened, so later searches do not
    // depend on parametrosPesquisa.
    QString candidata; // the caller's statement of this lookup
    QStringList linhas;
    detail::ModeloPesquisa *modelo = nullptr;
    bool multi = false;
    bool mostraAtivo = false;
    QString campoAtivo; // the flag column's name as the statement gives it

    // A fresh, unfiltered list of five lines around sql. Starting from it each time means no
    // condition of an earlier search can remain.
    QStringList linhasBase(const QString &sql) const
    {
        return {u"SELECT T.*  FROM ("_s, sql, u") T "_s, detail::marcadorWhere(),
                detail::marcadorOrderBy()};
    }
};

// The marking buttons take pnlMultiplasSelecao as their parent in the initializer list, so that
// panel has to be declared before them in the class: members are initialised in declaration order.
TF_PesquisaGlobal7Report::TF_PesquisaGlobal7Report(QWidget *parent)
    : TF_PesquisaBase(parent, 57)
    , chkAtivos(new QCheckBox(u"Ativos"_s))
    , chkInativos(new QCheckBox(u"Inativos"_s))
    , pnlAtivo(new QWidget(linhaInferior()))
    , cxGrid1(new QTableView(this))
    , pnlMultiplasSelecao(new QWidget(this))
    , b_SelecionarTodos(botaoMarca(u"b_SelecionarTodos"_s, u"Selecionar Todos"_s, Marca::Todas, pnlMultiplasSelecao))
    , b_DesmarcarTodos(botaoMarca(u"b_DesmarcarTodos"_s, u"Desmarcar Todos"_s, Marca::Nenhuma, pnlMultiplasSelecao))
    , b_InverterSelecao(botaoMarca(u"b_InverterSelecao"_s, u"Inverter Seleção"_s, Marca::Inverte, pnlMultiplasSelecao))
    , d(std::make_unique<Private>())
{
    setObjectName(u"F_PesquisaGlobal7Report"_s);
    resize(526, 380);

    // Second row of the search bar: the active/inactive switch.
    pnlAtivo->setObjectName(u"pnlAtivo"_s);
    chkAtivos->setObjectName(u"chkAtivos"_s);
    chkInativos->setObjectName(u"chkInativos"_s);
    chkAtivos->setChecked(true);
    auto *chaves = new QHBoxLayout(pnlAtivo);
    chaves->setContentsMargins(0, 0, 0, 0);
    // The check boxes were created without a parent; adding them to this layout hands them to
    // pnlAtivo, which then owns them.
    chaves->addWidget(chkAtivos);
    chaves->addWidget(chkInativos);
    chaves->addStretch();
    auto *linha = new QHBoxLayout(linhaInferior());
    linha->setContentsMargins(0, 0, 0, 0);
    linha->addWidget(pnlAtivo);
    linha->addStretch();

    // The grid: eleven positions, the first a check column, the last the hidden flag column.
    d->modelo = new detail::ModeloPesquisa(this);
    d->modelo->setPosicoes(grdAtivo + 1);
    cxGrid1->setObjectName(u"cxGrid1"_s);
    cxGrid1->setModel(d->modelo);
    // The delegate asks this window for the colours of each row as it paints. A view does not take
    // ownership of its delegate, hence cxGrid1 as the parent.
    cxGrid1->setItemDelegate(new detail::PintorCelulas(
        [this](const QModelIndex &index, bool selecionada) {
            const CoresLinha cores = cxGrid1DBTableView1CustomDrawCell(index.row(), selecionada);
            return detail::PintorCelulas::Cores{cores.texto, cores.fundo};
        },
        cxGrid1));
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->verticalHeader()->setVisible(false);
    cxGrid1->verticalHeader()->setDefaultSectionSize(cxGrid1->fontMetrics().height() + 6);
    cxGrid1->horizontalHeader()->setMinimumSectionSize(20);
    cxGrid1->horizontalHeader()->setHighlightSections(false);
    cxGrid1->setColumnHidden(grdAtivo, true);
    cxGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(cxGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(cxGrid1->viewport()->mapToGlobal(pos)); });
    cxGrid1->installEventFilter(this);

    // Marking bar at the bottom.
    pnlMultiplasSelecao->setObjectName(u"pnlMultiplasSelecao"_s);
    pnlMultiplasSelecao->setFixedHeight(25);
    auto *marcas = new QHBoxLayout(pnlMultiplasSelecao);
    marcas->setContentsMargins(2, 1, 2, 1);
    marcas->setSpacing(1);
    marcas->addWidget(b_SelecionarTodos);
    marcas->addWidget(b_DesmarcarTodos);
    marcas->addWidget(b_InverterSelecao);
    marcas->addStretch();

    layoutPrincipal()->addWidget(cxGrid1, 1);
    layoutPrincipal()->addWidget(pnlMultiplasSelecao);

    // clicked fires for the user's clicks but not for setChecked, so FormShow can reset both boxes
    // without starting a search each time.
    connect(chkAtivos, &QCheckBox::clicked, this, &TF_PesquisaGlobal7Report::chkAtivosClick);
    connect(chkInativos, &QCheckBox::clicked, this, &TF_PesquisaGlobal7Report::chkInativosClick);
    connect(cxGrid1, &QTableView::doubleClicked, this,
            &TF_PesquisaGlobal7Report::cxGrid1DBTableView1DblClick);
    // A click toggles the mark only in the check column; elsewhere it just moves the current row.
    connect(cxGrid1, &QTableView::clicked, this, [this](const QModelIndex &index) {
        if (d->multi && index.column() == grdColunSelecionado)
            d->modelo->marca(index.row(), !d->modelo->marcada(index.row()));
    });
    connect(b_SelecionarTodos, &QToolButton::clicked, this,
            &TF_PesquisaGlobal7Report::b_SelecionarTodosClick);
    connect(b_DesmarcarTodos, &QToolButton::clicked, this,
            &TF_PesquisaGlobal7Report::b_DesmarcarTodosClick);
    connect(b_InverterSelecao, &QToolButton::clicked, this,
            &TF_PesquisaGlobal7Report::b_InverterSelecaoClick);

    // FormCreate
    LimpaParametros();
}

TF_PesquisaGlobal7Report::~TF_PesquisaGlobal7Report() = default;

// Puts every parameter back to its default. The caller therefore has to fill parametrosPesquisa
// before each Open, as nothing carries over from the previous lookup.
void TF_PesquisaGlobal7Report::LimpaParametros()
{
    parametrosPesquisa = TParametrosPesquisa();
}

// Opens the caller's statement with no condition, mainly so that Open can read the field names. On
// failure the model is emptied and the exception goes on to Open.
void TF_PesquisaGlobal7Report::AbreConsultaBase()
{
    d->cdsMain.close();
    d->candidata = parametrosPesquisa.Sql;
    d->linhas = d->linhasBase(d->candidata);
    d->query.clearParams();
    d->query.setSql(d->linhas.join(u'\n'));
    try {
        d->cdsMain.open();
    } catch (...) {
        d->modelo->limpa();
        throw;
    }
    d->modelo->carrega(d->cdsMain);
}

// Returns no value when the user cancels or the statement fails, and a list when the user
// confirms. That list can be empty, for instance when several rows are shown and none is marked.
std::optional<QStringList> TF_PesquisaGlobal7Report::Open()
{
    std::optional<QStringList> resultado;
    try {
        // A reference to the member, not a copy: cancelling resets the parameters while exec is
        // still running, so p must not be read after exec.
        TParametrosPesquisa &p = parametrosPesquisa;
        d->multi = p.utilizaMultiplasSelecao;
        pnlMultiplasSelecao->setVisible(d->multi);
        d->modelo->setColunaMarcacao(d->multi);

        // Without a given flag name, the text ATIVO anywhere in the statement, in any letter case,
        // turns the switch on.
        if (p.nomeCampoAtivo.isEmpty() && p.Sql.toUpper().contains(u"ATIVO"_s))
            p.nomeCampoAtivo = u"ATIVO"_s;
        d->mostraAtivo = !p.nomeCampoAtivo.isEmpty();
        pnlAtivo->setVisible(d->mostraAtivo);

        d->modelo->setPosicoes(grdAtivo + 1);
        AbreConsultaBase();

        B_Localiza->setVisible(true);
        Panel1->setVisible(true);
        Pesquisar1->setEnabled(true);

        // Columns: the column box in statement order, the grid by position.
        ComboBox1->clear();
        int campoAtivo = -1;
        int campoSel = -1;
        for (int i = 0; i < d->cdsMain.fieldCount(); ++i) {
            const QString nome = d->cdsMain.fieldName(i);
            ComboBox1->addItem(nome);
            // Without marking, fields move one place right to leave the check column free: field 0
            // goes to position 1. With marking, field 0 itself sits in the check column, so the
            // statement has to begin with the mark field.
            const int posicao = d->multi ? i : i + 1;
            if (posicao <= ultimaPosicaoDeDados)
                d->modelo->vincula(posicao, i);
            // Only the field name is upper-cased here, so nomeCampoAtivo has to be given in upper
            // case.
            if (nome.toUpper() == p.nomeCampoAtivo)
                campoAtivo = i;
            if (d->multi && nome.toUpper() == u"SEL"_s)
                campoSel = i;
        }
        d->modelo->setCampoMarcacao(campoSel);
        if (d->mostraAtivo)
            d->modelo->vincula(grdAtivo, campoAtivo);
        d->campoAtivo = campoAtivo >= 0 ? d->cdsMain.fieldName(campoAtivo) : p.nomeCampoAtivo;
        // Box entries still match field numbers at this point, so the flag can be removed by its
        // index. SEL is looked up by its text further down because this removal may have shifted
        // it.
        if (campoAtivo >= 0)
            ComboBox1->removeItem(campoAtivo);

        // The flag column is the last one, so this also hides the position that holds it.
        const int n = ComboBox1->count();
        // n counts the fields without the flag but still with SEL. CODIGO, NOME, ATIVO without
        // marking sit at 1, 2 and 3 with n = 2, so 0 and everything from 3 on are hidden. SEL,
        // CODIGO, NOME, ATIVO with marking sit at 0 to 3 with n = 3, so hiding again starts at 3.
        for (int posicao = 0; posicao <= ultimaPosicaoDeDados; ++posicao) {
            const bool oculta = d->multi ? posicao >= n
                                         : posicao == grdColunSelecionado || posicao >= n + 1;
            cxGrid1->setColumnHidden(posicao, oculta);
        }
        cxGrid1->setColumnHidden(grdAtivo, true);
        if (d->multi)
            d->modelo->setCabecalho(grdColunSelecionado, QString());

        ajustaGrade();

        if (campoSel >= 0)
            ComboBox1->removeItem(ComboBox1->findText(d->cdsMain.fieldName(campoSel),
                                                      Qt::MatchFixedString | Qt::MatchCaseSensitive));
        // Set after the flag and SEL have left the box, so DefaultField counts only the remaining
        // entries, from 1. With SEL, CODIGO, NOME, ATIVO and marking, 1 selects CODIGO. A value
        // that does not convert gives 0, hence index -1 and no selection.
        ComboBox1->setCurrentIndex(p.DefaultField.toInt() - 1);
        ComboBox2->setCurrentIndex(p.DefaultOperator.toInt() - 1);

        // Showing runs FormShow, which runs the first search.
        if (exec() == QDialog::Accepted) {
            QStringList lista;
            // The mark field comes first when marking is on, so the result moves one field right:
            // a ResultField of 0 reads field 0 without marking and field 1 with it.
            const int ret = ResultField + (d->multi ? 1 : 0);
            const int linhas = d->modelo->quantidadeLinhas();
            if (d->multi) {
                for (int r = 0; r < linhas; ++r) {
                    // A single row counts as chosen even without a mark, which lets a search with
                    // one hit confirm itself.
                    if (linhas == 1 || d->modelo->marcada(r))
                        lista.append(detail::valorComoTexto(d->modelo->valor(r, ret)));
                }
            } else if (linhas > 0) {
                // Falls back to the first row when the grid has no current one.
                lista.append(detail::valorComoTexto(d->modelo->valor(qMax(linhaAtual(), 0), ret)));
            }
            resultado = lista;
            LimpaParametros();
        }
    } catch (...) {
        // The statement could not be opened: no window, no message.
        LimpaParametros();
        resultado.reset();
    }
    // Reached on success, cancellation and failure alike, so the dataset does not stay open
    // between lookups.
    d->cdsMain.close();
    d->modelo->carrega(d->cdsMain);
    return resultado;
}

void TF_PesquisaGlobal7Report::FormShow()
{
    // Clearing the flag lets the first search confirm on its own if it finds exactly one row.
    vAtualizandoCheck = false;
    chkAtivos->setChecked(true);
    chkInativos->setChecked(false);
    focaPalavra();
    executa([this] { B_LocalizaClick(); });
}

void TF_PesquisaGlobal7Report::B_LocalizaClick()
{
    // With both boxes off no row could qualify, so the user is told and the rows already listed
    // stay as they are.
    if (d->mostraAtivo && !chkAtivos->isChecked() && !chkInativos->isChecked()) {
        detail::informa(this, u"Informe uma das situações, \"Ativo\" ou \"Inativo\" !"_s);
        return;
    }
    detail::Ampulheta ampulheta;

    // The base statement again, then the search line between the markers. The unfiltered rows
    // are not fetched on the way: the filtered ones replace them at once.
    d->cdsMain.close();
    d->linhas = d->linhasBase(d->candidata);
    // Local, because statement and word are rebuilt together on each search.
    QVariant palavra;
    detail::trocaClausulaWhere(d->linhas,
                               detail::linhaPesquisa(ComboBox1->currentText(), caixa(),
                                                     ComboBox2->currentText(), Word_Search->text(),
                                                     &palavra));
    // These lines begin with AND, so they must come after the search line and rely on it to open
    // the WHERE. Only Ativos gives = 1 and only Inativos gives = 0; with both ticked an empty line
    // adds no condition. Rows whose flag is null therefore show up only when both are ticked.
    if (d->mostraAtivo) {
        const QString campo = detail::identificador(d->campoAtivo);
        if (chkAtivos->isChecked() && !chkInativos->isChecked())
            d->linhas.append(u"AND "_s + campo + u" = 1"_s);
        else if (!chkAtivos->isChecked() && chkInativos->isChecked())
            d->linhas.append(u"AND "_s + campo + u" = 0"_s);
        else
            d->linhas.append(QString());
    }
    d->query.clearParams();
    d->query.setParam(detail::nomeParametroPalavra(), palavra);
    d->query.setSql(d->linhas.join(u'\n'));
    try {
        d->cdsMain.open();
    } catch (...) {
        d->modelo->limpa();
        throw;
    }
    d->modelo->carrega(d->cdsMain);
    ajustaGrade();

    const int linhas = d->modelo->quantidadeLinhas();
    if (linhas == 0)
        return;
    setLinhaAtual(0);
    // A search started by a check box does not confirm by itself, so the window stays open even if
    // the switch leaves one row.
    if (!vAtualizandoCheck && linhas == 1)
        B_OKClick();
}

void TF_PesquisaGlobal7Report::ajustaGrade()
{
    // Every column fits its contents and may be widened by the user; the check column keeps
    // its width.
    if (d->multi)
        cxGrid1->setColumnWidth(grdColunSelecionado, 41);
    detail::ajustaColunas(cxGrid1, d->multi ? QList<int>{grdColunSelecionado} : QList<int>{});
    if (d->multi)
        cxGrid1->horizontalHeader()->setSectionResizeMode(grdColunSelecionado, QHeaderView::Fixed);
    // Applied after the fitting so that it acts as a lower limit: a first data column fitted to 30
    // pixels becomes 50, while one of 80 is left alone.
    if (!cxGrid1->isColumnHidden(1) && cxGrid1->columnWidth(1) < 50)
        cxGrid1->setColumnWidth(1, 50);
}

void TF_PesquisaGlobal7Report::chkAtivosClick()
{
    // Tells B_LocalizaClick not to confirm a single hit. executa deals with a failed search
    // itself, so the flag is cleared again afterwards.
    vAtualizandoCheck = true;
    executa([this] { B_LocalizaClick(); });
    vAtualizandoCheck = false;
}

void TF_PesquisaGlobal7Report::chkInativosClick()
{
    // The search reads both boxes, so either one can start it the same way.
    chkAtivosClick();
}

void TF_PesquisaGlobal7Report::cxGrid1DBTableView1DblClick()
{
    if (d->modelo->quantidadeLinhas() == 0)
        return;
    // Sets the mark instead of toggling it: the first click of a double click on the check cell
    // has already flipped it, and a second flip could drop the row from the result.
    if (d->multi)
        d->modelo->marca(qMax(linhaAtual(), 0), true);
    B_OKClick();
}

namespace {

// Gives each row the mark that novoValor returns for it. The function is asked just before its row
// is written, so it can still read the old mark. The current row is restored at the end; if there
// was none, setLinhaAtual ignores the -1.
template <typename F>
void marcaLinhas(TF_PesquisaGlobal7Report *janela, detail::ModeloPesquisa *modelo, F novoValor)
{
    if (modelo->quantidadeLinhas() == 0)
        return;
    const int atual = janela->linhaAtual();
    for (int r = 0; r < modelo->quantidadeLinhas(); ++r)
        modelo->marca(r, novoValor(r));
    janela->setLinhaAtual(atual);
}

} // namespace

void TF_PesquisaGlobal7Report::b_SelecionarTodosClick()
{
    marcaLinhas(this, d->modelo, [](int) { return true; });
}

void TF_PesquisaGlobal7Report::b_DesmarcarTodosClick()
{
    marcaLinhas(this, d->modelo, [](int) { return false; });
}

void TF_PesquisaGlobal7Report::b_InverterSelecaoClick()
{
    // The field behind the check column holds the mark as a number. 0 turns into marked and 1 into
    // unmarked; a null converts to 0 and so becomes marked too.
    const int sel = d->modelo->campoDaPosicao(grdColunSelecionado);
    marcaLinhas(this, d->modelo, [this, sel](int r) { return d->modelo->valor(r, sel).toInt() == 0; });
}

TF_PesquisaGlobal7Report::CoresLinha
TF_PesquisaGlobal7Report::cxGrid1DBTableView1CustomDrawCell(int linha, bool selecionada) const
{
    // Selection comes first, so a selected inactive row is white on navy rather than red.
    if (selecionada)
        return {Qt::white, QColor(10, 36, 106)};
    const QColor fundo = cxGrid1->palette().color(QPalette::Base);
    // Without a flag every row counts as active. With one, only the text 1 does, and any other
    // value paints the row red.
    const bool ativa = !d->mostraAtivo
        || detail::valorComoTexto(d->modelo->valor(linha, d->modelo->campoDaPosicao(grdAtivo)))
            == u"1"_s;
    return {ativa ? QColor(Qt::black) : QColor(255, 0, 0), fundo};
}

const QStringList &TF_PesquisaGlobal7Report::linhasConsulta() const
{
    return d->linhas;
}

int TF_PesquisaGlobal7Report::quantidadeLinhas() const
{
    return d->modelo->quantidadeLinhas();
}

// Finds the field by name, ignoring case, and takes the first match. An unknown name gives a null
// value.
QVariant TF_PesquisaGlobal7Report::valor(int linha, const QString &campo) const
{
    const QStringList &campos = d->modelo->campos();
    for (int c = 0; c < campos.size(); ++c) {
        if (campos.at(c).compare(campo, Qt::CaseInsensitive) == 0)
            return d->modelo->valor(linha, c);
    }
    return {};
}

bool TF_PesquisaGlobal7Report::marcada(int linha) const
{
    return d->modelo->marcada(linha);
}

int TF_PesquisaGlobal7Report::linhaAtual() const
{
    const QModelIndex atual = cxGrid1->currentIndex();
    return atual.isValid() ? atual.row() : -1;
}

void TF_PesquisaGlobal7Report::setLinhaAtual(int linha)
{
    if (linha < 0 || linha >= d->modelo->quantidadeLinhas())
        return;
    // Picks the first visible position for the current cell: 1 without marking, where the check
    // column is hidden, and 0 with it.
    int coluna = 0;
    while (coluna < grdAtivo && cxGrid1->isColumnHidden(coluna))
        ++coluna;
    cxGrid1->selectionModel()->setCurrentIndex(
        d->modelo->index(linha, coluna),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QAbstractItemView *TF_PesquisaGlobal7Report::grade() const
{
    return cxGrid1;
}

// Accepting, rejecting and closing the dialog all pass through here. After OK the parameters are
// left for Open to reset once it has collected the result.
void TF_PesquisaGlobal7Report::done(int r)
{
    // FormCloseQuery: every way out but OK resets the parameters.
    if (r != QDialog::Accepted)
        LimpaParametros();
    TF_PesquisaBase::done(r);
}

bool TF_PesquisaGlobal7Report::eventFilter(QObject *watched, QEvent *event)
{
    // Space marks or unmarks the current row from any column.
    if (watched == cxGrid1 && event->type() == QEvent::KeyPress && d->multi
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space) {
        // Space is consumed even when no row is current, so the grid does not act on it as well.
        // Without marking the key goes on to the base class.
        const int linha = linhaAtual();
        if (linha >= 0)
            d->modelo->marca(linha, !d->modelo->marcada(linha));
        return true;
    }
    return TF_PesquisaBase::eventFilter(watched, event);
}

} // namespace kolva::lookup
