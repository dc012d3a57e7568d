// The app customers register against the test stack: the search by a part of the phone or of
// the name, the rename that writes the name and the active state only, blocking a customer
// without a phone, and the order history it opens for the customer shown.

#include "operador.h"
#include "programhost.h"
#include "scriptedprompts.h"
#include "untAguarde.h"
#include "untHistocidoPedidos.h"
#include "untPrincipal.h"
#include "untUsuariosMivo.h"

#include "recordset.h"

#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>

using namespace mivo::test;
using namespace operador;

namespace
{

// Deletes every order, customer and restaurant whose id starts with TSTUSU-, orders first. It runs
// before each seeding and once after the whole run, so rows left by an interrupted earlier run
// never collide with the inserts.
const QString apagar = QStringLiteral("delete from orders where id like 'TSTUSU-%';"
                                      "delete from user where id like 'TSTUSU-%';"
                                      "delete from restaurant where id like 'TSTUSU-%';");

} // namespace

// Drives the customers register through its keys and buttons. A fresh window is opened for each
// test and closed after it, while one program host serves the whole run.
class TstUsuariosMivo final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void searchByPartOfPhoneInNameOrder();
    void searchByNameQuotesTheText();
    void renameStoresNameAndActiveOnly();
    void blockCustomerWithoutPhone();
    void historyOfTheCustomerShown();

private:
    // Looks a control up by object name under the current register window. findChild gives nullptr
    // when no child has that name, and the callers dereference the result unchecked.
    template <class T> T *campo(const char *nome) const
    {
        return janela->findChild<T *>(QString::fromLatin1(nome));
    }
    QLineEdit *edit(const char *nome) const { return campo<QLineEdit>(nome); }
    QToolButton *botao(const char *nome) const { return campo<QToolButton>(nome); }
    // Sends the key where the operator's keystroke would land: the focused control, or the window
    // itself when nothing inside it has focus.
    void tecla(Qt::Key k)
    {
        QTest::keyClick(janela->focusWidget() ? janela->focusWidget() : janela.data(), k);
    }
    // F3 with `texto` typed into the search box; picks the customer `id`.
    LookupSeen buscar(const QString &texto, const QString &id);
    // Reads the stored row straight from the database as name, phone and enabled, joined by tabs.
    // A NULL phone reads "NULL" and a missing row reads "(nenhuma linha)", so a failed write shows
    // up in the compared text.
    QString usuario(const QString &id) const
    {
        const QStringList r = adminSql(
            QStringLiteral("select name, ifnull(phone, 'NULL'), enabled from user where id = '%1'")
                .arg(id));
        return r.isEmpty() ? QStringLiteral("(nenhuma linha)") : r.first();
    }

    // Started once in initTestCase and reset in cleanupTestCase, before the seeded rows are
    // deleted.
    std::unique_ptr<ProgramHost> programa;
    // Guarded pointer that becomes null once the register is destroyed. cleanup and the history
    // test wait on that.
    QPointer<TfrmUsuariosMivo> janela;
    // Owned by hand: created in init, deleted in cleanup.
    ScriptedPrompts *prompts = nullptr;
};

// Skips nothing: without MIVO_TEST_STACK the whole run fails here instead of reaching a database
// that isn't there.
void TstUsuariosMivo::initTestCase()
{
    QVERIFY2(!qEnvironmentVariableIsEmpty("MIVO_TEST_STACK"), "needs the test stack");
    programa = std::make_unique<ProgramHost>();
    QString erro;
    QVERIFY2(programa->start(&erro), qPrintable(erro));
}

void TstUsuariosMivo::cleanupTestCase()
{
    programa.reset();
    adminSql(apagar);
}

