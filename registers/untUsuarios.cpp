/*
 * Edits the dashboard accounts kept in table owner through the TfrmCadastro base. The constructor
 * gives the base a Config with an unfiltered search over every owner row, then adds a lookup for
 * the restaurant field; the other methods override the base's hooks. copiarRegistro fills the
 * screen from a found row and keeps its password digest in m_senhaGravada. aposNovo presets the
 * boxes for a new account. validarGravacao checks the two password fields, and sqlIncluir and
 * sqlAlterar then write the digest that senhaconta::digestParaGravar derives from the typed
 * password and m_senhaGravada.
 */
#include "untUsuarios.h"
#include "ui_untUsuarios.h"

#include "senhaconta.h"

#include "helpers.h"
#include "recordset.h"
#include "untDM.h"

using mivo::QuotedSQL;

TfrmUsuarios::TfrmUsuarios(QWidget *parent)
    : TfrmCadastro(parent)
    , ui(std::make_unique<Ui::TfrmUsuarios>())
{
    ui->setupUi(this);

    // The search has no filter: it lists every owner row, ordered by name, into a PesOwners set.
    Config config;
    config.variante = Variante::Estendida;
    config.rotuloPesquisa = QStringLiteral(" Usuarios Mivo Dashboard");
    config.sqlPesquisa = [] { return QStringLiteral("select * from owner order by name "); };
    config.destinoPesquisa = mivo::TDM::create(mivo::TDM::Set::PesOwners, this);
    config.edtID = ui->edtID;
    config.campoFoco = ui->edtNome;
    config.msgIncluir = QStringLiteral("Novo usuário incluído com sucesso");
    config.msgAlterar = QStringLiteral("Alterado com sucesso");
    config.enterComoTab = true;
    iniciarCadastro(config);

    // Restaurants of every city.
    CampoPesquisa restaurante;
    restaurante.campo = ui->edtRestaurante;
    restaurante.botao = ui->btPesquisaRestaurante;
    restaurante.rotulo = QStringLiteral(" Restaurantes ");
    restaurante.sql = [] { return QStringLiteral("select * from restaurant"); };
    restaurante.destino = mivo::TDM::create(mivo::TDM::Set::PesOwner, this);
    // m_nomeRestaurante is separate from the lookup's destination; copiarRegistro uses it to look
    // up the single restaurant whose id the row holds.
    m_nomeRestaurante = mivo::TDM::create(mivo::TDM::Set::PesRestaurante, this);
    adicionarPesquisa(restaurante);
}

TfrmUsuarios::~TfrmUsuarios() = default;

void TfrmUsuarios::copiarRegistro(mivo::RecordSet *registro)
{
    ui->edtID->setText(registro->asString(QStringLiteral("id")));
    ui->edtNome->setText(registro->asString(QStringLiteral("name")));
    ui->edtEmail->setText(registro->asString(QStringLiteral("email")));
    // The phone goes through the field's mask, and both statements read it back with textoMascara.
    setTextoMascara(ui->edtFone, registro->asString(QStringLiteral("phone")));
    // Kept so that a change can write it back; the password fields themselves are never filled
    // from the row.
    m_senhaGravada = registro->asString(QStringLiteral("password"));
    // An unreadable flag reads as 0; from here on the flags are the boxes.
    ui->cbAtivo->setChecked(registro->asInteger(QStringLiteral("active")) > 0);
    // Any positive value checks the box, and a save writes a checked box as 1, so a stored 2 comes
    // back as 1.
    ui->cbProprietario->setChecked(registro->asInteger(QStringLiteral("type")) > 0);
    // mostrarEscolhido gets the stored id, a select that ends at "id = ", and m_nomeRestaurante as
    // the set for that lookup.
    mostrarEscolhido(ui->edtRestaurante, registro->asString(QStringLiteral("restaurant_id")),
        QStringLiteral("select * from restaurant where id = "), m_nomeRestaurante);
}

void TfrmUsuarios::aposNovo()
{
    // A new account starts active and not a proprietor.
    ui->cbAtivo->setChecked(true);
    ui->cbProprietario->setChecked(false);
}

bool TfrmUsuarios::validarGravacao()
{
    // The third argument is true only in EditMode::Insert, the case in which sqlIncluir expects a
    // password.
    return senhaconta::aceita(ui->edtSenha, ui->edtSenha2, ModoEdicao() == EditMode::Insert);
}

QString TfrmUsuarios::sqlIncluir()
{
    // validarGravacao has made sure a new account has a password.
    m_senhaGravada = senhaconta::digestParaGravar(ui->edtSenha->text(), m_senhaGravada);
    // sqlFormatado fills the %s slots in order with the QuotedSQL values; the two flags go in
    // unquoted, as 1 or 0.
    return sqlFormatado(
        QStringLiteral("insert into owner (id, name, email, phone, password, active, type, "
                       "restaurant_id) values (%s, %s, %s, %s, %s, %s, %s, %s );"),
        { QuotedSQL(ui->edtID->text()), QuotedSQL(ui->edtNome->text()),
            QuotedSQL(ui->edtEmail->text()), QuotedSQL(textoMascara(ui->edtFone)),
            QuotedSQL(m_senhaGravada), flag(ui->cbAtivo->isChecked()),
            flag(ui->cbProprietario->isChecked()), QuotedSQL(idEscolhido(ui->edtRestaurante)) });
}

QString TfrmUsuarios::sqlAlterar()
{
    // Without a new password the digest read by the search goes back unchanged.
    m_senhaGravada = senhaconta::digestParaGravar(ui->edtSenha->text(), m_senhaGravada);
    // The id comes last because it fills the where clause, and the id column itself is never
    // changed.
    return sqlFormatado(
        QStringLiteral("update owner set name = %s, email = %s, phone = %s, password = %s, "
                       "active = %s, type = %s, restaurant_id = %s where id = %s;"),
        { QuotedSQL(ui->edtNome->text()), QuotedSQL(ui->edtEmail->text()),
            QuotedSQL(textoMascara(ui->edtFone)), QuotedSQL(m_senhaGravada),
            flag(ui->cbAtivo->isChecked()), flag(ui->cbProprietario->isChecked()),
            QuotedSQL(idEscolhido(ui->edtRestaurante)), QuotedSQL(ui->edtID->text()) });
}
