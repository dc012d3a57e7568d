#pragma once

#include "cadastrobase.h"

#include <memory>

namespace Ui
{
class TfrmCategorias;
}

namespace mivo
{
class RecordSetModel;
}

// The product categories of the chosen restaurant: a list, New and Change in the edit panel
// below it (the basic variant of the maintenance pattern; stores patch the list). A new
// restaurant choice while it is open cancels an edit in progress and lists the new
// restaurant's categories, so a category is stored only under the restaurant it shows.
class TfrmCategorias final : public TfrmCadastro
{
    Q_OBJECT

public:
    explicit TfrmCategorias(QWidget *parent = nullptr);
    ~TfrmCategorias() override;

protected:
    void copiarRegistro(mivo::RecordSet *registro) override;
    bool validarGravacao() override;
    QString sqlIncluir() override;
    QString sqlAlterar() override;
    void aposGravar(bool incluiu) override;

private:
    void seguirRestaurante();
    void mostrarRestaurante();

    std::unique_ptr<Ui::TfrmCategorias> ui;
    mivo::RecordSet *m_categorias = nullptr;
    mivo::RecordSetModel *m_model = nullptr;
    QString m_restaurantId; // the restaurant the list shows
};
