// R08's data cases on a plant made for them, on every engine: the report run and what the
// printed report shows (sides, the disqualification rule, the chamber filter, the lot list, the
// cuts that feed the legends).

#include "r08planta.h"

#include <corridar08.h>

#include <clientdataset.h>
#include <kolva/kolva.h>
#include <report/report.h>

#include <conferepaginas.h>
#include <testdb.h>

#include <QSet>
#include <QTest>

#include <map>

using namespace kolva;
using namespace kolva::r08teste;
using namespace kolva::reports::r08;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(ParametrosR08)

namespace {

const QString planta = u"kolva_r08_casos"_s;

ParametrosR08 parametros(int linha, const QStringList &habilitacoes = {}, const QStringList &lotes = {},
                      const QStringList &camaras = {})
{
    ParametrosR08 p;
    p.linha = linha;
    p.data = dataCasos();
    p.habilitacoes = habilitacoes;
    p.lotes = lotes;
    p.camaras = camaras;
    return p;
}

// A run of R08, as the window and the headless command make it.
struct Execucao
{
    std::unique_ptr<CorridaR08> corrida;
    std::shared_ptr<report::Document> doc;
};

Execucao executa(const ParametrosR08 &p)
{
    Execucao e;
    e.corrida = std::make_unique<CorridaR08>(*kolva::session::Global_Library);
    try {
        e.doc = e.corrida->produz(p);
        test::conferePaginas(*e.doc, e.corrida->ppRel().definition());
    } catch (const Erro &erro) {
        // Nothing to report: no pages.
        if (erro.tipo() != Erro::Tipo::NadaARelatar || QString::fromUtf8(erro.what()) != CorridaR08::semMapeamento())
            throw;
    }
    return e;
}

// Fit / disqualified half carcasses per chamber, as the summary counts them.
QStringList contagens(const session::ClientDataSet &resumo)
{
    std::map<QString, std::pair<int, int>> porCamara;
    for (int r = 0; r < resumo.recordCount(); ++r) {
        auto &c = porCamara[resumo.value(r, resumo.fieldIndex(u"CAMARA"_s)).toString()];
        c.first += resumo.value(r, resumo.fieldIndex(u"CLASSIFICADOS"_s)).toInt();
        c.second += resumo.value(r, resumo.fieldIndex(u"DESCLASSIFICADOS"_s)).toInt();
    }
    QStringList linhas;
    for (const auto &[camara, c] : porCamara)
        linhas << u"%1: %2/%3"_s.arg(camara).arg(c.first).arg(c.second);
    return linhas;
}

void porMotor()
{
    QTest::addColumn<QString>("engine");
}

} // namespace

class tst_R08Casos : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lados_data();
    void lados();
    void desclassificacao_data();
    void desclassificacao();
    void filtroDeCamaras_data();
    void filtroDeCamaras();
    void listaDeLotes_data();
    void listaDeLotes();
    void cortesAlimentamLegendas_data();
    void cortesAlimentamLegendas();
};

void tst_R08Casos::lados_data()
{
    porMotor();
    QTest::addColumn<int>("empresa");
    QTest::addColumn<int>("linha");
    QTest::addColumn<QString>("camara");
    QTest::addColumn<QStringList>("bandas"); // of the chamber's listing, in order
    QTest::addColumn<int>("aberturas");      // chamber rows of the chamber
    for (const QString &engine : test::engines()) {
        // Per side: an A and a B row per carcass; lot 8's side B hangs in another chamber.
        QStringList ab;
        for (int i = 0; i < 10; ++i)
            ab << u"A"_s << u"B"_s;
        ab.removeAt(17); // carcass 8, side B (lots 1, 2 (carcasses 2 and 10), 3-7, then 8)
        QTest::newRow(qPrintable(engine + u" por lado"_s)) << engine << 7 << 71 << u"1 - Câmara Um"_s << ab << 2;
        // No parameter row: one "AB" row per carcass.
        QTest::newRow(qPrintable(engine + u" lados juntos"_s))
            << engine << 8 << 81 << u"1 - Câmara Junta"_s << QStringList{u"AB"_s, u"AB"_s, u"AB"_s} << 1;
    }
}

