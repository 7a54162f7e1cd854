/*
 * Holds the two lookup windows behind global pointers, creating them as a pair and deleting them
 * as a pair; a window deleted by its owner clears its own pointer.
 */
#include "lookup/lookup.h"

#include "lookup/pesquisaglobal7.h"
#include "lookup/pesquisaglobal7report.h"

namespace kolva::lookup {

TF_PesquisaGlobal7 *F_PesquisaGlobal7 = nullptr;
TF_PesquisaGlobal7Report *F_PesquisaGlobal7Report = nullptr;

void CriaPesquisas(QWidget *dono)
{
    // Must come first: deleting an old window runs its destroyed handler at once, which would
    // otherwise blank the pointer to the new one.
    LiberaPesquisas();
    F_PesquisaGlobal7 = new TF_PesquisaGlobal7(dono);
    F_PesquisaGlobal7Report = new TF_PesquisaGlobal7Report(dono);
    // An owner that goes first takes its windows along: the names must not outlive them.
    QObject::connect(F_PesquisaGlobal7, &QObject::destroyed, [] { F_PesquisaGlobal7 = nullptr; });
    QObject::connect(F_PesquisaGlobal7Report, &QObject::destroyed,
                     [] { F_PesquisaGlobal7Report = nullptr; });
}

void LiberaPesquisas()
{
    TF_PesquisaGlobal7 *simples = F_PesquisaGlobal7;
    F_PesquisaGlobal7 = nullptr;
    delete simples;
    TF_PesquisaGlobal7Report *multipla = F_PesquisaGlobal7Report;
    F_PesquisaGlobal7Report = nullptr;
    delete multipla;
}

} // namespace kolva::lookup
