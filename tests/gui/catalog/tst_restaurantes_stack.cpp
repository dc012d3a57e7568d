// The restaurant register against the test stack: what the server holds after New, Change,
// the hours editor, the fee panel, a picture and a move, and the demo data it is shown with.

#include "tst_restaurantes_apoio.h"

#include "scriptedprompts.h"
#include "teststack.h"

#include "restaurantfees.h"
#include "restauranthours.h"

#include "imagetransfer.h"

#include "session.h"
#include "untDM.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace apoio;
using mivo::test::adminText;

namespace
{

// Rows of this test: ids starting with the prefix, and what the forms create in its cities.
const QString prefixo = QStringLiteral("7E57AE57-");
// Two cities of this test's own. The session is set to cidadeA in init, so the list shows only its
// restaurants and New takes its city_id from it. cidadeB holds a single neighbourhood and is where
// the move test sends s1.
const QString cidadeA = QStringLiteral("7E57AE57-0000-4000-8000-0000000000C1");
const QString cidadeB = QStringLiteral("7E57AE57-0000-4000-8000-0000000000C2");
// Each fixed id carries the prefix, so apagarDados finds it again. s1 opens at 10:00 and s2 at
// 07:00, 11:00 and 18:00, inserted in id order. s3 starts with the picture name 'velha.jpg'.
const QString s1 = QStringLiteral("7E57AE57-0000-4000-8000-0000000000A1"); // one hours row
const QString s2 = QStringLiteral("7E57AE57-0000-4000-8000-0000000000A2"); // three hours rows
const QString s3 = QStringLiteral("7E57AE57-0000-4000-8000-0000000000A3"); // a picture

// Makes an SQL string literal by doubling every single quote, then wrapping the result in quotes.
// For example, a'b becomes 'a''b'. Every id and city that goes into the admin queries passes
// through it.
QString q(const QString &texto)
{
    QString t = texto;
    t.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

// Child rows go first. Their subqueries select restaurants by city while those restaurant rows
// still exist, which catches restaurants the form created with generated ids. Run after the
// restaurant delete, those subqueries would match nothing.
const QString apagarDados = QStringLiteral(
    "delete from time_window where id like '7E57AE57-%' or restaurant_id in (select id from "
    "restaurant where city_id like '7E57AE57-%');"
    "delete from restaurant_neighborhoods where restaurant_id in (select id from restaurant "
    "where city_id like '7E57AE57-%');"
    "delete from restaurant where id like '7E57AE57-%' or city_id like '7E57AE57-%';"
    "delete from neighborhoods where city_id like '7E57AE57-%';"
    "delete from cities where id like '7E57AE57-%';");

// Builds a positional insert: the id, the restaurant, then seven open/close pairs. Every day gets
// the same opening time and closes at 22:00:00, so 16 values in all. It depends on time_window's
// column order being id, restaurant_id, then the day pairs.
QString horario(const QString &id, const QString &restaurante, const QString &abre)
{
    QStringList valores { q(id), q(restaurante) };
    for (int i = 0; i < 7; ++i)
        valores << q(abre) << q(QStringLiteral("22:00:00"));
    return QStringLiteral("insert into time_window values (%1);").arg(valores.join(", "));
}

// Reads the admin reply as a number. A reply that is not a number, such as an error text, reads as
// 0.
int contar(const QString &sql)
{
    return adminText(sql).toInt();
}

} // namespace

// Each test starts from init's freshly inserted rows and a newly started program, with the
// register open on cidadeA's three restaurants. cleanup cancels any edit still open and then shuts
// the program down.
class TstRestaurantesStack final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void newThenSaveStoresOneRestaurantAndAFeeRowPerNeighbourhood();
    void newThenCancelLeavesNoRowInAnyTable();
    void amountsFlagsAndCepRoundTrip();
    void hoursRoundTrip();
    void hoursAfterNewNeverTouchAnotherRestaurant();
    void feesRoundTrip();
    void pictureIsUploadedThenStored();
    void refusedUploadKeepsTheOldPicture();
    void moveToAnotherCity();
    void demoDataShowsWhole();

private:
    // Finds a control of the open window by its object name. It yields null when no child of type
    // T has that name.
    template <class T = QWidget> T *filho(const char *nome) const
    {
        return janela->findChild<T *>(QString::fromLatin1(nome));
    }
    QLineEdit *edit(const char *nome) const { return filho<QLineEdit>(nome); }
    QToolButton *bt(const char *nome) const { return filho<QToolButton>(nome); }
    mivo::RecordSet *lista() const
    {
        return janela->findChild<mivo::RecordSet *>(QStringLiteral("qrRestaurant"));
    }
    // Puts the row with this id under the list's cursor, then presses F5 to edit it. A failing
    // check here returns only from this helper, so the calling test goes on running.
    void alterar(const QString &id)
    {
        QVERIFY(lista()->locate(QStringLiteral("id"), id));
        tecla(janela, Qt::Key_F5);
        QCOMPARE(janela->ModoEdicao(), TfrmCadastro::EditMode::Change);
    }
    // Enters Change and leaves it with Escape. The record stays on screen in Browse, with its
    // hours and fees loaded, but cannot be edited.
    void mostrar(const QString &id)
    {
        alterar(id);
        tecla(janela, Qt::Key_Escape);
        QCOMPARE(janela->ModoEdicao(), TfrmCadastro::EditMode::Browse);
    }
    // Escape in Browse closes the window. The QPointer turns null once the window is deleted,
    // which QTRY_VERIFY waits for. The window is then opened again and reads everything back from
    // the server; `linhas` is how many rows it must list.
    void reabrir(int linhas)
    {
        tecla(janela, Qt::Key_Escape);
        QTRY_VERIFY(!janela);
        janela = abrir(linhas);
        QVERIFY(janela);
    }
    // F2 starts New. The id is read before typing because New fills edtID, and the tests use it to
    // query the server. Only the name and address are typed; everything else keeps New's defaults.
    QString novo(const QString &nome)
    {
        tecla(janela, Qt::Key_F2);
        const QString id = edit("edtID")->text();
        digitar(edit("edtNome"), nome);
        digitar(edit("edtEndereco"), QStringLiteral("Rua do Teste, 1"));
        return id;
    }
    // One sum over the three tables that New and Save write to. An unchanged total shows that a
    // cancelled New left nothing in any of them.
    int totalLinhas() const
    {
        return contar(QStringLiteral("select (select count(*) from restaurant) + (select count(*) "
                                     "from time_window) + (select count(*) from "
                                     "restaurant_neighborhoods)"));
    }

