// The filter panel that both report forms carry below their toolbar: production line, slaughter
// date and the three optional lists (habilitações, lots, chambers), each a memo with a lookup
// button and a status label, plus the inputs below the lists. At every run its fill routines turn
// the lists into IN-list rows, 0/1 flags and the texts the report header prints.
//
// One implementation for both forms; what differs between R08 and R10 is a ConfiguracaoFiltro.
// The panel runs FormShow by itself each time its window is shown. Handlers started by the user
// show their failures in the error box; the public routines raise kolva::Erro.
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
class QDateEdit;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QRadioButton;
class QToolButton;

namespace kolva::session {
class ClientDataSet;
struct SqlTemplate;
}

namespace kolva::lookup {

// The three lists of the panel.
enum class ListaFiltro { Destinos, Lotes, Camaras };

// What differs between the two report forms.
struct ConfiguracaoFiltro
{
    enum class Relatorio { R08, R10 };

    Relatorio relatorio;
    QSize areaCliente;              // the form's client area, toolbar included
    int larguraData;                // width of the date edit
    const session::SqlTemplate *linhaProducao; // the line list, with the form's program tag
    bool f3NaCamara;                // F3 in the chamber memo opens its lookup
    bool preencheCamaras;           // the run fills key 2 from the chamber memo
    QList<ListaFiltro> ordemPreenchimento; // the fill routines a run calls, in order

    static ConfiguracaoFiltro R08();
    static ConfiguracaoFiltro R10();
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

    // Today's date, the lines (the first one picked), "Todas" in R10, the issue-date option.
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

    // Fill routines of the run: key 3, key 4, and in R10 key 2; flags and header texts.
    void PreencheFiltroDestinos();
    void PreencheFiltroLotes();
    void PreencheFiltroCamaras();
    // The fill routines of this form, in its order.
    void PreencheFiltros();

    // Clears the key and writes the list's non-blank lines under it (habilitações as typed,
    // lots and chambers as whole numbers). R08's run writes key 1 from the chambers with it.
    void GravaLista(ListaFiltro lista, int chave);

    // A list's non-blank lines are read as signed 32-bit whole numbers: leading blanks are
    // accepted, anything else raises "'<line>' is not a valid integer value".
    static int converteInteiro(const QString &linha);

    qint16 filtrarProcedencia() const;
    qint16 filtrarLote() const;
    qint16 filtrarCamara() const;
    QString listaProcedenciaFiltro() const;
    QString listaLoteFiltro() const;
    QString listaCamaraFiltro() const;
    bool ImprimiDataEmissao() const;

    // What the run reads: the line's key (0 when there is none), its company, the date
    // (an invalid date when empty), R10's situation index and R08's two options.
    QVariant idLinhaProducao() const;
    QVariant empresaDaLinha() const;
    QDate dataAbate() const;
    int situacao() const;
    bool exibirConformePara() const;
    bool exibirAssinatura() const;
    const session::ClientDataSet &cds_LinhaProducao() const;

    // The memo's lines as the fill and the lookups read them.
    static QStringList linhasMemo(const QPlainTextEdit *memo);

    QLabel *const lblLinha;
    TDBLookupComboBox *const DBLookupComboBoxLinha;
    QLabel *const lblDataAbate;
    QDateEdit *const cxDateEditDataAbate;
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
    // R08 only (null in R10).
    QCheckBox *const chkExibirConformePara;
    QCheckBox *const chkExibirAssinatura;
    // R10 only (null in R08): "Conforme", "Não Conforme", "Todas".
    QGroupBox *const rgSituacao;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void lerDataEmissao();
    void pesquisa(ListaFiltro lista);
    void atualizaRotulo(ListaFiltro lista);
    void preenche(ListaFiltro lista, int chave, qint16 &flag, QString &texto);
    void executa(const std::function<void()> &trabalho);

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace kolva::lookup
