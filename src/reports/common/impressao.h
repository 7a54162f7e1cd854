#pragma once

class QWidget;

namespace kolva::report {
class Element;
class Report;
}

namespace kolva::reports {

// Prints a report as both report forms do: the engine's print dialog first (when the report asks
// for it), output to the report's default print file as PDF when one is named; a cancelled dialog
// prints nothing. A printing failure raises kolva::Erro.
void imprime(report::Report &relatorio, QWidget *dono);

// Loads the company logo into the header picture once per form: `tentou` is set before the load,
// so a failed load is not retried on every production and the header prints without a logo.
void carregaLogotipoUmaVez(report::Element &logo, int &tentou);

} // namespace kolva::reports
