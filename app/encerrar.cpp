/*
 * Keeps the process-ending routine behind a swappable function pointer: encerrarImediato calls the
 * current one, and trocarEncerramento replaces it, with null restoring the default.
 */
#include "encerrar.h"

#include <cstdio>
#include <cstdlib>

namespace mivo
{

namespace
{

void sairDoProcesso(int codigo)
{
    std::fflush(nullptr);
    std::_Exit(codigo);
}

Encerramento atual = sairDoProcesso;

} // namespace

void encerrarImediato(int codigo)
{
    atual(codigo);
}

Encerramento trocarEncerramento(Encerramento novo)
{
    const Encerramento anterior = atual;
    atual = novo ? novo : sairDoProcesso;
    return anterior;
}

} // namespace mivo
