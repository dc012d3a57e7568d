#pragma once

#include "mdichild.h"

#include <memory>

class NewOrderAlert;
class QTimer;

namespace Ui
{
class TfrmMonitor;
}

namespace mivo
{
class RecordSetModel;
}

// The live view of the open orders: re-read every ten seconds, coloured by status, with
// the four status actions for a full operator and the receipt on double click. It rides
// on the maintenance-form base only for what every MDI child shares (deferred first
// load, key preview, centring, registry clearing); it has no edit mode, so it always
// closes.
class TfrmMonitor final : public MdiChild
{
    Q_OBJECT

public:
    explicit TfrmMonitor(QWidget *parent = nullptr);
    ~TfrmMonitor() override;

    // The query of this window, composed when it is first shown.
    QString TextoSQL() const { return m_textoSQL; }
    QTimer *tmRefresh() const { return m_tmRefresh; }
    NewOrderAlert *alerta() const { return m_alerta; }

    bool FormKeyDown(QKeyEvent *event) override;

public Q_SLOTS:
    void btAceitarClick();
    void btSaiuClick();
    void btEntregueClick();
    void btRecusarClick();
    void Copiar1Click();
    void DBGrid1DblClick();
    void tmRefreshTimer();

protected:
    void showEvent(QShowEvent *event) override;
    void aposCarregar() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ComporTexto();
    bool CarregarLista();
    // Reads the list again keeping the current order (by its id) and the scroll position.
    bool recarregarMantendoAtual();
    void AlterarStatus(const QString &requerido, const QString &novo);
    int aguardandoAceite() const;
    void mostrarMenu(const QPoint &posicao);

    std::unique_ptr<Ui::TfrmMonitor> ui;
    mivo::RecordSet *m_qrPedidos = nullptr;
    mivo::RecordSetModel *m_model = nullptr;
    QTimer *m_tmRefresh = nullptr;
    NewOrderAlert *m_alerta = nullptr;
    QString m_textoSQL;
    bool m_restrito = false;
    // The operator's order left the list at a refresh: nothing is current until a row is
    // picked, and the status keys say so.
    bool m_semAtual = false;
    bool m_recarregando = false;
};
