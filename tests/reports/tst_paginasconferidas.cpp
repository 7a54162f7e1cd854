// Pages read as an inspector reads them (conferepaginas.h), over runs the other report tests do
// not make: R08 and R10 of every line of the sample plant, R08 with the filter sets that once
// left a page with only its header and footer before the summary, and the 4,000-carcass day
// on one line. The number of faults of each run is logged, so a change shows what it mends.

#include <corridar08.h>
#include <corridar10.h>

#include <conferepaginas.h>
#include <embedded.h>
#include <generator.h>
#include <plantateste.h>
#include <sessao.h>
#include <testdb.h>

#include <kolva/kolva.h>
#include <report/report.h>

#include <QTest>

Q_DECLARE_METATYPE(kolva::reports::r08::ParametrosR08)
Q_DECLARE_METATYPE(kolva::reports::r10::ParametrosR10)

using namespace kolva;
using namespace Qt::StringLiterals;

namespace {

const QDate diaDaAmostra(2026, 11, 10);

// The whole 4,000-carcass day on line 1, in a database of this program's own.
QString servidorDoDiaCheio(const QString &engine)
{
    return embedded::teste::plantaPropria(engine, u"kolva_paginas_dia_cheio"_s, [](QSqlDatabase &db) {
        embedded::GeneratorOptions opcoes;
        opcoes.carcasses = 4000;
        opcoes.linhaUnica = true;
        embedded::generateSamplePlant(db, opcoes);
    });
}

void confere(const report::Document &doc, const report::ReportDef &layout)
{
    const QStringList faltas = test::faltasNasPaginas(doc, layout);
    auto quantas = [&](const QString &tipo) { return int(faltas.filter(tipo).size()); };
    qInfo("%d página(s), %d falta(s): %d além da caixa, %d perto da borda, %d sobrepostas, %d página(s) só com "
          "cabeçalho e rodapé",
          doc.pageCount(), int(faltas.size()), quantas(u"além da caixa"_s), quantas(u"da borda do papel"_s),
          quantas(u" sobre "_s), quantas(u"só cabeçalho e rodapé"_s));
    if (qEnvironmentVariableIsSet("KOLVA_FALTAS"))
        for (const QString &f : faltas)
            qInfo("%s", qPrintable(f));
    test::conferePaginas(doc, layout);
}

} // namespace

class tst_PaginasConferidas : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void r08_data();
    void r08();
    void r10_data();
    void r10();
    void diaCheio_data();
    void diaCheio();
};

void tst_PaginasConferidas::r08_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<reports::r08::ParametrosR08>("parametros");

    for (const QString &engine : test::engines()) {
        for (int linha : {1, 2, 3}) {
            reports::r08::ParametrosR08 p;
            p.linha = linha;
            p.data = diaDaAmostra;
            QTest::addRow("%s linha %d", qPrintable(engine), linha) << engine << p;
            p.assinaturas = true;
            p.conformePara = false;
            QTest::addRow("%s linha %d assinaturas sem conforme para", qPrintable(engine), linha) << engine << p;
        }
        reports::r08::ParametrosR08 p;
        p.data = diaDaAmostra;
        p.linha = 1;
        p.habilitacoes = {u"HAL"_s, u"MI"_s};
        p.lotes = {u"2"_s, u"3"_s};
        QTest::addRow("%s linha 1 HAL MI lotes 2 3", qPrintable(engine)) << engine << p;
        p = {};
        p.data = diaDaAmostra;
        p.linha = 3;
        p.habilitacoes = {u"CHL"_s};
        QTest::addRow("%s linha 3 CHL", qPrintable(engine)) << engine << p;
        p.linha = 2;
        p.conformePara = false;
        QTest::addRow("%s linha 2 CHL sem conforme para", qPrintable(engine)) << engine << p;
    }
}

void tst_PaginasConferidas::r08()
{
    QFETCH(QString, engine);
    QFETCH(reports::r08::ParametrosR08, parametros);
    KOLVA_REQUIRE_ENGINE(engine);

    test::SessaoTeste sessao(engine);
    reports::r08::CorridaR08 corrida;
    std::shared_ptr<report::Document> doc;
    try {
        doc = corrida.produz(parametros);
    } catch (const Erro &erro) {
        if (erro.tipo() != Erro::Tipo::NadaARelatar)
            throw;
        QSKIP("nada a relatar");
    }
    confere(*doc, corrida.ppRel().definition());
}

void tst_PaginasConferidas::r10_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<reports::r10::ParametrosR10>("parametros");

    for (const QString &engine : test::engines()) {
        for (int linha : {1, 2, 3}) {
            reports::r10::ParametrosR10 p;
            p.linha = linha;
            p.data = diaDaAmostra;
            QTest::addRow("%s linha %d", qPrintable(engine), linha) << engine << p;
        }
    }
}

void tst_PaginasConferidas::r10()
{
    QFETCH(QString, engine);
    QFETCH(reports::r10::ParametrosR10, parametros);
    KOLVA_REQUIRE_ENGINE(engine);

    test::SessaoTeste sessao(engine);
    reports::r10::CorridaR10 corrida;
    const auto doc = corrida.produz(parametros);
    confere(*doc, corrida.ppRelatorio().definition());
}

void tst_PaginasConferidas::diaCheio_data()
{
    QTest::addColumn<QString>("engine");
    for (const QString &engine : test::engines())
        QTest::newRow(qPrintable(engine)) << engine;
}

void tst_PaginasConferidas::diaCheio()
{
    QFETCH(QString, engine);
    KOLVA_REQUIRE_ENGINE(engine);

    test::SessaoTeste sessao(session::ParameterText(test::textoConexao(servidorDoDiaCheio(engine), engine, 1)));
    reports::r10::ParametrosR10 p10;
    p10.linha = 1;
    p10.data = diaDaAmostra;
    reports::r10::CorridaR10 r10;
    const auto doc10 = r10.produz(p10);
    QVERIFY(doc10->pageCount() > 100);
    confere(*doc10, r10.ppRelatorio().definition());

    reports::r08::ParametrosR08 p08;
    p08.linha = 1;
    p08.data = diaDaAmostra;
    reports::r08::CorridaR08 r08;
    const auto doc08 = r08.produz(p08);
    QVERIFY(doc08->pageCount() > 30);
    confere(*doc08, r08.ppRel().definition());
}

QTEST_MAIN(tst_PaginasConferidas)
#include "tst_paginasconferidas.moc"
