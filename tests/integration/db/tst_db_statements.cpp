// Every statement text the desktop program sends runs against the real schema, through
// the connector's account and session, with the values the program would put in it.
#include "stackdb.h"
#include "teststack.h"

#include <QDateTime>
#include <QtTest>

using namespace mivo::test;

namespace
{

// A quoted SQL value as the program writes it: inner single quotes doubled.
QString q(const QString &v)
{
    // Works on a copy, so the caller's string is untouched; for example D'Ávila becomes
    // 'D''Ávila'. Backslashes pass through unchanged, and the session's NO_BACKSLASH_ESCAPES keeps
    // them literal.
    return "'" + QString(v).replace("'", "''") + "'";
}

// The period bounds of 31/12/2019 to 31/12/2019: 00:00 local time (UTC-3) of the start day
// and the last second of the end day, so an order at midnight belongs to one day only.
const QString kStart = "1577761200";
// kStart is 03:00:00 UTC of 31/12/2019 and kEnd is 02:59:59 UTC of 01/01/2020, 86399 seconds
// later. Most statements use them as bare numbers; the finished-order lists pass them through q.
const QString kEnd = "1577847599";

// Fixed ids of rows that initTestCase inserts. Every test id starts with TDB-, which
// removeTestRows relies on.
const QString kCity = "TDB-CITY-1";
const QString kRest = "TDB-REST-1";
const QString kUser = "TDB-USER-1";

// The text stops at "where status <> ", so the caller appends the first excluded status. The
// one-order rows keep only the part before "where".
const QString kMonitor
    = "select o.id, o.restaurant_id, o.status, o.total, o.payment_type, o.created_at, r.name, "
      "r.phone, u.name as CliName, u.phone as CliFone from orders o inner join restaurant r on "
      "o.restaurant_id = r.id  inner join user u on o.user_id = u.id  where status <> ";
// Ends at "where" with no blank, so each caller starts its condition with a space.
const QString kFinished
    = "select o.id, o.restaurant_id, o.restaurant_seq as sequencia, o.status, o.total, "
      "o.payment_type, o.created_at, r.name, r.phone, u.name as CliName, u.phone as CliFone from "
      "orders o inner join restaurant r on o.restaurant_id = r.id  inner join user u on o.user_id "
      "= u.id  where";

QString monitorText(const QString &cityOrEmpty)
{
    // The quoted statuses meet "and" without a blank, as the program writes them; MySQL still
    // reads the closing quote and the keyword as separate tokens.
    QString s = kMonitor + q("DELIVERED") + "and  status <> " + q("REJECTED") + "and  status <> "
        + q("RETURNED");
    // An empty city means no city filter, so the monitor lists open orders of every city.
    if (!cityOrEmpty.isEmpty())
        s += " and r.city_id = " + q(cityOrEmpty);
    return s + " order by created_at";
}

QString dailyStatement(const QString &rest)
{
    // Groups delivered orders by the day from_unixtime prints for created_at minus 10800 seconds
    // (three hours). total adds the coupon discounts back onto the charged totals. DINHEIRO and
    // CARTAO split the charged totals by payment type.
    return "select from_unixtime(created_at-10800," + q("%d/%m/%Y")
        + ") data, sum(total)+SUM(promocode_price) as total, sum(case WHEN payment_type = "
        + q("DELIVERY_CASH")
        + " THEN total ELSE 0 END) as DINHEIRO, sum(case when  payment_type = " + q("DELIVERY_CARD")
        + " THEN total ELSE 0 END) as CARTAO, count(id) as qnt, SUM(promocode_price) as cupons"
        + " from orders where restaurant_id = " + q(rest) + " and created_at between " + kStart
        + " and " + kEnd + " and status = " + q("DELIVERED") + " group by data order by data;";
}

QString totalsStatement(const QString &rest)
{
    // The same sums as dailyStatement, over the whole period in one row. With no matching orders
    // every sum is NULL, as periodStatements checks.
    return "select sum(total)+SUM(promocode_price) as total, SUM(promocode_price) as cupons, "
           "sum(case WHEN payment_type = "
        + q("DELIVERY_CASH") + " THEN total ELSE 0 END) as DINHEIRO, sum(case when  payment_type = "
        + q("DELIVERY_CARD") + " THEN total ELSE 0 END) as CARTAO "
        + "from orders where restaurant_id = " + q(rest) + " and created_at between " + kStart
        + " and " + kEnd + " and status = " + q("DELIVERED") + ";";
}

QString timeInsert(
    const QString &id, const QString &rest, const QString &open, const QString &close)
{
    // The id and restaurant come first, then fourteen times, Monday to Sunday, open before close,
    // each with seconds appended. For example, "11:00" becomes '11:00:00' for every day.
    QStringList values { q(id), q(rest) };
    for (int day = 0; day < 7; ++day)
        values << q(open + ":00") << q(close + ":00");
    return "INSERT INTO time_window(id,restaurant_id,mon_open,mon_close,tue_open,tue_close,wed_"
           "open,wed_close,thu_open,thu_close,fri_open,fri_close,sat_open,sat_close,sun_open,sun_"
           "close) values ("
        + values.join(", ") + ");";
}

QString timeUpdate(const QString &id, const QString &open, const QString &close)
{
    QStringList parts;
    for (const char *day : { "mon", "tue", "wed", "thu", "fri", "sat", "sun" }) {
        // Unlike timeInsert, the times go in without seconds; storedValues checks that they are
        // stored with :00.
        parts << QString("%1_open  = %2").arg(day, q(open));
        parts << QString("%1_close = %2").arg(day, q(close));
    }
    // An empty id matches no row, so the statement succeeds and changes 0 rows.
    return "update time_window set " + parts.join(", ") + " where id = " + q(id) + ";";
}

} // namespace

// Slots run in declaration order on one connection, and the data rows of statements build on each
// other. Rows inserted by one are counted by later ones, and storedValues, refused and monitor see
// what statements left behind.
class TestDbStatements final : public QObject
{
    Q_OBJECT

    StackDb db_;

    // run leaves failures in the result for the caller to check. mustRun ends the current slot
    // with the error and the statement.
    DbResult run(const QString &sql) { return db_.exec(sql); }
    void mustRun(const QString &sql)
    {
        const DbResult r = run(sql);
        if (!r.ok)
            QFAIL(qPrintable(r.error + "\n" + sql));
    }
    void removeTestRows();

private slots:
    void initTestCase();
    void cleanupTestCase() { removeTestRows(); }
    void statements_data();
    void statements();
    void storedValues_data();
    void storedValues();
    void refused_data();
    void refused();
    void monitor();
    void periodStatements();
    void luckNumber();
};

