// The pages of R08 and R10, item by item (kind, element, position, size, style and text), on the
// tests' plants, against the pages kept in paginas/: any change in how the reports are produced
// (batches, caches, fewer queries) must leave every page as it was. One set of pages for every
// engine: the embedded database and PostgreSQL print the same pages, in the same order, with
// the same numbers. The issue date and time and the user name are the texts masked. Each run
// also checks that the report's page observer hears of every page once, in order.
//
// Under KOLVA_PAGINAS_LOCALE the PostgreSQL pages come from a server of this program's own made
// with that locale, against the same pages: "C" (no Brazilian number format anywhere on the
// server), "pt_BR.UTF-8" (a server that sorts text by the Brazilian rules unless told not to).
//
// To take the pages anew after a deliberate change of the printed reports:
//   KOLVA_GRAVA_PAGINAS=1 tst_paginas

#include <corridar08.h>
#include <corridar10.h>

#include "r08planta.h"

#include <clientdataset.h>
#include <globallibrary.h>
#include <report/pagemodel.h>
#include <observador/observador.h>
#include <report/archive.h>
#include <report/report.h>
#include "../report/reporttest.h"

#include <embedded.h>
#include <generator.h>
#include <plantateste.h>
#include <servidorpg.h>
#include <sessao.h>
#include <conferepaginas.h>
#include <testdb.h>

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <functional>

#include <locale.h>

Q_DECLARE_METATYPE(kolva::reports::r08::ParametrosR08)
Q_DECLARE_METATYPE(kolva::reports::r10::ParametrosR10)

using namespace kolva;
using namespace Qt::StringLiterals;

namespace {

const QString nomePlantaR08 = u"kolva_paginas_r08"_s;
const QString nomePlantaR10 = u"kolva_paginas_r10"_s;

// The sample plant with R10's small day beside it, in a database of this program's own. Chamber
// 4 of the sample plant is numbered 10 here, so that "1 - …" and "10 - …" meet on line 1: a
// server sorting text by the Brazilian rules puts "10 - …" first, the plant's server "1 - …".
QString servidorR10(const QString &engine)
{
    return embedded::teste::plantaPropria(engine, nomePlantaR10, [](QSqlDatabase &db) {
        embedded::generateSamplePlant(db);
        QSqlQuery consulta(db);
        const QString roteiro = embedded::teste::resourceText(u":/r10/r10_fixture.sql"_s);
        for (const QString &comando : embedded::teste::statements(roteiro) + QStringList{
                 u"UPDATE KOLVA_MAT.CAMARA SET NUMERO_CAMARA = 10 WHERE NUMERO_CAMARA = 4"_s})
            if (!consulta.exec(comando))
                qFatal("%s: %s", qPrintable(comando), qPrintable(consulta.lastError().text()));
    });
}

struct SessaoR10 : test::SessaoTeste
{
    explicit SessaoR10(const QString &engine)
        : SessaoTeste(session::ParameterText(test::textoConexao(servidorR10(engine), engine, 1)))
    {
    }
};

QString cor(QRgb c)
{
    return QString::number(c, 16);
}

// The footer's user name: the login differs from engine to engine.
const QString usuarioR08 = u"ppDBText24"_s;
const QString usuarioR10 = u"ppDBText30"_s;

// Every item of every page as one line of text. Positions with three decimals: the same
// arithmetic gives the same floats, and a moved item shows at once.
QString textoDasPaginas(const report::Document &doc, const QString &usuario)
{
    QString saida;
    saida += u"paginas %1 (%2 x %3)\n"_s.arg(doc.pageCount()).arg(doc.pageWidth()).arg(doc.pageHeight());
    for (int p = 0; p < doc.pageCount(); ++p) {
        saida += u"-- pagina %1\n"_s.arg(p + 1);
        for (const report::PageItem &item : doc.page(p).items) {
            const QString fonte = doc.sourceName(item.source);
            const report::Style &s = doc.style(item.style);
            QString linha = u"%1 %2 %3 %4 %5 %6"_s.arg(int(item.kind))
                                .arg(fonte.isEmpty() ? u"-"_s : fonte)
                                .arg(item.x, 0, 'f', 3)
                                .arg(item.y, 0, 'f', 3)
                                .arg(item.w, 0, 'f', 3)
                                .arg(item.h, 0, 'f', 3);
            switch (item.kind) {
            case report::ItemKind::Text: {
                QString texto = doc.itemText(p, item);
                // The issue date and time: the one thing that changes from run to run.
                if (fonte == u"ppSystemVariable1"_s || fonte == u"ppSystemVariable2"_s) {
                    static const QRegularExpression data(
                        u"\\d\\d/\\d\\d/\\d{4}( \\d\\d:\\d\\d(:\\d\\d)?)?"_s);
                    texto.replace(data, u"<emissao>"_s);
                }
                if (fonte == usuario)
                    texto = u"<usuario>"_s;
                texto.replace(u'\\', u"\\\\"_s).replace(u'\n', u"\\n"_s).replace(u'\r', u"\\r"_s);
                linha += u" [%1 %2%3%4%5 %6 h%7 v%8] %9"_s.arg(s.font.family)
                             .arg(s.font.size)
                             .arg(s.font.bold ? u"b"_s : QString())
                             .arg(s.font.italic ? u"i"_s : QString())
                             .arg(s.font.underline ? u"u"_s : QString())
                             .arg(cor(s.textColor))
                             .arg(int(s.align))
                             .arg(int(s.valign))
                             .arg(texto);
                break;
            }
            case report::ItemKind::Rect:
            case report::ItemKind::Line:
                linha += u" [%1 %2 %3]"_s.arg(s.hasPen ? cor(s.penColor) : u"-"_s)
                             .arg(s.penWidth)
                             .arg(s.hasBrush ? cor(s.brushColor) : u"-"_s);
                break;
            case report::ItemKind::Image: {
                const QImage &imagem = doc.image(item.data);
                linha += u" [%1x%2 %3]"_s.arg(imagem.width()).arg(imagem.height()).arg(item.flags);
                break;
            }
            }
            saida += linha + u'\n';
        }
    }
    return saida;
}

QString arquivoEsperado(const QString &caso)
{
    return QStringLiteral(KOLVA_PAGINAS_DIR) + u'/' + caso + u".txt"_s;
}

// Compares with the kept pages (or keeps these, under KOLVA_GRAVA_PAGINAS); on a difference
// names the first line that differs.
void confere(const QString &caso, const QString &obtido)
{
    const QString arquivo = arquivoEsperado(caso);
    if (qEnvironmentVariableIsSet("KOLVA_GRAVA_PAGINAS")) {
        QFile f(arquivo);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(obtido.toUtf8());
        return;
    }
    QFile f(arquivo);
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(arquivo));
    const QString esperado = QString::fromUtf8(f.readAll());
    if (esperado == obtido)
        return;
    const QStringList a = esperado.split(u'\n');
    const QStringList b = obtido.split(u'\n');
    for (qsizetype i = 0; i < qMax(a.size(), b.size()); ++i) {
        if (a.value(i) != b.value(i))
            QFAIL(qPrintable(u"%1, linha %2:\n esperado: %3\n obtido:   %4"_s.arg(
                caso).arg(i + 1).arg(a.value(i), b.value(i))));
    }
}

