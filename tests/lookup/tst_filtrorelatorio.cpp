// The filter panel of both report forms on the sample plant, on SQLite and PostgreSQL: initial
// values, the three lookups with their exclusions, and what the report runs make of its lists
// (keys, flags, texts) with their failures.

#include "apoio.h"

#include "forms/dateedit.h"
#include "forms/printform7.h"
#include "lookup/filtrorelatorio.h"
#include <listasfiltro.h>
#include "lookup/lookup.h"
#include "lookup/pesquisaglobal7report.h"

#include <generator.h>
#include <mapeamentocamara.h>
#include <registroph.h>
#include <kolva/kolva.h>
#include <testdb.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace kolva;
using namespace kolva::lookup;
using namespace kolva::lookupteste;
using namespace Qt::StringLiterals;

namespace {

// The panel in the settings each report form gives it.
ConfiguracaoFiltro configuracao(const QString &relatorio)
{
    // Any text other than "R08" gets the settings of the R10 form.
    return relatorio == u"R08"_s ? reports::r08::TF_RMapeamentoCamaraResfriamentoV6::configuracaoFiltro()
                                 : reports::r10::TF_RMapaRegistroPHV6::configuracaoFiltro();
}

// Rows shared by the tests that need nothing beyond an engine and a report: two rows per engine,
// which each test reads with QFETCH.
void linhasPorBancoERelatorio()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("relatorio");
    for (const QString &e : test::engines()) {
        for (const QString &r : {u"R08"_s, u"R10"_s})
            QTest::newRow(qPrintable(e + u' ' + r)) << e << r;
    }
}

// A panel shown as its form shows it: FormShow has run when this returns.
std::unique_ptr<TFiltroRelatorio> painelExibido(const QString &relatorio)
{
    auto painel = std::make_unique<TFiltroRelatorio>(configuracao(relatorio));
    auto vigia = Modal::fechaApos(5000); // an error box of FormShow must not hang the test
    painel->show();
    // QVERIFY leaves with a plain return, which a function returning a pointer cannot hold. A
    // panel that is not exposed is therefore reported as a warning and still handed to the caller.
    if (!QTest::qWaitForWindowExposed(painel.get()))
        qWarning("panel not exposed");
    painel->activateWindow();
    return painel;
}

// Splits with the program's own line function, so the tests count lines as the panel does. Lines
// of blanks stay lines: "  \n " gives two.
QStringList linhasDoMemo(const QPlainTextEdit *memo)
{
    return linhasDoTexto(memo->toPlainText());
}

// What a report's run made of the lists (memo texts): its keys, flags and header texts, and the
// failure that stopped it. The runs fill before they read anything, so line 0 does.
struct Preenchimento
{
    FiltroLista procedencia;
    FiltroLista lote;
    // Read back for R10 alone; for R08 it keeps its default value.
    FiltroLista camara;
    // Empty when the run went through or merely had nothing to report.
    QString erro;
};

// Needs an open SessaoTeste, since Global_Library is dereferenced to build the run. The three
// texts are split into lines, handed to the run's parameters and prepared; the filters are then
// read from the run object itself.
Preenchimento preenche(const QString &relatorio, const QString &destinos, const QString &lotes,
                       const QString &camaras)
{
    Preenchimento r;
    // The two runs have unrelated parameter types with the same member names, so one generic
    // lambda serves both. It takes the parameters by value and changes its own copy.
    auto colhe = [&](auto &corrida, auto parametros) {
        parametros.imprimeDataEmissao = false;
        parametros.habilitacoes = linhasDoTexto(destinos);
        parametros.lotes = linhasDoTexto(lotes);
        parametros.camaras = linhasDoTexto(camaras);
        try {
            corrida.prepara(parametros);
        } catch (const kolva::Erro &e) {
            // Apart from the lists and the issue-date option the parameters keep their defaults,
            // so a run that finds nothing is an expected end here. The text of any other failure
            // is kept for the test to compare.
            if (e.tipo() != kolva::Erro::Tipo::NadaARelatar)
                r.erro = QString::fromUtf8(e.what());
        }
        // Read after the catch, so a run stopped halfway still shows how far its filters got.
        // ordemEFalhaDeConversao depends on this.
        r.procedencia = corrida.filtroProcedencia();
        r.lote = corrida.filtroLote();
    };
    if (relatorio == u"R08"_s) {
        reports::r08::CorridaR08 corrida(*kolva::session::Global_Library);
        colhe(corrida, reports::r08::ParametrosR08());
    } else {
        reports::r10::CorridaR10 corrida(*kolva::session::Global_Library);
        colhe(corrida, reports::r10::ParametrosR10());
        r.camara = corrida.filtroCamara();
    }
    return r;
}

} // namespace

