// The products register: showing a product (null amounts, its category and variations),
// the amounts as sent, soft delete and restore, the typed picture name and the chosen
// restaurant (scripted connector); delete/restore, the copy of another restaurant's product
// and the picture search against the test stack.

#include "fakeconnector.h"
#include "operador.h"
#include "programhost.h"
#include "scriptedprompts.h"
#include "teststack.h"
#include "untPrincipal.h"

#include "untPesquisaImagens.h"
#include "untProdutos.h"

#include "numberedit.h"

#include "recordset.h"
#include "session.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using mivo::test::adminText;
using mivo::test::answerLookup;
using mivo::test::pickBy;
using operador::digitar;

namespace
{

// Builds one product object for the fake connector's answers. The id and restaurant R1 are fixed
// in front, and `resto` is spliced in as it stands. It must therefore already be valid JSON
// members, with no leading comma.
QByteArray produto(const QString &id, const QString &resto)
{
    return QStringLiteral("{\"id\":\"%1\",\"restaurant_id\":\"R1\",%2}").arg(id, resto).toUtf8();
}

// R1's product listing. P1 has category G1 with variations, null price_start and promocao_price,
// and enabled 3, a value the first test expects to be written back unchanged. P2's category_id is
// only blanks, so showing it reads no category and no variations.
const QByteArray ProdutosR1 = "["
    + produto(QStringLiteral("P1"),
        QStringLiteral("\"name\":\"Pizza Calabresa\",\"description\":\"Grande\","
                       "\"price\":12.5,\"price_start\":null,\"promocao_price\":null,"
                       "\"img\":\"\",\"category_id\":\"G1\",\"enabled\":3,\"code\":\"C-1\","
                       "\"promocao\":0"))
    + ","
    + produto(QStringLiteral("P2"),
        QStringLiteral("\"name\":\"Suco\",\"description\":\"\",\"price\":6,\"price_start\":6,"
                       "\"img\":\"\",\"category_id\":\"  \",\"enabled\":1,\"promocao\":1,"
                       "\"promocao_price\":10"))
    + "]";

// Written into the copied product's code on the test stack. Rows with this code are deleted before
// and after that test, so an earlier failed run leaves nothing in the way.
const QString marca = QStringLiteral("(teste produtos)");

} // namespace

// Each test starts its own program through iniciar, opens the products window for a restaurant
// with abrir and puts a product on screen with mostrar. cleanup tears all three down, so no test
// inherits a window, a pending edit or the session's restaurant.
class TstProdutos final : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test, including failed ones.
    void cleanup();

    void nullPriceStartShowsZero();
    void pricesSentAsText_data();
    void pricesSentAsText();
    void failedDeleteKeepsTheCaption();
    void productWithoutCategoryShowsNoVariations();
    void typedPictureName_data();
    void typedPictureName();
    void followsTheChosenRestaurant();
    void cancelledNewLeavesNoIdToUpdate();

    void deleteThenRestoreRoundTrip();
    void copyOfAnotherRestaurantsProduct();
    void pictureSearchHandsItsNameToTheProduct();

private:
    // Returns false only when the host does not start; every test wraps it in QVERIFY and stops
    // there.
    bool iniciar(mivo::test::ProgramHost::Backend backend);
    // Returns null when the window is never exposed, which the callers' QVERIFY turns into a
    // failure.
    TfrmProdutos *abrir(const QString &id, const QString &nome);
    // With `deletados` the search runs among deleted products instead of the live ones.
    void mostrar(const QString &id, bool deletados = false);
    mivo::test::FakeConnector &fake() { return m_programa->fake(); }
    // Finds a child of the open window by objectName. The result is null when the name is absent
    // or the child is not a T.
    template <class T = QLineEdit> T *filho(const char *nome) const
    {
        return m_janela->findChild<T *>(QString::fromLatin1(nome));
    }
    QToolButton *bt(const char *nome) const { return filho<QToolButton>(nome); }
    void tecla(Qt::Key key) { QTest::keyClick(m_janela, key); }

    // Holds the queued answers (nextInputs, nextAnswers) and records messages, questions and
    // inputs, which the tests compare.
    std::unique_ptr<mivo::test::ScriptedPrompts> m_prompts;
    std::unique_ptr<mivo::test::ProgramHost> m_programa;
    // A QPointer, so it reads null once the window is destroyed together with the program.
    QPointer<TfrmProdutos> m_janela;
};

