// The finished orders against the test stack: the period and its bounds, the refusals, an
// order found by its id, a partner bound to his city, the rows kept apart from the monitor,
// the luck-number draw, the printout and the export.

#include "ambientepedidos.h"
#include "readback.h"

#include "datagrid.h"
#include "untDetalhes2.h"
#include "untExtrato.h"
#include "untFinalizados.h"
#include "untMonitor.h"
#include "untRelVendas.h"

#include "recordset.h"
#include "reportpreview.h"
#include "scriptedprompts.h"
#include "session.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using mivo::test::adminSql;
using pedidos::test::um;

namespace
{

// Drives the finished-orders window against the test database. initTestCase seeds two cities, two
// restaurants, one customer, seven orders and two receipts under ids starting with TSTFIN-, and
// cleanupTestCase deletes them. Each test opens the window through abrir, which sets the session's
// restriction and city first and then waits for the first load. It then fills the query fields
// through consultar or presses the window's buttons. The ScriptedPrompts object made in init
// records messages and input prompts and hands out queued answers. cleanup closes this window and
// any monitor, resets the session and drops the prompts; two tests call cleanup and init part-way
// through to reopen the window as a restricted partner.
const QString Cidade = QStringLiteral("TSTFIN-CID");
// This is the only item the restaurant combo holds for Cidade, and consultar types it unless a
// test passes another name.
const QString Restaurante = QStringLiteral("Restaurante Finalizados");

// 1 May 2025 00:00 local time (UTC-3) and the seconds around the month's edges.
constexpr qint64 PrimeiroDeMaio = 1746068400;
// FimDeMaio + 1 is the creation time of TSTFIN-JUN1 and PrimeiroDeMaio - 1 that of TSTFIN-APR30,
// so each bound of May is checked one second on either side.
constexpr qint64 FimDeMaio = 1748746799; // 31 May 23:59:59
constexpr qint64 MeioDeMaio = 1747323000; // 15 May 12:30

// Joins the id column of every row, in record order, with commas, so a whole result compares as
// one string. An empty record set gives the empty string, which the tests compare with QString()
// or with an empty expectation.
QString ids(const mivo::RecordSet *rs)
{
    QStringList lista;
    for (int linha = 0; linha < rs->recordCount(); ++linha)
        lista << rs->textAt(linha, rs->fieldIndex(QStringLiteral("id")));
    return lista.join(QLatin1Char(','));
}

} // namespace

// Qt runs the test slots in declaration order after initTestCase, each one between init and
// cleanup. The private helpers all act on the window held in m_janela.
class TstFinalizados final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void opensOnThePreviousMonth();
    void periodQuery_data();
    void periodQuery();
    void findByIdAnyStatusOwnCityForPartner();
    void monitorRefreshLeavesTheRows();
    void luckNumber();
    void printAndExport();

private:
    void abrir(bool restrito);
    void consultar(const QString &inicio, const QString &fim, const QString &status,
        const QString &restaurante = Restaurante);
    // Looks a child up by object name anywhere under the window; it returns null when no child has
    // that name and type.
    template <class T> T *controle(const char *nome) const
    {
        return m_janela->findChild<T *>(QString::fromLatin1(nome));
    }

    mivo::test::ProgramHost m_programa;
    // Made fresh in init and deleted in cleanup, so the messages and inputs recorded by one test
    // never reach the next.
    mivo::test::ScriptedPrompts *m_prompts = nullptr;
    // A QPointer turns null by itself once the window is destroyed; cleanup waits on that to know
    // the close has finished.
    QPointer<TfrmFinalizados> m_janela;
};