void TestDbStatements::removeTestRows()
{
    // Runs before seeding and after the last slot, so rows left by an earlier run never change the
    // counts. Every listed table needs an id column, or mustRun fails the slot.
    for (const char *table : { "cities", "neighborhoods", "restaurant", "restaurant_neighborhoods",
             "time_window", "categories", "products", "variation", "variation_item", "owner",
             "partners", "user", "orders", "order_receipt", "promocode" })
        mustRun(QString("delete from %1 where id like 'TDB-%'").arg(table));
}

void TestDbStatements::initTestCase()
{
    QString error;
    QVERIFY2(db_.openAsConnector(&error), qPrintable(error));
    removeTestRows();
    // now places the two open orders in the past: TDB-ORD-3 at now-120 and TDB-ORD-7 at now-60.
    // The monitor therefore lists TDB-ORD-3 first.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // TDB-CITY-2 is disabled; a partner and a restaurant are moved to it by later rows.
    mustRun("insert into cities (id, name, cep, enabled) values ('TDB-CITY-1', 'Cidade de Teste', "
            "63999000, 1), ('TDB-CITY-2', 'Outra Cidade', 63999001, 0)");
    mustRun("insert into neighborhoods (id, name, city_id) values ('TDB-HOOD-1', 'Bairro Um', "
            "'TDB-CITY-1'), ('TDB-HOOD-2', 'Bairro Dois', 'TDB-CITY-1')");
    mustRun("insert into restaurant (id, name, address, city_id, delivery_fee, min_order, enabled, "
            "phone) values ('TDB-REST-1', 'Restaurante de Teste', 'Rua A, 1', 'TDB-CITY-1', 5, "
            "10, 1, '88999990000'), ('TDB-REST-2', 'Outro Restaurante', 'Rua B, 2', "
            "'TDB-CITY-1', 0, 0, 1, '88999990001')");
    // The doubled quote stores one apostrophe, giving the name Zélia D'Ávila Teste.
    mustRun("insert into user (id, name, phone, enabled) values ('TDB-USER-1', 'Zélia D''Ávila "
            "Teste', '88990001111', 1)");
    // TDB-REST-2 gets two fees, which the "fee delete all" row later removes together.
    mustRun("insert into restaurant_neighborhoods (id, restaurant_id, neighborhood_id) values "
            "('TDB-FEE-1', 'TDB-REST-1', 'TDB-HOOD-1'), ('TDB-FEE-2', 'TDB-REST-2', 'TDB-HOOD-1'), "
            "('TDB-FEE-3', 'TDB-REST-2', 'TDB-HOOD-2')");
    // Two opening windows for TDB-REST-1, the two that the "restaurant hours" row counts.
    mustRun(timeInsert("TDB-TW-1", kRest, "11:00", "15:00"));
    mustRun(timeInsert("TDB-TW-2", kRest, "18:00", "23:00"));
    mustRun("insert into categories (id, name, restaurant_id, order_index) values ('TDB-CAT-1', "
            "'Pizzas', 'TDB-REST-1', 1)");
    mustRun("insert into products (id, restaurant_id, name, description, price, price_start, img, "
            "category_id, enabled) values ('TDB-PROD-1', 'TDB-REST-1', 'Pizza de Teste', 'desc', "
            "30, 30, 'TDB-IMG.jpg', 'TDB-CAT-1', 1), ('TDB-PROD-2', 'TDB-REST-1', 'Pizza Apagada', "
            "'', 20, 20, '', 'TDB-CAT-1', 1)");
    // order_index 10, 2 and 3 put Tamanho last in a numeric sort. TDB-VAR-3 and TDB-ITEM-3 exist
    // to be deleted by the statement rows.
    mustRun("insert into variation (id, product_id, name, order_index, min, max, greater) values "
            "('TDB-VAR-1', 'TDB-PROD-1', 'Tamanho', 10, 1, 1, 0), ('TDB-VAR-2', 'TDB-PROD-1', "
            "'Borda', 2, 0, 1, 0), ('TDB-VAR-3', 'TDB-PROD-1', 'Apagar', 3, 0, 1, 0)");
    mustRun("insert into variation_item (id, variation_id, name, price) values ('TDB-ITEM-1', "
            "'TDB-VAR-1', 'Grande', 15), ('TDB-ITEM-2', 'TDB-VAR-1', 'Broto', 0), ('TDB-ITEM-3', "
            "'TDB-VAR-1', 'Apagar', 0)");
    mustRun("insert into owner (id, name, password, restaurant_id) values ('TDB-OWNER-1', "
            "'Dono de Teste', 'x', 'TDB-REST-1')");
    mustRun("insert into partners (id, name, password, city_id) values ('TDB-PARTNER-1', "
            "'TDBPARCEIRO', 'x', 'TDB-CITY-1')");
    mustRun("insert into promocode (id, description, code, `limit`, price, expiration, once, "
            "restaurant_id, enabled) values ('TDB-COUPON-1', 'Cupom de teste', 'TDBCUPOM', 1, 5, "
            "1577847599, 1, '', 1)");
    // orders around the period 31/12/2019 (local time): see periodStatements()
    mustRun(QString("insert into orders (id, restaurant_id, user_id, status, total, payment_type, "
                    "created_at, restaurant_seq, promocode_price, luck_number, neighborhood) "
                    "values "
                    "('TDB-ORD-1', 'TDB-REST-1', 'TDB-USER-1', 'DELIVERED', 90, 'DELIVERY_CASH', "
                    "1577847599, 1, 10, 'TDB90001', 'Bairro Um'), "
                    "('TDB-ORD-2', 'TDB-REST-1', 'TDB-USER-1', 'DELIVERED', 100, 'DELIVERY_CARD', "
                    "1577847600, 2, 0, 'TDB90002', 'Bairro Um'), "
                    "('TDB-ORD-3', 'TDB-REST-1', 'TDB-USER-1', 'WAITING_ACCEPT', 45.5, "
                    "'DELIVERY_CARD', %1, 3, 0, 'TDB90003', 'Bairro Dois'), "
                    "('TDB-ORD-4', 'TDB-REST-1', 'TDB-USER-1', 'REJECTED', 30, 'DELIVERY_CASH', "
                    "1577800000, 4, 0, 'TDB90004', 'Bairro Um'), "
                    "('TDB-ORD-5', 'TDB-REST-1', 'TDB-USER-1', 'DELIVERED', 50, 'DELIVERY_CARD', "
                    "1577761200, 5, 0, 'TDB90005', 'Bairro Um'), "
                    "('TDB-ORD-6', 'TDB-REST-1', 'TDB-USER-1', 'DELIVERED', 70, 'DELIVERY_CARD', "
                    "1577761199, 6, 0, 'TDB90006', 'Bairro Um'), "
                    "('TDB-ORD-7', 'TDB-REST-1', 'TDB-USER-1', 'ACCEPTED', 25, 'DELIVERY_CASH', "
                    "%2, 7, 0, 'TDB90007', 'Bairro Um')")
                .arg(now - 120)
                .arg(now - 60));
    // The orders above, traced against kStart and kEnd. ORD-6 lies one second before the start and
    // ORD-2 one second after the end, so both stay out. ORD-5 at the start and ORD-1 at the end
    // are delivered inside the period, and ORD-4 is rejected inside it. ORD-3 and ORD-7 are open
    // now. Only ORD-1 gets a receipt, the one luckNumber reads.
    mustRun("insert into order_receipt (id, order_id, columns32, columns48) values "
            "('TDB-REC-1', 'TDB-ORD-1', 'PEDIDO 1\nTOTAL 90,00', 'PEDIDO 1\nTOTAL R$ 90,00')");
}

