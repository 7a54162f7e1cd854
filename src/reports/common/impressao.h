#pragma once

class QWidget;

namespace kolva::report {
class Report;
}

namespace kolva::reports {

// Prints a report as both report forms do: the engine's print dialog first (when the report asks
// for it), output to the report's default print file as PDF when one is named; a cancelled dialog
// prints nothing. A printing failure raises kolva::Erro.
void imprime(report::Report &relatorio, QWidget *dono);

} // namespace kolva::reports
