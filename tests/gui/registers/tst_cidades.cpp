// The cities register in the main window, against the test stack: the list, New, Change,
// Store and Cancel with their keys, the required check, the close rule and the centring.

#include "programhost.h"
#include "scriptedprompts.h"
#include "teststack.h"
#include "untAguarde.h"
#include "untPrincipal.h"

#include "datagrid.h"
#include "untCidades.h"

#include "recordset.h"
#include "untDM.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRegularExpression>
#include <QToolButton>
#include <QtTest>

using mivo::test::adminText;

namespace
{

// Rows of this test: the seeded city by its id, the cities it creates by this name mark.
const QString idSemente = QStringLiteral("7E57C1DE-0000-4000-8000-000000000001");
const QString nomeSemente = QStringLiteral("Semente (teste cidades)");
const QString marca = QStringLiteral("(teste cidades)");

// Counts the rows whose name equals the argument exactly, through the admin connection, so a test
// can prove a store happened once or not at all without going through the form.
int contarNoBanco(const QString &nome)
{
    // Apostrophes are doubled so the name stays inside the SQL string literal: "Vila D'Oeste"
    // becomes "Vila D''Oeste". Without this, the apostrophe test's names would end the literal
    // early.
    QString literal = nome;
    literal.replace(QLatin1Char('\''), QLatin1String("''"));
    // If the admin query returns no number, toInt yields 0, which the callers read as "not
    // stored".
    return adminText(QStringLiteral("select count(*) from cities where name = '%1'").arg(literal))
        .toInt();
}

} // namespace

// Each test gets a fresh seed row, a freshly started program host and an open cities window from
// init(); cleanup() tears them down again in a fixed order.
class TstCidades final : public QObject
{
    Q_OBJECT

private slots:
    // Every test needs the external test stack, so a missing MIVO_TEST_STACK fails here before any
    // test runs.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void opensWithItsListInBrowseMode();
    void newTwiceImpossibleAndKeepsTheShownCity();
    void apostropheStoredAndListedUnchanged();
    void storeKeys_data();
    void storeKeys();
    void escCancelsThenCloses();
    void closingInEditModeIsRefused_data();
    void closingInEditModeIsRefused();
    void requiredFields_data();
    void requiredFields();
    void failingStoreStaysInInsertMode_data();
    void failingStoreStaysInInsertMode();
    void cepKeepsItsLeadingZeros();
    void nameCappedAtItsColumn();
    void changeOnAnEmptyListDoesNothing();
    void centredInTheClientArea();

private:
    // Opens the register through the main menu and waits until its list has loaded; returns null
    // on any failure so that QVERIFY(abrir()) fails.
    TfrmCidades *abrir();
    template <class T = QWidget> T *filho(const char *nome) const
    {
        // The lookup is by object name under the open window; once the window is freed the
        // QPointer is null and every lookup returns null.
        return janela ? janela->findChild<T *>(QString::fromLatin1(nome)) : nullptr;
    }
    QLineEdit *edit(const char *nome) const { return filho<QLineEdit>(nome); }
    QToolButton *bt(const char *nome) const { return filho<QToolButton>(nome); }
    void tecla(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // Keys go to the focused widget only if it lies inside the register, and otherwise to the
        // grid. Either way they reach the form's own shortcuts, even right after the window opens
        // or after another window took focus.
        QWidget *alvo = QApplication::focusWidget();
        if (!alvo || !janela->isAncestorOf(alvo))
            alvo = filho<DataGrid>("DBGrid1");
        QTest::keyClick(alvo, key, mods);
    }
    void digitar(const char *campo, const QString &texto)
    {
        // Select-all plus Delete clears the field; keyClicks then types character by character, so
        // the edit's own input filtering and length cap apply, as the CEP and name-length tests
        // rely on.
        QLineEdit *e = edit(campo);
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, texto);
    }
    bool emNavegacao() const
    {
        // Browse mode means more than the enum value: New, Change and Close are enabled, Store and
        // Cancel are disabled, and all three fields are read-only.
        return janela->ModoEdicao() == TfrmCadastro::EditMode::Browse && bt("btNovo")->isEnabled()
            && bt("btAlterar")->isEnabled() && bt("btFechar")->isEnabled()
            && !bt("btGravar")->isEnabled() && !bt("btCancelar")->isEnabled()
            && edit("edtNome")->isReadOnly() && edit("edtCEP")->isReadOnly()
            && edit("edtID")->isReadOnly();
    }
    bool emEdicao(TfrmCadastro::EditMode modo) const
    {
        // This is the mirror image of browse mode for either edit mode. The id field stays
        // read-only here too, because New fills it in and the operator never types it.
        return janela->ModoEdicao() == modo && !bt("btNovo")->isEnabled()
            && !bt("btAlterar")->isEnabled() && !bt("btFechar")->isEnabled()
            && bt("btGravar")->isEnabled() && bt("btCancelar")->isEnabled()
            && !edit("edtNome")->isReadOnly() && !edit("edtCEP")->isReadOnly()
            && edit("edtID")->isReadOnly();
    }
    // Searches the form's qrCities record set rather than the grid, comparing the field's text row
    // by row; returns the first matching row, or -1 when no row matches.
    int linhaDaLista(const QString &campo, const QString &valor) const
    {
        mivo::RecordSet *rs = janela->findChild<mivo::RecordSet *>(QStringLiteral("qrCities"));
        const int coluna = rs->fieldIndex(campo);
        for (int r = 0; r < rs->recordCount(); ++r)
            if (rs->textAt(r, coluna) == valor)
                return r;
        return -1;
    }

    // prompts collects the message boxes shown during a test; the tests read them as
    // prompts->messages and expect it empty on every success path.
    std::unique_ptr<mivo::test::ScriptedPrompts> prompts;
    std::unique_ptr<mivo::test::ProgramHost> programa;
    // A QPointer, so it becomes null when the window is freed; cleanup and the close tests check
    // exactly that.
    QPointer<TfrmCidades> janela;
};

