// What the two lookup windows share: the white toolbar, the one-line search bar, the two menus
// and the handlers that only route keys and clicks. Each window adds its grid and its search.
#pragma once

#include "lookup/pesquisa.h"

#include <QDialog>

#include <functional>

class QAbstractItemView;
class QAction;
class QComboBox;
class QFrame;
class QLineEdit;
class QMenu;
class QRadioButton;
class QToolButton;
class QVBoxLayout;

namespace kolva::lookup {

class TF_PesquisaBase : public QDialog
{
    Q_OBJECT

public:
    ~TF_PesquisaBase() override;

    // The predicate of the search line for the operator's text and the word.
    detail::CondicaoPesquisa Predicado(const QString &operador, const QString &valor) const;

    // The case option of the search bar.
    detail::Caixa caixa() const;

    void B_OKClick();
    void B_CancelaClick();
    // The search; a database failure leaves the grid empty and reaches the caller.
    virtual void B_LocalizaClick() = 0;
    void Pesquisar1Click();
    void OK1Click();
    void Cancela1Click();
    void Localizar1Click();
    void Word_SearchKeyDown(int key);
    void Word_SearchChange();

    QFrame *const Panel_ToolBar;
    QToolButton *const B_OK;
    QToolButton *const B_Cancela;
    QFrame *const Divisor;
    QToolButton *const B_Localiza;
    QToolButton *const B_Tabela;

    QFrame *const Panel1;
    QComboBox *const ComboBox1;
    QComboBox *const ComboBox2;
    QLineEdit *const Word_Search;
    QRadioButton *const RadioMaiuscula;
    QRadioButton *const RadioMinuscula;
    QRadioButton *const RadioIdentico;

    QMenu *const PopupMenu1;
    QAction *const Pesquisar1;
    QAction *const OK1;
    QAction *const Cancela1;
    QMenu *const PopupMenu2;
    QAction *const Localizar1;

protected:
    // alturaBarra: height of the search bar; linhaInferior() holds the bar's second row.
    TF_PesquisaBase(QWidget *parent, int alturaBarra);

    // Runs each time the window is shown.
    virtual void FormShow() = 0;

    virtual QAbstractItemView *grade() const = 0;

    // The window's layout below the search bar, for the grid and whatever follows it.
    QVBoxLayout *layoutPrincipal() const { return m_layout; }
    QWidget *linhaInferior() const { return m_linhaInferior; }

    // Runs a handler's work the way a window event does: a failure is shown in the error box.
    void executa(const std::function<void()> &trabalho);

    // The search word arrives with focus and its whole text selected, or the grid takes the focus.
    void focaPalavra();

    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Set while the window is being shown: a confirmation then waits for the modal loop.
    bool m_exibindo = false;

private:
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_linhaInferior = nullptr;
};

// A flat toolbar button of the lookup windows: bold navy caption, a hint, no focus of its own.
QToolButton *botaoBarra(const QString &nome, const QString &texto, const QString &dica,
                        QWidget *parent);

} // namespace kolva::lookup
