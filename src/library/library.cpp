// Start-up of the plug-in and its host exports.

#include "library.h"
#include "platform.h"

#include <globallibrary.h>
#include <parametertext.h>
#include <routines.h>
#include <traducao.h>
#include <statements.h>

#include <forms/preview7.h>
#include <kolva/kolva.h>
#include <lookup/lookup.h>
#include <mapeamentocamara.h>
#include <registroph.h>

#include <QApplication>
#include <QWindow>

#include <utility>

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
// Start-up runs once; LibExit ends the library for good (only unloading is allowed after it).
enum class Stage { Loaded, Started, Released };
Stage stage = Stage::Loaded;

void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    kolva::library::platform::prepareApplication();
    static int argc = 1;
    static char name[] = "kolva-relatorios";
    static char *argv[] = {name, nullptr};
    ownApplication = new QApplication(argc, argv);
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

} // namespace

namespace kolva::library {

void startUp()
{
    if (stage != Stage::Loaded)
        return;
    stage = Stage::Started;
    platform::holdLibrary();
    ensureApplication();
    qtTranslation = kolva::session::instalaTraducaoQt();
    Global_Library = new TGlobal_Library(QCoreApplication::instance());
    // The lookup windows need a widget application; a bare QCoreApplication host gets none.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        kolva::lookup::CriaPesquisas(nullptr);
    // The library-wide short date format is kolva::session::shortDateFormat(); nothing to set.
}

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

using kolva::library::atBoundary;
using kolva::library::startUp;

// The host system keeps its stack aligned to 4 bytes only; the code below us (Qt's too) may keep
// 16-byte values on the stack, so each entry point aligns the stack itself on 32-bit x86.
#if defined(__i386__) && defined(__GNUC__)
#  define KOLVA_ENTRY __attribute__((force_align_arg_pointer))
#else
#  define KOLVA_ENTRY
#endif

extern "C" {

KOLVA_EXPORT KOLVA_ENTRY void KOLVA_CALL DBSyncXE(void *, void *, const char *parametros)
{
    atBoundary([parametros] {
        startUp();
        kolva::library::ownerWindow();
        if (!Global_Library)
            throw kolva::Erro("A biblioteca já foi liberada (LibExit).");
        const auto text = kolva::session::ParameterText::fromLocal8Bit(
            parametros ? QByteArray(parametros) : QByteArray());
        Global_Library->setConnectionText(text);
        Global_Library->open();
    });
}

KOLVA_EXPORT KOLVA_ENTRY void KOLVA_CALL SetEmpresa(double codigo_empresa)
{
    atBoundary([codigo_empresa] {
        startUp();
        if (!Global_Library)
            throw kolva::Erro("A biblioteca já foi liberada (LibExit).");
        Global_Library->SetEmpresa(codigo_empresa);
    });
}

KOLVA_EXPORT KOLVA_ENTRY void KOLVA_CALL LibExit(void)
{
    atBoundary([] {
        if (stage != Stage::Started)
            return;
        stage = Stage::Released;
        kolva::lookup::LiberaPesquisas();
        TGlobal_Library *library = Global_Library;
        Global_Library = nullptr;
        delete library;
        kolva::session::removeTraducaoQt(std::exchange(qtTranslation, nullptr));

        if (ownApplication) {
            // The library's own application object goes now, while Qt is whole, and the windows
            // with it; the host unloads the library next.
            delete hiddenOwner;
            QApplication *application = std::exchange(ownApplication, nullptr);
            if (QCoreApplication::instance() == application)
                delete application;
        } else if (!ownWindows().isEmpty()) {
            // A Qt host keeps the report windows it left open: the library stays loaded under them.
            return;
        } else {
            delete hiddenOwner;
        }
        kolva::library::platform::releaseLibrary();
    });
}

// The report windows belong to the library's hidden owner window, never to nothing: a window
// without a parent could end a Qt host's event loop when it closes.
KOLVA_EXPORT KOLVA_ENTRY void KOLVA_CALL Ex_F_RMapeamentoCamaraResfriamentoV6(void *, bool modal)
{
    atBoundary([modal] {
        startUp();
        kolva::reports::r08::Ex_F_RMapeamentoCamaraResfriamentoV6(modal, kolva::library::ownerWindow());
    });
}

KOLVA_EXPORT KOLVA_ENTRY void KOLVA_CALL Ex_F_RMapaRegistroPHV6(void *, bool modal)
{
    atBoundary([modal] {
        startUp();
        kolva::reports::r10::Ex_F_RMapaRegistroPHV6(modal, kolva::library::ownerWindow());
    });
}

// Outside the host contract: opens a report archive (.raf, path in UTF-8) in the preview,
// modally; a file that cannot be read is shown in the error box. Needs no session.
KOLVA_EXPORT KOLVA_ENTRY void KOLVA_CALL KolvaAbreArquivoRelatorio(const char *arquivo)
{
    atBoundary([arquivo] {
        startUp();
        if (arquivo)
            kolva::forms::AbreArquivoRelatorio(QString::fromUtf8(arquivo), kolva::library::ownerWindow());
    });
}

// Diagnostic outside the host contract: a one-line description of the session (engine, server
// clock, company), UTF-8, valid until the next call.
KOLVA_EXPORT KOLVA_ENTRY const char *KOLVA_CALL KolvaDescreveSessao(void)
{
    startUp();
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
KOLVA_EXPORT KOLVA_ENTRY const char *KOLVA_CALL KolvaDescreveJanelas(void)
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
