// Report R08 end to end: the window and its commands, the pages the handlers make (chamber
// headers on continuation pages, lots kept together and listed eight a line, the summary, the
// stacked legends, the switched parts, colours, logo, issue date) and the headless PDF.

#include "r08planta.h"

#include <itensdelimitados.h>
#include <mapeamentocamara.h>

#include <clientdataset.h>
#include <forms/dateedit.h>
#include <forms/launch.h>
#include <forms/preview7.h>
#include <lookup/filtrorelatorio.h>
#include <report/pdfwriter.h>
#include <report/report.h>
#include <forms/viewer.h>
#include <routines.h>

#include <kolva/kolva.h>
#include <impressao.h>
#include <janelas.h>
#include <conferepaginas.h>
#include <testdb.h>

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <map>

using namespace kolva;
using namespace kolva::r08teste;
using namespace kolva::reports::r08;
using namespace Qt::StringLiterals;

namespace {

const QString planta = u"kolva_r08_relatorio"_s;
const QDate dataAmostra(2026, 11, 10);

QString pastaCapturas()
{
    // Beside the build's bin folder, so the pages can be looked at after a run.
    const QString p = QCoreApplication::applicationDirPath() + u"/../capturas/r08"_s;
    QDir().mkpath(p);
    return p;
}

ParametrosR08 parametros(int linha, QDate data, const QStringList &lotes = {}, const QStringList &camaras = {})
{
    ParametrosR08 p;
    p.linha = linha;
    p.data = data;
    p.lotes = lotes;
    p.camaras = camaras;
    return p;
}

// The pages of a run, null when there is nothing to report.
std::shared_ptr<report::Document> paginas(CorridaR08 &corrida, const ParametrosR08 &p)
{
    try {
        auto doc = corrida.produz(p);
        test::conferePaginas(*doc, corrida.ppRel().definition());
        return doc;
    } catch (const Erro &erro) {
        if (erro.tipo() != Erro::Tipo::NadaARelatar || QString::fromUtf8(erro.what()) != CorridaR08::semMapeamento())
            throw;
    }
    return nullptr;
}

struct Execucao
{
    std::unique_ptr<CorridaR08> corrida;
    std::shared_ptr<report::Document> doc;
};

Execucao executa(const ParametrosR08 &p)
{
    Execucao e;
    e.corrida = std::make_unique<CorridaR08>(*kolva::session::Global_Library);
    e.doc = paginas(*e.corrida, p);
    return e;
}

// The headless command's work: the run's pages in a PDF file; false, writing nothing, when
// there is nothing to report.
bool gerarPdf(const ParametrosR08 &p, const QString &arquivo)
{
    CorridaR08 corrida(*kolva::session::Global_Library);
    const std::shared_ptr<report::Document> doc = paginas(corrida, p);
    if (doc)
        reports::gravaPdf(*doc, arquivo);
    return bool(doc);
}

// Sets the window's panel as a user would, after what showing the window does.
void aplica(TF_RMapeamentoCamaraResfriamentoV6 &janela, const ParametrosR08 &p)
{
    janela.FiltroRelatorio->FormShow();
    lookup::ValoresFiltro v;
    v.linha = p.linha;
    v.data = p.data;
    v.habilitacoes = p.habilitacoes;
    v.lotes = p.lotes;
    v.camaras = p.camaras;
    v.exibirConformePara = p.conformePara;
    v.exibirAssinatura = p.assinaturas;
    janela.FiltroRelatorio->setValores(v);
}

using test::controle;

bool perto(double a, double b)
{
    return std::abs(a - b) < 0.01;
}

QByteArray logotipoBmp()
{
    QImage imagem(60, 20, QImage::Format_RGB32);
    imagem.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    imagem.save(&buffer, "BMP");
    return bytes;
}

void gravaLogotipo(const QVariant &logotipo)
{
    QSqlDatabase db = administrador(u"sqlite"_s, planta);
    QSqlQuery q(db);
    q.prepare(u"UPDATE kolva_fis.empresa SET logotipo = ? WHERE codigo_empresa = 7"_s);
    q.addBindValue(logotipo);
    if (!q.exec())
        QFAIL(qPrintable(q.lastError().text()));
}

} // namespace

class tst_R08Relatorio : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();

    void itensDelimitados_data();
    void itensDelimitados();

    void continuacaoSemRepetirNemPular();
    void lotesJuntosEEmLinhasDeOito();
    void resumoComTitulosUmaVez();
    void legendasEmpilhadas_data();
    void legendasEmpilhadas();
    void legendaQueNaoCabeVaiInteira();
    void resumoVazio_data();
    void resumoVazio();
    void partesComutadas_data();
    void partesComutadas();
    void graxariaEmVermelho();
    void dataDeEmissao_data();
    void dataDeEmissao();
    void logotipoUmaVezPorJanela();

    void janelaDeParametros();
    void visualiza();
    void nenhumMapeamento();
    void camaraQueNaoEhNumero();
    void imprime();
    void exportacao();
    void pdfSemJanela();
};

