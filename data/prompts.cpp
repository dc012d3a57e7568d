/*
 * Holds the installed Prompts, not owned; instance() falls back to one static SilentPrompts
 * otherwise.
 */
#include "prompts.h"

namespace mivo
{

namespace
{

SilentPrompts silentPrompts;
Prompts *current = nullptr;

} // namespace

Prompts &Prompts::instance()
{
    return current ? *current : silentPrompts;
}

void Prompts::install(Prompts *prompts)
{
    current = prompts;
}

} // namespace mivo
