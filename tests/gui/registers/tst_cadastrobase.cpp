// The maintenance-form base as the search-first registers use it (extended variant): a
// small register made here with one control of each kind, checked for the toggling, the
// clearing, the three-pass required check, masked and numeric edits, Enter as Tab, the
// per-class mode and the search-first flow through the real lookup dialog.

#include "fakeconnector.h"
#include "programhost.h"
#include "scriptedprompts.h"
#include "teststack.h"
#include "untPrincipal.h"

#include "cadastrobase.h"
#include "numberedit.h"

#include "recordset.h"
#include "untDM.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

using mivo::test::answerLookup;
using mivo::test::cancelLookup;
using mivo::test::pickBy;

namespace
{

// Every id the fake answers with, and every id the search SQL matches, starts with this prefix;
// the last twelve digits tell the two rows apart.
const QString prefixo = QStringLiteral("7E57BA5E-0000-4000-8000-");

// Makes a tool button with its object name, caption and starting state; the tests look these
// buttons up by name.
QToolButton *novoBotao(QWidget *pai, const char *nome, const QString &texto, bool habilitado = true)
{
    auto *b = new QToolButton(pai);
    b->setObjectName(QString::fromLatin1(nome));
    b->setText(texto);
    b->setEnabled(habilitado);
    return b;
}

// "tag" and "hint" drive the required check. Tag 1 and tag 2 fields are required and tag 0 is
// skipped. The hint is the name that follows "Campo obtigatório: " in the message. Tag 2 fields
// also stay read-only in edit modes.
QLineEdit *novaLinha(QWidget *pai, const char *nome, int tag, const QString &dica = QString(),
    const QString &mascara = QString())
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->setProperty("tag", tag);
    if (!dica.isEmpty())
        e->setProperty("hint", dica);
    if (!mascara.isEmpty())
        e->setInputMask(mascara);
    return e;
}

// Same properties on a numeric edit. With moeda set it shows money ("R$ 1.234,50", two decimals);
// without it, whole numbers.
NumberEdit *novoNumero(QWidget *pai, const char *nome, int tag, const QString &dica, bool moeda)
{
    auto *e = new NumberEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->setProperty("tag", tag);
    e->setProperty("hint", dica);
    e->setMoeda(moeda);
    return e;
}

} // namespace

