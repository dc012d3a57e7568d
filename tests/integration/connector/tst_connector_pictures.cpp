// Picture upload and /pic/ serving against the real service and picture folder.
#include "stackclient.h"

#include <QDir>
#include <QRandomGenerator>
#include <QUuid>

using namespace mivo::test;
using namespace stacktest;

namespace
{

// Deterministic: the generator is seeded with n, so equal sizes give equal bytes and different
// sizes give different bytes. The first magic.size() bytes are then overwritten so the content
// starts like the chosen format.
QByteArray randomBytes(qsizetype n, const QByteArray &magic)
{
    QByteArray b(n, '\0');
    QRandomGenerator rng { quint32(n) };
    for (qsizetype i = 0; i < n; ++i)
        b[i] = char(rng.bounded(256));
    b.replace(0, magic.size(), magic);
    return b;
}

// The jpeg named png row and the replacement in twoUploadsInARow show the served type follows
// these leading bytes, not the file extension.
const QByteArray kJpegMagic("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10);
const QByteArray kPngMagic("\x89PNG\r\n\x1A\n", 8);

QByteArray freshName(const char *ext)
{
    // A fresh UUID per call keeps names apart across rows and runs, and the conntest- prefix lets
    // cleanupTestCase find them.
    return "conntest-" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces).toUpper() + ext;
}

} // namespace

// Uploads go to /v1/desktop/image with the token and downloads come from /pic/ without one. Each
// test compares the served bytes with the uploaded ones, or the folder listing before and after.
class TestConnectorPictures final : public QObject
{
    Q_OBJECT

private:
    QMap<QString, QString> env_;
    QString uploadUrl() const
    {
        return env_.value("MIVO_URL") + "/v1/desktop/image?token=" + env_.value("MIVO_TOKEN");
    }
    QString picUrl(const QByteArray &name) const
    {
        return env_.value("MIVO_URL") + "/pic/" + QString::fromLatin1(name);
    }
    QStringList folder() const
    {
        // Lists every entry, hidden and system ones included, so a refused upload that leaves any
        // file, even a dot file, changes the result.
        return QDir(env_.value("MIVO_PIC_DIR"))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

private slots:
    void initTestCase()
    {
        env_ = stackEnv();
        REQUIRE_STACK(env_);
        QVERIFY(QDir(env_.value("MIVO_PIC_DIR")).exists());
    }

    void cleanupTestCase()
    {
        QDir dir(env_.value("MIVO_PIC_DIR"));
        // Removes only files matching conntest-*; servingRefusesNamesOutsideTheFolder removes its
        // own folder, link and hidden file.
        for (const QString &f : dir.entryList({ "conntest-*" }, QDir::Files | QDir::System))
            dir.remove(f);
    }

    void uploadThenServeSameBytes_data()
    {
        QTest::addColumn<QByteArray>("ext");
        QTest::addColumn<QByteArray>("magic");
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<QByteArray>("type");
        QTest::newRow("jpeg") << QByteArray(".jpg") << kJpegMagic << qsizetype(300000)
                              << QByteArray("image/jpeg");
        QTest::newRow("png") << QByteArray(".png") << kPngMagic << qsizetype(4000)
                             << QByteArray("image/png");
        QTest::newRow("gif") << QByteArray(".gif") << QByteArray("GIF89a") << qsizetype(100)
                             << QByteArray("image/gif");
        // The client may name a JPEG ".png": the bytes decide.
        QTest::newRow("jpeg named png")
            << QByteArray(".png") << kJpegMagic << qsizetype(5000) << QByteArray("image/jpeg");
        QTest::newRow("unknown bytes") << QByteArray(".bin") << QByteArray("hello") << qsizetype(50)
                                       << QByteArray("application/octet-stream");
        // Boundary-like dashes and blank-line CRLFs inside the data check that the multipart part
        // does not end early.
        QTest::newRow("holds CRLF and dashes")
            << QByteArray(".jpg") << kJpegMagic + "\r\n--\r\n\r\n------" << qsizetype(64)
            << QByteArray("image/jpeg");
    }

    void uploadThenServeSameBytes()
    {
        QFETCH(QByteArray, ext);
        QFETCH(QByteArray, magic);
        QFETCH(qsizetype, size);
        QFETCH(QByteArray, type);
        const QByteArray name = freshName(ext.constData());
        const QByteArray bytes = randomBytes(size, magic);
        Http http;
        Reply up = http.upload(uploadUrl(), name, bytes);
        QCOMPARE(up.code, CURLE_OK);
        QCOMPARE(up.status, 200L);
        // The upload reply must name the stored file.
        QVERIFY2(up.body.contains(name), up.body.constData());
        Reply down = http.get(picUrl(name));
        QCOMPARE(down.status, 200L);
        QCOMPARE(down.contentType, type);
        // Sizes are compared first, so a length mismatch shows as two numbers before the full byte
        // comparison.
        QCOMPARE(down.body.size(), bytes.size());
        QVERIFY(down.body == bytes);
    }

    void twoUploadsInARow()
    {
        Http http; // one client, as a register uploading twice in one run
        const QByteArray first = freshName(".jpg"), second = freshName(".jpg");
        // The sizes differ, so randomBytes gives a and b different content and a mixed-up file
        // would be caught.
        const QByteArray a = randomBytes(20000, kJpegMagic), b = randomBytes(30000, kJpegMagic);
        QCOMPARE(http.upload(uploadUrl(), first, a).status, 200L);
        QCOMPARE(http.upload(uploadUrl(), second, b).status, 200L);
        QVERIFY(http.get(picUrl(first)).body == a);
        QVERIFY(http.get(picUrl(second)).body == b);
        // Storing under an existing name replaces the picture.
        const QByteArray c = randomBytes(1000, kPngMagic);
        // c starts with PNG bytes, so replacing the picture also changes its served content type.
        QCOMPARE(http.upload(uploadUrl(), first, c).status, 200L);
        Reply again = http.get(picUrl(first));
        QVERIFY(again.body == c);
        QCOMPARE(again.contentType, QByteArray("image/png"));
    }

    void refusedUploadsStoreNothing_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QString>("tokenQuery");
        QTest::addColumn<long>("status");
        const QString tok = "?token=" + stackEnv().value("MIVO_TOKEN");
        QTest::newRow("parent path") << QByteArray("../x") << QByteArray("image") << tok << 400L;
        QTest::newRow("parent path jpg")
            << QByteArray("../conntest-x.jpg") << QByteArray("image") << tok << 400L;
        QTest::newRow("hidden") << QByteArray(".hidden") << QByteArray("image") << tok << 400L;
        QTest::newRow("sub folder") << QByteArray("a/b") << QByteArray("image") << tok << 400L;
        QTest::newRow("absolute") << QByteArray("/tmp/conntest-abs.jpg") << QByteArray("image")
                                  << tok << 400L;
        QTest::newRow("backslash") << QByteArray("a\\b.jpg") << QByteArray("image") << tok << 400L;
        QTest::newRow("space") << QByteArray("conntest a.jpg") << QByteArray("image") << tok
                               << 400L;
        // 9 + 200 + 4 makes a 213-character name.
        QTest::newRow("too long") << "conntest-" + QByteArray(200, 'a') + ".jpg"
                                  << QByteArray("image") << tok << 400L;
        // A valid name, but the part is sent under the field file instead of image.
        QTest::newRow("wrong field")
            << QByteArray("conntest-field.jpg") << QByteArray("file") << tok << 400L;
        // An empty tokenQuery sends no token parameter at all.
        QTest::newRow("no token") << QByteArray("conntest-notoken.jpg") << QByteArray("image")
                                  << QString() << 401L;
        QTest::newRow("wrong token") << QByteArray("conntest-badtoken.jpg") << QByteArray("image")
                                     << QString("?token=nope") << 401L;
    }

