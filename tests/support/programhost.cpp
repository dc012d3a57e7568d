#include "programhost.h"

#include "untAguarde.h"
#include "untPesquisa.h"
#include "untPrincipal.h"

#include "recordset.h"
#include "settings.h"
#include "untConecta.h"
#include "untDM.h"

#include <QAction>
#include <QElapsedTimer>
#include <QtTest>

#include <memory>

namespace mivo::test
{

ProgramHost::ProgramHost(Confirmations mode)
    : m_mode(mode)
{
}

bool ProgramHost::start(QString *error)
{
    if (!mivo::settings().load(qEnvironmentVariable("MIVO_CONFIG"), error))
        return false;
    frmPrincipal = new TfrmPrincipal;
    mivo::DM = new mivo::TDM;
    if (m_mode == Confirmations::Recorded)
        mivo::DM->mostrarAguarde = [this](const QString &text) { confirmations << text; };
    else
        mivo::DM->mostrarAguarde = [](const QString &text) {
            if (frmPrincipal)
                frmPrincipal->MostrarAguarde(text);
        };
    mivo::frmConecta = new mivo::TfrmConecta;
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
    delete frmAguarde; // empties its global, as the main window does
    delete frmPrincipal; // with it the windows it holds
    delete mivo::frmConecta;
    mivo::frmConecta = nullptr;
    delete mivo::DM;
    mivo::DM = nullptr;
}

QAction *action(const char *name)
{
    return frmPrincipal->findChild<QAction *>(QString::fromLatin1(name));
}

TfrmPesquisa *lookupReady()
{
    TfrmPesquisa *dialog = modalDialog<TfrmPesquisa>();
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
        return dialog->Destino && dialog->Destino->locate(field, value);
    };
}

bool cancelLookup(TfrmPesquisa *)
{
    return false;
}

} // namespace mivo::test