void TstFinalizados::initTestCase()
{
    QVERIFY2(!mivo::test::stackValue(QStringLiteral("MIVO_DB_SOCKET")).isEmpty(),
        "needs the test stack");
    QString erro;
    QVERIFY2(pedidos::test::montarPrograma(m_programa, &erro), qPrintable(erro));
    // Removes TSTFIN- rows left by a run that stopped before its own cleanup, since the inserts
    // below use fixed ids.
    cleanupTestCase();
    // Two cities; in the first, the orders around May 2025's edges; in the second, an open
    // order that shares its luck number with one of the first.
    const qint64 agora = QDateTime::currentSecsSinceEpoch();
    bool ok = false;
    // Each arg call replaces every copy of the lowest-numbered marker still left. Both %5 markers,
    // TSTFIN-REJ and TSTFIN-GONE, therefore get MeioDeMaio, and %6 gets agora - 600, ten minutes
    // ago. TSTFIN-GONE points at user TSTFIN-NOBODY, which is never inserted.
    adminSql(QStringLiteral(
                 "insert into cities (id, name, cep, enabled) values ('TSTFIN-CID', 'Cidade "
                 "Finalizados', 63999100, 0), ('TSTFIN-CI2', 'Outra Finalizados', 63999200, 0);"
                 "insert into restaurant (id, name, city_id, phone) values ('TSTFIN-RES', "
                 "'Restaurante Finalizados', 'TSTFIN-CID', '8833331111'), ('TSTFIN-RE2', "
                 "'Outro Finalizados', 'TSTFIN-CI2', '8833332222');"
                 "insert into user (id, name, phone, enabled) values ('TSTFIN-CLI', 'Cliente "
                 "Finalizados', '88955550000', 1);"
                 "insert into orders (id, restaurant_id, user_id, status, total, payment_type, "
                 "created_at, restaurant_seq, luck_number, neighborhood) values "
                 "('TSTFIN-MAY1', 'TSTFIN-RES', 'TSTFIN-CLI', 'DELIVERED', 10.5, 'DELIVERY_CASH', "
                 "%1, 1, '9191919', 'Centro'),"
                 "('TSTFIN-MAY31', 'TSTFIN-RES', 'TSTFIN-CLI', 'DELIVERED', 20, 'ONLINE', %2, 2, "
                 "null, 'Centro'),"
                 "('TSTFIN-JUN1', 'TSTFIN-RES', 'TSTFIN-CLI', 'DELIVERED', 30, 'DELIVERY_CASH', "
                 "%3, 3, null, 'Centro'),"
                 "('TSTFIN-APR30', 'TSTFIN-RES', 'TSTFIN-CLI', 'DELIVERED', 40, 'DELIVERY_CASH', "
                 "%4, 4, null, 'Centro'),"
                 "('TSTFIN-REJ', 'TSTFIN-RES', 'TSTFIN-CLI', 'REJECTED', 50, 'DELIVERY_CARD', %5, "
                 "5, null, 'Centro'),"
                 "('TSTFIN-OPEN', 'TSTFIN-RE2', 'TSTFIN-CLI', 'WAITING_ACCEPT', 60, "
                 "'DELIVERY_CARD', %6, 1, '9191919', 'Lagoa'),"
                 "('TSTFIN-GONE', 'TSTFIN-RE2', 'TSTFIN-NOBODY', 'DELIVERED', 70, "
                 "'DELIVERY_CARD', %5, 2, '9292929', 'Lagoa');"
                 "insert into order_receipt (id, order_id, columns32, columns48) values "
                 "('TSTFIN-R1', 'TSTFIN-MAY1', '', 'RECIBO MAIO 1'), "
                 "('TSTFIN-R2', 'TSTFIN-OPEN', '', 'RECIBO ABERTO');")
                 .arg(PrimeiroDeMaio)
                 .arg(FimDeMaio)
                 .arg(FimDeMaio + 1)
                 .arg(PrimeiroDeMaio - 1)
                 .arg(MeioDeMaio)
                 .arg(agora - 600),
        &ok);
    QVERIFY(ok);
}

void TstFinalizados::init()
{
    // Runs before each test function, so abrir already finds the prompts in place.
    m_prompts = new mivo::test::ScriptedPrompts;
}

