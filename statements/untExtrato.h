#pragma once

#include "boleto.h"
#include "mdichild.h"

#include <QDate>
#include <memory>
#include <optional>

namespace Ui
{
class TfrmExtrato;
}

namespace mivo
{
class RecordSet;
class RecordSetModel;
} // namespace mivo

class QChartView;
class TfrmBoleto;
class TfrmExtratoVendas;

// A restaurant's delivered orders of a period, day by day, with its commission and the
// settlement ("Líquido"); the boleto issued for that settlement is decoded here and printed
// with the statement.
class TfrmExtrato final : public MdiChild
{
    Q_OBJECT

public:
    explicit TfrmExtrato(QWidget *parent = nullptr);
    ~TfrmExtrato() override;

    // The two instants (Unix seconds) the statements compare with "between": 00:00 local
    // time (UTC-3) of the first day and the last second of the last day.
    struct Bounds {
        qint64 start = 0;
        qint64 end = 0;
    };
    static Bounds periodBounds(const QDate &first, const QDate &last);
    // The whole previous calendar month of `today`.
    static std::pair<QDate, QDate> defaultPeriod(const QDate &today);
    // A percentage as typed ("5", "5,5", "5.5"), between 0 and 100; nullopt otherwise.
    static std::optional<double> parsePercent(const QString &text);

    static QString dailySql(const QString &restaurantId, const Bounds &bounds);
    static QString totalsSql(const QString &restaurantId, const Bounds &bounds);
    static QString commissionSql(
        const QString &restaurantId, const Bounds &bounds, double cash, double card);
    static QString commissionDueSql(
        const QString &restaurantId, const Bounds &bounds, double cash, double card);
    static QString restaurantsSql(const QString &cityId);

    // The restaurant id the chooser's text names (empty when none).
    QString chosenRestaurantId() const;
    // The line decoded last (nullopt before one, or after a refused one).
    const std::optional<mivo::DecodedBoleto> &decodedLine() const { return m_boleto; }
    // The settlement of the last query (nullopt before one, or after a failed one).
    std::optional<double> settlement() const { return m_settlement; }

    // Writes the grid's rows as the spreadsheets of Brazil read them; false when it
    // cannot be written.
    bool writeCsv(const QString &fileName) const;

    mivo::RecordSet *qrExtrato() const { return m_qrExtrato; }
    mivo::RecordSet *qrTotal() const { return m_qrTotal; }
    mivo::RecordSet *qrComissao() const { return m_qrComissao; }
    mivo::RecordSet *qrTComissao() const { return m_qrTComissao; }
    QChartView *chartView() const { return m_chart; }
    TfrmBoleto *boletoReport() const { return m_boletoReport.get(); }
    TfrmExtratoVendas *salesReport() const { return m_salesReport.get(); }

public Q_SLOTS:
    void btConsultarClick();
    void edtBarCodeKeyPress();
    void btImprimirClick();
    void btRelatorioClick();
    void btExportarCSVClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool fetchAll(const QString &restaurantId, const Bounds &bounds, double cash, double card);
    void clearFigures();
    void showFigures();
    void rebuildChart();
    void clearDecoded();
    void showDecoded();
    QString restaurantName() const;

    std::unique_ptr<Ui::TfrmExtrato> ui;
    mivo::RecordSet *m_qrRestaurant = nullptr;
    mivo::RecordSet *m_qrExtrato = nullptr;
    mivo::RecordSet *m_qrTotal = nullptr;
    mivo::RecordSet *m_qrComissao = nullptr;
    mivo::RecordSet *m_qrTComissao = nullptr;
    mivo::RecordSetModel *m_restaurants = nullptr;
    mivo::RecordSetModel *m_days = nullptr;
    QChartView *m_chart = nullptr;
    std::optional<mivo::DecodedBoleto> m_boleto;
    std::optional<double> m_settlement;
    // What the last query was over, for the printouts.
    QString m_queriedRestaurant;
    QDate m_queriedStart;
    QDate m_queriedEnd;
    QString m_cashPercent;
    QString m_cardPercent;
    std::unique_ptr<TfrmBoleto> m_boletoReport;
    std::unique_ptr<TfrmExtratoVendas> m_salesReport;
    bool m_periodSet = false;
};