// Seeds TSTUSU-1 with orders 10, 2 and 120 days old, and TSTUSU-2 with one 10 days old. The
// 120-day order lies outside the 90-day history window. TSTUSU-5's phone is stored with
// punctuation, TSTUSU-3's name holds a doubled quote and TSTUSU-4 has no phone.
void TstUsuariosMivo::init()
{
    const qint64 agora = QDateTime::currentSecsSinceEpoch();
    bool ok = false;
    adminSql(apagar
            + QStringLiteral(
                "insert into user (id, name, phone, enabled) values "
                "('TSTUSU-1', 'Teste Zélia Usu', '77911110001', 1),"
                "('TSTUSU-2', 'Teste Ana Usu', '77911110002', 1),"
                "('TSTUSU-5', 'Teste Bia Usu', '(77) 9.1111-0005', 1),"
                "('TSTUSU-3', 'Teste Joana D''Ávila Usu', '77922220003', 1),"
                "('TSTUSU-4', 'Teste Sem Fone Usu', null, 1);"
                "insert into restaurant (id, name, city_id, phone) values "
                "('TSTUSU-RES', 'Restaurante Usu', 'nenhuma', '7733330000');"
                "insert into orders (id, restaurant_id, user_id, status, total, payment_type, "
                "created_at) values "
                "('TSTUSU-O1', 'TSTUSU-RES', 'TSTUSU-1', 'DELIVERED', 10, 'DELIVERY_CASH', %1),"
                "('TSTUSU-O2', 'TSTUSU-RES', 'TSTUSU-1', 'REJECTED', 20, 'DELIVERY_CARD', %2),"
                "('TSTUSU-O3', 'TSTUSU-RES', 'TSTUSU-1', 'DELIVERED', 30, 'DELIVERY_CASH', %3),"
                "('TSTUSU-O4', 'TSTUSU-RES', 'TSTUSU-2', 'DELIVERED', 40, 'DELIVERY_CASH', %1);")
                  .arg(agora - 10 * 86400)
                  .arg(agora - 2 * 86400)
                  .arg(agora - 120 * 86400),
        &ok);
    QVERIFY(ok);
    // The register asks for the tools password when opened, so the answer is queued before the
    // menu action fires.
    prompts = new ScriptedPrompts;
    prompts->nextInputs.enqueue(QStringLiteral("1234")); // the tools password
    action("Alterarnomedousurio1")->trigger();
    janela = frmPrincipal->janela<TfrmUsuariosMivo>();
    QVERIFY(janela);
    // Clears what opening recorded, so the tests' exact comparisons of prompts->inputs see only
    // their own search prompt.
    prompts->clear();
}

// An edit left open, as blockCustomerWithoutPhone leaves one, is cancelled before closing. The
// wait for the pointer to clear makes the next init open a new window. When a test already closed
// the register, only the prompts are freed.
void TstUsuariosMivo::cleanup()
{
    if (janela) {
        if (botao("btCancelar")->isEnabled())
            botao("btCancelar")->click();
        botao("btFechar")->click();
        QTRY_VERIFY(!janela);
    }
    delete prompts;
    prompts = nullptr;
}

// Queues the typed text for the prompt F3 raises and arms the lookup answer before pressing F3, so
// both are waiting when the search runs. The returned record tells what the dialog offered.
LookupSeen TstUsuariosMivo::buscar(const QString &texto, const QString &id)
{
    LookupSeen vista;
    prompts->nextInputs.enqueue(texto);
    answerLookup(pickBy(QStringLiteral("id"), id), &vista);
    tecla(Qt::Key_F3);
    return vista;
}

