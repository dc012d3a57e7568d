// The log-in and the first show, run for real: the whole program runs in this process
// (the same entry main() uses) against the test stack, and a script types into its
// dialogs from a timer. Also the tools password.

#include "program.h"
#include "programhost.h"
#include "scriptedprompts.h"
#include "shutdown.h"
#include "teststack.h"
#include "untAguarde.h"
#include "untPesquisa.h"
#include "untPrincipal.h"
#include "untSenha.h"

#include "recordset.h"
#include "session.h"
#include "settings.h"
#include "toolspassword.h"
#include "untConecta.h"
#include "untDM.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <sodium.h>

using namespace mivo::test;

namespace
{

// Rows of this test; nothing else uses these ids or names.
const QString cidadeA = QStringLiteral("7E57106A-0000-4000-8000-000000000001");
const QString cidadeB = QStringLiteral("7E57106A-0000-4000-8000-000000000002");
const QString nomeCidadeA = QStringLiteral("Cidade Teste Login A");
const QString nomeCidadeB = QStringLiteral("Cidade Teste Login B");
const QString restauranteA = QStringLiteral("7E57106A-0000-4000-8000-0000000000A1");
const QString restauranteB = QStringLiteral("7E57106A-0000-4000-8000-0000000000A2");
const QString parceiroIds[] = { QStringLiteral("7E57106A-0000-4000-8000-0000000000B1"),
    QStringLiteral("7E57106A-0000-4000-8000-0000000000B2"),
    QStringLiteral("7E57106A-0000-4000-8000-0000000000B3") };
// Longer than ten characters. dialogLook and the partner rows use it to show that such passwords
// are neither cut in the field nor refused.
const QString senhaLonga = QStringLiteral("uma-senha-bem-longa-123");

// Every exit code the program asked for during the current test, in order. init clears it.
QList<int> codigosDeSaida;
// Installed as the exit hook in init. It records the code and then ends the running event loop
// with it, so runProgram returns that same code.
void observarSaida(int codigo)
{
    codigosDeSaida << codigo;
    QCoreApplication::exit(codigo);
}

// True once the main window exists, no modal dialog is open and its third status panel has text.
// Steps use this as the sign that the main window is shown and idle.
bool semModal()
{
    return frmPrincipal && !QApplication::activeModalWidget()
        && !frmPrincipal->textoPainel(2).isEmpty();
}

// Steps run from a timer inside the program's event loops: each waits for its condition,
// then acts (from a fresh timer call, so an action that opens a modal dialog does not
// stop the script).
class Roteiro final : public QObject
{
public:
    // pronto is polled on every tick. agir runs once, after pronto first returns true.
    struct Passo {
        std::function<bool()> pronto;
        std::function<void()> agir;
    };

    // The timer starts at construction, so a Roteiro made before runProgram is ticking when the
    // program's first event loop starts. Ticks keep arriving inside modal dialogs' loops too.
    explicit Roteiro(QList<Passo> passos)
        : passos(std::move(passos))
    {
        connect(&relogio, &QTimer::timeout, this, &Roteiro::tique);
        relogio.start(25);
        tempo.start();
    }
    bool esgotado = false;
    int restantes() const { return int(passos.size()); }

private:
    // After 60 seconds the script gives up and ends the event loop with 99. No test expects that
    // code, so a stuck script fails on the exit-code comparison instead of hanging.
    void tique()
    {
        if (tempo.elapsed() > 60000) {
            esgotado = true;
            relogio.stop();
            QCoreApplication::exit(99);
            return;
        }
        // Only the first step is checked, so steps run strictly in order, with at most one taken
        // per tick.
        if (passos.isEmpty() || !passos.first().pronto())
            return;
        // The step is removed before it acts. An action that enters a modal loop therefore cannot
        // be taken again by a later tick.
        const Passo passo = passos.takeFirst();
        QTimer::singleShot(0, this, passo.agir);
    }

    QList<Passo> passos;
    QTimer relogio;
    QElapsedTimer tempo;
};

// A snapshot of the session and the three status panels. It is taken inside a step while the
// program runs, because cleanup expects the main window to be gone once runProgram returns.
struct Estado {
    QString idCidade, cep, idRestaurante, painel0, painel1, painel2;
    bool restrito = false;
};

Estado estado()
{
    Estado e;
    e.idCidade = mivo::session().cityId();
    e.cep = mivo::session().cep();
    e.idRestaurante = mivo::session().restaurantId();
    e.restrito = mivo::session().restricted();
    e.painel0 = frmPrincipal->textoPainel(0);
    e.painel1 = frmPrincipal->textoPainel(1);
    e.painel2 = frmPrincipal->textoPainel(2);
    return e;
}

// Types through key events, so the dialog's upper-casing and length limit apply as they do for the
// operator.
void digitar(TfrmSenha *dlg, const QString &usuario, const QString &senha)
{
    auto *edit1 = dlg->findChild<QLineEdit *>(QStringLiteral("Edit1"));
    auto *edit2 = dlg->findChild<QLineEdit *>(QStringLiteral("Edit2"));
    QTest::keyClicks(edit1, usuario);
    QTest::keyClicks(edit2, senha);
}

// Clicks the confirm button directly, because Enter in the fields only moves the focus on.
void identificar(TfrmSenha *dlg)
{
    dlg->findChild<QPushButton *>(QStringLiteral("BitBtn2"))->click();
}

} // namespace

