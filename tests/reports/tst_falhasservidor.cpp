// R08, R10 and the lookup window when the PostgreSQL server fails under them: the session's
// server process killed, or the whole server stopped, before a run, between the report's
// statements (from a before-print handler) and while a statement waits in the server. The
// user sees the server's words, nothing half produced, the form takes the next command, and
// that command reconnects with the whole set-up and gives the report of a clean run.
// Also: company logos that are no bitmap, cut short or huge give a report without a logo.
//
// The server is a throwaway cluster of this program's own (scripts/pg in a directory of its
// own), so stopping it disturbs no other test.

#include <mapeamentocamara.h>
#include <registroph.h>

#include <lookup/filtrorelatorio.h>

#include <clientdataset.h>
#include <errors.h>
#include <forms/preview7.h>
#include <generator.h>
#include <globallibrary.h>
#include <kolva/kolva.h>
#include <lookup/lookup.h>
#include <lookup/pesquisaglobal7.h>
#include <lookup/pesquisaglobal7report.h>
#include <lookup/statements.h>
#include <report/pagemodel.h>
#include <report/report.h>
#include <forms/viewer.h>
#include <routines.h>
#include <statements.h>

#include <falhas.h>
#include <impressao.h>
#include <janelas.h>
#include <sessao.h>
#include <servidorpg.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QRegularExpression>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

using namespace kolva;
using namespace Qt::StringLiterals;

namespace {

const QDate dataAmostra(2026, 11, 10);
const QDateTime impressao(QDate(2026, 11, 11), QTime(9, 30));
constexpr double empresaPadrao = 2;
constexpr double empresaEscolhida = 1;

using test::injeta;
using test::Modal;
using test::Sabotador;
using test::Servidor;

// The throwaway cluster of this program, filled with the sample plant.
Servidor &servidor()
{
    static Servidor s;
    return s;
}

// Runs a statement as superuser on a fresh connection of the main thread.
QVariant admin(const QString &sql, const QVariantList &valores = {})
{
    QSqlDatabase db = servidor().conexao(u"falhas_admin"_s);
    QSqlQuery q(db);
    bool ok;
    if (valores.isEmpty()) {
        ok = q.exec(sql); // ALTER cannot be prepared
    } else {
        ok = q.prepare(sql);
        for (const QVariant &v : valores)
            q.addBindValue(v);
        ok = ok && q.exec();
    }
    if (!ok)
        qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return q.next() ? q.value(0) : QVariant();
}

// The session of the library, logged in with DEFAULT COMPANY 2 and then switched to company 1
// by SetEmpresa: a recovered session must come back to 1.
class Sessao : public test::SessaoTeste
{
public:
    Sessao()
        : SessaoTeste(session::ParameterText(
              u"SERVER NAME=%1\r\nUSER NAME=kolva_app\r\nPASSWORD=%2\r\nDEFAULT COMPANY=%3\r\n"_s.arg(
                  servidor().endereco(), servidor().senha).arg(empresaPadrao)))
    {
        (*this)->SetEmpresa(empresaEscolhida);
    }

    // Role, national-language settings and company of the session as the server sees them, and
    // the set-up steps in the order its log shows.
    QString montagem() const
    {
        QSqlQuery q = (*this)->execute(
            u"SELECT current_user, current_setting('DateStyle'), "
            u"CASE WHEN current_setting('kolva.sessao', true) <> '' THEN 'sessao' ELSE 'sem sessao' END "
            u"FROM DUAL"_s);
        QString texto;
        if (q.next())
            texto = u"%1 | %2 | %3"_s.arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
        QSqlQuery e = (*this)->execute(session::statements::empresaDaSessao().text);
        if (e.next())
            texto += u" | empresa %1"_s.arg(e.value(0).toDouble());
        QSqlQuery pid = (*this)->execute(u"SELECT pg_backend_pid() FROM DUAL"_s);
        if (pid.next())
            texto += u" | "_s + test::passosDaMontagem(servidor(), pid.value(0).toInt()).join(u", "_s);
        return texto;
    }
};

const QString montagemCompleta =
    u"kolva_user | ISO, DMY | sessao | empresa 1 | papel, nls, empresa 2, empresa 1"_s;

// Every item of every page as "page:element=text", the comparable content of a report.
QStringList conteudo(const report::Document *doc)
{
    QStringList linhas;
    if (!doc)
        return linhas;
    for (int p = 0; p < doc->pageCount(); ++p)
        for (const report::PageItem &item : doc->page(p).items)
            linhas << u"%1:%2=%3"_s.arg(p).arg(doc->sourceName(item.source), doc->itemText(p, item));
    return linhas;
}

int imagens(const report::Document *doc)
{
    int n = 0;
    for (int p = 0; doc && p < doc->pageCount(); ++p)
        for (const report::PageItem &item : doc->page(p).items)
            n += doc->sourceName(item.source) == u"ppImage1"_s || doc->sourceName(item.source) == u"ppImage2"_s;
    return n;
}

// One report of either kind behind one interface: its run alone (the headless path), or the
// run of a shown report window (the commands a user clicks).
class Formulario
{
public:
    explicit Formulario(const QString &relatorio, bool mostra = false, const QStringList &lotes = {})
    {
        if (relatorio == u"R08"_s) {
            reports::r08::ParametrosR08 p;
            p.linha = 1;
            p.data = dataAmostra;
            p.lotes = lotes;
            monta<reports::r08::TF_RMapeamentoCamaraResfriamentoV6, reports::r08::CorridaR08>(mostra, p);
            m_ganchoEntreComandos = u"ppGroupHeaderBand2BeforePrint"_s;
            m_original = [c = static_cast<reports::r08::CorridaR08 *>(m_corrida)] { c->ppGroupHeaderBand2BeforePrint(); };
        } else {
            reports::r10::ParametrosR10 p;
            p.linha = 1;
            p.data = dataAmostra;
            p.lotes = lotes;
            monta<reports::r10::TF_RMapaRegistroPHV6, reports::r10::CorridaR10>(mostra, p);
            m_ganchoEntreComandos = u"ppDetailBand1BeforePrint"_s;
            m_original = [c = static_cast<reports::r10::CorridaR10 *>(m_corrida)] { c->ppDetailBand1BeforePrint(); };
        }
        m_corrida->relatorio().setPrintDateTime(impressao);
    }