void TstCidades::initTestCase()
{
    QVERIFY2(!qEnvironmentVariableIsEmpty("MIVO_TEST_STACK"), "needs the test stack");
}

void TstCidades::cleanupTestCase()
{
    // QString::arg fills %1 and %2 only; the other percent signs stay as SQL wildcards, giving
    // name like '%(teste cidades)%'. The seed's own name carries the mark, so extra copies of it
    // made by the tests go too.
    adminText(QStringLiteral("delete from cities where id = '%1' or name like '%%2%'")
                  .arg(idSemente, marca));
}

void TstCidades::init()
{
    // Leftovers from an aborted run are removed first, so each test starts with exactly one seed
    // row with a known id and CEP 89300001.
    adminText(QStringLiteral("delete from cities where id = '%1' or name like '%%2%'")
                  .arg(idSemente, marca));
    adminText(QStringLiteral("insert into cities (id, name, cep) values ('%1', '%2', 89300001)")
                  .arg(idSemente, nomeSemente));
    prompts = std::make_unique<mivo::test::ScriptedPrompts>();
    // In Recorded mode the host keeps the confirmation texts in programa->confirmations, where the
    // tests read them back.
    programa = std::make_unique<mivo::test::ProgramHost>(
        mivo::test::ProgramHost::Confirmations::Recorded);
    QString erro;
    QVERIFY2(programa->start(&erro), qPrintable(erro));
    // Each test starts with the register already open and its list loaded.
    QVERIFY(abrir());
}

void TstCidades::cleanup()
{
    // The mode belongs to the class for the whole run: leave it in browse, as closing would.
    if (janela && janela->ModoEdicao() != TfrmCadastro::EditMode::Browse)
        bt("btCancelar")->click();
    // Destroying the host frees the window; the final check proves the QPointer was cleared and no
    // window outlives the test.
    programa.reset();
    prompts.reset();
    QVERIFY(!janela);
}

