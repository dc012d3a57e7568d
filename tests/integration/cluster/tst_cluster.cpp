// The cluster stack through its HTTPS front, with the program's own HTTP client: the token
// and the certificate still guard it, nothing listens beyond loopback, and acknowledged
// writes survive a database node and a connector killed under load.
#include "httptransfer.h"
#include "settings.h"
#include "teststack.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <QThread>

#include <atomic>
#include <csignal>
#include <mutex>
#include <thread>
#include <vector>

using namespace mivo;
using namespace mivo::test;

namespace
{

struct Answer {
    bool done = false;
    long status = 0;
    QByteArray body;
};

// One POST of a statement through the front; a null token sends none.
Answer post(const QByteArray &sql, const QString &token)
{
    QString url = settings().connectorUrl() + QStringLiteral("/v1/desktop");
    if (!token.isNull())
        url += QStringLiteral("?token=") + token;
    HttpTransfer transfer(url.toUtf8());
    transfer.setPostBody(sql);
    Answer a;
    a.done = transfer.perform([&a](const char *data, std::size_t size) {
        a.body.append(data, qsizetype(size));
        return true;
    });
    a.status = transfer.status();
    return a;
}

// The ids of the test's rows as one node holds them, after it applied everything the
// group committed before the read.
QStringList nodeRows(int node, const QString &like)
{
    const QMap<QString, QString> env = stackEnv();
    QProcess mariadb;
    mariadb.start(QStringLiteral("mariadb"),
        { QStringLiteral("--defaults-file=")
                + env.value(QStringLiteral("MIVO_NODE%1_DEFAULTS").arg(node)),
            QStringLiteral("--user=") + env.value(QStringLiteral("MIVO_DB_USER")),
            QStringLiteral("--database=") + env.value(QStringLiteral("MIVO_DB_NAME")),
            QStringLiteral("--batch"), QStringLiteral("--skip-column-names"), QStringLiteral("-e"),
            QStringLiteral("set session wsrep_sync_wait = 1; select id from cities where id "
                           "like '%1' order by id")
                .arg(like) });
    if (!mariadb.waitForFinished(30000) || mariadb.exitCode() != 0) {
        qWarning("node %d: %s", node, mariadb.readAllStandardError().constData());
        return { QStringLiteral("<erro>") };
    }
    QStringList rows = QString::fromUtf8(mariadb.readAllStandardOutput()).split('\n');
    rows.removeAll(QString());
    return rows;
}

bool killPid(const QString &key)
{
    const pid_t pid = pid_t(stackValue(key).toLongLong());
    return pid > 0 && ::kill(pid, SIGKILL) == 0;
}

// Ports listening on an address other than loopback, from the kernel's socket tables.
QStringList openBeyondLoopback(const QSet<int> &ports)
{
    QStringList open;
    for (const char *table : { "/proc/net/tcp", "/proc/net/tcp6" }) {
        QFile f(QString::fromLatin1(table));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : f.readAll().split('\n').mid(1)) {
            const QList<QByteArray> cols = line.simplified().split(' ');
            if (cols.size() < 4 || cols[3] != "0A") // LISTEN
                continue;
            const QList<QByteArray> local = cols[1].split(':');
            const QByteArray address = local.value(0);
            const int port = local.value(1).toInt(nullptr, 16);
            const bool loopback
                = address == "0100007F" || address == "00000000000000000000000001000000";
            if (ports.contains(port) && !loopback)
                open << QStringLiteral("%1 on %2").arg(port).arg(QString::fromLatin1(address));
        }
    }
    return open;
}

} // namespace

