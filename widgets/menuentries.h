#pragma once

#include <QHash>
#include <QString>

#include <functional>

namespace mivo
{

// What the main window's menu entries open, by the entry's object name ("N17"). Each area
// adds the entries of its windows; the main window runs them and knows no window class.
class MenuEntries final
{
public:
    using Opener = std::function<void()>;

    void add(const QString &entry, Opener opener) { m_openers.insert(entry, std::move(opener)); }
    // Runs the entry's opener; false when no area added one.
    bool run(const QString &entry) const
    {
        const auto it = m_openers.constFind(entry);
        if (it == m_openers.constEnd() || !*it)
            return false;
        (*it)();
        return true;
    }
    bool contains(const QString &entry) const { return m_openers.contains(entry); }

private:
    QHash<QString, Opener> m_openers;
};

} // namespace mivo
