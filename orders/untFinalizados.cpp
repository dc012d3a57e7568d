/*
 * Lists the finished orders of one chosen restaurant over a period and status, prints them, finds
 * a single order by id and looks up a luck-number draw. The constructor makes three record sets:
 * orders, restaurants and draw results. It binds the orders grid and the restaurant chooser, then
 * schedules a first load of the restaurant list only. Orders are read only by Consultar or by the
 * id search, and each of them replaces the rows of m_qrPedidos, which the grid, the printout,
 * Copiar and the double click all read. The draw lookup fills the separate set m_qrSorteio and
 * passes it to TfrmDetalhes2's shared instance, so the order list is left as it was.
 */
#include "untFinalizados.h"
#include "ui_untFinalizados.h"

#include "finishedorders.h"
#include "orderstatuscolours.h"
#include "untDetalhes.h"
#include "untDetalhes2.h"

#include "untRelVendas.h"

#include "helpers.h"
#include "prompts.h"
#include "recordset.h"
#include "recordsetmodel.h"
#include "session.h"
#include "untDM.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>

using mivo::QuotedSQL;

TfrmFinalizados::TfrmFinalizados(QWidget *parent)
    : MdiChild(parent)
    , ui(std::make_unique<Ui::TfrmFinalizados>())
{
    ui->setupUi(this);

    m_qrPedidos = mivo::TDM::create(mivo::TDM::Set::Pedidos, this);
    m_qrRestaurant = mivo::TDM::create(mivo::TDM::Set::Restaurant, this);
    m_qrSorteio = mivo::TDM::create(mivo::TDM::Set::Sorteio, this);
    m_relatorio = new TfrmRelVendas(this);

    m_model = new mivo::RecordSetModel(m_qrPedidos, this);
    m_model->setColumns(colunasPedidos());
    prepararGradePedidos(ui->DBGrid1, m_model);

    auto *restaurantes = new mivo::RecordSetModel(m_qrRestaurant, this);
    // The chooser shows only the name column; restauranteEscolhido later matches that name back to
    // an id.
    restaurantes->setColumns({ { QStringLiteral("name"), QStringLiteral("name"), 0, {} } });
    ui->cbRestaurant->setModel(restaurantes);
    ui->cbRestaurant->setModelColumn(0);
    // Index -1 leaves the chooser blank, so a Consultar with no pick passes an empty restaurant id
    // to periodSql.
    ui->cbRestaurant->setCurrentIndex(-1);

    finishedorders::fillSelector(ui->cbStatus);
    finishedorders::setMask(ui->edtStartDate);
    finishedorders::setMask(ui->edtEndDate);

    // No orders are read until the operator asks: the first load is the restaurant chooser.
    ListLoad load;
    load.target = m_qrRestaurant;
    // The lambda reads the session's city when the load runs, not when the window is built.
    load.sql = [] { return TfrmExtrato::restaurantsSql(mivo::session().cityId()); };
    load.waitText = QStringLiteral("Aguarde! Buscando restaurantes");
    load.delayMs = 200;
    startWindow(load);

    connect(ui->btConsultar, &QPushButton::clicked, this, &TfrmFinalizados::btConsultarClick);
    connect(ui->btImprimir, &QPushButton::clicked, this, &TfrmFinalizados::btImprimirClick);
    connect(ui->btExportarCSV, &QPushButton::clicked, this, &TfrmFinalizados::btExportarCSVClick);
    connect(ui->btFindOrder, &QPushButton::clicked, this, &TfrmFinalizados::btFindOrderClick);
    connect(ui->btEncontrar, &QPushButton::clicked, this, &TfrmFinalizados::btEncontrarClick);
    // Enter in the luck-number box runs the same search as the Encontrar button.
    connect(ui->edtLuckNumber, &QLineEdit::returnPressed, this, &TfrmFinalizados::btEncontrarClick);
    connect(ui->Copiar1, &QAction::triggered, this, &TfrmFinalizados::Copiar1Click);
    connect(ui->Fechar1, &QAction::triggered, this, &TfrmFinalizados::btFecharClick);
    connect(ui->DBGrid1, &QWidget::customContextMenuRequested, this, &TfrmFinalizados::mostrarMenu);
    connect(ui->DBGrid1, &DataGrid::linhaDuploClique, this, &TfrmFinalizados::DBGrid1DblClick);
}

TfrmFinalizados::~TfrmFinalizados() = default;

void TfrmFinalizados::showEvent(QShowEvent *event)
{
    // Only the first show fills the dates, so dates the operator edited survive hiding and showing
    // the window again.
    if (!m_periodoPosto) {
        m_periodoPosto = true;
        const auto [primeiro, ultimo] = TfrmExtrato::defaultPeriod(QDate::currentDate());
        finishedorders::setDate(ui->edtStartDate, primeiro);
        finishedorders::setDate(ui->edtEndDate, ultimo);
    }
    MdiChild::showEvent(event);
}

QString TfrmFinalizados::restauranteEscolhido() const
{
    // A name that is none of the city's restaurants picks no orders.
    const QString nome = ui->cbRestaurant->currentText().trimmed();
    mivo::LocateOptions opcoes;
    opcoes.caseInsensitive = true;
    // The match ignores case; the id is read from the row that locate found.
    if (nome.isEmpty() || !m_qrRestaurant->locate(QStringLiteral("name"), nome, opcoes))
        return {};
    return m_qrRestaurant->asString(QStringLiteral("id"));
}

