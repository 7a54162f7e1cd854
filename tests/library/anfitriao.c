/* A host as the plant's corporate system is one: a plain C program without Qt and without a C++
 * runtime of its own. It loads the plug-in by file name, resolves the exports by name and drives
 * them in the host contract's order. Every line it prints goes through stdio's buffer, so a
 * crash while the process ends loses them and the test sees it.
 *
 *   anfitriao BIBLIOTECA ARQUIVO_CONEXAO CENARIO
 *
 * CENARIO:
 *   ciclo       connect, company, both reports modeless, LibExit, unload; load again, connect,
 *               LibExit, unload; then the last line
 *   sem-libexit connect, both reports modeless, return from main without LibExit or unload
 *   so-carrega  load and return
 *   glib        connect, R08 modeless, a GLib main loop on this thread for a while: the report
 *               window must be shown on screen by that loop alone; LibExit, unload
 */
#include <kolva/kolva.h>

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

struct Plugin {
    void *handle;
    KolvaExportacoes e;
};

static const char *biblioteca;

static void falha(const char *o_que, const char *detalhe)
{
    printf("FALHA: %s: %s\n", o_que, detalhe ? detalhe : "");
    exit(2);
}

static void *simbolo(void *handle, const char *nome)
{
    void *s = dlsym(handle, nome);
    if (!s)
        falha("símbolo ausente", nome);
    return s;
}

static void exige(int encontrado, const char *nome)
{
    if (!encontrado)
        falha("símbolo ausente", nome);
}

static void carrega(struct Plugin *p)
{
    p->handle = dlopen(biblioteca, RTLD_NOW | RTLD_LOCAL);
    if (!p->handle)
        falha("dlopen", dlerror());
    /* Every export by name, from the header's list; the five of the host contract must be there. */
#define RESOLVE(tipo, nome) p->e.nome = (tipo)dlsym(p->handle, #nome);
    KOLVA_EXPORTACOES(RESOLVE)
#undef RESOLVE
    exige(p->e.DBSyncXE != NULL, "DBSyncXE");
    exige(p->e.SetEmpresa != NULL, "SetEmpresa");
    exige(p->e.LibExit != NULL, "LibExit");
    exige(p->e.Ex_F_RMapeamentoCamaraResfriamentoV6 != NULL, "Ex_F_RMapeamentoCamaraResfriamentoV6");
    exige(p->e.Ex_F_RMapaRegistroPHV6 != NULL, "Ex_F_RMapaRegistroPHV6");
    printf("carregada\n");
}

static void descarrega(struct Plugin *p)
{
    if (dlclose(p->handle) != 0)
        falha("dlclose", dlerror());
    /* RTLD_NOLOAD finds the library only while it is still mapped. */
    void *ainda = dlopen(biblioteca, RTLD_NOW | RTLD_NOLOAD);
    if (ainda) {
        dlclose(ainda);
        falha("dlclose", "a biblioteca continua carregada");
    }
    printf("descarregada\n");
}

static char *leArquivo(const char *caminho)
{
    FILE *f = fopen(caminho, "rb");
    if (!f)
        falha("arquivo de conexão", caminho);
    fseek(f, 0, SEEK_END);
    long n = ftell(f);
    fseek(f, 0, SEEK_SET);
    char *texto = malloc((size_t)n + 1);
    if (!texto || fread(texto, 1, (size_t)n, f) != (size_t)n)
        falha("arquivo de conexão", caminho);
    texto[n] = '\0';
    fclose(f);
    return texto;
}

/* GLib, taken at run time so that the host needs no development files to build. */
typedef void *(*g_main_loop_new_t)(void *, int);
typedef void (*g_main_loop_run_t)(void *);
typedef void (*g_main_loop_quit_t)(void *);
typedef void (*g_main_loop_unref_t)(void *);
typedef unsigned (*g_timeout_add_t)(unsigned, int (*)(void *), void *);

static g_main_loop_quit_t g_quit;

static int terminaLaco(void *laco)
{
    g_quit(laco);
    return 0; /* G_SOURCE_REMOVE */
}

static void lacoGlib(unsigned milissegundos)
{
    void *glib = dlopen("libglib-2.0.so.0", RTLD_NOW | RTLD_GLOBAL);
    if (!glib)
        falha("GLib", dlerror());
    g_main_loop_new_t novo = (g_main_loop_new_t)simbolo(glib, "g_main_loop_new");
    g_main_loop_run_t roda = (g_main_loop_run_t)simbolo(glib, "g_main_loop_run");
    g_main_loop_unref_t solta = (g_main_loop_unref_t)simbolo(glib, "g_main_loop_unref");
    g_timeout_add_t depois = (g_timeout_add_t)simbolo(glib, "g_timeout_add");
    g_quit = (g_main_loop_quit_t)simbolo(glib, "g_main_loop_quit");
    void *laco = novo(NULL, 0);
    depois(milissegundos, terminaLaco, laco);
    roda(laco);
    solta(laco);
}

int main(int argc, char **argv)
{
    if (argc != 4) {
        fprintf(stderr, "uso: %s BIBLIOTECA ARQUIVO_CONEXAO CENARIO\n", argv[0]);
        return 2;
    }
    biblioteca = argv[1];
    char *conexao = leArquivo(argv[2]);
    const char *cenario = argv[3];
    struct Plugin p;
    memset(&p, 0, sizeof p);

    printf("início %s\n", cenario);
    carrega(&p);
    if (strcmp(cenario, "so-carrega") == 0) {
        printf("fim\n");
        free(conexao);
        return 0;
    }

    p.e.DBSyncXE(NULL, NULL, conexao);
    printf("conectada\n");

    if (strcmp(cenario, "glib") == 0) {
        if (!p.e.KolvaDescreveJanelas)
            falha("símbolo ausente", "KolvaDescreveJanelas");
        p.e.Ex_F_RMapeamentoCamaraResfriamentoV6(NULL, 0);
        printf("antes do laço: %s\n", p.e.KolvaDescreveJanelas());
        lacoGlib(1500);
        printf("depois do laço: %s\n", p.e.KolvaDescreveJanelas());
        p.e.LibExit();
        descarrega(&p);
        printf("fim\n");
        free(conexao);
        return 0;
    }

    p.e.SetEmpresa(1);
    printf("empresa 1\n");
    p.e.Ex_F_RMapeamentoCamaraResfriamentoV6(NULL, 0);
    p.e.Ex_F_RMapaRegistroPHV6(NULL, 0);
    printf("relatórios abertos\n");

    if (strcmp(cenario, "sem-libexit") == 0) {
        printf("fim\n");
        free(conexao);
        return 0;
    }

    p.e.LibExit();
    printf("liberada\n");
    descarrega(&p);

    carrega(&p);
    p.e.DBSyncXE(NULL, NULL, conexao);
    printf("conectada de novo\n");
    p.e.SetEmpresa(2);
    p.e.Ex_F_RMapaRegistroPHV6(NULL, 0);
    printf("relatório aberto de novo\n");
    p.e.LibExit();
    printf("liberada de novo\n");
    descarrega(&p);

    printf("fim\n");
    free(conexao);
    return 0;
}