// The prompts exist before the program starts. With the Fake backend, the four scripted answers
// cover the reads made when P1 is shown: the listing, its category, its variation and that
// variation's items.
bool TstProdutos::iniciar(mivo::test::ProgramHost::Backend backend)
{
    m_prompts = std::make_unique<mivo::test::ScriptedPrompts>();
    // Recorded: success confirmations are collected in `confirmations` instead of being shown, and
    // the tests compare that list.
    m_programa = mivo::test::ProgramHost::started(
        mivo::test::ProgramHost::Confirmations::Recorded, backend);
    if (!m_programa)
        return false;
    // The Stack backend gets no scripted answers; its data comes from the test stack's database.
    if (backend == mivo::test::ProgramHost::Backend::Fake) {
        // Each pattern is a regular expression anchored with ^ and $. The `*` is escaped, and a
        // query matches only as a whole.
        fake().answer(QStringLiteral("^select \\* from products where restaurant_id = 'R1' and "
                                     "deleted_at is null$"),
            ProdutosR1);
        fake().answer(QStringLiteral("^select \\* from categories where id = 'G1'$"),
            "[{\"id\":\"G1\",\"name\":\"Pizzas\",\"restaurant_id\":\"R1\",\"order_index\":1}]");
        fake().answer(QStringLiteral("^select \\* from variation where product_id = 'P1'$"),
            "[{\"id\":\"V1\",\"product_id\":\"P1\",\"name\":\"Borda\",\"order_index\":\"1\","
            "\"min\":0,\"max\":1,\"greater\":0}]");
        fake().answer(QStringLiteral("^select \\* from variation_item where variation_id = 'V1'$"),
            "[{\"id\":\"I1\",\"variation_id\":\"V1\",\"name\":\"Catupiry\",\"price\":5,"
            "\"enabled\":1}]");
    }
    return true;
}

// The restaurant is set in the session before the window opens. The window's caption and listing
// follow that restaurant, as followsTheChosenRestaurant shows.
TfrmProdutos *TstProdutos::abrir(const QString &id, const QString &nome)
{
    mivo::session().setRestaurant(id, nome);
    m_janela = frmPrincipal->abrirJanela<TfrmProdutos>();
    return QTest::qWaitForWindowExposed(m_janela) ? m_janela.data() : nullptr;
}

// Arms the lookup to pick the row whose id column equals `id`, then clicks the search button.
// SpeedButton8 searches the deleted products. QTRY_COMPARE waits because the lookup is answered by
// a timer after the click.
void TstProdutos::mostrar(const QString &id, bool deletados)
{
    answerLookup(pickBy(QStringLiteral("id"), id));
    (deletados ? bt("SpeedButton8") : bt("btPesquisar"))->click();
    QTRY_COMPARE(filho("edtID")->text(), id);
}

// An edit left in Insert or Change is cancelled before the program goes. Clearing the session
// restaurant means the next test's abrir starts from none.
void TstProdutos::cleanup()
{
    if (m_janela && m_janela->ModoEdicao() != TfrmCadastro::EditMode::Browse)
        m_janela->btCancelarClick();
    m_programa.reset();
    m_prompts.reset();
    mivo::session().setRestaurant(QString(), QString());
}