void tst_R08Relatorio::cleanup()
{
    // No window of a test may outlive it.
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY2(!w->isVisible() || w->inherits("QMenu"), qPrintable(w->objectName()));
}

void tst_R08Relatorio::itensDelimitados_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QStringList>("itens");
    QTest::newRow("vírgulas") << u"12,15"_s << QStringList{u"12"_s, u"15"_s};
    QTest::newRow("vírgula e espaço") << u"12, 15"_s << QStringList{u"12"_s, u"15"_s};
    QTest::newRow("espaço") << u"12 15"_s << QStringList{u"12"_s, u"15"_s};
    QTest::newRow("brancos nas pontas e tabulação") << u"  12\t,\n15  "_s << QStringList{u"12"_s, u"15"_s};
    QTest::newRow("vírgulas seguidas") << u"12,,15"_s << QStringList{u"12"_s, QString(), u"15"_s};
    QTest::newRow("vírgulas com brancos entre") << u"12, ,15"_s << QStringList{u"12"_s, QString(), u"15"_s};
    QTest::newRow("vírgula no fim") << u"12,"_s << QStringList{u"12"_s, QString()};
    QTest::newRow("vírgula e brancos no fim") << u"12, "_s << QStringList{u"12"_s};
    QTest::newRow("vírgula no começo") << u",12"_s << QStringList{QString(), u"12"_s};
    QTest::newRow("só brancos") << u"   "_s << QStringList();
    QTest::newRow("vazio") << QString() << QStringList();
    QTest::newRow("palavras") << u"GRAX - CONTAMINAÇÃO"_s << QStringList{u"GRAX"_s, u"-"_s, u"CONTAMINAÇÃO"_s};
    QTest::newRow("aspas") << u"\"UE, CHN\",MI"_s << QStringList{u"UE, CHN"_s, u"MI"_s};
    QTest::newRow("aspas dobradas") << u"\"a\"\"b\" c"_s << QStringList{u"a\"b"_s, u"c"_s};
    QTest::newRow("aspas sem fim") << u"12,\"ab, c"_s << QStringList{u"12"_s, u"ab, c"_s};
    QTest::newRow("aspas seguidas de texto") << u"\"ab\"cd"_s << QStringList{u"ab"_s, u"cd"_s};
}

void tst_R08Relatorio::itensDelimitados()
{
    QFETCH(QString, texto);
    QFETCH(QStringList, itens);
    QCOMPARE(reports::itensDelimitados(texto), itens);
}

void tst_R08Relatorio::continuacaoSemRepetirNemPular()
{
    Sessao sessao(u"sqlite"_s, planta, 7);
    const Execucao e = executa(parametros(71, dataCasos(), {}, {u"7005"_s}));
    QVERIFY(e.doc);
    const report::Document &doc = *e.doc;
    QVERIFY(report::writePdf(doc, pastaCapturas() + u"/r08-camara-lotes.pdf"_s));

    // The chamber runs over several pages, each headed by the chamber and the listing's
    // headings; the summary takes the last page.
    const int paginas = doc.pageCount() - 1;
    QVERIFY(paginas >= 3);
    for (int p = 0; p < paginas; ++p) {
        QCOMPARE(textosDe(doc, u"ppDBText5"_s, p), QStringList(u"5 - Câmara Lotes"_s));
        QCOMPARE(textosDe(doc, u"ppDBText8"_s, p), QStringList(u"194"_s));
        QCOMPARE(textosDe(doc, u"ppLabel18"_s, p).size(), textosDe(doc, u"ppDBText10"_s, p).isEmpty() ? 0 : 2);
    }
    QVERIFY(textosDe(doc, u"ppDBText5"_s, paginas).isEmpty());

    // Every half carcass exactly once, in the listing's order.
    const session::ClientDataSet &lista = e.corrida->cds_classificado();
    QStringList esperado;
    for (int r = 0; r < lista.recordCount(); ++r)
        esperado << u"%1/%2/%3"_s.arg(lista.value(r, lista.fieldIndex(u"SEQ_LOTE"_s)).toString(),
                                      lista.value(r, lista.fieldIndex(u"SEQUENCIA_ABATE"_s)).toString(),
                                      lista.value(r, lista.fieldIndex(u"BANDA"_s)).toString());
    QCOMPARE(esperado.size(), 194);
    const QStringList lotes = textosDe(doc, u"ppDBText10"_s);
    const QStringList sequencias = textosDe(doc, u"ppDBText11"_s);
    const QStringList bandas = textosDe(doc, u"ppDBText12"_s);
    QStringList impresso;
    for (int i = 0; i < lotes.size(); ++i)
        impresso << u"%1/%2/%3"_s.arg(lotes.at(i), sequencias.at(i), bandas.at(i));
    QCOMPARE(impresso, esperado);

    // Generating again (printing from the preview) gives the same pages.
    const std::shared_ptr<report::Document> outra = e.corrida->ppRel().produce();
    QCOMPARE(outra->pageCount(), doc.pageCount());
    QCOMPARE(textosDe(*outra, u"ppDBText11"_s), sequencias);
}

