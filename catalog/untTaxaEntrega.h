#pragma once

#include <QDialog>

#include <memory>

class QKeyEvent;

namespace Ui
{
class TfrmTaxaEntrega;
}

namespace mivo
{
class KeyPreview;
}

// The amounts of one delivery-fee row: the fee to the neighbourhood and the conditional
// fee from an order amount. Opens ready to type; Gravar (F12) stores and closes, Cancelar
// (Esc) locks the fields and leaves the dialog open until Fechar (Esc). A failed store
// keeps the dialog open with the typed amounts.
class TfrmTaxaEntrega final : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmTaxaEntrega(QWidget *parent = nullptr);
    ~TfrmTaxaEntrega() override;

    void mostrarLinha(const QString &id, const QString &nome, double taxa, double aPartirDe,
        double taxaCondicionada);
    // The amounts were stored.
    bool gravou() const { return m_gravou; }

public Q_SLOTS:
    void btGravarClick();
    void btCancelarClick();
    void btFecharClick();
    // Esc, the close box: closing only while Fechar is enabled.
    void reject() override;

private:
    bool FormKeyDown(QKeyEvent *event);
    void encerrarEdicao();

    std::unique_ptr<Ui::TfrmTaxaEntrega> ui;
    mivo::KeyPreview *m_teclas = nullptr;
    bool m_gravou = false;
};
