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
#include <forms/traducao.h>
#include <generator.h>
#include <globallibrary.h>
#include <kolva/kolva.h>
#include <report/devices.h>

#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QStandardPaths>
#include <QTextStream>

#include <cstdio>
#include <memory>
#include <unistd.h>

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

int executar(const cli::Opcoes &o)
{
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
    } else {
        const QFileInfo destino(o.pdf);
        if (destino.isDir() || !QFileInfo(destino.absolutePath()).isWritable()
            || (destino.exists() && !destino.isWritable())) {
            erro(u"Não é possível gravar o arquivo de --pdf: %1"_s.arg(o.pdf));
            return EntradaInvalida;
        }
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
        texto = session::ParameterText::fromLocal8Bit(arquivo.readAll()).lines().join(u"\n"_s);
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
        std::shared_ptr<report::Document> paginas;
        report::JobOptions job;
        if (o.relatorio == cli::Relatorio::R08) {
            job.title = u"R08 - Mapeamento de Câmaras de Resfriamento"_s;
            progresso(u"Gerando o R08..."_s);
            reports::r08::ParametrosR08 p;
            preenche(p, o);
            p.conformePara = o.conformePara;
            p.assinaturas = o.assinaturas;
            paginas = reports::r08::CorridaR08().produz(p);
        } else {
            job.title = u"R10 - Registro de pH em Meias Carcaças"_s;
            progresso(u"Gerando o R10..."_s);
            reports::r10::ParametrosR10 p;
            preenche(p, o);
            p.situacao = o.situacao;
            paginas = reports::r10::CorridaR10().produz(p);
        }
        if (fila) {
            progresso(u"Enviando à impressora %1..."_s.arg(fila->name));
            trabalho = report::printToQueue(*paginas, fila->name, job);
        } else {
            reports::gravaPdf(*paginas, o.pdf);
        }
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
        // The spooler's name of the job, as lpstat and cancel know it.
        QTextStream(stdout) << fila->name << u"-"_s << trabalho << Qt::endl;
        if (fila->paused)
            erro(u"Aviso: a impressora %1 está parada; o trabalho %2 aguarda na fila até ela ser liberada."_s
                     .arg(fila->name)
                     .arg(trabalho));
        return Gravado;
    }
    QTextStream(stdout) << QFileInfo(o.pdf).absoluteFilePath() << Qt::endl;
    return Gravado;
}

} // namespace

int main(int argc, char **argv)
{
    // Fonts and pages need a platform, never a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QByteArray pasta = "/tmp/runtime-" + QByteArray::number(getuid());
        QDir().mkpath(QString::fromLocal8Bit(pasta));
        QFile::setPermissions(QString::fromLocal8Bit(pasta), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", pasta);
    }
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"kolva-relatorio"_s);
    QCoreApplication::setOrganizationName(u"Kolva"_s);
    // The database drivers' own error texts reach the user too.
    const std::unique_ptr<QTranslator, void (*)(QTranslator *)> traducao(
        forms::instalaTraducaoQt(), &forms::removeTraducaoQt);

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