    // Becomes XDG_DATA_HOME in initTestCase, so the program's local data lands in a directory
    // removed after the run.
    QTemporaryDir dados;
    // Recorded messages, queued answers and queued file choices. A fresh one is made in every
    // init, so nothing carries over between tests.
    std::unique_ptr<mivo::test::ScriptedPrompts> prompts;
    // Started with recorded confirmations; hoursRoundTrip reads them from `confirmations`.
    std::unique_ptr<mivo::test::ProgramHost> programa;
    // Becomes null by itself when the window is destroyed, which reabrir and cleanup rely on.
    QPointer<TfrmRestaurantes> janela;
};

void TstRestaurantesStack::initTestCase()
{
    // A failure in initTestCase stops every test of the run, so without the stack nothing else
    // runs.
    QVERIFY2(!qEnvironmentVariableIsEmpty("MIVO_TEST_STACK"), "needs the test stack");
    QVERIFY(dados.isValid());
    // Set here, before any program is started in init.
    qputenv("XDG_DATA_HOME", dados.path().toUtf8());
}

void TstRestaurantesStack::cleanupTestCase()
{
    // Removes whatever rows the last test left behind.
    adminText(apagarDados);
}

void TstRestaurantesStack::init()
{
    // Deletes first, so rows left by an interrupted run cannot collide with the fixed ids inserted
    // below.
    adminText(apagarDados);
    QStringList sql;
    // The CEP is stored as the number 1001000, without its leading zero; the form has to show it
    // as 01.001-000.
    sql << QStringLiteral("insert into cities (id, name, cep) values (%1, 'Cidade A (teste "
                          "restaurantes)', 1001000), (%2, 'Cidade B (teste restaurantes)', "
                          "63000000);")
               .arg(q(cidadeA), q(cidadeB));
    // cidadeA has three neighbourhoods, so "add all" yields three fee rows. 'Outro' belongs to
    // cidadeB and must never be added for a cidadeA restaurant.
    sql << QStringLiteral("insert into neighborhoods (id, name, city_id) values "
                          "('7E57AE57-0000-4000-8000-0000000000B1', 'Aldeota', %1), "
                          "('7E57AE57-0000-4000-8000-0000000000B2', 'Benfica', %1), "
                          "('7E57AE57-0000-4000-8000-0000000000B3', 'Centro', %1), "
                          "('7E57AE57-0000-4000-8000-0000000000B9', 'Outro', %2);")
               .arg(q(cidadeA), q(cidadeB));
    // All three restaurants are in cidadeA, so abrir(3) waits for exactly these rows. Only s3 has
    // a picture name.
    sql << QStringLiteral(
        "insert into restaurant (id, name, address, image, cep, city_id, "
        "delivery_fee, min_order, enabled, soon, is_new, delivery_time) values "
        "(%1, 'Um (teste)', 'Rua 1', '', 1001000, %4, 5, 20, 1, 0, 0, '30-40'), "
        "(%2, 'Dois (teste)', 'Rua 2', '', 1001000, %4, 5, 20, 1, 0, 0, '30-40'), "
        "(%3, 'Tres (teste)', 'Rua 3', 'velha.jpg', 1001000, %4, 5, 20, 1, 0, "
        "0, '30-40');")
               .arg(q(s1), q(s2), q(s3), q(cidadeA));
    sql << horario(
        prefixo + QStringLiteral("0000-4000-8000-000000000011"), s1, QStringLiteral("10:00:00"));
    sql << horario(
        prefixo + QStringLiteral("0000-4000-8000-000000000021"), s2, QStringLiteral("07:00:00"));
    sql << horario(
        prefixo + QStringLiteral("0000-4000-8000-000000000022"), s2, QStringLiteral("11:00:00"));
    sql << horario(
        prefixo + QStringLiteral("0000-4000-8000-000000000023"), s2, QStringLiteral("18:00:00"));
    // Every statement is sent in one call. The reply must not contain the "<erro>" marker.
    QVERIFY(!adminText(sql.join(QString())).contains(QLatin1String("<erro>")));

    prompts = std::make_unique<mivo::test::ScriptedPrompts>();
    programa = std::make_unique<mivo::test::ProgramHost>(
        mivo::test::ProgramHost::Confirmations::Recorded);
    QString erro;
    QVERIFY2(programa->start(&erro), qPrintable(erro));
    // The city is set before the window opens, so the first load lists cidadeA's restaurants.
    mivo::session().setCity(cidadeA, QStringLiteral("Cidade A"), QStringLiteral("1001000"));
    janela = abrir(3);
    QVERIFY(janela);
}

