/*
 * Registers the order windows under their menu entry names, each opening its window through the
 * shared window registry, and gives the customers register its way to open a customer's order
 * history.
 */
#include "ordersarea.h"

#include "untFechaRestaurantes.h"
#include "untFinalizados.h"
#include "untHistocidoPedidos.h"
#include "untMonitor.h"

#include "customerhistory.h"
#include "menuentries.h"
#include "windowregistry.h"

namespace mivo
{

void addOrderEntries(MenuEntries &entries)
{
    entries.add(QStringLiteral("Pedidos1"), [] { windows().open<TfrmMonitor>(); });
    entries.add(QStringLiteral("Restaurantes3"), [] { windows().open<TfrmFecharRestaurantes>(); });
    entries.add(QStringLiteral("Pedidosfinalizados1"), [] { windows().open<TfrmFinalizados>(); });
    // The customers register asks for a customer's orders through this.
    setCustomerHistoryOpener(&TfrmHistoricoPedidos::abrir);
}

} // namespace mivo
