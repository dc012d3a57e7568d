// The demo data the test stack loads: what makes every window worth opening, and the
// partner and owner digests built with the stack's own salts.
// Demo rows carry name-based (version 5) GUIDs; rows other tests add do not, so the
// checks below look at the demo rows only.
#include "stackdb.h"
#include "teststack.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QSettings>
#include <QtTest>

using namespace mivo::test;

namespace
{

// Condition appended right after an id column. It matches only version-5 GUIDs in upper-case hex:
// the third group starts with 5 and the fourth with 8, 9, A or B. Rows added with other ids are
// therefore left out of every count below.
const QString kDemo
    = "rlike '^[0-9A-F]{8}-[0-9A-F]{4}-5[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$'";

} // namespace

// Every slot only reads the database. Each one builds its SQL by appending kDemo, so every
// condition ends with an id column just before it.
class TestDbDemoData final : public QObject
{
    Q_OBJECT

    StackDb db_;

    // Logs the server's error together with the statement, so a failed check shows which query
    // went wrong. The result is returned either way.
    DbResult run(const QString &sql)
    {
        DbResult r = db_.exec(sql);
        if (!r.ok)
            qWarning("%s\n%s", qPrintable(r.error), qPrintable(sql));
        return r;
    }
    // The first cell of a one-value query, as a number.
    qlonglong number(const QString &sql) { return run(sql).text(0, 0).toLongLong(); }

private slots:
    // Opens once for the whole case; every slot shares this connection.
    void initTestCase()
    {
        QString error;
        QVERIFY2(db_.openAsConnector(&error), qPrintable(error));
    }
    void citiesAndNeighbourhoods();
    void restaurantsAndMenus();
    void pictures();
    void customers();
    void orders();
    void receipts();
    void digests_data();
    void digests();
    void coupons();
};

void TestDbDemoData::citiesAndNeighbourhoods()
{
    // The demo must hold at least three cities, at least one of them disabled, and exactly one São
    // Paulo.
    QVERIFY(number("select count(*) from cities where id " + kDemo) >= 3);
    QVERIFY(number("select count(*) from cities where enabled = 0 and id " + kDemo) >= 1);
    QCOMPARE(number("select count(*) from cities where name = 'São Paulo' and id " + kDemo), 1);
    // count(n.id) ignores the NULLs a left join produces for a city without neighbourhoods. Such a
    // city counts 0 and fails the >= 10 check below, which names the city from the first column.
    const DbResult r = run("select c.name, count(n.id) from cities c left join neighborhoods n on "
                           "n.city_id = c.id where c.enabled = 1 and c.id "
        + kDemo + " group by c.id, c.name");
    QVERIFY(r.rows.size() >= 3);
    for (int i = 0; i < r.rows.size(); ++i)
        QVERIFY2(r.text(i, 1).toInt() >= 10, qPrintable(r.text(i, 0)));
}

void TestDbDemoData::restaurantsAndMenus()
{
    const QString served = "from restaurant r inner join cities c on c.id = r.city_id where "
                           "c.enabled = 1 and r.id "
        + kDemo;
    // served joins restaurants to enabled cities; the same from clause feeds the per-restaurant
    // counts below.
    QVERIFY(number("select count(*) " + served) >= 8);
    // every served restaurant has hours, fees, a category and products
    const DbResult r
        = run("select r.name, (select count(*) from time_window t where t.restaurant_id = r.id), "
              "(select count(*) from restaurant_neighborhoods x where x.restaurant_id = r.id), "
              "(select count(*) from categories g where g.restaurant_id = r.id), "
              "(select count(*) from products p where p.restaurant_id = r.id) "
            + served);
    // Columns 1 to 4 are the four subquery counts. The message names the restaurant and the column
    // that came out zero.
    for (int i = 0; i < r.rows.size(); ++i)
        for (int c = 1; c <= 4; ++c)
            QVERIFY2(r.text(i, c).toInt() > 0, qPrintable(r.text(i, 0) + " " + r.columns[c]));
    // a fee row names a neighbourhood of the restaurant's own city
    QCOMPARE(number("select count(*) from restaurant_neighborhoods x inner join restaurant r on "
                    "r.id = x.restaurant_id left join neighborhoods n on n.id = x.neighborhood_id "
                    "and n.city_id = r.city_id where n.id is null and x.id "
                 + kDemo),
        0);
    // Demo hours must hold at least one Monday opening, and some products must be soft-deleted.
    QVERIFY(
        number("select count(*) from time_window where mon_open is not null and id " + kDemo) > 0);
    QVERIFY(
        number("select count(*) from products where deleted_at is not null and id " + kDemo) > 0);
    // the products register shows a null starting price as 0 and a product without category
    QVERIFY(number("select count(*) from products where price_start is null and id " + kDemo) > 0);
    QVERIFY(number("select count(*) from products where category_id is null and id " + kDemo) > 0);
    QVERIFY(number("select count(*) from products where name like '%Açaí%' and id " + kDemo) > 0);
    QVERIFY(
        number("select count(*) from products where name like '%Pão de Queijo%' and id " + kDemo)
        > 0);
    // The inner joins count only items whose group and product both exist.
    QVERIFY(number("select count(*) from variation_item i inner join variation v on v.id = "
                   "i.variation_id inner join products p on p.id = v.product_id where i.id "
                + kDemo)
        > 10);
}

