/*
 * Runs the picture search dialog: a name search over products fills its own record set, and the
 * picture of the current row is downloaded into a preview. Loads always go through the single-shot
 * tmLoad timer, which the constructor starts so the caller's TextoSQL runs shortly after the
 * dialog opens and which the search button starts again. m_carregando keeps row changes made while
 * a load runs from each fetching a picture. The preview is set only by mostrarPrevia, so imagem()
 * and the shown picture always match.
 */
#include "untPesquisaImagens.h"
#include "ui_untPesquisaImagens.h"

#include "imagetransfer.h"

#include "helpers.h"
#include "recordset.h"
#include "recordsetmodel.h"
#include "untAguarde.h"
#include "untDM.h"
#include "uppercase.h"
#include "windowregistry.h"

#include <QPixmap>
#include <QPushButton>
#include <QTimer>

TfrmPesquisaImg::TfrmPesquisaImg(QWidget *parent)
    : QDialog(parent ? parent : mivo::windows().mainWindow())
    , ui(std::make_unique<Ui::TfrmPesquisaImg>())
{
    ui->setupUi(this);

    // Its own rows: the products form keeps the product it shows in its own record set.
    Destino = mivo::TDM::create(mivo::TDM::Set::PesProdutos, this);
    Destino->setIndexFieldNames(QStringLiteral("name"));
    m_model = new mivo::RecordSetModel(Destino, this);
    m_model->setColumns(
        { { QStringLiteral("name"), QStringLiteral("DESCRIÇÃO DO PRODUTO"), 570, {} } });
    ui->DBGrid1->setModel(m_model);

    connect(ui->BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->DBGrid1, &DataGrid::linhaDuploClique, this, &QDialog::accept);
    connect(ui->SpeedButton1, &QAbstractButton::clicked, this, &TfrmPesquisaImg::SpeedButton1Click);
    connect(ui->Edit1, &QLineEdit::returnPressed, this, &TfrmPesquisaImg::SpeedButton1Click);
    connect(ui->Edit1, &QLineEdit::textEdited, this,
        [this](const QString &texto) { mivo::upperCaseWhileTyping(ui->Edit1, texto); });
    // Each change of the current row downloads that row's picture, blocking until it arrives.
    connect(Destino, &mivo::RecordSet::currentChanged, this, [this](int linha) {
        // Rows arriving during a fetch fetch no pictures.
        if (m_carregando || linha < 0)
            return;
        buscarImagem(Destino->asString(QStringLiteral("img")));
    });

    m_tmLoad = new QTimer(this);
    m_tmLoad->setObjectName(QStringLiteral("tmLoad"));
    m_tmLoad->setSingleShot(true);
    // 200 ms, which lets the dialog appear before the blocking load starts.
    m_tmLoad->setInterval(200);
    connect(m_tmLoad, &QTimer::timeout, this, &TfrmPesquisaImg::tmLoadTimer);
    m_tmLoad->start();
}

TfrmPesquisaImg::~TfrmPesquisaImg() = default;

void TfrmPesquisaImg::setTextoBusca(const QString &texto)
{
    ui->Edit1->setText(texto.toUpper());
}

void TfrmPesquisaImg::showEvent(QShowEvent *event)
{
    // Centred on the main window before it is shown; with no main window it stays where it is.
    centralizarNaPrincipal();
    QDialog::showEvent(event);
}

void TfrmPesquisaImg::centralizarNaPrincipal()
{
    const QWidget *principal = mivo::windows().mainWindow();
    if (!principal)
        return;
    const QRect area = principal->frameGeometry();
    move(area.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
}

void TfrmPesquisaImg::tmLoadTimer()
{
    m_carregando = true;
    m_tmLoad->stop();
    ui->Panel1->setText(QStringLiteral(" :: Pesquisando ") + Assunto);
    // The strip is repainted at once because the fetch below blocks the event loop.
    ui->Panel1->repaint();
    if (frmAguarde)
        frmAguarde->mostrar(QStringLiteral("Aguarde! Buscando ") + Assunto);
    // A failed fetch leaves the grid as it was.
    if (mivo::DM)
        mivo::DM->BuscarDados(QString(), Destino, TextoSQL);
    if (frmAguarde)
        frmAguarde->fechar();
    m_carregando = false;
    // The first row's picture is fetched here because row changes during the fetch fetched none.
    if (Destino->recordCount() > 0) {
        Destino->first();
        buscarImagem(Destino->asString(QStringLiteral("img")));
    }
}

void TfrmPesquisaImg::SpeedButton1Click()
{
    // Only the emptiness check uses the trimmed text; the pattern below uses the field as typed.
    const QString texto = ui->Edit1->text().trimmed();
    if (texto.isEmpty()) {
        if (mivo::DM && mivo::DM->mostrarAguarde)
            mivo::DM->mostrarAguarde(QStringLiteral("Informe uma descrição"));
        ui->Edit1->setFocus();
        return;
    }
    Assunto = QStringLiteral(" Produtos");
    // The typed text, in upper case, is quoted between % signs, so any name containing it matches,
    // for example '%PIZZA%'.
    TextoSQL = QStringLiteral("select id, name, img from products where upper(name) like ")
        + mivo::QuotedSQL(QLatin1Char('%') + ui->Edit1->text().toUpper() + QLatin1Char('%'));
    // Restarting the timer delays the load by 200 ms rather than running it here.
    m_tmLoad->start();
}

void TfrmPesquisaImg::buscarImagem(const QString &nome)
{
    // A picture that cannot be fetched empties the preview: keeping the previous row's
    // picture would hand the caller a picture that is not the chosen one's.
    QImage imagem;
    // BaixarImagem also returns true for an empty answer with the holder unchanged, so the null
    // check catches a row with no picture data.
    if (!mivo::nomeImagemValido(nome) || !mivo::BaixarImagem(mivo::enderecoImagem(nome), imagem)
        || imagem.isNull()) {
        mostrarPrevia(QImage());
        return;
    }
    mostrarPrevia(imagem);
}

void TfrmPesquisaImg::mostrarPrevia(const QImage &imagem)
{
    m_preview = imagem;
    if (imagem.isNull())
        ui->Image1->clear();
    else
        ui->Image1->setPixmap(QPixmap::fromImage(imagem));
}
