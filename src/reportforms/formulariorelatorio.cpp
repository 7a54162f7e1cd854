#include "formulariorelatorio.h"

#include <devices/spooler.h>
#include <errors.h>
#include <forms/errorbox.h>
#include <forms/preview7.h>
#include <forms/printdialog.h>
#include <globallibrary.h>
#include <lookup/filtrorelatorio.h>
#include <report/report.h>

#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kolva::reports {

TF_Relatorio::TF_Relatorio(const QString &nome, const QString &titulo,
                           const lookup::ConfiguracaoFiltro &configuracao, std::unique_ptr<Corrida> corrida,
                           QWidget *parent)
    : TCF_Print_Form7(parent)
    , FiltroRelatorio(new lookup::TFiltroRelatorio(configuracao, clientArea()))
    , m_corrida(std::move(corrida))
{
    setObjectName(nome);
    setWindowTitle(titulo);
    auto *layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FiltroRelatorio);

    // Printing to a file writes a PDF, offered as Report.pdf in the user's documents; the
    // spooler's job and the PDF carry the window's caption.
    m_corrida->relatorio().setDefaultPrintFile(forms::defaultPdfFile());
    m_corrida->relatorio().setDocumentName(titulo);

    // Both commands run the same handler; it tells them apart by the sender.
    setEventoVisualizaFilho([this](QObject *sender) { B_VisualizaClick(sender); });
    setEventoImprimeFilho([this](QObject *sender) { B_VisualizaClick(sender); });
}

TF_Relatorio::~TF_Relatorio() = default;

Corrida &TF_Relatorio::corridaBase() const
{
    return *m_corrida;
}

Parametros TF_Relatorio::parametrosDoPainel() const
{
    const lookup::ValoresFiltro valores = FiltroRelatorio->valores();
    Parametros p;
    p.linha = valores.linha;
    p.data = valores.data;
    p.habilitacoes = valores.habilitacoes;
    p.lotes = valores.lotes;
    p.camaras = valores.camaras;
    // The line was picked from the list, and its option read then.
    p.imprimeDataEmissao = FiltroRelatorio->ImprimiDataEmissao();
    return p;
}

void TF_Relatorio::B_VisualizaClick(QObject *sender)
{
    TCF_Print_Form7::B_VisualizaClick(sender);
    // One command from the filters' fill to the last page shown or printed: the preview's own
    // productions belong to it, as they read the IN-list rows written here.
    const session::Comando comando;
    // The pages say which report and filters made them (the PDF's metadata, the archive).
    report::Report &relatorio = m_corrida->relatorio();
    relatorio.setDocumentInfo(m_corrida->descricao(windowTitle().section(u" - "_s, 0, 0), windowTitle(), parametrosDoPainel()));
    try {
        preparaCorrida();
    } catch (const Erro &erro) {
        if (erro.tipo() != Erro::Tipo::NadaARelatar)
            throw;
        forms::informa(this, QString::fromUtf8(erro.what()));
        return;
    }
    if (sender == B_Imprime)
        imprime();
    else
        Preview(sender, &m_corrida->relatorio());
}

// The engine's one print routine: the print dialog first (when the report asks for it) on the
// system's default printer, output to a file being a choice there; a cancelled dialog prints
// nothing. A failed print ends the command as a printing error, shown in the error box.
void TF_Relatorio::imprime()
{
    try {
        report::printReport(m_corrida->relatorio(), this);
    } catch (const report::PrintError &erro) {
        session::raise(erro.message(), Erro::Tipo::Impressao);
    }
}

} // namespace kolva::reports
