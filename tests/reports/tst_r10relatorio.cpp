// Report R10 end to end: the run and its print-time handlers over a small purpose-built
// slaughter day (r10_fixture.sql) and over the sample day beside it, in a plant of the tests'
// own, read back from the page model; the window's commands, its failures, the launch and the
// headless PDF.

#include <itensdelimitados.h>
#include <r10queries.h>
#include <registroph.h>

#include <clientdataset.h>
#include <forms/dateedit.h>
#include <forms/launch.h>
#include <forms/preview7.h>
#include <globallibrary.h>
#include <kolva/kolva.h>
#include <lookup/filtrorelatorio.h>
#include <report/pagemodel.h>
#include <report/pipeline.h>
#include <report/report.h>
#include <forms/viewer.h>

#include <embedded.h>
#include <generator.h>
#include <impressao.h>
#include <janelas.h>
#include <plantateste.h>
#include <sessao.h>
#include <conferepaginas.h>
#include <testdb.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <functional>

using namespace kolva::reports::r10;
using namespace kolva::session;
using namespace Qt::StringLiterals;
using kolva::report::Document;
using kolva::report::PageItem;

namespace {

constexpr double linhaEnsaio = 900001;
const QDate dataEnsaio(2026, 11, 20);
const QDate dataAmostra(2026, 11, 10);

// Passed both when the plant is made and when the administrator connects. The two must agree, or a
// test would change another plant than the one its session reads.
const QString nomePlanta = u"kolva_r10_casos"_s;

// The sample plant with R10's small day beside it (r10_fixture.sql), in a plant of the tests'
// own on each engine: the tests may change it without disturbing what other test programs read.
QString servidorDaPlanta(const QString &engine)
{
    // The callback fills the plant: first the sample data, then the fixture script one statement
    // at a time. A statement that fails ends the whole program with its text and the database's
    // error, since the expected values below all assume a complete fixture.
    return kolva::embedded::teste::plantaPropria(engine, nomePlanta, [](QSqlDatabase &db) {
        kolva::embedded::generateSamplePlant(db);
        QSqlQuery consulta(db);
        const QString roteiro = kolva::embedded::teste::resourceText(u":/r10/r10_fixture.sql"_s);
        for (const QString &comando : kolva::embedded::teste::statements(roteiro))
            if (!consulta.exec(comando))
                qFatal("%s: %s", qPrintable(comando), qPrintable(consulta.lastError().text()));
    });
}

// A connection with full rights on the plant, for changing it in a test.
QSqlDatabase administrador(const QString &engine)
{
    // Called for its effect alone: the plant must exist before an administrator can connect to it.
    // The returned text is not needed here.
    servidorDaPlanta(engine);
    return kolva::embedded::teste::administradorDaPlanta(engine, nomePlanta);
}

// A session on the plant, logged in as the engine's application user with company 1; while it
// lives it is Global_Library.
struct Sessao : kolva::test::SessaoTeste
{
    // The connection text is an argument of the base constructor, so servidorDaPlanta has run, and
    // the plant exists, before the login starts.
    explicit Sessao(const QString &engine)
        : SessaoTeste(ParameterText(kolva::test::textoConexao(servidorDaPlanta(engine), engine, 1)))
    {
    }
};

// Parameters for the small day. The situation is 0 for "Conforme", 1 for "Não Conforme" and 2 for
// "Todas"; the last test passes 3 to get a refusal. The lists for habilitação, lot and chamber
// stay empty, which filters nothing and prints as "<Todas>".
ParametrosR10 ensaio(int situacao = 2)
{
    ParametrosR10 p;
    p.linha = linhaEnsaio;
    p.data = dataEnsaio;
    p.situacao = situacao;
    return p;
}

// A run of R10 with its parameters, produced as often as a window would produce it.
struct Execucao
{
    // Read afresh at each geraDocumento. The run beside it takes *Global_Library while it is being
    // constructed, so a Sessao must already be alive: cleanup() leaves that pointer null between
    // tests.
    ParametrosR10 parametros;
    CorridaR10 corrida{*kolva::session::Global_Library};

