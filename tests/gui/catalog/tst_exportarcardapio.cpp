// The menu export: the short listing of a restaurant without categories, no stale rows
// after a failed fetch (scripted connector); a demo restaurant's whole listing, saved as a
// .txt file, equal byte for byte to a golden file (test stack).

#include "fakeconnector.h"
#include "programhost.h"
#include "scriptedprompts.h"
#include "teststack.h"
#include "untPrincipal.h"

#include "untExportarCardapio.h"

#include "session.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using Backend = mivo::test::ProgramHost::Backend;
using mivo::test::adminSql;
using mivo::test::adminText;
using mivo::test::answerLookup;
using mivo::test::pickBy;

namespace
{

// Separator line of 42 '=' that sits above and below each block of the listing.
const QString Igual42 = QString(42, QLatin1Char('='));

// The closing block every listing ends with.
const QStringList Fim
    = { QString(59, QLatin1Char('=')), QStringLiteral("                     FIM DO CARDAPIO"),
          QString(60, QLatin1Char('=')), QString() };

} // namespace

// Drives the menu export window through its menu action, restaurant lookup and buttons, then
// checks the listing lines, prompts, posted queries and the saved file.
class TstExportarCardapio final : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void restaurantWithoutCategories();
    void failedFetchListsNoStaleRows();

    void demoRestaurantEqualsTheGoldenListing();

private:
    // Creates the prompts and host; with the scripted connector it also sets city C1 and answers
    // its restaurant query with R1.
    bool iniciar(Backend backend);
    // Opens the window from its menu entry and chooses the restaurant `id`.
    void escolher(const QString &id);
    mivo::test::FakeConnector &fake() { return m_programa->fake(); }
    // Looks the button up by object name; the result is null when the window has no such child.
    QPushButton *bt(const char *nome) const
    {
        return m_janela->findChild<QPushButton *>(QString::fromLatin1(nome));
    }

    std::unique_ptr<mivo::test::ScriptedPrompts> m_prompts;
    std::unique_ptr<mivo::test::ProgramHost> m_programa;
    QPointer<TfrmExportarCardapio> m_janela;
};

bool TstExportarCardapio::iniciar(Backend backend)
{
    m_prompts = std::make_unique<mivo::test::ScriptedPrompts>();
    m_programa = mivo::test::ProgramHost::started(
        mivo::test::ProgramHost::Confirmations::Recorded, backend);
    if (!m_programa)
        return false;
    if (backend == Backend::Fake) {
        mivo::session().setCity(QStringLiteral("C1"), QStringLiteral("Cidade"), QString());
        // The pattern is anchored at both ends, so only that exact restaurant query for C1 gets
        // the R1 reply.
        fake().answer(QStringLiteral("^select \\* from restaurant where city_id = 'C1'$"),
            "[{\"id\":\"R1\",\"name\":\"Pizzaria Um\",\"city_id\":\"C1\"}]");
    }
    return true;
}

void TstExportarCardapio::escolher(const QString &id)
{
    // The window is opened by triggering its main-window action and then found among the main
    // window's children.
    mivo::test::action("ExportarCardapio1")->trigger();
    m_janela = frmPrincipal->findChild<TfrmExportarCardapio *>();
    QVERIFY(m_janela);
    QVERIFY(QTest::qWaitForWindowExposed(m_janela));
    QCOMPARE(m_janela->windowTitle(), QStringLiteral("Mivo - Exportar Cardápio"));
    mivo::test::LookupSeen visto;
    // Scripts the next lookup dialog to pick the row whose id matches and to record what it
    // showed; Button1 opens that lookup.
    answerLookup(pickBy(QStringLiteral("id"), id), &visto);
    bt("Button1")->click();
    // Polls until the window holds the chosen id, since the choice may land after the click
    // returns.
    QTRY_COMPARE(m_janela->idRestaurante(), id);
    QCOMPARE(visto.label, QStringLiteral(" Restaurante"));
}

void TstExportarCardapio::cleanup()
{
    // The host is destroyed before the prompts it was started with.
    m_programa.reset();
    m_prompts.reset();
}

void TstExportarCardapio::restaurantWithoutCategories()
{
    QVERIFY(iniciar(Backend::Fake));
    mivo::test::action("ExportarCardapio1")->trigger();
    m_janela = frmPrincipal->findChild<TfrmExportarCardapio *>();
    QVERIFY(m_janela);
    // Listing before choosing a restaurant only prompts and posts no query.
    bt("Button2")->click();
    QCOMPARE(m_prompts->lastMessage(), QStringLiteral("Escolha o restaurante antes de continuar"));
    QVERIFY(fake().posted.isEmpty());

    escolher(QStringLiteral("R1"));
    bt("Button2")->click();
    // With no categories the listing is the heading, two separators with nothing between them, a
    // blank line and the closing block.
    QCOMPARE(m_janela->linhas(),
        QStringList({ QStringLiteral("CATEGORIAS"), Igual42, Igual42, QString() }) + Fim);
    QCOMPARE(fake().posted.last(),
        QStringLiteral("select * from categories where restaurant_id = 'R1' order by order_index"));
}

