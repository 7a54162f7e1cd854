// The single-select lookup on the sample plant's destinations, on SQLite and PostgreSQL.

#include "apoio.h"

#include "lookup/lookup.h"
#include "lookup/pesquisaglobal7.h"

#include <kolva/kolva.h>
#include <testdb.h>

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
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

// Read from 0, as the grid does, the columns are Destino 0, Descrição 1 and Prioridade 2; the
// positions given to Open count from 1. The query has no ORDER BY of its own, so the order seen in
// the tests comes from the last argument of Open or from a click on a title.
const QString destinos = u"SELECT d.sigla \"Destino\", d.descricao \"Descrição\", d.prioridade \"Prioridade\"\n"
                         u"  FROM kolva_pec.destino_abate d"_s;

// Shared by the _data slots of the tests that need nothing but the engine: each engine gives one
// row, and so one run of the test.
void linhasPorBanco()
{
    QTest::addColumn<QString>("engine");
    for (const QString &engine : test::engines())
        QTest::newRow(qPrintable(engine)) << engine;
}

// Reads the first column in row order, so comparing two results checks both which rows are listed
// and how they are sorted.
QStringList siglas(TF_PesquisaGlobal7 *j)
{
    QStringList s;
    for (int r = 0; r < j->quantidadeLinhas(); ++r)
        s.append(j->valor(r, 0).toString());
    return s;
}

// Clicks the middle of the title, away from the section edges, where a press would start a resize
// instead of a sort. The position is relative to the viewport, which is why the click goes there
// and not to the header itself.
void clicaTitulo(QTableView *grade, int coluna)
{
    QHeaderView *titulos = grade->horizontalHeader();
    const QPoint ponto(titulos->sectionViewportPosition(coluna) + titulos->sectionSize(coluna) / 2,
                       titulos->height() / 2);
    QTest::mouseClick(titulos->viewport(), Qt::LeftButton, {}, ponto);
}

// Dark pixels in the row indicator beside a row of the grid.
int pixelsEscuros(QTableView *grade, int linha)
{
    QHeaderView *indicador = grade->verticalHeader();
    const QImage imagem = indicador->viewport()->grab().toImage();
    const int topo = indicador->sectionViewportPosition(linha);
    int escuros = 0;
    // Only the strip of this row is scanned, over the full width of the header. A pixel counts as
    // dark when its gray level, from 0 to 255, is below 64.
    for (int y = topo; y < topo + indicador->sectionSize(linha); ++y) {
        for (int x = 0; x < imagem.width(); ++x)
            escuros += qGray(imagem.pixel(x, y)) < 64 ? 1 : 0;
    }
    return escuros;
}

} // namespace

// Drives the one shared form F_PesquisaGlobal7, which lives from initTestCase to cleanupTestCase,
// so a word left in it is still there at the next Open. Open blocks until the form closes; each
// test therefore registers its Modal handler first, and the handler must end by closing the form.
// Handlers only collect values, and the checks follow after Open, because a failed QCOMPARE inside
// a lambda would leave just the lambda.
class tst_PesquisaGlobal7 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { CriaPesquisas(nullptr); }
    void cleanupTestCase() { LiberaPesquisas(); }
    void cleanup();

    void rowidOculto_data() { linhasPorBanco(); }
    void rowidOculto();
    void ordemEPesquisaSeConservam_data() { linhasPorBanco(); }
    void ordemEPesquisaSeConservam();
    void confirmacoes_data();
    void confirmacoes();
    void somenteNavegacao_data() { linhasPorBanco(); }
    void somenteNavegacao();
    void consultaRecusada_data() { linhasPorBanco(); }
    void consultaRecusada();
    void gradeEIndicador();
};

// Runs after each data row. The form is shared, so the upper case choice is set again for the next
// run; ordemEPesquisaSeConservam expects Upper in its clause.
void tst_PesquisaGlobal7::cleanup()
{
    QCOMPARE(janelasVisiveis(), QStringList());
    QVERIFY(!QApplication::overrideCursor());
    F_PesquisaGlobal7->RadioMaiuscula->setChecked(true);
}

