// Kolva Relatórios: the exports a host calls after loading the plug-in.
//
// The host loads the library, calls DBSyncXE once to connect, then SetEmpresa and the report
// exports any number of times, LibExit once, and unloads the library. Every call runs on the
// thread that loaded the library (the host's user-interface thread).
//
// The host need not be a Qt program. When the process has no QApplication at load, the library
// makes its own (off screen when there is no display) and LibExit destroys it with every window
// of the library; the library can then be unloaded, loaded again and connected again. A host
// with its own QApplication keeps it; windows it left open at LibExit keep the library loaded.
// A host that ends without LibExit leaves the library's objects to the system.
//
// Modal report windows run their own event loop, so any host can use them. Modeless windows
// live only while an event loop runs on the host's thread: a Qt event loop, or a GLib main loop
// (g_main_loop_run on the default context), which Qt on Linux shares.
//
// Errors leave an export as kolva::Erro (a std::runtime_error whose what() is UTF-8 text, in
// Portuguese or the database's own message, and whose tipo() says what failed). Nothing at the
// boundary swallows them.
#pragma once

#include <stdexcept>
#include <string>

#if defined(KOLVA_BUILDING_LIBRARY)
#  define KOLVA_EXPORT __attribute__((visibility("default")))
#else
#  define KOLVA_EXPORT
#endif

namespace kolva {

class KOLVA_EXPORT Erro : public std::runtime_error
{
public:
    // What failed: a value the user gave (a line not open to the user, a list line that is no
    // whole number), the database (the server's own words), printing or writing the report's
    // file, or nothing to report for the values given. Callers decide by this, never by the text.
    enum class Tipo { Entrada, Banco, Impressao, NadaARelatar };

    explicit Erro(const std::string &mensagem, Tipo tipo = Tipo::Banco);
    ~Erro() override;

    Tipo tipo() const noexcept { return m_tipo; }

private:
    Tipo m_tipo;
};

} // namespace kolva

extern "C" {

// Connects the library's database session. The two leading arguments are ignored; `parametros`
// is a zero-terminated 8-bit text (locale encoding) of NAME=VALUE lines: "SERVER NAME",
// "USER NAME", "PASSWORD", "DEFAULT COMPANY".
KOLVA_EXPORT void DBSyncXE(void *reservado1, void *reservado2, const char *parametros);

// Selects the current company of the open session.
KOLVA_EXPORT void SetEmpresa(double codigo_empresa);

// Releases the library-wide objects (and the library's own application object, when it made
// one); call before unloading. Only unloading is allowed afterwards.
KOLVA_EXPORT void LibExit(void);

// Open report R08 (map of the cooling chambers) and R10 (pH register). The first argument is
// ignored; `modal` true shows the report window modally and returns when it is closed.
KOLVA_EXPORT void Ex_F_RMapeamentoCamaraResfriamentoV6(void *reservado, bool modal);
KOLVA_EXPORT void Ex_F_RMapaRegistroPHV6(void *reservado, bool modal);

// Names of the exports, for hosts that resolve them at run time.
typedef void (*KolvaDBSyncXE)(void *, void *, const char *);
typedef void (*KolvaSetEmpresa)(double);
typedef void (*KolvaLibExit)(void);
typedef void (*KolvaExibeRelatorio)(void *, bool);

} // extern "C"