void tst_R08Relatorio::lotesJuntosEEmLinhasDeOito()
{
    Sessao sessao(u"sqlite"_s, planta, 7);
    const Execucao e = executa(parametros(71, dataCasos(), {}, {u"7005"_s}));
    QVERIFY(e.doc);
    const report::Document &doc = *e.doc;

    // Lots 0 and 20-28 in lines of eight; lot 0 blank.
    const auto numeros = itensDe(doc, u"ppDBText9"_s);
    QStringList naPrimeira;
    for (const Item &i : numeros)
        if (i.pagina == 0)
            naPrimeira << i.texto;
    QCOMPARE(naPrimeira, (QStringList{u"20"_s, u"21"_s, u"22"_s, u"23"_s, u"24"_s, u"25"_s, u"26"_s, u"27"_s, u"28"_s}));
    const double esquerda = 6.35 + 146.3;
    const double colunas[] = {3.81, 8.84, 13.87, 18.91, 23.94, 28.97, 34.00, 39.03};
    for (int i = 0; i < 7; ++i) {
        QVERIFY(perto(numeros[size_t(i)].item->x, esquerda + colunas[i + 1] + 0.8));
        QVERIFY(perto(numeros[size_t(i)].item->y, numeros[0].item->y));
    }
    QVERIFY(perto(numeros[7].item->x, esquerda + colunas[0] + 0.8));
    QVERIFY(perto(numeros[7].item->y, numeros[0].item->y + 4));
    QVERIFY(perto(numeros[8].item->x, esquerda + colunas[1] + 0.8));
    // The header grows by the second line of lots; the listing starts below it.
    const auto moldura = itensDe(doc, u"ppShape14"_s);
    QVERIFY(perto(moldura[0].item->h, 17.5 + 4));
    QVERIFY(perto(itensDe(doc, u"ppDBText11"_s)[0].item->y, moldura[0].item->y + 21.5 + 8.2));

    // Every lot fits a column: each prints whole in one column, closed by its total line.
    std::map<QString, QSet<QPair<int, int>>> lugares;
    std::map<QString, int> linhas;
    for (const Item &i : itensDe(doc, u"ppDBText10"_s)) {
        lugares[i.texto].insert({i.pagina, int(i.item->x)});
        ++linhas[i.texto];
    }
    QCOMPARE(int(lugares.size()), 10);
    QStringList totais;
    for (const auto &[lote, onde] : lugares) {
        QVERIFY2(onde.size() == 1, qPrintable(lote));
        totais << QString::number(linhas[lote]);
    }
    QStringList impressos = textosDe(doc, u"ppDBCalc1"_s);
    impressos.sort();
    totais.sort();
    QCOMPARE(impressos, totais);
}

void tst_R08Relatorio::resumoComTitulosUmaVez()
{
    // On the sample plant the summary of line 1 runs over two pages.
    Sessao sessao(u"sqlite"_s, 1);
    ParametrosR08 p = parametros(1, dataAmostra);
    p.assinaturas = true;
    const Execucao e = executa(p);
    QVERIFY(e.doc);
    const report::Document &doc = *e.doc;
    const auto linhas = itensDe(doc, u"ppDBText16"_s);
    QCOMPARE(int(linhas.size()), e.corrida->cds_Resumo().recordCount());
    const int primeira = linhas.front().pagina;
    QVERIFY(linhas.back().pagina > primeira);
    // The summary starts a page of its own, its headings print once, above the first row.
    QVERIFY(textosDe(doc, u"ppDBText5"_s, primeira).isEmpty());
    const auto titulos = itensDe(doc, u"ppLabel26"_s);
    QCOMPARE(int(titulos.size()), 1);
    QCOMPARE(titulos[0].pagina, primeira);
    QVERIFY(titulos[0].item->y < linhas.front().item->y);
    // The rules between the cells take each row's height.
    const auto regras = itensDe(doc, u"ppLine7"_s);
    QCOMPARE(regras.size(), linhas.size());
    QVERIFY(perto(regras[0].item->h, linhas[1].item->y - linhas[0].item->y));
    // The totals add every row up.
    int total = 0;
    const session::ClientDataSet &resumo = e.corrida->cds_Resumo();
    for (int r = 0; r < resumo.recordCount(); ++r)
        total += resumo.value(r, resumo.fieldIndex(u"TOTAL_CAMARA"_s)).toInt();
    QCOMPARE(textosDe(doc, u"ppDBCalc2"_s), QStringList(QString::number(total)));
}

void tst_R08Relatorio::legendasEmpilhadas_data()
{
    QTest::addColumn<QStringList>("lotes");
    QTest::addColumn<bool>("conformePara");
    // Lot 1: short legends; lots 2 and 8 add rows to each of them.
    QTest::newRow("curtas") << QStringList{u"1"_s} << true;
    QTest::newRow("maiores") << QStringList{u"2"_s, u"8"_s} << true;
    QTest::newRow("sem conforme para") << QStringList{u"2"_s, u"8"_s} << false;
}

