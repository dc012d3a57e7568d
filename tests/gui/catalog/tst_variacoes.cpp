// The variation panel of the products form: the bulk item entry, the delete of a group,
// cloning refused without a product and cancelled half-way (scripted connector); a demo
// pizza's groups with the dialogs' statements, and cloning whole and failing half-way
// against the test stack.

#include "fakeconnector.h"
#include "operador.h"
#include "programhost.h"
#include "scriptedprompts.h"
#include "teststack.h"
#include "untPrincipal.h"

#include "untLista.h"
#include "untProdutos.h"
#include "untVariacoes.h"
#include "untVariacoesDet.h"

#include "datagrid.h"
#include "numberedit.h"

#include "recordset.h"
#include "session.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>

using mivo::test::adminSql;
using mivo::test::adminText;
using mivo::test::answerLookup;
using mivo::test::pickBy;
using operador::digitar;
using Backend = mivo::test::ProgramHost::Backend;

namespace
{

// Drives the products window's variation panel through its buttons and dialogs, then checks the
// SQL it posts to a scripted fake connector or the rows it leaves on the test stack. Each test
// starts a ProgramHost with iniciar, opens the products window for a restaurant with abrir and
// shows a product with mostrar. Dialogs are then driven through comDialogo and quandoAbrir, whose
// timers act on a modal window while the click that opened it is still blocked. Prompts are
// captured by ScriptedPrompts and confirmations by the host, and both are dropped by cleanup after
// each test. ProdutosR1 is the fake's product list for restaurant R1, holding the single product
// P1 in category G1.
const QByteArray ProdutosR1 = "[{\"id\":\"P1\",\"restaurant_id\":\"R1\",\"name\":\"Pizza\","
                              "\"description\":\"\",\"price\":30,\"price_start\":30,\"img\":\"\","
                              "\"category_id\":\"G1\",\"enabled\":1,\"promocao\":0,"
                              "\"promocao_price\":0}]";

// Runs `acao` once a modal window of type T is on screen and `pronto` says it is settled.
template <class T> void quandoAbrir(std::function<bool(T *)> pronto, std::function<void(T *)> acao)
{
    // The timer lives on the heap and polls every 20 ms because the caller's click starts a nested
    // modal loop and does not return until the dialog closes, so only timer events can reach the
    // dialog meanwhile.
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        T *janela = mivo::test::modalDialog<T>();
        // Polling goes on while no modal T is up or `pronto` refuses it, e.g. the dialog is shown
        // but has not yet entered the expected edit mode.
        if (!janela || !pronto(janela))
            return;
        // Stopped before `acao` runs, so a modal loop that `acao` starts cannot fire this timer
        // again and run `acao` a second time.
        timer->stop();
        timer->deleteLater();
        acao(janela);
    });
    timer->start(20);
}

// Used as the `pronto` of quandoAbrir, so a test acts only once the dialog has entered insert or
// change mode.
template <class T> bool emModo(T *janela, TfrmCadastro::EditMode modo)
{
    return janela->ModoEdicao() == modo;
}

// Returns null when no child of type W has that object name.
template <class W = QLineEdit> W *de(QWidget *janela, const char *nome)
{
    return janela->findChild<W *>(QString::fromLatin1(nome));
}

void tecla(QWidget *janela, Qt::Key key)
{
    // The key goes to the dialog widget itself; Escape and F12 sent this way drive the dialog's
    // own shortcuts.
    QTest::keyClick(janela, key);
}

// Presses "Cancelar" of the run's progress dialog once it counts `passo`: the press lands
// while the run is between two stores.
class CancelarNoPasso final : public QObject
{
public:
    explicit CancelarNoPasso(int passo)
        : m_passo(passo)
    {
        // Every object of the application is filtered so that the progress dialog's Show event is
        // seen wherever it is created; Qt drops the filter when this object is destroyed at the
        // end of the test's scope.
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *progresso = qobject_cast<QProgressDialog *>(watched);
        // Only the dialog named progressoLote is hooked; every other event passes through
        // untouched.
        if (event->type() == QEvent::Show && progresso
            && progresso->objectName() == QLatin1String("progressoLote")) {
            auto *barra = progresso->findChild<QProgressBar *>();
            // The progress dialog is the connection's context, so the hook goes away with it. With
            // m_passo 1, as in cancelledCloneRemovesWhatItMade, cancel fires as the bar moves on
            // to the second group, after the first has been stored.
            connect(barra, &QProgressBar::valueChanged, progresso, [this, progresso](int valor) {
                if (valor == m_passo)
                    progresso->cancel();
            });
        }
        // The event is never consumed here.
        return QObject::eventFilter(watched, event);
    }

private:
    int m_passo;
};

