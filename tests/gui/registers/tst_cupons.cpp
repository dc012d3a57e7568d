// The coupons register driven as an operator does, against the test stack: the last valid
// day as Unix seconds, amounts with a decimal comma, the refusals, the flags, the
// restaurant choice, the keys and the status line.

#include "datagrid.h"
#include "numberedit.h"
#include "operador.h"
#include "programhost.h"
#include "scriptedprompts.h"
#include "session.h"
#include "untAguarde.h"
#include "untControlarCupons.h"
#include "untPesquisa.h"
#include "untPrincipal.h"

#include "untDM.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStatusBar>
#include <QToolButton>
#include <QtTest>

using namespace mivo::test;
using namespace operador;

namespace
{

// The restaurant's city_id "nenhuma" matches no seeded city.
const QString restaurante = QStringLiteral("5E5E0005-D000-4000-8000-0000000000A1");
// Reseeded by init before every test with enabled 2, once 0, limit 5 and price 1.00.
const QString cupomVelho = QStringLiteral("5E5E0005-D000-4000-8000-0000000000C1");
// 31/12/2019 23:59:59 at UTC-3: 1 January 2020, 02:59:59 UTC.
const QString fimDe2019 = QStringLiteral("1577847599");

// Removes rows by this test's id prefix, and coupons made by the form whose description starts
// with "CADTESTE ".
const QString apagar = QStringLiteral(
    "delete from promocode where id like '5E5E0005-D000-%' or description like 'CADTESTE %';"
    "delete from restaurant where id like '5E5E0005-D000-%';");

} // namespace

class TstCupons final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // init reseeds the old coupon and opens the window for every test except
    // opensOnlyWithToolsPassword, which opens it itself.
    void init();
    void cleanup();

    void opensOnlyWithToolsPassword();
    void insertThenShownAgain();
    void refusals_data();
    void refusals();
    void updateKeepsUnclickedFlags();
    void restaurantByF3InEditMode();
    void statusLineAndEnter();

private:
    // Finds a control of the open window by objectName; the typed helpers below build on it.
    template <class T> T *campo(const char *nome) const
    {
        return janela->findChild<T *>(QString::fromLatin1(nome));
    }
    QLineEdit *edit(const char *nome) const { return campo<QLineEdit>(nome); }
    NumberEdit *numero(const char *nome) const { return campo<NumberEdit>(nome); }
    QToolButton *botao(const char *nome) const { return campo<QToolButton>(nome); }
    QCheckBox *caixa(const char *nome) const { return campo<QCheckBox>(nome); }
    // Keys go to the focused control, or to the window when nothing inside it is focused.
    void tecla(Qt::Key k)
    {
        QTest::keyClick(janela->focusWidget() ? janela->focusWidget() : janela.data(), k);
    }
    // Clicks 8 pixels in from the left edge, halfway down the box.
    void clicar(QCheckBox *c)
    {
        QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(8, c->height() / 2));
    }
    void buscar(const QString &id);
    void abrir();
    // Fills a new coupon; empty texts are left untyped.
    void preencher(const QString &descricao, const QString &codigo, const QString &validade,
        const QString &valor, const QString &quantidade);
    // Returns the coupon's fields joined by tabs in the order description, code, limit, price,
    // expiration, once, restaurant_id, enabled (0 to 7 for section()), or "(nenhuma linha)" when
    // no row exists.
    QString linha(const QString &id) const
    {
        const QStringList r
            = adminSql(QStringLiteral("select description, code, `limit`, price, expiration, once, "
                                      "restaurant_id, enabled from promocode where id = '%1'")
                           .arg(id));
        return r.isEmpty() ? QStringLiteral("(nenhuma linha)") : r.first();
    }

    std::unique_ptr<ProgramHost> programa;
    QPointer<TfrmControlarCupons> janela;
};

// Refuses to run without MIVO_TEST_STACK, seeds the restaurant, then starts the program host.
void TstCupons::initTestCase()
{
    QVERIFY2(!qEnvironmentVariableIsEmpty("MIVO_TEST_STACK"), "needs the test stack");
    bool ok = false;
    adminSql(apagar
            + QStringLiteral("insert into restaurant (id, name, city_id) values ('%1', "
                             "'Restaurante Cadteste Cupom', 'nenhuma');")
                  .arg(restaurante),
        &ok);
    QVERIFY(ok);
    programa = std::make_unique<ProgramHost>();
    QString erro;
    QVERIFY2(programa->start(&erro), qPrintable(erro));
}

