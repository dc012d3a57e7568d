#pragma once

#include "cadastrobase.h"

#include <QPointer>
#include <memory>

class QTimer;

namespace Ui
{
class TfrmUsuariosMivo;
}

// The customers of the ordering app: found by a part of the phone or of the name, renamed,
// blocked or unblocked, and their order history opened. Customers are not created here.
// Search-first; reached only through the tools password.
class TfrmUsuariosMivo final : public TfrmCadastro
{
    Q_OBJECT

public:
    explicit TfrmUsuariosMivo(QWidget *parent = nullptr);
    ~TfrmUsuariosMivo() override;

    // The ID and the name; the phone is only shown, so a customer without one can still be
    // renamed or blocked.
    bool CamposObrigatorios() override;

    // The value stored for enabled.
    int flagAtivo() const { return m_ativo; }
    mivo::RecordSet *qrPes() const { return m_qrPes; }
    QWidget *historico() const { return m_historico; }

public Q_SLOTS:
    void btPesquisarClick() override;
    void btHistoricoClick();

protected:
    void copiarRegistro(mivo::RecordSet *registro) override;
    QString sqlAlterar() override;
    void aposVoltarNavegacao() override;

private:
    std::unique_ptr<Ui::TfrmUsuariosMivo> ui;
    mivo::RecordSet *m_qrPes = nullptr;
    QTimer *m_tmStatus = nullptr;
    QPointer<QWidget> m_historico;
    QString m_textoBusca;
    int m_ativo = 0;
};
