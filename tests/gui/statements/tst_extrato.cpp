// The statement window on a scripted connector: period and bounds, the percentages checked
// and sent bare, the figures of a query, of an empty period and of a failed one, the boleto
// line on Enter, what printing asks first, the sales report's own rows, the CSV file.

#include "fakeconnector.h"
#include "programhost.h"
#include "readback.h"
#include "scriptedprompts.h"
#include "untPrincipal.h"

#include "reportpreview.h"
#include "untExtrato.h"
#include "untExtratoBoleto.h"
#include "untExtratoVendas.h"

#include "recordset.h"
#include "session.h"
#include "windowregistry.h"

#include <QBarSet>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedBarSeries>
#include <QtTest>

namespace
{

// The city C1's restaurant list that every opened window loads. open waits until both rows are
// there.
const QByteArray Restaurants = "[{\"id\":\"R1\",\"name\":\"Cantina da Praça\",\"city_id\":\"C1\"},"
                               "{\"id\":\"R2\",\"name\":\"Sushi Norte\",\"city_id\":\"C1\"}]";
// Two days of February 2026: card 100 on the 1st, cash 90,50 + coupon 10 on the 3rd.
const QByteArray Days
    = "[{\"data\":\"03/02/2026\",\"total\":100.5,\"DINHEIRO\":90.5,\"CARTAO\":0,\"qnt\":1,"
      "\"cupons\":10},{\"data\":\"01/02/2026\",\"total\":100,\"DINHEIRO\":0,\"CARTAO\":100,"
      "\"qnt\":2,\"cupons\":0}]";
// 200.5 is the two days' totals, 100.5 + 100, with the 10 of coupons.
const QByteArray Totals = "[{\"total\":200.5,\"cupons\":10,\"DINHEIRO\":90.5,\"CARTAO\":100}]";
// Given back whatever percentages the SQL carries: the tests check the sent text, not the
// arithmetic.
const QByteArray Commission = "[{\"total\":200.5,\"cupons\":0.5,\"DINHEIRO\":4.525,\"CARTAO\":3}]";
// The one figure shown as the commission: lbCommission reads R$ 8,02 from here.
const QByteArray Due = "[{\"TOTAL\":8.02}]";

// Patterns the fake connector matches against each posted statement, one for each of the four a
// query sends. The same patterns let the tests pick out what was posted.
const QString DailyRx = QStringLiteral("group by data order by data;$");
const QString TotalsRx = QStringLiteral("^select sum\\(total\\)\\+SUM\\(promocode_price\\) as "
                                        "total, SUM\\(promocode_price\\) as cupons");
const QString CommissionRx = QStringLiteral("/100 as cupons");
const QString DueRx = QStringLiteral("as TOTAL from orders");

// The README's demo line: bank 364, value 139,00, valid check digits.
const QString DemoLine = QStringLiteral("36490.00001 03394.012003 00012.345179 4 16870000013900");

} // namespace

// Each test starts a new program on the fake backend, so scripted answers, posted statements and
// recorded prompts never carry over between tests.
class TstExtrato final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void defaultPeriod_data();
    void defaultPeriod();
    void periodBounds_data();
    void periodBounds();
    void percent_data();
    void percent();

    void queryShowsFiguresAndSendsBarePercentages();
    void refusedPercentageFetchesNothing();
    void periodWithoutOrdersShowsZeros();
    void failedFetchClearsTheFigures();
    void boletoLineOnEnter();
    void printingAsksFirst();
    void printedStatement();
    void salesReportKeepsTheWindowsRows();
    void csvExport();

private:
    mivo::test::FakeConnector &fake() { return m_program->fake(); }
    void open();
    void query(const QString &d = QStringLiteral("5"), const QString &c = QStringLiteral("3"));
    void scriptStatement();
    template <class T> T *control(const char *name) const
    {
        return m_window->findChild<T *>(QString::fromLatin1(name));
    }
    QString text(const char *label) const { return control<QLabel>(label)->text(); }
    // Closes the next print preview once it is on screen; *seen tells whether one came.
    void closeNextPreview(bool *seen, bool savePdf = false);

    // Reset by cleanup after the program.
    std::unique_ptr<mivo::test::ScriptedPrompts> m_prompts;
    std::unique_ptr<mivo::test::ProgramHost> m_program;
    // Guarded, so a window closed by the program reads as null.
    QPointer<TfrmExtrato> m_window;
};