void TstCupons::cleanupTestCase()
{
    programa.reset();
    adminSql(apagar);
}

// The tools password "1234" is queued before the action fires; prompts lives only inside this
// function, so the prompt must be answered while the action runs.
void TstCupons::abrir()
{
    ScriptedPrompts prompts;
    prompts.nextInputs.enqueue(QStringLiteral("1234"));
    action("ControlarCupons1")->trigger();
    janela = frmPrincipal->janela<TfrmControlarCupons>();
}

void TstCupons::init()
{
    adminSql(
        QStringLiteral("delete from promocode where id = '%1';"
                       "insert into promocode (id, description, code, `limit`, price, "
                       "expiration, once, restaurant_id, enabled) "
                       "values ('%1', 'CADTESTE Cupom velho', 'VELHO', 5, 1.00, %2, 0, '%3', 2);")
            .arg(cupomVelho, fimDe2019, restaurante));
    // opensOnlyWithToolsPassword is left with no window so that it can check the password prompt
    // itself.
    if (QTest::currentTestFunction() != QByteArrayLiteral("opensOnlyWithToolsPassword")) {
        abrir();
        QVERIFY(janela);
    }
}

void TstCupons::cleanup()
{
    // Nothing to close when no window was opened or it was already closed.
    if (!janela)
        return;
    // A pending insert or change is cancelled before Close.
    if (botao("btCancelar")->isEnabled())
        botao("btCancelar")->click();
    botao("btFechar")->click();
    QTRY_VERIFY(!janela);
}

// Searches with F3 from browse mode; in edit mode F3 is the restaurant lookup instead.
void TstCupons::buscar(const QString &id)
{
    LookupSeen vista;
    answerLookup(pickBy(QStringLiteral("id"), id), &vista);
    tecla(Qt::Key_F3);
    QVERIFY(vista.opened);
}

void TstCupons::preencher(const QString &descricao, const QString &codigo, const QString &validade,
    const QString &valor, const QString &quantidade)
{
    // Every call starts a new coupon; empty arguments are left untyped, which is how the refusal
    // rows leave fields blank.
    tecla(Qt::Key_F2);
    QCOMPARE(janela->ModoEdicao(), TfrmCadastro::EditMode::Insert);
    if (!descricao.isEmpty())
        digitar(edit("edtDescricao"), descricao);
    if (!codigo.isEmpty())
        digitar(edit("edtCupom"), codigo);
    if (!validade.isEmpty())
        digitar(edit("edtValidade"), validade);
    if (!valor.isEmpty())
        digitar(numero("edtPreco"), valor);
    if (!quantidade.isEmpty())
        digitar(numero("edQuant"), quantidade);
}

void TstCupons::opensOnlyWithToolsPassword()
{
    ScriptedPrompts prompts;
    // A wrong password opens no window and shows no message; the prompt is masked.
    prompts.nextInputs.enqueue(QStringLiteral("12345"));
    action("ControlarCupons1")->trigger();
    QVERIFY(!frmPrincipal->janela<TfrmControlarCupons>());
    QCOMPARE(prompts.inputs, QStringList { QStringLiteral("Informe sua senha:") });
    QCOMPARE(prompts.inputMasked, QList<bool> { true });
    QVERIFY(prompts.messages.isEmpty());

    prompts.nextInputs.enqueue(QStringLiteral("1234"));
    action("ControlarCupons1")->trigger();
    janela = frmPrincipal->janela<TfrmControlarCupons>();
    QVERIFY(janela);
    QCOMPARE(janela->windowTitle(), QStringLiteral("Mivo - Controlar cupons"));
    QCOMPARE(campo<QLabel>("pnTitulo")->text(), QStringLiteral("  : :  Controle de Cupons MIVO"));
    QCOMPARE(campo<QLabel>("lbDados")->text(), QStringLiteral("  : : Dados do cupom"));
    QCOMPARE(caixa("cbOnce")->text(), QStringLiteral("Um por usuário"));
    // The quantity starts at "0".
    QCOMPARE(numero("edQuant")->text(), QStringLiteral("0"));
    QVERIFY(!botao("btPesquisaRestaurante")->isEnabled());
    // The day and the price are read-only while browsing.
    QVERIFY(edit("edtValidade")->isReadOnly() && numero("edtPreco")->isReadOnly());
}

