// The connector under hostile and faulty conditions: each probe that once broke it (state
// left in pooled sessions, a lifted time limit, other sessions seen and killed, health
// checks starved, slow readers, huge cells, floods of wrong tokens, bad chunks, a moved
// port) and a worker's exception. Runs its own connector (the test build with injected
// faults) against the test stack's database, with small limits so every probe is quick.
#include "../stackclient.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <csignal>
#include <memory>
#include <thread>
#include <vector>

using namespace mivo::test;
using namespace stacktest;

namespace
{

constexpr int kWorkers = 2;
constexpr int kWrongTokenLimit = 5;
constexpr int kMaxConnections = 40;
constexpr int kMaxCellBytes = 65536;

// A raw HTTP client: for requests curl will not send, clients that do not read, and
// another source address on the loopback.
class RawClient final
{
public:
    explicit RawClient(const QString &source = QString())
    {
        if (!source.isEmpty())
            m_socket.bind(QHostAddress(source));
    }

    bool connect(quint16 port)
    {
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        return m_socket.waitForConnected(5000);
    }

    bool send(const QByteArray &bytes)
    {
        m_socket.write(bytes);
        while (m_socket.bytesToWrite() > 0)
            if (!m_socket.waitForBytesWritten(5000))
                return false;
        return true;
    }

    // Everything until the server closes or `ms` pass.
    QByteArray readAll(int ms = 10000)
    {
        QElapsedTimer t;
        t.start();
        QByteArray got = m_socket.readAll();
        while (m_socket.state() == QAbstractSocket::ConnectedState && t.elapsed() < ms) {
            m_socket.waitForReadyRead(100);
            got += m_socket.readAll();
        }
        return got + m_socket.readAll();
    }

    bool closedByServer(int ms)
    {
        QElapsedTimer t;
        t.start();
        while (m_socket.state() == QAbstractSocket::ConnectedState && t.elapsed() < ms) {
            m_socket.waitForReadyRead(100);
            m_socket.readAll();
        }
        return m_socket.state() != QAbstractSocket::ConnectedState;
    }

    QTcpSocket &socket() { return m_socket; }

private:
    QTcpSocket m_socket;
};

QByteArray statusLine(const QByteArray &answer)
{
    return answer.left(answer.indexOf("\r\n"));
}

} // namespace

class TestConnectorHostile final : public QObject
{
    Q_OBJECT

private:
    QMap<QString, QString> m_env;
    QTemporaryDir m_dir;
    QProcess m_connector;
    QString m_url;
    quint16 m_port = 0;
    bool m_dbStopped = false;

    QString writeConfig(const QByteArray &extra)
    {
        QFile base(m_env.value("MIVO_CONNECTOR_CONFIG"));
        if (!base.open(QIODevice::ReadOnly))
            return {};
        QFile f(m_dir.filePath("connector.ini"));
        if (!f.open(QIODevice::WriteOnly))
            return {};
        // Later lines win: the stack's settings with ours on top.
        f.write(base.readAll() + "\n" + extra);
        return f.fileName();
    }

    bool startConnector()
    {
        const QByteArray extra = "listen_port=0\nport_file=" + m_dir.filePath("port").toUtf8()
            + "\nworkers=" + QByteArray::number(kWorkers) + "\nqueue_limit=4\n"
            + "statement_timeout_s=3\nwrite_timeout_s=2\nanswer_buffer_bytes=65536\n"
            + "max_cell_bytes=" + QByteArray::number(kMaxCellBytes) + "\n"
            + "max_connections=" + QByteArray::number(kMaxConnections) + "\n"
            + "token_failures_per_minute=" + QByteArray::number(kWrongTokenLimit) + "\n"
            + "log_file=" + m_dir.filePath("connector.log").toUtf8()
            + "\nlog_max_bytes=4096\nlog_files=2\n";
        const QString config = writeConfig(extra);
        m_connector.setStandardErrorFile(m_dir.filePath("stderr.log"));
        m_connector.start(
            qEnvironmentVariable("MIVO_CONNECTOR_FAULTS_BIN"), { "--config", config });
        if (!m_connector.waitForStarted() || !m_connector.waitForReadyRead(10000))
            return false;
        const QByteArray line = m_connector.readLine().trimmed();
        if (!line.startsWith("listening on 127.0.0.1:"))
            return false;
        m_port = quint16(line.mid(line.lastIndexOf(':') + 1).toUInt());
        m_url = "http://127.0.0.1:" + QString::number(m_port);
        return m_port != 0;
    }

