// The partners and restaurant owners registers driven as an operator does, against the
// test stack: password rules, the phone mask, the owner's flags, the restaurant choice,
// and a partner made here logging in.

#include "operador.h"
#include "programhost.h"
#include "scriptedprompts.h"
#include "session.h"
#include "untAguarde.h"
#include "untParceiros.h"
#include "untPrincipal.h"
#include "untSenha.h"
#include "untUsuarios.h"

#include "untDM.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace mivo::test;
using namespace operador;

namespace
{

// Rows of this test only; the forms' new rows are named "CADTESTE ...".
const QString cidadeFechada = QStringLiteral("5E5E0005-C000-4000-8000-000000000001");
// The second seeded city is stored enabled (1), unlike cidadeFechada (0); it is used only as the
// city of restauranteDois.
const QString cidadeOutra = QStringLiteral("5E5E0005-C000-4000-8000-000000000002");
// restauranteUm lies in the closed city and is the one the seeded owners point at; new accounts
// pick restauranteDois, so the restaurant name on screen shows which of the two came from where.
const QString restauranteUm = QStringLiteral("5E5E0005-C000-4000-8000-0000000000A1");
const QString restauranteDois = QStringLiteral("5E5E0005-C000-4000-8000-0000000000A2");
// Ids of the one partner and the one owner seeded by the tests that search for an existing account
// with F3.
const QString parceiro = QStringLiteral("5E5E0005-C000-4000-8000-0000000000B1");
const QString dono = QStringLiteral("5E5E0005-C000-4000-8000-0000000000C1");
// Seeded through partnerDigest into both tables; the change rows of passwordRules expect this
// digest to survive when the password is left blank or is refused.
const QString senhaVelha = QStringLiteral("velha-senha");

// Prepended to the seed in initTestCase, so rows left by an interrupted run do not clash with the
// inserts; run again after the program host is gone. Rows match by this test's id prefix or by the
// "CADTESTE " name the forms' new rows get.
const QString apagar = QStringLiteral(
    "delete from partners where id like '5E5E0005-C000-%' or name like 'CADTESTE %';"
    "delete from owner where id like '5E5E0005-C000-%' or name like 'CADTESTE %';"
    "delete from restaurant where id like '5E5E0005-C000-%';"
    "delete from cities where id like '5E5E0005-C000-%';");

// Selects which register a test drives: Parceiros opens the partners window on table partners,
// Usuarios the dashboard users window on table owner.
enum class Forma { Parceiros, Usuarios };

} // namespace

// Needed so Forma can be a QTest data column through addColumn<Forma> and QFETCH.
Q_DECLARE_METATYPE(Forma)

class TstContas final : public QObject
{
    Q_OBJECT

private slots:
    // Refuses to run without MIVO_TEST_STACK, seeds the cities and restaurants, then starts the
    // program host; a failure here skips every test.
    void initTestCase();
    void cleanupTestCase();
    // Runs after every test function and after every data row.
    void cleanup();

    void searchesAndLooks();
    void passwordRules_data();
    void passwordRules();
    void phoneThroughMask_data();
    void phoneThroughMask();
    void ownerFlags_data();
    void ownerFlags();
    // An owner needs a restaurant before it is stored; the restaurant lookup lists all
    // restaurants.
    void newOwnerNeedsRestaurant();
    // A partner saved in the register can log in and binds the session to its city.
    void partnerMadeHereLogsIn();

private:
    // Triggers the main-menu action and keeps the window it opened in janela; both registers are
    // handled as TfrmCadastro.
    TfrmCadastro *abrir(Forma forma);
    // Finds a control of the open window by objectName; the helpers below build on it.
    template <class T> T *campo(const char *nome) const
    {
        return janela->findChild<T *>(QString::fromLatin1(nome));
    }
    QLineEdit *edit(const char *nome) const { return campo<QLineEdit>(nome); }
    QToolButton *botao(const char *nome) const { return campo<QToolButton>(nome); }
    // Keys go to the focused control so the form's shortcuts see them as typed; with nothing
    // focused inside, the window itself gets the key.
    void tecla(Qt::Key k)
    {
        QTest::keyClick(janela->focusWidget() ? janela->focusWidget() : janela.data(), k);
    }
    // Searches with F3 and answers the lookup by picking the row with this id; the test fails if
    // no lookup opened.
    void buscar(const QString &id);
    // New with a name, an e-mail and the city or restaurant chosen.
    void novaConta(Forma forma, const QString &nome);
    static QString tabela(Forma forma)
    {
        return forma == Forma::Parceiros ? QStringLiteral("partners") : QStringLiteral("owner");
    }
    static QString idExistente(Forma forma) { return forma == Forma::Parceiros ? parceiro : dono; }

