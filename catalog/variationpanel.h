#pragma once

#include <QObject>
#include <QString>

#include <functional>

class DataGrid;
class QAbstractButton;
class TfrmCadastro;

namespace mivo
{
class RecordSet;
class RecordSetModel;
} // namespace mivo

// The variation panel of the products form: the shown product's groups and the items of
// the group clicked, the group and item dialogs, their deletes, and the cloning of every
// group and item of another product into the shown one.
class VariationPanel final : public QObject
{
    Q_OBJECT

public:
    struct Widgets {
        DataGrid *grupos = nullptr; // DBGrid1
        DataGrid *itens = nullptr; // DBGrid2
        QAbstractButton *btNovoV = nullptr;
        QAbstractButton *btAlterarV = nullptr;
        QAbstractButton *SpeedButton6 = nullptr; // delete group
        QAbstractButton *SpeedButton3 = nullptr; // new item
        QAbstractButton *SpeedButton4 = nullptr; // change item
        QAbstractButton *SpeedButton5 = nullptr; // delete item
        QAbstractButton *edtClonarVaricoes = nullptr;
    };
    struct Product {
        std::function<QString()> id; // the shown product's id ("" when none)
        std::function<QString()> name;
        std::function<QString()>
            restaurantId; // the source restaurant when the choice is left with Esc
    };

    VariationPanel(TfrmCadastro *form, const Widgets &widgets, mivo::RecordSet *grupos,
        mivo::RecordSet *itens, const Product &product);

    // The groups of `productId` and the items of its first group.
    void carregar(const QString &productId);
    void esvaziar();

public Q_SLOTS:
    void btNovoVClick();
    void btAlterarVClick();
    void SpeedButton6Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void DBGrid1CellClick();
    void edtClonarVaricoesClick();

private:
    // Copies every group of `source` with its items under new ids into `target`, all or
    // none; the operator is told what became of the run.
    void clonar(const QString &source, const QString &target);
    void aviso(const QString &texto);
    // The item grid follows the current group (a new group's list starts empty).
    void seguirGrupoAtual();
    void buscarItens(const QString &grupo);

    TfrmCadastro *m_form;
    Widgets m_w;
    mivo::RecordSet *m_grupos;
    mivo::RecordSet *m_itens;
    Product m_product;
    QString m_grupoDosItens; // the group whose items m_itens holds
    mivo::RecordSet *m_itensDoGrupo; // a group's items, read before its delete
    mivo::RecordSet *m_restaurantes; // qrPesRestaurante
    mivo::RecordSet *m_produtos; // qrPesProdutos of the clone's source
    mivo::RecordSet *m_pesGrupos; // qrPesVariacoes
    mivo::RecordSet *m_pesItens; // qrPesVariationItem
};
