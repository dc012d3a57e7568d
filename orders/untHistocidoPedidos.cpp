/*
 * Shows one app customer's orders in a grid, with a period and status filter. abrir either builds
 * a new window, placed in the MDI area when there is one and deleted along with its owner, or
 * reuses an open one. In both cases it stores the customer id before showing the window. The first
 * load's lambda reads m_idCliente when it runs, not at construction, so a customer set by abrir
 * after new is the one that gets read. Consultar reads again with the chosen period and status;
 * Copiar and the double click use the current row.
 */
#include "untHistocidoPedidos.h"
#include "ui_untHistocidoPedidos.h"

#include "finishedorders.h"
#include "orderstatuscolours.h"
#include "untDetalhes.h"

#include "prompts.h"
#include "recordset.h"
#include "recordsetmodel.h"
#include "untDM.h"
#include "windowregistry.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

namespace
{

// Column prefix for the owner condition; periodSql gets it together with the customer id.
const QString DonoCliente = QStringLiteral("o.user_id = ");

} // namespace

TfrmHistoricoPedidos::TfrmHistoricoPedidos(QWidget *parent)
    : MdiChild(parent)
    , ui(std::make_unique<Ui::TfrmHistoricoPedidos>())
{
    ui->setupUi(this);

    m_qrHistorico = mivo::TDM::create(mivo::TDM::Set::Historico, this);
    auto *modelo = new mivo::RecordSetModel(m_qrHistorico, this);
    // The fourth entry of each column is a display format, and only total uses one.
    modelo->setColumns({ { QStringLiteral("name"), QStringLiteral("Restaurante"), 177, {} },
        { QStringLiteral("phone"), QStringLiteral("Fone Restaurante"), 110, {} },
        { QStringLiteral("datahora"), QStringLiteral("Hora"), 140, {} },
        { QStringLiteral("status"), QStringLiteral("Status"), 101, {} },
        { QStringLiteral("total"), QStringLiteral("Total"), 100, QStringLiteral("R$ #,##0.00") },
        { QStringLiteral("payment_type"), QStringLiteral("Pagamento"), 100, {} } });
    prepararGradePedidos(ui->DBGrid1, modelo);

    finishedorders::fillSelector(ui->cbStatus);
    finishedorders::setMask(ui->edtStartDate);
    finishedorders::setMask(ui->edtEndDate);

    // Opens with every order of the last 90 days, whatever the status.
    ListLoad load;
    load.target = m_qrHistorico;
    load.sql = [this] {
        const QDate hoje = QDate::currentDate();
        // Consultar refuses an empty status, so only this first load passes one, which is how it
        // reads every status.
        return finishedorders::periodSql(QString(), DonoCliente, m_idCliente,
            TfrmExtrato::periodBounds(hoje.addDays(-90), hoje));
    };
    load.waitText = QStringLiteral("Aguarde! Buscando pedidos...");
    load.delayMs = 200;
    startWindow(load);

    connect(ui->btConsultar, &QPushButton::clicked, this, &TfrmHistoricoPedidos::btConsultarClick);
    connect(ui->Copiar1, &QAction::triggered, this, &TfrmHistoricoPedidos::Copiar1Click);
    connect(ui->Fechar1, &QAction::triggered, this, &TfrmHistoricoPedidos::btFecharClick);
    connect(ui->DBGrid1, &QWidget::customContextMenuRequested, this,
        &TfrmHistoricoPedidos::mostrarMenu);
    connect(ui->DBGrid1, &DataGrid::linhaDuploClique, this, &TfrmHistoricoPedidos::DBGrid1DblClick);
}

TfrmHistoricoPedidos::~TfrmHistoricoPedidos() = default;

QWidget *TfrmHistoricoPedidos::abrir(QWidget *dono, QWidget *aberta, const QString &idCliente)
{
    // qobject_cast gives null for a null or foreign widget, and a new window is built then.
    auto *janela = qobject_cast<TfrmHistoricoPedidos *>(aberta);
    if (!janela) {
        janela = new TfrmHistoricoPedidos;
        // alvo is what the owner's destruction deletes. Because alvo is also the connection's
        // context, deleting it first drops the connection, so nothing is deleted twice.
        QWidget *alvo = janela;
        if (QMdiArea *area = mivo::windows().area()) {
            // Inside an MDI area the frame owns the window. WA_DeleteOnClose frees the frame when
            // the operator closes it.
            QMdiSubWindow *moldura = area->addSubWindow(janela);
            moldura->setAttribute(Qt::WA_DeleteOnClose);
            alvo = moldura;
        }
        // It goes with the register that asked for it.
        QObject::connect(dono, &QObject::destroyed, alvo, [alvo] { delete alvo; });
    }
    // A reused window keeps the previous customer's rows in the grid until the next Consultar.
    janela->setIdCliente(idCliente);
    mivo::windows().show(janela);
    // The window itself is returned, never its MDI frame.
    return janela;
}

void TfrmHistoricoPedidos::showEvent(QShowEvent *event)
{
    if (!m_periodoPosto) {
        m_periodoPosto = true;
        const QDate hoje = QDate::currentDate();
        // The default dates match the first load's 90 days, so the boxes describe what the grid
        // shows.
        finishedorders::setDate(ui->edtStartDate, hoje.addDays(-90));
        finishedorders::setDate(ui->edtEndDate, hoje);
    }
    MdiChild::showEvent(event);
}

void TfrmHistoricoPedidos::btConsultarClick()
{
    const auto periodo = finishedorders::readPeriod(ui->edtStartDate, ui->edtEndDate);
    if (!periodo)
        return;
    const QString status = finishedorders::statusOfSelector(ui->cbStatus->currentText());
    if (status.isEmpty()) {
        mivo::Prompts::instance().message(QStringLiteral("Escolha um estatus válido"));
        return;
    }
    if (!mivo::DM)
        return;
    // Same rules as the restaurant list: a bad period or a blank status stops before any fetch.
    const QString sql = finishedorders::periodSql(status, DonoCliente, m_idCliente, *periodo);
    comAguarde(QStringLiteral("Aguarde..."),
        [&] { return mivo::DM->BuscarDados(QString(), m_qrHistorico, sql); });
}

void TfrmHistoricoPedidos::Copiar1Click()
{
    if (QClipboard *area = QGuiApplication::clipboard())
        area->setText(m_qrHistorico->asString(QStringLiteral("CliFone")));
}

void TfrmHistoricoPedidos::DBGrid1DblClick()
{
    MostrarRecibo(m_qrHistorico->asString(QStringLiteral("id")));
}

void TfrmHistoricoPedidos::mostrarMenu(const QPoint &posicao)
{
    QMenu menu(this);
    menu.addAction(ui->Copiar1);
    menu.addSeparator();
    menu.addAction(ui->Fechar1);
    menu.addSeparator();
    menu.addAction(ui->DBGrid1->exportAction());
    menu.exec(ui->DBGrid1->viewport()->mapToGlobal(posicao));
}

bool TfrmHistoricoPedidos::FormKeyDown(QKeyEvent *event)
{
    // Plain Escape closes the window; any other key, or any chord with Alt, Ctrl or Meta, is
    // passed on.
    if (event->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier))
        return false;
    if (event->key() != Qt::Key_Escape)
        return false;
    btFecharClick();
    return true;
}
