#include "catalogarea.h"

#include "untRestaurantes.h"

#include "menuentries.h"
#include "windowregistry.h"

namespace mivo
{

void addCatalogEntries(MenuEntries &entries)
{
    // "Restaurantes1" and the tool button ToolButton2.
    entries.add(QStringLiteral("Restaurantes1"), [] { windows().open<TfrmRestaurantes>(); });
    // The main window runs the restaurant choice before "Categoriasdeprodutos1" and
    // "Pratos1"; their openers only open the window.
}

} // namespace mivo