void TstRestaurantesStack::cleanup()
{
    // Cancels a New or Change still open before the program goes away. The QPointer guard covers
    // tests whose window is already closed.
    if (janela && janela->ModoEdicao() != TfrmCadastro::EditMode::Browse)
        bt("btCancelar")->click();
    // The program is destroyed first, while the prompts object it may still call into still
    // exists.
    programa.reset();
    prompts.reset();
}

void TstRestaurantesStack::newThenSaveStoresOneRestaurantAndAFeeRowPerNeighbourhood()
{
    // The apostrophe travels from typing through to the server; the count below matches it with
    // the quote doubled.
    const QString id = novo(QStringLiteral("Novo D'Ouro (teste)"));
    tecla(janela, Qt::Key_F12);
    QVERIFY2(prompts->messages.isEmpty(), qPrintable(prompts->messages.join('\n')));
    QCOMPARE(janela->ModoEdicao(), TfrmCadastro::EditMode::Browse);

    QCOMPARE(contar(QStringLiteral("select count(*) from restaurant where name = 'Novo D''Ouro "
                                   "(teste)'")),
        1);
    // New's defaults as stored: the session's city and that city's CEP, soon and is_new both 1,
    // and closed_by_mivo left NULL. Columns come back separated by tabs.
    QCOMPARE(adminText(QStringLiteral("select city_id, cep, soon, is_new, closed_by_mivo from "
                                      "restaurant where id = %1")
                           .arg(q(id))),
        cidadeA + QStringLiteral("\t1001000\t1\t1\tNULL"));
    // New also writes exactly one hours row, with every time at 00:00:00.
    QCOMPARE(adminText(QStringLiteral("select count(*), min(mon_open), max(sun_close) from "
                                      "time_window where restaurant_id = %1")
                           .arg(q(id))),
        QStringLiteral("1\t00:00:00\t00:00:00"));
    // One zero-amount fee row for each distinct neighbourhood, all of them in cidadeA. A row for
    // 'Outro' would make min(city_id) differ or the count exceed 3.
    QCOMPARE(adminText(QStringLiteral("select count(*), count(distinct x.neighborhood_id), "
                                      "sum(x.delivery_fee + x.delivery_fee2_from + "
                                      "x.delivery_fee2), min(n.city_id) from "
                                      "restaurant_neighborhoods x inner join neighborhoods n on "
                                      "n.id = x.neighborhood_id where x.restaurant_id = %1")
                           .arg(q(id))),
        QStringLiteral("3\t3\t0.00\t") + cidadeA);
    QCOMPARE(filho<DataGrid>("DBGrid2")->model()->rowCount(), 3);

    // "++" on it: every neighbourhood has its row, nothing added.
    alterar(id);
    // The queued Yes answers the confirmation that "add all" asks. A count still at 3 proves no
    // duplicates were added.
    prompts->nextAnswers.enqueue(mivo::Prompts::Answer::Yes);
    bt("btAdicionarTodos")->click();
    QCOMPARE(contar(QStringLiteral("select count(*) from restaurant_neighborhoods where "
                                   "restaurant_id = %1")
                        .arg(q(id))),
        3);
}