    // programa lives for the whole test case. janela is a QPointer, so it turns null when the
    // window is destroyed, which the QTRY_VERIFY(!janela) waits rely on.
    std::unique_ptr<ProgramHost> programa;
    QPointer<TfrmCadastro> janela;
};

void TstContas::initTestCase()
{
    QVERIFY2(!qEnvironmentVariableIsEmpty("MIVO_TEST_STACK"), "needs the test stack");
    bool ok = false;
    // One admin batch clears old rows and seeds two cities and one restaurant in each; ok reports
    // whether the batch ran.
    adminSql(apagar
            + QStringLiteral("insert into cities (id, name, cep, enabled) values "
                             "('%1', 'Cidade Cadteste Fechada', 62000001, 0), "
                             "('%2', 'Cidade Cadteste Aberta', 62000002, 1);"
                             "insert into restaurant (id, name, city_id) values "
                             "('%3', 'Restaurante Cadteste Um', '%1'), ('%4', 'Restaurante "
                             "Cadteste Dois', '%2');")
                  .arg(cidadeFechada, cidadeOutra, restauranteUm, restauranteDois),
        &ok);
    QVERIFY(ok);
    // The program starts only after the seed is in place.
    programa = std::make_unique<ProgramHost>();
    QString erro;
    QVERIFY2(programa->start(&erro), qPrintable(erro));
}

void TstContas::cleanupTestCase()
{
    // The host is shut down before the rows are removed.
    programa.reset();
    adminSql(apagar);
}

TfrmCadastro *TstContas::abrir(Forma forma)
{
    if (forma == Forma::Parceiros) {
        action("Parceiros1")->trigger();
        janela = frmPrincipal->janela<TfrmParceiros>();
    } else {
        action("Usurios1")->trigger();
        janela = frmPrincipal->janela<TfrmUsuarios>();
    }
    return janela;
}

void TstContas::cleanup()
{
    // partnerMadeHereLogsIn binds the session to a city and restricts it; resetting here keeps
    // that from carrying over into the next test.
    mivo::session().setCity(QStringLiteral("NOCITY"), QString(), QString());
    mivo::session().setRestricted(false);
    // Nothing to close when no window was opened or it was already closed.
    if (!janela)
        return;
    // An insert or change still open is cancelled before Close is clicked.
    if (botao("btCancelar")->isEnabled())
        botao("btCancelar")->click();
    botao("btFechar")->click();
    // Waits until the window is destroyed and the QPointer clears.
    QTRY_VERIFY(!janela);
}

void TstContas::buscar(const QString &id)
{
    // The answer is armed before F3 so the lookup dialog is handled as soon as it appears; vista
    // records whether it opened and what it showed.
    LookupSeen vista;
    answerLookup(pickBy(QStringLiteral("id"), id), &vista);
    tecla(Qt::Key_F3);
    QVERIFY(vista.opened);
}

