// Windows: nothing runs at load (the loader lock is held then); the library starts on the first
// export call. Errors reach the host as the structured exception KOLVA_EXCECAO, since a C++
// exception cannot cross into a host built with another compiler.

#include "platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QString>

#include <cstdlib>
#include <iterator>
#include <utility>

#include <windows.h>

namespace kolva::library::platform {

namespace {

HMODULE selfReference = nullptr;

// The texts of the last error handed to the host; they stay valid until the next export call.
std::wstring lastMessage;
std::string lastMessageAnsi;

QString libraryFolder()
{
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&libraryFolder), &self))
        return {};
    wchar_t path[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(self, path, DWORD(std::size(path)));
    if (length == 0 || length >= std::size(path))
        return {};
    return QFileInfo(QDir::fromNativeSeparators(QString::fromWCharArray(path, int(length)))).absolutePath();
}

} // namespace

void holdLibrary()
{
    if (selfReference)
        return;
    HMODULE self = nullptr;
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&holdLibrary), &self))
        selfReference = self;
}

void releaseLibrary()
{
    if (HMODULE self = std::exchange(selfReference, nullptr))
        FreeLibrary(self);
}

void prepareApplication()
{
    // The platform, style, image and database plugins sit beside the library, wherever the host's
    // own program is.
    const QString folder = libraryFolder();
    if (!folder.isEmpty())
        QCoreApplication::addLibraryPath(folder);
}

void passToHost(const std::string &message, Erro::Tipo tipo)
{
    const QString text = QString::fromUtf8(message.data(), qsizetype(message.size()));
    lastMessage = text.toStdWString();
    const int size = WideCharToMultiByte(CP_ACP, 0, lastMessage.c_str(), -1, nullptr, 0, nullptr, nullptr);
    lastMessageAnsi.assign(size_t(qMax(size, 1)), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_ACP, 0, lastMessage.c_str(), -1, lastMessageAnsi.data(), size, nullptr, nullptr);
    const ULONG_PTR parameters[3] = {reinterpret_cast<ULONG_PTR>(lastMessage.c_str()),
                                     reinterpret_cast<ULONG_PTR>(lastMessageAnsi.c_str()),
                                     static_cast<ULONG_PTR>(tipo)};
    RaiseException(KOLVA_EXCECAO, EXCEPTION_NONCONTINUABLE, 3, parameters);
    // A handler that resumes a non-continuable exception gets another one from the system; the
    // export never goes on from here.
    std::abort();
}

bool cppExceptionsReachHost()
{
    return false;
}

} // namespace kolva::library::platform
