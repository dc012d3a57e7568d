#pragma once

#include "bandedreport.h"
#include "boleto.h"
#include "recordsetrows.h"

#include <QDate>
#include <QImage>
#include <QObject>
#include <QStringList>

class QWidget;

// The printed statement: the days of the statement window, the period's totals, the
// commission and the settlement, with the boleto at the foot of the last page.
class TfrmBoleto final : public QObject
{
    Q_OBJECT

public:
    struct Input {
        // The statement window's record sets (read, never changed).
        const mivo::RecordSet *extrato = nullptr;
        const mivo::RecordSet *total = nullptr;
        const mivo::RecordSet *comissao = nullptr;
        const mivo::RecordSet *tcomissao = nullptr;
        QString restaurant;
        QDate start, end;
        QString cashPercent, cardPercent; // as typed ("5", "5,5")
        double settlement = 0;
        mivo::DecodedBoleto boleto;
        QStringList instructions;
        QStringList messages;
        QString pixKey;
        QImage bankLogo; // null: drawn
        QDate today;
    };

    explicit TfrmBoleto(QObject *parent = nullptr);

    void prepare(const Input &input);
    const mivo::BandedReport &report() const { return m_report; }
    // The print preview with "Salvar PDF" (modal).
    void preview(QWidget *parent);

private:
    void paintSummary(QPainter &painter, const QRectF &band) const;

    Input m_input;
    mivo::RecordSetRows m_rows;
    mivo::BandedReport m_report;
};

// Opens a report's print preview; its "Salvar PDF" asks the file name and writes it.
void showReportPreview(const mivo::BandedReport &report, const QString &title, QWidget *parent);