void TstFinalizados::cleanup()
{
    // Covers this window and a monitor opened by monitorRefreshLeavesTheRows, each closed through
    // its MDI sub-window. A window that is not open gives null and is skipped.
    for (QWidget *janela : { static_cast<QWidget *>(m_janela.data()),
             static_cast<QWidget *>(frmPrincipal->janela<TfrmMonitor>()) }) {
        if (QMdiSubWindow *sub = janela ? frmPrincipal->subjanela(janela) : nullptr)
            sub->close();
    }
    // Closing is not immediate, so this waits until both the QPointer and the main window's
    // registry report no window. Only then is the session reset for the next opening.
    QTRY_VERIFY(!m_janela && !frmPrincipal->janela<TfrmMonitor>());
    // Returns to an unrestricted session on the NOCITY city, which the next abrir changes again.
    mivo::session().setRestricted(false);
    mivo::session().setCity(QStringLiteral("NOCITY"), QString(), QString());
    delete m_prompts;
    m_prompts = nullptr;
}

void TstFinalizados::cleanupTestCase()
{
    // Deletes receipts and orders first, then users, restaurants and cities, so rows go before the
    // rows they refer to.
    adminSql(QStringLiteral("delete from order_receipt where order_id like 'TSTFIN-%';"
                            "delete from orders where id like 'TSTFIN-%';"
                            "delete from user where id like 'TSTFIN-%';"
                            "delete from restaurant where id like 'TSTFIN-%';"
                            "delete from cities where id like 'TSTFIN-%';"));
}

void TstFinalizados::abrir(bool restrito)
{
    // The restriction and city are set before the menu action, so the window opens with them.
    // Because of that, the restaurant combo is expected to hold only the one restaurant of Cidade.
    mivo::session().setRestricted(restrito);
    mivo::session().setCity(Cidade, QStringLiteral("Cidade Finalizados"), QString());
    // Opens the window through the main window's menu action, as a user would, and then fetches it
    // from the main window's registry.
    mivo::test::action("Pedidosfinalizados1")->trigger();
    m_janela = frmPrincipal->janela<TfrmFinalizados>();
    QVERIFY(m_janela);
    QTRY_VERIFY(!m_janela->tmLoad()->isActive());
    // The combo fills only after the load, so the count is polled rather than read once.
    QTRY_COMPARE(controle<QComboBox>("cbRestaurant")->count(), 1);
}

void TstFinalizados::consultar(
    const QString &inicio, const QString &fim, const QString &status, const QString &restaurante)
{
    // Sets edit texts rather than choosing items. A value that is not in a combo's list, such as
    // lower-case "entregues" or an unknown restaurant, therefore reaches the query exactly as
    // typed.
    controle<QLineEdit>("edtStartDate")->setText(inicio);
    controle<QLineEdit>("edtEndDate")->setText(fim);
    controle<QComboBox>("cbStatus")->setEditText(status);
    controle<QComboBox>("cbRestaurant")->setEditText(restaurante);
    controle<QPushButton>("btConsultar")->click();
}

void TstFinalizados::opensOnThePreviousMonth()
{
    abrir(false);
    QCOMPARE(m_janela->windowTitle(), QStringLiteral("Mivo - Pedidos finalizados"));
    QCOMPARE(controle<QLabel>("Panel1")->text(), QStringLiteral("  : : Pedidos finalizados"));
    QCOMPARE(controle<QLabel>("PanelQuery")->text(), QStringLiteral("  : : Restaurante e período"));
    QCOMPARE(controle<QComboBox>("cbStatus")->currentText(), QStringLiteral("ENTREGUES"));
    // defaultPeriod gives the whole previous month: the start falls on day 1, and the end is the
    // day before some day 1, the month's last day.
    const auto [primeiro, ultimo] = TfrmExtrato::defaultPeriod(QDate::currentDate());
    QCOMPARE(controle<QLineEdit>("edtStartDate")->text(), primeiro.toString("dd/MM/yyyy"));
    QCOMPARE(controle<QLineEdit>("edtEndDate")->text(), ultimo.toString("dd/MM/yyyy"));
    QCOMPARE(primeiro.day(), 1);
    QCOMPARE(ultimo.addDays(1).day(), 1);
    // In January, December of the year before.
    QCOMPARE(TfrmExtrato::defaultPeriod(QDate(2026, 1, 20)),
        std::make_pair(QDate(2025, 12, 1), QDate(2025, 12, 31)));
    // Only the city's restaurants; no orders until asked; the typed dates are not echoed.
    QCOMPARE(controle<QComboBox>("cbRestaurant")->itemText(0), Restaurante);
    // Opening the window runs no order query by itself.
    QCOMPARE(m_janela->qrPedidos()->recordCount(), 0);
    QVERIFY(m_prompts->inputs.isEmpty());
}

