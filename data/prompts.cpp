#include "prompts.h"

namespace mivo {

namespace {

// Used before the GUI installs its own (command-line tools, unit tests of the data layer).
class SilentPrompts final : public Prompts
{
public:
    void message(const QString &, const QString &) override {}
    Answer question(const QString &, const QString &, bool) override { return Answer::No; }
    std::optional<QString> input(const QString &, const QString &, const QString &, bool) override
    {
        return std::nullopt;
    }
    QString openFileName(const QString &, const QString &, const QString &) override { return {}; }
    QString saveFileName(const QString &, const QString &, const QString &) override { return {}; }
};

SilentPrompts silentPrompts;
Prompts *current = nullptr;

} // namespace

Prompts &Prompts::instance()
{
    return current ? *current : silentPrompts;
}

void Prompts::install(Prompts *prompts)
{
    current = prompts;
}

} // namespace mivo
