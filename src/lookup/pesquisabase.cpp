/*
 * Builds the frame shared by the lookup dialogs and routes each way of searching, confirming or
 * cancelling to one handler. Button, F3 and Enter in the search box all end in B_LocalizaClick,
 * run through executa; the OK button and its shortcuts end in B_OKClick, and Cancela and Escape in
 * B_CancelaClick. Enter has two meanings, search inside Word_Search and confirm elsewhere, and
 * eventFilter keeps them apart. m_exibindo links showEvent with B_OKClick, so that a confirmation
 * made during FormShow is deferred.
 */
#include "lookup/pesquisabase.h"

#include "forms/errorbox.h"
#include "forms/globalform7.h"

#include <globallibrary.h>

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kolva::lookup {

QToolButton *botaoBarra(const QString &nome, const QString &texto, const QString &dica,
                        QWidget *parent)
{
    auto *botao = new QToolButton(parent);
    botao->setObjectName(nome);
    botao->setText(texto);
    botao->setToolTip(dica);
    botao->setAutoRaise(true);
    // Without focus of its own, a click on the button leaves the keyboard where it was, for
    // instance in the search box.
    botao->setFocusPolicy(Qt::NoFocus);
    botao->setToolButtonStyle(Qt::ToolButtonTextOnly);
    botao->setFont(forms::windowFont(8, true));
    botao->setFixedSize(65, 26);
    // Navy while enabled; a disabled button keeps the style's grey.
    QPalette paleta = botao->palette();
    // Only the active and inactive groups are set; the disabled group is left alone.
    paleta.setColor(QPalette::Active, QPalette::ButtonText, QColor(0, 0, 128));
    paleta.setColor(QPalette::Inactive, QPalette::ButtonText, QColor(0, 0, 128));
    botao->setPalette(paleta);
    return botao;
}

namespace {

QAction *acao(const QString &nome, const QString &texto, QObject *parent)
{
    auto *a = new QAction(texto, parent);
    a->setObjectName(nome);
    return a;
}

} // namespace

// Members are initialised in the order the class declares them, not in the order written here.
// Panel_ToolBar and Panel1 must therefore be declared ahead of the widgets that take them as
// parent, and PopupMenu1 and the actions need nothing but the window itself.
TF_PesquisaBase::TF_PesquisaBase(QWidget *parent, int alturaBarra)
    : QDialog(parent)
    , Panel_ToolBar(forms::whitePanel(u"Panel_ToolBar"_s, this))
    , B_OK(botaoBarra(u"B_OK"_s, u"&OK"_s, QString(), Panel_ToolBar))
    , B_Cancela(botaoBarra(u"B_Cancela"_s, u"&Cancela"_s, QString(), Panel_ToolBar))
    , Divisor(new QFrame(Panel_ToolBar))
    , B_Localiza(botaoBarra(u"B_Localiza"_s, u"&Localizar"_s, u"Localiza um registro"_s, Panel_ToolBar))
    , B_Tabela(botaoBarra(u"B_Tabela"_s, u"&Tabela"_s, QString(), Panel_ToolBar))
    , Panel1(new QFrame(this))
    , ComboBox1(new QComboBox(Panel1))
    , ComboBox2(new QComboBox(Panel1))
    , Word_Search(new QLineEdit(Panel1))
    , RadioMaiuscula(new QRadioButton(u"&Maiúsculas"_s, Panel1))
    , RadioMinuscula(new QRadioButton(u"Mi&núsculas"_s, Panel1))
    , RadioIdentico(new QRadioButton(u"&Idêntico"_s, Panel1))
    , PopupMenu1(new QMenu(this))
    , Pesquisar1(acao(u"Pesquisar1"_s, u"&Localizar"_s, this))
    , OK1(acao(u"OK1"_s, u"OK"_s, this))
    , Cancela1(acao(u"Cancela1"_s, u"Cancela"_s, this))
    , PopupMenu2(new QMenu(this))
    , Localizar1(acao(u"Localizar1"_s, u"Localizar"_s, this))
{
    setWindowTitle(u"Pesquisa "_s);
    setFont(forms::windowFont());

    // Toolbar: white strip with the two confirm buttons, a divider and the search button.
    Panel_ToolBar->setFixedHeight(37);
    Divisor->setObjectName(u"Divisor"_s);
    Divisor->setFrameShape(QFrame::VLine);
    Divisor->setFrameShadow(QFrame::Sunken);
    Divisor->setFixedSize(8, 26);
    // Starts disabled to match the empty search box; Word_SearchChange enables it with the first
    // character.
    B_Localiza->setEnabled(false);
    // A hidden widget takes no room in the layout, so the strip closes up after B_Localiza.
    B_Tabela->setVisible(false);
    auto *botoes = new QHBoxLayout;
    botoes->setContentsMargins(4, 5, 4, 4);
    botoes->setSpacing(0);
    for (QWidget *w : std::initializer_list<QWidget *>{B_OK, B_Cancela, Divisor, B_Localiza, B_Tabela})
        botoes->addWidget(w);
    botoes->addStretch();
    auto *linhaBase = new QFrame(Panel_ToolBar);
    linhaBase->setFrameShape(QFrame::HLine);
    linhaBase->setFrameShadow(QFrame::Sunken);
    linhaBase->setFixedHeight(2);
    auto *faixa = new QVBoxLayout(Panel_ToolBar);
    faixa->setContentsMargins(0, 0, 0, 0);
    faixa->setSpacing(0);
    faixa->addLayout(botoes, 1);
    faixa->addWidget(linhaBase);

    // Search bar: column, operator and word on the first row; the case options on the right.
    Panel1->setObjectName(u"Panel1"_s);
    Panel1->setFixedHeight(alturaBarra);
    ComboBox1->setObjectName(u"ComboBox1"_s);
    ComboBox1->setFixedWidth(130);
    ComboBox2->setObjectName(u"ComboBox2"_s);
    ComboBox2->setFixedWidth(90);
    // operadorLike and predicado compare against the exact words of the first three entries, and
    // predicado puts the others into the SQL unchanged. A text changed here has to be changed
    // there too.
    ComboBox2->addItems({u"Iniciado"_s, u"Finalizado"_s, u"Contendo"_s, u"="_s, u"<"_s, u"<="_s,
                         u">"_s, u">="_s, u"<>"_s});
    ComboBox2->setMaxVisibleItems(9);
    Word_Search->setObjectName(u"Word_Search"_s);
    RadioMaiuscula->setObjectName(u"RadioMaiuscula"_s);
    RadioMinuscula->setObjectName(u"RadioMinuscula"_s);
    RadioIdentico->setObjectName(u"RadioIdentico"_s);
    // Radio buttons exclude each other among siblings. All three move to the same parent when they
    // join the layout of PainelCaixa, so the group stays intact, and one is checked from the
    // start.
    RadioMaiuscula->setChecked(true);

    auto *primeiraLinha = new QHBoxLayout;
    primeiraLinha->setSpacing(4);
    primeiraLinha->addWidget(ComboBox1);
    primeiraLinha->addWidget(ComboBox2);
    primeiraLinha->addWidget(Word_Search, 1);
    m_linhaInferior = new QWidget(Panel1);
    m_linhaInferior->setObjectName(u"LinhaInferior"_s);
    auto *esquerda = new QVBoxLayout;
    esquerda->setSpacing(2);
    esquerda->addLayout(primeiraLinha);
    esquerda->addWidget(m_linhaInferior);
    esquerda->addStretch();
    auto *caixas = new QWidget(Panel1);
    caixas->setObjectName(u"PainelCaixa"_s);
    caixas->setFixedWidth(87);
    auto *direita = new QVBoxLayout(caixas);
    direita->setContentsMargins(4, 0, 0, 0);
    direita->setSpacing(0);
    direita->addWidget(RadioMaiuscula);
    direita->addWidget(RadioMinuscula);
    direita->addWidget(RadioIdentico);
    auto *barra = new QHBoxLayout(Panel1);
    barra->setContentsMargins(4, 4, 2, 2);
    barra->setSpacing(4);
    barra->addLayout(esquerda, 1);
    barra->addWidget(caixas);

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(Panel_ToolBar);
    m_layout->addWidget(Panel1);

    // Menus: the window's own (search, confirm, cancel) and the search box's (search).
    PopupMenu1->setObjectName(u"PopupMenu1"_s);
    PopupMenu2->setObjectName(u"PopupMenu2"_s);
    Pesquisar1->setShortcut(QKeySequence(Qt::Key_F3));
    // Return is the main key and Enter the one on the keypad; Qt treats them as two different
    // keys.
    OK1->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    Cancela1->setShortcut(QKeySequence(Qt::Key_Escape));
    Localizar1->setShortcut(QKeySequence(Qt::Key_Return));
    // Localizar1's Enter belongs to the search box alone (see eventFilter).
    Localizar1->setShortcutContext(Qt::WidgetShortcut);
    PopupMenu1->addAction(Pesquisar1);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(OK1);
    PopupMenu1->addAction(Cancela1);
    PopupMenu2->addAction(Localizar1);
    // Being in the popup menu is not enough for a shortcut to work while the menu is closed, so
    // these three are added to the window as well. Localizar1 is left out, because its Enter would
    // compete with that of OK1.
    addAction(Pesquisar1);
    addAction(OK1);
    addAction(Cancela1);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(mapToGlobal(pos)); });
    Word_Search->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Word_Search, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu2->popup(Word_Search->mapToGlobal(pos)); });
    // The filter sees the search box's events before the box itself does, which the handling of
    // Enter relies on.
    Word_Search->installEventFilter(this);

    connect(B_OK, &QToolButton::clicked, this, &TF_PesquisaBase::B_OKClick);
    connect(B_Cancela, &QToolButton::clicked, this, &TF_PesquisaBase::B_CancelaClick);
    connect(B_Localiza, &QToolButton::clicked, this, [this] { executa([this] { B_LocalizaClick(); }); });
    connect(Pesquisar1, &QAction::triggered, this, &TF_PesquisaBase::Pesquisar1Click);
    connect(OK1, &QAction::triggered, this, &TF_PesquisaBase::OK1Click);
    connect(Cancela1, &QAction::triggered, this, &TF_PesquisaBase::Cancela1Click);
    connect(Localizar1, &QAction::triggered, this, &TF_PesquisaBase::Localizar1Click);
    connect(Word_Search, &QLineEdit::textChanged, this, &TF_PesquisaBase::Word_SearchChange);
}

