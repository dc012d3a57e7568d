// The restaurant register's form logic on the scripted connector: what New, Change, Save
// and Cancel send and in which order, the picture rules, the opening-hours editor and the
// delivery-fee panel with its dialog, and the move to another city.

#include "tst_restaurantes_apoio.h"

#include "fakeconnector.h"
#include "scriptedprompts.h"

#include "restaurantfees.h"
#include "restauranthours.h"

#include "imagetransfer.h"
#include "untPesquisa.h"

#include "session.h"
#include "untDM.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace apoio;
using mivo::test::FakeConnector;
using mivo::test::ProgramHost;

namespace
{

// City C1's two restaurants. R1 has ordinary values, with cep 1001000 stored as a number that has
// lost its leading zero. R2 has nulls, a min_order of "x" that cannot be read as an amount, a
// closed date, and closed_by_mivo 1.
const QByteArray Restaurantes = "[{\"id\":\"R1\",\"name\":\"Alfa\",\"address\":\"Rua A, 1\","
                                "\"image\":\"\",\"cep\":1001000,\"city_id\":\"C1\","
                                "\"delivery_fee\":7.50,\"min_order\":10.00,\"description\":\"d\","
                                "\"enabled\":1,\"owner_id\":null,\"phone\":\"85988887777\","
                                "\"online_payment\":1,\"delivery_credit_card\":0,\"soon\":0,"
                                "\"is_new\":1,\"closed\":null,\"delivery_time\":\"30-50\","
                                "\"closed_by_mivo\":0,\"notify_sms\":\"85911112222\"},"
                                "{\"id\":\"R2\",\"name\":\"Beta\",\"address\":\"Rua B, 2\","
                                "\"image\":\"\",\"cep\":60000000,\"city_id\":\"C1\","
                                "\"delivery_fee\":null,\"min_order\":\"x\",\"description\":null,"
                                "\"enabled\":0,\"owner_id\":null,\"phone\":null,"
                                "\"online_payment\":0,\"delivery_credit_card\":1,\"soon\":1,"
                                "\"is_new\":0,\"closed\":\"01/02/2024\",\"delivery_time\":null,"
                                "\"closed_by_mivo\":1,\"notify_sms\":null}]";

// Builds one time_window row. Every column HoursEditor::colunas lists that ends with "open" gets
// `abre`; every other column gets 23:00:00. Example: ("T1","R1","08:00:00") gives mon_open
// 08:00:00, mon_close 23:00:00, and so on for each day.
QByteArray linhaHorario(const QString &id, const QString &restaurante, const QString &abre)
{
    QString json = QStringLiteral("{\"id\":\"%1\",\"restaurant_id\":\"%2\"").arg(id, restaurante);
    for (const QString &coluna : HoursEditor::colunas())
        json += QStringLiteral(",\"%1\":\"%2\"")
                    .arg(coluna,
                        coluna.endsWith(QLatin1String("open")) ? abre : QStringLiteral("23:00:00"));
    return json.toUtf8() + "}";
}

// Joins the objects into a JSON array with commas between them; an empty list gives [].
QByteArray linhas(const QList<QByteArray> &objetos)
{
    QByteArray json = "[";
    for (int i = 0; i < objetos.size(); ++i)
        json += (i ? "," : "") + objetos.at(i);
    return json + "]";
}

// C1's three neighbourhoods. R1 has fee rows for N1 and N2 only, so N3 is the one the add tests
// expect to be added.
const QByteArray Bairros = "[{\"id\":\"N1\",\"name\":\"Aldeota\"},{\"id\":\"N2\",\"name\":"
                           "\"Benfica\"},{\"id\":\"N3\",\"name\":\"Centro\"}]";

// One fee row of R1 with fixed amounts. In DBGrid2, the 80.00 threshold shows as R$ 80,00 in
// column 2.
QByteArray taxa(const char *id, const char *bairro, const char *nome)
{
    return QByteArray("{\"id\":\"") + id + "\",\"neighborhood_id\":\"" + bairro
        + "\",\"restaurant_id\":\"R1\",\"name\":\"" + nome
        + "\",\"delivery_fee\":4.00,\"delivery_fee2_from\":80.00,\"delivery_fee2\":0.00}";
}

// What changed the server: inserts, updates and deletes, in order.
QStringList escritas(const QStringList &postados)
{
    // Case-insensitive because the hours insert is sent as INSERT in capitals. Selects are
    // dropped, leaving the server writes in the order they were posted.
    return postados.filter(QRegularExpression(
        QStringLiteral("^(insert|update|delete)"), QRegularExpression::CaseInsensitiveOption));
}

} // namespace

// init starts a fresh program for every test, sets the session city to C1, scripts the reads and
// opens the window. So each test begins on C1's list in browse mode. alterar and mostrar put a
// listed restaurant into Change or browse mode.
class TstRestaurantes final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void opensWithTheCitysListInBrowseMode();
    void newWritesNothingAndCancelLeavesNothing();
    void newThenSaveStoresRestaurantThenHoursThenFees();
    void newDefaults();
    void invalidTimeIsRefusedWithItsField_data();
    void invalidTimeIsRefusedWithItsField();
    void changeWritesAmountsAndFlags();
    void failedChangeStaysInChangeMode();
    void nameTakesFortyFiveCharacters();
    void cepKeepsItsLeadingZero();
    void hoursStepThroughRows();
    void hoursInsertChangeDelete();
    void hoursFollowTheRestaurantInTheIdField();
    void hoursFailedChangeKeepsTheTypedValues();
    void unchangedPictureUploadsNothing();
    void readyPictureGetsANewNameWithItsDot();
    void editedPictureIsUploadedBeforeTheRecordNamesIt();
    void feeDialogWritesTheAmountsBare();
    void cancellingTheFeeDialogKeepsItOpen();
    void addAllAddsOnlyTheMissingNeighbourhoods();
    void addAllGeneratesNothingWhenTheNeighbourhoodsCannotBeRead();
    void addOneOffersOnlyNeighbourhoodsWithoutAFee();
    void deletingFees();
    void moveIsRefusedWithNoRestaurantShown();
    void moveTakesTheRestaurantOffTheList();

private:
    FakeConnector &fake() { return programa->fake(); }
    // Finds a child of the window by objectName; the result is null when the name is absent or the
    // type does not match.
    template <class T = QWidget> T *filho(const char *nome) const
    {
        return janela->findChild<T *>(QString::fromLatin1(nome));
    }
    QLineEdit *edit(const char *nome) const { return filho<QLineEdit>(nome); }
    NumberEdit *numero(const char *nome) const { return filho<NumberEdit>(nome); }
    QToolButton *bt(const char *nome) const { return filho<QToolButton>(nome); }
    QCheckBox *cb(const char *nome) const { return filho<QCheckBox>(nome); }
    // The record set behind the restaurant list; locating a row in it picks the restaurant that F5
    // acts on.
    mivo::RecordSet *lista() const
    {
        return janela->findChild<mivo::RecordSet *>(QStringLiteral("qrRestaurant"));
    }
    // Change (F5) on a listed restaurant.
    void alterar(const QString &id)
    {
        // The row must be current before F5, because Change takes the current row of the list.
        QVERIFY(lista()->locate(QStringLiteral("id"), id));
        tecla(janela, Qt::Key_F5);
        QCOMPARE(janela->ModoEdicao(), TfrmCadastro::EditMode::Change);
    }
    // A restaurant shown in browse mode (Change, then Esc).
    void mostrar(const QString &id)
    {
        alterar(id);
        tecla(janela, Qt::Key_Escape);
        QCOMPARE(janela->ModoEdicao(), TfrmCadastro::EditMode::Browse);
    }
    // displayText keeps the mask's punctuation, so a filled field reads "08:00" and an empty one
    // reads "  :  ".
    QStringList horasNaTela() const
    {
        QStringList horas;
        for (const char *nome : { "edtSegAbre", "edtSegFecha", "edtDomAbre", "edtDomFecha" })
            horas << edit(nome)->displayText();
        return horas;
    }
    // Only name and address are typed; every other field of a New keeps its default.
    void preencherNovo(const QString &nome)
    {
        digitar(edit("edtNome"), nome);
        digitar(edit("edtEndereco"), QStringLiteral("Rua Nova, 10"));
    }

    // One temporary folder for the whole class, kept until the test object is destroyed.
    QTemporaryDir dados;
    std::unique_ptr<mivo::test::ScriptedPrompts> prompts;
    std::unique_ptr<ProgramHost> programa;
    QPointer<TfrmRestaurantes> janela;
};