void tst_R08Relatorio::legendasEmpilhadas()
{
    QFETCH(QStringList, lotes);
    QFETCH(bool, conformePara);
    Sessao sessao(u"sqlite"_s, planta, 7);
    ParametrosR08 p = parametros(71, dataCasos(), lotes);
    p.conformePara = conformePara;
    p.assinaturas = true;
    const Execucao e = executa(p);
    QVERIFY(e.doc);
    const report::Document &doc = *e.doc;
    const int n6 = e.corrida->cds_Legenda().recordCount();
    const int n3 = e.corrida->cds_ConformePara().recordCount();
    const int n2 = e.corrida->cds_LegendaAnomalias().recordCount();
    QCOMPARE(int(textosDe(doc, u"ppDBText21"_s).size()), n6);
    QCOMPARE(int(textosDe(doc, u"ppDBText22"_s).size()), conformePara ? n3 : 0);
    QCOMPARE(int(textosDe(doc, u"ppDBText23"_s).size()), n2);
    QCOMPARE(n6 + n3 + n2, lotes.size() == 1 ? 4 : 7);

    // Each legend starts below the one before it, as long as that one has grown, keeping the
    // designed gap (2.7 and 2.1); a hidden one gives up its room.
    const double habilitacoes = itensDe(doc, u"ppLabel34"_s).at(0).item->y - 1.8;
    const double fimHabilitacoes = habilitacoes + 6.3 + 4 * n6 + 0.5;
    double anomalias = itensDe(doc, u"ppLabel36"_s).at(0).item->y - 1.8;
    if (conformePara) {
        const double conforme = itensDe(doc, u"ppLabel35"_s).at(0).item->y - 3.9;
        QVERIFY(perto(conforme, fimHabilitacoes + 2.7));
        QVERIFY(perto(anomalias, conforme + 8.7 + 4 * n3 + 0.5 + 2.1));
    } else {
        QVERIFY(itensDe(doc, u"ppLabel35"_s).empty());
        QVERIFY(perto(anomalias, fimHabilitacoes + 2.7 + 2.1));
    }
    // The signature block stays below the last legend.
    const double fimAnomalias = anomalias + 6.3 + 4 * n2 + 0.5;
    QVERIFY(perto(itensDe(doc, u"ppLabel37"_s).at(0).item->y, fimAnomalias + 8.0 + 13.2));
}

void tst_R08Relatorio::legendaQueNaoCabeVaiInteira()
{
    // Lot 9's conforme-para legend has some twenty rows: it does not fit under the first
    // legend and moves whole to the next page; the anomalies legend follows it there.
    Sessao sessao(u"sqlite"_s, planta, 7);
    const Execucao e = executa(parametros(71, dataCasos(), {u"8"_s, u"9"_s}));
    QVERIFY(e.doc);
    const report::Document &doc = *e.doc;
    QVERIFY(report::writePdf(doc, pastaCapturas() + u"/r08-legendas.pdf"_s));
    const int primeira = itensDe(doc, u"ppLabel34"_s).at(0).pagina;
    const auto titulo = itensDe(doc, u"ppLabel35"_s);
    QCOMPARE(titulo.at(0).pagina, primeira + 1);
    QVERIFY(perto(titulo[0].item->y, 6.35 + 42.3 + 3.9));
    const auto linhas = itensDe(doc, u"ppDBText22"_s);
    QCOMPARE(int(linhas.size()), e.corrida->cds_ConformePara().recordCount());
    QVERIFY(linhas.size() > 15);
    for (const Item &l : linhas)
        QCOMPARE(l.pagina, primeira + 1);
    const auto anomalias = itensDe(doc, u"ppLabel36"_s);
    QVERIFY(anomalias.at(0).pagina > primeira);
    QVERIFY(anomalias[0].pagina > primeira + 1 || anomalias[0].item->y > linhas.back().item->y);
    // Without the signature block nothing follows the last legend: no blank page after it.
    QCOMPARE(itensDe(doc, u"ppDBText23"_s).back().pagina, doc.pageCount() - 1);
}

void tst_R08Relatorio::resumoVazio_data()
{
    QTest::addColumn<bool>("assinaturas");
    QTest::newRow("com assinaturas") << true;
    QTest::newRow("sem assinaturas") << false;
}