// Each test opens its own session, shows a panel or prepares a run, and then compares the memos
// with the session's numbered IN-list keys. Lookups and message boxes are modal, so their watcher
// is set up before the click or key that opens them, and its callback plays the user's part.
class tst_FiltroRelatorio : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // F_PesquisaGlobal7Report exists between these two calls and is shared by all the tests, which
    // is why those that open it first clear its search text.
    void initTestCase() { CriaPesquisas(nullptr); }
    void cleanupTestCase() { LiberaPesquisas(); }
    void cleanup();

    void exibicao_data();
    void exibicao();
    void preenchimento_data();
    void preenchimento();
    void ordemEFalhaDeConversao_data() { linhasPorBancoERelatorio(); }
    void ordemEFalhaDeConversao();
    void pesquisaHabilitacao_data() { linhasPorBancoERelatorio(); }
    void pesquisaHabilitacao();
    void pesquisaLote_data() { linhasPorBancoERelatorio(); }
    void pesquisaLote();
    void loteExigeData_data() { linhasPorBancoERelatorio(); }
    void loteExigeData();
    void pesquisaCamara_data();
    void pesquisaCamara();
    void linhaNaoNumericaImpedePesquisa_data() { linhasPorBancoERelatorio(); }
    void linhaNaoNumericaImpedePesquisa();
    void teclaF3_data();
    void teclaF3();
    void rotulosEEnterNoFormulario_data() { linhasPorBancoERelatorio(); }
    void rotulosEEnterNoFormulario();
};

void tst_FiltroRelatorio::cleanup()
{
    // Runs after each data row, when the test's local panel has been destroyed. The shared lookup
    // windows do not count as long as they are hidden; one left open would be named here.
    QCOMPARE(janelasVisiveis(), QStringList());
    // An override cursor still set would mean that a busy cursor was put up and not restored, for
    // instance on an error path.
    QVERIFY(!QApplication::overrideCursor());
}

void tst_FiltroRelatorio::exibicao_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("relatorio");
    QTest::addColumn<int>("empresa");
    QTest::addColumn<QStringList>("linhas");
    QTest::addColumn<bool>("dataEmissao");
    // The session company's line leads the list. "Abate Bovinos" belongs to company 2 and "Abate
    // Bovinos - Linha 1" to company 1, so the same three names come in a different order.
    const QStringList daEmpresa1 = {u"Abate Bovinos - Linha 1"_s, u"Abate Bovinos - Linha 2"_s,
                                    u"Abate Bovinos"_s};
    const QStringList daEmpresa2 = {u"Abate Bovinos"_s, u"Abate Bovinos - Linha 1"_s,
                                    u"Abate Bovinos - Linha 2"_s};
    for (const QString &e : test::engines()) {
        // The last column is the issue-date option, which follows the company: on for company 1,
        // off for company 2.
        QTest::newRow(qPrintable(e + u" R08 empresa 1"_s)) << e << u"R08"_s << 1 << daEmpresa1 << true;
        QTest::newRow(qPrintable(e + u" R10 empresa 2"_s)) << e << u"R10"_s << 2 << daEmpresa2 << false;
    }
}

