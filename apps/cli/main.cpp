// kolva-relatorio: R08 or R10 straight to a PDF file or to a printer queue, through the same
// report runs and print-time logic as the windows, for plants that file or print the reports
// every day unattended. It makes no window: it runs under a QGuiApplication, where creating a
// widget would abort.
//
// A printer queue (--impressora) is checked with the spooler before the database is touched;
// the pages then go to it as one job through the engine's print routine (libcups: the spooler's
// own answer decides), and the command ends with 0 only once the spooler accepted the job.

#include "opcoes.h"

#include <corridar08.h>
#include <corridar10.h>
#include <embedded.h>
#include <generator.h>
#include <globallibrary.h>
#include <kolva/kolva.h>
#include <report/archive.h>
#include <devices/spooler.h>
#include <report/pdfwriter.h>
#include <report/report.h>
#include <routines.h>
#include <traducao.h>

#include <QCryptographicHash>
#include <QGuiApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h> // isatty; MinGW has it too

using namespace Qt::StringLiterals;
using namespace kolva;

namespace {

enum Saida { Gravado = 0, NadaARelatar = 1, EntradaInvalida = 2, ErroBanco = 3, ErroGravacao = 4 };

Saida saidaDe(Erro::Tipo tipo)
{
    switch (tipo) {
    case Erro::Tipo::Entrada:
        return EntradaInvalida;
    case Erro::Tipo::NadaARelatar:
        return NadaARelatar;
    case Erro::Tipo::Impressao:
        return ErroGravacao;
    case Erro::Tipo::Banco:
        break;
    }
    return ErroBanco;
}

// The common parameters of both reports, from the command line.
void preenche(reports::Parametros &p, const cli::Opcoes &o)
{
    p.linha = o.linha;
    p.data = o.data;
    p.habilitacoes = o.habilitacoes;
    p.lotes = o.lotes;
    p.camaras = o.camaras;
}

void erro(const QString &texto)
{
    QTextStream(stderr) << texto << Qt::endl;
}

void progresso(const QString &texto)
{
    if (isatty(fileno(stderr)))
        QTextStream(stderr) << texto << Qt::endl;
}

// The sample plant of this user, made on first use.
QString plantaExemplo()
{
    const QString pasta = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
        + u"/planta-exemplo"_s;
    if (!QFileInfo::exists(pasta + u"/kolva_pec.db"_s)) {
        progresso(u"Criando a planta de exemplo em %1..."_s.arg(pasta));
        embedded::createPlant(pasta);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"kolva_planta_exemplo"_s);
            db.setDatabaseName(u":memory:"_s);
            db.open();
            embedded::prepareSession(db, pasta, u"KOLVA"_s);
            embedded::generateSamplePlant(db);
            db.close();
        }
        QSqlDatabase::removeDatabase(u"kolva_planta_exemplo"_s);
    }
    return pasta;
}

// The file a name stands for: links resolved, so two names of one file compare equal. A file
// not there yet is named through its folder's real path.
QString caminhoReal(const QString &arquivo)
{
    const QFileInfo info(arquivo);
    if (info.exists())
        return info.canonicalFilePath();
    const QString pasta = QFileInfo(info.absolutePath()).canonicalFilePath();
    return pasta.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : pasta + u'/' + info.fileName();
}

// Outputs that would land on something other than a plain file (a folder, a FIFO, a device) or
// on one another, or on a file the run reads: refused before anything is read or written.
// Returns the message, empty when the outputs are sound.
QString conferirArquivos(const cli::Opcoes &o)
{
    struct Arquivo
    {
        QString opcao, nome;
        bool saida;
    };
    QList<Arquivo> arquivos;
    if (!o.pdf.isEmpty())
        arquivos.append({u"--pdf"_s, o.pdf, true});
    if (!o.arquivoRelatorio.isEmpty())
        arquivos.append({o.relatorio == cli::Relatorio::Abrir ? u"abrir"_s : u"--arquivo-relatorio"_s, o.arquivoRelatorio,
                         o.relatorio != cli::Relatorio::Abrir});
    if (!o.manifesto.isEmpty())
        arquivos.append({u"--manifesto"_s, o.manifesto, true});
    if (!o.conexao.isEmpty())
        arquivos.append({u"--conexao"_s, o.conexao, false});
#if defined(Q_OS_WIN)
    constexpr Qt::CaseSensitivity caixa = Qt::CaseInsensitive;
#else
    constexpr Qt::CaseSensitivity caixa = Qt::CaseSensitive;
#endif
    for (qsizetype i = 0; i < arquivos.size(); ++i) {
        const Arquivo &a = arquivos.at(i);
        const QFileInfo info(a.nome);
        if (a.saida && info.exists() && !info.isFile())
            return u"O arquivo de %1 já existe e não é um arquivo comum (pasta, FIFO ou dispositivo): %2"_s.arg(
                a.opcao, QDir::toNativeSeparators(a.nome));
        for (qsizetype j = 0; j < i; ++j) {
            const Arquivo &b = arquivos.at(j);
            if ((a.saida || b.saida) && caminhoReal(a.nome).compare(caminhoReal(b.nome), caixa) == 0)
                return u"%1 e %2 indicam o mesmo arquivo (%3): cada saída precisa de um arquivo próprio, "
                       u"diferente dos arquivos lidos."_s.arg(b.opcao, a.opcao, QDir::toNativeSeparators(a.nome));
        }
    }
    return {};
}

