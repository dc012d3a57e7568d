/*
 * Binds each register menu action, by its object name, to a function that opens the matching
 * window through the window registry.
 */
#include "registersarea.h"

#include "untBairros.h"
#include "untCidades.h"
#include "untControlarCupons.h"
#include "untParceiros.h"
#include "untUsuarios.h"
#include "untUsuariosMivo.h"

#include "menuentries.h"
#include "windowregistry.h"

namespace mivo
{

void addRegisterEntries(MenuEntries &entries)
{
    // Each entry runs only when its menu action is triggered, so a window is created only when it
    // is asked for.
    entries.add(QStringLiteral("Cidadesatendidas1"), [] { windows().open<TfrmCidades>(); });
    entries.add(QStringLiteral("N17"), [] { windows().open<TfrmBairros>(); });
    entries.add(QStringLiteral("Usurios1"), [] { windows().open<TfrmUsuarios>(); });
    entries.add(QStringLiteral("Parceiros1"), [] { windows().open<TfrmParceiros>(); });
    // The main window asks for the tools password first.
    entries.add(QStringLiteral("ControlarCupons1"), [] { windows().open<TfrmControlarCupons>(); });
    entries.add(QStringLiteral("Alterarnomedousurio1"), [] { windows().open<TfrmUsuariosMivo>(); });
}

} // namespace mivo