// Each text as the program composes it; rows is the expected number of result rows, or of
// changed rows for a write (-1: any).
void TestDbStatements::statements_data()
{
    // rows is compared with the result set's size for a query, and with the changed-row count for
    // a write.
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("rows");

    // startup, login, cities
    QTest::newRow("city by id") << "select * from cities where id = " + q(kCity) << 1;
    QTest::newRow("cities by name") << "select * from cities order by name" << -1;
    // 2 means TDB-REST-1 and TDB-REST-2; TDB-REST-3 is inserted by a later row.
    QTest::newRow("restaurants of the city")
        << "select * from restaurant where city_id = " + q(kCity) << 2;
    QTest::newRow("partner login")
        << "select name, email, password, phone, city_id, id from partners where name = "
            + q("TDBPARCEIRO")
        << 1;
    // No enabled value is given; storedValues checks that a new city defaults to served.
    QTest::newRow("city insert") << "insert into cities (id, name, cep) values (" + q("TDB-CITY-3")
            + ", " + q("São João do Teste") + ", " + q("63999002")
            + ");" << 1;
    // The name stays the same but the CEP changes, so one row counts as changed.
    QTest::newRow("city update") << "update cities set name = " + q("Cidade de Teste")
            + ", CEP = " + q("63999003") + " where id = " + q(kCity)
                                 << 1;
    // neighbourhoods
    QTest::newRow("neighbourhood search")
        << "select * from neighborhoods where city_id = " + q(kCity) + " order by name" << 2;
    QTest::newRow("served cities") << "select * from cities where enabled = 1" << -1;
    QTest::newRow("neighbourhood insert")
        << QString("insert into neighborhoods (id, name, city_id) values (%1, %2, %3 );")
               .arg(q("TDB-HOOD-3"), q("Jardim São João"), q(kCity))
        << 1;
    // The name is already Bairro Um, and a write that changes nothing may report 0 rows, so the
    // count is not checked.
    QTest::newRow("neighbourhood update")
        << QString("update neighborhoods set name = %1 where id = %2;")
               .arg(q("Bairro Um"), q("TDB-HOOD-1"))
        << -1;
    // partners
    QTest::newRow("partner search")
        << "select name, email, password, phone, city_id, id from partners order by name " << -1;
    QTest::newRow("every city") << "select * from cities" << -1;
    // The password is a 32-character lower-case hex text.
    QTest::newRow("partner insert")
        << QString("insert into partners (id, name, email, phone, password, city_id) values (%1, "
                   "%2, %3, %4, %5, %6 );")
               .arg(q("TDB-PARTNER-2"), q("TDBNOVO"), q("novo@x.com"), q("88999887766"),
                   q("0123456789abcdef0123456789abcdef"), q(kCity))
        << 1;
    // Changes email, phone and password, and moves the new partner to the disabled TDB-CITY-2.
    QTest::newRow("partner update")
        << QString("update partners set name = %1, email = %2, phone = %3, password = %4, city_id "
                   "= %5 where id = %6;")
               .arg(q("TDBNOVO"), q("outro@x.com"), q("88999887700"),
                   q("fedcba9876543210fedcba9876543210"), q("TDB-CITY-2"), q("TDB-PARTNER-2"))
        << 1;
    // restaurant owners
    QTest::newRow("owner search") << "select * from owner order by name " << -1;
    QTest::newRow("restaurant by id") << "select * from restaurant where id = " + q(kRest) << 1;
    QTest::newRow("every restaurant") << "select * from restaurant" << -1;
    // active and type go in unquoted, unlike the other values.
    QTest::newRow("owner insert") << QString(
        "insert into owner (id, name, email, phone, password, active, type, "
        "restaurant_id) values (%1, %2, %3, %4, %5, %6, %7, %8 );")
                                         .arg(q("TDB-OWNER-2"), q("Dona Conceição"), q("c@x.com"),
                                             q("88988887777"),
                                             q("0123456789abcdef0123456789abcdef"), "1", "0",
                                             q(kRest))
                                  << 1;
    QTest::newRow("owner update") << QString(
        "update owner set name = %1, email = %2, phone = %3, password = %4, active = "
        "%5, type = %6, restaurant_id = %7 where id = %8;")
                                         .arg(q("Dona Conceição"), q("c@x.com"), q("88988887777"),
                                             q("0123456789abcdef0123456789abcdef"), "0", "1",
                                             q(kRest), q("TDB-OWNER-2"))
                                  << 1;
    // app customers
    QTest::newRow("customer by phone")
        << "select name, phone, enabled, id from user where phone like " + q("%0001111%")
            + " order by name "
        << -1;
    // q doubles the apostrophe, so the like pattern matches the stored D'Ávila name exactly once.
    QTest::newRow("customer by name with apostrophe")
        << "select name, phone, enabled, id from user where name like " + q("%D'Ávila%")
            + " order by name "
        << 1;
    // The name stays the same, but enabled goes from 1 to 0, which makes one changed row.
    QTest::newRow("customer update")
        << QString("update user set name = %1,  enabled = %2 where id = %3;")
               .arg(q("Zélia D'Ávila Teste"), "0", q(kUser))
        << 1;
    // coupons
    QTest::newRow("coupon search") << "select *from promocode order by description" << -1;
    // The empty restaurant_id is written as '' through q. limit is backquoted in every promocode
    // statement.
    QTest::newRow("coupon insert")
        << QString("insert into promocode (id, description, code, `limit`, price, expiration, "
                   "once, restaurant_id, enabled) values (%1, %2, %3, %4, %5, %6, %7, %8, %9 );")
               .arg(q("TDB-COUPON-2"), q("Cupom d'Ouro"), q("DOURO"), "10", "12.5", "1577847599",
                   "1", q(""), "1")
        << 1;
    QTest::newRow("coupon update")
        << QString("update promocode set description = %1, code = %2, `limit` = %3, price = %4, "
                   "expiration = %5, once = %6, restaurant_id = %7, enabled = %8 where id = %9;")
               .arg(q("Cupom d'Ouro"), q("DOURO"), "5", "7.5", "1577847599", "0", q(kRest), "0",
                   q("TDB-COUPON-2"))
        << 1;
    // restaurants, hours, fees
    QTest::newRow("restaurant list")
        << "select * from restaurant where city_id = " + q(kCity) + " order by name" << 2;
    // Two rows, TDB-TW-1 and TDB-TW-2; TDB-TW-3 is added and removed by the rows below.
    QTest::newRow("restaurant hours")
        << "select * from time_window where restaurant_id = " + q(kRest) << 2;
    // Seventeen values in column order, some of the numbers quoted as text and some bare.
    QTest::newRow("restaurant insert")
        << "insert into restaurant (id, notify_sms, delivery_time, name, address, image, cep, "
           "city_id,delivery_fee,min_order,description,enabled,online_payment,soon,delivery_credit_"
           "card,is_new,phone ) values ("
            + QStringList { q("TDB-REST-3"), q("88999990002"), q("40-60"), q("Açaí da Esquina"),
                  q("Rua C, 3"), q(""), q("63999000"), q(kCity), q("7.5"), q("10"),
                  q("Açaí e sucos"), "1", "0", "1", "0", "1", q("88999990002") }
                  .join(", ")
            + ");"
        << 1;
    QTest::newRow("restaurant update") << "update restaurant set name = " + q("Açaí da Esquina")
            + ", delivery_time = " + q("30-50") + ", address = " + q("Rua C, 3") + ", image = "
            + q("0A1B2C3D-0000-4000-8000-000000000001.jpg") + ", cep = " + q("63999000")
            + ", delivery_fee = " + q("10") + ", min_order = " + q("12.5")
            + ", description = " + q("Açaí") + ", online_payment = 1, delivery_credit_card = 1, "
            + "is_new = 0, closed_by_mivo = 1, enabled = 1, soon = 0, notify_sms = "
            + q("88999990002") + ", phone = " + q("88999990002") + " where id = " + q("TDB-REST-3")
            + ";" << 1;
    QTest::newRow("restaurant moves city")
        << QString("update restaurant set city_id = %1 where id = %2;")
               .arg(q("TDB-CITY-2"), q("TDB-REST-3"))
        << 1;
    // An empty id matches no restaurant, so the statement succeeds with 0 changed rows.
    QTest::newRow("restaurant moves, empty id")
        << QString("update restaurant set city_id = %1 where id = %2;").arg(q("TDB-CITY-2"), q(""))
        << 0;
    QTest::newRow("hours insert") << timeInsert("TDB-TW-3", kRest, "08:00", "14:00") << 1;
    QTest::newRow("hours update") << timeUpdate("TDB-TW-3", "09:30", "14:00") << 1;
    QTest::newRow("hours delete") << "delete from time_window where id = " + q("TDB-TW-3") + ";"
                                  << 1;
    // Same as the update above, but with an empty id: it succeeds and changes nothing.
    QTest::newRow("hours update, no row") << timeUpdate("", "09:30", "14:00") << 0;
    // 1 means only TDB-FEE-1 belongs to TDB-REST-1 at this point; TDB-FEE-4 is inserted two rows
    // later and deleted again.
    QTest::newRow("fee list")
        << "select x.id, x.neighborhood_id, x.restaurant_id, b.name, x.delivery_fee, "
           "x.delivery_fee2_from, x.delivery_fee2 from restaurant_neighborhoods x inner join "
           "neighborhoods b on x.neighborhood_id = b.id where restaurant_id = "
            + q(kRest)
        << 1;
    QTest::newRow("neighbourhoods of the city")
        << "select id, name from neighborhoods where city_id = " + q(kCity) + " order by name"
        << -1;
    QTest::newRow("fee insert") << QString(
        "insert into restaurant_neighborhoods (id, restaurant_id, neighborhood_id, "
        "delivery_fee, delivery_fee2_from, delivery_fee2) values(%1, %2, %3, %4, %5, "
        "%6 );")
                                       .arg(
                                           q("TDB-FEE-4"), q(kRest), q("TDB-HOOD-2"), "0", "0", "0")
                                << 1;
    QTest::newRow("fee change") << QString(
        "update restaurant_neighborhoods  set delivery_fee = %1, delivery_fee2_from = "
        "%2, delivery_fee2 = %3 where id = %4;")
                                       .arg("7.5", "50", "0.25", q("TDB-FEE-4"))
                                << 1;
    QTest::newRow("fee delete")
        << QString("delete from restaurant_neighborhoods where id = %1").arg(q("TDB-FEE-4")) << 1;
    // Removes TDB-FEE-2 and TDB-FEE-3 in one statement.
    QTest::newRow("fee delete all")
        << QString("delete from restaurant_neighborhoods where restaurant_id = %1")
               .arg(q("TDB-REST-2"))
        << 2;
    // categories, products, variations
    QTest::newRow("categories") << "select * from categories where restaurant_id = " + q(kRest)
                                << 1;
    QTest::newRow("category insert")
        << "insert into categories (id, name, restaurant_id, order_index) values ("
            + QStringList { q("TDB-CAT-2"), q("Sobremesas"), q(kRest), q("3") }.join(", ") + ");"
        << 1;
    // A category with an empty name must be accepted.
    QTest::newRow("category insert, empty name")
        << "insert into categories (id, name, restaurant_id, order_index) values ("
            + QStringList { q("TDB-CAT-3"), q(""), q(kRest), q("4") }.join(", ") + ");"
        << 1;
    QTest::newRow("category update") << "update categories set name = " + q("Doces")
            + ",order_index = " + q("2") + " where id = " + q("TDB-CAT-2")
                                     << 1;
    QTest::newRow("live products")
        << "select * from products where restaurant_id = " + q(kRest) + " and deleted_at is null"
        << -1;
    QTest::newRow("deleted products") << "select * from products where restaurant_id = " + q(kRest)
            + " and deleted_at is not null"
                                      << -1;
    QTest::newRow("category by id") << "select * from categories where id = " + q("TDB-CAT-1") << 1;
    // 3 means TDB-VAR-1 to 3, counted before TDB-VAR-4 is inserted and TDB-VAR-3 deleted.
    QTest::newRow("product variations")
        << "select * from variation where product_id = " + q("TDB-PROD-1") << 3;
    // 3 means TDB-ITEM-1 to 3, counted before TDB-ITEM-4 and 5 are added and TDB-ITEM-3 is
    // deleted.
    QTest::newRow("variation items")
        << "select * from variation_item where variation_id = " + q("TDB-VAR-1") << 3;
    QTest::newRow("variation items, no group")
        << "select * from variation_item where variation_id = " + q("") << 0;
    // Prices go in as quoted text; storedValues checks how such text is stored.
    QTest::newRow("product insert")
        << "insert into products (id, restaurant_id, name, description, price, price_start, "
           "img,category_id,enabled,code,promocao,promocao_price ) values ("
            + QStringList { q("TDB-PROD-3"), q(kRest), q("Pão de Queijo"), q("Porção"), q("1234.5"),
                  q("10"), q(""), q("TDB-CAT-1"), "1", q("PQ-1"), "0", q("0") }
                  .join(", ")
            + ");"
        << 1;
    QTest::newRow("product update") << "update products set name = " + q("Pão de Queijo") + ", "
            + "description = " + q("Porção com 10") + ", " + "price = " + q("12.5") + ", "
            + "price_start = " + q("10") + ", "
            + "img = " + q("0A1B2C3D-0000-4000-8000-000000000002.png") + ", " + "category_id = "
            + q("TDB-CAT-1") + ", " + "enabled = " + "1" + ", " + "code = " + q("PQ-1") + ", "
            + "promocao = " + "1" + ", " + "promocao_price = " + q("0.99") + " where id = "
            + q("TDB-PROD-3") + ";" << 1;
    // The date uses slashes and has a trailing blank, and the write must still succeed.
    QTest::newRow("product soft delete")
        << QString("update products set deleted_at = %1 where id = %2;")
               .arg(q("2016/03/09 14:05:33 "), q("TDB-PROD-2"))
        << 1;
    // TDB-PROD-3 was never soft-deleted, so setting deleted_at to null changes nothing and the
    // count is 0.
    QTest::newRow("product restore")
        << QString("update products set deleted_at = null where id = %1;").arg(q("TDB-PROD-3"))
        << 0;
    QTest::newRow("product copy search")
        << "select * from products where name like " + q("%Pizza de Teste%") << 1;
    // upper(name) is matched against an upper-cased pattern, so the match does not depend on the
    // stored case.
    QTest::newRow("picture search") << "select id, name, img from products where upper(name) like "
            + q("%PIZZA DE TESTE%") << 1;
    QTest::newRow("variation insert")
        << "insert into variation (id, product_id, name, order_index, min, max, greater) values ("
            + QStringList { q("TDB-VAR-4"), q("TDB-PROD-1"), q("Sabores"), q("4"), q("1"), q("2"),
                  "1" }
                  .join(", ")
            + ");"
        << 1;
    // min 2 above max 1 must still be accepted.
    QTest::newRow("variation update") << "update variation set name = " + q("Sabores")
            + ", order_index = " + q("5") + ", min = " + q("2") + ", max = " + q("1")
            + ",greater = " + "0" + " where id = " + q("TDB-VAR-4")
                                      << 1;
    QTest::newRow("item insert")
        << "insert into variation_item (id, variation_id, name, description, price, enabled) "
           "values ("
            + QStringList { q("TDB-ITEM-4"), q("TDB-VAR-1"), q("1/2 Pizza"), q("Calabresa"),
                  "17.95", "1" }
                  .join(", ")
            + ");"
        << 1;
    QTest::newRow("item update") << "update variation_item set name = " + q("Média")
            + ", description = " + q("6 fatias") + ", price = " + "7.5" + ",enabled = " + "0"
            + " where id = " + q("TDB-ITEM-4")
                                 << 1;
    // No description is sent; storedValues reads such an item's description back as NULL.
    QTest::newRow("item, name only")
        << "insert into variation_item (id, variation_id, name, price, enabled) values ("
            + q("TDB-ITEM-5") + ", " + q("TDB-VAR-1") + ", " + q("Bacon") + ", " + "0" + ", " + "1"
            + ");"
        << 1;
    QTest::newRow("variation delete") << "delete from variation where id = " + q("TDB-VAR-3") << 1;
    QTest::newRow("item delete") << "delete from variation_item where id = " + q("TDB-ITEM-3") << 1;
    QTest::newRow("clone: groups")
        << "Select * from variation where product_id = " + q("TDB-PROD-1") << -1;
    QTest::newRow("clone: items") << "Select * from variation_item where variation_id = "
            + q("TDB-VAR-1") << -1;
    // menu export (the quoted id and "order" meet without a blank)
    QTest::newRow("export categories")
        << "select * from categories where restaurant_id = " + q(kRest) + " order by order_index"
        << -1;
    QTest::newRow("export products")
        << "select * from products where category_id = " + q("TDB-CAT-1") << -1;
    QTest::newRow("export groups")
        << "select * from variation where product_id = " + q("TDB-PROD-1") + "order by order_index"
        << -1;
    QTest::newRow("export items") << "select * from variation_item where variation_id = "
            + q("TDB-VAR-1")
            + "order by name" << -1;
    // orders
    QTest::newRow("monitor") << monitorText("") << -1;
    // 2 means TDB-ORD-3 and TDB-ORD-7, the only open orders in TDB-CITY-1.
    QTest::newRow("monitor, partner") << monitorText(kCity) << 2;
    // TDB-ORD-7 goes from ACCEPTED to IN_DELIVERY, which is still open, so the monitor slot still
    // lists it.
    QTest::newRow("status change") << QString("update orders set status  = %1 where id = %2")
                                          .arg(q("IN_DELIVERY"), q("TDB-ORD-7"))
                                   << 1;
    QTest::newRow("receipt")
        << "select id, order_id as ORDEM_ID, columns32 as TX32, columns48 as TX48 from "
           "order_receipt where order_id = "
            + q("TDB-ORD-1")
        << 1;
    QTest::newRow("restaurants for the period query")
        << "select * from restaurant where city_id = " + q(kCity) + " order by name" << -1;
    // The quoted bounds compare as numbers against created_at. The delivered orders of TDB-REST-1
    // inside the period are ORD-5 and ORD-1.
    QTest::newRow("finished orders")
        << kFinished + " status = " + q("DELIVERED") + "and o.restaurant_id = " + q(kRest)
            + " and o.created_at between " + q(kStart) + " and " + q(kEnd) + "order by o.created_at"
        << 2;
    // ORD-4 is the one rejected order inside the period.
    QTest::newRow("finished orders, rejected")
        << kFinished + " status = " + q("REJECTED") + "and o.restaurant_id = " + q(kRest)
            + " and o.created_at between " + q(kStart) + " and " + q(kEnd) + "order by o.created_at"
        << 1;
    QTest::newRow("history, one status")
        << kFinished + " status = " + q("DELIVERED") + "and o.user_id = " + q(kUser)
            + " and o.created_at between " + q(kStart) + " and " + q(kEnd) + "order by o.created_at"
        << 2;
    // With every status counted, the result is ORD-1, ORD-4 and ORD-5. ORD-3 and ORD-7 were
    // created now, outside the period.
    QTest::newRow("history, every status") << kFinished + " o.user_id = " + q(kUser)
            + " and o.created_at between " + q(kStart) + " and " + q(kEnd)
            + "order by o.created_at" << 3;
    // Cutting kMonitor before "where" drops the status filter, so the rejected TDB-ORD-4 is still
    // found.
    QTest::newRow("one order by id")
        << kMonitor.left(kMonitor.indexOf("where")) + "where o.id = " + q("TDB-ORD-4") << 1;
    // The empty id left by a cancelled dialog matches nothing.
    QTest::newRow("one order, cancelled dialog")
        << kMonitor.left(kMonitor.indexOf("where")) + "where o.id = " + q("") << 0;
    // opening and closing restaurants
    QTest::newRow("served cities by name")
        << "select * from cities where enabled > 0 order by name" << -1;
    QTest::newRow("restaurants to close")
        << QString("select * from restaurant where city_id = %1 order by name;").arg(q(kCity))
        << -1;
    // The date goes in with slashes and without leading zeros.
    QTest::newRow("close today")
        << QString("update restaurant set closed = %1 where id = %2").arg(q("2019/5/7"), q(kRest))
        << 1;
    QTest::newRow("open again")
        << QString("update restaurant set closed = null where id = %1").arg(q(kRest)) << 1;
    // statements
    QTest::newRow("daily statement") << dailyStatement(kRest) << 1;
    // Both this and the daily statement return one row: the period holds one local day, and totals
    // is a single aggregate.
    QTest::newRow("period totals") << totalsStatement(kRest) << 1;
    // Without the coupon add-back, this day's total is 140, from ORD-1 (90) and ORD-5 (50).
    QTest::newRow("sales report, days")
        << QString("select from_unixtime(created_at-10800,%1) data, sum(total) as total, count(id) "
                   "as qnt from orders where restaurant_id = %2 and created_at between %3 and %4 "
                   "and status = %5 group by data;")
               .arg(q("%d/%m/%Y"), q(kRest), kStart, kEnd, q("DELIVERED"))
        << 1;
    QTest::newRow("sales report, total")
        << QString("select sum(total) as total from orders where restaurant_id = %1 and created_at "
                   "between %2 and %3 and status = %4;")
               .arg(q(kRest), kStart, kEnd, q("DELIVERED"))
        << 1;
}