class TstLogin final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void dialogLook();
    void masterChoosesCityThenWorks();
    void masterInAnyCase_data();
    void masterInAnyCase();
    void masterCancelsCityEndsWithCode0();
    void partner_data();
    void partner();
    void partnerWhoseCityDoesNotExist();
    void failingFetchKeepsTheDialog();
    void loginExitsEndWithCode0_data();
    void loginExitsEndWithCode0();
    void missingSettingsEndWithCode1();
    void toolsPassword_data();
    void toolsPassword();
    void toolsMenuAsksMasked();

private:
    int rodar(QList<Roteiro::Passo> passos, const QStringList &extras = {});
    void apagarLinhas();

    // The exit hook that was in force before init; cleanup puts it back.
    mivo::ExitHook anterior = nullptr;
    QTemporaryDir m_configHome; // the remembered layout of these runs, not the user's
};

// Deletes the test's rows by their fixed ids, so a run starts clean even after an earlier run left
// rows behind. cleanupTestCase uses it too.
void TstLogin::apagarLinhas()
{
    bool ok = false;
    adminSql(QStringLiteral("delete from partners where id in ('%1', '%2', '%3');"
                            "delete from restaurant where id in ('%4', '%5');"
                            "delete from cities where id in ('%6', '%7');")
                 .arg(parceiroIds[0], parceiroIds[1], parceiroIds[2], restauranteA, restauranteB,
                     cidadeA, cidadeB),
        &ok);
    QVERIFY(ok);
}

void TstLogin::initTestCase()
{
    // The suite needs the test stack's settings file, named by MIVO_CONFIG.
    QVERIFY2(!qEnvironmentVariableIsEmpty("MIVO_CONFIG"), "needs the test stack");
    // sodium_init must succeed before crypto_pwhash_str is used in masterInAnyCase.
    QVERIFY(sodium_init() >= 0);
    QVERIFY(m_configHome.isValid());
    // Points the per-user config folder at a temporary one, so the layout the program remembers
    // during these runs goes there.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_configHome.path()));
    QString erro;
    QVERIFY2(mivo::settings().load(qEnvironmentVariable("MIVO_CONFIG"), &erro), qPrintable(erro));

    // Rows from an interrupted earlier run are removed first, so the inserts below cannot collide
    // on the ids.
    apagarLinhas();
    bool ok = false;
    // Two cities, with both restaurants in city B, so the restaurant lookup lists two rows only
    // after switching to B. There are three partners: one with senha-certa in city A, one with the
    // long password, and one whose city id matches no city row.
    adminSql(QStringLiteral("insert into cities (id, name, cep) values ('%1', '%2', 89000001), "
                            "('%3', '%4', 89000002);")
                 .arg(cidadeA, nomeCidadeA, cidadeB, nomeCidadeB)
            + QStringLiteral(
                "insert into restaurant (id, name, city_id) values ('%1', 'Restaurante "
                "Teste A', '%3'), ('%2', 'Restaurante Teste B', '%3');")
                  .arg(restauranteA, restauranteB, cidadeB)
            + QStringLiteral("insert into partners (id, name, password, city_id) values "
                             "('%1', 'TESTE LOGIN', '%2', '%3'), "
                             "('%4', 'TESTE LONGA', '%5', '%3'), "
                             "('%6', 'TESTE SEM CIDADE', '%2', 'CIDADE-QUE-NAO-EXISTE');")
                  .arg(parceiroIds[0], partnerDigest(QStringLiteral("senha-certa")), cidadeA,
                      parceiroIds[1], partnerDigest(senhaLonga), parceiroIds[2]),
        &ok);
    QVERIFY(ok);
}

void TstLogin::cleanupTestCase()
{
    apagarLinhas();
}

void TstLogin::init()
{
    // Each test starts with no recorded exits and with observarSaida as the hook, so
    // codigosDeSaida holds only this test's exits.
    codigosDeSaida.clear();
    anterior = mivo::replaceExit(observarSaida);
}