void TestDbDemoData::pictures()
{
    const QDir folder(stackEnv().value("MIVO_PIC_DIR"));
    // union drops repeated file names, so the > 20 check counts distinct pictures from products
    // and restaurants together.
    const DbResult r = run("select img from products where id " + kDemo
        + " union select image from restaurant where id " + kDemo);
    QVERIFY(r.rows.size() > 20);
    // File names may be GUIDs of any version in upper-case hex; only the ids are held to version
    // 5.
    const QRegularExpression name(
        "^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.(jpg|png)$");
    for (int i = 0; i < r.rows.size(); ++i) {
        const QString file = r.text(i);
        QVERIFY2(name.match(file).hasMatch(), qPrintable(file));
        QFile f(folder.filePath(file));
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
        // Eight bytes cover both checks: the JPEG start bytes FF D8 FF and the first six bytes of
        // the PNG signature.
        const QByteArray head = f.read(8);
        if (file.endsWith(".jpg"))
            QVERIFY2(head.startsWith("\xFF\xD8\xFF"), qPrintable(file));
        else
            QVERIFY2(head.startsWith("\x89PNG\r\n"), qPrintable(file));
    }
}

void TestDbDemoData::customers()
{
    QVERIFY(number("select count(*) from user where id " + kDemo) >= 200);
    QVERIFY(number("select count(*) from user where enabled = 0 and id " + kDemo) > 0);
    // The doubled quote inside the SQL literal is one apostrophe, so this counts names that
    // contain one.
    QVERIFY(number("select count(*) from user where name like '%''%' and id " + kDemo) > 0);
}

void TestDbDemoData::orders()
{
    // now is read once so that both time bounds compare against the same second.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const DbResult statuses
        = run("select status, count(*) from orders where id " + kDemo + " group by status");
    QStringList seen;
    for (int i = 0; i < statuses.rows.size(); ++i)
        seen << statuses.text(i, 0);
    // Each of the six statuses must occur at least once among the demo orders.
    for (const char *s :
        { "WAITING_ACCEPT", "ACCEPTED", "IN_DELIVERY", "DELIVERED", "REJECTED", "RETURNED" })
        QVERIFY2(seen.contains(s), s);
    QVERIFY(number("select count(*) from orders where id " + kDemo) > 1000);
    // the last 90 days, nothing in the future
    QVERIFY(number(QString("select min(created_at) from orders where id %1").arg(kDemo))
        >= now - 91 * 86400);
    // The check above allows 91 days of 86400 seconds, one day more than its comment names; no
    // order may lie after now.
    QVERIFY(number(QString("select max(created_at) from orders where id %1").arg(kDemo)) <= now);
    // open orders now, in every served city (a partner's monitor is never empty)
    QCOMPARE(number("select count(*) from cities c where c.enabled = 1 and c.id " + kDemo
                 + " and not exists (select 1 from orders o inner join restaurant r on r.id = "
                   "o.restaurant_id where r.city_id = c.id and o.status in ('WAITING_ACCEPT', "
                   "'ACCEPTED', 'IN_DELIVERY'))"),
        0);
    // cash, card, and a few paid in the app, which the printouts show by their code
    QCOMPARE(number("select count(distinct payment_type) from orders where id " + kDemo), 3);
    // With exactly three distinct types checked above, this makes sure they are these three names.
    QCOMPARE(number("select count(*) from orders where payment_type not in ('DELIVERY_CASH', "
                    "'DELIVERY_CARD', 'ONLINE') and id "
                 + kDemo),
        0);
    // At least one demo order used a coupon, and none may have a zero or negative total.
    QVERIFY(number("select count(*) from orders where promocode_price > 0 and id " + kDemo) > 0);
    QCOMPARE(number("select count(*) from orders where total <= 0 and id " + kDemo), 0);
    // every order has a customer and a restaurant, a luck number of its own, a sequence number
    QCOMPARE(number("select count(*) from orders o left join user u on u.id = o.user_id left "
                    "join restaurant r on r.id = o.restaurant_id where (u.id is null or r.id is "
                    "null) and o.id "
                 + kDemo),
        0);
    // one drawn number held by two orders, in two cities: the draw lists both, a partner sees
    // his own
    QCOMPARE(
        number("select count(*) - count(distinct luck_number) from orders where id " + kDemo), 1);
    // count(*) minus count(distinct) is 1 only when a single luck number appears twice and every
    // other appears once. For example, 1001 orders with 1000 distinct numbers pass. This check
    // finds that shared number, 7070707, in two cities.
    QCOMPARE(number("select count(distinct r.city_id) from orders o inner join restaurant r on "
                    "r.id = o.restaurant_id where o.luck_number = '7070707' and o.id "
                 + kDemo),
        2);
    // a customer who ordered in two cities (the history shows both)
    QVERIFY(number("select count(*) from (select o.user_id from orders o inner join restaurant r "
                   "on r.id = o.restaurant_id where o.id "
                + kDemo + " group by o.user_id having count(distinct r.city_id) > 1) x")
        > 0);
    // Every demo order needs both a luck number and a neighbourhood text.
    QCOMPARE(number("select count(*) from orders where (luck_number is null or neighborhood is "
                    "null) and id "
                 + kDemo),
        0);
    // restaurant_seq may not repeat within a restaurant; any (restaurant, seq) pair held by more
    // than one order is counted.
    QCOMPARE(number("select count(*) from (select restaurant_id, restaurant_seq from orders "
                    "where id "
                 + kDemo + " group by restaurant_id, restaurant_seq having count(*) > 1) x"),
        0);
}

