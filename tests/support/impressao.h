// Printing in the tests: the private CUPS daemon of scripts/cups (CUPS_SERVER) with its cups-pdf
// queue, the print dialog driven as a user drives it, and the PDF files cups-pdf writes read back
// as text and page sizes.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QPrintDialog;

namespace kolva::test {

// The test queues of scripts/cups, from its environment (var/cups/env).
struct Cups {
    QString servidor;   // CUPS_SERVER
    QString fila;       // KOLVA_CUPS_FILA: cups-pdf, the daemon's default printer
    QString filaRecusa; // a queue that refuses jobs
    QString pastaPdf;   // where cups-pdf writes each job
    bool ativo() const { return !servidor.isEmpty() && !fila.isEmpty() && !pastaPdf.isEmpty(); }
};
Cups cups();

// In a test function that prints on the daemon: skips, saying why, when there is none.
#define KOLVA_REQUIRE_CUPS()                                                                       \
    do {                                                                                           \
        if (!kolva::test::cups().ativo())                                                          \
            QSKIP("Sem CUPS de teste: CUPS_SERVER e KOLVA_CUPS_* não estão definidos "             \
                  "(scripts/test inicia um com scripts/cups start)");                              \
    } while (false)

// The print dialog as a user drives it: output to a file (the dialog's last printer entry), with
// the file name given (empty: the one the dialog offers); pages from..to.
void escolheArquivo(QPrintDialog *dialogo, const QString &arquivo = {});
void escolhePaginas(QPrintDialog *dialogo, int de, int ate);
// What the dialog offers: the printer entry shown and the file name of the file output.
QString impressoraEscolhida(QPrintDialog *dialogo);
QString arquivoOferecido(QPrintDialog *dialogo);

// The spooler's jobs on a queue, every state, newest last: ids and titles.
struct Trabalho {
    int id = 0;
    QString titulo;
    bool concluido = false;
};
QList<Trabalho> trabalhos(const QString &fila);
// The newest job on the queue with this title (0 when none).
int trabalhoComTitulo(const QString &fila, const QString &titulo);

// The PDF file cups-pdf wrote for the job, once the job is done; empty after the limit.
QString pdfDoTrabalho(int trabalho, int limiteMs = 90000);

// A PDF read back: the text of each page (pdftotext -layout, each line's words joined by one
// blank, empty lines left out, date-times of printing masked) and
// each page's size in points as seen (rotation applied) and whether it is an A4 sheet.
QStringList textoDasPaginas(const QString &pdf);
struct PaginaPdf {
    double largura = 0, altura = 0; // as the page is seen, rotation applied
    bool a4 = false;
    bool paisagem() const { return largura > altura; }
};
QList<PaginaPdf> paginasPdf(const QString &pdf);

} // namespace kolva::test
