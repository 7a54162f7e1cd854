// The multi-select lookup on the sample plant's destinations, on SQLite and PostgreSQL, driven as
// a user drives it: keys, clicks and the modal loop.

#include "apoio.h"

#include "lookup/lookup.h"
#include "lookup/pesquisaglobal7report.h"
#include "lookup/statements.h"

#include <generator.h>
#include <globallibrary.h>
#include <routines.h>
#include <testdb.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace kolva;
using namespace kolva::lookup;
using namespace kolva::lookupteste;
using namespace Qt::StringLiterals;

namespace {

// Active destinations of the sample plant by priority; HK is the inactive one.
const QStringList ativos = {u"UE"_s, u"CHN"_s, u"CHL"_s, u"HAL"_s, u"LG"_s, u"MI"_s};

// Shared by the tests that vary only by database: one row per engine, named after it, so a failure
// report tells which database it came from.
void linhasPorBanco()
{
    QTest::addColumn<QString>("engine");
    for (const QString &engine : test::engines())
        QTest::newRow(qPrintable(engine)) << engine;
}

// Reads the grid through valor() from row 0 down, so comparing the result with a list checks the
// row order as well as the content.
QStringList destinosVistos(TF_PesquisaGlobal7Report *janela)
{
    QStringList vistos;
    for (int r = 0; r < janela->quantidadeLinhas(); ++r)
        vistos.append(janela->valor(r, u"Destino"_s).toString());
    return vistos;
}

// A destination lookup as the habilitação button starts it: the word, column and operator of
// its first search set beforehand.
void preparaDestinos(TF_PesquisaGlobal7Report *janela, const QString &palavra,
                     int campo = 2, int operador = 3)
{
    session::LimpaClausulaIn(3);
    // The word box keeps its text from one lookup to the next, as palavraECaixaPermanecem
    // verifies, so a test whose rows depend on the word has to set or clear it before Open().
    janela->Word_Search->setText(palavra);
    // Open() puts these parameters back to their reset values when it ends, so they must be filled
    // again before each lookup.
    janela->parametrosPesquisa.Sql = statements::candidatosDestino().text;
    janela->parametrosPesquisa.utilizaMultiplasSelecao = true;
    janela->parametrosPesquisa.DefaultField = campo;
    janela->parametrosPesquisa.DefaultOperator = operador;
}

// QRect's right and bottom are inclusive, hence the <= in both loops. The thresholds accept pure
// red (255, 0, 0) and reject white (255, 255, 255) through its green. They also reject a
// half-blended glyph edge such as (255, 128, 128), so one solid red pixel is what decides.
bool temVermelho(const QImage &imagem, const QRect &area)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = imagem.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 80 && c.blue() < 80)
                return true;
        }
    }
    return false;
}

} // namespace

// All tests drive the same window, created once in initTestCase() and freed in cleanupTestCase().
// What a lookup leaves behind is therefore visible to the next test: the parameters are reset by
// Open(), the case option by cleanup(), and the word by each test that depends on it.
class tst_PesquisaGlobal7Report : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void pesquisa_data();
    void pesquisa();
    void chaveAtivosInativos_data() { linhasPorBanco(); }
    void chaveAtivosInativos();
    void duploCliqueSomaAsMarcas_data() { linhasPorBanco(); }
    void duploCliqueSomaAsMarcas();
    void novaPesquisaPerdeMarcas_data() { linhasPorBanco(); }
    void novaPesquisaPerdeMarcas();
    void barraDeMarcacao_data() { linhasPorBanco(); }
    void barraDeMarcacao();
    void saidas_data();
    void saidas();
    void consultaRecusada_data() { linhasPorBanco(); }
    void consultaRecusada();
    void pesquisaRecusada_data() { linhasPorBanco(); }
    void pesquisaRecusada();
    void colunaComAspas_data() { linhasPorBanco(); }
    void colunaComAspas();
    void palavraECaixaPermanecem_data() { linhasPorBanco(); }
    void palavraECaixaPermanecem();
    void selecaoSimples_data() { linhasPorBanco(); }
    void selecaoSimples();
    void colunasDaGradeDeLotes_data() { linhasPorBanco(); }
    void colunasDaGradeDeLotes();

private:
    // Reads the global pointer on each call, so it is valid only between CriaPesquisas() and
    // LiberaPesquisas().
    TF_PesquisaGlobal7Report *janela() const { return F_PesquisaGlobal7Report; }
};

void tst_PesquisaGlobal7Report::initTestCase()
{
    CriaPesquisas(nullptr);
    QVERIFY(F_PesquisaGlobal7Report);
}