void TestDbStatements::statements()
{
    QFETCH(QString, sql);
    QFETCH(int, rows);
    const DbResult r = run(sql);
    QVERIFY2(r.ok, qPrintable(r.error + "\n" + sql));
    // -1 skips the count, but the statement must still succeed.
    if (rows >= 0) {
        // A statement that returned a result set is judged by its rows, any other by its affected
        // rows.
        if (r.hasRows)
            QCOMPARE(r.rows.size(), rows);
        else
            QCOMPARE(r.affected, qulonglong(rows));
    }
}

// A write, then what the column holds afterwards.
void TestDbStatements::storedValues_data()
{
    QTest::addColumn<QString>("write");
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("expected");

    // timeInsert appends :00, so mon_open reads back as 08:00:00.
    QTest::newRow("opening time with seconds")
        << timeInsert("TDB-TW-4", kRest, "08:00", "14:00")
        << "select mon_open, sun_close from time_window where id = 'TDB-TW-4'"
        << "08:00:00|14:00:00";
    // timeUpdate sends 09:30 without seconds, and it reads back as 09:30:00.
    QTest::newRow("opening time without seconds")
        << timeUpdate("TDB-TW-4", "09:30", "23:59")
        << "select tue_open, sun_close from time_window where id = 'TDB-TW-4'"
        << "09:30:00|23:59:00";
    // Written with slashes, read back as 2019-05-07.
    QTest::newRow("closing day")
        << "update restaurant set closed = '2019/5/7' where id = 'TDB-REST-2'"
        << "select closed from restaurant where id = 'TDB-REST-2'"
        << "2019-05-07";
    // The comparison gives 1 only when the stored value equals today's date.
    QTest::newRow("closed compares with the current date")
        << "update restaurant set closed = curdate() where id = 'TDB-REST-2'"
        << "select closed = curdate() from restaurant where id = 'TDB-REST-2'"
        << "1";
    // The trailing blank is accepted and does not appear in the stored value.
    QTest::newRow("soft delete time with a trailing blank")
        << "update products set deleted_at = '2016/03/09 14:05:33 ' where id = 'TDB-PROD-2';"
        << "select deleted_at from products where id = 'TDB-PROD-2'"
        << "2016-03-09 14:05:33";
    // Quoted money reads back with two decimals, so 1234.5 becomes 1234.50.
    QTest::newRow("money as quoted text")
        << "update products set price = '1234.5', price_start = '10', promocao_price = '0.99' "
           "where id = 'TDB-PROD-1';"
        << "select price, price_start, promocao_price from products where id = 'TDB-PROD-1'"
        << "1234.50|10.00|0.99";
    QTest::newRow("coupon limit and price")
        << "update promocode set `limit` = 250, price = 12.5, expiration = 1577847599 where id = "
           "'TDB-COUPON-1';"
        << "select `limit`, price, expiration from promocode where id = 'TDB-COUPON-1'"
        << "250|12.50|1577847599";
    QTest::newRow("city cep")
        << "update cities set name = 'Cidade de Teste', CEP = '63999004' where id = 'TDB-CITY-1'"
        << "select cep from cities where id = 'TDB-CITY-1'"
        << "63999004";
    QTest::newRow("new city is served")
        << "insert into cities (id, name, cep) values ('TDB-CITY-4', 'Nova', '63999005');"
        << "select enabled from cities where id = 'TDB-CITY-4'"
        << "1";
    // Columns the program does not send: closed_by_mivo and closed read NULL, and the quoted
    // min_order '10' reads 10.00.
    QTest::newRow("new restaurant leaves closed_by_mivo unset")
        << "insert into restaurant (id, notify_sms, delivery_time, name, address, image, cep, "
           "city_id,delivery_fee,min_order,description,enabled,online_payment,soon,delivery_credit_"
           "card,is_new,phone ) values ('TDB-REST-4', '', '40-60', 'Novo', 'Rua D', '', "
           "'63999000', 'TDB-CITY-1', '0', '10', '', 1, 0, 1, 0, 1, '');"
        << "select closed_by_mivo, closed, soon, is_new, min_order from restaurant where id = "
           "'TDB-REST-4'"
        << "NULL|NULL|1|1|10.00";
    // description reads NULL when it is left out, and free reads 0.
    QTest::newRow("item without description")
        << "insert into variation_item (id, variation_id, name, price, enabled) values "
           "('TDB-ITEM-6', 'TDB-VAR-1', 'Queijo', 0, 1);"
        << "select description, price, free, enabled from variation_item where id = 'TDB-ITEM-6'"
        << "NULL|0.00|0|1";
    // With order_index 10 and 2, a numeric sort gives Borda,Tamanho; a sort of the text would put
    // '10' first and give Tamanho,Borda.
    QTest::newRow("group order is numeric")
        << "update variation set order_index = '10' where id = 'TDB-VAR-1'"
        << "select group_concat(name order by order_index separator ',') from variation where "
           "product_id = 'TDB-PROD-1' and id in ('TDB-VAR-1', 'TDB-VAR-2')"
        << "Borda,Tamanho";
    QTest::newRow("accents kept")
        << "update neighborhoods set name = 'Jardim São João' where id = 'TDB-HOOD-2';"
        << "select name from neighborhoods where id = 'TDB-HOOD-2'"
        << "Jardim São João";
    // The doubled quote stores one apostrophe.
    QTest::newRow("apostrophe kept")
        << "update user set name = 'Joana D''Arc',  enabled = 1 where id = 'TDB-USER-1';"
        << "select name from user where id = 'TDB-USER-1'"
        << "Joana D'Arc";
    // The C++ literal sends 'a\'' or 1=1 -- '. Under NO_BACKSLASH_ESCAPES the backslash is plain
    // and '' is one quote, so everything up to the last quote is the name. Without that mode, \'
    // would be a quote, the next quote would end the string, and "or 1=1 --" would be read as SQL.
    QTest::newRow("backslash kept (no escapes)")
        << "update owner set name = 'a\\'' or 1=1 -- ' where id = 'TDB-OWNER-1';"
        << "select name from owner where id = 'TDB-OWNER-1'"
        << "a\\' or 1=1 -- ";
}