    // Produces a new document on each call and hands it to conferePaginas with the report's
    // definition, so the tests that go through here also run that shared check. Keep the returned
    // pointer while using what itensDe collects from it.
    std::shared_ptr<Document> geraDocumento()
    {
        auto doc = corrida.produz(parametros);
        kolva::test::conferePaginas(*doc, corrida.ppRelatorio().definition());
        return doc;
    }
    // Produces the pages again rather than reusing a document made earlier, so a test that calls
    // both methods runs the report twice.
    void geraPdf(const QString &arquivo) { kolva::reports::gravaPdf(*geraDocumento(), arquivo); }
    kolva::report::Report &ppRelatorio() { return corrida.ppRelatorio(); }
};

// produz has not been called when this returns, so a test can still alter the report first, as
// colunasDosLotes does with a pipeline.
std::unique_ptr<Execucao> execucao(const ParametrosR10 &parametros)
{
    auto e = std::make_unique<Execucao>();
    e->parametros = parametros;
    return e;
}

// The headless command's work: the run's pages in a PDF file.
void gerarPdf(const ParametrosR10 &parametros, const QString &arquivo)
{
    // The run is a temporary that lives until the file is written. Exceptions pass through to the
    // caller, which gerarPdfSemJanela relies on.
    execucao(parametros)->geraPdf(arquivo);
}

// Sets the window's panel as a user would, after what showing the window does.
void aplica(TF_RMapaRegistroPHV6 &janela, const ParametrosR10 &p)
{
    // FormShow has to come before setValores: the values of p then replace whatever the panel
    // holds after being shown, such as today's date.
    janela.FiltroRelatorio->FormShow();
    kolva::lookup::ValoresFiltro v;
    v.linha = p.linha;
    v.data = p.data;
    v.habilitacoes = p.habilitacoes;
    v.lotes = p.lotes;
    v.camaras = p.camaras;
    v.situacao = p.situacao;
    janela.FiltroRelatorio->setValores(v);
}

using kolva::test::controle;

// --- reading the page model -------------------------------------------------------------

struct Item {
    // The pointer leads into the Document the item was read from and is valid only while that
    // document lives. Pages count from 0.
    int page;
    const PageItem *item;
    QString text;
};

// Collects the items drawn by one named report element, in page order and, within a page, in the
// order the page stores them. Callers pair the lists of two elements by position on the strength
// of that order. The default -1 takes all pages; a page number past the end gives an empty list.
std::vector<Item> itensDe(const Document &doc, const QString &elemento, int pagina = -1)
{
    std::vector<Item> itens;
    for (int p = 0; p < doc.pageCount(); ++p) {
        if (pagina >= 0 && p != pagina)
            continue;
        for (const PageItem &item : doc.page(p).items)
            if (doc.sourceName(item.source) == elemento)
                itens.push_back({p, &item, doc.itemText(p, item)});
    }
    return itens;
}

// An empty result means that the element drew nothing. Elements with an empty value may draw no
// item at all, so a list from such an element is shorter than the number of rows and cannot be
// paired by position.
QStringList textos(const Document &doc, const QString &elemento, int pagina = -1)
{
    QStringList lista;
    for (const Item &i : itensDe(doc, elemento, pagina))
        lista << i.text;
    return lista;
}

// Per page with a chamber heading: the heading and its half carcasses as sequence and band
// ("2A").
QStringList paginas(const Document &doc)
{
    // A page without a ppDBText8 heading is skipped, so a blank run gives an empty list. A heading
    // without rows still gives an entry, "92 - Teste R10 A: ", with the blank after the colon. Two
    // headings on one page would be joined by '+' and fail the comparison.
    QStringList lista;
    for (int p = 0; p < doc.pageCount(); ++p) {
        if (textos(doc, u"ppDBText8"_s, p).isEmpty())
            continue;
        // Sequence and band are paired by position: "1" with "A" gives "1A". value(i) gives an
        // empty string if a band is missing, so the mismatch shows up in the comparison instead of
        // stopping the program.
        const QStringList seq = textos(doc, u"ppDBText14"_s, p);
        const QStringList banda = textos(doc, u"ppDBText18"_s, p);
        QStringList meias;
        for (int i = 0; i < seq.size(); ++i)
            meias << seq.at(i) + banda.value(i);
        lista << textos(doc, u"ppDBText8"_s, p).join(u'+') + u": "_s + meias.join(u' ');
    }
    return lista;
}

// The totals of a page as "status=quantity", sorted (the statement gives no order).
QStringList totais(const Document &doc, int pagina)
{
    // Sorting compares character codes, and a comma comes before '='. Chamber 91 therefore gives
    // "MI=2", "UE,CHN=2", "UE=1", and expected lists must be written in that order.
    const QStringList status = textos(doc, u"ppDBText1"_s, pagina);
    const QStringList quantidade = textos(doc, u"ppDBText4"_s, pagina);
    QStringList lista;
    for (int i = 0; i < status.size(); ++i)
        lista << status.at(i) + u'=' + quantidade.value(i);
    lista.sort();
    return lista;
}

// The rows stored in CLAUSULA_IN under one key number, as "text=number". They are read through the
// current session, so call this after a document has been produced and while that session lives.
// Repeated rows are kept, since their number is part of what is checked.
QStringList chave(int numero)
{
    // The query names no order, hence the sort below. Going through a double makes a whole number
    // print as "1" whether the driver returns an integer, a decimal or a text.
    QSqlQuery consulta = Global_Library->execute(
        u"SELECT CARACTER, NUMERO FROM KOLVA.CLAUSULA_IN WHERE CHAVE = :CHAVE"_s,
        {{u"CHAVE"_s, numero}});
    QStringList lista;
    while (consulta.next())
        lista << consulta.value(0).toString() + u'=' + QString::number(consulta.value(1).toDouble());
    lista.sort();
    return lista;
}

// --- modal windows ----------------------------------------------------------------------

int paginasPdf(const QString &arquivo)
{
    // Counts the pages with the external program pdfinfo. The result is -1 when it cannot be
    // started, takes more than 20 seconds or prints no "Pages:" line. mid(6) drops the six
    // characters of that label, and trimmed() the padding before the number.
    QProcess info;
    info.start(u"pdfinfo"_s, {arquivo});
    if (!info.waitForFinished(20000))
        return -1;
    for (const QString &linha : QString::fromUtf8(info.readAllStandardOutput()).split(u'\n'))
        if (linha.startsWith(u"Pages:"_s))
            return linha.mid(6).trimmed().toInt();
    return -1;
}

// The report files a run leaves for people to look at: capturas/r10 in the build tree.
QString pastaSaida()
{
    // Relative to the test program's own directory, not to the directory it was started from.
    // mkpath also succeeds when the folder is already there.
    const QString pasta = QCoreApplication::applicationDirPath() + u"/../capturas/r10"_s;
    QDir().mkpath(pasta);
    return QDir(pasta).absolutePath();
}

} // namespace

// Lets the structure travel in a data column, as filtros needs. The macro has to stand at global
// scope, so it comes after the unnamed namespace is closed.
Q_DECLARE_METATYPE(ParametrosR10)

class tst_R10Relatorio : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls initTestCase once before the first test, and cleanup after each test function
    // or data row, a failed one included. A slot ending in _data supplies the rows of the test
    // with the same name.
    void initTestCase();
    void cleanup();

    void itensDelimitados_data();
    void itensDelimitados();

    void situacao_data();
    void situacao();
    void filtros_data();
    void filtros();
    void contagensDaCamara_data();
    void contagensDaCamara();
    void resumoDesclassificacoes_data();
    void resumoDesclassificacoes();
    void legendaPelaMaturacao_data();
    void legendaPelaMaturacao();
    void partesVazias_data();
    void partesVazias();

    void plantaDeAmostra();
    void colunasDosLotes();
    void logotipoUmaVezPorJanela();
    void dataDeEmissao_data();
    void dataDeEmissao();

    void janelaDeParametros();
    void aberturaModal();
    void visualizaNaPrevia();
    void imprimeComDialogo();
    void loteInvalidoNaoImprime();
    void erroDoBancoNaProducao();
    void gerarPdfSemJanela();
};

void tst_R10Relatorio::initTestCase()
{
    // Made once, before any window needs them.
    servidorDaPlanta(u"sqlite"_s);
    if (kolva::test::postgresAvailable())
        servidorDaPlanta(u"postgresql"_s);
}

// The test's own Sessao has already been destroyed when this runs, so clearing the pointer keeps
// the next test from reaching a dead library. A window still visible fails the test that left it
// open, instead of disturbing the following one.
void tst_R10Relatorio::cleanup()
{
    Global_Library = nullptr;
    QStringList visiveis;
    for (QWidget *janela : QApplication::topLevelWidgets())
        if (janela->isVisible())
            visiveis << janela->objectName();
    // The check is on the list and not on its text, so a visible window without an object name
    // also fails, with a blank in the message.
    QVERIFY2(visiveis.isEmpty(), qPrintable(visiveis.join(u", "_s)));
}

// The rows fix the splitting rules. A comma separates together with the blanks around it, and a
// run of blanks separates by itself. Blanks at either end of the text add no item.
void tst_R10Relatorio::itensDelimitados_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QStringList>("itens");
    QTest::newRow("vazio") << QString() << QStringList();
    QTest::newRow("só brancos") << u"  \t "_s << QStringList();
    QTest::newRow("um código") << u"31"_s << QStringList{u"31"_s};
    QTest::newRow("vírgula") << u"31,32"_s << QStringList{u"31"_s, u"32"_s};
    QTest::newRow("vírgula e branco") << u"31, 32"_s << QStringList{u"31"_s, u"32"_s};
    QTest::newRow("brancos dos dois lados") << u"31 ,  32"_s << QStringList{u"31"_s, u"32"_s};
    QTest::newRow("só brancos separam") << u"31  32\t33"_s << QStringList{u"31"_s, u"32"_s, u"33"_s};
    QTest::newRow("brancos no início e no fim") << u"  31,32  "_s << QStringList{u"31"_s, u"32"_s};
    // Two commas enclose an empty item, which must not be dropped. QString() is null, but it
    // compares equal to an empty string, so the row accepts either.
    QTest::newRow("duas vírgulas") << u"31,,32"_s << QStringList{u"31"_s, QString(), u"32"_s};
    QTest::newRow("vírgula no início") << u",31"_s << QStringList{QString(), u"31"_s};
    QTest::newRow("vírgula no fim") << u"31,"_s << QStringList{u"31"_s, QString()};
    // One blank more than the row above changes the result: "31," ends in an empty item, "31, "
    // does not.
    QTest::newRow("vírgula e branco no fim") << u"31, "_s << QStringList{u"31"_s};
    // Between quotes, commas and blanks belong to the item. A doubled quote stands for one, and a
    // quote left open takes the rest of the text.
    QTest::newRow("entre aspas") << u"\"31, 32\",33"_s << QStringList{u"31, 32"_s, u"33"_s};
    QTest::newRow("aspas dobradas") << u"\"a\"\"b\""_s << QStringList{u"a\"b"_s};
    QTest::newRow("aspas sem fim") << u"\"31, 32"_s << QStringList{u"31, 32"_s};
    QTest::newRow("caractere de controle") << u"31\u000132"_s << QStringList{u"31"_s, u"32"_s};
}

