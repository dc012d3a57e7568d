#pragma once

namespace mivo
{
class MenuEntries;

// The menu entries of the registers: cities, neighbourhoods, owners, partners, coupons, the
// app's customers.
void addRegisterEntries(MenuEntries &entries);

} // namespace mivo
