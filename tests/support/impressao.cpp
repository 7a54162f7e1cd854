/*
 * Print tests go through three stages here: named widgets of the print dialog are operated, the
 * CUPS queue is polled for the resulting job, and the PDF is read back with the poppler
 * command-line tools. Queue and folder names come from the environment on each call. A job is
 * found by its title, its id then leads to the file, and the file's text and page sizes are turned
 * into forms that can be compared between runs.
 */
#include "impressao.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrintDialog>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>

#include <cups/cups.h>

using namespace Qt::StringLiterals;

namespace kolva::test {

Cups cups()
{
    Cups c;
    c.servidor = qEnvironmentVariable("CUPS_SERVER");
    c.fila = qEnvironmentVariable("KOLVA_CUPS_FILA");
    c.filaRecusa = qEnvironmentVariable("KOLVA_CUPS_FILA_RECUSA");
    c.pastaPdf = qEnvironmentVariable("KOLVA_CUPS_PDF_DIR");
    return c;
}

namespace {

// Looks a widget up by its object name inside Qt's own dialog. A missing one aborts the program,
// so callers use the result without a null check.
template <typename T>
T *filho(QPrintDialog *dialogo, const char *nome)
{
    T *c = dialogo->findChild<T *>(QLatin1StringView(nome));
    if (!c)
        qFatal("the print dialog has no %s", nome);
    return c;
}

} // namespace

void escolheArquivo(QPrintDialog *dialogo, const QString &arquivo)
{
    auto *impressoras = filho<QComboBox>(dialogo, "printers");
    impressoras->setCurrentIndex(impressoras->count() - 1);
    if (!arquivo.isEmpty()) {
        auto *nome = filho<QLineEdit>(dialogo, "filename");
        // Selecting the offered name first makes the typed characters replace it instead of being
        // added to it.
        nome->selectAll();
        QTest::keyClicks(nome, arquivo);
    }
}

void escolhePaginas(QPrintDialog *dialogo, int de, int ate)
{
    filho<QRadioButton>(dialogo, "printRange")->click();
    // QSpinBox clamps values to its range, so pages outside what the dialog allows are not kept as
    // given.
    filho<QSpinBox>(dialogo, "from")->setValue(de);
    filho<QSpinBox>(dialogo, "to")->setValue(ate);
}

QString impressoraEscolhida(QPrintDialog *dialogo)
{
    return filho<QComboBox>(dialogo, "printers")->currentText();
}

QString arquivoOferecido(QPrintDialog *dialogo)
{
    return filho<QLineEdit>(dialogo, "filename")->text();
}

QList<Trabalho> trabalhos(const QString &fila)
{
    QList<Trabalho> lista;
    cups_job_t *jobs = nullptr;
    const QByteArray nome = fila.toUtf8();
    // The 0 asks for the jobs of all users, not just the current one. On failure the count is -1,
    // the loop does not run and the list stays empty.
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nome.constData(), 0, CUPS_WHICHJOBS_ALL);
    // Titles are copied into QString before the array is freed. Cancelled, aborted and completed
    // are the states from IPP_JSTATE_CANCELED upwards, so "concluido" means that the job is over,
    // not that it printed.
    for (int i = 0; i < n; ++i)
        lista.append({jobs[i].id, QString::fromUtf8(jobs[i].title), jobs[i].state >= IPP_JSTATE_CANCELED});
    cupsFreeJobs(n, jobs);
    std::sort(lista.begin(), lista.end(), [](const Trabalho &a, const Trabalho &b) { return a.id < b.id; });
    return lista;
}

int trabalhoComTitulo(const QString &fila, const QString &titulo)
{
    int id = 0;
    // The list is in ascending id order, so the last match wins: with jobs 4 and 7 both bearing
    // the title, the result is 7.
    for (const Trabalho &t : trabalhos(fila))
        if (t.titulo == titulo)
            id = t.id;
    return id;
}

