// The statement contract of the connector, against the real service and database.
#include "stackclient.h"

using namespace mivo::test;
using namespace stacktest;

namespace
{

// The desktop client's quoting rule: every ' doubled, the whole enclosed in ''.
QByteArray quoted(const QByteArray &typed)
{
    QByteArray q = typed;
    q.replace("'", "''");
    return "'" + q + "'";
}

} // namespace

// Each test sends statements to the connector through http_ with the stack's token. It then checks
// the exact reply bytes and, through the admin connection db_, what the database really holds.
// Rows it creates have ids starting with conntest- so setup and cleanup can find them.
class TestConnectorContract final : public QObject
{
    Q_OBJECT

private:
    // Filled by initTestCase from stackEnv(); MIVO_URL and MIVO_TOKEN build every request URL.
    QMap<QString, QString> env_;
    // Admin connection used to seed rows and verify results without going through the connector;
    // it stays null until initTestCase creates it, which is why cleanupTestCase checks it.
    std::unique_ptr<StackDb> db_;
    // Shared client behind run(); tests that count connections, set onData or vary the URL build
    // their own Http so this one's kept-alive connection and callback stay untouched.
    Http http_;

    QString url(const QString &token) const
    {
        // The token travels as a query parameter; unauthorized() and routes() build their own URLs
        // to vary that parameter or the path.
        return env_.value("MIVO_URL") + "/v1/desktop?token=" + token;
    }
    Reply run(const QByteArray &sql) { return http_.post(url(env_.value("MIVO_TOKEN")), sql); }
    QByteArray othersChecksum(const QByteArray &exceptId)
    {
        // One md5 over every other cities row in id order, with ifnull turning a null cep into
        // empty text before hashing. The same value before and after a statement shows that
        // statement changed no row but exceptId.
        return db_->scalar("select md5(group_concat(id, '|', name, '|', ifnull(cep, ''), '|', "
                           "enabled order by id)) from cities where id <> '"
            + exceptId + "'");
    }
    bool keepRowThere()
    {
        // True only while the conntest-keep row seeded in initTestCase still exists with name
        // Keep; tests whose statement would delete it call this afterwards to prove nothing ran.
        return db_->scalar("select name from cities where id = 'conntest-keep'") == "Keep";
    }

private slots:
    void initTestCase()
    {
        env_ = stackEnv();
        REQUIRE_STACK(env_);
        db_ = std::make_unique<StackDb>();
        QString error;
        QVERIFY2(db_->openAsAdmin(&error), qPrintable(error));
        // Clears rows left by an earlier aborted run, so the inserts below start from the same
        // known set of ids every time.
        QVERIFY(db_->exec("delete from cities where id like 'conntest-%'"));
        // Seeds the row keepRowThere watches and the row the "table row" case of answers reads
        // back through the connector.
        QVERIFY(db_->exec("insert into cities (id, name, cep, enabled) values "
                          "('conntest-keep', 'Keep', 1, 1), "
                          "('conntest-row', 'Jo\xC3\xA3o Pessoa/PB', 58000000, 0)"));
    }

    void cleanupTestCase()
    {
        // Guarded because initTestCase can stop before db_ exists; conntest_types is dropped here
        // as well in case columnTypes stopped before its own drop.
        if (db_)
            db_->exec("delete from cities where id like 'conntest-%'");
        if (db_)
            db_->exec("drop table if exists conntest_types");
    }