void tst_PesquisaGlobal7Report::cleanupTestCase()
{
    LiberaPesquisas();
    // The release must also null the global pointer, or later code could not tell that the window
    // is gone.
    QVERIFY(!F_PesquisaGlobal7Report);
}

// Qt Test runs this after each data row, failed or not, so a window or busy cursor left behind is
// reported against the row that caused it.
void tst_PesquisaGlobal7Report::cleanup()
{
    QCOMPARE(janelasVisiveis(), QStringList());
    QVERIFY(!QApplication::overrideCursor());
    // The case option outlives a lookup. Without this, a row that chose lower case or identical
    // would change the comparisons of the next test.
    janela()->RadioMaiuscula->setChecked(true);
}

void tst_PesquisaGlobal7Report::pesquisa_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("palavra");
    QTest::addColumn<int>("campo");    // 1 Destino, 2 Descrição
    QTest::addColumn<int>("operador"); // 1 Iniciado ... 3 Contendo, 4 "=", ... 9 "<>"
    QTest::addColumn<QString>("caixa");
    QTest::addColumn<QStringList>("esperado");
    for (const QString &e : test::engines()) {
        // Starts a row and streams the engine into it, then returns it so that the caller adds the
        // other five values. They must follow the order of the addColumn calls above.
        auto linha = [&](const char *nome) -> QTestData & { return QTest::newRow(qPrintable(e + u' ' + QLatin1StringView(nome))) << e; };
        linha("vazia contendo: todas com descrição") << u""_s << 2 << 3 << u"M"_s << ativos;
        // With "=" an empty word is compared literally, and no description is empty. With
        // "Contendo" the same word matches any text, which gives the six rows above.
        linha("vazia igual: nenhuma") << u""_s << 2 << 4 << u"M"_s << QStringList();
        linha("iniciado") << u"ch"_s << 1 << 1 << u"M"_s << QStringList{u"CHN"_s, u"CHL"_s};
        linha("finalizado") << u"l"_s << 1 << 2 << u"M"_s << QStringList{u"CHL"_s, u"HAL"_s};
        // "_" stands for exactly one character in LIKE, so "_H_" finds an H with something on both
        // sides: CHN and CHL match, while HAL, which begins with H, does not.
        linha("curinga _ mantido") << u"_H_"_s << 1 << 3 << u"M"_s << QStringList{u"CHN"_s, u"CHL"_s};
        linha("curinga % mantido: uma linha confirma") << u"u%a"_s << 2 << 3 << u"M"_s << QStringList{u"UE"_s};
        // The quotes must be searched for as ordinary characters. If they closed the literal, OR
        // '1'='1' would be true for each row and the list would not be empty.
        linha("aspas na palavra") << u"x' OR '1'='1"_s << 2 << 3 << u"M"_s << QStringList();
        linha("aspas com igual") << u"x' OR '1'='1"_s << 1 << 4 << u"I"_s << QStringList();
        // Both sides are folded to lower case, so the upper-case word still finds China. The two
        // identical rows below show the opposite: "China" matches and "china" does not.
        linha("minúsculas") << u"CHINA"_s << 2 << 3 << u"m"_s << QStringList{u"CHN"_s};
        linha("idêntico igual") << u"China"_s << 2 << 4 << u"I"_s << QStringList{u"CHN"_s};
        linha("idêntico diferencia caixa") << u"china"_s << 2 << 4 << u"I"_s << QStringList();
        // The word is folded to "LG" and compared as text. CHN, CHL and HAL sort before it and LG
        // is equal, which leaves UE and MI, listed by priority and not alphabetically.
        linha("maior") << u"lg"_s << 1 << 7 << u"M"_s << QStringList{u"UE"_s, u"MI"_s};
        linha("diferente") << u"ue"_s << 1 << 9 << u"M"_s << ativos.mid(1);
    }
}

