/*
 * Keeps a restaurant's per-neighbourhood delivery fees. It lists them in a grid, adds one or all
 * missing neighbourhoods of the restaurant's city, deletes one or all rows, and edits a row's fees
 * through a dialog. setRestaurante picks the restaurant and city, and setPainelAtivo gates every
 * button. m_linhas holds the rows shown through the model. m_bairros holds neighbourhoods, both
 * for bulk generation and as the search dialog's destination. Each change is one statement
 * followed by listar, which refetches and keeps the cursor on the same row.
 */
#include "restaurantfees.h"

#include "untTaxaEntrega.h"

#include "cadastrobase.h"
#include "datagrid.h"
#include "untPesquisa.h"

#include "helpers.h"
#include "prompts.h"
#include "recordset.h"
#include "recordsetmodel.h"
#include "untDM.h"

#include <QProgressDialog>
#include <QToolButton>

using mivo::QuotedSQL;

namespace
{

// Display format of the three money columns in the grid.
const QString Dinheiro = QStringLiteral("R$ #,##0.00");

// True only when the operator answers Yes.
bool perguntar(const QString &texto)
{
    return mivo::Prompts::instance().question(texto, QStringLiteral("Atenção"))
        == mivo::Prompts::Answer::Yes;
}

} // namespace

FeePanel::FeePanel(const Widgets &widgets, QWidget *janela)
    : QObject(janela)
    , m_w(widgets)
    , m_janela(janela)
    , m_linhas(mivo::TDM::create(mivo::TDM::Set::BairrosX, this))
    , m_bairros(mivo::TDM::create(mivo::TDM::Set::PesBairros, this))
    , m_modelo(new mivo::RecordSetModel(m_linhas, this))
{
    // Each entry gives the field, caption, width and format; the two fee columns share the caption
    // "Entrega".
    m_modelo->setColumns({ { QStringLiteral("name"), QStringLiteral("BAIRRO"), 170, {} },
        { QStringLiteral("delivery_fee"), QStringLiteral("Entrega"), 80, Dinheiro },
        { QStringLiteral("delivery_fee2_from"), QStringLiteral("Apartir de"), 80, Dinheiro },
        { QStringLiteral("delivery_fee2"), QStringLiteral("Entrega"), 80, Dinheiro } });
    m_w.grade->setModel(m_modelo);

    connect(m_w.btExcluirTodos, &QAbstractButton::clicked, this, &FeePanel::btExcluirTodosClick);
    connect(m_w.btExcluir, &QAbstractButton::clicked, this, &FeePanel::btExcluirClick);
    connect(m_w.btAdicionar, &QAbstractButton::clicked, this, &FeePanel::btAdicionarClick);
    connect(
        m_w.btAdicionarTodos, &QAbstractButton::clicked, this, &FeePanel::btAdicionarTodosClick);
    connect(m_w.btAlterar, &QAbstractButton::clicked, this, &FeePanel::btAlterarClick);
    // A double-click edits only when the edit button is enabled, so it obeys the same gate as a
    // click.
    connect(m_w.grade, &DataGrid::linhaDuploClique, this, [this] {
        if (m_w.btAlterar->isEnabled())
            btAlterarClick();
    });
    // Sets the first enabled state from the current restaurant and panel flag.
    atualizarBotoes();
}

FeePanel::~FeePanel() = default;

// ---- statements

QString FeePanel::sqlListar(const QString &idRestaurante)
{
    // The join on neighborhoods supplies the name shown in the first grid column.
    return QStringLiteral(
               "select x.id, x.neighborhood_id, x.restaurant_id, b.name, x.delivery_fee, "
               "x.delivery_fee2_from, x.delivery_fee2 from restaurant_neighborhoods x inner join "
               "neighborhoods b on x.neighborhood_id = b.id where restaurant_id = ")
        + QuotedSQL(idRestaurante);
}

QString FeePanel::sqlBairrosDaCidade(const QString &idCidade)
{
    return QStringLiteral("select id, name from neighborhoods where city_id = ")
        + QuotedSQL(idCidade) + QStringLiteral(" order by name");
}

QString FeePanel::sqlBairrosSemTaxa(const QString &idCidade, const QString &idRestaurante)
{
    // Only neighbourhoods of the city without a row for this restaurant, so the search offers
    // nothing already priced.
    return QStringLiteral("select id, name from neighborhoods where city_id = ")
        + QuotedSQL(idCidade)
        + QStringLiteral(" and id not in (select neighborhood_id from restaurant_neighborhoods "
                         "where restaurant_id = ")
        + QuotedSQL(idRestaurante) + QStringLiteral(") order by name");
}

QString FeePanel::sqlIncluir(
    const QString &idLinha, const QString &idRestaurante, const QString &idBairro)
{
    // New rows start with all three fees at 0; the %s slots are filled in order.
    return TfrmCadastro::sqlFormatado(
        QStringLiteral("insert into restaurant_neighborhoods (id, restaurant_id, neighborhood_id, "
                       "delivery_fee, delivery_fee2_from, delivery_fee2) values(%s, %s, %s, %s, "
                       "%s, %s );"),
        { QuotedSQL(idLinha), QuotedSQL(idRestaurante), QuotedSQL(idBairro), QStringLiteral("0"),
            QStringLiteral("0"), QStringLiteral("0") });
}