// P1's null price_start shows as 0 and is not an empty field, so saving it sends '0' instead of
// leaving it out.
void TstProdutos::nullPriceStartShowsZero()
{
    QVERIFY(iniciar(mivo::test::ProgramHost::Backend::Fake));
    QVERIFY(abrir(QStringLiteral("R1"), QStringLiteral("Pizzaria Um")));
    mostrar(QStringLiteral("P1"));
    QCOMPARE(filho<NumberEdit>("edtPreco")->valor(), 12.5);
    QCOMPARE(filho<NumberEdit>("edtPrecoInicial")->valor(), 0.0);
    QVERIFY(!filho<NumberEdit>("edtPrecoInicial")->vazio());
    QCOMPARE(filho<NumberEdit>("edtPrecoPromo")->valor(), 0.0);
    QCOMPARE(filho("edtCategoria")->text(), QStringLiteral("Pizzas"));
    QCOMPARE(filho("edtCOD")->text(), QStringLiteral("C-1"));
    QCOMPARE(bt("SpeedButton9")->text(), QStringLiteral("Excluir"));
    // Excluir is the soft-delete button's caption for a live product; it reads Restaurar on a
    // deleted one.
    QVERIFY(bt("SpeedButton9")->isVisible());

    // Saved unchanged, the null is stored as 0 and the flag as it was stored (3).
    tecla(Qt::Key_F5);
    tecla(Qt::Key_F12);
    const QStringList updates = fake().postedMatching(QStringLiteral("^update products"));
    QCOMPARE(updates.size(), 1);
    QVERIFY2(
        updates.first().contains(QStringLiteral("price_start = '0'")), qPrintable(updates.first()));
    // The trailing comma pins the whole value 3, so 3 could not pass as the start of a longer
    // number.
    QVERIFY2(updates.first().contains(QStringLiteral("enabled = 3,")), qPrintable(updates.first()));
    QVERIFY2(updates.first().contains(QStringLiteral("category_id = 'G1'")),
        qPrintable(updates.first()));
}

// Amounts are typed with a decimal comma and sent quoted with a dot. For example "1234,5" goes out
// as '1234.5', and "10" keeps no decimals.
void TstProdutos::pricesSentAsText_data()
{
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<QString>("enviado");
    QTest::newRow("1234,5") << QStringLiteral("1234,5") << QStringLiteral("'1234.5'");
    QTest::newRow("10") << QStringLiteral("10") << QStringLiteral("'10'");
    QTest::newRow("0,99") << QStringLiteral("0,99") << QStringLiteral("'0.99'");
}

void TstProdutos::pricesSentAsText()
{
    QFETCH(QString, digitado);
    QFETCH(QString, enviado);
    QVERIFY(iniciar(mivo::test::ProgramHost::Backend::Fake));
    QVERIFY(abrir(QStringLiteral("R1"), QStringLiteral("Pizzaria Um")));
    mostrar(QStringLiteral("P1"));
    tecla(Qt::Key_F5);
    digitar(filho("edtPreco"), digitado);
    // The apostrophe checks quote doubling: Pizza D'Oro must be sent as 'Pizza D''Oro'.
    digitar(filho("edtNome"), QStringLiteral("Pizza D'Oro"));
    tecla(Qt::Key_F12);
    QCOMPARE(m_programa->confirmations, QStringList { QStringLiteral("Alterado com sucesso") });
    const QString sql = fake().postedMatching(QStringLiteral("^update products")).value(0);
    // startsWith pins name as the first column set, and endsWith pins the where clause on P1.
    QVERIFY2(sql.startsWith(QStringLiteral("update products set name = 'Pizza D''Oro', ")),
        qPrintable(sql));
    QVERIFY2(sql.contains(QStringLiteral(", price = ") + enviado + QStringLiteral(", ")),
        qPrintable(sql));
    QVERIFY2(sql.endsWith(QStringLiteral(" where id = 'P1';")), qPrintable(sql));
}

// The soft delete is refused first. One message is shown, the caption stays Excluir and no
// confirmation is recorded. Then the same pattern is answered with an empty array, and the second
// click succeeds.
void TstProdutos::failedDeleteKeepsTheCaption()
{
    QVERIFY(iniciar(mivo::test::ProgramHost::Backend::Fake));
    QVERIFY(abrir(QStringLiteral("R1"), QStringLiteral("Pizzaria Um")));
    mostrar(QStringLiteral("P1"));
    fake().refuse(QStringLiteral("^update products set deleted_at"),
        QStringLiteral("Lock wait timeout exceeded"));
    bt("SpeedButton9")->click();
    QCOMPARE(m_prompts->messages.size(), 1);
    QCOMPARE(bt("SpeedButton9")->text(), QStringLiteral("Excluir"));
    QVERIFY(m_programa->confirmations.isEmpty());

    fake().answer(QStringLiteral("^update products set deleted_at"), "[]");
    bt("SpeedButton9")->click();
    QCOMPARE(bt("SpeedButton9")->text(), QStringLiteral("Restaurar"));
    const QString sql = fake().postedMatching(QStringLiteral("^update products")).last();
    // Only the shape of deleted_at is checked, because the time comes from the clock: date with
    // slashes, time, a space inside the quotes.
    QVERIFY2(QRegularExpression(QStringLiteral("^update products set deleted_at = "
                                               "'\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d ' "
                                               "where id = 'P1';$"))
                 .match(sql)
                 .hasMatch(),
        qPrintable(sql));
    QCOMPARE(m_programa->confirmations, QStringList { QStringLiteral("Item excluído") });
}