void TstRestaurantesStack::newThenCancelLeavesNoRowInAnyTable()
{
    const int antes = totalLinhas();
    novo(QStringLiteral("Cancelado (teste)"));
    tecla(janela, Qt::Key_Escape);
    QCOMPARE(janela->ModoEdicao(), TfrmCadastro::EditMode::Browse);
    QCOMPARE(totalLinhas(), antes);
}

void TstRestaurantesStack::amountsFlagsAndCepRoundTrip()
{
    const QString id = novo(QStringLiteral("Valores (teste)"));
    // Typed with a decimal comma, stored as 7.50. min_order is not typed, so the 10.00 expected
    // below is New's default.
    digitar(filho<NumberEdit>("edtTaxaEntrega"), QStringLiteral("7,50"));
    // Eight digits typed are stored as the number 1001000. Ticking cbCartao sets
    // delivery_credit_card to 1, and clicking cbNovo turns New's is_new of 1 into 0.
    digitar(edit("edtCEP"), QStringLiteral("01001000"));
    filho<QCheckBox>("cbCartao")->click();
    filho<QCheckBox>("cbNovo")->click();
    tecla(janela, Qt::Key_F12);
    QCOMPARE(adminText(QStringLiteral("select delivery_fee, min_order, cep, "
                                      "delivery_credit_card, is_new from restaurant where id = %1")
                           .arg(q(id))),
        QStringLiteral("7.50\t10.00\t1001000\t1\t0"));

    // Change: 10 reais and 7,50 the other way round, flags flipped again.
    alterar(id);
    digitar(filho<NumberEdit>("edtTaxaEntrega"), QStringLiteral("10"));
    digitar(filho<NumberEdit>("edtPedidoMinimo"), QStringLiteral("7,50"));
    // These clicks set closed_by_mivo and online_payment to 1; the boxes ticked before keep their
    // state.
    filho<QCheckBox>("cbSuspender")->click();
    filho<QCheckBox>("cbPagamentoOnline")->click();
    tecla(janela, Qt::Key_F12);
    QCOMPARE(adminText(QStringLiteral("select delivery_fee, min_order, closed_by_mivo, "
                                      "online_payment from restaurant where id = %1")
                           .arg(q(id))),
        QStringLiteral("10.00\t7.50\t1\t1"));

    // Read back from the server: the CEP with its leading zero, the amounts, the flags.
    reabrir(4);
    alterar(id);
    // The mask brings the leading zero back from the stored number 1001000.
    QCOMPARE(edit("edtCEP")->displayText(), QStringLiteral("01.001-000"));
    QCOMPARE(filho<NumberEdit>("edtTaxaEntrega")->valor(), 10.0);
    QCOMPARE(filho<NumberEdit>("edtPedidoMinimo")->valor(), 7.5);
    QVERIFY(filho<QCheckBox>("cbSuspender")->isChecked());
    QVERIFY(filho<QCheckBox>("cbPagamentoOnline")->isChecked());
    QVERIFY(filho<QCheckBox>("cbCartao")->isChecked());
    QVERIFY(!filho<QCheckBox>("cbNovo")->isChecked());
    // cbAtivo was never clicked, so it shows New's enabled default.
    QVERIFY(filho<QCheckBox>("cbAtivo")->isChecked());
}