void TestDbDemoData::receipts()
{
    // Each demo order needs exactly one receipt, so a count of 0 or of 2 both fail.
    QCOMPARE(number("select count(*) from orders o where o.id " + kDemo
                 + " and (select count(*) from order_receipt t where t.order_id = o.id) <> 1"),
        0);
    const DbResult r
        = run("select o.luck_number, t.columns32, t.columns48 from orders o inner join "
              "order_receipt t on t.order_id = o.id where o.id "
            + kDemo);
    QVERIFY(r.rows.size() > 1000);
    for (int i = 0; i < r.rows.size(); ++i) {
        // Column 1 holds the 32-column text and column 2 the 48-column one. Every line must fit
        // its width, and there must be more than ten lines.
        for (int width : { 32, 48 }) {
            const QString text = r.text(i, width == 32 ? 1 : 2);
            const QStringList lines = text.split('\n');
            QVERIFY2(lines.size() > 10, qPrintable(text));
            for (const QString &line : lines)
                QVERIFY2(line.size() <= width, qPrintable(QString::number(width) + ": " + line));
            // The receipt must print the order's luck number and contain no backslash.
            QVERIFY2(text.contains(r.text(i, 0)), qPrintable(text));
            QVERIFY(!text.contains('\\'));
        }
    }
}

// Partners log in with the digest of the settings' salts; owners use the same digest.
void TestDbDemoData::digests_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("atLeast");
    QTest::newRow("partners") << "select name, password from partners where id " + kDemo
                              << "parc1234" << 2;
    QTest::newRow("owners") << "select email, password from owner where id " + kDemo << "dono1234"
                            << 2;
}

void TestDbDemoData::digests()
{
    QFETCH(QString, sql);
    QFETCH(QString, password);
    QFETCH(int, atLeast);
    // MIVO_CONFIG names an ini file. Its three login salts must each be 32 lower-case hex
    // characters before any digest is compared.
    QSettings settings(qEnvironmentVariable("MIVO_CONFIG"), QSettings::IniFormat);
    const QByteArray s1 = settings.value("login/salt1").toByteArray(),
                     s2 = settings.value("login/salt2").toByteArray(),
                     s3 = settings.value("login/salt3").toByteArray();
    for (const QByteArray &salt : { s1, s2, s3 })
        QVERIFY2(QRegularExpression("^[0-9a-f]{32}$").match(QString::fromLatin1(salt)).hasMatch(),
            salt.constData());
    // One digest per data row, compared as Latin-1 bytes with the password column of every row the
    // query returns.
    const QByteArray digest = partnerDigest(password).toLatin1();
    const DbResult r = run(sql);
    QVERIFY(r.rows.size() >= atLeast);
    for (int i = 0; i < r.rows.size(); ++i)
        QCOMPARE(r.text(i, 1).toLatin1(), digest);
    // Only the partners row checks the name column for upper case.
    if (sql.contains("partners"))
        for (int i = 0; i < r.rows.size(); ++i)
            QCOMPARE(r.text(i, 0), r.text(i, 0).toUpper()); // the login upper-cases the name
}

void TestDbDemoData::coupons()
{
    // At least two enabled demo coupons, and both kinds: some with a restaurant_id and some with
    // an empty one.
    QVERIFY(number("select count(*) from promocode where enabled = 1 and id " + kDemo) >= 2);
    QVERIFY(number("select count(*) from promocode where restaurant_id <> '' and id " + kDemo) > 0);
    QVERIFY(number("select count(*) from promocode where restaurant_id = '' and id " + kDemo) > 0);
}

QTEST_GUILESS_MAIN(TestDbDemoData)
#include "tst_db_demodata.moc"