// Line 81's half carcasses without a typing: its chamber prints, the summary has no row. The
// summary still prints its headings, its totals at 0, its legends' titles and, when asked for,
// the signature block below them.
void tst_R08Relatorio::resumoVazio()
{
    QFETCH(bool, assinaturas);
    QSqlDatabase db = administrador(u"sqlite"_s, planta);
    QSqlQuery q(db);
    if (!q.exec(u"UPDATE kolva_pec.registro_abate SET id_tipificacao = NULL, id_tipificacao_b = NULL"
               u" WHERE codigo_empresa = 8"_s))
        QFAIL(qPrintable(q.lastError().text()));
    const auto restaura = qScopeGuard([&] {
        q.exec(u"UPDATE kolva_pec.registro_abate SET id_tipificacao = 1, id_tipificacao_b = 1"
               u" WHERE codigo_empresa = 8"_s);
    });
    Sessao sessao(u"sqlite"_s, planta, 8);
    ParametrosR08 p = parametros(81, dataCasos());
    p.assinaturas = assinaturas;
    const Execucao e = executa(p);
    QVERIFY(e.doc);
    const report::Document &doc = *e.doc;
    QCOMPARE(e.corrida->cds_Resumo().recordCount(), 0);
    const int ultima = doc.pageCount() - 1;
    QVERIFY(textosDe(doc, u"ppDBText16"_s).isEmpty());
    QCOMPARE(textosDe(doc, u"ppLabel26"_s, ultima), QStringList(u"Câmara"_s));
    QCOMPARE(textosDe(doc, u"ppLabel32"_s, ultima), QStringList(u"Total"_s));
    QCOMPARE(textosDe(doc, u"ppDBCalc2"_s, ultima), QStringList(u"0"_s));
    // The totals row right below the headings (8.5), the legends below it, each with its title.
    const double titulo = itensDe(doc, u"ppLabel26"_s).at(0).item->y - 2.6;
    QVERIFY(perto(itensDe(doc, u"ppLabel32"_s).at(0).item->y, titulo + 8.5 + 1.1));
    for (const QString &legenda : {u"ppLabel34"_s, u"ppLabel35"_s, u"ppLabel36"_s})
        QCOMPARE(textosDe(doc, legenda, ultima).size(), 1);
    const double anomalias = itensDe(doc, u"ppLabel36"_s).at(0).item->y - 1.8;
    const auto inspetor = itensDe(doc, u"ppLabel37"_s);
    const auto supervisor = itensDe(doc, u"ppLabel38"_s);
    const auto linhas = itensDe(doc, u"ppLine17"_s);
    QCOMPARE(int(inspetor.size()), assinaturas ? 1 : 0);
    QCOMPARE(int(supervisor.size()), assinaturas ? 1 : 0);
    QCOMPARE(int(linhas.size()) + int(itensDe(doc, u"ppLine18"_s).size()), assinaturas ? 2 : 0);
    if (assinaturas) {
        QCOMPARE(inspetor[0].texto, u"Inspetor da Rastreabilidade"_s);
        QCOMPARE(supervisor[0].texto, u"Supervisor da Rastreabilidade"_s);
        QCOMPARE(inspetor[0].pagina, ultima);
        // Below the empty anomaly legend, as below a full one; the rule just above its caption.
        const double fimAnomalias = anomalias + 6.3 + 0.5;
        QVERIFY(perto(inspetor[0].item->y, fimAnomalias + 8.0 + 13.2));
        QVERIFY(perto(supervisor[0].item->y, inspetor[0].item->y));
        QVERIFY(perto(linhas[0].item->y, inspetor[0].item->y - 1.6));
    }
}

void tst_R08Relatorio::partesComutadas_data()
{
    QTest::addColumn<bool>("conformePara");
    QTest::addColumn<bool>("assinaturas");
    QTest::newRow("padrão") << true << false;
    QTest::newRow("tudo") << true << true;
    QTest::newRow("nada") << false << false;
    QTest::newRow("só assinaturas") << false << true;
}

void tst_R08Relatorio::partesComutadas()
{
    QFETCH(bool, conformePara);
    QFETCH(bool, assinaturas);
    Sessao sessao(u"sqlite"_s, planta, 7);
    // Through the window's panel: its values as the window hands them to the run.
    TF_RMapeamentoCamaraResfriamentoV6 janela;
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    ParametrosR08 p = parametros(71, dataCasos(), {u"1"_s, u"2"_s}, {u"7001"_s});
    p.conformePara = conformePara;
    p.assinaturas = assinaturas;
    aplica(janela, p);
    const std::shared_ptr<report::Document> doc = janela.corrida().produz(janela.parametros());
    QVERIFY(doc);

    auto quantos = [&](const char *elemento) { return int(itensDe(*doc, QLatin1StringView(elemento)).size()); };
    // The listing keeps its "Conforme Para" column either way; its per-lot totals go with it.
    const int colunas = quantos("ppLabel18");
    QVERIFY(colunas > 0);
    QCOMPARE(quantos("ppLabel17"), colunas);
    QCOMPARE(quantos("ppLabel33"), conformePara ? colunas : 0);
    QCOMPARE(quantos("ppDBText4"), 6);
    QCOMPARE(quantos("ppLabel24"), conformePara ? 2 : 0);
    QCOMPARE(textosDe(*doc, u"ppDBCalc1"_s), (conformePara ? QStringList{u"2"_s, u"4"_s} : QStringList()));
    // The summary loses its column, its total box and its legend.
    QCOMPARE(quantos("ppLabel25"), conformePara ? 1 : 0);
    QCOMPARE(quantos("ppDbmStatus") > 0, conformePara);
    QCOMPARE(quantos("ppShape39"), conformePara ? 1 : 0);
    QCOMPARE(quantos("ppLabel35"), conformePara ? 1 : 0);
    QCOMPARE(quantos("ppLabel34"), 1);
    QCOMPARE(quantos("ppLabel36"), 1);
    QCOMPARE(quantos("ppLabel37"), assinaturas ? 1 : 0);
    QCOMPARE(quantos("ppLabel38"), assinaturas ? 1 : 0);
    // Switching back with the check boxes' own keys brings them back on the next run.
    for (auto *caixa : {controle<QCheckBox>(janela, "chkExibirConformePara"),
                        controle<QCheckBox>(janela, "chkExibirAssinatura")}) {
        if (!caixa->isChecked())
            QTest::keyClick(caixa, Qt::Key_Space);
        QVERIFY(caixa->isChecked());
    }
    const std::shared_ptr<report::Document> outro = janela.corrida().produz(janela.parametros());
    QCOMPARE(int(itensDe(*outro, u"ppLabel35"_s).size()), 1);
    QCOMPARE(int(itensDe(*outro, u"ppLabel37"_s).size()), 1);
    janela.close();
}