// One control of every kind. The numeric edit comes first in creation order, so the
// required check shows its passes (plain, then masked, then numeric).
class TfrmTeste : public TfrmCadastro
{
    Q_OBJECT

public:
    explicit TfrmTeste(QWidget *parent = nullptr)
        : TfrmCadastro(parent)
    {
        auto *form = new QFormLayout(this);
        // Created first, so if the check followed creation order the price would be reported
        // before the name.
        edtPreco = novoNumero(this, "edtPreco", 1, QStringLiteral("Preço"), true);
        edtID = novaLinha(this, "edtID", 2);
        edtNome = novaLinha(this, "edtNome", 1, QStringLiteral("Nome"));
        edtFone = novaLinha(
            this, "edtFone", 1, QStringLiteral("Fone"), QStringLiteral("(99) 9.9999-9999"));
        // With manterLiterais false, textoMascara returns the digits alone ("88999991234"). The
        // date below sets nothing and keeps its slashes.
        edtFone->setProperty("manterLiterais", false);
        edtData
            = novaLinha(this, "edtData", 1, QStringLiteral("Data"), QStringLiteral("99/99/9999"));
        // Tag 2: required, yet never typed; filled only by its lookup.
        edtCidade = novaLinha(this, "edtCidade", 2, QStringLiteral("Cidade"));
        // Tag 0: optional, so an empty observation never stops a store.
        edtObs = novaLinha(this, "edtObs", 0, QStringLiteral("Observação"));
        edtQuant = novoNumero(this, "edtQuant", 1, QStringLiteral("Quantidade"), false);
        cbAtivo = new QCheckBox(QStringLiteral("Ativo"), this);
        cbAtivo->setObjectName(QStringLiteral("cbAtivo"));
        // Disabled as browse mode starts; the edit modes enable it.
        btPesquisaCidade
            = novoBotao(this, "btPesquisaCidade", QStringLiteral("Pesquisar [F3]"), false);
        abas = new QTabWidget(this); // its tab bar owns scroll-arrow tool buttons
        abas->setObjectName(QStringLiteral("abas"));
        // Twelve long tab names overflow the tab bar, so it shows scroll arrows;
        // togglingFlipsEveryKindOnce needs at least one.
        for (int i = 0; i < 12; ++i)
            abas->addTab(new QWidget, QStringLiteral("Aba com nome comprido %1").arg(i));
        btSempre = novoBotao(this, "btSempre", QStringLiteral("Sempre"));
        // alternar false leaves this button out of the mode toggling: it stays enabled in every
        // mode.
        btSempre->setProperty("alternar", false);
        for (QWidget *w : std::initializer_list<QWidget *> { edtPreco, edtID, edtNome, edtFone,
                 edtData, edtCidade, edtObs, edtQuant, cbAtivo, btPesquisaCidade, abas, btSempre })
            form->addRow(w);
        // The six form buttons, enabled as browse mode needs: Gravar and Cancelar off, the rest
        // on.
        for (auto [nome, texto, habilitado] : { std::tuple { "btNovo", "&Novo [F2]", true },
                 std::tuple { "btPesquisar", "Localizar [F3]", true },
                 std::tuple { "btAlterar", "Alterar [F5]", true },
                 std::tuple { "btGravar", "&Gravar [F12]", false },
                 std::tuple { "btCancelar", "&Cancelar [ESC]", false },
                 std::tuple { "btFechar", "&Fechar [ ESC ]", true } })
            form->addRow(novoBotao(this, nome, QString::fromUtf8(texto), habilitado));

        Config config;
        // Estendida selects the extended variant: the search-first flow this file tests.
        config.variante = Variante::Estendida;
        config.rotuloPesquisa = QStringLiteral(" Cidades ");
        // Built at each call from prefixo; it contains "from cities where id like", the fragment
        // the fake answers in init.
        config.sqlPesquisa = [] {
            return QStringLiteral("select * from cities where id like '%1%'").arg(prefixo);
        };
        // The record set the search fills; the tests find it as the child named "qrCities".
        config.destinoPesquisa = mivo::TDM::create(mivo::TDM::Set::Cities, this);
        config.edtID = edtID;
        // After a search or a new record the focus lands here, as searchFirstFlow checks.
        config.campoFoco = edtNome;
        // Return moves to the next control and is not passed on, as enterMovesToTheNextControl
        // checks.
        config.enterComoTab = true;
        iniciarCadastro(config);

        // The lookup beside edtCidade reuses the search's SQL and record set. A pick shows the
        // name in the field and keeps the id apart, read back by idEscolhido.
        CampoPesquisa cidade;
        cidade.campo = edtCidade;
        cidade.botao = btPesquisaCidade;
        cidade.rotulo = QStringLiteral(" Cidades ");
        cidade.sql = config.sqlPesquisa;
        cidade.destino = config.destinoPesquisa;
        adicionarPesquisa(cidade);
    }

    QLineEdit *edtID, *edtNome, *edtFone, *edtData, *edtCidade, *edtObs;
    NumberEdit *edtPreco, *edtQuant;
    QCheckBox *cbAtivo;
    QToolButton *btPesquisaCidade, *btSempre;
    QTabWidget *abas;
    QList<EditMode> gravacoes; // the mode of every store reached
    bool falharGravacao = false;

protected:
    // Copies only id and name from the chosen row; the other fields stay as the search left them,
    // emptied.
    void copiarRegistro(mivo::RecordSet *registro) override
    {
        edtID->setText(registro->asString(QStringLiteral("id")));
        edtNome->setText(registro->asString(QStringLiteral("name")));
    }
    // Records the mode each time a store gets past the required check, and fails only when
    // falharGravacao is set.
    bool gravar() override
    {
        gravacoes << ModoEdicao();
        return !falharGravacao;
    }
};

// Same controls under another class, so modeBelongsToTheClass can tell a mode per class from one
// shared by all registers.
class TfrmOutro final : public TfrmTeste
{
    Q_OBJECT

public:
    using TfrmTeste::TfrmTeste;
};