void TstLogin::cleanup()
{
    mivo::replaceExit(anterior);
    // The run must leave frmPrincipal, frmSenha, frmAguarde and mivo::DM all unset, so the next
    // runProgram starts from nothing.
    QVERIFY(!frmPrincipal && !frmSenha && !frmAguarde && !mivo::DM);
}

int TstLogin::rodar(QList<Roteiro::Passo> passos, const QStringList &extras)
{
    // Made before runProgram so that its timer is already running when the program starts its
    // first event loop.
    Roteiro roteiro(std::move(passos));
    // extras go after the program name as command-line arguments, such as --config with a file
    // path.
    const int codigo = mivo::runProgram(QStringList { QStringLiteral("mivo-desktop") } + extras);
    // A timed-out script still returns its exit code, 99. The warning adds how many steps never
    // ran.
    if (roteiro.esgotado)
        qWarning("script timed out with %d step(s) left", roteiro.restantes());
    return codigo;
}

void TstLogin::dialogLook()
{
    // The dialog is shown on its own, without the program, so only its look, limits and focus
    // behaviour are checked.
    TfrmSenha dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    auto *edit1 = dlg.findChild<QLineEdit *>(QStringLiteral("Edit1"));
    auto *edit2 = dlg.findChild<QLineEdit *>(QStringLiteral("Edit2"));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Mivo - Login"));
    QCOMPARE(dlg.findChild<QLabel *>(QStringLiteral("Panel1"))->text(),
        QStringLiteral("Identifique-se, por favor"));
    QCOMPARE(dlg.findChild<QLabel *>(QStringLiteral("StatusBar1"))->text(),
        QStringLiteral("Digite usuário e senha"));
    QCOMPARE(dlg.findChild<QPushButton *>(QStringLiteral("BitBtn2"))->text(),
        QStringLiteral("&Identificar-se"));
    QCOMPARE(dlg.findChild<QPushButton *>(QStringLiteral("BitBtn1"))->text(),
        QStringLiteral("&Desistir"));
    QCOMPARE(edit1->maxLength(), 20);
    QCOMPARE(edit2->echoMode(), QLineEdit::Password);
    QCOMPARE(
        edit2->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, edit2), int('#'));
    QVERIFY(!dlg.LogadoOk);

    // Typed letters turn upper case; the field takes 20 characters.
    QTest::keyClicks(edit1, QStringLiteral("joao da silva e souza santos"));
    QCOMPARE(edit1->text(), QStringLiteral("JOAO DA SILVA E SOUZ"));

    // The focused field is light green, the other one the tooltip colour.
    const QColor verde(193, 231, 191);
    // The resting colour is read from the application palette rather than fixed, so the comparison
    // holds under any style.
    const QColor repouso = QApplication::palette().color(QPalette::ToolTipBase);
    QCOMPARE(edit1->palette().color(QPalette::Base), verde);
    QCOMPARE(edit2->palette().color(QPalette::Base), repouso);
    // Enter moves on as Tab does and goes no further (the dialog stays open).
    QTest::keyClick(edit1, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), edit2);
    QCOMPARE(edit1->palette().color(QPalette::Base), repouso);
    QCOMPARE(edit2->palette().color(QPalette::Base), verde);
    QTest::keyClicks(edit2, senhaLonga); // longer than 10: every partner password fits
    QCOMPARE(edit2->text(), senhaLonga);
    // Key_Enter behaves like Key_Return: the focus moves to the confirm button, which is not
    // pressed.
    QTest::keyClick(edit2, Qt::Key_Enter);
    QCOMPARE(QApplication::focusWidget(), dlg.findChild<QPushButton *>(QStringLiteral("BitBtn2")));
    // Moving the focus with Enter neither closes the dialog nor asks for an exit.
    QVERIFY(dlg.isVisible());
    QVERIFY(codigosDeSaida.isEmpty());

    // What the operator sees: the green field really is painted green.
    edit2->clear();
    // With the text cleared, nothing covers the sampled pixel. QTRY waits until the focus repaint
    // has happened.
    edit2->setFocus();
    QTRY_COMPARE(
        edit2->grab().toImage().pixelColor(edit2->width() - 6, edit2->height() / 2), verde);
}