// Confirmations are recorded instead of shown. The session city C1 fixes the restaurant query's
// filter, whose answer is scripted before any window opens.
void TstExtrato::init()
{
    m_prompts = std::make_unique<mivo::test::ScriptedPrompts>();
    m_program = std::make_unique<mivo::test::ProgramHost>(
        mivo::test::ProgramHost::Confirmations::Recorded, mivo::test::ProgramHost::Backend::Fake);
    QString error;
    QVERIFY2(m_program->start(&error), qPrintable(error));
    // Sets C1 before the window opens, since its restaurant query filters on it.
    mivo::session().setCity(QStringLiteral("C1"), QStringLiteral("Crato"), {});
    fake().answer(QStringLiteral("^select \\* from restaurant where city_id = 'C1' order by name$"),
        Restaurants);
}

void TstExtrato::cleanup()
{
    m_program.reset();
    m_prompts.reset();
}

// The restaurant list is waited for rather than read at once, since it may not be loaded when the
// window appears.
void TstExtrato::open()
{
    // The menu entry of "Emissão de boletos" opens it.
    QVERIFY(mivo::test::action("Restaurantes2"));
    mivo::test::action("Restaurantes2")->trigger();
    m_window = mivo::windows().find<TfrmExtrato>();
    QVERIFY(m_window);
    QTRY_COMPARE(
        m_window->findChild<mivo::RecordSet *>(QStringLiteral("qrRestaurant"))->recordCount(), 2);
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Mivo - Extrato de Pedidos"));
}

void TstExtrato::scriptStatement()
{
    fake().answer(DailyRx, Days);
    fake().answer(TotalsRx, Totals);
    fake().answer(CommissionRx, Commission);
    fake().answer(DueRx, Due);
}

// Fills the window for February 2026 at Cantina da Praça, chosen by its exact name, and runs the
// query. The percentages default to 5 and 3.
void TstExtrato::query(const QString &d, const QString &c)
{
    control<QComboBox>("cbRestaurant")->setEditText(QStringLiteral("Cantina da Praça"));
    control<QDateEdit>("edtStartDate")->setDate(QDate(2026, 2, 1));
    control<QDateEdit>("edtEndDate")->setDate(QDate(2026, 2, 28));
    control<QLineEdit>("edtD")->setText(d);
    control<QLineEdit>("edtC")->setText(c);
    control<QPushButton>("btConsultar")->click();
}

// Polls every 20 ms for a modal ReportPreview. When one appears it can save the PDF through the
// preview's own action, closes it and deletes the timer. A timer that never sees a preview stays
// armed, so it catches the next one, and goes with the window as its parent.
void TstExtrato::closeNextPreview(bool *seen, bool savePdf)
{
    *seen = false;
    auto *timer = new QTimer(m_window);
    timer->setInterval(20);
    connect(timer, &QTimer::timeout, timer, [timer, seen, savePdf] {
        if (auto *preview = mivo::test::modalDialog<mivo::ReportPreview>()) {
            *seen = true;
            if (savePdf)
                preview->savePdfAction()->trigger();
            preview->reject();
            timer->deleteLater();
        }
    });
    timer->start();
}

// ---- period, bounds, percentages

void TstExtrato::defaultPeriod_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::newRow("mid-year") << QDate(2026, 7, 15) << QDate(2026, 6, 1) << QDate(2026, 6, 30);
    QTest::newRow("january") << QDate(2026, 1, 1) << QDate(2025, 12, 1) << QDate(2025, 12, 31);
    QTest::newRow("leap february") << QDate(2024, 3, 31) << QDate(2024, 2, 1) << QDate(2024, 2, 29);
}