    void answers_data()
    {
        QTest::addColumn<QByteArray>("sql"); // Windows-1252, as the client sends it
        QTest::addColumn<QByteArray>("answer");
        // Numbers come back unquoted: a decimal keeps its scale, so 12.50 stays 12.50, and a
        // double cast from 1e3 is written as 1000.
        QTest::newRow("numbers")
            << QByteArray("select 1 as n, -7 as neg, 12.50 as money, 0.25 as frac, "
                          "cast(1e3 as double) as dbl")
            << QByteArray(R"([{"n":1,"neg":-7,"money":12.50,"frac":0.25,"dbl":1000}])");
        QTest::newRow("text, null, slash, empty")
            << QByteArray("select 'abc' as t, null as z, 'Rua A/B' as addr, '' as e")
            << QByteArray(R"([{"t":"abc","z":null,"addr":"Rua A/B","e":""}])");
        QTest::newRow("accents as lower-case escapes")
            << QByteArray("select 'S\xE3o Paulo' as c, 'A\xE7"
                          "a\xED' as d, '\xC9\xD5' as e")
            << QByteArray(R"([{"c":"S\u00e3o Paulo","d":"A\u00e7a\u00ed","e":"\u00c9\u00d5"}])");
        // Bytes where Windows-1252 differs from Latin-1 must map to their Windows-1252 characters,
        // so the reply holds code points above U+00FF.
        QTest::newRow("cp1252 beyond latin-1") << QByteArray("select '\x80 \x93x\x94' as s")
                                               << QByteArray(R"([{"s":"\u20ac \u201cx\u201d"}])");
        QTest::newRow("two-byte letters beyond latin-1; general escapes after letters")
            << QByteArray("select 'S\xE3o \x8C\x83\x88' as a, 'S\xE3o \x80' as b, "
                          "concat('\xE9', char(127 using utf8mb4), '\"\\') as t")
            << QByteArray("[{\"a\":\"S\\u00e3o \\u0152\\u0192\\u02c6\",\"b\":\"S\\u00e3o "
                          "\\u20ac\",\"t\":\"\\u00e9\\u007f\\\"\\\\\"}]");
        QTest::newRow("quotes, backslash, tab")
            << QByteArray(
                   "select 'say \"hi\"' as q, 'C:\\dir\\' as b, concat('a', char(9), 'b') as t")
            << QByteArray("[{\"q\":\"say \\\"hi\\\"\",\"b\":\"C:\\\\dir\\\\\",\"t\":\"a\\tb\"}]");
        // Dates come back as day/month/year text and times as hour:minute:second text, never as
        // numbers.
        QTest::newRow("date, time, datetime")
            << QByteArray("select cast('2019-12-31' as date) as d, cast('07:05:09' as time) as t, "
                          "cast('2019-12-31 23:59:58' as datetime) as dt")
            << QByteArray(R"([{"d":"31/12/2019","t":"07:05:09","dt":"31/12/2019 23:59:58"}])");
        // Fractional seconds are cut off, not rounded: .75 still gives :01 and .5 gives :00.
        QTest::newRow("fractions of seconds dropped")
            << QByteArray("select cast('2020-02-29 08:00:01.75' as datetime(2)) as dt, "
                          "cast('10:00:00.5' as time(1)) as t")
            << QByteArray(R"([{"dt":"29/02/2020 08:00:01","t":"10:00:00"}])");
        QTest::newRow("dates from a function and null dates") << QByteArray(
            "select date(cast('2024-01-05 10:00:00' as datetime)) as d, "
            "cast(null as date) as nd") << QByteArray(R"([{"d":"05/01/2024","nd":null}])");
        QTest::newRow("two rows") << QByteArray("select 1 as a union all select 2")
                                  << QByteArray(R"([{"a":1},{"a":2}])");
        // An empty result is the empty JSON array, the same body every write answers with.
        QTest::newRow("no rows") << QByteArray("select id from cities where id = 'conntest-none'")
                                 << QByteArray("[]");
        QTest::newRow("alias with accent")
            << QByteArray("select 1 as `pre\xE7o`") << QByteArray(R"([{"pre\u00e7o":1}])");
        // Reads the seeded row through the connector: the int cep stays a bare number, enabled 0
        // stays 0, and the accented name comes back escaped.
        QTest::newRow("table row")
            << QByteArray("select id, name, cep, enabled from cities where id = 'conntest-row'")
            << QByteArray(
                   R"([{"id":"conntest-row","name":"Jo\u00e3o Pessoa/PB","cep":58000000,"enabled":0}])");
    }

    // Each row must succeed at the HTTP level with a JSON content type, and the body must match
    // byte for byte, so key order and spacing are part of the contract.
    void answers()
    {
        QFETCH(QByteArray, sql);
        QFETCH(QByteArray, answer);
        Reply r = run(sql);
        QCOMPARE(r.code, CURLE_OK);
        QCOMPARE(r.status, 200L);
        QVERIFY2(r.contentType.startsWith("application/json"), r.contentType.constData());
        QCOMPARE(r.body, answer);
    }

