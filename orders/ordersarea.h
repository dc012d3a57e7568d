#pragma once

namespace mivo
{
class MenuEntries;

// The menu entries of the orders: the order monitor, the finished orders, opening and closing
// restaurants; and the customers' order history, for the customers register.
void addOrderEntries(MenuEntries &entries);

} // namespace mivo