void TstExtrato::defaultPeriod()
{
    QFETCH(QDate, today);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    const auto period = TfrmExtrato::defaultPeriod(today);
    QCOMPARE(period.first, first);
    QCOMPARE(period.second, last);
}

void TstExtrato::periodBounds_data()
{
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end");
    // 31/12/2019 00:00 local (UTC-3) is 03:00 UTC; the end is 23:59:59 local of the last day.
    QTest::newRow("one day") << QDate(2019, 12, 31) << QDate(2019, 12, 31) << qint64(1577761200)
                             << qint64(1577847599);
    QTest::newRow("a month") << QDate(2019, 12, 1) << QDate(2019, 12, 31) << qint64(1575169200)
                             << qint64(1577847599);
}

void TstExtrato::periodBounds()
{
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(qint64, start);
    QFETCH(qint64, end);
    const TfrmExtrato::Bounds bounds = TfrmExtrato::periodBounds(first, last);
    QCOMPARE(bounds.start, start);
    QCOMPARE(bounds.end, end);
}

// Accepts a number from 0 to 100 with one comma or point, blanks trimmed. Signs, exponents, a
// percent sign, two separators, empty text and trailing text are refused.
void TstExtrato::percent_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<double>("value");
    QTest::newRow("whole") << "5" << true << 5.0;
    QTest::newRow("decimal comma") << "5,5" << true << 5.5;
    QTest::newRow("decimal point") << "5.5" << true << 5.5;
    QTest::newRow("blanks around") << " 3 " << true << 3.0;
    QTest::newRow("zero") << "0" << true << 0.0;
    QTest::newRow("hundred") << "100" << true << 100.0;
    QTest::newRow("letter") << "x" << false << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("percent sign") << "5%" << false << 0.0;
    QTest::newRow("negative") << "-1" << false << 0.0;
    QTest::newRow("above 100") << "101" << false << 0.0;
    QTest::newRow("two separators") << "5,5,5" << false << 0.0;
    QTest::newRow("exponent") << "1e2" << false << 0.0;
    QTest::newRow("sql") << "5)/100 as x from orders; --" << false << 0.0;
}

void TstExtrato::percent()
{
    QFETCH(QString, typed);
    QFETCH(bool, taken);
    QFETCH(double, value);
    // An empty optional means refused. The value is only compared when the row expects one.
    const std::optional<double> parsed = TfrmExtrato::parsePercent(typed);
    QCOMPARE(parsed.has_value(), taken);
    if (taken)
        QCOMPARE(*parsed, value);
}

// ---- the window