TfrmCidades *TstCidades::abrir()
{
    // Through the menu entry "Cidades atendidas", as the operator opens it.
    frmPrincipal->findChild<QAction *>(QStringLiteral("Cidadesatendidas1"))->trigger();
    // Looks up the register window now open in the main window; null if the menu entry opened
    // nothing.
    janela = frmPrincipal->janela<TfrmCidades>();
    if (!janela || !QTest::qWaitForWindowExposed(janela))
        return nullptr;
    // Loading is done when the load timer has stopped, the wait form is hidden and the seed row is
    // in the list. The wait is capped at 30 seconds, after which abrir() returns null.
    const bool carregou = QTest::qWaitFor(
        [&] {
            return !janela->tmLoad()->isActive() && frmAguarde->isHidden()
                && linhaDaLista(QStringLiteral("id"), idSemente) >= 0;
        },
        30000);
    return carregou ? janela.data() : nullptr;
}

void TstCidades::opensWithItsListInBrowseMode()
{
    QCOMPARE(janela->windowTitle(), QStringLiteral("Mivo - Cidades atendidas"));
    QCOMPARE(filho<QLabel>("Panel1")->text(), QStringLiteral("  : : Cidades Atendidas"));
    QCOMPARE(filho<QLabel>("Panel3")->text(), QStringLiteral("  : : Incluir Nova cidade"));
    // The list is loaded from a 200 ms single-shot timer, not inside the constructor.
    QCOMPARE(janela->tmLoad()->interval(), 200);
    QVERIFY(janela->tmLoad()->isSingleShot());
    QCOMPARE(frmAguarde->texto(), QStringLiteral("Aguarde! Buscando cidades"));
    // No message boxes were shown while the window opened and loaded.
    QVERIFY(prompts->messages.isEmpty());

    const QList<std::pair<const char *, QString>> botoes
        = { { "btNovo", QStringLiteral("&Novo [F2]") },
              { "btAlterar", QStringLiteral("&Alterar [F5]") },
              { "btGravar", QStringLiteral("&Gravar [F10]") },
              { "btCancelar", QStringLiteral("&Cancelar [ESC]") },
              { "btFechar", QStringLiteral("&Fechar [ESC]") } };
    for (const auto &[nome, texto] : botoes)
        QCOMPARE(bt(nome)->text(), texto);
    QVERIFY(emNavegacao());

    // Tags and hints drive the required check.
    QCOMPARE(edit("edtID")->property("tag").toInt(), 2);
    QCOMPARE(edit("edtNome")->property("tag").toInt(), 1);
    QCOMPARE(edit("edtCEP")->property("tag").toInt(), 1);
    QCOMPARE(TfrmCadastro::hint(edit("edtNome")), QStringLiteral("Nome da cidade"));
    QVERIFY(TfrmCadastro::hint(edit("edtCEP")).isEmpty());

    // The list: every city by name, three columns of fixed widths.
    auto *grade = filho<DataGrid>("DBGrid1");
    QCOMPARE(grade->model()->columnCount(), 3);
    const QStringList titulos
        = { QStringLiteral("ID"), QStringLiteral("NOME"), QStringLiteral("CEP") };
    // These are fixed pixel widths for the three columns, in order: ID, NOME, CEP.
    const QList<int> larguras = { 337, 334, 97 };
    for (int c = 0; c < 3; ++c) {
        QCOMPARE(grade->model()->headerData(c, Qt::Horizontal).toString(), titulos.at(c));
        QCOMPARE(grade->columnWidth(c), larguras.at(c));
    }
    // The grid holds as many rows as the whole table, so the list is not filtered.
    QCOMPARE(grade->model()->rowCount(),
        adminText(QStringLiteral("select count(*) from cities")).toInt());
    const int linha = linhaDaLista(QStringLiteral("id"), idSemente);
    QCOMPARE(grade->model()->index(linha, 1).data().toString(), nomeSemente);
    QCOMPARE(grade->model()->index(linha, 2).data().toString(), QStringLiteral("89300001"));
    QCOMPARE(grade->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(grade->editTriggers(), QAbstractItemView::NoEditTriggers);
    // The column titles are on screen (the grid got its columns after it was laid out).
    QVERIFY(grade->horizontalHeader()->isVisible());
    // The header must be at least one text line high, which shows the column titles are actually
    // drawn.
    QVERIFY(grade->horizontalHeader()->height() >= grade->fontMetrics().height());

    // Opening it again only brings it to the front.
    QCOMPARE(frmPrincipal->abrirJanela<TfrmCidades>(), janela.data());
    QCOMPARE(frmPrincipal->mdiArea()->subWindowList().size(), 1);
}

void TstCidades::newTwiceImpossibleAndKeepsTheShownCity()
{
    mivo::RecordSet *cidades = janela->findChild<mivo::RecordSet *>(QStringLiteral("qrCities"));
    // locate moves the current record to the seed, and the grid's current row follows the record
    // set's recNo.
    QVERIFY(cidades->locate(QStringLiteral("id"), idSemente));
    QCOMPARE(filho<DataGrid>("DBGrid1")->currentIndex().row(), cidades->recNo());

    // Change shows the city, Cancel keeps it shown.
    tecla(Qt::Key_F5);
    QVERIFY(emEdicao(TfrmCadastro::EditMode::Change));
    QCOMPARE(edit("edtID")->text(), idSemente);
    QCOMPARE(edit("edtNome")->text(), nomeSemente);
    QCOMPARE(edit("edtCEP")->text(), QStringLiteral("89300001"));
    tecla(Qt::Key_Escape);
    QVERIFY(emNavegacao());
    QCOMPARE(edit("edtNome")->text(), nomeSemente);

    // New gives a fresh id in upper-case GUID form but leaves the shown name and CEP in their
    // fields. Storing straight away therefore copies the shown city.
    tecla(Qt::Key_F2);
    QVERIFY(emEdicao(TfrmCadastro::EditMode::Insert));
    const QString novoId = edit("edtID")->text();
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$"))
                 .match(novoId)
                 .hasMatch(),
        qPrintable(novoId));
    QCOMPARE(edit("edtNome")->text(), nomeSemente);
    QCOMPARE(edit("edtCEP")->text(), QStringLiteral("89300001"));

    // A second New does nothing: same id, same mode.
    tecla(Qt::Key_F2);
    bt("btNovo")->click();
    QCOMPARE(edit("edtID")->text(), novoId);
    QVERIFY(emEdicao(TfrmCadastro::EditMode::Insert));

    // Storing creates a second city with the same name.
    const int antes = cidades->recordCount();
    // Two rows with the same name are accepted, so names are not unique; the list grows by exactly
    // one row.
    tecla(Qt::Key_F12);
    QVERIFY(emNavegacao());
    QCOMPARE(programa->confirmations,
        QStringList { QStringLiteral("Nova cidade incluída com sucesso") });
    QCOMPARE(contarNoBanco(nomeSemente), 2);
    QCOMPARE(adminText(QStringLiteral("select cep from cities where id = '%1'").arg(novoId)),
        QStringLiteral("89300001"));
    QCOMPARE(cidades->recordCount(), antes + 1);
    QVERIFY(linhaDaLista(QStringLiteral("id"), novoId) >= 0);
    QVERIFY(prompts->messages.isEmpty());
}