void TstExportarCardapio::failedFetchListsNoStaleRows()
{
    QVERIFY(iniciar(Backend::Fake));
    // Two categories: G1 gets one product, and G2's product query is refused with a driver message
    // and code.
    fake().answer(QStringLiteral("^select \\* from categories where restaurant_id = 'R1'"),
        "[{\"id\":\"G1\",\"name\":\"Pizzas\",\"order_index\":1},"
        "{\"id\":\"G2\",\"name\":\"Bebidas\",\"order_index\":2}]");
    fake().answer(QStringLiteral("^select \\* from products where category_id = 'G1'$"),
        "[{\"id\":\"P1\",\"name\":\"Pizza\",\"description\":\"Grande\",\"price\":12.5,"
        "\"enabled\":1,\"promocao\":0,\"promocao_price\":null,\"img\":\"p.jpg\"}]");
    fake().refuse(QStringLiteral("^select \\* from products where category_id = 'G2'$"),
        QStringLiteral("Lost connection to server during query"), 2013);
    escolher(QStringLiteral("R1"));
    bt("Button2")->click();
    const QString fimProduto
        = QStringLiteral("     ------------------ FIM DO PRODUTO ------------------");
    const QString fimCategoria
        = QStringLiteral("==================== FIM DA CATEGIRIA ====================");
    // G2 keeps its heading, separator and closing lines but holds no product, so none of G1's rows
    // are repeated there. The 12.5 price prints as 12,5, and the null promotional price leaves an
    // empty field between the pipes.
    QCOMPARE(m_janela->linhas(),
        QStringList({ QStringLiteral("CATEGORIAS"), Igual42, QStringLiteral("Pizzas|1"),
            QStringLiteral("Bebidas|2"), Igual42, QString(), QStringLiteral("CATEGORIA: Pizzas"),
            Igual42, QStringLiteral("     PRODUTO: Pizza|Grande|12,5|1|0|| Imagem: p.jpg"),
            fimProduto, QString(), fimCategoria, QString(), QStringLiteral("CATEGORIA: Bebidas"),
            Igual42, fimCategoria, QString() })
            + Fim);
    // The refusal yields exactly one prompt in plain words; the driver's text goes only to the
    // details.
    QCOMPARE(m_prompts->messages.size(), 1);
    QCOMPARE(m_prompts->messages.first(),
        QStringLiteral("A conexão com o banco de dados caiu. Tente de novo."));
    QVERIFY(m_prompts->details.value(0).contains(
        QStringLiteral("Lost connection to server during query")));
    // G1's product was followed by a query for its variations.
    QVERIFY(fake().posted.contains(
        QStringLiteral("select * from variation where product_id = 'P1'order by order_index")));
}

void TstExportarCardapio::demoRestaurantEqualsTheGoldenListing()
{
    QVERIFY2(!qEnvironmentVariableIsEmpty("MIVO_TEST_STACK"), "needs the test stack");
    // One row of restaurant id, city id and category id; exactly three tab-separated fields show
    // the row was found.
    const QStringList restaurante
        = adminText(QStringLiteral("select r.id, r.city_id, c.id from restaurant r inner join "
                                   "categories c on c.restaurant_id = r.id where r.name = "
                                   "'Pizzaria do Cariri' and c.name = 'Pizzas'"))
              .split(QLatin1Char('\t'));
    QCOMPARE(restaurante.size(), 3);
    // A half-real price and a discount never set, beside the demo menu.
    const QString marca = QStringLiteral("TESTE-CARDAPIO-FATIA");
    // Removes any leftover product with that id, then inserts it with a pipe inside the name, a
    // 12.5 price and a null promotional price.
    adminSql(
        QStringLiteral("delete from products where id = '%1'; insert into products (id, "
                       "restaurant_id, name, description, price, price_start, img, "
                       "category_id, enabled, code, promocao, promocao_price) values ('%1', "
                       "'%2', 'Fatia | Teste', 'Avulsa', 12.5, 12.5, 'fatia.jpg', '%3', 1, '', "
                       "0, null)")
            .arg(marca, restaurante.at(0), restaurante.at(2)));

    QVERIFY(iniciar(Backend::Stack));
    // Sets the restaurant's city so the lookup offers that restaurant.
    mivo::session().setCity(restaurante.at(1), QStringLiteral("Juazeiro do Norte"), QString());
    escolher(restaurante.at(0));
    bt("Button2")->click();
    QVERIFY2(m_prompts->messages.isEmpty(), qPrintable(m_prompts->messages.join('\n')));

    // The temporary folder and the saved file are removed when pasta goes out of scope.
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    // The next save dialog answers with a path without a suffix; the file is expected under that
    // name plus .txt.
    m_prompts->nextFiles.enqueue(pasta.filePath(QStringLiteral("cardapio")));
    bt("btSalvar")->click();
    // The test product is deleted right after saving, before any check can end the test and leave
    // it in the stack.
    adminSql(QStringLiteral("delete from products where id = '%1'").arg(marca));
    QFile salvo(pasta.filePath(QStringLiteral("cardapio.txt")));
    QVERIFY2(salvo.open(QIODevice::ReadOnly), "saved with the .txt suffix");
    const QByteArray obtido = salvo.readAll();
    // The golden file is read from the source tree named by MIVO_SOURCE_DIR.
    QFile golden(qEnvironmentVariable("MIVO_SOURCE_DIR")
        + QStringLiteral("/tests/gui/catalog/cardapio_pizzaria_do_cariri.txt"));
    QVERIFY(golden.open(QIODevice::ReadOnly));
    const QByteArray esperado = golden.readAll();
    // On a mismatch the obtained bytes are written to the temp folder and the failure names that
    // file, so it can be compared with the golden one.
    if (obtido != esperado) {
        QFile copia(QDir::temp().filePath(QStringLiteral("cardapio_obtido.txt")));
        if (copia.open(QIODevice::WriteOnly))
            copia.write(obtido);
        QFAIL(qPrintable(QStringLiteral("the listing differs from the golden file; got %1")
                             .arg(copia.fileName())));
    }
}

QTEST_MAIN(TstExportarCardapio)
#include "tst_exportarcardapio.moc"