// The clone's two lookups: the restaurant left with Esc (the shown one), then the product
// `id`. The second is armed once the first has answered.
void responderClonagem(const QString &id)
{
    // The outer answer runs when the first lookup opens; it arms the product pick for the next
    // lookup and only then cancels the current one, so the second answer is in place before the
    // clone asks again.
    answerLookup([id](TfrmPesquisa *dialogo) {
        answerLookup(pickBy(QStringLiteral("id"), id));
        return mivo::test::cancelLookup(dialogo);
    });
}

// Fills the list dialog when it shows and presses "Cadastrar".
void responderLista(const QString &texto, bool soNome, bool meio)
{
    // Always ready: the list dialog has no edit mode to wait for.
    quandoAbrir<TfrmLista>([](TfrmLista *) { return true; },
        [=](TfrmLista *lista) {
            de<QPlainTextEdit>(lista, "mmLista")->setPlainText(texto);
            // soNome chooses one name per line; otherwise the lines are name;description;price,
            // and the insert then carries a description column.
            de<QRadioButton>(lista, soNome ? "rbNome" : "rbDescricao")->setChecked(true);
            // cbMeio halves each price, so 35,90 becomes 17.95 in bulkEntry_data.
            de<QCheckBox>(lista, "cbMeio")->setChecked(meio);
            de<QPushButton>(lista, "btCadastrar")->click();
        });
}

} // namespace

class TstVariacoes final : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after every test function, including one that failed half-way.
    void cleanup();
    void cleanupTestCase();

    // Each row added here runs bulkEntry once.
    void bulkEntry_data();
    void bulkEntry();
    void failedBulkEntryRemovesWhatItStored();
    void deletingAGroupChecksItsOwnItems();
    void cloningNeedsAShownProduct();
    void cancelledCloneRemovesWhatItMade();

    void demoPizzaAndTheDialogsRoundTrip();
    void cloneCopiesEveryColumn();
    void cloneFailingHalfWayLeavesTheTarget();

private:
    bool iniciar(Backend backend);
    bool abrir(const QString &id, const QString &nome);
    void mostrar(const QString &id);
    // Only meaningful for the Fake and FakeOverStack backends, whose hosts carry a fake connector.
    mivo::test::FakeConnector &fake() { return m_programa->fake(); }
    QToolButton *bt(const char *nome) const
    {
        return m_janela->findChild<QToolButton *>(QString::fromLatin1(nome));
    }
    mivo::RecordSet *rs(const char *nome) const
    {
        return m_janela->findChild<mivo::RecordSet *>(QString::fromLatin1(nome));
    }
    // The group dialog opened by `botao`, with `acao` run once it is in `modo`.
    void comDialogo(
        QToolButton *botao, TfrmCadastro::EditMode modo, std::function<void(QWidget *)> acao);
    QString marcarProduto(const QString &restaurante, const QString &categoria);
    // The demo product the clone tests copy from: its id, its restaurant's id and name and
    // its category.
    static QStringList produtoFonte();

    // Created before the host in iniciar and reset after it in cleanup.
    std::unique_ptr<mivo::test::ScriptedPrompts> m_prompts;
    std::unique_ptr<mivo::test::ProgramHost> m_programa;
    // QPointer, so it reads as null once the window is destroyed along with the host.
    QPointer<TfrmProdutos> m_janela;
};

bool TstVariacoes::iniciar(Backend backend)
{
    // A fresh ScriptedPrompts per test, so messages and lastMessage hold only this test's prompts.
    m_prompts = std::make_unique<mivo::test::ScriptedPrompts>();
    // Confirmations::Recorded collects confirmation texts into m_programa->confirmations, which
    // several tests compare.
    m_programa = mivo::test::ProgramHost::started(
        mivo::test::ProgramHost::Confirmations::Recorded, backend);
    // Null when the host could not start; the caller's QVERIFY then fails the test.
    if (!m_programa)
        return false;
    if (backend == Backend::Fake) {
        // The patterns are regular expressions; this one has no trailing $, so any products query
        // for R1 with more text after it matches too.
        fake().answer(
            QStringLiteral("^select \\* from products where restaurant_id = 'R1'"), ProdutosR1);
        fake().answer(QStringLiteral("^select \\* from categories where id = 'G1'$"),
            "[{\"id\":\"G1\",\"name\":\"Pizzas\",\"restaurant_id\":\"R1\",\"order_index\":1}]");
        // P1 has two groups: V1 Borda with min 0 and max 1, and V2 Sabor with min 1, max 2 and
        // greater 1.
        fake().answer(QStringLiteral("^select \\* from variation where product_id = 'P1'$"),
            "[{\"id\":\"V1\",\"product_id\":\"P1\",\"name\":\"Borda\",\"order_index\":\"1\","
            "\"min\":0,\"max\":1,\"greater\":0},{\"id\":\"V2\",\"product_id\":\"P1\","
            "\"name\":\"Sabor\",\"order_index\":\"2\",\"min\":1,\"max\":2,\"greater\":1}]");
        // Only V1 is given items (I1 Catupiry); deletingAGroupChecksItsOwnItems relies on Sabor
        // listing none.
        fake().answer(QStringLiteral("^select \\* from variation_item where variation_id = 'V1'$"),
            "[{\"id\":\"I1\",\"variation_id\":\"V1\",\"name\":\"Catupiry\",\"price\":5,"
            "\"free\":0,\"enabled\":1}]");
    }
    return true;
}