void TstFinalizados::periodQuery_data()
{
    QTest::addColumn<QString>("inicio");
    QTest::addColumn<QString>("fim");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("restaurante");
    QTest::addColumn<QString>("esperados");
    QTest::addColumn<QString>("mensagem");

    // From 1 May 00:00 up to 31 May 23:59:59: neither neighbour's midnight order.
    QTest::newRow("may") << "01/05/2025"
                         << "31/05/2025"
                         << "ENTREGUES" << Restaurante << "TSTFIN-MAY1,TSTFIN-MAY31"
                         << "";
    // With start and end equal, the whole of 31 May is searched: TSTFIN-MAY31 at 23:59:59 is in,
    // while TSTFIN-JUN1, one second later, is out.
    QTest::newRow("one day") << "31/05/2025"
                             << "31/05/2025"
                             << "ENTREGUES" << Restaurante << "TSTFIN-MAY31"
                             << "";
    // TSTFIN-JUN1 sits exactly at midnight of 1 June, and TSTFIN-MAY31, one second earlier, falls
    // outside.
    QTest::newRow("next day") << "01/06/2025"
                              << "01/06/2025"
                              << "ENTREGUES" << Restaurante << "TSTFIN-JUN1"
                              << "";
    // TSTFIN-REJ, dated MeioDeMaio, is the only rejected order in Cidade. The delivered orders are
    // left out by status.
    QTest::newRow("rejected") << "01/05/2025"
                              << "31/05/2025"
                              << "REJEITADOS" << Restaurante << "TSTFIN-REJ"
                              << "";
    // An unknown restaurant still runs the query: the result is empty and no message is shown.
    QTest::newRow("no such restaurant") << "01/05/2025"
                                        << "31/05/2025"
                                        << "ENTREGUES"
                                        << "Nenhum Assim"
                                        << ""
                                        << "";
    // Refusals leave the list as it was (the May list of the first query).
    QTest::newRow("no date") << "32/05/2025"
                             << "31/05/2025"
                             << "ENTREGUES" << Restaurante << "TSTFIN-MAY1,TSTFIN-MAY31"
                             << "Informe uma data válida";
    // An empty start date gets the same refusal as the impossible 32 May.
    QTest::newRow("blank date") << ""
                                << "31/05/2025"
                                << "ENTREGUES" << Restaurante << "TSTFIN-MAY1,TSTFIN-MAY31"
                                << "Informe uma data válida";
    // A start date after the end date gets its own refusal.
    QTest::newRow("end first") << "31/05/2025"
                               << "01/05/2025"
                               << "ENTREGUES" << Restaurante << "TSTFIN-MAY1,TSTFIN-MAY31"
                               << "A data inicial deve ser menor que a data final";
    // The status text must match exactly in case. The restaurant text need not, as
    // printAndExport's lower-case name shows.
    QTest::newRow("lower case") << "01/05/2025"
                                << "31/05/2025"
                                << "entregues" << Restaurante << "TSTFIN-MAY1,TSTFIN-MAY31"
                                << "Escolha um estatus válido";
}

void TstFinalizados::periodQuery()
{
    QFETCH(QString, inicio);
    QFETCH(QString, fim);
    QFETCH(QString, status);
    QFETCH(QString, restaurante);
    QFETCH(QString, esperados);
    QFETCH(QString, mensagem);
    abrir(false);
    // A valid May query runs first so each row can show what a refusal leaves behind: a refused
    // query keeps these two rows.
    consultar(
        QStringLiteral("01/05/2025"), QStringLiteral("31/05/2025"), QStringLiteral("ENTREGUES"));
    QCOMPARE(ids(m_janela->qrPedidos()), QStringLiteral("TSTFIN-MAY1,TSTFIN-MAY31"));

    consultar(inicio, fim, status, restaurante);
    // lastMessage is empty for the rows whose query runs.
    QCOMPARE(m_prompts->lastMessage(), mensagem);
    QVERIFY(m_prompts->inputs.isEmpty()); // the statement is not echoed in an input box
    QCOMPARE(ids(m_janela->qrPedidos()), esperados);
    // Date refusals put focus back on the start date. The status refusal is left out of this
    // check.
    if (!mensagem.isEmpty() && !mensagem.startsWith(QLatin1String("Escolha")))
        QCOMPARE(m_janela->focusWidget(), controle<QLineEdit>("edtStartDate"));
}

