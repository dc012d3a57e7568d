#pragma once

#include "cadastrobase.h"

#include <memory>

namespace Ui
{
class TfrmUsuarios;
}

// The accounts of the restaurants' dashboard (table owner): one account at a time, found
// with the lookup, each tied to one restaurant, with its active and proprietor flags.
class TfrmUsuarios final : public TfrmCadastro
{
    Q_OBJECT

public:
    explicit TfrmUsuarios(QWidget *parent = nullptr);
    ~TfrmUsuarios() override;

protected:
    void copiarRegistro(mivo::RecordSet *registro) override;
    bool validarGravacao() override;
    QString sqlIncluir() override;
    QString sqlAlterar() override;
    void aposNovo() override;

private:
    QString flag(bool marcado) const { return marcado ? QStringLiteral("1") : QStringLiteral("0"); }

    std::unique_ptr<Ui::TfrmUsuarios> ui;
    mivo::RecordSet *m_nomeRestaurante = nullptr; // the name behind a stored restaurant id
    // The digest of the account on screen: written back by a change without a new password.
    QString m_senhaGravada;
};