bool TstVariacoes::abrir(const QString &id, const QString &nome)
{
    // The restaurant is set before the window opens; in the fake runs R1 is what the scripted
    // products query expects.
    mivo::session().setRestaurant(id, nome);
    m_janela = frmPrincipal->abrirJanela<TfrmProdutos>();
    // False when the window is never exposed, which fails the caller's QVERIFY.
    return QTest::qWaitForWindowExposed(m_janela);
}

void TstVariacoes::mostrar(const QString &id)
{
    // Armed before the click, because the click blocks inside the lookup's modal loop.
    answerLookup(pickBy(QStringLiteral("id"), id));
    bt("btPesquisar")->click();
    // Polls until edtID shows the picked id, i.e. the product has been loaded into the form.
    QTRY_COMPARE(m_janela->findChild<QLineEdit *>(QStringLiteral("edtID"))->text(), id);
}

void TstVariacoes::comDialogo(
    QToolButton *botao, TfrmCadastro::EditMode modo, std::function<void(QWidget *)> acao)
{
    // rodar captures feito by reference; click returns only after the dialog has closed, so the
    // check below sees whether `acao` ran.
    bool feito = false;
    auto rodar = [&](QWidget *d) {
        acao(d);
        feito = true;
    };
    // SpeedButton3 and SpeedButton4 open the item dialog TfrmVariacoesDet; every other button,
    // such as btNovoV, opens the group dialog TfrmVariacoes.
    if (botao == bt("SpeedButton3") || botao == bt("SpeedButton4"))
        quandoAbrir<TfrmVariacoesDet>(
            [modo](TfrmVariacoesDet *d) { return emModo(d, modo); }, rodar);
    else
        quandoAbrir<TfrmVariacoes>([modo](TfrmVariacoes *d) { return emModo(d, modo); }, rodar);
    botao->click(); // returns once the dialog has closed
    // Fails when the dialog closed without ever reaching `modo`.
    QVERIFY(feito);
}

void TstVariacoes::cleanupTestCase()
{
    // The rows these tests add to the demo catalogue go even when a test stopped half-way:
    // the menu export's golden listing reads the same restaurant.
    if (qEnvironmentVariableIsEmpty("MIVO_TEST_STACK"))
        return;
    // Items go first, both those of test groups and those under groups of test products, then the
    // groups, then the products, so that no step leaves rows pointing at a parent already deleted.
    adminSql(QStringLiteral(
        "delete from variation_item where variation_id like 'TESTE-VARIACOES-%' or variation_id "
        "in (select id from variation where product_id like 'TESTE-VARIACOES-%'); delete from "
        "variation where id like 'TESTE-VARIACOES-%' or product_id like 'TESTE-VARIACOES-%'; "
        "delete from products where id like 'TESTE-VARIACOES-%'"));
}

void TstVariacoes::cleanup()
{
    // The host is reset before the prompts, the reverse of the order iniciar creates them in.
    m_programa.reset();
    m_prompts.reset();
    // Empty restaurant, so the next test starts with none set.
    mivo::session().setRestaurant(QString(), QString());
}

// ---- bulk entry

void TstVariacoes::bulkEntry_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("soNome");
    QTest::addColumn<bool>("meio");
    QTest::addColumn<QString>("valores"); // what the one insert carries; empty: refused
    QTest::addColumn<QString>("erro"); // the start of the message of a refused list

    // The list's decimal comma becomes a point in the SQL: 35,90 halved gives 17.95.
    QTest::newRow("half of 35,90")
        << QStringLiteral("Pizza;Calabresa;35,90") << false << true
        << QStringLiteral("'V1', '1/2 Pizza', 'Calabresa', 17.95, 1)") << QString();
    // 35,95 halved is 17.975, expected as 17.98; the trailing newline adds no row.
    QTest::newRow("half of odd cents")
        << QStringLiteral("Pizza;Mussarela;35,95\n") << false << true
        << QStringLiteral("'V1', '1/2 Pizza', 'Mussarela', 17.98, 1)") << QString();
    // The empty middle line still yields an item, with an empty name, so one insert carries three
    // rows, all at price 0.
    QTest::newRow("names at zero price")
        << QStringLiteral("Bacon\n\nQueijo") << true << false
        << QStringLiteral(
               "'V1', 'Bacon', 0, 1), ('*', 'V1', '', 0, 1), ('*', 'V1', 'Queijo', 0, 1)")
        << QString();
    QTest::newRow("one separator")
        << QStringLiteral("Queijo;5") << false << false << QString() << QStringLiteral("Linha 1:");
    QTest::newRow("price not a number")
        << QStringLiteral("Bacon;Fatias;4,00\nQueijo;Extra;cinco") << false << false << QString()
        << QStringLiteral("Linha 2:");
    QTest::newRow("name too long")
        << QStringLiteral("Bacon;;4\nOk;;1\n") + QString(49, 'x') + QStringLiteral(";;2") << false
        << true << QString() << QStringLiteral("Linha 3:");
}