void tst_FiltroRelatorio::exibicao()
{
    QFETCH(QString, engine);
    QFETCH(QString, relatorio);
    QFETCH(int, empresa);
    QFETCH(QStringList, linhas);
    QFETCH(bool, dataEmissao);
    KOLVA_REQUIRE_ENGINE(engine);
    // Declared before the panel, so the panel is destroyed while the session is still open. The
    // other tests keep the same order.
    SessaoTeste sessao(engine, empresa);
    auto painel = painelExibido(relatorio);

    QCOMPARE(controle<forms::TDateEdit>(*painel, "cxDateEditDataAbate")->date(), QDate::currentDate());
    QStringList vistas;
    for (int i = 0; i < controle<QComboBox>(*painel, "DBLookupComboBoxLinha")->count(); ++i)
        vistas.append(controle<QComboBox>(*painel, "DBLookupComboBoxLinha")->itemText(i));
    QCOMPARE(vistas, linhas);
    QCOMPARE(controle<QComboBox>(*painel, "DBLookupComboBoxLinha")->currentIndex(), 0);
    QCOMPARE(painel->empresaDaLinha().toInt(), empresa);
    QCOMPARE(painel->ImprimiDataEmissao(), dataEmissao);
    for (QLabel *rotulo : {controle<QLabel>(*painel, "lblDestinos"), controle<QLabel>(*painel, "txtLote"), controle<QLabel>(*painel, "txtCamara")})
        QCOMPARE(rotulo->text(), u"<Todas>"_s);
    // Each report has optional controls of its own: the situation group for R10, the check boxes
    // for R08. findChild returns null for a control the panel did not create, which is how the
    // other report's control is shown to be absent.
    if (relatorio == u"R10"_s) {
        QCOMPARE(painel->valores().situacao, 2);
        QVERIFY(!painel->findChild<QCheckBox *>(u"chkExibirConformePara"_s));
    } else {
        QVERIFY(painel->valores().exibirConformePara);
        QVERIFY(!painel->valores().exibirAssinatura);
        QVERIFY(!painel->findChild<QGroupBox *>(u"rgSituacao"_s));
    }

    // Picking the other company's line with the keyboard changes the line, not the option.
    const int daOutra = int(linhas.indexOf(u"Abate Bovinos - Linha 1"_s)) == 0 ? 2 : 1;
    // Index 2 in company 1's list and index 1 in company 2's, in both cases a line of the other
    // company. 3 - empresa turns 1 into 2 and 2 into 1.
    controle<QComboBox>(*painel, "DBLookupComboBoxLinha")->setCurrentIndex(daOutra);
    QCOMPARE(painel->empresaDaLinha().toInt(), 3 - empresa);
    // Gives a delayed reading of the option time to happen; without the wait, the unchanged value
    // below would prove little.
    QTest::qWait(50);
    QCOMPARE(painel->ImprimiDataEmissao(), dataEmissao);

    // Picking it in the drop-down reads the option again for the picked line's company.
    controle<QComboBox>(*painel, "DBLookupComboBoxLinha")->setCurrentIndex(0);
    // With index 0 current again, the click below is a real change of line.
    controle<QComboBox>(*painel, "DBLookupComboBoxLinha")->showPopup();
    QAbstractItemView *lista = controle<QComboBox>(*painel, "DBLookupComboBoxLinha")->view();
    QVERIFY(QTest::qWaitForWindowExposed(lista->window()));
    QTest::qWait(QApplication::doubleClickInterval() + 100); // the list ignores the opening click
    QTest::mouseClick(lista->viewport(), Qt::LeftButton, {},
                      lista->visualRect(lista->model()->index(daOutra, 0)).center());
    // Retried for a while, because the option may be read after the click has been handled. The
    // other company has the opposite setting, so the expected value is the negated one.
    QTRY_COMPARE(painel->ImprimiDataEmissao(), !dataEmissao);
    QVERIFY(!lista->isVisible());
    // The picked line's code: "Abate Bovinos" is 3 and "Abate Bovinos - Linha 1" is 1.
    QCOMPARE(painel->valores().linha, empresa == 1 ? 3.0 : 1.0);
}

// The chave columns give the expected content of the session's keys 3, 4 and 2 after the run:
// habilitações, lots and R10's chambers. Numbers are listed in ascending order, not as typed.
void tst_FiltroRelatorio::preenchimento_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("relatorio");
    QTest::addColumn<QString>("destinos");
    QTest::addColumn<QString>("lotes");
    QTest::addColumn<QString>("camaras");
    QTest::addColumn<QStringList>("chave3");
    QTest::addColumn<QList<int>>("chave4");
    QTest::addColumn<QList<int>>("chave2");
    QTest::addColumn<QStringList>("textos"); // habilitações, lots, chambers
    for (const QString &e : test::engines()) {
        for (const QString &r : {u"R08"_s, u"R10"_s}) {
            const bool r10 = r == u"R10"_s;
            // R08 has no chamber fill: its key 2 keeps what was there (the marker 999).
            const QList<int> semCamaras = r10 ? QList<int>() : QList<int>{999};
            const QString todas = u"<Todas>"_s;
            QTest::newRow(qPrintable(e + u' ' + r + u" vazias"_s))
                << e << r << QString() << QString() << QString() << QStringList() << QList<int>()
                << semCamaras << QStringList{todas, todas, r10 ? todas : QString()};
            // Lines of nothing but blanks count as no entry, so the keys, flags and texts come out
            // as for empty memos.
            QTest::newRow(qPrintable(e + u' ' + r + u" só brancos"_s))
                << e << r << u"  \n\n \t"_s << u" \n"_s << u"\n\n"_s << QStringList() << QList<int>()
                << semCamaras << QStringList{todas, todas, r10 ? todas : QString()};
            // Blank lines are dropped, but repeats and outer blanks stay: " UE", "CHN " and "UE"
            // are three values, shown as " UE, CHN , UE". Lots " 12", "7" and "12" go into the key
            // as the numbers 12, 7 and 12, while the header text keeps the blank before the first
            // 12.
            QTest::newRow(qPrintable(e + u' ' + r + u" como digitadas"_s))
                << e << r << u" UE\nCHN \n\nUE\n"_s << u" 12\n7\n\n12"_s << u"101\n 102"_s
                << QStringList{u" UE"_s, u"CHN "_s, u"UE"_s} << QList<int>{7, 12, 12}
                << (r10 ? QList<int>{101, 102} : semCamaras)
                << QStringList{u" UE, CHN , UE"_s, u" 12, 7, 12"_s, r10 ? u"101,  102"_s : QString()};
        }
    }
}