bool podeGravar(const QString &arquivo)
{
    const QFileInfo destino(arquivo);
    return !destino.isDir() && QFileInfo(destino.absolutePath()).isWritable() && (!destino.exists() || destino.isWritable());
}

// What the pages list, as the report that laid them out counts it (pages from an archive too).
reports::Fatos fatos(const report::Document &paginas)
{
    return paginas.info().report == u"R08"_s ? reports::r08::CorridaR08::fatos(paginas)
                                             : reports::r10::CorridaR10::fatos(paginas);
}

QString sha256(const QString &arquivo)
{
    QFile f(arquivo);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!f.open(QIODevice::ReadOnly) || !hash.addData(&f))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

// A text for the manifest: JSON escapes any character, but UTF-8 cannot carry half of a
// surrogate pair, so one alone stands as the replacement character (a value may come from an
// archive made anywhere).
QString textoJson(const QString &texto)
{
    QString limpo = texto;
    for (qsizetype i = 0; i < limpo.size(); ++i) {
        if (limpo.at(i).isHighSurrogate() && i + 1 < limpo.size() && limpo.at(i + 1).isLowSurrogate())
            ++i;
        else if (limpo.at(i).isSurrogate())
            limpo[i] = QChar::ReplacementCharacter;
    }
    return limpo;
}

// The manifest: one JSON object with the facts the output was produced from and the digest of
// every file written.
void gravaManifesto(const cli::Opcoes &o, const report::Document &paginas, const QString &banco, const QString &empresa,
                    const QStringList &gravados)
{
    const report::DocumentInfo &info = paginas.info();
    const reports::Fatos listados = fatos(paginas);
    QJsonObject filtros;
    for (const auto &[nome, valor] : info.parameters)
        filtros.insert(textoJson(nome), textoJson(valor));
    QJsonArray arquivos;
    for (const QString &arquivo : gravados)
        arquivos.append(QJsonObject{{u"arquivo"_s, QFileInfo(arquivo).absoluteFilePath()}, {u"sha256"_s, sha256(arquivo)}});
    QJsonObject m{{u"relatorio"_s, textoJson(info.report)},
                  {u"titulo"_s, textoJson(info.title)},
                  {u"filtros"_s, filtros},
                  {u"horaServidor"_s, info.produced.toString(Qt::ISODate)},
                  {u"usuario"_s, textoJson(info.author)},
                  {u"paginas"_s, listados.paginas},
                  {u"meiasCarcacas"_s, listados.meiasCarcacas},
                  {u"arquivos"_s, arquivos}};
    for (const auto &[nome, valor] : info.parameters) {
        if (nome == u"Linha"_s)
            m.insert(u"linha"_s, textoJson(valor));
        else if (nome == u"Data"_s)
            m.insert(u"data"_s, textoJson(valor));
    }
    if (!banco.isEmpty())
        m.insert(u"banco"_s, banco);
    if (!empresa.isEmpty())
        m.insert(u"empresa"_s, empresa);
    if (o.relatorio == cli::Relatorio::Abrir)
        m.insert(u"arquivoRelatorio"_s, QFileInfo(o.arquivoRelatorio).absoluteFilePath());
    QSaveFile f(o.manifesto);
    f.setDirectWriteFallback(false); // never written in place: the old manifest stays until the new one is whole
    if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(m).toJson()) < 0 || !f.commit())
        throw report::PrintError(u"Não foi possível gravar o manifesto %1 (%2)."_s.arg(o.manifesto, f.errorString()));
}

