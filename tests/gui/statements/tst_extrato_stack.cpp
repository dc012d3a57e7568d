// The statement window against the test stack: its four statements and the sales report's
// two run on the real connector and MariaDB, with the worked examples of a settlement.

#include "programhost.h"
#include "scriptedprompts.h"
#include "teststack.h"

#include "untExtrato.h"
#include "untExtratoVendas.h"

#include "recordset.h"
#include "session.h"
#include "windowregistry.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using mivo::test::adminSql;

// Drives one TfrmExtrato window opened in initTestCase, and every data row of settlement reuses
// it, so each query replaces the results the window showed for the previous row.
class TstExtratoStack final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void settlement_data();
    void settlement();
    void salesReportOverThePeriod();

private:
    // Fills the window's own controls and clicks btConsultar, so d and c reach the window as typed
    // text. The window therefore parses both "5,5" and "3.5" itself.
    void query(const QString &restaurant, const QDate &first, const QDate &last, const QString &d,
        const QString &c);
    // Looks a control up by its object name inside the window, which ties the test to those names.
    template <class T> T *control(const char *name) const
    {
        return m_window->findChild<T *>(QString::fromLatin1(name));
    }
    QString text(const char *label) const { return control<QLabel>(label)->text(); }

    // Collects the messages the window raises; settlement clears it before each query so only that
    // query's messages count.
    mivo::test::ScriptedPrompts m_prompts;
    mivo::test::ProgramHost m_program { mivo::test::ProgramHost::Confirmations::Recorded };
    // Is null if open<TfrmExtrato>() yields no window, which the QVERIFY after opening checks.
    QPointer<TfrmExtrato> m_window;
};

void TstExtratoStack::initTestCase()
{
    // Fails the whole case at once when the stack's database socket is not configured.
    QVERIFY2(!mivo::test::stackValue(QStringLiteral("MIVO_DB_SOCKET")).isEmpty(),
        "needs the test stack");
    QString error;
    QVERIFY2(m_program.start(&error), qPrintable(error));
    // Deletes TSTEXT rows left by an earlier interrupted run first, so the inserts below don't
    // collide with existing ids.
    cleanupTestCase();
    // O1 sits on the last second of 31/12 and O2 one second later on 01/01, while O5 sits on the
    // first second of 31/12. Together they probe both ends of a day.
    bool ok = false;
    // 31/12/2019 local time (UTC-3) runs from 1577761200 to 1577847599.
    adminSql(QStringLiteral(
                 "insert into cities (id, name, cep, enabled) values ('TSTEXT-CID', 'Cidade "
                 "Extrato', 63999200, 1);\n"
                 "insert into restaurant (id, name, city_id) values\n"
                 " ('TSTEXT-R1', 'Extrato Um', 'TSTEXT-CID'),\n"
                 " ('TSTEXT-R2', 'Extrato Dois', 'TSTEXT-CID');\n"
                 "insert into user (id, name, phone, enabled) values ('TSTEXT-U', 'Cliente', "
                 "'88900000000', 1);\n"
                 "insert into orders (id, restaurant_id, user_id, status, total, payment_type, "
                 "created_at, restaurant_seq, promocode_price) values\n"
                 " ('TSTEXT-O1', 'TSTEXT-R1', 'TSTEXT-U', 'DELIVERED', 90, 'DELIVERY_CASH', "
                 "1577847599, 1, 10),\n"
                 " ('TSTEXT-O2', 'TSTEXT-R1', 'TSTEXT-U', 'DELIVERED', 100, 'DELIVERY_CARD', "
                 "1577847600, 2, 0),\n"
                 " ('TSTEXT-O3', 'TSTEXT-R1', 'TSTEXT-U', 'REJECTED', 30, 'DELIVERY_CASH', "
                 "1577800000, 3, 0),\n"
                 " ('TSTEXT-O4', 'TSTEXT-R1', 'TSTEXT-U', 'IN_DELIVERY', 40, 'DELIVERY_CARD', "
                 "1577800000, 4, 0),\n"
                 " ('TSTEXT-O5', 'TSTEXT-R2', 'TSTEXT-U', 'DELIVERED', 100, 'DELIVERY_CARD', "
                 "1577761200, 1, 0);"),
        &ok);
    QVERIFY(ok);
    // The city is set before the window opens, and the window's restaurant list is then expected
    // to hold just this city's two restaurants.
    mivo::session().setCity(QStringLiteral("TSTEXT-CID"), QStringLiteral("Cidade Extrato"), {});
    m_window = mivo::windows().open<TfrmExtrato>();
    QVERIFY(m_window);
    // Polls until the restaurant recordset reaches two rows, so a load that completes after open()
    // returns still passes.
    QTRY_COMPARE(
        m_window->findChild<mivo::RecordSet *>(QStringLiteral("qrRestaurant"))->recordCount(), 2);
}

