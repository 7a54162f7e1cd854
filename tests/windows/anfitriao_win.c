/* A host as the plant's corporate system is one, on Windows: a plain C program without Qt. It
 * loads the plug-in by file name, resolves the exports by name with GetProcAddress and drives them
 * in the host contract's order. It checks what it sees itself and ends with status 0 only when all
 * of it held; every line goes to standard output, flushed.
 *
 *   anfitriao BIBLIOTECA PASTA_DA_PLANTA CENARIO
 *
 * The plant's folder travels in the connection text in the ANSI code page, as the host system
 * sends it (a folder named with "Ã" finds the plant only when the library reads that code page).
 *
 * CENARIO:
 *   ciclo         twice: load, connect, company 1, R10 then R08 modeless, messages for a while,
 *                 LibExit (the windows close), unload (the library is gone from the process)
 *   erro          a refused connection reaches the host as KOLVA_EXCECAO with a readable
 *                 message; the same library then connects properly
 *   registradores (32-bit) the calls made by hand in the host's register convention: arguments
 *                 in EAX, EDX, ECX, the double pushed, junk above DL; ESP and the registers the
 *                 callee must keep are checked after every call
 */
#include <kolva/kolva.h>
#include <kolva/kolva_captura.h>

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

struct Plugin {
    HMODULE modulo;
    KolvaExportacoes e;
};

static char biblioteca[MAX_PATH * 2];
static char conexao[4096];

static void diz(const char *formato, ...)
{
    va_list args;
    va_start(args, formato);
    vprintf(formato, args);
    va_end(args);
    printf("\n");
    fflush(stdout);
}

static void falha(const char *o_que, const char *detalhe)
{
    diz("FALHA: %s: %s", o_que, detalhe ? detalhe : "");
    exit(2);
}

typedef void (*Funcao)(void);

/* Through the generic function type: the export's own type comes from the public header. */
static Funcao simbolo(HMODULE modulo, const char *nome)
{
    Funcao s = (Funcao)(void (*)(void))GetProcAddress(modulo, nome);
    if (!s)
        falha("símbolo ausente", nome);
    return s;
}

static const char *nomeDoArquivo(const char *caminho)
{
    const char *nome = caminho;
    for (const char *c = caminho; *c; ++c)
        if (*c == '\\' || *c == '/')
            nome = c + 1;
    return nome;
}

static void carrega(struct Plugin *p)
{
    /* The library's own folder holds the Qt it was built with. */
    p->modulo = LoadLibraryExA(biblioteca, NULL, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!p->modulo) {
        char texto[64];
        snprintf(texto, sizeof texto, "erro %lu", (unsigned long)GetLastError());
        falha("LoadLibrary", texto);
    }
    /* Every export by name, from the header's list: the DLL exports them all. */
#define RESOLVE(tipo, nome) p->e.nome = (tipo)simbolo(p->modulo, #nome);
    KOLVA_EXPORTACOES(RESOLVE)
#undef RESOLVE
    diz("carregada");
}

static void descarrega(struct Plugin *p)
{
    if (!FreeLibrary(p->modulo))
        falha("FreeLibrary", "recusado");
    if (GetModuleHandleA(nomeDoArquivo(biblioteca)))
        falha("FreeLibrary", "a biblioteca continua carregada");
    diz("descarregada");
}

/* The host's own message loop for a while: what runs modeless windows on Windows. */
static void mensagens(DWORD milissegundos)
{
    const DWORD inicio = GetTickCount();
    while (GetTickCount() - inicio < milissegundos) {
        MSG msg;
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(10);
    }
}

static void exige(const char *texto, const char *trecho, const char *o_que)
{
    if (!strstr(texto, trecho))
        falha(o_que, texto);
}

struct Conecta {
    struct Plugin *p;
    const char *texto;
};

static void conecta(void *dados)
{
    struct Conecta *c = (struct Conecta *)dados;
    c->p->e.DBSyncXE(NULL, NULL, c->texto);
}

static void conectaOuFalha(struct Plugin *p, const char *texto)
{
    struct Conecta c = {p, texto};
    KolvaFalha erro;
    if (KolvaChamaProtegido(conecta, &c, &erro))
        falha("DBSyncXE", erro.mensagemAnsi);
}

