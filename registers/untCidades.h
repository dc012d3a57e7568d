#pragma once

#include "cadastrobase.h"

#include <memory>

namespace Ui
{
class TfrmCidades;
}

namespace mivo
{
class RecordSetModel;
}

// The served cities: a list of every city, New and Change in an edit panel below it.
// The basic variant of the maintenance pattern; stores patch the list locally.
class TfrmCidades final : public TfrmCadastro
{
    Q_OBJECT

public:
    explicit TfrmCidades(QWidget *parent = nullptr);
    ~TfrmCidades() override;

protected:
    void copiarRegistro(mivo::RecordSet *registro) override;
    bool validarGravacao() override;
    QString sqlIncluir() override;
    QString sqlAlterar() override;
    void aposGravar(bool incluiu) override;

private:
    void gravarNaLista();

    std::unique_ptr<Ui::TfrmCidades> ui;
    mivo::RecordSetModel *m_model = nullptr;
};