void TstLogin::masterChoosesCityThenWorks()
{
    ScriptedPrompts prompts;
    Estado depoisDoLogin, depoisDaTroca, depoisDoCancelamento, depoisDoRestaurante,
        depoisDoCancelRest;
    QString rotuloCidade, sqlCidade, rotuloRestaurante, sqlRestaurante, ordemCidades;
    bool focoEmEdit2 = false;
    QMap<QString, bool> visivel;

    // In order, the steps log in as master by keyboard and pick city A. They switch to B through
    // Ambiente1, then open the switch again and cancel it. They pick restaurant B through a menu
    // that needs a restaurant, reopen the restaurant choice from ToolButton3 and cancel it, and
    // finally leave with sair2.
    const QList<Roteiro::Passo> passos = {
        { [] { return modalDialog<TfrmSenha>() != nullptr; },
            [&] {
                TfrmSenha *dlg = modalDialog<TfrmSenha>();
                auto *edit1 = dlg->findChild<QLineEdit *>(QStringLiteral("Edit1"));
                QTest::keyClicks(edit1, QStringLiteral("mivo"));
                // Return in the name field moves the focus. focoEmEdit2 records that it landed on
                // the password field.
                QTest::keyClick(edit1, Qt::Key_Return);
                auto *edit2 = dlg->findChild<QLineEdit *>(QStringLiteral("Edit2"));
                focoEmEdit2 = QApplication::focusWidget() == edit2;
                QTest::keyClicks(edit2, QStringLiteral("12345678"));
                QTest::keyClick(edit2, Qt::Key_Return);
                // Focus is on "&Identificar-se" now: Enter presses it.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            } },
        { [] { return lookupReady() != nullptr; },
            [&] {
                TfrmPesquisa *dlg = lookupReady();
                rotuloCidade = dlg->Rotulo;
                sqlCidade = dlg->TextoSQL;
                // indexFieldNames reports the list's sort order, which is checked to be name
                // below.
                ordemCidades = dlg->Destino->indexFieldNames();
                QCOMPARE(dlg->Destino->objectName(), QStringLiteral("qrCities"));
                // locate makes city A the current row, and Return in the lookup takes the current
                // row.
                QVERIFY(dlg->Destino->locate(QStringLiteral("id"), cidadeA));
                QTest::keyClick(dlg, Qt::Key_Return);
            } },
        { semModal,
            [&] {
                depoisDoLogin = estado();
                // Only named actions are recorded. Every one of them must be visible and enabled
                // for the master account.
                for (QAction *a : frmPrincipal->findChildren<QAction *>())
                    if (!a->objectName().isEmpty())
                        visivel[a->objectName()] = a->isVisible() && a->isEnabled();
                action("Ambiente1")->trigger();
            } },
        { [] { return lookupReady() != nullptr; },
            [&] {
                TfrmPesquisa *dlg = lookupReady();
                QVERIFY(dlg->Destino->locate(QStringLiteral("id"), cidadeB));
                QTest::keyClick(dlg, Qt::Key_Return);
            } },
        { [] { return semModal() && mivo::session().cityId() == cidadeB; },
            [&] {
                depoisDaTroca = estado();
                action("Ambiente1")->trigger();
            } },
        { [] { return lookupReady() != nullptr; },
            [&] { QTest::keyClick(lookupReady(), Qt::Key_Escape); } },
        { semModal,
            [&] {
                // Taken after an Escape in the city lookup, so the city must still be B.
                depoisDoCancelamento = estado();
                // With no restaurant chosen yet, this entry opens the restaurant lookup, as the
                // next step expects.
                action("Categoriasdeprodutos1")->trigger();
            } },
        { [] { return lookupReady() != nullptr; },
            [&] {
                TfrmPesquisa *dlg = lookupReady();
                rotuloRestaurante = dlg->Rotulo;
                sqlRestaurante = dlg->TextoSQL;
                QCOMPARE(dlg->Destino->objectName(), QStringLiteral("qrPesRestaurante"));
                // Only the two restaurants of city B are listed, because the query is bound to the
                // current city, as checked further down.
                QCOMPARE(dlg->Destino->recordCount(), 2);
                QVERIFY(dlg->Destino->locate(
                    QStringLiteral("name"), QStringLiteral("Restaurante Teste B")));
                QTest::keyClick(dlg, Qt::Key_Return);
            } },
        { [] { return semModal() && !mivo::session().restaurantId().isEmpty(); },
            [&] {
                depoisDoRestaurante = estado();
                // ToolButton3 reopens the restaurant lookup. Cancelling it must keep restaurant B.
                frmPrincipal->findChild<QToolButton *>(QStringLiteral("ToolButton3"))->click();
            } },
        { [] { return lookupReady() != nullptr; },
            [&] { QTest::keyClick(lookupReady(), Qt::Key_Escape); } },
        { semModal,
            [&] {
                depoisDoCancelRest = estado();
                action("sair2")->trigger();
            } },
    };
    // The run must end through sair2 with code 0, and no other exit may have been asked for on the
    // way.
    QCOMPARE(rodar(passos), 0);
    QCOMPARE(codigosDeSaida, QList<int> { 0 });
    QVERIFY(focoEmEdit2);
    QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.messages.join('\n')));

    QCOMPARE(rotuloCidade, QStringLiteral(" Restaurante"));
    QCOMPARE(sqlCidade, QStringLiteral("select * from cities order by name"));
    QCOMPARE(ordemCidades, QStringLiteral("name"));
    QCOMPARE(depoisDoLogin.idCidade, cidadeA);
    QCOMPARE(depoisDoLogin.cep, QStringLiteral("89000001"));
    QCOMPARE(depoisDoLogin.painel1, nomeCidadeA);
    QCOMPARE(depoisDoLogin.painel2, QStringLiteral("Versão: 1.0.1.34"));
    QVERIFY(!depoisDoLogin.restrito);
    // Every named action recorded after the login must have been visible and enabled.
    for (auto it = visivel.cbegin(); it != visivel.cend(); ++it)
        QVERIFY2(it.value(), qPrintable(it.key()));

    QCOMPARE(depoisDaTroca.idCidade, cidadeB);
    QCOMPARE(depoisDaTroca.cep, QStringLiteral("89000002"));
    QCOMPARE(depoisDaTroca.painel1, nomeCidadeB);
    QCOMPARE(depoisDoCancelamento.idCidade, cidadeB);
    QCOMPARE(depoisDoCancelamento.painel1, nomeCidadeB);

    QCOMPARE(rotuloRestaurante, QStringLiteral(" Restaurante"));
    QCOMPARE(sqlRestaurante,
        QStringLiteral("select * from restaurant where city_id = '%1'").arg(cidadeB));
    QCOMPARE(depoisDoRestaurante.painel0, QStringLiteral("Restaurante Teste B"));
    QCOMPARE(depoisDoRestaurante.idRestaurante, restauranteB);
    QCOMPARE(depoisDoCancelRest.painel0, QStringLiteral("Restaurante Teste B"));
    QCOMPARE(depoisDoCancelRest.idRestaurante, restauranteB);
}