void tst_FiltroRelatorio::preenchimento()
{
    QFETCH(QString, engine);
    QFETCH(QString, relatorio);
    QFETCH(QString, destinos);
    QFETCH(QString, lotes);
    QFETCH(QString, camaras);
    QFETCH(QStringList, chave3);
    QFETCH(QList<int>, chave4);
    QFETCH(QList<int>, chave2);
    QFETCH(QStringList, textos);
    KOLVA_REQUIRE_ENGINE(engine);
    SessaoTeste sessao(engine);

    // Each key starts with a value that no list contains. If it is gone afterwards, the run
    // emptied the key before filling it; if it is still there, the run did not touch that key.
    marcaChave(2, {999});
    marcaChave(3, {u"XX"_s});
    marcaChave(4, {999});
    const Preenchimento r = preenche(relatorio, destinos, lotes, camaras);
    QCOMPARE(r.erro, QString());

    QCOMPARE(textosDaChave(3), chave3);
    QCOMPARE(numerosDaChave(4), chave4);
    QCOMPARE(numerosDaChave(2), chave2);
    // The flag is 1 exactly when at least one line reached the key, so memos of blanks leave the
    // report unfiltered.
    QCOMPARE(r.procedencia.filtrar, qint16(chave3.isEmpty() ? 0 : 1));
    QCOMPARE(r.lote.filtrar, qint16(chave4.isEmpty() ? 0 : 1));
    QCOMPARE(r.procedencia.texto, textos.at(0));
    QCOMPARE(r.lote.texto, textos.at(1));
    // R08 offers no chamber filter to compare; its third text is just a placeholder in the data
    // row.
    if (relatorio == u"R10"_s) {
        QCOMPARE(r.camara.filtrar, qint16(chave2.isEmpty() ? 0 : 1));
        QCOMPARE(r.camara.texto, textos.at(2));
    }
}

void tst_FiltroRelatorio::ordemEFalhaDeConversao()
{
    QFETCH(QString, engine);
    QFETCH(QString, relatorio);
    KOLVA_REQUIRE_ENGINE(engine);
    SessaoTeste sessao(engine);
    const bool r10 = relatorio == u"R10"_s;

    // The markers show which keys the run reached before it failed: a key still holding its marker
    // comes later in the fill order.
    marcaChave(2, {999});
    marcaChave(3, {u"XX"_s});
    marcaChave(4, {999});
    // The second lot has a blank after the digit and is refused, although a leading blank, as in "
    // 12", is accepted by preenchimento. The 9 after it is not reached.
    const Preenchimento r = preenche(relatorio, u"UE"_s, u"5\n6 \n9"_s, u"101"_s);
    QCOMPARE(r.erro, u"'6 ' is not a valid integer value"_s);
    // The lots key holds the lines before the faulty one; the flag and text went as far.
    QCOMPARE(numerosDaChave(4), QList<int>{5});
    QCOMPARE(r.lote.filtrar, qint16(1));
    QCOMPARE(r.lote.texto, u"5"_s);
    // R08 fills habilitações before lots; R10 chambers, then lots, then habilitações.
    QCOMPARE(textosDaChave(3), r10 ? QStringList{u"XX"_s} : QStringList{u"UE"_s});
    QCOMPARE(numerosDaChave(2), r10 ? QList<int>{101} : QList<int>{999});

    // R08's run writes key 1 from the chambers with the same rule.
    if (!r10) {
        // This time the lots are valid, so no error stops the run. The empty line is skipped and "
        // 101" is read as 101, which leaves 101 and 103 in key 1.
        QCOMPARE(preenche(relatorio, u"UE"_s, u"5"_s, u"103\n\n 101"_s).erro, QString());
        QCOMPARE(numerosDaChave(1), (QList<int>{101, 103}));
    }
}