void TstRestaurantes::initTestCase()
{
    QVERIFY(dados.isValid());
    // The picture folder goes into the writable data folder: a fresh one.
    qputenv("XDG_DATA_HOME", dados.path().toUtf8());
}

// The city's CEP 1001000 set here is what a New takes as its default; newDefaults sees it as
// 01.001-000.
void TstRestaurantes::init()
{
    prompts = std::make_unique<mivo::test::ScriptedPrompts>();
    programa = std::make_unique<ProgramHost>(
        ProgramHost::Confirmations::Recorded, ProgramHost::Backend::Fake);
    QString erro;
    QVERIFY2(programa->start(&erro), qPrintable(erro));
    mivo::session().setCity(
        QStringLiteral("C1"), QStringLiteral("Cidade Um"), QStringLiteral("1001000"));
    // Anchored at the start only, so the list query's "order by name" suffix still matches.
    fake().answer(QStringLiteral("^select \\* from restaurant where city_id = 'C1'"), Restaurantes);
    fake().answer(QStringLiteral("^select \\* from time_window where restaurant_id = 'R1'$"),
        linhas({ linhaHorario(
                     QStringLiteral("T1"), QStringLiteral("R1"), QStringLiteral("08:00:00")),
            linhaHorario(QStringLiteral("T2"), QStringLiteral("R1"), QStringLiteral("11:00:00")),
            linhaHorario(
                QStringLiteral("T3"), QStringLiteral("R1"), QStringLiteral("18:00:00")) }));
    fake().answer(QStringLiteral("^select \\* from time_window where restaurant_id = 'R2'$"),
        linhas({ linhaHorario(
            QStringLiteral("T9"), QStringLiteral("R2"), QStringLiteral("10:00:00")) }));
    fake().answer(
        QStringLiteral("^select id, name from neighborhoods where city_id = 'C1'"), Bairros);
    // Not anchored at the start; it matches the fee listing's joined select for R1.
    fake().answer(QStringLiteral("from restaurant_neighborhoods x .* where restaurant_id = 'R1'$"),
        linhas({ taxa("X1", "N1", "Aldeota"), taxa("X2", "N2", "Benfica") }));
    fake().answer(QStringLiteral("^select \\* from cities order by name$"),
        "[{\"id\":\"C1\",\"name\":\"Cidade Um\",\"cep\":1001000},"
        "{\"id\":\"C2\",\"name\":\"Cidade Dois\",\"cep\":63000000}]");
    janela = abrir(2);
    QVERIFY(janela);
}

// QVERIFY(!janela) checks that resetting the host destroyed the window, so no window outlives its
// test.
void TstRestaurantes::cleanup()
{
    // The mode belongs to the class for the whole run: leave it in browse, as closing would.
    if (janela && janela->ModoEdicao() != TfrmCadastro::EditMode::Browse)
        bt("btCancelar")->click();
    programa.reset();
    prompts.reset();
    QVERIFY(!janela);
}

void TstRestaurantes::opensWithTheCitysListInBrowseMode()
{
    QCOMPARE(janela->windowTitle(), QStringLiteral("Mivo - Restaurantes atendidas"));
    // The list query is the first thing posted after the window opens.
    QCOMPARE(fake().posted.first(),
        QStringLiteral("select * from restaurant where city_id = 'C1' order by name"));
    QCOMPARE(frmAguarde->texto(), QStringLiteral("Aguarde! Buscando restaurantes"));
    QCOMPARE(janela->tmLoad()->interval(), 200);

    auto *grade = filho<DataGrid>("DBGrid1");
    const QStringList titulos
        = { QStringLiteral("Nome"), QStringLiteral("Endereço"), QStringLiteral("Fechado"),
              QStringLiteral("Entrega"), QStringLiteral("Ativo"), QStringLiteral("Fone") };
    QCOMPARE(grade->model()->columnCount(), titulos.size());
    for (int c = 0; c < titulos.size(); ++c)
        QCOMPARE(grade->model()->headerData(c, Qt::Horizontal).toString(), titulos.at(c));
    // R1's fee 7.50 shows as R$ 7,50. R2's closed value shows as the stored text.
    QCOMPARE(grade->model()->index(0, 3).data().toString(), QStringLiteral("R$ 7,50"));
    QCOMPARE(grade->model()->index(1, 2).data().toString(), QStringLiteral("01/02/2024"));

    const QList<std::pair<const char *, QString>> botoes
        = { { "btNovo", QStringLiteral("&Novo [F2]") },
              { "btAlterar", QStringLiteral("&Alterar [F5]") },
              { "btGravar", QStringLiteral("&Gravar [F12]") },
              { "btCancelar", QStringLiteral("&Cancelar [ESC]") },
              { "btFechar", QStringLiteral("&Fechar [ ESC ]") },
              { "btImagemPronta", QStringLiteral("imagem pronta") },
              { "btEditarImagem", QStringLiteral("Editar imagem") },
              { "btMudarCidade", QStringLiteral("Mudar a cidade do restaurante") } };
    for (const auto &[nome, texto] : botoes)
        QCOMPARE(bt(nome)->text(), texto);
    for (const char *nome : { "btNovo", "btAlterar", "btFechar", "btMudarCidade" })
        QVERIFY2(bt(nome)->isEnabled(), nome);
    // Every editing, hours and fee button is disabled until a restaurant is shown.
    for (const char *nome :
        { "btGravar", "btCancelar", "btImagemPronta", "btEditarImagem", "btExcluirTodos",
            "btExcluirBairro", "btAdicionarBairro", "btAdicionarTodos", "btAlterarTaxas",
            "btIncluir", "btAltHorarios", "SpeedButton9", "SpeedButton8", "SpeedButton10" })
        QVERIFY2(!bt(nome)->isEnabled(), nome); // no restaurant shown yet
    QVERIFY(edit("edtNome")->isReadOnly() && edit("edtSegAbre")->isReadOnly());
    QVERIFY(!cb("cbAtivo")->isEnabled());

    // The tool button opens the same window.
    frmPrincipal->findChild<QToolButton *>(QStringLiteral("ToolButton2"))->click();
    QCOMPARE(frmPrincipal->janela<TfrmRestaurantes>(), janela.data());
    QCOMPARE(frmPrincipal->mdiArea()->subWindowList().size(), 1);

    // Double-clicking a row is Change.
    QCOMPARE(TfrmCadastro::hint(edit("edtNome")), QStringLiteral("Nome da cidade"));
    // The double-click below acts on the current row, so R2 is located first.
    QVERIFY(lista()->locate(QStringLiteral("id"), QStringLiteral("R2")));
    emit grade->linhaDuploClique(1);
    QCOMPARE(janela->ModoEdicao(), TfrmCadastro::EditMode::Change);
    QCOMPARE(edit("edtID")->text(), QStringLiteral("R2"));
}