void TstCidades::apostropheStoredAndListedUnchanged()
{
    mivo::RecordSet *cidades = janela->findChild<mivo::RecordSet *>(QStringLiteral("qrCities"));
    // The name contains an apostrophe and carries the mark, so cleanup removes it.
    const QString nome = QStringLiteral("Vila D'Oeste ") + marca;
    tecla(Qt::Key_F2);
    const QString id = edit("edtID")->text();
    digitar("edtNome", nome);
    digitar("edtCEP", QStringLiteral("89300002"));
    tecla(Qt::Key_F12);
    QVERIFY(emNavegacao());
    QVERIFY2(prompts->messages.isEmpty(), qPrintable(prompts->messages.join('\n')));
    // The stored name comes back exactly as typed, with a single apostrophe.
    QCOMPARE(adminText(QStringLiteral("select name from cities where id = '%1'").arg(id)), nome);
    const int linha = linhaDaLista(QStringLiteral("id"), id);
    QVERIFY(linha >= 0);
    QCOMPARE(cidades->textAt(linha, cidades->fieldIndex(QStringLiteral("name"))), nome);
    QCOMPARE(cidades->textAt(linha, cidades->fieldIndex(QStringLiteral("cep"))),
        QStringLiteral("89300002"));

    // Change the new city: the list is patched in place, no new row.
    QCOMPARE(cidades->asString(QStringLiteral("id")), id);
    const int total = cidades->recordCount();
    const QString outro = QStringLiteral("Olho D'Agua ") + marca;
    tecla(Qt::Key_F5);
    QVERIFY(emEdicao(TfrmCadastro::EditMode::Change));
    QCOMPARE(edit("edtNome")->text(), nome);
    digitar("edtNome", outro);
    digitar("edtCEP", QStringLiteral("89300003"));
    tecla(Qt::Key_F12);
    QVERIFY(emNavegacao());
    QCOMPARE(programa->confirmations,
        (QStringList { QStringLiteral("Nova cidade incluída com sucesso"),
            QStringLiteral("Cidade alerada com sucesso") }));
    // adminText joins the columns of a row with a tab, so "select name, cep" returns the name, a
    // tab, then the CEP.
    QCOMPARE(adminText(QStringLiteral("select name, cep from cities where id = '%1'").arg(id)),
        outro + QStringLiteral("\t89300003"));
    // A change keeps the row count, and the same row now shows the new name and CEP.
    QCOMPARE(cidades->recordCount(), total);
    const int depois = linhaDaLista(QStringLiteral("id"), id);
    QCOMPARE(cidades->textAt(depois, cidades->fieldIndex(QStringLiteral("name"))), outro);
    QCOMPARE(cidades->textAt(depois, cidades->fieldIndex(QStringLiteral("cep"))),
        QStringLiteral("89300003"));
    QCOMPARE(filho<DataGrid>("DBGrid1")->model()->index(depois, 1).data().toString(), outro);
}