void TstExtrato::queryShowsFiguresAndSendsBarePercentages()
{
    open();
    // Shown with last month as the period.
    const auto period = TfrmExtrato::defaultPeriod(QDate::currentDate());
    // A new window shows last month and net "0.00" before any query.
    QCOMPARE(control<QDateEdit>("edtStartDate")->date(), period.first);
    QCOMPARE(control<QDateEdit>("edtEndDate")->date(), period.second);
    QCOMPARE(text("lbNet"), QStringLiteral("0.00"));

    scriptStatement();
    // "5,5" must reach the SQL as 5.5 with no quotes around it.
    query(QStringLiteral("5,5"), QStringLiteral("3"));
    QVERIFY2(m_prompts->messages.isEmpty(), qPrintable(m_prompts->messages.join('\n')));

    const QStringList commission = fake().postedMatching(CommissionRx);
    const QStringList due = fake().postedMatching(DueRx);
    QCOMPARE(commission.size(), 1);
    QCOMPARE(due.size(), 1);
    for (const QString &sql : commission + due) {
        QVERIFY2(sql.contains(QStringLiteral("*5.5/100")), qPrintable(sql));
        QVERIFY2(sql.contains(QStringLiteral("*3/100")), qPrintable(sql));
        QVERIFY2(!sql.contains(QStringLiteral("'5")), qPrintable(sql));
        // The February 2026 bounds under the same rule as periodBounds. 1769914800 is 01/02 00:00
        // at UTC-3 and 1772333999 is 28/02 23:59:59.
        QVERIFY2(sql.contains(QStringLiteral("created_at between 1769914800 and 1772333999")),
            qPrintable(sql));
        QVERIFY2(sql.contains(QStringLiteral("restaurant_id = 'R1'")), qPrintable(sql));
    }

    // Rows by day whatever order the answer had.
    mivo::RecordSet *days = m_window->qrExtrato();
    QCOMPARE(days->recordCount(), 2);
    // The answer listed 03/02 first, yet row 0 is 01/02.
    QCOMPARE(
        days->textAt(0, days->fieldIndex(QStringLiteral("Data"))), QStringLiteral("01/02/2026"));
    QCOMPARE(text("lbTotal"), QStringLiteral("R$ 200,50"));
    QCOMPARE(text("lbCoupons"), QStringLiteral("R$ 10,00"));
    QCOMPARE(text("lbCommission"), QStringLiteral("R$ 8,02"));
    // 8,02 - 10
    QCOMPARE(text("lbNet"), QStringLiteral("-R$ 1,98"));
    // Holds the signed figure shown in lbNet.
    QCOMPARE(m_window->settlement().value(), -1.98);
    QCOMPARE(text("lbStatus"), QString());

    // The chart has a bar per day of February: cash, card and coupons stacked.
    auto *series
        = qobject_cast<QStackedBarSeries *>(m_window->chartView()->chart()->series().value(0));
    QVERIFY(series);
    QCOMPARE(series->count(), 3);
    // One bar per day, where index 2 is 03/02.
    QCOMPARE(series->barSets().at(0)->count(), 28);
    QCOMPARE(series->barSets().at(0)->at(2), 90.5); // 03/02 cash
    QCOMPARE(series->barSets().at(1)->at(0), 100.0); // 01/02 card
    QCOMPARE(series->barSets().at(2)->at(2), 10.0); // 03/02 coupons
    QCOMPARE(series->barSets().at(0)->at(1), 0.0); // 02/02 no orders
}

void TstExtrato::refusedPercentageFetchesNothing()
{
    open();
    scriptStatement();
    // Drops what opening posted, so the checks below see only what the refused queries sent.
    fake().posted.clear();
    query(QStringLiteral("x"), QStringLiteral("3"));
    // The message names the refused field in quotes, "D" here and "C" below, and no statement is
    // posted.
    QCOMPARE(m_prompts->messages.size(), 1);
    QVERIFY2(m_prompts->lastMessage().contains(QStringLiteral("\"D\"")),
        qPrintable(m_prompts->lastMessage()));
    QVERIFY(fake().posted.isEmpty());

    // A trailing comma counts as a bad separator.
    query(QStringLiteral("5"), QStringLiteral("3,"));
    QCOMPARE(m_prompts->messages.size(), 2);
    QVERIFY(m_prompts->lastMessage().contains(QStringLiteral("\"C\"")));
    QVERIFY(fake().posted.isEmpty());

    // A name that is no restaurant of the list is refused too.
    control<QComboBox>("cbRestaurant")->setEditText(QStringLiteral("Cantina"));
    // C is made valid again, so only the restaurant name can be the refusal.
    control<QLineEdit>("edtC")->setText(QStringLiteral("3"));
    control<QPushButton>("btConsultar")->click();
    // Only a name equal to a listed one selects a restaurant. The prefix "Cantina" does not.
    QCOMPARE(m_prompts->lastMessage(), QStringLiteral("Escolha um restaurante da lista"));
    QVERIFY(fake().posted.isEmpty());
}