void tst_FiltroRelatorio::pesquisaHabilitacao()
{
    QFETCH(QString, engine);
    QFETCH(QString, relatorio);
    KOLVA_REQUIRE_ENGINE(engine);
    SessaoTeste sessao(engine);
    auto painel = painelExibido(relatorio);
    F_PesquisaGlobal7Report->Word_Search->clear();
    // The codes go from the memo to key 3, the lookup leaves them out of its candidates, and the
    // rows picked there are added to the memo.
    controle<QPlainTextEdit>(*painel, "edtDestinos")->setPlainText(u"UE\nCHN\n"_s);

    QStringList candidatas;
    auto modal = Modal::quando<TF_PesquisaGlobal7Report>([&](TF_PesquisaGlobal7Report *j) {
        // The rows are read before anything is picked, so the list shows what the query offered.
        for (int r = 0; r < j->quantidadeLinhas(); ++r)
            candidatas.append(j->valor(r, u"Destino"_s).toString());
        // With the candidates CHL, HAL, LG and MI, the click in the selection column marks CHL in
        // row 0. The double click on row 2 adds LG and confirms, so no click on OK is needed.
        clicaCelula(j->cxGrid1, 0, TF_PesquisaGlobal7Report::grdColunSelecionado);
        duploCliqueCelula(j->cxGrid1, 2, 1);
    });
    QTest::mouseClick(controle<QToolButton>(*painel, "b_pesquisaDestino"), Qt::LeftButton);
    QVERIFY(modal->executou());
    // The memo's codes are what the candidates leave out.
    QCOMPARE(textosDaChave(3), (QStringList{u"CHN"_s, u"UE"_s}));
    QCOMPARE(candidatas, (QStringList{u"CHL"_s, u"HAL"_s, u"LG"_s, u"MI"_s}));
    // The picks follow the typed codes in grid order, and the line break that ended the typed text
    // leaves no empty line between them.
    QCOMPARE(linhasDoMemo(controle<QPlainTextEdit>(*painel, "edtDestinos")),
             (QStringList{u"UE"_s, u"CHN"_s, u"CHL"_s, u"LG"_s}));
    QCOMPARE(painel->focusWidget(), controle<QPlainTextEdit>(*painel, "edtDestinos"));
    // A memo with content has an empty label; the "<Todas>" text is for an empty one.
    QCOMPARE(controle<QLabel>(*painel, "lblDestinos")->text(), QString());
}

void tst_FiltroRelatorio::pesquisaLote()
{
    QFETCH(QString, engine);
    QFETCH(QString, relatorio);
    KOLVA_REQUIRE_ENGINE(engine);
    SessaoTeste sessao(engine);
    auto painel = painelExibido(relatorio);
    const QDate dia = embedded::sampleSlaughterDate();
    controle<forms::TDateEdit>(*painel, "cxDateEditDataAbate")->setDate(dia);
    F_PesquisaGlobal7Report->Word_Search->clear();
    // The blank before the 2 is deliberate: the key must hold the number 2, while the memo keeps
    // the line as typed.
    controle<QPlainTextEdit>(*painel, "edtLote")->setPlainText(u"1\n 2"_s);

    // The company's lots of that day, by another road.
    QSqlQuery q = session::Global_Library->execute(
        u"SELECT l.sequencia FROM kolva_pec.lote_abate l, kolva_pec.ordem_compra_gado o\n"
        u" WHERE l.id_ordem_compra_gado = o.id_ordem_compra_gado AND o.codigo_empresa = 1\n"
        u"   AND l.data = :DIA ORDER BY l.sequencia"_s,
        {{u"DIA"_s, dia}});
    QStringList esperadas;
    while (q.next()) {
        // Lots 1 and 2 are already in the memo, so the lookup must leave them out and offer the
        // rest of the day's lots in order of sequence.
        if (q.value(0).toInt() > 2)
            esperadas.append(q.value(0).toString());
    }
    // Makes sure that the sample day has enough lots for the comparison of content and order to
    // mean something.
    QVERIFY(esperadas.size() >= 3);

    QStringList candidatas;
    QString primeiraPropriedade;
    // Set inside the callback, since the panel in question can be looked at only while the lookup
    // is open. The starting value proves nothing by itself; executou() below shows that the
    // callback ran.
    bool semChave = true;
    auto modal = Modal::quando<TF_PesquisaGlobal7Report>([&](TF_PesquisaGlobal7Report *j) {
        for (int r = 0; r < j->quantidadeLinhas(); ++r)
            candidatas.append(j->valor(r, u"Sequência"_s).toString());
        primeiraPropriedade = j->valor(0, u"Propriedade Rural"_s).toString();
        semChave = !j->pnlAtivo->isVisible();
        j->grab().save(pastaCapturas() + u"/pesquisa_lotes.png"_s);
        // Marks all the candidates before OK, so the memo must end with the complete list of
        // expected lots.
        QTest::mouseClick(j->b_SelecionarTodos, Qt::LeftButton);
        QTest::mouseClick(j->B_OK, Qt::LeftButton);
    });
    QTest::mouseClick(controle<QToolButton>(*painel, "btnLote"), Qt::LeftButton);
    QVERIFY(modal->executou());
    QCOMPARE(numerosDaChave(4), (QList<int>{1, 2}));
    QCOMPARE(candidatas, esperadas);
    // The property text starts with the lot's sequence in brackets: if the first candidate is lot
    // 3, it starts with "( 3 )". A " - " must follow somewhere after that.
    QVERIFY2(primeiraPropriedade.startsWith(u"( "_s + esperadas.first() + u" )"_s)
                 && primeiraPropriedade.contains(u" - "_s),
             qPrintable(primeiraPropriedade));
    QVERIFY(semChave);
    QCOMPARE(linhasDoMemo(controle<QPlainTextEdit>(*painel, "edtLote")), QStringList({u"1"_s, u" 2"_s}) + esperadas);
    QCOMPARE(controle<QLabel>(*painel, "txtLote")->text(), QString());
}