void tst_R08Casos::lados()
{
    QFETCH(QString, engine);
    QFETCH(int, empresa);
    QFETCH(int, linha);
    QFETCH(QString, camara);
    QFETCH(QStringList, bandas);
    QFETCH(int, aberturas);
    KOLVA_REQUIRE_ENGINE(engine);
    Sessao sessao(engine, planta, empresa);
    const Execucao e = executa(parametros(linha));
    QVERIFY(e.doc);
    // A chamber opened twice has two chamber rows, and one header and listing.
    const session::ClientDataSet &camaras = e.corrida->cds_Relatorio();
    int linhasDaCamara = 0;
    for (int r = 0; r < camaras.recordCount(); ++r)
        linhasDaCamara += camaras.value(r, camaras.fieldIndex(u"CAMARA"_s)).toString() == camara;
    QCOMPARE(linhasDaCamara, aberturas);
    QCOMPARE(textosDe(*e.doc, u"ppDBText5"_s).count(camara), 1);

    // The first chamber's pages: its listing, in order of lot, sequence and side.
    const auto cabecalhos = itensDe(*e.doc, u"ppDBText5"_s);
    QCOMPARE(cabecalhos.front().texto, camara);
    QStringList impressas;
    for (const Item &i : itensDe(*e.doc, u"ppDBText12"_s))
        if (textosDe(*e.doc, u"ppDBText5"_s, i.pagina).value(0) == camara)
            impressas << i.texto;
    QCOMPARE(impressas, bandas);
    QCOMPARE(textosDe(*e.doc, u"ppDBText8"_s, cabecalhos.front().pagina), QStringList(QString::number(bandas.size())));
    // The summary counts each half carcass once: each side, or the carcass as a whole.
    int total = 0;
    const session::ClientDataSet &resumo = e.corrida->cds_Resumo();
    for (int r = 0; r < resumo.recordCount(); ++r)
        if (resumo.value(r, resumo.fieldIndex(u"CAMARA"_s)).toString() == camara)
            total += resumo.value(r, resumo.fieldIndex(u"TOTAL_CAMARA"_s)).toInt();
    QCOMPARE(total, bandas.size());
}

void tst_R08Casos::desclassificacao_data()
{
    porMotor();
    QTest::addColumn<int>("empresa");
    QTest::addColumn<int>("linha");
    QTest::addColumn<QString>("lote");
    QTest::addColumn<QStringList>("contagens"); // chamber: fit / disqualified
    const QString um = u"1 - Câmara Um: "_s;
    for (const QString &engine : test::engines()) {
        auto caso = [&](const char *nome, int empresa, int linha, const QString &lote, const QStringList &c) {
            QTest::newRow(qPrintable(engine + u' ' + QLatin1StringView(nome))) << engine << empresa << linha << lote << c;
        };
        // Lot 1 also has carcasses in an inactive chamber and a tunnel: not counted.
        caso("nada encontrado", 7, 71, u"1"_s, {um + u"2/0"_s});
        caso("NR na linha, lado A", 7, 71, u"2"_s, {um + u"3/1"_s});
        caso("NR na câmara (ordem 7)", 7, 71, u"3"_s, {um + u"2/0"_s});
        caso("NE num ponto fora da visão", 7, 71, u"4"_s, {um + u"1/1"_s});
        caso("NR num ponto sem ordem", 7, 71, u"5"_s, {um + u"1/1"_s});
        caso("resultado OK", 7, 71, u"6"_s, {um + u"2/0"_s});
        caso("achado AB com lados separados", 7, 71, u"7"_s, {um + u"2/0"_s});
        caso("lado B em outra câmara", 7, 71, u"8"_s, {um + u"1/0"_s, u"2 - Câmara Dois: 0/1"_s});
        caso("lados juntos: achado AB desclassifica", 8, 81, u"1"_s, {u"1 - Câmara Junta: 1/1"_s});
        caso("lados juntos: achado do lado A não", 8, 81, u"2"_s, {u"1 - Câmara Junta: 1/0"_s});
    }
}

