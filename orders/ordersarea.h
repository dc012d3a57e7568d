#pragma once

namespace mivo
{
class MenuEntries;

// The menu entries of the live orders: the order monitor, opening and closing restaurants.
void addOrderEntries(MenuEntries &entries);

} // namespace mivo