void tst_R08Relatorio::graxariaEmVermelho()
{
    Sessao sessao(u"sqlite"_s, planta, 7);
    const Execucao e = executa(parametros(71, dataCasos(), {u"8"_s, u"9"_s}));
    QVERIFY(e.doc);
    const report::Document &doc = *e.doc;
    const auto caixas = itensDe(doc, u"ppShape45"_s);
    const auto textos = itensDe(doc, u"ppDBText4"_s);
    const auto camaras = itensDe(doc, u"ppDBText5"_s);
    QCOMPARE(caixas.size(), textos.size());
    int vermelhas = 0;
    for (size_t i = 0; i < textos.size(); ++i) {
        // Only lot 8's side B, in chamber 2, is for rendering.
        const bool graxaria = textos[i].texto == u"GRAX - CONTAMINAÇÃO"_s;
        QCOMPARE(graxaria, textosDe(doc, u"ppDBText5"_s, textos[i].pagina).value(0) == u"2 - Câmara Dois"_s);
        const report::Style &caixa = doc.style(caixas[i].item->style);
        const report::Style &texto = doc.style(textos[i].item->style);
        QCOMPARE(caixa.brushColor, graxaria ? qRgb(255, 0, 0) : qRgb(255, 255, 255));
        QCOMPARE(texto.textColor, graxaria ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        vermelhas += graxaria;
    }
    QCOMPARE(vermelhas, 1);
    QCOMPARE(int(camaras.size()), 2);
}

void tst_R08Relatorio::dataDeEmissao_data()
{
    QTest::addColumn<int>("empresa");
    QTest::addColumn<int>("linha");
    QTest::addColumn<bool>("imprime");
    QTest::newRow("empresa que imprime") << 7 << 71 << true;
    QTest::newRow("empresa sem parâmetros") << 8 << 81 << false;
}

void tst_R08Relatorio::dataDeEmissao()
{
    QFETCH(int, empresa);
    QFETCH(int, linha);
    QFETCH(bool, imprime);
    Sessao sessao(u"sqlite"_s, planta, empresa);
    const Execucao e = executa(parametros(linha, dataCasos()));
    QVERIFY(e.doc);
    QVERIFY(e.doc->pageCount() > 1);
    // On every page or on none, with its label.
    QCOMPARE(int(itensDe(*e.doc, u"ppSystemVariable2"_s).size()), imprime ? e.doc->pageCount() : 0);
    QCOMPARE(int(itensDe(*e.doc, u"ppLabel40"_s).size()), imprime ? e.doc->pageCount() : 0);
    QCOMPARE(int(itensDe(*e.doc, u"ppSystemVariable4"_s).size()), e.doc->pageCount());
}

void tst_R08Relatorio::logotipoUmaVezPorJanela()
{
    Sessao sessao(u"sqlite"_s, planta, 7);
    const ParametrosR08 p = parametros(71, dataCasos(), {u"1"_s});
    // The window's run.
    TF_RMapeamentoCamaraResfriamentoV6 janela;
    aplica(janela, p);
    // No logo yet: the header prints without one, and the form does not try again.
    std::shared_ptr<report::Document> doc = janela.corrida().produz(janela.parametros());
    QVERIFY(itensDe(*doc, u"ppImage2"_s).empty());
    gravaLogotipo(logotipoBmp());
    doc = janela.corrida().produz(janela.parametros());
    QVERIFY(itensDe(*doc, u"ppImage2"_s).empty());

    // A window opened afterwards (its own run) loads it once, for every page and generation.
    const Execucao e = executa(p);
    const auto logos = itensDe(*e.doc, u"ppImage2"_s);
    QCOMPARE(int(logos.size()), e.doc->pageCount());
    QCOMPARE(e.doc->image(logos[0].item->data).size(), QSize(60, 20));
    QVERIFY(perto(logos[0].item->w, 40.7));
    gravaLogotipo(QVariant(QMetaType::fromType<QByteArray>()));
    doc = e.corrida->produz(p);
    QCOMPARE(int(itensDe(*doc, u"ppImage2"_s).size()), doc->pageCount());
}

void tst_R08Relatorio::janelaDeParametros()
{
    Sessao sessao(u"sqlite"_s, 1);
    TF_RMapeamentoCamaraResfriamentoV6 janela;
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    QCOMPARE(janela.windowTitle(), u"R08 - Mapeamento de Câmaras de Resfriamento"_s);
    QCOMPARE(janela.objectName(), u"F_RMapeamentoCamaraResfriamentoV6"_s);
    QCOMPARE(janela.size(), QSize(508, 435));
    // Showing the window picked the first line and today.
    QCOMPARE(controle<QComboBox>(janela, "DBLookupComboBoxLinha")->currentIndex(), 0);
    QCOMPARE(controle<forms::TDateEdit>(janela, "cxDateEditDataAbate")->date(), QDate::currentDate());
    QCOMPARE(controle<QCheckBox>(janela, "chkExibirConformePara")->text(), u"Exibir Conforme Para"_s);
    QCOMPARE(controle<QCheckBox>(janela, "chkExibirAssinatura")->text(), u"Exibir Assinaturas"_s);
    const ParametrosR08 inicial = janela.parametros();
    QVERIFY(inicial.conformePara);
    QVERIFY(!inicial.assinaturas);
    QCOMPARE(inicial.data, QDate::currentDate());
    QCOMPARE(janela.B_Visualiza->text(), u"&Visualiza"_s);
    QCOMPARE(janela.B_Imprime->text(), u"&Imprime"_s);
    lookup::ValoresFiltro v = janela.FiltroRelatorio->valores();
    v.data = dataAmostra;
    v.habilitacoes = {u"UE"_s, u"CHN"_s};
    v.camaras = {u"101"_s, u"102"_s};
    janela.FiltroRelatorio->setValores(v);
    QCOMPARE(janela.parametros().camaras, v.camaras);
    janela.grab().save(pastaCapturas() + u"/janela-r08.png"_s);
    janela.close();
}

void tst_R08Relatorio::visualiza()
{
    Sessao sessao(u"sqlite"_s, planta, 7);
    TF_RMapeamentoCamaraResfriamentoV6 janela;
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    aplica(janela, parametros(71, dataCasos(), {u"1"_s}));

    // The preview shows the produced report; closing it releases it.
    int paginas = 0;
    QPointer<forms::TCF_Preview7> previa;
    test::Modal vigia(std::function<bool(forms::TCF_Preview7 *)>([&](forms::TCF_Preview7 *p) {
        if (!p->executed() || p->ppViewer1->isProducing())
            return false;
        previa = p;
        paginas = p->ppViewer1->pageCount();
        p->B_SairClick();
        return true;
    }));
    QTest::mouseClick(janela.B_Visualiza, Qt::LeftButton);
    QVERIFY(vigia.executou());
    QCOMPARE(paginas, 2);
    QTRY_VERIFY(previa.isNull());
    QVERIFY(!janela.botaoClicado());
    // The run wrote the filter keys.
    QCOMPARE(numerosDaChave(4), QList<int>{1});
    QVERIFY(numerosDaChave(1).isEmpty());
    janela.close();
}

void tst_R08Relatorio::nenhumMapeamento()
{
    Sessao sessao(u"sqlite"_s, planta, 7);
    TF_RMapeamentoCamaraResfriamentoV6 janela;
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    aplica(janela, parametros(71, dataCasos().addDays(1), {}, {u"7001"_s}));

    QString texto;
    QMessageBox::Icon icone = QMessageBox::NoIcon;
    test::Modal vigia(std::function<bool(QMessageBox *)>([&](QMessageBox *caixa) {
        texto = caixa->text();
        icone = caixa->icon();
        caixa->accept();
        return true;
    }));
    QTest::mouseClick(janela.B_Visualiza, Qt::LeftButton);
    QVERIFY(vigia.executou());
    QCOMPARE(texto, u"Nenhum Mapeamento Encontrado Nesta Data! "_s);
    QCOMPARE(icone, QMessageBox::Information);
    QVERIFY(!forms::CF_Preview7 || !forms::CF_Preview7->isVisible());
    // The keys keep what the run wrote.
    QCOMPARE(numerosDaChave(1), QList<int>{7001});
    janela.close();
}

void tst_R08Relatorio::camaraQueNaoEhNumero()
{
    Sessao sessao(u"sqlite"_s, planta, 7);
    TF_RMapeamentoCamaraResfriamentoV6 janela;
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    ParametrosR08 p = parametros(71, dataCasos(), {u"2"_s}, {u"7001"_s, u"7002 "_s, u"7005"_s});
    p.habilitacoes = {u"UE"_s};
    aplica(janela, p);

    QString texto;
    test::Modal vigia(std::function<bool(QMessageBox *)>([&](QMessageBox *caixa) {
        texto = caixa->text();
        caixa->accept();
        return true;
    }));
    QTest::mouseClick(janela.B_Imprime, Qt::LeftButton);
    QVERIFY(vigia.executou());
    QCOMPARE(texto, u"'7002 ' is not a valid integer value"_s);
    // Keys 3 and 4, and the chambers before the faulty line, are written; the window is ready
    // for the next command.
    QCOMPARE(textosDaChave(3), QStringList{u"UE"_s});
    QCOMPARE(numerosDaChave(4), QList<int>{2});
    QCOMPARE(numerosDaChave(1), QList<int>{7001});
    QVERIFY(!janela.botaoClicado());
    janela.close();
}

void tst_R08Relatorio::imprime()
{
    Sessao sessao(u"sqlite"_s, planta, 7);
    QTemporaryDir pasta;
    TF_RMapeamentoCamaraResfriamentoV6 janela;
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    aplica(janela, parametros(71, dataCasos(), {u"1"_s}));
    const QString arquivo = pasta.filePath(u"Report.pdf"_s);
    janela.corrida().ppRel().setDefaultPrintFile(arquivo);

    // Straight to the printer, through the print dialog: it opens on the system's default
    // printer (on the file output only when there is no printer at all), and offers the report's
    // file for output to a file, which the user picks here.
    QString oferecido, naImpressora;
    QPrinter::OutputFormat formato = QPrinter::NativeFormat;
    test::Modal vigia(std::function<bool(QPrintDialog *)>([&](QPrintDialog *dialogo) {
        oferecido = test::arquivoOferecido(dialogo);
        naImpressora = dialogo->printer()->outputFileName();
        formato = dialogo->printer()->outputFormat();
        test::escolheArquivo(dialogo);
        dialogo->accept();
        return true;
    }));
    QTest::mouseClick(janela.B_Imprime, Qt::LeftButton);
    QVERIFY(vigia.executou());
    QCOMPARE(oferecido, arquivo);
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) {
        QCOMPARE(formato, QPrinter::NativeFormat);
        QCOMPARE(naImpressora, QString());
    }
    QFile pdf(arquivo);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QVERIFY(pdf.read(5) == "%PDF-");
    QVERIFY(!forms::CF_Preview7 || !forms::CF_Preview7->isVisible());
    janela.close();
}

