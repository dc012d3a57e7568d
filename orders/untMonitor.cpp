/*
 * Monitors the orders that are not yet delivered, rejected or returned, reading them again every
 * ten seconds. It also advances the current order's status through buttons or F5 to F8. On first
 * show the statement is built from the session's restriction, and the first load and every refresh
 * run that one statement. A reload keeps the current order by id and the scroll position. When
 * that order has left the list, m_semAtual is set, and status actions ask for a pick until the
 * operator chooses a row. After each load the alert gets the count of orders still WAITING_ACCEPT.
 */
#include "untMonitor.h"
#include "ui_untMonitor.h"

#include "neworderalert.h"
#include "orderstatuscolours.h"
#include "untDetalhes.h"

#include "helpers.h"
#include "prompts.h"
#include "recordset.h"
#include "recordsetmodel.h"
#include "session.h"
#include "settings.h"
#include "untDM.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

using mivo::QuotedSQL;

namespace
{

const QString WaitingAccept = QStringLiteral("WAITING_ACCEPT");

} // namespace

TfrmMonitor::TfrmMonitor(QWidget *parent)
    : MdiChild(parent)
    , ui(std::make_unique<Ui::TfrmMonitor>())
{
    ui->setupUi(this);
    // N1 acts as the separator between Copiar and Fechar in the context menu.
    ui->N1->setSeparator(true);

    m_qrPedidos = mivo::TDM::create(mivo::TDM::Set::Pedidos, this);
    mivo::RecordSet *pedidos = m_qrPedidos;
    m_model = new mivo::RecordSetModel(pedidos, this);
    m_model->setColumns(colunasPedidos());
    prepararGradePedidos(ui->DBGrid1, m_model);
    // One order at a time: the status keys act on the framed row.
    ui->DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    // A row the operator picks is current again, whatever left the list before.
    connect(m_model, &mivo::RecordSetModel::currentRowChanged, this, [this] {
        // Row moves during a reload belong to the reload itself, so they must not clear
        // m_semAtual; only a pick made outside a reload does.
        if (!m_recarregando)
            m_semAtual = false;
    });

    ListLoad load;
    load.target = pedidos;
    // showEvent runs ComporTexto before the base's showEvent, so the statement exists before the
    // base handles the show.
    load.sql = [this] { return m_textoSQL; };
    load.waitText = QStringLiteral("Aguarde! Buscando restaurantes");
    load.delayMs = 200;
    startWindow(load);

    // The refresh runs from creation until the window goes; paused ticks do nothing.
    m_tmRefresh = new QTimer(this);
    m_tmRefresh->setObjectName(QStringLiteral("tmRefresh"));
    // 10000 ms, so a refresh every 10 seconds.
    m_tmRefresh->setInterval(10000);
    connect(m_tmRefresh, &QTimer::timeout, this, &TfrmMonitor::tmRefreshTimer);
    m_tmRefresh->start();

    m_alerta = new NewOrderAlert(ui->Panel1, this);
    // The stored sound choice is read once here, and each toggle both applies it and saves it.
    const bool som = mivo::settings().alertSound();
    ui->cbSom->setChecked(som);
    m_alerta->setSoundEnabled(som);
    connect(ui->cbSom, &QCheckBox::toggled, this, [this](bool ligado) {
        m_alerta->setSoundEnabled(ligado);
        mivo::settings().setAlertSound(ligado);
    });

    connect(ui->btAceitar, &QToolButton::clicked, this, &TfrmMonitor::btAceitarClick);
    connect(ui->btSaiu, &QToolButton::clicked, this, &TfrmMonitor::btSaiuClick);
    connect(ui->btEntregue, &QToolButton::clicked, this, &TfrmMonitor::btEntregueClick);
    connect(ui->btRecusar, &QToolButton::clicked, this, &TfrmMonitor::btRecusarClick);
    connect(ui->Copiar1, &QAction::triggered, this, &TfrmMonitor::Copiar1Click);
    connect(ui->Fechar1, &QAction::triggered, this, &TfrmMonitor::btFecharClick);
    connect(ui->DBGrid1, &QWidget::customContextMenuRequested, this, &TfrmMonitor::mostrarMenu);
    // A double click anywhere on the grid shows the current order's receipt, also on an
    // empty list (an empty receipt then).
    ui->DBGrid1->viewport()->installEventFilter(this);
}

TfrmMonitor::~TfrmMonitor() = default;

