#pragma once

#include "cadastrobase.h"

#include <memory>

class QTimer;

namespace Ui
{
class TfrmControlarCupons;
}

// The promotion coupons: description, code, how many, discount value, last valid day,
// one per customer, the one restaurant where valid (none: every one) and active.
// Search-first; reached only through the tools password.
class TfrmControlarCupons final : public TfrmCadastro
{
    Q_OBJECT

public:
    explicit TfrmControlarCupons(QWidget *parent = nullptr);
    ~TfrmControlarCupons() override;

    // Date, zero value and zero quantity checks besides the required fields.
    bool CamposObrigatorios() override;
    // F3 runs the restaurant lookup while "Localizar" is disabled (edit mode).
    bool FormKeyDown(QKeyEvent *event) override;

    // The values stored for enabled and once.
    int flagAtivo() const { return m_ativo; }
    int flagUmPorUsuario() const { return m_umPorUsuario; }
    mivo::RecordSet *qrPes() const { return m_qrPes; }

protected:
    bool alternavel(const QWidget *controle, int tag) const override;
    void copiarRegistro(mivo::RecordSet *registro) override;
    QString sqlIncluir() override;
    QString sqlAlterar() override;
    void aposNovo() override;
    void aposVoltarNavegacao() override;

private:
    // The values of a store, in the order of the insert's columns after the id.
    QStringList valores() const;
    void tmStatusTimer();

    std::unique_ptr<Ui::TfrmControlarCupons> ui;
    mivo::RecordSet *m_nomeRestaurante = nullptr; // the name behind a stored restaurant id
    mivo::RecordSet *m_qrPes = nullptr;
    QTimer *m_tmStatus = nullptr;
    int m_ativo = 0;
    int m_umPorUsuario = 0;
};
