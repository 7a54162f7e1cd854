#include "impressao.h"

#include <report/devices.h>
#include <errors.h>
#include <globallibrary.h>
#include <routines.h>
#include <report/report.h>

#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>

using namespace Qt::StringLiterals;

namespace kolva::reports {

void imprime(report::Report &relatorio, QWidget *dono)
{
    QPrinter impressora(QPrinter::HighResolution);
    report::setupPrinter(impressora, *relatorio.createDocument());
    // Output to a file, when chosen, is a PDF named as the report's default print file.
    if (!relatorio.defaultPrintFile().isEmpty()) {
        impressora.setOutputFormat(QPrinter::PdfFormat);
        impressora.setOutputFileName(relatorio.defaultPrintFile());
    }
    if (relatorio.showPrintDialog()) {
        QPointer<QPrintDialog> dialogo = new QPrintDialog(&impressora, dono);
        dialogo->setObjectName(u"DialogoImpressao"_s);
        const int resposta = dialogo->exec();
        delete dialogo.data();
        if (resposta != QDialog::Accepted)
            return;
    }
    QString erro;
    if (!report::printReport(relatorio, impressora, &erro))
        session::raise(erro);
}

void carregaLogotipoUmaVez(report::Element &logo, int &tentou)
{
    if (!logo.visible || tentou != 0)
        return;
    tentou = 1;
    try {
        logo.picture = session::CarregaLogotipo();
    } catch (...) {
        // The header prints without a logo, unless the server is gone: then the run ends, and
        // the window's next run reads the logo again.
        if (session::Global_Library && session::Global_Library->connectionLost()) {
            tentou = 0;
            throw;
        }
    }
}

} // namespace kolva::reports
