// The neighbourhoods register driven as an operator does, against the test stack.

#include "operador.h"
#include "programhost.h"
#include "scriptedprompts.h"
#include "session.h"
#include "untAguarde.h"
#include "untBairros.h"
#include "untPrincipal.h"

#include "untDM.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QToolButton>
#include <QtTest>

using namespace mivo::test;
using namespace operador;

namespace
{

// Rows of this test only.
const QString cidadeAtual = QStringLiteral("5E5E0005-B000-4000-8000-000000000001");
// A second enabled city, used as the one a new neighbourhood is stored in; its own neighbourhood
// must never show in a search of the current city.
const QString cidadeOutra = QStringLiteral("5E5E0005-B000-4000-8000-000000000002");
// Stored with enabled = 0, so the city lookup, whose SQL filters on enabled = 1, must leave it out
// of its list.
const QString cidadeFechada = QStringLiteral("5E5E0005-B000-4000-8000-000000000003");
// The current city's three neighbourhoods are inserted in the order Zumbi, Aldeia, Mangueira, so
// only the search's "order by name" can list them alphabetically.
const QString bairroZ = QStringLiteral("5E5E0005-B000-4000-8000-0000000000A1");
const QString bairroA = QStringLiteral("5E5E0005-B000-4000-8000-0000000000A2");
const QString bairroM = QStringLiteral("5E5E0005-B000-4000-8000-0000000000A3");
// Belongs to cidadeOutra: its absence from the current city's search shows that search filters by
// city.
const QString bairroOutra = QStringLiteral("5E5E0005-B000-4000-8000-0000000000A4");

// Every id of this test starts with "5E5E0005-B000-", so one prefix match removes all its rows.
// Neighbourhoods go first, being the rows that refer to the cities deleted after them.
const QString apagar
    = QStringLiteral("delete from neighborhoods where city_id like '5E5E0005-B000-%';"
                     "delete from cities where id like '5E5E0005-B000-%';");

} // namespace

// Each test gets the register window freshly opened by init, and cleanup closes it. The program
// and the inserted rows last for the whole run.
class TstBairros final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void lookAndMenu();
    void searchListsCurrentCityAlphabetically();
    void newInAnotherEnabledCity();
    void requiredFields_data();
    void requiredFields();
    void changeKeepsCityLookupDisabled();
    void changeOnEmptyWindowSearchCancelled();

private:
    // Finds a control of the open window by object name and type. It returns null when either does
    // not match, so a renamed control fails at its first use.
    template <class T> T *campo(const char *nome) const
    {
        return janela->findChild<T *>(QString::fromLatin1(nome));
    }
    QLineEdit *edit(const char *nome) const { return campo<QLineEdit>(nome); }
    QToolButton *botao(const char *nome) const { return campo<QToolButton>(nome); }
    // Sends the key to the control that has the focus, or to the window when none has it, which is
    // where an operator's shortcut key lands.
    void tecla(Qt::Key k)
    {
        QTest::keyClick(janela->focusWidget() ? janela->focusWidget() : janela.data(), k);
    }
    // Fills the window with the neighbourhood of the given id through the F3 search.
    void buscar(const QString &id);

    // Created in initTestCase after the rows exist, and reset in cleanupTestCase before they are
    // deleted.
    std::unique_ptr<ProgramHost> programa;
    // A QPointer turns null once the window is deleted, which cleanup and the last test wait on.
    QPointer<TfrmBairros> janela;
};

