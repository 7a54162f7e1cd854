/*
 * A 10 ms timer drives each watcher: a tick first offers the active modal window to the action,
 * then checks the time limit. The timer needs a running event loop, which the modal window's own
 * loop supplies while the test's call is blocked.
 */
#include "janelas.h"

namespace kolva::test {

Modal::Modal(std::function<bool(QWidget *)> acao, int limiteMs)
    : m_acao(std::move(acao))
    , m_limite(limiteMs)
{
    m_tempo.start();
    m_relogio.setInterval(10);
    QObject::connect(&m_relogio, &QTimer::timeout, [this] { vigia(); });
    m_relogio.start();
}

Modal::~Modal() = default;

void Modal::vigia()
{
    if (m_acao && !m_executou) {
        QWidget *janela = QApplication::activeModalWidget();
        if (janela && janela->isVisible() && m_acao(janela)) {
            // A false result from the action leaves this unset, so the same window is offered
            // again on the next tick.
            m_executou = true;
            if (!m_vigiaDepois)
                para();
            return;
        }
    }
    if (m_limite > 0 && m_tempo.elapsed() > m_limite) {
        if (m_avulso) {
            para();
            return;
        }
        m_relogio.stop();
        // Modal windows can be stacked; closing the top one makes the one below active, so the
        // loop works down until none is left.
        while (QWidget *aberta = QApplication::activeModalWidget()) {
            m_fechou = true;
            aberta->close();
        }
    }
}

void Modal::para()
{
    m_relogio.stop();
    // Not from inside the timer's own signal.
    if (m_avulso)
        QTimer::singleShot(0, [this] { delete this; });
}

std::unique_ptr<Modal> Modal::quandoAberta(QWidget *janela, std::function<void()> acao)
{
    return std::make_unique<Modal>(
        [janela, acao](QWidget *ativa) {
            if (ativa != janela)
                return false;
            acao();
            return true;
        },
        0);
}

std::unique_ptr<Modal> Modal::fechaApos(int limiteMs)
{
    return std::make_unique<Modal>(std::function<bool(QWidget *)>(), limiteMs);
}

void Modal::avulso(std::function<bool(QWidget *)> acao, int limiteMs)
{
    // Nothing else owns this object; para() deletes it.
    auto *modal = new Modal(std::move(acao), limiteMs);
    modal->m_avulso = true;
}

} // namespace kolva::test
