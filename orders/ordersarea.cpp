#include "ordersarea.h"

#include "untFechaRestaurantes.h"
#include "untMonitor.h"

#include "menuentries.h"
#include "windowregistry.h"

namespace mivo
{

void addOrderEntries(MenuEntries &entries)
{
    entries.add(QStringLiteral("Pedidos1"), [] { windows().open<TfrmMonitor>(); });
    entries.add(QStringLiteral("Restaurantes3"), [] { windows().open<TfrmFecharRestaurantes>(); });
}

} // namespace mivo
