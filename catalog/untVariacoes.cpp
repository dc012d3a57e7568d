/*
 * Edits one variation group of a product as a VariationDialog, which is set up with the ID field,
 * the field to focus and the store messages. The overrides each do one job: reset the fields for a
 * New, copy a record into the fields, and build the insert and update texts. After a store they
 * also write the same values into the grupos row and post it. The greater value lives in the
 * base's flag and is set together with the cbMaior box in aposNovo and copiarRegistro, so the two
 * stay in step.
 */
#include "untVariacoes.h"
#include "ui_untVariacoes.h"

#include "helpers.h"
#include "recordset.h"

#include <QRegularExpressionValidator>

using mivo::QuotedSQL;

TfrmVariacoes::TfrmVariacoes(QWidget *parent, mivo::RecordSet *grupos, const QString &pedido,
    const QString &idProduto, const QString &nomeProduto)
    : VariationDialog(parent, pedido, idProduto)
    , ui(std::make_unique<Ui::TfrmVariacoes>())
    , m_grupos(grupos)
{
    ui->setupUi(this);
    // The product's name is appended to the caption set in the designer.
    ui->Panel1->setText(ui->Panel1->text() + nomeProduto);
    // Digits only: any other key is dropped.
    const QRegularExpression digitos(QStringLiteral("[0-9]*"));
    for (QLineEdit *campo : { ui->edtOrdem, ui->edtMin, ui->edtMax })
        campo->setValidator(new QRegularExpressionValidator(digitos, campo));

    Config config;
    config.variante = Variante::Basica;
    config.edtID = ui->edtID;
    config.campoFoco = ui->edtNome;
    config.msgIncluir = QStringLiteral("Nova variação incluída com sucesso");
    config.msgAlterar = QStringLiteral("Variação alerada com sucesso");
    iniciarCadastro(config);
    ligarFlag(ui->cbMaior);
}

TfrmVariacoes::~TfrmVariacoes() = default;

void TfrmVariacoes::aposNovo()
{
    // A New starts with the flag at 0 and the box cleared, with a minimum of 1 and a maximum of 2.
    setFlag(0);
    ui->cbMaior->setChecked(false);
    ui->edtNome->clear();
    ui->edtOrdem->clear();
    ui->edtMin->setText(QStringLiteral("1"));
    ui->edtMax->setText(QStringLiteral("2"));
    ui->edtNome->setFocus(Qt::OtherFocusReason);
}

void TfrmVariacoes::btAlterarClick()
{
    // The name field gets the focus only when alterar accepts the change.
    if (alterar(m_grupos))
        ui->edtNome->setFocus(Qt::OtherFocusReason);
}

void TfrmVariacoes::copiarRegistro(mivo::RecordSet *registro)
{
    ui->edtID->setText(registro->asString(QStringLiteral("id")));
    ui->edtNome->setText(registro->asString(QStringLiteral("name")));
    ui->edtOrdem->setText(registro->asString(QStringLiteral("order_index")));
    ui->edtMin->setText(registro->asString(QStringLiteral("min")));
    ui->edtMax->setText(registro->asString(QStringLiteral("max")));
    setFlag(registro->asInteger(QStringLiteral("greater")));
    // Any stored greater above 0 checks the box: 1 checks it, and 0 leaves it clear.
    ui->cbMaior->setChecked(flag() > 0);
}

QString TfrmVariacoes::sqlIncluir()
{
    const QString sep = QStringLiteral(", ");
    // greater is written as a bare number from flag(), while every other value goes through
    // QuotedSQL. The group is tied to its product by idPai().
    return QStringLiteral("insert into variation (id, product_id, name, order_index, min, max, "
                          "greater) values (")
        + QuotedSQL(ui->edtID->text()) + sep + QuotedSQL(idPai()) + sep
        + QuotedSQL(ui->edtNome->text()) + sep + QuotedSQL(ui->edtOrdem->text()) + sep
        + QuotedSQL(ui->edtMin->text()) + sep + QuotedSQL(ui->edtMax->text()) + sep
        + QString::number(flag()) + QStringLiteral(");");
}

QString TfrmVariacoes::sqlAlterar()
{
    // The row is found by the ID field, and its id and product_id are left as they are.
    return QStringLiteral("update variation set name = ") + QuotedSQL(ui->edtNome->text())
        + QStringLiteral(", order_index = ") + QuotedSQL(ui->edtOrdem->text())
        + QStringLiteral(", min = ") + QuotedSQL(ui->edtMin->text()) + QStringLiteral(", max = ")
        + QuotedSQL(ui->edtMax->text()) + QStringLiteral(",greater = ") + QString::number(flag())
        + QStringLiteral(" where id = ") + QuotedSQL(ui->edtID->text());
}

void TfrmVariacoes::aposGravar(bool incluiu)
{
    // The group list is written only when linhaParaGravar returns true; otherwise the list is left
    // unchanged.
    if (!linhaParaGravar(m_grupos, incluiu, ui->edtID->text(), QStringLiteral("product_id")))
        return;
    m_grupos->setAsString(QStringLiteral("name"), ui->edtNome->text());
    m_grupos->setAsString(QStringLiteral("order_index"), ui->edtOrdem->text());
    m_grupos->setAsString(QStringLiteral("min"), ui->edtMin->text());
    m_grupos->setAsString(QStringLiteral("max"), ui->edtMax->text());
    m_grupos->setAsInteger(QStringLiteral("greater"), flag());
    // post commits the edited values into the record set.
    m_grupos->post();
}
