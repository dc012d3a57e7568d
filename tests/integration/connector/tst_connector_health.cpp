// /healthz follows the database going away and coming back; the connector keeps running.
#include "stackclient.h"

#include <csignal>

using namespace mivo::test;
using namespace stacktest;

class TestConnectorHealth final : public QObject
{
    Q_OBJECT

private:
    QMap<QString, QString> env_;
    bool dbStopped_ = false;

    Reply health()
    {
        Http http;
        return http.get(env_.value("MIVO_URL") + "/healthz");
    }
    Reply statement(const QByteArray &sql)
    {
        Http http;
        return http.post(
            env_.value("MIVO_URL") + "/v1/desktop?token=" + env_.value("MIVO_TOKEN"), sql);
    }

private slots:
    void initTestCase()
    {
        env_ = stackEnv();
        REQUIRE_STACK(env_);
        QVERIFY(!qEnvironmentVariable("MIVO_SOURCE_DIR").isEmpty());
    }

    void cleanupTestCase()
    {
        if (dbStopped_)
            stackCommand("start-db"); // leave the stack as we found it
    }

    void followsTheDatabase()
    {
        const QString pid = env_.value("MIVO_CONNECTOR_PID");
        QCOMPARE(health().status, 200L);
        // Warm the workers' connections so the stop really cuts open sessions.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(statement("select 1 as x").body, QByteArray(R"([{"x":1}])"));

        dbStopped_ = true;
        QVERIFY(stackCommand("stop-db"));
        Reply down = health();
        QCOMPARE(down.code, CURLE_OK);
        QCOMPARE(down.status, 503L);
        Reply failed = statement("select 1 as x");
        QCOMPARE(failed.status, 200L);
        QVERIFY2(failed.body.startsWith(R"({"desktopStatus":"ERROR","message":)"),
            failed.body.constData());

        QVERIFY(stackCommand("start-db"));
        dbStopped_ = false;
        QCOMPARE(health().status, 200L);
        // Every worker reconnects by itself; no statement fails for it.
        for (int i = 0; i < 8; ++i)
            QCOMPARE(statement("select 2 as y").body, QByteArray(R"([{"y":2}])"));
        QCOMPARE(stackEnv().value("MIVO_CONNECTOR_PID"), pid);
        QVERIFY(::kill(pid_t(pid.toLongLong()), 0) == 0);
    }
};

QTEST_GUILESS_MAIN(TestConnectorHealth)
#include "tst_connector_health.moc"
