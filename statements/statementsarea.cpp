/*
 * Registers the "Restaurantes2" menu entry, which opens the statement window through the window
 * registry.
 */
#include "statementsarea.h"

#include "untExtrato.h"

#include "menuentries.h"
#include "windowregistry.h"

namespace mivo
{

void addStatementEntries(MenuEntries &entries)
{
    entries.add(QStringLiteral("Restaurantes2"), [] { windows().open<TfrmExtrato>(); });
}

} // namespace mivo