    QString statementUrl(const QString &token) const
    {
        return m_url + "/v1/desktop?token=" + token;
    }

    Reply statement(const QByteArray &sql)
    {
        Http http;
        return http.post(statementUrl(m_env.value("MIVO_TOKEN")), sql);
    }

    Reply health()
    {
        Http http;
        return http.get(m_url + "/healthz");
    }

    bool alive() { return statement("select 1 as a").body == "[{\"a\":1}]"; }

    QByteArray log()
    {
        QByteArray all;
        for (const char *name : { "connector.log.2", "connector.log.1", "connector.log" }) {
            QFile f(m_dir.filePath(name));
            if (f.open(QIODevice::ReadOnly))
                all += f.readAll();
        }
        return all;
    }

private slots:
    void initTestCase()
    {
        m_env = stackEnv();
        REQUIRE_STACK(m_env);
        QVERIFY(m_dir.isValid());
        QVERIFY2(startConnector(), "our connector did not start");
    }

    void cleanupTestCase()
    {
        if (m_dbStopped)
            ::kill(pid_t(m_env.value("MIVO_MARIADB_PID").toLongLong()), SIGCONT);
        if (m_connector.state() != QProcess::NotRunning) {
            m_connector.kill();
            m_connector.waitForFinished();
        }
    }

    // Probes 1-3: what could change later requests' session, lift the time limit, or see
    // and kill other sessions never reaches the server.
    void refusedStatements_data()
    {
        QTest::addColumn<QByteArray>("sql");
        QTest::newRow("set session") << QByteArray(
            "set session sql_mode='', max_statement_time=0, time_zone='+05:00', @z=sleep(1)");
        QTest::newRow("autocommit off") << QByteArray("set autocommit=0");
        QTest::newRow("xa start") << QByteArray("xa start 'hostile'");
        QTest::newRow("begin") << QByteArray("begin");
        QTest::newRow("start transaction") << QByteArray("  START TRANSACTION");
        QTest::newRow("set statement")
            << QByteArray("SET STATEMENT max_statement_time=0 FOR select sleep(75)");
        QTest::newRow("show processlist") << QByteArray("show processlist");
        QTest::newRow("show grants") << QByteArray("show grants");
        QTest::newRow("kill query") << QByteArray("KILL QUERY 1");
        QTest::newRow("processlist table")
            << QByteArray("select info from information_schema.processlist");
        QTest::newRow("quoted catalogue")
            << QByteArray("select * from `INFORMATION_SCHEMA`.`PROCESSLIST`");
        QTest::newRow("executable comment") << QByteArray("/*!set autocommit=0*/");
        QTest::newRow("executable comment before select")
            << QByteArray("/*M!100000 set @a=1 */ select 1");
        QTest::newRow("comment then set") << QByteArray("/* x */ -- y\n# z\nset autocommit=0");
        QTest::newRow("lock tables") << QByteArray("lock tables cities write");
        QTest::newRow("do") << QByteArray("do sleep(5)");
        QTest::newRow("with") << QByteArray("with t as (select 1) select * from t");
        QTest::newRow("parenthesised") << QByteArray("(select 1)");
        QTest::newRow("call") << QByteArray("call nothing()");
        QTest::newRow("load data")
            << QByteArray("load data local infile '/etc/passwd' into table cities");
        QTest::newRow("unclosed comment") << QByteArray("/* select 1");
        QTest::newRow("empty") << QByteArray("");
    }

    void refusedStatements()
    {
        QFETCH(QByteArray, sql);
        QElapsedTimer t;
        t.start();
        Reply r = statement(sql);
        QCOMPARE(r.status, 200L);
        QVERIFY2(
            r.body.startsWith("{\"desktopStatus\":\"ERROR\",\"message\":\"statement refused: "),
            r.body.constData());
    }