void TestDbStatements::storedValues()
{
    QFETCH(QString, write);
    QFETCH(QString, read);
    QFETCH(QString, expected);
    const DbResult w = run(write);
    QVERIFY2(w.ok, qPrintable(w.error + "\n" + write));
    const DbResult r = run(read);
    QVERIFY2(r.ok, qPrintable(r.error + "\n" + read));
    // Every read in the data table returns exactly one row. Its cells are joined with | in column
    // order, with NULL shown as the text NULL.
    QCOMPARE(r.rows.size(), 1);
    QStringList cells;
    for (int c = 0; c < r.columns.size(); ++c)
        cells << r.text(0, c);
    QCOMPARE(cells.join('|'), expected);
}

// Statements that must fail and change nothing.
void TestDbStatements::refused_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("unchanged"); // a query whose answer must be the same after

    // Counts TDB-REST-1's windows and its latest Monday opening, so either a stored insert or a
    // changed TDB-TW-1 would alter the answer.
    const QString hours = "select count(*), max(mon_open) from time_window where restaurant_id = "
                          "'TDB-REST-1'";
    // With seconds appended the values become "  :  :00", and the statement must fail rather than
    // store them.
    QTest::newRow("empty opening time on insert")
        << timeInsert("TDB-TW-5", kRest, "  :  ", "  :  ") << hours;
    QTest::newRow("empty opening time on update")
        << timeUpdate("TDB-TW-1", "  :  ", "  :  ") << hours;
    // The number of tables in the current database, which stays the same only if create and drop
    // are refused.
    const QString tables = "select count(*) from information_schema.tables where table_schema = "
                           "database()";
    QTest::newRow("account cannot create tables") << "create table tdb_x (a int)" << tables;
    QTest::newRow("account cannot drop tables") << "drop table promocode" << tables;
    QTest::newRow("account cannot alter tables") << "alter table orders add column tdb int"
                                                 << "select count(*) from orders";
    QTest::newRow("account cannot read the server's accounts")
        << "select user, password from mysql.user" << tables;
    QTest::newRow("account cannot grant")
        << "grant all on *.* to mivo_connector@localhost" << tables;
    QTest::newRow("account cannot write files")
        << "select * from cities into outfile '/tmp/tdb-cities.txt'" << tables;
}

