/*
 * The served cities, on the basic maintenance variant. A grid shows every city through a model
 * over the Cities recordset, with New and Change in the panel below. A store needs an eight-digit
 * CEP and runs a plain insert or update. Afterwards aposGravar patches the same recordset, so the
 * grid updates without fetching the list again.
 */
#include "untCidades.h"
#include "ui_untCidades.h"

#include "helpers.h"
#include "prompts.h"
#include "recordset.h"
#include "recordsetmodel.h"
#include "untDM.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

using mivo::QuotedSQL;

TfrmCidades::TfrmCidades(QWidget *parent)
    : TfrmCadastro(parent)
    , ui(std::make_unique<Ui::TfrmCidades>())
{
    ui->setupUi(this);

    mivo::RecordSet *cidades = mivo::TDM::create(mivo::TDM::Set::Cities, this);
    m_model = new mivo::RecordSetModel(cidades, this);
    // Each column gives field, header, width and display mask; the CEP mask shows the whole number
    // as eight digits.
    m_model->setColumns({ { QStringLiteral("id"), QStringLiteral("ID"), 337, {} },
        { QStringLiteral("name"), QStringLiteral("NOME"), 334, {} },
        // The server keeps the CEP as a whole number: São Paulo's 01001000 comes as 1001000.
        { QStringLiteral("cep"), QStringLiteral("CEP"), 97, QStringLiteral("00000000") } });
    ui->DBGrid1->setModel(m_model);
    // A CEP is eight digits.
    ui->edtCEP->setMaxLength(8);
    // Only digits can be typed, and at most eight of them.
    ui->edtCEP->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,8}")), ui->edtCEP));

    Config config;
    config.variante = Variante::Basica;
    config.lista = cidades;
    config.sqlLista = [] { return QStringLiteral("select * from cities order by name"); };
    config.textoAguarde = QStringLiteral("Aguarde! Buscando cidades");
    config.atrasoCarga = 200;
    config.edtID = ui->edtID;
    config.msgIncluir = QStringLiteral("Nova cidade incluída com sucesso");
    config.msgAlterar = QStringLiteral("Cidade alerada com sucesso");
    iniciarCadastro(config);
}

TfrmCidades::~TfrmCidades() = default;

void TfrmCidades::copiarRegistro(mivo::RecordSet *registro)
{
    ui->edtID->setText(registro->asString(QStringLiteral("id")));
    ui->edtNome->setText(registro->asString(QStringLiteral("name")));
    // paddedCep turns the stored whole number back into the eight digits that validarGravacao
    // demands.
    ui->edtCEP->setText(mivo::paddedCep(registro->asString(QStringLiteral("cep"))));
}

bool TfrmCidades::validarGravacao()
{
    // Digits only, because of the validator; the length must be exactly 8.
    if (ui->edtCEP->text().size() == 8)
        return true;
    mivo::Prompts::instance().message(QStringLiteral("CEP inválido: informe os oito dígitos."));
    ui->edtCEP->setFocus(Qt::OtherFocusReason);
    return false;
}

QString TfrmCidades::sqlIncluir()
{
    return QStringLiteral("insert into cities (id, name, cep) values (")
        + QuotedSQL(ui->edtID->text()) + QStringLiteral(", ") + QuotedSQL(ui->edtNome->text())
        + QStringLiteral(", ") + QuotedSQL(ui->edtCEP->text()) + QStringLiteral(");");
}

QString TfrmCidades::sqlAlterar()
{
    return QStringLiteral("update cities set name = ") + QuotedSQL(ui->edtNome->text())
        + QStringLiteral(", CEP = ") + QuotedSQL(ui->edtCEP->text())
        + QStringLiteral(" where id = ") + QuotedSQL(ui->edtID->text());
}

void TfrmCidades::aposGravar(bool incluiu)
{
    mivo::RecordSet *cidades = config().lista;
    if (!cidades)
        return;
    // An insert appends a row with the new id; a change finds the row by id and edits it. If the
    // row is not found or cannot be edited, the list is left as it is.
    if (incluiu) {
        cidades->append();
        cidades->setAsString(QStringLiteral("id"), ui->edtID->text());
    } else {
        if (!cidades->locate(QStringLiteral("id"), ui->edtID->text()) || !cidades->edit())
            return;
    }
    gravarNaLista();
}

void TfrmCidades::gravarNaLista()
{
    mivo::RecordSet *cidades = config().lista;
    cidades->setAsString(QStringLiteral("name"), ui->edtNome->text());
    // The list's cep is a whole number (its grid column shows the eight digits).
    if (!cidades->setAsString(QStringLiteral("cep"), ui->edtCEP->text().trimmed()))
        cidades->clear(QStringLiteral("cep"));
    if (!cidades->post())
        cidades->cancel();
}
