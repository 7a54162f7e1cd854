// Modal windows in the tests. A command that opens a modal window runs it in a loop of its own,
// so the test answers it from a timer: each watcher below polls QApplication::activeModalWidget()
// and acts on the window as a user would.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace kolva::test {

// Shows `acao` the visible active modal window of the application until it returns true, then
// stops. Modal windows still open when `limiteMs` runs out are closed, whether or not the action
// ran, so the test cannot hang (no limit when it is 0). Destroying the watcher stops it, so
// nothing acts on a later test's windows.
class Modal
{
public:
    explicit Modal(std::function<bool(QWidget *)> acao, int limiteMs = 10000);
    // The same for windows of type T only.
    template <typename T>
    explicit Modal(std::function<bool(T *)> acao, int limiteMs = 10000)
        : Modal(
              [acao](QWidget *janela) {
                  auto *tipada = qobject_cast<T *>(janela);
                  return tipada && acao(tipada);
              },
              limiteMs)
    {
    }
    ~Modal();
    Modal(const Modal &) = delete;
    Modal &operator=(const Modal &) = delete;

    // Runs `acao` once on the first modal window of type T that is shown and is the active
    // window (keys then reach its focused control), and stays on as the watchdog: a window the
    // action leaves open is closed at the limit.
    template <typename T>
    static std::unique_ptr<Modal> quando(std::function<void(T *)> acao, int limiteMs = 5000)
    {
        auto modal = std::make_unique<Modal>(
            [acao](QWidget *janela) {
                auto *tipada = qobject_cast<T *>(janela);
                if (!tipada || QApplication::activeWindow() != tipada)
                    return false;
                acao(tipada);
                return true;
            },
            limiteMs);
        modal->m_vigiaDepois = true;
        return modal;
    }
    // Runs `acao` once when `janela` is the active modal window; closes nothing.
    static std::unique_ptr<Modal> quandoAberta(QWidget *janela, std::function<void()> acao);
    // Only the watchdog: closes modal windows still open after the limit.
    static std::unique_ptr<Modal> fechaApos(int limiteMs);
    // A watcher nobody holds: it acts once on the next modal window for which `acao` returns
    // true, or gives up after the limit, closing nothing, and then deletes itself.
    static void avulso(std::function<bool(QWidget *)> acao, int limiteMs);

    bool executou() const { return m_executou; }
    // Whether the watchdog had to close a window.
    bool fechouPorTempo() const { return m_fechou; }

private:
    void vigia();
    void para();

    QTimer m_relogio;
    QElapsedTimer m_tempo;
    std::function<bool(QWidget *)> m_acao;
    int m_limite;
    bool m_fechaNoLimite = true;
    bool m_vigiaDepois = false;
    bool m_avulso = false;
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

} // namespace kolva::test