// R1 is shown first so its hours and fees are loaded. A New must clear them, disable their buttons
// and write nothing; after Esc it still writes nothing.
void TstRestaurantes::newWritesNothingAndCancelLeavesNothing()
{
    mostrar(QStringLiteral("R1")); // the hours and fees of another restaurant are loaded
    const int antes = int(fake().posted.size());
    tecla(janela, Qt::Key_F2);
    QCOMPARE(janela->ModoEdicao(), TfrmCadastro::EditMode::Insert);
    preencherNovo(QStringLiteral("Cancelado"));
    // Nothing written for a restaurant that does not exist; nothing of R1 to act on.
    QVERIFY(escritas(fake().posted.mid(antes)).isEmpty());
    QCOMPARE(filho<DataGrid>("DBGrid2")->model()->rowCount(), 0);
    QCOMPARE(janela->horarios()->linhas()->recordCount(), 0);
    for (const char *nome : { "btExcluirTodos", "btExcluirBairro", "btAdicionarBairro",
             "btAdicionarTodos", "btAlterarTaxas", "btIncluir", "btAltHorarios", "SpeedButton9",
             "SpeedButton8", "SpeedButton10" })
        QVERIFY2(!bt(nome)->isEnabled(), nome);

    tecla(janela, Qt::Key_Escape);
    QCOMPARE(janela->ModoEdicao(), TfrmCadastro::EditMode::Browse);
    QVERIFY(escritas(fake().posted.mid(antes)).isEmpty());
    // The fields show no restaurant: the hours "+" has none to add rows to.
    QVERIFY(edit("edtID")->text().isEmpty());
    QVERIFY(janela->restauranteAberto().isEmpty());
    // Clicking a disabled QAbstractButton does nothing, so the click below posts nothing as long
    // as the button stays disabled.
    QVERIFY(!bt("btIncluir")->isEnabled());
    bt("btIncluir")->click();
    QVERIFY(escritas(fake().posted.mid(antes)).isEmpty());
    QVERIFY(programa->confirmations.isEmpty());
}

// Saving a New writes five statements in order: the restaurant, one hours row and one fee row for
// each of C1's three neighbourhoods. The timer polls with interval 0 and keeps any active modal
// QProgressDialog, because the fee generation shows one while F12 runs.
void TstRestaurantes::newThenSaveStoresRestaurantThenHoursThenFees()
{
    const int antes = int(fake().posted.size());
    QWidget *progresso = nullptr;
    QTimer vigia; // the generation shows its count in a progress dialog
    connect(&vigia, &QTimer::timeout, this, [&] {
        if (auto *p = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget()))
            progresso = p;
    });
    vigia.start(0);

    tecla(janela, Qt::Key_F2);
    const QString id = edit("edtID")->text();
    // The new id is an uppercase GUID without braces: 8-4-4-4-12 hex digits.
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$"))
                 .match(id)
                 .hasMatch(),
        qPrintable(id));
    preencherNovo(QStringLiteral("Novo D'Ouro"));
    digitar(numero("edtTaxaEntrega"), QStringLiteral("7,50"));
    tecla(janela, Qt::Key_F12);
    vigia.stop();
    QVERIFY2(prompts->messages.isEmpty(), qPrintable(prompts->messages.join('\n')));
    QCOMPARE(janela->ModoEdicao(), TfrmCadastro::EditMode::Browse);

    const QStringList feitas = escritas(fake().posted.mid(antes));
    QCOMPARE(feitas.size(), 5);
    // The typed 7,50 becomes '7.5'. min_order '10' and delivery time '40-60' are the defaults. The
    // city's CEP is padded to '01001000'. The flags 1, 0, 1, 0, 1 follow the column list: enabled,
    // online_payment, soon, delivery_credit_card, is_new.
    QCOMPARE(feitas.at(0),
        QStringLiteral("insert into restaurant (id, notify_sms, delivery_time, name, address, "
                       "image, cep, city_id,delivery_fee,min_order,description,enabled,online_"
                       "payment,soon,delivery_credit_card,is_new,phone ) values ('%1', '', "
                       "'40-60', 'Novo D''Ouro', 'Rua Nova, 10', '', '01001000', 'C1', '7.5', "
                       "'10', '', 1, 0, 1, 0, 1, '');")
            .arg(id));
    QVERIFY(feitas.at(1).startsWith(QStringLiteral(
        "INSERT INTO time_window(id,restaurant_id,mon_open,mon_close,tue_open,tue_close,wed_open,"
        "wed_close,thu_open,thu_close,fri_open,fri_close,sat_open,sat_close,sun_open,sun_close) "
        "values ('")));
    // The hours row takes the restaurant's id and fourteen '00:00:00' values, the empty hours of a
    // New.
    QVERIFY(feitas.at(1).endsWith(QStringLiteral("', '%1'").arg(id)
        + QStringLiteral(", '00:00:00'").repeated(14) + QStringLiteral(");")));
    // One fee row for each neighbourhood in the order C1 lists them, each with its own id and zero
    // amounts.
    for (int i = 0; i < 3; ++i) {
        const QString bairro = QStringLiteral("N%1").arg(i + 1);
        QVERIFY2(QRegularExpression(
                     QStringLiteral("^insert into restaurant_neighborhoods \\(id, restaurant_id, "
                                    "neighborhood_id, delivery_fee, delivery_fee2_from, "
                                    "delivery_fee2\\) values\\('[0-9A-F-]{36}', '%1', '%2', 0, "
                                    "0, 0 \\);$")
                         .arg(id, bairro))
                     .match(feitas.at(2 + i))
                     .hasMatch(),
            qPrintable(feitas.at(2 + i)));
    }
    QVERIFY(progresso);
    QCOMPARE(programa->confirmations,
        (QStringList { QStringLiteral("Novo restaurante incluído com sucesso"),
            QStringLiteral("Horarios incluídos com sucesso") }));

    // The list has it; the form shows it as a stored restaurant.
    QCOMPARE(lista()->recordCount(), 3);
    QVERIFY(lista()->locate(QStringLiteral("id"), id));
    QCOMPARE(lista()->asString(QStringLiteral("name")), QStringLiteral("Novo D'Ouro"));
    QCOMPARE(lista()->asFloat(QStringLiteral("delivery_fee")), 7.5);
    QCOMPARE(janela->restauranteAberto(), id);
    QVERIFY(bt("btIncluir")->isEnabled());
    QVERIFY(edit("edtSegAbre")->isReadOnly());
    QVERIFY(fake().uploads.isEmpty()); // no picture chosen
}

// R2 is shown first so that F2 resets to defaults instead of keeping R2's values. The defaults
// include the city's CEP, a minimum order of 10 and the 40-60 delivery time. Hours are editable in
// a New, unlike in Change, and the city move is disabled.
void TstRestaurantes::newDefaults()
{
    mostrar(QStringLiteral("R2"));
    tecla(janela, Qt::Key_F2);
    QVERIFY(edit("edtNome")->text().isEmpty() && edit("edtEndereco")->text().isEmpty());
    QCOMPARE(edit("edtCEP")->displayText(), QStringLiteral("01.001-000"));
    QCOMPARE(numero("edtTaxaEntrega")->valor(), 0.0);
    QCOMPARE(numero("edtPedidoMinimo")->valor(), 10.0);
    QCOMPARE(edit("edtTempoEntrega")->text(), QStringLiteral("40-60"));
    QVERIFY(
        cb("cbAtivo")->isChecked() && cb("cbNovo")->isChecked() && cb("cbEmBreve")->isChecked());
    QVERIFY(!cb("cbPagamentoOnline")->isChecked() && !cb("cbCartao")->isChecked()
        && !cb("cbSuspender")->isChecked());
    QVERIFY(cb("cbAtivo")->isEnabled());
    QCOMPARE(horasNaTela(), QStringList(4, QStringLiteral("00:00")));
    QVERIFY(!edit("edtSegAbre")->isReadOnly() && !edit("edtDomFecha")->isReadOnly());
    QVERIFY(janela->nomeImagem().isEmpty());
    QVERIFY(bt("btImagemPronta")->isEnabled() && bt("btEditarImagem")->isEnabled());
    QVERIFY(!bt("btMudarCidade")->isEnabled());
}

