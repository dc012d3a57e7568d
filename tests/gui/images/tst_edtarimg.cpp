// The picture editor driven like an operator: open a picture through the file dialog,
// zoom with the buttons and the wheel, move the frame and cut the 200 x 200 JPEG.
#include "movablebevel.h"
#include "scriptedprompts.h"
#include "untEdtarIMG.h"

#include <QApplication>
#include <QBuffer>
#include <QImageWriter>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <cmath>

namespace QTest
{
// Lets QCOMPARE print a ViewRect as (left, top, right, bottom) when a comparison fails; QTest
// frees the returned buffer, so it has to come from qstrdup.
template <> char *toString(const ViewRect &r)
{
    return qstrdup(QStringLiteral("(%1, %2, %3, %4)")
                       .arg(r.left)
                       .arg(r.top)
                       .arg(r.right)
                       .arg(r.bottom)
                       .toUtf8()
                       .constData());
}
} // namespace QTest

namespace
{

// Smooth waves in all three channels: every spot has its own colour, so a crop taken a
// few pixels off is told apart, while scaling and JPEG barely change it.
QImage wavePicture(int w, int h)
{
    // RGB32 has no alpha, so only the three colour channels take part in the comparisons. Each
    // channel stays in 0..254: at x = 0 red is int(127.5) = 127, and where the sine is 1 it is
    // int(254.5) = 254. Red repeats about every 94 pixels across, green about every 94 down, and
    // blue about every 145 along the diagonal.
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y,
                qRgb(int(127.5 + 127 * std::sin(x / 15.0)), int(127.5 + 127 * std::sin(y / 15.0)),
                    int(127.5 + 127 * std::sin((x + y) / 23.0))));
    return img;
}

struct Difference {
    double mean = 0;
    int max = 0;
};

// Reads b at a's coordinates, so both images are expected to have the same size; the callers
// always pass two 200 x 200 images. max is the largest difference seen in any single channel.
Difference compare(const QImage &a, const QImage &b)
{
    Difference d;
    qint64 sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            for (const int diff : { std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                     std::abs(qBlue(p) - qBlue(q)) }) {
                sum += diff;
                d.max = std::max(d.max, diff);
            }
        }
    // Averages over every channel of every pixel: a 200 x 200 image gives 120000 differences.
    d.mean = double(sum) / (a.width() * a.height() * 3);
    return d;
}

// Within what scaling and JPEG at quality 90 change on the wave picture (measured: mean
// about 1, max under 10); one pixel of shift gives a mean of about 6.
bool closeEnough(const Difference &d)
{
    // Checks both the mean and the maximum, so one badly wrong area fails even when the average
    // stays low.
    return d.mean < 2.5 && d.max < 24;
}

// The quantisation tables of a JPEG file: they are what its quality setting decides.
QByteArray quantTables(const QByteArray &jpeg)
{
    // Starts at 2 to skip the two-byte start-of-image marker. Each segment after it is 0xFF, a
    // marker byte and a big-endian length that counts its own two bytes. A length of 67 at i
    // therefore gives a 65-byte payload from i + 4, and the next segment starts at i + 69. The
    // walk stops at start-of-scan (0xDA), because entropy-coded data follows it. It also stops
    // when a segment does not begin with 0xFF or fewer than four bytes remain.
    QByteArray tables;
    int i = 2;
    while (i + 4 <= jpeg.size() && uchar(jpeg[i]) == 0xFF) {
        const uchar marker = uchar(jpeg[i + 1]);
        const int length = (uchar(jpeg[i + 2]) << 8) | uchar(jpeg[i + 3]);
        if (marker == 0xDB)
            tables += jpeg.mid(i + 4, length - 2);
        if (marker == 0xDA)
            break;
        i += 2 + length;
    }
    return tables;
}

// Encodes in memory through Qt's JPEG writer and gives the reference bytes whose tables the
// editor's output must match.
QByteArray jpegAtQuality90(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.write(image);
    return bytes;
}