// Each test gets a new program host on the fake backend and a new test window, so no state other
// than the per-class mode carries over.
class TstCadastroBase final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void togglingFlipsEveryKindOnce();
    void newClearsEveryField();
    void requiredCheckInThreePasses_data();
    void requiredCheckInThreePasses();
    void maskedText_data();
    void maskedText();
    void numericEdit_data();
    void numericEdit();
    void formatTakesEachValueOnce();
    void enterMovesToTheNextControl();
    void modeBelongsToTheClass();
    void searchFirstFlow();
    void changeSearchesFirstWhenEmpty();
    void failedStoreStaysInItsMode_data();
    void failedStoreStaysInItsMode();

private:
    static void tecla(QWidget *alvo, Qt::Key key) { QTest::keyClick(alvo, key); }

    // Created before the host in init and destroyed after it in cleanup, so every prompt the
    // window raises is captured.
    std::unique_ptr<mivo::test::ScriptedPrompts> prompts;
    std::unique_ptr<mivo::test::ProgramHost> programa;
    TfrmTeste *frm = nullptr;
};

// Nothing is shared across tests: init and cleanup build and tear down everything.
void TstCadastroBase::initTestCase() { }

void TstCadastroBase::cleanupTestCase() { }

// Confirmations are recorded, not shown, and the fake backend stands in for the database. The
// cities search gets two rows, "Segunda Base" listed before "Primeira Base".
void TstCadastroBase::init()
{
    prompts = std::make_unique<mivo::test::ScriptedPrompts>();
    programa = std::make_unique<mivo::test::ProgramHost>(
        mivo::test::ProgramHost::Confirmations::Recorded, mivo::test::ProgramHost::Backend::Fake);
    QString erro;
    QVERIFY2(programa->start(&erro), qPrintable(erro));
    programa->fake().answer(QStringLiteral("from cities where id like"),
        (QStringLiteral("[{\"name\":\"Segunda Base\",\"cep\":89400002,\"id\":\"") + prefixo
            + QStringLiteral("000000000002\"},{\"name\":\"Primeira Base\",\"cep\":89400001,"
                             "\"id\":\"")
            + prefixo + QStringLiteral("000000000001\"}]"))
            .toUtf8());
    // Opened through the main window, as a real register is.
    frm = frmPrincipal->abrirJanela<TfrmTeste>();
    QVERIFY(QTest::qWaitForWindowExposed(frm));
}

void TstCadastroBase::cleanup()
{
    // The mode belongs to the class for the whole run: leave it in browse, as closing would.
    if (frm && frm->ModoEdicao() != TfrmCadastro::EditMode::Browse)
        tecla(frm->edtNome, Qt::Key_Escape);
    // The host goes before the prompts it may still use.
    programa.reset();
    prompts.reset();
    frm = nullptr;
}

void TstCadastroBase::togglingFlipsEveryKindOnce()
{
    const QList<QLineEdit *> editaveis
        = { frm->edtNome, frm->edtFone, frm->edtData, frm->edtObs, frm->edtPreco, frm->edtQuant };
    const QList<QLineEdit *> nunca = { frm->edtID, frm->edtCidade };
    // The tab bar's scroll arrows are the form's children but not its buttons; their states are
    // kept to compare after a full toggle.
    const QList<QToolButton *> setas = frm->abas->findChildren<QToolButton *>();
    QVERIFY(!setas.isEmpty());
    QList<bool> setasAntes;
    for (QToolButton *s : setas)
        setasAntes << s->isEnabled();

    // True only in the browse state: every edit read-only, the check box and the lookup disabled,
    // Novo enabled and Gravar disabled.
    auto navegando = [&] {
        for (QLineEdit *e : editaveis + nunca)
            if (!e->isReadOnly())
                return false;
        return !frm->cbAtivo->isEnabled() && !frm->btPesquisaCidade->isEnabled()
            && frm->findChild<QToolButton *>(QStringLiteral("btNovo"))->isEnabled()
            && !frm->findChild<QToolButton *>(QStringLiteral("btGravar"))->isEnabled();
    };
    QVERIFY(navegando());

    // In Insert, the six editable fields accept typing while the two tag 2 fields stay read-only.
    tecla(frm->edtNome, Qt::Key_F2);
    for (QLineEdit *e : editaveis)
        QVERIFY2(!e->isReadOnly(), qPrintable(e->objectName()));
    for (QLineEdit *e : nunca)
        QVERIFY2(e->isReadOnly(), qPrintable(e->objectName()));
    QVERIFY(frm->cbAtivo->isEnabled());
    QVERIFY(frm->btPesquisaCidade->isEnabled());
    QVERIFY(!frm->findChild<QToolButton *>(QStringLiteral("btNovo"))->isEnabled());
    QVERIFY(!frm->findChild<QToolButton *>(QStringLiteral("btPesquisar"))->isEnabled());

    tecla(frm->edtNome, Qt::Key_Escape);
    QVERIFY(navegando());
    // Tool buttons that are not the form's own, or marked not to flip, never change.
    QVERIFY(frm->btSempre->isEnabled());
    // A full Insert and back must leave each arrow exactly as it was.
    for (int i = 0; i < setas.size(); ++i)
        QCOMPARE(setas.at(i)->isEnabled(), setasAntes.at(i));
}