void tst_FiltroRelatorio::loteExigeData()
{
    QFETCH(QString, engine);
    QFETCH(QString, relatorio);
    KOLVA_REQUIRE_ENGINE(engine);
    SessaoTeste sessao(engine);
    auto painel = painelExibido(relatorio);
    // Deleting the whole date leaves it empty.
    controle<forms::TDateEdit>(*painel, "cxDateEditDataAbate")->setFocus();
    QTest::keyClick(controle<forms::TDateEdit>(*painel, "cxDateEditDataAbate"), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(controle<forms::TDateEdit>(*painel, "cxDateEditDataAbate"), Qt::Key_Delete);
    QVERIFY(!painel->valores().data.isValid());
    controle<QPlainTextEdit>(*painel, "edtLote")->setPlainText(u"4"_s);
    // The marker must survive: a missing date has to stop the lookup before the memo's lots are
    // written to key 4.
    marcaChave(4, {999});

    QString texto;
    QMessageBox::Icon icone = QMessageBox::NoIcon;
    // The box is modal, so its text and icon are copied while it is open, and accept() lets the
    // click below return.
    auto aviso = Modal::quando<QMessageBox>([&](QMessageBox *m) {
        texto = m->text();
        icone = m->icon();
        m->accept();
    });
    QTest::mouseClick(controle<QToolButton>(*painel, "btnLote"), Qt::LeftButton);
    QVERIFY(aviso->executou());
    // The blank at the end belongs to the message and is compared too.
    QCOMPARE(texto, u"Atenção! Informe a Data do Abate antes de informar o Lote. "_s);
    QCOMPARE(icone, QMessageBox::Warning);
    QCOMPARE(numerosDaChave(4), QList<int>{999});
    QCOMPARE(linhasDoMemo(controle<QPlainTextEdit>(*painel, "edtLote")), QStringList{u"4"_s});
}

void tst_FiltroRelatorio::pesquisaCamara_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("relatorio");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<bool>("mostraLista");
    QTest::addColumn<QStringList>("depois");
    // Company 1 opened chambers 101 to 107 on the sample day (108 holds carcasses without an
    // opening record).
    const QStringList seis = {u"101"_s, u"102"_s, u"103"_s, u"104"_s, u"105"_s, u"106"_s};
    for (const QString &e : test::engines()) {
        for (const QString &r : {u"R08"_s, u"R10"_s}) {
            // Six of the seven opened chambers are in the memo. The one left, 107, is taken
            // without the lookup being shown.
            QTest::newRow(qPrintable(e + u' ' + r + u" uma candidata"_s))
                << e << r << seis.join(u'\n') << false << seis + QStringList{u"107"_s};
            // With all seven in the memo nothing is left to offer: the lookup opens with no rows,
            // and OK leaves the memo as it was.
            QTest::newRow(qPrintable(e + u' ' + r + u" todas já listadas"_s))
                << e << r << (seis + QStringList{u"107"_s}).join(u'\n') << true
                << seis + QStringList{u"107"_s};
        }
    }
}

