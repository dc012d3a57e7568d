#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace mivo
{

// The one door for every message box, confirmation, input box and file dialog of the
// program. Forms never call QMessageBox or QFileDialog themselves: the GUI build installs
// a widget implementation, the tests install a scripted one and answer in advance.
class Prompts
{
public:
    enum class Answer { Yes, No, Cancel };

    virtual ~Prompts() = default;

    // A plain message box with an OK button.
    virtual void message(const QString &text, const QString &caption = QString()) = 0;
    // A message box whose details (behind a button) hold the technical text, e.g. the
    // server's own words for a refused statement. Without a box for it, the message alone.
    virtual void messageWithDetails(const QString &text, const QString &details)
    {
        Q_UNUSED(details);
        message(text);
    }
    // A Yes/No (or Yes/No/Cancel) question.
    virtual Answer question(
        const QString &text, const QString &caption = QString(), bool withCancel = false)
        = 0;
    // A one-line input box; nullopt when cancelled. `masked` shows every character as "*".
    virtual std::optional<QString> input(const QString &caption, const QString &prompt,
        const QString &defaultText = QString(), bool masked = false)
        = 0;
    // File dialogs; an empty text when cancelled.
    virtual QString openFileName(
        const QString &caption, const QString &filter, const QString &dir = QString())
        = 0;
    virtual QString saveFileName(
        const QString &caption, const QString &filter, const QString &dir = QString())
        = 0;

    static Prompts &instance();
    // Installs the implementation (not owned); nullptr restores the built-in fallback, a
    // SilentPrompts.
    static void install(Prompts *prompts);
};

// Shows nothing and answers No / cancel / empty: the fallback before the GUI installs its
// own (command-line tools, unit tests of the data layer).
class SilentPrompts : public Prompts
{
public:
    void message(const QString &, const QString &) override { }
    Answer question(const QString &, const QString &, bool) override { return Answer::No; }
    std::optional<QString> input(const QString &, const QString &, const QString &, bool) override
    {
        return std::nullopt;
    }
    QString openFileName(const QString &, const QString &, const QString &) override { return {}; }
    QString saveFileName(const QString &, const QString &, const QString &) override { return {}; }
};

// Silences every prompt while it lives, then puts back the implementation installed before.
class ScopedSilentPrompts final : public SilentPrompts
{
public:
    ScopedSilentPrompts()
        : m_previous(&Prompts::instance())
    {
        Prompts::install(this);
    }
    ~ScopedSilentPrompts() override { Prompts::install(m_previous); }
    ScopedSilentPrompts(const ScopedSilentPrompts &) = delete;
    ScopedSilentPrompts &operator=(const ScopedSilentPrompts &) = delete;

private:
    Prompts *m_previous;
};

} // namespace mivo
