#pragma once

#include <QObject>
#include <QString>

class DataGrid;
class QToolButton;
class QWidget;

namespace mivo
{
class RecordSet;
class RecordSetModel;
} // namespace mivo

// The delivery-fee panel of the restaurant register: the restaurant_neighborhoods rows of
// one restaurant (a fee per neighbourhood, and a conditional fee from an order amount),
// listed in a grid, added one by one or for the missing neighbourhoods of the restaurant's
// city, deleted one by one or all at once, and changed in TfrmTaxaEntrega.
//
// A neighbourhood never gets a second row: the lookup offers only the neighbourhoods
// without one, and adding checks the rows on the server first.
class FeePanel final : public QObject
{
    Q_OBJECT

public:
    struct Widgets {
        DataGrid *grade = nullptr; // DBGrid2
        QToolButton *btExcluirTodos = nullptr; // "- -"
        QToolButton *btExcluir = nullptr; // "-"
        QToolButton *btAdicionar = nullptr; // "+"
        QToolButton *btAdicionarTodos = nullptr; // "++"
        QToolButton *btAlterar = nullptr; // "A"
    };

    FeePanel(const Widgets &widgets, QWidget *janela);
    ~FeePanel() override;

    // --- statements
    static QString sqlListar(const QString &idRestaurante);
    static QString sqlBairrosDaCidade(const QString &idCidade);
    // The city's neighbourhoods that have no row for the restaurant yet, by name.
    static QString sqlBairrosSemTaxa(const QString &idCidade, const QString &idRestaurante);
    static QString sqlIncluir(
        const QString &idLinha, const QString &idRestaurante, const QString &idBairro);
    static QString sqlExcluir(const QString &idLinha);
    static QString sqlExcluirTodos(const QString &idRestaurante);
    static QString sqlAlterarTaxas(
        double taxa, double aPartirDe, double taxaCondicionada, const QString &idLinha);

    // The restaurant (and its city, whose neighbourhoods it serves) whose rows the panel
    // shows; lists them, or empties the list when `id` is empty.
    void setRestaurante(const QString &id, const QString &idCidade);
    QString restaurante() const { return m_restaurante; }
    QString cidade() const { return m_cidade; }
    mivo::RecordSet *linhas() const { return m_linhas; }

    // The buttons work only while the register changes a stored restaurant.
    void setPainelAtivo(bool ativo);

    // Fetches the rows again; false when the fetch failed (the list is then as it was).
    bool listar();
    // Adds a row with zero fees for every neighbourhood of the city that has none, with a
    // progress dialog counting them (it can be cancelled; rows stored stay). Nothing is
    // generated when the neighbourhoods or the rows cannot be read. Returns how many rows
    // were added (0: none was missing); -1 when a fetch or a store failed.
    int gerarFaltantes();

public Q_SLOTS:
    void btExcluirTodosClick(); // "- -"
    void btExcluirClick(); // "-"
    void btAdicionarClick(); // "+"
    void btAdicionarTodosClick(); // "++"
    void btAlterarClick(); // "A"

private:
    void atualizarBotoes();
    bool temBairro(const QString &idBairro) const;

    Widgets m_w;
    QWidget *m_janela;
    mivo::RecordSet *m_linhas; // qrBairrosX
    mivo::RecordSet *m_bairros; // qrPesBairros
    mivo::RecordSetModel *m_modelo;
    QString m_restaurante;
    QString m_cidade;
    bool m_painelAtivo = false;
};
