#pragma once

#include "variationdialog.h"

#include <memory>

namespace Ui
{
class TfrmVariacoes;
}

// A product's variation group: name, display order, the minimum and maximum number of
// items the customer picks and the "Usar preço do maior" flag. Stores patch the panel's
// group list (`grupos`), so the products form shows the change without fetching again.
class TfrmVariacoes final : public VariationDialog
{
    Q_OBJECT

public:
    TfrmVariacoes(QWidget *parent, mivo::RecordSet *grupos, const QString &pedido,
        const QString &idProduto, const QString &nomeProduto);
    ~TfrmVariacoes() override;

public Q_SLOTS:
    void btAlterarClick() override;

protected:
    void copiarRegistro(mivo::RecordSet *registro) override;
    void aposNovo() override;
    QString sqlIncluir() override;
    QString sqlAlterar() override;
    void aposGravar(bool incluiu) override;

private:
    std::unique_ptr<Ui::TfrmVariacoes> ui;
    mivo::RecordSet *m_grupos;
};
