#pragma once

#include <string>
#include <string_view>

namespace mivo::connector
{

// Compares a secret in time independent of where the texts differ.
bool sameSecret(std::string_view given, std::string_view expected);

// Value of `key` in the query of a request target ("/p?a=1&b=2"), percent-decoded.
// Returns false when the key is absent.
bool queryValue(std::string_view target, std::string_view key, std::string &value);

// The path of a request target without its query.
std::string_view targetPath(std::string_view target);

// A picture name we store and serve: letters, digits, '-', '_' and '.', not starting
// with '.', 1..128 characters. Keeps every name inside the picture folder.
bool validPictureName(std::string_view name);

} // namespace mivo::connector
