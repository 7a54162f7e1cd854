// TCF_Print_Form7: the report-form frame. Adds "&Visualiza", "&Imprime" and "&Sair" to the base
// window's toolbar and wraps the two report commands: the field being edited is left first (its
// exit handling runs; a field that refuses its value and keeps the focus ends the command), a
// command cannot start while one is running, and a failing command shows its error and leaves
// the window ready for the next click.
//
// A report form binds its run handler to both commands in its constructor (the binding its
// layout makes by name) and tells them apart by the sender: B_Visualiza produces the report to
// the screen and shows it with Preview or its own TCF_Preview7, B_Imprime sends it to the
// printer.
#pragma once

#include "forms/globalform7.h"

#include <functional>

class QToolButton;

namespace kolva::report {
class Report;
}

namespace kolva::forms {

class TCF_Print_Form7 : public TCF_Global_Form7
{
    Q_OBJECT

public:
    using ClickHandler = std::function<void(QObject *sender)>;

    explicit TCF_Print_Form7(QWidget *parent = nullptr);
    ~TCF_Print_Form7() override;

    // The frame's own handlers: the first two do nothing (a report form's run takes their
    // place), B_SairClick closes the window.
    void B_VisualizaClick(QObject *sender);
    void B_ImprimeClick(QObject *sender);
    void B_SairClick(QObject *sender);

    // Shows the produced report in a preview window; returns when the user closes it.
    void Preview(QObject *sender, report::Report *report);

    // A preview or print command is running.
    bool botaoClicado() const { return m_botaoClicado; }

    QToolButton *const B_Visualiza;
    QToolButton *const B_Imprime;
    QWidget *const Template_Separator2;
    QToolButton *const B_Sair;

protected:
    // The click handlers the report form binds to the two commands; the frame runs them
    // through its wrappers.
    void setEventoVisualizaFilho(ClickHandler handler);
    void setEventoImprimeFilho(ClickHandler handler);

private:
    void FormCreate();
    void ExecutaVisualizaFilho(QObject *sender);
    void ExecutaImprimeFilho(QObject *sender);
    void executaFilho(const ClickHandler &handler, QObject *sender);

    ClickHandler m_eventoVisualizaFilho;
    ClickHandler m_eventoImprimeFilho;
    bool m_botaoClicado = false;
};

// A flat caption-only toolbar button of the library's windows: bold navy text, a hint, the
// access key of its "&" letter, and no focus of its own.
QToolButton *speedButton(const QString &name, const QString &caption, const QString &hint,
                         QWidget *parent);

} // namespace kolva::forms