// "91111000" is inside 77911110001 and 77911110002 but not inside "(77) 9.1111-0005" or
// 77922220003, so two rows come back, Ana before Zélia by name.
void TstUsuariosMivo::searchByPartOfPhoneInNameOrder()
{
    QCOMPARE(janela->windowTitle(), QStringLiteral("Mivo - Usuários Mivo"));
    QCOMPARE(campo<QLabel>("pnTitulo")->text(), QStringLiteral("  : :  Usuários Mivo"));
    QVERIFY(campo<QRadioButton>("rbFone")->isChecked());

    const LookupSeen vista = buscar(QStringLiteral("91111000"), QStringLiteral("TSTUSU-2"));
    QVERIFY(vista.opened);
    QCOMPARE(prompts->inputs, QStringList { QStringLiteral("Informe o telefone do usuario") });
    QCOMPARE(vista.label, QStringLiteral(" Usuários MIVO"));
    QCOMPARE(vista.sql,
        QStringLiteral("select name, phone, enabled, id from user where phone like '%91111000%' "
                       "order by name "));
    // Every phone holding the part, listed by name.
    QCOMPARE(vista.names,
        QStringList({ QStringLiteral("Teste Ana Usu"), QStringLiteral("Teste Zélia Usu") }));
    QCOMPARE(edit("edtID")->text(), QStringLiteral("TSTUSU-2"));
    QCOMPARE(edit("edtNome")->text(), QStringLiteral("Teste Ana Usu"));
    QVERIFY(campo<QCheckBox>("cbAtivo")->isChecked());

    // Stored with brackets, dots and a dash: shown from its digits.
    buscar(QStringLiteral("1111-0005"), QStringLiteral("TSTUSU-5"));
    QCOMPARE(TfrmCadastro::textoMascara(edit("edtFone")), QStringLiteral("77911110005"));
    QCOMPARE(edit("edtFone")->text(), QStringLiteral("(77) 9.1111-0005"));
}

// With the name option the prompt changes, and the apostrophe typed is doubled inside the SQL
// literal, so the like pattern finds the stored name.
void TstUsuariosMivo::searchByNameQuotesTheText()
{
    campo<QRadioButton>("rbNome")->setChecked(true);
    const LookupSeen vista = buscar(QStringLiteral("D'Ávila"), QStringLiteral("TSTUSU-3"));
    QCOMPARE(prompts->inputs, QStringList { QStringLiteral("Informe o nome do usuario") });
    QCOMPARE(vista.sql,
        QStringLiteral("select name, phone, enabled, id from user where name like '%D''Ávila%' "
                       "order by name "));
    QCOMPARE(vista.names, QStringList { QStringLiteral("Teste Joana D'Ávila Usu") });
    QCOMPARE(edit("edtID")->text(), QStringLiteral("TSTUSU-3"));
}

// F5 enters Change mode, which locks id and phone and disables the history button. Clicking the
// checkbox turns active from 1 to 0, and F12 saves without any message.
void TstUsuariosMivo::renameStoresNameAndActiveOnly()
{
    buscar(QStringLiteral("1111-0005"), QStringLiteral("TSTUSU-5"));
    tecla(Qt::Key_F5);
    QCOMPARE(janela->ModoEdicao(), TfrmCadastro::EditMode::Change);
    QVERIFY(edit("edtID")->isReadOnly() && edit("edtFone")->isReadOnly());
    QVERIFY(!botao("btHistorico")->isEnabled());
    digitar(edit("edtNome"), QStringLiteral("Teste Bia O'Hara Usu"));
    QTest::mouseClick(campo<QCheckBox>("cbAtivo"), Qt::LeftButton, {}, QPoint(8, 8));
    QCOMPARE(janela->flagAtivo(), 0);
    tecla(Qt::Key_F12);
    QVERIFY2(prompts->messages.isEmpty(), qPrintable(prompts->messages.join('\n')));
    QCOMPARE(frmAguarde->texto(), QStringLiteral("Alterado com sucesso"));
    // The phone keeps its own form: it is never written.
    QCOMPARE(usuario(QStringLiteral("TSTUSU-5")),
        QStringLiteral("Teste Bia O'Hara Usu\t(77) 9.1111-0005\t0"));
    QCOMPARE(janela->ModoEdicao(), TfrmCadastro::EditMode::Browse);
    // Back in Browse mode the history button is enabled again.
    QVERIFY(botao("btHistorico")->isEnabled());
}