void tst_R10Relatorio::itensDelimitados()
{
    QFETCH(QString, texto);
    QFETCH(QStringList, itens);
    QCOMPARE(kolva::reports::itensDelimitados(texto), itens);
}

void tst_R10Relatorio::situacao_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("situacao");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QStringList>("esperado");
    // One row for each engine and situation, with the engine in the row's name, so that a failure
    // tells which database gave the different answer.
    for (const QString &engine : kolva::test::engines()) {
        // R3 has no classification: only "Todas" lists it. R4 (no typing) leaves its openings
        // without rows; R5 goes to rendering.
        QTest::newRow(qPrintable(engine + u" todas"_s))
            << engine << 2 << u"Todas"_s
            << QStringList{u"91 - Teste R10 A: 1A 1B 2A 2B 3A"_s, u"92 - Teste R10 A: 3B"_s,
                           u"93 - Teste R10 B: 5A 5B"_s};
        QTest::newRow(qPrintable(engine + u" conforme"_s))
            << engine << 0 << u"Conforme"_s
            << QStringList{u"91 - Teste R10 A: 1A 1B"_s, u"92 - Teste R10 A: "_s,
                           u"93 - Teste R10 B: "_s};
        // Chamber 92 is absent here, whereas under "Conforme" it keeps a page with its heading and
        // no rows. The difference comes from the openings the run selects, before any half carcass
        // is listed.
        QTest::newRow(qPrintable(engine + u" não conforme"_s))
            << engine << 1 << u"Não Conforme"_s
            << QStringList{u"91 - Teste R10 A: 2A 2B"_s, u"93 - Teste R10 B: 5A 5B"_s};
    }
}

void tst_R10Relatorio::situacao()
{
    QFETCH(QString, engine);
    QFETCH(int, situacao);
    QFETCH(QString, texto);
    QFETCH(QStringList, esperado);
    KOLVA_REQUIRE_ENGINE(engine);
    Sessao sessao(engine);
    auto corrida = execucao(ensaio(situacao));
    const auto doc = corrida->geraDocumento();
    QCOMPARE(paginas(*doc), esperado);
    // Comparing whole lists demands exactly one ppDBText15 on each page: a missing or a repeated
    // text fails like a wrong one.
    for (int p = 0; p < doc->pageCount(); ++p)
        QCOMPARE(textos(*doc, u"ppDBText15"_s, p), QStringList{texto});
}

void tst_R10Relatorio::filtros_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<ParametrosR10>("parametros");
    QTest::addColumn<QStringList>("esperado");
    // The ppDBText22 texts of the whole document, one for each printed half carcass. For lot 1
    // these are 1A and 1B with UE, then 2A and 2B with CHN.
    QTest::addColumn<QStringList>("habilitacoes");
    for (const QString &engine : kolva::test::engines()) {
        // Each row stores a copy of p, so p can be changed afterwards for the next row. Assigning
        // ensaio() again clears the filters that the previous row had set.
        ParametrosR10 p = ensaio();
        p.lotes = {u"1"_s};
        // The other openings hold nothing of lot 1 and are left out.
        QTest::newRow(qPrintable(engine + u" lote 1"_s))
            << engine << p << QStringList{u"91 - Teste R10 A: 1A 1B 2A 2B"_s}
            << QStringList{u"UE"_s, u"UE"_s, u"CHN"_s, u"CHN"_s};
        // R1 has no pH destination: its lot's UE is its habilitação. R2's lot is UE too, but its
        // pH destination is CHN.
        p = ensaio();
        p.habilitacoes = {u"UE"_s};
        QTest::newRow(qPrintable(engine + u" habilitação do lote"_s))
            << engine << p << QStringList{u"91 - Teste R10 A: 1A 1B"_s}
            << QStringList{u"UE"_s, u"UE"_s};
        // Replaces the list set for the row before. No reset is needed, as habilitacoes is the
        // only filter in use at this point.
        p.habilitacoes = {u"CHN"_s};
        QTest::newRow(qPrintable(engine + u" habilitação do pH"_s))
            << engine << p
            << QStringList{u"91 - Teste R10 A: 2A 2B"_s, u"92 - Teste R10 A: "_s, u"93 - Teste R10 B: "_s}
            << QStringList{u"CHN"_s, u"CHN"_s};
        p = ensaio();
        // The filter takes the code 9103, while the heading of the same chamber prints 93.
        p.camaras = {u"9103"_s};
        QTest::newRow(qPrintable(engine + u" câmara"_s))
            << engine << p << QStringList{u"93 - Teste R10 B: 5A 5B"_s}
            << QStringList{u"MI"_s, u"MI"_s};
        p = ensaio();
        p.lotes = {u"7"_s};
        // No chamber opening: one blank page.
        QTest::newRow(qPrintable(engine + u" nenhuma abertura"_s))
            << engine << p << QStringList() << QStringList();
    }
}

void tst_R10Relatorio::filtros()
{
    QFETCH(QString, engine);
    QFETCH(ParametrosR10, parametros);
    QFETCH(QStringList, esperado);
    QFETCH(QStringList, habilitacoes);
    KOLVA_REQUIRE_ENGINE(engine);
    Sessao sessao(engine);
    auto corrida = execucao(parametros);
    const auto doc = corrida->geraDocumento();
    QCOMPARE(paginas(*doc), esperado);
    QCOMPARE(textos(*doc, u"ppDBText22"_s), habilitacoes);
    // A run without openings still has one page, but with no items at all, not even the header.
    // The header checks below would fail on it, hence the early return.
    if (esperado.isEmpty()) {
        QCOMPARE(doc->pageCount(), 1);
        QVERIFY(doc->page(0).items.empty());
        return;
    }
    // The header prints the lists as typed, or "<Todas>".
    auto lista = [](const QStringList &valores) {
        return valores.isEmpty() ? u"<Todas>"_s : valores.join(u", "_s);
    };
    QCOMPARE(textos(*doc, u"ppLblProcedencia"_s, 0), QStringList{lista(parametros.habilitacoes)});
    QCOMPARE(textos(*doc, u"ppLblLote"_s, 0), QStringList{lista(parametros.lotes)});
    QCOMPARE(textos(*doc, u"ppLblCamara"_s, 0), QStringList{lista(parametros.camaras)});
}

void tst_R10Relatorio::contagensDaCamara_data()
{
    QTest::addColumn<QString>("engine");
    for (const QString &engine : kolva::test::engines())
        QTest::newRow(qPrintable(engine)) << engine;
}