TF_PesquisaBase::~TF_PesquisaBase() = default;

detail::CondicaoPesquisa TF_PesquisaBase::Predicado(const QString &operador,
                                                   const QString &valor) const
{
    return detail::predicado(operador, valor);
}

// Maiusculas is the answer whenever neither of the other two is checked, so it also serves as the
// default.
detail::Caixa TF_PesquisaBase::caixa() const
{
    if (RadioMinuscula->isChecked())
        return detail::Caixa::Minusculas;
    if (RadioIdentico->isChecked())
        return detail::Caixa::Identico;
    return detail::Caixa::Maiusculas;
}

void TF_PesquisaBase::B_OKClick()
{
    // A confirmation while the window is still being shown would come before the modal loop
    // exists; it waits for the loop.
    if (m_exibindo)
        QMetaObject::invokeMethod(this, &QDialog::accept, Qt::QueuedConnection);
    else
        accept();
}

void TF_PesquisaBase::B_CancelaClick()
{
    reject();
}

void TF_PesquisaBase::Pesquisar1Click()
{
    // A disabled action does not fire by itself; the test covers a direct call. An empty word does
    // not stop the search here, because Word_SearchChange switches only the button.
    if (!Pesquisar1->isEnabled())
        return;
    executa([this] { B_LocalizaClick(); });
}

