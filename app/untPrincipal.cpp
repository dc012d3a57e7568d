/*
 * Builds and drives the MDI main window. The constructor registers resources and wires menus and
 * tool bar to click slots. It also hands the MDI area to the window registry and lets each area
 * add its entries to m_entries, which the click slots later run by action name. FormShow, queued
 * once after showAsLeft, resets the session and runs the log-in. It then either binds a partner's
 * city and hides master-only entries, or asks the master for a city, ending the process on
 * failure. Geometry and state go to LayoutMemory on every move, resize and state change once the
 * window has been shown, while MostrarAguarde and the 900 ms single-shot timer tmShow time the
 * wait popup.
 */
#include "untPrincipal.h"
#include "ui_untPrincipal.h"

#include "shutdown.h"
#include "untSenha.h"
#include "untSobre.h"
#include "versao.h"

#include "catalogarea.h"
#include "ordersarea.h"
#include "registersarea.h"
#include "statementsarea.h"

#include "layoutmemory.h"
#include "mdichild.h"
#include "restaurantchoice.h"
#include "untAguarde.h"
#include "untPesquisa.h"

#include "helpers.h"
#include "prompts.h"
#include "recordset.h"
#include "session.h"
#include "toolspassword.h"
#include "untDM.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

// Set by the start-up and cleared by the destructor; the data module's wait callback tests it
// before use.
TfrmPrincipal *frmPrincipal = nullptr;

// Icons and logo live in the static library: register them before the first window.
static void iniciarRecursos()
{
    // Kept in a free function at global scope, because Q_INIT_RESOURCE cannot be used inside a
    // namespace.
    Q_INIT_RESOURCE(app);
}

namespace
{

// Keeps a widget's tool tip from showing (the open/close button's hint is not shown).
class SemDica final : public QObject
{
public:
    using QObject::QObject;

protected:
    // Returning true for QEvent::ToolTip swallows the tip; every other event goes on to the base
    // filter.
    bool eventFilter(QObject *alvo, QEvent *evento) override
    {
        if (evento->type() == QEvent::ToolTip)
            return true;
        return QObject::eventFilter(alvo, evento);
    }
};

// Widths in pixels of status panels 0 to 3; montarBarraDeStatus reads exactly these four.
constexpr int larguraPaineis[] = { 500, 200, 200, 200 };

} // namespace

TfrmPrincipal::TfrmPrincipal(QWidget *parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::TfrmPrincipal>())
{
    // Runs before setupUi, so any resource path the form uses already resolves.
    iniciarRecursos();
    ui->setupUi(this);
    // These three actions become menu separators; restricted mode hides them along with the
    // entries beside them.
    for (QAction *separador : { ui->N7, ui->N6, ui->N10 })
        separador->setSeparator(true);

    // Single-shot 900 ms timer: each start restarts the count, and its timeout closes the wait
    // popup through tmShowTimer.
    tmShow = new QTimer(this);
    tmShow->setObjectName(QStringLiteral("tmShow"));
    tmShow->setSingleShot(true);
    tmShow->setInterval(900);
    connect(tmShow, &QTimer::timeout, this, &TfrmPrincipal::tmShowTimer);

    montarBarraDeFerramentas();
    montarBarraDeStatus();
    ligarMenus();

    // The registry places and finds windows in this MDI area; the destructor hands it back as
    // null.
    mivo::windows().setArea(ui->mdiArea);
    // Each area adds its named entries; a menu slot later runs the entry under its action's object
    // name, and a name no area added opens nothing.
    mivo::addRegisterEntries(m_entries);
    mivo::addCatalogEntries(m_entries);
    mivo::addOrderEntries(m_entries);
    mivo::addStatementEntries(m_entries);

    // Panels 0 and 1 show the session's restaurant and city.
    connect(&mivo::session(), &mivo::Session::cityChanged, this,
        [this] { setPainel(1, mivo::session().cityName()); });
    connect(&mivo::session(), &mivo::Session::restaurantChanged, this,
        [this] { setPainel(0, mivo::session().restaurantName()); });
}

TfrmPrincipal::~TfrmPrincipal()
{
    // The children clear their registry entries as they go: free them while the registry
    // still exists.
    const QList<QMdiSubWindow *> subjanelas = ui->mdiArea->subWindowList();
    // Each frame is deleted while the registry still has the area, so the children can remove
    // their own entries.
    for (QMdiSubWindow *sub : subjanelas)
        delete sub;
    // Cleared only after the frames are gone, so the registry keeps no pointer into this window.
    mivo::windows().setArea(nullptr);
    // The global is cleared only when it points at this window, so another window's pointer is
    // left alone.
    if (frmPrincipal == this)
        frmPrincipal = nullptr;
}