void TfrmMonitor::showEvent(QShowEvent *event)
{
    // The statement is built once, so a later change to the session's restriction is not picked
    // up.
    if (m_textoSQL.isEmpty())
        ComporTexto();
    MdiChild::showEvent(event);
}

void TfrmMonitor::ComporTexto()
{
    const bool restrito = mivo::session().restricted();
    QString sql = QStringLiteral(
        "select o.id, o.restaurant_id, o.status, o.total, o.payment_type, o.created_at, "
        "r.name, r.phone, u.name as CliName, u.phone as CliFone from orders o inner join "
        "restaurant r on o.restaurant_id = r.id  inner join user u on o.user_id = u.id  "
        "where status <> ");
    sql += QuotedSQL(QStringLiteral("DELIVERED")) + QStringLiteral("and  status <> ")
        + QuotedSQL(QStringLiteral("REJECTED")) + QStringLiteral("and  status <> ")
        + QuotedSQL(QStringLiteral("RETURNED"));
    // A restricted operator sees only the orders of the session's city.
    if (restrito)
        sql += QStringLiteral(" and r.city_id = ") + QuotedSQL(mivo::session().cityId());
    sql += QStringLiteral(" order by created_at");
    m_textoSQL = sql;

    m_restrito = restrito;
    // The buttons are hidden for restricted operators. AlterarStatus also checks m_restrito, so F5
    // to F8 do nothing for them either.
    for (QToolButton *botao : { ui->btAceitar, ui->btSaiu, ui->btEntregue, ui->btRecusar })
        botao->setVisible(!restrito);
}

bool TfrmMonitor::CarregarLista()
{
    // With no data module or no statement yet, nothing is fetched and the result is false.
    if (!mivo::DM || m_textoSQL.isEmpty())
        return false;
    return mivo::DM->BuscarDados(QString(), m_qrPedidos, m_textoSQL);
}

int TfrmMonitor::aguardandoAceite() const
{
    const mivo::RecordSet *pedidos = m_qrPedidos;
    if (!pedidos)
        return 0;
    // The status column is looked up once and compared exactly, so three rows with two
    // WAITING_ACCEPT give 2.
    const int campo = pedidos->fieldIndex(QStringLiteral("status"));
    int quantos = 0;
    for (int linha = 0; linha < pedidos->recordCount(); ++linha)
        if (pedidos->textAt(linha, campo) == WaitingAccept)
            ++quantos;
    return quantos;
}

void TfrmMonitor::aposCarregar()
{
    // The first load updates the alert the same way as a timer tick.
    m_alerta->update(aguardandoAceite(), true);
}

void TfrmMonitor::tmRefreshTimer()
{
    // A paused tick is skipped, but the timer keeps running, so the next tick checks the pause
    // again.
    if (ui->cbPausar->isChecked())
        return;
    // Stopping the timer during the reload keeps a tick from starting a second reload if the fetch
    // lets events run. The restart then begins a full interval.
    m_tmRefresh->stop();
    {
        // The automatic refresh keeps quiet about failures: messages that the fetch would
        // show go nowhere, and the next tick simply tries again.
        mivo::ScopedSilentPrompts quieto;
        recarregarMantendoAtual();
    }
    m_alerta->update(aguardandoAceite(), true);
    m_tmRefresh->start();
}

bool TfrmMonitor::recarregarMantendoAtual()
{
    // With no current order, or an empty list, nothing is sought after the reload.
    const bool tinhaAtual = !m_semAtual && m_qrPedidos->recordCount() > 0;
    const QString atual = tinhaAtual ? m_qrPedidos->asString(QStringLiteral("id")) : QString();
    QScrollBar *rolagem = ui->DBGrid1->verticalScrollBar();
    // The scroll position is put back even when the fetch fails.
    const int posicao = rolagem->value();
    m_recarregando = true;
    const bool ok = CarregarLista();
    if (ok && tinhaAtual) {
        // If the order is gone, for example because it was delivered and the statement no longer
        // lists it, the selection is cleared so that no row looks current.
        m_semAtual = !m_qrPedidos->locate(QStringLiteral("id"), atual);
        if (m_semAtual)
            ui->DBGrid1->selectionModel()->clear();
    }
    rolagem->setValue(posicao);
    m_recarregando = false;
    return ok;
}