void tst_FiltroRelatorio::pesquisaCamara()
{
    QFETCH(QString, engine);
    QFETCH(QString, relatorio);
    QFETCH(QString, memo);
    QFETCH(bool, mostraLista);
    QFETCH(QStringList, depois);
    KOLVA_REQUIRE_ENGINE(engine);
    SessaoTeste sessao(engine);
    auto painel = painelExibido(relatorio);
    controle<forms::TDateEdit>(*painel, "cxDateEditDataAbate")->setDate(embedded::sampleSlaughterDate());
    F_PesquisaGlobal7Report->Word_Search->clear();
    controle<QPlainTextEdit>(*painel, "edtCamara")->setPlainText(memo);

    int linhas = -1;
    // When the lookup must stay closed the watcher gets a shorter limit, and the check below
    // expects that its callback did not run.
    auto modal = Modal::quando<TF_PesquisaGlobal7Report>([&](TF_PesquisaGlobal7Report *j) {
        linhas = j->quantidadeLinhas();
        QTest::mouseClick(j->B_OK, Qt::LeftButton);
    }, mostraLista ? 5000 : 1500);
    QTest::mouseClick(controle<QToolButton>(*painel, "btnCamara"), Qt::LeftButton);
    QCOMPARE(modal->executou(), mostraLista);
    if (mostraLista)
        QCOMPARE(linhas, 0);
    QCOMPARE(linhasDoMemo(controle<QPlainTextEdit>(*painel, "edtCamara")), depois);
    QCOMPARE(painel->focusWidget(), controle<QPlainTextEdit>(*painel, "edtCamara"));
    // One value per memo line: six lines have five line breaks, so 5 + 1. Counted on the text from
    // before the lookup, so the added 107 is not in key 1. Both panels use key 1 here, whereas
    // R10's run puts its chambers in key 2.
    QCOMPARE(numerosDaChave(1).size(), memo.count(u'\n') + 1);
}

void tst_FiltroRelatorio::linhaNaoNumericaImpedePesquisa()
{
    QFETCH(QString, engine);
    QFETCH(QString, relatorio);
    KOLVA_REQUIRE_ENGINE(engine);
    SessaoTeste sessao(engine);
    auto painel = painelExibido(relatorio);
    controle<forms::TDateEdit>(*painel, "cxDateEditDataAbate")->setDate(embedded::sampleSlaughterDate());
    // The faulty line stands between two good ones, to show where the filling stops.
    controle<QPlainTextEdit>(*painel, "edtLote")->setPlainText(u"5\nx7\n8"_s);

    QString erro;
    auto caixa = Modal::quando<QMessageBox>([&](QMessageBox *m) {
        erro = m->text();
        m->accept();
    });
    QTest::mouseClick(controle<QToolButton>(*painel, "btnLote"), Qt::LeftButton);
    QVERIFY(caixa->executou());
    QCOMPARE(erro, u"'x7' is not a valid integer value"_s);
    // The failed conversion ends the click before the lookup opens. Key 4 keeps the 5 written
    // before it and does not get the 8 after it, and the memo is left for the user to correct.
    QVERIFY(!F_PesquisaGlobal7Report->isVisible());
    QCOMPARE(numerosDaChave(4), QList<int>{5});
    QCOMPARE(linhasDoMemo(controle<QPlainTextEdit>(*painel, "edtLote")), (QStringList{u"5"_s, u"x7"_s, u"8"_s}));
}

void tst_FiltroRelatorio::teclaF3_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("relatorio");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<bool>("abre");
    for (const QString &e : test::engines()) {
        for (const QString &r : {u"R08"_s, u"R10"_s}) {
            QTest::newRow(qPrintable(e + u' ' + r + u" habilitação"_s)) << e << r << u"edtDestinos"_s << true;
            QTest::newRow(qPrintable(e + u' ' + r + u" lote"_s)) << e << r << u"edtLote"_s << true;
            // In the chamber memo F3 opens the lookup for R08 only; on the R10 panel the key must
            // do nothing there.
            QTest::newRow(qPrintable(e + u' ' + r + u" câmara"_s)) << e << r << u"edtCamara"_s << (r == u"R08"_s);
        }
    }
}

