#include "untFechaRestaurantes.h"
#include "ui_untFechaRestaurantes.h"

#include "orderstatuscolours.h"

#include "helpers.h"
#include "recordset.h"
#include "recordsetmodel.h"
#include "session.h"
#include "untDM.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPalette>
#include <cmath>

using mivo::QuotedSQL;

namespace
{

const QString Aberto = QStringLiteral("Aberto");
const QString Fechado = QStringLiteral("Fechado");

// Day count of a date, as date fields hold it (days since 30/12/1899).
qint64 diaDe(const QDate &dia)
{
    return QDate(1899, 12, 30).daysTo(dia);
}

} // namespace

TfrmFecharRestaurantes::TfrmFecharRestaurantes(QWidget *parent)
    : MdiChild(parent)
    , ui(std::make_unique<Ui::TfrmFecharRestaurantes>())
{
    ui->setupUi(this);

    m_qrRestaurant = mivo::TDM::create(mivo::TDM::Set::Restaurant, this);
    m_qrCities = mivo::TDM::create(mivo::TDM::Set::Cities, this);
    mivo::RecordSet *restaurantes = m_qrRestaurant;
    mivo::RecordSet *cidades = m_qrCities;

    m_restaurantes = new mivo::RecordSetModel(restaurantes, this);
    m_restaurantes->setColumns({ { QStringLiteral("name"), QStringLiteral("Nome"), 326, {} } });
    ui->DBGrid1->setAlternatingRowColors(false);
    QPalette paleta = ui->DBGrid1->palette();
    paleta.setColor(QPalette::Base, QColor(215, 230, 240)); // 15787735
    ui->DBGrid1->setPalette(paleta);
    prepararTitulos(ui->DBGrid1);
    ui->DBGrid1->setModel(m_restaurantes);

    // The chooser lists the cities' names; the id is looked up by the text.
    m_cidades = new mivo::RecordSetModel(cidades, this);
    m_cidades->setColumns({ { QStringLiteral("name"), QStringLiteral("name"), 0, {} } });
    ui->cbCidade->setModel(m_cidades);
    ui->cbCidade->setModelColumn(0);
    ui->cbCidade->setCurrentIndex(-1);

    ListLoad load;
    load.target = cidades;
    load.sql
        = [] { return QStringLiteral("select * from cities where enabled > 0 order by name"); };
    load.waitText = QStringLiteral("Aguarde! Buscando cidades");
    load.delayMs = 200;
    startWindow(load);

    connect(ui->btListar, &QPushButton::clicked, this, &TfrmFecharRestaurantes::btListarClick);
    // A mouse click on a row; moving with the keyboard changes nothing beside the grid.
    connect(
        ui->DBGrid1, &QAbstractItemView::clicked, this, &TfrmFecharRestaurantes::DBGrid1CellClick);
    connect(ui->swAberto, &ToggleSwitch::clicked, this, &TfrmFecharRestaurantes::swAbertoClick);
}

TfrmFecharRestaurantes::~TfrmFecharRestaurantes() = default;

bool TfrmFecharRestaurantes::FormKeyDown(QKeyEvent *)
{
    return false;
}

QString TfrmFecharRestaurantes::TextoData(const QDate &dia)
{
    return QStringLiteral("%1/%2/%3").arg(dia.year()).arg(dia.month()).arg(dia.day());
}

QString TfrmFecharRestaurantes::TextoSQL(const QString &idCidade)
{
    return QStringLiteral("select * from restaurant where city_id = %1 order by name;")
        .arg(QuotedSQL(idCidade));
}

QString TfrmFecharRestaurantes::CidadeEscolhida() const
{
    const mivo::RecordSet *cidades = m_qrCities;
    if (!cidades)
        return {};
    const QString texto = ui->cbCidade->currentText();
    const int nome = cidades->fieldIndex(QStringLiteral("name"));
    const int id = cidades->fieldIndex(QStringLiteral("id"));
    // Read in place: the shared record set's current record stays where it is.
    for (int linha = 0; linha < cidades->recordCount(); ++linha)
        if (cidades->textAt(linha, nome).compare(texto, Qt::CaseInsensitive) == 0)
            return cidades->textAt(linha, id);
    return {};
}