void TstRestaurantesStack::hoursRoundTrip()
{
    // A snapshot of every other test restaurant's hours. Comparing it at the end proves that the
    // edits on s1 wrote no other row.
    const QString dosOutros = QStringLiteral(
        "select group_concat(concat(id, ' ', mon_open, ' ', sun_close) order by id) from "
        "time_window where restaurant_id <> %1 and restaurant_id like '7E57AE57-%'")
                                  .arg(q(s1));
    const QString outrosAntes = adminText(dosOutros);

    mostrar(s1);
    QCOMPARE(edit("edtSegAbre")->displayText(), QStringLiteral("10:00"));
    focar(edit("edtNome")); // the main window active again, as after a click
    // The first click opens an empty row to type into; the second saves it. 56 digits fill 7 days
    // × open and close × 4 digits, giving 08:00–14:00 on every day.
    bt("btIncluir")->click();
    digitarNoFoco(QStringLiteral("08001400").repeated(7));
    bt("btIncluir")->click();
    QVERIFY2(prompts->messages.isEmpty(), qPrintable(prompts->messages.join('\n')));
    // The saved row's id is generated by the program: 36 characters and not the test prefix.
    // apagarDados still finds it through s1.
    const QString novaLinha = janela->horarios()->linhas()->asString(QStringLiteral("id"));
    QVERIFY(novaLinha.size() == 36 && !novaLinha.startsWith(prefixo));
    QCOMPARE(adminText(QStringLiteral("select restaurant_id, mon_open, mon_close, sun_open, "
                                      "sun_close from time_window where id = %1")
                           .arg(q(novaLinha))),
        s1 + QStringLiteral("\t08:00:00\t14:00:00\t08:00:00\t14:00:00"));

    // Changed to 09:30 on the row shown (the new one).
    bt("btAltHorarios")->click();
    digitar(edit("edtSegAbre"), QStringLiteral("0930"));
    bt("btAltHorarios")->click();
    QCOMPARE(adminText(QStringLiteral("select mon_open, mon_close from time_window where id = %1")
                           .arg(q(novaLinha))),
        QStringLiteral("09:30:00\t14:00:00"));
    QCOMPARE(programa->confirmations.last(), QStringLiteral("Concluído"));

    // An empty time is refused by name, before the server sees it.
    bt("btAltHorarios")->click();
    // Emptying Wednesday's closing time makes the save refuse with a message naming the day and
    // the field. The server still holds 14:00:00 for that field.
    apagar(edit("edtQuaFecha"));
    bt("btAltHorarios")->click();
    QCOMPARE(prompts->messages, QStringList { QStringLiteral("Horário inválido: Quarta - Fecha") });
    QCOMPARE(
        adminText(
            QStringLiteral("select wed_close from time_window where id = %1").arg(q(novaLinha))),
        QStringLiteral("14:00:00"));
    bt("btIncluir")->click(); // "C"

    // Deleted: gone from the server; the first row stays.
    prompts->nextAnswers.enqueue(mivo::Prompts::Answer::Yes);
    // Deletes the row on screen once the queued Yes is given. s1's original 10:00 row must remain.
    bt("SpeedButton9")->click();
    QCOMPARE(
        contar(QStringLiteral("select count(*) from time_window where id = %1").arg(q(novaLinha))),
        0);
    QCOMPARE(
        contar(
            QStringLiteral("select count(*) from time_window where restaurant_id = %1").arg(q(s1))),
        1);
    QCOMPARE(adminText(dosOutros), outrosAntes);

    // Three rows stepped with ">": 2, 3, 3, and ">" is disabled.
    mostrar(s2);
    QCOMPARE(edit("edtSegAbre")->displayText(), QStringLiteral("07:00"));
    // Each ">" steps to the next row. On the last row the third click stays at 18:00, and the
    // button is then disabled.
    for (const char *hora : { "11:00", "18:00", "18:00" }) {
        bt("SpeedButton10")->click();
        QCOMPARE(edit("edtSegAbre")->displayText(), QString::fromLatin1(hora));
    }
    QVERIFY(!bt("SpeedButton10")->isEnabled());
}

