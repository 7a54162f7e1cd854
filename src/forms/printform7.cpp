/*
 * Builds a report window's toolbar and runs its preview and print commands one at a time. A click
 * on either button reaches executaFilho, which makes the focused field give up the focus, calls
 * the handler stored for that button and passes a thrown exception on to executaEvento. The stored
 * handlers start out calling the window's own click methods, empty here, and the setters replace
 * them. Preview shows a report in a modal window of its own.
 */
#include "forms/printform7.h"

#include "forms/errorbox.h"
#include "forms/preview7.h"

#include <QApplication>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace kolva::forms {

QToolButton *speedButton(const QString &name, const QString &caption, const QString &hint,
                         QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(caption);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    // A click leaves the focus in the field being edited, so that field's exit handling does not
    // run by itself; executaFilho clears the focus for this reason.
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setFont(windowFont(8, true));
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, QColor(0, 0, 128));
    button->setPalette(palette);
    return button;
}

TCF_Print_Form7::TCF_Print_Form7(QWidget *parent)
    : TCF_Global_Form7(parent)
    , B_Visualiza(speedButton(u"B_Visualiza"_s, u"&Visualiza"_s, u"Exibir o relatório em vídeo"_s, ToolBar1))
    , B_Imprime(speedButton(u"B_Imprime"_s, u"&Imprime"_s, u"Imprimir o relatório"_s, ToolBar1))
    , Template_Separator2(new QWidget(ToolBar1))
    , B_Sair(speedButton(u"B_Sair"_s, u"&Sair"_s, u"Fechar a janela"_s, ToolBar1))
{
    setObjectName(u"CF_Print_Form7"_s);
    setWindowTitle(u"Relatorio"_s);
    // System menu only: no minimise or maximise box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    for (QToolButton *button : {B_Visualiza, B_Imprime, B_Sair})
        button->setFixedSize(65, 26);
    Template_Separator2->setObjectName(u"Template_Separator2"_s);
    Template_Separator2->setFixedWidth(8);
    ToolBar1->addWidget(B_Visualiza);
    ToolBar1->addWidget(B_Imprime);
    ToolBar1->addWidget(Template_Separator2);
    ToolBar1->addWidget(B_Sair);

    m_eventoVisualizaFilho = [this](QObject *sender) { B_VisualizaClick(sender); };
    m_eventoImprimeFilho = [this](QObject *sender) { B_ImprimeClick(sender); };
    FormCreate();
}

TCF_Print_Form7::~TCF_Print_Form7() = default;

void TCF_Print_Form7::FormCreate()
{
    // The Executa methods read the stored handler at click time, so one set after construction
    // takes effect. Calling FormCreate a second time would connect each button twice.
    connect(B_Visualiza, &QToolButton::clicked, this, [this] { ExecutaVisualizaFilho(B_Visualiza); });
    connect(B_Imprime, &QToolButton::clicked, this, [this] { ExecutaImprimeFilho(B_Imprime); });
    connect(B_Sair, &QToolButton::clicked, this, [this] { B_SairClick(B_Sair); });
    m_botaoClicado = false;
}

void TCF_Print_Form7::setEventoVisualizaFilho(ClickHandler handler)
{
    // An empty handler is accepted: executaFilho tests for it, and the click then does nothing
    // beyond leaving the field.
    m_eventoVisualizaFilho = std::move(handler);
}

void TCF_Print_Form7::setEventoImprimeFilho(ClickHandler handler)
{
    m_eventoImprimeFilho = std::move(handler);
}

void TCF_Print_Form7::B_VisualizaClick(QObject *)
{
}

void TCF_Print_Form7::B_ImprimeClick(QObject *)
{
}

void TCF_Print_Form7::B_SairClick(QObject *)
{
    close();
}

void TCF_Print_Form7::ExecutaVisualizaFilho(QObject *sender)
{
    executaFilho(m_eventoVisualizaFilho, sender);
}

void TCF_Print_Form7::ExecutaImprimeFilho(QObject *sender)
{
    executaFilho(m_eventoImprimeFilho, sender);
}

void TCF_Print_Form7::executaFilho(const ClickHandler &handler, QObject *sender)
{
    // Leaving the field now runs its exit handling (a filter field stores its contents). A
    // field that refuses its value keeps the focus and has said why: the command ends there,
    // before it could run on the value from before.
    if (QWidget *focused = focusWidget()) {
        focused->clearFocus();
        if (focusWidget() == focused)
            return;
    }
    // A click that arrives through the event loop while a command runs is dropped.
    if (m_botaoClicado)
        return;
    m_botaoClicado = true;
    std::exception_ptr failure;
    try {
        if (handler)
            handler(sender);
    } catch (...) {
        // Held rather than rethrown at once, so that the flag is cleared after success and failure
        // alike; otherwise one failed command would block the clicks after it.
        failure = std::current_exception();
    }
    // Cleared before the error is shown: the next click runs normally.
    m_botaoClicado = false;
    if (failure)
        executaEvento(this, [&] { std::rethrow_exception(failure); });
}

void TCF_Print_Form7::Preview(QObject *, report::Report *report)
{
    auto *preview = new TCF_Preview7(this);
    CF_Preview7 = preview;
    // The destructor runs whether Execute returns or throws. deleteLater leaves the deletion to
    // the event loop, so calls still in progress on the window can finish first.
    struct Release {
        TCF_Preview7 *window;
        ~Release() { window->deleteLater(); }
    } release{preview};
    preview->Execute(report);
}

} // namespace kolva::forms