    void refusedUploadsStoreNothing()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, field);
        QFETCH(QString, tokenQuery);
        QFETCH(long, status);
        const QStringList before = folder();
        Http http;
        Reply r = http.upload(env_.value("MIVO_URL") + "/v1/desktop/image" + tokenQuery, name,
            randomBytes(2000, kJpegMagic), field.constData());
        QCOMPARE(r.status, status);
        QCOMPARE(folder(), before);
        // The absolute row names a /tmp file, so its absence is checked outside the picture folder
        // as well.
        QVERIFY(!QFile::exists("/tmp/conntest-abs.jpg"));
    }

    void oversizedUploadStoresNothing()
    {
        // Uploads limit + 1 bytes, then exactly limit bytes under the same name; with a limit of
        // 10485760, 10485761 bytes must get 413 and 10485760 bytes must get 200.
        const qint64 limit = connectorSetting("max_image_bytes", "10485760").toLongLong();
        const QStringList before = folder();
        Http http;
        const QByteArray name = freshName(".jpg");
        Reply r = http.upload(uploadUrl(), name, randomBytes(limit + 1, kJpegMagic));
        QCOMPARE(r.status, 413L);
        QCOMPARE(folder(), before);
        // Exactly the limit is fine.
        Http again;
        QCOMPARE(again.upload(uploadUrl(), name, randomBytes(limit, kJpegMagic)).status, 200L);
    }

    void servingRefusesNamesOutsideTheFolder_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("unknown") << "/pic/conntest-never-uploaded.jpg";
        QTest::newRow("empty") << "/pic/";
        // Http sets CURLOPT_PATH_AS_IS, so ../ reaches the server exactly as written instead of
        // being resolved by curl.
        QTest::newRow("parent") << "/pic/../connector.ini";
        QTest::newRow("encoded parent") << "/pic/..%2Fconnector.ini";
        QTest::newRow("absolute") << "/pic//etc/passwd";
        QTest::newRow("hidden") << "/pic/.conntest-hidden";
        QTest::newRow("folder") << "/pic/conntest-dir";
        // A symbolic link inside the folder, pointing at the connector config, created by the test
        // below.
        QTest::newRow("symlink out") << "/pic/conntest-link.jpg";
    }

    void servingRefusesNamesOutsideTheFolder()
    {
        QFETCH(QString, path);
        const QString dir = env_.value("MIVO_PIC_DIR");
        // Removed first because QFile::link does not overwrite an existing file; this setup runs
        // again for every row.
        QFile::remove(dir + "/conntest-link.jpg");
        QVERIFY(QFile::link(env_.value("MIVO_CONNECTOR_CONFIG"), dir + "/conntest-link.jpg"));
        QFile hidden(dir + "/.conntest-hidden");
        QVERIFY(hidden.open(QIODevice::WriteOnly));
        hidden.write("secret");
        hidden.close();
        // mkdir's result is ignored, so a folder left by an earlier row does no harm.
        QDir(dir).mkdir("conntest-dir");

        Http http;
        Reply r = http.get(env_.value("MIVO_URL") + path);
        QCOMPARE(r.status, 404L);
        // A refusal must not leak the hidden file's text or anything holding the word token.
        QVERIFY(!r.body.contains("secret"));
        QVERIFY(!r.body.contains("token"));

        // Removal runs only when every check above passed.
        QFile::remove(dir + "/conntest-link.jpg");
        QFile::remove(dir + "/.conntest-hidden");
        QDir(dir).rmdir("conntest-dir");
    }
};

QTEST_GUILESS_MAIN(TestConnectorPictures)
#include "tst_connector_pictures.moc"
