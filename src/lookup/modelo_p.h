// The rows a lookup window shows: a copy of its client dataset that the grid reads by position.
// The multi-select window marks rows in this copy (column SEL); nothing goes back to the database.
#pragma once

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QList>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QVariant>

#include <functional>

class QTableView;

namespace kolva::session {
class ClientDataSet;
}

namespace kolva::lookup::detail {

class ModeloPesquisa : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit ModeloPesquisa(QObject *parent = nullptr);

    // Copies the dataset's fields and rows; the grid positions keep their bindings.
    void carrega(const session::ClientDataSet &dados);
    void limpa();

    // Number of grid positions, each bound to a field (-1: unbound, shows nothing).
    void setPosicoes(int quantidade);
    void vincula(int posicao, int campo);
    int campoDaPosicao(int posicao) const;
    void setCabecalho(int posicao, const QString &texto);

    // Position 0 shows the field SEL as a check box.
    void setColunaMarcacao(bool ativa) { m_marcacao = ativa; }
    bool colunaMarcacao() const { return m_marcacao; }
    void setCampoMarcacao(int campo) { m_campoSel = campo; }

    int quantidadeLinhas() const { return int(m_linhas.size()); }
    const QStringList &campos() const { return m_campos; }
    QVariant valor(int linha, int campo) const;

    bool marcada(int linha) const;
    void marca(int linha, bool marcar);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QStringList m_campos;
    QList<QVariantList> m_linhas;
    QList<int> m_vinculo;
    QList<QString> m_cabecalho; // null: the field's name
    bool m_marcacao = false;
    int m_campoSel = -1;
};

// Paints each cell with the colours the window chooses for its row: the cell is filled with
// the background first, then the content is drawn in the chosen text colour. The marking
// column draws a centred check box.
class PintorCelulas : public QStyledItemDelegate
{
    Q_OBJECT

public:
    struct Cores
    {
        QColor texto;
        QColor fundo;
    };
    using Escolha = std::function<Cores(const QModelIndex &, bool selecionada)>;

    PintorCelulas(Escolha escolha, QObject *parent);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    Escolha m_escolha;
};

// Columns of a lookup grid after its rows changed: each as wide as its contents, the last one
// taking the rest of the grid's width, all of them resizable by the user. When the contents
// are wider than the grid, the widest columns before the last give way, so that the last one
// (a description, a farm's name) keeps at least half of the width and no scroll bar is needed.
// The columns in `fixas` keep their widths. Before the grid is on the screen its width is not
// known yet: the columns only take their contents' widths.
void ajustaColunas(QTableView *grade, const QList<int> &fixas = {});

// The row indicator of a grid: a narrow vertical header that draws a triangle beside the
// current row.
class IndicadorLinha : public QHeaderView
{
    Q_OBJECT

public:
    explicit IndicadorLinha(QTableView *grade);
    // Follows the grid's current row; call after the grid has its model.
    void acompanha();

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    QTableView *m_grade;
};

} // namespace kolva::lookup::detail
