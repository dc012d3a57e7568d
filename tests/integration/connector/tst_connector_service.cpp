// Service behaviour that needs a connector of our own (small pool, short time limit,
// a shutdown): started here against the test stack's database.
#include "stackclient.h"

#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <thread>
#include <vector>

using namespace mivo::test;
using namespace stacktest;

// Starts its own connector with one worker, one queue place and a one-second statement limit in
// initTestCase and shares it with the slots through url_. Slots run in declaration order, so
// sigtermFinishesRequestsInFlight, which ends that connector and reads its log, must stay last.
// The reloading and single-thread slots start short-lived connectors of their own in the same
// temporary directory.
class TestConnectorService final : public QObject
{
    Q_OBJECT

private:
    // Filled by stackEnv(); the slots read MIVO_CONNECTOR_CONFIG, MIVO_CONNECTOR_BIN and
    // MIVO_TOKEN from it.
    QMap<QString, QString> env_;
    // Holds the written configs, the port files and the stderr logs of every connector started
    // here, each told apart by the name passed to startConnector.
    QTemporaryDir dir_;
    QProcess connector_;
    QString url_;

    // Returns the written path, or an empty string when the stack's config or the new file cannot
    // be opened.
    QString writeConfig(const QByteArray &extra, const QString &name = "connector.ini")
    {
        QFile base(env_.value("MIVO_CONNECTOR_CONFIG"));
        if (!base.open(QIODevice::ReadOnly))
            return {};
        QFile f(dir_.filePath(name));
        if (!f.open(QIODevice::WriteOnly))
            return {};
        // Later lines win: the stack's settings with ours on top.
        f.write(base.readAll() + "\n" + extra);
        // f closes when it leaves scope, so the file is complete on disk before any connector
        // started with this path reads it.
        return f.fileName();
    }

    // Starts `process` on the stack's settings with `extra` on top; its address, or empty.
    QString startConnector(QProcess &process, const QByteArray &extra, const QString &name)
    {
        // One port file per name, so the shared connector and the extra ones never read each
        // other's port.
        const QString portFile = dir_.filePath(name + ".port");
        // listen_port=0 lets the system pick a free port, which the connector reports both on
        // stdout and in port_file; these lines and extra come after the stack's settings, so they
        // override them.
        const QString config = writeConfig(
            "listen_port=0\nport_file=" + portFile.toUtf8() + "\n" + extra, name + ".ini");
        // A port file left from an earlier run must not be taken for this start's port.
        QFile::remove(portFile);
        // stderr goes to <name>.log, which the reload and shutdown slots search later; stdout
        // stays on the pipe so the first line can be read below.
        process.setStandardErrorFile(dir_.filePath(name + ".log"));
        process.start(env_.value("MIVO_CONNECTOR_BIN"), { "--config", config });
        // Waits up to 10 s for the connector's first output; a process that starts but prints
        // nothing counts as a failed start.
        if (!process.waitForStarted() || !process.waitForReadyRead(10000))
            return {};
        const QByteArray line = process.readLine().trimmed();
        if (!line.startsWith("listening on 127.0.0.1:"))
            return {};
        QFile port(portFile);
        if (!port.open(QIODevice::ReadOnly))
            return {};
        const QByteArray p = port.readAll().trimmed();
        if (!line.endsWith(":" + p))
            return {};
        return "http://127.0.0.1:" + QString::fromLatin1(p);
    }

    // The pool of one, the single queue place and the one-second limit are exactly what
    // fullQueueAnswers503 and statementTimeLimitFromConfig depend on.
    bool startConnector()
    {
        url_ = startConnector(
            connector_, "workers=1\nqueue_limit=1\nstatement_timeout_s=1\n", "connector");
        return !url_.isEmpty();
    }

    // Each call builds its own Http, so the client threads in fullQueueAnswers503 and the shutdown
    // slot never share one.
    Reply statement(const QByteArray &sql)
    {
        Http http;
        return http.post(url_ + "/v1/desktop?token=" + env_.value("MIVO_TOKEN"), sql);
    }

private slots:
    void initTestCase()
    {
        env_ = stackEnv();
        REQUIRE_STACK(env_);
        QVERIFY(dir_.isValid());
        QVERIFY2(startConnector(), "our connector did not start");
    }

    // kill only when still running: sigtermFinishesRequestsInFlight normally ends the connector
    // first.
    void cleanupTestCase()
    {
        if (connector_.state() != QProcess::NotRunning) {
            connector_.kill();
            connector_.waitForFinished();
        }
    }

    void statementTimeLimitFromConfig()
    {
        // sleep(5) outruns the one-second limit; the connector still answers 200, with an ERROR
        // body naming max_statement_time.
        Reply r = statement("select sleep(5) as s");
        QCOMPARE(r.status, 200L);
        QVERIFY2(r.body.startsWith(R"({"desktopStatus":"ERROR","message":)")
                && r.body.contains("max_statement_time"),
            r.body.constData());
        // The stopped statement must free the only worker, or this plain statement would not be
        // answered.
        QCOMPARE(statement("select 1 as a").body, QByteArray(R"([{"a":1}])"));
    }

