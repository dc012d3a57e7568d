/*
 * Checks a typed password against the tools-password hash in the program-wide settings, either
 * given directly or asked for through a masked prompt.
 */
#include "toolspassword.h"

#include "prompts.h"
#include "settings.h"

namespace mivo
{

bool isToolsPassword(const QString &password)
{
    return Settings::verifyPassword(settings().toolsPasswordHash(), password);
}

bool askToolsPassword()
{
    const std::optional<QString> password = Prompts::instance().input(
        QStringLiteral("Autenticação"), QStringLiteral("Informe sua senha:"), QString(), true);
    return password.has_value() && isToolsPassword(*password);
}

} // namespace mivo
