/*
 * Brings the program up inside a test process. start() loads settings, either a throw-away file
 * for the scripted connector or $MIVO_CONFIG for the stack. It then makes the connector, a fresh
 * layout file unless one was given, the main window, the data module global over the chosen
 * connector and the wait popup, and waits until the window is active. The destructor frees the
 * windows and the data module and empties their globals. The free helpers drive lookup dialogs:
 * answerLookup polls every 20 ms until lookupReady finds the list loaded, records what was
 * offered, then presses Enter or Esc as the choice says.
 */
#include "programhost.h"

#include "untAguarde.h"
#include "untPesquisa.h"
#include "untPrincipal.h"

#include "fakeconnector.h"

#include "recordset.h"
#include "session.h"
#include "settings.h"
#include "untConecta.h"
#include "untDM.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace mivo::test
{

ProgramHost::ProgramHost(Confirmations mode, Backend backend)
    : m_mode(mode)
    , m_backend(backend)
{
}

namespace
{

// Settings that name no real service: the scripted connector never reads them.
bool writeFakeSettings(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("[connector]\nbase_url=http://127.0.0.1:9\ntoken=fake-token\n"
               "[pictures]\nbase_url=http://127.0.0.1:9\n"
               "[login]\nmaster_user=MIVO\nmaster_password_hash=none\n"
               "tools_password_hash=none\nsalt1=s1\nsalt2=s2\nsalt3=s3\n"
               "[monitor]\nalert_sound=false\n");
    return true;
}

} // namespace

// On failure the warning carries start()'s reason, and the half-started host is destroyed on
// return.
std::unique_ptr<ProgramHost> ProgramHost::started(Confirmations mode, Backend backend)
{
    auto host = std::make_unique<ProgramHost>(mode, backend);
    QString error;
    if (!host->start(&error)) {
        qWarning("%s", qPrintable(error));
        return nullptr;
    }
    return host;
}

bool ProgramHost::start(QString *error)
{
    if (m_backend == Backend::Fake) {
        m_settingsDir = std::make_unique<QTemporaryDir>();
        const QString path = m_settingsDir->filePath(QStringLiteral("client.ini"));
        if (!m_settingsDir->isValid() || !writeFakeSettings(path)) {
            *error = QStringLiteral("cannot write the fake settings");
            return false;
        }
        if (!mivo::settings().load(path, error))
            return false;
        m_fake = std::make_unique<FakeConnector>();
    } else {
        if (!mivo::settings().load(qEnvironmentVariable("MIVO_CONFIG"), error))
            return false;
        m_connector = std::make_unique<mivo::TfrmConecta>();
        if (m_backend == Backend::FakeOverStack) {
            m_fake = std::make_unique<FakeConnector>();
            // The host owns both connectors; the fake only points at the real one for the
            // statements no rule matches.
            m_fake->forwardTo(m_connector.get());
        }
    }
    // Only when useLayoutFile was not called; each host then gets its own empty layout.
    if (m_layoutFile.isEmpty()) {
        m_layoutDir = std::make_unique<QTemporaryDir>();
        m_layoutFile = m_layoutDir->filePath(QStringLiteral("layout.ini"));
    }
    mivo::settings().setLayoutFile(m_layoutFile);
    mivo::session().reset();
    frmPrincipal = new TfrmPrincipal;
    // The data module goes through the fake whenever one exists, so under FakeOverStack its rules
    // see every statement first.
    mivo::DM
        = new mivo::TDM(m_fake ? static_cast<mivo::Connector *>(m_fake.get()) : m_connector.get());
    // Recorded keeps confirmations on the host. The lambda captures this, which stays valid
    // because the destructor deletes the data module.
    if (m_mode == Confirmations::Recorded)
        mivo::DM->mostrarAguarde = [this](const QString &text) { confirmations << text; };
    else
        mivo::DM->mostrarAguarde = [](const QString &text) {
            // The global is read at call time, so a confirmation after the main window is gone
            // shows nothing.
            if (frmPrincipal)
                frmPrincipal->MostrarAguarde(text);
        };
    frmAguarde = new TfrmAguarde(frmPrincipal);
    frmPrincipal->resize(1400, 900);
    frmPrincipal->show();
    frmPrincipal->activateWindow();
    if (!QTest::qWaitForWindowActive(frmPrincipal)) {
        *error = QStringLiteral("the main window did not become active");
        return false;
    }
    return true;
}

ProgramHost::~ProgramHost()
{
    // Freed before its parent window so it is not deleted twice. The members m_fake and
    // m_connector are destroyed only after this body, after the data module that uses them.
    delete frmAguarde; // empties its global, as the main window does
    delete frmPrincipal; // with it the windows it holds
    delete mivo::DM;
    mivo::DM = nullptr;
    mivo::session().reset();
    mivo::settings().setLayoutFile(QString());
}

QAction *action(const char *name)
{
    return frmPrincipal->findChild<QAction *>(QString::fromLatin1(name));
}

TfrmPesquisa *lookupReady()
{
    TfrmPesquisa *dialog = modalDialog<TfrmPesquisa>();
    // Not ready while the dialog's load timer still runs or the wait popup is visible.
    if (!dialog || dialog->tmLoad()->isActive() || (frmAguarde && frmAguarde->isVisible()))
        return nullptr;
    return dialog;
}

QPointer<QTimer> answerLookup(LookupChoice choose, LookupSeen *seen)
{
    auto *timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        TfrmPesquisa *dialog = lookupReady();
        if (!dialog) {
            // After 30 s with no ready dialog it warns and deletes itself; the returned QPointer
            // then turns null.
            if (clock->elapsed() > 30000) {
                qWarning("no lookup dialog came");
                timer->deleteLater();
            }
            return;
        }
        timer->stop();
        timer->deleteLater();
        if (seen) {
            seen->opened = true;
            seen->label = dialog->Rotulo;
            seen->sql = dialog->TextoSQL;
            seen->target = dialog->Destino;
            if (dialog->Destino) {
                seen->order = dialog->Destino->indexFieldNames();
                int field = dialog->Destino->fieldIndex(QStringLiteral("name"));
                if (field < 0)
                    field = dialog->Destino->fieldIndex(QStringLiteral("description"));
                for (int r = 0; r < dialog->Destino->recordCount(); ++r)
                    seen->names << dialog->Destino->textAt(r, field);
            }
        }
        QTest::keyClick(dialog, choose(dialog) ? Qt::Key_Return : Qt::Key_Escape);
    });
    timer->start(20);
    return timer;
}

LookupChoice pickBy(const QString &field, const QString &value)
{
    return [=](TfrmPesquisa *dialog) {
        // With no target set or no matching row the result is false, and the dialog gets Esc.
        return dialog->Destino && dialog->Destino->locate(field, value);
    };
}

bool cancelLookup(TfrmPesquisa *)
{
    return false;
}

} // namespace mivo::test
