// Opening a report window for the host: the work every report export does.
#pragma once

#include "forms/printform7.h"

#include <QDateTime>

#include <functional>

namespace kolva::forms {

// Shows a newly created report window. Modal: the window is shown, and the host's windows
// disabled, only when the server's clock lies within three hours of the local clock (else the
// warning "Data/hora do servidor é muito diferente do computador local."); the window is
// destroyed afterwards either way. Modeless: shown at once, no clock comparison; closing it
// only hides it. A failure to read the server's clock leaves here, with the window hidden.
void ExibeRelatorio(TCF_Print_Form7 *janela, bool modal);

// The server clock agrees with the local one: at most three hours apart, either way.
bool relogiosConcordam(const QDateTime &servidor, const QDateTime &local);

// The local clock the comparison reads; replaceable so the comparison can be checked (an
// empty function restores the computer's clock).
void setRelogioLocal(std::function<QDateTime()> relogio);

// A report export: creates a window of the report's class owned by `dono` (the library's
// owner window), stores it in the export's variable and shows it with ExibeRelatorio. The
// variable names the most recently opened window; it is cleared once the modal path has
// destroyed the window.
template <typename Janela>
void AbreRelatorio(Janela *&variavel, QWidget *dono, bool modal)
{
    variavel = new Janela(dono);
    Janela *janela = variavel;
    ExibeRelatorio(janela, modal);
    if (modal && variavel == janela)
        variavel = nullptr;
}

} // namespace kolva::forms