void tst_PesquisaGlobal7Report::pesquisa()
{
    QFETCH(QString, engine);
    QFETCH(QString, palavra);
    QFETCH(int, campo);
    QFETCH(int, operador);
    QFETCH(QString, caixa);
    QFETCH(QStringList, esperado);
    KOLVA_REQUIRE_ENGINE(engine);
    SessaoTeste sessao(engine);

    // Word, column, operator and case option must all be in place before Open(), because it runs
    // the first search itself.
    preparaDestinos(janela(), palavra, campo, operador);
    (caixa == u"m"_s ? janela()->RadioMinuscula
                     : caixa == u"I"_s ? janela()->RadioIdentico : janela()->RadioMaiuscula)
        ->setChecked(true);

    // The callback only collects; the comparisons wait until Open() has returned. A failing
    // QCOMPARE inside the lambda would leave just the lambda, before the window was closed, and
    // the modal loop would go on.
    QStringList vistos;
    QStringList consulta;
    // Must be armed before Open(), which blocks in its modal loop until the window closes. The
    // returned object is kept because executou() is read from it afterwards.
    auto modal = Modal::quando<TF_PesquisaGlobal7Report>([&](TF_PesquisaGlobal7Report *j) {
        vistos = destinosVistos(j);
        consulta = j->linhasConsulta();
        j->B_CancelaClick();
    }, esperado.size() == 1 ? 1500 : 5000);
    const std::optional<QStringList> retorno = janela()->Open();

    // The callback must not have run here, so vistos and consulta are still empty and the returned
    // list is the one result to compare.
    if (esperado.size() == 1) {
        // Exactly one candidate: the window confirms at once and returns it.
        QVERIFY(!modal->executou());
        QVERIFY(retorno);
        QCOMPARE(*retorno, esperado);
        return;
    }
    QVERIFY(modal->executou());
    // Cancelling gives an empty optional, which is different from a confirmed but empty list.
    QVERIFY(!retorno);
    QCOMPARE(vistos, esperado);
    // The word never reaches the statement text: the search line ends in its parameter.
    QVERIFY2(consulta.value(4).endsWith(u":PALAVRA_PESQUISA"_s), qPrintable(consulta.value(4)));
}

// Walks the two check boxes through their states: active only (six rows), both (seven), inactive
// only (HK), and finally neither, which the window refuses with a message.
void tst_PesquisaGlobal7Report::chaveAtivosInativos()
{
    QFETCH(QString, engine);
    KOLVA_REQUIRE_ENGINE(engine);
    SessaoTeste sessao(engine);
    preparaDestinos(janela(), QString());

    QStringList colunas, cabecalhos, soAtivos, todos, soInativos, depoisDaMensagem;
    QList<bool> ocultas;
    QString mensagem;
    QMessageBox::Icon icone = QMessageBox::NoIcon;
    // Each flag starts at the opposite of the value expected below, so a callback that stopped
    // early cannot make the checks pass.
    bool vermelhoEmHK = false, vermelhoEmCHN = true, confirmouSozinha = true;
    TF_PesquisaGlobal7Report::CoresLinha corSelecionada, corHK, corCHN;
    auto modal = Modal::quando<TF_PesquisaGlobal7Report>([&](TF_PesquisaGlobal7Report *j) {
        for (int i = 0; i < j->ComboBox1->count(); ++i)
            colunas.append(j->ComboBox1->itemText(i));
        // The bound is the last column position. The eleven flags expected below also pin grdAtivo
        // to 10, since QCOMPARE compares the list sizes too.
        for (int p = 0; p <= TF_PesquisaGlobal7Report::grdAtivo; ++p) {
            ocultas.append(j->cxGrid1->isColumnHidden(p));
            cabecalhos.append(j->cxGrid1->model()->headerData(p, Qt::Horizontal).toString());
        }
        soAtivos = destinosVistos(j);

        QTest::mouseClick(j->chkInativos, Qt::LeftButton);
        todos = destinosVistos(j);
        // The second argument says whether the row is selected. The selected colours are taken
        // from row 0, while HK and CHN are asked for as unselected rows, so that the selection
        // does not hide the inactive colour.
        corSelecionada = j->cxGrid1DBTableView1CustomDrawCell(0, true);
        corHK = j->cxGrid1DBTableView1CustomDrawCell(int(todos.indexOf(u"HK"_s)), false);
        corCHN = j->cxGrid1DBTableView1CustomDrawCell(1, false);
        j->cxGrid1->viewport()->repaint();
        const QImage imagem = j->cxGrid1->viewport()->grab().toImage();
        // Spans from the "Destino" cell to the right edge of the viewport. visualRect() gives
        // viewport coordinates, which match the grabbed image. The right edge is inclusive, hence
        // the - 1: for a width of 800 it is 799.
        auto area = [&](int linha) {
            QRect r = j->cxGrid1->visualRect(j->cxGrid1->model()->index(linha, 1));
            r.setRight(j->cxGrid1->viewport()->width() - 1);
            return r;
        };
        // Checks what was really painted, because the colours returned for a row prove nothing
        // about whether the view uses them.
        vermelhoEmHK = temVermelho(imagem, area(int(todos.indexOf(u"HK"_s))));
        vermelhoEmCHN = temVermelho(imagem, area(1));
        j->grab().save(pastaCapturas() + u"/pesquisaglobal7report.png"_s);

        // Only "Inativos": one row, yet the switch's search does not confirm.
        QTest::mouseClick(j->chkAtivos, Qt::LeftButton);
        soInativos = destinosVistos(j);
        // Confirming would have closed the window, so one that is still visible shows that the
        // single row was not accepted by itself.
        confirmouSozinha = !j->isVisible();

        // Armed before the click, since the click does not return until the message box has been
        // answered.
        auto caixa = Modal::quando<QMessageBox>([&](QMessageBox *m) {
            mensagem = m->text();
            icone = m->icon();
            QTest::keyClick(m, Qt::Key_Return);
        });
        // "Ativos" is already off, so this click would leave neither situation chosen. The search
        // is refused and the grid must still show HK from the previous one.
        QTest::mouseClick(j->chkInativos, Qt::LeftButton);
        depoisDaMensagem = destinosVistos(j);
        j->B_CancelaClick();
    });
    QVERIFY(!janela()->Open());
    QVERIFY(modal->executou());

    QCOMPARE(colunas, (QStringList{u"Destino"_s, u"Descrição"_s}));
    QCOMPARE(ocultas, (QList<bool>{false, false, false, true, true, true, true, true, true, true, true}));
    QCOMPARE(cabecalhos.mid(0, 3), (QStringList{QString(), u"Destino"_s, u"Descrição"_s}));
    QCOMPARE(soAtivos, ativos);
    // The order is by priority in both lists, and HK comes last, after the six active rows.
    QCOMPARE(todos, ativos + QStringList{u"HK"_s});
    QCOMPARE(corSelecionada.texto, QColor(Qt::white));
    QCOMPARE(corSelecionada.fundo, QColor(10, 36, 106));
    QCOMPARE(corHK.texto, QColor(255, 0, 0));
    QCOMPARE(corCHN.texto, QColor(Qt::black));
    QVERIFY(vermelhoEmHK);
    QVERIFY(!vermelhoEmCHN);
    QCOMPARE(soInativos, QStringList{u"HK"_s});
    QVERIFY(!confirmouSozinha);
    QCOMPARE(mensagem, u"Informe uma das situações, \"Ativo\" ou \"Inativo\" !"_s);
    QCOMPARE(icone, QMessageBox::Information);
    QCOMPARE(depoisDaMensagem, QStringList{u"HK"_s});
}