// Found by name, since a NULL phone never matches a phone search. Deactivating and saving still
// works, and the phone stays NULL.
void TstUsuariosMivo::blockCustomerWithoutPhone()
{
    campo<QRadioButton>("rbNome")->setChecked(true);
    buscar(QStringLiteral("Sem Fone"), QStringLiteral("TSTUSU-4"));
    QVERIFY(TfrmCadastro::textoMascara(edit("edtFone")).isEmpty());
    tecla(Qt::Key_F5);
    QTest::mouseClick(campo<QCheckBox>("cbAtivo"), Qt::LeftButton, {}, QPoint(8, 8));
    tecla(Qt::Key_F12);
    QVERIFY2(prompts->messages.isEmpty(), qPrintable(prompts->messages.join('\n')));
    QCOMPARE(usuario(QStringLiteral("TSTUSU-4")), QStringLiteral("Teste Sem Fone Usu\tNULL\t0"));

    // The name is still required.
    tecla(Qt::Key_F5);
    // Emptied through key presses so the form sees an operator's edit. Saving is refused and the
    // window stays in Change mode, which cleanup then cancels.
    apagarCampo(edit("edtNome"));
    tecla(Qt::Key_F12);
    QCOMPARE(prompts->lastMessage(), QStringLiteral("Campo obtigatório: Nome do usuário"));
    QCOMPARE(janela->ModoEdicao(), TfrmCadastro::EditMode::Change);
}

// Before any customer is shown, the button opens nothing.
void TstUsuariosMivo::historyOfTheCustomerShown()
{
    // Nothing shown yet: nothing opens.
    botao("btHistorico")->click();
    QVERIFY(!janela->historico());

    buscar(QStringLiteral("91111000"), QStringLiteral("TSTUSU-1"));
    botao("btHistorico")->click();
    QPointer<TfrmHistoricoPedidos> historico
        = qobject_cast<TfrmHistoricoPedidos *>(janela->historico());
    QVERIFY(historico);
    QCOMPARE(historico->windowTitle(), QStringLiteral("Mivo - Histórico de pedidos"));
    QVERIFY(frmPrincipal->subjanela(historico));
    // The history's record set is kept: later steps check that it is not reloaded on its own.
    mivo::RecordSet *pedidos = historico->qrHistorico();
    // The last 90 days, every status, oldest first.
    QTRY_COMPARE(pedidos->recordCount(), 2);
    // O1, 10 days old, comes before O2, 2 days old. O3 at 120 days is outside the window.
    QCOMPARE(pedidos->asString(QStringLiteral("id")), QStringLiteral("TSTUSU-O1"));
    pedidos->next();
    QCOMPARE(pedidos->asString(QStringLiteral("status")), QStringLiteral("REJECTED"));
    QCOMPARE(historico->findChild<QLineEdit *>(QStringLiteral("edtStartDate"))->text(),
        QDate::currentDate().addDays(-90).toString(QStringLiteral("dd/MM/yyyy")));

    // "Consultar" narrows to one finished status.
    historico->btConsultarClick();
    QCOMPARE(pedidos->recordCount(), 1);
    QCOMPARE(pedidos->asString(QStringLiteral("status")), QStringLiteral("DELIVERED"));

    // Another customer: the same window, the id replaced, nothing read until asked.
    buscar(QStringLiteral("91111000"), QStringLiteral("TSTUSU-2"));
    botao("btHistorico")->click();
    QCOMPARE(janela->historico(), historico.data());
    QCOMPARE(historico->idCliente(), QStringLiteral("TSTUSU-2"));
    // Still O1: switching customers only sets the id, and rows change on the next Consultar, which
    // then gives O4.
    QCOMPARE(pedidos->asString(QStringLiteral("id")), QStringLiteral("TSTUSU-O1"));
    historico->btConsultarClick();
    QCOMPARE(pedidos->asString(QStringLiteral("id")), QStringLiteral("TSTUSU-O4"));

    // It goes with the register.
    botao("btFechar")->click();
    QTRY_VERIFY(!janela);
    QTRY_VERIFY(!historico);
}

// Main for the register test binary.
QTEST_MAIN(TstUsuariosMivo)
#include "tst_usuariosmivo.moc"
