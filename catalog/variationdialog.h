#pragma once

#include "cadastrobase.h"

class QCheckBox;

// What the group dialog and the item dialog share: a modal window in the register
// pattern, opened for one request ("NOVO" or "ALTERAR") that it runs 300 ms after showing,
// the parent id its rows belong to, and its one 0/1 flag behind the check box. Created for
// each use and freed when it closes (only in browse mode, as every register).
class VariationDialog : public TfrmCadastro
{
    Q_OBJECT

public:
    // Shows the dialog modally and returns once it has closed (and been freed).
    static void executar(VariationDialog *dialog);

    // The check box stays usable in both modes.
    void AlternarEdicao() override;

    QString pedido() const { return m_pedido; }
    QString idPai() const { return m_idPai; }
    qint64 flag() const { return m_flag; }

protected:
    VariationDialog(QWidget *parent, const QString &pedido, const QString &idPai);

    // Call after iniciarCadastro: the check box that flips the flag.
    void ligarFlag(QCheckBox *caixa);
    void setFlag(qint64 flag) { m_flag = flag; }
    // Edit mode and mode "A" over the current record of `registros` (when it has one).
    bool alterar(mivo::RecordSet *registros);
    // The row of `registros` a store patches: a new one carrying `id` and the parent id in
    // `campoPai`, or the stored one in edit mode; false when the list no longer has it.
    bool linhaParaGravar(
        mivo::RecordSet *registros, bool incluiu, const QString &id, const QString &campoPai) const;

private:
    void iniciarPedido();

    QCheckBox *m_caixa = nullptr;
    QString m_pedido;
    QString m_idPai;
    qint64 m_flag = 0;
};