// Rows 0 and 2 are marked by clicking their check cells, then row 4 is double-clicked on another
// column. The double click confirms and adds its own row to the marks, giving UE, CHL and LG.
void tst_PesquisaGlobal7Report::duploCliqueSomaAsMarcas()
{
    QFETCH(QString, engine);
    KOLVA_REQUIRE_ENGINE(engine);
    SessaoTeste sessao(engine);
    preparaDestinos(janela(), QString());

    // The callback does not close the window itself: if the double click failed to confirm, Open()
    // would not return the list.
    auto modal = Modal::quando<TF_PesquisaGlobal7Report>([&](TF_PesquisaGlobal7Report *j) {
        clicaCelula(j->cxGrid1, 0, TF_PesquisaGlobal7Report::grdColunSelecionado);
        clicaCelula(j->cxGrid1, 2, TF_PesquisaGlobal7Report::grdColunSelecionado);
        duploCliqueCelula(j->cxGrid1, 4, 1);
    });
    const std::optional<QStringList> retorno = janela()->Open();
    QVERIFY(modal->executou());
    QVERIFY(retorno);
    QCOMPARE(*retorno, (QStringList{u"UE"_s, u"CHL"_s, u"LG"_s}));
}

void tst_PesquisaGlobal7Report::novaPesquisaPerdeMarcas()
{
    QFETCH(QString, engine);
    KOLVA_REQUIRE_ENGINE(engine);
    SessaoTeste sessao(engine);
    preparaDestinos(janela(), QString());

    // The second counter starts at -1 because 0 is the expected value; a callback that never ran
    // must not look like a cleared selection.
    int marcadasAntes = 0, marcadasDepois = -1;
    auto modal = Modal::quando<TF_PesquisaGlobal7Report>([&](TF_PesquisaGlobal7Report *j) {
        QTest::mouseClick(j->b_SelecionarTodos, Qt::LeftButton);
        for (int r = 0; r < j->quantidadeLinhas(); ++r)
            marcadasAntes += j->marcada(r);
        // Enter in the search box searches again (F3 would too).
        j->Word_Search->setFocus();
        // The same key does different things by focus: in the word box it searches again, in the
        // grid further down it confirms.
        QTest::keyClick(j->Word_Search, Qt::Key_Return);
        marcadasDepois = 0;
        for (int r = 0; r < j->quantidadeLinhas(); ++r)
            marcadasDepois += j->marcada(r);
        // Several rows and none marked: OK returns an empty list, not nothing.
        QTest::keyClick(j->cxGrid1, Qt::Key_Return);
    });
    const std::optional<QStringList> retorno = janela()->Open();
    QVERIFY(modal->executou());
    QCOMPARE(marcadasAntes, 6);
    QCOMPARE(marcadasDepois, 0);
    // The optional must hold a value even though the list is empty. Callers can thus tell
    // "confirmed with nothing marked" from "cancelled".
    QVERIFY(retorno);
    QCOMPARE(*retorno, QStringList());
}