void TstCadastroBase::newClearsEveryField()
{
    frm->edtNome->setText(QStringLiteral("Antigo"));
    frm->edtFone->setText(QStringLiteral("88999991234"));
    frm->edtData->setText(QStringLiteral("31/12/2019"));
    frm->edtCidade->setText(QStringLiteral("Crato"));
    // Stores an id beside the field's text; F2 must clear it together with the text.
    TfrmCadastro::setIdEscolhido(frm->edtCidade, QStringLiteral("ID-DA-CIDADE"));
    frm->edtPreco->setValor(12.5);
    frm->edtQuant->setValor(3);
    frm->cbAtivo->setChecked(true);

    tecla(frm->edtNome, Qt::Key_F2);
    QCOMPARE(frm->ModoEdicao(), TfrmCadastro::EditMode::Insert);
    // 36 characters: 32 hexadecimal digits and four hyphens of a new id.
    QCOMPARE(frm->edtID->text().size(), 36);
    for (QLineEdit *e : { frm->edtNome, frm->edtCidade, frm->edtObs })
        QVERIFY2(e->text().isEmpty(), qPrintable(e->objectName()));
    QVERIFY(TfrmCadastro::textoMascara(frm->edtFone).isEmpty());
    // A cleared date still returns its slashes, since its literals are kept.
    QCOMPARE(TfrmCadastro::textoMascara(frm->edtData), QStringLiteral("//"));
    QVERIFY(TfrmCadastro::idEscolhido(frm->edtCidade).isEmpty());
    QVERIFY(frm->edtPreco->vazio() && frm->edtQuant->vazio());
    QVERIFY(!frm->cbAtivo->isChecked());
}

// Each row fills one more required field than the one before. The message names, by its hint, the
// first empty field in the order name, city, phone, price, quantity; an empty message means the
// store goes on.
void TstCadastroBase::requiredCheckInThreePasses_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("cidade");
    QTest::addColumn<QString>("fone");
    QTest::addColumn<QString>("preco");
    QTest::addColumn<QString>("quant");
    QTest::addColumn<QString>("mensagem"); // empty: the store goes on

    // 19 characters, which requiredCheckInThreePasses strips with mid(19) to get the hint.
    const QString p = QStringLiteral("Campo obtigatório: ");
    // The numeric price is created first, yet plain edits are checked before it.
    QTest::newRow("plain edits first") << ""
                                       << ""
                                       << ""
                                       << ""
                                       << "" << p + "Nome";
    // The city has tag 2, yet it is required just like the tag 1 name.
    QTest::newRow("tag 2 is required too") << "Ana"
                                           << ""
                                           << ""
                                           << ""
                                           << "" << p + "Cidade";
    QTest::newRow("then masked edits") << "Ana"
                                       << "Crato"
                                       << ""
                                       << ""
                                       << "" << p + "Fone";
    // The date keeps its slashes, so it never counts as empty; the optional field is skipped.
    QTest::newRow("then numeric edits") << "Ana"
                                        << "Crato"
                                        << "88999991234"
                                        << ""
                                        << "" << p + "Preço";
    QTest::newRow("every numeric edit") << "Ana"
                                        << "Crato"
                                        << "88999991234"
                                        << "12,5"
                                        << "" << p + "Quantidade";
    // A quantity of "0" is a value, not an empty field, so every check passes.
    QTest::newRow("all filled") << "Ana"
                                << "Crato"
                                << "88999991234"
                                << "12,5"
                                << "0"
                                << "";
}