// The rows are deleted before they are inserted, so a run stopped before its teardown leaves
// nothing that would collide with these inserts.
void TstBairros::initTestCase()
{
    QVERIFY2(!qEnvironmentVariableIsEmpty("MIVO_TEST_STACK"), "needs the test stack");
    bool ok = false;
    adminSql(apagar
            + QStringLiteral("insert into cities (id, name, cep, enabled) values "
                             "('%1', 'Cidade Cadteste Atual', 61000001, 1), "
                             "('%2', 'Cidade Cadteste Outra', 61000002, 1), "
                             "('%3', 'Cidade Cadteste Fechada', 61000003, 0);"
                             "insert into neighborhoods (id, name, city_id) values "
                             "('%4', 'Zumbi', '%1'), ('%5', 'Aldeia', '%1'), "
                             "('%6', 'Mangueira', '%1'), ('%7', 'Bairro da Outra', '%2');")
                  .arg(cidadeAtual, cidadeOutra, cidadeFechada, bairroZ, bairroA, bairroM,
                      bairroOutra),
        &ok);
    // The rows must be in the database before the program starts and reads from it.
    QVERIFY(ok);
    programa = std::make_unique<ProgramHost>();
    QString erro;
    QVERIFY2(programa->start(&erro), qPrintable(erro));
}

void TstBairros::cleanupTestCase()
{
    programa.reset();
    adminSql(apagar);
}

void TstBairros::init()
{
    // The current city is set before the window opens. The neighbourhood search filters by it,
    // which searchListsCurrentCityAlphabetically checks in its SQL.
    mivo::session().setCity(cidadeAtual, QString(), QString());
    // The "N17" menu action opens the register, and the main window then hands back the open
    // instance.
    action("N17")->trigger();
    janela = frmPrincipal->janela<TfrmBairros>();
    QVERIFY(janela);
    QVERIFY(janela->isVisible());
}

// An open edit is cancelled first, because the window refuses to close in edit mode. The test then
// waits until the window is deleted, so the next init opens a new one.
void TstBairros::cleanup()
{
    // A test may already have closed the window itself, as changeOnEmptyWindowSearchCancelled
    // does.
    if (!janela)
        return;
    if (botao("btCancelar")->isEnabled())
        botao("btCancelar")->click();
    botao("btFechar")->click();
    QTRY_VERIFY(!janela);
    QVERIFY(!frmPrincipal->janela<TfrmBairros>());
}

// The answer is queued before F3, because the lookup dialog opens while the key is handled.
// vista.opened shows that the search really ran.
void TstBairros::buscar(const QString &id)
{
    LookupSeen vista;
    answerLookup(pickBy(QStringLiteral("id"), id), &vista);
    tecla(Qt::Key_F3);
    QVERIFY(vista.opened);
}

void TstBairros::lookAndMenu()
{
    // Checks the titles and captions against what an operator sees. It also checks that browse
    // mode allows neither typing nor storing, and that a second menu trigger reuses the open
    // window.
    QCOMPARE(janela->windowTitle(), QStringLiteral("Mivo - Bairros"));
    QCOMPARE(
        campo<QLabel>("pnTitulo")->text(), QStringLiteral("  : :  MIVO - Cadastro do Bairros"));
    QCOMPARE(campo<QLabel>("lbDados")->text(), QStringLiteral("  : : Dados do bairro"));
    const QStringList legendas { QStringLiteral("&Novo [F2]"), QStringLiteral("Localizar [F3]"),
        QStringLiteral("Alterar [F5]"), QStringLiteral("&Cancelar [ESC]"),
        QStringLiteral("&Gravar [F12]"), QStringLiteral("&Fechar [ ESC ]") };
    // Paired by index with legendas, and six entries in each.
    const char *nomes[]
        = { "btNovo", "btPesquisar", "btAlterar", "btCancelar", "btGravar", "btFechar" };
    for (int i = 0; i < 6; ++i)
        QCOMPARE(botao(nomes[i])->text(), legendas.at(i));
    QCOMPARE(botao("btPesquisaCidade")->text(), QStringLiteral("Pesquisar [F3]"));
    // Browse mode: nothing to type into, no store, no city lookup.
    QVERIFY(edit("edtID")->isReadOnly() && edit("edtNome")->isReadOnly()
        && edit("edtCidade")->isReadOnly());
    QVERIFY(!botao("btGravar")->isEnabled() && !botao("btCancelar")->isEnabled());
    QVERIFY(!botao("btPesquisaCidade")->isEnabled());
    QCOMPARE(janela->ModoEdicao(), TfrmCadastro::EditMode::Browse);
    // Opening it again brings the same window forward.
    action("N17")->trigger();
    // Triggering the menu again must not open a second window.
    QCOMPARE(frmPrincipal->janela<TfrmBairros>(), janela.data());
}

