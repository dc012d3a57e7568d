// The main window built in this process: menus, tool bar, status panels, the window
// registry and window commands, the timed wait popup, the version and "Sair".

#include "shutdown.h"
#include "untAguarde.h"
#include "untCidades.h"
#include "untPrincipal.h"
#include "widgetprompts.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

// An MDI child as the registers make them: frees itself through its subwindow, clears its
// registry entry when freed and refuses to close while editing.
class JanelaA : public QWidget
{
    Q_OBJECT
public:
    // Each construction bumps criadas, so a test can tell whether abrirJanela built a new window
    // or handed back one already open. The fixed 300×200 size gives the tile and cascade actions
    // real geometry to arrange.
    explicit JanelaA(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        ++criadas;
        resize(300, 200);
    }
    // Dropping this widget from mivo::windows() when it is freed is what makes janela<T>() return
    // nullptr afterwards, and lets the next abrirJanela build a fresh window instead of returning
    // a dangling one.
    ~JanelaA() override { mivo::windows().forget(this); }
    // Static in the base class, so JanelaA, JanelaB and JanelaC all add to the same count; init()
    // resets it before each test.
    static inline int criadas = 0;
    // Counts close events received, whether they were accepted or ignored.
    static inline int pedidosDeFechar = 0;
    // While true, closeEvent ignores the event and the child stays open.
    bool editando = false;

protected:
    // The count goes up before the decision, so a refused close still counts as asked.
    // exitEndsAtOnceWithoutAsking relies on this count staying 0 to prove that exit sends no close
    // events at all.
    void closeEvent(QCloseEvent *evento) override
    {
        ++pedidosDeFechar;
        if (editando)
            evento->ignore();
        else
            evento->accept();
    }
};

// A separate type, so the registry keys it apart from JanelaA: abrirJanela<JanelaB> makes a second
// window even while a JanelaA is open.
class JanelaB final : public JanelaA
{
    Q_OBJECT
public:
    using JanelaA::JanelaA;
};

// A third type, so "Fechar todas" has more than one child that accepts the close.
class JanelaC final : public JanelaA
{
    Q_OBJECT
public:
    using JanelaA::JanelaA;
};

namespace
{

// -1 means no exit was seen. observarSaida overwrites it with the code the shell asked to exit
// with.
int codigoDeSaida = -1;
// Installed through mivo::replaceExit, so the "Sair" action records its code here instead of
// ending the test process.
void observarSaida(int codigo)
{
    codigoDeSaida = codigo;
}

// Turns actions into object names so a whole menu compares as one list. Unnamed separators become
// "|" to mark where they sit, while named separators keep their names. For example, the Janelas
// menu gives "Fechartodas1", "|", "restoreLayoutAction".
QStringList nomesDasAcoes(const QList<QAction *> &acoes)
{
    QStringList nomes;
    for (QAction *acao : acoes)
        nomes << (acao->isSeparator() && acao->objectName().isEmpty() ? QStringLiteral("|")
                                                                      : acao->objectName());
    return nomes;
}

} // namespace

// QtTest runs each private slot as a test, with init() before it and cleanup() after it, so every
// test starts with a freshly built main window and zeroed counters.
class TstShell final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void menuEntries_data();
    void menuEntries();
    void menuOrder();
    void toolBar_data();
    void toolBar();
    void statusPanels();
    void openingTwiceGivesOneWindow();
    void childClearsItsEntry();
    void closeAllLeavesTheChildInEditMode();
    void minimiseAndRestoreAll();
    void waitPopupLastsAbout900ms();
    void versionFromTheBuild();
    void commandLine_data();
    void commandLine();
    void aboutBoxShowsTheVersion();
    void exitEndsAtOnceWithoutAsking_data();
    void exitEndsAtOnceWithoutAsking();
    void widgetSeamInputBox_data();
    void widgetSeamInputBox();
    void widgetSeamQuestion_data();
    void widgetSeamQuestion();
    void widgetSeamFileFilters_data();
    void widgetSeamFileFilters();