static void ciclo(int vez)
{
    struct Plugin p;
    memset(&p, 0, sizeof p);
    carrega(&p);
    conectaOuFalha(&p, conexao);
    exige(p.e.KolvaDescreveSessao(), "banco=sqlite", "sessão");
    diz("conectada");
    p.e.SetEmpresa(1.0);
    exige(p.e.KolvaDescreveSessao(), "empresa=1", "SetEmpresa");
    diz("empresa 1");
    p.e.Ex_F_RMapaRegistroPHV6(NULL, false);
    p.e.Ex_F_RMapeamentoCamaraResfriamentoV6(NULL, false);
    mensagens(500);
    exige(p.e.KolvaDescreveJanelas(), "janelas=2", "relatórios não modais");
    diz("relatórios abertos: %s", p.e.KolvaDescreveJanelas());
    p.e.LibExit();
    diz("liberada");
    descarrega(&p);
    diz("ciclo %d completo", vez);
}

static void erro(const char *planta)
{
    struct Plugin p;
    memset(&p, 0, sizeof p);
    carrega(&p);
    char recusada[4096];
    snprintf(recusada, sizeof recusada, "SERVER NAME=sqlite:%s\\nao-existe\r\nDEFAULT COMPANY=1\r\n", planta);
    struct Conecta c = {&p, recusada};
    KolvaFalha e;
    if (!KolvaChamaProtegido(conecta, &c, &e))
        falha("conexão recusada", "DBSyncXE voltou sem erro");
    if (e.tipo != KOLVA_ERRO_BANCO && e.tipo != KOLVA_ERRO_ENTRADA)
        falha("conexão recusada", "tipo de erro inesperado");
    if (wcslen(e.mensagem) < 10 || strlen(e.mensagemAnsi) < 10)
        falha("conexão recusada", "mensagem vazia");
    /* The two texts are the same message. */
    char convertida[2048];
    WideCharToMultiByte(CP_ACP, 0, e.mensagem, -1, convertida, sizeof convertida, NULL, NULL);
    if (strcmp(convertida, e.mensagemAnsi) != 0)
        falha("conexão recusada", "as duas mensagens diferem");
    char legivel[4096];
    WideCharToMultiByte(CP_UTF8, 0, e.mensagem, -1, legivel, sizeof legivel, NULL, NULL);
    diz("exceção %08lX tipo %d: %s", (unsigned long)KOLVA_EXCECAO, e.tipo, legivel);
    conectaOuFalha(&p, conexao);
    exige(p.e.KolvaDescreveSessao(), "banco=sqlite", "sessão depois do erro");
    diz("conectada depois do erro");
    p.e.LibExit();
    descarrega(&p);
}

#if defined(__i386__)
/* Calls made by hand as the host system makes them. Each returns ESP before and after the call
 * and fails when a register the callee must keep (EBX, ESI, EDI, EBP) changed. */
struct Registros {
    unsigned long espAntes, espDepois, ebxAntes, ebxDepois, esiAntes, esiDepois, ediAntes, ediDepois,
        ebpAntes, ebpDepois;
};

static void confere(const struct Registros *r, const char *chamada)
{
    if (r->espAntes != r->espDepois)
        falha(chamada, "ESP mudou");
    if (r->ebxAntes != r->ebxDepois || r->esiAntes != r->esiDepois || r->ediAntes != r->ediDepois
        || r->ebpAntes != r->ebpDepois)
        falha(chamada, "um registrador preservado mudou");
    diz("%s: ESP %08lX antes e depois", chamada, r->espAntes);
}

#define KOLVA_GUARDA_ANTES                                                                     \
    "movl %%esp, 0(%[r])\n\t"                                                                  \
    "movl %%ebx, 8(%[r])\n\t"                                                                  \
    "movl %%esi, 16(%[r])\n\t"                                                                 \
    "movl %%edi, 24(%[r])\n\t"                                                                 \
    "movl %%ebp, 32(%[r])\n\t"
#define KOLVA_GUARDA_DEPOIS                                                                    \
    "movl %%esp, 4(%[r])\n\t"                                                                  \
    "movl %%ebx, 12(%[r])\n\t"                                                                 \
    "movl %%esi, 20(%[r])\n\t"                                                                 \
    "movl %%edi, 28(%[r])\n\t"                                                                 \
    "movl %%ebp, 36(%[r])\n\t"

static struct Registros registros;