// Checks each chamber's header, lots, totals and rows against the fixture. ppDBText17 shows half
// carcasses divided by two: chamber 93 has 5A, 5B and one untyped, so 3 / 2 prints as 1,5.
void tst_R10Relatorio::contagensDaCamara()
{
    QFETCH(QString, engine);
    KOLVA_REQUIRE_ENGINE(engine);
    Sessao sessao(engine);
    auto corrida = execucao(ensaio());
    const auto doc = corrida->geraDocumento();
    // From here on the page number stands for the chamber: page 0 is 91, page 1 is 92 and page 2
    // is 93.
    QCOMPARE(doc->pageCount(), 3);
    // Chambers 91 and 92 share their description: 7 half carcasses between them.
    QCOMPARE(textos(*doc, u"ppDBText17"_s), (QStringList{u"3,5"_s, u"3,5"_s, u"1,5"_s}));
    // Elapsed time, not time of day: from 08:00 to 17:30 on page 0 is 09:30. The hours do not
    // start again at 24, as 26:15 shows.
    QCOMPARE(textos(*doc, u"ppDBText7"_s), (QStringList{u"09:30"_s, u"26:15"_s, u"24:00"_s}));
    // The header of chamber 93 shows its first opening (with maturation).
    QCOMPARE(textos(*doc, u"ppDBText5"_s), (QStringList{u"SEM MATURAÇÃO"_s, u"SEM MATURAÇÃO"_s, u"MATURAÇÃO"_s}));
    QCOMPARE(textos(*doc, u"ppDBText3"_s, 0), QStringList{u"20/11/2026 08:00:00"_s});
    QCOMPARE(textos(*doc, u"ppDBText2"_s, 0), QStringList{u"20/11/2026 17:30:00"_s});
    // R4 has no typing: missing from the items and totals of chamber 92, its lot still listed.
    QCOMPARE(textos(*doc, u"ppDBText16"_s, 0), (QStringList{u"1"_s, u"2"_s}));
    QCOMPARE(textos(*doc, u"ppDBText16"_s, 1), (QStringList{u"2"_s, u"3"_s}));
    QCOMPARE(textos(*doc, u"ppDBText16"_s, 2), QStringList{u"2"_s});
    QCOMPARE(totais(*doc, 0), (QStringList{u"MI=2"_s, u"UE,CHN=2"_s, u"UE=1"_s}));
    // The sum agrees with the three totals above it, 2 + 2 + 1, and with the five half carcasses
    // 1A to 3A that situacao_data expects on this page.
    QCOMPARE(textos(*doc, u"ppDBCalc1"_s, 0), QStringList{u"5"_s});
    QCOMPARE(totais(*doc, 1), QStringList{u"UE=1"_s});
    QCOMPARE(textos(*doc, u"ppDBCalc1"_s, 1), QStringList{u"1"_s});
    // Chamber 93's totals are those of its opening printed last, whose only half carcass is
    // untyped.
    QCOMPARE(totais(*doc, 2), QStringList());
    // The rendering carcass shows its typing's reason.
    QCOMPARE(textos(*doc, u"ppDBText24"_s, 2), (QStringList{u"Graxaria - ensaio"_s, u"Graxaria - ensaio"_s}));
    // Both halves of a carcass repeat its text. The last one stands alone because 3A is in this
    // chamber and 3B in chamber 92.
    QCOMPARE(textos(*doc, u"ppDBText23"_s, 0),
             (QStringList{u"105350099000001"_s, u"105350099000001"_s, u"BR-000002"_s, u"BR-000002"_s,
                          u"105350099000003"_s}));
    // In the order 1A, 1B, 2A, 2B, 3A, written with a decimal comma.
    QCOMPARE(textos(*doc, u"ppDBText25"_s, 0),
             (QStringList{u"5,62"_s, u"5,58"_s, u"6,12"_s, u"6,31"_s, u"5,71"_s}));
}

void tst_R10Relatorio::resumoDesclassificacoes_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("situacao");
    // Ten rows under "Todas", although eight half carcasses are printed: the untyped ones count
    // too. This agrees with contagensDaCamara, which has 7 for chambers 91 and 92 together and 3
    // for chamber 93.
    QTest::addColumn<QStringList>("chave5");
    QTest::addColumn<QStringList>("chave6");
    // One entry for each row of the reasons table, as "code|reason|count". Under "Todas" the three
    // "32=1" rows of key 6 become a count of 3 and the two "31=1" rows a count of 2. The total is
    // 5, since 99 has no row to add.
    QTest::addColumn<QStringList>("resumo");
    // An empty total means that the table must not print, and the test then expects neither a sum
    // nor a title.
    QTest::addColumn<QString>("total");
    for (const QString &engine : kolva::test::engines()) {
        // One key-5 row per half carcass of the whole run, one key-6 row per code per half
        // carcass; 99 names no reason and stays out of the table.
        QTest::newRow(qPrintable(engine + u" todas"_s))
            << engine << 2
            << QStringList{u"CHN=1"_s, u"CHN=1"_s, u"CHN=1"_s, u"CHN=1"_s, u"MI=1"_s, u"MI=1"_s,
                           u"MI=1"_s, u"MI=1"_s, u"UE=1"_s, u"UE=1"_s}
            << QStringList{u"31=1"_s, u"31=1"_s, u"32=1"_s, u"32=1"_s, u"32=1"_s, u"99=1"_s}
            << QStringList{u"31|pH acima do limite da habilitação|2"_s,
                           u"32|pH acima de 6,00 (carne DFD)|3"_s}
            << u"5"_s;
        // Nothing disqualified: the table is hidden, title included.
        QTest::newRow(qPrintable(engine + u" conforme"_s))
            << engine << 0 << QStringList{u"CHN=1"_s, u"CHN=1"_s, u"UE=1"_s, u"UE=1"_s}
            << QStringList() << QStringList() << QString();
    }
}

