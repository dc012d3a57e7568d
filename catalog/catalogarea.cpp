#include "catalogarea.h"

#include "menuentries.h"
#include "windowregistry.h"

namespace mivo
{

void addCatalogEntries(MenuEntries &entries)
{
    // The main window runs the restaurant choice before "Categoriasdeprodutos1" and
    // "Pratos1"; their openers only open the window.
    Q_UNUSED(entries);
}

} // namespace mivo
