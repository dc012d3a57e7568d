#pragma once

namespace mivo
{
class MenuEntries;

// The menu entries of the statements: "Emissão de boletos" (Restaurantes2).
void addStatementEntries(MenuEntries &entries);

} // namespace mivo
