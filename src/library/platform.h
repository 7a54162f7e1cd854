// What the plug-in does differently on each system it is loaded into: when it starts, how it keeps
// itself loaded, where its own files are, and how an error reaches the host.
#pragma once

#include <kolva/kolva.h>

#include <QString>

#include <exception>
#include <string>

namespace kolva::library {

// The library's start-up (application object, session module, lookup dialogs); safe to call again.
// Linux runs it when the library is loaded; Windows on the first export call, because code that
// creates windows or loads libraries must not run under the system's loader lock.
void startUp();

namespace platform {

// Keeps the library loaded while its objects live, even when the host unloads it without LibExit;
// LibExit gives that reference back.
void holdLibrary();
void releaseLibrary();

// Readies the process for the application object the library makes when the host has none: the
// window system to use, and the folder of the library's own plugins.
void prepareApplication();

// An error that leaves an export, as the host receives it: a C++ exception on Linux, the
// structured exception KOLVA_EXCECAO on Windows.
[[noreturn]] void passToHost(const std::string &message, Erro::Tipo tipo);

// Whether a C++ exception may leave an export (the host shares our C++ run-time).
bool cppExceptionsReachHost();

} // namespace platform

// Runs an export's body; what it throws reaches the host in the platform's way, after every object
// of the body is gone.
template <typename Body>
void atBoundary(Body &&body)
{
    if (platform::cppExceptionsReachHost()) {
        body();
        return;
    }
    std::string message;
    Erro::Tipo tipo = Erro::Tipo::Banco;
    bool failed = true;
    try {
        body();
        failed = false;
    } catch (const Erro &e) {
        message = e.what();
        tipo = e.tipo();
    } catch (const std::exception &e) {
        message = e.what();
    } catch (...) {
        message = "Erro interno inesperado na biblioteca de relatórios.";
    }
    if (failed)
        platform::passToHost(message, tipo);
}

} // namespace kolva::library