    // Column types that only a table gives: YEAR, ZEROFILL, BIT, TIMESTAMP, binary bytes,
    // characters beyond U+FFFF, the largest unsigned BIGINT.
    void columnTypes()
    {
        // create or replace means a table left by an aborted run is simply replaced.
        QVERIFY2(db_->exec("create or replace table conntest_types (n int, y year, "
                           "z int(5) zerofill, b bit(10), ts timestamp null, dbl double, "
                           "bin varbinary(10), emoji varchar(10), big bigint unsigned, "
                           "money decimal(10,2))"),
            qPrintable(db_->error()));
        // The grant runs only when the stack names the connector's database account; with no name
        // it is skipped.
        const QString account = env_.value("MIVO_CONNECTOR_DB_USER");
        if (!account.isEmpty())
            QVERIFY2(db_->exec("grant select on conntest_types to '" + account.toUtf8()
                         + "'@'localhost'"),
                qPrintable(db_->error()));
        QVERIFY2(db_->exec("insert into conntest_types values "
                           "(1, 2024, 42, b'1000000001', '2019-12-31 23:59:58', 0.1, x'ff41', "
                           "'\xF0\x9F\x98\x80', 18446744073709551615, -0.5), "
                           "(2, 0, 0, b'0', null, -1e-7, null, null, 0, 0)"),
            qPrintable(db_->error()));
        Reply r
            = run("select y, z, b, ts, dbl, bin, emoji, big, money from conntest_types order by n");
        // Dropped before comparing because a failing QCOMPARE returns from the test at once and
        // would leave the table behind.
        db_->exec("drop table conntest_types");
        // Per the expected text: year 0 and zerofill come back as padded text, b'1000000001' as
        // 512 + 1 = 513, an invalid byte in varbinary as U+FFFD, the four-byte character as a
        // surrogate pair, and the largest unsigned BIGINT unquoted.
        QCOMPARE(r.body,
            QByteArray("[{\"y\":2024,\"z\":\"00042\",\"b\":513,\"ts\":\"31/12/2019 23:59:58\","
                       "\"dbl\":0.1,\"bin\":\"\\ufffdA\",\"emoji\":\"\\ud83d\\ude00\","
                       "\"big\":18446744073709551615,\"money\":-0.50},"
                       "{\"y\":\"0000\",\"z\":\"00000\",\"b\":0,\"ts\":null,"
                       "\"dbl\":-0.0000001,\"bin\":null,\"emoji\":null,\"big\":0,"
                       "\"money\":0.00}]"));
    }

    void writesAnswerEmptyArray()
    {
        // Each write answers [] while the admin connection confirms the change really happened.
        Reply r
            = run("insert into cities (id, name, cep, enabled) values ('conntest-w', 'W', 10, 1)");
        QCOMPARE(r.body, QByteArray("[]"));
        QCOMPARE(db_->scalar("select name from cities where id = 'conntest-w'"), QByteArray("W"));
        r = run("update cities set name = 'W2' where id = 'conntest-w'");
        QCOMPARE(r.body, QByteArray("[]"));
        QCOMPARE(db_->scalar("select name from cities where id = 'conntest-w'"), QByteArray("W2"));
        // An update matching no row still answers [] rather than an error.
        r = run("update cities set name = 'none' where id = 'conntest-missing'");
        QCOMPARE(r.body, QByteArray("[]"));
        r = run("delete from cities where id = 'conntest-w'");
        QCOMPARE(r.body, QByteArray("[]"));
        QCOMPARE(
            db_->scalar("select count(*) from cities where id = 'conntest-w'"), QByteArray("0"));
    }

    void errors_data()
    {
        QTest::addColumn<QByteArray>("sql");
        QTest::addColumn<QByteArray>("messageStart");
        QTest::addColumn<int>("code"); // MariaDB's error number, sent for the program's wording
        QTest::newRow("syntax") << QByteArray("select 1 frm cities")
                                << QByteArray("You have an error in your SQL syntax") << 1064;
        QTest::newRow("unknown table")
            << QByteArray("select * from conntest_no_such_table") << QByteArray("Table '") << 1146;
        // Strict mode: a bad value is refused, not stored as something else.
        QTest::newRow("strict value")
            << QByteArray("insert into cities (id, name, cep) values ('conntest-bad', 'B', 'abc')")
            << QByteArray("Incorrect integer value") << 1366;
        // repeat gives 101 characters, which the expected error shows is past the column's length;
        // strict mode refuses instead of truncating.
        QTest::newRow("too long") << QByteArray(
            "insert into cities (id, name) values ('conntest-bad', repeat('x', 101))")
                                  << QByteArray("Data too long for column 'name'") << 1406;
        // One statement per request: the second never runs.
        QTest::newRow("two statements")
            << QByteArray("select 1; delete from cities")
            << QByteArray("You have an error in your SQL syntax") << 1064;
        // The destructive statement comes first here, so the syntax error proves the whole request
        // was refused before any part of it ran.
        QTest::newRow("write then select")
            << QByteArray("delete from cities where id = 'conntest-keep'; select 1")
            << QByteArray("You have an error in your SQL syntax") << 1064;
    }