// The two record sets are taken before any product is shown, so the same objects are checked for
// P1 (one variation, one item) and then for P2.
void TstProdutos::productWithoutCategoryShowsNoVariations()
{
    QVERIFY(iniciar(mivo::test::ProgramHost::Backend::Fake));
    QVERIFY(abrir(QStringLiteral("R1"), QStringLiteral("Pizzaria Um")));
    auto *variacoes = m_janela->findChild<mivo::RecordSet *>(QStringLiteral("qrVariacoes"));
    auto *itens = m_janela->findChild<mivo::RecordSet *>(QStringLiteral("qrVariationItem"));
    mostrar(QStringLiteral("P1"));
    QCOMPARE(variacoes->recordCount(), 1);
    QCOMPARE(itens->recordCount(), 1);

    // Counts the queries posted so far, so the check below sees only what showing P2 sent.
    const int antes = fake().posted.size();
    mostrar(QStringLiteral("P2"));
    QCOMPARE(variacoes->recordCount(), 0);
    QCOMPARE(itens->recordCount(), 0);
    QVERIFY(filho("edtCategoria")->text().isEmpty());
    QVERIFY(TfrmCadastro::idEscolhido(filho("edtCategoria")).isEmpty());
    // No query naming a variation table was posted for P2; its blank category skips those reads
    // entirely.
    QVERIFY(fake().posted.mid(antes).filter(QStringLiteral("variation")).isEmpty());

    // Saving it asks for the category.
    tecla(Qt::Key_F5);
    tecla(Qt::Key_F12);
    QCOMPARE(m_prompts->lastMessage(), QStringLiteral("Campo obtigatório: Categoria"));
}

// The name typed into the picture prompt, and whether it is kept. The plain name is accepted after
// trimming. A path with separators, a quote, and a name that starts with a dot are each refused
// with one message, leaving no name.
void TstProdutos::typedPictureName_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<bool>("aceito");
    QTest::newRow("a plain name") << QStringLiteral(" 7E57-foto_1.jpg ") << true;
    QTest::newRow("a path") << QStringLiteral("../../etc/passwd") << false;
    QTest::newRow("a quote") << QStringLiteral("x'.jpg") << false;
    QTest::newRow("a leading dot") << QStringLiteral(".jpg") << false;
}

// Double-clicking Panel7 in Change mode opens an input titled "Imagem", answered from nextInputs.
// After F12, the img column carries the trimmed name, or stays empty when the name was refused.
void TstProdutos::typedPictureName()
{
    QFETCH(QString, nome);
    QFETCH(bool, aceito);
    QVERIFY(iniciar(mivo::test::ProgramHost::Backend::Fake));
    QVERIFY(abrir(QStringLiteral("R1"), QStringLiteral("Pizzaria Um")));
    mostrar(QStringLiteral("P1"));
    tecla(Qt::Key_F5);
    m_prompts->nextInputs.enqueue(nome);
    QTest::mouseDClick(filho<QLabel>("Panel7"), Qt::LeftButton);
    QCOMPARE(m_prompts->inputs, QStringList { QStringLiteral("Imagem") });
    QCOMPARE(m_janela->nomeImagem(), aceito ? nome.trimmed() : QString());
    QCOMPARE(m_prompts->messages.size(), aceito ? 0 : 1);
    tecla(Qt::Key_F12);
    const QString sql = fake().postedMatching(QStringLiteral("^update products")).value(0);
    QVERIFY2(sql.contains(QStringLiteral("img = '") + (aceito ? nome.trimmed() : QString())
                 + QStringLiteral("', ")),
        qPrintable(sql));
}

