#pragma once

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QMdiArea>
#include <QPointer>
#include <memory>

class QLabel;
class QMdiSubWindow;
class QTimer;

namespace Ui
{
class TfrmPrincipal;
}

// The MDI main window: menus, tool bar, status panels, the working state every form reads,
// the window registry (at most one window per class) and the timed wait popup.
class TfrmPrincipal final : public QMainWindow
{
    Q_OBJECT

public:
    explicit TfrmPrincipal(QWidget *parent = nullptr);
    ~TfrmPrincipal() override;

    // ---- Working state: read and written directly by the forms ----
    QString PastaApp; // program folder, with its trailing "/"
    QString IdCidade = QStringLiteral("NOCITY"); // current city id; "NOCITY" until known
    QString Cep; // CEP of the current city
    QString IdRestaurante; // restaurant chosen for categories/products
    bool Restrito = false; // a city partner is logged in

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

    // True when `senha` is the tools password (exact, case-sensitive). The setting holds
    // only its hash, so this verifies instead of handing out the password.
    bool SenhaFerramentas(const QString &senha) const;
    // The masked "Autenticação" prompt; true only when the typed text is the tools password.
    bool PedirSenhaFerramentas();

    QMdiArea *mdiArea() const;

    // ---- Window registry: one window per class, owned by the main window ----
    // The open window of class T, or nullptr.
    template <class T> T *janela() const
    {
        return qobject_cast<T *>(registro.value(&T::staticMetaObject).data());
    }
    // The window of class T, created (as an MDI child, not shown yet) when its entry is empty.
    template <class T> T *criarJanela()
    {
        if (T *aberta = janela<T>())
            return aberta;
        T *nova = new T(this);
        registrar(&T::staticMetaObject, nova);
        return nova;
    }
    // Creates the window when needed, then shows it; an open window is only brought to
    // the front (not re-created, not reloaded).
    template <class T> T *abrirJanela()
    {
        T *filha = criarJanela<T>();
        mostrarJanela(filha);
        return filha;
    }
    void mostrarJanela(QWidget *filha);
    // Called by a child when it is freed: empties its entry.
    void limparRegistro(QWidget *filha);
    // The MDI subwindow holding `filha`, or nullptr.
    QMdiSubWindow *subjanela(QWidget *filha) const;
    // The MDI children front to back, as the window list counts them (0 = the active one).
    QList<QMdiSubWindow *> filhas() const;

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
    // Menu "Sobre"
    void sonre1Click();

private:
    void aplicarModoRestrito();
    // The lookup of cities ("Alterar cidade" and the master's first show): false on cancel.
    bool EscolherCidade();
    // The restaurant chosen before categories and products: false on cancel.
    bool EscolherRestaurante();
    void ligarMenus();
    void montarBarraDeFerramentas();
    void montarBarraDeStatus();
    void registrar(const QMetaObject *classe, QWidget *filha);
    void tmShowTimer();

    std::unique_ptr<Ui::TfrmPrincipal> ui;
    QList<QLabel *> paineis;
    QTimer *tmShow = nullptr;
    bool aguardando = false;
    QHash<const QMetaObject *, QPointer<QWidget>> registro;
};

extern TfrmPrincipal *frmPrincipal;
