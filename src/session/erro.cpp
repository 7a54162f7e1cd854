/*
 * Carries an error's text in std::runtime_error and its kind beside it.
 */
#include <kolva/kolva.h>

namespace kolva {

Erro::Erro(const std::string &mensagem, Tipo tipo)
    : std::runtime_error(mensagem)
    , m_tipo(tipo)
{
}

Erro::~Erro() = default;

} // namespace kolva
