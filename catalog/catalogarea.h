#pragma once

namespace mivo
{
class MenuEntries;

// The menu entries of the catalogue: restaurants, categories, products, menu export.
void addCatalogEntries(MenuEntries &entries);

} // namespace mivo