// Delivers the event synchronously to the widget itself. A move reports no triggering button but
// the left button held, as during a drag; a release reports the left button as the trigger and
// nothing held.
void sendMouse(QWidget *w, QEvent::Type type, QPoint pos)
{
    QMouseEvent event(type, QPointF(pos), w->mapToGlobal(QPointF(pos)),
        type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// Gives one wheel notch per ±120 of angle delta, with no pixel delta, at (5, 5) inside the target
// widget; a positive y turns the wheel away from the user.
void sendWheel(QWidget *w, int delta)
{
    const QPointF pos(5, 5);
    QWheelEvent event(pos, w->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
}

} // namespace

class TestEdtarIMG final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startsAsDescribed();
    void opensAPictureThroughTheDialog();
    void unreadableFileLeavesThePicture();
    void zoomButtonsAnimateThenCrop();
    void emptyingStepsAreIgnored();
    void wheelAnywhereZooms();
    void cropIsWhatTheFrameShows_data();
    void cropIsWhatTheFrameShows();
    void movingTheFrameCropsItsNewPlace();
    void frameCannotBeResized();
    void cropWithoutPicture();
    void closeButtons();

private:
    // Kept for the whole run, so the files written in initTestCase stay available to every later
    // test.
    QTemporaryDir m_dir;
    QString m_wavesFile;
    QImage m_waves;
    // Shared by all tests: a file dialog takes the next path from nextFiles, and an empty queue
    // acts as a cancelled dialog (see opensAPictureThroughTheDialog). Shown messages collect in
    // messages, so a test that counts them clears it first.
    mivo::test::ScriptedPrompts m_prompts;
};

void TestEdtarIMG::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The 500 x 400 size matches the editor's picture area, so the picture is shown 1:1 and frame
    // positions convert to picture pixels by subtracting only the control's (50, 50).
    m_waves = wavePicture(500, 400);
    m_wavesFile = m_dir.filePath("waves.png");
    QVERIFY(m_waves.save(m_wavesFile, "PNG"));
}

void TestEdtarIMG::startsAsDescribed()
{
    TfrmEdtarIMG f;
    QCOMPARE(f.windowTitle(), QString("Mivo - Editar imagem"));
    QCOMPARE(f.ZImage()->geometry(), QRect(50, 50, 500, 400));
    QCOMPARE(f.ZImage()->Alignment(), TZImage::HorizontalPlace::Centre);
    QCOMPARE(f.ZImage()->Layout(), TZImage::VerticalPlace::Centre);
    QCOMPARE(f.zoomRect(), (ViewRect { 0, 0, 500, 400 }));
    QCOMPARE(f.frame()->objectName(), QString("JvMovableBevel1"));
    // The frame's 196 x 196 interior starts at (188, 140), which is picture pixel (138, 90) when
    // shown 1:1; the "whole picture" crop row uses this.
    QCOMPARE(f.frame()->geometry(), QRect(186, 138, 200, 200));
    // Behind the frame: the frame is drawn over the picture.
    QVERIFY(f.children().indexOf(f.ZImage()) < f.children().indexOf(f.frame()));

    const QList<std::pair<const char *, const char *>> captions
        = { { "SpeedButton1", "Procurar imagem..." }, { "Button5", "--" }, { "Button6", "-" },
              { "Button7", "+" }, { "Button8", "++" }, { "Button3", "Cortar" },
              { "Button9", "Usar imagem" }, { "BitBtn2", "Cancelar" } };
    for (const auto &[name, text] : captions) {
        auto *b = f.findChild<QAbstractButton *>(name);
        QVERIFY2(b, name);
        QCOMPARE(b->text(), QString::fromUtf8(text));
    }
    // "Usar imagem" stays disabled until a crop has been made.
    QVERIFY(!f.findChild<QPushButton *>("Button9")->isEnabled());
    QCOMPARE(f.findChild<QLabel *>("Panel2")->text(),
        QString::fromUtf8("  :: Previsualização (200 x 200)"));
    QCOMPARE(f.findChild<QLabel *>("Panel1")->text(), QString("  :: Ajustar imagem"));
}

void TestEdtarIMG::opensAPictureThroughTheDialog()
{
    const QString wide = m_dir.filePath("wide.jpg");
    QImage pic(1000, 500, QImage::Format_RGB32);
    pic.fill(Qt::darkCyan);
    QVERIFY(pic.save(wide, "JPEG"));

    TfrmEdtarIMG f;
    // The queued path answers the file dialog opened by the next click.
    m_prompts.nextFiles.enqueue(wide);
    f.findChild<QToolButton *>("SpeedButton1")->click();
    QCOMPARE(f.ZImage()->Picture().size(), QSize(1000, 500));
    // Whole, fitted and centred in the 500 x 400 area.
    QCOMPARE(f.ZImage()->currentView(), (ViewRect { 0, 0, 1000, 500 }));
    // Scale 0.5 fits the 1000 x 500 picture to a width of 500, giving 500 x 250. It is centred
    // vertically with (400 - 250) / 2 = 75 rows above and below, so top 75 and bottom 325.
    QCOMPARE(f.ZImage()->destRect(), (ViewRect { 0, 75, 500, 325 }));

    // Cancelling the dialog changes nothing.
    f.findChild<QToolButton *>("SpeedButton1")->click();
    QCOMPARE(f.ZImage()->Picture().size(), QSize(1000, 500));
}

