#pragma once

#include <QStringList>
#include <QWidget>

#include <memory>

namespace Ui
{
class TfrmExportarCardapio;
}

namespace mivo
{
class RecordSet;
}

// The whole menu of one restaurant of the current city as plain text: categories in
// display order, their products (deleted ones too), each product's groups and each group's
// items, for copying or saving as a .txt file. One window for the run: closing hides it
// and the listing stays until the next export.
class TfrmExportarCardapio final : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmExportarCardapio(QWidget *parent = nullptr);
    ~TfrmExportarCardapio() override;

    // Shows the one window, made on first use and centred on the screen.
    static TfrmExportarCardapio *abrir();

    QString idRestaurante() const { return m_idRestaurante; }
    // The listing, one entry per line.
    QStringList linhas() const { return m_linhas; }

public Q_SLOTS:
    void Button1Click();
    void Button2Click();
    void btSalvarClick();

private:
    // Fetches into `rs`; a failed fetch leaves it empty, so no earlier parent's rows are
    // listed again.
    void buscar(mivo::RecordSet *rs, const QString &sql);
    // The lines of one category's products, and of one product's groups and items.
    void listarProdutos(const QString &categoria);
    void listarVariacoes(const QString &produto);

    std::unique_ptr<Ui::TfrmExportarCardapio> ui;
    mivo::RecordSet *m_pesRestaurante;
    mivo::RecordSet *m_categorias; // qrCategories
    mivo::RecordSet *m_produtos; // qrProducts
    mivo::RecordSet *m_variacoes; // qrVariacoes
    mivo::RecordSet *m_itens; // qrVariationItem
    QString m_idRestaurante;
    QStringList m_linhas;
};
