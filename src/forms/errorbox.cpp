#include "forms/errorbox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace kolva::forms {

namespace {

// A window the user can see: the library's hidden owner window never is one.
bool naTela(const QWidget *janela)
{
    return janela && janela->isVisible() && !janela->testAttribute(Qt::WA_DontShowOnScreen);
}

// A box of the library, centred on the window the user is looking at, whatever window owns it.
class CaixaMensagem : public QMessageBox
{
public:
    CaixaMensagem(Icon icone, const QString &titulo, const QString &texto, QWidget *pedida)
        : QMessageBox(icone, titulo, texto, QMessageBox::Ok, janelaDaCaixa(pedida))
        , m_alvo(janelaDeReferencia(pedida))
    {
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        // The box has its final size only now.
        QMessageBox::showEvent(event);
        if (!event->spontaneous())
            centra();
    }

private:
    // The visible window the box is about, the host's active window, or the library's
    // modal window on top; none when nothing of the process is on the screen.
    static QWidget *janelaDeReferencia(QWidget *pedida)
    {
        if (pedida && naTela(pedida->window()))
            return pedida->window();
        if (QWidget *ativa = QApplication::activeWindow(); naTela(ativa))
            return ativa;
        if (QWidget *modal = QApplication::activeModalWidget(); naTela(modal))
            return modal;
        return nullptr;
    }

    // The owner: the window the box is about, so that window managers keep the box above it;
    // otherwise the one asked for (never none: a box without an owner could end the host's
    // event loop when it closes).
    static QWidget *janelaDaCaixa(QWidget *pedida)
    {
        QWidget *referencia = janelaDeReferencia(pedida);
        return referencia ? referencia : pedida;
    }

    void centra()
    {
        QScreen *tela = m_alvo ? m_alvo->screen() : QGuiApplication::primaryScreen();
        const QRect area = tela ? tela->availableGeometry() : QRect();
        QRect caixa = frameGeometry();
        caixa.moveCenter(m_alvo ? m_alvo->frameGeometry().center() : area.center());
        if (area.isValid()) {
            // Wholly on the screen, even over a window partly off it.
            caixa.moveRight(qMin(caixa.right(), area.right()));
            caixa.moveBottom(qMin(caixa.bottom(), area.bottom()));
            caixa.moveLeft(qMax(caixa.left(), area.left()));
            caixa.moveTop(qMax(caixa.top(), area.top()));
        }
        move(caixa.topLeft());
    }

    QPointer<QWidget> m_alvo;
};

void caixaDeMensagem(QWidget *parent, QMessageBox::Icon icone, const QString &titulo,
                     const QString &nome, const QString &texto)
{
    QPointer<QMessageBox> caixa = new CaixaMensagem(icone, titulo, texto, parent);
    caixa->setObjectName(nome);
    caixa->exec();
    delete caixa.data();
}

} // namespace

void ShowException(QWidget *parent, const QString &message)
{
    QString title = QGuiApplication::applicationDisplayName();
    if (title.isEmpty())
        title = u"Erro"_s;
    caixaDeMensagem(parent, QMessageBox::Critical, title, u"ErrorBox"_s, message);
}

void ShowException(QWidget *parent, const std::exception &error)
{
    ShowException(parent, QString::fromUtf8(error.what()));
}

void informa(QWidget *parent, const QString &texto, const QString &titulo)
{
    caixaDeMensagem(parent, QMessageBox::Information, titulo, u"MensagemInformacao"_s, texto);
}

void avisa(QWidget *parent, const QString &texto)
{
    caixaDeMensagem(parent, QMessageBox::Warning, u"Aviso"_s, u"MensagemAviso"_s, texto);
}

bool executaEvento(QWidget *window, const std::function<void()> &handler)
{
    // Qt's event loop is not a place for exceptions: the action ends here, shown once.
    try {
        handler();
        return true;
    } catch (const std::exception &error) {
        ShowException(window, error);
    } catch (...) {
        ShowException(window, u"Erro desconhecido."_s);
    }
    return false;
}

} // namespace kolva::forms