// Produces the document with a page observer set (what the benchmark times the first page
// with), and checks that it heard of every page once, in order, as each was finished.
std::shared_ptr<report::Document> observaPaginas(const std::function<std::shared_ptr<report::Document>()> &produz)
{
    struct Ouvinte : Observador
    {
        QList<int> ouvidas;
        void paginaPronta(int paginas) override { ouvidas << paginas; }
    } ouvinte;
    Observador::instala(&ouvinte);
    const std::shared_ptr<report::Document> doc = produz();
    Observador::instala(nullptr);
    const QList<int> &ouvidas = ouvinte.ouvidas;
    QList<int> esperadas;
    for (int i = 1; doc && i <= doc->pageCount(); ++i)
        esperadas << i;
    if (ouvidas != esperadas) {
        qWarning("páginas observadas: %d de %d", int(ouvidas.size()), int(esperadas.size()));
        return nullptr;
    }
    return doc;
}

// The pages kept as an archive and read back: the same items, item by item.
void confereArquivo(const report::Document &doc)
{
    const auto lido = report::readArchive(report::archiveBytes(doc));
    QCOMPARE(report::test::firstDifference(doc, *lido), QString());
}

// The run's facts against what it read: every chamber of its main dataset is listed once,
// however many pages it takes.
void confereFatos(const reports::Fatos &fatos, const report::Document &doc, const session::ClientDataSet &principal)
{
    QSet<QString> camaras;
    const int campo = principal.fieldIndex(u"ID_CAMARA"_s);
    for (int r = 0; r < principal.recordCount(); ++r)
        camaras.insert(principal.value(r, campo).toString());
    QCOMPARE(fatos.paginas, doc.pageCount());
    QCOMPARE(fatos.camaras, int(camaras.size()));
}

} // namespace

class tst_Paginas : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void r08_data();
    void r08();
    void r10_data();
    void r10();

private:
    test::Servidor m_servidor;
    bool m_servidorProprio = false;
};

