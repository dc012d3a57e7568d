// The categories register: the digits-only order field, the refused empty name, the list
// and the stores following the chosen restaurant (scripted connector), and its statements
// against the test stack.

#include "fakeconnector.h"
#include "operador.h"
#include "programhost.h"
#include "scriptedprompts.h"
#include "teststack.h"
#include "untAguarde.h"
#include "untPrincipal.h"

#include "untCategorias.h"

#include "recordset.h"
#include "session.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using mivo::test::adminText;
using operador::digitar;

namespace
{

// Canned reply the scripted connector gives for restaurant R1: a single category, so opening the
// window on R1 lists exactly one record.
const QByteArray CategoriasR1 = "[{\"id\":\"G1\",\"name\":\"Pizzas\",\"restaurant_id\":\"R1\","
                                "\"order_index\":1}]";
// Reply for R2: two categories, both with restaurant_id R2, which the restaurant-switch test reads
// back once the count reaches 2.
const QByteArray CategoriasR2 = "[{\"id\":\"G2\",\"name\":\"Bebidas\",\"restaurant_id\":\"R2\","
                                "\"order_index\":3},{\"id\":\"G3\",\"name\":\"Doces\","
                                "\"restaurant_id\":\"R2\",\"order_index\":4}]";
// Tag appended to every category name the stack test writes. The like '%tag%' delete before and
// after that test then removes only those rows, including any left by an earlier run that stopped
// midway.
const QString marca = QStringLiteral("(teste categorias)");

} // namespace

// Drives the categories window through key presses and typed text, then checks its fields,
// prompts, posted statements and list against either the scripted connector or the test stack.
class TstCategorias final : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test function, so every test starts from a new host, new prompts and no
    // chosen restaurant.
    void cleanup();

    void orderFieldTakesDigitsOnly();
    void emptyNameIsRefused_data();
    void emptyNameIsRefused();
    void followsTheChosenRestaurant();
    void insertAndUpdateRoundTrip();

private:
    // Creates new prompts and a started host for one test. It returns false when the host does not
    // start, so the caller's QVERIFY ends the test there.
    bool iniciar(mivo::test::ProgramHost::Backend backend);
    // Sets the session restaurant before the window opens, so the first load already lists that
    // restaurant's categories. It returns null when the window is not exposed or loading has not
    // settled.
    TfrmCategorias *abrir(const QString &id, const QString &nome);
    mivo::test::FakeConnector &fake() { return m_programa->fake(); }
    QLineEdit *edit(const char *nome) const
    {
        // Looks the editor up by object name; the result is null when the window has no such
        // child.
        return m_janela->findChild<QLineEdit *>(QString::fromLatin1(nome));
    }
    mivo::RecordSet *lista() const
    {
        // The record set behind the list; recordCount and locate on it show what the window
        // loaded.
        return m_janela->findChild<mivo::RecordSet *>(QStringLiteral("qrCategories"));
    }
    // Keys go to the window itself; the tests use F2 to insert, F5 to edit and F12 to save.
    void tecla(Qt::Key key) { QTest::keyClick(m_janela, key); }

    // Created before the host and destroyed after it in cleanup, the reverse order.
    std::unique_ptr<mivo::test::ScriptedPrompts> m_prompts;
    std::unique_ptr<mivo::test::ProgramHost> m_programa;
    // Becomes null once the window is destroyed, so cleanup's cancel step is skipped for a window
    // that is gone or never opened.
    QPointer<TfrmCategorias> m_janela;
};

bool TstCategorias::iniciar(mivo::test::ProgramHost::Backend backend)
{
    m_prompts = std::make_unique<mivo::test::ScriptedPrompts>();
    m_programa = mivo::test::ProgramHost::started(
        mivo::test::ProgramHost::Confirmations::Recorded, backend);
    if (!m_programa)
        return false;
    if (backend == mivo::test::ProgramHost::Backend::Fake) {
        // Replies are chosen by a fragment of the query text, so each restaurant's load gets its
        // own list.
        fake().answer(QStringLiteral("from categories where restaurant_id = 'R1'"), CategoriasR1);
        fake().answer(QStringLiteral("from categories where restaurant_id = 'R2'"), CategoriasR2);
    }
    return true;
}