void TstLogin::masterInAnyCase_data()
{
    QTest::addColumn<QString>("usuario");
    QTest::addColumn<QString>("senha");
    QTest::addColumn<QString>("senhaConfigurada"); // empty: the stack's own master password
    QTest::newRow("lower case") << "mivo"
                                << "12345678" << QString();
    QTest::newRow("mixed case") << "MiVo"
                                << "12345678" << QString();
    // The password is compared in upper case too (its hash is made of the upper-case text).
    QTest::newRow("password typed in lower case") << "MIVO"
                                                  << "abcd1234"
                                                  << "ABCD1234";
    QTest::newRow("password typed in mixed case") << "mivo"
                                                  << "AbCd1234"
                                                  << "ABCD1234";
}

void TstLogin::masterInAnyCase()
{
    QFETCH(QString, usuario);
    QFETCH(QString, senha);
    QFETCH(QString, senhaConfigurada);

    QStringList extras;
    QTemporaryDir pasta;
    // Rows that set a password need their own settings file. It is a copy of the stack's file with
    // master_password_hash replaced by a fresh hash of the upper-case text.
    if (!senhaConfigurada.isEmpty()) {
        // crypto_pwhash_STRBYTES is the size the hash string needs, including its terminating
        // zero.
        char hash[crypto_pwhash_STRBYTES];
        const QByteArray bytes = senhaConfigurada.toUtf8();
        QCOMPARE(crypto_pwhash_str(hash, bytes.constData(), bytes.size(),
                     crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE),
            0);
        QFile original(qEnvironmentVariable("MIVO_CONFIG"));
        QVERIFY(original.open(QIODevice::ReadOnly));
        // Only lines starting with master_password_hash= are rewritten. Every other line keeps its
        // text, so the copy differs from the stack's file only in the hash.
        QStringList linhas = QString::fromUtf8(original.readAll()).split('\n');
        for (QString &linha : linhas)
            if (linha.startsWith(QLatin1String("master_password_hash=")))
                linha
                    = QStringLiteral("master_password_hash=\"%1\"").arg(QString::fromLatin1(hash));
        QFile copia(pasta.filePath(QStringLiteral("client.ini")));
        QVERIFY(copia.open(QIODevice::WriteOnly));
        copia.write(linhas.join('\n').toUtf8());
        copia.close();
        copia.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        // Without a password column the extras stay empty and the program reads the stack's own
        // settings file.
        extras << QStringLiteral("--config") << copia.fileName();
    }

    ScriptedPrompts prompts;
    bool cidadePedida = false;
    const QList<Roteiro::Passo> passos = {
        { [] { return modalDialog<TfrmSenha>() != nullptr; },
            [&] {
                digitar(modalDialog<TfrmSenha>(), usuario, senha);
                identificar(modalDialog<TfrmSenha>());
            } },
        { [] { return lookupReady() != nullptr; },
            [&] {
                // Reaching the city lookup proves the login was accepted. Escape then ends the
                // run.
                cidadePedida = true;
                QTest::keyClick(lookupReady(), Qt::Key_Escape);
            } },
    };
    QCOMPARE(rodar(passos, extras), 0);
    QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.messages.join('\n')));
    QVERIFY(cidadePedida); // the master account goes on to the city choice
}