    void fullQueueAnswers503()
    {
        // One worker and one queue place: of three at once, at least one is turned away.
        std::vector<Reply> replies(3);
        // replies is sized before the threads start, so the references the lambdas capture stay
        // valid, and each thread writes only its own element.
        std::vector<std::thread> clients;
        for (auto &r : replies)
            clients.emplace_back([this, &r] { r = statement("select sleep(0.6) as s"); });
        for (auto &t : clients)
            t.join();
        const auto count = [&](long s) {
            return std::count_if(
                replies.begin(), replies.end(), [s](const Reply &r) { return r.status == s; });
        };
        QVERIFY(count(503) >= 1);
        QVERIFY(count(200) >= 1);
        // Every reply is either served or turned away; any other status or a failed transfer
        // breaks the sum.
        QCOMPARE(count(200) + count(503), 3);
        // A served reply carries sleep's result, 0.
        for (const Reply &r : replies)
            if (r.status == 200)
                QCOMPARE(r.body, QByteArray(R"([{"s":0}])"));
        // Turning requests away must leave the connector answering.
        QCOMPARE(statement("select 1 as a").body, QByteArray(R"([{"a":1}])"));
    }

    // Each row appends one bad line to the stack's settings; message is the text the connector
    // must print to stderr for it.
    void configErrorsAreReported_data()
    {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("unknown key")
            << QByteArray("colour=blue\n") << QByteArray("unknown key 'colour'");
        QTest::newRow("bad number")
            << QByteArray("workers=many\n") << QByteArray("workers must be");
        QTest::newRow("short token")
            << QByteArray("token=abc\n") << QByteArray("token is too short");
        QTest::newRow("not key=value")
            << QByteArray("listen_port\n") << QByteArray("expected key=value");
    }