// Each row names the field, what is typed into it and the message expected. 2500 is hour 25 and
// 1260 is minute 60. 126 has only three of the four digits.
void TstRestaurantes::invalidTimeIsRefusedWithItsField_data()
{
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("texto"); // empty: the field emptied
    QTest::addColumn<QString>("mensagem");

    QTest::newRow("empty") << "edtTerFecha" << QString()
                           << QStringLiteral("Horário inválido: Terça - Fecha");
    QTest::newRow("hour past 23") << "edtSegAbre"
                                  << "2500" << QStringLiteral("Horário inválido: Segunda - Abre");
    QTest::newRow("minutes past 59") << "edtSabAbre"
                                     << "1260" << QStringLiteral("Horário inválido: Sábado - Abre");
    QTest::newRow("half typed") << "edtDomFecha"
                                << "126" << QStringLiteral("Horário inválido: Domingo - Fecha");
}

// The same field and text are checked twice: in a New, and in the hours editor of a shown
// restaurant.
void TstRestaurantes::invalidTimeIsRefusedWithItsField()
{
    QFETCH(QString, campo);
    QFETCH(QString, texto);
    QFETCH(QString, mensagem);

    // In a New: nothing is stored, the window stays in New with the focus on the field.
    const int antes = int(fake().posted.size());
    tecla(janela, Qt::Key_F2);
    preencherNovo(QStringLiteral("Horas"));
    QLineEdit *hora = edit(qPrintable(campo));
    if (texto.isEmpty())
        apagar(hora);
    else
        digitar(hora, texto);
    tecla(janela, Qt::Key_F12);
    QCOMPARE(prompts->messages, QStringList { mensagem });
    QCOMPARE(janela->ModoEdicao(), TfrmCadastro::EditMode::Insert);
    QCOMPARE(QApplication::focusWidget(), hora);
    QVERIFY(escritas(fake().posted.mid(antes)).isEmpty());
    tecla(janela, Qt::Key_Escape);

    // In the hours editor: the row is not stored and the editor stays inserting.
    prompts->clear();
    mostrar(QStringLiteral("R1"));
    bt("btIncluir")->click();
    QCOMPARE(bt("btIncluir")->text(), QStringLiteral("G"));
    // Every day's fields get a valid 10:00 first, so the field under test is the only invalid one.
    for (QLineEdit *e :
        janela->findChildren<QLineEdit *>(QRegularExpression("^edt...(Abre|Fecha)$")))
        e->setText(QStringLiteral("10:00"));
    if (texto.isEmpty())
        apagar(hora);
    else
        digitar(hora, texto);
    bt("btIncluir")->click();
    QCOMPARE(prompts->messages, QStringList { mensagem });
    QCOMPARE(bt("btIncluir")->text(), QStringLiteral("G"));
    QCOMPARE(janela->horarios()->estado(), HoursEditor::State::Inserting);
    QVERIFY(escritas(fake().posted.mid(antes)).isEmpty());
    // Esc here leaves the hours editor, putting the caption back to "+", and keeps the window
    // open.
    tecla(janela, Qt::Key_Escape); // leaves the hours, not the window
    QCOMPARE(bt("btIncluir")->text(), QStringLiteral("+"));
    QVERIFY(janela->isVisible());
}

// R1 shown in Change. Its stored phone is masked on screen. The three clicks flip enabled from 1
// to 0, closed_by_mivo from 0 to 1 and soon from 0 to 1, as the expected update shows. Amounts go
// out quoted with a dot and no trailing zeros: 7,50 becomes '7.5'.
void TstRestaurantes::changeWritesAmountsAndFlags()
{
    alterar(QStringLiteral("R1"));
    QCOMPARE(edit("edtNome")->text(), QStringLiteral("Alfa"));
    QCOMPARE(edit("edtFone")->displayText(), QStringLiteral("(85) 9.8888-7777"));
    QCOMPARE(numero("edtTaxaEntrega")->valor(), 7.5);
    QVERIFY(cb("cbAtivo")->isChecked() && cb("cbPagamentoOnline")->isChecked()
        && cb("cbNovo")->isChecked());
    QVERIFY(!cb("cbCartao")->isChecked() && !cb("cbEmBreve")->isChecked()
        && !cb("cbSuspender")->isChecked());
    // The hours are worked in browse mode: read-only while changing the restaurant.
    QVERIFY(edit("edtSegAbre")->isReadOnly());
    QCOMPARE(edit("edtSegAbre")->displayText(), QStringLiteral("08:00"));
    QVERIFY(!bt("btIncluir")->isEnabled());
    QVERIFY(bt("btAdicionarTodos")->isEnabled());

    digitar(numero("edtTaxaEntrega"), QStringLiteral("10"));
    digitar(numero("edtPedidoMinimo"), QStringLiteral("7,50"));
    cb("cbAtivo")->click();
    cb("cbSuspender")->click();
    cb("cbEmBreve")->click();
    const int antes = int(fake().posted.size());
    tecla(janela, Qt::Key_F12);
    QCOMPARE(janela->ModoEdicao(), TfrmCadastro::EditMode::Browse);
    QCOMPARE(escritas(fake().posted.mid(antes)),
        QStringList { QStringLiteral(
            "update restaurant set name = 'Alfa', delivery_time = '30-50', address = 'Rua A, 1', "
            "image = '', cep = '01001000', delivery_fee = '10', min_order = '7.5', description = "
            "'d', online_payment = 1, delivery_credit_card = 0, is_new = 1, closed_by_mivo = 1, "
            "enabled = 0, soon = 1, notify_sms = '85911112222', phone = '85988887777' where id = "
            "'R1';") });
    QCOMPARE(programa->confirmations, QStringList { QStringLiteral("Alterado com sucesso") });

    // The list row is patched, and Change shows the stored states again.
    QVERIFY(lista()->locate(QStringLiteral("id"), QStringLiteral("R1")));
    QCOMPARE(lista()->asInteger(QStringLiteral("enabled")), 0);
    QCOMPARE(lista()->asInteger(QStringLiteral("closed_by_mivo")), 1);
    QCOMPARE(lista()->asFloat(QStringLiteral("min_order")), 7.5);
    // Opening R1 again shows the new states and fee, read from the patched list row.
    alterar(QStringLiteral("R1"));
    QVERIFY(!cb("cbAtivo")->isChecked() && cb("cbSuspender")->isChecked()
        && cb("cbEmBreve")->isChecked());
    QCOMPARE(numero("edtTaxaEntrega")->valor(), 10.0);

    // A stored amount that cannot be read shows 0; null flags and texts are empty.
    tecla(janela, Qt::Key_Escape);
    // R2's null delivery_fee and unreadable min_order "x" both show 0.
    alterar(QStringLiteral("R2"));
    QCOMPARE(numero("edtTaxaEntrega")->valor(), 0.0);
    QCOMPARE(numero("edtPedidoMinimo")->valor(), 0.0);
    QVERIFY(cb("cbSuspender")->isChecked() && cb("cbCartao")->isChecked());
}

// A refused update shows one message with the server's error in its details. The window stays in
// Change with the typed address, and the list row keeps the stored one until Esc shows it again.
void TstRestaurantes::failedChangeStaysInChangeMode()
{
    fake().refuse(QStringLiteral("^update restaurant set"), QStringLiteral("Data too long"));
    alterar(QStringLiteral("R1"));
    digitar(edit("edtEndereco"), QStringLiteral("Rua Trocada, 5"));
    tecla(janela, Qt::Key_F12);
    QCOMPARE(prompts->messages.size(), 1);
    QVERIFY(prompts->details.value(0).contains(QStringLiteral("Data too long")));
    QCOMPARE(janela->ModoEdicao(), TfrmCadastro::EditMode::Change);
    QCOMPARE(edit("edtEndereco")->text(), QStringLiteral("Rua Trocada, 5"));
    QVERIFY(programa->confirmations.isEmpty());
    QVERIFY(lista()->locate(QStringLiteral("id"), QStringLiteral("R1")));
    QCOMPARE(lista()->asString(QStringLiteral("address")), QStringLiteral("Rua A, 1"));

    // Cancel shows the stored values again.
    tecla(janela, Qt::Key_Escape);
    QCOMPARE(edit("edtEndereco")->text(), QStringLiteral("Rua A, 1"));
}