void tst_PesquisaGlobal7::rowidOculto()
{
    QFETCH(QString, engine);
    KOLVA_REQUIRE_ENGINE(engine);
    SessaoTeste sessao(engine);
    const QString sql = u"SELECT d.id_destino_abate ROWID, d.sigla \"Destino\", d.descricao \"Descrição\"\n"
                        u"  FROM kolva_pec.destino_abate d"_s;
    QStringList colunas;
    QString preselecionada;
    // Starts with the value that fails, so the check cannot pass unless the handler has really
    // looked at the grid.
    bool rowidVisivel = true;
    auto modal = Modal::quando<TF_PesquisaGlobal7>([&](TF_PesquisaGlobal7 *j) {
        for (int i = 0; i < j->ComboBox1->count(); ++i)
            colunas.append(j->ComboBox1->itemText(i));
        preselecionada = j->ComboBox1->currentText();
        rowidVisivel = !j->DBGrid1->isColumnHidden(0);
        j->grab().save(pastaCapturas() + u"/pesquisaglobal7.png"_s);
        j->B_CancelaClick();
    });
    // Position 3 counts the hidden ROWID as well: ROWID 1, Destino 2, Descrição 3. The combo box
    // leaves ROWID out but still preselects Descrição. Cancelling returns null.
    QVERIFY(F_PesquisaGlobal7->Open(sql, 2, 3, 3, pgWordSearch, u"Destino"_s).isNull());
    QVERIFY(modal->executou());
    QCOMPARE(colunas, (QStringList{u"Destino"_s, u"Descrição"_s}));
    QCOMPARE(preselecionada, u"Descrição"_s);
    QVERIFY(!rowidVisivel);
}

void tst_PesquisaGlobal7::ordemEPesquisaSeConservam()
{
    QFETCH(QString, engine);
    KOLVA_REQUIRE_ENGINE(engine);
    SessaoTeste sessao(engine);
    // A leftover word that would empty the list if showing the form ran a search.
    F_PesquisaGlobal7->Word_Search->setText(u"zzz"_s);

    QStringList inicial, pesquisada, reordenada, pesquisadaDeNovo;
    QStringList consulta;
    auto modal = Modal::quando<TF_PesquisaGlobal7>([&](TF_PesquisaGlobal7 *j) {
        // Showing runs no search: the whole list in its first order, whatever the word.
        inicial = siglas(j);
        j->Word_Search->setText(u"a"_s);
        QTest::keyClick(j->Word_Search, Qt::Key_Return);
        pesquisada = siglas(j);
        // Sorts by Prioridade while the search for "a" is in force; the same five rows must
        // remain, only in another order.
        clicaTitulo(j->DBGrid1, 2);
        reordenada = siglas(j);
        j->Word_Search->setFocus();
        // The second search must keep the order chosen by the click. "e" drops CHN and brings in
        // CHL, with UE still first.
        j->Word_Search->setText(u"e"_s);
        QTest::keyClick(j->Word_Search, Qt::Key_F3);
        pesquisadaDeNovo = siglas(j);
        consulta = j->linhasConsulta();
        j->B_CancelaClick();
    });
    // The blanks around the order column are deliberate: the list must still come sorted by
    // Descrição.
    QVERIFY(F_PesquisaGlobal7->Open(destinos, 1, 2, 3, pgWordSearch, u" Descrição "_s).isNull());
    QVERIFY(modal->executou());
    QCOMPARE(inicial, (QStringList{u"CHL"_s, u"CHN"_s, u"HAL"_s, u"HK"_s, u"LG"_s, u"MI"_s, u"UE"_s}));
    QCOMPARE(pesquisada, (QStringList{u"CHN"_s, u"HAL"_s, u"LG"_s, u"MI"_s, u"UE"_s}));
    QCOMPARE(reordenada, (QStringList{u"UE"_s, u"CHN"_s, u"HAL"_s, u"LG"_s, u"MI"_s}));
    QCOMPARE(pesquisadaDeNovo, (QStringList{u"UE"_s, u"CHL"_s, u"HAL"_s, u"LG"_s, u"MI"_s}));
    // The first three lines hold the wrapped query and are skipped. After two searches and one
    // sort there is still one clause below each marker, and the order is Prioridade alone.
    QCOMPARE(consulta.mid(3), (QStringList{u"/* Clausula WHERE */"_s,
                                           u"WHERE Upper(CAST(\"Descrição\" AS VARCHAR(4000))) LIKE :PALAVRA_PESQUISA"_s,
                                           u"/* Clausula ORDER BY */"_s,
                                           u"ORDER BY \"Prioridade\""_s}));
}