void TstCupons::insertThenShownAgain()
{
    ScriptedPrompts prompts;
    // Quotes in the description are stored exactly as typed (checked below); the code is typed in
    // lower case.
    preencher(QStringLiteral("CADTESTE Cupom d'Ouro \"já\""), QStringLiteral("cadtesteouro"),
        QStringLiteral("31122019"), QStringLiteral("12,50"), QStringLiteral("10"));
    const QString id = edit("edtID")->text();
    // The id shown right after F2 is a 36-character UUID.
    QCOMPARE(id.size(), 36);
    QCOMPARE(edit("edtCupom")->text(), QStringLiteral("CADTESTEOURO")); // capitals as typed
    // The eight typed digits 31122019 are shown as 31/12/2019.
    QCOMPARE(edit("edtValidade")->text(), QStringLiteral("31/12/2019"));
    // A new coupon starts active and limited to one per user.
    QVERIFY(caixa("cbAtivo")->isChecked() && caixa("cbOnce")->isChecked());
    QVERIFY(edit("edtRestaurante")->isReadOnly()); // only chosen, never typed
    tecla(Qt::Key_F12);
    QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.messages.join('\n')));
    QCOMPARE(frmAguarde->texto(), QStringLiteral("Novo cupom incluído com sucesso"));
    // Expected fields: limit 10, price 12.50 with a decimal point, expiration 1577847599 (the last
    // second of 31/12/2019 at UTC-3), once 1, no restaurant, enabled 1.
    QCOMPARE(linha(id),
        QStringLiteral("CADTESTE Cupom d'Ouro \"já\"\tCADTESTEOURO\t10\t12.50\t%1\t1\t\t1")
            .arg(fimDe2019));
    QCOMPARE(janela->ModoEdicao(), TfrmCadastro::EditMode::Browse);
    QCOMPARE(janela->focusWidget(), edit("edtDescricao"));

    // Found again, the day and the amounts come back as typed.
    tecla(Qt::Key_F2);
    // Opening and cancelling an insert returns the form to browse mode, where F3 is the search.
    tecla(Qt::Key_Escape);
    LookupSeen vista;
    QStringList titulos;
    const LookupChoice escolher = pickBy(QStringLiteral("id"), id);
    // Reads the grid's column headers in lower case, then picks the row by id with the normal
    // picker.
    answerLookup(
        [&](TfrmPesquisa *dlg) {
            const QAbstractItemModel *m
                = dlg->findChild<DataGrid *>(QStringLiteral("DBGrid1"))->model();
            for (int c = 0; c < m->columnCount(); ++c)
                titulos << m->headerData(c, Qt::Horizontal).toString().toLower();
            return escolher(dlg);
        },
        &vista);
    tecla(Qt::Key_F3);
    // The operator knows a coupon by its code and description; the id comes last.
    QCOMPARE(
        titulos.mid(0, 2), (QStringList { QStringLiteral("code"), QStringLiteral("description") }));
    QCOMPARE(titulos.last(), QStringLiteral("id"));
    QCOMPARE(vista.label, QStringLiteral(" Cupons MIVO"));
    QCOMPARE(vista.sql, QStringLiteral("select *from promocode order by description"));
    // The search writes into the window's own qrPes.
    QVERIFY(vista.target == janela->qrPes());
    // Ordered by description, "CADTESTE Cupom d'Ouro ..." comes before "CADTESTE Cupom velho"
    // because 'd' sorts before 'v'.
    QVERIFY(vista.names.indexOf(QStringLiteral("CADTESTE Cupom d'Ouro \"já\""))
        < vista.names.indexOf(QStringLiteral("CADTESTE Cupom velho")));
    QCOMPARE(edit("edtDescricao")->text(), QStringLiteral("CADTESTE Cupom d'Ouro \"já\""));
    QCOMPARE(edit("edtValidade")->text(), QStringLiteral("31/12/2019"));
    // 12.5 is shown as "R$ 12,50".
    QCOMPARE(numero("edtPreco")->valor(), 12.5);
    QCOMPARE(numero("edtPreco")->text(), QStringLiteral("R$ 12,50"));
    QCOMPARE(numero("edQuant")->valor(), 10.0);
    QVERIFY(edit("edtRestaurante")->text().isEmpty());
    // Both flags read back as 1, as stored.
    QCOMPARE(janela->flagAtivo(), 1);
    QCOMPARE(janela->flagUmPorUsuario(), 1);
    QCOMPARE(janela->focusWidget(), edit("edtDescricao"));
}