    // Null when only the run was made.
    forms::TCF_Print_Form7 *janela() const { return m_janela.get(); }
    report::Report &relatorio() const { return m_corrida->relatorio(); }
    std::shared_ptr<report::Document> documento() const { return m_documento(); }
    void pdf(const QString &arquivo) const { reports::gravaPdf(*documento(), arquivo); }

    // The fault strikes in the handler that loads a chamber's rows, the first time it runs: the
    // run has read the chambers, and the rows of the first are the next statement.
    void falhaEntreComandos(std::function<void()> falha)
    {
        auto vez = std::make_shared<int>(0);
        relatorio().setHandler(m_ganchoEntreComandos, [this, falha, vez] {
            if ((*vez)++ == 0)
                falha();
            m_original();
        });
    }
    void semFalha() { relatorio().setHandler(m_ganchoEntreComandos, m_original); }

private:
    template <typename Janela, typename Corrida, typename Parametros>
    void monta(bool mostra, const Parametros &parametros)
    {
        Corrida *corrida = nullptr;
        if (mostra) {
            // Showing the window sets its filters to their start values; the line and date
            // are then picked as a user would.
            auto *janela = new Janela;
            m_janela.reset(janela);
            janela->show();
            QVERIFY(QTest::qWaitForWindowExposed(janela));
            lookup::ValoresFiltro valores = janela->FiltroRelatorio->valores();
            valores.linha = parametros.linha;
            valores.data = parametros.data;
            valores.lotes = parametros.lotes;
            janela->FiltroRelatorio->setValores(valores);
            corrida = &janela->corrida();
        } else {
            auto propria = std::make_unique<Corrida>(*kolva::session::Global_Library);
            corrida = propria.get();
            m_propria = std::move(propria);
        }
        m_corrida = corrida;
        m_documento = [corrida, parametros] { return corrida->produz(parametros); };
    }

    std::unique_ptr<forms::TCF_Print_Form7> m_janela;
    std::unique_ptr<reports::Corrida> m_propria;
    reports::Corrida *m_corrida = nullptr;
    std::function<std::shared_ptr<report::Document>()> m_documento;
    QString m_ganchoEntreComandos;
    std::function<void()> m_original;
};

// What a user saw of one command: the messages, and the preview window if one opened.
struct Visto
{
    QStringList mensagens;
    bool previa = false;
    QStringList paginas; // content shown when the preview was closed
};

// Clicks the command and answers every modal window until it returns: message boxes are read
// and closed, a preview is closed once it has produced (or failed to).
Visto clica(QToolButton *botao)
{
    Visto visto;
    QElapsedTimer tempo;
    tempo.start();
    Modal vigia(
        [&](QWidget *janela) {
            if (auto *caixa = qobject_cast<QMessageBox *>(janela)) {
                visto.mensagens << caixa->text();
                caixa->accept();
            } else if (auto *dialogo = qobject_cast<QPrintDialog *>(janela)) {
                test::escolheArquivo(dialogo); // the report's own file, as a PDF
                dialogo->accept();
            } else if (auto *previa = qobject_cast<forms::TCF_Preview7 *>(janela)) {
                const bool terminou = previa->executed() || !visto.mensagens.isEmpty() || tempo.elapsed() > 30000;
                if (!previa->ppViewer1->isProducing() && terminou) {
                    visto.previa = true;
                    visto.paginas = conteudo(previa->ppViewer1->document().get());
                    previa->close();
                }
            } else if (tempo.elapsed() > 30000) {
                janela->close();
            }
            return false; // every window until the command returns
        },
        0);
    botao->click();
    return visto;
}

long picoMemoriaKb()
{
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    return uso.ru_maxrss;
}

// A connection-text file for kolva-relatorio on this program's cluster, in `pasta`.
QString arquivoConexao(const QTemporaryDir &pasta, int empresa)
{
    QFile conexao(pasta.filePath(u"conexao.txt"_s));
    if (!conexao.open(QIODevice::WriteOnly))
        return {};
    conexao.write(u"SERVER NAME=%1\r\nUSER NAME=kolva_app\r\nPASSWORD=%2\r\nDEFAULT COMPANY=%3\r\n"_s
                      .arg(servidor().endereco(), servidor().senha)
                      .arg(empresa)
                      .toLocal8Bit());
    return conexao.fileName();
}

// Runs kolva-relatorio: its exit code (-1 when it did not end normally) and standard error.
std::pair<int, QString> rodaKolvaRelatorio(const QStringList &argumentos)
{
    QProcess processo;
    processo.start(QStringLiteral(KOLVA_RELATORIO), argumentos);
    processo.waitForFinished(120000);
    return {processo.exitStatus() == QProcess::NormalExit ? processo.exitCode() : -1,
            QString::fromUtf8(processo.readAllStandardError())};
}

} // namespace