// Changing the session's restaurant with the window open relabels Panel1, clears the shown product
// and hides the delete button. A new product saved afterwards belongs to the new restaurant.
void TstProdutos::followsTheChosenRestaurant()
{
    QVERIFY(iniciar(mivo::test::ProgramHost::Backend::Fake));
    QVERIFY(abrir(QStringLiteral("R1"), QStringLiteral("Pizzaria Um")));
    QCOMPARE(filho<QLabel>("Panel1")->text(), QStringLiteral("  : : Restaurante: Pizzaria Um"));
    mostrar(QStringLiteral("P1"));

    mivo::session().setRestaurant(QStringLiteral("R2"), QStringLiteral("Doceria Dois"));
    QCOMPARE(filho<QLabel>("Panel1")->text(), QStringLiteral("  : : Restaurante: Doceria Dois"));
    QVERIFY(filho("edtID")->text().isEmpty()); // R1's product is no longer shown
    QVERIFY(!bt("SpeedButton9")->isVisible());

    // R2's categories are scripted only now, because the F3 category lookup lists the categories
    // of the current restaurant.
    fake().answer(QStringLiteral("^select \\* from categories where restaurant_id = 'R2'$"),
        "[{\"id\":\"G9\",\"name\":\"Tortas\",\"restaurant_id\":\"R2\",\"order_index\":1}]");
    tecla(Qt::Key_F2);
    digitar(filho("edtNome"), QStringLiteral("Torta de Limão"));
    // Records what the lookup dialog showed: whether it opened, its label, its SQL and the names
    // listed.
    mivo::test::LookupSeen visto;
    answerLookup(pickBy(QStringLiteral("id"), QStringLiteral("G9")), &visto);
    tecla(Qt::Key_F3);
    QTRY_COMPARE(filho("edtCategoria")->text(), QStringLiteral("Tortas"));
    QCOMPARE(visto.label, QStringLiteral(" Caategorias"));
    tecla(Qt::Key_F12);
    const QStringList inserts = fake().postedMatching(QStringLiteral("^insert into products"));
    QCOMPARE(inserts.size(), 1);
    // The values start with the id the window generated into edtID, then R2 and the typed name.
    QVERIFY2(inserts.first().contains(QStringLiteral("values ('") + filho("edtID")->text()
                 + QStringLiteral("', 'R2', 'Torta de Limão', ")),
        qPrintable(inserts.first()));
    // The tail pins category G9 among the defaults a new product gets, so any change to the
    // insert's column order breaks this check.
    QVERIFY2(inserts.first().endsWith(QStringLiteral(", '', 'G9', 1, '', 0, '0');")),
        qPrintable(inserts.first()));
    QCOMPARE(m_programa->confirmations,
        QStringList { QStringLiteral("Novo Produto incluído com sucesso") });
}

// Esc on a New leaves browse mode with an empty id. F5 then opens a search first. When that search
// is cancelled, the mode is still Change with no id. Saving stops at the required-field message
// and posts no update.
void TstProdutos::cancelledNewLeavesNoIdToUpdate()
{
    QVERIFY(iniciar(mivo::test::ProgramHost::Backend::Fake));
    QVERIFY(abrir(QStringLiteral("R1"), QStringLiteral("Pizzaria Um")));
    tecla(Qt::Key_F2);
    digitar(filho("edtNome"), QStringLiteral("Pastel"));
    tecla(Qt::Key_Escape);
    QCOMPARE(m_janela->ModoEdicao(), TfrmCadastro::EditMode::Browse);
    QVERIFY(filho("edtID")->text().isEmpty());

    // Alterar then searches first; cancelled, saving stops at the empty id.
    mivo::test::LookupSeen visto;
    answerLookup(mivo::test::cancelLookup, &visto);
    tecla(Qt::Key_F5);
    QTRY_VERIFY(visto.opened);
    QCOMPARE(m_janela->ModoEdicao(), TfrmCadastro::EditMode::Change);
    tecla(Qt::Key_F12);
    QCOMPARE(m_prompts->lastMessage(), QStringLiteral("Campo obtigatório: "));
    QVERIFY(fake().postedMatching(QStringLiteral("^update products")).isEmpty());
}

// ---- against the test stack

