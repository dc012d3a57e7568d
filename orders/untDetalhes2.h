#pragma once

#include <QDialog>
#include <memory>

class QPlainTextEdit;

namespace Ui
{
class TfrmDetalhes2;
}

namespace mivo
{
class RecordSet;
class RecordSetModel;
} // namespace mivo

// The luck-number draw's winner: customer, phone, order number, restaurant, instant,
// neighbourhood, city and order id, read-only, with the order's receipt. When several
// orders hold the drawn number they are all listed and the operator picks one.
class TfrmDetalhes2 final : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmDetalhes2(QWidget *parent = nullptr);
    ~TfrmDetalhes2() override;

    QPlainTextEdit *Memo1() const;
    // Shows the orders of `sorteio` (the draw's rows, at least one) modally, the first one
    // chosen. The rows are read in place and let go when the window closes.
    void Mostrar(mivo::RecordSet *sorteio);

    // An instant of the server (Unix seconds) as local date and time, "dd/mm/yyyy hh:mm";
    // any other text as it is.
    static QString dataLocal(const QString &unixSeconds);

    // The program's window; made on first use.
    static TfrmDetalhes2 *instancia();

private:
    void mostrarLinha(int linha);

    std::unique_ptr<Ui::TfrmDetalhes2> ui;
    mivo::RecordSetModel *m_modelo = nullptr;
};

extern TfrmDetalhes2 *frmDetalhes2;
