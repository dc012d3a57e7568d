#pragma once

#include "bandedreport.h"
#include "recordsetrows.h"

#include <QObject>

class QWidget;

// The finished orders report: the order list the finished-orders window shows, read in
// place from that window's record set (the window's own query, never the monitor's).
class TfrmRelVendas final : public QObject
{
    Q_OBJECT

public:
    explicit TfrmRelVendas(QObject *parent = nullptr);

    // Lays the report out over `pedidos` (order fields: sequencia, datahora, CliName, total,
    // payment_type), with the title and period line the window sets. Not copied: the rows
    // must live while the report is shown or written.
    void prepare(const mivo::RecordSet *pedidos, const QString &title, const QString &period);
    // "CARTAO" for "DELIVERY_CARD", "DINHEIRO" for "DELIVERY_CASH", any other code as stored.
    static QString paymentText(const QString &code);

    const mivo::BandedReport &report() const { return m_report; }
    void preview(QWidget *parent);

private:
    mivo::RecordSetRows m_rows;
    mivo::BandedReport m_report;
};
