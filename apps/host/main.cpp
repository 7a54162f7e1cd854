// Demo host of the Kolva Relatórios plug-in: loads the library by file name, resolves its exports
// by name and drives it the way the corporate system does.

#include <kolva/kolva.h>
#include <kolva/kolva_captura.h>

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLibrary>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTextStream>

#include <exception>
#include <functional>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Looks beside the program and not in the working directory, and takes the first candidate that
// exists: a program in /opt/x/bin finds /opt/x/lib/libkolvarelatorios.so before a copy in its own
// folder. The application object must exist by then, since applicationDirPath depends on it.
QString defaultLibraryPath()
{
    const QDir here(QCoreApplication::applicationDirPath());
    for (const QString &candidate :
         {u"../lib/libkolvarelatorios.so"_s, u"libkolvarelatorios.so"_s, u"kolvarelatorios.dll"_s}) {
        if (QFile::exists(here.filePath(candidate)))
            return QDir::cleanPath(here.filePath(candidate));
    }
    // The bare name works on each platform because QLibrary tries it with the system's own prefix
    // and suffix.
    return u"kolvarelatorios"_s; // the dynamic linker's search path
}

// Returns 1 so that main can report and leave in one statement. It is used only before the first
// export is called, when no LibExit is due.
int fail(const QString &message)
{
    QTextStream(stderr) << message << '\n';
    return 1;
}

// The table of function pointers resolved from the library. Copies share the same addresses, so
// they are valid only while the library stays loaded.
struct Exports : KolvaExportacoes
{
    // Value-initialisation sets the pointers to null, and null is how the rest of the host
    // recognises an export the library lacks.
    Exports() : KolvaExportacoes{} {}

    // This export is optional; without it the session text is empty. fromUtf8 makes its own copy,
    // so the result does not depend on the library's buffer.
    QString session() const { return KolvaDescreveSessao ? QString::fromUtf8(KolvaDescreveSessao()) : QString(); }
};

// Runs one export call. On Windows the library's errors arrive as the structured exception
// KOLVA_EXCECAO, which this compiler cannot catch itself: it becomes a C++ exception of the host.
void callExport(const std::function<void()> &call)
{
#if defined(_WIN32)
    KolvaFalha falha;
    // The lambda captures nothing so that it can convert to a plain function pointer; the
    // std::function travels through the void pointer instead.
    auto run = [](void *c) { (*static_cast<const std::function<void()> *>(c))(); };
    // The const_cast only fits the untyped parameter: run casts back to const before calling. A
    // true result means the call failed and falha holds the message, which is rethrown as UTF-8
    // because the callers decode what() that way.
    if (KolvaChamaProtegido(run, const_cast<std::function<void()> *>(&call), &falha))
        throw std::runtime_error(QString::fromWCharArray(falha.mensagem).toStdString());
#else
    // Here the exception crosses the library boundary by itself and reaches the caller's catch.
    call();
#endif
}

// Runs an export; an exception it raises is shown in an error box, as the host system does.
void guarded(QWidget *parent, const std::function<void()> &call)
{
    // Menu actions run inside Qt's event loop, which an exception must not cross, so it ends here
    // and the window goes on working.
    try {
        callExport(call);
    } catch (const std::exception &e) {
        QMessageBox::critical(parent, u"Kolva"_s, QString::fromUtf8(e.what()));
    }
}

