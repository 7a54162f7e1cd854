// Hostile search words and column names through both lookup windows, on SQLite and PostgreSQL:
// whatever the user types, the statement sent is the one a plain word gives (the word travels
// bound, the column quoted), the rows are those the word really matches, and nothing is lost.

#include "apoio.h"

#include "lookup/lookup.h"
#include "lookup/pesquisaglobal7.h"
#include "lookup/pesquisaglobal7report.h"
#include "lookup/statements.h"

#include <routines.h>
#include <testdb.h>

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

using namespace kolva;
using namespace kolva::lookup;
using namespace kolva::lookupteste;
using namespace Qt::StringLiterals;

namespace {

const QString destinos = u"SELECT d.sigla \"Destino\", d.descricao \"Descrição\", d.prioridade \"Prioridade\"\n"
                         u"  FROM kolva_pec.destino_abate d"_s;

// What one search in an open window left: the statement, the rows and any message shown.
struct Resultado
{
    QStringList consulta;
    QStringList linhas;
    QString mensagem;
};

// Types the word into the open window's search bar with the column and operator chosen and
// presses F3, answering a message box if one comes.
template <typename Janela>
Resultado pesquisa(Janela *j, const QString &coluna, const QString &operador, const QString &palavra,
                   const std::function<QStringList(Janela *)> &linhas)
{
    Resultado r;
    j->ComboBox1->setCurrentText(coluna);
    j->ComboBox2->setCurrentText(operador);
    j->Word_Search->setFocus();
    j->Word_Search->setText(palavra);
    auto caixa = Modal::quando<QMessageBox>([&](QMessageBox *m) {
        r.mensagem = m->text();
        m->accept();
    });
    QTest::keyClick(j->Word_Search, Qt::Key_F3);
    r.consulta = j->linhasConsulta();
    r.linhas = linhas(j);
    return r;
}

QStringList destinosReport(TF_PesquisaGlobal7Report *j)
{
    QStringList vistos;
    for (int r = 0; r < j->quantidadeLinhas(); ++r)
        vistos.append(j->valor(r, u"Destino"_s).toString());
    return vistos;
}

QStringList destinosGlobal(TF_PesquisaGlobal7 *j)
{
    QStringList vistos;
    for (int r = 0; r < j->quantidadeLinhas(); ++r)
        vistos.append(j->valor(r, 0).toString());
    return vistos;
}

// One plain search and one hostile search in the same window, with the same column and
// operator: the plain word "zzzz" matches nothing.
std::pair<Resultado, Resultado> pesquisaNaJanela(const QString &janela, const QString &coluna,
                                                 const QString &operador, const QString &palavra)
{
    std::pair<Resultado, Resultado> par;
    if (janela == u"Report"_s) {
        session::LimpaClausulaIn(3);
        F_PesquisaGlobal7Report->Word_Search->clear();
        F_PesquisaGlobal7Report->parametrosPesquisa.Sql = statements::candidatosDestino().text;
        F_PesquisaGlobal7Report->parametrosPesquisa.utilizaMultiplasSelecao = true;
        auto modal = Modal::quando<TF_PesquisaGlobal7Report>([&](TF_PesquisaGlobal7Report *j) {
            par.first = pesquisa<TF_PesquisaGlobal7Report>(j, coluna, operador, u"zzzz"_s, destinosReport);
            par.second = pesquisa<TF_PesquisaGlobal7Report>(j, coluna, operador, palavra, destinosReport);
            if (j->isVisible())
                j->B_CancelaClick();
        }, 20000);
        F_PesquisaGlobal7Report->Open();
        if (!modal->executou())
            par.second.mensagem = u"(a janela não abriu)"_s;
    } else {
        F_PesquisaGlobal7->Word_Search->clear();
        auto modal = Modal::quando<TF_PesquisaGlobal7>([&](TF_PesquisaGlobal7 *j) {
            par.first = pesquisa<TF_PesquisaGlobal7>(j, coluna, operador, u"zzzz"_s, destinosGlobal);
            par.second = pesquisa<TF_PesquisaGlobal7>(j, coluna, operador, palavra, destinosGlobal);
            if (j->isVisible())
                j->B_CancelaClick();
        }, 20000);
        F_PesquisaGlobal7->Open(destinos, 1, 2, 3, pgWordSearch, QString());
        if (!modal->executou())
            par.second.mensagem = u"(a janela não abriu)"_s;
    }
    return par;
}

int quantosDestinos()
{
    QSqlQuery q = session::Global_Library->execute(u"SELECT COUNT(*) FROM KOLVA_PEC.DESTINO_ABATE"_s);
    return q.next() ? q.value(0).toInt() : -1;
}

} // namespace