// Besides the pick, the test checks what the dialog was given: its label, the SQL filtered by the
// current city, and the record set it fills. It also checks the names it listed, Aldeia,
// Mangueira, Zumbi, without the other city's neighbourhood.
void TstBairros::searchListsCurrentCityAlphabetically()
{
    LookupSeen vista;
    answerLookup(pickBy(QStringLiteral("id"), bairroM), &vista);
    tecla(Qt::Key_F3);
    QVERIFY(vista.opened);
    QCOMPARE(vista.label, QStringLiteral(" Bairros"));
    QCOMPARE(vista.sql,
        QStringLiteral("select * from neighborhoods where city_id = '%1' order by name")
            .arg(cidadeAtual));
    QVERIFY(vista.target && vista.target->objectName() == QStringLiteral("qrPesBairros"));
    QCOMPARE(vista.names,
        (QStringList {
            QStringLiteral("Aldeia"), QStringLiteral("Mangueira"), QStringLiteral("Zumbi") }));

    // The choice fills the window; the city's name is fetched for its id.
    QCOMPARE(edit("edtID")->text(), bairroM);
    QCOMPARE(edit("edtNome")->text(), QStringLiteral("Mangueira"));
    QCOMPARE(edit("edtCidade")->text(), QStringLiteral("Cidade Cadteste Atual"));
    // The city field carries the chosen city's id apart from the name it shows.
    QCOMPARE(TfrmCadastro::idEscolhido(edit("edtCidade")), cidadeAtual);
    // After a choice the focus lands on the name field.
    QCOMPARE(janela->focusWidget(), edit("edtNome"));
    QCOMPARE(janela->ModoEdicao(), TfrmCadastro::EditMode::Browse);

    // A cancelled search changes nothing.
    answerLookup(cancelLookup);
    tecla(Qt::Key_F3);
    QCOMPARE(edit("edtNome")->text(), QStringLiteral("Mangueira"));
}

