// Upload and download against the real connector of the test stack: what is sent must
// arrive byte for byte under its name, and what the picture server publishes must show.
#include "imagetransfer.h"
#include "prompts.h"
#include "scriptedprompts.h"
#include "settings.h"
#include "teststack.h"
#include "untConecta.h"
#include "untDM.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QLabel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

namespace
{

// Red follows x shifted by phase and green follows y as sine bands, staying within 0..254; blue is
// (x*y + phase) mod 256, so each phase gives different bytes.
QImage wavePicture(int w, int h, int phase)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y,
                qRgb(int(127.5 + 127 * std::sin((x + phase) / 9.0)),
                    int(127.5 + 127 * std::sin(y / 13.0)), (x * y + phase) % 256));
    return img;
}

// Encodes into memory through a QBuffer over the returned array; no file is involved.
QByteArray encode(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.write(image);
    return bytes;
}

// A 1 x 1 GIF (Qt reads GIF but cannot write it).
QByteArray tinyGif()
{
    static const char bytes[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
                                "!\xf9\x04\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00"
                                "\x01\x00\x00\x02\x02D\x01\x00;";
    // The explicit length keeps the embedded zero bytes; minus one drops only the terminating zero
    // that the string literal adds.
    return QByteArray(bytes, sizeof bytes - 1);
}

} // namespace

// The test functions share one temporary directory, one set of prompts and one connector with its
// data module. Members are built in declaration order, so m_connector exists before m_dm takes its
// address.
class TestImageTransfer final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void uploadThenDownloadGivesTheSamePicture();
    void twoUploadsInARow();
    void downloads_data();
    void downloads();
    void showSequence();
    void failedUploadSaysErrou_data();
    void failedUploadSaysErrou();

private:
    // Writes bytes to a local file under the name and uploads it; true when it went.
    bool upload(const QString &name, const QByteArray &bytes);

    QTemporaryDir m_dir;
    QString m_picDir;
    // Collects the messages UpImagem shows, which the tests check.
    mivo::test::ScriptedPrompts m_prompts;
    mivo::TfrmConecta m_connector;
    mivo::TDM m_dm { &m_connector };
};

void TestImageTransfer::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Set before anything resolves a data location, so the per-user data locations that
    // QStandardPaths gives on Linux fall inside the temporary directory.
    qputenv("XDG_DATA_HOME", m_dir.filePath("data").toUtf8());
    QString error;
    QVERIFY2(mivo::settings().load(qEnvironmentVariable("MIVO_CONFIG"), &error), qPrintable(error));
    m_picDir = mivo::test::stackValue("MIVO_PIC_DIR");
    QVERIFY2(QFileInfo(m_picDir).isDir(), "MIVO_PIC_DIR of the test stack");
    mivo::DM = &m_dm; // EnviarImagem uploads through the data module's connector
}

// Returns false without uploading when the file cannot be opened or takes fewer bytes than given.
bool TestImageTransfer::upload(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    // Closing flushes the bytes before EnviarImagem reads the file by its path.
    file.close();
    return mivo::EnviarImagem(path);
}

void TestImageTransfer::uploadThenDownloadGivesTheSamePicture()
{
    const QString name = mivo::nomeImagemEditada();
    const QByteArray jpeg = encode(wavePicture(200, 200, 0), "jpeg");
    QVERIFY(upload(name, jpeg));

    // Stored under its own name, every byte as sent.
    QFile stored(m_picDir + '/' + name);
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QCOMPARE(stored.readAll(), jpeg);

    QImage holder;
    QVERIFY(mivo::BaixarImagem(mivo::enderecoImagem(name), holder));
    // Comparing with a local decode of the same bytes makes the check independent of JPEG's lossy
    // encoding.
    QCOMPARE(holder, QImage::fromData(jpeg, "JPEG"));
}