QString pdfDoTrabalho(int trabalho, int limiteMs)
{
    const QString pasta = cups().pastaPdf;
    // The id is followed directly by the extension and preceded by "job_", so job 1 matches
    // neither job_11.pdf nor job_21.pdf.
    const QString fim = u"job_%1.pdf"_s.arg(trabalho);
    QElapsedTimer tempo;
    tempo.start();
    while (tempo.elapsed() < limiteMs) {
        bool concluido = false;
        for (const Trabalho &t : trabalhos(cups().fila))
            if (t.id == trabalho)
                concluido = t.concluido;
        // The file is looked for only after the job is over, so a PDF still being written is not
        // picked up. If the job is over but no file is there yet, polling goes on until the limit.
        if (concluido) {
            const QStringList achados = QDir(pasta).entryList({u"*"_s + fim}, QDir::Files);
            if (!achados.isEmpty())
                return QDir(pasta).filePath(achados.first());
        }
        // qWait keeps the event loop running between polls, which a plain sleep would block.
        QTest::qWait(200);
    }
    return {};
}

namespace {

QString executa(const QString &programa, const QStringList &argumentos)
{
    QProcess p;
    p.start(programa, argumentos);
    // Also false when the program could not be started, so a missing tool stops the tests here.
    if (!p.waitForFinished(60000))
        qFatal("%s did not finish", qPrintable(programa));
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

QStringList textoDasPaginas(const QString &pdf)
{
    // The date and time of printing differ from one production to the next.
    static const QRegularExpression dataHora(uR"(\d\d/\d\d/\d{4} \d\d:\d\d(:\d\d)?)"_s);
    QString texto = executa(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    texto.replace(dataHora, u"<data e hora>"_s);
    QStringList paginas;
    for (const QString &pagina : texto.split(u'\f')) {
        // Each line's words in order: how wide pdftotext makes the gaps between columns may
        // differ by a blank once a page went through the spooler's filters.
        QStringList linhas;
        for (const QString &linha : pagina.split(u'\n'))
            if (const QString palavras = linha.simplified(); !palavras.isEmpty())
                linhas.append(palavras);
        paginas.append(linhas.join(u'\n'));
    }
    // pdftotext ends each page with a form feed, so two pages split into three pieces. Only that
    // one trailing piece goes: a blank last page leaves its own empty entry and is still counted.
    if (!paginas.isEmpty() && paginas.last().isEmpty())
        paginas.removeLast();
    return paginas;
}

QList<PaginaPdf> paginasPdf(const QString &pdf)
{
    // Giving a page range makes pdfinfo print a size and a rotation line for each page instead of
    // a single size for the document.
    const QString info = executa(u"pdfinfo"_s, {u"-f"_s, u"1"_s, u"-l"_s, u"9999"_s, pdf});
    static const QRegularExpression tamanho(uR"(Page\s+(\d+) size:\s+([\d.]+) x ([\d.]+) pts(.*))"_s);
    static const QRegularExpression giro(uR"(Page\s+(\d+) rot:\s+(\d+))"_s);
    QList<PaginaPdf> paginas;
    for (const QString &linha : info.split(u'\n')) {
        if (const auto m = tamanho.match(linha); m.hasMatch()) {
            PaginaPdf p;
            p.largura = m.captured(2).toDouble();
            p.altura = m.captured(3).toDouble();
            p.a4 = m.captured(4).contains(u"(A4)"_s);
            paginas.append(p);
        } else if (const auto g = giro.match(linha); g.hasMatch() && !paginas.isEmpty()) {
            // The rotation line follows its page's size line, so it applies to the last entry.
            // Both 90 and 270 leave 90 modulo 180 and swap the sides: 595 x 842 turned by 90
            // becomes 842 x 595. A rotation of 0 or 180 leaves them alone.
            if (g.captured(2).toInt() % 180 == 90)
                std::swap(paginas.last().largura, paginas.last().altura);
        }
    }
    return paginas;
}

} // namespace kolva::test