// Checks the disqualifications three ways: the rows the run leaves in CLAUSULA_IN, the table
// printed from them, and the colouring of the half carcasses concerned.
void tst_R10Relatorio::resumoDesclassificacoes()
{
    QFETCH(QString, engine);
    QFETCH(int, situacao);
    QFETCH(QStringList, chave5);
    QFETCH(QStringList, chave6);
    QFETCH(QStringList, resumo);
    QFETCH(QString, total);
    KOLVA_REQUIRE_ENGINE(engine);
    Sessao sessao(engine);
    auto corrida = execucao(ensaio(situacao));
    const auto doc = corrida->geraDocumento();
    // Production writes these rows and leaves them in place, so they can be read once the document
    // exists. Keep these calls after geraDocumento.
    QCOMPARE(chave(5), chave5);
    QCOMPARE(chave(6), chave6);
    // The total and the title are looked for on the last page only, because the reasons' table
    // closes the report. The codes are read from the whole document, so a row printed elsewhere
    // would show up as one too many.
    const int ultima = doc->pageCount() - 1;
    QStringList linhas;
    const QStringList codigos = textos(*doc, u"ppDBText27"_s);
    for (int i = 0; i < codigos.size(); ++i)
        linhas << codigos.at(i) + u'|' + textos(*doc, u"ppDBText28"_s).value(i) + u'|'
                      + textos(*doc, u"ppDBText29"_s).value(i);
    QCOMPARE(linhas, resumo);
    QCOMPARE(textos(*doc, u"ppDBCalc2"_s, ultima), total.isEmpty() ? QStringList() : QStringList{total});
    QCOMPARE(textos(*doc, u"ppLabel32"_s, ultima).size(), total.isEmpty() ? 0 : 1);

    // Each "Conforme Para" cell of a half carcass with a pH code is white on red. An empty
    // code list prints no text: the row's codes are found by the cell's position.
    const auto caixas = itensDe(*doc, u"ppShape18"_s);
    const auto celulas = itensDe(*doc, u"ppDBText24"_s);
    const auto codigosDaLinha = itensDe(*doc, u"ppDBText26"_s);
    // Boxes and cells are paired by position in the loop below. QCOMPARE leaves the test when the
    // sizes differ, so celulas[i] cannot run past the end.
    QCOMPARE(caixas.size(), celulas.size());
    QStringList anomalias;
    for (size_t i = 0; i < caixas.size(); ++i) {
        QString daCelula;
        // The heights are floating-point numbers, hence the tolerance of 0.01. The page must match
        // as well, since the same heights return on each page. This relies on one row per height,
        // which holds for the small day with its five rows at most on a page.
        for (const Item &c : codigosDaLinha)
            if (c.page == caixas[i].page && std::abs(c.item->y - celulas[i].item->y) < 0.01)
                daCelula = c.text;
        anomalias << daCelula;
        // A code list holding nothing but blanks counts as no code and leaves the cell white.
        const bool vermelha = !daCelula.trimmed().isEmpty();
        const auto &caixa = doc->style(caixas[i].item->style);
        const auto &texto = doc->style(celulas[i].item->style);
        // A white cell is painted white, not left transparent, so the brush must be present before
        // its colour says anything.
        QVERIFY(caixa.hasBrush);
        QCOMPARE(QColor(caixa.brushColor), vermelha ? QColor(Qt::red) : QColor(Qt::white));
        QCOMPARE(QColor(texto.textColor), vermelha ? QColor(Qt::white) : QColor(Qt::black));
    }
    // The first cells in print order: 1A and 1B have no code, 2A has "31", 2B "31,32" and 3A "99".
    // Code 99 still turns its cell red, although it has no row in the reasons table. Under
    // "Conforme" two half carcasses are printed, so mid(0, 5) returns just those two.
    const QStringList primeiras = situacao == 2
        ? QStringList{QString(), QString(), u"31"_s, u"31,32"_s, u"99"_s}
        : QStringList{QString(), QString()};
    QCOMPARE(anomalias.mid(0, 5), primeiras);
}

void tst_R10Relatorio::legendaPelaMaturacao_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("situacao");
    // One entry per page: the legend's title, a colon, then its ranges joined by "; ". The title
    // tells which limits apply, "pH Aceito" or "pH Aceito Maturacao".
    QTest::addColumn<QStringList>("legendas");
    for (const QString &engine : kolva::test::engines()) {
        // Chamber 93 ends with its second opening (no maturation) under "Todas", with its
        // first (maturation) under "Não Conforme".
        QTest::newRow(qPrintable(engine + u" todas"_s))
            << engine << 2
            << QStringList{u"pH Aceito: UE - União Europeia >= 5,40 E <= 5,80; CHN - China >= 5,40 E <= 5,90"_s,
                           u"pH Aceito: CHN - China >= 5,40 E <= 5,90"_s,
                           u"pH Aceito: CHN - China >= 5,40 E <= 5,90"_s};
        QTest::newRow(qPrintable(engine + u" não conforme"_s))
            << engine << 1
            << QStringList{u"pH Aceito: CHN - China >= 5,40 E <= 5,90"_s,
                           u"pH Aceito Maturacao: CHN - China <= 6,00"_s};
    }
}

void tst_R10Relatorio::legendaPelaMaturacao()
{
    QFETCH(QString, engine);
    QFETCH(int, situacao);
    QFETCH(QStringList, legendas);
    KOLVA_REQUIRE_ENGINE(engine);
    Sessao sessao(engine);
    auto corrida = execucao(ensaio(situacao));
    const auto doc = corrida->geraDocumento();
    QStringList lista;
    // Descriptions and ranges are paired by position within a page. Joining the titles with '+'
    // makes a second title on the same page visible as a difference.
    for (int p = 0; p < doc->pageCount(); ++p) {
        const QStringList descricoes = textos(*doc, u"ppDBText11"_s, p);
        const QStringList faixas = textos(*doc, u"ppDBText12"_s, p);
        QStringList linhas;
        for (int i = 0; i < descricoes.size(); ++i)
            linhas << descricoes.at(i) + u' ' + faixas.value(i);
        lista << textos(*doc, u"ppDBText9"_s, p).join(u'+') + u": "_s + linhas.join(u"; "_s);
    }
    QCOMPARE(lista, legendas);
}

void tst_R10Relatorio::partesVazias_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("situacao");
    QTest::addColumn<int>("totaisVazios"); // chambers whose last opening has no totals
    QTest::addColumn<bool>("motivos");     // the disqualification reasons print
    // Three in both rows: the reasons' table takes no page of its own when it prints, and leaves
    // none behind when it is hidden.
    QTest::addColumn<int>("paginas");
    for (const QString &engine : kolva::test::engines()) {
        // Chamber 93's second opening under "Todas": its only half carcass has no typing.
        QTest::newRow(qPrintable(engine + u" todas"_s)) << engine << 2 << 1 << true << 3;
        // Only conforming half carcasses: two chambers without totals and no reason at all.
        QTest::newRow(qPrintable(engine + u" conforme"_s)) << engine << 0 << 2 << false << 3;
    }
}

// Empty totals print as laid out, their headings and a sum of 0 with the legend below; the
// reasons' table, which its handler hides when empty, leaves neither title nor page.
void tst_R10Relatorio::partesVazias()
{
    QFETCH(QString, engine);
    QFETCH(int, situacao);
    QFETCH(int, totaisVazios);
    QFETCH(bool, motivos);
    QFETCH(int, paginas);
    KOLVA_REQUIRE_ENGINE(engine);
    Sessao sessao(engine);
    auto corrida = execucao(ensaio(situacao));
    const auto doc = corrida->geraDocumento();
    QCOMPARE(doc->pageCount(), paginas);

    int vazios = 0;
    for (const Item &soma : itensDe(*doc, u"ppDBCalc1"_s)) {
        // A printed sum of "0" marks a chamber without totals. The other sums are passed over, and
        // the number found is compared after the loop, so a page that lost its sum altogether
        // would also be noticed.
        if (soma.text != u"0"_s)
            continue;
        ++vazios;
        const int p = soma.page;
        QVERIFY(textos(*doc, u"ppDBText1"_s, p).isEmpty());
        const auto titulo = itensDe(*doc, u"ppLabel1"_s, p);
        // Must come before titulo[0] is read. The distance checked further down, from this title
        // to the sum, is 17.99 + 0.66 - 8.07 = 10.58.
        QCOMPARE(titulo.size(), size_t(1));
        QCOMPARE(titulo[0].text, u"Total de Meias Carcaças"_s);
        QCOMPARE(textos(*doc, u"ppLabel2"_s, p), QStringList(u"Status"_s));
        QCOMPARE(textos(*doc, u"ppLabel4"_s, p), QStringList(u"Quantidade"_s));
        // The sum's row right below the headings: the title band (17.99) has no row after it.
        QVERIFY(std::abs(soma.item->y - titulo[0].item->y - (17.99 + 0.66 - 8.07)) < 0.01);
        QCOMPARE(textos(*doc, u"ppLabel8"_s, p), QStringList(u"Legenda"_s));
    }
    QCOMPARE(vazios, totaisVazios);
    QCOMPARE(textos(*doc, u"ppLabel32"_s).size(), motivos ? 1 : 0);
    // The shape ppShape28 has to come and go together with the title ppLabel32: one of each when
    // there are reasons, otherwise none.
    QCOMPARE(itensDe(*doc, u"ppShape28"_s).size(), size_t(motivos ? 1 : 0));
}