void TstCidades::storeKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("mods");
    QTest::addColumn<bool>("grava");

    // In each row, the key and modifier are sent after typing a new city; grava says whether the
    // city must end up stored.
    QTest::newRow("F10, although the caption says so, does not store")
        << int(Qt::Key_F10) << 0 << false;
    QTest::newRow("F12 stores") << int(Qt::Key_F12) << 0 << true;
    QTest::newRow("Alt+G, the caption's accelerator, stores")
        << int(Qt::Key_G) << int(Qt::AltModifier) << true;
}

void TstCidades::storeKeys()
{
    QFETCH(int, key);
    QFETCH(int, mods);
    QFETCH(bool, grava);

    const QString nome = QStringLiteral("Tecla ") + marca;
    tecla(Qt::Key_F2);
    digitar("edtNome", nome);
    digitar("edtCEP", QStringLiteral("89300004"));
    // The main window is made active before the key is sent, so the Alt+G accelerator is handled
    // by the application. tecla still delivers the key inside the register.
    QApplication::setActiveWindow(frmPrincipal);
    QVERIFY(QTest::qWaitForWindowActive(frmPrincipal));
    tecla(Qt::Key(key), Qt::KeyboardModifiers(mods));
    if (grava) {
        QTRY_VERIFY(emNavegacao()); // an accelerator clicks after the button's short animation
        QCOMPARE(contarNoBanco(nome), 1);
    } else {
        // In the negative case the test waits 200 ms so that a delayed store would have time to
        // show up before the checks.
        QTest::qWait(200);
        QVERIFY(emEdicao(TfrmCadastro::EditMode::Insert));
        QCOMPARE(contarNoBanco(nome), 0);
        QVERIFY(programa->confirmations.isEmpty());
    }
}