class TestCluster final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(!stackDir().isEmpty(), "MIVO_TEST_STACK is not set");
        QString error;
        QVERIFY2(settings().load(qEnvironmentVariable("MIVO_CONFIG"), &error), qPrintable(error));
        QVERIFY(settings().connectorUrl().startsWith(QLatin1String("https://")));
        QVERIFY(!settings().caFile().isEmpty());
    }

    // Nothing runs without the token, through the front as on a connector.
    void tokenStillGuards_data()
    {
        QTest::addColumn<QString>("token");
        QTest::newRow("missing") << QString();
        QTest::newRow("empty") << QStringLiteral("");
        QTest::newRow("wrong") << QStringLiteral("00000000-0000-0000-0000-000000000000");
    }

    void tokenStillGuards()
    {
        QFETCH(QString, token);
        const QString id = QStringLiteral("TOKEN-") + QString::fromLatin1(QTest::currentDataTag());
        const Answer a
            = post("insert into cities (id, name) values ('" + id.toUtf8() + "', 'x')", token);
        QVERIFY2(a.done, qPrintable(a.body));
        QCOMPARE(a.status, 401L);
        QCOMPARE(nodeRows(1, id), QStringList());
        QCOMPARE(post("select 1 as a", settings().token()).body, QByteArray("[{\"a\":1}]"));
    }

    // Every request reaches the connectors from HAProxy's address, so the front keeps the
    // wrong-token back-off per client: one address past the limit gets 429, the others not.
    void wrongTokensBackOffPerClient()
    {
        const auto fromOtherAddress = [](const QString &token) {
            QProcess curl;
            curl.start(QStringLiteral("curl"),
                { QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                    QStringLiteral("-w"), QStringLiteral("%{http_code}"),
                    QStringLiteral("--interface"), QStringLiteral("127.0.0.2"),
                    QStringLiteral("--cacert"), settings().caFile(), QStringLiteral("-X"),
                    QStringLiteral("POST"), QStringLiteral("--data-binary"),
                    QStringLiteral("select 1"),
                    settings().connectorUrl() + QStringLiteral("/v1/desktop?token=") + token });
            curl.waitForFinished(15000);
            return curl.readAllStandardOutput();
        };
        QByteArrayList codes;
        for (int i = 0; i < 32; ++i)
            codes << fromOtherAddress(QStringLiteral("wrong-%1").arg(i));
        QCOMPARE(codes.count("401"), 31);
        QCOMPARE(codes.last(), QByteArray("429"));
        QCOMPARE(fromOtherAddress(settings().token()), QByteArray("429"));
        QCOMPARE(post("select 1 as a", settings().token()).body, QByteArray("[{\"a\":1}]"));
    }

    // The front's certificate is checked: without the stack's CA the client refuses it.
    void frontCertificateIsVerified()
    {
        const QString ca = settings().caFile();
        settings().setCaFile(QString());
        const Answer a = post("select 1", settings().token());
        settings().setCaFile(ca);
        QVERIFY(!a.done);
        QCOMPARE(a.status, 0L);
    }

    // The nodes, the connectors and HAProxy's fronts listen on loopback only.
    void everyPortOnLoopbackOnly()
    {
        QSet<int> ports;
        const QMap<QString, QString> all = keyValueFile(stackDir() + QStringLiteral("/ports.env"));
        for (auto it = all.begin(); it != all.end(); ++it)
            if (it.key().endsWith(QLatin1String("PORT")))
                ports.insert(it.value().toInt());
        QVERIFY(ports.size() >= 3 * 5 + 2 + 2);
        QCOMPARE(openBeyondLoopback(ports), QStringList());
    }

    // Several clients insert numbered rows and remember which got a 200 "[]"; the writer
    // node, then a connector, are killed in the middle. Every acknowledged row is there,
    // nothing appears that no client sent, and the node rejoins by IST with the same rows.
    void acknowledgedWritesSurviveKills()
    {
        constexpr int kClients = 4;
        adminSql(QStringLiteral("delete from cities where id like 'KILL-%'"));
        const QString nodeLog = stackValue(QStringLiteral("MIVO_NODE1_LOG"));
        const qint64 logFrom = QFileInfo(nodeLog).size();

        std::atomic<bool> stop { false };
        std::mutex mutex;
        QSet<QString> acknowledged, unknown;
        std::vector<std::thread> clients;
        for (int c = 0; c < kClients; ++c) {
            clients.emplace_back([&, c] {
                for (int n = 0; !stop; ++n) {
                    const QString id
                        = QStringLiteral("KILL-%1-%2").arg(c).arg(n, 6, 10, QChar('0'));
                    const Answer a = post("insert into cities (id, name, cep) values ('"
                            + id.toUtf8() + "', 'carga', " + QByteArray::number(n) + ")",
                        settings().token());
                    std::lock_guard lock(mutex);
                    (a.done && a.status == 200 && a.body == "[]" ? acknowledged : unknown)
                        .insert(id);
                }
            });
        }
        const auto acked = [&] {
            std::lock_guard lock(mutex);
            return acknowledged.size();
        };
        const auto wait = [](int ms) { QThread::msleep(ulong(ms)); };

        wait(2000);
        const qsizetype beforeKills = acked();
        QVERIFY(killPid(QStringLiteral("MIVO_NODE1_PID")));
        wait(5000);
        QVERIFY(killPid(QStringLiteral("MIVO_CONNECTOR1_PID")));
        wait(3000);
        const qsizetype afterKills = acked();
        const bool rejoined = stackCommand(QStringLiteral("start-node"), { QStringLiteral("1") });
        wait(3000);
        stop = true;
        for (std::thread &t : clients)
            t.join();
        const bool connectorBack = stackCommand(QStringLiteral("start-connector"));

        qInfo("acknowledged %lld (%lld before the kills, %lld after), not acknowledged %lld",
            qlonglong(acknowledged.size()), qlonglong(beforeKills), qlonglong(afterKills),
            qlonglong(unknown.size()));
        QVERIFY(rejoined);
        QVERIFY(connectorBack);
        QVERIFY(beforeKills > 0);
        QVERIFY2(afterKills > beforeKills, "no write was acknowledged after the kills");

        const QStringList rows = nodeRows(2, QStringLiteral("KILL-%"));
        const QSet<QString> stored(rows.begin(), rows.end());
        QSet<QString> lost = acknowledged - stored;
        QVERIFY2(lost.isEmpty(), qPrintable(QStringList(lost.values()).join(' ')));
        QSet<QString> strange = stored - acknowledged - unknown;
        QVERIFY2(strange.isEmpty(), qPrintable(QStringList(strange.values()).join(' ')));
        QCOMPARE(nodeRows(1, QStringLiteral("KILL-%")), rows);
        QCOMPARE(nodeRows(3, QStringLiteral("KILL-%")), rows);

        // node 1 caught up from the others' write sets, not a full copy
        QFile log(nodeLog);
        QVERIFY(log.open(QIODevice::ReadOnly));
        log.seek(logFrom);
        const QByteArray since = log.readAll();
        QVERIFY2(since.contains("IST received"), since.right(2000).constData());
        QVERIFY(!since.contains("Proceeding with SST"));
        adminSql(QStringLiteral("delete from cities where id like 'KILL-%'"));
    }
};

QTEST_GUILESS_MAIN(TestCluster)
#include "tst_cluster.moc"
