/*
 * Shows a report window, modelessly at once or modally after comparing the server's clock with a
 * replaceable local one. The modal path also destroys the window.
 */
#include "forms/launch.h"

#include "forms/errorbox.h"

#include <routines.h>

#include <QPointer>

using namespace Qt::StringLiterals;

namespace kolva::forms {

namespace {

constexpr qint64 kToleranciaMs = 3 * 3600 * 1000; // 0.125 day

std::function<QDateTime()> &relogioLocal()
{
    static std::function<QDateTime()> relogio;
    return relogio;
}

QDateTime agoraLocal()
{
    return relogioLocal() ? relogioLocal()() : QDateTime::currentDateTime();
}

} // namespace

bool relogiosConcordam(const QDateTime &servidor, const QDateTime &local)
{
    // The difference is signed, so the absolute value treats a server ahead and a server behind
    // alike; exactly three hours still agrees.
    return qAbs(local.msecsTo(servidor)) <= kToleranciaMs;
}

void setRelogioLocal(std::function<QDateTime()> relogio)
{
    relogioLocal() = std::move(relogio);
}

void ExibeRelatorio(TCF_Print_Form7 *janela, bool modal)
{
    const QDateTime servidor = session::DataHoraServidor();
    const QDateTime local = agoraLocal();
    if (!modal) {
        janela->show();
        return;
    }
    // The guard turns null if the window is destroyed while its loop runs, and deleting null does
    // nothing.
    QPointer<TCF_Print_Form7> guarda(janela);
    if (relogiosConcordam(servidor, local)) {
        janela->exec();
    } else {
        // Over the host's window, not the library's hidden owner of the report window.
        avisa(janela->parentWidget(), u"Data/hora do servidor é muito diferente do computador local."_s);
    }
    delete guarda.data();
}

} // namespace kolva::forms