void TstCidades::escCancelsThenCloses()
{
    const int antes = adminText(QStringLiteral("select count(*) from cities")).toInt();
    tecla(Qt::Key_F2);
    // The typed name must not reach the table: Esc in insert mode cancels, and the row count stays
    // the same.
    digitar("edtNome", QStringLiteral("Cancelada ") + marca);
    tecla(Qt::Key_Escape);
    QVERIFY(emNavegacao());
    QCOMPARE(edit("edtNome")->text(),
        QStringLiteral("Cancelada ") + marca); // fields keep what they show
    QCOMPARE(adminText(QStringLiteral("select count(*) from cities")).toInt(), antes);

    // In browse mode a second Esc closes the register. The frame is watched as well, to prove it
    // is freed together with the form.
    QPointer<QMdiSubWindow> sub = frmPrincipal->subjanela(janela);
    QVERIFY(sub);
    tecla(Qt::Key_Escape);
    QTRY_VERIFY(!janela && !sub); // freed with its frame
    QVERIFY(!frmPrincipal->janela<TfrmCidades>());
    QVERIFY(frmPrincipal->mdiArea()->subWindowList().isEmpty());

    // The registry opens a fresh one, in browse mode.
    QVERIFY(abrir());
    QVERIFY(emNavegacao());
}

void TstCidades::closingInEditModeIsRefused_data()
{
    QTest::addColumn<QString>("como");
    QTest::newRow("close box") << QStringLiteral("moldura");
    QTest::newRow("Fechar todas") << QStringLiteral("todas");
    QTest::newRow("closing the form itself") << QStringLiteral("form");
}

void TstCidades::closingInEditModeIsRefused()
{
    QFETCH(QString, como);
    QPointer<QMdiSubWindow> sub = frmPrincipal->subjanela(janela);
    // There are three routes to close the window: the frame's close box, the main menu's close-all
    // entry and closing the form directly. The 50 ms wait lets deferred close events run before
    // the checks.
    auto fechar = [&] {
        if (como == QLatin1String("moldura"))
            sub->close();
        else if (como == QLatin1String("todas"))
            frmPrincipal->findChild<QAction *>(QStringLiteral("Fechartodas1"))->trigger();
        else
            janela->close();
        QTest::qWait(50);
    };

    // While inserting, every route is refused silently: the window and frame stay visible, the
    // mode is unchanged and no message is shown.
    tecla(Qt::Key_F2);
    fechar();
    QVERIFY(janela && sub && janela->isVisible() && sub->isVisible());
    QVERIFY(emEdicao(TfrmCadastro::EditMode::Insert));
    QVERIFY(prompts->messages.isEmpty()); // refused without a message
    QCOMPARE(frmPrincipal->janela<TfrmCidades>(), janela.data());

    // Once cancelled, the same route closes the window, and the main window no longer finds it.
    tecla(Qt::Key_Escape);
    fechar();
    QTRY_VERIFY(!janela && !sub);
    QVERIFY(!frmPrincipal->janela<TfrmCidades>());
}

void TstCidades::requiredFields_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("cep");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<QString>("foco");

    // The message is the fixed prefix followed by the field's hint. The CEP has no hint, so its
    // message is just the prefix. A name of one blank passes the check, so only the empty CEP is
    // reported.
    QTest::newRow("empty name") << QString() << QStringLiteral("89300005")
                                << QStringLiteral("Campo obtigatório: Nome da cidade")
                                << QStringLiteral("edtNome");
    QTest::newRow("empty CEP has no hint")
        << QStringLiteral("Sem CEP ") + marca << QString() << QStringLiteral("Campo obtigatório: ")
        << QStringLiteral("edtCEP");
    QTest::newRow("a blank counts as filled")
        << QStringLiteral(" ") << QString() << QStringLiteral("Campo obtigatório: ")
        << QStringLiteral("edtCEP");
}

void TstCidades::requiredFields()
{
    QFETCH(QString, nome);
    QFETCH(QString, cep);
    QFETCH(QString, mensagem);
    QFETCH(QString, foco);

    const int antes = adminText(QStringLiteral("select count(*) from cities")).toInt();
    tecla(Qt::Key_F2);
    digitar("edtNome", nome);
    digitar("edtCEP", cep);
    // Focus is moved away before storing, so the focus check proves the form itself moved focus to
    // the empty field.
    edit("edtID")->setFocus();
    tecla(Qt::Key_F12);
    // Exactly one message is expected; the list comparison fails on a second message as well as on
    // none.
    QCOMPARE(prompts->messages, QStringList { mensagem });
    QVERIFY(emEdicao(TfrmCadastro::EditMode::Insert));
    QCOMPARE(janela->focusWidget(), edit(qPrintable(foco)));
    QCOMPARE(adminText(QStringLiteral("select count(*) from cities")).toInt(), antes);
}

