#pragma once

namespace mivo
{

// The lookup of the current city's restaurants, run before the catalogue windows open. On
// OK the choice becomes the session's restaurant; false on cancel (nothing changes).
bool chooseRestaurant();

} // namespace mivo
