#pragma once

#include "mdichild.h"

#include <memory>

namespace Ui
{
class TfrmHistoricoPedidos;
}

namespace mivo
{
class RecordSet;
class RecordSetModel;
} // namespace mivo

// One app customer's orders: opened from the customers register with the last 90 days of
// every status; "Consultar" narrows to a period and one finished status.
class TfrmHistoricoPedidos final : public MdiChild
{
    Q_OBJECT

public:
    explicit TfrmHistoricoPedidos(QWidget *parent = nullptr);
    ~TfrmHistoricoPedidos() override;

    mivo::RecordSet *qrHistorico() const { return m_qrHistorico; }
    QString idCliente() const { return m_idCliente; }
    // The next "Consultar" (or the first load) reads this customer's orders.
    void setIdCliente(const QString &id) { m_idCliente = id; }

    // The customers register's request: a new window owned by `dono`, or `aberta` with the
    // new customer, brought forward without reading again.
    static QWidget *abrir(QWidget *dono, QWidget *aberta, const QString &idCliente);

    bool FormKeyDown(QKeyEvent *event) override;

public Q_SLOTS:
    void btConsultarClick();
    void Copiar1Click();
    void DBGrid1DblClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void mostrarMenu(const QPoint &posicao);

    std::unique_ptr<Ui::TfrmHistoricoPedidos> ui;
    mivo::RecordSet *m_qrHistorico = nullptr;
    QString m_idCliente;
    bool m_periodoPosto = false;
};
