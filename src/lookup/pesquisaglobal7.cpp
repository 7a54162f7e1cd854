/*
 * Runs a candidate statement, shows its rows in a grid and hands back one value of the confirmed
 * row. Open wraps the statement in an outer SELECT kept as a list of lines, and reabre joins that
 * list, binds the search word and runs it. A search swaps the WHERE line and a title click swaps
 * the ordering, so each keeps what the other has set. After a successful run cdsMainAfterOpen
 * rebuilds the columns for whatever fields came back. The window object is reused, so Open sets
 * the lines, the word and the search bar afresh.
 */
#include "lookup/pesquisaglobal7.h"

#include "modelo_p.h"

#include <clientdataset.h>

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kolva::lookup {

struct TF_PesquisaGlobal7::Private
{
    // cdsMain holds the address of this query, so query has to stay declared first: it is then
    // built before the dataset and destroyed after it.
    session::Query query;
    session::ClientDataSet cdsMain{&query};
    QStringList linhas;
    QVariant palavra; // the bound word of the current search line
    detail::ModeloPesquisa *modelo = nullptr;
    // Set by Open and read by FormShow, which runs later, once exec shows the window.
    bool focaPalavra = false;
};

TF_PesquisaGlobal7::TF_PesquisaGlobal7(QWidget *parent)
    : TF_PesquisaBase(parent, 54)
    , DBGrid1(new QTableView(this))
    , d(std::make_unique<Private>())
{
    setObjectName(u"F_PesquisaGlobal7"_s);
    resize(506, 360);
    linhaInferior()->setVisible(false);

    d->modelo = new detail::ModeloPesquisa(this);
    DBGrid1->setObjectName(u"DBGrid1"_s);
    auto *indicador = new detail::IndicadorLinha(DBGrid1);
    DBGrid1->setVerticalHeader(indicador);
    DBGrid1->setModel(d->modelo);
    indicador->acompanha();
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setTabKeyNavigation(true);
    DBGrid1->setShowGrid(true);
    QFont titulos = DBGrid1->horizontalHeader()->font();
    titulos.setBold(true);
    DBGrid1->horizontalHeader()->setFont(titulos);
    DBGrid1->horizontalHeader()->setSectionsClickable(true);
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    DBGrid1->horizontalHeader()->setHighlightSections(true);
    // The row indicator: a narrow column that marks the current row.
    indicador->setVisible(true);
    indicador->setFixedWidth(12);
    indicador->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 6);
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(pos)); });
    layoutPrincipal()->addWidget(DBGrid1, 1);

    connect(DBGrid1, &QTableView::doubleClicked, this, &TF_PesquisaGlobal7::DBGrid1DblClick);
    // A title click reruns the statement and may throw, so it goes through executa rather than
    // letting the exception escape into the event loop.
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int coluna) { executa([this, coluna] { DBGrid1TitleClick(coluna); }); });
}

TF_PesquisaGlobal7::~TF_PesquisaGlobal7() = default;

QVariant TF_PesquisaGlobal7::Open(const QString &SQL, int ResultField, int DefaultField,
                                  int DefaultOperator, pgStyle Style, const QString &OrderField)
{
    d->cdsMain.close();
    d->modelo->carrega(d->cdsMain);
    // Five entries: the opening line, the caller's SQL, the closing alias and the two markers. An
    // OrderField adds a sixth after the ORDER BY marker.
    d->linhas = {u"SELECT * FROM ("_s, SQL, u") T"_s, detail::marcadorWhere(),
                 detail::marcadorOrderBy()};
    if (!detail::apara(OrderField).isEmpty())
        d->linhas.append(u"ORDER BY "_s + detail::identificador(detail::apara(OrderField)));
    d->palavra = QVariant();
    // Runs before exec, so a rejected statement leaves Open as an exception with no window shown,
    // and the field names needed below are already known.
    reabre();

    if (Style == pgWordSearch) {
        B_Localiza->setVisible(true);
        Panel1->setVisible(true);
        Pesquisar1->setEnabled(true);
        ComboBox1->clear();
        for (int i = 0; i < d->cdsMain.fieldCount(); ++i)
            ComboBox1->addItem(d->cdsMain.fieldName(i));
        // Selected before ROWID is taken out, so DefaultField counts the statement's own columns.
        // With ROWID, CODIGO, NOME and a DefaultField of 3, index 2 is NOME, and it stays selected
        // at index 1 once ROWID is gone.
        ComboBox1->setCurrentIndex(DefaultField - 1);
        // Counts down so that a removal does not shift the entries still to be checked.
        for (int i = ComboBox1->count() - 1; i >= 0; --i) {
            if (ComboBox1->itemText(i).toUpper() == u"ROWID"_s)
                ComboBox1->removeItem(i);
        }
        ComboBox2->setCurrentIndex(DefaultOperator - 1);
        d->focaPalavra = true;
    } else {
        B_Localiza->setVisible(false);
        Panel1->setVisible(false);
        Pesquisar1->setEnabled(false);
        d->focaPalavra = false;
    }

    QVariant resultado;
    if (exec() == QDialog::Accepted) {
        const int linha = linhaAtual();
        if (linha >= 0)
            resultado = d->modelo->valor(linha, ResultField - 1);
    }
    // The result has to be read before this point, because the model is now reloaded from the
    // closed dataset.
    d->cdsMain.close();
    d->modelo->carrega(d->cdsMain);
    return resultado;
}