void TstVariacoes::bulkEntry()
{
    QFETCH(QString, texto);
    QFETCH(bool, soNome);
    QFETCH(bool, meio);
    QFETCH(QString, valores);
    QFETCH(QString, erro);
    QVERIFY(iniciar(Backend::Fake));
    QVERIFY(abrir(QStringLiteral("R1"), QStringLiteral("Pizzaria Um")));
    mostrar(QStringLiteral("P1"));

    bool listou = false;
    // The item dialog opens in insert mode; the lambda runs inside its modal loop.
    comDialogo(bt("SpeedButton3"), TfrmCadastro::EditMode::Insert, [&](QWidget *d) {
        tecla(d, Qt::Key_Escape); // back to browse mode, where "Cad. Lista" works
        // Armed before the click that opens the list dialog, since that click blocks until the
        // list is closed.
        responderLista(texto, soNome, meio);
        de<QToolButton>(d, "SpeedButton7")->click();
        // Shows that the list dialog's click returned and the item dialog was still being driven.
        listou = true;
        tecla(d, Qt::Key_Escape); // Fechar
    });
    QVERIFY(listou);
    const QStringList inserts
        = fake().postedMatching(QStringLiteral("^insert into variation_item"));
    // An empty `valores` marks a refused list: no insert is posted and the last prompt starts with
    // `erro`.
    if (valores.isEmpty()) {
        QVERIFY(inserts.isEmpty());
        QVERIFY2(m_prompts->lastMessage().startsWith(erro), qPrintable(m_prompts->lastMessage()));
        return;
    }
    // An accepted list raises no prompt at all.
    QVERIFY2(m_prompts->messages.isEmpty(), qPrintable(m_prompts->messages.join('\n')));
    // All the lines go in one multi-row insert.
    QCOMPARE(inserts.size(), 1);
    QString sql = inserts.first();
    // Each generated id (8 hex digits, a dash, then 27 hex digits and dashes) becomes '*',
    // including those inside `valores`, so the statement compares as fixed text.
    sql.replace(
        QRegularExpression(QStringLiteral("'[0-9A-F]{8}-[0-9A-F-]{27}'")), QStringLiteral("'*'"));
    // Name-only lists carry no description column.
    const QString colunas = soNome ? QStringLiteral("(id, variation_id, name, price, enabled)")
                                   : QStringLiteral("(id, variation_id, name, description, price, "
                                                    "enabled)");
    QCOMPARE(sql,
        QStringLiteral("insert into variation_item ") + colunas + QStringLiteral(" values ('*', ")
            + valores + QLatin1Char(';'));
    // The group's items are read again, so the grid shows the new ones.
    QVERIFY(fake().posted.last().startsWith(
        QStringLiteral("select * from variation_item where variation_id = 'V1'")));
}

void TstVariacoes::failedBulkEntryRemovesWhatItStored()
{
    QVERIFY(iniciar(Backend::Fake));
    QVERIFY(abrir(QStringLiteral("R1"), QStringLiteral("Pizzaria Um")));
    mostrar(QStringLiteral("P1"));
    // Long enough for two statements; the second is refused.
    QStringList linhas;
    // 60 lines: the first statement holds 50 rows, counted below, and the second holds the other
    // ten, including Sabor 60.
    for (int i = 1; i <= 60; ++i)
        linhas << QStringLiteral("Sabor %1").arg(i);
    // Only the statement containing 'Sabor 60', i.e. the second insert, is refused.
    fake().refuse(QStringLiteral("^insert into variation_item .*'Sabor 60'"),
        QStringLiteral("Deadlock found when trying to get lock"));
    comDialogo(bt("SpeedButton3"), TfrmCadastro::EditMode::Insert, [&](QWidget *d) {
        tecla(d, Qt::Key_Escape);
        responderLista(linhas.join(QLatin1Char('\n')), true, false);
        de<QToolButton>(d, "SpeedButton7")->click();
        tecla(d, Qt::Key_Escape);
    });
    const QStringList inserts
        = fake().postedMatching(QStringLiteral("^insert into variation_item"));
    // Both statements were posted; the first went through before the second was refused.
    QCOMPARE(inserts.size(), 2);
    QCOMPARE(m_prompts->lastMessage(),
        QStringLiteral("O cadastro em lista falhou. Nenhum item foi gravado."));
    // The first statement's 50 rows are deleted by their ids.
    const QStringList deletes = fake().postedMatching(QStringLiteral("^delete"));
    QCOMPARE(deletes.size(), 1);
    // Captures the 36-character id that opens each row, followed by 'V1'.
    const QRegularExpression id(QStringLiteral("\\('([0-9A-F-]{36})', 'V1'"));
    auto it = id.globalMatch(inserts.first());
    int apagados = 0;
    while (it.hasNext()) {
        // Each id from the first insert appears quoted in the one delete.
        QVERIFY(deletes.first().contains(QLatin1Char('\'') + it.next().captured(1)));
        ++apagados;
    }
    QCOMPARE(apagados, 50);
    QVERIFY(deletes.first().startsWith(QStringLiteral("delete from variation_item where id in (")));
}