void TstContas::novaConta(Forma forma, const QString &nome)
{
    // F2 starts a new record, which must put the form in insert mode.
    tecla(Qt::Key_F2);
    QCOMPARE(janela->ModoEdicao(), TfrmCadastro::EditMode::Insert);
    digitar(edit("edtNome"), nome);
    digitar(edit("edtEmail"), QStringLiteral("cadteste@exemplo.com.br"));
    // Partners are bound to a city and owners to a restaurant; both choices are shown in
    // edtRestaurante, and each lookup is answered before its button is clicked.
    if (forma == Forma::Parceiros) {
        answerLookup(pickBy(QStringLiteral("id"), cidadeFechada));
        botao("btPesquisaCidade")->click();
    } else {
        answerLookup(pickBy(QStringLiteral("id"), restauranteDois));
        botao("btPesquisaRestaurante")->click();
    }
}

void TstContas::searchesAndLooks()
{
    // One partner and one owner with every field filled; phones are stored as bare digits and both
    // passwords as the digest of senhaVelha.
    adminSql(QStringLiteral(
        "delete from partners where id = '%1'; delete from owner where id = '%2';"
        "insert into partners (id, name, email, phone, password, city_id) values "
        "('%1', 'CADTESTE ANTIGO', 'antigo@x.com', '85999990000', '%3', '%4');"
        "insert into owner (id, name, email, phone, password, active, type, restaurant_id) values "
        "('%2', 'CADTESTE Dono', 'dono@x.com', '85988887777', '%3', 1, 0, '%5');")
                 .arg(parceiro, dono, partnerDigest(senhaVelha), cidadeFechada, restauranteUm));

    abrir(Forma::Parceiros);
    // The partners window carries the same title as the users window.
    QCOMPARE(janela->windowTitle(), QStringLiteral("Mivo - Usuários"));
    QCOMPARE(campo<QLabel>("pnTitulo")->text(), QStringLiteral("  : :  Parceiros MIVO"));
    QCOMPARE(campo<QLabel>("lbDados")->text(), QStringLiteral("  : : Parceiros"));
    QCOMPARE(edit("edtSenha")->echoMode(), QLineEdit::Password);
    // The style is asked for the password character shown in edtSenha, which must be '#'.
    QCOMPARE(edit("edtSenha")
                 ->style()
                 ->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, edit("edtSenha")),
        int('#'));
    LookupSeen vista;
    answerLookup(pickBy(QStringLiteral("id"), parceiro), &vista);
    tecla(Qt::Key_F3);
    QCOMPARE(vista.label, QStringLiteral(" Parceiro MIVO"));
    // The partners search lists all partners ordered by name, with no city filter.
    QCOMPARE(vista.sql,
        QStringLiteral(
            "select name, email, password, phone, city_id, id from partners order by name "));
    QVERIFY(vista.target && vista.target->objectName() == QStringLiteral("qrPespartners"));
    QVERIFY(vista.names.contains(QStringLiteral("FORTALEZA"))); // every city's partners
    QCOMPARE(edit("edtNome")->text(), QStringLiteral("CADTESTE ANTIGO"));
    QCOMPARE(edit("edtEmail")->text(), QStringLiteral("antigo@x.com"));
    // The stored digits 85999990000 come back through the mask as (85) 9.9999-0000.
    QCOMPARE(edit("edtFone")->text(), QStringLiteral("(85) 9.9999-0000"));
    // For a partner, edtRestaurante holds the city name.
    QCOMPARE(edit("edtRestaurante")->text(), QStringLiteral("Cidade Cadteste Fechada"));
    // The stored digest is never loaded into the password fields.
    QVERIFY(edit("edtSenha")->text().isEmpty() && edit("edtSenha2")->text().isEmpty());
    QCOMPARE(janela->focusWidget(), edit("edtNome"));
    // The city lookup offers every city, served or not.
    tecla(Qt::Key_F5);
    // The city lookup is cancelled, so the shown city must stay unchanged.
    LookupSeen cidades;
    answerLookup(cancelLookup, &cidades);
    botao("btPesquisaCidade")->click();
    QCOMPARE(cidades.label, QStringLiteral(" Cidades "));
    QCOMPARE(cidades.sql, QStringLiteral("select * from cities"));
    QVERIFY(cidades.names.contains(QStringLiteral("Cidade Cadteste Fechada")));
    QCOMPARE(edit("edtRestaurante")->text(),
        QStringLiteral("Cidade Cadteste Fechada")); // cancelled: kept
    // The first Escape leaves change mode; the second closes the window.
    tecla(Qt::Key_Escape);
    tecla(Qt::Key_Escape);
    QTRY_VERIFY(!janela);

    abrir(Forma::Usuarios);
    QCOMPARE(janela->windowTitle(), QStringLiteral("Mivo - Usuários"));
    QCOMPARE(
        campo<QLabel>("pnTitulo")->text(), QStringLiteral("  : :  Usuários para o MIVO Dashboard"));
    QCOMPARE(campo<QLabel>("lbDados")->text(), QStringLiteral("  : : Usuários"));
    QCOMPARE(campo<QCheckBox>("cbAtivo")->text(), QStringLiteral("Ativo"));
    QCOMPARE(campo<QCheckBox>("cbProprietario")->text(), QStringLiteral("Proprietário"));
    // The check boxes are disabled while browsing and become editable after F5.
    QVERIFY(!campo<QCheckBox>("cbAtivo")->isEnabled());
    LookupSeen donos;
    answerLookup(pickBy(QStringLiteral("id"), dono), &donos);
    tecla(Qt::Key_F3);
    QCOMPARE(donos.label, QStringLiteral(" Usuarios Mivo Dashboard"));
    QCOMPARE(donos.sql, QStringLiteral("select * from owner order by name "));
    QVERIFY(donos.target && donos.target->objectName() == QStringLiteral("qrPesOwners"));
    QCOMPARE(donos.order, QStringLiteral("name"));
    QCOMPARE(edit("edtNome")->text(), QStringLiteral("CADTESTE Dono"));
    QCOMPARE(edit("edtFone")->text(), QStringLiteral("(85) 9.8888-7777"));
    QCOMPARE(edit("edtRestaurante")->text(), QStringLiteral("Restaurante Cadteste Um"));
    // The seed has active 1 and type 0.
    QVERIFY(campo<QCheckBox>("cbAtivo")->isChecked()
        && !campo<QCheckBox>("cbProprietario")->isChecked());
    // F3 reaches only the search: in edit mode it does not open the restaurant lookup.
    tecla(Qt::Key_F5);
    LookupSeen nenhuma;
    // answerLookup returns its timer. After waiting, the timer is deleted so the unused answer
    // cannot reply to a later lookup. nenhuma.opened stays false only if F3 opened nothing.
    QPointer<QTimer> resposta = answerLookup(cancelLookup, &nenhuma);
    tecla(Qt::Key_F3);
    QTest::qWait(400);
    delete resposta;
    QVERIFY(!nenhuma.opened);
    QVERIFY(campo<QCheckBox>("cbAtivo")->isEnabled());
}

