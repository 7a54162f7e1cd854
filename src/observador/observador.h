#pragma once

#include <QtGlobal>

namespace kolva {

// What a measuring tool hears of the library at work: every round trip to the database server,
// the IN-list rows written and every finished report page. One observer at a time, installed by
// the tool (the benchmarks, the tests that check what they read); with none installed the library
// only tests a null pointer.
class Observador
{
public:
    virtual ~Observador();

    // Before each round trip to the server: a statement, or a transaction's begin or commit. An
    // observer may pause here to stand in for a slower network.
    virtual void idaEVolta() {}
    // After the IN-list writer wrote `linhas` rows (one statement's, or a whole batch's).
    virtual void linhasClausulaIn(qint64 linhas) { Q_UNUSED(linhas); }
    // After each finished page of a report, with the number of pages so far.
    virtual void paginaPronta(int paginas) { Q_UNUSED(paginas); }

    // The installed observer, or null.
    static Observador *instalado() { return s_instalado; }
    // Installs one observer (null removes it); the caller keeps it alive while installed.
    static void instala(Observador *observador) { s_instalado = observador; }

private:
    static Observador *s_instalado;
};

} // namespace kolva