    void errors()
    {
        QFETCH(QByteArray, sql);
        QFETCH(QByteArray, messageStart);
        QFETCH(int, code);
        // Row count taken before the statement so the check afterwards proves a failed statement
        // changed nothing.
        const QByteArray before = db_->scalar("select count(*) from cities");
        Reply r = run(sql);
        QCOMPARE(r.code, CURLE_OK);
        // Errors still answer HTTP 200; the failure is in the body, one object holding
        // desktopStatus ERROR, the server's message and the numeric code last.
        QCOMPARE(r.status, 200L);
        const QByteArray prefix = "{\"desktopStatus\":\"ERROR\",\"message\":\"";
        QVERIFY2(r.body.startsWith(prefix + messageStart), r.body.constData());
        QVERIFY2(
            r.body.endsWith("\",\"code\":" + QByteArray::number(code) + '}'), r.body.constData());
        // No },{ means the body is that single object, not rows followed by an error.
        QVERIFY(!r.body.contains("},{"));
        QCOMPARE(db_->scalar("select count(*) from cities"), before);
        QVERIFY(keepRowThere());
    }

    void unauthorized_data()
    {
        QTest::addColumn<QString>("query");
        const QString token = stackEnv().value("MIVO_TOKEN");
        QString sameLength = token;
        // Changes only the last character so the token keeps its length but differs: a trailing 0
        // becomes 1, anything else becomes 0.
        sameLength[sameLength.size() - 1]
            = sameLength.back() == QChar('0') ? QChar('1') : QChar('0');
        QTest::newRow("no token") << QString();
        QTest::newRow("empty token") << QString("?token=");
        QTest::newRow("wrong, same length") << "?token=" + sameLength;
        // The prefix and longer rows check that the whole token is compared, not just a leading
        // part.
        QTest::newRow("prefix") << "?token=" + token.left(token.size() - 1);
        QTest::newRow("longer") << "?token=" + token + "0";
        // The right value under another parameter name must count as no token.
        QTest::newRow("other key") << "?tok=" + token;
    }

    void unauthorized()
    {
        QFETCH(QString, query);
        Http http;
        // The body would delete conntest-keep; a 401, a body without desktopStatus and the row
        // still present together show the statement never reached the database.
        Reply r = http.post(env_.value("MIVO_URL") + "/v1/desktop" + query,
            "delete from cities where id = 'conntest-keep'");
        QCOMPARE(r.code, CURLE_OK);
        QCOMPARE(r.status, 401L);
        QVERIFY(!r.body.contains("desktopStatus"));
        QVERIFY(keepRowThere());
    }

    void cp1252BodyStoredAsUtf8()
    {
        Reply r = run("insert into cities (id, name) values ('conntest-cp', 'Jo\xE3o \x80')");
        QCOMPARE(r.body, QByteArray("[]"));
        QCOMPARE(db_->scalar("select name from cities where id = 'conntest-cp'"),
            QByteArray("Jo\xC3\xA3o \xE2\x82\xAC"));
        // hex() checks the stored bytes themselves, whatever text decoding the admin connection
        // applies.
        QCOMPARE(db_->scalar("select hex(name) from cities where id = 'conntest-cp'"),
            QByteArray("4A6FC3A36F20E282AC"));
        // Read back through the connector, the stored characters are escaped the same way answers
        // expects.
        r = run("select name from cities where id = 'conntest-cp'");
        QCOMPARE(r.body, QByteArray(R"([{"name":"Jo\u00e3o \u20ac"}])"));
    }

    void quotingStoresValueExactly_data()
    {
        QTest::addColumn<QByteArray>("typed");
        QTest::newRow("backslash quote") << QByteArray("\\' or 1=1 -- ");
        QTest::newRow("O'Brien") << QByteArray("O'Brien");
        // Each value holds a quote, backslash or comment marker that stays inside the string
        // literal only when quoted() doubles the quotes.
        QTest::newRow("statement inside") << QByteArray("x'; delete from cities; --");
        QTest::newRow("trailing backslash") << QByteArray("end\\");
    }

    void quotingStoresValueExactly()
    {
        QFETCH(QByteArray, typed);
        // replace into leaves exactly one known conntest-q row whether or not an earlier row left
        // one.
        QVERIFY(db_->exec("replace into cities (id, name) values ('conntest-q', 'before')"));
        const QByteArray others = othersChecksum("conntest-q");
        // A non-empty hash proves the checksum query itself worked, so later equality means
        // something.
        QVERIFY(!others.isEmpty());

        Reply r = run("update cities set name = " + quoted(typed) + " where id = 'conntest-q'");
        QCOMPARE(r.body, QByteArray("[]"));
        QCOMPARE(db_->scalar("select name from cities where id = 'conntest-q'"), typed);
        QCOMPARE(othersChecksum("conntest-q"), others);

        // The insert path is checked too, after removing the row so the id is free again.
        QVERIFY(db_->exec("delete from cities where id = 'conntest-q'"));
        r = run("insert into cities (id, name) values ('conntest-q', " + quoted(typed) + ")");
        QCOMPARE(r.body, QByteArray("[]"));
        QCOMPARE(db_->scalar("select name from cities where id = 'conntest-q'"), typed);
        QCOMPARE(othersChecksum("conntest-q"), others);
    }