void TfrmPrincipal::montarBarraDeFerramentas()
{
    QToolBar *barra = ui->ToolBar1;
    // Wide gap before "Sair", so it is not pressed by mistake.
    auto *espaco = new QWidget(barra);
    // Gets a tool-button-style object name, making it reachable by name like the buttons.
    espaco->setObjectName(QStringLiteral("ToolButton12"));
    espaco->setFixedWidth(60);
    // The 60-pixel spacer goes right before the button wired to sair2Click.
    barra->insertWidget(ui->ToolButton11, espaco);

    // Each button takes its action's object name and a fixed 73×56 size; separators have no button
    // and are skipped.
    for (QAction *acao : barra->actions()) {
        if (acao->isSeparator())
            continue;
        if (auto *botao = qobject_cast<QToolButton *>(barra->widgetForAction(acao))) {
            botao->setObjectName(acao->objectName());
            botao->setFixedSize(73, 56);
        }
    }
    // SemDica is parented to the button, so it is freed with it.
    if (QWidget *botao = barra->widgetForAction(ui->ToolButton13))
        botao->installEventFilter(new SemDica(botao));
}

void TfrmPrincipal::montarBarraDeStatus()
{
    // Four sunken, centred labels are added left to right; their index in m_panels is the panel
    // number setPainel and textoPainel use.
    for (int i = 0; i < 4; ++i) {
        auto *painel = new QLabel(statusBar());
        painel->setObjectName(QStringLiteral("Painel%1").arg(i));
        painel->setAlignment(Qt::AlignCenter);
        painel->setFixedWidth(larguraPaineis[i]);
        painel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // addWidget makes them normal status-bar widgets, which a temporary status message hides
        // while it shows.
        statusBar()->addWidget(painel);
        m_panels << painel;
    }
}

void TfrmPrincipal::ligarMenus()
{
    // Connects an action's triggered signal to a parameterless slot of this window; the checked
    // flag is dropped.
    const auto ligar = [this](QAction *acao, void (TfrmPrincipal::*slot)()) {
        connect(acao, &QAction::triggered, this, slot);
    };
    ligar(ui->Cidadesatendidas1, &TfrmPrincipal::Cidadesatendidas1Click);
    ligar(ui->N17, &TfrmPrincipal::N17Click);
    ligar(ui->Usurios1, &TfrmPrincipal::Usurios1Click);
    ligar(ui->Restaurantes1, &TfrmPrincipal::Restaurantes1Click);
    ligar(ui->Categoriasdeprodutos1, &TfrmPrincipal::Categoriasdeprodutos1Click);
    ligar(ui->Pratos1, &TfrmPrincipal::Pratos1Click);
    ligar(ui->Parceiros1, &TfrmPrincipal::Parceiros1Click);
    ligar(ui->sair2, &TfrmPrincipal::sair2Click);
    ligar(ui->Pedidos1, &TfrmPrincipal::Pedidos1Click);
    ligar(ui->Restaurantes2, &TfrmPrincipal::Restaurantes2Click);
    ligar(ui->Restaurantes3, &TfrmPrincipal::Restaurantes3Click);
    ligar(ui->Pedidosfinalizados1, &TfrmPrincipal::Pedidosfinalizados1Click);
    ligar(ui->ExportarCardapio1, &TfrmPrincipal::ExportarCardapio1Click);
    ligar(ui->ControlarCupons1, &TfrmPrincipal::ControlarCupons1Click);
    ligar(ui->Alterarnomedousurio1, &TfrmPrincipal::Alterarnomedousurio1Click);
    ligar(ui->Ambiente1, &TfrmPrincipal::Ambiente1Click);
    ligar(ui->Mudarusurios1, &TfrmPrincipal::Mudarusurios1Click);
    ligar(ui->Cascata1, &TfrmPrincipal::Cascata1Click);
    ligar(ui->Ladoalado1, &TfrmPrincipal::Ladoalado1Click);
    ligar(ui->Minimizartodas1, &TfrmPrincipal::Minimizartodas1Click);
    ligar(ui->Restaurartodas1, &TfrmPrincipal::Restaurartodas1Click);
    ligar(ui->Fechartodas1, &TfrmPrincipal::Fechartodas1Click);
    ligar(ui->restoreLayoutAction, &TfrmPrincipal::restoreLayoutClick);
    ligar(ui->sonre1, &TfrmPrincipal::sonre1Click);
    // Tool bar
    ligar(ui->ToolButton1, &TfrmPrincipal::Cidadesatendidas1Click);
    ligar(ui->ToolButton2, &TfrmPrincipal::Restaurantes1Click);
    ligar(ui->ToolButton3, &TfrmPrincipal::Pratos1Click);
    ligar(ui->ToolButton6, &TfrmPrincipal::Restaurantes2Click);
    ligar(ui->ToolButton5, &TfrmPrincipal::Pedidos1Click);
    ligar(ui->ToolButton13, &TfrmPrincipal::Restaurantes3Click);
    ligar(ui->ToolButton11, &TfrmPrincipal::sair2Click);
}

