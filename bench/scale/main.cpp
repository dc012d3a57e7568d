// Scale benchmark: the server time and the plan of every statement the program sends
// against the large tables (1M customers, 5M orders, 100k products).
//   mivo-bench-scale STACK_DIR [--runs N]
// Times are taken on an open C API connection of the connector's own account and session,
// every row read (unbuffered, as the connector reads them); the median of N runs after one
// warm-up run.
#include "benchutil.h"

#include <cctype>
#include <ctime>

using namespace mivo::bench;

namespace
{

// Quotes a value as an SQL string literal by doubling each single quote, e.g. O'Brien becomes
// 'O''Brien'; other characters are copied as they are.
std::string q(const std::string &v)
{
    std::string out = "'";
    for (char c : v) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out + "'";
}

// An id of the scale data: the table's prefix and the row number in 12 hex digits.
std::string scaleId(const char *prefix, unsigned n)
{
    // For prefix "5CA1E004" and n = 777777 the result is "5CA1E004-0000-4000-8000-0000000BDE31", n
    // in upper-case hex padded to 12 digits.
    char buf[48];
    std::snprintf(buf, sizeof buf, "%s-0000-4000-8000-%012X", prefix, n);
    return buf;
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
long daysFromCivil(int y, unsigned m, unsigned d)
{
    // Counting years from March puts the leap day at the end of the year. era is the 400-year
    // cycle of 146097 days, rounded down for negative years; doy is the day counted from 1 March.
    // Tracing 1970-01-01: y = 1969, era = 4, yoe = 369, doy = 306, doe = 135080, and 4 * 146097 +
    // 135080 - 719468 = 0.
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + long(doe) - 719468;
}

// The program's default period: the whole previous calendar month in local time (UTC-3),
// from 00:00 of its first day to the last second of its last day.
struct Period {
    // Unix seconds of the period's first and last second; label is "MM/YYYY".
    long long start = 0, end = 0;
    std::string label;
};

Period previousMonth()
{
    // Shifting now by 3 hours (10800 s) makes gmtime_r return the calendar date in UTC-3.
    const std::time_t local = std::time(nullptr) - 10800;
    std::tm t {};
    gmtime_r(&local, &t);
    int y = t.tm_year + 1900;
    unsigned m = unsigned(t.tm_mon + 1);
    const long firstOfThis = daysFromCivil(y, m, 1);
    // January rolls back to December of the previous year.
    if (m == 1) {
        --y;
        m = 12;
    } else {
        --m;
    }
    const long firstOfPrev = daysFromCivil(y, m, 1);
    Period p;
    // Local midnight in UTC-3 is 03:00 UTC, hence the +10800; the end is one second before the
    // current month's first local midnight, so both bounds fit an inclusive between.
    p.start = firstOfPrev * 86400LL + 10800;
    p.end = firstOfThis * 86400LL + 10800 - 1;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02u/%04d", m, y);
    p.label = buf;
    return p;
}

// part and what label the report row; goalMs is a median limit in ms.
struct Query {
    std::string part, what, sql;
    double goalMs = 0; // 0: no goal
    bool canSeek = true; // false: no index can find the rows (a leading wildcard)
};

// Kept as the text EXPLAIN returns; rows stays a string and is parsed only when a scan is found.
struct PlanRow {
    std::string table, type, key, rows, extra;
};

// The EXPLAIN columns are located by name, so their order does not matter; a missing column or a
// NULL cell becomes an empty string. A failing EXPLAIN ends the program with the error and the
// statement text.
std::vector<PlanRow> explain(MYSQL *m, const std::string &sql)
{
    std::vector<PlanRow> out;
    const std::string text = "EXPLAIN " + sql;
    if (mysql_real_query(m, text.data(), text.size()) != 0)
        die(std::string(mysql_error(m)) + "\n" + text);
    MYSQL_RES *res = mysql_store_result(m);
    const unsigned n = mysql_num_fields(res);
    MYSQL_FIELD *f = mysql_fetch_fields(res);
    int iTable = -1, iType = -1, iKey = -1, iRows = -1, iExtra = -1;
    for (unsigned i = 0; i < n; ++i) {
        const std::string name = f[i].name;
        if (name == "table")
            iTable = int(i);
        else if (name == "type")
            iType = int(i);
        else if (name == "key")
            iKey = int(i);
        else if (name == "rows")
            iRows = int(i);
        else if (name == "Extra")
            iExtra = int(i);
    }
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        const auto get = [&](int i) { return i >= 0 && row[i] ? std::string(row[i]) : ""; };
        out.push_back({ get(iTable), get(iType), get(iKey), get(iRows), get(iExtra) });
    }
    mysql_free_result(res);
    return out;
}

// The server's own time for the statement (ANALYZE runs it and reads every row without
// sending them): optimizing plus running the query block, in ms.
double serverMs(MYSQL *m, const std::string &sql)
{
    // ANALYZE runs the statement and reports its own timing as JSON in the first cell; an empty
    // answer gives -1.
    const auto rows = queryRows(m, "ANALYZE FORMAT=JSON " + sql);
    if (rows.empty() || rows[0].empty())
        return -1;
    const std::string &json = rows[0][0];
    // A plain text search: the first "r_total_time_ms" after the section's name, read from 18
    // characters past its start, the length of "\"r_total_time_ms\":". A missing section or field
    // counts as 0.
    const auto timeAfter = [&](const char *section) {
        const auto at = json.find(section);
        const auto t = at == std::string::npos ? at : json.find("\"r_total_time_ms\":", at);
        return t == std::string::npos ? 0.0 : std::atof(json.c_str() + t + 18);
    };
    return timeAfter("\"query_optimization\"") + timeAfter("\"query_block\"");
}

// Steps are joined with arrows, each as "table: type key ~rows (extra)", e.g. "orders: ref idx
// ~340 (Using where)"; an empty key or extra is left out.
std::string planText(const std::vector<PlanRow> &plan)
{
    std::string s;
    for (const auto &p : plan) {
        if (!s.empty())
            s += " → ";
        s += p.table + ": " + p.type;
        if (!p.key.empty())
            s += " " + p.key;
        s += " ~" + p.rows;
        if (!p.extra.empty())
            s += " (" + p.extra + ")";
    }
    return s;
}

// A plan reads every row of a large table when a step is a full table or index scan.
bool scansAll(const std::vector<PlanRow> &plan)
{
    for (const auto &p : plan)
        if (p.type == "ALL" || p.type == "index")
            return true;
    return false;
}

// The first cell of the first row; an empty answer ends the program, since every caller needs the
// value.
std::string one(MYSQL *m, const std::string &sql)
{
    const auto rows = queryRows(m, sql);
    if (rows.empty() || rows[0].empty())
        die("no answer to: " + sql);
    return rows[0][0];
}

} // namespace

