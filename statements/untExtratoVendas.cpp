/*
 * Builds the sales statement report for one restaurant and period. Two SQL texts over the orders
 * table are run through the data module into two record sets this object owns: one groups
 * delivered orders by day, the other sums them. The daily rows are then laid out as a banded
 * report whose page footer carries the period total and the order count. fetch must succeed before
 * report() or preview() show the new period. A failed fetch empties both record sets and returns
 * before the layout is rebuilt.
 */
#include "untExtratoVendas.h"

#include "untExtrato.h"
#include "untExtratoBoleto.h"

#include "helpers.h"
#include "recordset.h"
#include "untDM.h"

#include <QPainter>

using mivo::QuotedSQL;

TfrmExtratoVendas::TfrmExtratoVendas(QObject *parent)
    : QObject(parent)
{
    // Both record sets are created with this object as parent, so they are freed with it and are
    // never the record sets the opening window queries.
    m_qrExtrato = mivo::TDM::create(mivo::TDM::Set::Extrato, this);
    m_qrTotal = mivo::TDM::create(mivo::TDM::Set::Total, this);
}

// The day key is created_at, shifted and formatted by SQL as dd/mm/yyyy text, and rows are grouped
// by that text. Each row gives data, total and qnt, which fetch maps to the DATA, TOTAL and
// PEDIDOS columns. The MySQL format's %d, %m and %Y are not QString::arg markers, because arg only
// replaces % followed by digits, so the later arg calls leave them alone.
QString TfrmExtratoVendas::dailySql(const QString &restaurantId, qint64 start, qint64 end)
{
    return QStringLiteral("select from_unixtime(created_at-10800,%1) data, sum(total) as total, "
                          "count(id) as qnt from orders where restaurant_id = %2 and created_at "
                          "between %3 and %4 and status = %5 group by data;")
        .arg(QuotedSQL(QStringLiteral("%d/%m/%Y")), QuotedSQL(restaurantId))
        .arg(start)
        .arg(end)
        .arg(QuotedSQL(QStringLiteral("DELIVERED")));
}

// Same filter as dailySql without the grouping, so the answer is a single row. SQL's sum gives
// NULL rather than 0 when no order matches.
QString TfrmExtratoVendas::totalSql(const QString &restaurantId, qint64 start, qint64 end)
{
    return QStringLiteral("select sum(total) as total from orders where restaurant_id = %1 and "
                          "created_at between %2 and %3 and status = %4;")
        .arg(QuotedSQL(restaurantId))
        .arg(start)
        .arg(end)
        .arg(QuotedSQL(QStringLiteral("DELIVERED")));
}

bool TfrmExtratoVendas::fetch(const QString &restaurantId, const QString &restaurantName,
    const QDate &start, const QDate &end)
{
    // Without a data module there is nothing to query, and the previous layout stays as it was.
    if (!mivo::DM)
        return false;
    // Both queries take the same integer bounds from periodBounds, so the daily rows and the total
    // cover exactly the same orders.
    const TfrmExtrato::Bounds bounds = TfrmExtrato::periodBounds(start, end);
    // The total is fetched only when the daily fetch succeeded. If either fetch fails, both sets
    // are emptied, so neither keeps rows that the other did not fetch for this period.
    if (!mivo::DM->BuscarDados(
            QString(), m_qrExtrato, dailySql(restaurantId, bounds.start, bounds.end))
        || !mivo::DM->BuscarDados(
            QString(), m_qrTotal, totalSql(restaurantId, bounds.start, bounds.end))) {
        m_qrExtrato->emptyDataSet();
        m_qrTotal->emptyDataSet();
        return false;
    }

    // Each column pairs its printed title with the record-set field it reads. qnt is shown as a
    // count and the total as money.
    m_rows = mivo::RecordSetRows(m_qrExtrato,
        { mivo::dateColumn(QStringLiteral("DATA"), QStringLiteral("Data")),
            mivo::countColumn(QStringLiteral("PEDIDOS"), QStringLiteral("qnt")),
            mivo::moneyColumn(QStringLiteral("TOTAL"), QStringLiteral("Total")) });
    // A fresh report drops the titles, footer and settings of any earlier fetch before they are
    // set again.
    m_report = mivo::BandedReport();
    m_report.setTitleLines({ QStringLiteral("EXTRATO DE VENDAS - ") + restaurantName.toUpper(),
        QStringLiteral("Período: ") + start.toString(QStringLiteral("dd/MM/yyyy"))
            + QStringLiteral(" a ") + end.toString(QStringLiteral("dd/MM/yyyy")) });
    m_report.setRows(&m_rows);
    m_report.setColumns({ { 1.2, Qt::AlignLeft | Qt::AlignVCenter }, { 0.8, Qt::AlignCenter },
        { 1, Qt::AlignRight | Qt::AlignVCenter } });
    m_report.setDetailColumns(2);
    // The total and the count are computed once here and captured by value. The footer therefore
    // prints the same figures on every page and never reads the record sets while painting.
    const double total = mivo::firstValue(m_qrTotal, QStringLiteral("Total"));
    // The order count is the sum of the per-day qnt values, taken as a double and converted to a
    // whole number for printing with a thousands separator.
    const qint64 orders = qint64(mivo::sumOf(*m_qrExtrato, QStringLiteral("qnt")));
    m_report.setPageFooter(
        { 12,
            [total, orders](QPainter &p, const QRectF &band, const mivo::ReportPageInfo &) {
                p.setFont(mivo::reportFont(9, true));
                p.drawLine(band.topLeft(), band.topRight());
                // Below the rule, a 2-unit gap is left and the rest of the band is split in two
                // halves. The total is aligned left in the left half, and the count is aligned
                // right in the same rectangle moved half a band to the right.
                const QRectF half(band.left(), band.top() + 2, band.width() / 2, band.height() - 2);
                p.drawText(half, Qt::AlignLeft | Qt::AlignVCenter,
                    QStringLiteral("Valor total dos pedidos: R$ ") + mivo::moneyText(total));
                p.drawText(half.translated(band.width() / 2, 0), Qt::AlignRight | Qt::AlignVCenter,
                    QStringLiteral("Quantidade de pedidos: ")
                        + mivo::br::formatNumber(double(orders), QStringLiteral("#,##0")));
            } },
        mivo::BandedReport::FooterPages::Every);
    return true;
}

void TfrmExtratoVendas::preview(QWidget *parent)
{
    showReportPreview(m_report, QStringLiteral("Extrato de vendas"), parent);
}
