#pragma once

#include <QList>
#include <QMainWindow>
#include <QMdiArea>
#include <memory>

class QLabel;
class QMdiSubWindow;
class QTimer;

namespace Ui
{
class TfrmPrincipal;
}

#include "menuentries.h"
#include "windowregistry.h"

// The MDI main window: menus, tool bar, status panels (from the session), the timed wait
// popup. What a menu entry opens comes from the areas (MenuEntries); the windows live in
// the registry (mivo::windows()), the working state in the session (mivo::session()).
class TfrmPrincipal final : public QMainWindow
{
    Q_OBJECT

public:
    explicit TfrmPrincipal(QWidget *parent = nullptr);
    ~TfrmPrincipal() override;

    // ---- Status bar: panel 0 restaurant, 1 city, 2 version, 3 empty ----
    QLabel *painel(int indice) const;
    QString textoPainel(int indice) const;
    void setPainel(int indice, const QString &texto);

    // Shows `texto` in the wait popup, modally, for 900 ms; timers and repaints go on
    // meanwhile. The store confirmation of TDM::GravarDados comes here.
    void MostrarAguarde(const QString &texto);

    // "1.0.1.34": the application version text set at start-up from the build, else the
    // build's four numbers joined by points.
    static QString VersaoPrograma();

    QMdiArea *mdiArea() const;

    // Shown where the operator left it (LayoutMemory), else maximized.
    void showAsLeft();

    // ---- The window registry's view from here (tests and the window menu) ----
    template <class T> T *janela() const { return mivo::windows().find<T>(); }
    template <class T> T *criarJanela() { return mivo::windows().create<T>(); }
    template <class T> T *abrirJanela() { return mivo::windows().open<T>(); }
    QMdiSubWindow *subjanela(QWidget *filha) const { return mivo::windows().frameOf(filha); }
    // The MDI children front to back, as the window list counts them (0 = the active one).
    QList<QMdiSubWindow *> filhas() const { return mivo::windows().framesFrontToBack(); }

public Q_SLOTS:
    // First show: program folder, log-in, city, version panel. Run once by the start-up
    // right after the window is shown.
    void FormShow();

    // Menu "Principal"
    void Cidadesatendidas1Click();
    void N17Click();
    void Usurios1Click();
    void Restaurantes1Click();
    void Categoriasdeprodutos1Click();
    void Pratos1Click();
    void Parceiros1Click();
    void sair2Click();
    // Menu "Ferramentas"
    void Pedidos1Click();
    void Restaurantes2Click();
    void Restaurantes3Click();
    void Pedidosfinalizados1Click();
    void ExportarCardapio1Click();
    void ControlarCupons1Click();
    void Alterarnomedousurio1Click();
    // Menu "Configurações"
    void Ambiente1Click();
    void Mudarusurios1Click();
    // Menu "Janelas"
    void Cascata1Click();
    void Ladoalado1Click();
    void Minimizartodas1Click();
    void Restaurartodas1Click();
    void Fechartodas1Click();
    // Window places, grid columns and this window's state back to their design.
    void restoreLayoutClick();
    // Menu "Sobre"
    void sonre1Click();

protected:
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rememberLayout();
    void aplicarModoRestrito();
    // The lookup of cities ("Alterar cidade" and the master's first show): false on cancel.
    bool EscolherCidade();
    void ligarMenus();
    void montarBarraDeFerramentas();
    void montarBarraDeStatus();
    void tmShowTimer();

    std::unique_ptr<Ui::TfrmPrincipal> ui;
    mivo::MenuEntries m_entries;
    QList<QLabel *> m_panels;
    QTimer *tmShow = nullptr;
    bool m_waiting = false;
    bool m_layoutShown = false; // shown by showAsLeft: its moves are the operator's
};

extern TfrmPrincipal *frmPrincipal;