// ---- Status bar ----

QLabel *TfrmPrincipal::painel(int indice) const
{
    // QList::value gives nullptr for an index outside 0..3, so callers test the pointer instead of
    // the range.
    return m_panels.value(indice);
}

QString TfrmPrincipal::textoPainel(int indice) const
{
    const QLabel *rotulo = painel(indice);
    // An unknown panel reads as an empty string.
    return rotulo ? rotulo->text() : QString();
}

void TfrmPrincipal::setPainel(int indice, const QString &texto)
{
    // An out-of-range index is ignored.
    if (QLabel *rotulo = painel(indice))
        rotulo->setText(texto);
}

// ---- Wait popup and version ----

void TfrmPrincipal::MostrarAguarde(const QString &texto)
{
    // Restarting here gives each call a fresh 900 ms before tmShowTimer closes the popup.
    tmShow->start();
    // Without a popup only the wait remains: a local event loop runs until the timer fires, so
    // timers and repaints go on meanwhile.
    if (!frmAguarde) {
        QEventLoop espera;
        connect(tmShow, &QTimer::timeout, &espera, &QEventLoop::quit);
        espera.exec();
        return;
    }
    frmAguarde->setTexto(texto);
    // For example, a call at 0 ms opens the popup, and a second one at 500 ms restarts the timer
    // and waits here; at 1400 ms the popup closes and both calls return.
    if (m_waiting) {
        // Called again from a timer while the popup is up: the new text and a fresh 900 ms,
        // without a second modal run of the same popup.
        QEventLoop espera;
        // This nested loop ends when the popup already running finishes, so a second call returns
        // together with the first.
        connect(frmAguarde, &QDialog::finished, &espera, &QEventLoop::quit);
        espera.exec();
        return;
    }
    // m_waiting marks the modal run, so a call made during it takes the branch above instead of
    // running exec again.
    m_waiting = true;
    frmAguarde->hide();
    // Blocks until the popup finishes, normally when tmShowTimer closes it 900 ms after the last
    // start.
    frmAguarde->exec();
    m_waiting = false;
}

void TfrmPrincipal::tmShowTimer()
{
    tmShow->stop();
    // Closes the popup only when it exists; the no-popup branch of MostrarAguarde ends on the
    // timeout itself.
    if (frmAguarde)
        frmAguarde->fechar();
}

QString TfrmPrincipal::VersaoPrograma()
{
    // A non-empty version set at start-up wins; only an empty one falls back to formatting the
    // four build numbers.
    const QString texto = QCoreApplication::applicationVersion();
    if (!texto.isEmpty())
        return texto;
    return QString::asprintf("%d.%d.%d.%d", MIVO_VERSAO_MAIOR, MIVO_VERSAO_MENOR,
        MIVO_VERSAO_REVISAO, MIVO_VERSAO_COMPILACAO);
}

// ---- Window registry ----

QMdiArea *TfrmPrincipal::mdiArea() const
{
    return ui->mdiArea;
}

// ---- The layout the operator left ----

void TfrmPrincipal::showAsLeft()
{
    mivo::LayoutMemory &memory = mivo::LayoutMemory::instance();
    const QByteArray geometry = memory.value(QStringLiteral("main/geometry")).toByteArray();
    // Maximized when nothing was saved or when the saved bytes cannot be restored.
    if (geometry.isEmpty() || !restoreGeometry(geometry))
        setWindowState(Qt::WindowMaximized);
    // restoreState on empty or unreadable data returns false and changes nothing, so tool bars
    // keep their design.
    restoreState(memory.value(QStringLiteral("main/state")).toByteArray());
    show();
    // From here on, moves, resizes and state changes are saved as the operator's.
    m_layoutShown = true;
}

