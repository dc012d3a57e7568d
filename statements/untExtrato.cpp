/*
 * The statement window for a restaurant's delivered orders. The restaurant list loads when the
 * window starts. Consultar validates the period, the two commission percentages and the
 * restaurant, then fills four record sets from SQL (daily rows, totals, commission, commission
 * due), shows the figures and rebuilds the daily chart. Entering a typeable line decodes it into
 * m_boleto. Printing needs both a successful query (m_settlement) and a decoded boleto, and passes
 * the values saved at query time, not the current edits, to the boleto printout. A failed query
 * empties every set and resets m_settlement, so stale figures cannot be printed.
 */
#include "untExtrato.h"
#include "ui_untExtrato.h"

#include "boletodrawing.h"
#include "untExtratoBoleto.h"
#include "untExtratoVendas.h"

#include "datagrid.h"
#include "helpers.h"
#include "prompts.h"
#include "recordset.h"
#include "recordsetmodel.h"
#include "session.h"
#include "settings.h"
#include "untDM.h"

#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStackedBarSeries>
#include <QValueAxis>

#include <cmath>

using mivo::QuotedSQL;

namespace
{

// Format pattern for the money labels and grid columns.
const QString Money = QStringLiteral("R$ #,##0.00");
const QString NoOrders = QStringLiteral("Nenhum pedido entregue no período");

QString money(double value)
{
    return mivo::br::formatNumber(value, Money);
}

// "1234,50": what a spreadsheet set to Portuguese (Brazil) reads as a number.
QString plainDecimal(double value)
{
    // No grouping and a decimal comma: 1234.5 gives "1234,50".
    return QString::number(value, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

// Shared tail of every statement: only DELIVERED orders of the restaurant, with created_at between
// the two bounds inclusive. The bounds go in as integers; the id and status go through QuotedSQL.
QString where(const QString &restaurantId, const TfrmExtrato::Bounds &bounds)
{
    return QStringLiteral(" from orders where restaurant_id = %1 and created_at between %2 and %3 "
                          "and status = %4")
        .arg(QuotedSQL(restaurantId))
        .arg(bounds.start)
        .arg(bounds.end)
        .arg(QuotedSQL(QStringLiteral("DELIVERED")));
}

// Sums totals of cash orders only, counting 0 for every other payment type; cardSum does the same
// for card orders.
QString cashSum()
{
    return QStringLiteral("sum(case WHEN payment_type = %1 THEN total ELSE 0 END)")
        .arg(QuotedSQL(QStringLiteral("DELIVERY_CASH")));
}

QString cardSum()
{
    return QStringLiteral("sum(case when  payment_type = %1 THEN total ELSE 0 END)")
        .arg(QuotedSQL(QStringLiteral("DELIVERY_CARD")));
}

} // namespace

TfrmExtrato::TfrmExtrato(QWidget *parent)
    : MdiChild(parent)
    , ui(std::make_unique<Ui::TfrmExtrato>())
{
    ui->setupUi(this);

    // All five record sets are parented to the window and live as long as it does.
    m_qrRestaurant = mivo::TDM::create(mivo::TDM::Set::Restaurant, this);
    m_qrExtrato = mivo::TDM::create(mivo::TDM::Set::Extrato, this);
    m_qrTotal = mivo::TDM::create(mivo::TDM::Set::Total, this);
    m_qrComissao = mivo::TDM::create(mivo::TDM::Set::Comissao, this);
    m_qrTComissao = mivo::TDM::create(mivo::TDM::Set::TComissao, this);

    m_restaurants = new mivo::RecordSetModel(m_qrRestaurant, this);
    // The combo shows the name column. Index -1 starts with no choice, so chosenRestaurantId stays
    // empty until a name is picked or typed.
    m_restaurants->setColumns({ { QStringLiteral("name"), QStringLiteral("name"), 0, {} } });
    ui->cbRestaurant->setModel(m_restaurants);
    ui->cbRestaurant->setModelColumn(0);
    ui->cbRestaurant->setCurrentIndex(-1);

    m_days = new mivo::RecordSetModel(m_qrExtrato, this);
    // Each entry pairs a field from dailySql with the grid header, a width and an optional format.
    // TOTAL and CUPONS use the money format.
    m_days->setColumns({ { QStringLiteral("Data"), QStringLiteral("DATA"), 90, {} },
        { QStringLiteral("qnt"), QStringLiteral("PEDIDOS"), 80, {} },
        { QStringLiteral("Total"), QStringLiteral("TOTAL"), 115, Money },
        { QStringLiteral("Cupons"), QStringLiteral("CUPONS"), 115, Money } });
    ui->DBGrid1->setAlternatingRowColors(false);
    QPalette palette = ui->DBGrid1->palette();
    palette.setColor(QPalette::Base, QColor(215, 230, 240)); // 15787735
    ui->DBGrid1->setPalette(palette);
    ui->DBGrid1->setModel(m_days);

    m_chart = new QChartView(ui->chartHolder);
    m_chart->setObjectName(QStringLiteral("chartDaily"));
    m_chart->setRenderHint(QPainter::Antialiasing);
    m_chart->setMinimumSize(420, 240);
    ui->layoutChart->addWidget(m_chart);
    // Called before any query, when m_settlement is empty, so the chart starts with no bars.
    rebuildChart();

    ui->mmInstructions->setPlainText(
        QStringLiteral("\nSr. Caixa, conceder desconto de 10% se pago até o vencimento\n"
                       "Sr. Caixa, cobrar juros de 0,01% ao dia após vencimento.\n"
                       "Sr. Caixa, cobrar multa de 1% após vencimento.\n"));
    ui->mmMessage->setPlainText(QStringLiteral(
        "Agradecemos a pontualidade no pagamento!\n\nPague em dia e receba 10% de desconto."));

    // The SQL is a lambda, so the session's city is read when the load runs rather than now.
    ListLoad load;
    load.target = m_qrRestaurant;
    load.sql = [] { return restaurantsSql(mivo::session().cityId()); };
    load.waitText = QStringLiteral("Aguarde! Buscando restaurantes");
    load.delayMs = 200;
    startWindow(load);

    connect(ui->btConsultar, &QPushButton::clicked, this, &TfrmExtrato::btConsultarClick);
    connect(ui->edtBarCode, &QLineEdit::returnPressed, this, &TfrmExtrato::edtBarCodeKeyPress);
    connect(ui->btImprimir, &QPushButton::clicked, this, &TfrmExtrato::btImprimirClick);
    connect(ui->btRelatorio, &QPushButton::clicked, this, &TfrmExtrato::btRelatorioClick);
    connect(ui->btExportarCSV, &QPushButton::clicked, this, &TfrmExtrato::btExportarCSVClick);
}

TfrmExtrato::~TfrmExtrato() = default;

// ---- statements

TfrmExtrato::Bounds TfrmExtrato::periodBounds(const QDate &first, const QDate &last)
{
    // Local time is UTC-3: a local day starts at 03:00 UTC. The end is the last second of
    // the last day, so an order at midnight belongs to one period only.
    const QDate epoch(1970, 1, 1);
    Bounds bounds;
    // First day 02/01/1970 gives start 1 × 86400 + 10800 = 97200. The same day as last gives end 2
    // × 86400 + 10800 − 1 = 183599, exactly 86400 seconds inclusive.
    bounds.start = epoch.daysTo(first) * 86400 + 10800;
    bounds.end = (epoch.daysTo(last) + 1) * 86400 + 10800 - 1;
    return bounds;
}

std::pair<QDate, QDate> TfrmExtrato::defaultPeriod(const QDate &today)
{
    // Always the whole previous month. On 15/03 it gives 01/02 to the last day of February, and in
    // January addDays(-1) crosses into December of the year before.
    const QDate firstOfThisMonth(today.year(), today.month(), 1);
    const QDate lastOfPrevious = firstOfThisMonth.addDays(-1);
    return { QDate(lastOfPrevious.year(), lastOfPrevious.month(), 1), lastOfPrevious };
}

std::optional<double> TfrmExtrato::parsePercent(const QString &text)
{
    // Accepts one to three integer digits with an optional dot or comma fraction: "5", "5,5" and
    // "5.5" pass, while "-1", ".5" and "1e2" fail. Values up to 999 pass the pattern and are then
    // refused above 100.
    static const QRegularExpression number(QStringLiteral("^\\d{1,3}([.,]\\d+)?$"));
    const QString trimmed = text.trimmed();
    if (!number.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = QString(trimmed).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok || value > 100)
        return std::nullopt;
    return value;
}

QString TfrmExtrato::restaurantsSql(const QString &cityId)
{
    return QStringLiteral("select * from restaurant where city_id = %1 order by name")
        .arg(QuotedSQL(cityId));
}

QString TfrmExtrato::dailySql(const QString &restaurantId, const Bounds &bounds)
{
    // The day text is made by from_unixtime after shifting created_at by the same three hours as
    // periodBounds. The total adds the coupon amounts back to the orders' totals.
    return QStringLiteral("select from_unixtime(created_at-10800,%1) data, "
                          "sum(total)+SUM(promocode_price) as total, %2 as DINHEIRO, %3 as CARTAO, "
                          "count(id) as qnt, SUM(promocode_price) as cupons")
               .arg(QuotedSQL(QStringLiteral("%d/%m/%Y")), cashSum(), cardSum())
        + where(restaurantId, bounds) + QStringLiteral(" group by data order by data;");
}

QString TfrmExtrato::totalsSql(const QString &restaurantId, const Bounds &bounds)
{
    return QStringLiteral("select sum(total)+SUM(promocode_price) as total, SUM(promocode_price) "
                          "as cupons, %1 as DINHEIRO, %2 as CARTAO")
               .arg(cashSum(), cardSum())
        + where(restaurantId, bounds) + QStringLiteral(";");
}

// The percentages go bare: they were checked to be numbers, and a quoted text would leave
// the server to guess what it means.
QString TfrmExtrato::commissionSql(
    const QString &restaurantId, const Bounds &bounds, double cash, double card)
{
    // Written into the SQL as formatarValor renders them, unquoted.
    const QString d = mivo::formatarValor(cash);
    const QString c = mivo::formatarValor(card);
    // The placeholders fill in order: %1 is the cash percentage, %2 the cash sum, %3 the card sum,
    // %4 the card percentage. Coupons are scaled by %1, the cash percentage.
    return QStringLiteral("select sum(total)+SUM(promocode_price) as total, "
                          "SUM(promocode_price)*%1/100 as cupons, %2*%1/100 as DINHEIRO, "
                          "%3*%4/100 as CARTAO")
               .arg(d, cashSum(), cardSum(), c)
        + where(restaurantId, bounds) + QStringLiteral(";");
}

QString TfrmExtrato::commissionDueSql(
    const QString &restaurantId, const Bounds &bounds, double cash, double card)
{
    const QString d = mivo::formatarValor(cash);
    const QString c = mivo::formatarValor(card);
    // A single TOTAL: coupons × cash % + cash × cash % + card × card %, all over 100.
    return QStringLiteral("select SUM(promocode_price)*%1/100 + %2*%1/100 + %3*%4/100 as TOTAL")
               .arg(d, cashSum(), cardSum(), c)
        + where(restaurantId, bounds) + QStringLiteral(";");
}

// ---- window

void TfrmExtrato::showEvent(QShowEvent *event)
{
    // The default period is set only on the first show, so later showings keep the user's dates.
    if (!m_periodSet) {
        m_periodSet = true;
        const auto [first, last] = defaultPeriod(QDate::currentDate());
        ui->edtStartDate->setDate(first);
        ui->edtEndDate->setDate(last);
    }
    MdiChild::showEvent(event);
}

QString TfrmExtrato::chosenRestaurantId() const
{
    // The combo text, not its index, decides the restaurant: the first name matching it
    // case-insensitively after trimming. A typed name matching none gives an empty id.
    const QString text = ui->cbRestaurant->currentText().trimmed();
    const int name = m_qrRestaurant->fieldIndex(QStringLiteral("name"));
    const int id = m_qrRestaurant->fieldIndex(QStringLiteral("id"));
    if (text.isEmpty())
        return {};
    for (int row = 0; row < m_qrRestaurant->recordCount(); ++row)
        if (m_qrRestaurant->textAt(row, name).compare(text, Qt::CaseInsensitive) == 0)
            return m_qrRestaurant->textAt(row, id);
    return {};
}

QString TfrmExtrato::restaurantName() const
{
    return ui->cbRestaurant->currentText().trimmed();
}

void TfrmExtrato::btConsultarClick()
{
    const QDate first = ui->edtStartDate->date();
    const QDate last = ui->edtEndDate->date();
    // Checks run in order: valid dates, their order, both percentages, the restaurant, then the
    // data module. The first failure stops with a message and focus on the field at fault.
    if (!first.isValid() || !last.isValid()) {
        mivo::Prompts::instance().message(QStringLiteral("Informe uma data válida"));
        ui->edtStartDate->setFocus();
        return;
    }
    if (last < first) {
        mivo::Prompts::instance().message(
            QStringLiteral("A data inicial deve ser menor que a data final"));
        ui->edtStartDate->setFocus();
        return;
    }
    // The percentages reach the statements as numbers, so they are checked first.
    const std::optional<double> cash = parsePercent(ui->edtD->text());
    const std::optional<double> card = parsePercent(ui->edtC->text());
    // Pairs each parsed value with its edit, so the failing one gets focus with its text selected
    // and the message names D or C.
    for (const auto &[value, field] :
        { std::pair { cash, ui->edtD }, std::pair { card, ui->edtC } }) {
        if (!value) {
            mivo::Prompts::instance().message(
                QStringLiteral("Comissão \"%1\": informe um número de 0 a 100 (5, 5,5 ou 5.5)")
                    .arg(field == ui->edtD ? QStringLiteral("D") : QStringLiteral("C")));
            field->setFocus();
            field->selectAll();
            return;
        }
    }
    // A name that matches no restaurant would give an empty statement that reads as a
    // restaurant without sales.
    const QString restaurantId = chosenRestaurantId();
    if (restaurantId.isEmpty()) {
        mivo::Prompts::instance().message(QStringLiteral("Escolha um restaurante da lista"));
        ui->cbRestaurant->setFocus();
        return;
    }
    // Without the data module the click does nothing, silently.
    if (!mivo::DM)
        return;

    const Bounds bounds = periodBounds(first, last);
    const bool ok = comAguarde(
        QStringLiteral("Aguarde..."), [&] { return fetchAll(restaurantId, bounds, *cash, *card); });
    // On failure every record set is emptied and m_settlement reset, since earlier queries in
    // fetchAll may already have refilled theirs.
    if (!ok) {
        clearFigures();
        return;
    }
    // Saved only after a successful query. Printing and export use these, so editing the fields
    // afterwards does not change what is printed.
    m_queriedRestaurant = restaurantName();
    m_queriedStart = first;
    m_queriedEnd = last;
    m_cashPercent = ui->edtD->text().trimmed();
    m_cardPercent = ui->edtC->text().trimmed();
    showFigures();
}

bool TfrmExtrato::fetchAll(
    const QString &restaurantId, const Bounds &bounds, double cash, double card)
{
    // One failure stops the query: the figures would otherwise mix two queries.
    return mivo::DM->BuscarDados(QString(), m_qrExtrato, dailySql(restaurantId, bounds))
        && mivo::DM->BuscarDados(QString(), m_qrTotal, totalsSql(restaurantId, bounds))
        && mivo::DM->BuscarDados(
            QString(), m_qrComissao, commissionSql(restaurantId, bounds, cash, card))
        && mivo::DM->BuscarDados(
            QString(), m_qrTComissao, commissionDueSql(restaurantId, bounds, cash, card));
}

void TfrmExtrato::clearFigures()
{
    for (mivo::RecordSet *rs : { m_qrExtrato, m_qrTotal, m_qrComissao, m_qrTComissao })
        rs->emptyDataSet();
    // Without a settlement, printing refuses and the chart draws no days.
    m_settlement.reset();
    m_queriedRestaurant.clear();
    ui->lbTotal->clear();
    ui->lbCoupons->clear();
    ui->lbCommission->clear();
    ui->lbNet->clear();
    ui->lbStatus->clear();
    rebuildChart();
}

void TfrmExtrato::showFigures()
{
    const QString total = QStringLiteral("Total");
    const QString coupons = QStringLiteral("Cupons");
    // Sums over no orders come back null: a period without sales shows zeros.
    const bool none = m_qrExtrato->recordCount() == 0 || m_qrTotal->recordCount() == 0
        || m_qrTotal->isNull(total);
    const double gross = m_qrTotal->asFloat(total);
    const double couponSum = m_qrTotal->asFloat(coupons);
    const double due = m_qrTComissao->asFloat(total);
    // The settlement is the commission due minus the coupon sum, rounded to cents. For example,
    // due 150.004 and coupons 20 give round(13000.4) / 100 = 130.00.
    m_settlement = std::round((due - couponSum) * 100) / 100;
    ui->lbTotal->setText(money(gross));
    ui->lbCoupons->setText(money(couponSum));
    ui->lbCommission->setText(money(due));
    ui->lbNet->setText(money(*m_settlement));
    ui->lbStatus->setText(none ? NoOrders : QString());
    rebuildChart();
}

void TfrmExtrato::rebuildChart()
{
    // A fresh chart on every call, so no series from a previous query remain.
    auto *chart = new QChart;
    chart->setTitle(QStringLiteral("Vendas por dia"));
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setAnimationOptions(QChart::NoAnimation);

    auto *cash = new QBarSet(QStringLiteral("Dinheiro"));
    auto *card = new QBarSet(QStringLiteral("Cartão"));
    auto *coupons = new QBarSet(QStringLiteral("Cupons"));
    cash->setColor(QColor(46, 125, 50));
    card->setColor(QColor(21, 101, 192));
    coupons->setColor(QColor(198, 40, 40));
    QStringList days;
    double highest = 0;
    if (m_settlement && m_queriedStart.isValid()) {
        // Every day of the period, those without orders at zero, so gaps show as gaps.
        QHash<qint64, int> rowOfDay;
        const int dataField = m_qrExtrato->fieldIndex(QStringLiteral("Data"));
        for (int row = 0; row < m_qrExtrato->recordCount(); ++row)
            rowOfDay.insert(qint64(m_qrExtrato->numberAt(row, dataField)), row);
        const int cashField = m_qrExtrato->fieldIndex(QStringLiteral("DINHEIRO"));
        const int cardField = m_qrExtrato->fieldIndex(QStringLiteral("CARTAO"));
        const int couponField = m_qrExtrato->fieldIndex(QStringLiteral("Cupons"));
        // One month gives day-only labels ("7"); a longer period gives day/month ("7/3").
        const bool oneMonth = m_queriedStart.month() == m_queriedEnd.month()
            && m_queriedStart.year() == m_queriedEnd.year();
        for (QDate day = m_queriedStart; day <= m_queriedEnd; day = day.addDays(1)) {
            const qint64 dayCount = QDate(1899, 12, 30).daysTo(day);
            const int row = rowOfDay.value(dayCount, -1);
            const double a = row < 0 ? 0 : m_qrExtrato->numberAt(row, cashField);
            const double b = row < 0 ? 0 : m_qrExtrato->numberAt(row, cardField);
            const double c = row < 0 ? 0 : m_qrExtrato->numberAt(row, couponField);
            *cash << a;
            *card << b;
            *coupons << c;
            // The highest stacked day sets the Y range with 10% headroom; with no sales the range
            // is 0 to 1.
            highest = std::max(highest, a + b + c);
            days << day.toString(oneMonth ? QStringLiteral("d") : QStringLiteral("d/M"));
        }
    }
    auto *series = new QStackedBarSeries;
    series->append(cash);
    series->append(card);
    series->append(coupons);
    chart->addSeries(series);

    // Day labels at every bar of a short period, else every few days, so they stay legible.
    auto *axisX = new QCategoryAxis;
    axisX->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // From −0.5 to n − 0.5, so each label sits on the centre of its bar. At least one category
    // keeps the range valid with no days.
    axisX->setRange(-0.5, std::max<qsizetype>(1, days.size()) - 0.5);
    axisX->setGridLineVisible(false);
    // Up to 16 days every day is labelled, up to 62 every fifth, beyond that every fifteenth. For
    // 31 days, labels fall at 0, 5, …, 30: seven of them.
    const int step = days.size() <= 16 ? 1 : days.size() <= 62 ? 5 : 15;
    for (int i = 0; i < days.size(); i += step)
        axisX->append(days.at(i), i);
    auto *axisY = new QValueAxis;
    axisY->setRange(0, highest > 0 ? highest * 1.1 : 1);
    axisY->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);
    series->attachAxis(axisX);
    series->attachAxis(axisY);

    // setChart releases the previous chart without deleting it, so it is deleted here once
    // replaced.
    QChart *old = m_chart->chart();
    m_chart->setChart(chart);
    delete old;
}

// ---- boleto

void TfrmExtrato::edtBarCodeKeyPress()
{
    // The field is rewritten with only its digits. Decoding fails only when the count is not 47,
    // and today's date decides the due date's factor cycle.
    const QString digits = mivo::typeableLineDigits(ui->edtBarCode->text());
    ui->edtBarCode->setText(digits);
    const auto decoded = mivo::decodeTypeableLine(digits, QDate::currentDate());
    if (!decoded) {
        // A failed entry also drops any earlier boleto, so printing cannot use it.
        clearDecoded();
        mivo::Prompts::instance().message(
            QStringLiteral("A linha digitável deve ter %1 dígitos (foram digitados %2)")
                .arg(mivo::kTypeableLineLength)
                .arg(digits.size()));
        return;
    }
    m_boleto = decoded;
    showDecoded();
}

void TfrmExtrato::clearDecoded()
{
    m_boleto.reset();
    ui->lbDueDate->clear();
    ui->lbValue->clear();
    ui->lbOwnNumber->clear();
    ui->lbBeneficiary->clear();
    ui->lbCheckDigits->clear();
    ui->imgBankLogo->clear();
}

void TfrmExtrato::showDecoded()
{
    const mivo::DecodedBoleto &b = *m_boleto;
    ui->lbDueDate->setText(b.dueDateText);
    ui->lbValue->setText(b.valueText);
    ui->lbOwnNumber->setText(b.ownNumber);
    ui->lbBeneficiary->setText(b.beneficiaryCode);
    QStringList wrong;
    for (mivo::BoletoCheckField field : b.wrongCheckDigits)
        wrong << mivo::boletoCheckFieldName(field);
    // This label's text is reused verbatim in the print question.
    ui->lbCheckDigits->setText(wrong.isEmpty()
            ? QString()
            : QStringLiteral("Dígito verificador incorreto: ") + wrong.join(QStringLiteral(", ")));

    // The pixmap takes the label's size on white, with a 1-pixel inset. The program folder is used
    // as a prefix with no separator added.
    QPixmap logo(ui->imgBankLogo->size());
    logo.fill(Qt::white);
    const QImage file
        = mivo::loadBankLogo(mivo::session().programFolder() + QStringLiteral("logos/colorido"), b);
    QPainter painter(&logo);
    const QRectF box = QRectF(logo.rect()).adjusted(1, 1, -1, -1);
    if (file.isNull())
        mivo::paintDrawnBankLogo(painter, box, b.bankCode);
    else
        painter.drawImage(box, file);
    // Painting ends before the pixmap is handed to the label.
    painter.end();
    ui->imgBankLogo->setPixmap(logo);
}

// ---- printouts and export

void TfrmExtrato::btImprimirClick()
{
    mivo::Prompts &prompts = mivo::Prompts::instance();
    // Printing needs a query and a decoded line. Wrong check digits or a value different from the
    // settlement each need a Yes to go on.
    if (!m_settlement) {
        prompts.message(QStringLiteral("Consulte o extrato antes de imprimir"));
        return;
    }
    if (!m_boleto) {
        prompts.message(
            QStringLiteral("Digite a linha digitável do boleto e tecle Enter antes de imprimir"));
        ui->edtBarCode->setFocus();
        return;
    }
    if (!m_boleto->checkDigitsValid()
        && prompts.question(
               QStringLiteral("%1. Imprimir assim mesmo?").arg(ui->lbCheckDigits->text()))
            != mivo::Prompts::Answer::Yes)
        return;
    // Both are compared in whole cents: a settlement of 130.00 gives 13000, matched against the
    // line's value field.
    const qint64 settlementCents = qint64(std::llround(*m_settlement * 100));
    if (m_boleto->valueCents != settlementCents
        && prompts.question(
               QStringLiteral("O valor do boleto (%1) é diferente do líquido "
                              "calculado (%2). Imprimir assim mesmo?")
                   .arg(money(double(m_boleto->valueCents) / 100), money(*m_settlement)))
            != mivo::Prompts::Answer::Yes)
        return;

    // Copies the values saved at query time together with the query's record sets.
    TfrmBoleto::Input input;
    input.extrato = m_qrExtrato;
    input.total = m_qrTotal;
    input.comissao = m_qrComissao;
    input.tcomissao = m_qrTComissao;
    input.restaurant = m_queriedRestaurant;
    input.start = m_queriedStart;
    input.end = m_queriedEnd;
    input.cashPercent = m_cashPercent;
    input.cardPercent = m_cardPercent;
    input.settlement = *m_settlement;
    input.boleto = *m_boleto;
    // Split on every newline. The default instructions start with one, so their first line is
    // empty, and the drawing still counts it among the four or five it shows.
    input.instructions = ui->mmInstructions->toPlainText().split(QLatin1Char('\n'));
    input.messages = ui->mmMessage->toPlainText().split(QLatin1Char('\n'));
    input.pixKey = mivo::settings().pixKey();
    input.bankLogo = mivo::loadBankLogo(
        mivo::session().programFolder() + QStringLiteral("logos/colorido"), *m_boleto);
    input.today = QDate::currentDate();
    // Created on the first print and reused, then prepared again with each new input.
    if (!m_boletoReport)
        m_boletoReport = std::make_unique<TfrmBoleto>();
    m_boletoReport->prepare(input);
    m_boletoReport->preview(this);
}

void TfrmExtrato::btRelatorioClick()
{
    const QDate first = ui->edtStartDate->date();
    const QDate last = ui->edtEndDate->date();
    // Only the date order is checked here, and the current edits are used, not the queried values;
    // percentages play no part.
    if (last < first) {
        mivo::Prompts::instance().message(
            QStringLiteral("A data inicial deve ser menor que a data final"));
        ui->edtStartDate->setFocus();
        return;
    }
    const QString restaurantId = chosenRestaurantId();
    if (restaurantId.isEmpty()) {
        mivo::Prompts::instance().message(QStringLiteral("Escolha um restaurante da lista"));
        ui->cbRestaurant->setFocus();
        return;
    }
    // Created on first use and kept for later reports.
    if (!m_salesReport)
        m_salesReport = std::make_unique<TfrmExtratoVendas>();
    // Its own record sets: the grid and figures here stay as they are.
    if (!comAguarde(QStringLiteral("Aguarde..."),
            [&] { return m_salesReport->fetch(restaurantId, restaurantName(), first, last); }))
        return;
    m_salesReport->preview(this);
}

void TfrmExtrato::btExportarCSVClick()
{
    // Exports the last query's daily rows and names the file after its dates.
    if (m_qrExtrato->recordCount() == 0) {
        mivo::Prompts::instance().message(QStringLiteral("Não há linhas para exportar"));
        return;
    }
    const QString suggested = QStringLiteral("extrato-%1-%2.csv")
                                  .arg(m_queriedStart.toString(QStringLiteral("yyyy-MM-dd")),
                                      m_queriedEnd.toString(QStringLiteral("yyyy-MM-dd")));
    const QString fileName = mivo::Prompts::instance().saveFileName(
        QStringLiteral("Exportar CSV"), QStringLiteral("Arquivos CSV (*.csv)"), suggested);
    // An empty name means the save dialog was cancelled.
    if (fileName.isEmpty())
        return;
    if (!writeCsv(fileName))
        mivo::Prompts::instance().message(
            QStringLiteral("Não foi possível gravar o arquivo %1").arg(fileName));
}

bool TfrmExtrato::writeCsv(const QString &fileName) const
{
    // Semicolon separators and CRLF line ends. Amounts use plainDecimal, so they carry a decimal
    // comma and no grouping.
    QString text = QStringLiteral("DATA;PEDIDOS;TOTAL;CUPONS\r\n");
    const int data = m_qrExtrato->fieldIndex(QStringLiteral("Data"));
    const int count = m_qrExtrato->fieldIndex(QStringLiteral("qnt"));
    const int total = m_qrExtrato->fieldIndex(QStringLiteral("Total"));
    const int coupons = m_qrExtrato->fieldIndex(QStringLiteral("Cupons"));
    for (int row = 0; row < m_qrExtrato->recordCount(); ++row) {
        text += m_qrExtrato->textAt(row, data) + QLatin1Char(';')
            + QString::number(qint64(m_qrExtrato->numberAt(row, count))) + QLatin1Char(';')
            + plainDecimal(m_qrExtrato->numberAt(row, total)) + QLatin1Char(';')
            + plainDecimal(m_qrExtrato->numberAt(row, coupons)) + QStringLiteral("\r\n");
    }
    // QSaveFile leaves any existing file untouched unless commit succeeds; an open or commit
    // failure returns false.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The byte order mark tells a spreadsheet the file is UTF-8.
    file.write("\xEF\xBB\xBF");
    file.write(text.toUtf8());
    return file.commit();
}