    void acceptedKinds_data()
    {
        QTest::addColumn<QByteArray>("sql");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("select") << QByteArray("select 1 as a") << QByteArray("[{\"a\":1}]");
        QTest::newRow("upper case after comments")
            << QByteArray("-- note\n/* why */ # more\n\tSELECT 2 as a")
            << QByteArray("[{\"a\":2}]");
        QTest::newRow("update") << QByteArray("update cities set name = name where id = 'none'")
                                << QByteArray("[]");
        QTest::newRow("delete") << QByteArray("delete from cities where id = 'none'")
                                << QByteArray("[]");
        QTest::newRow("insert ignore nothing") << QByteArray(
            "insert into cities (id, name, cep) select id, name, cep from cities where 1 = 0")
                                               << QByteArray("[]");
    }

    void acceptedKinds()
    {
        QFETCH(QByteArray, sql);
        QFETCH(QByteArray, answer);
        QCOMPARE(statement(sql).body, answer);
    }

    // Probe 1: whatever an accepted statement leaves in its session (user variables, a
    // named lock) is gone at the next request, and the settings are the connector's.
    void everyRequestStartsClean()
    {
        for (int i = 0; i < 4 * kWorkers; ++i) {
            // The lock the request before took was let go with its session.
            QCOMPARE(statement("select @z := 42 as z, get_lock('mivo-hostile', 0.5) as l").body,
                QByteArray("[{\"z\":42,\"l\":1}]"));
            Reply r = statement(
                "select @z is null as clean, @@sql_mode like '%NO_BACKSLASH_ESCAPES%' as nbe, "
                "@@max_statement_time as limit_s, @@autocommit as ac, "
                "@@time_zone = @@global.time_zone as tz");
            QCOMPARE(r.body,
                QByteArray("[{\"clean\":1,\"nbe\":1,\"limit_s\":3.000000,\"ac\":1,\"tz\":1}]"));
        }
        // The client's quote doubling stays exact: a backslash is a plain character.
        QCOMPARE(statement("select 'a\\' as v, 'it''s' as w").body,
            QByteArray("[{\"v\":\"a\\\\\",\"w\":\"it's\"}]"));
    }

    // Probe 2: a statement that escapes the server's limit is killed by the watchdog.
    void watchdogKillsPastTheLimit()
    {
        QElapsedTimer t;
        t.start();
        Reply r = statement("/*fault:no-time-limit*/ select sleep(30) as s");
        qInfo("lifted limit: answered after %lld ms", t.elapsed());
        QCOMPARE(r.status, 200L);
        // Killed (an error object) or, as MariaDB reports a killed sleep, the value 1.
        QVERIFY2(r.body.startsWith("{\"desktopStatus\":\"ERROR\"") || r.body == "[{\"s\":1}]",
            r.body.constData());
        QVERIFY2(log().contains("watchdog: killed"), log().constData());
        QVERIFY(alive());
    }

    // Probe 3: the account may only read and write the platform's tables.
    void accountHasNoServerPrivileges()
    {
        const QString user = m_env.value("MIVO_CONNECTOR_DB_USER");
        const QStringList grants = adminSql("show grants for '" + user + "'@'localhost'");
        QVERIFY(!grants.isEmpty());
        // Every grant names only the four row privileges (USAGE is the right to log in).
        const QStringList allowed = { "SELECT", "INSERT", "UPDATE", "DELETE" };
        for (const QString &g : grants) {
            QVERIFY2(g.startsWith("GRANT ") && g.contains(" ON "), qPrintable(g));
            const QString privileges = g.mid(6, g.indexOf(" ON ") - 6);
            if (privileges == "USAGE")
                continue;
            for (const QString &p : privileges.split(", "))
                QVERIFY2(allowed.contains(p), qPrintable(g));
            QVERIFY2(!g.contains("WITH GRANT OPTION"), qPrintable(g));
        }
    }