private:
    // Looks up an action by object name anywhere under the main window and yields nullptr when
    // none matches. Callers either QVERIFY the result or trigger it directly.
    QAction *acao(const QString &nome) const { return frmPrincipal->findChild<QAction *>(nome); }
};

// The popup is created as a child of the main window, so the two share one lifetime. Waiting for
// exposure makes geometry, tool tips and the active subwindow meaningful before any check runs.
void TstShell::init()
{
    frmPrincipal = new TfrmPrincipal;
    frmAguarde = new TfrmAguarde(frmPrincipal);
    frmPrincipal->resize(1200, 800);
    frmPrincipal->show();
    QVERIFY(QTest::qWaitForWindowExposed(frmPrincipal));
    JanelaA::criadas = 0;
    JanelaA::pedidosDeFechar = 0;
}

// Deleting the main window must also free its child popup, and both pointers must read null
// afterwards. This requires each pointer to clear itself when its object dies.
void TstShell::cleanup()
{
    delete frmPrincipal;
    QVERIFY(!frmPrincipal);
    QVERIFY(!frmAguarde);
}

// One row per menu entry: its object name (also used as the row tag), the title of the top-level
// menu that holds it, and its caption.
void TstShell::menuEntries_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("legenda");
    // The captions carry accented letters, so the table keeps raw UTF-8 strings and converts them
    // with fromUtf8 when the rows are built.
    const QList<std::array<const char *, 3>> entradas = {
        { "Cidadesatendidas1", "Principal", "Cidades atendidas" },
        { "N17", "Principal", "Bairros..." },
        { "Usurios1", "Principal", "Usuários" },
        { "Restaurantes1", "Principal", "Restaurantes" },
        { "Categoriasdeprodutos1", "Principal", "Categorias de produtos" },
        { "Pratos1", "Principal", "Pratos, produtos e mercadorias" },
        { "Parceiros1", "Principal", "Parceiros" },
        { "sair2", "Principal", "Sair" },
        { "Pedidos1", "Ferramentas", "Monitorar pedidos" },
        { "Restaurantes2", "Ferramentas", "Emissão de boletos" },
        { "Restaurantes3", "Ferramentas", "Listar Restaurantes" },
        { "Pedidosfinalizados1", "Ferramentas", "Consultar Pedidos finalizados" },
        { "ExportarCardapio1", "Ferramentas", "Exportar Cardapio" },
        { "ControlarCupons1", "Ferramentas", "Controlar Cupons" },
        { "Alterarnomedousurio1", "Ferramentas", "Alterar nome do usuário" },
        { "Ambiente1", "Configurações", "Alterar cidade" },
        { "Mudarusurios1", "Configurações", "Mudar usuário" },
        { "Cascata1", "Janelas", "Cascata" },
        { "Ladoalado1", "Janelas", "Lado a lado" },
        { "Minimizartodas1", "Janelas", "Minimizar todas" },
        { "Restaurartodas1", "Janelas", "Restaurar todas" },
        { "Fechartodas1", "Janelas", "Fechar todas" },
        { "restoreLayoutAction", "Janelas", "Restaurar layout" },
        { "sonre1", "Sobre", "Sobre" },
    };
    for (const auto &e : entradas)
        QTest::newRow(e[0]) << QString::fromUtf8(e[0]) << QString::fromUtf8(e[1])
                            << QString::fromUtf8(e[2]);
}

// Beyond caption, visibility and enabled state, this searches the top-level menus of the menu bar
// for the one that directly lists the action. An entry placed only in a submenu leaves dono null
// and fails.
void TstShell::menuEntries()
{
    QFETCH(QString, nome);
    QFETCH(QString, menu);
    QFETCH(QString, legenda);
    QAction *entrada = acao(nome);
    QVERIFY(entrada);
    QCOMPARE(entrada->text(), legenda);
    QVERIFY(entrada->isVisible());
    QVERIFY(entrada->isEnabled());
    QVERIFY(!entrada->isSeparator());

    QMenu *dono = nullptr;
    for (QAction *topo : frmPrincipal->menuBar()->actions())
        if (topo->menu() && topo->menu()->actions().contains(entrada))
            dono = topo->menu();
    QVERIFY(dono);
    QCOMPARE(dono->title(), menu);
}

