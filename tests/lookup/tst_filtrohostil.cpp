// Hostile memo lines in the filter panel of both report forms: the destination lookup writes
// them to the session's IN-list as values, every one and unchanged, and opens as usual.

#include "apoio.h"

#include "lookup/filtrorelatorio.h"
#include <listasfiltro.h>
#include "lookup/lookup.h"
#include "lookup/pesquisaglobal7report.h"

#include <mapeamentocamara.h>
#include <registroph.h>
#include <testdb.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include <algorithm>

using namespace kolva;
using namespace kolva::lookup;
using namespace kolva::lookupteste;
using namespace Qt::StringLiterals;

class tst_FiltroHostil : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { CriaPesquisas(nullptr); }
    void cleanupTestCase() { LiberaPesquisas(); }
    void memoDestinos_data();
    void memoDestinos();
};

// The rows cross each engine with both report forms and five memo texts. No text holds a blank or
// repeated line, so the number of lines typed is also the number of values expected in the key.
void tst_FiltroHostil::memoDestinos_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("relatorio");
    QTest::addColumn<QStringList>("linhas");

    QStringList dezMil;
    for (int i = 0; i < 10000; ++i)
        dezMil << u"X%1'"_s.arg(i);
    const QList<QPair<const char *, QStringList>> casos = {
        {"quotes and OR", {u"' OR '1'='1"_s, u"UE"_s}},
        {"statement and comment", {u"1'); DELETE FROM KOLVA_USER_SESSION; --"_s, u"/* x */"_s}},
        {"wildcards and backslash", {u"%_*?\\"_s, u"\"CHN\""_s}},
        {"long line", {QString(3999, u'\'')}},
        {"10000 lines", dezMil},
    };
    for (const QString &e : test::engines()) {
        for (const QString &r : {u"R08"_s, u"R10"_s}) {
            for (const auto &[nome, linhas] : casos)
                QTest::newRow(qPrintable(e + u' ' + r + u' ' + QLatin1StringView(nome))) << e << r << linhas;
        }
    }
}

void tst_FiltroHostil::memoDestinos()
{
    QFETCH(QString, engine);
    QFETCH(QString, relatorio);
    QFETCH(QStringList, linhas);
    KOLVA_REQUIRE_ENGINE(engine);
    SessaoTeste sessao(engine);
    TFiltroRelatorio painel(relatorio == u"R08"_s ? reports::r08::TF_RMapeamentoCamaraResfriamentoV6::configuracaoFiltro()
                                                : reports::r10::TF_RMapaRegistroPHV6::configuracaoFiltro());
    {
        // This watcher lives only while the panel is being shown. It is gone at the end of the
        // block, before the click below opens a lookup it might close.
        auto vigia = Modal::fechaApos(5000);
        painel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&painel));
    }
    painel.activateWindow();
    // The lookup window is made once in initTestCase and shared by the rows, so a search text left
    // in it could narrow this row's candidates.
    F_PesquisaGlobal7Report->Word_Search->clear();
    controle<QPlainTextEdit>(painel, "edtDestinos")->setPlainText(linhas.join(u'\n'));

    int candidatas = -1;
    // Set up before the click, because the click does not return until the modal lookup has
    // closed. The long limit leaves room for the row with 10000 lines.
    auto modal = Modal::quando<TF_PesquisaGlobal7Report>([&](TF_PesquisaGlobal7Report *j) {
        candidatas = j->quantidadeLinhas();
        j->close();
    }, 60000);
    QTest::mouseClick(controle<QToolButton>(painel, "b_pesquisaDestino"), Qt::LeftButton);
    QVERIFY(modal->executou());
    QVERIFY(candidatas > 0); // the plant's destinations still list

    // Both sides are sorted because the key is compared without regard to order. Repeats are
    // removed from the expected list alone: a value written twice to key 3 would fail the size
    // check.
    QStringList esperadas = linhas;
    std::sort(esperadas.begin(), esperadas.end());
    esperadas.erase(std::unique(esperadas.begin(), esperadas.end()), esperadas.end());
    QStringList gravadas = textosDaChave(3);
    std::sort(gravadas.begin(), gravadas.end());
    QCOMPARE(gravadas.size(), esperadas.size());
    QVERIFY(gravadas == esperadas);
    // Only the leading lines are compared, as many as were typed: they must still stand in the
    // memo, in their order and with their characters unchanged.
    QCOMPARE(linhasDoTexto(controle<QPlainTextEdit>(painel, "edtDestinos")->toPlainText()).mid(0, linhas.size()), linhas);
}

QTEST_MAIN(tst_FiltroHostil)
#include "tst_filtrohostil.moc"
