#pragma once

#include "cadastrobase.h"

#include <memory>

namespace Ui
{
class TfrmBairros;
}

// The neighbourhoods: found among the current city's, created in any served city, renamed.
// Search-first; a neighbourhood's city is chosen only when it is created.
class TfrmBairros final : public TfrmCadastro
{
    Q_OBJECT

public:
    explicit TfrmBairros(QWidget *parent = nullptr);
    ~TfrmBairros() override;

public Q_SLOTS:
    void btAlterarClick() override;

protected:
    void copiarRegistro(mivo::RecordSet *registro) override;
    QString sqlIncluir() override;
    QString sqlAlterar() override;

private:
    std::unique_ptr<Ui::TfrmBairros> ui;
    mivo::RecordSet *m_cidades = nullptr; // the city lookup and the city name
};