void TstCadastroBase::requiredCheckInThreePasses()
{
    QFETCH(QString, nome);
    QFETCH(QString, cidade);
    QFETCH(QString, fone);
    QFETCH(QString, preco);
    QFETCH(QString, quant);
    QFETCH(QString, mensagem);

    tecla(frm->edtNome, Qt::Key_F2);
    QTest::keyClicks(frm->edtNome, nome);
    frm->edtCidade->setText(cidade); // filled by its lookup, never typed
    // home moves the cursor to the mask's first position, so the digits fill it from the start.
    frm->edtFone->setFocus();
    frm->edtFone->home(false);
    QTest::keyClicks(frm->edtFone, fone);
    frm->edtPreco->setFocus();
    QTest::keyClicks(frm->edtPreco, preco);
    frm->edtQuant->setFocus();
    QTest::keyClicks(frm->edtQuant, quant);
    // F12 is sent from the optional field, away from the fields it checks.
    frm->edtObs->setFocus();

    tecla(frm->edtObs, Qt::Key_F12);
    if (mensagem.isEmpty()) {
        QVERIFY(prompts->messages.isEmpty());
        // The store is reached once, in Insert, and the window returns to browse; "12,5" was read
        // as 12.5.
        QCOMPARE(frm->gravacoes, QList { TfrmCadastro::EditMode::Insert });
        QCOMPARE(frm->ModoEdicao(), TfrmCadastro::EditMode::Browse);
        QCOMPARE(frm->edtPreco->valor(), 12.5);
        return;
    }
    QCOMPARE(prompts->messages, QStringList { mensagem });
    QVERIFY(frm->gravacoes.isEmpty());
    QCOMPARE(frm->ModoEdicao(), TfrmCadastro::EditMode::Insert);
    // The focus goes to the empty field.
    QCOMPARE(TfrmCadastro::hint(frm->focusWidget()), mensagem.mid(19));
}

// Columns: the mask, whether its literals are kept, the keys typed, what textoMascara returns, and
// what the edit displays, with blanks where nothing was typed.
void TstCadastroBase::maskedText_data()
{
    QTest::addColumn<QString>("mascara");
    QTest::addColumn<bool>("manterLiterais");
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("mostrado");

    QTest::newRow("phone, digits alone") << "(99) 9.9999-9999" << false << "88999991234"
                                         << "88999991234"
                                         << "(88) 9.9999-1234";
    QTest::newRow("phone, with literals") << "(99) 9.9999-9999" << true << "88999991234"
                                          << "(88) 9.9999-1234"
                                          << "(88) 9.9999-1234";
    // The unfilled positions display as spaces, while the text holds only the four digits typed.
    QTest::newRow("phone partly typed") << "(99) 9.9999-9999" << false << "8899"
                                        << "8899"
                                        << "(88) 9.9   -    ";
    QTest::newRow("empty phone") << "(99) 9.9999-9999" << false << ""
                                 << ""
                                 << "(  )  .    -    ";
    QTest::newRow("date keeps its slashes") << "99/99/9999" << true << "31122019"
                                            << "31/12/2019"
                                            << "31/12/2019";
    // With its literals kept, an empty date still returns "//".
    QTest::newRow("empty date is not empty") << "99/99/9999" << true << ""
                                             << "//"
                                             << "  /  /    ";
    QTest::newRow("delivery time") << "99-99" << true << "4060"
                                   << "40-60"
                                   << "40-60";
}