void TfrmFecharRestaurantes::showEvent(QShowEvent *event)
{
    m_restrito = mivo::session().restricted();
    // A partner works in one city: the whole city band goes, not only its controls.
    ui->Panel2->setVisible(!m_restrito);
    ui->cbCidade->setVisible(!m_restrito);
    ui->btListar->setVisible(!m_restrito);
    MdiChild::showEvent(event);
}

void TfrmFecharRestaurantes::aposCarregar()
{
    // The list of cities arrived; none is chosen until the operator picks one.
    ui->cbCidade->setCurrentIndex(-1);
    ui->cbCidade->setEditText(QString());
    // A partner sees the restaurants of the current city at once, without a popup.
    if (m_restrito && mivo::DM)
        mivo::DM->BuscarDados(QString(), m_qrRestaurant, TextoSQL(mivo::session().cityId()));
}

void TfrmFecharRestaurantes::btListarClick()
{
    if (!mivo::DM)
        return;
    const QString sql = TextoSQL(CidadeEscolhida());
    comAguarde(QStringLiteral("Aguarde..."),
        [&] { return mivo::DM->BuscarDados(QString(), m_qrRestaurant, sql); });
}

bool TfrmFecharRestaurantes::EstaFechado(const mivo::RecordSet *restaurantes) const
{
    const QString campo = QStringLiteral("closed");
    if (restaurantes->isNull(campo))
        return false;
    return qint64(std::floor(restaurantes->asDateTime(campo))) == diaDe(QDate::currentDate());
}

void TfrmFecharRestaurantes::DBGrid1CellClick()
{
    const mivo::RecordSet *restaurantes = m_qrRestaurant;
    if (!restaurantes || restaurantes->recordCount() == 0)
        return;
    m_idClicado = restaurantes->asString(QStringLiteral("id"));
    ui->lbNome->setText(restaurantes->asString(QStringLiteral("name")));
    // Setting the switch from here stores nothing.
    const bool fechado = EstaFechado(restaurantes);
    ui->swAberto->setLigado(!fechado);
    ui->lbEstado->setText(fechado ? Fechado : Aberto);
}

void TfrmFecharRestaurantes::swAbertoClick()
{
    mivo::RecordSet *restaurantes = m_qrRestaurant;
    // The switch acts on the row last clicked only. The id is compared as well as the
    // name, so a twin of the same name that the keyboard moved to is never changed.
    if (!restaurantes || restaurantes->recordCount() == 0 || m_idClicado.isEmpty()
        || ui->lbNome->text() != restaurantes->asString(QStringLiteral("name"))
        || m_idClicado != restaurantes->asString(QStringLiteral("id"))) {
        ui->lbEstado->setText(QStringLiteral("Clique no restaurante"));
        return;
    }
    const QString id = QuotedSQL(restaurantes->asString(QStringLiteral("id")));
    if (ui->swAberto->ligado()) {
        mivo::DM->GravarDados(QStringLiteral("Restaurante Aberto"),
            QStringLiteral("update restaurant set closed = null where id = ") + id);
        ui->lbEstado->setText(Aberto);
    } else {
        mivo::DM->GravarDados(QStringLiteral("Restaurante Fechado"),
            QStringLiteral("update restaurant set closed = %1 where id = %2")
                .arg(QuotedSQL(TextoData(QDate::currentDate())), id));
        ui->lbEstado->setText(Fechado);
    }
    Reler();
}

void TfrmFecharRestaurantes::Reler()
{
    mivo::RecordSet *restaurantes = m_qrRestaurant;
    const QString cidade = m_restrito ? mivo::session().cityId() : CidadeEscolhida();
    mivo::DM->BuscarDados(QString(), restaurantes, TextoSQL(cidade));
    restaurantes->locate(QStringLiteral("name"), ui->lbNome->text());
}