// como names the way of closing the form, except that "china" is itself the word to search. A null
// esperado means that Open must return null.
void tst_PesquisaGlobal7::confirmacoes_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("como");
    QTest::addColumn<QVariant>("esperado");
    for (const QString &e : test::engines()) {
        QTest::newRow(qPrintable(e + u" uma linha encontrada"_s)) << e << u"china"_s << QVariant(u"China"_s);
        QTest::newRow(qPrintable(e + u" duplo clique"_s)) << e << u"duplo"_s << QVariant(u"Halal - Oriente Médio"_s);
        QTest::newRow(qPrintable(e + u" Enter na grade"_s)) << e << u"enter"_s << QVariant(u"China"_s);
        QTest::newRow(qPrintable(e + u" lista vazia"_s)) << e << u"nenhum"_s << QVariant();
        QTest::newRow(qPrintable(e + u" cancela"_s)) << e << u"cancela"_s << QVariant();
    }
}

void tst_PesquisaGlobal7::confirmacoes()
{
    QFETCH(QString, engine);
    QFETCH(QString, como);
    QFETCH(QVariant, esperado);
    KOLVA_REQUIRE_ENGINE(engine);
    SessaoTeste sessao(engine);

    auto modal = Modal::quando<TF_PesquisaGlobal7>([&](TF_PesquisaGlobal7 *j) {
        if (como == u"duplo"_s) {
            // By Prioridade the rows start UE, CHN, CHL, HAL, LG, so row 3 from 0 is the Halal one
            // and row 1, used for Enter, is China.
            duploCliqueCelula(j->DBGrid1, 3, 1);
        } else if (como == u"enter"_s) {
            j->setLinhaAtual(1);
            j->DBGrid1->setFocus();
            QTest::keyClick(j->DBGrid1, Qt::Key_Return);
        } else if (como == u"cancela"_s) {
            QTest::keyClick(j->Word_Search, Qt::Key_Escape);
        } else {
            j->Word_Search->setText(como == u"nenhum"_s ? u"zzz"_s : como);
            QTest::keyClick(j->Word_Search, Qt::Key_Return);
            // The search may already have confirmed and closed the form, so OK is pressed only
            // while it is showing. With "zzz" the list is empty and OK must give null.
            if (j->isVisible())
                j->B_OKClick();
        }
    });
    const QVariant valor = F_PesquisaGlobal7->Open(destinos, 2, 2, 3, pgWordSearch, u"Prioridade"_s);
    QVERIFY(modal->executou());
    QCOMPARE(valor.isNull(), esperado.isNull());
    QCOMPARE(valor.toString(), esperado.toString());
}

void tst_PesquisaGlobal7::somenteNavegacao()
{
    QFETCH(QString, engine);
    KOLVA_REQUIRE_ENGINE(engine);
    SessaoTeste sessao(engine);
    // Would cut the list to one row if F3 still searched in this mode; the seven rows must stay as
    // they were.
    F_PesquisaGlobal7->Word_Search->setText(u"china"_s);

    bool barraVisivel = true, gradeComFoco = false;
    QStringList antes, depois;
    auto modal = Modal::quando<TF_PesquisaGlobal7>([&](TF_PesquisaGlobal7 *j) {
        barraVisivel = j->Panel1->isVisible() || j->B_Localiza->isVisible();
        gradeComFoco = j->DBGrid1->hasFocus();
        antes = siglas(j);
        QTest::keyClick(j->DBGrid1, Qt::Key_F3);
        depois = siglas(j);
        // Row 4 from 0 in the Prioridade order is LG, the value expected from Open.
        j->setLinhaAtual(4);
        QTest::keyClick(j->DBGrid1, Qt::Key_Return);
    });
    const QVariant valor = F_PesquisaGlobal7->Open(destinos, 1, 1, 1, pgSingle, u"Prioridade"_s);
    QVERIFY(modal->executou());
    QVERIFY(!barraVisivel);
    QVERIFY(gradeComFoco);
    QCOMPARE(antes.size(), 7);
    QCOMPARE(depois, antes);
    QCOMPARE(valor.toString(), u"LG"_s);
    // The next word search shows the bar again.
    auto outro = Modal::quando<TF_PesquisaGlobal7>([&](TF_PesquisaGlobal7 *j) {
        // barraVisivel is false by now, as checked above, so the last check also fails if this
        // handler never runs.
        barraVisivel = j->Panel1->isVisible() && j->Pesquisar1->isEnabled();
        j->B_CancelaClick();
    });
    QVERIFY(F_PesquisaGlobal7->Open(destinos, 1, 1, 1, pgWordSearch, QString()).isNull());
    QVERIFY(barraVisivel);
}