void tst_R08Casos::desclassificacao()
{
    QFETCH(QString, engine);
    QFETCH(int, empresa);
    QFETCH(int, linha);
    QFETCH(QString, lote);
    QFETCH(QStringList, contagens);
    KOLVA_REQUIRE_ENGINE(engine);
    Sessao sessao(engine, planta, empresa);
    const Execucao e = executa(parametros(linha, {}, {lote}));
    QVERIFY(e.doc);
    QCOMPARE(::contagens(e.corrida->cds_Resumo()), contagens);
    // The totals row of the summary adds them up.
    int fit = 0, fora = 0;
    for (const QString &c : contagens) {
        const QStringList n = c.section(u": "_s, 1).split(u'/');
        fit += n.at(0).toInt();
        fora += n.at(1).toInt();
    }
    QCOMPARE(textosDe(*e.doc, u"ppDBCalc4"_s), QStringList(QString::number(fit)));
    QCOMPARE(textosDe(*e.doc, u"ppDBCalc3"_s), QStringList(QString::number(fora)));
    QCOMPARE(textosDe(*e.doc, u"ppDBCalc2"_s), QStringList(QString::number(fit + fora)));
}

void tst_R08Casos::filtroDeCamaras_data()
{
    porMotor();
    QTest::addColumn<QStringList>("camaras");   // lines of the chamber memo
    QTest::addColumn<QStringList>("impressas"); // chamber titles, one per chamber
    QTest::addColumn<QString>("legenda");       // the header's chamber caption
    for (const QString &engine : test::engines()) {
        auto caso = [&](const char *nome, const QStringList &camaras, const QStringList &impressas,
                        const QString &legenda) {
            QTest::newRow(qPrintable(engine + u' ' + QLatin1StringView(nome))) << engine << camaras << impressas << legenda;
        };
        // Every active cooling chamber: not the inactive one, not the tunnel.
        caso("nenhuma", {}, {u"1 - Câmara Um"_s, u"2 - Câmara Dois"_s, u"5 - Câmara Lotes"_s}, u"<Todas>"_s);
        caso("só linhas em branco", {u"  "_s, QString()}, {u"1 - Câmara Um"_s, u"2 - Câmara Dois"_s, u"5 - Câmara Lotes"_s},
             u"<Todas>"_s);
        caso("digitada duas vezes", {u"7001"_s, u"7001"_s}, {u"1 - Câmara Um"_s}, u"7001,7001"_s);
        caso("espaços à esquerda", {u"  7005"_s}, {u"5 - Câmara Lotes"_s}, u"7005"_s);
        caso("inativa", {u"7003"_s}, {}, QString());
    }
}

void tst_R08Casos::filtroDeCamaras()
{
    QFETCH(QString, engine);
    QFETCH(QStringList, camaras);
    QFETCH(QStringList, impressas);
    QFETCH(QString, legenda);
    KOLVA_REQUIRE_ENGINE(engine);
    Sessao sessao(engine, planta, 7);
    const Execucao e = executa(parametros(71, {}, {}, camaras));
    QCOMPARE(bool(e.doc), !impressas.isEmpty());
    if (!e.doc)
        return;
    QStringList titulos = textosDe(*e.doc, u"ppDBText5"_s);
    titulos.removeDuplicates();
    QCOMPARE(titulos, impressas);
    QStringList legendas = textosDe(*e.doc, u"ppDBText3"_s);
    legendas.removeDuplicates();
    QCOMPARE(legendas, QStringList(legenda));
    // The summary covers the same chambers.
    QStringList resumidas;
    for (const QString &c : contagens(e.corrida->cds_Resumo()))
        resumidas << c.section(u':', 0, 0);
    QCOMPARE(resumidas, impressas);
    // A chamber without an opening record: no closing date, not maturing.
    for (const Item &t : itensDe(*e.doc, u"ppDBText5"_s)) {
        const QString maturacao = textosDe(*e.doc, u"ppDBText6"_s, t.pagina).value(0);
        const QString fechamento = textosDe(*e.doc, u"ppDBText7"_s, t.pagina).value(0);
        if (t.texto == u"2 - Câmara Dois"_s) {
            QCOMPARE(maturacao, u"SEM MATURAÇÃO"_s);
            QCOMPARE(fechamento, QString());
        } else if (t.texto == u"1 - Câmara Um"_s) {
            QCOMPARE(maturacao, u"MATURAÇÃO"_s);
            QCOMPARE(fechamento, u"15/03/2026 18:30"_s);
        }
    }
}

