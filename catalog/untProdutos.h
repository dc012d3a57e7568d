#pragma once

#include "cadastrobase.h"

#include <QImage>
#include <memory>

namespace Ui
{
class TfrmProdutos;
}
class VariationPanel;

// The products of the chosen restaurant (search-first, extended variant): the search of
// live and of deleted products, soft delete and restore, a new product started as a copy
// of any restaurant's product, the four ways to give it a picture, money fields, the
// promotion flag and its discount, and the shown product's variation groups and items
// (VariationPanel). A new restaurant choice while it is open cancels an
// edit in progress and empties the form, so nothing is stored under a restaurant other
// than the one its header names.
class TfrmProdutos final : public TfrmCadastro
{
    Q_OBJECT

public:
    explicit TfrmProdutos(QWidget *parent = nullptr);
    ~TfrmProdutos() override;

    // The picture name the product stores in `img`, and the one it had when shown (or
    // before the last change), which decides the upload after an update.
    QString nomeImagem() const { return m_img; }
    QString nomeImagemAnterior() const { return m_imgAnterior; }
    QImage imagemMostrada() const { return m_imagem; }

    bool FormKeyDown(QKeyEvent *event) override;

public Q_SLOTS:
    void btPesquisarClick() override;
    void btCancelarClick() override;
    void SpeedButton8Click();
    void SpeedButton9Click();
    void SpeedButton7Click();
    void Ediarimagens1Click();
    void SpeedButton1Click();
    void SpeedButton10Click();
    void Panel7DblClick();
    void carregarDetalhes();

protected:
    void copiarRegistro(mivo::RecordSet *registro) override;
    QString sqlIncluir() override;
    QString sqlAlterar() override;
    void aposGravar(bool incluiu) override;
    void aposNovo() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void mostrarProduto(bool deletados);
    void seguirRestaurante();
    void mostrarRestaurante();
    void mostrarImagem(const QImage &imagem);
    void mostrarVazia();
    void aviso(const QString &texto);
    void enviarImagemLocal();

    std::unique_ptr<Ui::TfrmProdutos> ui;
    mivo::RecordSet *m_produtos = nullptr; // live products (qrPesProdutos)
    mivo::RecordSet *m_deletados = nullptr; // deleted products
    mivo::RecordSet *m_clonar = nullptr; // the copy's lookup, any restaurant
    mivo::RecordSet *m_categorias = nullptr; // qrPesCategorias
    mivo::RecordSet *m_variacoes = nullptr; // qrVariacoes
    mivo::RecordSet *m_itens = nullptr; // qrVariationItem
    mivo::RecordSet *m_mostrado = nullptr; // the record set of the shown product
    VariationPanel *m_painel = nullptr;
    QString m_restaurantId; // the restaurant the header names
    QString m_img;
    QString m_imgAnterior;
    QImage m_imagem;
    qint64 m_ativo = 1; // the stored `enabled` (any integer; above 0 ticks "Ativo")
    qint64 m_promocao = 0; // the stored `promocao`
};
