// Linux: the library starts when it is loaded, and errors leave the exports as kolva::Erro.

#include "platform.h"

#include <QProcessEnvironment>

#include <utility>

#include <dlfcn.h>

namespace kolva::library::platform {

namespace {

// A reference of the library to itself, taken at load and given back by LibExit.
void *selfReference = nullptr;

__attribute__((constructor)) void atLoad()
{
    startUp();
}

// No unload handler: LibExit releases everything, and a process that ends without LibExit leaves
// its objects to the system rather than destroy them after Qt has gone.

} // namespace

void holdLibrary()
{
    if (selfReference)
        return;
    Dl_info info;
    if (dladdr(reinterpret_cast<void *>(&holdLibrary), &info) && info.dli_fname)
        selfReference = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
}

void releaseLibrary()
{
    if (void *handle = std::exchange(selfReference, nullptr))
        dlclose(handle);
}

void prepareApplication()
{
    // A process without a display still gets working windows, off screen.
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")) && !env.contains(QStringLiteral("DISPLAY"))
        && !env.contains(QStringLiteral("WAYLAND_DISPLAY")))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

void passToHost(const std::string &message, Erro::Tipo tipo)
{
    throw Erro(message, tipo);
}

bool cppExceptionsReachHost()
{
    return true;
}

} // namespace kolva::library::platform