void TfrmFinalizados::btConsultarClick()
{
    const auto periodo = finishedorders::readPeriod(ui->edtStartDate, ui->edtEndDate);
    // readPeriod gives no value when the dates can't be read, and then nothing is queried.
    if (!periodo)
        return;
    const QString status = finishedorders::statusOfSelector(ui->cbStatus->currentText());
    // statusOfSelector maps the chooser's caption to a status; an empty result means the caption
    // named no valid status.
    if (status.isEmpty()) {
        mivo::Prompts::instance().message(QStringLiteral("Escolha um estatus válido"));
        return;
    }
    // Without a data module the click does nothing, and no message is shown.
    if (!mivo::DM)
        return;
    // The restaurant condition goes in as a column prefix plus the id, and periodSql builds the
    // statement from these, the status and the period.
    const QString sql = finishedorders::periodSql(
        status, QStringLiteral("o.restaurant_id = "), restauranteEscolhido(), *periodo);
    comAguarde(QStringLiteral("Aguarde..."),
        [&] { return mivo::DM->BuscarDados(QString(), m_qrPedidos, sql); });
}

void TfrmFinalizados::btImprimirClick()
{
    const QString titulo = QStringLiteral("EXTRATO DE VENDAS - ")
        + ui->cbRestaurant->currentText().toUpper() + QStringLiteral(": PEDIDOS ")
        + ui->cbStatus->currentText();
    const QString periodo = QStringLiteral("Período: ") + ui->edtStartDate->text()
        + QStringLiteral(" à ") + ui->edtEndDate->text();
    // The report prints whatever m_qrPedidos holds now. After an id search this is that single
    // order, not the period named in the heading.
    m_relatorio->prepare(m_qrPedidos, titulo, periodo);
    m_relatorio->preview(this);
}

void TfrmFinalizados::btExportarCSVClick()
{
    ui->DBGrid1->exportCsv(QStringLiteral("pedidos-finalizados.csv"));
}

void TfrmFinalizados::btFindOrderClick()
{
    const std::optional<QString> id
        = mivo::Prompts::instance().input(QStringLiteral("Pedido"), QStringLiteral("ID"));
    // Whatever the prompt returns, the query runs; an empty optional becomes an empty id through
    // value_or.
    if (!mivo::DM)
        return;
    // The statement selects id and CliFone, which the double click and Copiar read, plus the
    // columns the grid shows. ownCityCondition adds the city limit.
    const QString sql
        = QStringLiteral(
              "select o.id, o.restaurant_id, o.status, o.total, o.payment_type, o.created_at, "
              "r.name, "
              "r.phone, u.name as CliName, u.phone as CliFone from orders o inner join restaurant "
              "r on "
              "o.restaurant_id = r.id  inner join user u on o.user_id = u.id  where o.id = ")
        + QuotedSQL(id.value_or(QString())) + finishedorders::ownCityCondition();
    // This fetch has no wait text and its result is not checked.
    mivo::DM->BuscarDados(QString(), m_qrPedidos, sql);
}

// QuotedSQL quotes the typed number. When several orders share the number, order by created_at
// lists the oldest first.
QString TfrmFinalizados::sqlSorteio(const QString &numero)
{
    // Outer joins: an order whose customer or restaurant row is gone is still the winner.
    return QStringLiteral(
               "select u.name as nome, u.phone as fone, o.restaurant_seq as pedido, r.name as "
               "restaurante, o.created_at as data, o.neighborhood as bairro, c.name as cidade, "
               "o.id as idpedido from orders o left join user u on o.user_id = u.id left join "
               "restaurant r on r.id = o.restaurant_id left join cities c on c.id = r.city_id "
               "where o.luck_number = ")
        + QuotedSQL(numero) + finishedorders::ownCityCondition()
        + QStringLiteral(" order by o.created_at");
}

void TfrmFinalizados::btEncontrarClick()
{
    if (!mivo::DM)
        return;
    const QString numero = ui->edtLuckNumber->text().trimmed();
    // A failed fetch just ends here. An empty result is reported, so the details window never
    // opens empty.
    if (!mivo::DM->BuscarDados(QString(), m_qrSorteio, sqlSorteio(numero)))
        return;
    if (m_qrSorteio->recordCount() == 0) {
        mivo::Prompts::instance().message(QStringLiteral("Nenhum pedido com este número"));
        return;
    }
    TfrmDetalhes2::instancia()->Mostrar(m_qrSorteio);
}

void TfrmFinalizados::Copiar1Click()
{
    if (QClipboard *area = QGuiApplication::clipboard())
        area->setText(m_qrPedidos->asString(QStringLiteral("CliFone")));
}

void TfrmFinalizados::DBGrid1DblClick()
{
    MostrarRecibo(m_qrPedidos->asString(QStringLiteral("id")));
}

void TfrmFinalizados::mostrarMenu(const QPoint &posicao)
{
    // exec runs the menu modally, so a menu on the stack lives until the choice is made.
    QMenu menu(this);
    menu.addAction(ui->Copiar1);
    menu.addSeparator();
    menu.addAction(ui->Fechar1);
    menu.addSeparator();
    // The grid's own export; its "Copiar" of whole rows would read as this one.
    menu.addAction(ui->DBGrid1->exportAction());
    // The request position is relative to the viewport and is mapped to screen coordinates for the
    // popup.
    menu.exec(ui->DBGrid1->viewport()->mapToGlobal(posicao));
}

bool TfrmFinalizados::FormKeyDown(QKeyEvent *event)
{
    // Chords with Alt, Ctrl or Meta are passed on; Shift is not tested. Only Escape is handled,
    // and it closes the window.
    if (event->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier))
        return false;
    if (event->key() == Qt::Key_Escape) {
        btFecharClick();
        return true;
    }
    return false;
}