void tst_PesquisaGlobal7Report::barraDeMarcacao()
{
    QFETCH(QString, engine);
    KOLVA_REQUIRE_ENGINE(engine);
    SessaoTeste sessao(engine);
    preparaDestinos(janela(), QString());

    QList<QList<bool>> estados;
    int linhaDepois = -1;
    auto modal = Modal::quando<TF_PesquisaGlobal7Report>([&](TF_PesquisaGlobal7Report *j) {
        // Takes a snapshot of the marks of all rows, so the three steps can be compared after the
        // window has closed.
        auto estado = [&] {
            QList<bool> e;
            for (int r = 0; r < j->quantidadeLinhas(); ++r)
                e.append(j->marcada(r));
            estados.append(e);
        };
        // Moves off the first row so that the later check means something: marking all rows must
        // leave the current row at 3.
        j->setLinhaAtual(3);
        QTest::mouseClick(j->b_SelecionarTodos, Qt::LeftButton);
        estado();
        linhaDepois = j->linhaAtual();
        QTest::mouseClick(j->b_DesmarcarTodos, Qt::LeftButton);
        estado();
        // The clicks on the buttons may have moved the focus, and the space bar is to act on the
        // grid's current row.
        j->cxGrid1->setFocus();
        j->setLinhaAtual(1);
        QTest::keyClick(j->cxGrid1, Qt::Key_Space);
        // Only row 1 is marked at this point, so inverting {0,1,0,0,0,0} gives {1,0,1,1,1,1}: each
        // destination but CHN is returned.
        QTest::mouseClick(j->b_InverterSelecao, Qt::LeftButton);
        estado();
        j->B_OKClick();
    });
    const std::optional<QStringList> retorno = janela()->Open();
    QVERIFY(modal->executou());
    QCOMPARE(estados.value(0), QList<bool>(6, true));
    QCOMPARE(linhaDepois, 3);
    QCOMPARE(estados.value(1), QList<bool>(6, false));
    QCOMPARE(estados.value(2), (QList<bool>{true, false, true, true, true, true}));
    QVERIFY(retorno);
    QCOMPARE(*retorno, (QStringList{u"UE"_s, u"CHL"_s, u"HAL"_s, u"LG"_s, u"MI"_s}));
}

void tst_PesquisaGlobal7Report::saidas_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("saida");
    QTest::addColumn<QString>("palavra");
    QTest::addColumn<bool>("retornaLista");
    for (const QString &e : test::engines()) {
        for (const char *saida : {"Cancela", "Esc", "fechar"})
            QTest::newRow(qPrintable(e + u' ' + QLatin1StringView(saida)))
                << e << QString::fromLatin1(saida) << QString() << false;
        // The word matches no destination, so OK is pressed on an empty grid. It still counts as a
        // confirmation and must return an empty list, unlike the three ways of cancelling above.
        QTest::newRow(qPrintable(e + u" OK em lista vazia"_s)) << e << u"OK"_s << u"nenhum destino"_s << true;
    }
}

void tst_PesquisaGlobal7Report::saidas()
{
    QFETCH(QString, engine);
    QFETCH(QString, saida);
    QFETCH(QString, palavra);
    QFETCH(bool, retornaLista);
    KOLVA_REQUIRE_ENGINE(engine);
    SessaoTeste sessao(engine);
    preparaDestinos(janela(), palavra);
    // Given a value on purpose, so that finding it empty after Open() proves the reset.
    janela()->parametrosPesquisa.nomeCampoAtivo = u"ATIVO"_s;

    int linhas = -1;
    auto modal = Modal::quando<TF_PesquisaGlobal7Report>([&](TF_PesquisaGlobal7Report *j) {
        linhas = j->quantidadeLinhas();
        if (saida == u"Cancela"_s)
            QTest::mouseClick(j->B_Cancela, Qt::LeftButton);
        else if (saida == u"Esc"_s)
            QTest::keyClick(j->Word_Search, Qt::Key_Escape);
        else if (saida == u"fechar"_s)
            j->close();
        else
            QTest::mouseClick(j->B_OK, Qt::LeftButton);
    });
    const std::optional<QStringList> retorno = janela()->Open();
    QVERIFY(modal->executou());
    QCOMPARE(bool(retorno), retornaLista);
    if (retornaLista) {
        QCOMPARE(linhas, 0);
        QCOMPARE(*retorno, QStringList());
    }
    // The parameters are back at their reset values either way.
    const TParametrosPesquisa &p = janela()->parametrosPesquisa;
    QVERIFY(p.Sql.isEmpty());
    QVERIFY(p.nomeCampoAtivo.isEmpty());
    QCOMPARE(p.DefaultField.toInt(), 2);
    QCOMPARE(p.DefaultOperator.toInt(), 3);
    QCOMPARE(p.ResultField.toInt(), 1);
    QVERIFY(!p.utilizaMultiplasSelecao);
}

