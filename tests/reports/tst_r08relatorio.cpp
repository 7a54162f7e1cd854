// Report R08 end to end on the sample plant: the form's run, the handlers while the report
// prints, and the pages they make.

#include <mapeamentocamara.h>

#include <globallibrary.h>
#include <parametertext.h>
#include <report/devices.h>
#include <report/pagemodel.h>
#include <report/report.h>

#include <testdb.h>

#include <QDir>
#include <QTest>

using namespace kolva;
using namespace kolva::reports::r08;
using namespace Qt::StringLiterals;

namespace {

const QDate dataAmostra(2026, 11, 10);

class Sessao
{
public:
    explicit Sessao(const QString &engine, int empresa = 1)
    {
        static int contador = 0;
        m_sessao = std::make_unique<session::TGlobal_Library>(
            nullptr, u"r08rel_%1_%2"_s.arg(engine).arg(++contador));
        m_sessao->setConnectionText(session::ParameterText(
            test::connectionText(engine, u"DEFAULT COMPANY=%1"_s.arg(empresa))));
        m_sessao->open();
        session::Global_Library = m_sessao.get();
    }
    ~Sessao() { session::Global_Library = nullptr; }

private:
    std::unique_ptr<session::TGlobal_Library> m_sessao;
};

QString pasta()
{
    // Beside the build's bin folder, so the pages can be looked at after a run.
    const QString p = QCoreApplication::applicationDirPath() + u"/../capturas/r08"_s;
    QDir().mkpath(p);
    return p;
}

} // namespace

class tst_R08Relatorio : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void amostra_data();
    void amostra();
};

void tst_R08Relatorio::amostra_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("linha");
    for (const QString &engine : test::engines())
        for (int linha : {1, 2, 3})
            QTest::newRow(qPrintable(u"%1 linha %2"_s.arg(engine).arg(linha))) << engine << linha;
}

void tst_R08Relatorio::amostra()
{
    QFETCH(QString, engine);
    QFETCH(int, linha);
    KOLVA_REQUIRE_ENGINE(engine);
    Sessao sessao(engine);
    Parametros p;
    p.linha = linha;
    p.data = dataAmostra;
    p.assinaturas = true;
    const QString arquivo = pasta() + u"/r08-%1-linha%2.pdf"_s.arg(engine).arg(linha);
    QVERIFY(gerarPdf(p, arquivo));
    QVERIFY(QFileInfo(arquivo).size() > 1000);
}

QTEST_MAIN(tst_R08Relatorio)
#include "tst_r08relatorio.moc"