void TstFinalizados::findByIdAnyStatusOwnCityForPartner()
{
    // The platform's staff: any order, whatever its status or city.
    abrir(false);
    // This is the queued answer to the "ID" input prompt that btFindOrder raises.
    m_prompts->nextInputs.enqueue(QStringLiteral("TSTFIN-OPEN"));
    controle<QPushButton>("btFindOrder")->click();
    QCOMPARE(m_prompts->inputs, QStringList { QStringLiteral("ID") });
    // TSTFIN-OPEN is still waiting for acceptance, yet the search finds it.
    QCOMPARE(ids(m_janela->qrPedidos()), QStringLiteral("TSTFIN-OPEN"));
    QCOMPARE(m_janela->qrPedidos()->asString(QStringLiteral("status")),
        QStringLiteral("WAITING_ACCEPT"));
    // Closes the window and makes fresh prompts so the same test can reopen as a partner. The
    // framework's own cleanup still runs after the test.
    cleanup();
    init();

    // A partner: his city's orders only.
    abrir(true);
    m_prompts->nextInputs.enqueue(QStringLiteral("TSTFIN-OPEN"));
    controle<QPushButton>("btFindOrder")->click();
    // TSTFIN-OPEN belongs to the second city, so a partner of Cidade gets no rows.
    QCOMPARE(ids(m_janela->qrPedidos()), QString());
    m_prompts->nextInputs.enqueue(QStringLiteral("TSTFIN-REJ"));
    controle<QPushButton>("btFindOrder")->click();
    // TSTFIN-REJ is in Cidade and is found even though it is rejected.
    QCOMPARE(ids(m_janela->qrPedidos()), QStringLiteral("TSTFIN-REJ"));
    // A quote in the id stays inside the text.
    m_prompts->nextInputs.enqueue(QStringLiteral("x' or '1'='1"));
    controle<QPushButton>("btFindOrder")->click();
    QVERIFY(m_prompts->messages.isEmpty());
    QCOMPARE(ids(m_janela->qrPedidos()), QString());
}

void TstFinalizados::monitorRefreshLeavesTheRows()
{
    // The monitor is opened first so that both windows are alive, each holding a record set named
    // qrPedidos.
    auto *monitor = frmPrincipal->abrirJanela<TfrmMonitor>();
    QTRY_VERIFY(!monitor->tmLoad()->isActive());
    abrir(false);
    consultar(
        QStringLiteral("01/05/2025"), QStringLiteral("31/05/2025"), QStringLiteral("ENTREGUES"));
    // Emits the monitor's refresh timeout at once instead of waiting out its interval.
    QVERIFY(QMetaObject::invokeMethod(monitor->tmRefresh(), "timeout"));
    QCOMPARE(ids(m_janela->qrPedidos()), QStringLiteral("TSTFIN-MAY1,TSTFIN-MAY31"));
    // The monitor's own list does not hold the delivered order, so the two record sets stay
    // separate.
    QVERIFY(!monitor->findChild<mivo::RecordSet *>(QStringLiteral("qrPedidos"))
                 ->locate(QStringLiteral("id"), QStringLiteral("TSTFIN-MAY1")));

    // An open order found here stays out of the monitor's keys, and these keys change nothing.
    m_prompts->nextInputs.enqueue(QStringLiteral("TSTFIN-OPEN"));
    controle<QPushButton>("btFindOrder")->click();
    // The keys go to this window's grid while TSTFIN-OPEN is its current row.
    for (Qt::Key tecla : { Qt::Key_F5, Qt::Key_F6, Qt::Key_F7, Qt::Key_F8 })
        QTest::keyClick(controle<DataGrid>("DBGrid1"), tecla);
    QCOMPARE(um(QStringLiteral("select status from orders where id = 'TSTFIN-OPEN'")),
        QStringLiteral("WAITING_ACCEPT"));
    QVERIFY(m_janela); // F5 to F8 did not close it either
}