void tst_R10Relatorio::plantaDeAmostra()
{
    Sessao sessao(u"sqlite"_s);
    ParametrosR10 parametros;
    parametros.linha = 1;
    parametros.data = dataAmostra;
    auto corrida = execucao(parametros);
    const auto doc = corrida->geraDocumento();
    const QString pdf = QDir(pastaSaida()).filePath(u"r10-amostra.pdf"_s);
    // This produces the report a second time from the same run. Comparing the file's pages with
    // the first document also shows that a repeated run gives the same number of pages.
    corrida->geraPdf(pdf);
    QCOMPARE(paginasPdf(pdf), doc->pageCount());

    // Each chamber starts a page; each page belongs to one chamber.
    QStringList camaras;
    // Pages without a heading are passed over, but the list must match exactly: a heading printed
    // again on a chamber's second page would appear twice and fail.
    for (int p = 0; p < doc->pageCount(); ++p) {
        const QStringList nesta = textos(*doc, u"ppDBText8"_s, p);
        QVERIFY(nesta.size() <= 1);
        if (!nesta.isEmpty())
            camaras << nesta.first();
    }
    QCOMPARE(camaras, (QStringList{u"1 - Resfriamento 01"_s, u"2 - Resfriamento 02"_s,
                                   u"3 - Resfriamento 03"_s, u"4 - Resfriamento 04"_s}));
    for (int p = 0; p < doc->pageCount(); ++p)
        QCOMPARE(textos(*doc, u"ppLblProcedencia"_s, p) + textos(*doc, u"ppLblLote"_s, p)
                     + textos(*doc, u"ppLblCamara"_s, p),
                 (QStringList{u"<Todas>"_s, u"<Todas>"_s, u"<Todas>"_s}));

    // The half carcasses of chamber 1 fill the first page's left column top to bottom, then its
    // right column from the same height, each under its own headings.
    const auto sequencias = itensDe(*doc, u"ppDBText14"_s, 0);
    // The first row printed lies in the left column, so its position tells the two columns apart.
    // A row within 0.01 of it belongs to the left and any other to the right.
    const float esquerda = sequencias.front().item->x;
    std::vector<const PageItem *> coluna1, coluna2;
    for (const Item &i : sequencias)
        (std::abs(i.item->x - esquerda) < 0.01 ? coluna1 : coluna2).push_back(i.item);
    // More than 20 rows make the spacing check below meaningful. This line and the next also make
    // sure that front() and back() are never called on an empty column.
    QVERIFY(coluna1.size() > 20);
    QVERIFY(!coluna2.empty());
    // Positions are floats, so the expected value carries an f: QCOMPARE wants the same type on
    // both sides and then compares floats approximately.
    QCOMPARE(coluna2.front()->x - esquerda, 142.748f);
    QCOMPARE(coluna2.front()->y, coluna1.front()->y);
    // Rows follow each other at steps of 3.17. With that step, the condition after the loop means
    // that the last row starts below 210 - 6.35 - 22.49 - 2 * 3.17 = 174.82.
    for (size_t i = 1; i < coluna1.size(); ++i)
        QCOMPARE(coluna1[i]->y - coluna1[i - 1]->y, 3.17f);
    // The left column ends only where the next row would pass the page footer.
    QVERIFY(coluna1.back()->y + 2 * 3.17 > 210 - 6.35 - 22.49);
    // Headings at the top of both columns.
    const auto titulos = itensDe(*doc, u"ppLabel21"_s, 0);
    QCOMPARE(titulos.size(), size_t(2));
    QCOMPARE(titulos[1].item->x - titulos[0].item->x, 142.748f);
}

void tst_R10Relatorio::colunasDosLotes()
{
    // Nine lots: seven across, then the next row from the left.
    Sessao sessao(u"sqlite"_s);
    auto corrida = execucao(ensaio());
    // Stands in for the report's own lot data, with the single field LOTE and the values 11 to 19.
    // The report receives its address, so it must stay alive while the document is produced.
    kolva::report::MemoryPipeline lotes({u"LOTE"_s}, {});
    for (int lote = 11; lote <= 19; ++lote)
        lotes.append({lote});
    corrida->ppRelatorio().setPipeline(u"ppBDEPipeline5"_s, &lotes);
    const auto doc = corrida->geraDocumento();
    const auto celulas = itensDe(*doc, u"ppDBText16"_s, 0);
    QCOMPARE(celulas.size(), size_t(9));
    const double margem = 6.35, subrelatorio = 231.51;
    // The left edges of the seven columns, 5.588 apart. The last lot, 19, has index 8: column 1 of
    // the second row, at 6.35 + 231.51 + 9.398 + 0.79 = 248.048, and 4.76 below the first. The
    // division i / 7 must stay an integer division to give the row.
    const double colunas[] = {3.81, 9.398, 14.986, 20.574, 26.162, 31.75, 37.338};
    for (size_t i = 0; i < celulas.size(); ++i) {
        QCOMPARE(celulas[i].text, QString::number(11 + int(i)));
        QVERIFY(std::abs(celulas[i].item->x - (margem + subrelatorio + colunas[i % 7] + 0.79)) < 0.01);
        QVERIFY(std::abs(celulas[i].item->y - (celulas[0].item->y + 4.76 * double(i / 7))) < 0.01);
    }
}

void tst_R10Relatorio::logotipoUmaVezPorJanela()
{
    Sessao sessao(u"sqlite"_s);
    QSqlDatabase admin = administrador(u"sqlite"_s);
    QSqlQuery leitura(admin);
    QVERIFY(leitura.exec(u"SELECT LOGOTIPO FROM KOLVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1"_s) && leitura.next());
    const QVariant logotipo = leitura.value(0);
    // Ends the reading before the updates below. In SQLite an unfinished SELECT keeps a read lock,
    // which can hold up a write to the same database.
    leitura.finish();
    // Puts the logo back when the test ends, also when a failed QCOMPARE returns early. Later
    // tests use the same plant and would otherwise find the company without one.
    struct Restaura {
        QSqlDatabase db;
        QVariant logotipo;
        ~Restaura()
        {
            kolva::test::adminExec(db, u"UPDATE KOLVA_FIS.EMPRESA SET LOGOTIPO = ? WHERE CODIGO_EMPRESA = 1"_s,
                                   {logotipo});
        }
    } restaura{admin, logotipo};

    // This document has to be produced before the logo is removed: it is what makes this run load
    // the logo that the next check expects it to keep.
    auto corrida = execucao(ensaio());
    QCOMPARE(itensDe(*corrida->geraDocumento(), u"ppImage1"_s, 0).size(), size_t(1));
    // The company loses its logo: the same window's run keeps the one it loaded, a new one has none.
    kolva::test::adminExec(admin, u"UPDATE KOLVA_FIS.EMPRESA SET LOGOTIPO = NULL WHERE CODIGO_EMPRESA = 1"_s);
    QCOMPARE(itensDe(*corrida->geraDocumento(), u"ppImage1"_s, 0).size(), size_t(1));
    QCOMPARE(itensDe(*execucao(ensaio())->geraDocumento(), u"ppImage1"_s, 0).size(), size_t(0));
}