void TstBairros::newInAnotherEnabledCity()
{
    ScriptedPrompts prompts;
    // F3 first, so the window is showing data that F2 must clear.
    buscar(bairroA); // a shown neighbourhood must not leak into the new one
    tecla(Qt::Key_F2);
    QCOMPARE(janela->ModoEdicao(), TfrmCadastro::EditMode::Insert);
    // F2 generates the new id: an uppercase 8-4-4-4-12 hexadecimal form.
    const QString id = edit("edtID")->text();
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$"))
                .match(id)
                .hasMatch());
    QVERIFY(edit("edtNome")->text().isEmpty() && edit("edtCidade")->text().isEmpty());
    QVERIFY(TfrmCadastro::idEscolhido(edit("edtCidade")).isEmpty());
    QVERIFY(!edit("edtNome")->isReadOnly());
    // Id and city are never typed: the city only arrives through its lookup button, enabled here.
    QVERIFY(edit("edtCidade")->isReadOnly() && edit("edtID")->isReadOnly());
    QVERIFY(botao("btPesquisaCidade")->isEnabled());
    QVERIFY(!botao("btNovo")->isEnabled());

    LookupSeen vista;
    // Chooses the other enabled city, not the session's, to show a new row can go to any enabled
    // city.
    answerLookup(pickBy(QStringLiteral("id"), cidadeOutra), &vista);
    botao("btPesquisaCidade")->click();
    QCOMPARE(vista.label, QStringLiteral(" Cidades "));
    QCOMPARE(vista.sql, QStringLiteral("select * from cities where enabled = 1"));
    QCOMPARE(vista.order, QStringLiteral("name"));
    QVERIFY(vista.names.contains(QStringLiteral("Cidade Cadteste Outra")));
    QVERIFY(!vista.names.contains(QStringLiteral("Cidade Cadteste Fechada")));
    QCOMPARE(edit("edtCidade")->text(), QStringLiteral("Cidade Cadteste Outra"));

    digitar(edit("edtNome"), QStringLiteral("Pau d'Arco"));
    // F10 must leave the window in Insert, with nothing stored.
    tecla(Qt::Key_F10); // not the store key
    QCOMPARE(janela->ModoEdicao(), TfrmCadastro::EditMode::Insert);
    tecla(Qt::Key_F12);
    QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.messages.join('\n')));
    QCOMPARE(frmAguarde->texto(), QStringLiteral("Novo bairro incluído com sucesso"));
    // adminSql returns each row's columns separated by a tab: here name, then city_id.
    QCOMPARE(
        adminSql(QStringLiteral("select name, city_id from neighborhoods where id = '%1'").arg(id)),
        QStringList { QStringLiteral("Pau d'Arco\t") + cidadeOutra });
    QCOMPARE(janela->ModoEdicao(), TfrmCadastro::EditMode::Browse);
    QVERIFY(!botao("btPesquisaCidade")->isEnabled());
    QVERIFY(edit("edtNome")->isReadOnly());
    QCOMPARE(edit("edtNome")->text(), QStringLiteral("Pau d'Arco")); // the stored values stay shown

    // The next search lists the current city only.
    LookupSeen depois;
    // Cancelled, the lookup still records what it listed. The new row belongs to cidadeOutra, so a
    // search filtered by cidadeAtual must not show it.
    answerLookup(cancelLookup, &depois);
    tecla(Qt::Key_F3);
    QVERIFY(!depois.names.contains(QStringLiteral("Pau d'Arco")));
}

// Columns: whether a city is chosen, the name typed (empty types nothing), the single message
// expected, and the object name of the control that must get the focus. The last row types one
// space and still gets the city's message, so a blank counts as a name.
void TstBairros::requiredFields_data()
{
    QTest::addColumn<bool>("comCidade");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<QString>("foco");
    QTest::newRow("no name") << true << QString()
                             << QStringLiteral("Campo obtigatório: Nome do usuário") << "edtNome";
    QTest::newRow("no city") << false << QStringLiteral("Vila Cadteste")
                             << QStringLiteral("Campo obtigatório: Restaurante") << "edtCidade";
    QTest::newRow("blank name is a name")
        << false << QStringLiteral(" ") << QStringLiteral("Campo obtigatório: Restaurante")
        << "edtCidade";
}

// Each case must stop the store: one message, the focus on the missing field, still in Insert, and
// no row with the new id in the database.
void TstBairros::requiredFields()
{
    QFETCH(bool, comCidade);
    QFETCH(QString, nome);
    QFETCH(QString, mensagem);
    QFETCH(QString, foco);
    ScriptedPrompts prompts;
    tecla(Qt::Key_F2);
    const QString id = edit("edtID")->text();
    // The city field is read-only, so the only way to fill it is its lookup button.
    if (comCidade) {
        answerLookup(pickBy(QStringLiteral("id"), cidadeOutra));
        botao("btPesquisaCidade")->click();
    }
    if (!nome.isEmpty())
        digitar(edit("edtNome"), nome);
    tecla(Qt::Key_F12);
    QCOMPARE(prompts.messages, QStringList { mensagem });
    QCOMPARE(janela->focusWidget()->objectName(), foco);
    QCOMPARE(janela->ModoEdicao(), TfrmCadastro::EditMode::Insert);
    QVERIFY(botao("btGravar")->isEnabled());
    QCOMPARE(
        valorAdmin(QStringLiteral("select count(*) from neighborhoods where id = '%1'").arg(id)),
        QStringLiteral("0"));
    // Esc cancels the insert, and the city lookup is disabled again in browse mode.
    tecla(Qt::Key_Escape);
    QCOMPARE(janela->ModoEdicao(), TfrmCadastro::EditMode::Browse);
    QVERIFY(!botao("btPesquisaCidade")->isEnabled());
}