// The pages to their outputs: the printer queue or the PDF file, the archive, the manifest.
// Returns the spooler's job id, 0 without a printer.
int entrega(const cli::Opcoes &o, const report::Document &paginas, const std::optional<report::PrinterQueue> &fila,
            const QString &banco, const QString &empresa)
{
    QStringList gravados;
    int trabalho = 0;
    if (fila) {
        progresso(u"Enviando à impressora %1..."_s.arg(fila->name));
        report::JobOptions job;
        job.title = paginas.info().title;
        trabalho = report::printToQueue(paginas, fila->name, job);
    } else if (!o.pdf.isEmpty()) {
        QString falha;
        if (!report::writePdf(paginas, o.pdf, &falha, {o.pdfa}))
            throw report::PrintError(falha);
        gravados << o.pdf;
    }
    if (o.relatorio != cli::Relatorio::Abrir && !o.arquivoRelatorio.isEmpty()) {
        try {
            report::writeArchive(paginas, o.arquivoRelatorio);
        } catch (const report::ArchiveError &e) {
            throw report::PrintError(e.message());
        }
        gravados << o.arquivoRelatorio;
    }
    if (!o.manifesto.isEmpty())
        gravaManifesto(o, paginas, banco, empresa, gravados);
    return trabalho;
}

int executar(const cli::Opcoes &o)
{
    if (const QString recusa = conferirArquivos(o); !recusa.isEmpty()) {
        erro(recusa);
        return EntradaInvalida;
    }
    // The printer queue first: a missing printer or a stopped spooler ends the command before
    // anything is read or produced.
    std::optional<report::PrinterQueue> fila;
    if (o.impressora) {
        try {
            fila = report::printerQueue(*o.impressora);
        } catch (const report::PrintError &e) {
            erro(e.message());
            return ErroGravacao;
        }
    } else if (!o.pdf.isEmpty() && !podeGravar(o.pdf)) {
        // The write would fail: the same status as when it does, found before the run.
        erro(u"Não é possível gravar o arquivo de --pdf: %1"_s.arg(o.pdf));
        return ErroGravacao;
    }
    if (o.relatorio != cli::Relatorio::Abrir && !o.arquivoRelatorio.isEmpty() && !podeGravar(o.arquivoRelatorio)) {
        erro(u"Não é possível gravar o arquivo de --arquivo-relatorio: %1"_s.arg(o.arquivoRelatorio));
        return ErroGravacao;
    }
    if (!o.manifesto.isEmpty() && !podeGravar(o.manifesto)) {
        erro(u"Não é possível gravar o arquivo de --manifesto: %1"_s.arg(o.manifesto));
        return ErroGravacao;
    }

    if (o.relatorio == cli::Relatorio::Abrir) {
        // An archive: the pages as they were produced, no database.
        std::shared_ptr<report::Document> paginas;
        try {
            paginas = report::loadArchive(o.arquivoRelatorio);
        } catch (const report::ArchiveError &e) {
            erro(e.message());
            return EntradaInvalida;
        }
        int trabalho = 0;
        try {
            trabalho = entrega(o, *paginas, fila, {}, {});
        } catch (const report::PrintError &e) {
            erro(e.message());
            return ErroGravacao;
        } catch (const Erro &e) {
            erro(QString::fromUtf8(e.what()));
            return saidaDe(e.tipo());
        }
        if (fila)
            QTextStream(stdout) << fila->name << (trabalho > 0 ? u"-"_s + QString::number(trabalho) : QString())
                                << Qt::endl;
        else
            QTextStream(stdout) << QDir::toNativeSeparators(QFileInfo(o.pdf).absoluteFilePath()) << Qt::endl;
        return Gravado;
    }

    QString texto;
    if (o.conexao.isEmpty()) {
        texto = u"SERVER NAME=sqlite:%1\r\nUSER NAME=KOLVA\r\nDEFAULT COMPANY=1\r\n"_s.arg(plantaExemplo());
    } else {
        QFile arquivo(o.conexao);
        if (!arquivo.open(QIODevice::ReadOnly)) {
            erro(u"Não foi possível ler o arquivo de --conexao %1: %2"_s.arg(o.conexao, arquivo.errorString()));
            return EntradaInvalida;
        }
        // UTF-8 (with or without a byte order mark, as Windows editors write it today) when the
        // bytes are UTF-8, else the system's 8-bit code page (the ANSI one on Windows).
        const QByteArray bytes = arquivo.readAll();
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString decodificado = utf8.decode(bytes);
        texto = (utf8.hasError() ? session::ParameterText::fromLocal8Bit(bytes) : session::ParameterText(decodificado))
                    .lines()
                    .join(u"\n"_s);
    }

    try {
        progresso(u"Conectando..."_s);
        session::Global_Library->setConnectionText(session::ParameterText(texto));
        session::Global_Library->open();
        if (o.empresa)
            session::Global_Library->SetEmpresa(*o.empresa);
    } catch (const std::exception &e) {
        erro(QString::fromUtf8(e.what()));
        return ErroBanco;
    }

    int trabalho = 0;
    try {
        // The production time is the server's: printed on the pages, kept in the PDF and the
        // archive.
        const QDateTime hora = session::DataHoraServidor();
        const QString banco = session::Global_Library->dialect().name();
        const QString empresa = o.empresa ? QString::number(*o.empresa, 'f', 0)
                                          : session::Global_Library->defaultCompany();
        std::shared_ptr<report::Document> paginas;
        if (o.relatorio == cli::Relatorio::R08) {
            progresso(u"Gerando o R08..."_s);
            reports::r08::ParametrosR08 p;
            preenche(p, o);
            p.conformePara = o.conformePara;
            p.assinaturas = o.assinaturas;
            reports::r08::CorridaR08 corrida(*session::Global_Library);
            corrida.relatorio().setPrintDateTime(hora);
            corrida.relatorio().setDocumentInfo(corrida.descricao(
                u"R08"_s, u"R08 - Mapeamento de Câmaras de Resfriamento"_s, p,
                {{u"Exibir Conforme Para"_s, o.conformePara ? u"Sim"_s : u"Não"_s},
                 {u"Exibir Assinaturas"_s, o.assinaturas ? u"Sim"_s : u"Não"_s}}));
            paginas = corrida.produz(p);
        } else {
            progresso(u"Gerando o R10..."_s);
            reports::r10::ParametrosR10 p;
            preenche(p, o);
            p.situacao = o.situacao;
            reports::r10::CorridaR10 corrida(*session::Global_Library);
            corrida.relatorio().setPrintDateTime(hora);
            static const QString situacoes[] = {u"Conforme"_s, u"Não Conforme"_s, u"Todas"_s};
            corrida.relatorio().setDocumentInfo(corrida.descricao(u"R10"_s, u"R10 - Registro de pH em Meias Carcaças"_s, p,
                                                                  {{u"Situação"_s, situacoes[qBound(0, o.situacao, 2)]}}));
            paginas = corrida.produz(p);
        }
        trabalho = entrega(o, *paginas, fila, banco, empresa);
    } catch (const report::PrintError &e) {
        erro(e.message());
        return ErroGravacao;
    } catch (const Erro &e) {
        erro(QString::fromUtf8(e.what()));
        return saidaDe(e.tipo());
    } catch (const std::exception &e) {
        erro(QString::fromUtf8(e.what()));
        return ErroBanco;
    }
    if (fila) {
        // The spooler's name of the job, as lpstat and cancel know it; the queue alone when the
        // spooler gave no number for it.
        QTextStream saida(stdout);
        saida << fila->name;
        if (trabalho > 0)
            saida << u"-"_s << trabalho;
        saida << Qt::endl;
        if (fila->paused)
            erro(u"Aviso: a impressora %1 está parada; o trabalho %2 aguarda na fila até ela ser liberada."_s
                     .arg(fila->name)
                     .arg(trabalho));
        return Gravado;
    }
    QTextStream(stdout) << QDir::toNativeSeparators(QFileInfo(o.pdf.isEmpty() ? o.arquivoRelatorio : o.pdf).absoluteFilePath())
                        << Qt::endl;
    return Gravado;
}

} // namespace