void TestDbStatements::refused()
{
    QFETCH(QString, sql);
    QFETCH(QString, unchanged);
    const DbResult before = run(unchanged);
    QVERIFY2(before.ok, qPrintable(before.error));
    const DbResult r = run(sql);
    QVERIFY2(!r.ok, qPrintable("accepted: " + sql));
    const DbResult after = run(unchanged);
    QVERIFY2(after.ok, qPrintable(after.error));
    // The same query runs before and after the refused statement, and its rows must match cell by
    // cell, NULLs included.
    QCOMPARE(after.rows, before.rows);
}

void TestDbStatements::monitor()
{
    const DbResult all = run(monitorText(""));
    QVERIFY2(all.ok, qPrintable(all.error));
    QStringList ours;
    // previous starts at 0, so the first created_at always passes. Each later one must be no
    // smaller than the one before, as order by created_at gives.
    qint64 previous = 0;
    for (int i = 0; i < all.rows.size(); ++i) {
        const QString status = all.text(i, "status");
        QVERIFY2(status != "DELIVERED" && status != "REJECTED" && status != "RETURNED",
            qPrintable(status));
        const qint64 created = all.text(i, "created_at").toLongLong();
        QVERIFY(created >= previous); // oldest first
        previous = created;
        // Only test rows are collected, because open demo orders of other cities appear in the
        // same list.
        if (all.text(i, "id").startsWith("TDB-"))
            ours << all.text(i, "id");
    }
    // ORD-3 at now-120 comes before ORD-7 at now-60.
    QCOMPARE(ours, QStringList({ "TDB-ORD-3", "TDB-ORD-7" }));

    const DbResult city = run(monitorText(kCity));
    QVERIFY2(city.ok, qPrintable(city.error));
    // The column names come from the aliases CliName and CliFone and from the bare names of the
    // other selected columns.
    QCOMPARE(city.columns,
        QStringList({ "id", "restaurant_id", "status", "total", "payment_type", "created_at",
            "name", "phone", "CliName", "CliFone" }));
    QCOMPARE(city.text(0, "id"), QString("TDB-ORD-3"));
    QCOMPARE(city.text(0, "name"), QString("Restaurante de Teste"));
    QCOMPARE(city.text(0, "CliFone"), QString("88990001111"));
    // The 45.5 inserted for ORD-3 reads back with two decimals.
    QCOMPARE(city.text(0, "total"), QString("45.50"));
}