// ---- deleting a group

void TstVariacoes::deletingAGroupChecksItsOwnItems()
{
    QVERIFY(iniciar(Backend::Fake));
    QVERIFY(abrir(QStringLiteral("R1"), QStringLiteral("Pizzaria Um")));
    mostrar(QStringLiteral("P1"));
    auto *grupos = rs("qrVariacoes");
    auto *itens = rs("qrVariationItem");
    auto *grade = m_janela->findChild<DataGrid *>(QStringLiteral("DBGrid1"));

    // Sabor (V2) clicked: its items, none, are listed. Then Borda becomes the current group
    // by the keyboard: the item grid still shows Sabor's empty list.
    QVERIFY(grupos->locate(QStringLiteral("id"), QStringLiteral("V2")));
    // The grid row of the located group (its recNo) is clicked, which makes V2 current by mouse
    // and loads its items.
    QTest::mouseClick(grade->viewport(), Qt::LeftButton, {},
        grade->visualRect(grade->model()->index(grupos->recNo(), 0)).center());
    QTRY_COMPARE(itens->recordCount(), 0);
    // locate makes V1 current without a click, so the item grid keeps Sabor's empty list.
    QVERIFY(grupos->locate(QStringLiteral("id"), QStringLiteral("V1")));
    // SpeedButton6 deletes the current group; Borda is refused because of its own items on the
    // server, even though the grid lists none.
    bt("SpeedButton6")->click();
    // The refusal comes as a confirmation, nothing is posted and both groups stay.
    QCOMPARE(m_programa->confirmations,
        QStringList { QStringLiteral("Não pode excluir uma variação que possui itens") });
    QVERIFY(fake().postedMatching(QStringLiteral("^delete from variation ")).isEmpty());
    QCOMPARE(grupos->recordCount(), 2);

    // Sabor has no items on the server: it goes.
    QVERIFY(grupos->locate(QStringLiteral("id"), QStringLiteral("V2")));
    bt("SpeedButton6")->click();
    QCOMPARE(fake().postedMatching(QStringLiteral("^delete from variation ")),
        QStringList { QStringLiteral("delete from variation where id = 'V2'") });
    // The deleted group also leaves the record set.
    QCOMPARE(grupos->recordCount(), 1);
}

// ---- cloning

void TstVariacoes::cloningNeedsAShownProduct()
{
    QVERIFY(iniciar(Backend::Fake));
    QVERIFY(abrir(QStringLiteral("R1"), QStringLiteral("Pizzaria Um")));
    // `visto` records whether any lookup opened.
    mivo::test::LookupSeen visto;
    // A lookup answer is armed only to detect one: had the clone opened a lookup, it would be
    // cancelled and visto.opened set.
    QPointer<QTimer> resposta = answerLookup(mivo::test::cancelLookup, &visto);
    // No product is shown here, because mostrar is never called.
    bt("edtClonarVaricoes")->click();
    QCOMPARE(m_prompts->lastMessage(),
        QStringLiteral("Localize o produto que vai receber as variações antes de clonar."));
    QVERIFY(!visto.opened);
    // The unused answer timer is deleted so it cannot act in a later test; deleting a null
    // QPointer does nothing.
    delete resposta.data();
    QVERIFY(fake().postedMatching(QStringLiteral("^insert")).isEmpty());
}

