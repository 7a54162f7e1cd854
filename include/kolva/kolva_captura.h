/* Kolva Relatórios on Windows: catching the library's error in a host whose compiler has no
 * __try/__except (MinGW GCC, for one). Hosts with structured exception handling of their own catch
 * KOLVA_EXCECAO directly and need none of this.
 *
 *     KolvaFalha falha;
 *     if (KolvaChamaProtegido(conecta, &dados, &falha))
 *         ... falha.mensagem (UTF-16), falha.mensagemAnsi, falha.tipo (KolvaTipoErro)
 *
 * The call runs on the calling thread; one protected call at a time. A vectored handler catches
 * KOLVA_EXCECAO raised inside the call and resumes the caller as it was before the call. */
#ifndef KOLVA_KOLVA_CAPTURA_H
#define KOLVA_KOLVA_CAPTURA_H

#if defined(_WIN32)

#include <kolva/kolva.h>

#include <string.h>
#include <wchar.h>
#include <windows.h>

typedef struct KolvaFalha {
    int tipo; /* KolvaTipoErro */
    wchar_t mensagem[2048];
    char mensagemAnsi[2048];
} KolvaFalha;

static volatile LONG kolvaCapturaArmada;
static volatile LONG kolvaCapturaHouve;
static KolvaFalha *volatile kolvaCapturaDestino;
static CONTEXT kolvaCapturaContexto;

static LONG CALLBACK kolvaCapturaTratador(EXCEPTION_POINTERS *excecao)
{
    const EXCEPTION_RECORD *registro = excecao->ExceptionRecord;
    if (!kolvaCapturaArmada || registro->ExceptionCode != KOLVA_EXCECAO || registro->NumberParameters < 3)
        return EXCEPTION_CONTINUE_SEARCH;
    kolvaCapturaArmada = 0;
    KolvaFalha *falha = kolvaCapturaDestino;
    const wchar_t *texto = (const wchar_t *)registro->ExceptionInformation[0];
    const char *textoAnsi = (const char *)registro->ExceptionInformation[1];
    falha->tipo = (int)registro->ExceptionInformation[2];
    wcsncpy(falha->mensagem, texto ? texto : L"", sizeof falha->mensagem / sizeof(wchar_t) - 1);
    falha->mensagem[sizeof falha->mensagem / sizeof(wchar_t) - 1] = 0;
    strncpy(falha->mensagemAnsi, textoAnsi ? textoAnsi : "", sizeof falha->mensagemAnsi - 1);
    falha->mensagemAnsi[sizeof falha->mensagemAnsi - 1] = 0;
    kolvaCapturaHouve = 1;
    /* Back to where the call was made, as if it had returned. */
    *excecao->ContextRecord = kolvaCapturaContexto;
    return EXCEPTION_CONTINUE_EXECUTION;
}

/* Runs chamada(argumento). Returns 0 when it returned normally, 1 when the library raised
 * KOLVA_EXCECAO (then `falha` holds its message and kind). */
static int KolvaChamaProtegido(void (*chamada)(void *), void *argumento, KolvaFalha *falha)
{
    PVOID tratador;
    kolvaCapturaHouve = 0;
    kolvaCapturaDestino = falha;
    tratador = AddVectoredExceptionHandler(1, kolvaCapturaTratador);
    RtlCaptureContext(&kolvaCapturaContexto);
    if (!kolvaCapturaHouve) {
        kolvaCapturaArmada = 1;
        chamada(argumento);
        kolvaCapturaArmada = 0;
    }
    RemoveVectoredExceptionHandler(tratador);
    return kolvaCapturaHouve ? 1 : 0;
}

#endif /* _WIN32 */

#endif /* KOLVA_KOLVA_CAPTURA_H */