// The topos indices below assume the five-menu order checked just above. Each expected list gives
// the full sequence, separators included, so any reordering fails.
void TstShell::menuOrder()
{
    QStringList titulos;
    for (QAction *topo : frmPrincipal->menuBar()->actions())
        titulos << topo->text();
    QCOMPARE(
        titulos, QStringList({ "Principal", "Ferramentas", "Configurações", "Janelas", "Sobre" }));

    const QList<QAction *> topos = frmPrincipal->menuBar()->actions();
    QCOMPARE(nomesDasAcoes(topos[0]->menu()->actions()),
        QStringList({ "Cidadesatendidas1", "N17", "N7", "Usurios1", "Restaurantes1",
            "Categoriasdeprodutos1", "Pratos1", "Parceiros1", "N6", "sair2" }));
    QCOMPARE(nomesDasAcoes(topos[1]->menu()->actions()),
        QStringList({ "Pedidos1", "Restaurantes2", "N10", "Restaurantes3", "Pedidosfinalizados1",
            "ExportarCardapio1", "ControlarCupons1", "Alterarnomedousurio1" }));
    QCOMPARE(
        nomesDasAcoes(topos[2]->menu()->actions()), QStringList({ "Ambiente1", "Mudarusurios1" }));
    QCOMPARE(nomesDasAcoes(topos[3]->menu()->actions()),
        QStringList({ "Cascata1", "Ladoalado1", "Minimizartodas1", "Restaurartodas1",
            "Fechartodas1", "|", "restoreLayoutAction" }));
    // N7, N6 and N10 appear by name in the lists above. This confirms that they really are
    // separators and not ordinary entries.
    for (const char *separador : { "N7", "N6", "N10" })
        QVERIFY2(acao(QString::fromLatin1(separador))->isSeparator(), separador);
}

// Each row gives a button's object name, the tool tip of its default action, and whether that tip
// is expected to appear when a tool-tip event is sent to the button.
void TstShell::toolBar_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("dica");
    QTest::addColumn<bool>("dicaVisivel");
    QTest::newRow("cities") << "ToolButton1"
                            << "CCidades atendidas" << true;
    QTest::newRow("restaurants") << "ToolButton2"
                                 << "Restaurantes" << true;
    QTest::newRow("products") << "ToolButton3"
                              << "Produtos" << true;
    QTest::newRow("statement") << "ToolButton6"
                               << "Emissão de boletos" << true;
    QTest::newRow("monitor") << "ToolButton5"
                             << "Monitorar pedidos" << true;
    QTest::newRow("open/close") << "ToolButton13"
                                << "Abrir / Fehcar restaurantes" << false;
    QTest::newRow("exit") << "ToolButton11"
                          << "Sair" << true;
}

// Every button must keep the fixed 73×56 size, a 48×48 non-null icon, and be enabled.
void TstShell::toolBar()
{
    QFETCH(QString, nome);
    QFETCH(QString, dica);
    QFETCH(bool, dicaVisivel);
    auto *botao = frmPrincipal->findChild<QToolButton *>(nome);
    QVERIFY(botao);
    QCOMPARE(botao->defaultAction()->toolTip(), dica);
    QCOMPARE(botao->size(), QSize(73, 56));
    QCOMPARE(botao->iconSize(), QSize(48, 48));
    QVERIFY(!botao->icon().isNull());
    QVERIFY(botao->isEnabled());

    // A tool tip event either reaches the button (hint shown) or is swallowed.
    QHelpEvent dicaEvento(QEvent::ToolTip, QPoint(5, 5), botao->mapToGlobal(QPoint(5, 5)));
    // sendEvent delivers the event at once. QTRY_COMPARE then polls, because the tip may become
    // visible only after the event loop runs.
    QApplication::sendEvent(botao, &dicaEvento);
    QTRY_COMPARE(QToolTip::isVisible(), dicaVisivel);
    if (dicaVisivel)
        QCOMPARE(QToolTip::text(), dica);
    // Hiding the tip keeps it from leaking into the next row. Otherwise a row that expects no tip
    // would still see the previous one as visible.
    QToolTip::hideText();
}