void TstExtratoStack::cleanupTestCase()
{
    adminSql(QStringLiteral("delete from orders where id like 'TSTEXT-%';\n"
                            "delete from user where id like 'TSTEXT-%';\n"
                            "delete from restaurant where id like 'TSTEXT-%';\n"
                            "delete from cities where id like 'TSTEXT-%';"));
}

void TstExtratoStack::query(const QString &restaurant, const QDate &first, const QDate &last,
    const QString &d, const QString &c)
{
    // Chooses the restaurant by its shown name, not by its id.
    control<QComboBox>("cbRestaurant")->setEditText(restaurant);
    control<QDateEdit>("edtStartDate")->setDate(first);
    control<QDateEdit>("edtEndDate")->setDate(last);
    control<QLineEdit>("edtD")->setText(d);
    control<QLineEdit>("edtC")->setText(c);
    control<QPushButton>("btConsultar")->click();
}

void TstExtratoStack::settlement_data()
{
    QTest::addColumn<QString>("restaurant");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<QString>("d");
    QTest::addColumn<QString>("c");
    // Each day is one string of the window's row fields joined by '|', matching how settlement
    // renders the recordset.
    QTest::addColumn<QStringList>("days"); // Data|qnt|Total|Cupons
    QTest::addColumn<QStringList>("figures"); // TOTAL, Cupons, Comissão, Líquido

    const QDate newYearsEve(2019, 12, 31);
    const QDate newYear(2020, 1, 1);
    // Cash 90 + coupon 10 at 23:59:59; the card order at 00:00 of the next day, the rejected
    // and the open orders, and the other restaurant's order stay out.
    QTest::newRow("cash with coupon, one day")
        << "Extrato Um" << newYearsEve << newYearsEve << "5"
        << "3" << QStringList { "31/12/2019|1|100,00|10,00" }
        << QStringList { "R$ 100,00", "R$ 10,00", "R$ 5,00", "-R$ 5,00" };
    // Commission is d percent of the cash order and c percent of the card ones, and net is
    // commission minus coupons. Here 5,5% of 100 gives 5,50, and 5,50 − 10,00 = −4,50.
    QTest::newRow("decimal comma percentage")
        << "Extrato Um" << newYearsEve << newYearsEve << "5,5"
        << "3" << QStringList { "31/12/2019|1|100,00|10,00" }
        << QStringList { "R$ 100,00", "R$ 10,00", "R$ 5,50", "-R$ 4,50" };
    QTest::newRow("midnight order is the next day's")
        << "Extrato Um" << newYear << newYear << "5"
        << "3" << QStringList { "01/01/2020|1|100,00|0,00" }
        << QStringList { "R$ 100,00", "R$ 0,00", "R$ 3,00", "R$ 3,00" };
    // O5 at exactly 00:00:00 of 31/12 counts for that day, and its card rate of 3.5% makes the
    // commission 3,50.
    QTest::newRow("card at the start bound")
        << "Extrato Dois" << newYearsEve << newYearsEve << "5"
        << "3.5" << QStringList { "31/12/2019|1|100,00|0,00" }
        << QStringList { "R$ 100,00", "R$ 0,00", "R$ 3,50", "R$ 3,50" };
    // Over two days the figures add up: 5 (cash) + 3 (card) = 8 commission, and 8 − 10 coupons
    // gives −2,00.
    QTest::newRow("two days") << "Extrato Um" << newYearsEve << newYear << "5"
                              << "3"
                              << QStringList { "31/12/2019|1|100,00|10,00",
                                     "01/01/2020|1|100,00|0,00" }
                              << QStringList { "R$ 200,00", "R$ 10,00", "R$ 8,00", "-R$ 2,00" };
    // Extrato Dois has no order on 01/01, so no day rows come back and every figure is zero.
    QTest::newRow("no delivered orders")
        << "Extrato Dois" << newYear << newYear << "5"
        << "3" << QStringList {} << QStringList { "R$ 0,00", "R$ 0,00", "R$ 0,00", "R$ 0,00" };
}

