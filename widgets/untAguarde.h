#pragma once

#include <QDialog>
#include <memory>

class QLabel;

namespace Ui
{
class TfrmAguarde;
}

// The one wait popup of the program: a borderless line of text centred on the screen.
// Two uses:
//  - around a blocking fetch: frmAguarde->mostrar("Aguarde! Buscando ..."); fetch;
//    frmAguarde->fechar();
//  - modally for 900 ms through TfrmPrincipal::MostrarAguarde (the store confirmation).
class TfrmAguarde final : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmAguarde(QWidget *parent = nullptr);
    ~TfrmAguarde() override;

    // Sets Panel2's text, shows the popup without blocking and paints it at once, so it is
    // on screen before the caller blocks the thread with a fetch.
    void mostrar(const QString &texto);
    // Hides the popup (also ends a modal showing).
    void fechar();

    QString texto() const;
    void setTexto(const QString &texto);
    QLabel *Panel2() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void centralizarNaTela();

    std::unique_ptr<Ui::TfrmAguarde> ui;
};

extern TfrmAguarde *frmAguarde;
