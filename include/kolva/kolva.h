/* Kolva Relatórios: the exports a host calls after loading the plug-in.
 *
 * The host loads the library, calls DBSyncXE once to connect, then SetEmpresa and the report
 * exports any number of times, LibExit once, and unloads the library. Every call runs on the
 * thread that loaded the library (the host's user-interface thread). This header is plain C, so a
 * host in any language with C calling conventions can use it; C++ hosts get kolva::Erro as well.
 *
 * The host need not be a Qt program. When the process has no QApplication, the library makes its
 * own and LibExit destroys it with every window of the library; the library can then be unloaded,
 * loaded again and connected again. A host with its own QApplication keeps it; windows it left open
 * at LibExit keep the library loaded. A host that ends without LibExit leaves the library's objects
 * to the system.
 *
 * Modal report windows run their own event loop, so any host can use them. Modeless windows live
 * only while an event loop runs on the host's thread: a Qt event loop, the Windows message loop
 * of the host's own thread, or on Linux a GLib main loop (g_main_loop_run on the default context),
 * which Qt shares.
 *
 * Linux (libkolvarelatorios.so): the exports use the C calling convention. The library starts
 * when it is loaded (a Qt application object of its own, off screen when there is no display).
 * Errors leave an export as kolva::Erro (a std::runtime_error whose what() is UTF-8 text, in
 * Portuguese or the database's own message, and whose tipo() says what failed).
 *
 * Windows (kolvarelatorios.dll, 32-bit): the exports use the host system's register convention:
 * the first three integer or pointer arguments in EAX, EDX and ECX, left to right; a double on the
 * stack, removed by the export; a Boolean read from DL alone. Their names are undecorated. Loading
 * the DLL runs nothing of the library: it starts on the first export call, off the loader lock.
 * No C++ exception leaves an export. An error the host must see is raised as the Windows structured
 * exception KOLVA_EXCECAO (below), which a host's try/except (or __try/__except) catches; errors
 * inside a report window are shown in that window's message box and never reach the host.
 */
#ifndef KOLVA_KOLVA_H
#define KOLVA_KOLVA_H

#if defined(_WIN32)
#  if defined(KOLVA_BUILDING_LIBRARY)
#    define KOLVA_EXPORT __declspec(dllexport)
#  else
#    define KOLVA_EXPORT
#  endif
#  if defined(__i386__) && defined(__GNUC__)
#    define KOLVA_CALL __attribute__((regparm(3), stdcall))
#  else
#    define KOLVA_CALL
#  endif
#else
#  if defined(KOLVA_BUILDING_LIBRARY)
#    define KOLVA_EXPORT __attribute__((visibility("default")))
#  else
#    define KOLVA_EXPORT
#  endif
#  define KOLVA_CALL
#endif

#if defined(_WIN32)
/* The structured exception an export raises when it fails (RaiseException, non-continuable):
 *   ExceptionCode              KOLVA_EXCECAO
 *   NumberParameters           3
 *   ExceptionInformation[0]    const wchar_t *: the message, UTF-16, zero-terminated
 *   ExceptionInformation[1]    const char *: the same message in the ANSI code page
 *   ExceptionInformation[2]    what failed, one of KolvaTipoErro
 * Both texts stay valid until the next export call. */
#  define KOLVA_EXCECAO 0xE04B5652UL
#endif

/* What failed: a value the user gave (a line not open to the user, a list line that is no whole
 * number), the database (the server's own words), printing or writing the report's file, or
 * nothing to report for the values given. Callers decide by this, never by the text. */
enum KolvaTipoErro {
    KOLVA_ERRO_ENTRADA = 0,
    KOLVA_ERRO_BANCO = 1,
    KOLVA_ERRO_IMPRESSAO = 2,
    KOLVA_ERRO_NADA_A_RELATAR = 3
};

#ifndef __cplusplus
#  include <stdbool.h>
#endif

#ifdef __cplusplus
#  include <stdexcept>
#  include <string>

namespace kolva {

#  if defined(_WIN32)
class Erro : public std::runtime_error
#  else
class KOLVA_EXPORT Erro : public std::runtime_error
#  endif
{
public:
    enum class Tipo {
        Entrada = KOLVA_ERRO_ENTRADA,
        Banco = KOLVA_ERRO_BANCO,
        Impressao = KOLVA_ERRO_IMPRESSAO,
        NadaARelatar = KOLVA_ERRO_NADA_A_RELATAR
    };

    explicit Erro(const std::string &mensagem, Tipo tipo = Tipo::Banco);
    ~Erro() override;

    Tipo tipo() const noexcept { return m_tipo; }

private:
    Tipo m_tipo;
};

} // namespace kolva

