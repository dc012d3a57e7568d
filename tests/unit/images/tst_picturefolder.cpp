// Picture names, the local picture folder (made when missing, with its placeholder) and
// the show sequence's local part. No server needed: a download that cannot connect is
// as good as a failed one here.
#include "imagetransfer.h"
#include "settings.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestPictureFolder final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void folderIsCreatedWithPlaceholder();
    void names_data();
    void names();
    void newNames();
    void localWriteAndShow();
    void unreadableLocalFileKeepsPicture();
    void failedDownloadShowsPlaceholder();

private:
    QTemporaryDir m_data;
};

void TestPictureFolder::initTestCase()
{
    QVERIFY(m_data.isValid());
    // The writable data folder follows XDG_DATA_HOME: point it at a fresh folder.
    qputenv("XDG_DATA_HOME", m_data.path().toUtf8());
    QVERIFY(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                .startsWith(m_data.path()));
    // Nothing listens on port 1: every transfer fails at once.
    const QString ini = m_data.filePath("client.ini");
    QFile file(ini);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[connector]\nbase_url=http://127.0.0.1:1\ntoken=t\nconnect_timeout_s=2\n"
               "timeout_s=5\n[pictures]\nbase_url=http://127.0.0.1:1\n[login]\n"
               "master_user=M\nmaster_password_hash=h\ntools_password_hash=h\n"
               "salt1=s\nsalt2=s\nsalt3=s\n");
    file.close();
    QString error;
    QVERIFY2(mivo::settings().load(ini, &error), qPrintable(error));
}

void TestPictureFolder::folderIsCreatedWithPlaceholder()
{
    const QString expected
        = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/pic";
    QVERIFY(!QDir(expected).exists());

    QCOMPARE(mivo::pastaImagens(), expected);
    QVERIFY(QDir(expected).exists());
    const QString placeholder = expected + "/vazio.jpg";
    QImage image(placeholder);
    QCOMPARE(image.size(), QSize(200, 200));
    QVERIFY(QFileInfo(placeholder).isWritable());
    QCOMPARE(mivo::imagemVazia().size(), QSize(200, 200));

    // Removed by someone: written again on the next use; the folder too.
    QVERIFY(QFile::remove(placeholder));
    mivo::pastaImagens();
    QVERIFY(QFile::exists(placeholder));
    QVERIFY(QDir(expected).removeRecursively());
    QCOMPARE(mivo::caminhoImagem("abc.jpg"), expected + "/abc.jpg");
    QVERIFY(QFile::exists(placeholder));
}

void TestPictureFolder::names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");

    QTest::newRow("editor's") << "0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5D.jpg" << true;
    QTest::newRow("ready jpeg, no dot") << "0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5Djpeg" << true;
    QTest::newRow("underscore") << "a_b.png" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("leading dot") << ".hidden.jpg" << false;
    QTest::newRow("parent folder") << "../x.jpg" << false;
    QTest::newRow("slash") << "a/b.jpg" << false;
    QTest::newRow("backslash") << "a\\b.jpg" << false;
    QTest::newRow("space") << "a b.jpg" << false;
    QTest::newRow("accent") << QString::fromUtf8("pão.jpg") << false;
}

void TestPictureFolder::names()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QCOMPARE(mivo::nomeImagemValido(name), valid);
    // A name that could leave the folder never becomes a path.
    QCOMPARE(mivo::caminhoImagem(name).isEmpty(), !valid);
}

void TestPictureFolder::newNames()
{
    const QRegularExpression id("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    const QString edited = mivo::nomeImagemEditada();
    QVERIFY2(id.match(edited).hasMatch(), qPrintable(edited));
    QVERIFY(edited.endsWith(".jpg"));
    QCOMPARE(edited.size(), 40);
    QVERIFY(mivo::nomeImagemEditada() != edited);

    QCOMPARE(mivo::nomeImagemPronta("/home/op/fotos/pizza.png").mid(36), QString(".png"));
    QCOMPARE(mivo::nomeImagemPronta("/home/op/fotos/pizza.jpeg").mid(36), QString(".jpeg"));
    QCOMPARE(mivo::nomeImagemPronta("C:/fotos.x/pizza.JPG").mid(36), QString(".JPG"));
    QVERIFY(id.match(mivo::nomeImagemPronta("pizza.png")).hasMatch());
    QVERIFY(mivo::nomeImagemValido(mivo::nomeImagemPronta("pizza.jpeg")));
}

void TestPictureFolder::localWriteAndShow()
{
    QImage red(30, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(red.save(&buffer, "PNG"));

    // A PNG under a ".jpg" name still shows: the content decides.
    const QString name = mivo::nomeImagemEditada();
    QVERIFY(mivo::gravarImagemLocal(name, png));
    QImage holder;
    mivo::MostrarImagemLocal(name, holder);
    QCOMPARE(holder.size(), QSize(30, 20));
    QCOMPARE(QColor(holder.pixel(3, 3)), QColor(Qt::red));
    holder = QImage();
    mivo::MostrarImagem(name, holder); // local first, no download tried
    QCOMPARE(holder.size(), QSize(30, 20));

    QVERIFY(!mivo::gravarImagemLocal("../outside.jpg", png));
    QVERIFY(!QFile::exists(QFileInfo(mivo::pastaImagens()).path() + "/outside.jpg"));

    // A name without a local file shows the placeholder.
    mivo::MostrarImagemLocal("no-such-picture.jpg", holder);
    QCOMPARE(holder, mivo::imagemVazia());

    QLabel label;
    mivo::MostrarImagemLocal(name, &label);
    QCOMPARE(label.pixmap().size(), QSize(30, 20));
}

void TestPictureFolder::unreadableLocalFileKeepsPicture()
{
    const QString name = "broken-" + mivo::nomeImagemEditada();
    QVERIFY(mivo::gravarImagemLocal(name, "definitely not a picture"));
    QImage holder(5, 5, QImage::Format_RGB32);
    holder.fill(Qt::blue);
    const QImage before = holder;
    mivo::MostrarImagem(name, holder);
    QCOMPARE(holder, before);
}

void TestPictureFolder::failedDownloadShowsPlaceholder()
{
    QImage holder(5, 5, QImage::Format_RGB32);
    holder.fill(Qt::blue);
    const QImage before = holder;
    QVERIFY(!mivo::BaixarImagem("http://127.0.0.1:1/pic/x.jpg", holder));
    QCOMPARE(holder, before);
    QVERIFY(!QGuiApplication::overrideCursor()); // the busy cursor is gone again

    // The show sequence: no local file, no server: the placeholder, not the old picture.
    mivo::MostrarImagem("not-here.jpg", holder);
    QCOMPARE(holder, mivo::imagemVazia());
    // Nothing to upload, or nowhere to upload to: false.
    QVERIFY(!mivo::EnviarImagem(m_data.filePath("missing.jpg")));
    QVERIFY(!mivo::EnviarImagem(mivo::caminhoImagem("vazio.jpg")));
}

QTEST_MAIN(TestPictureFolder)
#include "tst_picturefolder.moc"
