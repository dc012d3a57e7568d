#include "catalogarea.h"

#include "untCategorias.h"
#include "untExportarCardapio.h"
#include "untProdutos.h"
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
    // "Pratos1" (and ToolButton3); their openers only open the window, which follows the
    // session's restaurant by itself.
    entries.add(QStringLiteral("Categoriasdeprodutos1"), [] { windows().open<TfrmCategorias>(); });
    entries.add(QStringLiteral("Pratos1"), [] { windows().open<TfrmProdutos>(); });
    // Not an MDI child: one window of its own for the run, kept when closed.
    entries.add(QStringLiteral("ExportarCardapio1"), [] { TfrmExportarCardapio::abrir(); });
}

} // namespace mivo