void TfrmMonitor::AlterarStatus(const QString &requerido, const QString &novo)
{
    mivo::RecordSet *pedidos = m_qrPedidos;
    // Restricted operators and empty lists get no action and no message.
    if (m_restrito || !pedidos || pedidos->recordCount() == 0)
        return;
    if (m_semAtual) {
        mivo::Prompts::instance().message(QStringLiteral("Selecione um pedido"));
        return;
    }
    // Each action needs the current order in one status: Aceitar and Recusar from WAITING_ACCEPT,
    // Saiu from ACCEPTED, Entregue from IN_DELIVERY. Any other status does nothing, silently.
    if (pedidos->asString(QStringLiteral("status")) != requerido)
        return;
    const QString sql = QStringLiteral("update orders set status  = ") + QuotedSQL(novo)
        + QStringLiteral(" where id = ") + QuotedSQL(pedidos->asString(QStringLiteral("id")));
    mivo::DM->GravarDados(QStringLiteral("Ok"), sql);
    // Stored or not, the list is read again; the order stays current while it is open.
    m_tmRefresh->stop();
    recarregarMantendoAtual();
    m_tmRefresh->start();
    // The count is taken after the reload, so it already reflects the new status.
    m_alerta->update(aguardandoAceite(), false);
}

void TfrmMonitor::btAceitarClick()
{
    AlterarStatus(WaitingAccept, QStringLiteral("ACCEPTED"));
}

void TfrmMonitor::btSaiuClick()
{
    AlterarStatus(QStringLiteral("ACCEPTED"), QStringLiteral("IN_DELIVERY"));
}

void TfrmMonitor::btEntregueClick()
{
    AlterarStatus(QStringLiteral("IN_DELIVERY"), QStringLiteral("DELIVERED"));
}

void TfrmMonitor::btRecusarClick()
{
    AlterarStatus(WaitingAccept, QStringLiteral("REJECTED"));
}

void TfrmMonitor::Copiar1Click()
{
    const mivo::RecordSet *pedidos = m_qrPedidos;
    // With no order set, an empty text is copied.
    if (QClipboard *area = QGuiApplication::clipboard())
        area->setText(pedidos ? pedidos->asString(QStringLiteral("CliFone")) : QString());
}

void TfrmMonitor::DBGrid1DblClick()
{
    const mivo::RecordSet *pedidos = m_qrPedidos;
    MostrarRecibo(pedidos ? pedidos->asString(QStringLiteral("id")) : QString());
}

void TfrmMonitor::mostrarMenu(const QPoint &posicao)
{
    QMenu menu(this);
    menu.addActions({ ui->Copiar1, ui->N1, ui->Fechar1 });
    menu.addSeparator();
    menu.addAction(ui->DBGrid1->exportAction());
    menu.exec(ui->DBGrid1->viewport()->mapToGlobal(posicao));
}

bool TfrmMonitor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->DBGrid1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        auto *clique = static_cast<QMouseEvent *>(event);
        // Only left double clicks are handled; other buttons pass on to the grid.
        if (clique->button() != Qt::LeftButton)
            return false;
        // The clicked row is the one whose receipt is shown (a click below the last row
        // keeps the current one).
        const QModelIndex indice = ui->DBGrid1->indexAt(clique->position().toPoint());
        if (indice.isValid())
            m_model->setCurrentRow(indice.row());
        DBGrid1DblClick();
        // The event is consumed, so the view does not handle the double click as well.
        return true;
    }
    return MdiChild::eventFilter(watched, event);
}

bool TfrmMonitor::FormKeyDown(QKeyEvent *event)
{
    if (event->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier))
        return false;
    // For a restricted operator the actions themselves do nothing.
    auto acao = [this](void (TfrmMonitor::*fazer)()) {
        (this->*fazer)();
        return true;
    };
    switch (event->key()) {
    case Qt::Key_F2:
        // F2 flips the pause box, which tmRefreshTimer checks on each tick.
        ui->cbPausar->toggle();
        return true;
    case Qt::Key_F5:
        return acao(&TfrmMonitor::btAceitarClick);
    case Qt::Key_F6:
        return acao(&TfrmMonitor::btSaiuClick);
    case Qt::Key_F7:
        return acao(&TfrmMonitor::btEntregueClick);
    case Qt::Key_F8:
        return acao(&TfrmMonitor::btRecusarClick);
    case Qt::Key_Escape:
        btFecharClick();
        return true;
    default:
        return false;
    }
}