void TestImageTransfer::twoUploadsInARow()
{
    const QString first = mivo::nomeImagemEditada();
    // The names must differ, or the second upload would replace the first and the size checks
    // would fail.
    const QString second = mivo::nomeImagemEditada();
    const QByteArray a = encode(wavePicture(120, 80, 1), "jpeg");
    const QByteArray b = encode(wavePicture(80, 120, 2), "jpeg");

    // Through the data module's entry point, as the registers call it.
    m_prompts.clear();
    // Both files are written and closed before either upload. With the prompts just cleared, the
    // check after the uploads sees only their messages.
    QFile fa(m_dir.filePath(first));
    QVERIFY(fa.open(QIODevice::WriteOnly) && fa.write(a) == a.size());
    fa.close();
    QFile fb(m_dir.filePath(second));
    QVERIFY(fb.open(QIODevice::WriteOnly) && fb.write(b) == b.size());
    fb.close();
    m_dm.UpImagem(fa.fileName());
    m_dm.UpImagem(fb.fileName());
    QVERIFY2(m_prompts.messages.isEmpty(), qPrintable(m_prompts.messages.join(", ")));

    QImage holder;
    QVERIFY(mivo::BaixarImagem(mivo::enderecoImagem(first), holder));
    QCOMPARE(holder.size(), QSize(120, 80));
    QVERIFY(mivo::BaixarImagem(mivo::enderecoImagem(second), holder));
    QCOMPARE(holder.size(), QSize(80, 120));
}

void TestImageTransfer::downloads_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QByteArray>("bytes"); // uploaded; empty name part = not uploaded
    QTest::addColumn<bool>("upload");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QSize>("shown"); // the holder's size afterwards (16 x 16: unchanged)

    const QImage pic = wavePicture(64, 48, 3);
    // Content decides, not suffix: mismatched names still decode; a GIF and non-picture text are
    // refused; an empty answer succeeds but leaves the picture; a name the server lacks fails.
    QTest::newRow("png") << ".png" << encode(pic, "png") << true << true << QSize(64, 48);
    QTest::newRow("jpeg named .png")
        << ".png" << encode(pic, "jpeg") << true << true << QSize(64, 48);
    QTest::newRow("png named .jpg")
        << ".jpg" << encode(pic, "png") << true << true << QSize(64, 48);
    QTest::newRow("gif") << ".gif" << tinyGif() << true << false << QSize(16, 16);
    QTest::newRow("not a picture")
        << ".jpg" << QByteArray("<html>no</html>") << true << false << QSize(16, 16);
    QTest::newRow("empty answer keeps the picture")
        << ".jpg" << QByteArray() << true << true << QSize(16, 16);
    QTest::newRow("unknown name (404)")
        << ".jpg" << QByteArray() << false << false << QSize(16, 16);
}

void TestImageTransfer::downloads()
{
    QFETCH(QString, suffix);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, upload);
    QFETCH(bool, result);
    QFETCH(QSize, shown);

    // Drops the last four characters of a fresh name and appends the row's suffix.
    const QString name = mivo::nomeImagemEditada().chopped(4) + suffix;
    if (upload)
        QVERIFY(this->upload(name, bytes));

    // A magenta 16 x 16 sentinel: the same size and colour afterwards prove the holder was left
    // untouched.
    QImage holder(16, 16, QImage::Format_RGB32);
    holder.fill(Qt::magenta);
    QCOMPARE(mivo::BaixarImagem(mivo::enderecoImagem(name), holder), result);
    QCOMPARE(holder.size(), shown);
    // Colour is checked only for rows that keep the sentinel, since a decoded picture's first
    // pixel need not be magenta.
    if (shown == QSize(16, 16))
        QCOMPARE(QColor(holder.pixel(0, 0)), QColor(Qt::magenta));

    // The same through a label: it keeps its pixmap when nothing usable came.
    QLabel label;
    // The label starts from the holder as it now stands, sentinel or downloaded picture, and the
    // same name is fetched again.
    label.setPixmap(QPixmap::fromImage(holder));
    QCOMPARE(mivo::BaixarImagem(mivo::enderecoImagem(name), &label), result);
    QCOMPARE(label.pixmap().size(), shown);
}