// edtNome keeps at most 45 characters: of 50 typed, 45 remain.
void TstRestaurantes::nameTakesFortyFiveCharacters()
{
    tecla(janela, Qt::Key_F2);
    digitar(edit("edtNome"), QString(50, QLatin1Char('x')));
    QCOMPARE(edit("edtNome")->text().size(), 45);
}

// The stored number 1001000 shows with its leading zero restored, and a typed CEP goes out as
// eight-digit text. Four digits are refused with a message, and the window stays in Change.
void TstRestaurantes::cepKeepsItsLeadingZero()
{
    alterar(QStringLiteral("R1")); // stored 1001000
    QCOMPARE(edit("edtCEP")->displayText(), QStringLiteral("01.001-000"));
    digitar(edit("edtCEP"), QStringLiteral("02002000"));
    QCOMPARE(edit("edtCEP")->displayText(), QStringLiteral("02.002-000"));
    const int antes = int(fake().posted.size());
    tecla(janela, Qt::Key_F12);
    QVERIFY(
        escritas(fake().posted.mid(antes)).first().contains(QStringLiteral("cep = '02002000'")));

    // Fewer than eight digits is no CEP.
    alterar(QStringLiteral("R1"));
    digitar(edit("edtCEP"), QStringLiteral("6000"));
    tecla(janela, Qt::Key_F12);
    QCOMPARE(prompts->messages,
        QStringList { QStringLiteral("CEP inválido: informe os oito dígitos.") });
    QCOMPARE(janela->ModoEdicao(), TfrmCadastro::EditMode::Change);
}

// R1's hours rows open at 08:00, 11:00 and 18:00. The next button is still enabled on the last
// row. A click there keeps 18:00 and disables it, as the third step shows. The previous button
// then goes back to 11:00.
void TstRestaurantes::hoursStepThroughRows()
{
    mostrar(QStringLiteral("R1"));
    QCOMPARE(edit("edtSegAbre")->displayText(), QStringLiteral("08:00"));
    QCOMPARE(edit("edtSegFecha")->displayText(), QStringLiteral("23:00"));
    const QStringList esperado
        = { QStringLiteral("11:00"), QStringLiteral("18:00"), QStringLiteral("18:00") };
    for (const QString &hora : esperado) {
        QVERIFY(bt("SpeedButton10")->isEnabled());
        bt("SpeedButton10")->click();
        QCOMPARE(edit("edtSegAbre")->displayText(), hora);
    }
    QVERIFY(!bt("SpeedButton10")->isEnabled());
    QVERIFY(bt("SpeedButton8")->isEnabled());
    bt("SpeedButton8")->click();
    QCOMPARE(edit("edtSegAbre")->displayText(), QStringLiteral("11:00"));
    QVERIFY(bt("SpeedButton10")->isEnabled());

    // While inserting, "-", "<" and ">" do nothing.
    bt("btIncluir")->click();
    QCOMPARE(bt("btAltHorarios")->text(), QStringLiteral("C"));
    for (const char *nome : { "SpeedButton9", "SpeedButton8", "SpeedButton10" })
        QVERIFY2(!bt(nome)->isEnabled(), nome);
    janela->horarios()->SpeedButton10Click();
    QCOMPARE(janela->horarios()->linhas()->asString(QStringLiteral("id")), QStringLiteral("T2"));
    bt("btAltHorarios")->click(); // "C": back to the row
    QCOMPARE(edit("edtSegAbre")->displayText(), QStringLiteral("11:00"));
    QVERIFY(edit("edtSegAbre")->isReadOnly());
}

// "+" adds a row of seven days, "A" changes the current row and "-" deletes it. After each write
// the rows are read back, and "Concluído" is confirmed only when the read shows the write took
// effect.
void TstRestaurantes::hoursInsertChangeDelete()
{
    mostrar(QStringLiteral("R1"));
    const int antes = int(fake().posted.size());

    // "+": four digits fill a field and go on to the next one.
    focar(edit("edtNome")); // the main window active again, as after a click
    bt("btIncluir")->click();
    QCOMPARE(horasNaTela(), QStringList(4, QStringLiteral("  :  ")));
    QCOMPARE(QApplication::focusWidget(), edit("edtSegAbre"));
    // 56 digits: four per field, with each full field moving on to the next. The 14 fields end on
    // Sunday's close at 14:00.
    digitarNoFoco(QStringLiteral("08001400").repeated(7));
    QCOMPARE(edit("edtDomFecha")->displayText(), QStringLiteral("14:00"));
    bt("btIncluir")->click(); // "G"
    QStringList feitas = escritas(fake().posted.mid(antes));
    QCOMPARE(feitas.size(), 1);
    // The insert sends each pair with seconds for all seven days, after R1's id.
    QVERIFY(feitas.at(0).contains(QStringLiteral("', 'R1', ")
        + QStringLiteral("'08:00:00', '14:00:00', ").repeated(6)
        + QStringLiteral("'08:00:00', '14:00:00');")));
    QCOMPARE(
        programa->confirmations, QStringList { QStringLiteral("Horarios incluídos com sucesso") });
    QCOMPARE(bt("btIncluir")->text(), QStringLiteral("+"));
    QVERIFY(edit("edtSegAbre")->isReadOnly());

    // "A" on the first row, changed to 09:30: "Concluído" once the row is read back.
    bt("btAltHorarios")->click();
    QCOMPARE(bt("btAltHorarios")->text(), QStringLiteral("G"));
    QCOMPARE(bt("btIncluir")->text(), QStringLiteral("C"));
    digitar(edit("edtSegAbre"), QStringLiteral("0930"));
    bt("btAltHorarios")->click();
    feitas = escritas(fake().posted.mid(antes));
    QCOMPARE(feitas.size(), 2);
    // The update sends HH:MM without seconds. Every column comes from the row on screen, and only
    // Monday's open time is changed.
    QCOMPARE(feitas.at(1),
        QStringLiteral("update time_window set mon_open  = '09:30', mon_close = '23:00', "
                       "tue_open  = '08:00', tue_close = '23:00', wed_open  = '08:00', "
                       "wed_close = '23:00', thu_open  = '08:00', thu_close = '23:00', "
                       "fri_open  = '08:00', fri_close = '23:00', sat_open  = '08:00', "
                       "sat_close = '23:00', sun_open  = '08:00', sun_close = '23:00' where id "
                       "= 'T1';"));
    QCOMPARE(programa->confirmations.last(), QStringLiteral("Concluído"));

    // A row deleted elsewhere meanwhile: no "Concluído" for a change that changed nothing.
    fake().answer(QStringLiteral("^select \\* from time_window where restaurant_id = 'R1'$"),
        linhas({ linhaHorario(
            QStringLiteral("T2"), QStringLiteral("R1"), QStringLiteral("11:00:00")) }));
    const int confirmacoes = int(programa->confirmations.size());
    bt("btAltHorarios")->click();
    bt("btAltHorarios")->click();
    QCOMPARE(programa->confirmations.size(), confirmacoes);
    QCOMPARE(prompts->messages.size(), 1);
    QCOMPARE(edit("edtSegAbre")->displayText(), QStringLiteral("11:00")); // the rows read back

    // "-": asked first; "Concluído" once the row is gone.
    prompts->nextAnswers.enqueue(mivo::Prompts::Answer::No);
    bt("SpeedButton9")->click();
    QCOMPARE(prompts->questions, QStringList { QStringLiteral("Excluir horários") });
    QCOMPARE(escritas(fake().posted.mid(antes)).size(), 3);
    // An empty read after the delete leaves no rows, so the fields show empty masks and "A" and
    // "-" are disabled.
    fake().answer(QStringLiteral("^select \\* from time_window where restaurant_id = 'R1'$"), "[]");
    prompts->nextAnswers.enqueue(mivo::Prompts::Answer::Yes);
    bt("SpeedButton9")->click();
    feitas = escritas(fake().posted.mid(antes));
    QCOMPARE(feitas.last(), QStringLiteral("delete from time_window where id = 'T2';"));
    QCOMPARE(programa->confirmations.last(), QStringLiteral("Concluído"));
    QCOMPARE(horasNaTela(), QStringList(4, QStringLiteral("  :  ")));
    QVERIFY(!bt("btAltHorarios")->isEnabled() && !bt("SpeedButton9")->isEnabled());
}