void TstContas::passwordRules_data()
{
    // One row per case and form. aviso is the expected notice, and empty means the save succeeds.
    // gravada is the password whose digest should be in the row afterwards.
    QTest::addColumn<Forma>("forma");
    QTest::addColumn<bool>("nova");
    QTest::addColumn<QString>("senha");
    QTest::addColumn<QString>("confirmacao");
    QTest::addColumn<QString>("aviso"); // empty: stored
    QTest::addColumn<QString>("gravada"); // the password whose digest ends up stored

    const QString vazia = QStringLiteral("A senha não pode ser vazia");
    const QString confere = QStringLiteral("A confirmação da senhas está incorreta");
    for (Forma f : { Forma::Parceiros, Forma::Usuarios }) {
        const char *n = f == Forma::Parceiros ? "partner" : "owner";
        // Prefixes each row name with the form, as in "owner: new, stored".
        auto linha = [&](const char *caso) -> QTestData & {
            return QTest::addRow("%s: %s", n, caso) << f;
        };
        linha("new, no password") << true << QString() << QString() << vazia << QString();
        // On a new account, blanks count as no password and get the same notice as an empty field.
        linha("new, blanks") << true << QStringLiteral("   ") << QStringLiteral("   ") << vazia
                             << QString();
        // The confirmation is compared case by case, so Segredo1 against segredo1 is refused.
        linha("new, case differs") << true << QStringLiteral("Segredo1")
                                   << QStringLiteral("segredo1") << confere << QString();
        linha("new, stored") << true << QStringLiteral("Segredo1") << QStringLiteral("Segredo1")
                             << QString() << QStringLiteral("Segredo1");
        // On a change, a new password without its confirmation is refused and the old digest
        // stays.
        linha("change, no confirmation")
            << false << QStringLiteral("nova") << QString() << confere << senhaVelha;
        // On a change, an empty or blank pair saves the other edits and keeps the old password.
        linha("change, empty keeps old")
            << false << QString() << QString() << QString() << senhaVelha;
        linha("change, blanks keep old")
            << false << QStringLiteral("  ") << QStringLiteral("  ") << QString() << senhaVelha;
        // A long password with inner spaces is stored whole.
        linha("change, new one") << false << QStringLiteral("nova senha longa demais")
                                 << QStringLiteral("nova senha longa demais") << QString()
                                 << QStringLiteral("nova senha longa demais");
    }
}