QString FeePanel::sqlExcluir(const QString &idLinha)
{
    return QStringLiteral("delete from restaurant_neighborhoods where id = ") + QuotedSQL(idLinha);
}

QString FeePanel::sqlExcluirTodos(const QString &idRestaurante)
{
    return QStringLiteral("delete from restaurant_neighborhoods where restaurant_id = ")
        + QuotedSQL(idRestaurante);
}

QString FeePanel::sqlAlterarTaxas(
    double taxa, double aPartirDe, double taxaCondicionada, const QString &idLinha)
{
    return TfrmCadastro::sqlFormatado(
        QStringLiteral("update restaurant_neighborhoods  set delivery_fee = %s, "
                       "delivery_fee2_from = %s, delivery_fee2 = %s where id = %s;"),
        { mivo::formatarValor(taxa), mivo::formatarValor(aPartirDe),
            mivo::formatarValor(taxaCondicionada), QuotedSQL(idLinha) });
}

// ---- what the register does with it

void FeePanel::setRestaurante(const QString &id, const QString &idCidade)
{
    m_restaurante = id;
    m_cidade = idCidade;
    // An empty id or a failed fetch clears the grid, so no rows of a previous restaurant stay
    // visible.
    if (id.isEmpty() || !listar())
        m_linhas->emptyDataSet();
    atualizarBotoes();
}

void FeePanel::setPainelAtivo(bool ativo)
{
    m_painelAtivo = ativo;
    atualizarBotoes();
}

bool FeePanel::listar()
{
    if (m_restaurante.isEmpty() || !mivo::DM)
        return false;
    // Remembers the current row's id so that the cursor returns to it after the refetch, when the
    // row still exists.
    const QString atual
        = m_linhas->recordCount() > 0 ? m_linhas->asString(QStringLiteral("id")) : QString();
    const bool ok = mivo::DM->BuscarDados(QString(), m_linhas, sqlListar(m_restaurante));
    if (ok && !atual.isEmpty())
        m_linhas->locate(QStringLiteral("id"), atual);
    atualizarBotoes();
    return ok;
}

int FeePanel::gerarFaltantes()
{
    // Returns -1 on any failure, 0 when nothing is missing, otherwise the number of rows inserted.
    if (m_restaurante.isEmpty() || m_cidade.isEmpty() || !mivo::DM)
        return -1;
    // Without the city's neighbourhoods or the rows already there, nothing is generated:
    // the record sets would still hold what an earlier fetch left.
    if (!mivo::DM->BuscarDados(QString(), m_bairros, sqlBairrosDaCidade(m_cidade)))
        return -1;
    // Refreshes m_linhas so that temBairro checks against the rows as they are now.
    if (!listar())
        return -1;
    QList<QPair<QString, QString>> faltantes; // id, name
    m_bairros->first();
    for (int r = 0; r < m_bairros->recordCount(); ++r) {
        const QString id = m_bairros->textAt(r, m_bairros->fieldIndex(QStringLiteral("id")));
        // For example, if the city has neighbourhoods A, B and C and the restaurant already has B,
        // then A and C are inserted and total is 2.
        if (!id.isEmpty() && !temBairro(id))
            faltantes.append(
                { id, m_bairros->textAt(r, m_bairros->fieldIndex(QStringLiteral("name"))) });
    }
    if (faltantes.isEmpty())
        return 0;

    const int total = int(faltantes.size());
    QProgressDialog progresso(m_janela);
    progresso.setObjectName(QStringLiteral("progressoBairros"));
    progresso.setWindowTitle(QStringLiteral("Mivo - Bairros"));
    progresso.setCancelButtonText(QStringLiteral("Cancelar"));
    progresso.setRange(0, total);
    progresso.setMinimumDuration(0);
    progresso.setAutoClose(false);
    progresso.setAutoReset(false);
    progresso.setWindowModality(Qt::ApplicationModal);
    progresso.show();
    int feitos = 0;
    // The label counts from 1 while the bar shows rows done; on a cancel, the loop stops and the
    // rows inserted so far stay.
    for (const auto &[idBairro, nome] : std::as_const(faltantes)) {
        progresso.setLabelText(QStringLiteral("Aguarde! Cadastrando Bairros... %1 de %2\n%3")
                                   .arg(feitos + 1)
                                   .arg(total)
                                   .arg(nome));
        progresso.setValue(feitos);
        if (progresso.wasCanceled())
            break;
        // Each inserted row gets a fresh id from NovoID.
        if (!mivo::DM->GravarDados(
                QString(), sqlIncluir(mivo::NovoID(), m_restaurante, idBairro))) {
            // On a failed insert, the rows already inserted remain; the refetch shows them before
            // -1 is returned.
            progresso.close();
            mivo::Prompts::instance().message(QStringLiteral("Erro ao cadastrar bairros"));
            listar();
            return -1;
        }
        ++feitos;
    }
    // Fills the bar before closing, since auto-close is off.
    progresso.setValue(total);
    progresso.close();
    listar();
    return feitos;
}

