#include <kolva/kolva.h>

namespace kolva {

Erro::Erro(const std::string &mensagem)
    : std::runtime_error(mensagem)
{
}

Erro::~Erro() = default;

} // namespace kolva
