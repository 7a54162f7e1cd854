// R08 or R10 of one day to PDF through gerarPdf, the path of kolva-relatorio, measured: time,
// statements and IN-list rows sent, pages, file size, peak memory, and a floor (the report's
// rows fetched alone plus as many pages drawn straight with QPainter). One report per run, so
// the peak memory is that report's. Prints one JSON line.
//
//   kolva_bench_reports --relatorio r08|r10 --conexao ARQUIVO --engine NOME
//                       [--linha N] [--data dd/MM/yyyy] [--atraso-ms N] [--out PASTA]

#include <globallibrary.h>
#include <lookup/lookup.h>
#include <mapeamentocamara.h>
#include <parametertext.h>
#include <registroph.h>
#include <r08queries.h>
#include <r10queries.h>
#include <report/report.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>

#include <sys/resource.h>

using namespace Qt::StringLiterals;
using namespace kolva;

namespace {

double peakMb()
{
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    return double(uso.ru_maxrss) / 1024.0;
}

int paginasDoPdf(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QString texto = QString::fromLatin1(f.readAll());
    static const QRegularExpression pagina(u"/Type\\s*/Page(?![a-zA-Z])"_s);
    int n = 0;
    for (auto it = pagina.globalMatch(texto); it.hasNext(); it.next())
        ++n;
    return n;
}

// Every value of every row, read as text: what a page would print.
QStringList leTudo(QSqlQuery q)
{
    QStringList linhas;
    while (q.next()) {
        QStringList campos;
        const QSqlRecord r = q.record();
        for (int i = 0; i < r.count(); ++i)
            campos << q.value(i).toString();
        linhas << campos.join(u"  "_s);
    }
    return linhas;
}

QStringList buscaLinhas(const QString &relatorio, double linha, const QDate &data)
{
    session::TGlobal_Library &s = *session::Global_Library;
    const QVariantMap comuns{{u"ID_LINHA_PRODUCAO"_s, linha},
                             {u"DATA_ABATE"_s, data},
                             {u"FILTRARPROCEDENCIA"_s, 0.0},
                             {u"FILTRARLOTE"_s, 0.0}};
    QStringList linhas;
    if (relatorio == u"r10"_s) {
        QVariantMap p = comuns;
        p.insert(u"SITUACAO"_s, 2);
        p.insert(u"FILTRARCAMARA"_s, 0);
        linhas << leTudo(s.execute(reports::r10::statements::relatorio().text, p));
        linhas << leTudo(s.execute(reports::r10::statements::anomalias().text, p));
    } else {
        QSqlQuery camaras = s.execute(reports::r08::statements::relatorio().text, comuns);
        QList<QVariant> ids;
        while (camaras.next())
            ids << camaras.value(u"ID_CAMARA"_s);
        for (const QVariant &id : ids) {
            QVariantMap p = comuns;
            p.insert(u"ID_CAMARA"_s, id.toDouble());
            linhas << leTudo(s.execute(reports::r08::statements::classificado().text, p));
        }
    }
    return linhas;
}

// The same number of A4 pages, the rows spread over them as plain lines of text.
void desenhaDireto(const QStringList &linhas, int paginas, const QString &arquivo)
{
    QPdfWriter pdf(arquivo);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setResolution(300);
    QPainter p(&pdf);
    p.setFont(QFont(u"Liberation Sans"_s, 7));
    const int porPagina = paginas > 0 ? int((linhas.size() + paginas - 1) / paginas) : 0;
    const int altura = p.fontMetrics().height();
    for (int pg = 0; pg < paginas; ++pg) {
        if (pg > 0)
            pdf.newPage();
        p.drawRect(50, 50, pdf.width() - 100, 300);
        p.drawText(70, 200, u"Página %1"_s.arg(pg + 1));
        for (int i = 0; i < porPagina; ++i) {
            const qsizetype k = qsizetype(pg) * porPagina + i;
            if (k >= linhas.size())
                break;
            p.drawText(60, 400 + i * altura, linhas.at(k));
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser cl;
    const QCommandLineOption oRel(u"relatorio"_s, u"r08 ou r10"_s, u"r"_s);
    const QCommandLineOption oCon(u"conexao"_s, u"arquivo com o texto de conexão"_s, u"arquivo"_s);
    const QCommandLineOption oEng(u"engine"_s, u"nome do banco, para o JSON"_s, u"nome"_s);
    const QCommandLineOption oLinha(u"linha"_s, u"linha de produção"_s, u"n"_s, u"1"_s);
    const QCommandLineOption oData(u"data"_s, u"data de abate"_s, u"d"_s, u"10/11/2026"_s);
    const QCommandLineOption oAtraso(u"atraso-ms"_s, u"atraso por comando"_s, u"ms"_s, u"0"_s);
    const QCommandLineOption oOut(u"out"_s, u"pasta dos PDFs"_s, u"pasta"_s, QDir::tempPath());
    cl.addOptions({oRel, oCon, oEng, oLinha, oData, oAtraso, oOut});
    cl.process(app);

    const QString relatorio = cl.value(oRel);
    const double linha = cl.value(oLinha).toDouble();
    const QDate data = QDate::fromString(cl.value(oData), u"dd/MM/yyyy"_s);
    QDir().mkpath(cl.value(oOut));
    const QString arquivo = QDir(cl.value(oOut)).filePath(u"bench-%1.pdf"_s.arg(relatorio));
    const QString arquivoPiso = QDir(cl.value(oOut)).filePath(u"bench-%1-piso.pdf"_s.arg(relatorio));

    QFile con(cl.value(oCon));
    if (!con.open(QIODevice::ReadOnly)) {
        QTextStream(stderr) << "conexão ilegível: " << cl.value(oCon) << Qt::endl;
        return 2;
    }
    session::Global_Library = new session::TGlobal_Library(&app);
    lookup::CriaPesquisas(nullptr);
    session::Global_Library->setConnectionText(
        session::ParameterText(session::ParameterText::fromLocal8Bit(con.readAll()).lines().join(u"\n"_s)));
    session::Global_Library->open();
    session::Global_Library->setAtrasoPorComando(cl.value(oAtraso).toInt());

    // The first page: finished while the rest are still produced, as the preview shows it;
    // timed from the moment the report is asked for.
    session::Global_Library->zeraContadores();
    QElapsedTimer relogio;
    double primeiraMs = -1;
    report::Report::setPageObserver([&](int paginas) {
        if (paginas == 1 && primeiraMs < 0)
            primeiraMs = double(relogio.nsecsElapsed()) / 1e6;
    });
    relogio.start();
    if (relatorio == u"r08"_s) {
        reports::r08::Parametros p;
        p.linha = linha;
        p.data = data;
        reports::r08::gerarPdf(p, arquivo);
    } else {
        reports::r10::Parametros p;
        p.linha = linha;
        p.data = data;
        reports::r10::gerarPdf(p, arquivo);
    }
    const double wall = double(relogio.nsecsElapsed()) / 1e9;
    report::Report::setPageObserver({});
    const auto contadores = session::Global_Library->contadores();
    const int paginas = paginasDoPdf(arquivo);

    relogio.restart();
    const QStringList linhas = buscaLinhas(relatorio, linha, data);
    desenhaDireto(linhas, paginas, arquivoPiso);
    const double piso = double(relogio.nsecsElapsed()) / 1e9;

    QJsonObject o;
    o[u"report"_s] = relatorio;
    o[u"engine"_s] = cl.value(oEng);
    o[u"atraso_ms"_s] = cl.value(oAtraso).toInt();
    o[u"wall_s"_s] = qRound(wall * 1000) / 1000.0;
    o[u"statements"_s] = contadores.comandos;
    o[u"inlist_rows"_s] = contadores.linhasClausulaIn;
    o[u"pages"_s] = paginas;
    o[u"pdf_bytes"_s] = QFileInfo(arquivo).size();
    o[u"peak_mb"_s] = qRound(peakMb() * 10) / 10.0;
    o[u"floor_s"_s] = qRound(piso * 1000) / 1000.0;
    o[u"ratio_to_floor"_s] = piso > 0 ? qRound(wall / piso * 100) / 100.0 : 0.0;
    o[u"first_page_ms"_s] = primeiraMs < 0 ? QJsonValue() : QJsonValue(qRound(primeiraMs * 10) / 10.0);
    QTextStream(stdout) << QJsonDocument(o).toJson(QJsonDocument::Compact) << Qt::endl;

    lookup::LiberaPesquisas();
    delete session::Global_Library;
    session::Global_Library = nullptr;
    return 0;
}
