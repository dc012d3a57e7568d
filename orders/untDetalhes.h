#pragma once

#include <QDialog>
#include <QFont>
#include <memory>

class QPlainTextEdit;

namespace Ui
{
class TfrmDetalhes;
}

// The receipt viewer: a fixed-size modal dialog with the order's printed receipt in a
// pale-yellow fixed-pitch text box, which it prints (receiptprint.h). Created once at
// start-up and reused by every window that shows receipts.
class TfrmDetalhes final : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmDetalhes(QWidget *parent = nullptr);
    ~TfrmDetalhes() override;

    QPlainTextEdit *Memo1() const;
    // Clears the text box, adds `texto` and shows the viewer modally.
    void Mostrar(const QString &texto);

    // The program's viewer; made on first use when start-up has not made it.
    static TfrmDetalhes *instancia();

private:
    std::unique_ptr<Ui::TfrmDetalhes> ui;
};

extern TfrmDetalhes *frmDetalhes;

// The receipts' fixed-pitch face.
QFont fonteRecibo();

// A stored receipt as shown: each backslash-n pair, and any real line break, becomes a
// line break; a backslash before any other character stays as it is.
QString TextoRecibo(const QString &bruto);

// Fetches the receipt of an order into qrTxt and returns its 48-column text as shown
// (empty when the order has no receipt or the fetch fails).
QString LerRecibo(const QString &idPedido);

// The receipt of an order in the viewer, shown modally (empty when it has none).
void MostrarRecibo(const QString &idPedido);