// The statement names a table that does not exist, so it fails before there is anything to show.
// Open() must return nothing without the window appearing, and the parameters must be reset on
// this path as well.
void tst_PesquisaGlobal7Report::consultaRecusada()
{
    QFETCH(QString, engine);
    KOLVA_REQUIRE_ENGINE(engine);
    SessaoTeste sessao(engine);

    int exibicoes = 0;
    // Counts Show events on the window. Checking isVisible() after Open() would miss a window that
    // appeared and closed again.
    struct Contador : QObject
    {
        int *n;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Show)
                ++*n;
            // Returning false lets the event go on to the window, so counting does not alter its
            // behaviour.
            return false;
        }
    } contador;
    contador.n = &exibicoes;
    janela()->installEventFilter(&contador);
    janela()->parametrosPesquisa.Sql = u"SELECT 0 SEL, x.nada FROM kolva_pec.tabela_que_nao_existe x"_s;
    janela()->parametrosPesquisa.utilizaMultiplasSelecao = true;
    // Keeps a wrong result from hanging the run: if some modal window did open, it would be closed
    // after the delay, and fechouPorTempo() below would report it.
    auto vigia = Modal::fechaApos(1500);
    const std::optional<QStringList> retorno = janela()->Open();
    janela()->removeEventFilter(&contador);

    QVERIFY(!retorno);
    QCOMPARE(exibicoes, 0);
    QVERIFY(!vigia->fechouPorTempo());
    QVERIFY(janela()->parametrosPesquisa.Sql.isEmpty());
    QVERIFY(!janela()->parametrosPesquisa.utilizaMultiplasSelecao);
}

// The first search succeeds and a later one is rejected by the database while the window is open.
// The error must be shown, the rows emptied and the window kept open for another try.
void tst_PesquisaGlobal7Report::pesquisaRecusada()
{
    QFETCH(QString, engine);
    KOLVA_REQUIRE_ENGINE(engine);
    if (engine == u"sqlite"_s)
        QSKIP("the embedded database compares a text with a number without complaint");
    SessaoTeste sessao(engine);
    janela()->Word_Search->clear();
    janela()->parametrosPesquisa.Sql =
        u"SELECT 0 SEL, d.sigla \"Destino\", d.prioridade \"Prioridade\"\n"
        u"  FROM kolva_pec.destino_abate d ORDER BY d.prioridade"_s;
    janela()->parametrosPesquisa.utilizaMultiplasSelecao = true;

    int antes = 0, depois = -1;
    QString erro;
    bool abertaDepois = false, cursorRestaurado = false;
    auto modal = Modal::quando<TF_PesquisaGlobal7Report>([&](TF_PesquisaGlobal7Report *j) {
        antes = j->quantidadeLinhas();
        // A word that is no number, compared as is with a numeric column.
        j->RadioIdentico->setChecked(true);
        j->ComboBox1->setCurrentText(u"Prioridade"_s);
        j->ComboBox2->setCurrentText(u"<"_s);
        j->Word_Search->setText(u"abc"_s);
        auto caixa = Modal::quando<QMessageBox>([&](QMessageBox *m) {
            erro = m->text();
            // Read while the message is on screen: a busy cursor must be gone before the user is
            // asked to answer, not just after the search ends.
            cursorRestaurado = !QApplication::overrideCursor();
            m->accept();
        });
        // Returns only once the message box has been accepted, so the row count and visibility
        // read next belong to the state after the failure.
        QTest::keyClick(j->Word_Search, Qt::Key_F3);
        depois = j->quantidadeLinhas();
        abertaDepois = j->isVisible();
        j->B_CancelaClick();
    });
    QVERIFY(!janela()->Open());
    QVERIFY(modal->executou());
    // This statement has no active filter, so the inactive HK is listed too: seven rows and not
    // six.
    QCOMPARE(antes, 7);
    QVERIFY2(erro.contains(u"abc"_s), qPrintable(erro));
    QVERIFY(cursorRestaurado);
    QCOMPARE(depois, 0);
    QVERIFY(abertaDepois);
}

