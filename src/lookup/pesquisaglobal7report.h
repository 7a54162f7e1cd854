// TF_PesquisaGlobal7Report: the modal lookup through which the report forms pick habilitações,
// lots and chambers. The caller hands it a candidate statement; the window wraps it, shows its
// rows in a grid with a check-box column, narrows them with the search bar and the
// "Ativos"/"Inativos" switch, and returns the key values of the rows the user marked.
//
// There is one instance, F_PesquisaGlobal7Report (lookup.h). What Open does not set again (the
// search word and the case option) carries over from one lookup to the next.
#pragma once

#include "lookup/pesquisabase.h"
#include "lookup/pesquisaglobal7.h"

#include <QColor>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

class QCheckBox;
class QTableView;

namespace kolva::lookup {

// The search parameters the caller writes before each Open; Open sets them back to these values.
struct TParametrosPesquisa
{
    QString Sql;                          // the candidate statement
    QVariant ResultField = 1;             // not read by this window
    QVariant DefaultField = 2;            // 1-based column-box entry preselected for searching
    QVariant DefaultOperator = 3;         // 1-based operator preselected (3 = "Contendo")
    QString nomeCampoAtivo;               // active-flag column, in capitals
    pgStyle Style = pgWordSearch;         // not read by this window
    bool utilizaMultiplasSelecao = false; // check column and marking bar
};

class TF_PesquisaGlobal7Report : public TF_PesquisaBase
{
    Q_OBJECT

public:
    explicit TF_PesquisaGlobal7Report(QWidget *parent = nullptr);
    ~TF_PesquisaGlobal7Report() override;

    TParametrosPesquisa parametrosPesquisa;

    // Shows the candidates modally. Nothing when the user cancels or closes the window, or when
    // the statement cannot be opened (no window, no message); otherwise the returned values, one
    // per row, possibly none. The parameters are reset in every case.
    std::optional<QStringList> Open();

    // Rebuilds the unfiltered statement (the candidate wrapped between its markers) and opens it.
    void AbreConsultaBase();
    void LimpaParametros();

    void B_LocalizaClick() override;
    void chkAtivosClick();
    void chkInativosClick();
    void cxGrid1DBTableView1DblClick();
    void b_SelecionarTodosClick();
    void b_DesmarcarTodosClick();
    void b_InverterSelecaoClick();

    // The colours of every cell of a row: white on navy for the selected row; otherwise black,
    // or red for an inactive row while the switch is shown.
    struct CoresLinha
    {
        QColor texto;
        QColor fundo;
    };
    CoresLinha cxGrid1DBTableView1CustomDrawCell(int linha, bool selecionada) const;

    // True while a search started by the switch runs: it must not confirm on its own.
    bool vAtualizandoCheck = false;
    // Offset of the returned column; nothing assigns it.
    int ResultField = 0;

    // The statement as it was last opened, one entry per line of the wrapped text.
    const QStringList &linhasConsulta() const;
    // Rows in the grid, their values and marks (the in-memory copy of the candidates).
    int quantidadeLinhas() const;
    QVariant valor(int linha, const QString &campo) const;
    bool marcada(int linha) const;
    int linhaAtual() const;
    void setLinhaAtual(int linha);

    QCheckBox *const chkAtivos;
    QCheckBox *const chkInativos;
    QWidget *const pnlAtivo;
    QTableView *const cxGrid1;
    QWidget *const pnlMultiplasSelecao;
    QToolButton *const b_SelecionarTodos;
    QToolButton *const b_DesmarcarTodos;
    QToolButton *const b_InverterSelecao;

    // Grid positions: 0 the check column, 1 to 9 the statement's columns, 10 the flag column.
    static constexpr int grdColunSelecionado = 0;
    static constexpr int grdAtivo = 10;

protected:
    void FormShow() override;
    QAbstractItemView *grade() const override;
    void done(int r) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ajustaGrade();

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace kolva::lookup