void TstCupons::refusals_data()
{
    // mensagem is the only message box expected; foco is the objectName of the control that must
    // hold focus afterwards.
    QTest::addColumn<QString>("descricao");
    QTest::addColumn<QString>("validade");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("quantidade");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<QString>("foco");
    const QString d = QStringLiteral("CADTESTE Recusado");
    // 31/02/2019 does not exist and is refused as a date.
    QTest::newRow("31/02/2019") << d << "31022019"
                                << "5"
                                << "1"
                                << "Não é uma data válida: Validade do cupom"
                                << "edtValidade";
    QTest::newRow("no date") << d << ""
                             << "5"
                             << "1"
                             << "Não é uma data válida: Validade do cupom"
                             << "edtValidade";
    // Six digits, with a two-digit year, are refused like a missing date.
    QTest::newRow("two-digit year") << d << "311219"
                                    << "5"
                                    << "1"
                                    << "Não é uma data válida: Validade do cupom"
                                    << "edtValidade";
    QTest::newRow("zero value") << d << "31122019"
                                << "0"
                                << "1"
                                << "Não pode ser zero: valor do cumpom"
                                << "edtPreco";
    // With both value and quantity zero, the value is reported first.
    QTest::newRow("zero value and quantity: value first") << d << "31122019"
                                                          << "0,00"
                                                          << "0"
                                                          << "Não pode ser zero: valor do cumpom"
                                                          << "edtPreco";
    QTest::newRow("zero quantity only")
        << d << "31122019"
        << "5"
        << "0"
        << "Não pode ser zero: Quantidade de cupons disponibilizados"
        << "edQuant";
    QTest::newRow("no value") << d << "31122019"
                              << ""
                              << "1"
                              << "Campo obtigatório: valor do cumpom"
                              << "edtPreco";
    // A bad date is reported before a missing value.
    QTest::newRow("bad date before no value") << d << "31022019"
                                              << ""
                                              << "1"
                                              << "Não é uma data válida: Validade do cupom"
                                              << "edtValidade";
    // Without a description, the description is reported.
    QTest::newRow("no description") << ""
                                    << "31122019"
                                    << "5"
                                    << "1"
                                    << "Campo obtigatório: Descrição do cupom"
                                    << "edtDescricao";
}

void TstCupons::refusals()
{
    QFETCH(QString, descricao);
    QFETCH(QString, validade);
    QFETCH(QString, valor);
    QFETCH(QString, quantidade);
    QFETCH(QString, mensagem);
    QFETCH(QString, foco);
    ScriptedPrompts prompts;
    // Every row uses the code "NAO", so only the row's own fields differ.
    preencher(descricao, QStringLiteral("NAO"), validade, valor, quantidade);
    const QString id = edit("edtID")->text();
    tecla(Qt::Key_F12);
    QCOMPARE(prompts.messages, QStringList { mensagem });
    QCOMPARE(janela->ModoEdicao(), TfrmCadastro::EditMode::Insert);
    QCOMPARE(janela->focusWidget()->objectName(), foco);
    // After the refusal, no row exists for the id shown and the form stays in insert mode.
    QCOMPARE(linha(id), QStringLiteral("(nenhuma linha)"));
}

void TstCupons::updateKeepsUnclickedFlags()
{
    ScriptedPrompts prompts;
    buscar(cupomVelho);
    QCOMPARE(edit("edtRestaurante")->text(), QStringLiteral("Restaurante Cadteste Cupom"));
    QVERIFY(caixa("cbAtivo")->isChecked());
    QVERIFY(!caixa("cbOnce")->isChecked());
    // The stored 2 shows a checked box, and flagAtivo keeps the 2.
    QCOMPARE(janela->flagAtivo(), 2);

    tecla(Qt::Key_F5);
    QCOMPARE(janela->focusWidget(), edit("edtDescricao"));
    // Only the price is changed; the unclicked flags are saved back as stored, so enabled stays 2.
    digitar(numero("edtPreco"), QStringLiteral("12,50"));
    tecla(Qt::Key_F12);
    QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.messages.join('\n')));
    QCOMPARE(frmAguarde->texto(), QStringLiteral("Alterado com sucesso"));
    QCOMPARE(linha(cupomVelho),
        QStringLiteral("CADTESTE Cupom velho\tVELHO\t5\t12.50\t%1\t0\t%2\t2")
            .arg(fimDe2019, restaurante));

    // Clicked boxes: 2 becomes 0, 0 becomes 1; a second click on Ativo gives 1, not 2.
    tecla(Qt::Key_F5);
    clicar(caixa("cbAtivo"));
    clicar(caixa("cbOnce"));
    QVERIFY(!caixa("cbAtivo")->isChecked() && caixa("cbOnce")->isChecked());
    tecla(Qt::Key_F12);
    // section('\t', 5) takes fields 5 to 7: once becomes 1, the restaurant is kept, enabled
    // becomes 0.
    QCOMPARE(linha(cupomVelho).section('\t', 5), QStringLiteral("1\t%1\t0").arg(restaurante));
    tecla(Qt::Key_F5);
    clicar(caixa("cbAtivo"));
    tecla(Qt::Key_F12);
    // Field 7, enabled, goes from 0 back to 1.
    QCOMPARE(linha(cupomVelho).section('\t', 7), QStringLiteral("1"));
}

