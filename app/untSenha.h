#pragma once

#include <QDialog>
#include <memory>

namespace Ui
{
class TfrmSenha;
}

// The log-in: the master account of the settings or a city partner. Shown once, modally,
// by the main window's first show; every way out other than a successful log-in ends the
// program with code 0.
class TfrmSenha final : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmSenha(QWidget *parent = nullptr);
    ~TfrmSenha() override;

    bool LogadoOk = false; // cleared on every show, set by a successful log-in

public Q_SLOTS:
    void reject() override; // Esc, "&Desistir" and the close box

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *alvo, QEvent *evento) override;

private:
    void BitBtn2Click(); // "&Identificar-se"
    void BitBtn1Click(); // "&Desistir"
    void Edit1Change(const QString &texto);
    bool contaMestre(const QString &usuario, const QString &senha) const;
    void pintarCampo(QWidget *campo, bool comFoco);

    std::unique_ptr<Ui::TfrmSenha> ui;
};

extern TfrmSenha *frmSenha;