void TstVariacoes::cancelledCloneRemovesWhatItMade()
{
    QVERIFY(iniciar(Backend::Fake));
    QVERIFY(abrir(QStringLiteral("R1"), QStringLiteral("Pizzaria Um")));
    // chopped(1) drops the closing ] of ProdutosR1, so P9 is appended as a second product.
    fake().answer(QStringLiteral("^select \\* from products where restaurant_id = 'R1'"),
        ProdutosR1.chopped(1) + ",{\"id\":\"P9\",\"restaurant_id\":\"R1\",\"name\":\"Fonte\"}]");
    // P9 has two groups, S1 Tamanho and then S2 Borda; only S1 is given an item, T1 Broto.
    fake().answer(QStringLiteral("^Select \\* from variation where product_id = 'P9'$"),
        "[{\"id\":\"S1\",\"name\":\"Tamanho\",\"order_index\":\"1\",\"min\":1,\"max\":1,"
        "\"greater\":0},{\"id\":\"S2\",\"name\":\"Borda\",\"order_index\":\"2\",\"min\":0,"
        "\"max\":1,\"greater\":0}]");
    fake().answer(QStringLiteral("^Select \\* from variation_item where variation_id = 'S1'$"),
        "[{\"id\":\"T1\",\"variation_id\":\"S1\",\"name\":\"Broto\",\"description\":null,"
        "\"price\":0,\"free\":1,\"enabled\":1}]");
    mostrar(QStringLiteral("P1"));

    // Cancel when the progress reaches the second group: the first one is stored.
    CancelarNoPasso cancelar(1);
    // Armed before the clone's click, which blocks in the first lookup.
    responderClonagem(QStringLiteral("P9"));
    bt("edtClonarVaricoes")->click();
    // The cancel lands during the run, so the test polls until a prompt appears.
    QTRY_VERIFY(!m_prompts->messages.isEmpty());
    QCOMPARE(m_prompts->lastMessage(),
        QStringLiteral("Clonagem cancelada. Nenhuma variação foi copiada."));

    // Only Tamanho was stored for P1; Borda was never inserted.
    const QStringList grupos = fake().postedMatching(QStringLiteral("^insert into variation \\("));
    QCOMPARE(grupos.size(), 1);
    QVERIFY2(grupos.first().contains(QStringLiteral(", 'P1', 'Tamanho', '1', '1', '1', 0);")),
        qPrintable(grupos.first()));
    const QStringList itens = fake().postedMatching(QStringLiteral("^insert into variation_item"));
    QCOMPARE(itens.size(), 1);
    QVERIFY2(itens.first().endsWith(QStringLiteral(", 'Broto', null, 0, 1, 1);")),
        qPrintable(itens.first()));
    // What it made is deleted by id, the items first.
    const QString idGrupo = grupos.first().section(QLatin1Char('\''), 1, 1);
    const QString idItem = itens.first().section(QLatin1Char('\''), 1, 1);
    // Items are deleted before groups, each by the id its insert carried.
    QCOMPARE(fake().postedMatching(QStringLiteral("^delete")),
        QStringList({ QStringLiteral("delete from variation_item where id in ('%1')").arg(idItem),
            QStringLiteral("delete from variation where id in ('%1')").arg(idGrupo) }));
    // A cancelled clone raises no confirmation.
    QVERIFY(m_programa->confirmations.isEmpty());
}

// ---- against the test stack

QStringList TstVariacoes::produtoFonte()
{
    // One row, tab-separated; callers expect exactly four fields.
    return adminText(
        QStringLiteral(
            "select p.id, r.id, r.name, p.category_id from products p inner join restaurant r on "
            "r.id = p.restaurant_id where p.name = 'Pizza Nordestina' and r.name = 'Pizzaria do "
            "Cariri'"))
        .split(QLatin1Char('\t'));
}

QString TstVariacoes::marcarProduto(const QString &restaurante, const QString &categoria)
{
    // The target's id carries the prefix cleanupTestCase removes.
    const QString id = QStringLiteral("TESTE-VARIACOES-ALVO");
    // Deletes any earlier target with its groups and items, then inserts it afresh, so each test
    // starts from an empty target; tests call it again at their end to drop the copies.
    adminSql(QStringLiteral("delete from variation_item where variation_id in (select id from "
                            "variation where product_id = '%1'); delete from variation where "
                            "product_id = '%1'; delete from products where id = '%1'; insert "
                            "into products (id, restaurant_id, name, description, price, "
                            "price_start, img, category_id, enabled, code, promocao, "
                            "promocao_price) values ('%1', '%2', 'Pizza Teste', '', 10, 10, '', "
                            "'%3', 1, '', 0, 0)")
                 .arg(id, restaurante, categoria));
    return id;
}