void TstCidades::failingStoreStaysInInsertMode_data()
{
    QTest::addColumn<bool>("pararConector");
    QTest::addColumn<QString>("cep");

    QTest::newRow("connector stopped") << true << QStringLiteral("89300006");
    // A CEP is eight digits: a shorter one is refused before anything is sent.
    QTest::newRow("CEP shorter than eight digits") << false << QStringLiteral("8930");
}

void TstCidades::failingStoreStaysInInsertMode()
{
    QFETCH(bool, pararConector);
    QFETCH(QString, cep);

    mivo::RecordSet *cidades = janela->findChild<mivo::RecordSet *>(QStringLiteral("qrCities"));
    const int antes = cidades->recordCount();
    const QString nome = QStringLiteral("Falha ") + marca;
    tecla(Qt::Key_F2);
    digitar("edtNome", nome);
    digitar("edtCEP", cep);
    // The connector is stopped only around the store and restarted before the checks, so the retry
    // below can succeed.
    if (pararConector)
        QVERIFY(mivo::test::stackCommand(QStringLiteral("stop-connector")));
    tecla(Qt::Key_F12);
    if (pararConector)
        QVERIFY(mivo::test::stackCommand(QStringLiteral("start-connector")));

    // Both cases show exactly one message box and no confirmation.
    QCOMPARE(prompts->messages.size(), 1); // the connector's message box, or the CEP's
    QVERIFY(programa->confirmations.isEmpty());
    // Still inserting, with what was typed: back in browse mode a Change would update no
    // row and still say "Concluído".
    QVERIFY(emEdicao(TfrmCadastro::EditMode::Insert));
    QCOMPARE(edit("edtNome")->text(), nome);
    QCOMPARE(edit("edtCEP")->text(), cep);
    QCOMPARE(cidades->recordCount(), antes);
    QCOMPARE(linhaDaLista(QStringLiteral("name"), nome), -1);
    QCOMPARE(contarNoBanco(nome), 0);

    // The same save stores for real once the service is back and the CEP is right.
    digitar("edtCEP", QStringLiteral("89300007"));
    tecla(Qt::Key_F12);
    QVERIFY(emNavegacao());
    QCOMPARE(contarNoBanco(nome), 1);
    QCOMPARE(linhaDaLista(QStringLiteral("name"), nome) >= 0, true);
}

void TstCidades::nameCappedAtItsColumn()
{
    // The server's column holds 100 characters: typing more stops there, and the city is
    // stored instead of refused.
    tecla(Qt::Key_F2);
    // 300 characters are typed, mark first. The mark is 15 characters, so the 100 that are kept
    // are the mark plus 85 x's, and cleanup still finds the row by its mark.
    digitar("edtNome", marca + QString(300 - marca.size(), QLatin1Char('x')));
    const QString nome = edit("edtNome")->text();
    QCOMPARE(nome.size(), 100);
    digitar("edtCEP", QStringLiteral("89300008"));
    tecla(Qt::Key_F12);
    QVERIFY(prompts->messages.isEmpty());
    QVERIFY(emNavegacao());
    QCOMPARE(contarNoBanco(nome), 1);
}

