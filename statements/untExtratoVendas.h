#pragma once

#include "bandedreport.h"
#include "recordsetrows.h"

#include <QDate>
#include <QObject>

class QWidget;

// The sales statement report: a restaurant's delivered orders per day over a period, two
// columns of days, the total at the foot of the page. It fetches into record sets of its
// own, so the statement window that opens it keeps showing its own query.
class TfrmExtratoVendas final : public QObject
{
    Q_OBJECT

public:
    explicit TfrmExtratoVendas(QObject *parent = nullptr);

    static QString dailySql(const QString &restaurantId, qint64 start, qint64 end);
    static QString totalSql(const QString &restaurantId, qint64 start, qint64 end);

    // Fetches the period's days and total and lays the report out; false when a fetch
    // failed (the operator was told by the fetch).
    bool fetch(const QString &restaurantId, const QString &restaurantName, const QDate &start,
        const QDate &end);
    const mivo::BandedReport &report() const { return m_report; }
    mivo::RecordSet *qrExtrato() const { return m_qrExtrato; }
    mivo::RecordSet *qrTotal() const { return m_qrTotal; }
    void preview(QWidget *parent);

private:
    mivo::RecordSet *m_qrExtrato = nullptr;
    mivo::RecordSet *m_qrTotal = nullptr;
    mivo::RecordSetRows m_rows;
    mivo::BandedReport m_report;
};
