// Start-up of the plug-in and its host exports.

#include "library.h"

#include <globallibrary.h>
#include <parametertext.h>
#include <routines.h>
#include <statements.h>

#include <forms/preview7.h>
#include <forms/traducao.h>
#include <kolva/kolva.h>
#include <lookup/lookup.h>
#include <mapeamentocamara.h>
#include <registroph.h>

#include <QApplication>
#include <QWindow>
#include <QProcessEnvironment>

#include <utility>

#include <dlfcn.h>

using namespace Qt::StringLiterals;
using kolva::session::Global_Library;
using kolva::session::TGlobal_Library;

namespace {

// Set when the library had to create the application object itself (a host without Qt). Plain
// pointers: nothing of Qt may run from a static destructor, which comes after Qt's own teardown
// when the process exits.
QApplication *ownApplication = nullptr;
QWidget *hiddenOwner = nullptr;
// Qt's own texts in Portuguese, when the library installed them (the host had none).
QTranslator *qtTranslation = nullptr;
// A reference of the library to itself, taken at load and given back by LibExit: a host that
// unloads the library without LibExit leaves it mapped, so the windows and objects it still holds
// keep their code.
void *selfReference = nullptr;

void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    // A process without a display still gets working windows, off screen.
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(u"QT_QPA_PLATFORM"_s) && !env.contains(u"DISPLAY"_s)
        && !env.contains(u"WAYLAND_DISPLAY"_s))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "kolva-relatorios";
    static char *argv[] = {name, nullptr};
    ownApplication = new QApplication(argc, argv);
}

void holdLibrary()
{
    Dl_info info;
    if (dladdr(reinterpret_cast<void *>(&holdLibrary), &info) && info.dli_fname)
        selfReference = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
}

void releaseLibrary()
{
    if (void *handle = std::exchange(selfReference, nullptr))
        dlclose(handle);
}

// The report windows on the library's owner window.
QList<QWidget *> ownWindows()
{
    QList<QWidget *> windows;
    if (hiddenOwner) {
        for (QWidget *w : hiddenOwner->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (w->isWindow())
                windows << w;
    }
    return windows;
}

__attribute__((constructor)) void kolvaStartUp()
{
    holdLibrary();
    ensureApplication();
    qtTranslation = kolva::forms::instalaTraducaoQt();
    Global_Library = new TGlobal_Library(QCoreApplication::instance());
    // The lookup windows need a widget application; a bare QCoreApplication host gets none.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        kolva::lookup::CriaPesquisas(nullptr);
    // The library-wide short date format is kolva::session::shortDateFormat(); nothing to set.
}

// No unload handler: LibExit releases everything, and a process that ends without LibExit leaves
// its objects to the system rather than destroy them after Qt has gone.

} // namespace

namespace kolva::library {

QWidget *ownerWindow()
{
    // Windows need a widget application; a host running a bare QCoreApplication gets none.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return nullptr;
    if (!hiddenOwner) {
        hiddenOwner = new QWidget;
        QObject::connect(hiddenOwner, &QObject::destroyed, [] { hiddenOwner = nullptr; });
        hiddenOwner->setObjectName(u"KolvaRelatoriosOwner"_s);
        hiddenOwner->setAttribute(Qt::WA_DontShowOnScreen);
    }
    return hiddenOwner;
}

} // namespace kolva::library

extern "C" {

KOLVA_EXPORT void DBSyncXE(void *, void *, const char *parametros)
{
    kolva::library::ownerWindow();
    if (!Global_Library)
        throw kolva::Erro("A biblioteca já foi liberada (LibExit).");
    const auto text = kolva::session::ParameterText::fromLocal8Bit(
        parametros ? QByteArray(parametros) : QByteArray());
    Global_Library->setConnectionText(text);
    Global_Library->open();
}

KOLVA_EXPORT void SetEmpresa(double codigo_empresa)
{
    if (!Global_Library)
        throw kolva::Erro("A biblioteca já foi liberada (LibExit).");
    Global_Library->SetEmpresa(codigo_empresa);
}

KOLVA_EXPORT void LibExit(void)
{
    kolva::lookup::LiberaPesquisas();
    TGlobal_Library *library = Global_Library;
    Global_Library = nullptr;
    delete library;
    kolva::forms::removeTraducaoQt(std::exchange(qtTranslation, nullptr));

    if (ownApplication) {
        // The library's own application object goes now, while Qt is whole, and the windows
        // with it; the host unloads the library next.
        delete hiddenOwner;
        QApplication *application = std::exchange(ownApplication, nullptr);
        if (QCoreApplication::instance() == application)
            delete application;
    } else if (!ownWindows().isEmpty()) {
        // A Qt host keeps the report windows it left open: the library stays mapped under them.
        return;
    } else {
        delete hiddenOwner;
    }
    releaseLibrary();
}

// The report windows belong to the library's hidden owner window, never to nothing: a window
// without a parent could end a Qt host's event loop when it closes.
KOLVA_EXPORT void Ex_F_RMapeamentoCamaraResfriamentoV6(void *, bool modal)
{
    kolva::reports::r08::Ex_F_RMapeamentoCamaraResfriamentoV6(modal, kolva::library::ownerWindow());
}

KOLVA_EXPORT void Ex_F_RMapaRegistroPHV6(void *, bool modal)
{
    kolva::reports::r10::Ex_F_RMapaRegistroPHV6(modal, kolva::library::ownerWindow());
}

// Outside the host contract: opens a report archive (.raf, path in UTF-8) in the preview,
// modally; a file that cannot be read is shown in the error box. Needs no session.
KOLVA_EXPORT void KolvaAbreArquivoRelatorio(const char *arquivo)
{
    if (arquivo)
        kolva::forms::AbreArquivoRelatorio(QString::fromUtf8(arquivo), kolva::library::ownerWindow());
}

// Diagnostic outside the host contract: a one-line description of the session (engine, server
// clock, company), UTF-8, valid until the next call.
KOLVA_EXPORT const char *KolvaDescreveSessao(void)
{
    static QByteArray text;
    try {
        if (!Global_Library || !Global_Library->connected()) {
            text = "sessão fechada";
            return text.constData();
        }
        QSqlQuery query =
            Global_Library->execute(kolva::session::statements::empresaDaSessao().text);
        const QString empresa = query.next() ? query.value(0).toString() : QString();
        const QDateTime agora = kolva::session::DataHoraServidor();
        text = (u"banco="_s + Global_Library->dialect().name() + u" hora_servidor="_s
                + agora.toString(u"dd/MM/yyyy HH:mm:ss"_s) + u" empresa="_s + empresa)
                   .toUtf8();
    } catch (const std::exception &e) {
        text = QByteArray("erro: ") + e.what();
    }
    return text.constData();
}

// Diagnostic outside the host contract: the library's report windows shown and how many of them
// the window system has put on screen, which needs the host's event loop ("janelas=N expostas=M").
KOLVA_EXPORT const char *KolvaDescreveJanelas(void)
{
    static QByteArray text;
    int shown = 0;
    int exposed = 0;
    for (QWidget *w : ownWindows()) {
        if (!w->isVisible())
            continue;
        ++shown;
        if (w->windowHandle() && w->windowHandle()->isExposed())
            ++exposed;
    }
    text = "janelas=" + QByteArray::number(shown) + " expostas=" + QByteArray::number(exposed);
    return text.constData();
}

} // extern "C"
