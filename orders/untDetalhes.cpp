/*
 * Implements the shared receipt viewer and the path from an order id to it. LerRecibo queries the
 * order's receipt row, TextoRecibo turns its stored 48-column text into real line breaks, and
 * MostrarRecibo shows the result in the single TfrmDetalhes that instancia creates on demand under
 * the main window. The destructor clears frmDetalhes, so a deleted viewer is made again on next
 * use.
 */
#include "untDetalhes.h"
#include "ui_untDetalhes.h"

#include "receiptprint.h"

#include "helpers.h"
#include "recordset.h"
#include "untDM.h"
#include "windowregistry.h"

#include <QFont>

TfrmDetalhes *frmDetalhes = nullptr;

TfrmDetalhes::TfrmDetalhes(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TfrmDetalhes>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // Fixed at the size the form file gives.
    setFixedSize(size());

    ui->Memo1->setFont(fonteRecibo());

    // Closing rejects the dialog, which ends the exec in Mostrar.
    connect(ui->btFechar, &QPushButton::clicked, this, &QDialog::reject);
    // On a thermal printer or on A4, with a preview and "Salvar PDF".
    connect(ui->printButton, &QPushButton::clicked, this,
        [this] { printReceipt(ui->Memo1->toPlainText(), this); });
}

TfrmDetalhes::~TfrmDetalhes()
{
    if (frmDetalhes == this)
        frmDetalhes = nullptr;
}

QPlainTextEdit *TfrmDetalhes::Memo1() const
{
    return ui->Memo1;
}

void TfrmDetalhes::Mostrar(const QString &texto)
{
    ui->Memo1->clear();
    ui->Memo1->setPlainText(texto);
    // Scrolls to the top of the receipt before showing it.
    ui->Memo1->moveCursor(QTextCursor::Start);
    exec();
}

TfrmDetalhes *TfrmDetalhes::instancia()
{
    if (!frmDetalhes)
        frmDetalhes = new TfrmDetalhes(mivo::windows().mainWindow());
    return frmDetalhes;
}

QFont fonteRecibo()
{
    // Receipts are laid out in columns: a fixed-pitch face, whichever the machine has.
    QFont fonte(QStringLiteral("Lucida Console"), 10);
    fonte.setFamilies({ QStringLiteral("Lucida Console"), QStringLiteral("DejaVu Sans Mono"),
        QStringLiteral("Liberation Mono"), QStringLiteral("monospace") });
    fonte.setStyleHint(QFont::TypeWriter);
    fonte.setFixedPitch(true);
    return fonte;
}

QString TextoRecibo(const QString &bruto)
{
    QString texto = bruto;
    texto.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // Once the pairs are handled, a lone carriage return also breaks: "a\r\nb\rc" gives three
    // lines.
    texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Left to right, and the inserted break is not searched again.
    texto.replace(QLatin1String("\\n"), QLatin1String("\n"));
    return texto;
}

QString LerRecibo(const QString &idPedido)
{
    mivo::TDM *dm = mivo::DM;
    // Without a data module the text is empty, and MostrarRecibo still opens the viewer with it.
    if (!dm)
        return {};
    const QString sql = QStringLiteral("select id, order_id as ORDEM_ID, columns32 as TX32, "
                                       "columns48 as TX48 from order_receipt where order_id = ")
        + mivo::QuotedSQL(idPedido);
    QObject owner; // the receipt's rows live only for this read
    mivo::RecordSet *txt = mivo::TDM::create(mivo::TDM::Set::Txt, &owner);
    // Only the first row found is used, and only its 48-column text.
    if (!dm->BuscarDados(QString(), txt, sql) || txt->recordCount() == 0)
        return {};
    txt->first();
    return TextoRecibo(txt->asString(QStringLiteral("TX48")));
}

void MostrarRecibo(const QString &idPedido)
{
    const QString texto = LerRecibo(idPedido);
    // Shown even when empty, so the operator sees that no receipt was found.
    TfrmDetalhes::instancia()->Mostrar(texto);
}
