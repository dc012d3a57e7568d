/*
 * Edits the amounts of one delivery-fee row in a dialog. mostrarLinha fills the fields and puts
 * the cursor on the fee. Gravar builds the update text with FeePanel::sqlAlterarTaxas and stores
 * it through the data module. On success it sets the stored flag, locks the fields and closes the
 * dialog. Cancelar only locks the fields, and the dialog closes only once Fechar is enabled.
 */
#include "untTaxaEntrega.h"
#include "ui_untTaxaEntrega.h"

#include "restaurantfees.h"

#include "keypreview.h"
#include "numberedit.h"

#include "untDM.h"

#include <QKeyEvent>
#include <QToolButton>

TfrmTaxaEntrega::TfrmTaxaEntrega(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TfrmTaxaEntrega>())
{
    ui->setupUi(this);
    connect(ui->btGravar, &QAbstractButton::clicked, this, &TfrmTaxaEntrega::btGravarClick);
    connect(ui->btCancelar, &QAbstractButton::clicked, this, &TfrmTaxaEntrega::btCancelarClick);
    connect(ui->btFechar, &QAbstractButton::clicked, this, &TfrmTaxaEntrega::btFecharClick);
    // FormKeyDown returns true only for F12 and Esc pressed without Alt, Ctrl or Meta, so only
    // those two keys are reported as handled.
    m_teclas = new mivo::KeyPreview(this, [this](QKeyEvent *e) { return FormKeyDown(e); });
}

TfrmTaxaEntrega::~TfrmTaxaEntrega() = default;

void TfrmTaxaEntrega::mostrarLinha(
    const QString &id, const QString &nome, double taxa, double aPartirDe, double taxaCondicionada)
{
    ui->edtID->setText(id);
    ui->edtNome->setText(nome);
    ui->edtTaxa->setValor(taxa);
    ui->edtAPartirDe->setValor(aPartirDe);
    ui->edtTaxaCondicionada->setValor(taxaCondicionada);
    // Selecting the fee makes the first keystroke replace the old amount.
    ui->edtTaxa->setFocus(Qt::OtherFocusReason);
    ui->edtTaxa->selectAll();
}

void TfrmTaxaEntrega::btGravarClick()
{
    // After Cancelar or a store, Gravar is disabled, so F12 does nothing. With no data module,
    // nothing is stored.
    if (!ui->btGravar->isEnabled() || !mivo::DM)
        return;
    const QString sql = FeePanel::sqlAlterarTaxas(ui->edtTaxa->valor(), ui->edtAPartirDe->valor(),
        ui->edtTaxaCondicionada->valor(), ui->edtID->text());
    // A failed store keeps the dialog open with what was typed, so it can be stored again.
    if (!mivo::DM->GravarDados(QStringLiteral("Taxa de entrega gravada com sucesso"), sql))
        return;
    // This is the only place m_gravou becomes true, so gravou() reports a successful store and
    // nothing else.
    m_gravou = true;
    encerrarEdicao();
    accept();
}

void TfrmTaxaEntrega::btCancelarClick()
{
    if (ui->btCancelar->isEnabled())
        encerrarEdicao();
}

void TfrmTaxaEntrega::btFecharClick()
{
    if (ui->btFechar->isEnabled())
        QDialog::reject();
}

void TfrmTaxaEntrega::reject()
{
    // Checks the same condition as btFecharClick, so Esc and the close box are ignored while the
    // row is being edited.
    if (ui->btFechar->isEnabled())
        QDialog::reject();
}

void TfrmTaxaEntrega::encerrarEdicao()
{
    // From here on the only exit is Fechar, and the shown amounts can no longer be changed.
    ui->btGravar->setEnabled(false);
    ui->btCancelar->setEnabled(false);
    ui->btFechar->setEnabled(true);
    for (NumberEdit *campo : { ui->edtTaxa, ui->edtAPartirDe, ui->edtTaxaCondicionada })
        campo->setReadOnly(true);
}

bool TfrmTaxaEntrega::FormKeyDown(QKeyEvent *event)
{
    // Combinations with Alt, Ctrl or Meta are passed on untouched.
    if (event->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier))
        return false;
    switch (event->key()) {
    case Qt::Key_F12:
        btGravarClick();
        return true;
    case Qt::Key_Escape:
        // The first Esc cancels and disables Cancelar, so a second Esc reaches Fechar and closes
        // the dialog.
        if (ui->btCancelar->isEnabled())
            btCancelarClick();
        else
            btFecharClick();
        return true;
    default:
        return false;
    }
}
