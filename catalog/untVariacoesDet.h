#pragma once

#include "variationdialog.h"
#include "variationlist.h"

#include <memory>

namespace Ui
{
class TfrmVariacoesDet;
}

// The items of one variation group: name, description, price and the active flag, and the
// bulk entry of a typed list ("Cad. Lista"). Stores patch the panel's item list (`itens`).
class TfrmVariacoesDet final : public VariationDialog
{
    Q_OBJECT

public:
    TfrmVariacoesDet(QWidget *parent, mivo::RecordSet *itens, const QString &pedido,
        const QString &idGrupo, const QString &nomeProduto);
    ~TfrmVariacoesDet() override;

public Q_SLOTS:
    void btAlterarClick() override;
    void SpeedButton7Click();

protected:
    void copiarRegistro(mivo::RecordSet *registro) override;
    void aposNovo() override;
    QString sqlIncluir() override;
    QString sqlAlterar() override;
    void aposGravar(bool incluiu) override;

private:
    // Stores the items of the list all or none; the message says what became of the run.
    void cadastrarLista(const QList<mivo::ListItem> &itens, const mivo::ListOptions &opcoes);

    std::unique_ptr<Ui::TfrmVariacoesDet> ui;
    mivo::RecordSet *m_itens;
};
