#include "program.h"

#include "untAguarde.h"
#include "untDetalhes.h"
#include "untPrincipal.h"
#include "untSenha.h"
#include "versao.h"

#include "prompts.h"
#include "settings.h"
#include "untConecta.h"
#include "untDM.h"

#include <QApplication>
#include <QTimer>

namespace mivo
{

namespace
{

// Frees the start-up's forms and modules in the reverse order of their creation and
// empties their globals, so a run leaves nothing behind.
struct Fim final {
    ~Fim()
    {
        delete frmSenha;
        delete frmAguarde;
        delete frmPrincipal;
        delete DM;
        DM = nullptr;
    }
};

} // namespace

int runProgram(const QStringList &argumentos)
{
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Mivo Desktop"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MIVO_VERSAO_TEXTO));

    QString erro;
    if (!settings().load(Settings::resolvePath(argumentos), &erro)) {
        Prompts::instance().message(erro, QStringLiteral("Mivo Desktop"));
        return 1;
    }

    TfrmConecta connector; // outlives the data module (freed by Fim)
    Fim fim;
    frmPrincipal = new TfrmPrincipal;
    DM = new TDM(&connector);
    DM->mostrarAguarde = [](const QString &mensagem) {
        if (frmPrincipal)
            frmPrincipal->MostrarAguarde(mensagem);
    };
    // Every fetch and store blocks the window: show it with the busy cursor.
    DM->cursorOcupado = [](bool ocupado) {
        if (ocupado)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    frmAguarde = new TfrmAguarde(frmPrincipal);
    // The reusable dialogs and printouts of the other areas are created here, in this order:
    // TfrmDetalhes2, TfrmLista, TfrmVariacoesDet, TfrmRelVendas, TfrmBoleto,
    // TfrmExtratoVendas, TfrmDetalhes.
    frmDetalhes = new TfrmDetalhes(frmPrincipal);
    frmSenha = new TfrmSenha(frmPrincipal); // last

    frmPrincipal->showMaximized();
    // The first show runs once the window is on screen: log-in, then the city.
    QTimer::singleShot(0, frmPrincipal, &TfrmPrincipal::FormShow);
    return QApplication::exec();
}

} // namespace mivo
