#pragma once

#include "mdichild.h"

#include <QDate>
#include <memory>

namespace Ui
{
class TfrmFecharRestaurantes;
}

namespace mivo
{
class RecordSetModel;
}

// Closes a restaurant for the current day or opens it again with one switch. The
// restaurant's `closed` column holds the day it is closed; any other day, or none, is open.
// It uses the maintenance-form base for the deferred first load, centring and registry
// clearing only; it has no keys of its own.
class TfrmFecharRestaurantes final : public MdiChild
{
    Q_OBJECT

public:
    explicit TfrmFecharRestaurantes(QWidget *parent = nullptr);
    ~TfrmFecharRestaurantes() override;

    bool FormKeyDown(QKeyEvent *event) override;

    // "2019/5/7": today's date as the closing statement writes it.
    static QString TextoData(const QDate &dia);
    // The restaurant statement of a city.
    static QString TextoSQL(const QString &idCidade);
    // The id of the city the chooser names (empty when it names none).
    QString CidadeEscolhida() const;

public Q_SLOTS:
    void btListarClick();
    void DBGrid1CellClick();
    void swAbertoClick();

protected:
    void showEvent(QShowEvent *event) override;
    void aposCarregar() override;

private:
    bool EstaFechado(const mivo::RecordSet *restaurantes) const;
    void Reler();

    std::unique_ptr<Ui::TfrmFecharRestaurantes> ui;
    mivo::RecordSet *m_qrRestaurant = nullptr;
    mivo::RecordSet *m_qrCities = nullptr;
    mivo::RecordSetModel *m_restaurantes = nullptr;
    mivo::RecordSetModel *m_cidades = nullptr;
    QString m_idClicado; // the restaurant last clicked in the grid
    bool m_restrito = false;
};