void TstExtrato::periodWithoutOrdersShowsZeros()
{
    open();
    // Sums over no rows come back as null. The window shows them as zeros, with a status text that
    // no order was delivered, and the settlement becomes 0 rather than empty.
    fake().answer(DailyRx, "[]");
    fake().answer(TotalsRx, "[{\"total\":null,\"cupons\":null,\"DINHEIRO\":null,\"CARTAO\":null}]");
    fake().answer(
        CommissionRx, "[{\"total\":null,\"cupons\":null,\"DINHEIRO\":null,\"CARTAO\":null}]");
    fake().answer(DueRx, "[{\"TOTAL\":null}]");
    query();
    QCOMPARE(text("lbTotal"), QStringLiteral("R$ 0,00"));
    QCOMPARE(text("lbCoupons"), QStringLiteral("R$ 0,00"));
    QCOMPARE(text("lbCommission"), QStringLiteral("R$ 0,00"));
    QCOMPARE(text("lbNet"), QStringLiteral("R$ 0,00"));
    QCOMPARE(text("lbStatus"), QStringLiteral("Nenhum pedido entregue no período"));
    QCOMPARE(m_window->settlement().value(), 0.0);
}

void TstExtrato::failedFetchClearsTheFigures()
{
    open();
    scriptStatement();
    query();
    QCOMPARE(text("lbTotal"), QStringLiteral("R$ 200,50"));

    // The next restaurant's third statement is refused: nothing of the first stays.
    fake().refuse(CommissionRx, QStringLiteral("Lock wait timeout exceeded"));
    fake().posted.clear();
    control<QComboBox>("cbRestaurant")->setEditText(QStringLiteral("Sushi Norte"));
    control<QPushButton>("btConsultar")->click();
    QCOMPARE(m_prompts->messages.size(), 1);
    QVERIFY(fake().postedMatching(DueRx).isEmpty()); // stopped at the failure
    // Both record sets are emptied, the labels blanked and the settlement left unset. The chart
    // keeps one series with no bars.
    QCOMPARE(m_window->qrExtrato()->recordCount(), 0);
    QCOMPARE(m_window->qrTotal()->recordCount(), 0);
    QCOMPARE(text("lbTotal"), QString());
    QCOMPARE(text("lbNet"), QString());
    QVERIFY(!m_window->settlement());
    QCOMPARE(m_window->chartView()->chart()->series().size(), 1);
    auto *series
        = qobject_cast<QStackedBarSeries *>(m_window->chartView()->chart()->series().value(0));
    QCOMPARE(series->barSets().at(0)->count(), 0);

    // Printing now says why it cannot.
    control<QPushButton>("btImprimir")->click();
    QCOMPARE(m_prompts->lastMessage(), QStringLiteral("Consulte o extrato antes de imprimir"));
}

void TstExtrato::boletoLineOnEnter()
{
    open();
    auto *line = control<QLineEdit>("edtBarCode");
    // Typed with its dots and spaces. Enter reduces it to the 47 digits and decodes the value, own
    // number, beneficiary and due date.
    QTest::keyClicks(line, DemoLine);
    QTest::keyClick(line, Qt::Key_Return);
    QCOMPARE(line->text(), QStringLiteral("36490000010339401200300012345179416870000013900"));
    QVERIFY(m_window->decodedLine());
    QCOMPARE(text("lbValue"), QStringLiteral("139,00"));
    QCOMPARE(text("lbOwnNumber"), QStringLiteral("33940120000012345"));
    QCOMPARE(text("lbBeneficiary"), QStringLiteral("3394/3394012"));
    QCOMPARE(text("lbDueDate"), m_window->decodedLine()->dueDateText);
    QCOMPARE(text("lbCheckDigits"), QString());
    QVERIFY(!control<QLabel>("imgBankLogo")->pixmap().isNull());

    // A changed check digit of the second field is decoded and named.
    QString wrong = line->text();
    // Flipping between 0 and 1 always changes the digit at index 20. The line still decodes, the
    // field is named in lbCheckDigits, and no message box appears.
    wrong[20] = wrong[20] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
    line->setText(wrong);
    QTest::keyClick(line, Qt::Key_Return);
    QVERIFY(m_window->decodedLine());
    QVERIFY2(text("lbCheckDigits").contains(QStringLiteral("2º campo")),
        qPrintable(text("lbCheckDigits")));
    QVERIFY(m_prompts->messages.isEmpty());

    // 46 digits are refused and clear what was decoded.
    line->setText(DemoLine.chopped(1));
    QTest::keyClick(line, Qt::Key_Return);
    QVERIFY(!m_window->decodedLine());
    QCOMPARE(m_prompts->messages.size(), 1);
    QVERIFY(m_prompts->lastMessage().contains(QStringLiteral("47")));
    QCOMPARE(text("lbValue"), QString());
    QCOMPARE(text("lbCheckDigits"), QString());
}