// Inside a quoted SQL identifier two double quotes stand for one, so the column is really named
// Des"crição. The search has to double the quote again when it names the column; otherwise the
// statement would be malformed.
void tst_PesquisaGlobal7Report::colunaComAspas()
{
    QFETCH(QString, engine);
    KOLVA_REQUIRE_ENGINE(engine);
    if (engine == u"sqlite"_s)
        QSKIP("Qt's SQLite driver drops the double quotes from the column names it reports");
    SessaoTeste sessao(engine);
    janela()->Word_Search->setText(u"china"_s);
    janela()->parametrosPesquisa.Sql =
        u"SELECT 0 SEL, d.sigla \"Destino\", d.descricao \"Des\"\"crição\"\n"
        u"  FROM kolva_pec.destino_abate d ORDER BY d.prioridade"_s;
    janela()->parametrosPesquisa.utilizaMultiplasSelecao = true;
    // "china" matches one row, so the window should confirm by itself. This guard only ends the
    // loop if it does not.
    auto vigia = Modal::fechaApos(3000);
    const std::optional<QStringList> retorno = janela()->Open();
    QVERIFY(retorno);
    QCOMPARE(*retorno, QStringList{u"CHN"_s});
}

void tst_PesquisaGlobal7Report::palavraECaixaPermanecem()
{
    QFETCH(QString, engine);
    KOLVA_REQUIRE_ENGINE(engine);
    SessaoTeste sessao(engine);
    // "chi" matches two destinations, China and Chile, so neither lookup confirms by itself and
    // the second can be inspected.
    preparaDestinos(janela(), u"chi"_s);
    janela()->RadioMinuscula->setChecked(true);
    auto primeira = Modal::quando<TF_PesquisaGlobal7Report>(
        [](TF_PesquisaGlobal7Report *j) { j->B_CancelaClick(); });
    QVERIFY(!janela()->Open());

    // The next lookup, for another list, starts from the same word and case option.
    janela()->parametrosPesquisa.Sql = statements::candidatosDestino().text;
    // The first Open() reset the parameters on closing, so the statement and this flag are
    // supplied again, while the word and case option are deliberately left alone.
    janela()->parametrosPesquisa.utilizaMultiplasSelecao = true;
    QString palavra, selecionada;
    bool minusculas = false;
    QStringList vistos;
    auto segunda = Modal::quando<TF_PesquisaGlobal7Report>([&](TF_PesquisaGlobal7Report *j) {
        palavra = j->Word_Search->text();
        // The kept word comes up fully selected, so typing replaces it at once.
        selecionada = j->Word_Search->selectedText();
        minusculas = j->RadioMinuscula->isChecked();
        vistos = destinosVistos(j);
        j->B_CancelaClick();
    });
    QVERIFY(!janela()->Open());
    QCOMPARE(palavra, u"chi"_s);
    QCOMPARE(selecionada, u"chi"_s);
    QVERIFY(minusculas);
    QCOMPARE(vistos, (QStringList{u"CHN"_s, u"CHL"_s}));
}

// The statement has no SEL column and multiple selection is off, so the marking bar, the check
// column and the active switch must all be hidden. The current row alone is the answer.
void tst_PesquisaGlobal7Report::selecaoSimples()
{
    QFETCH(QString, engine);
    KOLVA_REQUIRE_ENGINE(engine);
    SessaoTeste sessao(engine);
    janela()->Word_Search->clear();
    janela()->parametrosPesquisa.Sql =
        u"SELECT d.sigla \"Destino\", d.descricao \"Descrição\"\n"
        u"  FROM kolva_pec.destino_abate d ORDER BY d.prioridade"_s;
    janela()->parametrosPesquisa.utilizaMultiplasSelecao = false;

    bool marcacaoVisivel = true, colunaMarcacao = true, chaveVisivel = true;
    int linhas = 0;
    auto modal = Modal::quando<TF_PesquisaGlobal7Report>([&](TF_PesquisaGlobal7Report *j) {
        marcacaoVisivel = j->pnlMultiplasSelecao->isVisible();
        colunaMarcacao = !j->cxGrid1->isColumnHidden(TF_PesquisaGlobal7Report::grdColunSelecionado);
        chaveVisivel = j->pnlAtivo->isVisible();
        linhas = j->quantidadeLinhas();
        // Rows are by priority (UE, CHN, CHL, ...), so index 2 is CHL, and Return in the grid
        // confirms it as a list of one.
        j->setLinhaAtual(2);
        j->cxGrid1->setFocus();
        QTest::keyClick(j->cxGrid1, Qt::Key_Return);
    });
    const std::optional<QStringList> retorno = janela()->Open();
    QVERIFY(modal->executou());
    QVERIFY(!marcacaoVisivel);
    QVERIFY(!colunaMarcacao);
    QVERIFY(!chaveVisivel);
    QCOMPARE(linhas, 7);
    QVERIFY(retorno);
    QCOMPARE(*retorno, QStringList{u"CHL"_s});
}