void TstLogin::masterCancelsCityEndsWithCode0()
{
    ScriptedPrompts prompts;
    const QList<Roteiro::Passo> passos = {
        { [] { return modalDialog<TfrmSenha>() != nullptr; },
            [&] {
                digitar(
                    modalDialog<TfrmSenha>(), QStringLiteral("MIVO"), QStringLiteral("12345678"));
                identificar(modalDialog<TfrmSenha>());
            } },
        { [] { return lookupReady() != nullptr; },
            [&] { QTest::keyClick(lookupReady(), Qt::Key_Escape); } },
    };
    // Cancelling the first city choice ends the program with code 0 and shows no message.
    QCOMPARE(rodar(passos), 0);
    QCOMPARE(codigosDeSaida, QList<int> { 0 });
    QVERIFY(prompts.messages.isEmpty());
}

void TstLogin::partner_data()
{
    QTest::addColumn<QString>("usuario");
    QTest::addColumn<QString>("senha");
    QTest::addColumn<bool>("entra");
    QTest::newRow("right password") << "TESTE LOGIN"
                                    << "senha-certa" << true;
    QTest::newRow("name typed in lower case") << "teste login"
                                              << "senha-certa" << true;
    QTest::newRow("password over 10 characters") << "TESTE LONGA" << senhaLonga << true;
    QTest::newRow("wrong password") << "TESTE LOGIN"
                                    << "senha-errada" << false;
    QTest::newRow("password in other case") << "TESTE LOGIN"
                                            << "SENHA-CERTA" << false;
    QTest::newRow("unknown partner") << "NINGUEM COM ESSE NOME"
                                     << "senha-certa" << false;
    // The quotes must reach the query as plain data: this name matches no partner, so no one is
    // logged in.
    QTest::newRow("apostrophe in the name") << "D'AVILA' OR '1'='1"
                                            << "x" << false;
}

void TstLogin::partner()
{
    QFETCH(QString, usuario);
    QFETCH(QString, senha);
    QFETCH(bool, entra);

    ScriptedPrompts prompts;
    Estado depois;
    QMap<QString, bool> visivel, habilitado;
    bool continuaNoDialogo = false, focoNoUsuario = false;
    QString senhaDigitada;

    QList<Roteiro::Passo> passos = {
        { [] { return modalDialog<TfrmSenha>() != nullptr; },
            [&] {
                digitar(modalDialog<TfrmSenha>(), usuario, senha);
                identificar(modalDialog<TfrmSenha>());
            } },
    };
    // An accepted partner goes straight to the main window, with no city lookup. A refused one
    // must see a message and is checked in the dialog.
    if (entra) {
        passos << Roteiro::Passo { semModal, [&] {
                                      depois = estado();
                                      for (QAction *a : frmPrincipal->findChildren<QAction *>()) {
                                          visivel[a->objectName()] = a->isVisible();
                                          habilitado[a->objectName()] = a->isEnabled();
                                      }
                                      action("sair2")->trigger();
                                  } };
    } else {
        // This step waits for the refusal message. At that point the dialog is either still modal
        // or gone, and continuaNoDialogo records which.
        passos << Roteiro::Passo { [&] { return !prompts.messages.isEmpty(); },
            [&] {
                TfrmSenha *dlg = modalDialog<TfrmSenha>();
                continuaNoDialogo = dlg != nullptr;
                if (!dlg)
                    return;
                // After a refusal the focus must be back on the name field, and the typed password
                // must still be there.
                focoNoUsuario = QApplication::focusWidget()
                    == dlg->findChild<QLineEdit *>(QStringLiteral("Edit1"));
                senhaDigitada = dlg->findChild<QLineEdit *>(QStringLiteral("Edit2"))->text();
                QTest::keyClick(dlg, Qt::Key_Escape);
            } };
    }
    QCOMPARE(rodar(passos), 0);
    // value(0, -1) gives -1 when no exit was recorded, so a missing exit fails here as well.
    QCOMPARE(codigosDeSaida.value(0, -1), 0);

    if (!entra) {
        // A refusal shows exactly this one message, whether the password was wrong, in another
        // case, or the name unknown.
        QCOMPARE(prompts.messages, QStringList { QStringLiteral("Usuário ou senha incorretos") });
        QVERIFY(continuaNoDialogo);
        QVERIFY(focoNoUsuario);
        QCOMPARE(senhaDigitada, senha);
        return;
    }
    QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.messages.join('\n')));
    QVERIFY(depois.restrito);
    // The partner's own city, A, is taken without asking.
    QCOMPARE(depois.idCidade, cidadeA);
    QCOMPARE(depois.cep, QStringLiteral("89000001"));
    QCOMPARE(depois.painel1, nomeCidadeA);
    QCOMPARE(depois.painel2, QStringLiteral("Versão: 1.0.1.34"));

    // The restricted program: exactly these entries are hidden or disabled.
    const QStringList ocultas
        = { "Cidadesatendidas1", "N7", "Parceiros1", "N6", "Restaurantes2", "N10" };
    const QStringList desabilitadas = { "ToolButton1", "Ambiente1" };
    for (auto it = visivel.cbegin(); it != visivel.cend(); ++it) {
        // Unnamed actions all share the empty key in the maps, so they are skipped.
        if (it.key().isEmpty())
            continue;
        QVERIFY2(it.value() == !ocultas.contains(it.key()), qPrintable(it.key()));
        if (it.value()) // a hidden action counts as disabled too
            QVERIFY2(
                habilitado[it.key()] == !desabilitadas.contains(it.key()), qPrintable(it.key()));
    }
    // ToolButton6 must exist and stay usable in the restricted program.
    QVERIFY(visivel.contains(QStringLiteral("ToolButton6"))
        && habilitado[QStringLiteral("ToolButton6")]);
}