// Panels 0 to 3 must have widths 500, 200, 200 and 200, be centred and live inside the status bar.
// Index 4 is past the end and yields null.
void TstShell::statusPanels()
{
    const int larguras[] = { 500, 200, 200, 200 };
    for (int i = 0; i < 4; ++i) {
        QLabel *painel = frmPrincipal->painel(i);
        QVERIFY(painel);
        QCOMPARE(painel->width(), larguras[i]);
        QCOMPARE(painel->alignment(), Qt::AlignCenter);
        QVERIFY(frmPrincipal->statusBar()->isAncestorOf(painel));
    }
    QVERIFY(!frmPrincipal->painel(4));
    // Setting and reading panel 1 goes through the main window's own accessors, not the label
    // directly.
    frmPrincipal->setPainel(1, QStringLiteral("Cidade"));
    QCOMPARE(frmPrincipal->textoPainel(1), QStringLiteral("Cidade"));
    // The list order shows left to right.
    QVERIFY(frmPrincipal->painel(0)->x() < frmPrincipal->painel(1)->x());
    QVERIFY(frmPrincipal->painel(2)->x() < frmPrincipal->painel(3)->x());
}

// abrirJanela<T> is keyed by type. The second call for JanelaA returns the first window and
// activates it, while creating nothing. The result is two constructions (A and B) and two
// subwindows. janela<T> only looks a window up, so JanelaC, never opened, gives nullptr.
void TstShell::openingTwiceGivesOneWindow()
{
    JanelaA *primeira = frmPrincipal->abrirJanela<JanelaA>();
    QVERIFY(primeira);
    JanelaB *outra = frmPrincipal->abrirJanela<JanelaB>();
    QVERIFY(frmPrincipal->mdiArea()->activeSubWindow() == frmPrincipal->subjanela(outra));

    JanelaA *segunda = frmPrincipal->abrirJanela<JanelaA>();
    QCOMPARE(segunda, primeira);
    QCOMPARE(JanelaA::criadas, 2); // one A, one B
    QCOMPARE(frmPrincipal->mdiArea()->subWindowList().size(), 2);
    // The open window is brought to the front.
    QCOMPARE(frmPrincipal->mdiArea()->activeSubWindow(), frmPrincipal->subjanela(primeira));
    QVERIFY(primeira->isVisible());
    QCOMPARE(frmPrincipal->janela<JanelaA>(), primeira);
    QCOMPARE(frmPrincipal->janela<JanelaC>(), nullptr);

    // The real menu entry and its tool button share one cities window.
    acao(QStringLiteral("Cidadesatendidas1"))->trigger();
    auto *cidades = frmPrincipal->janela<TfrmCidades>();
    QVERIFY(cidades);
    frmPrincipal->findChild<QToolButton *>(QStringLiteral("ToolButton1"))->click();
    acao(QStringLiteral("Cidadesatendidas1"))->trigger();
    QCOMPARE(frmPrincipal->janela<TfrmCidades>(), cidades);
    QCOMPARE(frmPrincipal->findChildren<TfrmCidades *>().size(), 1);
    QCOMPARE(frmPrincipal->mdiArea()->activeSubWindow(), frmPrincipal->subjanela(cidades));

    // A minimised window comes back when opened again.
    frmPrincipal->subjanela(primeira)->showMinimized();
    QCOMPARE(frmPrincipal->abrirJanela<JanelaA>(), primeira);
    QVERIFY(!frmPrincipal->subjanela(primeira)->isMinimized());
}

