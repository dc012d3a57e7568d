/*
 * Builds the about box from its designer form: a fixed-size dialog whose only button accepts it,
 * with the logo drawn from the resources and a version label that the caller sets and reads back.
 */
#include "untSobre.h"
#include "ui_untSobre.h"

#include <QIcon>

TfrmSobre::TfrmSobre(QWidget *parent)
    : QDialog(parent,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint)
    , ui(std::make_unique<Ui::TfrmSobre>())
{
    ui->setupUi(this);
    ui->Image1->setPixmap(QIcon(QStringLiteral(":/icones/logo.svg")).pixmap(QSize(200, 200)));
    connect(ui->BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    setFixedSize(sizeHint());
}

TfrmSobre::~TfrmSobre() = default;

void TfrmSobre::setVersao(const QString &versao)
{
    ui->lbVersao->setText(versao);
}

QString TfrmSobre::versao() const
{
    return ui->lbVersao->text();
}