// After a New is saved, the hours editor follows the id of the new restaurant. Its change and
// delete reach TNOVO, and no query ever names R1's T1 to T3.
void TstRestaurantes::hoursFollowTheRestaurantInTheIdField()
{
    // R1's rows on screen, then a new restaurant: its change and delete reach its own row.
    mostrar(QStringLiteral("R1"));
    tecla(janela, Qt::Key_F2);
    const QString id = edit("edtID")->text();
    fake().answer(
        QStringLiteral("^select \\* from time_window where restaurant_id = '%1'$").arg(id),
        linhas({ linhaHorario(QStringLiteral("TNOVO"), id, QStringLiteral("00:00:00")) }));
    preencherNovo(QStringLiteral("Gama"));
    tecla(janela, Qt::Key_F12);
    QCOMPARE(janela->ModoEdicao(), TfrmCadastro::EditMode::Browse);
    QCOMPARE(janela->horarios()->restaurante(), id);
    const int antes = int(fake().posted.size());
    bt("btAltHorarios")->click();
    digitar(edit("edtSegAbre"), QStringLiteral("1100"));
    bt("btAltHorarios")->click();
    prompts->nextAnswers.enqueue(mivo::Prompts::Answer::Yes);
    bt("SpeedButton9")->click();
    const QStringList feitas = escritas(fake().posted.mid(antes));
    QCOMPARE(feitas.size(), 2);
    QVERIFY2(
        feitas.at(0).endsWith(QStringLiteral(" where id = 'TNOVO';")), qPrintable(feitas.at(0)));
    QCOMPARE(feitas.at(1), QStringLiteral("delete from time_window where id = 'TNOVO';"));
    for (const QString &sql : fake().posted)
        QVERIFY2(!sql.contains(QRegularExpression(QStringLiteral("'T[123]'"))), qPrintable(sql));

    // Another restaurant shown: the rows follow it.
    mostrar(QStringLiteral("R2"));
    QCOMPARE(janela->horarios()->linhas()->asString(QStringLiteral("id")), QStringLiteral("T9"));
    QCOMPARE(edit("edtSegAbre")->displayText(), QStringLiteral("10:00"));

    // A fetch that fails leaves no rows of the restaurant shown before.
    fake().refuse(QStringLiteral("from time_window where restaurant_id = 'R1'"),
        QStringLiteral("Lost connection"));
    mostrar(QStringLiteral("R1"));
    QCOMPARE(janela->horarios()->linhas()->recordCount(), 0);
    QVERIFY(!bt("btAltHorarios")->isEnabled() && !bt("SpeedButton9")->isEnabled());
    QCOMPARE(edit("edtSegAbre")->displayText(), QStringLiteral("  :  "));
}

// A refused hours change keeps the editor in Changing, with "G" and the typed 07:00 still
// editable.
void TstRestaurantes::hoursFailedChangeKeepsTheTypedValues()
{
    fake().refuse(QStringLiteral("^update time_window"), QStringLiteral("Lock wait timeout"));
    mostrar(QStringLiteral("R1"));
    bt("btAltHorarios")->click();
    digitar(edit("edtSegAbre"), QStringLiteral("0700"));
    bt("btAltHorarios")->click();
    QCOMPARE(prompts->messages.size(), 1);
    QVERIFY(prompts->details.value(0).contains(QStringLiteral("Lock wait timeout")));
    QVERIFY(programa->confirmations.isEmpty());
    QCOMPARE(janela->horarios()->estado(), HoursEditor::State::Changing);
    QCOMPARE(bt("btAltHorarios")->text(), QStringLiteral("G"));
    QCOMPARE(edit("edtSegAbre")->displayText(), QStringLiteral("07:00"));
    QVERIFY(!edit("edtSegAbre")->isReadOnly());
    // The window is not closed while the hours are being typed.
    bt("btFechar")->click();
    QVERIFY(janela);
    // Gives any deferred close a chance to run before checking that the window is still there.
    QTest::qWait(50);
    QVERIFY(janela && janela->isVisible());
}

// Saving without touching the picture uploads nothing and keeps image empty.
void TstRestaurantes::unchangedPictureUploadsNothing()
{
    alterar(QStringLiteral("R1"));
    tecla(janela, Qt::Key_F12);
    QVERIFY(fake().uploads.isEmpty());
    QVERIFY(escritas(fake().posted).first().contains(QStringLiteral("image = ''")));
}

// F7 takes a ready file, chosen here from nextFiles. Its new name is a GUID followed by the file's
// own extension with its dot. The copy sits in the local picture folder and is uploaded only when
// the record is saved.
void TstRestaurantes::readyPictureGetsANewNameWithItsDot()
{
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("logo.jpeg"));
    QVERIFY(gravarArquivo(arquivo, imagem("jpeg")));

    alterar(QStringLiteral("R1"));
    prompts->nextFiles.enqueue(arquivo);
    tecla(janela, Qt::Key_F7);
    const QString nome = janela->nomeImagem();
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9A-F-]{36}\\.jpeg$")).match(nome).hasMatch(),
        qPrintable(nome));
    QCOMPARE(janela->imagem().size(), QSize(64, 64));
    QVERIFY(QFileInfo(mivo::caminhoImagem(nome)).isFile());
    QVERIFY(fake().uploads.isEmpty()); // uploaded on save only

    tecla(janela, Qt::Key_F12);
    QCOMPARE(fake().uploads, QStringList { mivo::caminhoImagem(nome) });
    QVERIFY(escritas(fake().posted).first().contains(QStringLiteral("image = '%1'").arg(nome)));
    // After the save, the stored name and the list row both carry the new name.
    QCOMPARE(janela->nomeImagemGravada(), nome);
    QVERIFY(lista()->locate(QStringLiteral("id"), QStringLiteral("R1")));
    QCOMPARE(lista()->asString(QStringLiteral("image")), nome);

    // Opened again and saved: the same picture is not sent twice.
    alterar(QStringLiteral("R1"));
    tecla(janela, Qt::Key_F12);
    QCOMPARE(fake().uploads.size(), 1);

    // "Salvar como..." writes the picture's own bytes.
    const QString copia = pasta.filePath(QStringLiteral("copia.jpeg"));
    prompts->nextFiles.enqueue(copia);
    janela->findChild<QAction *>(QStringLiteral("Salvarcomo1"))->trigger();
    QFile a(arquivo), b(copia);
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    QCOMPARE(b.readAll(), a.readAll());
}