void TstCupons::restaurantByF3InEditMode()
{
    ScriptedPrompts prompts;
    // After New the restaurant of the coupon shown before is gone: it stores ''.
    buscar(cupomVelho);
    // The coupon shown by the search had a restaurant; F2 clears it.
    preencher(QStringLiteral("CADTESTE Sem restaurante"), QStringLiteral("TODOS"),
        QStringLiteral("01012030"), QStringLiteral("3"), QStringLiteral("7"));
    QVERIFY(edit("edtRestaurante")->text().isEmpty());
    const QString semRestaurante = edit("edtID")->text();
    tecla(Qt::Key_F12);
    // Field 6, restaurant_id, is stored empty.
    QCOMPARE(linha(semRestaurante).section('\t', 6, 6), QString());

    // F3 in edit mode is the restaurant lookup.
    preencher(QStringLiteral("CADTESTE Com restaurante"), QStringLiteral("UM"),
        QStringLiteral("01012030"), QStringLiteral("3"), QStringLiteral("7"));
    const QString comRestaurante = edit("edtID")->text();
    LookupSeen vista;
    answerLookup(pickBy(QStringLiteral("id"), restaurante), &vista);
    // In insert mode, F3 opens the restaurant lookup rather than the coupon search.
    tecla(Qt::Key_F3);
    QVERIFY(vista.opened);
    QCOMPARE(vista.label, QStringLiteral(" Restaurantes "));
    QCOMPARE(vista.sql, QStringLiteral("select * from restaurant"));
    QVERIFY(vista.target && vista.target->objectName() == QStringLiteral("qrPesOwner"));
    QCOMPARE(vista.order, QStringLiteral("name"));
    QCOMPARE(edit("edtRestaurante")->text(), QStringLiteral("Restaurante Cadteste Cupom"));
    // Choosing a restaurant leaves the form in insert mode.
    QCOMPARE(janela->ModoEdicao(), TfrmCadastro::EditMode::Insert);
    tecla(Qt::Key_F12);
    QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.messages.join('\n')));
    // Field 6 now holds the chosen restaurant's id.
    QCOMPARE(linha(comRestaurante).section('\t', 6, 6), restaurante);
    // The last second of 1/1/2030 at UTC-3.
    QCOMPARE(linha(comRestaurante).section('\t', 4, 4), QStringLiteral("1893553199"));
}

void TstCupons::statusLineAndEnter()
{
    auto *status = campo<QStatusBar>("StatusBar1");
    // F2 first, so the fields can take focus and show their hints.
    tecla(Qt::Key_F2);
    focar(edit("edtCupom"));
    // QTRY waits because the status line changes only after the focus change is processed.
    QTRY_COMPARE(status->currentMessage(), QStringLiteral("Cupom - Código promocional"));
    focar(edit("edtID"));
    // edtID shows no hint, so the status line is empty.
    QTRY_COMPARE(status->currentMessage(), QString());
    // Enter moves on as Tab does.
    focar(edit("edtDescricao"));
    QTRY_COMPARE(status->currentMessage(), QStringLiteral("Descrição do cupom"));
    // Return moves focus to the next field without leaving insert mode.
    QTest::keyClick(edit("edtDescricao"), Qt::Key_Return);
    QCOMPARE(janela->focusWidget(), edit("edtCupom"));
    QCOMPARE(janela->ModoEdicao(), TfrmCadastro::EditMode::Insert);
    // Escape cancels the insert, and focus returns to the description.
    tecla(Qt::Key_Escape);
    QCOMPARE(janela->ModoEdicao(), TfrmCadastro::EditMode::Browse);
    QCOMPARE(janela->focusWidget(), edit("edtDescricao"));
}

QTEST_MAIN(TstCupons)
#include "tst_cupons.moc"