    // Probe 4: /healthz neither waits for nor takes the statement workers.
    void healthBesideBusyWorkers()
    {
        std::vector<Reply> busy(kWorkers);
        std::vector<std::thread> clients;
        for (auto &r : busy)
            clients.emplace_back([this, &r] { r = statement("select sleep(0.8) as s"); });
        QTest::qWait(150);
        // Many checks at once while every worker is busy: all healthy.
        std::vector<long> codes(200, 0);
        std::vector<std::thread> checkers;
        for (int k = 0; k < 4; ++k)
            checkers.emplace_back([this, &codes, k] {
                for (int i = k; i < int(codes.size()); i += 4)
                    codes[size_t(i)] = health().status;
            });
        for (auto &t : checkers)
            t.join();
        for (auto &t : clients)
            t.join();
        QVERIFY(std::all_of(codes.begin(), codes.end(), [](long c) { return c == 200; }));
        for (const Reply &r : busy)
            QCOMPARE(r.body, QByteArray("[{\"s\":0}]"));
        QVERIFY(alive());
    }

    void healthWithFrozenDatabase()
    {
        const pid_t db = pid_t(m_env.value("MIVO_MARIADB_PID").toLongLong());
        QVERIFY(db > 0);
        QCOMPARE(health().status, 200L);
        QVERIFY(::kill(db, SIGSTOP) == 0);
        m_dbStopped = true;
        QElapsedTimer t;
        t.start();
        Reply r = health();
        const qint64 ms = t.elapsed();
        ::kill(db, SIGCONT);
        m_dbStopped = false;
        qInfo("frozen database: /healthz answered %ld after %lld ms", r.status, ms);
        QCOMPARE(r.status, 503L);
        QVERIFY2(ms < 5000, "the health check waited for the frozen database");
        QTRY_COMPARE_WITH_TIMEOUT(health().status, 200L, 10000);
    }

    // Probe 5: clients that never read a large answer lose their connections; the
    // workers serve others again.
    void slowReadersDoNotHoldWorkers()
    {
        std::vector<std::unique_ptr<RawClient>> stalled;
        const QByteArray sql = "select seq, repeat('x', 100) as pad from seq_1_to_200000";
        const QByteArray request = "POST /v1/desktop?token=" + m_env.value("MIVO_TOKEN").toUtf8()
            + " HTTP/1.1\r\nHost: x\r\nContent-Length: " + QByteArray::number(sql.size())
            + "\r\n\r\n" + sql;
        for (int i = 0; i < 2 * kWorkers; ++i) {
            auto c = std::make_unique<RawClient>();
            c->socket().setReadBufferSize(4096); // and then never read
            QVERIFY(c->connect(m_port));
            QVERIFY(c->send(request));
            stalled.push_back(std::move(c));
        }
        // Every one of them is dropped after the write time-out; a statement gets its
        // answer meanwhile. While they still hold every worker the service may say "busy,
        // try again" (the bounded queue), so the statement is tried again as a client would.
        Reply r = statement("select 5 as five");
        for (QDeadlineTimer until(10000); r.body.contains("busy") && !until.hasExpired();) {
            QTest::qWait(200);
            r = statement("select 5 as five");
        }
        QCOMPARE(r.code, CURLE_OK);
        QCOMPARE(r.body, QByteArray("[{\"five\":5}]"));
        // The write time-out (2 s) ended them, before the time limit (3 s) could. (Wait
        // for the last one before reading: reading would let it go on.)
        QTest::qWait(3000);
        for (auto &c : stalled)
            QVERIFY(c->closedByServer(10000));
        QVERIFY2(log().contains("POST /v1/desktop 200") && log().contains("write failed"),
            log().constData());
        QVERIFY(alive());
    }

    // Probe 6: a cell past the limit is an error, not a giant answer.
    void oversizedCellIsRefused()
    {
        Reply r
            = statement("select repeat('x', " + QByteArray::number(kMaxCellBytes + 1) + ") as v");
        QCOMPARE(r.status, 200L);
        QVERIFY2(
            r.body.startsWith("{\"desktopStatus\":\"ERROR\",\"message\":\"answer cell too large"),
            r.body.constData());
        QCOMPARE(
            statement("select length(repeat('x', " + QByteArray::number(kMaxCellBytes) + ")) as n")
                .body,
            "[{\"n\":" + QByteArray::number(kMaxCellBytes) + "}]");
        QVERIFY(alive());
    }