// In Change mode the name is editable but the city lookup stays disabled: a change keeps the
// neighbourhood in its city.
void TstBairros::changeKeepsCityLookupDisabled()
{
    ScriptedPrompts prompts;
    buscar(bairroZ);
    tecla(Qt::Key_F5);
    QCOMPARE(janela->ModoEdicao(), TfrmCadastro::EditMode::Change);
    QVERIFY(!botao("btPesquisaCidade")->isEnabled());
    QVERIFY(botao("btGravar")->isEnabled());
    QCOMPARE(janela->focusWidget(), edit("edtNome"));

    // Enter moves on as Tab does, and stores nothing.
    focar(edit("edtNome"));
    // Return must move the focus on, as Tab does, and must not store or leave Change mode.
    QTest::keyClick(edit("edtNome"), Qt::Key_Return);
    QVERIFY(janela->focusWidget() != edit("edtNome"));
    QCOMPARE(janela->ModoEdicao(), TfrmCadastro::EditMode::Change);

    digitar(edit("edtNome"), QStringLiteral("Zumbi dos Palmares"));
    tecla(Qt::Key_F12);
    QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.messages.join('\n')));
    QCOMPARE(frmAguarde->texto(), QStringLiteral("Alterado com sucesso"));
    // The name is updated while city_id keeps cidadeAtual.
    QCOMPARE(
        adminSql(
            QStringLiteral("select name, city_id from neighborhoods where id = '%1'").arg(bairroZ)),
        QStringList { QStringLiteral("Zumbi dos Palmares\t") + cidadeAtual });
    QCOMPARE(janela->ModoEdicao(), TfrmCadastro::EditMode::Browse);
    QVERIFY(!botao("btPesquisaCidade")->isEnabled());

    // Cancelling a change leaves the lookup disabled as well.
    tecla(Qt::Key_F5);
    // Esc right after F5, with nothing changed.
    tecla(Qt::Key_Escape);
    QVERIFY(!botao("btPesquisaCidade")->isEnabled());
    // Back in browse mode, Novo is enabled again.
    QVERIFY(botao("btNovo")->isEnabled());
}

void TstBairros::changeOnEmptyWindowSearchCancelled()
{
    ScriptedPrompts prompts;
    LookupSeen vista;
    answerLookup(cancelLookup, &vista);
    // With no record shown, F5 opens the search first. Even when that search is cancelled, the
    // window goes into Change with an empty id.
    tecla(Qt::Key_F5);
    QVERIFY(vista.opened); // the empty window searched first
    QCOMPARE(janela->ModoEdicao(), TfrmCadastro::EditMode::Change);
    QVERIFY(edit("edtID")->text().isEmpty());
    tecla(Qt::Key_F12);
    // The check stops at the empty id, with nothing after the colon, and the window stays in
    // Change.
    QCOMPARE(prompts.messages, QStringList { QStringLiteral("Campo obtigatório: ") });
    QCOMPARE(janela->ModoEdicao(), TfrmCadastro::EditMode::Change);
    // Closing is refused in edit mode; Esc cancels, a second Esc closes.
    janela->parentWidget()->close();
    // Closing the sub-window is refused while in edit mode: the window still exists and is
    // visible.
    QVERIFY(janela && janela->isVisible());
    tecla(Qt::Key_Escape);
    QCOMPARE(janela->ModoEdicao(), TfrmCadastro::EditMode::Browse);
    tecla(Qt::Key_Escape);
    // The second Esc, in browse mode, closes the window; QTRY_VERIFY waits for its deletion, and
    // cleanup then returns early.
    QTRY_VERIFY(!janela);
}

QTEST_MAIN(TstBairros)
#include "tst_bairros.moc"
