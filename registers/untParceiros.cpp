/*
 * The MIVO partners, on the extended maintenance base. The search lists every partner with its
 * stored digest, and a city lookup over any city fills the edit named edtRestaurante.
 * copiarRegistro keeps the digest in m_senhaGravada; validarGravacao checks the password fields.
 * The SQL builders then store either a new digest or the kept one.
 */
#include "untParceiros.h"
#include "ui_untParceiros.h"

#include "senhaconta.h"

#include "helpers.h"
#include "recordset.h"
#include "untDM.h"

using mivo::QuotedSQL;

TfrmParceiros::TfrmParceiros(QWidget *parent)
    : TfrmCadastro(parent)
    , ui(std::make_unique<Ui::TfrmParceiros>())
{
    ui->setupUi(this);

    Config config;
    config.variante = Variante::Estendida;
    config.rotuloPesquisa = QStringLiteral(" Parceiro MIVO");
    // Every partner, whatever the current city.
    config.sqlPesquisa = [] {
        // The password column is fetched so that a change without a new password can write the
        // same digest back.
        return QStringLiteral(
            "select name, email, password, phone, city_id, id from partners order by name ");
    };
    config.destinoPesquisa = mivo::TDM::create(mivo::TDM::Set::Pespartners, this);
    config.edtID = ui->edtID;
    config.campoFoco = ui->edtNome;
    config.msgIncluir = QStringLiteral("Novo parceiro incluído com sucesso");
    config.msgAlterar = QStringLiteral("Alterado com sucesso");
    config.enterComoTab = true;
    iniciarCadastro(config);

    // Any city, served or not: a partner may prepare a city before it opens.
    CampoPesquisa cidade;
    // The city is picked into ui->edtRestaurante and read back from it with idEscolhido.
    cidade.campo = ui->edtRestaurante;
    cidade.botao = ui->btPesquisaCidade;
    cidade.rotulo = QStringLiteral(" Cidades ");
    cidade.sql = [] { return QStringLiteral("select * from cities"); };
    m_cidades = mivo::TDM::create(mivo::TDM::Set::Cities, this);
    cidade.destino = m_cidades;
    adicionarPesquisa(cidade);
}

TfrmParceiros::~TfrmParceiros() = default;

void TfrmParceiros::copiarRegistro(mivo::RecordSet *registro)
{
    ui->edtID->setText(registro->asString(QStringLiteral("id")));
    ui->edtNome->setText(registro->asString(QStringLiteral("name")));
    ui->edtEmail->setText(registro->asString(QStringLiteral("email")));
    setTextoMascara(ui->edtFone, registro->asString(QStringLiteral("phone")));
    // Kept to be written back when the password fields stay blank.
    m_senhaGravada = registro->asString(QStringLiteral("password"));
    mostrarEscolhido(ui->edtRestaurante, registro->asString(QStringLiteral("city_id")),
        QStringLiteral("select * from cities where id = "), m_cidades);
}

bool TfrmParceiros::validarGravacao()
{
    // Only an insert demands a non-blank password; a change may leave both fields blank.
    return senhaconta::aceita(ui->edtSenha, ui->edtSenha2, ModoEdicao() == EditMode::Insert);
}

QString TfrmParceiros::sqlIncluir()
{
    // validarGravacao has made sure a new account has a password.
    m_senhaGravada = senhaconta::digestParaGravar(ui->edtSenha->text(), m_senhaGravada);
    return sqlFormatado(
        QStringLiteral("insert into partners (id, name, email, phone, password, city_id) "
                       "values (%s, %s, %s, %s, %s, %s );"),
        { QuotedSQL(ui->edtID->text()), QuotedSQL(ui->edtNome->text()),
            QuotedSQL(ui->edtEmail->text()), QuotedSQL(textoMascara(ui->edtFone)),
            QuotedSQL(m_senhaGravada), QuotedSQL(idEscolhido(ui->edtRestaurante)) });
}

QString TfrmParceiros::sqlAlterar()
{
    // Without a new password the digest read by the search goes back unchanged.
    m_senhaGravada = senhaconta::digestParaGravar(ui->edtSenha->text(), m_senhaGravada);
    return sqlFormatado(
        QStringLiteral("update partners set name = %s, email = %s, phone = %s, password = %s, "
                       "city_id = %s where id = %s;"),
        { QuotedSQL(ui->edtNome->text()), QuotedSQL(ui->edtEmail->text()),
            QuotedSQL(textoMascara(ui->edtFone)), QuotedSQL(m_senhaGravada),
            QuotedSQL(idEscolhido(ui->edtRestaurante)), QuotedSQL(ui->edtID->text()) });
}