void TstContas::passwordRules()
{
    QFETCH(Forma, forma);
    QFETCH(bool, nova);
    QFETCH(QString, senha);
    QFETCH(QString, confirmacao);
    QFETCH(QString, aviso);
    QFETCH(QString, gravada);

    // Reseeded for every row so a change saved by an earlier row, or a "CADTESTE" account it
    // created, cannot affect this one. This seed has no e-mail, so a refused change reads back as
    // the digest followed by "|".
    adminSql(
        QStringLiteral("delete from partners where id = '%1' or name like 'CADTESTE %'; delete "
                       "from owner where id = '%2' or name like 'CADTESTE %';"
                       "insert into partners (id, name, phone, password, city_id) values "
                       "('%1', 'CADTESTE ANTIGO', '', '%3', '%4');"
                       "insert into owner (id, name, password, active, type, restaurant_id) "
                       "values ('%2', 'CADTESTE Dono', '%3', 1, 0, '%5');")
            .arg(parceiro, dono, partnerDigest(senhaVelha), cidadeFechada, restauranteUm));
    // Captures message boxes; every row expects none, since the password notices go to the wait
    // popup.
    ScriptedPrompts prompts;
    abrir(forma);
    QString id;
    if (nova) {
        novaConta(forma, QStringLiteral("CADTESTE SENHA"));
        // The id is read from the form right after F2, before saving, to look the row up
        // afterwards.
        id = edit("edtID")->text();
    } else {
        buscar(idExistente(forma));
        id = idExistente(forma);
        // The e-mail is changed too, so the row shows whether the save reached the database even
        // when the password is kept.
        tecla(Qt::Key_F5);
        digitar(edit("edtEmail"), QStringLiteral("trocado@x.com"));
    }
    digitar(edit("edtSenha"), senha);
    digitar(edit("edtSenha2"), confirmacao);
    // Clears the popup text so a notice left from an earlier row cannot pass as this row's notice.
    frmAguarde->setTexto(QString());
    tecla(Qt::Key_F12);
    QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.messages.join('\n')));
    // One value per row: the password and the e-mail joined by '|'. "(nenhuma linha)" stands for
    // no row.
    const QString linha = valorAdmin(
        QStringLiteral("select concat(password, '|', coalesce(email, '')) from %1 where id = '%2'")
            .arg(tabela(forma), id));
    if (!aviso.isEmpty()) {
        // The notice stays in the wait popup, closed again; the window is still editing.
        QCOMPARE(frmAguarde->texto(), aviso);
        QVERIFY(!frmAguarde->isVisible());
        QCOMPARE(janela->ModoEdicao(),
            nova ? TfrmCadastro::EditMode::Insert : TfrmCadastro::EditMode::Change);
        QCOMPARE(janela->focusWidget(), edit("edtSenha"));
        // A refused new account leaves no row; a refused change leaves the seeded digest and an
        // empty e-mail.
        QCOMPARE(linha,
            nova ? QStringLiteral("(nenhuma linha)")
                 : partnerDigest(senhaVelha) + QStringLiteral("|"));
        return;
    }
    QCOMPARE(janela->ModoEdicao(), TfrmCadastro::EditMode::Browse);
    QCOMPARE(linha,
        partnerDigest(gravada)
            + (nova ? QStringLiteral("|cadteste@exemplo.com.br")
                    : QStringLiteral("|trocado@x.com")));
}

