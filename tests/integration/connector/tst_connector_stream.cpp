// A million-row answer flows through the connector without it holding the rows.
#include "stackclient.h"

#include <QElapsedTimer>

using namespace mivo::test;
using namespace stacktest;

namespace
{

// A kB figure of /proc/PID/status ("VmHWM", "VmRSS"), or -1.
qint64 procStatusKb(const QString &pid, const QByteArray &key)
{
    QFile f("/proc/" + pid + "/status");
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key + ":"))
            return line.mid(key.size() + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Resets the peak RSS so VmHWM covers only what follows.
bool resetPeak(const QString &pid)
{
    QFile f("/proc/" + pid + "/clear_refs");
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

// No table needed: a million rows from the sequence engine.
const QByteArray kMillionRows
    = "select seq, concat('name', seq) as name from seq_1_to_1000000 order by seq";

} // namespace

class TestConnectorStream final : public QObject
{
    Q_OBJECT

private:
    QMap<QString, QString> env_;

    void streamMillionRows(curl_off_t recvSpeed, const char *label)
    {
        const QString pid = env_.value("MIVO_CONNECTOR_PID");
        const qint64 rssBefore = procStatusKb(pid, "VmRSS");
        const bool peakReset = resetPeak(pid);

        Http http;
        http.maxRecvSpeed = recvSpeed;
        qint64 bytes = 0, rows = 0, maxRssDuring = rssBefore, blocks = 0;
        QByteArray head, tail;
        http.onData = [&](const char *d, size_t n) {
            const QByteArray block(d, qsizetype(n));
            if (head.size() < 64)
                head += block.left(64);
            // Rows are split at "},{"; count them across block edges.
            const QByteArray scan = tail.right(2) + block;
            rows += scan.count("},{");
            tail = (tail + block).right(64);
            bytes += qint64(n);
            if (++blocks % 64 == 0)
                maxRssDuring = qMax(maxRssDuring, procStatusKb(pid, "VmRSS"));
            return true;
        };
        QElapsedTimer t;
        t.start();
        Reply r = http.post(
            env_.value("MIVO_URL") + "/v1/desktop?token=" + env_.value("MIVO_TOKEN"), kMillionRows);
        const qint64 ms = t.elapsed();
        const qint64 peak = peakReset ? procStatusKb(pid, "VmHWM") : maxRssDuring;
        qInfo("%s: %lld rows, %lld bytes in %lld ms; connector RSS before %lld kB, "
              "peak during %lld kB (%s)",
            label, rows + 1, bytes, ms, rssBefore, peak,
            peakReset ? "VmHWM after reset" : "sampled VmRSS");

        QCOMPARE(r.code, CURLE_OK);
        QCOMPARE(r.status, 200L);
        QVERIFY2(r.headers.toLower().contains("transfer-encoding: chunked"), r.headers.constData());
        QVERIFY(head.startsWith(R"([{"seq":1,"name":"name1"},{"seq":2,"name":"name2"})"));
        QVERIFY2(tail.endsWith(R"({"seq":1000000,"name":"name1000000"}])"), tail.constData());
        QCOMPARE(rows + 1, 1000000);
        QVERIFY(rssBefore > 0 && peak > 0);
        // Streaming, not holding: the answer (~35 MB) never sits in the service's memory.
        QVERIFY2(peak < 200 * 1024, "the connector's memory grew with the answer");
    }

private slots:
    void initTestCase()
    {
        env_ = stackEnv();
        REQUIRE_STACK(env_);
        QVERIFY(procStatusKb(env_.value("MIVO_CONNECTOR_PID"), "VmRSS") > 0);
    }

    void millionRowsFastReader() { streamMillionRows(0, "fast reader"); }

    // A reader slower than the database: the service must wait for it, not buffer.
    void millionRowsSlowReader() { streamMillionRows(12 * 1024 * 1024, "slow reader (12 MB/s)"); }
};

QTEST_GUILESS_MAIN(TestConnectorStream)
#include "tst_connector_stream.moc"
