/*
 * Builds the bulk item entry dialog once and hands its typed text and two choices to callers;
 * Cadastrar accepts the dialog and Cancelar rejects it.
 */
#include "untLista.h"
#include "ui_untLista.h"

#include "windowregistry.h"

#include <QPointer>

TfrmLista::TfrmLista(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TfrmLista>())
{
    ui->setupUi(this);
    connect(ui->btCadastrar, &QAbstractButton::clicked, this, &QDialog::accept);
    connect(ui->btCancelar, &QAbstractButton::clicked, this, &QDialog::reject);
}

TfrmLista::~TfrmLista() = default;

TfrmLista *TfrmLista::instancia()
{
    // QPointer turns null when the dialog is destroyed, so the next call builds a new one.
    static QPointer<TfrmLista> lista;
    if (!lista)
        lista = new TfrmLista(mivo::windows().mainWindow());
    return lista;
}

QString TfrmLista::texto() const
{
    return ui->mmLista->toPlainText();
}

mivo::ListOptions TfrmLista::opcoes() const
{
    return { ui->rbNome->isChecked(), ui->cbMeio->isChecked() };
}