// Checks how the lot grid shares out its width: a fixed check column, resizable columns, a
// stretched last one and no horizontal scrolling. It then drags a header edge as a user would.
void tst_PesquisaGlobal7Report::colunasDaGradeDeLotes()
{
    QFETCH(QString, engine);
    KOLVA_REQUIRE_ENGINE(engine);
    SessaoTeste sessao(engine);
    // The lot lookup of the sample day, as the filter panel starts it.
    session::LimpaClausulaIn(4);
    janela()->Word_Search->clear();
    janela()->parametrosPesquisa.Sql = statements::comLiterais(
        statements::candidatosLote(), session::Global_Library->dialect(), 1, embedded::sampleSlaughterDate());
    janela()->parametrosPesquisa.utilizaMultiplasSelecao = true;

    QStringList modos;
    bool estica = false, rolagem = true;
    int largura = 0, necessaria = 0, antes = 0, depois = 0;
    auto modal = Modal::quando<TF_PesquisaGlobal7Report>([&](TF_PesquisaGlobal7Report *j) {
        QTableView *grade = j->cxGrid1;
        QHeaderView *titulos = grade->horizontalHeader();
        for (int c = 0; c < titulos->count(); ++c) {
            if (!titulos->isSectionHidden(c))
                modos.append(QString::number(int(titulos->sectionResizeMode(c))));
        }
        estica = titulos->stretchLastSection();
        // A scroll bar whose maximum is 0 has nothing to scroll, which means that all visible
        // columns fit in the viewport.
        rolagem = grade->horizontalScrollBar()->maximum() > 0;
        // "Propriedade Rural", the last column: wide enough for the longest farm of the day.
        largura = grade->columnWidth(2);
        // Takes the widest size hint over all rows, because the column must fit the longest name
        // and not just that of the first row.
        for (int r = 0; r < j->quantidadeLinhas(); ++r)
            necessaria = qMax(necessaria, grade->sizeHintForIndex(grade->model()->index(r, 2)).width());
        j->grab().save(pastaCapturas() + u"/pesquisa_lotes_colunas.png"_s);

        // The user widens "Sequência" by dragging its right edge.
        antes = grade->columnWidth(1);
        // The last pixel inside the section, where the header offers its resize handle: a section
        // at 100 with width 80 gives 179.
        const int borda = titulos->sectionViewportPosition(1) + antes - 1;
        const int y = titulos->height() / 2;
        QTest::mousePress(titulos->viewport(), Qt::LeftButton, {}, QPoint(borda, y));
        // Built by hand so that the move carries the left button as held. A header that sees a
        // move with no button down drops the resize. The button field stays NoButton, as no button
        // changes state during a move.
        QMouseEvent arrasto(QEvent::MouseMove, QPointF(borda + 40, y), titulos->viewport()->mapToGlobal(QPointF(borda + 40, y)),
                            Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        // sendEvent() delivers at once, so the column is already resized when the release follows.
        QApplication::sendEvent(titulos->viewport(), &arrasto);
        QTest::mouseRelease(titulos->viewport(), Qt::LeftButton, {}, QPoint(borda + 40, y));
        depois = grade->columnWidth(1);
        j->B_CancelaClick();
    });
    QVERIFY(!janela()->Open());
    QVERIFY(modal->executou());
    // The check column keeps its width; the others are the user's to resize.
    QCOMPARE(modos, (QStringList{QString::number(QHeaderView::Fixed), QString::number(QHeaderView::Interactive),
                                 QString::number(QHeaderView::Interactive)}));
    QVERIFY(estica);
    QVERIFY(!rolagem);
    // The > 0 part guards against an empty grid, where the needed width would be 0 and the
    // comparison would pass without checking a name.
    QVERIFY2(necessaria > 0 && largura >= necessaria, qPrintable(u"%1 < %2"_s.arg(largura).arg(necessaria)));
    // The pointer moved 40 pixels from where it was pressed, so the column must have grown by
    // exactly that much.
    QCOMPARE(depois, antes + 40);
}

// Provides main() with the application object that widgets need. The class with Q_OBJECT is
// defined in a .cpp file, so its moc output is included right after.
QTEST_MAIN(tst_PesquisaGlobal7Report)
#include "tst_pesquisaglobal7report.moc"