void TstFinalizados::luckNumber()
{
    abrir(false);
    auto *numero = controle<QLineEdit>("edtLuckNumber");
    // No seeded order holds this number.
    numero->setText(QStringLiteral("0000000"));
    controle<QPushButton>("btEncontrar")->click();
    QCOMPARE(m_prompts->lastMessage(), QStringLiteral("Nenhum pedido com este número"));

    // Two orders hold the number: both listed, the older one shown first with its receipt.
    struct Visto {
        bool mostrado = false;
        bool lista = false;
        int linhas = 0;
        QStringList campos;
        QString recibo, segundoId, segundoRecibo;
        bool somenteLeitura = true;
    } visto;
    // The search opens frmDetalhes2, and the click returns only after that window closes. So ler
    // is queued on a zero timer just before each click, runs inside the window's event loop, reads
    // the window and closes it with Esc.
    const auto ler = [&] {
        QTRY_VERIFY(frmDetalhes2 && frmDetalhes2->isVisible());
        visto.mostrado = true;
        auto *grade = frmDetalhes2->findChild<DataGrid *>(QStringLiteral("DBGrid1"));
        visto.lista = grade->isVisible();
        visto.linhas = grade->model()->rowCount();
        for (const char *nome : { "edtNome", "edtFone", "edtPedido", "edtRestaurante", "edtData",
                 "edtBairro", "edtCidade", "edtIdPedido" }) {
            auto *campo = frmDetalhes2->findChild<QLineEdit *>(QString::fromLatin1(nome));
            visto.campos << campo->text();
            visto.somenteLeitura = visto.somenteLeitura && campo->isReadOnly();
        }
        visto.recibo = frmDetalhes2->Memo1()->toPlainText();
        if (visto.linhas > 1) {
            // Moving the grid to row 1 makes the same fields show the second order's id and
            // receipt.
            grade->recordSetModel()->setCurrentRow(1);
            visto.segundoId
                = frmDetalhes2->findChild<QLineEdit *>(QStringLiteral("edtIdPedido"))->text();
            visto.segundoRecibo = frmDetalhes2->Memo1()->toPlainText();
        }
        QTest::keyClick(frmDetalhes2, Qt::Key_Escape);
    };
    QTimer::singleShot(0, ler);
    numero->setText(QStringLiteral("9191919"));
    controle<QPushButton>("btEncontrar")->click();
    QVERIFY(visto.mostrado);
    QVERIFY(visto.lista);
    QCOMPARE(visto.linhas, 2);
    // The "1" is TSTFIN-MAY1's restaurant_seq. The date is its creation time, PrimeiroDeMaio,
    // shown in local time.
    QCOMPARE(visto.campos,
        QStringList({ "Cliente Finalizados", "88955550000", "1", Restaurante, "01/05/2025 00:00",
            "Centro", "Cidade Finalizados", "TSTFIN-MAY1" }));
    QVERIFY(visto.somenteLeitura);
    QCOMPARE(visto.recibo, QStringLiteral("RECIBO MAIO 1"));
    QCOMPARE(visto.segundoId, QStringLiteral("TSTFIN-OPEN"));
    QCOMPARE(visto.segundoRecibo, QStringLiteral("RECIBO ABERTO"));

    // The customer's row is gone: the order is still found.
    visto = {};
    QTimer::singleShot(0, ler);
    numero->setText(QStringLiteral("9292929"));
    controle<QPushButton>("btEncontrar")->click();
    QVERIFY(visto.mostrado);
    // A single order is shown without the list grid.
    QVERIFY(!visto.lista);
    // TSTFIN-GONE has no user row, so the customer name comes out empty while the order id is
    // still filled.
    QCOMPARE(visto.campos.value(0), QString());
    QCOMPARE(visto.campos.value(7), QStringLiteral("TSTFIN-GONE"));
    cleanup();
    init();

    // A partner: only his city's winner.
    abrir(true);
    visto = {};
    QTimer::singleShot(0, ler);
    controle<QLineEdit>("edtLuckNumber")->setText(QStringLiteral("9191919"));
    controle<QPushButton>("btEncontrar")->click();
    QVERIFY(visto.mostrado);
    QVERIFY(!visto.lista);
    // Of the two holders of 9191919, only TSTFIN-MAY1 is in the partner's city, and one row hides
    // the grid.
    QCOMPARE(visto.linhas, 1);
    QCOMPARE(visto.campos.value(7), QStringLiteral("TSTFIN-MAY1"));
    controle<QLineEdit>("edtLuckNumber")->setText(QStringLiteral("9292929"));
    controle<QPushButton>("btEncontrar")->click();
    // The only holder of 9292929, TSTFIN-GONE, is in the second city, so the partner is told none
    // exists.
    QCOMPARE(m_prompts->lastMessage(), QStringLiteral("Nenhum pedido com este número"));
}