void TstExtrato::printingAsksFirst()
{
    open();
    scriptStatement();
    query();
    bool seen = false;

    // No line decoded yet.
    control<QPushButton>("btImprimir")->click();
    QVERIFY(m_prompts->lastMessage().contains(QStringLiteral("linha digitável")));

    // The demo boleto is 139,00, the settlement -1,98: asked, and No prints nothing.
    auto *line = control<QLineEdit>("edtBarCode");
    line->setText(DemoLine);
    QTest::keyClick(line, Qt::Key_Return);
    // The No answer is queued before the click. The question shows both values, and the refused
    // print leaves the armed preview timer waiting.
    m_prompts->nextAnswers.enqueue(mivo::Prompts::Answer::No);
    closeNextPreview(&seen);
    control<QPushButton>("btImprimir")->click();
    QCOMPARE(m_prompts->questions.size(), 1);
    QVERIFY2(m_prompts->questions.last().contains(QStringLiteral("R$ 139,00"))
            && m_prompts->questions.last().contains(QStringLiteral("-R$ 1,98")),
        qPrintable(m_prompts->questions.last()));
    QVERIFY(!seen);

    // Yes opens the preview of a statement whose VALOR LÍQUIDO is the settlement.
    m_prompts->nextAnswers.enqueue(mivo::Prompts::Answer::Yes);
    // The timer armed above is still polling and catches this preview.
    control<QPushButton>("btImprimir")->click();
    QTRY_VERIFY(seen);
    QVERIFY(m_window->boletoReport());

    // A wrong check digit is asked about as well.
    QString wrong = line->text();
    // Index 9 falls in the first field. The question about it comes even with the values already
    // known to differ.
    wrong[9] = wrong[9] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
    line->setText(wrong);
    QTest::keyClick(line, Qt::Key_Return);
    // Cleared so the count holds only the check-digit question.
    m_prompts->questions.clear();
    m_prompts->nextAnswers.enqueue(mivo::Prompts::Answer::No);
    closeNextPreview(&seen);
    control<QPushButton>("btImprimir")->click();
    QCOMPARE(m_prompts->questions.size(), 1);
    QVERIFY(m_prompts->questions.last().contains(QStringLiteral("1º campo")));
    QVERIFY(!seen);
}