class tst_FalhasServidor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void relatorio_data();
    void relatorio();
    void pesquisa_data();
    void pesquisa();
    void pesquisaSimples_data();
    void pesquisaSimples();
    void logotipo_data();
    void logotipo();
    void perdaEngolida_data();
    void perdaEngolida();

private:
    void comando(const QString &relatorio, const QString &falha);

    QHash<QString, QStringList> m_limpo; // content of a clean run, per report
};

void tst_FalhasServidor::initTestCase()
{
    if (!QFile::exists(test::programaPg(u"pg_ctl"_s)))
        QSKIP("PostgreSQL 15 is not installed");
    QVERIFY2(servidor().inicia(), qPrintable(servidor().erro));
    {
        QSqlDatabase db = servidor().conexao(u"falhas_carga"_s);
        QVERIFY(db.isOpen());
        kolva::embedded::generateSamplePlant(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(u"falhas_carga"_s);
    // Logos of tens of megabytes of junk are not worth the server's trying to compress them.
    admin(u"ALTER TABLE kolva_fis.empresa ALTER COLUMN logotipo SET STORAGE EXTERNAL"_s);
    // The server logs every statement of the library's login: the set-up steps are read back
    // from its log in the order they ran.
    admin(u"ALTER ROLE kolva_app SET log_statement = 'all'"_s);
    lookup::CriaPesquisas(nullptr);

    Sessao sessao;
    QCOMPARE(sessao.montagem(), montagemCompleta);
    for (const QString &relatorio : {u"R08"_s, u"R10"_s}) {
        Formulario f(relatorio);
        m_limpo[relatorio] = conteudo(f.documento().get());
        QVERIFY(m_limpo[relatorio].size() > 50);
    }
}

void tst_FalhasServidor::cleanupTestCase()
{
    lookup::LiberaPesquisas();
    if (QSqlDatabase::contains(u"falhas_admin"_s)) {
        QSqlDatabase::database(u"falhas_admin"_s, false).close();
        QSqlDatabase::removeDatabase(u"falhas_admin"_s);
    }
    servidor().remove();
}

void tst_FalhasServidor::init()
{
    // A row that failed half way may have left the server stopped.
    if (!servidor().rodando())
        servidor().religa();
}

void tst_FalhasServidor::relatorio_data()
{
    QTest::addColumn<QString>("relatorio");
    QTest::addColumn<QString>("falha");
    QTest::addColumn<QString>("ponto");
    QTest::addColumn<QString>("destino");
    for (const QString &relatorio : {u"R08"_s, u"R10"_s}) {
        for (const QString &falha : {u"encerrada"_s, u"parada"_s}) {
            for (const QString &ponto : {u"antes"_s, u"entre comandos"_s, u"durante um comando"_s})
                QTest::newRow(qPrintable(u"%1 %2 %3 prévia"_s.arg(relatorio, falha, ponto)))
                    << relatorio << falha << ponto << u"prévia"_s;
            for (const QString &destino : {u"pdf"_s, u"impressora"_s})
                QTest::newRow(qPrintable(u"%1 %2 entre comandos %3"_s.arg(relatorio, falha, destino)))
                    << relatorio << falha << u"entre comandos"_s << destino;
            // The headless command, a process of its own: its exit code and error text.
            QTest::newRow(qPrintable(u"%1 %2 durante um comando kolva-relatorio"_s.arg(relatorio, falha)))
                << relatorio << falha << u"durante um comando"_s << u"kolva-relatorio"_s;
        }
    }
}

void tst_FalhasServidor::relatorio()
{
    QFETCH(QString, relatorio);
    QFETCH(QString, falha);
    QFETCH(QString, ponto);
    QFETCH(QString, destino);
    if (destino == u"kolva-relatorio"_s) {
        comando(relatorio, falha);
        return;
    }
    Sessao sessao;
    Formulario formulario(relatorio, destino != u"pdf"_s);
    forms::TCF_Print_Form7 *janela = formulario.janela();
    // B_Imprime prints to a PDF file when the report names one.
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(u"relatorio.pdf"_s);
    formulario.relatorio().setDefaultPrintFile(arquivo);
    const QString comando = destino == u"impressora"_s ? u"B_Imprime"_s : u"B_Visualiza"_s;

    std::unique_ptr<Sabotador> sabotador;
    if (ponto == u"antes"_s) {
        injeta(servidor(), falha);
    } else if (ponto == u"entre comandos"_s) {
        formulario.falhaEntreComandos([falha] { injeta(servidor(), falha); });
    } else {
        sabotador = std::make_unique<Sabotador>(servidor(), u"kolva_pec.registro_abate"_s,
                                                [falha](QSqlDatabase &db) { injeta(servidor(), falha, &db); });
        sabotador->arma();
    }

    // The failing command: the server's words, nothing produced.
    QString mensagem;
    if (destino == u"pdf"_s) {
        try {
            formulario.pdf(arquivo);
        } catch (const Erro &e) {
            mensagem = QString::fromUtf8(e.what());
        }
        QVERIFY(!QFile::exists(arquivo));
    } else {
        const Visto visto = clica(janela->findChild<QToolButton *>(comando));
        QCOMPARE(visto.mensagens.size(), 1);
        mensagem = visto.mensagens.first();
        // A preview opened before the failure shows no page of it; nothing is printed.
        QCOMPARE(visto.paginas, QStringList());
        QVERIFY(!QFile::exists(arquivo));
    }
    if (sabotador)
        QVERIFY(sabotador->atuou());
    QVERIFY2(mensagem.startsWith(u"A conexão com o banco de dados foi perdida: "_s), qPrintable(mensagem));
    QVERIFY2(mensagem.size() > 50, qPrintable(mensagem)); // the server's own text follows
    QVERIFY(!mensagem.contains(servidor().senha));
    QVERIFY(!janela || !janela->botaoClicado());
    formulario.semFalha();

    if (falha == u"parada"_s) {
        // While the server is down each command says so and ends; the form stays usable.
        if (janela) {
            const Visto fora = clica(janela->findChild<QToolButton *>(comando));
            QCOMPARE(fora.mensagens.size(), 1);
            QVERIFY2(fora.mensagens.first().startsWith(u"Não foi possível conectar ao banco de dados: "_s),
                     qPrintable(fora.mensagens.first()));
            QVERIFY(!fora.previa);
            QVERIFY(!janela->botaoClicado());
        } else {
            QString fora;
            try {
                formulario.pdf(arquivo);
            } catch (const Erro &e) {
                fora = QString::fromUtf8(e.what());
            }
            QVERIFY2(fora.startsWith(u"Não foi possível conectar ao banco de dados: "_s), qPrintable(fora));
            QVERIFY(!QFile::exists(arquivo));
        }
        servidor().religa();
    }

    // The next command reconnects, sets the session up again and gives the clean run's report.
    if (destino != u"prévia"_s) {
        if (destino == u"pdf"_s) {
            formulario.pdf(arquivo);
        } else {
            const Visto impresso = clica(janela->findChild<QToolButton *>(comando));
            QCOMPARE(impresso.mensagens, QStringList());
        }
        QVERIFY(QFile(arquivo).size() > 1000);
        QCOMPARE(conteudo(formulario.documento().get()), m_limpo.value(relatorio));
    } else {
        const Visto depois = clica(janela->findChild<QToolButton *>(u"B_Visualiza"_s));
        QCOMPARE(depois.mensagens, QStringList());
        QVERIFY(depois.previa);
        QCOMPARE(depois.paginas, m_limpo.value(relatorio));
    }
    QCOMPARE(sessao.montagem(), montagemCompleta);
    if (janela)
        janela->close();
}

void tst_FalhasServidor::comando(const QString &relatorio, const QString &falha)
{
    QTemporaryDir pasta;
    const QString conexao = arquivoConexao(pasta, 2);
    QVERIFY(!conexao.isEmpty());
    const QString arquivo = pasta.filePath(u"relatorio.pdf"_s);
    const QStringList argumentos = {relatorio.toLower(), u"--linha"_s, u"1"_s, u"--data"_s, u"10/11/2026"_s,
                                    u"--empresa"_s, u"1"_s, u"--conexao"_s, conexao, u"--pdf"_s, arquivo};
    const auto roda = [&] { return rodaKolvaRelatorio(argumentos); };

    Sabotador sabotador(servidor(), u"kolva_pec.registro_abate"_s, [falha](QSqlDatabase &db) { injeta(servidor(), falha, &db); });
    sabotador.arma();
    const auto [saida, erro] = roda();
    QVERIFY(sabotador.atuou());
    QCOMPARE(saida, 3); // a database error
    QVERIFY2(erro.contains(u"A conexão com o banco de dados foi perdida: "_s), qPrintable(erro));
    QVERIFY(!erro.contains(servidor().senha));
    QVERIFY(!QFile::exists(arquivo));

    if (falha == u"parada"_s)
        servidor().religa();
    const auto [saidaDepois, erroDepois] = roda();
    QVERIFY2(saidaDepois == 0, qPrintable(erroDepois));
    QVERIFY(QFile(arquivo).size() > 1000);
}

void tst_FalhasServidor::pesquisa_data()
{
    QTest::addColumn<QString>("falha");
    QTest::addColumn<QString>("ponto");
    for (const QString &falha : {u"encerrada"_s, u"parada"_s})
        for (const QString &ponto : {u"antes de abrir"_s, u"antes da pesquisa"_s, u"durante a pesquisa"_s})
            QTest::newRow(qPrintable(falha + u' ' + ponto)) << falha << ponto;
}

void tst_FalhasServidor::pesquisa()
{
    QFETCH(QString, falha);
    QFETCH(QString, ponto);
    Sessao sessao;
    lookup::TF_PesquisaGlobal7Report *janela = lookup::F_PesquisaGlobal7Report;
    const auto prepara = [janela] {
        janela->Word_Search->clear();
        janela->parametrosPesquisa.Sql = lookup::statements::candidatosDestino().text;
        janela->parametrosPesquisa.utilizaMultiplasSelecao = true;
    };
    const auto destinos = [janela] {
        QStringList vistos;
        for (int r = 0; r < janela->quantidadeLinhas(); ++r)
            vistos << janela->valor(r, u"Destino"_s).toString();
        return vistos;
    };
    // What the destination list shows with an empty word.
    const QStringList ativos = {u"UE"_s, u"CHN"_s, u"CHL"_s, u"HAL"_s, u"LG"_s, u"MI"_s};

    // Answers the message boxes that come while the lookup is open.
    QStringList mensagens;
    const auto responde = [&](QWidget *janelaModal) {
        if (auto *caixa = qobject_cast<QMessageBox *>(janelaModal)) {
            mensagens << caixa->text();
            caixa->accept();
        }
        return false;
    };
    Modal caixas(responde, 0);

    QStringList antes, depoisDaFalha, depois;
    bool abriu = false, abertaDepois = false;
    // Inside the open window: a search that meets the fault, then the user's next search.
    const auto naJanela = [&] {
        abriu = true;
        antes = destinos();
        std::unique_ptr<Sabotador> sabotador;
        if (ponto == u"antes da pesquisa"_s) {
            injeta(servidor(), falha);
        } else {
            sabotador = std::make_unique<Sabotador>(servidor(), u"kolva_pec.destino_abate"_s,
                                                    [falha](QSqlDatabase &db) { injeta(servidor(), falha, &db); });
            sabotador->arma();
        }
        janela->Word_Search->setText(u"h"_s);
        janela->B_Localiza->click();
        if (sabotador)
            QVERIFY(sabotador->atuou());
        depoisDaFalha = destinos();
        abertaDepois = janela->isVisible();
        if (falha == u"parada"_s)
            servidor().religa();
        // Every description of the list has an "i".
        janela->Word_Search->setText(u"i"_s);
        janela->B_Localiza->click();
        depois = destinos();
        janela->B_CancelaClick();
    };

    prepara();
    if (ponto == u"antes de abrir"_s) {
        // The list cannot be read: no window and no message, as for any statement refused
        // there; the user's next try opens it on a new session.
        injeta(servidor(), falha);
        // Closes a window that should not have opened, within this row only.
        const auto vigia = Modal::fechaApos(5000);
        QVERIFY(!janela->Open());
        QVERIFY(!janela->isVisible());
        QCOMPARE(mensagens, QStringList());
        if (falha == u"parada"_s)
            servidor().religa();
        prepara();
        const auto quando = Modal::quandoAberta(janela, [&] {
            abriu = janela->isVisible();
            depois = destinos();
            janela->B_CancelaClick();
        });
        janela->Open();
        QVERIFY(abriu);
        QCOMPARE(depois, ativos);
    } else {
        const auto quando = Modal::quandoAberta(janela, naJanela);
        janela->Open();
        QVERIFY(abriu);
        QCOMPARE(antes, ativos);
        QCOMPARE(mensagens.size(), 1);
        QVERIFY2(mensagens.first().startsWith(u"A conexão com o banco de dados foi perdida: "_s),
                 qPrintable(mensagens.first()));
        QVERIFY2(mensagens.first().size() > 50, qPrintable(mensagens.first()));
        // The failed search leaves the grid empty and the window open for the next one.
        QCOMPARE(depoisDaFalha, QStringList());
        QVERIFY(abertaDepois);
        QCOMPARE(depois, ativos);
    }
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(sessao.montagem(), montagemCompleta);
}

void tst_FalhasServidor::pesquisaSimples_data()
{
    QTest::addColumn<QString>("falha");
    QTest::addColumn<QString>("ponto");
    for (const QString &falha : {u"encerrada"_s, u"parada"_s})
        for (const QString &ponto : {u"antes de abrir"_s, u"antes da pesquisa"_s, u"durante a pesquisa"_s})
            QTest::newRow(qPrintable(falha + u' ' + ponto)) << falha << ponto;
}

// The single-select lookup: a list it cannot open reaches its caller as kolva::Erro; a search
// that fails is shown and leaves the window for the next one.
void tst_FalhasServidor::pesquisaSimples()
{
    QFETCH(QString, falha);
    QFETCH(QString, ponto);
    Sessao sessao;
    lookup::TF_PesquisaGlobal7 *janela = lookup::F_PesquisaGlobal7;
    const QString sql = u"SELECT d.sigla \"Destino\", d.descricao \"Descrição\" FROM kolva_pec.destino_abate d "
                        u"WHERE d.ativo = 1"_s;
    const auto siglas = [janela] {
        QStringList vistas;
        for (int r = 0; r < janela->quantidadeLinhas(); ++r)
            vistas << janela->valor(r, 0).toString();
        vistas.sort();
        return vistas;
    };
    const QStringList ativos = {u"CHL"_s, u"CHN"_s, u"HAL"_s, u"LG"_s, u"MI"_s, u"UE"_s};

    QStringList mensagens;
    // No window stays open past this row.
    Modal caixas(
        [&](QWidget *janelaModal) {
            if (auto *caixa = qobject_cast<QMessageBox *>(janelaModal)) {
                mensagens << caixa->text();
                caixa->accept();
            }
            return false;
        },
        20000);

    QStringList antes, depoisDaFalha, depois;
    bool abertaDepois = false;
    QString erroAoAbrir;
    if (ponto == u"antes de abrir"_s) {
        injeta(servidor(), falha);
        try {
            janela->Open(sql, 1, 2, 3, lookup::pgWordSearch, QString());
        } catch (const Erro &e) {
            erroAoAbrir = QString::fromUtf8(e.what());
        }
        QVERIFY(!janela->isVisible());
        QVERIFY2(erroAoAbrir.startsWith(u"A conexão com o banco de dados foi perdida: "_s), qPrintable(erroAoAbrir));
        if (falha == u"parada"_s)
            servidor().religa();
    }
    const auto quando = Modal::quandoAberta(janela, [&] {
        {
            antes = siglas();
            if (ponto != u"antes de abrir"_s) {
                std::unique_ptr<Sabotador> sabotador;
                if (ponto == u"antes da pesquisa"_s) {
                    injeta(servidor(), falha);
                } else {
                    sabotador = std::make_unique<Sabotador>(servidor(), u"kolva_pec.destino_abate"_s,
                                                            [falha](QSqlDatabase &db) { injeta(servidor(), falha, &db); });
                    sabotador->arma();
                }
                janela->Word_Search->setText(u"h"_s);
                janela->B_Localiza->click();
                if (sabotador)
                    QVERIFY(sabotador->atuou());
                depoisDaFalha = siglas();
                abertaDepois = janela->isVisible();
                if (falha == u"parada"_s)
                    servidor().religa();
                // Every active destination's description has an "i".
                janela->Word_Search->setText(u"i"_s);
                janela->B_Localiza->click();
                depois = siglas();
            }
            janela->B_CancelaClick();
        }
    });
    janela->Open(sql, 1, 2, 3, lookup::pgWordSearch, QString());
    QCOMPARE(antes, ativos);
    if (ponto == u"antes de abrir"_s) {
        QCOMPARE(mensagens, QStringList());
    } else {
        QCOMPARE(mensagens.size(), 1);
        QVERIFY2(mensagens.first().startsWith(u"A conexão com o banco de dados foi perdida: "_s),
                 qPrintable(mensagens.first()));
        QCOMPARE(depoisDaFalha, QStringList());
        QVERIFY(abertaDepois);
        QCOMPARE(depois, ativos);
    }
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(sessao.montagem(), montagemCompleta);
}

// The server process ends under one statement of the run, once: the company logo's (whose other
// failures the report swallows) or the first row written to the IN-list. The run must fail as a
// whole, never go on in a reconnected session that lacks the IN-list rows.
void tst_FalhasServidor::perdaEngolida_data()
{
    QTest::addColumn<QString>("relatorio");
    QTest::addColumn<QString>("gatilho");
    QTest::addColumn<QString>("onde");
    for (const QString &relatorio : {u"R08"_s, u"R10"_s})
        for (const QString &gatilho : {u"logotipo"_s, u"lista"_s})
            for (const QString &onde : {u"janela"_s, u"kolva-relatorio"_s})
                QTest::newRow(qPrintable(u"%1 %2 %3"_s.arg(relatorio, gatilho, onde)))
                    << relatorio << gatilho << onde;
}

void tst_FalhasServidor::perdaEngolida()
{
    QFETCH(QString, relatorio);
    QFETCH(QString, gatilho);
    QFETCH(QString, onde);
    // The statement ends its own server process when it meets the armed trigger: a policy that
    // the logo's reading of the company and the writing of IN-list rows pass through.
    // "Once" is a sequence: the ended statement's transaction takes back whatever it wrote.
    // Armed, its next value is 1; any later value lets the statement pass.
    for (const QString &nome : {u"logotipo"_s, u"lista"_s}) {
        admin(u"CREATE SEQUENCE IF NOT EXISTS public.falha_%1"_s.arg(nome));
        admin(u"SELECT setval('public.falha_%1', 1, true)"_s.arg(nome));
    }
    admin(u"CREATE OR REPLACE FUNCTION public.falha_uma_vez(p_nome text, p_comando text) RETURNS boolean "
          u"LANGUAGE plpgsql SECURITY DEFINER AS $$ BEGIN "
          u"IF current_query() ILIKE p_comando AND nextval('public.falha_' || p_nome) = 1 THEN "
          u"  PERFORM pg_terminate_backend(pg_backend_pid()); PERFORM pg_sleep(10); "
          u"END IF; RETURN true; END $$"_s);
    admin(u"ALTER TABLE kolva_fis.empresa ENABLE ROW LEVEL SECURITY"_s);
    admin(u"CREATE POLICY todas ON kolva_fis.empresa FOR SELECT USING (true)"_s);
    admin(u"CREATE POLICY falha_logotipo ON kolva_fis.empresa AS RESTRICTIVE FOR SELECT "
          u"USING (public.falha_uma_vez('logotipo', '%LOGOTIPO%'))"_s);
    admin(u"CREATE POLICY falha_lista ON kolva.clausula_in AS RESTRICTIVE FOR INSERT "
          u"WITH CHECK (public.falha_uma_vez('lista', '%'))"_s);
    struct Desarma {
        ~Desarma()
        {
            admin(u"DROP POLICY falha_lista ON kolva.clausula_in"_s);
            admin(u"DROP POLICY falha_logotipo ON kolva_fis.empresa"_s);
            admin(u"DROP POLICY todas ON kolva_fis.empresa"_s);
            admin(u"ALTER TABLE kolva_fis.empresa DISABLE ROW LEVEL SECURITY"_s);
        }
    } desarma;
    const QString sequencia = u"public.falha_"_s + gatilho;
    const auto arma = [&] { admin(u"SELECT setval('%1', 1, false)"_s.arg(sequencia)); };
    const auto atuou = [&] {
        return admin(u"SELECT last_value FROM %1"_s.arg(sequencia)).toInt() > 1
            || admin(u"SELECT is_called FROM %1"_s.arg(sequencia)).toBool();
    };
    // A lot of the sample day: its rows reach the run through the IN-list.
    const QStringList lotes = {u"1"_s};

    if (onde == u"kolva-relatorio"_s) {
        QTemporaryDir pasta;
        const QString conexao = arquivoConexao(pasta, 1);
        QVERIFY(!conexao.isEmpty());
        const QString arquivo = pasta.filePath(u"relatorio.pdf"_s);
        const auto roda = [&] {
            return rodaKolvaRelatorio({relatorio.toLower(), u"--linha"_s, u"1"_s, u"--data"_s, u"10/11/2026"_s,
                                       u"--lote"_s, lotes.first(), u"--conexao"_s, conexao, u"--pdf"_s, arquivo});
        };
        // Pages of a PDF file, as its page objects.
        const auto paginas = [&] {
            QFile pdf(arquivo);
            if (!pdf.open(QIODevice::ReadOnly))
                return -1;
            static const QRegularExpression pagina(u"/Type\\s*/Page[^s]"_s);
            return int(QString::fromLatin1(pdf.readAll()).count(pagina));
        };
        const auto [limpa, erroLimpo] = roda();
        QVERIFY2(limpa == 0, qPrintable(erroLimpo));
        const int paginasLimpas = paginas();
        QVERIFY(paginasLimpas > 1);
        QVERIFY(QFile::remove(arquivo));

        arma();
        const auto [saida, erro] = roda();
        QVERIFY(atuou());
        QVERIFY2(saida == 3, qPrintable(u"saída %1: %2"_s.arg(saida).arg(erro)));
        QVERIFY2(erro.contains(u"A conexão com o banco de dados foi perdida: "_s), qPrintable(erro));
        QVERIFY(!QFile::exists(arquivo));

        const auto [depois, erroDepois] = roda();
        QVERIFY2(depois == 0, qPrintable(erroDepois));
        QCOMPARE(paginas(), paginasLimpas);
        return;
    }

    Sessao sessao;
    // Armed before the window's first run: a window reads the company logo once.
    Formulario formulario(relatorio, true, lotes);
    forms::TCF_Print_Form7 *janela = formulario.janela();
    auto *visualiza = janela->findChild<QToolButton *>(u"B_Visualiza"_s);
    arma();
    const Visto visto = clica(visualiza);
    QVERIFY(atuou());
    QCOMPARE(visto.mensagens.size(), 1);
    QVERIFY2(visto.mensagens.first().startsWith(u"A conexão com o banco de dados foi perdida: "_s),
             qPrintable(visto.mensagens.first()));
    QCOMPARE(visto.paginas, QStringList());

    // The next command reconnects and gives the whole report.
    const Visto depois = clica(visualiza);
    QCOMPARE(depois.mensagens, QStringList());
    QCOMPARE(sessao.montagem(), montagemCompleta);
    janela->close();
    const QStringList limpo = conteudo(Formulario(relatorio, false, lotes).documento().get());
    QVERIFY(limpo.size() > 20);
    QCOMPARE(depois.paginas, limpo);
}

void tst_FalhasServidor::logotipo_data()
{
    QTest::addColumn<QString>("relatorio");
    QTest::addColumn<QByteArray>("logotipo");
    QTest::addColumn<int>("lixoMb"); // megabytes of junk the server appends to it

    // A bitmap file header and info header claiming 60000 x 60000 pixels of 32 bits.
    QByteArray gigante("BM");
    auto le32 = [](QByteArray &b, quint32 v) { for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xff)); };
    auto le16 = [](QByteArray &b, quint16 v) { b.append(char(v & 0xff)); b.append(char(v >> 8)); };
    le32(gigante, 54 + 16);
    le32(gigante, 0);
    le32(gigante, 54);
    le32(gigante, 40);
    le32(gigante, 60000);
    le32(gigante, 60000);
    le16(gigante, 1);
    le16(gigante, 32);
    le32(gigante, 0);
    le32(gigante, 0);
    le32(gigante, 2835);
    le32(gigante, 2835);
    le32(gigante, 0);
    le32(gigante, 0);
    gigante.append(16, '\xff');

    QImage pequena(8, 4, QImage::Format_RGB32);
    pequena.fill(Qt::red);
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    pequena.save(&buffer, "BMP");

    for (const QString &relatorio : {u"R08"_s, u"R10"_s}) {
        auto linha = [&](const char *nome) -> QTestData & {
            return QTest::newRow(qPrintable(relatorio + u' ' + QLatin1StringView(nome))) << relatorio;
        };
        linha("não é bitmap") << QByteArray("GIF89a este logotipo não é um bitmap") << 0;
        linha("bitmap cortado") << bmp.left(bmp.size() / 2) << 0;
        linha("cabeçalho de 60000 x 60000") << gigante << 0;
        linha("50 MB de lixo") << QByteArray() << 50;
        linha("cabeçalho de 60000 x 60000 e 5 MB de lixo") << gigante << 5;
    }
}