void TstVariacoes::demoPizzaAndTheDialogsRoundTrip()
{
    // Fails rather than skips when the test stack is absent.
    QVERIFY2(!qEnvironmentVariableIsEmpty("MIVO_TEST_STACK"), "needs the test stack");
    const QStringList campos
        = adminText(QStringLiteral("select p.id, r.id, r.name from products p inner join "
                                   "restaurant r on r.id = p.restaurant_id where p.name = 'Pizza "
                                   "Calabresa' and r.name = 'Pizzaria do Cariri'"))
              .split(QLatin1Char('\t'));
    // Product id, restaurant id and restaurant name.
    QCOMPARE(campos.size(), 3);
    QVERIFY(iniciar(Backend::Stack));
    QVERIFY(abrir(campos.at(1), campos.at(2)));
    mostrar(campos.at(0));
    auto *grupos = rs("qrVariacoes");
    auto *itens = rs("qrVariationItem");
    // The demo data gives this product three groups, Tamanho current first, with three items,
    // Grande priced 15.
    QCOMPARE(grupos->recordCount(), 3);
    QCOMPARE(grupos->asString(QStringLiteral("name")), QStringLiteral("Tamanho"));
    QCOMPARE(itens->recordCount(), 3);
    QVERIFY(itens->locate(QStringLiteral("name"), QStringLiteral("Grande")));
    QCOMPARE(itens->asFloat(QStringLiteral("price")), 15.0);

    // A new group: name, order, 1 and 2 as given, "Usar preço do maior".
    comDialogo(bt("btNovoV"), TfrmCadastro::EditMode::Insert, [](QWidget *d) {
        // A new group starts with min 1 and max 2.
        QCOMPARE(de(d, "edtMin")->text(), QStringLiteral("1"));
        QCOMPARE(de(d, "edtMax")->text(), QStringLiteral("2"));
        // The apostrophe in the name has to survive the SQL.
        digitar(de(d, "edtNome"), QStringLiteral("Molho d'Casa"));
        // "9x" is typed, and the check below expects order_index 9.
        digitar(de(d, "edtOrdem"), QStringLiteral("9x"));
        de<QCheckBox>(d, "cbMaior")->click();
        // F12 saves; Escape closes the dialog, returning the click.
        tecla(d, Qt::Key_F12);
        tecla(d, Qt::Key_Escape);
    });
    QVERIFY2(m_prompts->messages.isEmpty(), qPrintable(m_prompts->messages.join('\n')));
    QCOMPARE(grupos->recordCount(), 4);
    QVERIFY(grupos->locate(QStringLiteral("name"), QStringLiteral("Molho d'Casa")));
    const QString grupo = grupos->asString(QStringLiteral("id"));
    // Product, order 9, min 1, max 2, and greater 1 set by cbMaior.
    QCOMPARE(adminText(QStringLiteral("select product_id, order_index, min, max, greater from "
                                      "variation where id = '%1'")
                           .arg(grupo)),
        campos.at(0) + QStringLiteral("\t9\t1\t2\t1"));

    // Its first item, then a change of it.
    comDialogo(bt("SpeedButton3"), TfrmCadastro::EditMode::Insert, [](QWidget *d) {
        digitar(de(d, "edtNome"), QStringLiteral("Alho"));
        // The decimal comma is stored as 2.50.
        digitar(de(d, "edtPreco"), QStringLiteral("2,5"));
        tecla(d, Qt::Key_F12);
        tecla(d, Qt::Key_Escape);
    });
    QCOMPARE(itens->recordCount(), 1);
    // SpeedButton4 opens the current item in change mode.
    comDialogo(bt("SpeedButton4"), TfrmCadastro::EditMode::Change, [](QWidget *d) {
        QCOMPARE(de(d, "edtNome")->text(), QStringLiteral("Alho"));
        digitar(de(d, "edtDescricao"), QStringLiteral("Pote 30g"));
        de<QCheckBox>(d, "cbMaior")->click(); // no longer active
        tecla(d, Qt::Key_F12);
        tecla(d, Qt::Key_Escape);
    });
    QVERIFY2(m_prompts->messages.isEmpty(), qPrintable(m_prompts->messages.join('\n')));
    const QString item = itens->asString(QStringLiteral("id"));
    // The cleared cbMaior shows up as enabled 0; free stays 0.
    QCOMPARE(adminText(QStringLiteral("select variation_id, name, description, price, free, "
                                      "enabled from variation_item where id = '%1'")
                           .arg(item)),
        grupo + QStringLiteral("\tAlho\tPote 30g\t2.50\t0\t0"));

    // The group holds an item: not deleted. Without it, it goes.
    bt("SpeedButton6")->click();
    // The refused delete leaves the group on the server.
    QCOMPARE(adminText(QStringLiteral("select count(*) from variation where id = '%1'").arg(grupo)),
        QStringLiteral("1"));
    // SpeedButton5 deletes the current item, emptying the group.
    bt("SpeedButton5")->click();
    QCOMPARE(itens->recordCount(), 0);
    bt("SpeedButton6")->click();
    QCOMPARE(adminText(QStringLiteral("select count(*) from variation where id = '%1'").arg(grupo)),
        QStringLiteral("0"));
    QCOMPARE(
        adminText(QStringLiteral("select count(*) from variation_item where id = '%1'").arg(item)),
        QStringLiteral("0"));
    // Two inserts, one change, the refusal and two deletes, in that order.
    QCOMPARE(m_programa->confirmations,
        QStringList({ QStringLiteral("Nova variação incluída com sucesso"),
            QStringLiteral("Nova variação incluída com sucesso"),
            QStringLiteral("Variação alerada com sucesso"),
            QStringLiteral("Não pode excluir uma variação que possui itens"),
            QStringLiteral("Excluído sucesso"), QStringLiteral("Excluído sucesso") }));
}