class tst_PesquisaHostil : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { CriaPesquisas(nullptr); }
    void cleanupTestCase() { LiberaPesquisas(); }
    void cleanup();

    void palavra_data();
    void palavra();
    void coluna_data();
    void coluna();
};

void tst_PesquisaHostil::cleanup()
{
    QCOMPARE(janelasVisiveis(), QStringList());
    QVERIFY(!QApplication::overrideCursor());
    for (TF_PesquisaBase *j : {static_cast<TF_PesquisaBase *>(F_PesquisaGlobal7),
                               static_cast<TF_PesquisaBase *>(F_PesquisaGlobal7Report)})
        j->RadioMaiuscula->setChecked(true);
}

void tst_PesquisaHostil::palavra_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("janela");
    QTest::addColumn<QString>("operador");
    QTest::addColumn<QString>("palavra");
    QTest::addColumn<QStringList>("esperado");
    QTest::addColumn<QString>("mensagem");

    const QString nulo = u"Um valor informado contém o caractere nulo (código 0) e não pode ser enviado "
                         u"ao banco de dados."_s;
    const QString dezMil(10000, u'a');
    QString dezMilAspas;
    for (int i = 0; i < 2500; ++i)
        dezMilAspas += u"'--;"_s;
    struct Caso { const char *nome; QString operador; QString palavra; QStringList esperado; QString mensagem = {}; };
    const QList<Caso> casos = {
        {"aspa e OR", u"="_s, u"UE' OR '1'='1"_s, {}},
        {"fim de comando e comentário", u"Contendo"_s, u"'); DELETE FROM kolva_pec.destino_abate; --"_s, {}},
        {"comentário de bloco", u"="_s, u"*/ OR 1=1 /*"_s, {}},
        {"comentário aberto", u"Contendo"_s, u"/* "_s, {}},
        {"barra invertida", u"="_s, u"\\' OR 1=1 --"_s, {}},
        {"aspas duplas", u"Iniciado"_s, u"\" OR \"\"=\""_s, {}},
        {"cifrões", u"="_s, u"$$ OR 1=1 $$"_s, {}},
        {"marcador de parâmetro", u"="_s, u":PALAVRA_PESQUISA"_s, {}},
        {"interrogação", u"Contendo"_s, u"?"_s, {}},
        {"marcador da cláusula", u"Contendo"_s, u"/* Clausula ORDER BY */"_s, {}},
        {"10000 caracteres contendo", u"Contendo"_s, dezMil, {}},
        {"10000 caracteres igual", u"="_s, dezMil, {}},
        {"10000 caracteres hostis", u"Contendo"_s, dezMilAspas, {}},
        // The PostgreSQL driver would cut the statement at a NUL: refused on every engine.
        {"NUL no meio", u"="_s, u"UE"_s + QChar(0) + u"' OR 1=1 --"_s, {}, nulo},
        {"NUL contendo", u"Contendo"_s, u"U"_s + QChar(0) + u"E"_s, {}, nulo},
        // Trimmed like any control character at the ends: the empty word lists every row.
        {"só NUL", u"="_s, QString(QChar(0)), {}},
        {"surrogate alto solto", u"Contendo"_s, u"U"_s + QChar(0xD800) + u"E"_s, {}},
        {"surrogate baixo solto", u"="_s, QString(QChar(0xDC00)) + u"UE"_s, {}},
        {"surrogates trocados", u"Contendo"_s, QString(QChar(0xDC00)) + QChar(0xD800), {}},
        // A real match still comes through around the hostile characters.
        {"palavra real com espaços de controle", u"="_s, u"\t\x01ue\r\n"_s, {u"UE"_s}},
    };
    for (const QString &engine : test::engines()) {
        for (const QString &janela : {u"Report"_s, u"Global"_s}) {
            for (const Caso &c : casos) {
                QTest::newRow(qPrintable(u"%1 %2 %3"_s.arg(engine, janela, QLatin1StringView(c.nome))))
                    << engine << janela << c.operador << c.palavra << c.esperado << c.mensagem;
            }
        }
    }
}