// The editor dialog is answered by loading the file, cropping and pressing Button9. The result is
// a 200x200 picture named as a 36-character GUID plus ".jpg", 40 characters in all.
void TstRestaurantes::editedPictureIsUploadedBeforeTheRecordNamesIt()
{
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("foto.png"));
    QVERIFY(gravarArquivo(arquivo, imagem("png", 300, Qt::darkGreen)));

    alterar(QStringLiteral("R2"));
    responder<TfrmEdtarIMG>([&](TfrmEdtarIMG *editor) {
        editor->carregarImagem(arquivo);
        editor->Cortar();
        editor->findChild<QAbstractButton *>(QStringLiteral("Button9"))->click();
    });
    bt("btEditarImagem")->click();
    const QString nome = janela->nomeImagem();
    QVERIFY2(nome.endsWith(QLatin1String(".jpg")) && nome.size() == 40, qPrintable(nome));
    QCOMPARE(janela->imagem().size(), QSize(200, 200));

    // The upload comes first: once it has been refused, the record keeps its picture.
    fake().setUnreachable(true);
    tecla(janela, Qt::Key_F12);
    fake().setUnreachable(false);
    QCOMPARE(fake().uploads, QStringList { mivo::caminhoImagem(nome) });
    QVERIFY(prompts->messages.first().startsWith(QStringLiteral("Errou")));
    QVERIFY(janela->nomeImagem().isEmpty()); // R2 had none
    QCOMPARE(janela->ModoEdicao(), TfrmCadastro::EditMode::Change); // the store failed too

    // Service back: a new edit is uploaded, then the record names it.
    responder<TfrmEdtarIMG>([&](TfrmEdtarIMG *editor) {
        editor->carregarImagem(arquivo);
        editor->Cortar();
        editor->findChild<QAbstractButton *>(QStringLiteral("Button9"))->click();
    });
    bt("btEditarImagem")->click();
    // Each edit gets a fresh name. On the second save the upload comes first, then the update
    // names the new file.
    const QString outro = janela->nomeImagem();
    QVERIFY(outro != nome && outro.endsWith(QLatin1String(".jpg")));
    tecla(janela, Qt::Key_F12);
    QCOMPARE(fake().uploads.size(), 2);
    QCOMPARE(fake().uploads.last(), mivo::caminhoImagem(outro));
    QVERIFY(escritas(fake().posted).last().contains(QStringLiteral("image = '%1'").arg(outro)));
    QCOMPARE(janela->ModoEdicao(), TfrmCadastro::EditMode::Browse);
}

// DBGrid2 lists R1's two fee rows under four titles. The dialog opens on the current row X1 with
// its close button disabled while editing. F12 in the dialog sends the amounts unquoted: 7,50
// becomes 7.5.
void TstRestaurantes::feeDialogWritesTheAmountsBare()
{
    alterar(QStringLiteral("R1"));
    auto *grade = filho<DataGrid>("DBGrid2");
    QCOMPARE(grade->model()->rowCount(), 2);
    const QStringList titulos = { QStringLiteral("BAIRRO"), QStringLiteral("Entrega"),
        QStringLiteral("Apartir de"), QStringLiteral("Entrega") };
    for (int c = 0; c < titulos.size(); ++c)
        QCOMPARE(grade->model()->headerData(c, Qt::Horizontal).toString(), titulos.at(c));
    QCOMPARE(grade->model()->index(0, 2).data().toString(), QStringLiteral("R$ 80,00"));

    bool visto = false;
    responder<TfrmTaxaEntrega>([&](TfrmTaxaEntrega *dialogo) {
        visto = true;
        QCOMPARE(dialogo->windowTitle(), QStringLiteral("Mivo - Taxa de Entrega"));
        QCOMPARE(
            dialogo->findChild<QLineEdit *>(QStringLiteral("edtID"))->text(), QStringLiteral("X1"));
        QCOMPARE(dialogo->findChild<QLineEdit *>(QStringLiteral("edtNome"))->text(),
            QStringLiteral("Aldeota"));
        QVERIFY(!dialogo->findChild<QToolButton *>(QStringLiteral("btFechar"))->isEnabled());
        digitar(
            dialogo->findChild<NumberEdit *>(QStringLiteral("edtTaxa")), QStringLiteral("7,50"));
        digitar(
            dialogo->findChild<NumberEdit *>(QStringLiteral("edtAPartirDe")), QStringLiteral("50"));
        digitar(dialogo->findChild<NumberEdit *>(QStringLiteral("edtTaxaCondicionada")),
            QStringLiteral("0"));
        // Sent to the focused widget, which is the last field typed into.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F12);
    });
    const int antes = int(fake().posted.size());
    bt("btAlterarTaxas")->click();
    QVERIFY(visto);
    QVERIFY(!mivo::test::modalDialog<TfrmTaxaEntrega>());
    QCOMPARE(escritas(fake().posted.mid(antes)),
        QStringList { QStringLiteral("update restaurant_neighborhoods  set delivery_fee = 7.5, "
                                     "delivery_fee2_from = 50, delivery_fee2 = 0 where id = "
                                     "'X1';") });
    // The update is not echoed in an input box.
    QVERIFY(prompts->inputs.isEmpty()); // no input box echoing the statement
    QCOMPARE(programa->confirmations,
        QStringList { QStringLiteral("Taxa de entrega gravada com sucesso") });
    // The list is read again, on the same row.
    QCOMPARE(fake().posted.last(), FeePanel::sqlListar(QStringLiteral("R1")));
    QCOMPARE(janela->taxas()->linhas()->asString(QStringLiteral("id")), QStringLiteral("X1"));
}

// A refused save keeps the dialog open with the typed 3 still editable. Esc then leaves editing:
// the fields turn read-only, close is enabled, save is disabled, and the dialog stays open. The
// final Esc only runs if close() did not shut it, so the modal dialog cannot hang the test.
void TstRestaurantes::cancellingTheFeeDialogKeepsItOpen()
{
    alterar(QStringLiteral("R1"));
    fake().refuse(QStringLiteral("^update restaurant_neighborhoods"), QStringLiteral("Deadlock"));
    bool abertoDepoisDeCancelar = false, abertoDepoisDeFalhar = false;
    responder<TfrmTaxaEntrega>([&](TfrmTaxaEntrega *dialogo) {
        auto *taxa = dialogo->findChild<NumberEdit *>(QStringLiteral("edtTaxa"));
        digitar(taxa, QStringLiteral("3"));
        // A failed store keeps the dialog open with what was typed.
        QTest::keyClick(taxa, Qt::Key_F12);
        abertoDepoisDeFalhar = dialogo->isVisible() && taxa->valor() == 3.0 && !taxa->isReadOnly();
        QTest::keyClick(taxa, Qt::Key_Escape);
        abertoDepoisDeCancelar = dialogo->isVisible() && taxa->isReadOnly()
            && dialogo->findChild<QToolButton *>(QStringLiteral("btFechar"))->isEnabled()
            && !dialogo->findChild<QToolButton *>(QStringLiteral("btGravar"))->isEnabled();
        dialogo->close(); // the close box is allowed now
        if (dialogo->isVisible())
            QTest::keyClick(taxa, Qt::Key_Escape);
    });
    bt("btAlterarTaxas")->click();
    QVERIFY(abertoDepoisDeFalhar);
    QVERIFY(abertoDepoisDeCancelar);
    QVERIFY(!mivo::test::modalDialog<TfrmTaxaEntrega>());
    QCOMPARE(prompts->messages.size(), 1);
    QVERIFY(prompts->details.value(0).contains(QStringLiteral("Deadlock")));
}