void TstFinalizados::printAndExport()
{
    abrir(false);
    // The restaurant name is typed in lower case and still matches.
    consultar(QStringLiteral("01/05/2025"), QStringLiteral("31/05/2025"),
        QStringLiteral("ENTREGUES"), QStringLiteral("restaurante finalizados"));
    QCOMPARE(ids(m_janela->qrPedidos()), QStringLiteral("TSTFIN-MAY1,TSTFIN-MAY31"));

    bool previa = false;
    // The preview is modal and blocks the click. A 20 ms timer owned by the window polls for it,
    // rejects it and then deletes itself; if the preview never appears, the timer goes with the
    // window.
    auto *relogio = new QTimer(m_janela);
    relogio->setInterval(20);
    connect(relogio, &QTimer::timeout, relogio, [relogio, &previa] {
        if (auto *janela = mivo::test::modalDialog<mivo::ReportPreview>()) {
            previa = true;
            janela->reject();
            relogio->deleteLater();
        }
    });
    relogio->start();
    controle<QPushButton>("btImprimir")->click();
    QVERIFY(previa);
    QTemporaryDir pasta;
    const QString pdf = pasta.filePath(QStringLiteral("finalizados.pdf"));
    // After the preview is rejected, the window still holds the report, which is written to a PDF
    // in a temporary directory removed when the test ends.
    QVERIFY(m_janela->relatorio()->report().writePdf(pdf));
    const QString texto = readback::pdfPages(pdf).join(QLatin1Char('\n'));
    QVERIFY2(texto.contains(
                 QStringLiteral("EXTRATO DE VENDAS - RESTAURANTE FINALIZADOS: PEDIDOS ENTREGUES")),
        qPrintable(texto));
    QVERIFY2(texto.contains(QStringLiteral("Período: 01/05/2025 à 31/05/2025")), qPrintable(texto));
    QVERIFY(!texto.contains(QStringLiteral("´")));
    // ONLINE is the payment type of TSTFIN-MAY31 only, so its row made it into the printout.
    QVERIFY(texto.contains(QStringLiteral("ONLINE")));

    // The grid's export, from the button.
    const QString csv = pasta.filePath(QStringLiteral("finalizados.csv"));
    // This is the file name queued for the save dialog the export button raises.
    m_prompts->nextFiles.enqueue(csv);
    controle<QPushButton>("btExportarCSV")->click();
    QFile arquivo(csv);
    QVERIFY(arquivo.open(QIODevice::ReadOnly));
    const QByteArray bytes = arquivo.readAll();
    // The file begins with the three-byte UTF-8 byte order mark, which is cut off before decoding.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList linhas = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
    QCOMPARE(linhas.value(0),
        QStringLiteral("Restaurante;Fone Restaurante;Cliente;Fone Cliente;Hora;Status;Total;"
                       "Pagamento"));
    // The first order's row: fields separated by semicolons, the total with a decimal comma, the
    // time with seconds, and status and payment as stored codes.
    QCOMPARE(linhas.value(1),
        QStringLiteral("Restaurante Finalizados;8833331111;Cliente Finalizados;88955550000;"
                       "01/05/2025 00:00:00;DELIVERED;10,5;DELIVERY_CASH"));
    QCOMPARE(linhas.size(), 4); // title, two orders, the empty piece after the last break
}

QTEST_MAIN(TstFinalizados)
#include "tst_finalizados.moc"