TfrmCategorias *TstCategorias::abrir(const QString &id, const QString &nome)
{
    mivo::session().setRestaurant(id, nome);
    m_janela = frmPrincipal->abrirJanela<TfrmCategorias>();
    if (!QTest::qWaitForWindowExposed(m_janela))
        return nullptr;
    // Loading is over only when the load timer has stopped and the wait form is hidden; the wait
    // gives up after 20000 ms.
    const bool carregou = QTest::qWaitFor(
        [&] { return !m_janela->tmLoad()->isActive() && frmAguarde->isHidden(); }, 20000);
    return carregou ? m_janela.data() : nullptr;
}

void TstCategorias::cleanup()
{
    // An unsaved insert or edit is cancelled before the host is destroyed.
    if (m_janela && m_janela->ModoEdicao() != TfrmCadastro::EditMode::Browse)
        m_janela->btCancelarClick();
    m_programa.reset();
    m_prompts.reset();
    // Clears the restaurant so the next test's abrir sets it from nothing.
    mivo::session().setRestaurant(QString(), QString());
}

void TstCategorias::orderFieldTakesDigitsOnly()
{
    QVERIFY(iniciar(mivo::test::ProgramHost::Backend::Fake));
    QVERIFY(abrir(QStringLiteral("R1"), QStringLiteral("Pizzaria Um")));
    tecla(Qt::Key_F2);
    // Typing "1a2" leaves "12": the letter is dropped and the digits keep their order.
    digitar(edit("edtOrdem"), QStringLiteral("1a2"));
    QCOMPARE(edit("edtOrdem")->text(), QStringLiteral("12"));
}

void TstCategorias::emptyNameIsRefused_data()
{
    QTest::addColumn<QString>("nome");
    // Both an empty name and one of blanks only must be refused.
    QTest::newRow("empty") << QString();
    QTest::newRow("blanks only") << QStringLiteral("   ");
}

void TstCategorias::emptyNameIsRefused()
{
    QFETCH(QString, nome);
    QVERIFY(iniciar(mivo::test::ProgramHost::Backend::Fake));
    QVERIFY(abrir(QStringLiteral("R1"), QStringLiteral("Pizzaria Um")));
    tecla(Qt::Key_F2);
    digitar(edit("edtNome"), nome);
    digitar(edit("edtOrdem"), QStringLiteral("2"));
    tecla(Qt::Key_F12);
    // The name message is the only one, which shows the order "2" was accepted before the name was
    // checked.
    QCOMPARE(m_prompts->messages, QStringList { QStringLiteral("Informe a descrição") });
    // Nothing is posted, and the window stays in insert mode with focus on the name so it can be
    // corrected.
    QVERIFY(fake().postedMatching(QStringLiteral("^insert into categories")).isEmpty());
    QCOMPARE(m_janela->ModoEdicao(), TfrmCadastro::EditMode::Insert);
    QCOMPARE(m_janela->focusWidget(), edit("edtNome"));

    // The order stays required, with its own message, before the name is looked at.
    operador::apagarCampo(edit("edtOrdem"));
    tecla(Qt::Key_F12);
    QCOMPARE(m_prompts->lastMessage(), QStringLiteral("Campo obtigatório: Ordem da exibição"));
}

void TstCategorias::followsTheChosenRestaurant()
{
    QVERIFY(iniciar(mivo::test::ProgramHost::Backend::Fake));
    QVERIFY(abrir(QStringLiteral("R1"), QStringLiteral("Pizzaria Um")));
    QCOMPARE(lista()->recordCount(), 1);
    auto *painel = m_janela->findChild<QLabel *>(QStringLiteral("restaurantPanel"));
    QVERIFY(painel->text().endsWith(QStringLiteral("Pizzaria Um")));

    // A choice made while typing: the typing is dropped, the new restaurant listed.
    tecla(Qt::Key_F2);
    digitar(edit("edtNome"), QStringLiteral("Massas"));
    digitar(edit("edtOrdem"), QStringLiteral("5"));
    // Choosing another restaurant mid-insert drops back to browse. The reload is polled with
    // QTRY_COMPARE until two rows arrive.
    mivo::session().setRestaurant(QStringLiteral("R2"), QStringLiteral("Doceria Dois"));
    QCOMPARE(m_janela->ModoEdicao(), TfrmCadastro::EditMode::Browse);
    QTRY_COMPARE(lista()->recordCount(), 2);
    QCOMPARE(lista()->asString(QStringLiteral("restaurant_id")), QStringLiteral("R2"));
    QVERIFY(painel->text().endsWith(QStringLiteral("Doceria Dois")));

    tecla(Qt::Key_F2);
    digitar(edit("edtNome"), QStringLiteral("Tortas"));
    digitar(edit("edtOrdem"), QStringLiteral("6"));
    tecla(Qt::Key_F12);
    // The single insert must end with the typed name, R2 and 6, so the new row belongs to the
    // newly chosen restaurant, not to R1.
    const QStringList inserts = fake().postedMatching(QStringLiteral("^insert into categories"));
    QCOMPARE(inserts.size(), 1);
    QVERIFY2(inserts.first().endsWith(QStringLiteral(", 'Tortas', 'R2', '6');")),
        qPrintable(inserts.first()));
    // Three rows: R2's two from the reply plus the one just saved.
    QCOMPARE(lista()->recordCount(), 3);
}

