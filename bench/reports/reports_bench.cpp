// R08 or R10 of one day to PDF through the report's run, the path of kolva-relatorio, measured:
// half carcasses listed, time (wall, and this process's CPU: the client side), statements and IN-list
// rows sent, pages, file size, peak memory,
// and a floor: the report's rows fetched alone plus the same pages (every text, box, line, filled box and
// picture of the produced pages) drawn straight with QPainter into a QPdfWriter. One report per
// run, so the peak memory is that report's. Prints one JSON line.
//
//   kolva_bench_reports --relatorio r08|r10 --conexao ARQUIVO --engine NOME
//                       [--linha N] [--data dd/MM/yyyy] [--atraso-ms N] [--out PASTA]
//                       [--sessao-aquecida]

#include <corridar08.h>
#include <corridar10.h>
#include <globallibrary.h>
#include <kolva/kolva.h>
#include <observador/observador.h>
#include <parametertext.h>
#include <r08queries.h>
#include <r10queries.h>
#include <report/pdfwriter.h>
#include <report/pagemodel.h>
#include <report/report.h>

#include <QGuiApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QBuffer>
#include <QPageLayout>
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
#include <QThread>

#include <algorithm>
#include <map>

#include <sys/resource.h>

using namespace Qt::StringLiterals;
using namespace kolva;

namespace {

// What the benchmark reads of a run: round trips (each held for the simulated network delay),
// IN-list rows written and the moment the first page was finished.
class Medicao : public Observador
{
public:
    explicit Medicao(int atrasoMs) : m_atrasoMs(atrasoMs) {}

    void idaEVolta() override
    {
        ++comandos;
        if (m_atrasoMs > 0)
            QThread::msleep(m_atrasoMs);
    }
    void linhasClausulaIn(qint64 linhas) override { linhasIn += linhas; }
    void paginaPronta(int paginas) override
    {
        if (paginas == 1 && primeiraMs < 0 && relogio.isValid())
            primeiraMs = double(relogio.nsecsElapsed()) / 1e6;
    }