void tst_Paginas::initTestCase()
{
    const QByteArray locale = qgetenv("KOLVA_PAGINAS_LOCALE");
    if (locale.isEmpty())
        return;
    if (locale_t disponivel = newlocale(LC_ALL_MASK, locale.constData(), locale_t(nullptr)))
        freelocale(disponivel);
    else
        QSKIP(qPrintable(u"o locale %1 não está instalado (scripts/install-deps o gera)"_s.arg(
            QString::fromLocal8Bit(locale))));
    qputenv("KOLVA_PG_LOCALE", locale);
    m_servidorProprio = true;
    QVERIFY2(m_servidor.inicia(), qPrintable(m_servidor.erro));
    // Before anything reads the server's settings: this program's plants go to its own server.
    qputenv("KOLVA_TESTE_MOTOR", "postgresql");
    qputenv("KOLVA_PG_HOST", "127.0.0.1");
    qputenv("KOLVA_PG_PORT", m_servidor.porta.toUtf8());
    qputenv("KOLVA_PG_DATABASE", "kolva");
    qputenv("KOLVA_PG_SUPERUSER", "postgres");
    qputenv("KOLVA_PG_APP_USER", "kolva_app");
    qputenv("KOLVA_PG_APP_PASSWORD_FILE", (m_servidor.pasta + u"/app-password"_s).toUtf8());
    QSqlDatabase db = m_servidor.conexao(u"paginas_locale"_s);
    QSqlQuery consulta(db);
    QVERIFY(consulta.exec(u"SHOW lc_numeric"_s) && consulta.next());
    QCOMPARE(consulta.value(0).toString(), QString::fromLocal8Bit(locale));
}

void tst_Paginas::cleanupTestCase()
{
    if (m_servidorProprio)
        m_servidor.remove();
}

void tst_Paginas::r08_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("caso");
    QTest::addColumn<int>("empresa"); // 0: the sample plant (beside R10's day), company 1
    QTest::addColumn<reports::r08::ParametrosR08>("parametros");

    for (const QString &engine : test::engines()) {
        reports::r08::ParametrosR08 lados;
        lados.linha = 71;
        lados.data = r08teste::dataCasos();
        lados.assinaturas = true;
        reports::r08::ParametrosR08 junta = lados;
        junta.linha = 81;
        junta.conformePara = false;
        junta.assinaturas = false;
        reports::r08::ParametrosR08 filtrada = lados;
        filtrada.habilitacoes = {u"UE"_s};
        filtrada.camaras = {u"7001"_s, u"7005"_s};
        reports::r08::ParametrosR08 amostra;
        amostra.linha = 1;
        amostra.data = QDate(2026, 11, 10);
        QTest::addRow("%s lados", qPrintable(engine)) << engine << u"r08-lados"_s << 7 << lados;
        QTest::addRow("%s junta", qPrintable(engine)) << engine << u"r08-junta"_s << 8 << junta;
        QTest::addRow("%s filtrada", qPrintable(engine)) << engine << u"r08-filtrada"_s << 7 << filtrada;
        QTest::addRow("%s amostra", qPrintable(engine)) << engine << u"r08-amostra"_s << 0 << amostra;
    }
}

void tst_Paginas::r08()
{
    QFETCH(QString, engine);
    QFETCH(QString, caso);
    QFETCH(int, empresa);
    QFETCH(reports::r08::ParametrosR08, parametros);
    KOLVA_REQUIRE_ENGINE(engine);

    std::unique_ptr<r08teste::Sessao> casos;
    std::unique_ptr<SessaoR10> amostra;
    if (empresa)
        casos = std::make_unique<r08teste::Sessao>(engine, nomePlantaR08, empresa);
    else
        amostra = std::make_unique<SessaoR10>(engine);
    reports::r08::CorridaR08 corrida(*kolva::session::Global_Library);
    const auto doc = observaPaginas([&] { return corrida.produz(parametros); });
    QVERIFY(doc);
    test::conferePaginas(*doc, corrida.ppRel().definition());
    confere(caso, textoDasPaginas(*doc, usuarioR08));
    confereArquivo(*doc);
    confereFatos(reports::r08::CorridaR08::fatos(*doc), *doc, corrida.cds_Relatorio());
}

void tst_Paginas::r10_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("caso");
    QTest::addColumn<reports::r10::ParametrosR10>("parametros");

    for (const QString &engine : test::engines()) {
        for (int situacao : {0, 1, 2}) {
            reports::r10::ParametrosR10 p;
            p.linha = 900001;
            p.data = QDate(2026, 11, 20);
            p.situacao = situacao;
            QTest::addRow("%s ensaio %d", qPrintable(engine), situacao)
                << engine << u"r10-ensaio-%1"_s.arg(situacao) << p;
        }
        reports::r10::ParametrosR10 amostra;
        amostra.linha = 1;
        amostra.data = QDate(2026, 11, 10);
        QTest::addRow("%s amostra", qPrintable(engine)) << engine << u"r10-amostra"_s << amostra;
    }
}

void tst_Paginas::r10()
{
    QFETCH(QString, engine);
    QFETCH(QString, caso);
    QFETCH(reports::r10::ParametrosR10, parametros);
    KOLVA_REQUIRE_ENGINE(engine);

    SessaoR10 sessao(engine);
    reports::r10::CorridaR10 corrida(*kolva::session::Global_Library);
    const auto doc = observaPaginas([&] { return corrida.produz(parametros); });
    QVERIFY(doc);
    test::conferePaginas(*doc, corrida.ppRelatorio().definition());
    confere(caso, textoDasPaginas(*doc, usuarioR10));
    confereArquivo(*doc);
    confereFatos(reports::r10::CorridaR10::fatos(*doc), *doc, corrida.cds_Relatorio());
}

QTEST_MAIN(tst_Paginas)
#include "tst_paginas.moc"