// Closing the subwindow frees the child through its subwindow, possibly later from the event loop,
// so QTRY_VERIFY waits for the QPointer to clear. The destructor then empties the registry, and
// the next open builds a second window (criadas goes to 2).
void TstShell::childClearsItsEntry()
{
    QPointer<JanelaA> janela = frmPrincipal->abrirJanela<JanelaA>();
    QVERIFY(frmPrincipal->subjanela(janela)->close());
    QTRY_VERIFY(janela.isNull());
    QCOMPARE(frmPrincipal->janela<JanelaA>(), nullptr);
    QCOMPARE(frmPrincipal->mdiArea()->subWindowList().size(), 0);

    JanelaA *nova = frmPrincipal->abrirJanela<JanelaA>();
    QVERIFY(nova && nova != janela.data());
    QCOMPARE(JanelaA::criadas, 2);
    QCOMPARE(frmPrincipal->janela<JanelaA>(), nova);
}

// B refuses to close while editing. "Fechar todas" still sends a close to all three children
// (count 3), frees A and C, and leaves B open, visible and registered. Once editing ends, the same
// action closes B too.
void TstShell::closeAllLeavesTheChildInEditMode()
{
    QPointer<JanelaA> a = frmPrincipal->abrirJanela<JanelaA>();
    QPointer<JanelaB> b = frmPrincipal->abrirJanela<JanelaB>();
    QPointer<JanelaC> c = frmPrincipal->abrirJanela<JanelaC>();
    b->editando = true;

    acao(QStringLiteral("Fechartodas1"))->trigger();
    QTRY_VERIFY(a.isNull());
    QTRY_VERIFY(c.isNull());
    QVERIFY(!b.isNull());
    QCOMPARE(JanelaA::pedidosDeFechar, 3); // every child was asked
    QCOMPARE(frmPrincipal->janela<JanelaB>(), b.data());
    QCOMPARE(frmPrincipal->janela<JanelaA>(), nullptr);
    QCOMPARE(frmPrincipal->mdiArea()->subWindowList().size(), 1);
    QVERIFY(b->isVisible());

    b->editando = false;
    acao(QStringLiteral("Fechartodas1"))->trigger();
    QTRY_VERIFY(b.isNull());
}

// The subwindow list is captured once, so every check is on the same two frames. Tiling two
// 300×200 children in the 1200×800 window must leave them apart. Cascading must overlap them at
// different positions.
void TstShell::minimiseAndRestoreAll()
{
    frmPrincipal->abrirJanela<JanelaA>();
    frmPrincipal->abrirJanela<JanelaB>();
    const QList<QMdiSubWindow *> filhas = frmPrincipal->mdiArea()->subWindowList();

    acao(QStringLiteral("Minimizartodas1"))->trigger();
    for (QMdiSubWindow *sub : filhas)
        QVERIFY(sub->isMinimized());
    acao(QStringLiteral("Restaurartodas1"))->trigger();
    for (QMdiSubWindow *sub : filhas)
        QVERIFY(!sub->isMinimized() && !sub->isMaximized());

    acao(QStringLiteral("Ladoalado1"))->trigger();
    // Tiled: side by side, not overlapping.
    QVERIFY(!filhas[0]->geometry().intersects(filhas[1]->geometry()));
    acao(QStringLiteral("Cascata1"))->trigger();
    QVERIFY(filhas[0]->geometry().intersects(filhas[1]->geometry()));
    QVERIFY(filhas[0]->pos() != filhas[1]->pos());
}