void tst_R08Casos::listaDeLotes_data()
{
    porMotor();
    QTest::addColumn<QStringList>("habilitacoes");
    QTest::addColumn<QStringList>("listados"); // lots in the chamber's listing
    QTest::addColumn<QStringList>("lista");    // lots in its header's list
    for (const QString &engine : test::engines()) {
        // Lot 3's carcass has no classification result: listed, but not in the lot list.
        QTest::newRow(qPrintable(engine + u" sem filtro"_s))
            << engine << QStringList()
            << QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s, u"9"_s}
            << QStringList{u"1"_s, u"2"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s, u"9"_s};
        // The listing tests the chamber destination (carcass 10: CHN), the lot list the
        // classification destination (UE everywhere).
        QTest::newRow(qPrintable(engine + u" habilitação da câmara"_s))
            << engine << QStringList{u"CHN"_s} << QStringList{u"2"_s} << QStringList();
        QTest::newRow(qPrintable(engine + u" habilitação da classificação"_s))
            << engine << QStringList{u"UE"_s}
            << QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s, u"9"_s}
            << QStringList{u"1"_s, u"2"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s, u"9"_s};
    }
}

void tst_R08Casos::listaDeLotes()
{
    QFETCH(QString, engine);
    QFETCH(QStringList, habilitacoes);
    QFETCH(QStringList, listados);
    QFETCH(QStringList, lista);
    KOLVA_REQUIRE_ENGINE(engine);
    Sessao sessao(engine, planta, 7);
    const Execucao e = executa(parametros(71, habilitacoes, {}, {u"7001"_s}));
    QVERIFY(e.doc);
    QStringList lotes = textosDe(*e.doc, u"ppDBText10"_s);
    lotes.removeDuplicates();
    QCOMPARE(lotes, listados);
    QCOMPARE(textosDe(*e.doc, u"ppDBText9"_s, 0), lista);
    // The header's text of the list.
    QCOMPARE(textosDe(*e.doc, u"pplblProcedencia"_s, 0),
             QStringList(habilitacoes.isEmpty() ? u"<Todas>"_s : habilitacoes.join(u", "_s)));
}

void tst_R08Casos::cortesAlimentamLegendas_data()
{
    porMotor();
    for (const QString &engine : test::engines())
        QTest::newRow(qPrintable(engine)) << engine;
}

void tst_R08Casos::cortesAlimentamLegendas()
{
    QFETCH(QString, engine);
    KOLVA_REQUIRE_ENGINE(engine);
    Sessao sessao(engine, planta, 7);
    const Execucao e = executa(parametros(71, {}, {u"8"_s, u"9"_s}));
    QVERIFY(e.doc);

    // Lot 9's anomalies cut at 40 characters: "11,101,...,109,1"; the "1" left of 110 names
    // another reason.
    const QStringList anomalias = textosDe(*e.doc, u"ppDBText23"_s);
    QVERIFY2(anomalias.contains(u"1 - Código curto"_s), qPrintable(anomalias.join(u" | "_s)));
    QVERIFY(anomalias.contains(u"109 - Motivo 109"_s));
    QVERIFY(!anomalias.contains(u"110 - Motivo 110"_s));
    QCOMPARE(anomalias.first(), u"1 - Código curto"_s);
    QList<int> codigos = numerosDaChave(6);
    codigos.removeAll(11);
    QCOMPARE(codigos.first(), 1);
    QVERIFY(!codigos.contains(110));

    // Its conforme-para list cut at 100: "DST01,...,DST16,DST1". The rendering half carcass of
    // lot 8 reads "GRAX - CONTAMINAÇÃO": its word GRAX brings the fixed row.
    const QStringList conforme = textosDe(*e.doc, u"ppDBText22"_s);
    QVERIFY2(conforme.contains(u"DST16 - Destino 16"_s), qPrintable(conforme.join(u" | "_s)));
    QVERIFY(conforme.contains(u"DST1 - Destino do corte"_s));
    QVERIFY(!conforme.contains(u"DST17 - Destino 17"_s));
    QCOMPARE(conforme.last(), u"GRAX - GRAXARIA"_s);
    const QStringList chave7 = textosDaChave(7);
    for (const QString &palavra : {u"GRAX"_s, u"-"_s, u"CONTAMINAÇÃO"_s, u"DST1"_s})
        QVERIFY2(chave7.contains(palavra), qPrintable(palavra));
    QCOMPARE(textosDe(*e.doc, u"ppDBText21"_s), (QStringList{u"UE - União Europeia"_s}));
}

QTEST_MAIN(tst_R08Casos)
#include "tst_r08casos.moc"