void TstExtratoStack::settlement()
{
    QFETCH(QString, restaurant);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(QString, d);
    QFETCH(QString, c);
    QFETCH(QStringList, days);
    QFETCH(QStringList, figures);
    m_prompts.clear();
    query(restaurant, first, last, d, c);
    // Any message here means the window complained about the query instead of running it; the
    // messages are shown on failure.
    QVERIFY2(m_prompts.messages.isEmpty(), qPrintable(m_prompts.messages.join('\n')));

    mivo::RecordSet *rows = m_window->qrExtrato();
    QStringList seen;
    // Rebuilds each result row in the '|' form of the expected days, formatting the money with
    // "0.00" so it comes out with a decimal comma.
    for (int row = 0; row < rows->recordCount(); ++row)
        seen << QStringList { rows->textAt(row, rows->fieldIndex("Data")),
            rows->textAt(row, rows->fieldIndex("qnt")),
            mivo::br::formatNumber(rows->numberAt(row, rows->fieldIndex("Total")), "0.00"),
            mivo::br::formatNumber(rows->numberAt(row, rows->fieldIndex("Cupons")), "0.00") }
                    .join('|');
    QCOMPARE(seen, days);
    QCOMPARE(
        QStringList({ text("lbTotal"), text("lbCoupons"), text("lbCommission"), text("lbNet") }),
        figures);
    // The status label must carry text exactly when no day rows came back.
    QCOMPARE(text("lbStatus").isEmpty(), !days.isEmpty());
}

void TstExtratoStack::salesReportOverThePeriod()
{
    // Runs the window's two-day query first, so the last check shows the report's fetch leaves the
    // window's rows alone.
    query(QStringLiteral("Extrato Um"), QDate(2019, 12, 31), QDate(2020, 1, 1), "5", "3");
    TfrmExtratoVendas report;
    QVERIFY(report.fetch(QStringLiteral("TSTEXT-R1"), QStringLiteral("Extrato Um"),
        QDate(2019, 12, 31), QDate(2019, 12, 31)));
    QCOMPARE(report.qrExtrato()->recordCount(), 1);
    QCOMPARE(report.qrExtrato()->asString("Data"), QStringLiteral("31/12/2019"));
    QCOMPARE(report.qrExtrato()->asInteger("qnt"), 1);
    // The report totals 90, O1's total without its 10 coupon, whereas the window's day total is
    // 100.
    QCOMPARE(report.qrTotal()->asFloat("Total"), 90.0);
    // The window keeps its two days.
    QCOMPARE(m_window->qrExtrato()->recordCount(), 2);
}

// QTEST_MAIN creates a QApplication, which the widgets this test opens require.
QTEST_MAIN(TstExtratoStack)
#include "tst_extrato_stack.moc"