void TF_PesquisaGlobal7::reabre()
{
    // Clearing first keeps the word of an earlier search from staying bound to a statement without
    // one; palavra is invalid until a search has set it.
    d->query.clearParams();
    if (d->palavra.isValid())
        d->query.setParam(detail::nomeParametroPalavra(), d->palavra);
    // One entry per line, so a caller's statement that ends in a -- comment cannot swallow the
    // closing parenthesis.
    d->query.setSql(d->linhas.join(u'\n'));
    d->cdsMain.close();
    try {
        d->cdsMain.open();
    } catch (...) {
        d->modelo->limpa();
        throw;
    }
    cdsMainAfterOpen();
}

void TF_PesquisaGlobal7::cdsMainAfterOpen()
{
    d->modelo->setPosicoes(d->cdsMain.fieldCount());
    // Grid position and field number are equal in this window. ROWID is bound like the others and
    // only hidden below, so it still counts for ResultField.
    for (int i = 0; i < d->cdsMain.fieldCount(); ++i)
        d->modelo->vincula(i, i);
    d->modelo->carrega(d->cdsMain);
    for (int i = 0; i < d->cdsMain.fieldCount(); ++i)
        DBGrid1->setColumnHidden(i, d->cdsMain.fieldName(i).toUpper() == u"ROWID"_s);
    detail::ajustaColunas(DBGrid1);
    setLinhaAtual(0);
}

void TF_PesquisaGlobal7::FormShow()
{
    // The grid's width is known now.
    detail::ajustaColunas(DBGrid1);
    if (d->focaPalavra)
        focaPalavra();
    else
        DBGrid1->setFocus();
}

void TF_PesquisaGlobal7::B_LocalizaClick()
{
    detail::Ampulheta ampulheta;
    // In place: an ordering after the ORDER BY marker stays.
    detail::trocaClausulaWhere(d->linhas,
                               detail::linhaPesquisa(ComboBox1->currentText(), caixa(),
                                                     ComboBox2->currentText(), Word_Search->text(),
                                                     &d->palavra));
    // linhaPesquisa has stored the word in palavra by now, and reabre binds it together with the
    // new WHERE line.
    reabre();
    const int linhas = d->modelo->quantidadeLinhas();
    if (linhas == 1)
        B_OKClick();
}

void TF_PesquisaGlobal7::DBGrid1DblClick()
{
    B_OKClick();
}

void TF_PesquisaGlobal7::DBGrid1TitleClick(int coluna)
{
    // An unknown position gives an empty name and leaves the current order alone.
    const QString nome = d->modelo->campos().value(d->modelo->campoDaPosicao(coluna));
    if (nome.isEmpty())
        return;
    detail::Ampulheta ampulheta;
    detail::trocaOrdenacao(d->linhas, nome);
    reabre();
}

const QStringList &TF_PesquisaGlobal7::linhasConsulta() const
{
    return d->linhas;
}

int TF_PesquisaGlobal7::quantidadeLinhas() const
{
    return d->modelo->quantidadeLinhas();
}

QVariant TF_PesquisaGlobal7::valor(int linha, int campo) const
{
    return d->modelo->valor(linha, campo);
}

int TF_PesquisaGlobal7::linhaAtual() const
{
    const QModelIndex atual = DBGrid1->currentIndex();
    return atual.isValid() ? atual.row() : -1;
}

void TF_PesquisaGlobal7::setLinhaAtual(int linha)
{
    if (linha < 0 || linha >= d->modelo->quantidadeLinhas())
        return;
    // Looks for the first visible column, so that the current cell is one the user can see: with
    // ROWID hidden at 0 it takes 1. The loop stops at the last column even if that one is hidden.
    int coluna = 0;
    while (coluna < d->modelo->columnCount() - 1 && DBGrid1->isColumnHidden(coluna))
        ++coluna;
    DBGrid1->selectionModel()->setCurrentIndex(
        d->modelo->index(linha, coluna),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QAbstractItemView *TF_PesquisaGlobal7::grade() const
{
    return DBGrid1;
}

} // namespace kolva::lookup