void TstLogin::partnerWhoseCityDoesNotExist()
{
    ScriptedPrompts prompts;
    Estado depois;
    const QList<Roteiro::Passo> passos = {
        { [] { return modalDialog<TfrmSenha>() != nullptr; },
            [&] {
                digitar(modalDialog<TfrmSenha>(), QStringLiteral("TESTE SEM CIDADE"),
                    QStringLiteral("senha-certa"));
                identificar(modalDialog<TfrmSenha>());
            } },
        { semModal,
            [&] {
                depois = estado();
                action("sair2")->trigger();
            } },
    };
    QCOMPARE(rodar(passos), 0);
    QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.messages.join('\n')));
    QVERIFY(depois.restrito);
    // A city id matching no row leaves the city, the CEP and the city panel empty, and no message
    // is shown.
    QCOMPARE(depois.idCidade, QString());
    QCOMPARE(depois.cep, QString());
    QCOMPARE(depois.painel1, QString());
    QCOMPARE(depois.painel2, QStringLiteral("Versão: 1.0.1.34"));
}

void TstLogin::failingFetchKeepsTheDialog()
{
    // The connector is stopped for this test only. The guard starts it again on every way out of
    // the function, including a failed check.
    QVERIFY(stackCommand(QStringLiteral("stop-connector")));
    const auto religar
        = qScopeGuard([] { QVERIFY(stackCommand(QStringLiteral("start-connector"))); });

    ScriptedPrompts prompts;
    bool continuaNoDialogo = false;
    QString usuarioVisto, senhaVista;
    const QList<Roteiro::Passo> passos = {
        { [] { return modalDialog<TfrmSenha>() != nullptr; },
            [&] {
                digitar(modalDialog<TfrmSenha>(), QStringLiteral("TESTE LOGIN"),
                    QStringLiteral("senha-certa"));
                identificar(modalDialog<TfrmSenha>());
            } },
        { [&] { return !prompts.messages.isEmpty(); },
            [&] {
                TfrmSenha *dlg = modalDialog<TfrmSenha>();
                continuaNoDialogo = dlg != nullptr;
                if (!dlg)
                    return;
                usuarioVisto = dlg->findChild<QLineEdit *>(QStringLiteral("Edit1"))->text();
                senhaVista = dlg->findChild<QLineEdit *>(QStringLiteral("Edit2"))->text();
                QTest::keyClick(dlg, Qt::Key_Escape);
            } },
    };
    QCOMPARE(rodar(passos), 0);
    QVERIFY(continuaNoDialogo);
    // Name and password stay as typed, so the operator can retry once the service can be reached
    // again.
    QCOMPARE(usuarioVisto, QStringLiteral("TESTE LOGIN"));
    QCOMPARE(senhaVista, QStringLiteral("senha-certa"));
    // The fetch told why (the service could not be reached), not "wrong password".
    QCOMPARE(prompts.messages.size(), 1);
    QVERIFY(prompts.messages.first() != QStringLiteral("Usuário ou senha incorretos"));
}

void TstLogin::loginExitsEndWithCode0_data()
{
    QTest::addColumn<QString>("saida");
    QTest::newRow("Esc") << "esc";
    QTest::newRow("Desistir") << "desistir";
    QTest::newRow("close box") << "fechar";
}