    void connectionCap()
    {
        // Past the cap a connection gets a 503 and is closed; the ones within it stay.
        // (Sessions of the probes before may still be ending, so count the refused.)
        std::vector<std::unique_ptr<RawClient>> clients;
        for (int i = 0; i < kMaxConnections + 5; ++i) {
            auto c = std::make_unique<RawClient>();
            QVERIFY(c->connect(m_port));
            clients.push_back(std::move(c));
        }
        QTest::qWait(300);
        int refused = 0;
        for (auto &c : clients) {
            c->socket().waitForReadyRead(50);
            const QByteArray got = c->socket().readAll();
            if (!got.isEmpty()) {
                QCOMPARE(statusLine(got), QByteArray("HTTP/1.1 503 Service Unavailable"));
                ++refused;
            }
        }
        QVERIFY2(refused >= 5, qPrintable(QString::number(refused)));
        clients.clear();
        QTRY_VERIFY_WITH_TIMEOUT(alive(), 5000);
    }

    // Probe 8: a bad chunk size gets an answer.
    void badChunkedBodyAnswers400()
    {
        RawClient c;
        QVERIFY(c.connect(m_port));
        QVERIFY(c.send("POST /v1/desktop?token=" + m_env.value("MIVO_TOKEN").toUtf8()
            + " HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nselect "
              "1\r\n0\r\n\r\n"));
        QCOMPARE(statusLine(c.readAll(5000)), QByteArray("HTTP/1.1 400 Bad Request"));
    }

    // A worker's exception ends its request with an error answer, never the service.
    void workerExceptionIsAnErrorAnswer()
    {
        Reply r = statement("/*fault:bad_alloc*/ select 1");
        QCOMPARE(r.code, CURLE_OK);
        QCOMPARE(r.status, 500L);
        QVERIFY2(r.body.startsWith("{\"desktopStatus\":\"ERROR\",\"message\":\"internal error: "),
            r.body.constData());
        QVERIFY(alive());
        // After pieces went out: a cut transfer, never a short answer that looks whole.
        Reply cut = statement("/*fault:mid-answer*/ select seq from seq_1_to_100000");
        QVERIFY(cut.code != CURLE_OK);
        QVERIFY(!cut.body.endsWith("]"));
        for (int i = 0; i < 2 * kWorkers; ++i)
            QVERIFY(alive());
        QCOMPARE(m_connector.state(), QProcess::Running);
    }

    // What a cluster answers when it refused a statement unapplied (a certification conflict,
    // a node not ready) is run once more; any other error, or the same one twice, is the
    // answer. The server itself answers the injected error, so the client library sees
    // exactly what a node would send.
    void refusedStatementRetriedOnce_data()
    {
        QTest::addColumn<QByteArray>("marker");
        QTest::addColumn<bool>("applied");
        QTest::newRow("certification conflict") << QByteArray("/*fault:fails-once:1213*/") << true;
        QTest::newRow("node not ready") << QByteArray("/*fault:fails-once:1047*/") << true;
        QTest::newRow("conflict twice") << QByteArray("/*fault:fails:1213*/") << false;
        QTest::newRow("connection lost") << QByteArray("/*fault:fails-once:2013*/") << false;
        QTest::newRow("other error") << QByteArray("/*fault:fails-once:1205*/") << false;
    }

    void refusedStatementRetriedOnce()
    {
        QFETCH(QByteArray, marker);
        QFETCH(bool, applied);
        const QString id
            = QStringLiteral("TEST-RETRY-") + QString::fromLatin1(QTest::currentDataTag());
        adminSql("delete from cities where id = '" + id + "'");
        Reply r = statement(
            marker + " insert into cities (id, name, cep) values ('" + id.toUtf8() + "', 'x', 1)");
        const QStringList rows = adminSql("select count(*) from cities where id = '" + id + "'");
        adminSql("delete from cities where id = '" + id + "'");
        QCOMPARE(r.status, 200L);
        if (applied)
            QCOMPARE(r.body, QByteArray("[]"));
        else
            QVERIFY2(r.body.startsWith("{\"desktopStatus\":\"ERROR\""), r.body.constData());
        QCOMPARE(rows, QStringList(applied ? "1" : "0"));
        QVERIFY(alive());
    }