void TstContas::phoneThroughMask_data()
{
    QTest::addColumn<Forma>("forma");
    QTest::newRow("partner") << Forma::Parceiros;
    QTest::newRow("owner") << Forma::Usuarios;
}

void TstContas::phoneThroughMask()
{
    QFETCH(Forma, forma);
    ScriptedPrompts prompts;
    abrir(forma);
    novaConta(forma, QStringLiteral("CADTESTE FONE"));
    const QString id = edit("edtID")->text();
    // Eleven digits typed into the mask read (88) 9.9999-1234 on screen but are stored as the bare
    // digits 88999991234.
    digitar(edit("edtFone"), QStringLiteral("88999991234"));
    QCOMPARE(edit("edtFone")->text(), QStringLiteral("(88) 9.9999-1234"));
    digitar(edit("edtSenha"), QStringLiteral("abc"));
    digitar(edit("edtSenha2"), QStringLiteral("abc"));
    tecla(Qt::Key_F12);
    QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.messages.join('\n')));
    QCOMPARE(
        valorAdmin(QStringLiteral("select phone from %1 where id = '%2'").arg(tabela(forma), id)),
        QStringLiteral("88999991234"));

    // Shown again through the mask by the search; an empty phone stays empty.
    tecla(Qt::Key_F2);
    // A new record shows only the mask's literals, "() .-".
    QCOMPARE(edit("edtFone")->text(), QStringLiteral("() .-"));
    tecla(Qt::Key_Escape);
    buscar(id);
    QCOMPARE(edit("edtFone")->text(), QStringLiteral("(88) 9.9999-1234"));
    tecla(Qt::Key_F5);
    // Clearing the masked phone and saving must leave the phone column empty.
    apagarCampo(edit("edtFone"));
    tecla(Qt::Key_F12);
    QCOMPARE(
        valorAdmin(QStringLiteral("select phone from %1 where id = '%2'").arg(tabela(forma), id)),
        QString());
}

void TstContas::ownerFlags_data()
{
    // The stored active and type values, whether each box is clicked in change mode, and the
    // expected "active<TAB>type" after saving.
    QTest::addColumn<int>("ativoGravado");
    QTest::addColumn<int>("tipoGravado");
    QTest::addColumn<bool>("clicarAtivo");
    QTest::addColumn<bool>("clicarTipo");
    QTest::addColumn<QString>("esperado"); // active, type
    QTest::newRow("untouched 1/0") << 1 << 0 << false << false << "1\t0";
    QTest::newRow("untouched 0/1") << 0 << 1 << false << false << "0\t1";
    // One click on Ativo turns the stored 1 into 0.
    QTest::newRow("Ativo clicked once") << 1 << 0 << true << false << "0\t0";
    // Both boxes clicked turn 0/1 into 1/0.
    QTest::newRow("both clicked") << 0 << 1 << true << true << "1\t0";
    // Any stored value above 0 shows a checked box, and saving untouched writes 1, so a stored 2
    // becomes 1.
    QTest::newRow("a stored 2 is a checked box") << 2 << 0 << false << false << "1\t0";
}