void TstProdutos::deleteThenRestoreRoundTrip()
{
    // Fails instead of skipping when the stack is not configured, so a run without it reports
    // these tests red.
    QVERIFY2(!qEnvironmentVariableIsEmpty("MIVO_TEST_STACK"), "needs the test stack");
    // adminText returns one row as tab-separated fields. Here that is a live product with this
    // name, its restaurant's id and its restaurant's name, in that order.
    const QString linha = adminText(QStringLiteral(
        "select p.id, r.id, r.name from products p inner join restaurant r on r.id = "
        "p.restaurant_id where p.deleted_at is null and p.name = 'Pizza Calabresa' limit 1"));
    const QStringList campos = linha.split(QLatin1Char('\t'));
    QCOMPARE(campos.size(), 3);
    const QString id = campos.at(0);
    QVERIFY(iniciar(mivo::test::ProgramHost::Backend::Stack));
    QVERIFY(abrir(campos.at(1), campos.at(2)));
    mostrar(id);

    // The delete must raise no message. The database then holds a deleted_at, which the boolean
    // select returns as 1.
    bt("SpeedButton9")->click();
    QVERIFY2(m_prompts->messages.isEmpty(), qPrintable(m_prompts->messages.join('\n')));
    QCOMPARE(bt("SpeedButton9")->text(), QStringLiteral("Restaurar"));
    QCOMPARE(
        adminText(
            QStringLiteral("select deleted_at is not null from products where id = '%1'").arg(id)),
        QStringLiteral("1"));
    // Now among the deleted products, and restored from there.
    mostrar(id, true);
    QCOMPARE(bt("SpeedButton9")->text(), QStringLiteral("Restaurar"));
    bt("SpeedButton9")->click();
    QCOMPARE(bt("SpeedButton9")->text(), QStringLiteral("Excluir"));
    // A restored product has deleted_at back to null, which adminText prints as NULL.
    QCOMPARE(adminText(QStringLiteral("select deleted_at from products where id = '%1'").arg(id)),
        QStringLiteral("NULL"));
    QCOMPARE(m_programa->confirmations,
        (QStringList { QStringLiteral("Item excluído"), QStringLiteral("Item restaurado") }));
    // After the restore, the normal search lists the product again.
    mivo::test::LookupSeen visto;
    answerLookup(pickBy(QStringLiteral("id"), id), &visto);
    bt("btPesquisar")->click();
    QTRY_VERIFY(visto.opened);
    QVERIFY(visto.names.contains(QStringLiteral("Pizza Calabresa")));
}

// Copies a product of another restaurant into a destination restaurant, as a new product with its
// own id. The source row must stay byte for byte as it was.
void TstProdutos::copyOfAnotherRestaurantsProduct()
{
    QVERIFY2(!qEnvironmentVariableIsEmpty("MIVO_TEST_STACK"), "needs the test stack");
    adminText(QStringLiteral("delete from products where code = '%1'").arg(marca));
    const QString fonte = adminText(QStringLiteral(
        "select p.id from products p inner join restaurant r on r.id = p.restaurant_id where "
        "r.name = 'Sushi Mar' and p.name = 'Temaki Salmão'"));
    const QString destino
        = adminText(QStringLiteral("select id from restaurant where name = 'Sabor do Sertão'"));
    QVERIFY(!fonte.isEmpty() && !destino.isEmpty());
    // A snapshot of the source row, compared at the end to show the copy never wrote to it.
    const QString antes
        = adminText(QStringLiteral("select * from products where id = '%1'").arg(fonte));
    const QString categoria
        = adminText(QStringLiteral("select id from categories where restaurant_id = '%1' limit 1")
                        .arg(destino));

    QVERIFY(iniciar(mivo::test::ProgramHost::Backend::Stack));
    QVERIFY(abrir(destino, QStringLiteral("Sabor do Sertão")));
    // SpeedButton7 first asks for a name fragment, answered from this queue. It then opens a
    // lookup whose SQL ends with a like on that fragment. Picking the source fills a new product
    // in Insert mode.
    m_prompts->nextInputs.enqueue(QStringLiteral("Temaki Salm"));
    mivo::test::LookupSeen visto;
    answerLookup(pickBy(QStringLiteral("id"), fonte), &visto);
    bt("SpeedButton7")->click();
    // Waited for, because the lookup is answered by a timer after the click.
    QTRY_COMPARE(m_janela->ModoEdicao(), TfrmCadastro::EditMode::Insert);
    QVERIFY(visto.sql.endsWith(QStringLiteral("name like '%Temaki Salm%'")));
    const QString id = filho("edtID")->text();
    QVERIFY(id != fonte);
    QCOMPARE(filho("edtNome")->text(), QStringLiteral("Temaki Salmão"));
    const QString img
        = adminText(QStringLiteral("select img from products where id = '%1'").arg(fonte));
    QCOMPARE(m_janela->nomeImagem(), img);

    // The copy needs a category of the destination restaurant, picked through F3, before it can be
    // saved.
    answerLookup(pickBy(QStringLiteral("id"), categoria));
    tecla(Qt::Key_F3);
    QTRY_VERIFY(!filho("edtCategoria")->text().isEmpty());
    digitar(filho("edtPreco"), QStringLiteral("31,9"));
    digitar(filho("edtCOD"), marca);
    tecla(Qt::Key_F12);
    QVERIFY2(m_prompts->messages.isEmpty(), qPrintable(m_prompts->messages.join('\n')));
    // The saved row joins its columns with tabs. The price typed as 31,9 comes back as 31.90 from
    // the database, and the picture name is the source's.
    QCOMPARE(adminText(QStringLiteral("select restaurant_id, name, price, img, category_id, "
                                      "enabled, promocao from products where id = '%1'")
                           .arg(id)),
        QStringList({ destino, QStringLiteral("Temaki Salmão"), QStringLiteral("31.90"), img,
                        categoria, QStringLiteral("1"), QStringLiteral("0") })
            .join(QLatin1Char('\t')));
    QCOMPARE(adminText(QStringLiteral("select * from products where id = '%1'").arg(fonte)), antes);
    adminText(QStringLiteral("delete from products where code = '%1'").arg(marca));
}

