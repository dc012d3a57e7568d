// The boleto's bar code: drawn from libzint's vector output and read back by a scanner.
#include "itfbarcode.h"
#include "readback.h"

#include <QPainter>

namespace
{

// Paints digits as an Interleaved 2 of 5 bar code through paintInterleaved2of5 and reads the
// picture back with a scanner, or checks that input which cannot be painted leaves the image
// untouched. render sizes a white RGB image to the module count times modulePx, plus a quiet zone
// of 20 modules on every side, and reports through drawn whether painting succeeded. readsBack
// requires the scanner to return exactly the painted digits. refusesWhatItCannotDraw requires an
// error text, an image still plain white and a module count of 0.
QImage render(const QString &digits, qreal modulePx, qreal heightPx, bool *drawn)
{
    const qreal quiet = 20 * modulePx;
    const int modules = mivo::interleaved2of5Modules(digits);
    QImage image(
        int(modules * modulePx + 2 * quiet + 0.5), int(heightPx + 2 * quiet), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    *drawn = mivo::paintInterleaved2of5(
        painter, QRectF(quiet, quiet, modules * modulePx, heightPx), digits);
    return image;
}

} // namespace

class TestItfBarcode final : public QObject
{
    Q_OBJECT

private slots:
    void readsBack_data();
    void readsBack();
    void refusesWhatItCannotDraw_data();
    void refusesWhatItCannotDraw();
};

void TestItfBarcode::readsBack_data()
{
    QTest::addColumn<QString>("digits");
    QTest::addColumn<qreal>("modulePx");
    QTest::addColumn<qreal>("heightPx");
    const QString demo = QStringLiteral("36494168700000139000000003394012000001234517");
    const QString bank001 = QStringLiteral("00198100000000139000000001234567123456789017");
    QTest::newRow("demo, 3 px modules") << demo << 3.0 << 150.0;
    QTest::newRow("bank 001, 2 px modules") << bank001 << 2.0 << 120.0;
    // 0.25 mm modules at 300 dpi: bars fall between pixels.
    QTest::newRow("demo at 300 dpi") << demo << 0.25 * 300 / 25.4 << 13 * 300 / 25.4;
    // A code of zeros ending in 1 checks that the leading zeros come back, not a shortened number.
    QTest::newRow("leading zeros kept")
        << QStringLiteral("00000000000000000000000000000000000000000001") << 3.0 << 100.0;
}

void TestItfBarcode::readsBack()
{
    QFETCH(QString, digits);
    QFETCH(qreal, modulePx);
    QFETCH(qreal, heightPx);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    bool drawn = false;
    const QImage image = render(digits, modulePx, heightPx, &drawn);
    QVERIFY(drawn);
    // No check digit added: the scanner returns exactly the 44 digits.
    QCOMPARE(readback::interleaved2of5(image, dir), QStringList { digits });
}

// Input with no digits, a letter among the digits, or the separators of the printed line must all
// be refused.
void TestItfBarcode::refusesWhatItCannotDraw_data()
{
    QTest::addColumn<QString>("digits");
    QTest::newRow("empty") << QString();
    QTest::newRow("letters") << QStringLiteral("0019X100000000139000000001234567123456789017");
    QTest::newRow("printed line with dots") << QStringLiteral("00190.00009");
}

void TestItfBarcode::refusesWhatItCannotDraw()
{
    QFETCH(QString, digits);
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QString error;
    QVERIFY(!mivo::paintInterleaved2of5(painter, QRectF(10, 10, 180, 80), digits, &error));
    QVERIFY(!error.isEmpty());
    // Ending the painter before the comparison ensures nothing is still pending on the image. An
    // untouched image then equals a freshly filled white one.
    painter.end();
    QImage white(200, 100, QImage::Format_RGB32);
    white.fill(Qt::white);
    QCOMPARE(image, white);
    // interleaved2of5Modules also gives 0 for each refused input.
    QCOMPARE(mivo::interleaved2of5Modules(digits), 0);
}

QTEST_MAIN(TestItfBarcode)
#include "tst_itfbarcode.moc"