void TstContas::ownerFlags()
{
    QFETCH(int, ativoGravado);
    QFETCH(int, tipoGravado);
    QFETCH(bool, clicarAtivo);
    QFETCH(bool, clicarTipo);
    QFETCH(QString, esperado);
    adminSql(QStringLiteral("delete from owner where id = '%1';"
                            "insert into owner (id, name, password, active, type, restaurant_id) "
                            "values ('%1', 'CADTESTE Dono', 'x', %2, %3, '%4');")
                 .arg(dono)
                 .arg(ativoGravado)
                 .arg(tipoGravado)
                 .arg(restauranteUm));
    ScriptedPrompts prompts;
    abrir(Forma::Usuarios);
    buscar(dono);
    auto *ativo = campo<QCheckBox>("cbAtivo");
    auto *tipo = campo<QCheckBox>("cbProprietario");
    // The boxes follow "greater than 0", matching the case where a stored 2 shows checked.
    QCOMPARE(ativo->isChecked(), ativoGravado > 0);
    QCOMPARE(tipo->isChecked(), tipoGravado > 0);
    tecla(Qt::Key_F5);
    if (clicarAtivo)
        QTest::mouseClick(ativo, Qt::LeftButton, {}, QPoint(8, ativo->height() / 2));
    if (clicarTipo)
        QTest::mouseClick(tipo, Qt::LeftButton, {}, QPoint(8, tipo->height() / 2));
    tecla(Qt::Key_F12);
    QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.messages.join('\n')));
    // The password 'x' must come back unchanged, since no password is typed; adminSql returns the
    // row with its columns separated by tabs.
    QCOMPARE(
        adminSql(
            QStringLiteral("select active, type, password from owner where id = '%1'").arg(dono)),
        QStringList { esperado + QStringLiteral("\tx") });
}

