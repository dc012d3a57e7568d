/*
 * Provides the part the group and item dialogs share. executar shows a dialog and waits in a local
 * event loop that ends only when the dialog is destroyed. 300 ms after showing, iniciarPedido
 * presses the button for the request. The flag lives in m_flag, flipped by the box that ligarFlag
 * connects.
 */
#include "variationdialog.h"

#include "recordset.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

VariationDialog::VariationDialog(QWidget *parent, const QString &pedido, const QString &idPai)
    : TfrmCadastro(parent)
    , m_pedido(pedido)
    , m_idPai(idPai)
{
    setWindowFlag(Qt::Dialog);
    setWindowModality(Qt::ApplicationModal);
}

void VariationDialog::executar(VariationDialog *dialog)
{
    // The timer below uses the dialog as its context, so it never fires for a dialog that is
    // already gone.
    QPointer<VariationDialog> aberto(dialog);
    QEventLoop laco;
    connect(dialog, &QObject::destroyed, &laco, &QEventLoop::quit);
    // Not an MDI child: shown on its own, the register base frees it on close.
    dialog->show();
    QTimer::singleShot(300, dialog, &VariationDialog::iniciarPedido);
    if (aberto)
        laco.exec();
}

void VariationDialog::iniciarPedido()
{
    if (m_pedido == QLatin1String("NOVO")) {
        // The button is clicked only while enabled. Any other request text only moves the focus.
        if (QToolButton *b = botao("btNovo"); b && b->isEnabled())
            b->click();
    } else if (m_pedido == QLatin1String("ALTERAR")) {
        if (QToolButton *b = botao("btAlterar"); b && b->isEnabled())
            b->click();
    }
    if (auto *nome = findChild<QWidget *>(QStringLiteral("edtNome")))
        nome->setFocus(Qt::OtherFocusReason);
}

void VariationDialog::AlternarEdicao()
{
    TfrmCadastro::AlternarEdicao();
    if (m_caixa)
        m_caixa->setEnabled(true);
}

void VariationDialog::ligarFlag(QCheckBox *caixa)
{
    m_caixa = caixa;
    caixa->setEnabled(true);
    // The flip works by value, not by the box's state: 0 or a negative value becomes 1, and 1
    // becomes 0.
    connect(caixa, &QCheckBox::clicked, this, [this] { m_flag = m_flag <= 0 ? 1 : 0; });
}

bool VariationDialog::alterar(mivo::RecordSet *registros)
{
    QToolButton *b = botao("btAlterar");
    if (!b || !b->isEnabled() || !registros || registros->recordCount() == 0)
        return false;
    AlternarBotoes();
    AlternarEdicao();
    copiarRegistro(registros);
    setModoEdicao(EditMode::Change);
    return true;
}

bool VariationDialog::linhaParaGravar(
    mivo::RecordSet *registros, bool incluiu, const QString &id, const QString &campoPai) const
{
    if (!incluiu)
        return registros->locate(QStringLiteral("id"), id) && registros->edit();
    registros->append();
    registros->setAsString(QStringLiteral("id"), id);
    registros->setAsString(campoPai, m_idPai);
    return true;
}