// Local days (UTC-3) from Unix seconds, the inclusive period bounds and the sums the
// statement window shows.
void TestDbStatements::periodStatements()
{
    const DbResult daily = run(dailyStatement(kRest));
    QVERIFY2(daily.ok, qPrintable(daily.error));
    QCOMPARE(daily.rows.size(), 1);
    // 31/12/2019: 23:59:59 local (cash 90 + coupon 10) and 00:00:00 local (card 50); the card
    // order at 00:00:00 local of 01/01/2020 is the next period's
    QMap<QString, QString> byDay;
    for (int i = 0; i < daily.rows.size(); ++i)
        byDay[daily.text(i, "data")] = QStringList { daily.text(i, "total"), daily.text(i, "qnt"),
            daily.text(i, "DINHEIRO"), daily.text(i, "CARTAO"), daily.text(i, "cupons") }
                                           .join('|');
    // 150.00 is 90 + 50 + the 10 coupon, from 2 orders: cash 90, card 50, coupons 10. ORD-6, one
    // second before kStart, would fall on 30/12 instead.
    QCOMPARE(byDay.value("31/12/2019"), QString("150.00|2|90.00|50.00|10.00"));
    QVERIFY(!byDay.contains("01/01/2020"));

    const DbResult totals = run(totalsStatement(kRest));
    QVERIFY2(totals.ok, qPrintable(totals.error));
    QCOMPARE(QStringList({ totals.text(0, "total"), totals.text(0, "cupons"),
                 totals.text(0, "DINHEIRO"), totals.text(0, "CARTAO") }),
        QStringList({ "150.00", "10.00", "90.00", "50.00" }));

    // commission with the percentages as bare numbers, as the statement window sends them
    const QString where = " from orders where restaurant_id = " + q(kRest)
        + " and created_at between " + kStart + " and " + kEnd + " and status = " + q("DELIVERED")
        + ";";
    // The percentages are applied in SQL: coupons 10 × 5.5/100 = 0.55, cash 90 × 5.5/100 = 4.95,
    // card 50 × 3/100 = 1.5.
    const DbResult commission
        = run("select sum(total)+SUM(promocode_price) as total, SUM(promocode_price)*5.5/100 as "
              "cupons, sum(case WHEN payment_type = "
            + q("DELIVERY_CASH")
            + " THEN total ELSE 0 END)*5.5/100 as DINHEIRO, sum(case when  payment_type = "
            + q("DELIVERY_CARD") + " THEN total ELSE 0 END)*3/100 as CARTAO" + where);
    QVERIFY2(commission.ok, qPrintable(commission.error));
    // QCOMPARE on doubles allows for rounding, so the number of decimals the server prints does
    // not matter.
    QCOMPARE(commission.text(0, "cupons").toDouble(), 0.55);
    QCOMPARE(commission.text(0, "DINHEIRO").toDouble(), 4.95);
    QCOMPARE(commission.text(0, "CARTAO").toDouble(), 1.5);

    // a period without delivered orders sums to NULL (the window shows zeros)
    const DbResult empty = run(QString(totalsStatement("TDB-REST-2")));
    QVERIFY2(empty.ok, qPrintable(empty.error));
    // TDB-REST-2 has no orders, so the sum is NULL and the cell reads as the text NULL.
    QCOMPARE(empty.text(0, "total"), QString("NULL"));
}