void TstCategorias::insertAndUpdateRoundTrip()
{
    QVERIFY2(!qEnvironmentVariableIsEmpty("MIVO_TEST_STACK"), "needs the test stack");
    adminText(QStringLiteral("delete from categories where name like '%%1%'").arg(marca));
    // Finds the demo restaurant's id by its name; an empty result means the stack does not hold
    // it.
    const QString restaurante = adminText(
        QStringLiteral("select id from restaurant where name = 'Pizzaria Bella Napoli'"));
    QVERIFY(!restaurante.isEmpty());
    QVERIFY(iniciar(mivo::test::ProgramHost::Backend::Stack));
    QVERIFY(abrir(restaurante, QStringLiteral("Pizzaria Bella Napoli")));
    const int antes = lista()->recordCount();
    // The window's count must equal the database count for the same restaurant.
    QCOMPARE(antes,
        adminText(QStringLiteral("select count(*) from categories where restaurant_id = '%1'")
                      .arg(restaurante))
            .toInt());

    // The apostrophe makes the insert quote the name; the read-back below must return it
    // unchanged.
    const QString nome = QStringLiteral("Calzones D'Itália ") + marca;
    tecla(Qt::Key_F2);
    // F2 fills edtID with the new record's id; it is read here to find the row after saving.
    const QString id = edit("edtID")->text();
    digitar(edit("edtNome"), nome);
    digitar(edit("edtOrdem"), QStringLiteral("12"));
    tecla(Qt::Key_F12);
    // No prompt at all means the save passed validation; otherwise the prompts are printed.
    QVERIFY2(m_prompts->messages.isEmpty(), qPrintable(m_prompts->messages.join('\n')));
    // adminText joins columns with tabs, so the expected row is name, restaurant id and 12
    // separated by tabs.
    QCOMPARE(adminText(QStringLiteral("select name, restaurant_id, order_index from categories "
                                      "where id = '%1'")
                           .arg(id)),
        nome + '\t' + restaurante + QStringLiteral("\t12"));
    QCOMPARE(lista()->recordCount(), antes + 1);

    // Moves to the new row so F5 edits that record.
    QVERIFY(lista()->locate(QStringLiteral("id"), id));
    tecla(Qt::Key_F5);
    QCOMPARE(edit("edtNome")->text(), nome);
    digitar(edit("edtNome"), QStringLiteral("Calzones ") + marca);
    digitar(edit("edtOrdem"), QStringLiteral("7"));
    tecla(Qt::Key_F12);
    // Both confirmations are recorded in order: the insert first, then the update.
    QCOMPARE(m_programa->confirmations,
        (QStringList { QStringLiteral("Nova categoria incluída com sucesso"),
            QStringLiteral("Categoria alerada com sucesso") }));
    QCOMPARE(
        adminText(
            QStringLiteral("select name, order_index from categories where id = '%1'").arg(id)),
        QStringLiteral("Calzones ") + marca + QStringLiteral("\t7"));
    QVERIFY(lista()->locate(QStringLiteral("id"), id));
    QCOMPARE(lista()->asString(QStringLiteral("order_index")), QStringLiteral("7"));
    adminText(QStringLiteral("delete from categories where name like '%%1%'").arg(marca));
}

QTEST_MAIN(TstCategorias)
#include "tst_categorias.moc"