    qint64 comandos = 0;
    qint64 linhasIn = 0;
    double primeiraMs = -1;
    QElapsedTimer relogio;

private:
    int m_atrasoMs;
};

// CPU time of this process so far (user and system), in seconds: what the client side costs,
// against the wall time that also holds the server's work and the round trips.
double cpuS()
{
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    return double(uso.ru_utime.tv_sec + uso.ru_stime.tv_sec) + double(uso.ru_utime.tv_usec + uso.ru_stime.tv_usec) / 1e6;
}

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

// Every row the pages print, each query run as often as the pages need it: what any program
// printing these pages must fetch. The legends read the IN-list keys the report left behind.
QStringList buscaLinhas(const QString &relatorio, double linha, const QDate &data)
{
    session::TGlobal_Library &s = *session::Global_Library;
    const QVariantMap comuns{{u"ID_LINHA_PRODUCAO"_s, linha},
                             {u"DATA_ABATE"_s, data},
                             {u"FILTRARPROCEDENCIA"_s, 0.0},
                             {u"FILTRARLOTE"_s, 0.0}};
    QStringList linhas;
    if (relatorio == u"r10"_s) {
        namespace q = reports::r10::statements;
        QVariantMap p = comuns;
        p.insert(u"SITUACAO"_s, 2);
        p.insert(u"FILTRARCAMARA"_s, 0);
        // The openings, then what the pages print of each: its lots, half carcasses and totals,
        // and at each chamber's footer the legend of the opening printed last.
        QSqlQuery aberturas = s.execute(q::relatorio().text, p);
        QList<std::pair<QVariant, QVariant>> ids;
        while (aberturas.next()) {
            ids.append({aberturas.value(u"ID_HISTORICO_ABERTURA_CAMARA"_s), aberturas.value(u"ID_CAMARA"_s)});
            linhas << aberturas.value(u"DESCRICAO_CAMARA"_s).toString();
        }
        // As the run reads them: the first opening's lots, half carcasses, totals and legend by
        // their own statements, then those of every opening in one statement each (lots and
        // legend only where the engine allows it, else per opening and per chamber).
        const bool daCorrida = s.dialect().fetchesWholeRuns();
        int legendas = 0;
        for (qsizetype i = 0; i < ids.size(); ++i) {
            const auto &[abertura, camara] = ids.at(i);
            QVariantMap a = comuns;
            a.insert(u"SITUACAO"_s, 2);
            a.insert(u"ID_HISTORICO_ABERTURA_CAMARA"_s, abertura.toDouble());
            a.insert(u"ID_CAMARA"_s, camara.toDouble());
            if (i == 0 || !daCorrida)
                linhas << leTudo(s.execute(q::lotes().text, a));
            if (i == 0) {
                linhas << leTudo(s.execute(q::relatorioItem().text, a));
                linhas << leTudo(s.execute(q::total().text, a));
            } else if (i == 1) {
                QVariantMap c = comuns;
                c.insert(u"SITUACAO"_s, 2);
                linhas << leTudo(s.execute(q::itensDaCorrida().text, c));
                linhas << leTudo(s.execute(q::totaisDaCorrida().text, c));
                if (daCorrida)
                    linhas << leTudo(s.execute(q::lotesDaCorrida().text, c));
            }
            if (i + 1 < ids.size() && ids.at(i + 1).second == camara)
                continue;
            // The chamber's footer: its legend.
            if (legendas == 0 || !daCorrida)
                linhas << leTudo(s.execute(q::legenda().text, {{u"ID_HISTORICO_ABERTURA_CAMARA"_s, abertura.toDouble()},
                                                                {u"ID_CAMARA"_s, camara.toDouble()}}));
            else if (legendas == 1)
                linhas << leTudo(s.execute(q::legendaDaCorrida().text, {{u"ID_LINHA_PRODUCAO"_s, linha},
                                                                         {u"DATA_ABATE"_s, data}}));
            ++legendas;
        }
        linhas << leTudo(s.execute(q::anomalias().text, p));
        linhas << leTudo(s.execute(q::legendaAnomalias().text));
    } else {
        namespace q = reports::r08::statements;
        QSqlQuery camaras = s.execute(q::relatorio().text, comuns);
        QList<QVariant> ids;
        while (camaras.next()) {
            // A chamber closed twice on the date lists once.
            if (!ids.contains(camaras.value(u"ID_CAMARA"_s)))
                ids << camaras.value(u"ID_CAMARA"_s);
        }
        // As the run reads them: where the engine allows it, the first chamber alone and then
        // every chamber in one statement each; else one statement each per chamber.
        for (qsizetype i = 0; i < ids.size(); ++i) {
            if (i == 1 && s.dialect().fetchesWholeRuns()) {
                linhas << leTudo(s.execute(q::lotesDaCorrida().text, comuns));
                linhas << leTudo(s.execute(q::classificadoDaCorrida().text, comuns));
                break;
            }
            QVariantMap p = comuns;
            p.insert(u"ID_CAMARA"_s, ids.at(i).toDouble());
            linhas << leTudo(s.execute(q::lotes().text, p));
            linhas << leTudo(s.execute(q::classificado().text, p));
        }
        linhas << leTudo(s.execute(q::resumo().text, comuns));
        for (const auto *legenda : {&q::legenda(), &q::legendaAnomalias(), &q::conformePara()})
            linhas << leTudo(s.execute(legenda->text));
    }
    return linhas;
}

// The half carcasses the pages list, as the run counts them.
int meiasCarcacasListadas(const report::Document *doc, const QString &relatorio)
{
    if (!doc)
        return 0;
    return (relatorio == u"r08"_s ? reports::r08::CorridaR08::fatos(*doc) : reports::r10::CorridaR10::fatos(*doc))
        .meiasCarcacas;
}

QPageLayout paginaDo(const report::Document &doc)
{
    const double w = doc.pageWidth(), h = doc.pageHeight();
    const bool deitada = w > h;
    const QSizeF empe(deitada ? h : w, deitada ? w : h);
    return QPageLayout(QPageSize(empe, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch),
                       deitada ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

// One drawing call of a page, in the PDF writer's dots, its text already shaped into glyphs
// placed from its baseline: the least a program drawing these pages by hand would call.
struct Primitiva {
    report::ItemKind tipo;
    quint16 estilo;
    QRectF caixa;
    QPointF base;
    QString texto;       // drawn as text only where the style's face lacks a glyph
    QGlyphRun glifos;
    const QImage *imagem = nullptr;
};

// The produced pages as QPainter calls; prepared before the floor's clock starts, so the floor
// times the drawing alone.
std::vector<std::vector<Primitiva>> primitivasDe(const report::Document &doc)
{
    QBuffer nada;
    nada.open(QIODevice::WriteOnly);
    QPdfWriter medidor(&nada);
    medidor.setPageLayout(paginaDo(doc));
    const double s = medidor.resolution() / 25.4;
    std::map<quint16, QRawFont> faces;
    const auto faceDe = [&](quint16 estilo) -> const QRawFont & {
        auto it = faces.find(estilo);
        if (it == faces.end()) {
            QRawFont f = QRawFont::fromFont(doc.font(estilo));
            f.setPixelSize(doc.style(estilo).font.size * medidor.resolution() / 72.0);
            it = faces.emplace(estilo, f).first;
        }
        return it->second;
    };
    std::vector<std::vector<Primitiva>> paginas(size_t(doc.pageCount()));
    for (int pg = 0; pg < doc.pageCount(); ++pg) {
        const report::Page &pagina = doc.page(pg);
        std::vector<Primitiva> &saida = paginas[size_t(pg)];
        // Texts of one style go out as one glyph run until a filled box or a picture could
        // cover them, so the writer emits one text object per style and stretch, not per item.
        std::vector<Primitiva> pendentes;
        const auto esvazia = [&] {
            for (Primitiva &t : pendentes)
                saida.push_back(std::move(t));
            pendentes.clear();
        };
        for (const report::PageItem &item : pagina.items) {
            Primitiva p{item.kind, item.style, QRectF(item.x * s, item.y * s, item.w * s, item.h * s), {}, {}, {}, nullptr};
            if (item.kind == report::ItemKind::Text) {
                p.texto = doc.itemText(pg, item);
                const report::Style &st = doc.style(item.style);
                // Placed on the box as the page model measured it: the face's own advances.
                const auto coloca = [&](double largura, double ascent, double descent) {
                    double x = p.caixa.left();
                    if (st.align == report::HAlign::Right)
                        x = p.caixa.right() - largura;
                    else if (st.align == report::HAlign::Center)
                        x = p.caixa.left() + (p.caixa.width() - largura) / 2;
                    double y = p.caixa.top() + ascent;
                    if (st.valign == report::VAlign::Bottom)
                        y = p.caixa.bottom() - descent;
                    else if (st.valign == report::VAlign::Middle)
                        y = p.caixa.top() + (p.caixa.height() - ascent - descent) / 2 + ascent;
                    p.base = QPointF(x, y);
                };
                const QRawFont &f = faceDe(item.style);
                QList<quint32> g = f.isValid() ? f.glyphIndexesForString(p.texto) : QList<quint32>();
                if (!p.texto.isEmpty() && g.size() == p.texto.size() && !g.contains(0)) {
                    const QList<QPointF> avancos = f.advancesForGlyphIndexes(g);
                    double largura = 0;
                    for (const QPointF &a : avancos)
                        largura += a.x();
                    coloca(largura, f.ascent(), f.descent());
                    QList<QPointF> posicoes;
                    QPointF pos = p.base;
                    for (const QPointF &a : avancos) {
                        posicoes << pos;
                        pos += QPointF(a.x(), 0);
                    }
                    p.glifos.setRawFont(f);
                    p.glifos.setGlyphIndexes(g);
                    p.glifos.setPositions(posicoes);
                    p.glifos.setUnderline(st.font.underline);
                    auto lote = std::find_if(pendentes.begin(), pendentes.end(),
                                             [&](const Primitiva &t) { return t.estilo == p.estilo; });
                    if (lote == pendentes.end()) {
                        pendentes.push_back(std::move(p));
                    } else {
                        lote->glifos.setGlyphIndexes(lote->glifos.glyphIndexes() + g);
                        lote->glifos.setPositions(lote->glifos.positions() + posicoes);
                    }
                    continue;
                }
                const QFontMetricsF fm(doc.font(item.style), &medidor);
                coloca(fm.horizontalAdvance(p.texto), fm.ascent(), fm.descent());
                esvazia();
            } else if (item.kind == report::ItemKind::Image) {
                esvazia();
                p.imagem = &doc.image(item.data);
                if (item.flags & 1 && !p.imagem->isNull()) {
                    const QSizeF cabe = QSizeF(p.imagem->size()).scaled(p.caixa.size(), Qt::KeepAspectRatio);
                    p.caixa = QRectF(QPointF(p.caixa.center().x() - cabe.width() / 2,
                                             p.caixa.center().y() - cabe.height() / 2),
                                     cabe);
                }
            }
            if (item.kind == report::ItemKind::Rect && doc.style(item.style).hasBrush)
                esvazia();
            saida.push_back(std::move(p));
        }
        esvazia();
    }
    return paginas;
}

// The same pages drawn straight with QPainter: font, pen and brush set only when the style
// changes, one call per glyph run, box, line and picture.
void desenhaDireto(const report::Document &doc, const std::vector<std::vector<Primitiva>> &paginas,
                   const QString &arquivo)
{
    QPdfWriter pdf(arquivo);
    pdf.setPageLayout(paginaDo(doc));
    const double pontoEmPixel = pdf.resolution() / 72.0;
    QPainter p(&pdf);
    bool primeira = true;
    for (const std::vector<Primitiva> &pagina : paginas) {
        if (!primeira)
            pdf.newPage();
        primeira = false;
        int estiloTexto = -1, estiloForma = -1;
        for (const Primitiva &d : pagina) {
            const report::Style &st = doc.style(d.estilo);
            switch (d.tipo) {
            case report::ItemKind::Text:
                if (estiloTexto != d.estilo) {
                    p.setFont(doc.font(d.estilo));
                    p.setPen(QColor::fromRgba(st.textColor));
                    estiloTexto = d.estilo;
                    estiloForma = -1;
                }
                if (!d.glifos.glyphIndexes().isEmpty())
                    p.drawGlyphRun(QPointF(0, 0), d.glifos);
                else
                    p.drawText(d.base, d.texto);
                break;
            case report::ItemKind::Rect:
            case report::ItemKind::Line:
                if (estiloForma != d.estilo) {
                    p.setPen(st.hasPen ? QPen(QColor::fromRgba(st.penColor), st.penWidth * pontoEmPixel, Qt::SolidLine,
                                              Qt::SquareCap, Qt::MiterJoin)
                                       : QPen(Qt::NoPen));
                    p.setBrush(st.hasBrush ? QBrush(QColor::fromRgba(st.brushColor)) : QBrush(Qt::NoBrush));
                    estiloForma = d.estilo;
                    estiloTexto = -1;
                }
                if (d.tipo == report::ItemKind::Rect)
                    p.drawRect(d.caixa);
                else
                    p.drawLine(d.caixa.topLeft(), d.caixa.bottomRight());
                break;
            case report::ItemKind::Image:
                p.drawImage(d.caixa, *d.imagem);
                break;
            }
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser cl;
    const QCommandLineOption oRel(u"relatorio"_s, u"r08 ou r10"_s, u"r"_s);
    const QCommandLineOption oCon(u"conexao"_s, u"arquivo com o texto de conexão"_s, u"arquivo"_s);
    const QCommandLineOption oEng(u"engine"_s, u"nome do banco, para o JSON"_s, u"nome"_s);
    const QCommandLineOption oLinha(u"linha"_s, u"linha de produção"_s, u"n"_s, u"1"_s);
    const QCommandLineOption oData(u"data"_s, u"data de abate"_s, u"d"_s, u"10/11/2026"_s);
    const QCommandLineOption oAtraso(u"atraso-ms"_s, u"atraso por comando"_s, u"ms"_s, u"0"_s);
    const QCommandLineOption oOut(u"out"_s, u"pasta dos PDFs"_s, u"pasta"_s, QDir::tempPath());
    const QCommandLineOption oSessao(u"sessao-aquecida"_s,
                                     u"mede o segundo relatório da mesma sessão, não o primeiro"_s);
    cl.addOptions({oRel, oCon, oEng, oLinha, oData, oAtraso, oOut, oSessao});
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
    session::Global_Library->setConnectionText(
        session::ParameterText(session::ParameterText::fromLocal8Bit(con.readAll()).lines().join(u"\n"_s)));
    session::Global_Library->open();
    // Installed after the connection is set up, and kept for the floor's fetch, which pays the
    // same delay per round trip.
    Medicao medicao(qMax(0, cl.value(oAtraso).toInt()));
    Observador::instala(&medicao);

    reports::Parametros p;
    p.linha = linha;
    p.data = data;
    const auto produz = [&]() -> std::shared_ptr<report::Document> {
        if (relatorio == u"r08"_s)
            return reports::r08::CorridaR08(*session::Global_Library).produz({p});
        return reports::r10::CorridaR10(*session::Global_Library).produz({p});
    };
    // A host keeps its session between reports: with --sessao-aquecida the report is made once
    // unmeasured, and the figures are the second one's, whose server process has already
    // planned the same statements (kolva-relatorio, one report per process, pays that each time).
    if (cl.isSet(oSessao)) {
        try {
            produz();
        } catch (const Erro &e) {
            if (e.tipo() != Erro::Tipo::NadaARelatar)
                throw;
        }
        medicao.comandos = 0;
        medicao.linhasIn = 0;
    }

    // The first page: finished while the rest are still produced, as the preview shows it;
    // timed from the moment the report is asked for.
    QElapsedTimer &relogio = medicao.relogio;
    const double cpuInicio = cpuS();
    relogio.start();
    // What kolva-relatorio does, with the pages kept for the floor.
    std::shared_ptr<report::Document> documento;
    double pdfS = 0;
    try {
        documento = produz();
    } catch (const Erro &e) {
        if (e.tipo() != Erro::Tipo::NadaARelatar)
            throw;
    }
    if (documento) {
        QElapsedTimer escrita;
        escrita.start();
        QString erro;
        if (!report::writePdf(*documento, arquivo, &erro)) {
            QTextStream(stderr) << erro << Qt::endl;
            return 1;
        }
        pdfS = double(escrita.nsecsElapsed()) / 1e9;
    }
    const double wall = double(relogio.nsecsElapsed()) / 1e9;
    const double cpu = cpuS() - cpuInicio;
    const qint64 comandos = medicao.comandos;
    const qint64 linhasIn = medicao.linhasIn;
    const double primeiraMs = medicao.primeiraMs;
    const int paginas = paginasDoPdf(arquivo);
    // The report's peak, before the floor holds its own copy of the pages.
    const double pico = peakMb();

    const auto primitivas = documento ? primitivasDe(*documento) : std::vector<std::vector<Primitiva>>{};
    relogio.restart();
    const double cpuBusca = cpuS();
    const QStringList linhas = buscaLinhas(relatorio, linha, data);
    const double buscaS = double(relogio.nsecsElapsed()) / 1e9;
    const double buscaCpuS = cpuS() - cpuBusca;
    if (documento)
        desenhaDireto(*documento, primitivas, arquivoPiso);
    const double piso = double(relogio.nsecsElapsed()) / 1e9;

    QJsonObject o;
    o[u"report"_s] = relatorio;
    o[u"engine"_s] = cl.value(oEng);
    o[u"atraso_ms"_s] = cl.value(oAtraso).toInt();
    o[u"sessao_aquecida"_s] = cl.isSet(oSessao);
    o[u"wall_s"_s] = qRound(wall * 1000) / 1000.0;
    o[u"statements"_s] = comandos;
    o[u"inlist_rows"_s] = linhasIn;
    o[u"pages"_s] = paginas;
    o[u"meias_carcacas"_s] = meiasCarcacasListadas(documento.get(), relatorio);
    o[u"pdf_bytes"_s] = QFileInfo(arquivo).size();
    o[u"peak_mb"_s] = qRound(pico * 10) / 10.0;
    o[u"floor_s"_s] = qRound(piso * 1000) / 1000.0;
    o[u"ratio_to_floor"_s] = piso > 0 ? qRound(wall / piso * 100) / 100.0 : 0.0;
    o[u"pdf_s"_s] = qRound(pdfS * 1000) / 1000.0;
    o[u"floor_fetch_s"_s] = qRound(buscaS * 1000) / 1000.0;
    o[u"cpu_s"_s] = qRound(cpu * 1000) / 1000.0;
    o[u"floor_fetch_cpu_s"_s] = qRound(buscaCpuS * 1000) / 1000.0;
    o[u"floor_draw_s"_s] = qRound((piso - buscaS) * 1000) / 1000.0;
    o[u"floor_pages"_s] = paginasDoPdf(arquivoPiso);
    o[u"first_page_ms"_s] = primeiraMs < 0 ? QJsonValue() : QJsonValue(qRound(primeiraMs * 10) / 10.0);
    QTextStream(stdout) << QJsonDocument(o).toJson(QJsonDocument::Compact) << Qt::endl;

    Observador::instala(nullptr);
    delete session::Global_Library;
    session::Global_Library = nullptr;
    return 0;
}
