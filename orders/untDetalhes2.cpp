/*
 * Implements the draw winner window. Mostrar binds the draw's record set to a four-column grid
 * model, and mostrarLinha fills the read-only fields and the receipt for whichever row the model
 * reports as current, so choosing another listed order refreshes everything. instancia makes the
 * window once; it holds the record set only during exec.
 */
#include "untDetalhes2.h"
#include "ui_untDetalhes2.h"

#include "untDetalhes.h"

#include "recordset.h"
#include "recordsetmodel.h"
#include "untDM.h"
#include "windowregistry.h"

#include <QDateTime>

TfrmDetalhes2 *frmDetalhes2 = nullptr;

TfrmDetalhes2::TfrmDetalhes2(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TfrmDetalhes2>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    ui->Memo1->setFont(fonteRecibo());

    // Created without a record set; Mostrar supplies one for each showing.
    m_modelo = new mivo::RecordSetModel(nullptr, this);
    m_modelo->setColumns({ { QStringLiteral("pedido"), QStringLiteral("pedido"), 60, {} },
        { QStringLiteral("restaurante"), QStringLiteral("restaurante"), 150, {} },
        { QStringLiteral("nome"), QStringLiteral("nome"), 140, {} },
        { QStringLiteral("cidade"), QStringLiteral("cidade"), 120, {} } });
    ui->DBGrid1->setModel(m_modelo);
    // Every change of current row refills the fields and the receipt for that row.
    connect(m_modelo, &mivo::RecordSetModel::currentRowChanged, this, &TfrmDetalhes2::mostrarLinha);
    connect(ui->btFechar, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmDetalhes2::~TfrmDetalhes2()
{
    if (frmDetalhes2 == this)
        frmDetalhes2 = nullptr;
}

QPlainTextEdit *TfrmDetalhes2::Memo1() const
{
    return ui->Memo1;
}

QString TfrmDetalhes2::dataLocal(const QString &unixSeconds)
{
    bool ok = false;
    // Text that is not a whole number, such as an already formatted date or an empty field, comes
    // back unchanged.
    const qint64 segundos = unixSeconds.trimmed().toLongLong(&ok);
    if (!ok)
        return unixSeconds;
    // Local time is three hours behind UTC.
    return QDateTime::fromSecsSinceEpoch(segundos - 10800, Qt::UTC)
        .toString(QStringLiteral("dd/MM/yyyy hh:mm"));
}

void TfrmDetalhes2::Mostrar(mivo::RecordSet *sorteio)
{
    m_modelo->setRecordSet(sorteio);
    // The list and its label appear only with more than one row.
    const bool varios = sorteio && sorteio->recordCount() > 1;
    ui->lbVarios->setVisible(varios);
    ui->DBGrid1->setVisible(varios);
    if (sorteio)
        sorteio->first();
    // Row 0 when there are rows; otherwise -1, which empties every field and the receipt.
    mostrarLinha(sorteio && sorteio->recordCount() > 0 ? 0 : -1);
    adjustSize();
    // Never smaller than 480 wide and 620 high, or 760 high when the list shows.
    setFixedSize(sizeHint().expandedTo(QSize(480, varios ? 760 : 620)));
    exec();
    // Detached after the modal run, so the model keeps no pointer to the caller's rows.
    m_modelo->setRecordSet(nullptr);
}

void TfrmDetalhes2::mostrarLinha(int linha)
{
    const mivo::RecordSet *rs = m_modelo->recordSet();
    const auto campo = [&](const char *nome) {
        // With no record set or no row every field reads as empty text.
        return rs && linha >= 0 ? rs->textAt(linha, rs->fieldIndex(QLatin1String(nome)))
                                : QString();
    };
    ui->edtNome->setText(campo("nome"));
    ui->edtFone->setText(campo("fone"));
    ui->edtPedido->setText(campo("pedido"));
    ui->edtRestaurante->setText(campo("restaurante"));
    ui->edtData->setText(dataLocal(campo("data")));
    ui->edtBairro->setText(campo("bairro"));
    ui->edtCidade->setText(campo("cidade"));
    ui->edtIdPedido->setText(campo("idpedido"));
    const QString id = campo("idpedido");
    // A receipt query runs only when the row has an order id, once per row change.
    ui->Memo1->setPlainText(id.isEmpty() ? QString() : LerRecibo(id));
    ui->Memo1->moveCursor(QTextCursor::Start);
}

TfrmDetalhes2 *TfrmDetalhes2::instancia()
{
    if (!frmDetalhes2)
        frmDetalhes2 = new TfrmDetalhes2(mivo::windows().mainWindow());
    return frmDetalhes2;
}