void TstRestaurantesStack::hoursAfterNewNeverTouchAnotherRestaurant()
{
    // s1's and s2's hours before the test; they must be unchanged at both checkpoints.
    const QString todas = QStringLiteral(
        "select group_concat(concat(id, ' ', mon_open) order by id) from time_window where "
        "restaurant_id in (%1, %2)")
                              .arg(q(s1), q(s2));
    const QString antes = adminText(todas);
    // s2's rows are in the hours editor when New starts. Changing the hours after saving must hit
    // the new restaurant's single row, which turns from 00:00 to 12:00.
    mostrar(s2); // another restaurant's rows on screen
    const QString id = novo(QStringLiteral("Depois do novo (teste)"));
    tecla(janela, Qt::Key_F12);
    QCOMPARE(janela->ModoEdicao(), TfrmCadastro::EditMode::Browse);

    bt("btAltHorarios")->click();
    digitar(edit("edtSegAbre"), QStringLiteral("1200"));
    bt("btAltHorarios")->click();
    QCOMPARE(
        adminText(
            QStringLiteral("select mon_open from time_window where restaurant_id = %1").arg(q(id))),
        QStringLiteral("12:00:00"));
    // Removes the new restaurant's only hours row and leaves s1 and s2 untouched.
    prompts->nextAnswers.enqueue(mivo::Prompts::Answer::Yes);
    bt("SpeedButton9")->click();
    QCOMPARE(
        contar(
            QStringLiteral("select count(*) from time_window where restaurant_id = %1").arg(q(id))),
        0);
    QCOMPARE(adminText(todas), antes);

    // A cancelled New: the hours editor has no restaurant to write for.
    mostrar(s2);
    novo(QStringLiteral("Desistido (teste)"));
    tecla(janela, Qt::Key_Escape);
    // After the cancel nothing is shown, so the add, change and delete buttons are all disabled.
    QVERIFY(!bt("btIncluir")->isEnabled() && !bt("btAltHorarios")->isEnabled()
        && !bt("SpeedButton9")->isEnabled());
    QCOMPARE(adminText(todas), antes);
}

void TstRestaurantesStack::feesRoundTrip()
{
    alterar(s1);
    // s1 starts with no fee rows.
    QCOMPARE(filho<DataGrid>("DBGrid2")->model()->rowCount(), 0);
    // "Add all" twice, each time answered Yes; the second pass must add nothing.
    for (int vez = 0; vez < 2; ++vez) {
        prompts->nextAnswers.enqueue(mivo::Prompts::Answer::Yes);
        bt("btAdicionarTodos")->click();
    }
    QCOMPARE(adminText(QStringLiteral("select count(*), count(distinct neighborhood_id) from "
                                      "restaurant_neighborhoods where restaurant_id = %1")
                           .arg(q(s1))),
        QStringLiteral("3\t3"));
    QCOMPARE(filho<DataGrid>("DBGrid2")->model()->rowCount(), 3);

    // The fee row under the grid's cursor, which the dialog edits and the single delete removes.
    const QString linha = janela->taxas()->linhas()->asString(QStringLiteral("id"));
    // Installed before the click because the dialog is modal. The click only returns once the
    // answer has closed it. The timer checks every 20 ms and gives up after 30 s.
    responder<TfrmTaxaEntrega>([&](TfrmTaxaEntrega *dialogo) {
        digitar(
            dialogo->findChild<NumberEdit *>(QStringLiteral("edtTaxa")), QStringLiteral("7,50"));
        digitar(
            dialogo->findChild<NumberEdit *>(QStringLiteral("edtAPartirDe")), QStringLiteral("50"));
        digitar(dialogo->findChild<NumberEdit *>(QStringLiteral("edtTaxaCondicionada")),
            QStringLiteral("0"));
        // F12 on the dialog's focused field saves it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F12);
    });
    bt("btAlterarTaxas")->click();
    QCOMPARE(adminText(QStringLiteral("select delivery_fee, delivery_fee2_from, delivery_fee2 from "
                                      "restaurant_neighborhoods where id = %1")
                           .arg(q(linha))),
        QStringLiteral("7.50\t50.00\t0.00"));
    // The grid shows the stored amounts.
    QVERIFY(janela->taxas()->linhas()->locate(QStringLiteral("id"), linha));
    QCOMPARE(janela->taxas()->linhas()->asFloat(QStringLiteral("delivery_fee")), 7.5);

    // "-", then "- -".
    prompts->nextAnswers.enqueue(mivo::Prompts::Answer::Yes);
    // Removes only the current row. "- -" then removes the two left, and the grid empties.
    bt("btExcluirBairro")->click();
    QCOMPARE(contar(QStringLiteral("select count(*) from restaurant_neighborhoods where id = %1")
                        .arg(q(linha))),
        0);
    prompts->nextAnswers.enqueue(mivo::Prompts::Answer::Yes);
    bt("btExcluirTodos")->click();
    QCOMPARE(contar(QStringLiteral("select count(*) from restaurant_neighborhoods where "
                                   "restaurant_id = %1")
                        .arg(q(s1))),
        0);
    QCOMPARE(filho<DataGrid>("DBGrid2")->model()->rowCount(), 0);
}

