// Printing R08 and R10 on a real spooler: the private CUPS daemon of scripts/cups with its
// cups-pdf queue. "Imprime" through the real print dialog accepted as offered, a page range
// chosen there, and kolva-relatorio --impressora; the PDF that cups-pdf writes is read back and
// compared, page by page, with the report's own pages (same pages, same order, A4 landscape).
// And what must not print: an unknown queue, a queue that refuses jobs, a spooler that does not
// answer, and no printer at all (the dialog then opens on the file output and says so).

#include <corridar08.h>
#include <corridar10.h>
#include <mapeamentocamara.h>
#include <registroph.h>
#include <forms/preview7.h>
#include <traducao.h>
#include <lookup/filtrorelatorio.h>
#include <forms/printdialog.h>
#include <report/report.h>
#include <forms/viewer.h>

#include <impressao.h>
#include <janelas.h>
#include <sessao.h>
#include <testdb.h>

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace kolva;
using namespace Qt::StringLiterals;

namespace {

const QDate dataAmostra(2026, 11, 10);

QString pastaCapturas()
{
    // Beside the build's bin folder, so the dialog can be looked at after a run.
    const QString p = QCoreApplication::applicationDirPath() + u"/../capturas/impressao"_s;
    QDir().mkpath(p);
    return p;
}

reports::r08::ParametrosR08 parametrosR08()
{
    reports::r08::ParametrosR08 p;
    p.linha = 1;
    p.data = dataAmostra;
    return p;
}

reports::r10::ParametrosR10 parametrosR10()
{
    reports::r10::ParametrosR10 p;
    p.linha = 1;
    p.data = dataAmostra;
    return p;
}

void aplica(reports::TF_Relatorio &janela, const reports::Parametros &p)
{
    janela.FiltroRelatorio->FormShow();
    lookup::ValoresFiltro v;
    v.linha = p.linha;
    v.data = p.data;
    janela.FiltroRelatorio->setValores(v);
}

// A title no other test's job has, to find this test's job in the queue.
QString tituloUnico(const QString &base)
{
    return u"%1 %2"_s.arg(base).arg(QDateTime::currentMSecsSinceEpoch());
}

// The report's own pages, as the engine writes them to a PDF.
QStringList textoDe(const report::Document &paginas, const QString &pasta)
{
    const QString pdf = QDir(pasta).filePath(u"referencia.pdf"_s);
    QString erro;
    if (!report::writePdf(paginas, pdf, &erro))
        qFatal("%s", qPrintable(erro));
    return test::textoDasPaginas(pdf);
}

struct Resultado {
    int saida = -1;
    QString out, err;
};

Resultado kolvaRelatorio(const QStringList &argumentos, const QProcessEnvironment &ambiente
                                                           = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(ambiente);
    p.start(QStringLiteral(KOLVA_RELATORIO), argumentos);
    p.waitForFinished(180000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// The sample plant on SQLite, as the command's --conexao file.
QString arquivoConexao(const QString &pasta)
{
    const QString caminho = QDir(pasta).filePath(u"conexao.txt"_s);
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write the connection file");
    f.write(test::connectionText(u"sqlite"_s, u"DEFAULT COMPANY=1"_s).toLocal8Bit());
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return caminho;
}

QStringList dia(const char *relatorio)
{
    return {QString::fromLatin1(relatorio), u"--linha"_s, u"1"_s, u"--data"_s, u"10/11/2026"_s};
}

// What a dialog showed before it was accepted.
struct Dialogo {
    QString impressora, arquivoNaImpressora, arquivoOferecido;
    QString formatoArquivo, arquivoRelatorio; // the archive choice, and the file it offers
    QPrinter::OutputFormat formato = QPrinter::NativeFormat;
    QString aviso;
    bool visto = false;
};

Dialogo olha(QPrintDialog *d)
{
    Dialogo o;
    o.visto = true;
    o.impressora = test::impressoraEscolhida(d);
    o.arquivoNaImpressora = d->printer()->outputFileName();
    o.arquivoOferecido = test::arquivoOferecido(d);
    o.formato = d->printer()->outputFormat();
    if (auto *aviso = d->findChild<QLabel *>(u"AvisoSemImpressora"_s))
        o.aviso = aviso->text();
    if (auto *formato = d->findChild<QComboBox *>(u"FormatoArquivo"_s)) {
        o.formatoArquivo = formato->itemText(1);
        formato->setCurrentIndex(1);
        o.arquivoRelatorio = d->findChild<QLineEdit *>(u"filename"_s)->text();
        formato->setCurrentIndex(0); // back to the printer's own output
    }
    return o;
}

} // namespace

class tst_Impressao : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void dialogoR08();
    void dialogoR10();
    void dialogoIntervalo();
    void linhaDeComandoR08();
    void linhaDeComandoR10NaPadrao();
    void recusaNaJanela();
    void recusaNaPrevia();
    void filaInexistente();
    void filaQueRecusa();
    void spoolerParado();
    void semImpressora();

private:
    // Prints the window's report through "Imprime", the dialog accepted as offered (after
    // `antes`, when given); returns the job's PDF.
    QString imprimeNaJanela(reports::TF_Relatorio &janela, report::Report &relatorio, Dialogo *visto,
                            const std::function<void(QPrintDialog *)> &antes = {},
                            const QString &captura = {});
    void comparaComRelatorio(const QString &pdfImpresso, const QStringList &esperado);

    QTemporaryDir m_pasta;
    QTranslator *m_traducao = nullptr;
};

void tst_Impressao::initTestCase()
{
    QVERIFY(m_pasta.isValid());
    // A home of the test's own: the print dialog offers Report.pdf in its documents folder.
    const QString casa = m_pasta.filePath(u"casa"_s);
    QVERIFY(QDir().mkpath(casa));
    qputenv("HOME", QFile::encodeName(casa));
    // Qt's own texts in Portuguese, as the library installs them at start-up; the captured
    // dialog shows them.
    m_traducao = session::instalaTraducaoQt();
}

void tst_Impressao::cleanupTestCase()
{
    session::removeTraducaoQt(m_traducao);
}

QString tst_Impressao::imprimeNaJanela(reports::TF_Relatorio &janela, report::Report &relatorio, Dialogo *visto,
                                       const std::function<void(QPrintDialog *)> &antes, const QString &captura)
{
    const QString titulo = tituloUnico(janela.windowTitle());
    relatorio.setDocumentName(titulo);
    test::Modal vigia(std::function<bool(QPrintDialog *)>([&](QPrintDialog *d) {
        *visto = olha(d);
        if (!captura.isEmpty())
            d->grab().save(captura);
        if (antes)
            antes(d);
        d->accept();
        return true;
    }), 30000);
    QTest::mouseClick(janela.B_Imprime, Qt::LeftButton);
    if (!vigia.executou())
        return {};
    const int trabalho = test::trabalhoComTitulo(test::cups().fila, titulo);
    if (trabalho == 0)
        return {};
    return test::pdfDoTrabalho(trabalho);
}

void tst_Impressao::comparaComRelatorio(const QString &pdfImpresso, const QStringList &esperado)
{
    QVERIFY2(!pdfImpresso.isEmpty(), "cups-pdf escreveu o PDF do trabalho");
    const QStringList impresso = test::textoDasPaginas(pdfImpresso);
    QCOMPARE(impresso.size(), esperado.size());
    for (int i = 0; i < esperado.size(); ++i)
        QVERIFY2(impresso.at(i) == esperado.at(i),
                 qPrintable(u"página %1 difere:\n%2\n---- esperada:\n%3"_s.arg(i + 1).arg(impresso.at(i), esperado.at(i))));
    const QList<test::PaginaPdf> folhas = test::paginasPdf(pdfImpresso);
    QCOMPARE(folhas.size(), esperado.size());
    for (const test::PaginaPdf &f : folhas) {
        QVERIFY2(f.a4, "folha A4");
        QVERIFY2(f.paisagem(), "página em paisagem");
    }
}

void tst_Impressao::dialogoR08()
{
    KOLVA_REQUIRE_CUPS();
    test::SessaoTeste sessao(u"sqlite"_s, 1);
    reports::r08::TF_RMapeamentoCamaraResfriamentoV6 janela;
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    aplica(janela, parametrosR08());

    Dialogo visto;
    const QString captura = QDir(pastaCapturas()).filePath(u"dialogo-impressao-r08.png"_s);
    const QString pdf = imprimeNaJanela(janela, janela.corrida().ppRel(), &visto, {}, captura);
    QVERIFY(visto.visto);
    // The dialog opens on the system's default printer, the CUPS queue; the printer is not
    // switched to a file, and the file output offers Report.pdf in the user's documents.
    QCOMPARE(visto.impressora, test::cups().fila);
    QCOMPARE(visto.formato, QPrinter::NativeFormat);
    QCOMPARE(visto.arquivoNaImpressora, QString());
    QCOMPARE(visto.arquivoOferecido,
             QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(u"Report.pdf"_s));
    QCOMPARE(visto.aviso, QString());
    QCOMPARE(visto.formatoArquivo, QString()); // the archive is R10's
    QVERIFY(QFileInfo(captura).size() > 0);

    reports::r08::CorridaR08 referencia(*kolva::session::Global_Library);
    comparaComRelatorio(pdf, textoDe(*referencia.produz(parametrosR08()), m_pasta.path()));
    QVERIFY(!janela.botaoClicado());
}

void tst_Impressao::dialogoR10()
{
    KOLVA_REQUIRE_CUPS();
    test::SessaoTeste sessao(u"sqlite"_s, 1);
    reports::r10::TF_RMapaRegistroPHV6 janela;
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    aplica(janela, parametrosR10());

    Dialogo visto;
    const QString pdf = imprimeNaJanela(janela, janela.corrida().ppRelatorio(), &visto, {},
                                        QDir(pastaCapturas()).filePath(u"dialogo-impressao-r10.png"_s));
    QVERIFY(visto.visto);
    QCOMPARE(visto.impressora, test::cups().fila);
    QCOMPARE(visto.formato, QPrinter::NativeFormat);
    // Beside PDF, the report archive, offered as ReportArchive.raf in the user's documents.
    QCOMPARE(visto.formatoArquivo, u"Arquivo de relatório (*.raf)"_s);
    QCOMPARE(visto.arquivoRelatorio,
             QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(u"ReportArchive.raf"_s));

    reports::r10::CorridaR10 referencia(*kolva::session::Global_Library);
    comparaComRelatorio(pdf, textoDe(*referencia.produz(parametrosR10()), m_pasta.path()));
}

void tst_Impressao::dialogoIntervalo()
{
    KOLVA_REQUIRE_CUPS();
    test::SessaoTeste sessao(u"sqlite"_s, 1);
    reports::r08::TF_RMapeamentoCamaraResfriamentoV6 janela;
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    aplica(janela, parametrosR08());

    Dialogo visto;
    const QString pdf = imprimeNaJanela(janela, janela.corrida().ppRel(), &visto,
                                        [](QPrintDialog *d) { test::escolhePaginas(d, 2, 3); });
    reports::r08::CorridaR08 referencia(*kolva::session::Global_Library);
    const QStringList todas = textoDe(*referencia.produz(parametrosR08()), m_pasta.path());
    QVERIFY(todas.size() > 3);
    // Only pages 2 and 3, in their order.
    comparaComRelatorio(pdf, todas.mid(1, 2));
}

void tst_Impressao::linhaDeComandoR08()
{
    KOLVA_REQUIRE_CUPS();
    const QString conexao = arquivoConexao(m_pasta.path());
    const QString arquivo = m_pasta.filePath(u"r08.pdf"_s);
    const Resultado pdf = kolvaRelatorio(dia("r08") + QStringList{u"--pdf"_s, arquivo, u"--conexao"_s, conexao});
    QVERIFY2(pdf.saida == 0, qPrintable(pdf.err));

    const Resultado r = kolvaRelatorio(dia("r08") + QStringList{u"--impressora"_s, test::cups().fila, u"--conexao"_s, conexao});
    QVERIFY2(r.saida == 0, qPrintable(r.err));
    // The spooler's name of the accepted job.
    const QString trabalho = r.out.trimmed();
    QVERIFY2(trabalho.startsWith(test::cups().fila + u'-'), qPrintable(trabalho));
    const int id = trabalho.section(u'-', -1).toInt();
    QVERIFY(id > 0);
    comparaComRelatorio(test::pdfDoTrabalho(id), test::textoDasPaginas(arquivo));
}

void tst_Impressao::linhaDeComandoR10NaPadrao()
{
    KOLVA_REQUIRE_CUPS();
    const QString conexao = arquivoConexao(m_pasta.path());
    const QString arquivo = m_pasta.filePath(u"r10.pdf"_s), guardado = m_pasta.filePath(u"r10.raf"_s);
    const Resultado pdf = kolvaRelatorio(dia("r10") + QStringList{u"--pdf"_s, arquivo, u"--arquivo-relatorio"_s, guardado,
                                                                  u"--conexao"_s, conexao});
    QVERIFY2(pdf.saida == 0, qPrintable(pdf.err));

    // "padrao": the spooler's default printer, the cups-pdf queue here.
    const Resultado r = kolvaRelatorio(dia("r10") + QStringList{u"--impressora"_s, u"padrao"_s, u"--conexao"_s, conexao});
    QVERIFY2(r.saida == 0, qPrintable(r.err));
    const QString trabalho = r.out.trimmed();
    QVERIFY2(trabalho.startsWith(test::cups().fila + u'-'), qPrintable(trabalho));
    comparaComRelatorio(test::pdfDoTrabalho(trabalho.section(u'-', -1).toInt()), test::textoDasPaginas(arquivo));

    // The archive of the same run, printed later without a database.
    const Resultado doArquivo = kolvaRelatorio({u"abrir"_s, guardado, u"--impressora"_s, u"padrao"_s});
    QVERIFY2(doArquivo.saida == 0, qPrintable(doArquivo.err));
    const QString outro = doArquivo.out.trimmed();
    QVERIFY2(outro.startsWith(test::cups().fila + u'-'), qPrintable(outro));
    comparaComRelatorio(test::pdfDoTrabalho(outro.section(u'-', -1).toInt()), test::textoDasPaginas(arquivo));
}


// Picks the refusing queue in the print dialog, accepts it and reads the error box.
static QString recusaNoDialogo(QWidget *janelaModal, bool *dialogoVisto)
{
    if (auto *d = qobject_cast<QPrintDialog *>(janelaModal)) {
        auto *impressoras = test::controle<QComboBox>(*d, "printers");
        impressoras->setCurrentIndex(impressoras->findText(test::cups().filaRecusa));
        *dialogoVisto = true;
        d->accept();
    } else if (auto *caixa = qobject_cast<QMessageBox *>(janelaModal)) {
        const QString texto = caixa->objectName() == u"ErrorBox"_s ? caixa->text() : u"?"_s + caixa->text();
        caixa->accept();
        return texto;
    }
    return {};
}

void tst_Impressao::recusaNaJanela()
{
    KOLVA_REQUIRE_CUPS();
    test::SessaoTeste sessao(u"sqlite"_s, 1);
    reports::r10::TF_RMapaRegistroPHV6 janela;
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    aplica(janela, parametrosR10());
    const int antes = int(test::trabalhos(test::cups().filaRecusa).size());
    bool dialogo = false;
    QString erro;
    test::Modal vigia([&](QWidget *w) {
        erro = recusaNoDialogo(w, &dialogo);
        return !erro.isEmpty();
    }, 60000);
    QTest::mouseClick(janela.B_Imprime, Qt::LeftButton);
    QVERIFY(dialogo);
    // The standard error box, in Portuguese, with the spooler's own reason.
    QCOMPARE(erro, u"A impressora \"%1\" não está aceitando trabalhos: nada foi impresso (fila fechada para o teste)."_s
                       .arg(test::cups().filaRecusa));
    QCOMPARE(int(test::trabalhos(test::cups().filaRecusa).size()), antes);
    QVERIFY(!janela.botaoClicado());
}

void tst_Impressao::recusaNaPrevia()
{
    KOLVA_REQUIRE_CUPS();
    test::SessaoTeste sessao(u"sqlite"_s, 1);
    reports::r10::CorridaR10 corrida(*kolva::session::Global_Library);
    corrida.prepara(parametrosR10());
    forms::TCF_Preview7 previa;
    bool imprimiu = false, dialogo = false;
    QString erro;
    test::Modal vigia([&](QWidget *w) {
        if (w == &previa) {
            if (!imprimiu && previa.executed() && !previa.ppViewer1->isProducing()) {
                imprimiu = true;
                // From the event loop: the watcher's own timer does not run again while the
                // command's dialogs are open.
                QTimer::singleShot(0, previa.B_Imprime, [&previa] { previa.B_Imprime->click(); });
            } else if (!erro.isEmpty()) {
                previa.close();
                return true;
            }
            return false;
        }
        const QString texto = recusaNoDialogo(w, &dialogo);
        if (!texto.isEmpty())
            erro = texto;
        return false;
    }, 60000);
    previa.Execute(&corrida.ppRelatorio());
    QVERIFY(dialogo);
    QCOMPARE(erro, u"A impressora \"%1\" não está aceitando trabalhos: nada foi impresso (fila fechada para o teste)."_s
                       .arg(test::cups().filaRecusa));
}

void tst_Impressao::filaInexistente()
{
    KOLVA_REQUIRE_CUPS();
    const int antes = int(test::trabalhos(test::cups().fila).size());
    const Resultado r = kolvaRelatorio(dia("r08") + QStringList{u"--impressora"_s, u"nao-existe"_s, u"--conexao"_s,
                                                                arquivoConexao(m_pasta.path())});
    QCOMPARE(r.saida, 4);
    QVERIFY2(r.err.contains(u"A impressora \"nao-existe\" não existe no serviço de impressão (CUPS)"_s), qPrintable(r.err));
    QCOMPARE(r.out, QString());
    QCOMPARE(int(test::trabalhos(test::cups().fila).size()), antes);
}

void tst_Impressao::filaQueRecusa()
{
    KOLVA_REQUIRE_CUPS();
    const QString fila = test::cups().filaRecusa;
    QVERIFY(!fila.isEmpty());
    const Resultado r = kolvaRelatorio(dia("r10") + QStringList{u"--impressora"_s, fila, u"--conexao"_s,
                                                                arquivoConexao(m_pasta.path())});
    QCOMPARE(r.saida, 4);
    QVERIFY2(r.err.contains(u"A impressora \"%1\" não está aceitando trabalhos"_s.arg(fila)), qPrintable(r.err));
    QVERIFY2(r.err.contains(u"fila fechada para o teste"_s), qPrintable(r.err)); // the spooler's reason
    QCOMPARE(test::trabalhos(fila).size(), 0);
}

void tst_Impressao::spoolerParado()
{
    // A spooler that stopped leaves its socket behind, and nothing answers there.
    const QString soquete = m_pasta.filePath(u"parado.sock"_s);
    {
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(s >= 0);
        sockaddr_un endereco {};
        endereco.sun_family = AF_UNIX;
        const QByteArray caminho = QFile::encodeName(soquete);
        QVERIFY(size_t(caminho.size()) < sizeof(endereco.sun_path));
        memcpy(endereco.sun_path, caminho.constData(), size_t(caminho.size()));
        QCOMPARE(::bind(s, reinterpret_cast<sockaddr *>(&endereco), sizeof(endereco)), 0);
        ::close(s);
    }
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(u"CUPS_SERVER"_s, soquete);
    for (const QString &impressora : {u"kolva-pdf"_s, u"padrao"_s}) {
        const Resultado r = kolvaRelatorio(dia("r08") + QStringList{u"--impressora"_s, impressora, u"--conexao"_s,
                                                                    arquivoConexao(m_pasta.path())},
                                           ambiente);
        QCOMPARE(r.saida, 4);
        QVERIFY2(r.err.contains(u"O serviço de impressão (CUPS) não responde em %1: nada foi impresso ("_s.arg(soquete)),
                 qPrintable(r.err));
        QCOMPARE(r.out, QString());
    }
}

void tst_Impressao::semImpressora()
{
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        QSKIP("Há impressoras instaladas: este caso roda em tst_impressao_sem_impressora");
    test::SessaoTeste sessao(u"sqlite"_s, 1);
    reports::r08::TF_RMapeamentoCamaraResfriamentoV6 janela;
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    aplica(janela, parametrosR08());
    // The documents folder of the test's home, which does not exist yet.
    const QString oferecido =
        QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(u"Report.pdf"_s);
    QFile::remove(oferecido);

    Dialogo visto;
    test::Modal vigia(std::function<bool(QPrintDialog *)>([&](QPrintDialog *d) {
        visto = olha(d);
        d->grab().save(QDir(pastaCapturas()).filePath(u"dialogo-sem-impressora.png"_s));
        d->accept();
        return true;
    }), 30000);
    QTest::mouseClick(janela.B_Imprime, Qt::LeftButton);
    QVERIFY(vigia.executou());
    // The dialog opens on the file output, says why, and offers Report.pdf in the documents.
    QCOMPARE(visto.formato, QPrinter::PdfFormat);
    QCOMPARE(visto.arquivoOferecido, oferecido);
    QCOMPARE(visto.aviso, report::noPrinterNote());
    reports::r08::CorridaR08 referencia(*kolva::session::Global_Library);
    const QStringList esperado = textoDe(*referencia.produz(parametrosR08()), m_pasta.path());
    QCOMPARE(test::textoDasPaginas(oferecido), esperado);
    QFile::remove(oferecido);
}

QTEST_MAIN(tst_Impressao)
#include "tst_impressao.moc"