void TstVariacoes::cloneCopiesEveryColumn()
{
    QVERIFY2(!qEnvironmentVariableIsEmpty("MIVO_TEST_STACK"), "needs the test stack");
    const QStringList fonte = produtoFonte();
    QCOMPARE(fonte.size(), 4);
    // The target lives in the source's restaurant and category.
    const QString alvo = marcarProduto(fonte.at(1), fonte.at(3));
    // What a copy must carry, every column but the ids.
    const QString colunas = QStringLiteral(
        "select v.name, v.order_index, v.min, v.max, v.greater, i.name, i.description, i.price, "
        "i.free, i.enabled from variation v left join variation_item i on i.variation_id = v.id "
        "where v.product_id = '%1' order by v.order_index, v.name, i.name");
    // The left join keeps groups without items; the order by lets both lists compare row by row;
    // the demo source gives nine rows.
    const QStringList esperado = adminSql(colunas.arg(fonte.at(0)));
    QCOMPARE(esperado.size(), 9);

    QVERIFY(iniciar(Backend::Stack));
    QVERIFY(abrir(fonte.at(1), fonte.at(2)));
    mostrar(alvo);
    responderClonagem(fonte.at(0));
    bt("edtClonarVaricoes")->click();
    // Polls until the clone's first confirmation arrives.
    QTRY_COMPARE(m_programa->confirmations.value(0),
        QStringLiteral("Concluído! Lembre de alterar os preços"));
    QVERIFY2(m_prompts->messages.isEmpty(), qPrintable(m_prompts->messages.join('\n')));
    // The target now yields exactly the source's rows.
    QCOMPARE(adminSql(colunas.arg(alvo)), esperado);
    // New ids: none of the copies shares one with the source.
    QCOMPARE(adminText(QStringLiteral(
                 "select count(*) from variation a inner join variation b on a.id = b.id where "
                 "a.product_id = '%1' and b.product_id = '%2'")
                           .arg(alvo, fonte.at(0))),
        QStringLiteral("0"));
    // The grid lists the three copies right after cloning, without the product being shown again.
    QCOMPARE(rs("qrVariacoes")->recordCount(), 3); // shown at once
    // Drops the copied groups and items; the delete after it removes the product.
    marcarProduto(fonte.at(1), fonte.at(3));
    adminSql(QStringLiteral("delete from products where id = '%1'").arg(alvo));
}

void TstVariacoes::cloneFailingHalfWayLeavesTheTarget()
{
    QVERIFY2(!qEnvironmentVariableIsEmpty("MIVO_TEST_STACK"), "needs the test stack");
    const QStringList fonte = produtoFonte();
    QCOMPARE(fonte.size(), 4);
    const QString alvo = marcarProduto(fonte.at(1), fonte.at(3));
    // The target already holds one group of its own, which must stay.
    adminSql(QStringLiteral("insert into variation (id, product_id, name, order_index, min, max, "
                            "greater) values ('TESTE-VARIACOES-PROPRIO', '%1', 'Própria', 1, 0, "
                            "1, 0)")
                 .arg(alvo));
    // Snapshot of the target's groups, compared after the failed run.
    const QString antes
        = adminText(QStringLiteral("select * from variation where product_id = '%1'").arg(alvo));

    // Through FakeOverStack the refusal below is set on fake() while the products and groups read
    // are the stack's.
    QVERIFY(iniciar(Backend::FakeOverStack));
    // The groups come in display order: Tamanho, Segundo sabor, Borda. The second group's
    // items are refused, after the first group and its items are stored.
    fake().refuse(QStringLiteral("^insert into variation_item .*'(Calabresa|Mussarela)'"),
        QStringLiteral("Lock wait timeout exceeded; try restarting transaction"), 1205);
    QVERIFY(abrir(fonte.at(1), fonte.at(2)));
    mostrar(alvo);
    responderClonagem(fonte.at(0));
    bt("edtClonarVaricoes")->click();
    QTRY_COMPARE(m_prompts->lastMessage(),
        QStringLiteral("A clonagem falhou. Nenhuma variação foi copiada."));
    // The first prompt is the busy message and its details hold the server text; the last one
    // reports the failed clone.
    QCOMPARE(m_prompts->messages.value(0),
        QStringLiteral("O banco de dados estava ocupado com outra gravação. Tente de novo."));
    QVERIFY(m_prompts->details.value(0).contains(
        QStringLiteral("Lock wait timeout exceeded; try restarting transaction")));
    // Two groups were inserted before the refused items stopped the run.
    QCOMPARE(fake().postedMatching(QStringLiteral("^insert into variation \\(")).size(), 2);
    QVERIFY(m_programa->confirmations.isEmpty());
    // The target's groups are exactly as before: the copies are gone and its own group stays.
    QCOMPARE(adminText(QStringLiteral("select * from variation where product_id = '%1'").arg(alvo)),
        antes);
    QCOMPARE(adminText(QStringLiteral("select count(*) from variation_item i inner join "
                                      "variation v on v.id = i.variation_id where v.product_id = "
                                      "'%1'")
                           .arg(alvo)),
        QStringLiteral("0"));
    // The grid lists only the target's own group.
    QCOMPARE(rs("qrVariacoes")->recordCount(), 1);
    marcarProduto(fonte.at(1), fonte.at(3));
    adminSql(QStringLiteral("delete from products where id = '%1'").arg(alvo));
}

QTEST_MAIN(TstVariacoes)
#include "tst_variacoes.moc"