void TstRestaurantesStack::pictureIsUploadedThenStored()
{
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("logo.jpeg"));
    // A 120-pixel square JPEG. The server's copy must equal these bytes exactly.
    const QByteArray bytes = imagem("jpeg", 120, Qt::darkBlue);
    QVERIFY(gravarArquivo(arquivo, bytes));

    alterar(s3);
    // The file chooser that F7 opens is answered with this path.
    prompts->nextFiles.enqueue(arquivo);
    tecla(janela, Qt::Key_F7);
    const QString nome = janela->nomeImagem();
    // 41 characters: 36 before the five-character ".jpeg", the length of the generated ids above.
    QVERIFY2(nome.endsWith(QLatin1String(".jpeg")) && nome.size() == 41, qPrintable(nome));
    tecla(janela, Qt::Key_F12);
    QVERIFY2(prompts->messages.isEmpty(), qPrintable(prompts->messages.join('\n')));
    QCOMPARE(
        adminText(QStringLiteral("select image from restaurant where id = %1").arg(q(s3))), nome);
    QFile servidor(QDir(mivo::test::stackValue(QStringLiteral("MIVO_PIC_DIR"))).filePath(nome));
    QVERIFY2(servidor.open(QIODevice::ReadOnly), qPrintable(servidor.fileName()));
    QCOMPARE(servidor.readAll(), bytes);

    // An unchanged picture is not sent again; the server's copy shows when the local one
    // is gone.
    QFile::remove(mivo::caminhoImagem(nome));
    reabrir(3);
    alterar(s3);
    QCOMPARE(janela->imagem().size(), QSize(120, 120));
    tecla(janela, Qt::Key_F12);
    QCOMPARE(
        adminText(QStringLiteral("select image from restaurant where id = %1").arg(q(s3))), nome);
}

void TstRestaurantesStack::refusedUploadKeepsTheOldPicture()
{
    // A picture larger than the service takes: the upload is refused (413).
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("grande.png"));
    // The service's size limit, with 10485760 as the value when the setting is absent. The file is
    // a PNG padded past that limit by 1024 zero bytes.
    const qint64 limite = mivo::test::connectorSetting(
        QStringLiteral("max_image_bytes"), QStringLiteral("10485760"))
                              .toLongLong();
    QVERIFY(gravarArquivo(arquivo, imagem("png") + QByteArray(limite + 1024, '\0')));

    alterar(s3);
    prompts->nextFiles.enqueue(arquivo);
    tecla(janela, Qt::Key_F7);
    const QString nome = janela->nomeImagem();
    QVERIFY(nome.endsWith(QLatin1String(".png")));
    // A second changed field, so the check below can show that the rest of the record is saved
    // even when the upload fails.
    digitar(edit("edtDescricao"), QStringLiteral("Descrição nova"));
    tecla(janela, Qt::Key_F12);
    // Exactly one message, starting with "Errou". The record is saved without the new picture, and
    // no file reaches the server directory.
    QCOMPARE(prompts->messages.size(), 1);
    QVERIFY(prompts->messages.first().startsWith(QStringLiteral("Errou")));
    // The rest is stored; the record keeps its picture.
    QCOMPARE(janela->ModoEdicao(), TfrmCadastro::EditMode::Browse);
    QCOMPARE(
        adminText(
            QStringLiteral("select image, description from restaurant where id = %1").arg(q(s3))),
        QStringLiteral("velha.jpg\tDescrição nova"));
    QVERIFY(!QFileInfo::exists(
        QDir(mivo::test::stackValue(QStringLiteral("MIVO_PIC_DIR"))).filePath(nome)));
    QCOMPARE(janela->nomeImagem(), QStringLiteral("velha.jpg"));
}

