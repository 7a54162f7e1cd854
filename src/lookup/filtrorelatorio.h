// The filter panel that the report forms carry below their toolbar: production line, slaughter
// date and the three optional lists (habilitações, lots, chambers), each a memo with a lookup
// button and a status label, plus the form's switches below the lists. It offers what the user
// set as typed values (valores()); the report run turns them into IN-list rows, flags and texts.
//
// One implementation for every form; what differs between forms is a ConfiguracaoFiltro, which
// each report module makes. The panel runs FormShow by itself each time its window is shown.
// Handlers started by the user show their failures in the error box; the public routines raise
// kolva::Erro.
#pragma once

#include <QComboBox>
#include <QDate>
#include <QList>
#include <QSize>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QRadioButton;
class QToolButton;

namespace kolva::forms {
class TDateEdit;
}

namespace kolva::session {
class ClientDataSet;
struct SqlTemplate;
}

namespace kolva::lookup {

// The three lists of the panel.
enum class ListaFiltro { Destinos, Lotes, Camaras };

// What differs between the report forms.
struct ConfiguracaoFiltro
{
    QSize areaCliente;              // the form's client area, toolbar included
    int larguraData;                // width of the date edit
    const session::SqlTemplate *linhaProducao; // the line list, with the form's program tag
    bool f3NaCamara;                // F3 in the chamber memo opens its lookup
    bool opcoesExibicao;            // check boxes "Exibir Conforme Para" and "Exibir Assinaturas"
    bool situacao;                  // radio group "Situação": "Conforme", "Não Conforme", "Todas"
};

// What the user set in the panel.
struct ValoresFiltro
{
    double linha = 0;               // ID_LINHA_PRODUCAO of the picked line; 0 when none is
    QDate data;                     // slaughter date; invalid when empty
    QStringList habilitacoes;       // the memos' lines as typed
    QStringList lotes;
    QStringList camaras;
    bool exibirConformePara = true; // the switches of forms that have them
    bool exibirAssinatura = false;
    int situacao = 2;               // 0 "Conforme", 1 "Não Conforme", 2 "Todas"
};

// The line list: a list bound to the lines' dataset that says when its drop-down closes.
class TDBLookupComboBox : public QComboBox
{
    Q_OBJECT

public:
    using QComboBox::QComboBox;
    void hidePopup() override;

Q_SIGNALS:
    void CloseUp();
};

class TFiltroRelatorio : public QWidget
{
    Q_OBJECT

public:
    explicit TFiltroRelatorio(const ConfiguracaoFiltro &configuracao, QWidget *parent = nullptr);
    ~TFiltroRelatorio() override;

    const ConfiguracaoFiltro &configuracao() const;

    // Today's date, the lines (the first one picked), "Todas" where there is a situation, the
    // issue-date option.
    void FormShow();
    void DBLookupComboBoxLinhaCloseUp();

    // The lookups: write the memo's values under the key the candidates exclude, open the
    // multi-select lookup and append what it returns.
    void b_pesquisaDestinoClick();
    void btnLoteClick();
    void btnCamaraClick();

    // Status labels: "<Todas>"/"<Todos>" while the memo is empty.
    void edtDestinosExit();
    void edtLoteExit();
    void edtCamaraExit();

    // F3 opens the memo's lookup; other keys are left alone. Returns whether the key was used.
    bool edtDestinosKeyDown(int key);
    bool edtLoteKeyDown(int key);
    bool edtCamaraKeyDown(int key);

    // The values the panel holds, and the same set as a user would: the line picked among the
    // listed ones (kolva::Erro of kind Entrada when it is not listed) with its issue-date option
    // read, the date (an invalid one empties it), the memos (a changed one with its status
    // label), the switches. The lines must have been listed (FormShow) first.
    ValoresFiltro valores() const;
    void setValores(const ValoresFiltro &valores);

    // Whether the report prints its issue date: the option of the picked line's company, read
    // when the lines were listed and when the drop-down closes.
    bool ImprimiDataEmissao() const;
    // The picked line's company (invalid when there is no line).
    QVariant empresaDaLinha() const;
    const session::ClientDataSet &cds_LinhaProducao() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void lerDataEmissao();
    void pesquisa(ListaFiltro lista);
    void atualizaRotulo(ListaFiltro lista);
    QPlainTextEdit *memoDe(ListaFiltro lista) const;
    QDate dataAbate() const;
    void executa(const std::function<void()> &trabalho);

    QLabel *const lblLinha;
    TDBLookupComboBox *const DBLookupComboBoxLinha;
    QLabel *const lblDataAbate;
    forms::TDateEdit *const cxDateEditDataAbate;
    QLabel *const lblDestino;
    QPlainTextEdit *const edtDestinos;
    QToolButton *const b_pesquisaDestino;
    QLabel *const lblDestinos;
    QLabel *const lblLote;
    QPlainTextEdit *const edtLote;
    QToolButton *const btnLote;
    QLabel *const txtLote;
    QLabel *const lblCamara;
    QPlainTextEdit *const edtCamara;
    QToolButton *const btnCamara;
    QLabel *const txtCamara;
    // Only in forms with the switches (null otherwise).
    QCheckBox *const chkExibirConformePara;
    QCheckBox *const chkExibirAssinatura;
    QGroupBox *const rgSituacao;

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace kolva::lookup