void tst_FalhasServidor::logotipo()
{
    QFETCH(QString, relatorio);
    QFETCH(QByteArray, logotipo);
    QFETCH(int, lixoMb);
    const QVariant original = admin(u"SELECT logotipo FROM kolva_fis.empresa WHERE codigo_empresa = 1"_s);
    struct Restaura {
        QVariant original;
        ~Restaura() { admin(u"UPDATE kolva_fis.empresa SET logotipo = ? WHERE codigo_empresa = 1"_s, {original}); }
    } restaura{original};
    admin(u"UPDATE kolva_fis.empresa SET logotipo = ? WHERE codigo_empresa = 1"_s, {logotipo});
    if (lixoMb > 0) {
        // Made by the server, 64 bytes at a time.
        const QString trecho = u"lixo:0123456789abcdef~!@#$%^&*()_+ZYXWVUTSRQPONMLKJIHGFEDCBA<>?|"_s;
        admin(u"UPDATE kolva_fis.empresa SET logotipo = COALESCE(logotipo, ''::bytea) || "
              u"convert_to(repeat(?, ?), 'UTF8') WHERE codigo_empresa = 1"_s, {trecho, lixoMb * 16384});
        QCOMPARE(admin(u"SELECT length(logotipo) FROM kolva_fis.empresa WHERE codigo_empresa = 1"_s).toLongLong(),
                 logotipo.size() + qint64(lixoMb) * 1024 * 1024);
    }

    Sessao sessao;
    const long antes = picoMemoriaKb();
    Formulario formulario(relatorio);
    const auto doc = formulario.documento();
    const long pico = picoMemoriaKb();
    QVERIFY(doc && doc->pageCount() >= 1);
    QCOMPARE(imagens(doc.get()), 0);
    // The report is the clean run's but for the logo.
    QStringList semLogo = m_limpo.value(relatorio);
    semLogo.removeIf([](const QString &l) { return l.contains(u":ppImage"_s); });
    QCOMPARE(conteudo(doc.get()), semLogo);
    // The junk is read once and let go: no image of gigabytes is ever made.
    QVERIFY2(pico - antes < 600 * 1024, qPrintable(u"%1 MB a mais"_s.arg((pico - antes) / 1024)));
}

QTEST_MAIN(tst_FalhasServidor)
#include "tst_falhasservidor.moc"
