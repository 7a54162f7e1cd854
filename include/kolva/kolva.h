// Kolva Relatórios: the exports a host calls after loading the plug-in.
//
// The host loads the library, calls DBSyncXE once to connect, then SetEmpresa and the report
// exports any number of times, LibExit once, and unloads the library. Every call runs on the
// thread that loaded the library (the host's user-interface thread).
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

// Releases the library-wide objects; call before unloading.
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
