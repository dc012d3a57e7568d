#include "statementsarea.h"

#include "menuentries.h"
#include "windowregistry.h"

namespace mivo
{

void addStatementEntries(MenuEntries &entries)
{
    Q_UNUSED(entries);
}

} // namespace mivo