void tst_PesquisaHostil::palavra()
{
    QFETCH(QString, engine);
    QFETCH(QString, janela);
    QFETCH(QString, operador);
    QFETCH(QString, palavra);
    QFETCH(QStringList, esperado);
    QFETCH(QString, mensagem);
    KOLVA_REQUIRE_ENGINE(engine);
    SessaoTeste sessao(engine);
    const int antes = quantosDestinos();

    const auto [simples, hostil] = pesquisaNaJanela(janela, u"Destino"_s, operador, palavra);
    QCOMPARE(hostil.mensagem, mensagem);
    QVERIFY2(simples.mensagem.isEmpty(), qPrintable(simples.mensagem));
    // The same statement as for a plain word: the input never reaches its text.
    QVERIFY(!simples.consulta.isEmpty());
    QCOMPARE(hostil.consulta, simples.consulta);
    QCOMPARE(simples.linhas, QStringList());
    // A single match confirms and closes the window, its rows still read.
    QCOMPARE(hostil.linhas, esperado);
    QCOMPARE(quantosDestinos(), antes);
}

void tst_PesquisaHostil::coluna_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("janela");
    QTest::addColumn<QString>("apelido"); // the column's name as the statement gives it
    QTest::addColumn<QString>("nome");    // as the column box lists it

    struct Caso { const char *nome; QString apelido; QString nome_; bool comAspas; };
    const QList<Caso> casos = {
        {"aspas e OR", u"Des\"\" OR 1=1 --"_s, u"Des\" OR 1=1 --"_s, true},
        {"fim de comando", u"x\"\"); DROP TABLE kolva_pec.destino_abate; --"_s,
         u"x\"); DROP TABLE kolva_pec.destino_abate; --"_s, true},
        {"comentários", u"a /* b */ -- c"_s, u"a /* b */ -- c"_s, false},
        {"marcador da cláusula", u"/* Clausula ORDER BY */"_s, u"/* Clausula ORDER BY */"_s, false},
        {"marcador de parâmetro", u":PALAVRA_PESQUISA"_s, u":PALAVRA_PESQUISA"_s, false},
        {"interrogação e ponto e vírgula", u"?;"_s, u"?;"_s, false},
        {"aspa simples", u"d'água"_s, u"d'água"_s, false},
    };
    for (const QString &engine : test::engines()) {
        for (const QString &janela : {u"Report"_s, u"Global"_s}) {
            for (const Caso &c : casos) {
                // Qt's SQLite driver drops the double quotes from the names it reports.
                if (c.comAspas && engine == u"sqlite"_s)
                    continue;
                QTest::newRow(qPrintable(u"%1 %2 %3"_s.arg(engine, janela, QLatin1StringView(c.nome))))
                    << engine << janela << c.apelido << c.nome_;
            }
        }
    }
}