void TstCadastroBase::maskedText()
{
    QFETCH(QString, mascara);
    QFETCH(bool, manterLiterais);
    QFETCH(QString, digitado);
    QFETCH(QString, texto);
    QFETCH(QString, mostrado);

    QLineEdit campo;
    campo.setInputMask(mascara);
    campo.setProperty("manterLiterais", manterLiterais);
    // A masked edit is classed as masked, not as a simple edit, which is what puts it in the
    // check's second pass.
    QVERIFY(TfrmCadastro::ehMascara(&campo));
    QVERIFY(!TfrmCadastro::ehEditSimples(&campo));
    campo.home(false);
    QTest::keyClicks(&campo, digitado);
    QCOMPARE(TfrmCadastro::textoMascara(&campo), texto);
    QCOMPARE(campo.displayText(), mostrado);

    // What is stored comes back through the mask the same.
    QLineEdit outro;
    outro.setInputMask(mascara);
    outro.setProperty("manterLiterais", manterLiterais);
    // Writing the returned text back through setTextoMascara must read back the same, so a stored
    // value shows again unchanged.
    TfrmCadastro::setTextoMascara(&outro, texto);
    QCOMPARE(TfrmCadastro::textoMascara(&outro), texto);
}

// Columns: money or whole number, the keys typed, the value read, the bare text and the text shown
// once the focus leaves.
void TstCadastroBase::numericEdit_data()
{
    QTest::addColumn<bool>("moeda");
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<double>("valor");
    QTest::addColumn<QString>("texto"); // without "R$" and grouping
    QTest::addColumn<QString>("mostrado"); // once it loses the focus

    QTest::newRow("money") << true << "1234,5" << 1234.5 << "1234,50"
                           << "R$ 1.234,50";
    QTest::newRow("point taken as comma") << true << "12.5" << 12.5 << "12,50"
                                          << "R$ 12,50";
    // A third decimal is dropped, not rounded: "0,999" reads 0.99.
    QTest::newRow("two decimals at most") << true << "0,999" << 0.99 << "0,99"
                                          << "R$ 0,99";
    // Letters are refused, and only the digits and the comma remain: 7.5.
    QTest::newRow("letters refused") << true << "7a,5b" << 7.5 << "7,50"
                                     << "R$ 7,50";
    QTest::newRow("zero is a value") << true << "0" << 0.0 << "0,00"
                                     << "R$ 0,00";
    QTest::newRow("whole number") << false << "42" << 42.0 << "42"
                                  << "42";
    // A whole-number edit refuses the comma, so "4,2" becomes 42.
    QTest::newRow("no decimals in a whole number") << false << "4,2" << 42.0 << "42"
                                                   << "42";
    // Empty reads 0 as well, but vazio is true, unlike the "0" row.
    QTest::newRow("empty") << true << "" << 0.0 << ""
                           << "";
}

// A bare window holding the numeric edit and one other edit, so the focus can leave it and its
// formatted text can be checked.
void TstCadastroBase::numericEdit()
{
    QFETCH(bool, moeda);
    QFETCH(QString, digitado);
    QFETCH(double, valor);
    QFETCH(QString, texto);
    QFETCH(QString, mostrado);

    QWidget janela;
    auto *numero = new NumberEdit(&janela);
    numero->setMoeda(moeda);
    auto *outro = new QLineEdit(&janela);
    new QFormLayout(&janela);
    janela.layout()->addWidget(numero);
    janela.layout()->addWidget(outro);
    janela.show();
    // The window must be active for setFocus to move the focus, and the formatting here depends on
    // the focus leaving.
    QApplication::setActiveWindow(&janela);
    QVERIFY(QTest::qWaitForWindowActive(&janela));

    numero->setFocus();
    QTest::keyClicks(numero, digitado);
    // Read while it still has the focus, before any formatting.
    QCOMPARE(numero->valor(), valor);
    QCOMPARE(numero->vazio(), digitado.isEmpty());
    outro->setFocus();
    QCOMPARE(numero->text(), mostrado);
    QCOMPARE(numero->texto(), texto);
    QCOMPARE(numero->valor(), valor);
    QCOMPARE(numero->vazio(), digitado.isEmpty());

    // Editing again starts from the bare number.
    numero->setFocus();
    // Back in focus, it shows the bare text, without "R$" or grouping.
    QCOMPARE(numero->text(), texto);
    // Read-only, it always shows the formatted text.
    numero->setReadOnly(true);
    QCOMPARE(numero->text(), mostrado);
}