// MostrarAguarde blocks for roughly 900 ms but keeps the event loop running. The 50 ms timer
// therefore keeps ticking (about 18 ticks expected, at least 5 required), and the 300 ms single
// shot samples the popup while it is still up. The 850 to 5000 ms window allows for slow machines.
void TstShell::waitPopupLastsAbout900ms()
{
    // Timers go on while the popup waits; the popup shows the text and is gone afterwards.
    int batidas = 0;
    QTimer relogio;
    relogio.setInterval(50);
    connect(&relogio, &QTimer::timeout, this, [&batidas] { ++batidas; });
    relogio.start();

    bool visivel = false;
    QString texto;
    QTimer::singleShot(300, this, [&] {
        visivel = frmAguarde->isVisible();
        texto = frmAguarde->texto();
    });

    QElapsedTimer tempo;
    tempo.start();
    frmPrincipal->MostrarAguarde(QStringLiteral("Nova cidade incluída com sucesso"));
    const qint64 decorrido = tempo.elapsed();

    QVERIFY2(decorrido >= 850 && decorrido < 5000, qPrintable(QString::number(decorrido)));
    QVERIFY(visivel);
    QCOMPARE(texto, QStringLiteral("Nova cidade incluída com sucesso"));
    QVERIFY(batidas >= 5);
    QVERIFY(!frmAguarde->isVisible());

    // The non-blocking use around a fetch.
    frmAguarde->mostrar(QStringLiteral("Aguarde! Buscando cidades"));
    QVERIFY(frmAguarde->isVisible());
    QCOMPARE(frmAguarde->size(), QSize(464, 60));
    frmAguarde->fechar();
    QVERIFY(!frmAguarde->isVisible());
}

// The program itself: --help and --version answer without a display; an unknown option
// ends with code 2 and says which.
void TstShell::commandLine_data()
{
    // Columns: arguments, whether to strip the display, expected exit code, and substrings
    // expected on stdout and stderr. An empty expected string always passes, because
    // QString::contains("") is true.
    QTest::addColumn<QStringList>("argumentos");
    QTest::addColumn<bool>("semTela");
    QTest::addColumn<int>("codigo");
    QTest::addColumn<QString>("saida");
    QTest::addColumn<QString>("erro");
    QTest::newRow("--version") << QStringList { "--version" } << true << 0
                               << "mivo-desktop 1.0.1.34\n"
                               << QString();
    QTest::newRow("-v") << QStringList { "-v" } << true << 0 << "mivo-desktop 1.0.1.34\n"
                        << QString();
    QTest::newRow("--help") << QStringList { "--help" } << true << 0
                            << "--config <arquivo>  Arquivo de configuração" << QString();
    QTest::newRow("Qt's help in Portuguese")
        << QStringList { "-h" } << true << 0 << "Mostra a ajuda" << QString();
    QTest::newRow("unknown option")
        << QStringList { "--cor=azul" } << false << 2 << QString() << "Opção desconhecida 'cor'.";
}

// Runs the built program (path from MIVO_DESKTOP_BIN) as a child process. For the display-free
// rows, removing DISPLAY and WAYLAND_DISPLAY while forcing xcb means any attempt to open a window
// would fail. Passing therefore shows these options answer before the GUI starts.
void TstShell::commandLine()
{
    QFETCH(QStringList, argumentos);
    QFETCH(bool, semTela);
    QFETCH(int, codigo);
    QFETCH(QString, saida);
    QFETCH(QString, erro);
    QProcess programa;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    if (semTela) {
        ambiente.remove(QStringLiteral("DISPLAY"));
        ambiente.remove(QStringLiteral("WAYLAND_DISPLAY"));
        ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    }
    programa.setProcessEnvironment(ambiente);
    programa.start(QStringLiteral(MIVO_DESKTOP_BIN), argumentos);
    // Waits up to 20 s; a timeout makes waitForFinished return false and fails the row.
    QVERIFY(programa.waitForFinished(20000));
    // NormalExit rules out a crash before the exit code itself is compared.
    QCOMPARE(programa.exitStatus(), QProcess::NormalExit);
    QCOMPARE(programa.exitCode(), codigo);
    const QString out = QString::fromUtf8(programa.readAllStandardOutput());
    const QString err = QString::fromUtf8(programa.readAllStandardError());
    QVERIFY2(out.contains(saida), qPrintable(out));
    QVERIFY2(err.contains(erro), qPrintable(err));
}