void tst_R10Relatorio::dataDeEmissao_data()
{
    QTest::addColumn<double>("linha");
    QTest::addColumn<bool>("impressa");
    // The session belongs to company 1 in both rows and only the line changes. It is therefore the
    // line that decides whether the date of issue prints.
    QTest::newRow("empresa 1 imprime") << 1.0 << true;
    QTest::newRow("empresa 2 não imprime") << 3.0 << false;
}

void tst_R10Relatorio::dataDeEmissao()
{
    QFETCH(double, linha);
    QFETCH(bool, impressa);
    Sessao sessao(u"sqlite"_s);
    ParametrosR10 parametros;
    parametros.linha = linha;
    parametros.data = dataAmostra;
    auto corrida = execucao(parametros);
    const auto doc = corrida->geraDocumento();
    // With more than one page, the check of "Página 1 de N" also covers the numbering of the pages
    // that follow.
    QVERIFY(doc->pageCount() > 1);
    const QString hoje = QDate::currentDate().toString(u"dd/MM/yyyy"_s);
    for (int p = 0; p < doc->pageCount(); ++p) {
        // The label and the date appear or disappear together, while the page number prints in
        // both cases.
        QCOMPARE(textos(*doc, u"ppLabel7"_s, p), impressa ? QStringList{u"Emissão:"_s} : QStringList());
        QCOMPARE(textos(*doc, u"ppSystemVariable1"_s, p), impressa ? QStringList{hoje} : QStringList());
        QCOMPARE(textos(*doc, u"ppSystemVariable2"_s, p),
                 QStringList{u"Página %1 de %2"_s.arg(p + 1).arg(doc->pageCount())});
    }
}

void tst_R10Relatorio::janelaDeParametros()
{
    Sessao sessao(u"sqlite"_s);
    // With false the call returns at once and leaves the window in the global F_RMapaRegistroPHV6.
    // The QPointer taken from it becomes null by itself if the window is destroyed, which the
    // check after closing depends on.
    Ex_F_RMapaRegistroPHV6(false);
    QPointer<TF_RMapaRegistroPHV6> janela = F_RMapaRegistroPHV6;
    QVERIFY(janela);
    QVERIFY(QTest::qWaitForWindowExposed(janela));
    QCOMPARE(janela->windowTitle(), u"R10 - Registro de pH em Meias Carcaças"_s);
    QCOMPARE(janela->objectName(), u"F_RMapaRegistroPHV6"_s);
    const kolva::lookup::TFiltroRelatorio &filtro = *janela->FiltroRelatorio;
    // Compares addresses, not contents: the panel must use R10's own statement object, and an
    // equal text held elsewhere would not pass.
    QVERIFY(filtro.configuracao().linhaProducao == &kolva::reports::r10::statements::linhaProducao());
    QCOMPARE(controle<kolva::forms::TDateEdit>(*janela, "cxDateEditDataAbate")->date(), QDate::currentDate());
    const auto *rgSituacao = controle<QGroupBox>(*janela, "rgSituacao");
    QCOMPARE(rgSituacao->title(), u"Situação"_s);
    // Read back through parametros(), so this covers the path from the panel to the run's
    // parameters and not just the state of the buttons.
    QCOMPARE(janela->parametros().situacao, 2);
    QStringList itens;
    QString marcado;
    for (QRadioButton *item : rgSituacao->findChildren<QRadioButton *>()) {
        itens << item->text();
        if (item->isChecked())
            marcado = item->text();
    }
    QCOMPARE(itens, (QStringList{u"Conforme"_s, u"Não Conforme"_s, u"Todas"_s}));
    QCOMPARE(marcado, u"Todas"_s);
    QVERIFY(janela->grab().save(QDir(pastaSaida()).filePath(u"r10-parametros.png"_s)));
    // Modeless: closing only hides it.
    janela->B_Sair->click();
    QVERIFY(janela);
    QVERIFY(!janela->isVisible());
    // A modeless window outlives its closing, so the test destroys it and clears the global. The
    // next test expects that pointer to be null once its own window is gone.
    delete janela.data();
    F_RMapaRegistroPHV6 = nullptr;
}

void tst_R10Relatorio::aberturaModal()
{
    Sessao sessao(u"sqlite"_s);
    QPointer<TF_RMapaRegistroPHV6> vista;
    // Set up before the window opens, because the modal call below does not return until the
    // window is closed. The callback answers false for windows it is not waiting for and true when
    // its work is done.
    kolva::test::Modal fecha([&](QWidget *janela) {
        auto *r10 = qobject_cast<TF_RMapaRegistroPHV6 *>(janela);
        if (!r10)
            return false;
        vista = r10;
        r10->B_Sair->click();
        return true;
    }, 20000);
    Ex_F_RMapaRegistroPHV6(true);
    QVERIFY(fecha.executou());
    // Shown, closed, destroyed before the export returned.
    QVERIFY(!vista);
    QVERIFY(!F_RMapaRegistroPHV6);
}

void tst_R10Relatorio::visualizaNaPrevia()
{
    Sessao sessao(u"sqlite"_s);
    TF_RMapaRegistroPHV6 janela;
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    aplica(janela, ensaio());
    // The expected number of pages comes from a separate run without a window, given the same
    // parameters as the panel.
    const int esperadas = execucao(ensaio())->geraDocumento()->pageCount();

    QPointer<kolva::forms::TCF_Preview7> previa;
    int paginasNaPrevia = -1;
    bool miniaturas = false;
    kolva::test::Modal olha([&](QWidget *janelaModal) {
        auto *p = qobject_cast<kolva::forms::TCF_Preview7 *>(janelaModal);
        // Waits until the preview has started and finished producing, since pageCount() read
        // earlier could be a partial count.
        if (!p || !p->executed() || p->ppViewer1->isProducing())
            return false;
        previa = p;
        paginasNaPrevia = p->ppViewer1->pageCount();
        miniaturas = p->showThumbnails();
        // Closing the preview lets the click on B_Visualiza below return. The values are copied
        // out first because the preview is destroyed afterwards.
        p->B_Sair->click();
        return true;
    }, 20000);
    janela.B_Visualiza->click();
    QVERIFY(olha.executou());
    QCOMPARE(paginasNaPrevia, esperadas);
    QVERIFY(miniaturas);
    // The window's button flag must be down again after a run. The other window tests check the
    // same after printing and after failures.
    QVERIFY(!janela.botaoClicado());
    // The run releases its preview window.
    QTRY_VERIFY(!previa);
    janela.close();
}