void tst_R08Relatorio::exportacao()
{
    Sessao sessao(u"sqlite"_s, 1);
    QWidget dono;
    // Modeless: shown at once, closing only hides it.
    Ex_F_RMapeamentoCamaraResfriamentoV6(false, &dono);
    QPointer<TF_RMapeamentoCamaraResfriamentoV6> janela = F_RMapeamentoCamaraResfriamentoV6;
    QVERIFY(janela);
    QVERIFY(janela->isVisible());
    QCOMPARE(janela->parentWidget(), &dono);
    janela->B_SairClick(janela->B_Sair);
    QVERIFY(janela);
    QVERIFY(!janela->isVisible());

    // Modal: shown until closed, then destroyed.
    bool vista = false;
    test::Modal vigia(std::function<bool(TF_RMapeamentoCamaraResfriamentoV6 *)>([&](TF_RMapeamentoCamaraResfriamentoV6 *j) {
        vista = j != janela.data();
        j->close();
        return true;
    }));
    Ex_F_RMapeamentoCamaraResfriamentoV6(true, &dono);
    QVERIFY(vista);
    QVERIFY(!F_RMapeamentoCamaraResfriamentoV6);
    QVERIFY(janela);
}

void tst_R08Relatorio::pdfSemJanela()
{
    for (const QString &engine : test::engines()) {
        if (engine == u"postgresql"_s && !test::postgresAvailable())
            continue;
        Sessao sessao(engine, 1);
        // The sample plant's three lines, kept beside the build to be looked at.
        for (int linha : {1, 2, 3}) {
            const QString arquivo = pastaCapturas() + u"/r08-%1-linha%2.pdf"_s.arg(engine).arg(linha);
            QFile::remove(arquivo);
            ParametrosR08 p = parametros(linha, dataAmostra);
            p.assinaturas = true;
            QVERIFY(gerarPdf(p, arquivo));
            QFile pdf(arquivo);
            QVERIFY(pdf.open(QIODevice::ReadOnly));
            QVERIFY(pdf.read(5) == "%PDF-");
        }
        // Nothing to report: no file, no message box.
        const QString vazio = pastaCapturas() + u"/vazio.pdf"_s;
        QVERIFY(!gerarPdf(parametros(1, dataAmostra.addDays(-1)), vazio));
        QVERIFY(!QFile::exists(vazio));
        // A line the user may not see.
        QVERIFY_THROWS_EXCEPTION(kolva::Erro, gerarPdf(parametros(99, dataAmostra), vazio));
    }
}

QTEST_MAIN(tst_R08Relatorio)
#include "tst_r08relatorio.moc"
