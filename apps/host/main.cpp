// Demo host of the Kolva Relatórios plug-in: loads the library by file name, resolves its exports
// by name and drives it the way the corporate system does.

#include <kolva/kolva.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QTextStream>

#include <cstdio>
#include <exception>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

QString defaultLibraryPath()
{
    const QDir here(QCoreApplication::applicationDirPath());
    for (const QString &candidate : {u"../../lib/libkolvarelatorios.so"_s, u"../lib/libkolvarelatorios.so"_s,
                                     u"libkolvarelatorios.so"_s}) {
        if (QFile::exists(here.filePath(candidate)))
            return QDir::cleanPath(here.filePath(candidate));
    }
    return u"kolvarelatorios"_s;
}

int fail(const QString &message)
{
    QTextStream(stderr) << message << '\n';
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"kolva-host"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(u"Host de demonstração da biblioteca Kolva Relatórios."_s);
    parser.addHelpOption();
    parser.addOption({u"conexao"_s, u"Arquivo com o texto de parâmetros de conexão."_s, u"arquivo"_s});
    parser.addOption({u"empresa"_s, u"Empresa a selecionar depois de conectar (SetEmpresa)."_s, u"codigo"_s});
    parser.addOption({u"biblioteca"_s, u"Caminho da biblioteca."_s, u"arquivo"_s});
    parser.process(app);

    if (!parser.isSet(u"conexao"_s))
        return fail(u"Informe --conexao ARQUIVO com o texto de parâmetros de conexão."_s);
    QFile file(parser.value(u"conexao"_s));
    if (!file.open(QIODevice::ReadOnly))
        return fail(u"Não foi possível ler %1: %2"_s.arg(file.fileName(), file.errorString()));
    const QByteArray parameters = file.readAll();

    QLibrary library(parser.isSet(u"biblioteca"_s) ? parser.value(u"biblioteca"_s) : defaultLibraryPath());
    if (!library.load())
        return fail(u"Não foi possível carregar a biblioteca: %1"_s.arg(library.errorString()));
    auto dbSync = reinterpret_cast<KolvaDBSyncXE>(library.resolve("DBSyncXE"));
    auto setEmpresa = reinterpret_cast<KolvaSetEmpresa>(library.resolve("SetEmpresa"));
    auto libExit = reinterpret_cast<KolvaLibExit>(library.resolve("LibExit"));
    auto describe = reinterpret_cast<const char *(*)()>(library.resolve("KolvaDescreveSessao"));
    if (!dbSync || !setEmpresa || !libExit)
        return fail(u"A biblioteca não exporta DBSyncXE, SetEmpresa e LibExit."_s);

    QTextStream out(stdout);
    int status = 0;
    try {
        dbSync(nullptr, nullptr, parameters.constData());
        out << "Conectado: " << (describe ? QString::fromUtf8(describe()) : QString()) << Qt::endl;
        if (parser.isSet(u"empresa"_s)) {
            bool ok = false;
            const double empresa = parser.value(u"empresa"_s).toDouble(&ok);
            if (!ok)
                throw std::runtime_error("Código de empresa inválido.");
            setEmpresa(empresa);
            out << "Empresa trocada: " << (describe ? QString::fromUtf8(describe()) : QString())
                << Qt::endl;
        }
    } catch (const std::exception &e) {
        // Errors raised by the exports arrive as kolva::Erro, a std::runtime_error with UTF-8 text.
        QTextStream(stderr) << "Erro: " << QString::fromUtf8(e.what()) << '\n';
        status = 1;
    }
    libExit();
    return status;
}