void TestEdtarIMG::unreadableFileLeavesThePicture()
{
    const QString bad = m_dir.filePath("broken.jpg");
    QFile out(bad);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write("not a picture at all");
    out.close();

    TfrmEdtarIMG f;
    // Loads without the dialog; the call returns whether the picture could be read.
    QVERIFY(f.carregarImagem(m_wavesFile));
    // Clears the earlier messages, so the count below covers only the failed load.
    m_prompts.clear();
    m_prompts.nextFiles.enqueue(bad);
    f.findChild<QToolButton *>("SpeedButton1")->click();
    QCOMPARE(m_prompts.messages.size(), 1);
    QVERIFY(m_prompts.lastMessage().contains("broken.jpg"));
    QCOMPARE(f.ZImage()->Picture().size(), QSize(500, 400));
}

void TestEdtarIMG::zoomButtonsAnimateThenCrop()
{
    TfrmEdtarIMG f;
    QVERIFY(f.carregarImagem(m_wavesFile));
    auto *minus = f.findChild<QPushButton *>("Button6");
    auto *use = f.findChild<QPushButton *>("Button9");

    // One "-" widens the zoom rect by 5%: 500 x 400 becomes 525 x 420. The target changes at once,
    // while currentView catches up through the animation.
    minus->click();
    QCOMPARE(f.zoomRect(), (ViewRect { 0, 0, 525, 420 }));
    QVERIFY(f.ZImage()->isAnimating());
    QVERIFY(!use->isEnabled()); // the preview waits for the end of the animation
    // QTRY keeps the event loop running, which is what drives the animation; 5000 ms is the upper
    // limit.
    QTRY_COMPARE_WITH_TIMEOUT(f.ZImage()->currentView(), (ViewRect { 0, 0, 525, 420 }), 5000);
    QTRY_VERIFY(use->isEnabled());
    QCOMPARE(f.imagem().size(), QSize(200, 200));

    minus->click();
    // The step applies to the current rect: 525 × 1.05 = 551.25 rounds to 551, and 420 × 1.05 =
    // 441.
    QCOMPARE(f.zoomRect(), (ViewRect { 0, 0, 551, 441 }));
    QTRY_COMPARE_WITH_TIMEOUT(f.ZImage()->currentView(), (ViewRect { 0, 0, 551, 441 }), 5000);

    // A right-drag of the control itself leaves ProportionalCrop alone; a step sets it.
    f.ZImage()->setProportionalCrop(false);
    f.findChild<QPushButton *>("Button7")->click();
    QVERIFY(f.ZImage()->ProportionalCrop());
    // "+" shrinks the current rect by 5% rather than undoing the last "-": 551 × 0.95 = 523.45
    // rounds to 523, and 441 × 0.95 = 418.95 rounds to 419.
    QCOMPARE(f.zoomRect(), (ViewRect { 0, 0, 523, 419 }));
}

void TestEdtarIMG::emptyingStepsAreIgnored()
{
    TfrmEdtarIMG f;
    QVERIFY(f.carregarImagem(m_wavesFile));
    // With no animation the view reaches its target at once, so currentView can be compared
    // without waiting.
    f.ZImage()->setAnimDuration(0);
    auto *plusPlus = f.findChild<QPushButton *>("Button8");
    plusPlus->click();
    plusPlus->click();
    // The 31 x 25 size is a sixteenth of 500 x 400 on each side (500 / 16 = 31.25).
    QCOMPARE(f.zoomRect(), (ViewRect { 250, 200, 281, 225 }));
    plusPlus->click();
    QCOMPARE(f.zoomRect(), (ViewRect { 250, 200, 281, 225 }));
    // Checking the shown view as well shows that the ignored step started no move either.
    QCOMPARE(f.ZImage()->currentView(), (ViewRect { 250, 200, 281, 225 }));

    auto *plus = f.findChild<QPushButton *>("Button7");
    // Repeated shrinking must stop before the rect becomes empty; 300 clicks go far past the
    // smallest size the steps can reach.
    for (int i = 0; i < 300; ++i)
        plus->click();
    QVERIFY(!f.zoomRect().isEmpty());
    QVERIFY(!f.ZImage()->currentView().isEmpty());
}