// With the application version empty, VersaoPrograma must fall back to the build's value. Once a
// version is set, it must return that string unchanged, suffix included. The previous value is
// restored because aboutBoxShowsTheVersion compares against this function.
void TstShell::versionFromTheBuild()
{
    const QString antes = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QString());
    QCOMPARE(TfrmPrincipal::VersaoPrograma(), QStringLiteral("1.0.1.34"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.1.34-rc"));
    QCOMPARE(TfrmPrincipal::VersaoPrograma(), QStringLiteral("1.0.1.34-rc"));
    QCoreApplication::setApplicationVersion(antes);
}

// The action opens a modal box that blocks inside its own event loop. The zero-delay shot runs
// inside that loop, reads the title and labels, then presses BitBtn1 with Space to close the box
// so trigger() can return. A failed QVERIFY in the lambda only leaves the lambda.
void TstShell::aboutBoxShowsTheVersion()
{
    QString titulo, versao, nome;
    QTimer::singleShot(0, this, [&] {
        QWidget *caixa = QApplication::activeModalWidget();
        QVERIFY(caixa);
        titulo = caixa->windowTitle();
        versao = caixa->findChild<QLabel *>(QStringLiteral("lbVersao"))->text();
        nome = caixa->findChild<QLabel *>(QStringLiteral("Label1"))->text();
        QTest::keyClick(caixa->findChild<QPushButton *>(QStringLiteral("BitBtn1")), Qt::Key_Space);
    });
    acao(QStringLiteral("sonre1"))->trigger();
    QCOMPARE(titulo, QStringLiteral("Mivo Desktop - Sobre"));
    QCOMPARE(versao, TfrmPrincipal::VersaoPrograma());
    QCOMPARE(nome, QStringLiteral("Mivo Desktop"));
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

// Exit is reachable from both the menu entry and the tool button, and both rows must behave the
// same.
void TstShell::exitEndsAtOnceWithoutAsking_data()
{
    QTest::addColumn<QString>("nome");
    QTest::newRow("menu") << "sair2";
    QTest::newRow("tool bar") << "ToolButton11";
}

// An editing child would refuse a close, so exit ending with code 0 and zero close requests shows
// it skips asking children. The old hook is put back before the comparisons, so a failure cannot
// leave observarSaida installed.
void TstShell::exitEndsAtOnceWithoutAsking()
{
    QFETCH(QString, nome);
    JanelaA *editando = frmPrincipal->abrirJanela<JanelaA>();
    editando->editando = true;
    codigoDeSaida = -1;
    const mivo::ExitHook anterior = mivo::replaceExit(observarSaida);
    acao(nome)->trigger();
    mivo::replaceExit(anterior);
    QCOMPARE(codigoDeSaida, 0);
    QCOMPARE(JanelaA::pedidosDeFechar, 0);
}

// Masked and plain modes, confirmed with Return or cancelled with Escape.
void TstShell::widgetSeamInputBox_data()
{
    QTest::addColumn<bool>("mascarado");
    QTest::addColumn<bool>("confirma");
    QTest::newRow("masked, OK") << true << true;
    QTest::newRow("masked, Esc") << true << false;
    QTest::newRow("plain, OK") << false << true;
}

// The lambda runs inside the input dialog's loop. It types "12 4" (four characters including the
// space), so masked mode must show "****" with '*' as the style's password character. Return
// yields the text, and Escape yields an empty optional.
void TstShell::widgetSeamInputBox()
{
    QFETCH(bool, mascarado);
    QFETCH(bool, confirma);
    mivo::WidgetPrompts janelas;
    QString titulo, rotulo, visto;
    QLineEdit::EchoMode modo = QLineEdit::Normal;
    int mascara = 0;
    QTimer::singleShot(0, this, [&] {
        auto *caixa = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        QVERIFY(caixa);
        titulo = caixa->windowTitle();
        rotulo = caixa->labelText();
        auto *linha = caixa->findChild<QLineEdit *>();
        modo = linha->echoMode();
        mascara = linha->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, linha);
        QTest::keyClicks(linha, QStringLiteral("12 4"));
        visto = linha->displayText();
        QTest::keyClick(linha, confirma ? Qt::Key_Return : Qt::Key_Escape);
    });
    const std::optional<QString> texto = janelas.input(
        QStringLiteral("Autenticação"), QStringLiteral("Informe sua senha:"), QString(), mascarado);
    QCOMPARE(titulo, QStringLiteral("Autenticação"));
    QCOMPARE(rotulo, QStringLiteral("Informe sua senha:"));
    if (mascarado) {
        QCOMPARE(modo, QLineEdit::Password);
        QCOMPARE(mascara, int('*'));
        QCOMPARE(visto, QStringLiteral("****"));
    } else {
        QCOMPARE(modo, QLineEdit::Normal);
        QCOMPARE(visto, QStringLiteral("12 4"));
    }
    if (confirma)
        QCOMPARE(texto, std::optional<QString>(QStringLiteral("12 4")));
    else
        QVERIFY(!texto.has_value());
}

// Each row gives the button caption to click, including the & mnemonic, whether a Cancel button is
// offered, and the expected answer as an int.
void TstShell::widgetSeamQuestion_data()
{
    QTest::addColumn<QString>("botao");
    QTest::addColumn<bool>("comCancelar");
    QTest::addColumn<int>("resposta");
    QTest::newRow("Sim") << "&Sim" << false << int(mivo::Prompts::Answer::Yes);
    QTest::newRow("Não") << "&Não" << false << int(mivo::Prompts::Answer::No);
    QTest::newRow("Cancelar") << "Cancelar" << true << int(mivo::Prompts::Answer::Cancel);
}

// Clicks the button whose text matches exactly. The "Cancelar" row only finds its button because
// comCancelar asks for one. The box must be parented to the main window, the active window here.
void TstShell::widgetSeamQuestion()
{
    QFETCH(QString, botao);
    QFETCH(bool, comCancelar);
    QFETCH(int, resposta);
    mivo::WidgetPrompts janelas;
    QWidget *dono = nullptr;
    QTimer::singleShot(0, this, [&] {
        auto *caixa = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(caixa);
        dono = caixa->parentWidget();
        for (QAbstractButton *b : caixa->buttons())
            if (b->text() == botao)
                b->click();
    });
    QCOMPARE(int(janelas.question(QStringLiteral("Confirma?"), QString(), comCancelar)), resposta);
    QCOMPARE(dono, frmPrincipal); // over the active window
}

// Expected conversions: a filter already in Qt form stays as it is. "Imagens|*.jpg;*.png" becomes
// "Imagens (*.jpg *.png)", with semicolons turning into spaces. When a name already shows its
// patterns, only the name is kept, pairs join with ";;", and "*.*" becomes "*". Empty stays empty.
void TstShell::widgetSeamFileFilters_data()
{
    QTest::addColumn<QString>("antigo");
    QTest::addColumn<QString>("qt");
    QTest::newRow("Qt form kept") << "Imagens (*.jpg *.png)"
                                  << "Imagens (*.jpg *.png)";
    QTest::newRow("one pair") << "Imagens|*.jpg;*.png"
                              << "Imagens (*.jpg *.png)";
    QTest::newRow("patterns repeated in the name") << "JPEG (*.jpg)|*.jpg|Todos (*.*)|*.*"
                                                   << "JPEG (*.jpg);;Todos (*)";
    QTest::newRow("empty") << ""
                           << "";
}

// qtFilter is static, so no dialog or window is needed for these rows.
void TstShell::widgetSeamFileFilters()
{
    QFETCH(QString, antigo);
    QFETCH(QString, qt);
    QCOMPARE(mivo::WidgetPrompts::qtFilter(antigo), qt);
}

// QTEST_MAIN supplies the QApplication that the widgets need. The moc include is required because
// the Q_OBJECT classes are declared in this .cpp file.
QTEST_MAIN(TstShell)
#include "tst_shell.moc"
