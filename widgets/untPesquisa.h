#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class QKeyEvent;
class QTimer;

namespace Ui
{
class TfrmPesquisa;
}

namespace mivo
{
class KeyPreview;
class RecordSet;
class RecordSetModel;
} // namespace mivo

// What the operator has typed in the lookup dialog, program-wide; the dialog's reset timer
// empties it 3 seconds after the last key.
extern QString BuscaIncremental;

// The lookup dialog: the caller sets Rotulo, TextoSQL and Destino (usually ordered by
// name), runs exec(), and on Accepted reads the choice from Destino's current record.
class TfrmPesquisa final : public QDialog
{
    Q_OBJECT

public:
    // Without a parent the dialog belongs to the main window; it is centred on it.
    explicit TfrmPesquisa(QWidget *parent = nullptr);
    ~TfrmPesquisa() override;

    QString Rotulo; // what is sought: " Cidades ", " Restaurante"
    QString TextoSQL; // the select whose rows are offered
    mivo::RecordSet *Destino = nullptr; // the rows go here; its current record is the choice

    QTimer *tmLoad() const { return m_tmLoad; }
    QTimer *tmBusca() const { return m_tmBusca; }

public Q_SLOTS:
    void tmLoadTimer();
    // The reset timer's tick: empties BuscaIncremental.
    void tmBuscaTimer();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool FormKeyPress(QKeyEvent *event);
    void centralizarNaPrincipal();
    bool nuncaPreenchido(const QString &campo) const;
    void ajustarColunas();

    std::unique_ptr<Ui::TfrmPesquisa> ui;
    mivo::RecordSetModel *m_model = nullptr;
    mivo::KeyPreview *m_teclas = nullptr;
    QTimer *m_tmLoad = nullptr;
    QTimer *m_tmBusca = nullptr;
    bool m_mostrado = false;
};