// The picture search is driven from outside its modal dialog. A timer polls every 50 ms until the
// dialog has finished loading and lists rows. It then notes whether there were at least two rows
// and a preview, takes the current row's img and accepts.
void TstProdutos::pictureSearchHandsItsNameToTheProduct()
{
    QVERIFY2(!qEnvironmentVariableIsEmpty("MIVO_TEST_STACK"), "needs the test stack");
    const QString linha = adminText(QStringLiteral(
        "select p.id, r.id, r.name from products p inner join restaurant r on r.id = "
        "p.restaurant_id where p.deleted_at is null and p.name = 'Pizza Mussarela' limit 1"));
    const QStringList campos = linha.split(QLatin1Char('\t'));
    QCOMPARE(campos.size(), 3);
    const QString coca = adminText(
        QStringLiteral("select img from products where name = 'Coca-Cola Lata 350ml' limit 1"));
    QVERIFY(!coca.isEmpty());
    QVERIFY(iniciar(mivo::test::ProgramHost::Backend::Stack));
    QVERIFY(abrir(campos.at(1), campos.at(2)));
    mostrar(campos.at(0));
    // The name before the search, which the window must keep as the previous one.
    const QString antes = m_janela->nomeImagem();
    tecla(Qt::Key_F5);

    // The dialog: wait for its list and preview, take the row it stands on.
    bool viuLista = false;
    QString escolhida;
    // Parented to the window so it dies with it. The lambda writes this function's locals by
    // reference, so the QTRY_VERIFY below has to see it finish before the function returns.
    auto *timer = new QTimer(m_janela);
    connect(timer, &QTimer::timeout, timer, [&] {
        auto *dialogo = mivo::test::modalDialog<TfrmPesquisaImg>();
        if (!dialogo || dialogo->tmLoad()->isActive() || dialogo->Destino->recordCount() == 0)
            return;
        timer->stop();
        viuLista = dialogo->Destino->recordCount() >= 2 && !dialogo->imagem().isNull();
        escolhida = dialogo->Destino->asString(QStringLiteral("img"));
        dialogo->accept();
    });
    timer->start(50);
    // Answers the search-text prompt that SpeedButton10 shows before the dialog.
    m_prompts->nextInputs.enqueue(QStringLiteral("coca-cola lata"));
    bt("SpeedButton10")->click();
    QTRY_VERIFY(!escolhida.isEmpty());
    QVERIFY(viuLista);
    QCOMPARE(escolhida, coca);
    QCOMPARE(m_janela->nomeImagem(), coca);
    QCOMPARE(m_janela->nomeImagemAnterior(), antes);
    QVERIFY(!m_janela->imagemMostrada().isNull());
    // Cancelled so the stored product keeps its picture.
    m_janela->btCancelarClick();
}

QTEST_MAIN(TstProdutos)
#include "tst_produtos.moc"
