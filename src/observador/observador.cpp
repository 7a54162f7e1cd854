/*
 * Holds the installed observer's pointer, which a destructor clears only if its own.
 */
#include "observador.h"

namespace kolva {

Observador *Observador::s_instalado = nullptr;

Observador::~Observador()
{
    if (s_instalado == this)
        s_instalado = nullptr;
}

} // namespace kolva