// Main window whose menus call the exports. main creates it only after the connection has
// succeeded, so its actions can count on an open session.
class HostWindow : public QMainWindow
{
public:
    explicit HostWindow(const Exports &exports)
        : m_exports(exports)
    {
        setWindowTitle(u"Kolva — host de demonstração"_s);
        resize(720, 360);
        auto *info = new QLabel(this);
        info->setAlignment(Qt::AlignCenter);
        info->setWordWrap(true);
        setCentralWidget(info);
        // Captures by value, because the company action keeps a copy and runs it long after the
        // constructor has returned.
        auto refresh = [this, info] {
            info->setText(u"Sessão: "_s + m_exports.session());
            statusBar()->showMessage(m_exports.session());
        };

        QMenu *relatorios = menuBar()->addMenu(u"&Relatórios"_s);
        // add itself is used only inside this constructor and may capture by reference; the slot
        // it connects runs later, so it copies report and modal.
        auto add = [&](const QString &text, KolvaExibeRelatorio report, bool modal) {
            QAction *action = relatorios->addAction(text);
            // A report the library does not export stays visible but disabled, which keeps the
            // null pointer from being called.
            action->setEnabled(report != nullptr);
            connect(action, &QAction::triggered, this, [this, report, modal] {
                guarded(this, [&] { report(nullptr, modal); });
            });
        };
        add(u"R08 - Mapeamento de Câmaras de Resfriamento"_s, m_exports.Ex_F_RMapeamentoCamaraResfriamentoV6, true);
        add(u"R08 - Mapeamento de Câmaras de Resfriamento (não modal)"_s, m_exports.Ex_F_RMapeamentoCamaraResfriamentoV6, false);
        relatorios->addSeparator();
        add(u"R10 - Registro de pH em Meias Carcaças"_s, m_exports.Ex_F_RMapaRegistroPHV6, true);
        add(u"R10 - Registro de pH em Meias Carcaças (não modal)"_s, m_exports.Ex_F_RMapaRegistroPHV6, false);
        relatorios->addSeparator();
        QAction *abrir = relatorios->addAction(u"&Abrir arquivo de relatório..."_s);
        abrir->setEnabled(m_exports.KolvaAbreArquivoRelatorio != nullptr);
        connect(abrir, &QAction::triggered, this, [this] {
            const QString arquivo = QFileDialog::getOpenFileName(
                this, u"Abrir arquivo de relatório"_s,
                QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                u"Arquivo de relatório (*.raf)"_s);
            // Cancelling the dialog gives an empty name. The UTF-8 buffer is a temporary that
            // lasts until the call returns, so the pointer is valid only during the call.
            if (!arquivo.isEmpty())
                guarded(this, [&] { m_exports.KolvaAbreArquivoRelatorio(arquivo.toUtf8().constData()); });
        });

        QMenu *sessao = menuBar()->addMenu(u"&Sessão"_s);
        QAction *empresa = sessao->addAction(u"&Empresa..."_s);
        connect(empresa, &QAction::triggered, this, [this, refresh] {
            bool ok = false;
            // Starts at 1 and accepts 0 to 999999; ok stays false when the user cancels.
            const int codigo = QInputDialog::getInt(this, u"Empresa"_s, u"Código da empresa:"_s, 1, 0,
                                                    999999, 1, &ok);
            // No null test is needed, as main refuses a library without SetEmpresa.
            if (ok)
                guarded(this, [&] { m_exports.SetEmpresa(codigo); });
            // Runs after a cancel or an error too, so the window shows the session as the library
            // describes it, not the code that was typed.
            refresh();
        });
        sessao->addSeparator();
        QAction *sair = sessao->addAction(u"&Sair"_s);
        connect(sair, &QAction::triggered, this, &QWidget::close);
        refresh();
    }

private:
    Exports m_exports;
};

} // namespace

// The order matters: load the library, resolve the exports, connect with DBSyncXE, then select the
// company or show the window, and call LibExit last. Once DBSyncXE has been tried, errors set
// status instead of returning, so LibExit is still reached.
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
    parser.addOption({u"teste-conexao"_s, u"Só conecta, troca a empresa, mostra a sessão e sai (sem janelas)."_s});
    // Handles --help and unknown options itself by ending the process, so the code below sees only
    // known options.
    parser.process(app);

    if (!parser.isSet(u"conexao"_s))
        return fail(u"Informe --conexao ARQUIVO com o texto de parâmetros de conexão."_s);
    QFile file(parser.value(u"conexao"_s));
    if (!file.open(QIODevice::ReadOnly))
        return fail(u"Não foi possível ler %1: %2"_s.arg(file.fileName(), file.errorString()));
    // The bytes go to DBSyncXE undecoded; QByteArray keeps a terminating zero after them, which
    // constData relies on.
    const QByteArray parameters = file.readAll();

    QLibrary library(parser.isSet(u"biblioteca"_s) ? parser.value(u"biblioteca"_s) : defaultLibraryPath());
    if (!library.load())
        return fail(u"Não foi possível carregar a biblioteca: %1"_s.arg(library.errorString()));
    Exports exports;
// One name serves as both the field and the exported symbol, so they cannot differ. A symbol that
// is not found leaves its field null.
#define KOLVA_RESOLVE(tipo, nome) exports.nome = reinterpret_cast<tipo>(library.resolve(#nome));
    // Only the three exports tested next are required; the others merely disable their menu
    // entries or leave the session text empty.
    KOLVA_EXPORTACOES(KOLVA_RESOLVE)
#undef KOLVA_RESOLVE
    if (!exports.DBSyncXE || !exports.SetEmpresa || !exports.LibExit)
        return fail(u"A biblioteca não exporta DBSyncXE, SetEmpresa e LibExit."_s);

    QTextStream out(stdout);
    int status = 0;
    try {
        callExport([&] { exports.DBSyncXE(nullptr, nullptr, parameters.constData()); });
        out << "Conectado: " << exports.session() << Qt::endl;
        if (parser.isSet(u"empresa"_s)) {
            bool ok = false;
            // Text that is not a number, such as "abc", clears ok and throws into the catch below,
            // after the connection was already made.
            const double empresa = parser.value(u"empresa"_s).toDouble(&ok);
            if (!ok)
                throw std::runtime_error("Código de empresa inválido.");
            callExport([&] { exports.SetEmpresa(empresa); });
            out << "Empresa trocada: " << exports.session() << Qt::endl;
        }
    } catch (const std::exception &e) {
        // Errors raised by the exports arrive as kolva::Erro, a std::runtime_error with UTF-8 text.
        QTextStream(stderr) << "Erro: " << QString::fromUtf8(e.what()) << '\n';
        status = 1;
    }

    // With --teste-conexao the outcome is just the text printed above and the exit status.
    if (status == 0 && !parser.isSet(u"teste-conexao"_s)) {
        // The window lives in this block so that it is destroyed before LibExit runs.
        HostWindow window(exports);
        window.show();
        status = app.exec();
    }
    // Also reached after a failed connection or company change.
    exports.LibExit();
    return status;
}
