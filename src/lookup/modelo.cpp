/*
 * Feeds a lookup grid from an in-memory copy of a dataset and draws it. A cell is reached in two
 * steps: the grid position leads through m_vinculo to a field index, then row and field index lead
 * to the stored value. Positions are set up first, bound next and captioned last, since setting up
 * clears the bindings and binding clears the caption. PintorCelulas reads the model through its
 * roles, ajustaColunas shares out the grid's width, and IndicadorLinha follows the grid's current
 * row.
 */
#include "modelo_p.h"

#include "lookup/pesquisa.h"

#include <clientdataset.h>

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QTableView>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kolva::lookup::detail {

ModeloPesquisa::ModeloPesquisa(QObject *parent)
    : QAbstractTableModel(parent)
{
}

// Bindings are field indexes, not names, so they stay right only while the new dataset lists its
// fields in the same order. An inactive dataset leaves the model with no fields and no rows.
void ModeloPesquisa::carrega(const session::ClientDataSet &dados)
{
    beginResetModel();
    m_campos.clear();
    m_linhas.clear();
    if (dados.active()) {
        for (int c = 0; c < dados.fieldCount(); ++c)
            m_campos.append(dados.fieldName(c));
        m_linhas.reserve(dados.recordCount());
        for (int r = 0; r < dados.recordCount(); ++r) {
            QVariantList linha;
            linha.reserve(m_campos.size());
            for (int c = 0; c < m_campos.size(); ++c)
                linha.append(dados.value(r, c));
            m_linhas.append(std::move(linha));
        }
    }
    endResetModel();
}

void ModeloPesquisa::limpa()
{
    beginResetModel();
    // m_campos stays, so the headers keep their field names over an empty grid.
    m_linhas.clear();
    endResetModel();
}

void ModeloPesquisa::setPosicoes(int quantidade)
{
    beginResetModel();
    m_vinculo = QList<int>(quantidade, -1);
    m_cabecalho = QList<QString>(quantidade);
    endResetModel();
}

// The field index is stored unchecked: one outside the fields makes valor() return an invalid
// value, which shows as an empty cell.
void ModeloPesquisa::vincula(int posicao, int campo)
{
    if (posicao < 0 || posicao >= m_vinculo.size())
        return;
    m_vinculo[posicao] = campo;
    m_cabecalho[posicao] = QString();
    Q_EMIT headerDataChanged(Qt::Horizontal, posicao, posicao);
    // With no rows the last row would be -1 and the index built from it invalid.
    if (!m_linhas.isEmpty())
        Q_EMIT dataChanged(index(0, posicao), index(rowCount() - 1, posicao));
}

int ModeloPesquisa::campoDaPosicao(int posicao) const
{
    return m_vinculo.value(posicao, -1);
}

void ModeloPesquisa::setCabecalho(int posicao, const QString &texto)
{
    if (posicao < 0 || posicao >= m_cabecalho.size())
        return;
    // Null stands for the field's name, so a null text is stored as an empty one and gives a blank
    // caption.
    m_cabecalho[posicao] = texto.isNull() ? u""_s : texto;
    Q_EMIT headerDataChanged(Qt::Horizontal, posicao, posicao);
}

QVariant ModeloPesquisa::valor(int linha, int campo) const
{
    if (linha < 0 || linha >= m_linhas.size() || campo < 0 || campo >= m_campos.size())
        return {};
    return m_linhas.at(linha).at(campo);
}

// A row out of range, an unset SEL field and a null value all convert to 0 and so read as
// unmarked.
bool ModeloPesquisa::marcada(int linha) const
{
    return valor(linha, m_campoSel).toInt() == 1;
}

void ModeloPesquisa::marca(int linha, bool marcar)
{
    if (linha < 0 || linha >= m_linhas.size() || m_campoSel < 0 || m_campoSel >= m_campos.size())
        return;
    m_linhas[linha][m_campoSel] = marcar ? 1 : 0;
    // The whole row is announced, not just the check box, so that cells whose colours depend on
    // the mark are repainted too.
    Q_EMIT dataChanged(index(linha, 0), index(linha, columnCount() - 1));
}

int ModeloPesquisa::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_linhas.size());
}

int ModeloPesquisa::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_vinculo.size());
}

