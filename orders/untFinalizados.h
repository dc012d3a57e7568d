#pragma once

#include "mdichild.h"

#include <memory>

class TfrmRelVendas;

namespace Ui
{
class TfrmFinalizados;
}

namespace mivo
{
class RecordSet;
class RecordSetModel;
} // namespace mivo

// The finished orders of one restaurant in a period, by status, with the finished-orders
// printout, one order found by its id and the luck-number draw. Its rows are its own: the
// monitor's refresh never touches them. Status changes belong to the monitor, so F5 to F8
// do nothing here.
class TfrmFinalizados final : public MdiChild
{
    Q_OBJECT

public:
    explicit TfrmFinalizados(QWidget *parent = nullptr);
    ~TfrmFinalizados() override;

    mivo::RecordSet *qrPedidos() const { return m_qrPedidos; }
    mivo::RecordSet *qrRestaurant() const { return m_qrRestaurant; }
    mivo::RecordSet *qrSorteio() const { return m_qrSorteio; }
    TfrmRelVendas *relatorio() const { return m_relatorio; }

    // The statement "Encontrar" sends for a luck number.
    static QString sqlSorteio(const QString &numero);

    bool FormKeyDown(QKeyEvent *event) override;

public Q_SLOTS:
    void btConsultarClick();
    void btImprimirClick();
    void btExportarCSVClick();
    void btFindOrderClick();
    void btEncontrarClick();
    void Copiar1Click();
    void DBGrid1DblClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString restauranteEscolhido() const;
    void mostrarMenu(const QPoint &posicao);

    std::unique_ptr<Ui::TfrmFinalizados> ui;
    mivo::RecordSet *m_qrPedidos = nullptr;
    mivo::RecordSet *m_qrRestaurant = nullptr;
    mivo::RecordSet *m_qrSorteio = nullptr;
    mivo::RecordSetModel *m_model = nullptr;
    TfrmRelVendas *m_relatorio = nullptr;
    bool m_periodoPosto = false;
};
