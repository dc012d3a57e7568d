#include "untPesquisa.h"
#include "ui_untPesquisa.h"

#include "keypreview.h"

#include "recordset.h"
#include "recordsetmodel.h"
#include "untAguarde.h"
#include "untDM.h"
#include "windowregistry.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

QString BuscaIncremental;

TfrmPesquisa::TfrmPesquisa(QWidget *parent)
    : QDialog(parent ? parent : mivo::windows().mainWindow())
    , ui(std::make_unique<Ui::TfrmPesquisa>())
{
    ui->setupUi(this);
    connect(ui->btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btCancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->DBGrid1, &DataGrid::linhaDuploClique, this, &QDialog::accept);

    m_model = new mivo::RecordSetModel(nullptr, this);

    m_tmLoad = new QTimer(this);
    m_tmLoad->setObjectName(QStringLiteral("tmLoad"));
    m_tmLoad->setSingleShot(true);
    m_tmLoad->setInterval(200);
    connect(m_tmLoad, &QTimer::timeout, this, &TfrmPesquisa::tmLoadTimer);

    // Runs while the dialog is open: the typed text never lives longer than 3 seconds
    // after the last key.
    m_tmBusca = new QTimer(this);
    m_tmBusca->setObjectName(QStringLiteral("tmBusca"));
    m_tmBusca->setInterval(3000);
    connect(m_tmBusca, &QTimer::timeout, this, &TfrmPesquisa::tmBuscaTimer);
    m_tmBusca->start();

    m_teclas = new mivo::KeyPreview(this, [this](QKeyEvent *e) { return FormKeyPress(e); });
}

TfrmPesquisa::~TfrmPesquisa() = default;

void TfrmPesquisa::showEvent(QShowEvent *event)
{
    centralizarNaPrincipal();
    QDialog::showEvent(event);
    if (m_mostrado)
        return;
    m_mostrado = true;
    // Letters typed in an earlier lookup never choose a row here.
    BuscaIncremental.clear();
    // The fetch blocks: let the dialog be painted first.
    m_tmLoad->start();
}

void TfrmPesquisa::centralizarNaPrincipal()
{
    const QWidget *principal = mivo::windows().mainWindow();
    if (!principal)
        principal = parentWidget() ? parentWidget()->window() : nullptr;
    if (!principal)
        return;
    const QRect area = principal->frameGeometry();
    move(area.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
}

void TfrmPesquisa::tmLoadTimer()
{
    m_tmLoad->stop();
    ui->Panel1->setText(QStringLiteral(" :: Pesquisando ") + Rotulo);
    ui->Panel1->repaint();
    if (frmAguarde)
        frmAguarde->mostrar(QStringLiteral("Aguarde! Buscando ") + Rotulo);
    // A failing fetch leaves Destino as it was; the dialog then offers those records.
    if (Destino && mivo::DM)
        mivo::DM->BuscarDados(QString(), Destino, TextoSQL);
    if (Destino) {
        m_model->setRecordSet(Destino);
        ui->DBGrid1->setModel(m_model);
    }
    if (frmAguarde)
        frmAguarde->fechar();
    QList<mivo::RecordSetModel::Column> colunas = m_model->columns();
    // Password digests and device tokens are secrets: the record set keeps them for the
    // registers, the list never shows them. Columns the statement left empty in every row
    // only push the useful ones out of sight.
    colunas.removeIf([this](const mivo::RecordSetModel::Column &c) {
        return c.field.compare(QStringLiteral("password"), Qt::CaseInsensitive) == 0
            || c.field.compare(QStringLiteral("device_token"), Qt::CaseInsensitive) == 0
            || nuncaPreenchido(c.field);
    });
    if (!colunas.isEmpty()) {
        colunas.first().width = 200;
        m_model->setColumns(colunas);
        ajustarColunas();
    }
}

bool TfrmPesquisa::nuncaPreenchido(const QString &campo) const
{
    const int f = Destino ? Destino->fieldIndex(campo) : -1;
    if (f < 0 || Destino->recordCount() == 0)
        return false;
    for (int linha = 0; linha < Destino->recordCount(); ++linha)
        if (!Destino->isNullAt(linha, f))
            return false;
    return true;
}

void TfrmPesquisa::ajustarColunas()
{
    // Each column as wide as its texts (measured on the first rows, so a million rows cost
    // nothing), none wider than half the grid; the first keeps at least its 200 pixels and
    // the last takes what is left.
    DataGrid *grade = ui->DBGrid1;
    QHeaderView *cabecalho = grade->horizontalHeader();
    cabecalho->setResizeContentsPrecision(200);
    const int limite = qMax(120, grade->viewport()->width() / 2);
    for (int c = 0; c < m_model->columnCount(); ++c) {
        grade->resizeColumnToContents(c);
        int largura = qMin(grade->columnWidth(c), limite);
        if (c == 0)
            largura = qMax(largura, 200);
        grade->setColumnWidth(c, largura);
    }
    cabecalho->setStretchLastSection(true);
}

void TfrmPesquisa::tmBuscaTimer()
{
    BuscaIncremental.clear();
}

bool TfrmPesquisa::FormKeyPress(QKeyEvent *event)
{
    // Character keys search; Enter, Esc and Tab keep their dialog meaning.
    QChar caractere;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return false;
    case Qt::Key_Backspace:
        // Counts as a character like any other: nothing is ever taken off the text.
        caractere = QChar(8);
        break;
    default:
        if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        if (event->text().isEmpty() || !event->text().at(0).isPrint())
            return false;
        caractere = event->text().at(0);
        break;
    }
    m_tmBusca->stop();
    BuscaIncremental += caractere;
    if (Destino) {
        const QString campo = Destino->fieldIndex(QStringLiteral("name")) >= 0
            ? QStringLiteral("name")
            : QStringLiteral("description");
        if (Destino->fieldIndex(campo) >= 0)
            Destino->locate(campo, BuscaIncremental, { true, true });
    }
    m_tmBusca->start();
    return true;
}