QVariant ModeloPesquisa::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    // The marking column answers with a check state and nothing else; PintorCelulas tells its
    // cells from the others by that.
    if (m_marcacao && index.column() == 0) {
        if (role == Qt::CheckStateRole)
            return marcada(index.row()) ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    const QVariant v = valor(index.row(), campoDaPosicao(index.column()));
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: // the whole text of a cell too narrow for it
        return valorComoTexto(v);
    case Qt::EditRole:
        return v;
    default:
        return {};
    }
}

QVariant ModeloPesquisa::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The empty string takes the place of the row numbers that the base class would supply.
    if (orientation != Qt::Horizontal) {
        if (role == Qt::DisplayRole)
            return QString();
        return {};
    }
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return {};
    if (!m_cabecalho.value(section).isNull())
        return m_cabecalho.value(section);
    return m_campos.value(campoDaPosicao(section));
}

Qt::ItemFlags ModeloPesquisa::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Not user-checkable, so a click in the view does not toggle a mark by itself; marks change
    // through marca().
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

PintorCelulas::PintorCelulas(Escolha escolha, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_escolha(std::move(escolha))
{
}

void PintorCelulas::paint(QPainter *painter, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const
{
    QStyleOptionViewItem opcao = option;
    initStyleOption(&opcao, index);
    const bool selecionada = option.state & QStyle::State_Selected;
    const Cores cores = m_escolha(index, selecionada);

    painter->fillRect(option.rect, cores.fundo);
    const QWidget *widget = option.widget;
    QStyle *estilo = widget ? widget->style() : QApplication::style();

    // Only marking cells carry a check state. They get a square box centred in the cell and no
    // text, so painting ends here for them.
    const QVariant marca = index.data(Qt::CheckStateRole);
    if (marca.isValid()) {
        QStyleOptionViewItem caixa = opcao;
        const int lado = estilo->pixelMetric(QStyle::PM_IndicatorWidth, &opcao, widget);
        caixa.rect = QRect(0, 0, lado, lado);
        caixa.rect.moveCenter(option.rect.center());
        caixa.state = QStyle::State_Enabled
            | (marca.toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        estilo->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &caixa, painter, widget);
        return;
    }

    // The content in the chosen colour, over the background already painted.
    opcao.state &= ~QStyle::State_Selected;
    // With selection and focus left in the state, the style could draw its own highlight and focus
    // frame over the window's colours.
    opcao.state &= ~QStyle::State_HasFocus;
    opcao.backgroundBrush = QBrush(cores.fundo);
    opcao.palette.setColor(QPalette::Text, cores.texto);
    opcao.palette.setColor(QPalette::WindowText, cores.texto);
    opcao.palette.setColor(QPalette::Base, cores.fundo);
    estilo->drawControl(QStyle::CE_ItemViewItem, &opcao, painter, widget);
}

void ajustaColunas(QTableView *grade, const QList<int> &fixas)
{
    QHeaderView *cabecalho = grade->horizontalHeader();
    cabecalho->setSectionResizeMode(QHeaderView::Interactive);
    cabecalho->setStretchLastSection(true);

    QList<int> colunas; // shown, in the order the user sees them
    for (int visual = 0; visual < cabecalho->count(); ++visual) {
        const int logica = cabecalho->logicalIndex(visual);
        if (!cabecalho->isSectionHidden(logica))
            colunas.append(logica);
    }
    if (colunas.isEmpty())
        return;
    // Fixed widths are noted before the stretch is switched off and put back after the other
    // columns are measured.
    QHash<int, int> larguraFixa;
    for (int c : fixas)
        larguraFixa.insert(c, cabecalho->sectionSize(c));
    // The stretched last section would otherwise count its stretch as its contents.
    cabecalho->setStretchLastSection(false);
    for (int c : std::as_const(colunas)) {
        if (!larguraFixa.contains(c))
            grade->resizeColumnToContents(c);
    }
    for (auto it = larguraFixa.cbegin(); it != larguraFixa.cend(); ++it)
        cabecalho->resizeSection(it.key(), it.value());

    // Last as the user sees it, which after a column move need not be the highest index.
    const int ultima = colunas.last();
    const int largura = grade->viewport()->width();
    if (grade->isVisible() && largura > 0) {
        int fixo = 0;
        QList<int> cedem; // the columns before the last that may give way
        for (int c : std::as_const(colunas)) {
            if (c == ultima)
                continue;
            if (larguraFixa.contains(c))
                fixo += cabecalho->sectionSize(c);
            else
                cedem.append(c);
        }
        // The last column claims its contents' width, but at most half the grid. In a grid 500
        // wide, a last column of 350 reserves 250 and leaves 250 for the others when none is
        // fixed.
        const int reservaUltima = qMin(cabecalho->sectionSize(ultima), largura / 2);
        const int disponivel = qMax(0, largura - fixo - reservaUltima);
        int soma = 0;
        for (int c : std::as_const(cedem))
            soma += cabecalho->sectionSize(c);
        if (soma > disponivel && !cedem.isEmpty()) {
            // One ceiling for all: the narrow columns stay whole, the widest are cut to it.
            QList<int> larguras;
            for (int c : std::as_const(cedem))
                larguras.append(cabecalho->sectionSize(c));
            // Ascending order lets each narrow column take its full width before the rest is
            // divided. With 250 for widths 60, 120 and 300: 60 * 3 = 180 fits, leaving 190; 120 *
            // 2 = 240 does not, so the ceiling is 190 / 2 = 95 and the columns become 60, 95 and
            // 95.
            std::sort(larguras.begin(), larguras.end());
            int restante = disponivel;
            int teto = 0;
            for (qsizetype i = 0; i < larguras.size(); ++i) {
                const int partes = int(larguras.size() - i);
                if (larguras.at(i) * partes <= restante) {
                    restante -= larguras.at(i);
                    teto = larguras.at(i);
                } else {
                    teto = restante / partes;
                    break;
                }
            }
            // The header's minimum wins over the ceiling, so with many columns the total can still
            // exceed the space available.
            const int minimo = cabecalho->minimumSectionSize();
            for (int c : std::as_const(cedem))
                cabecalho->resizeSection(c, qMax(minimo, qMin(cabecalho->sectionSize(c), teto)));
        }
    }
    // From here the last column takes whatever is left, including the pixels lost to the integer
    // division of the ceiling.
    cabecalho->setStretchLastSection(true);
}

IndicadorLinha::IndicadorLinha(QTableView *grade)
    : QHeaderView(Qt::Vertical, grade)
    , m_grade(grade)
{
    setObjectName(u"IndicadorLinha"_s);
    setSectionsClickable(false);
    setHighlightSections(false);
    setSectionResizeMode(QHeaderView::Fixed);
}

// A grid gets a new selection model with each setModel, so this has to be called again after one.
// The unique connection makes repeated calls on the same model harmless. The whole viewport is
// repainted because the old row must lose its triangle as well.
void IndicadorLinha::acompanha()
{
    if (QItemSelectionModel *selecao = m_grade->selectionModel())
        connect(selecao, &QItemSelectionModel::currentRowChanged, viewport(),
                qOverload<>(&QWidget::update), Qt::UniqueConnection);
}

void IndicadorLinha::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    QHeaderView::paintSection(painter, rect, logicalIndex);
    const QModelIndex atual = m_grade->currentIndex();
    if (!atual.isValid() || atual.row() != logicalIndex)
        return;
    // A small black triangle pointing at the row.
    const int altura = qMin(rect.height() - 4, 9);
    // In a section 16 wide and 20 high the height is min(16, 9) = 9 and the width max(3, min(12,
    // 5)) = 5.
    const int largura = qMax(3, qMin(rect.width() - 4, altura / 2 + 1));
    const QPoint centro = rect.center();
    const QPolygon triangulo({QPoint(centro.x() - largura / 2, centro.y() - altura / 2),
                              QPoint(centro.x() - largura / 2 + largura, centro.y()),
                              QPoint(centro.x() - largura / 2, centro.y() - altura / 2 + altura)});
    painter->save();
    // The style leaves the clip of the section's (empty) caption behind.
    painter->setClipRect(rect);
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(Qt::black);
    painter->setBrush(Qt::black);
    painter->drawPolygon(triangulo);
    painter->restore();
}

} // namespace kolva::lookup::detail