int main(int argc, char **argv)
{
    std::string dir;
    int runs = 15;
    // --runs needs a value and is at least 1; any other "--" argument is an error, and anything
    // else is the stack directory.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (a.rfind("--", 0) == 0)
            die("unknown option " + a);
        else
            dir = a;
    }
    if (dir.empty())
        die("usage: mivo-bench-scale STACK_DIR [--runs N]");
    const Stack s = Stack::load(dir);
    std::string error;
    MYSQL *m = openConnectorSession(s, &error);
    if (!m)
        die(error);
    // Refuses stacks with fewer than 1,000,000 customers, since the timings mean something only
    // against the large data.
    if (std::atoll(one(m, "select count(*) from user").c_str()) < 1000000)
        die("the stack in " + dir + " holds no scale data (scripts/teststack.sh load-scale)");

    // The values the operator would pick: the busiest restaurant of the default period,
    // its city, a recent customer, an order's luck number, real name and phone parts.
    const Period month = previousMonth();
    // The period bounds as decimal Unix seconds, inserted into the statements below.
    const std::string start = std::to_string(month.start), end = std::to_string(month.end);
    const auto t0 = Clock::now();
    // The restaurant with the most delivered orders in the period; with none the run stops, since
    // the other picks depend on it.
    const auto busy = queryRows(m,
        "select restaurant_id, count(*) c from orders where status = 'DELIVERED' and created_at "
        "between "
            + start + " and " + end + " group by restaurant_id order by c desc limit 1");
    if (busy.empty())
        die("no delivered orders in " + month.label);
    const std::string rest = busy[0][0];
    const std::string city = one(m, "select city_id from restaurant where id = " + q(rest));
    const std::string restName = one(m, "select name from restaurant where id = " + q(rest));
    const std::string customer = one(m,
        "select user_id from orders where status = 'DELIVERED' order by created_at desc limit 1");
    const long long now = std::time(nullptr);
    // (now - 10800) / 86400 * 86400 truncates to the start of the current day in UTC-3, and +
    // 10800 turns that back into Unix seconds. since90 is 90 days before that midnight; today is
    // the last second of the current day.
    const std::string since90 = std::to_string((now - 10800) / 86400 * 86400 + 10800 - 90 * 86400);
    const std::string today = std::to_string((now - 10800) / 86400 * 86400 + 10800 + 86400 - 1);
    const std::string order = one(m,
        "select id from orders where restaurant_id = " + q(rest) + " and status = 'DELIVERED' "
            + "and created_at between " + start + " and " + end + " limit 1");
    const std::string openOrder = one(m,
        "select id from orders where status = 'WAITING_ACCEPT' order by created_at desc limit 1");
    const std::string luck = one(m, "select luck_number from orders where id = " + q(order));
    const std::string phone
        = one(m, "select phone from user where id = " + q(scaleId("5CA1E004", 777777)));
    // Five characters ending just before the last one: for a 15-character phone like "(11)
    // 91234-5678" that is positions 9 to 13, "4-567". The phone must have at least 6 characters.
    const std::string phonePart = phone.substr(phone.size() - 6, 5);
    const std::string custName
        = one(m, "select name from user where id = " + q(scaleId("5CA1E004", 424242)));
    // Everything after the first space; with no space, npos + 1 wraps to 0 and the whole name is
    // used.
    const std::string namePart = custName.substr(custName.find(' ') + 1);
    const std::string prodName
        = one(m, "select name from products where id = " + q(scaleId("5CA1E003", 42420)));
    const std::string prodPart = prodName.substr(prodName.find(' ') + 1);
    std::string prodUpper = prodPart;
    // The cast to unsigned char keeps bytes above 127 a valid argument to toupper.
    for (char &c : prodUpper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    const std::string category = one(m,
        "select id from categories where restaurant_id = " + q(rest)
            + " order by order_index "
              "limit 1");
    const std::string product
        = one(m, "select id from products where category_id = " + q(category) + " limit 1");
    // coalesce turns an empty variation table into an empty string instead of NULL, so one() still
    // finds a value.
    const std::string variation = one(m, "select coalesce(max(id), '') from variation");
    const double pickMs = msSince(t0);

    // Open orders are those in none of the three finished statuses.
    const std::string statusOpen
        = "where status <> 'DELIVERED'and  status <> 'REJECTED'and  status <> 'RETURNED'";
    const std::string monitorHead
        = "select o.id, o.restaurant_id, o.status, o.total, o.payment_type, o.created_at, r.name, "
          "r.phone, u.name as CliName, u.phone as CliFone from orders o inner join restaurant r "
          "on o.restaurant_id = r.id  inner join user u on o.user_id = u.id  ";
    const std::string finishedHead
        = "select o.id, o.restaurant_id, o.restaurant_seq as sequencia, o.status, o.total, "
          "o.payment_type, o.created_at, r.name, r.phone, u.name as CliName, u.phone as CliFone "
          "from orders o inner join restaurant r on o.restaurant_id = r.id  inner join user u on "
          "o.user_id = u.id  where";
    // Shared tail of the report statements: one restaurant's delivered orders in the period. It
    // starts with " from", and "period totals" drops that leading space with substr(1).
    const std::string where = " from orders where restaurant_id = " + q(rest)
        + " and created_at between " + start + " and " + end + " and status = 'DELIVERED'";
    const std::string cashCard = "sum(case WHEN payment_type = 'DELIVERY_CASH' THEN total ELSE 0 "
                                 "END)";
    const std::string card = "sum(case when  payment_type = 'DELIVERY_CARD' THEN total ELSE 0 END)";

    // Only the monitor (20 ms), the statement and commission totals (50 ms) and the luck number (5
    // ms) have a goal. canSeek is false for every LIKE that starts with a wildcard, including the
    // empty searches' '%%'.
    const std::vector<Query> queries = {
        { "6.1", "monitor, full operator", monitorHead + statusOpen + " order by created_at", 20 },
        { "6.1", "monitor, partner of the city",
            monitorHead + statusOpen + " and r.city_id = " + q(city) + " order by created_at", 20 },
        { "6.1", "receipt of an order",
            "select id, order_id as ORDEM_ID, columns32 as TX32, columns48 as TX48 from "
            "order_receipt where order_id = "
                + q(openOrder) },
        { "7.1", "restaurants of the city (chooser)",
            "select * from restaurant where city_id = " + q(city) + " order by name" },
        { "7.1", "daily statement",
            "select from_unixtime(created_at-10800,'%d/%m/%Y') data, "
            "sum(total)+SUM(promocode_price) "
            "as total, "
                + cashCard + " as DINHEIRO, " + card
                + " as CARTAO, count(id) as qnt, SUM(promocode_price) as cupons" + where
                + " group by data order by data;",
            50 },
        { "7.1", "period totals",
            "select sum(total)+SUM(promocode_price) as total, SUM(promocode_price) as cupons, "
                + cashCard + " as DINHEIRO, " + card + " as CARTAO " + where.substr(1) + ";",
            50 },
        { "7.1", "commission detail (D 5, C 3)",
            "select sum(total)+SUM(promocode_price) as total, SUM(promocode_price)*'5'/100 as "
            "cupons, "
                + cashCard + "*'5'/100 as DINHEIRO, " + card + "*'3'/100 as CARTAO" + where + ";",
            50 },
        { "7.1", "commission due",
            "select SUM(promocode_price)*'5'/100 + " + cashCard + "*'5'/100 + " + card
                + "*'3'/100 as TOTAL" + where + ";",
            50 },
        { "7.2", "sales report, days",
            "select from_unixtime(created_at-10800,'%d/%m/%Y') data, sum(total) as total, "
            "count(id) as qnt"
                + where + " group by data;" },
        { "7.2", "sales report, total", "select sum(total) as total" + where + ";" },
        { "6.2", "finished orders, delivered",
            finishedHead + " status = 'DELIVERED'and o.restaurant_id = " + q(rest)
                + " and o.created_at between " + q(start) + " and " + q(end)
                + "order by o.created_at" },
        { "6.2", "finished orders, rejected",
            finishedHead + " status = 'REJECTED'and o.restaurant_id = " + q(rest)
                + " and o.created_at between " + q(start) + " and " + q(end)
                + "order by o.created_at" },
        { "6.2", "history, last 90 days",
            finishedHead + " o.user_id = " + q(customer) + " and o.created_at between " + q(since90)
                + " and " + q(today) + "order by o.created_at" },
        { "6.2", "history, delivered",
            finishedHead + " status = 'DELIVERED'and o.user_id = " + q(customer)
                + " and o.created_at between " + q(since90) + " and " + q(today)
                + "order by o.created_at" },
        { "6.2", "one order by id", monitorHead + "where o.id = " + q(order) },
        { "6.3", "luck number",
            "select u.name as nome, u.phone as fone, o.restaurant_seq as pedido, r.name as "
            "restaurante, o.created_at as data, o.neighborhood as bairro, c.name as cidade, o.id "
            "as idpedido from orders o inner join user u on o.user_id = u.id inner join "
            "restaurant r on r.id = o.restaurant_id inner join cities c on c.id = r.city_id "
            "where o.luck_number = "
                + q(luck),
            5 },
        { "3.6", "customers by a part of a phone (" + phonePart + ")",
            "select name, phone, enabled, id from user where phone like " + q("%" + phonePart + "%")
                + " order by name ",
            0, false },
        { "3.6", "customers by a part of a name (" + namePart + ")",
            "select name, phone, enabled, id from user where name like " + q("%" + namePart + "%")
                + " order by name ",
            0, false },
        { "3.6", "every customer (empty phone search)",
            "select name, phone, enabled, id from user where phone like '%%' order by name ", 0,
            false },
        { "3.6", "every customer (empty name search)",
            "select name, phone, enabled, id from user where name like '%%' order by name ", 0,
            false },
        { "4.5", "live products of the restaurant",
            "select * from products where restaurant_id = " + q(rest) + " and deleted_at is null" },
        { "4.5", "deleted products of the restaurant",
            "select * from products where restaurant_id = " + q(rest)
                + " and deleted_at is not null" },
        { "4.5", "categories of the restaurant (chooser)",
            "select * from categories where restaurant_id = " + q(rest) },
        { "4.5", "category by id", "select * from categories where id = " + q(category) },
        { "4.5", "variations of a product",
            "select * from variation where product_id = " + q(product) },
        { "4.5", "items of a variation",
            "select * from variation_item where variation_id = " + q(variation) },
        { "4.5", "product to copy, by a part of its name (" + prodPart + ")",
            "select * from products where name like " + q("%" + prodPart + "%"), 0, false },
        { "5.3", "pictures by a part of a product name (" + prodUpper + ")",
            "select id, name, img from products where upper(name) like " + q("%" + prodUpper + "%"),
            0, false },
        { "4.7", "export: categories",
            "select * from categories where restaurant_id = " + q(rest) + " order by order_index" },
        { "4.7", "export: products of a category",
            "select * from products where category_id = " + q(category) },
        { "4.7", "export: variation groups",
            "select * from variation where product_id = " + q(product) + "order by order_index" },
        { "4.7", "export: variation items",
            "select * from variation_item where variation_id = " + q(variation) + "order by name" },
    };

    std::printf("# Statements against the large tables\n\n");
    std::printf("stack %s; %s\n\n", dir.c_str(), machineLoad().c_str());
    std::printf("Data: %s customers, %s orders, %s products, %s restaurants. Period %s (%s to "
                "%s); busiest restaurant %s \"%s\" (%s delivered orders in the period); "
                "customer %s; luck number %s. Picking them took %.0f ms.\n\n",
        one(m, "select count(*) from user").c_str(), one(m, "select count(*) from orders").c_str(),
        one(m, "select count(*) from products").c_str(),
        one(m, "select count(*) from restaurant").c_str(), month.label.c_str(), start.c_str(),
        end.c_str(), rest.c_str(), restName.c_str(), busy[0][1].c_str(), customer.c_str(),
        luck.c_str(), pickMs);
    std::printf(
        "Time: the C API on an open connection of the connector's account, every row "
        "read, median and best of %d runs after a warm-up run (answers over 200,000 "
        "rows: 2 runs). Server: the statement's own time inside MariaDB (ANALYZE FORMAT=JSON, "
        "optimizing and running; best of 3, 1 for the large answers), without sending the "
        "rows.\n\n",
        runs);
    std::printf("| part | statement | rows | median ms | best ms | server ms | goal | plan |\n");
    std::printf("|---|---|---:|---:|---:|---:|---|---|\n");
    int missed = 0, scans = 0;
    std::vector<std::string> texts;
    // Each statement is run once untimed, then timed; the row count of the last timed run is the
    // one printed.
    for (const Query &qy : queries) {
        std::string why;
        long long rows = queryAll(m, qy.sql, &why); // warm-up
        if (rows < 0)
            die(why + "\n" + qy.sql);
        // Answers over 200,000 rows, judged by the warm-up, get 2 timed runs instead of runs.
        const int n = rows > 200000 ? 2 : runs;
        std::vector<double> ms;
        for (int i = 0; i < n; ++i) {
            const auto t = Clock::now();
            rows = queryAll(m, qy.sql, &why);
            ms.push_back(msSince(t));
        }
        const auto plan = explain(m, qy.sql);
        double server = 1e18;
        // Server time is the best of 3 ANALYZE runs, or of 1 for the large answers.
        for (int i = 0; i < (rows > 200000 ? 1 : 3); ++i)
            server = std::min(server, serverMs(m, qy.sql));
        const double med = median(ms);
        std::string goal = "—";
        // A goal is met only when the median is strictly below it; each miss is counted for the
        // summary.
        if (qy.goalMs > 0) {
            char buf[48];
            const bool ok = med < qy.goalMs;
            missed += !ok;
            std::snprintf(buf, sizeof buf, "< %.0f ms %s", qy.goalMs, ok ? "met" : "**missed**");
            goal = buf;
        }
        std::string note;
        // For a plan with a full scan the largest estimated row count of its steps picks the note:
        // a leading wildcard when the query cannot seek, a small table below 20,000 rows,
        // otherwise a bold flag.
        if (scansAll(plan)) {
            ++scans;
            long long largest = 0;
            for (const auto &p : plan)
                largest = std::max(largest, std::atoll(p.rows.c_str()));
            note = !qy.canSeek    ? " (a leading % cannot seek)"
                : largest < 20000 ? " (a small table: the optimizer prefers the scan)"
                                  : " **reads every row**";
        }
        std::printf("| %s | %s | %lld | %.2f | %.2f | %.2f | %s | %s%s |\n", qy.part.c_str(),
            qy.what.c_str(), rows, med, *std::min_element(ms.begin(), ms.end()), server,
            goal.c_str(), planText(plan).c_str(), note.c_str());
        std::fflush(stdout);
        // The full statement texts are collected and printed once, after the table, in a
        // collapsible block.
        texts.push_back(qy.what + ":\n    " + qy.sql);
    }
    std::printf("\n%d goal(s) missed; %d plan(s) read a whole table or index.\n", missed, scans);
    std::printf("\n<details><summary>statement texts</summary>\n\n```\n");
    for (const auto &t : texts)
        std::printf("%s\n", t.c_str());
    // The machine load is printed again at the end, to compare with the value printed before the
    // runs.
    std::printf("```\n</details>\n\n%s at the end\n", machineLoad().c_str());
    mysql_close(m);
    return 0;
}
