#pragma once

#include <QString>

namespace mivo
{

// True when `password` is the tools password (exact, case-sensitive). The settings hold only
// its hash, so this verifies instead of handing out the password.
bool isToolsPassword(const QString &password);
// The masked "Autenticação" prompt; true only when the typed text is the tools password
// (a cancelled box opens nothing, whatever the password is).
bool askToolsPassword();

} // namespace mivo