void tst_R10Relatorio::imprimeComDialogo()
{
    Sessao sessao(u"sqlite"_s);
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(u"r10.pdf"_s);
    TF_RMapaRegistroPHV6 janela;
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    aplica(janela, ensaio());
    // Set on the window's own report before the click, so that the dialog has this file to offer.
    janela.corrida().ppRelatorio().setDefaultPrintFile(arquivo);
    // The print dialog comes first; the user picks its file output, which offers the report's
    // file and writes a PDF.
    QString oferecido;
    kolva::test::Modal dialogo([&](QWidget *janelaModal) {
        auto *d = qobject_cast<QPrintDialog *>(janelaModal);
        if (!d)
            return false;
        // Read before the output is switched to a file, so it holds what the dialog proposed by
        // itself.
        oferecido = kolva::test::arquivoOferecido(d);
        kolva::test::escolheArquivo(d);
        d->accept();
        return true;
    }, 20000);
    janela.B_Imprime->click();
    QVERIFY(dialogo.executou());
    QCOMPARE(oferecido, arquivo);
    QCOMPARE(paginasPdf(arquivo), 3);
    QVERIFY(!janela.botaoClicado());
    janela.close();

    // The headless path (kolva-relatorio) prints the same pages for the same filters.
    const QString semJanela = pasta.filePath(u"r10-sem-janela.pdf"_s);
    gerarPdf(ensaio(), semJanela);
    // pdftotext writes to standard output when the target is "-". With -layout the text keeps its
    // arrangement, so comparing two files also compares where the words stand.
    auto texto = [](const QString &pdf) {
        QProcess p;
        p.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    const QString impresso = texto(arquivo);
    // Keeps the comparison below honest: if pdftotext could not run, both texts would be empty and
    // equal.
    QVERIFY(impresso.contains(u"Registro de pH"_s));
    QCOMPARE(texto(semJanela), impresso);
}

void tst_R10Relatorio::loteInvalidoNaoImprime()
{
    Sessao sessao(u"sqlite"_s);
    TF_RMapaRegistroPHV6 janela;
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    ParametrosR10 p = ensaio();
    // One valid code and one invalid: a good first item must not let the list through.
    p.lotes = {u"1"_s, u"12a"_s};
    aplica(janela, p);

    QString mensagem;
    bool previaAberta = false;
    // Also answers a preview, should one open by mistake. It is closed and noted, so the test
    // fails on previaAberta and does not hang on a window nobody closes.
    kolva::test::Modal responde([&](QWidget *janelaModal) {
        if (qobject_cast<kolva::forms::TCF_Preview7 *>(janelaModal)) {
            previaAberta = true;
            janelaModal->close();
            return true;
        }
        auto *caixa = qobject_cast<QMessageBox *>(janelaModal);
        if (!caixa)
            return false;
        mensagem = caixa->text();
        caixa->accept();
        return true;
    }, 20000);
    janela.B_Visualiza->click();
    QVERIFY(responde.executou());
    QCOMPARE(mensagem, u"'12a' is not a valid integer value"_s);
    QVERIFY(!previaAberta);
    QVERIFY(!janela.botaoClicado());

    // Corrected, the next run shows the report.
    kolva::lookup::ValoresFiltro corrigidos = janela.FiltroRelatorio->valores();
    // Only the lots are replaced; line, day and the other filters keep what the panel holds. This
    // shows that a refused run leaves the window ready for another.
    corrigidos.lotes = {u"1"_s};
    janela.FiltroRelatorio->setValores(corrigidos);
    int paginas = -1;
    kolva::test::Modal olha([&](QWidget *janelaModal) {
        auto *previa = qobject_cast<kolva::forms::TCF_Preview7 *>(janelaModal);
        if (!previa || !previa->executed() || previa->ppViewer1->isProducing())
            return false;
        paginas = previa->ppViewer1->pageCount();
        previa->close();
        return true;
    }, 20000);
    janela.B_Visualiza->click();
    QVERIFY(olha.executou());
    QVERIFY(paginas >= 1);
    janela.close();
}

void tst_R10Relatorio::erroDoBancoNaProducao()
{
    Sessao sessao(u"sqlite"_s);
    // The item list's statement reads the typings: without that table the first chamber
    // opening's handler fails, after the run itself has read the openings.
    QSqlDatabase admin = administrador(u"sqlite"_s);
    // The table is renamed, not dropped, so its rows return unharmed when the name is restored.
    kolva::test::adminExec(admin, u"ALTER TABLE KOLVA_PEC.TIPIFICACAO_GADO RENAME TO TIPIFICACAO_GADO_R10"_s);
    // Gives the table its name back however the test ends. It is declared after the session and
    // before the window, so the window is destroyed first, then the name is restored, and the
    // session ends last.
    struct Restaura {
        QSqlDatabase db;
        ~Restaura()
        {
            kolva::test::adminExec(db, u"ALTER TABLE KOLVA_PEC.TIPIFICACAO_GADO_R10 RENAME TO TIPIFICACAO_GADO"_s);
        }
    } restaura{admin};

    TF_RMapaRegistroPHV6 janela;
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    aplica(janela, ensaio());
    QString mensagem;
    QPointer<kolva::forms::TCF_Preview7> previa;
    kolva::test::Modal responde([&](QWidget *janelaModal) {
        if (auto *caixa = qobject_cast<QMessageBox *>(janelaModal)) {
            mensagem = caixa->text();
            caixa->accept();
            // The message box has been answered, but the preview is still open. Returning false
            // keeps the callback waiting for it.
            return false;
        }
        auto *p = qobject_cast<kolva::forms::TCF_Preview7 *>(janelaModal);
        // The preview can be seen before the error is shown. Closing it while no message has
        // arrived would end the run too early.
        if (!p || mensagem.isEmpty())
            return false;
        previa = p;
        // Nothing was produced; the user closes the window.
        if (p->ppViewer1->pageCount() != 0)
            mensagem += u" (páginas na prévia)"_s;
        // The page count was noted as a marker in the message text, because a QCOMPARE in this
        // callback would only leave the callback. The marker is looked for after the click
        // returns.
        p->close();
        return true;
    }, 20000);
    janela.B_Visualiza->click();
    QVERIFY(responde.executou());
    // Only the table's name is required, in either case, as the rest of the wording comes from the
    // database.
    QVERIFY2(mensagem.contains(u"TIPIFICACAO_GADO"_s, Qt::CaseInsensitive), qPrintable(mensagem));
    QVERIFY(!mensagem.contains(u"páginas na prévia"_s));
    QTRY_VERIFY(!previa);
    QVERIFY(!janela.botaoClicado());
    janela.close();
}

void tst_R10Relatorio::gerarPdfSemJanela()
{
    Sessao sessao(u"sqlite"_s);
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(u"r10.pdf"_s);
    gerarPdf(ensaio(), arquivo);
    QCOMPARE(paginasPdf(arquivo), 3);
    // No window was made for it.
    const QWidgetList janelas = QApplication::topLevelWidgets();
    QVERIFY(std::none_of(janelas.begin(), janelas.end(),
                         [](QWidget *w) { return qobject_cast<TF_RMapaRegistroPHV6 *>(w) != nullptr; }));

    // Failures leave as the library's exception, with nothing written.
    auto falha = [&](const ParametrosR10 &p) -> QString {
        // Removes what the run before left, so that a file found afterwards can only come from
        // this one.
        QFile::remove(arquivo);
        try {
            gerarPdf(p, arquivo);
        } catch (const kolva::Erro &erro) {
            // A failure that still left a file gives its own text, which none of the checks below
            // accepts. Exceptions of other types are not caught here and fail the test.
            return QFile::exists(arquivo) ? u"escreveu o arquivo"_s : QString::fromUtf8(erro.what());
        }
        // Reached when nothing was thrown. The empty text does not satisfy the checks below, so an
        // unexpected success is reported as a failure.
        return QString();
    };
    ParametrosR10 p = ensaio();
    p.linha = 999;
    QVERIFY(falha(p).contains(u"999"_s));
    p = ensaio();
    p.camaras = {u"x"_s};
    QCOMPARE(falha(p), u"'x' is not a valid integer value"_s);
    // One past the last valid situation, 2. The message has to name the field.
    p = ensaio(3);
    QVERIFY(falha(p).contains(u"Situação"_s));
}

QTEST_MAIN(tst_R10Relatorio)
#include "tst_r10relatorio.moc"
