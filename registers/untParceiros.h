#pragma once

#include "cadastrobase.h"

#include <memory>

namespace Ui
{
class TfrmParceiros;
}

// The city partners' accounts: name, e-mail, phone, password (kept as its digest) and the
// city the partner is bound to at log-in. Search-first over every partner.
class TfrmParceiros final : public TfrmCadastro
{
    Q_OBJECT

public:
    explicit TfrmParceiros(QWidget *parent = nullptr);
    ~TfrmParceiros() override;

protected:
    void copiarRegistro(mivo::RecordSet *registro) override;
    bool validarGravacao() override;
    QString sqlIncluir() override;
    QString sqlAlterar() override;

private:
    std::unique_ptr<Ui::TfrmParceiros> ui;
    mivo::RecordSet *m_cidades = nullptr; // the city lookup and the city name
    // The digest of the partner on screen: written back by a change without a new password.
    QString m_senhaGravada;
};