void tst_PesquisaHostil::coluna()
{
    QFETCH(QString, engine);
    QFETCH(QString, janela);
    QFETCH(QString, apelido);
    QFETCH(QString, nome);
    KOLVA_REQUIRE_ENGINE(engine);
    SessaoTeste sessao(engine);
    const int antes = quantosDestinos();

    // The description column under the hostile name, searched for "chin" and then ordered by a
    // click on its title.
    const QString sql = u"SELECT 0 SEL, d.sigla \"Destino\", d.descricao \"%1\", d.prioridade \"Prioridade\"\n"
                        u"  FROM kolva_pec.destino_abate d WHERE d.tipo_destino = 'P'"_s.arg(apelido);
    QStringList colunas, achadas, ordenadas, consulta;
    QString mensagem;
    auto responde = [&](auto *j, auto linhas, QTableView *grade) {
        for (int i = 0; i < j->ComboBox1->count(); ++i)
            colunas << j->ComboBox1->itemText(i);
        const Resultado r = pesquisa<std::remove_pointer_t<decltype(j)>>(j, nome, u"Contendo"_s, u"i"_s, linhas);
        achadas = r.linhas;
        consulta = r.consulta;
        mensagem = r.mensagem;
        QHeaderView *titulos = grade->horizontalHeader();
        // Only the single-select window orders by a clicked title.
        for (int c = 0; grade == F_PesquisaGlobal7->DBGrid1 && c < grade->model()->columnCount(); ++c) {
            if (grade->model()->headerData(c, Qt::Horizontal).toString() != nome)
                continue;
            const QPoint ponto(titulos->sectionViewportPosition(c) + titulos->sectionSize(c) / 2,
                               titulos->height() / 2);
            auto caixa = Modal::quando<QMessageBox>([&](QMessageBox *m) {
                mensagem += m->text();
                m->accept();
            });
            QTest::mouseClick(titulos->viewport(), Qt::LeftButton, {}, ponto);
            ordenadas = linhas(j);
        }
        if (j->isVisible())
            j->B_CancelaClick();
    };
    if (janela == u"Report"_s) {
        session::LimpaClausulaIn(3);
        F_PesquisaGlobal7Report->Word_Search->clear();
        F_PesquisaGlobal7Report->parametrosPesquisa.Sql = sql;
        F_PesquisaGlobal7Report->parametrosPesquisa.utilizaMultiplasSelecao = true;
        auto modal = Modal::quando<TF_PesquisaGlobal7Report>([&](TF_PesquisaGlobal7Report *j) {
            responde(j, std::function<QStringList(TF_PesquisaGlobal7Report *)>(destinosReport), j->cxGrid1);
        }, 20000);
        F_PesquisaGlobal7Report->Open();
        QVERIFY(modal->executou());
    } else {
        F_PesquisaGlobal7->Word_Search->clear();
        auto modal = Modal::quando<TF_PesquisaGlobal7>([&](TF_PesquisaGlobal7 *j) {
            responde(j, std::function<QStringList(TF_PesquisaGlobal7 *)>([](TF_PesquisaGlobal7 *g) {
                QStringList vistos;
                for (int r = 0; r < g->quantidadeLinhas(); ++r)
                    vistos.append(g->valor(r, 1).toString());
                return vistos;
            }), j->DBGrid1);
        }, 20000);
        F_PesquisaGlobal7->Open(sql, 2, 2, 3, pgWordSearch, QString());
        QVERIFY(modal->executou());
    }

    QVERIFY2(mensagem.isEmpty(), qPrintable(mensagem));
    QVERIFY2(colunas.contains(nome), qPrintable(colunas.join(u" | "_s)));
    // The search line names the column as one quoted identifier, whatever it holds.
    QString doblado = nome;
    doblado.replace(u'"', u"\"\""_s);
    const QString linha = u"WHERE Upper(CAST(\"%1\" AS VARCHAR(4000))) LIKE :PALAVRA_PESQUISA"_s.arg(doblado);
    QVERIFY2(consulta.contains(linha), qPrintable(consulta.join(u'\n')));
    // Every description with an "I": all the plant's destinations but Hong Kong.
    const QSet<QString> comI = {u"UE"_s, u"CHN"_s, u"CHL"_s, u"HAL"_s, u"LG"_s, u"MI"_s};
    QCOMPARE(QSet<QString>(achadas.begin(), achadas.end()), comI);
    if (janela == u"Global"_s) {
        QCOMPARE(ordenadas.size(), achadas.size());
    }
    QCOMPARE(quantosDestinos(), antes);
}

QTEST_MAIN(tst_PesquisaHostil)
#include "tst_pesquisahostil.moc"
