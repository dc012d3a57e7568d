#pragma once
// The program's forms hosted in this process against the test stack, without the log-in,
// and the hands that answer its dialogs the way an operator would.

#include <QApplication>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class QTemporaryDir;

class QAction;
class TfrmPesquisa;

namespace mivo
{
class Connector;
class RecordSet;
} // namespace mivo

namespace mivo::test
{

class FakeConnector;

// What the start-up makes, in its order: the settings, the main window (shown and active,
// for its MDI area), the data module with its connector, and the wait popup. Freed as the
// program's end frees them, their globals emptied.
class ProgramHost final
{
public:
    enum class Confirmations {
        Shown, // in the wait popup for 900 ms, as the program shows them
        Recorded // only kept in `confirmations`, for tests that need no popup
    };
    enum class Backend {
        Stack, // the test stack's connector and database ($MIVO_CONFIG)
        Fake, // a scripted connector (fake()), with settings of its own: no stack needed
        FakeOverStack // fake() in front of the stack's connector: its rules inject faults,
                      // every other statement reaches the stack
    };

    explicit ProgramHost(
        Confirmations mode = Confirmations::Shown, Backend backend = Backend::Stack);
    ~ProgramHost();
    ProgramHost(const ProgramHost &) = delete;
    ProgramHost &operator=(const ProgramHost &) = delete;

    bool start(QString *error);
    // A started host, or null with the reason given as a warning (for set-ups that cannot
    // use QVERIFY).
    static std::unique_ptr<ProgramHost> started(Confirmations mode, Backend backend);

    // Where window places and grid columns are remembered; without it, a fresh temporary
    // file, so no test sees another's layout. Call before start().
    void useLayoutFile(const QString &path) { m_layoutFile = path; }

    QStringList confirmations; // the store confirmations, when Recorded

    // The scripted connector (Backend::Fake and FakeOverStack).
    FakeConnector &fake() { return *m_fake; }

private:
    Confirmations m_mode;
    Backend m_backend;
    std::unique_ptr<FakeConnector> m_fake;
    std::unique_ptr<mivo::Connector> m_connector;
    std::unique_ptr<QTemporaryDir> m_settingsDir;
    std::unique_ptr<QTemporaryDir> m_layoutDir;
    QString m_layoutFile;
};

// A main-window action by its object name.
QAction *action(const char *name);

// The modal dialog of type T on screen, or null.
template <class T> T *modalDialog()
{
    auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

// The lookup dialog on screen with its list fetched and the wait popup gone, or null.
TfrmPesquisa *lookupReady();

// What a lookup dialog offered.
struct LookupSeen {
    bool opened = false;
    QString label, sql, order;
    mivo::RecordSet *target = nullptr;
    QStringList names; // the rows' `name` (else `description`), in the order shown
};

using LookupChoice = std::function<bool(TfrmPesquisa *)>;

// Answers the next lookup dialog once its list is on screen: `choose` looks at it and picks
// a row, true for OK (Enter), false for "Cancelar" (Esc). Arm it before the action that
// opens the dialog. The returned timer is gone once it has answered; a test that expects no
// dialog deletes it itself.
QPointer<QTimer> answerLookup(LookupChoice choose, LookupSeen *seen = nullptr);

// Picks the row whose `field` is `value`.
LookupChoice pickBy(const QString &field, const QString &value);

// Cancels the lookup.
bool cancelLookup(TfrmPesquisa *);

} // namespace mivo::test