void tst_PesquisaGlobal7::consultaRecusada()
{
    QFETCH(QString, engine);
    KOLVA_REQUIRE_ENGINE(engine);
    SessaoTeste sessao(engine);
    // Set up before Open, so that a form shown in spite of the refused query cannot hold up the
    // run. The last check requires that it had nothing to close: the error must come without a
    // window.
    auto vigia = Modal::fechaApos(1500);
    QVERIFY_THROWS_EXCEPTION(kolva::Erro,
                             F_PesquisaGlobal7->Open(u"SELECT nada FROM kolva_pec.nao_existe"_s, 1, 1,
                                                     3, pgWordSearch, QString()));
    QVERIFY(!vigia->fechouPorTempo());
}

void tst_PesquisaGlobal7::gradeEIndicador()
{
    SessaoTeste sessao(u"sqlite"_s);
    bool interativas = true, estica = false, rolagem = true;
    QList<int> marcas; // dark pixels beside rows 0 and 2, first with row 0 current, then row 2
    auto modal = Modal::quando<TF_PesquisaGlobal7>([&](TF_PesquisaGlobal7 *j) {
        QHeaderView *titulos = j->DBGrid1->horizontalHeader();
        // Every column must stay resizable by the user while the last one stretches to fill the
        // width, with no horizontal scrolling left over.
        for (int c = 0; c < titulos->count(); ++c)
            interativas = interativas && titulos->sectionResizeMode(c) == QHeaderView::Interactive;
        estica = titulos->stretchLastSection();
        rolagem = j->DBGrid1->horizontalScrollBar()->maximum() > 0;
        // The indicator marks the current row from the start, and follows it.
        marcas << pixelsEscuros(j->DBGrid1, 0) << pixelsEscuros(j->DBGrid1, 2);
        // Two steps down lead from row 0 to row 2, the other row being measured.
        QTest::keyClick(j->DBGrid1, Qt::Key_Down);
        QTest::keyClick(j->DBGrid1, Qt::Key_Down);
        marcas << pixelsEscuros(j->DBGrid1, 0) << pixelsEscuros(j->DBGrid1, 2);
        j->grab().save(pastaCapturas() + u"/pesquisaglobal7_indicador.png"_s);
        j->B_CancelaClick();
    });
    QVERIFY(F_PesquisaGlobal7->Open(destinos, 1, 1, 1, pgSingle, u"Prioridade"_s).isNull());
    QVERIFY(modal->executou());
    QVERIFY(interativas);
    QVERIFY(estica);
    QVERIFY(!rolagem);
    QCOMPARE(marcas.size(), 4);
    // marcas holds row 0 and row 2 before the move, then the same two after it. The current row
    // needs more than 5 dark pixels and the other exactly 0, so anything dark drawn beside an
    // ordinary row fails the test.
    QVERIFY2(marcas[0] > 5 && marcas[1] == 0 && marcas[2] == 0 && marcas[3] > 5,
             qPrintable(u"%1 %2 %3 %4"_s.arg(marcas[0]).arg(marcas[1]).arg(marcas[2]).arg(marcas[3])));
}

QTEST_MAIN(tst_PesquisaGlobal7)
#include "tst_pesquisaglobal7.moc"