// Sixty days with the demo boleto, as printed: every fixed text, the rows over two pages, the
// computed settlement under VALOR LÍQUIDO, and the bar code a scanner reads off the page.
void TstExtrato::printedStatement()
{
    // Sixty daily rows from 01/01/2026 run to 01/03/2026, since January has 31 days and February
    // 28, and the end date is set to match. Each row has one order, shown as 0001 on the page.
    open();
    QByteArray days = "[";
    for (int i = 0; i < 60; ++i) {
        const QDate day = QDate(2026, 1, 1).addDays(i);
        days += QStringLiteral("%1{\"data\":\"%2\",\"total\":10,\"DINHEIRO\":10,\"CARTAO\":0,"
                               "\"qnt\":1,\"cupons\":0}")
                    .arg(i ? QStringLiteral(",") : QString(),
                        day.toString(QStringLiteral("dd/MM/yyyy")))
                    .toUtf8();
    }
    days += "]";
    fake().answer(DailyRx, days);
    fake().answer(TotalsRx, "[{\"total\":600,\"cupons\":0,\"DINHEIRO\":600,\"CARTAO\":0}]");
    fake().answer(CommissionRx, "[{\"total\":600,\"cupons\":0,\"DINHEIRO\":30,\"CARTAO\":0}]");
    fake().answer(DueRx, "[{\"TOTAL\":30}]");
    control<QComboBox>("cbRestaurant")->setEditText(QStringLiteral("Cantina da Praça"));
    control<QDateEdit>("edtStartDate")->setDate(QDate(2026, 1, 1));
    control<QDateEdit>("edtEndDate")->setDate(QDate(2026, 3, 1));
    control<QPushButton>("btConsultar")->click();
    QCOMPARE(text("lbNet"), QStringLiteral("R$ 30,00"));

    auto *line = control<QLineEdit>("edtBarCode");
    line->setText(DemoLine);
    QTest::keyClick(line, Qt::Key_Return);
    m_prompts->nextAnswers.enqueue(mivo::Prompts::Answer::Yes); // 139,00 is not 30,00
    // Saved through the preview's "Salvar PDF".
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("extrato.pdf"));
    m_prompts->nextFiles.enqueue(pdf);
    bool seen = false;
    closeNextPreview(&seen, true);
    control<QPushButton>("btImprimir")->click();
    QTRY_VERIFY(seen);
    QVERIFY(QFile::exists(pdf));
    const QStringList pages = readback::pdfPages(pdf);
    QCOMPARE(pages.size(), 2);
    // Every day once, some on each page.
    static const QRegularExpression row(QStringLiteral("(\\d\\d/\\d\\d/2026)\\s+0001\\s"));
    QList<int> rowsPerPage;
    QStringList printedDays;
    for (const QString &page : pages) {
        int count = 0;
        for (auto it = row.globalMatch(page); it.hasNext(); ++count)
            printedDays << it.next().captured(1);
        rowsPerPage << count;
    }
    QCOMPARE(printedDays.size(), 60);
    QCOMPARE(printedDays.first(), QStringLiteral("01/01/2026"));
    QCOMPARE(printedDays.last(), QStringLiteral("01/03/2026"));
    // The count of the second page is printed when the check fails.
    QVERIFY2(rowsPerPage.at(0) > 0 && rowsPerPage.at(1) > 0,
        qPrintable(QString::number(rowsPerPage.at(1))));
    // The payer's receipt only appears with the last page.
    QVERIFY(!pages.first().contains(QStringLiteral("Recibo do pagador")));
    const QString last = pages.last();
    for (const QString &expected :
        { QStringLiteral("EXTRATO DE VENDAS - Cantina da Praça"), QStringLiteral("DINHEIRO"),
            QStringLiteral("CARTAO"), QStringLiteral("CUPONS"), QStringLiteral("Pedidos: 60"),
            QStringLiteral("x5%"), QStringLiteral("x3%"), QStringLiteral("COMISSÃO:"),
            QStringLiteral("TOTAL BRUTO:"), QStringLiteral("VALOR DAS COMISSÕES:"),
            QStringLiteral("TOTAL DOS CUPONS:"), QStringLiteral("Mensagens"),
            QStringLiteral("Agradecemos a pontualidade no pagamento!"),
            QStringLiteral("Recibo do pagador"), QStringLiteral("364-6"),
            QStringLiteral("Pague com PIX:") })
        QVERIFY2(last.contains(expected) || pages.first().contains(expected), qPrintable(expected));
    QVERIFY(pages.first().contains(QStringLiteral("PERÍODO: 01/01/2026 a 01/03/2026")));
    // The settlement the statement computed, not the boleto's 139,00.
    static const QRegularExpression net(QStringLiteral("VALOR LÍQUIDO:\\s+R\\$ 30,00"));
    QVERIFY2(net.match(last).hasMatch(), qPrintable(last));

    // Page 2 rendered at 300 dpi and scanned for interleaved 2 of 5 bar codes. Exactly one is
    // expected.
    const QImage page = readback::pdfPageImage(pdf, 2, 300, dir);
    QVERIFY(!page.isNull());
    QCOMPARE(readback::interleaved2of5(page, dir),
        QStringList { QStringLiteral("36494168700000139000000003394012000001234517") });
}

