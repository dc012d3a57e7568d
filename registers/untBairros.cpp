/*
 * The neighbourhood register, on the extended maintenance base. The search lists only the session
 * city's neighbourhoods, and a second lookup picks the city of a new one. copiarRegistro fills the
 * panel from a found record, and the SQL builders turn the panel into an insert or a name-only
 * update.
 */
#include "untBairros.h"
#include "ui_untBairros.h"

#include "helpers.h"
#include "recordset.h"
#include "session.h"
#include "untDM.h"

using mivo::QuotedSQL;

TfrmBairros::TfrmBairros(QWidget *parent)
    : TfrmCadastro(parent)
    , ui(std::make_unique<Ui::TfrmBairros>())
{
    ui->setupUi(this);

    Config config;
    config.variante = Variante::Estendida;
    config.rotuloPesquisa = QStringLiteral(" Bairros");
    // The city is read from the session each time a search runs, not once when the window is
    // built.
    config.sqlPesquisa = [] {
        const QString cidade = mivo::session().cityId();
        return QStringLiteral("select * from neighborhoods where city_id = ") + QuotedSQL(cidade)
            + QStringLiteral(" order by name");
    };
    config.destinoPesquisa = mivo::TDM::create(mivo::TDM::Set::PesBairros, this);
    config.edtID = ui->edtID;
    config.campoFoco = ui->edtNome;
    config.msgIncluir = QStringLiteral("Novo bairro incluído com sucesso");
    config.msgAlterar = QStringLiteral("Alterado com sucesso");
    config.enterComoTab = true;
    iniciarCadastro(config);

    // A new neighbourhood may belong to any served city, not only the current one.
    CampoPesquisa cidade;
    cidade.campo = ui->edtCidade;
    cidade.botao = ui->btPesquisaCidade;
    cidade.rotulo = QStringLiteral(" Cidades ");
    cidade.sql = [] { return QStringLiteral("select * from cities where enabled = 1"); };
    m_cidades = mivo::TDM::create(mivo::TDM::Set::Cities, this);
    cidade.destino = m_cidades;
    adicionarPesquisa(cidade);
}

TfrmBairros::~TfrmBairros() = default;

void TfrmBairros::copiarRegistro(mivo::RecordSet *registro)
{
    ui->edtID->setText(registro->asString(QStringLiteral("id")));
    ui->edtNome->setText(registro->asString(QStringLiteral("name")));
    // The stored city_id is shown through a name lookup into m_cidades, the same recordset the
    // city search fills.
    mostrarEscolhido(ui->edtCidade, registro->asString(QStringLiteral("city_id")),
        QStringLiteral("select * from cities where id = "), m_cidades);
}

void TfrmBairros::btAlterarClick()
{
    TfrmCadastro::btAlterarClick();
    // A neighbourhood's city cannot be changed.
    ui->btPesquisaCidade->setEnabled(false);
}

QString TfrmBairros::sqlIncluir()
{
    // Each %s is filled in order by a value that is already quoted.
    return sqlFormatado(
        QStringLiteral("insert into neighborhoods (id, name, city_id) values (%s, %s, %s );"),
        { QuotedSQL(ui->edtID->text()), QuotedSQL(ui->edtNome->text()),
            QuotedSQL(idEscolhido(ui->edtCidade)) });
}

QString TfrmBairros::sqlAlterar()
{
    // Only the name is updated; city_id is left out, which matches the disabled city lookup in
    // edit mode.
    return sqlFormatado(QStringLiteral("update neighborhoods set name = %s where id = %s;"),
        { QuotedSQL(ui->edtNome->text()), QuotedSQL(ui->edtID->text()) });
}