void TestImageTransfer::showSequence()
{
    const QImage placeholder = mivo::imagemVazia();
    QVERIFY(!placeholder.isNull());
    // Qt reads these bytes, so the placeholder shown later comes from the GIF being refused, not
    // from unreadable data.
    QCOMPARE(QImage::fromData(tinyGif()).size(), QSize(1, 1)); // a real GIF, refused below

    // On the server only: downloaded.
    const QString remote = mivo::nomeImagemEditada();
    QVERIFY(upload(remote, encode(wavePicture(50, 40, 4), "jpeg")));
    QImage holder;
    // No local copy exists yet, so this picture comes from the server.
    mivo::MostrarImagem(remote, holder);
    QCOMPARE(holder.size(), QSize(50, 40));

    // A local copy wins over the server's.
    QVERIFY(mivo::gravarImagemLocal(remote, encode(wavePicture(30, 30, 5), "png")));
    mivo::MostrarImagem(remote, holder);
    QCOMPARE(holder.size(), QSize(30, 30));

    // A GIF on the server and a name the server does not know: the placeholder, never the
    // picture shown before.
    const QString gif = mivo::nomeImagemEditada().chopped(4) + ".gif";
    QVERIFY(upload(gif, tinyGif()));
    mivo::MostrarImagem(gif, holder);
    // The holder still had the 30 x 30 picture, so equality shows it was replaced.
    QCOMPARE(holder, placeholder);
    holder = QImage();
    mivo::MostrarImagem(mivo::nomeImagemEditada(), holder);
    QCOMPARE(holder, placeholder);

    // Without the download step the server is not asked.
    const QString other = mivo::nomeImagemEditada();
    QVERIFY(upload(other, encode(wavePicture(50, 40, 7), "jpeg")));
    // Only the server has this picture, so getting the placeholder shows no download happened.
    mivo::MostrarImagemLocal(other, holder);
    QCOMPARE(holder, placeholder);
}

void TestImageTransfer::failedUploadSaysErrou_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("fileExists");

    const QString url = mivo::settings().connectorUrl();
    const QString token = mivo::settings().token();
    // The rows are a bad token against the real connector, an address the row expects nothing to
    // answer on, and a path never written.
    QTest::newRow("wrong token (401)") << url << QString("0-wrong") << true;
    QTest::newRow("no connector there") << QString("http://127.0.0.1:1") << token << true;
    QTest::newRow("file missing") << url << token << false;
}

void TestImageTransfer::failedUploadSaysErrou()
{
    QFETCH(QString, url);
    QFETCH(QString, token);
    QFETCH(bool, fileExists);

    const QString name = mivo::nomeImagemEditada();
    const QString path = m_dir.filePath(name);
    // Leaving the block closes the file, so its bytes are on disk before the upload.
    if (fileExists) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(encode(wavePicture(20, 20, 8), "jpeg"));
    }
    const QString savedUrl = mivo::settings().connectorUrl();
    const QString savedToken = mivo::settings().token();
    // The settings are switched only around the upload and restored before any check. A failing
    // QCOMPARE returns early and would otherwise leave the bad connector for later tests.
    mivo::settings().setConnector(url, token);
    m_prompts.clear();
    m_dm.UpImagem(path);
    mivo::settings().setConnector(savedUrl, savedToken);

    // Exactly one message is expected, whatever made the upload fail.
    QCOMPARE(m_prompts.messages, QStringList { "Errou" });
    QVERIFY(!QFile::exists(m_picDir + '/' + name));
}

QTEST_MAIN(TestImageTransfer)
#include "tst_imagetransfer.moc"