extern "C" {
#endif

/* Connects the library's database session. The two leading arguments are ignored; `parametros`
 * is a zero-terminated 8-bit text (the system's ANSI code page on Windows, the locale's encoding
 * on Linux) of NAME=VALUE lines: "SERVER NAME", "USER NAME", "PASSWORD", "DEFAULT COMPANY". */
KOLVA_EXPORT void KOLVA_CALL DBSyncXE(void *reservado1, void *reservado2, const char *parametros);

/* Selects the current company of the open session. */
KOLVA_EXPORT void KOLVA_CALL SetEmpresa(double codigo_empresa);

/* Releases the library-wide objects (and the library's own application object, when it made
 * one); call before unloading. Only unloading is allowed afterwards. */
KOLVA_EXPORT void KOLVA_CALL LibExit(void);

/* Open report R08 (map of the cooling chambers) and R10 (pH register). The first argument is
 * ignored; `modal` true shows the report window modally and returns when it is closed. */
KOLVA_EXPORT void KOLVA_CALL Ex_F_RMapeamentoCamaraResfriamentoV6(void *reservado, bool modal);
KOLVA_EXPORT void KOLVA_CALL Ex_F_RMapaRegistroPHV6(void *reservado, bool modal);

/* Outside the host contract. Opens a report archive (.raf; path in UTF-8) in the preview, modally;
 * a file that cannot be read is shown in the error box. Needs no session. */
KOLVA_EXPORT void KOLVA_CALL KolvaAbreArquivoRelatorio(const char *arquivo);

/* Diagnostics outside the host contract, UTF-8, valid until the next call: the session (engine,
 * server clock, company: "banco=... hora_servidor=... empresa=...", or "sessão fechada"), and the
 * library's report windows shown and how many of them the window system has put on screen,
 * which needs the host's event loop ("janelas=N expostas=M"). */
KOLVA_EXPORT const char *KOLVA_CALL KolvaDescreveSessao(void);
KOLVA_EXPORT const char *KOLVA_CALL KolvaDescreveJanelas(void);

/* The exports' types, for hosts that resolve them by name at run time. */
typedef void (KOLVA_CALL *KolvaDBSyncXE)(void *, void *, const char *);
typedef void (KOLVA_CALL *KolvaSetEmpresa)(double);
typedef void (KOLVA_CALL *KolvaLibExit)(void);
typedef void (KOLVA_CALL *KolvaExibeRelatorio)(void *, bool);
typedef void (KOLVA_CALL *KolvaAbreArquivo)(const char *);
typedef const char *(KOLVA_CALL *KolvaDescreve)(void);

/* Every export as (type, name): the one list a host walks to resolve them by name, e.g.
 *     #define RESOLVE(tipo, nome) e.nome = (tipo)dlsym(handle, #nome);
 *     KOLVA_EXPORTACOES(RESOLVE)
 */
#define KOLVA_EXPORTACOES(X)                                  \
    X(KolvaDBSyncXE, DBSyncXE)                                \
    X(KolvaSetEmpresa, SetEmpresa)                            \
    X(KolvaLibExit, LibExit)                                  \
    X(KolvaExibeRelatorio, Ex_F_RMapeamentoCamaraResfriamentoV6) \
    X(KolvaExibeRelatorio, Ex_F_RMapaRegistroPHV6)            \
    X(KolvaAbreArquivo, KolvaAbreArquivoRelatorio)            \
    X(KolvaDescreve, KolvaDescreveSessao)                     \
    X(KolvaDescreve, KolvaDescreveJanelas)

/* The exports as a host holds them once resolved: one member per export, under its own name
 * (null where the library does not export it). */
#define KOLVA_MEMBRO_EXPORTACAO(tipo, nome) tipo nome;
typedef struct KolvaExportacoes {
    KOLVA_EXPORTACOES(KOLVA_MEMBRO_EXPORTACAO)
} KolvaExportacoes;
#undef KOLVA_MEMBRO_EXPORTACAO

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* KOLVA_KOLVA_H */