// "+ +" asks first, then adds only the neighbourhood with no fee row: R1 lacks N3 alone. When the
// listing already has all three rows, nothing is written and one message is shown.
void TstRestaurantes::addAllAddsOnlyTheMissingNeighbourhoods()
{
    alterar(QStringLiteral("R1")); // N1 and N2 have rows
    const int antes = int(fake().posted.size());
    prompts->nextAnswers.enqueue(mivo::Prompts::Answer::Yes);
    bt("btAdicionarTodos")->click();
    QCOMPARE(prompts->questions,
        QStringList { QStringLiteral("Incluir TODOS os bairros para esse restaurante") });
    QStringList feitas = escritas(fake().posted.mid(antes));
    QCOMPARE(feitas.size(), 1);
    QVERIFY2(
        feitas.at(0).contains(QStringLiteral("'R1', 'N3', 0, 0, 0 );")), qPrintable(feitas.at(0)));

    // Every neighbourhood has its row: nothing added, and the operator is told.
    fake().answer(QStringLiteral("from restaurant_neighborhoods x .* where restaurant_id = 'R1'$"),
        linhas({ taxa("X1", "N1", "Aldeota"), taxa("X2", "N2", "Benfica"),
            taxa("X3", "N3", "Centro") }));
    prompts->nextAnswers.enqueue(mivo::Prompts::Answer::Yes);
    bt("btAdicionarTodos")->click();
    QCOMPARE(escritas(fake().posted.mid(antes)).size(), 1);
    QCOMPARE(prompts->messages.size(), 1);
}

// When the neighbourhoods cannot be read, nothing is inserted and the server's error is shown.
void TstRestaurantes::addAllGeneratesNothingWhenTheNeighbourhoodsCannotBeRead()
{
    alterar(QStringLiteral("R1"));
    fake().refuse(QStringLiteral("from neighborhoods where city_id"), QStringLiteral("Gone away"));
    const int antes = int(fake().posted.size());
    prompts->nextAnswers.enqueue(mivo::Prompts::Answer::Yes);
    bt("btAdicionarTodos")->click();
    QVERIFY(escritas(fake().posted.mid(antes)).isEmpty());
    QCOMPARE(prompts->messages.size(), 1);
    QVERIFY(prompts->details.value(0).contains(QStringLiteral("Gone away")));
}

// The single-add lookup lists only neighbourhoods without a fee row, built by sqlBairrosSemTaxa
// and answered here with N3. Picking N3 inserts one row and confirms "Gravado".
void TstRestaurantes::addOneOffersOnlyNeighbourhoodsWithoutAFee()
{
    alterar(QStringLiteral("R1"));
    fake().answer(QStringLiteral("and id not in \\(select neighborhood_id"),
        "[{\"id\":\"N3\",\"name\":\"Centro\"}]");
    mivo::test::LookupSeen visto;
    mivo::test::answerLookup(
        mivo::test::pickBy(QStringLiteral("id"), QStringLiteral("N3")), &visto);
    const int antes = int(fake().posted.size());
    bt("btAdicionarBairro")->click();
    QVERIFY(visto.opened);
    QCOMPARE(visto.label, QStringLiteral(" Bairros"));
    QCOMPARE(visto.sql, FeePanel::sqlBairrosSemTaxa(QStringLiteral("C1"), QStringLiteral("R1")));
    QCOMPARE(visto.names, QStringList { QStringLiteral("Centro") });
    const QStringList feitas = escritas(fake().posted.mid(antes));
    QCOMPARE(feitas.size(), 1);
    QVERIFY(feitas.at(0).contains(QStringLiteral("'R1', 'N3', 0, 0, 0 );")));
    QCOMPARE(programa->confirmations, QStringList { QStringLiteral("Gravado") });

    // Added meanwhile by someone else: not added twice.
    fake().answer(QStringLiteral("from restaurant_neighborhoods x .* where restaurant_id = 'R1'$"),
        linhas({ taxa("X1", "N1", "Aldeota"), taxa("X3", "N3", "Centro") }));
    mivo::test::answerLookup(mivo::test::pickBy(QStringLiteral("id"), QStringLiteral("N3")));
    bt("btAdicionarBairro")->click();
    QCOMPARE(escritas(fake().posted.mid(antes)).size(), 1);
    QCOMPARE(prompts->messages.size(), 1);
}

void TstRestaurantes::deletingFees()
{
    // "- -" on an empty list: nothing to delete, no question.
    alterar(QStringLiteral("R2"));
    const int antes = int(fake().posted.size());
    bt("btExcluirTodos")->click();
    QCOMPARE(prompts->messages,
        QStringList { QStringLiteral("Não há bairros para excluir desse restaurante.") });
    QVERIFY(prompts->questions.isEmpty());
    tecla(janela, Qt::Key_Escape);

    // "-": asked, stored with no input box, the list read again.
    alterar(QStringLiteral("R1"));
    prompts->nextAnswers.enqueue(mivo::Prompts::Answer::Yes);
    bt("btExcluirBairro")->click();
    QCOMPARE(prompts->questions.last(), QStringLiteral("Excluir o bairro selecionado"));
    QVERIFY(prompts->inputs.isEmpty());
    prompts->nextAnswers.enqueue(mivo::Prompts::Answer::Yes);
    bt("btExcluirTodos")->click();
    QCOMPARE(prompts->questions.last(), QStringLiteral("Excluir TODOS os bairros"));
    QCOMPARE(escritas(fake().posted.mid(antes)),
        (QStringList { QStringLiteral("delete from restaurant_neighborhoods where id = 'X1'"),
            QStringLiteral("delete from restaurant_neighborhoods where restaurant_id = 'R1'") }));
    QCOMPARE(programa->confirmations,
        (QStringList { QStringLiteral("O bairro foi removido"),
            QStringLiteral("Os bairros foram removidos") }));
}

void TstRestaurantes::moveIsRefusedWithNoRestaurantShown()
{
    // With no restaurant shown, the move shows a message and opens no lookup. answerLookup returns
    // its timer, which is still alive after 100 ms because no lookup used it. It is deleted so it
    // cannot answer a later dialog.
    QPointer<QTimer> timer = mivo::test::answerLookup(mivo::test::cancelLookup);
    bt("btMudarCidade")->click();
    QCOMPARE(prompts->messages.size(), 1);
    QVERIFY(escritas(fake().posted).isEmpty());
    QTest::qWait(100);
    QVERIFY(timer); // no lookup came
    delete timer.data();
}

// The cities lookup picks C2. One update moves R2 there, and R2 leaves C1's list: two rows become
// one. The fields are cleared and "+" is disabled.
void TstRestaurantes::moveTakesTheRestaurantOffTheList()
{
    mostrar(QStringLiteral("R2"));
    mivo::test::LookupSeen visto;
    mivo::test::answerLookup(
        mivo::test::pickBy(QStringLiteral("id"), QStringLiteral("C2")), &visto);
    bt("btMudarCidade")->click();
    QCOMPARE(visto.sql, QStringLiteral("select * from cities order by name"));
    QCOMPARE(escritas(fake().posted),
        QStringList { QStringLiteral("update restaurant set city_id = 'C2' where id = 'R2';") });
    QCOMPARE(
        prompts->messages, QStringList { QStringLiteral("Cidade do restaurante foi alterada") });
    QCOMPARE(lista()->recordCount(), 1);
    QVERIFY(!lista()->locate(QStringLiteral("id"), QStringLiteral("R2")));
    QVERIFY(edit("edtID")->text().isEmpty());
    QVERIFY(!bt("btIncluir")->isEnabled());

    // A refused move says so and changes nothing.
    prompts->clear();
    fake().refuse(QStringLiteral("^update restaurant set city_id"), QStringLiteral("Denied"));
    mostrar(QStringLiteral("R1"));
    mivo::test::answerLookup(mivo::test::pickBy(QStringLiteral("id"), QStringLiteral("C2")));
    bt("btMudarCidade")->click();
    QCOMPARE(prompts->messages.size(), 2);
    QVERIFY(prompts->details.value(0).contains(QStringLiteral("Denied")));
    QCOMPARE(prompts->messages.last(), QStringLiteral("Erro ao alterar cidade do restaurante"));
    QCOMPARE(lista()->recordCount(), 1);
    QCOMPARE(edit("edtID")->text(), QStringLiteral("R1"));
}

QTEST_MAIN(TstRestaurantes)
#include "tst_restaurantes.moc"