// Each %s takes the next value in order. A value that itself holds "%s" goes in as it is and is
// not filled again.
void TstCadastroBase::formatTakesEachValueOnce()
{
    // A value holding "%s" is not filled again; values go in order.
    QCOMPARE(
        TfrmCadastro::sqlFormatado(QStringLiteral("update t set a = %s, b = %s where id = %s;"),
            { QStringLiteral("'50%s'"), QStringLiteral("7.5"), QStringLiteral("'X'") }),
        QStringLiteral("update t set a = '50%s', b = 7.5 where id = 'X';"));
    // Quotes inside the values are kept as given: the doubled quote and the empty literal both
    // stay.
    QCOMPARE(TfrmCadastro::sqlFormatado(QStringLiteral("values (%s, %s );"),
                 { QStringLiteral("'D''Oeste'"), QStringLiteral("''") }),
        QStringLiteral("values ('D''Oeste', '' );"));
}

void TstCadastroBase::enterMovesToTheNextControl()
{
    tecla(frm->edtNome, Qt::Key_F2);
    int enviados = 0;
    // Counts returnPressed to show that Return is swallowed. edtFone is the control created after
    // edtNome, so it gets the focus.
    connect(frm->edtNome, &QLineEdit::returnPressed, this, [&] { ++enviados; });
    frm->edtNome->setFocus();
    QTest::keyClick(frm->edtNome, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(frm->edtFone));
    QCOMPARE(enviados, 0); // swallowed
}

void TstCadastroBase::modeBelongsToTheClass()
{
    tecla(frm->edtNome, Qt::Key_F2);
    QCOMPARE(frm->ModoEdicao(), TfrmCadastro::EditMode::Insert);
    // Built while frm is in Insert. Another TfrmTeste starts in Insert too, a TfrmOutro in Browse,
    // and frm's Esc moves the other TfrmTeste back to Browse.
    TfrmTeste mesmaClasse;
    TfrmOutro outraClasse;
    QCOMPARE(mesmaClasse.ModoEdicao(), TfrmCadastro::EditMode::Insert);
    QCOMPARE(outraClasse.ModoEdicao(), TfrmCadastro::EditMode::Browse);
    tecla(frm->edtNome, Qt::Key_Escape);
    QCOMPARE(mesmaClasse.ModoEdicao(), TfrmCadastro::EditMode::Browse);
}

void TstCadastroBase::searchFirstFlow()
{
    // Set before the search, which must clear them before copying the chosen row.
    frm->cbAtivo->setChecked(true);
    frm->edtObs->setText(QStringLiteral("de antes"));
    // Picks the row the fake listed first.
    answerLookup(pickBy(QStringLiteral("name"), QStringLiteral("Segunda Base")));
    tecla(frm->edtObs, Qt::Key_F3);
    QCOMPARE(frm->edtID->text(), prefixo + QStringLiteral("000000000002"));
    QCOMPARE(frm->edtNome->text(), QStringLiteral("Segunda Base"));
    QVERIFY(frm->edtObs->text().isEmpty()); // cleared before the copy
    QVERIFY(!frm->cbAtivo->isChecked());
    // The record set holding the chosen row is the search's destination, found by its name.
    QCOMPARE(frm->registroAtual(), frm->findChild<mivo::RecordSet *>(QStringLiteral("qrCities")));
    QCOMPARE(frm->focusWidget(), static_cast<QWidget *>(frm->edtNome));
    // The search leaves "name" as the record set's index field names, taken from the config.
    QCOMPARE(frm->registroAtual()->indexFieldNames(), QStringLiteral("name"));
    QCOMPARE(frm->ModoEdicao(), TfrmCadastro::EditMode::Browse);

    // A cancelled search changes nothing.
    answerLookup(cancelLookup);
    tecla(frm->edtObs, Qt::Key_F3);
    QCOMPARE(frm->edtNome->text(), QStringLiteral("Segunda Base"));

    // The lookup beside a field: usable in edit mode only, keeps the chosen id.
    tecla(frm->edtNome, Qt::Key_F5);
    QCOMPARE(frm->ModoEdicao(), TfrmCadastro::EditMode::Change);
    QVERIFY(frm->btPesquisaCidade->isEnabled());
    answerLookup(pickBy(QStringLiteral("name"), QStringLiteral("Primeira Base")));
    frm->btPesquisaCidade->click();
    QCOMPARE(frm->edtCidade->text(), QStringLiteral("Primeira Base"));
    QCOMPARE(TfrmCadastro::idEscolhido(frm->edtCidade), prefixo + QStringLiteral("000000000001"));
    // Esc cancels the change and disables the lookup again, while the id it chose stays on the
    // field.
    tecla(frm->edtNome, Qt::Key_Escape);
    QVERIFY(!frm->btPesquisaCidade->isEnabled());
    QCOMPARE(TfrmCadastro::idEscolhido(frm->edtCidade), prefixo + QStringLiteral("000000000001"));
}