void TstCidades::cepKeepsItsLeadingZeros()
{
    // São Paulo's 01001-000: the server keeps 1001000, the register shows the eight digits.
    mivo::RecordSet *cidades = janela->findChild<mivo::RecordSet *>(QStringLiteral("qrCities"));
    const QString nome = QStringLiteral("Zero a esquerda ") + marca;
    tecla(Qt::Key_F2);
    const QString id = edit("edtID")->text();
    digitar("edtNome", nome);
    // From "01a001-0009" only the digits are taken, giving 010010009, and the ninth digit does not
    // fit. That leaves 01001000, as the next line checks.
    digitar("edtCEP", QStringLiteral("01a001-0009")); // letters and dashes are not taken
    QCOMPARE(edit("edtCEP")->text(), QStringLiteral("01001000"));
    tecla(Qt::Key_F12);
    QVERIFY(emNavegacao());
    // The server stores the CEP as a number and drops the leading zero, yet the grid still shows
    // eight digits.
    QCOMPARE(
        adminText(QStringLiteral("select cep from cities where id = '%1'").arg(id)), "1001000");
    const int linha = linhaDaLista(QStringLiteral("id"), id);
    QVERIFY(linha >= 0);
    QCOMPARE(filho<DataGrid>("DBGrid1")->model()->index(linha, 2).data().toString(),
        QStringLiteral("01001000"));

    // Read back from the server: the grid and the field show it whole.
    tecla(Qt::Key_Escape);
    QTRY_VERIFY(!janela);
    QVERIFY(abrir());
    cidades = janela->findChild<mivo::RecordSet *>(QStringLiteral("qrCities"));
    QVERIFY(cidades->locate(QStringLiteral("id"), id));
    QCOMPARE(filho<DataGrid>("DBGrid1")->model()->index(cidades->recNo(), 2).data().toString(),
        QStringLiteral("01001000"));
    tecla(Qt::Key_F5);
    QCOMPARE(edit("edtCEP")->text(), QStringLiteral("01001000"));
    tecla(Qt::Key_Escape);
}

void TstCidades::changeOnAnEmptyListDoesNothing()
{
    // Only the local list is emptied; the table is untouched. With no current record, F5 stays in
    // browse mode and shows nothing.
    janela->findChild<mivo::RecordSet *>(QStringLiteral("qrCities"))->emptyDataSet();
    tecla(Qt::Key_F5);
    QVERIFY(emNavegacao());
    QVERIFY(edit("edtID")->text().isEmpty());
    QVERIFY(prompts->messages.isEmpty());
}

void TstCidades::centredInTheClientArea()
{
    QPointer<QMdiSubWindow> sub = frmPrincipal->subjanela(janela);
    QMdiArea *area = frmPrincipal->mdiArea();
    // The expected position is half the free space on each axis, using integer division. For
    // example, a 1000x700 viewport and an 800x560 window give (100, 70).
    auto esperado = [&](const QSize &tamanho) {
        const QSize cliente = area->viewport()->size();
        return QPoint(
            (cliente.width() - tamanho.width()) / 2, (cliente.height() - tamanho.height()) / 2);
    };
    // Shown: in the middle, at its designed size.
    QCOMPARE(sub->pos(), esperado(sub->size()));
    QVERIFY(janela->width() >= 800 && janela->height() >= 560);

    // The program resizes it: placed from the size before the change, with the new size.
    const QSize antes = sub->size();
    sub->resize(500, 300);
    QCOMPARE(sub->size(), QSize(500, 300));
    QCOMPARE(sub->pos(), esperado(antes));
    // The program moves it: back in the middle.
    sub->move(3, 7);
    QCOMPARE(sub->pos(), esperado(sub->size()));

    // A window larger than the client area: negative left and top, its middle on the
    // area's middle (integer halves truncated toward zero).
    frmPrincipal->setMinimumSize(200, 200); // below what its menus and panels ask for
    frmPrincipal->resize(640, 420);
    QTRY_VERIFY(area->viewport()->width() <= 640);
    // The window is closed and reopened so that it is centred again in the smaller viewport.
    sub->close();
    QTRY_VERIFY(!janela);
    QVERIFY(abrir());
    sub = frmPrincipal->subjanela(janela);
    const QSize cliente = area->viewport()->size();
    QVERIFY(sub->width() > cliente.width() && sub->height() > cliente.height());
    // For example, a 600x300 viewport and an 800x560 window give (-100, -130). An odd difference
    // such as -101 halves to -50, hence the one-pixel tolerance on the centres.
    QCOMPARE(sub->pos(), esperado(sub->size()));
    QVERIFY(sub->x() < 0 && sub->y() < 0);
    QVERIFY(qAbs(sub->geometry().center().x() - area->viewport()->rect().center().x()) <= 1);
}

QTEST_MAIN(TstCidades)
#include "tst_cidades.moc"