/* f(a, b, c) with a in EAX, b in EDX, c in ECX. */
static void chama3(void *f, unsigned long a, unsigned long b, unsigned long c)
{
    static unsigned long args[4];
    args[0] = (unsigned long)f;
    args[1] = a;
    args[2] = b;
    args[3] = c;
    __asm__ volatile(KOLVA_GUARDA_ANTES
                     "movl 4(%[a]), %%eax\n\t"
                     "movl 8(%[a]), %%edx\n\t"
                     "movl 12(%[a]), %%ecx\n\t"
                     "call *0(%[a])\n\t" KOLVA_GUARDA_DEPOIS
                     :
                     : [r] "S"(&registros), [a] "D"(args)
                     : "eax", "ecx", "edx", "memory", "cc");
}

/* f(double) with the double pushed (high half first) and removed by the callee. */
static void chamaDouble(void *f, double valor)
{
    static unsigned long args[3];
    memcpy(&args[1], &valor, sizeof valor);
    args[0] = (unsigned long)f;
    __asm__ volatile(KOLVA_GUARDA_ANTES
                     "movl $0x5A5A5A5A, %%eax\n\t"
                     "movl $0xA5A5A5A5, %%edx\n\t"
                     "movl $0x3C3C3C3C, %%ecx\n\t"
                     "pushl 8(%[a])\n\t"
                     "pushl 4(%[a])\n\t"
                     "call *0(%[a])\n\t" KOLVA_GUARDA_DEPOIS
                     :
                     : [r] "S"(&registros), [a] "D"(args)
                     : "eax", "ecx", "edx", "memory", "cc");
}

static void registradores(void)
{
    struct Plugin p;
    memset(&p, 0, sizeof p);
    carrega(&p);
    chama3((void *)p.e.DBSyncXE, 0x11111111UL, 0x22222222UL, (unsigned long)conexao);
    confere(&registros, "DBSyncXE");
    exige(p.e.KolvaDescreveSessao(), "banco=sqlite", "sessão");
    chamaDouble((void *)p.e.SetEmpresa, 2.0);
    confere(&registros, "SetEmpresa");
    exige(p.e.KolvaDescreveSessao(), "empresa=2", "SetEmpresa pela pilha");
    /* DL = 0 (modeless) under junk: a library that read all of EDX would open it modally and
     * never come back. */
    chama3((void *)p.e.Ex_F_RMapaRegistroPHV6, 0x33333333UL, 0xDEADBE00UL, 0x44444444UL);
    confere(&registros, "Ex_F_RMapaRegistroPHV6");
    chama3((void *)p.e.Ex_F_RMapeamentoCamaraResfriamentoV6, 0, 0x12345600UL, 0x55555555UL);
    confere(&registros, "Ex_F_RMapeamentoCamaraResfriamentoV6");
    mensagens(300);
    exige(p.e.KolvaDescreveJanelas(), "janelas=2", "relatórios não modais");
    chama3((void *)p.e.LibExit, 0x66666666UL, 0x77777777UL, 0x88888888UL);
    confere(&registros, "LibExit");
    descarrega(&p);
}
#endif

int main(int argc, char **argv)
{
    if (argc != 4) {
        fprintf(stderr, "uso: %s BIBLIOTECA PASTA_DA_PLANTA CENARIO\n", argv[0]);
        return 2;
    }
    /* A path with backslashes: the library's folder joins the search only for such a path. */
    snprintf(biblioteca, sizeof biblioteca, "%s", argv[1]);
    for (char *c = biblioteca; *c; ++c)
        if (*c == '/')
            *c = '\\';
    const char *planta = argv[2];
    const char *cenario = argv[3];
    /* The host's own text: the ANSI code page, a user name with a non-ASCII letter. */
    snprintf(conexao, sizeof conexao,
             "SERVER NAME=sqlite:%s\r\nUSER NAME=JO\xC3O\r\nPASSWORD=\r\nDEFAULT COMPANY=1\r\n", planta);

    diz("início %s (página de código %u)", cenario, GetACP());
    if (strcmp(cenario, "ciclo") == 0) {
        ciclo(1);
        ciclo(2);
    } else if (strcmp(cenario, "erro") == 0) {
        erro(planta);
#if defined(__i386__)
    } else if (strcmp(cenario, "registradores") == 0) {
        registradores();
#endif
    } else {
        falha("cenário desconhecido", cenario);
    }
    diz("fim");
    return 0;
}
