/*
 * Ends the process through a swappable pointer. The default flushes all C streams first, because
 * _Exit runs no exit handlers and need not flush them.
 */
#include "shutdown.h"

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

ExitHook atual = sairDoProcesso;

} // namespace

void exitNow(int codigo)
{
    atual(codigo);
}

ExitHook replaceExit(ExitHook novo)
{
    const ExitHook anterior = atual;
    atual = novo ? novo : sairDoProcesso;
    return anterior;
}

} // namespace mivo