    void keepAliveReusesConnection()
    {
        // A new client so the first post has to open its own connection: CURLINFO_NUM_CONNECTS
        // counts connections opened by each transfer, 1 for the first and 0 for each reuse.
        Http http;
        const QString u = url(env_.value("MIVO_TOKEN"));
        QCOMPARE(http.post(u, "select 1 as a").newConnections, 1L);
        for (int i = 0; i < 3; ++i) {
            Reply r = http.post(u, "select 2 as b");
            QCOMPARE(r.body, QByteArray(R"([{"b":2}])"));
            QCOMPARE(r.newConnections, 0L);
        }
    }

    // A statement that fails after rows went out must not look like a complete answer: here
    // the last row holds a value past max_cell_bytes.
    void failureAfterStreamingBeganIsNotASuccess()
    {
        Http http;
        qint64 received = 0;
        QByteArray tail;
        // Replaces the body buffer: counts every byte and keeps only the last 16 bytes of the
        // newest block, since the full answer is large.
        http.onData = [&](const char *d, size_t n) {
            received += qint64(n);
            tail = QByteArray(d, qsizetype(n)).right(16);
            return true;
        };
        // Row 50000 holds max_cell_bytes + 1 characters, one past the limit, so the failure comes
        // only after earlier rows were already sent; with a setting of 1048576 that cell is
        // 1048577 characters.
        Reply r = http.post(url(env_.value("MIVO_TOKEN")),
            "select seq, if(seq = 50000, repeat('x', "
                + connectorSetting("max_cell_bytes", "1048576").toUtf8()
                + " + 1), 'a') as v from seq_1_to_50000");
        qInfo("received %lld bytes, curl result %d", received, int(r.code));
        QVERIFY2(received > 0, "the answer should have begun");
        // A cut transfer shows as a curl error, and the last bytes not ending in ] show the JSON
        // array was never closed.
        QVERIFY(r.code != CURLE_OK);
        QVERIFY(!tail.endsWith("]"));
        // The service goes on serving.
        QCOMPARE(run("select 3 as c").body, QByteArray(R"([{"c":3}])"));
    }

    void oversizedBodyRefused()
    {
        const qint64 limit = connectorSetting("max_body_bytes", "4194304").toLongLong();
        QByteArray sql = "delete from cities where id = 'conntest-keep' -- ";
        // Pads to exactly limit + 1 bytes after a -- comment, so the statement would still be a
        // valid delete if run. Worked example: the prefix is 49 bytes, so for a limit of 4194304
        // it adds 4194256 x's, giving 4194305.
        sql += QByteArray(limit + 1 - sql.size(), 'x');
        Http http;
        Reply r = http.post(url(env_.value("MIVO_TOKEN")), sql);
        QCOMPARE(r.status, 413L);
        // The delete inside must not have run, and the shared client still gets answers
        // afterwards.
        QVERIFY(keepRowThere());
        QCOMPARE(run("select 4 as d").body, QByteArray(R"([{"d":4}])"));
    }

    void routes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("post");
        QTest::addColumn<long>("status");
        // An unknown path gives 404; a known path with the wrong method gives 405, for GET on the
        // statement route and for POST on health.
        QTest::newRow("unknown path") << "/v2/desktop" << true << 404L;
        QTest::newRow("root") << "/" << false << 404L;
        QTest::newRow("GET statement") << "/v1/desktop" << false << 405L;
        QTest::newRow("POST health") << "/healthz" << true << 405L;
    }

    void routes()
    {
        QFETCH(QString, path);
        QFETCH(bool, post);
        QFETCH(long, status);
        Http http;
        // The valid token is always added, so a refusal here cannot come from authentication.
        const QString u = env_.value("MIVO_URL") + path + "?token=" + env_.value("MIVO_TOKEN");
        Reply r = post ? http.post(u, "select 1") : http.get(u);
        QCOMPARE(r.status, status);
    }
};

QTEST_GUILESS_MAIN(TestConnectorContract)
#include "tst_connector_contract.moc"