void TstContas::newOwnerNeedsRestaurant()
{
    // This seed has active 0 and type 1, the opposite of a new owner's defaults checked below.
    adminSql(QStringLiteral("delete from owner where id = '%1';"
                            "insert into owner (id, name, password, active, type, restaurant_id) "
                            "values ('%1', 'CADTESTE Dono', 'x', 0, 1, '%2');")
                 .arg(dono, restauranteUm));
    ScriptedPrompts prompts;
    abrir(Forma::Usuarios);
    buscar(dono);
    QCOMPARE(edit("edtRestaurante")->text(), QStringLiteral("Restaurante Cadteste Um"));

    // F2 after a search starts a clean record: the restaurant is cleared, Ativo is checked and
    // Proprietário unchecked, whatever the shown owner had.
    tecla(Qt::Key_F2);
    const QString id = edit("edtID")->text();
    QVERIFY(edit("edtRestaurante")->text().isEmpty());
    QVERIFY(campo<QCheckBox>("cbAtivo")->isChecked());
    QVERIFY(!campo<QCheckBox>("cbProprietario")->isChecked());
    digitar(edit("edtNome"), QStringLiteral("CADTESTE Novo Dono"));
    digitar(edit("edtSenha"), QStringLiteral("s3nha"));
    digitar(edit("edtSenha2"), QStringLiteral("s3nha"));
    tecla(Qt::Key_F12);
    // Without a restaurant the save is refused by a message box, the form stays in insert mode and
    // no row with the new id exists.
    QCOMPARE(prompts.messages, QStringList { QStringLiteral("Campo obtigatório: Restaurante") });
    QCOMPARE(janela->ModoEdicao(), TfrmCadastro::EditMode::Insert);
    QCOMPARE(valorAdmin(QStringLiteral("select count(*) from owner where id = '%1'").arg(id)),
        QStringLiteral("0"));

    // Restaurants of every city are offered.
    LookupSeen vista;
    answerLookup(pickBy(QStringLiteral("id"), restauranteDois), &vista);
    botao("btPesquisaRestaurante")->click();
    QCOMPARE(vista.label, QStringLiteral(" Restaurantes "));
    QCOMPARE(vista.sql, QStringLiteral("select * from restaurant"));
    // The restaurant lookup writes into the query object named qrPesOwner.
    QVERIFY(vista.target && vista.target->objectName() == QStringLiteral("qrPesOwner"));
    QCOMPARE(vista.order, QStringLiteral("name"));
    // "Pizzaria Bella Napoli" is not seeded here, so finding it shows the list is not limited to
    // this test's rows.
    QVERIFY(vista.names.contains(QStringLiteral("Restaurante Cadteste Um"))
        && vista.names.contains(QStringLiteral("Pizzaria Bella Napoli")));
    QCOMPARE(edit("edtRestaurante")->text(), QStringLiteral("Restaurante Cadteste Dois"));
    // Drops the earlier refusal so the next check sees only this save's messages.
    prompts.clear();
    tecla(Qt::Key_F12);
    QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.messages.join('\n')));
    QCOMPARE(frmAguarde->texto(), QStringLiteral("Novo usuário incluído com sucesso"));
    // The new owner is stored with active 1, type 0, restauranteDois and the digest of "s3nha".
    QCOMPARE(adminSql(QStringLiteral(
                 "select name, active, type, restaurant_id, password from owner where id = '%1'")
                          .arg(id)),
        QStringList { QStringLiteral("CADTESTE Novo Dono\t1\t0\t%1\t%2")
                          .arg(restauranteDois, partnerDigest(QStringLiteral("s3nha"))) });
    // Nothing is fetched again: the typed passwords stay, the restaurant lookup is off.
    QCOMPARE(edit("edtSenha")->text(), QStringLiteral("s3nha"));
    QVERIFY(!botao("btPesquisaRestaurante")->isEnabled());
}

// Creates a partner through the form, then logs in with it through the log-in dialog.
void TstContas::partnerMadeHereLogsIn()
{
    ScriptedPrompts prompts;
    abrir(Forma::Parceiros);
    novaConta(Forma::Parceiros, QStringLiteral("CADTESTE LOGIN"));
    // novaConta picked the closed city, which shows here by name.
    QCOMPARE(edit("edtRestaurante")->text(), QStringLiteral("Cidade Cadteste Fechada"));
    digitar(edit("edtSenha"), QStringLiteral("Entra-Aqui9"));
    digitar(edit("edtSenha2"), QStringLiteral("Entra-Aqui9"));
    tecla(Qt::Key_F12);
    QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.messages.join('\n')));
    QCOMPARE(frmAguarde->texto(), QStringLiteral("Novo parceiro incluído com sucesso"));

    // The log-in dialog takes the partner, bound to its city (a city not yet served).
    TfrmSenha senha(frmPrincipal);
    senha.show();
    QVERIFY(QTest::qWaitForWindowExposed(&senha));
    QTest::keyClicks(
        senha.findChild<QLineEdit *>(QStringLiteral("Edit1")), QStringLiteral("cadteste login"));
    QTest::keyClicks(
        senha.findChild<QLineEdit *>(QStringLiteral("Edit2")), QStringLiteral("Entra-Aqui9"));
    // After this click, LogadoOk must be set and no message may have appeared.
    senha.findChild<QPushButton *>(QStringLiteral("BitBtn2"))->click();
    QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.messages.join('\n')));
    QVERIFY(senha.LogadoOk);
    // The session takes the partner's city and becomes restricted.
    QCOMPARE(mivo::session().cityId(), cidadeFechada);
    QVERIFY(mivo::session().restricted());
}

QTEST_MAIN(TstContas)
#include "tst_contas.moc"