void TestEdtarIMG::wheelAnywhereZooms()
{
    TfrmEdtarIMG f;
    QVERIFY(f.carregarImagem(m_wavesFile));
    f.ZImage()->setAnimDuration(0);
    sendWheel(f.ZImage(), 120); // away from the operator: out
    // A wheel notch zooms out by 1%: 500 × 1.01 = 505 and 400 × 1.01 = 404.
    QCOMPARE(f.zoomRect(), (ViewRect { 0, 0, 505, 404 }));
    // The wheel is sent to a button, not to the picture, and still zooms, as it does on the form
    // itself below. Shrinking by 1% gives 505 × 0.99 = 499.95, rounded to 500, and 404 × 0.99 =
    // 399.96, rounded to 400.
    sendWheel(f.findChild<QPushButton *>("Button3"), -120);
    QCOMPARE(f.zoomRect(), (ViewRect { 0, 0, 500, 400 }));
    sendWheel(&f, -120);
    // 500 × 0.99 = 495 and 400 × 0.99 = 396.
    QCOMPARE(f.zoomRect(), (ViewRect { 0, 0, 495, 396 }));
    QCOMPARE(f.ZImage()->currentView(), (ViewRect { 0, 0, 495, 396 }));
}

void TestEdtarIMG::cropIsWhatTheFrameShows_data()
{
    // Row "zoomed in x2": the interior starts at (152, 102), which is (102, 52) inside the
    // control. Halved, that is (51, 26), plus the view origin (100, 50) gives (151, 76), and the
    // 196-pixel side halves to 98. Row "whole picture": (188 - 50, 140 - 50) = (138, 90) at full
    // size.
    QTest::addColumn<ViewRect>("view");
    QTest::addColumn<QPoint>("framePos");
    QTest::addColumn<QRect>("region"); // in picture pixels

    // The frame's interior is 196 x 196 from (framePos + 2); the control sits at (50, 50).
    // View 250 x 200 shown twice as large over the whole 500 x 400 control.
    QTest::newRow("zoomed in x2") << ViewRect { 100, 50, 350, 250 } << QPoint(150, 100)
                                  << QRect(151, 76, 98, 98);
    // The whole picture, 1:1.
    QTest::newRow("whole picture")
        << ViewRect { 0, 0, 500, 400 } << QPoint(186, 138) << QRect(138, 90, 196, 196);
}

