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
    KolvaDBSyncXE dbSync;
    KolvaSetEmpresa setEmpresa;
    KolvaLibExit libExit;
    KolvaExibeRelatorio r08;
    KolvaExibeRelatorio r10;
    KolvaDescreve janelas;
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

static void carrega(struct Plugin *p)
{
    p->handle = dlopen(biblioteca, RTLD_NOW | RTLD_LOCAL);
    if (!p->handle)
        falha("dlopen", dlerror());
    /* The five exports of the host contract, by name. */
    p->dbSync = (KolvaDBSyncXE)simbolo(p->handle, "DBSyncXE");
    p->setEmpresa = (KolvaSetEmpresa)simbolo(p->handle, "SetEmpresa");
    p->libExit = (KolvaLibExit)simbolo(p->handle, "LibExit");
    p->r08 = (KolvaExibeRelatorio)simbolo(p->handle, "Ex_F_RMapeamentoCamaraResfriamentoV6");
    p->r10 = (KolvaExibeRelatorio)simbolo(p->handle, "Ex_F_RMapaRegistroPHV6");
    p->janelas = (KolvaDescreve)dlsym(p->handle, "KolvaDescreveJanelas");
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

    p.dbSync(NULL, NULL, conexao);
    printf("conectada\n");

    if (strcmp(cenario, "glib") == 0) {
        if (!p.janelas)
            falha("símbolo ausente", "KolvaDescreveJanelas");
        p.r08(NULL, 0);
        printf("antes do laço: %s\n", p.janelas());
        lacoGlib(1500);
        printf("depois do laço: %s\n", p.janelas());
        p.libExit();
        descarrega(&p);
        printf("fim\n");
        free(conexao);
        return 0;
    }

    p.setEmpresa(1);
    printf("empresa 1\n");
    p.r08(NULL, 0);
    p.r10(NULL, 0);
    printf("relatórios abertos\n");

    if (strcmp(cenario, "sem-libexit") == 0) {
        printf("fim\n");
        free(conexao);
        return 0;
    }

    p.libExit();
    printf("liberada\n");
    descarrega(&p);

    carrega(&p);
    p.dbSync(NULL, NULL, conexao);
    printf("conectada de novo\n");
    p.setEmpresa(2);
    p.r10(NULL, 0);
    printf("relatório aberto de novo\n");
    p.libExit();
    printf("liberada de novo\n");
    descarrega(&p);

    printf("fim\n");
    free(conexao);
    return 0;
}