void TF_PesquisaBase::OK1Click()
{
    B_OKClick();
}

void TF_PesquisaBase::Cancela1Click()
{
    B_CancelaClick();
}

void TF_PesquisaBase::Localizar1Click()
{
    // Set only once B_LocalizaClick has returned normally, so an exception on the way leaves it
    // false and the focus unmoved.
    bool pesquisou = false;
    executa([&] {
        B_LocalizaClick();
        pesquisou = true;
    });
    // The list is ready to be picked from; the word keeps the focus when the search failed.
    if (pesquisou && isVisible() && result() != QDialog::Accepted)
        grade()->setFocus();
}

// Keys other than Return and Enter are ignored here and go on to the search box through
// eventFilter.
void TF_PesquisaBase::Word_SearchKeyDown(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        Localizar1Click();
}

void TF_PesquisaBase::Word_SearchChange()
{
    // The text is tested untrimmed, so a single space is enough to enable the button.
    B_Localiza->setEnabled(!Word_Search->text().isEmpty());
}

void TF_PesquisaBase::executa(const std::function<void()> &trabalho)
{
    forms::executaEvento(this, [&] {
        // Lives exactly as long as the work: created before it and destroyed after it, also when
        // the work throws.
        const session::Comando comando;
        trabalho();
    });
}

void TF_PesquisaBase::focaPalavra()
{
    Word_Search->setFocus();
    // With the old word selected, the next key typed replaces it.
    Word_Search->selectAll();
}

void TF_PesquisaBase::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // FormShow may itself confirm the window. While the flag is set, B_OKClick queues the accept
    // instead of closing a dialog whose loop has not started; the flag has to drop again
    // afterwards, or later confirmations would be queued too.
    m_exibindo = true;
    FormShow();
    m_exibindo = false;
}

bool TF_PesquisaBase::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Word_Search) {
        // The cast holds for key events only, so tecla() is called only after the event type has
        // been checked.
        const auto tecla = [event] { return static_cast<QKeyEvent *>(event)->key(); };
        // Enter in the search box searches: it must not reach the window's confirm shortcut.
        if (event->type() == QEvent::ShortcutOverride
            && (tecla() == Qt::Key_Return || tecla() == Qt::Key_Enter)) {
            // Qt offers a key as ShortcutOverride before it looks for shortcuts. Accepting it
            // makes the key arrive as an ordinary KeyPress, which the branch below turns into a
            // search; otherwise OK1 would take Enter and close the window.
            event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            Word_SearchKeyDown(tecla());
            // Enter ends here, since passed on it could reach the dialog's own key handling. Other
            // keys fall through so that typing works as usual.
            if (tecla() == Qt::Key_Return || tecla() == Qt::Key_Enter)
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace kolva::lookup