// The sales report runs its own two statements for the window's period. Posted statements are
// cleared first so the count of two is the report's alone.
void TstExtrato::salesReportKeepsTheWindowsRows()
{
    open();
    scriptStatement();
    query();
    fake().answer(QStringLiteral("count\\(id\\) as qnt from orders .* group by data;$"),
        "[{\"data\":\"05/02/2026\",\"total\":42,\"qnt\":3}]");
    fake().answer(
        QStringLiteral("^select sum\\(total\\) as total from orders"), "[{\"total\":42}]");
    fake().posted.clear();
    bool seen = false;
    closeNextPreview(&seen);
    control<QPushButton>("btRelatorio")->click();
    QTRY_VERIFY(seen);

    // The window's period, not a fixed one.
    QCOMPARE(fake().posted.size(), 2);
    for (const QString &sql : std::as_const(fake().posted))
        QVERIFY2(
            sql.contains(QStringLiteral("between 1769914800 and 1772333999")), qPrintable(sql));
    // The report's rows are its own; the window still shows its query.
    QCOMPARE(m_window->salesReport()->qrExtrato()->recordCount(), 1);
    QCOMPARE(m_window->qrExtrato()->recordCount(), 2);
    QCOMPARE(text("lbTotal"), QStringLiteral("R$ 200,50"));
    QCOMPARE(m_window->qrTotal()->asFloat(QStringLiteral("Total")), 200.5);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("vendas.pdf"));
    // Writes the report's PDF without a preview. Its heading puts the restaurant name in upper
    // case and the order count as 0003.
    QVERIFY(m_window->salesReport()->report().writePdf(pdf));
    const QString page = readback::pdfPages(pdf).join(QLatin1Char('\n'));
    for (const QString &expected : { QStringLiteral("EXTRATO DE VENDAS - CANTINA DA PRAÇA"),
             QStringLiteral("Período: 01/02/2026 a 28/02/2026"), QStringLiteral("05/02/2026"),
             QStringLiteral("0003"), QStringLiteral("Valor total dos pedidos: R$ 42,00"),
             QStringLiteral("Quantidade de pedidos: 3") })
        QVERIFY2(page.contains(expected), qPrintable(expected + QStringLiteral(" in\n") + page));
}

void TstExtrato::csvExport()
{
    open();
    scriptStatement();
    query();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("extrato.csv"));
    // The queued path answers the save dialog.
    m_prompts->nextFiles.enqueue(file);
    control<QPushButton>("btExportarCSV")->click();
    QVERIFY2(m_prompts->messages.isEmpty(), qPrintable(m_prompts->lastMessage()));

    QFile raw(file);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    // The file starts with the UTF-8 byte order mark.
    QVERIFY(raw.read(3) == QByteArray("\xEF\xBB\xBF"));

    // Read back as a spreadsheet tool would: Python's csv module with ';'.
    QProcess python;
    python.start(QStringLiteral("python3"),
        { QStringLiteral("-c"),
            QStringLiteral("import csv,sys\n"
                           "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                           "    for row in csv.reader(f, delimiter=';'):\n"
                           "        print('|'.join(row))\n"),
            file });
    QVERIFY(python.waitForFinished(30000));
    QCOMPARE(python.exitCode(), 0);
    const QStringList rows
        = QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // One header row, then the days in date order with comma decimals and ';' between fields.
    QCOMPARE(rows,
        QStringList({ QStringLiteral("DATA|PEDIDOS|TOTAL|CUPONS"),
            QStringLiteral("01/02/2026|2|100,00|0,00"),
            QStringLiteral("03/02/2026|1|100,50|10,00") }));

    // Cancelling the file dialog writes nothing and says nothing.
    control<QPushButton>("btExportarCSV")->click();
    QVERIFY(m_prompts->messages.isEmpty());
}

// Main for the statement test binary.
QTEST_MAIN(TstExtrato)
#include "tst_extrato.moc"
