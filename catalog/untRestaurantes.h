#pragma once

#include "cadastrobase.h"

#include <QImage>

#include <memory>

namespace Ui
{
class TfrmRestaurantes;
}

namespace mivo
{
class RecordSetModel;
}

class FeePanel;
class HoursEditor;

// The restaurants of the current city: the list, New and Change of a restaurant with its
// picture, the move to another city, and two panels that act on the restaurant in the ID
// field: its opening hours (HoursEditor, worked in browse mode) and its delivery fee per
// neighbourhood (FeePanel, worked while changing the restaurant).
//
// Nothing is written for a restaurant before it exists: New stores the restaurant, then its
// first hours row from the fields, then a zero fee row for each neighbourhood of its city.
// A new picture is uploaded before the record names it.
class TfrmRestaurantes final : public TfrmCadastro
{
    Q_OBJECT

public:
    explicit TfrmRestaurantes(QWidget *parent = nullptr);
    ~TfrmRestaurantes() override;

    HoursEditor *horarios() const { return m_horarios; }
    FeePanel *taxas() const { return m_taxas; }
    // The stored restaurant the fields show (empty after a cancelled New or a move).
    QString restauranteAberto() const { return m_restauranteAberto; }
    // The picture's name as the fields hold it, and as the server's row has it.
    QString nomeImagem() const { return m_nomeImagem; }
    QString nomeImagemGravada() const { return m_nomeImagemGravada; }
    QImage imagem() const { return m_imagem; }

    // The SQL texts, from the fields.
    QString sqlIncluir() override;
    QString sqlAlterar() override;

    bool FormKeyDown(QKeyEvent *event) override;

public Q_SLOTS:
    void btNovoClick() override;
    void btAlterarClick() override;
    void btCancelarClick() override;
    void btImagemProntaClick(); // F7
    void btEditarImagemClick();
    void Salvarcomo1Click(); // the picture's context menu
    void btMudarCidadeClick();

protected:
    bool alternavel(const QWidget *controle, int tag) const override;
    void copiarRegistro(mivo::RecordSet *registro) override;
    bool validarGravacao() override;
    bool gravar() override;
    void aposNovo() override;
    void aposVoltarNavegacao() override;
    void aposCarregar() override;
    bool canClose() const override;

private:
    void copiarCampos(mivo::RecordSet *registro);
    void mostrarImagem(const QImage &imagem);
    // Uploads a picture the record does not name yet; on failure the fields go back to
    // the stored picture and the operator is told.
    void enviarImagemNova();
    void incluirNaLista();
    void alterarNaLista();
    void gravarNaLista(mivo::RecordSet *lista);
    // The fields show no restaurant: after a cancelled New, after a move.
    void limparRestaurante();
    void atualizarPaineis();
    void cidadeMudou();
    QString flag(bool marcado) const { return marcado ? QStringLiteral("1") : QStringLiteral("0"); }
    QString cepParaSql() const;

    std::unique_ptr<Ui::TfrmRestaurantes> ui;
    mivo::RecordSet *m_lista = nullptr; // qrRestaurant
    mivo::RecordSet *m_cidades = nullptr; // qrCities, for the move
    mivo::RecordSetModel *m_modelo = nullptr;
    HoursEditor *m_horarios = nullptr;
    FeePanel *m_taxas = nullptr;
    QString m_cidadeLista; // the city whose restaurants the list shows
    QString m_cidadeNovo; // the city a New stores the restaurant in
    QString m_restauranteAberto;
    QString m_cidadeRestaurante; // the city of the restaurant shown
    QString m_nomeImagem;
    QString m_nomeImagemGravada;
    QImage m_imagem;
    bool m_recarregarLista = false; // the city changed while editing
};