// ---- the buttons

void FeePanel::btExcluirTodosClick()
{
    if (!m_painelAtivo || !mivo::DM)
        return;
    if (m_linhas->recordCount() == 0) {
        mivo::Prompts::instance().message(
            QStringLiteral("Não há bairros para excluir desse restaurante."));
        return;
    }
    // The refetch below runs whether or not the operator confirmed.
    if (perguntar(QStringLiteral("Excluir TODOS os bairros")))
        mivo::DM->GravarDados(
            QStringLiteral("Os bairros foram removidos"), sqlExcluirTodos(m_restaurante));
    listar();
}

void FeePanel::btExcluirClick()
{
    if (!m_painelAtivo || !mivo::DM)
        return;
    // A negative recNo means there is no current row to delete.
    if (m_linhas->recordCount() == 0 || m_linhas->recNo() < 0) {
        mivo::Prompts::instance().message(
            QStringLiteral("Não há bairros para excluir desse restaurante."));
        return;
    }
    const QString id = m_linhas->asString(QStringLiteral("id"));
    if (perguntar(QStringLiteral("Excluir o bairro selecionado")))
        mivo::DM->GravarDados(QStringLiteral("O bairro foi removido"), sqlExcluir(id));
    listar();
}

void FeePanel::btAdicionarClick()
{
    if (!m_painelAtivo || !mivo::DM)
        return;
    // Orders m_bairros by name before the search dialog fills it.
    m_bairros->setIndexFieldNames(QStringLiteral("name"));
    TfrmPesquisa pesquisa(m_janela);
    pesquisa.Rotulo = QStringLiteral(" Bairros");
    pesquisa.TextoSQL = sqlBairrosSemTaxa(m_cidade, m_restaurante);
    pesquisa.Destino = m_bairros;
    // A cancelled search or an empty result leaves without storing.
    if (pesquisa.exec() != QDialog::Accepted || m_bairros->recordCount() == 0)
        return;
    // The chosen neighbourhood is the current row of m_bairros, which the search dialog used as
    // its destination.
    const QString idBairro = m_bairros->asString(QStringLiteral("id"));
    const QString nome = m_bairros->asString(QStringLiteral("name"));
    if (idBairro.isEmpty())
        return;
    // The rows as they are now: another operator may have added this one meanwhile.
    if (!listar())
        return;
    if (temBairro(idBairro)) {
        mivo::Prompts::instance().message(
            QStringLiteral("O bairro %1 já tem taxa de entrega nesse restaurante.").arg(nome));
        return;
    }
    // The new row's id is not kept, so after the refetch the cursor is placed by neighborhood_id
    // instead.
    if (mivo::DM->GravarDados(
            QStringLiteral("Gravado"), sqlIncluir(mivo::NovoID(), m_restaurante, idBairro))) {
        listar();
        m_linhas->locate(QStringLiteral("neighborhood_id"), idBairro);
    }
}

void FeePanel::btAdicionarTodosClick()
{
    if (!m_painelAtivo)
        return;
    if (!perguntar(QStringLiteral("Incluir TODOS os bairros para esse restaurante")))
        return;
    // Only a result of 0 prompts here; a failed insert is reported inside gerarFaltantes.
    if (gerarFaltantes() == 0)
        mivo::Prompts::instance().message(
            QStringLiteral("Todos os bairros da cidade já têm taxa de entrega nesse restaurante."));
}

void FeePanel::btAlterarClick()
{
    if (!m_painelAtivo || m_linhas->recordCount() == 0 || m_linhas->recNo() < 0)
        return;
    const QString id = m_linhas->asString(QStringLiteral("id"));
    TfrmTaxaEntrega dialogo(m_janela);
    dialogo.mostrarLinha(id, m_linhas->asString(QStringLiteral("name")),
        m_linhas->asFloat(QStringLiteral("delivery_fee")),
        m_linhas->asFloat(QStringLiteral("delivery_fee2_from")),
        m_linhas->asFloat(QStringLiteral("delivery_fee2")));
    dialogo.exec();
    // The grid is refetched only when the dialog stored a change.
    if (dialogo.gravou()) {
        listar();
        m_linhas->locate(QStringLiteral("id"), id);
    }
}

// ---- inside

void FeePanel::atualizarBotoes()
{
    // Every button needs both an active panel and a chosen restaurant.
    const bool ativo = m_painelAtivo && !m_restaurante.isEmpty();
    for (QToolButton *b :
        { m_w.btExcluirTodos, m_w.btExcluir, m_w.btAdicionar, m_w.btAdicionarTodos, m_w.btAlterar })
        b->setEnabled(ativo);
}

// Scans all rows by index, so the grid cursor does not move.
bool FeePanel::temBairro(const QString &idBairro) const
{
    const int campo = m_linhas->fieldIndex(QStringLiteral("neighborhood_id"));
    for (int r = 0; r < m_linhas->recordCount(); ++r)
        if (m_linhas->textAt(r, campo) == idBairro)
            return true;
    return false;
}