void TstCadastroBase::changeSearchesFirstWhenEmpty()
{
    // No record shown: Change searches first, and goes on even when that search is cancelled.
    answerLookup(cancelLookup);
    // F5 with nothing shown searches first. Cancelled, the search still leaves the window in
    // Change with an empty id and editable fields.
    tecla(frm->edtNome, Qt::Key_F5);
    QCOMPARE(frm->ModoEdicao(), TfrmCadastro::EditMode::Change);
    QVERIFY(frm->edtID->text().isEmpty());
    QVERIFY(!frm->edtNome->isReadOnly());
    // The id has tag 2 and no hint, so the check stops there: the message has nothing after the
    // colon, and the focus goes to edtID.
    tecla(frm->edtNome, Qt::Key_F12);
    QCOMPARE(
        prompts->messages, QStringList { QStringLiteral("Campo obtigatório: ") }); // the empty ID
    QCOMPARE(frm->focusWidget(), static_cast<QWidget *>(frm->edtID));
}

void TstCadastroBase::failedStoreStaysInItsMode_data()
{
    QTest::addColumn<bool>("inserir");
    QTest::newRow("insert") << true;
    QTest::newRow("change") << false;
}

void TstCadastroBase::failedStoreStaysInItsMode()
{
    // Back in browse mode after a failed insert, a Change would update a row that was never
    // stored and report success: the window keeps its mode and the typed values instead.
    QFETCH(bool, inserir);
    const auto modo = inserir ? TfrmCadastro::EditMode::Insert : TfrmCadastro::EditMode::Change;
    // A change needs a shown record, so one is picked first through F3.
    if (!inserir) {
        answerLookup(pickBy(QStringLiteral("name"), QStringLiteral("Primeira Base")));
        tecla(frm->edtNome, Qt::Key_F3);
    }
    tecla(frm->edtNome, inserir ? Qt::Key_F2 : Qt::Key_F5);
    // Kept to show that a failed store leaves the id where it was.
    const QString id = frm->edtID->text();
    // Every required field is filled, so the store is stopped by gravar and not by the check.
    frm->edtNome->setText(QStringLiteral("Nome digitado"));
    frm->edtCidade->setText(QStringLiteral("Crato")); // filled by its lookup, never typed
    frm->edtFone->setText(QStringLiteral("88999991234"));
    frm->edtData->setText(QStringLiteral("31/12/2019"));
    frm->edtPreco->setValor(1);
    frm->edtQuant->setValor(1);
    frm->falharGravacao = true;
    // gravar returns false here; the window must keep its mode, the typed values and an enabled
    // Gravar.
    tecla(frm->edtNome, Qt::Key_F12);
    QCOMPARE(frm->ModoEdicao(), modo);
    QCOMPARE(frm->edtID->text(), id);
    QCOMPARE(frm->edtNome->text(), QStringLiteral("Nome digitado"));
    QVERIFY(!frm->edtNome->isReadOnly());
    QVERIFY(frm->findChild<QToolButton *>(QStringLiteral("btGravar"))->isEnabled());

    frm->falharGravacao = false;
    tecla(frm->edtNome, Qt::Key_F12);
    // Two entries in the same mode: the first, failed store also reached gravar, and the second,
    // from the mode it kept, succeeded.
    QCOMPARE(frm->gravacoes, (QList { modo, modo }));
    QCOMPARE(frm->ModoEdicao(), TfrmCadastro::EditMode::Browse);
    QVERIFY(prompts->messages.isEmpty());
}

QTEST_MAIN(TstCadastroBase)
#include "tst_cadastrobase.moc"