int main(int argc, char **argv)
{
    // Fonts and pages need a platform, never a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#if defined(Q_OS_UNIX)
    // A file-size limit reached while writing must be a failed write (status 4, the old file
    // kept), not a signal that ends the process with the temporary file left behind.
    signal(SIGXFSZ, SIG_IGN);
    // Qt's platform wants a private runtime folder; a batch job's session may have none.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QByteArray pasta = "/tmp/runtime-" + QByteArray::number(getuid());
        QDir().mkpath(QString::fromLocal8Bit(pasta));
        QFile::setPermissions(QString::fromLocal8Bit(pasta), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", pasta);
    }
#endif
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"kolva-relatorio"_s);
    QCoreApplication::setOrganizationName(u"Kolva"_s);
    // The database drivers' own error texts reach the user too.
    const std::unique_ptr<QTranslator, void (*)(QTranslator *)> traducao(
        session::instalaTraducaoQt(), &session::removeTraducaoQt);

    const cli::Analise analise = cli::analisar(QCoreApplication::arguments().mid(1));
    if (analise.ajuda) {
        QTextStream(stdout) << cli::textoAjuda();
        return 0;
    }
    if (!analise.opcoes) {
        erro(analise.erro);
        return EntradaInvalida;
    }

    session::Global_Library = new session::TGlobal_Library(&app);
    const int saida = executar(*analise.opcoes);
    delete session::Global_Library;
    session::Global_Library = nullptr;
    return saida;
}
