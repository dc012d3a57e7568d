/*
 * Maintains the categories of the session's restaurant on top of TfrmCadastro. The constructor
 * fills a Config (list record set, list query, ID field, messages) and hands it to
 * iniciarCadastro. The overrides below supply the per-row steps: copy a row into the fields,
 * validate, build the insert or update, and patch the list after a store. m_restaurantId ties
 * these together: the list query refreshes it from the session, the insert writes it, and
 * seguirRestaurante reacts when the session's restaurant changes.
 */
#include "untCategorias.h"
#include "ui_untCategorias.h"

#include "helpers.h"
#include "prompts.h"
#include "recordset.h"
#include "recordsetmodel.h"
#include "session.h"
#include "untDM.h"

#include <QRegularExpressionValidator>
#include <QTimer>
#include <QToolButton>

using mivo::QuotedSQL;

TfrmCategorias::TfrmCategorias(QWidget *parent)
    : TfrmCadastro(parent)
    , ui(std::make_unique<Ui::TfrmCategorias>())
{
    ui->setupUi(this);

    // Digits only: any other typed key is dropped (1, a, 2 gives 12).
    ui->edtOrdem->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]*")), ui->edtOrdem));

    m_categorias = mivo::TDM::create(mivo::TDM::Set::Categories, this);
    m_model = new mivo::RecordSetModel(m_categorias, this);
    m_model->setColumns({ { QStringLiteral("name"), QStringLiteral("DESCRIÇÃO"), 420, {} },
        { QStringLiteral("order_index"), QStringLiteral("ORDEM"), 90, {} } });
    ui->DBGrid1->setModel(m_model);

    Config config;
    config.variante = Variante::Basica;
    config.lista = m_categorias;
    // The query reads the session's restaurant each time it runs, so m_restaurantId matches the
    // rows last requested.
    config.sqlLista = [this] {
        m_restaurantId = mivo::session().restaurantId();
        return QStringLiteral("select * from categories where restaurant_id = ")
            + QuotedSQL(m_restaurantId);
    };
    config.textoAguarde = QStringLiteral("Aguarde! Buscando categorias");
    config.atrasoCarga = 200;
    config.edtID = ui->edtID;
    config.msgIncluir = QStringLiteral("Nova categoria incluída com sucesso");
    config.msgAlterar = QStringLiteral("Categoria alerada com sucesso");
    iniciarCadastro(config);

    // Also set here, before any list load, so a restaurant change that arrives before the first
    // load compares against the current value.
    m_restaurantId = mivo::session().restaurantId();
    mostrarRestaurante();
    connect(&mivo::session(), &mivo::Session::restaurantChanged, this,
        &TfrmCategorias::seguirRestaurante);
}

TfrmCategorias::~TfrmCategorias() = default;

void TfrmCategorias::mostrarRestaurante()
{
    ui->restaurantPanel->setText(
        QStringLiteral("  : : Restaurante: ") + mivo::session().restaurantName());
}

void TfrmCategorias::seguirRestaurante()
{
    mostrarRestaurante();
    // With the same id only the caption is refreshed; the list is emptied and reloaded only when
    // the id really differs.
    if (mivo::session().restaurantId() == m_restaurantId)
        return;
    // What is being typed belongs to the restaurant the list showed: drop it rather than
    // store it under the new one.
    if (ModoEdicao() != EditMode::Browse)
        btCancelarClick();
    // Emptying the list at once keeps the previous restaurant's categories off the screen. The
    // reload starts through tmLoad only when the form is visible; while the form is hidden, the
    // list stays empty here.
    m_categorias->emptyDataSet();
    m_restaurantId = mivo::session().restaurantId();
    if (isVisible())
        tmLoad()->start();
}

void TfrmCategorias::copiarRegistro(mivo::RecordSet *registro)
{
    ui->edtID->setText(registro->asString(QStringLiteral("id")));
    ui->edtNome->setText(registro->asString(QStringLiteral("name")));
    ui->edtOrdem->setText(registro->asString(QStringLiteral("order_index")));
}

bool TfrmCategorias::validarGravacao()
{
    // A category without a name shows as an empty heading on the menu.
    if (!ui->edtNome->text().trimmed().isEmpty())
        return true;
    mivo::Prompts::instance().message(QStringLiteral("Informe a descrição"));
    ui->edtNome->setFocus(Qt::OtherFocusReason);
    return false;
}

QString TfrmCategorias::sqlIncluir()
{
    // order_index is quoted as text from edtOrdem, which its validator limits to digits. The
    // restaurant comes from m_restaurantId, the one the list shows, not from the session at store
    // time.
    return QStringLiteral("insert into categories (id, name, restaurant_id, order_index) values (")
        + QuotedSQL(ui->edtID->text()) + QStringLiteral(", ") + QuotedSQL(ui->edtNome->text())
        + QStringLiteral(", ") + QuotedSQL(m_restaurantId) + QStringLiteral(", ")
        + QuotedSQL(ui->edtOrdem->text()) + QStringLiteral(");");
}

QString TfrmCategorias::sqlAlterar()
{
    return QStringLiteral("update categories set name = ") + QuotedSQL(ui->edtNome->text())
        + QStringLiteral(",order_index = ") + QuotedSQL(ui->edtOrdem->text())
        + QStringLiteral(" where id = ") + QuotedSQL(ui->edtID->text());
}

// Patches the list without a refetch. An insert appends a row with the form's id and restaurant,
// and a change edits the row found by id. If that row is absent or cannot enter edit, nothing is
// patched, and a failed post is cancelled so the set is not left editing.
void TfrmCategorias::aposGravar(bool incluiu)
{
    if (incluiu) {
        m_categorias->append();
        m_categorias->setAsString(QStringLiteral("id"), ui->edtID->text());
        m_categorias->setAsString(QStringLiteral("restaurant_id"), m_restaurantId);
    } else if (!m_categorias->locate(QStringLiteral("id"), ui->edtID->text())
        || !m_categorias->edit()) {
        return;
    }
    m_categorias->setAsString(QStringLiteral("name"), ui->edtNome->text());
    m_categorias->setAsString(QStringLiteral("order_index"), ui->edtOrdem->text());
    if (!m_categorias->post())
        m_categorias->cancel();
}