void tst_FiltroRelatorio::teclaF3()
{
    QFETCH(QString, engine);
    QFETCH(QString, relatorio);
    QFETCH(QString, memo);
    QFETCH(bool, abre);
    KOLVA_REQUIRE_ENGINE(engine);
    SessaoTeste sessao(engine);
    auto painel = painelExibido(relatorio);
    controle<forms::TDateEdit>(*painel, "cxDateEditDataAbate")->setDate(embedded::sampleSlaughterDate());
    F_PesquisaGlobal7Report->Word_Search->clear();
    // The row names the memo; it needs the focus, as for a user pressing F3 in it.
    auto *alvo = painel->findChild<QPlainTextEdit *>(memo);
    alvo->setFocus();

    // Cancelling closes the lookup without a pick, so the memo must still be empty at the end
    // whether or not the window opened.
    auto modal = Modal::quando<TF_PesquisaGlobal7Report>(
        [](TF_PesquisaGlobal7Report *j) { j->B_CancelaClick(); }, abre ? 5000 : 1000);
    QTest::keyClick(alvo, Qt::Key_F3);
    // If nothing opens, the key press returns at once. Waiting 1100 ms outlasts the watcher's 1000
    // ms, so a lookup that opened late would still be caught.
    if (!abre)
        QTest::qWait(1100);
    QCOMPARE(modal->executou(), abre);
    QCOMPARE(alvo->toPlainText(), QString());
}

void tst_FiltroRelatorio::rotulosEEnterNoFormulario()
{
    QFETCH(QString, engine);
    QFETCH(QString, relatorio);
    KOLVA_REQUIRE_ENGINE(engine);
    SessaoTeste sessao(engine);

    // The panel inside the report-form frame, as the report forms carry it.
    forms::TCF_Print_Form7 formulario;
    formulario.setWindowTitle(relatorio == u"R08"_s
                                  ? u"R08 - Mapeamento de Câmaras de Resfriamento"_s
                                  : u"R10 - Registro de pH em Meias Carcaças"_s);
    // The client area is the parent and deletes the panel together with the form, so the panel
    // needs no owner of its own here.
    auto *painel = new TFiltroRelatorio(configuracao(relatorio), formulario.clientArea());
    auto *layout = new QVBoxLayout(formulario.clientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(painel);
    formulario.show();
    QVERIFY(QTest::qWaitForWindowExposed(&formulario));
    formulario.activateWindow();
    // size() leaves out the window's frame, so this compares the form's own area with the size in
    // the settings.
    QCOMPARE(formulario.size(), configuracao(relatorio).areaCliente);

    // Leaving a memo of blanks: "<Todos>" for lots, "<Todas>" for the others.
    controle<QPlainTextEdit>(*painel, "edtLote")->setPlainText(u"  \n "_s);
    controle<QPlainTextEdit>(*painel, "edtLote")->setFocus();
    // Key_Enter is the keypad's key. It moves to the chamber memo instead of adding a line, so the
    // lot text below still has its two lines of blanks.
    QTest::keyClick(controle<QPlainTextEdit>(*painel, "edtLote"), Qt::Key_Enter);
    QCOMPARE(painel->focusWidget(), controle<QPlainTextEdit>(*painel, "edtCamara"));
    QCOMPARE(controle<QLabel>(*painel, "txtLote")->text(), u"<Todos>"_s);
    QCOMPARE(linhasDoMemo(controle<QPlainTextEdit>(*painel, "edtLote")), (QStringList{u"  "_s, u" "_s}));
    controle<QPlainTextEdit>(*painel, "edtCamara")->setPlainText(u"101"_s);
    // Moving the focus away is what makes the chamber memo update its label: it holds 101, so the
    // label becomes empty. The empty habilitação memo still shows "<Todas>".
    controle<QPlainTextEdit>(*painel, "edtDestinos")->setFocus();
    QCOMPARE(controle<QLabel>(*painel, "txtCamara")->text(), QString());
    QCOMPARE(controle<QLabel>(*painel, "lblDestinos")->text(), u"<Todas>"_s);

    controle<QPlainTextEdit>(*painel, "edtDestinos")->setPlainText(u"UE\nCHN"_s);
    // The exit handlers are called directly to bring the labels in line with the new texts before
    // the picture is taken.
    painel->edtDestinosExit();
    controle<QPlainTextEdit>(*painel, "edtLote")->setPlainText(u"3"_s);
    painel->edtLoteExit();
    controle<forms::TDateEdit>(*painel, "cxDateEditDataAbate")->setDate(embedded::sampleSlaughterDate());
    // The file name holds the report but not the engine, so each report has one picture, from the
    // last engine that ran.
    formulario.grab().save(pastaCapturas() + u"/filtro_"_s + relatorio + u".png"_s);
}

QTEST_MAIN(tst_FiltroRelatorio)
#include "tst_filtrorelatorio.moc"