// The draw's lookup: one order by its luck number, with customer, restaurant and city.
void TestDbStatements::luckNumber()
{
    // The inner joins need the customer, restaurant and city to exist; the aliases are the names
    // the checks below read.
    const DbResult r = run(
        "select u.name as nome, u.phone as fone, o.restaurant_seq as pedido, r.name as "
        "restaurante, o.created_at as data, o.neighborhood as bairro, c.name as cidade, o.id as "
        "idpedido from orders o inner join user u on o.user_id = u.id inner join restaurant r on "
        "r.id = o.restaurant_id inner join cities c on c.id = r.city_id where o.luck_number = "
        + q("TDB90001"));
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.rows.size(), 1);
    QCOMPARE(r.text(0, "idpedido"), QString("TDB-ORD-1"));
    // created_at comes back as the Unix second inserted for ORD-1.
    QCOMPARE(r.text(0, "data"), QString("1577847599"));
    QCOMPARE(r.text(0, "bairro"), QString("Bairro Um"));
    QCOMPARE(r.text(0, "cidade"), QString("Cidade de Teste"));
    QCOMPARE(r.text(0, "pedido"), QString("1"));

    // The receipt is looked up by the order id that the first query returned.
    const DbResult receipt = run("select id, order_id as ORDEM_ID, columns32 as TX32, columns48 as "
                                 "TX48 from order_receipt where order_id = "
        + q(r.text(0, "idpedido")));
    QVERIFY2(receipt.ok, qPrintable(receipt.error));
    QCOMPARE(receipt.text(0, "TX48"), QString("PEDIDO 1\nTOTAL R$ 90,00"));

    // q doubles each quote, so the whole text becomes one literal luck number, which no order
    // holds.
    const DbResult none
        = run("select o.id from orders o where o.luck_number = " + q("' or '1'='1"));
    QVERIFY2(none.ok, qPrintable(none.error));
    QCOMPARE(none.rows.size(), 0);
}

QTEST_GUILESS_MAIN(TestDbStatements)
#include "tst_db_statements.moc"