void TstRestaurantesStack::moveToAnotherCity()
{
    mostrar(s1);
    // The city lookup the button opens is answered by picking the row whose id is cidadeB.
    mivo::test::answerLookup(mivo::test::pickBy(QStringLiteral("id"), cidadeB));
    bt("btMudarCidade")->click();
    QCOMPARE(
        prompts->messages, QStringList { QStringLiteral("Cidade do restaurante foi alterada") });
    QCOMPARE(adminText(QStringLiteral("select city_id from restaurant where id = %1").arg(q(s1))),
        cidadeB);
    // s1 leaves cidadeA's list, two rows remain, and no record is shown.
    QVERIFY(!lista()->locate(QStringLiteral("id"), s1));
    QCOMPARE(lista()->recordCount(), 2);
    QVERIFY(edit("edtID")->text().isEmpty());

    // Nothing shown now: a second move is refused.
    prompts->clear();
    bt("btMudarCidade")->click();
    QCOMPARE(prompts->messages.size(), 1);
    QCOMPARE(adminText(QStringLiteral("select city_id from restaurant where id = %1").arg(q(s1))),
        cidadeB);
}

void TstRestaurantesStack::demoDataShowsWhole()
{
    // The demo data has what this register shows: restaurants with a lunch and an evening
    // row, conditional fees that are not zero, São Paulo's CEP starting with 0.
    QVERIFY(contar(QStringLiteral("select count(*) from (select restaurant_id from time_window "
                                  "group by restaurant_id having count(*) = 2) t"))
        >= 2);
    QVERIFY(contar(QStringLiteral("select count(*) from restaurant_neighborhoods where "
                                  "delivery_fee2 > 0 and delivery_fee2_from > 0 and "
                                  "delivery_fee2 < delivery_fee"))
        > 0);
    // São Paulo's id and CEP, separated by a tab; the CEP is stored without its leading zero.
    const QStringList sp = adminText(QStringLiteral("select id, cep from cities where name = 'São "
                                                    "Paulo'"))
                               .split(QLatin1Char('\t'));
    QCOMPARE(sp.size(), 2);
    QCOMPARE(sp.at(1), QStringLiteral("1001000"));

    // The window is opened again on cidadeA. Changing the session city makes the list reload,
    // which QTRY_VERIFY waits for. The caption must then name the city.
    reabrir(3);
    mivo::session().setCity(sp.at(0), QStringLiteral("São Paulo"), sp.at(1));
    QTRY_VERIFY(lista()->locate(QStringLiteral("name"), QStringLiteral("Temaki Liberdade")));
    QCOMPARE(filho<QLabel>("Panel1")->text(), QStringLiteral("  : : Restaurantes - São Paulo"));
    // Edits the row just located, whose hours and fees come from the demo data.
    alterar(lista()->asString(QStringLiteral("id")));
    QCOMPARE(edit("edtCEP")->displayText(), QStringLiteral("01.001-000"));
    QVERIFY(janela->horarios()->linhas()->recordCount() == 2);
    QVERIFY(filho<DataGrid>("DBGrid2")->model()->rowCount() > 5);
    tecla(janela, Qt::Key_Escape);

    // Its city's New starts with the eight digits.
    tecla(janela, Qt::Key_F2);
    QCOMPARE(edit("edtCEP")->displayText(), QStringLiteral("01.001-000"));
    tecla(janela, Qt::Key_Escape);
}

QTEST_MAIN(TstRestaurantesStack)
#include "tst_restaurantes_stack.moc"