void TstLogin::loginExitsEndWithCode0()
{
    QFETCH(QString, saida);
    ScriptedPrompts prompts;
    const QList<Roteiro::Passo> passos = {
        { [] { return modalDialog<TfrmSenha>() != nullptr; },
            [&] {
                TfrmSenha *dlg = modalDialog<TfrmSenha>();
                // Typed but never confirmed: leaving still ends the program.
                digitar(dlg, QStringLiteral("MIVO"), QStringLiteral("12345678"));
                // Three ways out of the dialog: Escape in the password field, the Desistir button,
                // or closing the window.
                if (saida == QLatin1String("esc"))
                    QTest::keyClick(
                        dlg->findChild<QLineEdit *>(QStringLiteral("Edit2")), Qt::Key_Escape);
                else if (saida == QLatin1String("desistir"))
                    dlg->findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();
                else
                    dlg->close();
            } },
        // Never reached: the program has ended.
        { [] { return modalDialog<TfrmPesquisa>() != nullptr; },
            [] { QCoreApplication::exit(42); } },
    };
    // The program must end with code 0 even though the typed credentials were valid but never
    // confirmed.
    QCOMPARE(rodar(passos), 0);
    QCOMPARE(codigosDeSaida.value(0, -1), 0);
    QVERIFY(prompts.messages.isEmpty());
}

void TstLogin::missingSettingsEndWithCode1()
{
    ScriptedPrompts prompts;
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath(QStringLiteral("nao-existe.ini"));
    // runProgram is called directly. With no settings file the program stops before any window is
    // made, returning 1 and showing one message that names the missing path.
    QCOMPARE(
        mivo::runProgram({ QStringLiteral("mivo-desktop"), QStringLiteral("--config"), caminho }),
        1);
    QCOMPARE(prompts.messages.size(), 1);
    QVERIFY2(prompts.messages.first().contains(caminho), qPrintable(prompts.messages.first()));
    QVERIFY(!frmPrincipal);
}

void TstLogin::toolsPassword_data()
{
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<bool>("cancelado");
    QTest::addColumn<bool>("abre");
    QTest::newRow("right") << "1234" << false << true;
    QTest::newRow("wrong") << "4321" << false << false;
    QTest::newRow("trailing blank") << "1234 " << false << false;
    QTest::newRow("empty") << QString() << false << false;
    QTest::newRow("cancelled after typing the right one") << "1234" << true << false;
}

void TstLogin::toolsPassword()
{
    QFETCH(QString, digitado);
    QFETCH(bool, cancelado);
    QFETCH(bool, abre);
    QString erro;
    // The settings are loaded by hand here, because this test builds the main window without
    // runProgram.
    QVERIFY(mivo::settings().load(qEnvironmentVariable("MIVO_CONFIG"), &erro));
    TfrmPrincipal principal;
    ScriptedPrompts prompts;
    // nullopt scripts a cancelled prompt. Otherwise the prompt answers with the typed text,
    // including an empty or blank-padded one.
    prompts.nextInputs.enqueue(cancelado ? std::nullopt : std::optional<QString>(digitado));
    QCOMPARE(mivo::askToolsPassword(), abre);
    // The check is exact: only 1234 passes, so a trailing blank or an empty text is refused.
    QCOMPARE(mivo::isToolsPassword(digitado), digitado == QLatin1String("1234"));
    // The password is asked once, with a masked prompt.
    QCOMPARE(prompts.inputs, QStringList { QStringLiteral("Informe sua senha:") });
    QCOMPARE(prompts.inputMasked, QList<bool> { true });
    QVERIFY(prompts.messages.isEmpty()); // a mismatch says nothing
}

void TstLogin::toolsMenuAsksMasked()
{
    QString erro;
    QVERIFY(mivo::settings().load(qEnvironmentVariable("MIVO_CONFIG"), &erro));
    TfrmPrincipal principal;
    ScriptedPrompts prompts;
    // Both entries ask for the tools password first. With a wrong one, each asks once and opens no
    // window.
    for (const char *nome : { "ControlarCupons1", "Alterarnomedousurio1" }) {
        prompts.nextInputs.enqueue(QStringLiteral("4321"));
        principal.findChild<QAction *>(QString::fromLatin1(nome))->trigger();
    }
    QCOMPARE(prompts.inputs.size(), 2);
    QCOMPARE(prompts.inputMasked, QList<bool>({ true, true }));
    QVERIFY(prompts.messages.isEmpty());
    QVERIFY(principal.mdiArea()->subWindowList().isEmpty());
}

QTEST_MAIN(TstLogin)
#include "tst_login.moc"
