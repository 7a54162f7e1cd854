// Shared pieces of the lookup tests: a session on each engine's sample plant standing in as the
// library's Global_Library, IN-list reads through that session, and drivers for modal windows.
#pragma once

#include <globallibrary.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace kolva::lookupteste {

// A session logged in as the engine's application user, with the company given; while it lives
// it is kolva::session::Global_Library.
class SessaoTeste
{
public:
    explicit SessaoTeste(const QString &engine, int empresa = 1);
    ~SessaoTeste();
    session::TGlobal_Library *operator->() const { return m_sessao.get(); }

private:
    std::unique_ptr<session::TGlobal_Library> m_sessao;
};

// The IN-list values of a key in this session, sorted: CARACTER texts or NUMERO numbers.
QStringList textosDaChave(int chave);
QList<int> numerosDaChave(int chave);
// Writes marker rows under a key, to see whether a routine rewrote it.
void marcaChave(int chave, const QVariantList &valores);

// Runs `acao` on the first visible modal window of type T once it is active. Modal windows still
// open when the limit runs out are closed, whether or not the action ran, so the test cannot
// hang. Destroying the object stops the watch, so nothing acts on a later test's windows.
class Modal
{
public:
    template <typename T>
    static std::unique_ptr<Modal> quando(std::function<void(T *)> acao, int limiteMs = 5000)
    {
        auto modal = std::unique_ptr<Modal>(new Modal(limiteMs));
        Modal *m = modal.get();
        m->m_teste = [m, acao] {
            // Shown and active: keys then reach the window's focused control.
            auto *janela = qobject_cast<T *>(QApplication::activeModalWidget());
            if (!janela || !janela->isVisible() || QApplication::activeWindow() != janela)
                return false;
            m->m_executou = true;
            acao(janela);
            return true;
        };
        return modal;
    }
    // Only the watchdog: closes modal windows still open after the limit.
    static std::unique_ptr<Modal> fechaApos(int limiteMs);
    ~Modal();

    bool executou() const { return m_executou; }
    // Whether the watchdog had to close a window.
    bool fechouPorTempo() const { return m_fechou; }

private:
    explicit Modal(int limiteMs);

    QTimer m_relogio;
    QElapsedTimer m_tempo;
    int m_limite;
    std::function<bool()> m_teste;
    bool m_executou = false;
    bool m_fechou = false;
};

// A named control inside a window or panel: the tests drive the real widgets the user sees.
template <typename T>
T *controle(const QObject &dono, const char *nome)
{
    T *c = dono.findChild<T *>(QLatin1StringView(nome));
    if (!c)
        qFatal("no control %s", nome);
    return c;
}

// Visible top-level windows (a test must leave none behind).
QStringList janelasVisiveis();

void clicaCelula(QAbstractItemView *grade, int linha, int coluna);
void duploCliqueCelula(QAbstractItemView *grade, int linha, int coluna);

// Folder of the screenshots the tests write (in the build tree).
QString pastaCapturas();

} // namespace kolva::lookupteste