void TfrmPrincipal::rememberLayout()
{
    // Nothing is saved before showAsLeft has shown the window, or while it is hidden.
    if (!m_layoutShown || !isVisible())
        return;
    mivo::LayoutMemory &memory = mivo::LayoutMemory::instance();
    // Stored under the same keys showAsLeft reads back.
    memory.setValue(QStringLiteral("main/geometry"), saveGeometry());
    memory.setValue(QStringLiteral("main/state"), saveState());
}

void TfrmPrincipal::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    rememberLayout();
}

void TfrmPrincipal::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    rememberLayout();
}

void TfrmPrincipal::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Maximizing or minimizing is saved like a move or resize.
    if (event->type() == QEvent::WindowStateChange)
        rememberLayout();
}

void TfrmPrincipal::restoreLayoutClick()
{
    m_layoutShown = false; // the maximizing below is not the operator's
    // Forgets the saved values, then maximizes, as showAsLeft does when nothing is saved.
    mivo::LayoutMemory::instance().forget();
    showMaximized();
    m_layoutShown = true;
}

// ---- First show ----

void TfrmPrincipal::FormShow()
{
    mivo::Session &session = mivo::session();
    // Ends with a slash, so a file name can be appended directly.
    session.setProgramFolder(QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    // The session is reset before the log-in writes into it.
    session.reset();

    // exec blocks until the dialog closes; its showEvent clears LogadoOk, so only a log-in made in
    // this run counts.
    if (frmSenha)
        frmSenha->exec();
    // A missing dialog or a failed log-in ends with code 0; the return matters under a test's exit
    // hook, which comes back.
    if (!frmSenha || !frmSenha->LogadoOk) {
        mivo::exitNow(0);
        return;
    }

    // The partner log-in stores a city id; a session still at NoCity goes to the city lookup
    // instead.
    if (session.cityId() != mivo::Session::NoCity) {
        // A partner: the program bound to the partner's city. A city id that matches no
        // city leaves the three fields empty.
        QObject owner;
        mivo::RecordSet *cidades = mivo::TDM::create(mivo::TDM::Set::Cities, &owner);
        mivo::DM->BuscarDados(QString(), cidades,
            QStringLiteral("select * from cities where id = ") + mivo::QuotedSQL(session.cityId()));
        session.setCity(cidades->asString(QStringLiteral("id")),
            cidades->asString(QStringLiteral("name")), cidades->asString(QStringLiteral("cep")));
        session.setRestricted(true);
        // Hides the master-only entries after the partner's city is in the session.
        aplicarModoRestrito();
    } else if (!EscolherCidade()) {
        mivo::exitNow(0);
        return;
    }

    // Reached only after both log-in and city have succeeded.
    setPainel(2, QStringLiteral("Versão: ") + VersaoPrograma());
}

void TfrmPrincipal::aplicarModoRestrito()
{
    // A partner loses these entries and their separators; disabling ToolButton1 and Ambiente1 also
    // removes both ways to run the city lookup again.
    for (QAction *oculta :
        { ui->Cidadesatendidas1, ui->N7, ui->Parceiros1, ui->N6, ui->Restaurantes2, ui->N10 })
        oculta->setVisible(false);
    ui->ToolButton1->setEnabled(false);
    ui->Ambiente1->setEnabled(false);
}

bool TfrmPrincipal::EscolherCidade()
{
    QObject owner; // the lookup's rows live only while choosing
    // The rows belong to owner and are freed on return; the lookup fills this set, and its current
    // row is the chosen city.
    mivo::RecordSet *cidades = mivo::TDM::create(mivo::TDM::Set::Cities, &owner);
    // Sorted by name for the lookup's display.
    cidades->setIndexFieldNames(QStringLiteral("name"));
    TfrmPesquisa pesquisa(this);
    pesquisa.Rotulo = QStringLiteral(" Restaurante");
    pesquisa.TextoSQL = QStringLiteral("select * from cities order by name");
    pesquisa.Destino = cidades;
    // Any result but Accepted leaves the session's city as it was.
    if (pesquisa.exec() != QDialog::Accepted)
        return false;
    // Read from the row the lookup left current.
    mivo::session().setCity(cidades->asString(QStringLiteral("id")),
        cidades->asString(QStringLiteral("name")), cidades->asString(QStringLiteral("CEP")));
    return true;
}

// ---- Menus ----
// What an entry opens comes from its area (m_entries); an entry no area has built yet
// opens nothing.

void TfrmPrincipal::Cidadesatendidas1Click()
{
    // Each key must match the name an area registered in m_entries.
    m_entries.run(QStringLiteral("Cidadesatendidas1"));
}

void TfrmPrincipal::N17Click()
{
    m_entries.run(QStringLiteral("N17"));
}

void TfrmPrincipal::Usurios1Click()
{
    m_entries.run(QStringLiteral("Usurios1"));
}

void TfrmPrincipal::Restaurantes1Click()
{
    m_entries.run(QStringLiteral("Restaurantes1"));
}

void TfrmPrincipal::Categoriasdeprodutos1Click()
{
    // Opens only when chooseRestaurant returns true.
    if (!mivo::chooseRestaurant())
        return;
    m_entries.run(QStringLiteral("Categoriasdeprodutos1"));
}

void TfrmPrincipal::Pratos1Click()
{
    if (!mivo::chooseRestaurant())
        return;
    m_entries.run(QStringLiteral("Pratos1"));
}

void TfrmPrincipal::Parceiros1Click()
{
    m_entries.run(QStringLiteral("Parceiros1"));
}

void TfrmPrincipal::sair2Click()
{
    // Ends the process with code 0 at once; no window is asked to close or save.
    mivo::exitNow(0);
}

void TfrmPrincipal::Pedidos1Click()
{
    m_entries.run(QStringLiteral("Pedidos1"));
}

void TfrmPrincipal::Restaurantes2Click()
{
    m_entries.run(QStringLiteral("Restaurantes2"));
}

void TfrmPrincipal::Restaurantes3Click()
{
    m_entries.run(QStringLiteral("Restaurantes3"));
}

void TfrmPrincipal::Pedidosfinalizados1Click()
{
    m_entries.run(QStringLiteral("Pedidosfinalizados1"));
}

void TfrmPrincipal::ExportarCardapio1Click()
{
    m_entries.run(QStringLiteral("ExportarCardapio1"));
}

void TfrmPrincipal::ControlarCupons1Click()
{
    // Opens only after askToolsPassword returns true.
    if (!mivo::askToolsPassword())
        return;
    m_entries.run(QStringLiteral("ControlarCupons1"));
}

void TfrmPrincipal::Alterarnomedousurio1Click()
{
    if (!mivo::askToolsPassword())
        return;
    m_entries.run(QStringLiteral("Alterarnomedousurio1"));
}

// ---- Menu "Configurações" ----

void TfrmPrincipal::Ambiente1Click()
{
    // On cancel nothing changes; open windows are not told of the change.
    EscolherCidade();
}

void TfrmPrincipal::Mudarusurios1Click()
{
    // There is no log-out: the entry has no action.
}

// ---- Menu "Janelas" ----

namespace
{

// The window commands place the windows where the operator asked: no centring after them.
void stopCentring(QMdiArea *area)
{
    // Only frames holding an MdiChild have centring to turn off; any other widget is skipped.
    for (QMdiSubWindow *frame : area->subWindowList())
        if (auto *child = qobject_cast<MdiChild *>(frame->widget()))
            child->setKeepCentred(false);
}

} // namespace

void TfrmPrincipal::Cascata1Click()
{
    // Centring stops before the arrangement, so the children keep the places it gives them.
    stopCentring(ui->mdiArea);
    ui->mdiArea->cascadeSubWindows();
}

void TfrmPrincipal::Ladoalado1Click()
{
    stopCentring(ui->mdiArea);
    ui->mdiArea->tileSubWindows();
}

void TfrmPrincipal::Minimizartodas1Click()
{
    const QList<QMdiSubWindow *> lista = filhas();
    // Walks from the back, so the active window (index 0) is minimized last.
    for (auto i = lista.size() - 1; i >= 0; --i)
        lista[i]->showMinimized();
}

void TfrmPrincipal::Restaurartodas1Click()
{
    // Restored front to back.
    for (QMdiSubWindow *sub : filhas())
        sub->showNormal();
}

void TfrmPrincipal::Fechartodas1Click()
{
    // A child in edit mode refuses and stays.
    const QList<QMdiSubWindow *> lista = filhas();
    // Closes from the backmost window to the active one, each asked in turn through close.
    for (auto i = lista.size() - 1; i >= 0; --i)
        lista[i]->close();
}

// ---- Menu "Sobre" ----

void TfrmPrincipal::sonre1Click()
{
    // Modal and on the stack, so it is freed when the slot returns.
    TfrmSobre sobre(this);
    sobre.setVersao(VersaoPrograma());
    sobre.exec();
}