    // No port lines are added, so the connector must reject the file and exit with 1 before it
    // listens.
    void configErrorsAreReported()
    {
        QFETCH(QByteArray, extra);
        QFETCH(QByteArray, message);
        QProcess p;
        p.start(env_.value("MIVO_CONNECTOR_BIN"), { "--config", writeConfig(extra) });
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 1);
        const QByteArray err = p.readAllStandardError();
        QVERIFY2(err.contains(message), err.constData());
        // The stack's token sits in the copied settings, and the error output must not echo it.
        QVERIFY(!err.contains(env_.value("MIVO_TOKEN").toUtf8()));
    }

    // Every key in this list must appear as "key=" in the --help output; a key added to the
    // connector belongs here too.
    void helpNamesEveryKey()
    {
        QProcess p;
        p.start(env_.value("MIVO_CONNECTOR_BIN"), { "--help" });
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 0);
        const QByteArray help = p.readAllStandardOutput();
        for (const char *key : { "listen_address", "listen_port", "port_file", "token",
                 "token_file", "db_socket", "db_host", "db_port", "db_user", "db_password_file",
                 "db_name", "picture_dir", "workers", "queue_limit", "max_body_bytes",
                 "max_image_bytes", "statement_timeout_s", "io_threads", "read_timeout_s",
                 "write_timeout_s", "answer_buffer_bytes", "max_cell_bytes", "max_connections",
                 "token_failures_per_minute", "log_requests", "log_file", "log_max_bytes",
                 "log_files" })
            QVERIFY2(help.contains(QByteArray(key) + "="), key);
    }

    // A token changed in token_file takes over on SIGHUP; a file left unusable keeps the
    // token in force, so a slip while editing it locks nobody out.
    void sighupReloadsTheTokenFile()
    {
        // The token file lives in dir_; token_file in the reloading connector's settings points at
        // it in place of the stack's token.
        const QString tokenFile = dir_.filePath("token");
        const auto writeToken = [&](const QByteArray &token) {
            QFile f(tokenFile);
            // Truncate, so a shorter token does not leave the tail of a longer one behind; false
            // when the open or the write fails.
            return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(token) >= 0;
        };
        // Both tokens are long enough to be accepted, unlike "short" below.
        const QByteArray first = "first-token-0123456789";
        const QByteArray second = "second-token-0123456789";
        QVERIFY(writeToken(first + "\n"));
        QProcess reloading;
        const QString url
            = startConnector(reloading, "token_file=" + tokenFile.toUtf8() + "\n", "reloading");
        QVERIFY2(!url.isEmpty(), "the reloading connector did not start");
        const auto status = [&](const QByteArray &token) {
            Http http;
            return http.post(url + "/v1/desktop?token=" + token, "select 1 as a").status;
        };
        // Reads the stderr log that startConnector set up under the name "reloading".
        const auto logText = [&] {
            QFile log(dir_.filePath("reloading.log"));
            return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
        };
        QCOMPARE(status(first), 200L);

        QVERIFY(writeToken(second + "\n"));
        ::kill(pid_t(reloading.processId()), SIGHUP);
        // The reload happens after the signal is handled, so the log is polled until the line
        // appears.
        QTRY_VERIFY(logText().contains("token reloaded"));
        QCOMPARE(status(second), 200L);
        // After the reload the earlier token is refused.
        QCOMPARE(status(first), 401L);

        QVERIFY(writeToken("short\n"));
        ::kill(pid_t(reloading.processId()), SIGHUP);
        // "token kept" marks the rejected file: the second token stays in force and "short" is
        // refused.
        QTRY_VERIFY(logText().contains("token kept"));
        QCOMPARE(status(second), 200L);
        QCOMPARE(status("short"), 401L);
        QCOMPARE(reloading.state(), QProcess::Running);
        // Neither token may reach the log, whether it was loaded or replaced.
        QVERIFY(!logText().contains(first) && !logText().contains(second));
        reloading.terminate();
        QVERIFY(reloading.waitForFinished(10000));
    }

    // A thread waits on its database connections without blocking: while one statement
    // of a single-threaded connector sleeps on the server, the same thread answers other
    // statements, health checks and pictures.
    void oneThreadServesOthersWhileAStatementWaits()
    {
        // io_threads=1 puts every connection on one thread, while workers=2 leaves a worker free
        // for the quick statements while the sleeper holds the other.
        QProcess single;
        const QString url
            = startConnector(single, "io_threads=1\nworkers=2\nqueue_limit=4\n", "single");
        QVERIFY(!url.isEmpty());
        const QString token = "?token=" + env_.value("MIVO_TOKEN");
        std::atomic<bool> sleeperDone { false };
        Reply sleeper;
        std::thread client([&] {
            Http http;
            sleeper = http.post(url + "/v1/desktop" + token, "select sleep(2) as s");
            sleeperDone = true;
        });
        // Gives the sleeping statement time to reach the server before the other requests start.
        QTest::qWait(300);
        Http http;
        for (int i = 0; i < 5; ++i)
            QCOMPARE(
                http.post(url + "/v1/desktop" + token, "select " + QByteArray::number(i) + " as n")
                    .body,
                "[{\"n\":" + QByteArray::number(i) + "}]");
        QCOMPARE(http.get(url + "/healthz").status, 200L);
        QCOMPARE(http.get(url + "/pic/no-such-picture.jpg").status, 404L);
        // Still false means the five statements, the health check and the picture request all
        // finished within the sleeper's 2 s.
        QVERIFY2(!sleeperDone, "the other requests waited for the sleeping statement");
        client.join();
        QCOMPARE(sleeper.body, QByteArray(R"([{"s":0}])"));
        single.terminate();
        QVERIFY(single.waitForFinished(10000));
        // SIGTERM from terminate() must end the connector with exit code 0.
        QCOMPARE(single.exitCode(), 0);
    }

    // Runs last: SIGTERM lets the running statement answer, then the process ends with 0.
    void sigtermFinishesRequestsInFlight()
    {
        Http idle; // a keep-alive connection that must not hold the shutdown up
        QCOMPARE(idle.post(url_ + "/v1/desktop?token=" + env_.value("MIVO_TOKEN"), "select 1 as a")
                     .status,
            200L);

        Reply inFlight;
        std::thread client(
            [this, &inFlight] { inFlight = statement("select sleep(0.8) as s, 'done' as t"); });
        // 300 ms into the 0.8 s sleep, so the statement is running on the server when SIGTERM
        // arrives.
        QTest::qWait(300);
        ::kill(pid_t(connector_.processId()), SIGTERM);
        client.join();
        // The transfer itself must complete, not just deliver a status line.
        QCOMPARE(inFlight.code, CURLE_OK);
        QCOMPARE(inFlight.status, 200L);
        QCOMPARE(inFlight.body, QByteArray(R"([{"s":0,"t":"done"}])"));

        QVERIFY(connector_.waitForFinished(10000));
        QCOMPARE(connector_.exitStatus(), QProcess::NormalExit);
        QCOMPARE(connector_.exitCode(), 0);
        // Once the process has gone, nothing listens on its port any more.
        QVERIFY(statement("select 1").code == CURLE_COULDNT_CONNECT);

        // One line per request with the path only: the token never reaches the log.
        QFile log(dir_.filePath("connector.log"));
        // The log covers the whole run since initTestCase; the 503 line it must hold comes from
        // fullQueueAnswers503.
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray text = log.readAll();
        QVERIFY2(text.contains("POST /v1/desktop 200 "), text.constData());
        QVERIFY2(text.contains("POST /v1/desktop 503 "), text.constData());
        QVERIFY(!text.contains(env_.value("MIVO_TOKEN").toUtf8()));
        QVERIFY(!text.contains("token="));
    }
};

QTEST_GUILESS_MAIN(TestConnectorService)
#include "tst_connector_service.moc"
