/*
 * Lays out the finished-orders report directly over a record set the caller keeps. prepare maps
 * five order fields to columns, turning the payment code into a word, and adds a summary band with
 * the sum of the total field. The rows are read in place, so that set must stay alive until the
 * preview or any writing of the report is done. preview only hands the prepared report to the
 * shared preview.
 */
#include "untRelVendas.h"

#include "untExtratoBoleto.h"

#include "recordset.h"

#include <QPainter>

TfrmRelVendas::TfrmRelVendas(QObject *parent)
    : QObject(parent)
{
}

QString TfrmRelVendas::paymentText(const QString &code)
{
    if (code == QLatin1String("DELIVERY_CARD"))
        return QStringLiteral("CARTAO");
    if (code == QLatin1String("DELIVERY_CASH"))
        return QStringLiteral("DINHEIRO");
    return code;
}

void TfrmRelVendas::prepare(
    const mivo::RecordSet *pedidos, const QString &title, const QString &period)
{
    // field builds, for one field name, a cell reader that looks the field up by name on each call
    // and returns the cell's text.
    const auto field = [](const QString &name) {
        return [name](const mivo::RecordSet &rs, int row) {
            return rs.textAt(row, rs.fieldIndex(name));
        };
    };
    m_rows = mivo::RecordSetRows(pedidos,
        { { QStringLiteral("PEDIDO"), field(QStringLiteral("sequencia")) },
            { QStringLiteral("DATA"), field(QStringLiteral("datahora")) },
            { QStringLiteral("CLIENTE"), field(QStringLiteral("CliName")) },
            mivo::moneyColumn(QStringLiteral("VALOR"), QStringLiteral("total")),
            { QString(), [](const mivo::RecordSet &rs, int row) {
                 // The payment column has no title. Its cells show paymentText's word for the
                 // stored code, or the code itself when it is not one of the two known codes.
                 return paymentText(rs.textAt(row, rs.fieldIndex(QStringLiteral("payment_type"))));
             } } });
    // A fresh report, so a second prepare keeps nothing of the first one's titles or summary.
    m_report = mivo::BandedReport();
    m_report.setTitleLines({ title, period });
    m_report.setRows(&m_rows);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    m_report.setColumns(
        { { 0.7, right }, { 1.4, left }, { 2.4, left }, { 1, right }, { 1, left } });
    m_report.setAlternatingRows(true);
    // A null set gives a total of 0 instead of being dereferenced. The sum is fixed here, so rows
    // changed after prepare are not added into the summary.
    const double total = pedidos ? mivo::sumOf(*pedidos, QStringLiteral("total")) : 0.0;
    m_report.setSummary(
        { 10, [total](QPainter &p, const QRectF &band, const mivo::ReportPageInfo &) {
             p.setFont(mivo::reportFont(9, true));
             p.drawLine(band.topLeft(), band.topRight());
             p.drawText(band.adjusted(0, 2, 0, 0), Qt::AlignRight | Qt::AlignVCenter,
                 QStringLiteral("Total das vendas: R$ ") + mivo::moneyText(total));
         } });
}

void TfrmRelVendas::preview(QWidget *parent)
{
    showReportPreview(m_report, QStringLiteral("Pedidos finalizados"), parent);
}