    // Probe 7: wrong tokens from one address get 429 past the limit and one log line a
    // minute; other addresses are not affected. From 127.0.0.2 so the rest keep working.
    void wrongTokensBackOff()
    {
        QCOMPARE(log().count("wrong or missing token from 127.0.0.2"), 0);
        QList<QByteArray> statuses;
        for (int i = 0; i < 3 * kWrongTokenLimit; ++i) {
            RawClient c("127.0.0.2");
            QVERIFY(c.connect(m_port));
            QVERIFY(c.send("POST /v1/desktop?token=wrong-token-" + QByteArray::number(i)
                + " HTTP/1.1\r\nHost: x\r\nContent-Length: 8\r\n\r\nselect 1"));
            statuses << statusLine(c.readAll(5000));
        }
        for (int i = 0; i < statuses.size(); ++i)
            QCOMPARE(statuses.at(i),
                QByteArray(i < kWrongTokenLimit ? "HTTP/1.1 401 Unauthorized"
                                                : "HTTP/1.1 429 Too Many Requests"));
        // The right token from the blocked address waits out the minute too.
        RawClient right("127.0.0.2");
        QVERIFY(right.connect(m_port));
        QVERIFY(right.send("POST /v1/desktop?token=" + m_env.value("MIVO_TOKEN").toUtf8()
            + " HTTP/1.1\r\nHost: x\r\nContent-Length: 8\r\n\r\nselect 1"));
        QCOMPARE(statusLine(right.readAll(5000)), QByteArray("HTTP/1.1 429 Too Many Requests"));
        QVERIFY(alive()); // 127.0.0.1 is not blocked
        const QByteArray text = log();
        QCOMPARE(text.count("wrong or missing token from 127.0.0.2"), 1);
        QVERIFY(!text.contains(" 401 ") && !text.contains(" 429 "));
    }

    // Probe 7: the log rotates at its size and keeps the configured number of files.
    void logRotates()
    {
        for (int i = 0; i < 120; ++i)
            QVERIFY(alive());
        QVERIFY(QFile::exists(m_dir.filePath("connector.log.1")));
        QVERIFY(QFile::exists(m_dir.filePath("connector.log.2")));
        QVERIFY(!QFile::exists(m_dir.filePath("connector.log.3")));
        for (const char *name : { "connector.log", "connector.log.1", "connector.log.2" })
            QVERIFY(QFileInfo(m_dir.filePath(name)).size() <= 4096);
    }

    // Probe 9: a port left in TIME-WAIT by a stopped connector counts as free for the
    // stack's restart; a port something listens on does not.
    void portCheckTakesTimeWaitAsFree()
    {
        // Our connector closes the connection first, so its side waits in TIME-WAIT.
        RawClient c;
        QVERIFY(c.connect(m_port));
        QVERIFY(c.send("GET /healthz HTTP/1.0\r\n\r\n"));
        QVERIFY(statusLine(c.readAll(5000)).startsWith("HTTP/1.1 200"));
        const auto portFree = [](quint16 port) {
            QProcess sh;
            sh.start("bash",
                { "-c", "MIVO_ROOT=\"$1\"; . \"$1/scripts/lib/stacklib.sh\"; port_free \"$2\"", "-",
                    qEnvironmentVariable("MIVO_SOURCE_DIR"), QString::number(port) });
            return sh.waitForFinished(10000) && sh.exitCode() == 0;
        };
        QVERIFY(!portFree(m_port)); // listening
        m_connector.terminate();
        QVERIFY(m_connector.waitForFinished(10000));
        QCOMPARE(m_connector.exitCode(), 0);
        QVERIFY(portFree(m_port));
    }
};

QTEST_GUILESS_MAIN(TestConnectorHostile)
#include "tst_connector_hostile.moc"