void TestEdtarIMG::cropIsWhatTheFrameShows()
{
    QFETCH(ViewRect, view);
    QFETCH(QPoint, framePos);
    QFETCH(QRect, region);

    TfrmEdtarIMG f;
    QVERIFY(f.carregarImagem(m_wavesFile));
    f.ZImage()->setAnimDuration(0);
    // Sets the view directly instead of stepping to it.
    f.ZImage()->ZoomTo(view);
    f.frame()->move(framePos);
    // "Cortar" crops what the frame shows at that moment.
    f.findChild<QPushButton *>("Button3")->click();

    const QByteArray jpeg = f.imagemJpeg();
    // Every JPEG begins with the bytes FF D8.
    QVERIFY(jpeg.startsWith("\xFF\xD8"));
    // The tables match the reference encoder's only when the editor also saved at quality 90.
    QCOMPARE(quantTables(jpeg), quantTables(jpegAtQuality90(m_waves)));
    const QImage crop = QImage::fromData(jpeg, "JPEG");
    QCOMPARE(crop.size(), QSize(200, 200));
    QCOMPARE(f.imagem().size(), QSize(200, 200));
    QVERIFY(f.findChild<QPushButton *>("Button9")->isEnabled());

    // Builds the expected crop the same way the editor does: the region stretched to 200 x 200
    // with smooth scaling, ignoring the aspect ratio.
    const auto expectedOf = [this](const QRect &r) {
        return m_waves.copy(r).scaled(200, 200, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    };
    const Difference d = compare(crop, expectedOf(region));
    QVERIFY2(closeEnough(d), qPrintable(QString("mean %1, max %2").arg(d.mean).arg(d.max)));
    // The tolerance does not hide a crop one picture pixel off.
    const Difference off = compare(crop, expectedOf(region.translated(1, 1)));
    QVERIFY2(!closeEnough(off), qPrintable(QString("shifted mean %1").arg(off.mean)));
}

void TestEdtarIMG::movingTheFrameCropsItsNewPlace()
{
    TfrmEdtarIMG f;
    QVERIFY(f.carregarImagem(m_wavesFile));
    TMovableBevel *frame = f.frame();
    // Grabbed by its border, the inside belongs to the picture under it.
    QCOMPARE(f.childAt(frame->pos() + QPoint(5, 100)), frame);
    QCOMPARE(f.childAt(frame->pos() + QPoint(100, 100)), f.ZImage());

    // Drag it 40 right and 30 up with the mouse.
    sendMouse(frame, QEvent::MouseButtonPress, { 5, 100 });
    // The press was at the left border (5, 100) in frame coordinates. Moving to (45, 70) is a
    // change of (+40, -30), so the frame goes from (186, 138) to (226, 108).
    sendMouse(frame, QEvent::MouseMove, { 45, 70 });
    QCOMPARE(frame->pos(), QPoint(226, 108));
    sendMouse(frame, QEvent::MouseButtonRelease, { 5, 100 });
    // A drag moves the frame but never resizes it.
    QCOMPARE(frame->size(), QSize(200, 200));

    // The crop ran on release, of the part under the new place (picture shown 1:1).
    QVERIFY(f.findChild<QPushButton *>("Button9")->isEnabled());
    const QImage crop = QImage::fromData(f.imagemJpeg(), "JPEG");
    // The interior now starts at (228, 110); minus the control's (50, 50) that is picture pixel
    // (178, 60).
    const QImage expected = m_waves.copy(QRect(178, 60, 196, 196))
                                .scaled(200, 200, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const Difference d = compare(crop, expected);
    QVERIFY2(closeEnough(d), qPrintable(QString("mean %1, max %2").arg(d.mean).arg(d.max)));

    // It cannot be dragged off the form.
    sendMouse(frame, QEvent::MouseButtonPress, { 5, 5 });
    sendMouse(frame, QEvent::MouseMove, { -2000, -2000 });
    sendMouse(frame, QEvent::MouseButtonRelease, { 5, 5 });
    // The move asks for a position far above and to the left of the form, and the frame stops at
    // the form's top-left corner.
    QCOMPARE(frame->pos(), QPoint(0, 0));
}

void TestEdtarIMG::frameCannotBeResized()
{
    TfrmEdtarIMG f;
    TMovableBevel *frame = f.frame();
    frame->resize(300, 120);
    QCOMPARE(frame->size(), QSize(200, 200));
    // Keeps the requested position and forces the size back to 200 x 200.
    frame->setGeometry(10, 20, 50, 400);
    QCOMPARE(frame->geometry(), QRect(10, 20, 200, 200));
    // The interior is the 200-pixel side less a 2-pixel border on each side.
    QCOMPARE(frame->interior().size(), QSize(196, 196));
}

void TestEdtarIMG::cropWithoutPicture()
{
    TfrmEdtarIMG f;
    f.findChild<QPushButton *>("Button6")->click(); // a step with no picture crops at once
    // Without a picture, the 5% step still applies to the default 500 x 400 rect.
    QCOMPARE(f.zoomRect(), (ViewRect { 0, 0, 525, 420 }));
    QCOMPARE(f.imagem().size(), QSize(200, 200));
    QVERIFY(f.findChild<QPushButton *>("Button9")->isEnabled());
}

void TestEdtarIMG::closeButtons()
{
    {
        TfrmEdtarIMG f;
        // Shown first, so hiding by the close buttons can be seen through isVisible.
        f.show();
        // "Usar imagem" starts disabled, so a crop comes first to enable it.
        f.findChild<QPushButton *>("Button3")->click();
        f.findChild<QPushButton *>("Button9")->click();
        QCOMPARE(f.result(), int(QDialog::Accepted));
        QVERIFY(!f.isVisible());
    }
    {
        TfrmEdtarIMG f;
        f.show();
        f.findChild<QPushButton *>("BitBtn2")->click();
        QCOMPARE(f.result(), int(QDialog::Rejected));
        QVERIFY(!f.isVisible());
    }
}

QTEST_MAIN(TestEdtarIMG)
#include "tst_edtarimg.moc"
