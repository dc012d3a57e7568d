// The crop control's geometry: fitting, the editor's zoom steps, the animation, the
// right-drag selection, the double click and what ends up painted.
#include "ZImage2.h"
#include "untEdtarIMG.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

namespace QTest
{
// Builds the text QCOMPARE prints for a mismatched ViewRect, in left, top, right, bottom order;
// the string is copied with qstrdup because QTest frees what toString returns with delete[].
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

// These three registrations let ViewRect and both placement enums be used as QTest data columns
// and read back with QFETCH.
Q_DECLARE_METATYPE(ViewRect)
Q_DECLARE_METATYPE(TZImage::VerticalPlace)
Q_DECLARE_METATYPE(TZImage::HorizontalPlace)

namespace
{

using HP = TZImage::HorizontalPlace;
using VP = TZImage::VerticalPlace;

// Returns a picture of one plain colour in a 32-bit RGB format, so a sampled pixel equals the
// requested colour exactly.
QImage solid(int w, int h, QColor c = Qt::gray)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// Builds the event as Qt reports a real mouse: a release has no buttons held, and a move names no
// changing button but still lists the pressed button in the held set, so the control can tell a
// right-button drag from a plain move.
void sendMouse(QWidget *w, QEvent::Type type, Qt::MouseButton button, QPoint pos)
{
    const Qt::MouseButtons held
        = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(pos), w->mapToGlobal(QPointF(pos)),
        type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// Sends a press, a move to the midpoint, a move to the end and a release, so the control sees at
// least one move inside the drag before the end point and the release come at the same place.
void dragRight(QWidget *w, QPoint from, QPoint to)
{
    sendMouse(w, QEvent::MouseButtonPress, Qt::RightButton, from);
    sendMouse(w, QEvent::MouseMove, Qt::RightButton, (from + to) / 2);
    sendMouse(w, QEvent::MouseMove, Qt::RightButton, to);
    sendMouse(w, QEvent::MouseButtonRelease, Qt::RightButton, to);
}

// A 1000 x 800 picture in a 500 x 400 control, centred: the view fills the control.
struct Fixture {
    // Shown neither here nor in Fixture; the picture scales by 0.5 into the control, so a control
    // point (x, y) maps to picture point (2x, 2y) in the right-drag tests.
    TZImage z;
    Fixture()
    {
        z.resize(500, 400);
        z.setAlignment(HP::Centre);
        z.setLayout(VP::Centre);
        z.setPicture(solid(1000, 800));
    }
};

} // namespace

class TestZImage final : public QObject
{
    Q_OBJECT

private slots:
    void fitRect_data();
    void fitRect();
    void zoomSteps_data();
    void zoomSteps();
    void repeatedZoomInNeverEmpties();
    void defaults();
    void layoutPlacesTheView();
    void animationInterpolatesThenStops();
    void zoomWithoutAnimationOrPicture();
    void rightDrag_data();
    void rightDrag();
    void proportionalSelectionKeepsAspect();
    void doubleClickGoesBackToWhole();
    void paintsTheViewAndFillsTheRest();
    void farZoomOutStillPaints();
    void autoSize();
};

// Each row fits a w x h picture into the box, keeping its shape, and places the leftover space by
// the two alignments.
void TestZImage::fitRect_data()
{
    QTest::addColumn<ViewRect>("box");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<VP>("vertical");
    QTest::addColumn<HP>("horizontal");
    QTest::addColumn<ViewRect>("expected");

    // Worked case "wide, centred": 1000 x 500 scales by 0.5 to 500 x 250, and the 150 left over is
    // halved, giving top 75 and bottom 325.
    const ViewRect box { 0, 0, 500, 400 };
    QTest::newRow("same aspect, shrunk")
        << box << 1000 << 800 << VP::Top << HP::Left << ViewRect { 0, 0, 500, 400 };
    QTest::newRow("wide, top left")
        << box << 1000 << 500 << VP::Top << HP::Left << ViewRect { 0, 0, 500, 250 };
    QTest::newRow("wide, centred")
        << box << 1000 << 500 << VP::Centre << HP::Centre << ViewRect { 0, 75, 500, 325 };
    QTest::newRow("wide, bottom") << box << 1000 << 500 << VP::Bottom << HP::Left
                                  << ViewRect { 0, 150, 500, 400 };
    // A 100 x 400 picture already fits the height at scale 1; placed right, it starts at 500 - 100
    // = 400.
    QTest::newRow("tall, right") << box << 100 << 400 << VP::Top << HP::Right
                                 << ViewRect { 400, 0, 500, 400 };
    QTest::newRow("tall, centred")
        << box << 100 << 400 << VP::Centre << HP::Centre << ViewRect { 200, 0, 300, 400 };
    // 300 x 200 scaled by 5/3: 333.33 high, the half of 66.67 -> 67 left over truncated.
    QTest::newRow("enlarged, rounded and truncated")
        << box << 300 << 200 << VP::Centre << HP::Centre << ViewRect { 0, 33, 500, 366 };
    // 10 x 10 scales by 5 to 50 x 50; the 51 left over halves to 25.5, and the left edge is
    // truncated to 25.
    QTest::newRow("odd remainder truncates") << ViewRect { 0, 0, 101, 50 } << 10 << 10 << VP::Top
                                             << HP::Centre << ViewRect { 25, 0, 75, 50 };
    // Taken as 1 x 1, the picture becomes 400 x 400 limited by the height, centred at (500 - 400)
    // / 2 = 50.
    QTest::newRow("zero size counts as 1 x 1")
        << box << 0 << 0 << VP::Centre << HP::Centre << ViewRect { 50, 0, 450, 400 };
    // The result is offset by the box's own corner: 50 x 50 becomes 100 x 100 in the 200 x 100
    // box, right-aligned at 210 - 100 = 110.
    QTest::newRow("box offset") << ViewRect { 10, 20, 210, 120 } << 50 << 50 << VP::Bottom
                                << HP::Right << ViewRect { 110, 20, 210, 120 };
    // A drag selection is fitted the same way, up-left of its start corner.
    QTest::newRow("selection box") << ViewRect { 100, 50, 300, 250 } << 1000 << 800 << VP::Bottom
                                   << HP::Right << ViewRect { 100, 90, 300, 250 };
}

void TestZImage::fitRect()
{
    QFETCH(ViewRect, box);
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(VP, vertical);
    QFETCH(HP, horizontal);
    QFETCH(ViewRect, expected);
    QCOMPARE(TZImage::FitRect(box, w, h, vertical, horizontal), expected);
}

// Token meanings: "-" grows right and bottom by 5% (500 becomes 525), "--" by 25%, "+" shrinks
// them by 5%, "++" quarters the size from the control's centre, and "w" takes a wheel delta in
// which 120 counts as 1%.
void TestZImage::zoomSteps_data()
{
    QTest::addColumn<ViewRect>("start");
    QTest::addColumn<QString>("steps"); // space-separated: -- - + ++ w<delta>
    QTest::addColumn<ViewRect>("expected");

    const ViewRect initial { 0, 0, 500, 400 };
    QTest::newRow("first -") << initial << "-" << ViewRect { 0, 0, 525, 420 };
    // The second step works from the already grown 525 x 420: 525 x 1.05 = 551.25, which becomes
    // 551, and 420 x 1.05 = 441.
    QTest::newRow("second -") << initial << "- -" << ViewRect { 0, 0, 551, 441 };
    QTest::newRow("--") << initial << "--" << ViewRect { 0, 0, 625, 500 };
    QTest::newRow("+") << initial << "+" << ViewRect { 0, 0, 475, 380 };
    // 500 / 4 = 125 wide and 400 / 4 = 100 high, placed at the control's centre (250, 200).
    QTest::newRow("++ from the control's centre")
        << initial << "++" << ViewRect { 250, 200, 375, 300 };
    QTest::newRow("++ twice") << initial << "++ ++" << ViewRect { 250, 200, 281, 225 };
    QTest::newRow("third ++ would empty: ignored")
        << initial << "++ ++ ++" << ViewRect { 250, 200, 281, 225 };
    // The "+" after "++" does not keep the offset: the result starts at 0, 0 with 95% of the
    // previous right and bottom, 375 x 0.95 = 356.25, which becomes 356, and 300 x 0.95 = 285.
    QTest::newRow("+ after ++ starts at 0, 0") << initial << "++ +" << ViewRect { 0, 0, 356, 285 };
    QTest::newRow("wheel away zooms out 1%") << initial << "w120" << ViewRect { 0, 0, 505, 404 };
    QTest::newRow("wheel toward zooms in 1%") << initial << "w-120" << ViewRect { 0, 0, 495, 396 };
    // 15 is an eighth of a notch, and the expected rect shows it makes no change at all.
    QTest::newRow("fine wheel rounds to no change") << initial << "w15" << initial;
    QTest::newRow("two notches at once") << initial << "w240" << ViewRect { 0, 0, 510, 408 };
    // 530 x 5% = 26.5 -> 26 and 550 x 5% = 27.5 -> 28: halves go to the even number.
    QTest::newRow("halves to even")
        << ViewRect { 0, 0, 530, 550 } << "-" << ViewRect { 0, 0, 556, 578 };
    // 10 x 5% = 0.5 rounds to even 0, so the right stays 10, while 30 x 5% = 1.5 rounds to 2,
    // giving 28.
    QTest::newRow("+ at 10 rounds 0.5 to 0")
        << ViewRect { 0, 0, 10, 30 } << "+" << ViewRect { 0, 0, 10, 28 };
}

void TestZImage::zoomSteps()
{
    QFETCH(ViewRect, start);
    QFETCH(QString, steps);
    QFETCH(ViewRect, expected);

    ViewRect zoom = start;
    const QSize control(500, 400);
    // Steps are applied in order, each to the result of the last; any token that is not one of the
    // four zoom keys is read as a wheel delta from its second character on.
    for (const QString &s : steps.split(QLatin1Char(' '))) {
        std::optional<ViewRect> next;
        if (s == "--")
            next = nextZoomRect(zoom, ZoomStep::OutLarge, control);
        else if (s == "-")
            next = nextZoomRect(zoom, ZoomStep::Out, control);
        else if (s == "+")
            next = nextZoomRect(zoom, ZoomStep::In, control);
        else if (s == "++")
            next = nextZoomRect(zoom, ZoomStep::InLarge, control);
        else
            next = nextZoomRect(zoom, ZoomStep::Wheel, control, s.mid(1).toInt());
        // An empty optional means nextZoomRect refused the step, and the rect stays as it was.
        if (next)
            zoom = *next;
    }
    QCOMPARE(zoom, expected);
}

// Five hundred rounds of "+" and a wheel notch in must never give an empty rect; value_or keeps
// the last rect whenever a step is refused.
void TestZImage::repeatedZoomInNeverEmpties()
{
    const QSize control(500, 400);
    ViewRect zoom { 0, 0, 500, 400 };
    for (int i = 0; i < 500; ++i) {
        zoom = nextZoomRect(zoom, ZoomStep::In, control).value_or(zoom);
        QVERIFY2(!zoom.isEmpty(), qPrintable(QString("after %1 presses").arg(i + 1)));
        zoom = nextZoomRect(zoom, ZoomStep::Wheel, control, -120).value_or(zoom);
        QVERIFY(!zoom.isEmpty());
    }
    // Far out the steps stop before the edges could overflow.
    for (int i = 0; i < 200; ++i)
        zoom = nextZoomRect(zoom, ZoomStep::OutLarge, control).value_or(zoom);
    // After 200 large zoom-out steps the right edge must stay positive and no larger than one
    // million, showing the growth stops before the integer edges could overflow.
    QVERIFY(zoom.right > 0 && zoom.right <= 1'000'000);
}

// Checks the state of a control built with no calls: no picture, an empty drawing place, and a 500
// ms animation.
void TestZImage::defaults()
{
    TZImage z;
    QCOMPARE(z.Alignment(), HP::Left);
    QCOMPARE(z.Layout(), VP::Top);
    QCOMPARE(z.AnimDuration(), 500u);
    QCOMPARE(z.Proportional(), false);
    QCOMPARE(z.ProportionalCrop(), true);
    QCOMPARE(z.SelColor(), QColor(Qt::white));
    QCOMPARE(z.AutoSize(), false);
    QVERIFY(z.Picture().isNull());
    QVERIFY(z.destRect().isEmpty());
}

// A 1000 x 500 picture in a 500 x 400 control shows the whole picture at first, and the drawing
// place follows each change of alignment, proportional mode, size and picture.
void TestZImage::layoutPlacesTheView()
{
    TZImage z;
    z.resize(500, 400);
    z.show(); // resize events reach shown widgets at once
    z.setPicture(solid(1000, 500));
    QCOMPARE(z.currentView(), (ViewRect { 0, 0, 1000, 500 }));
    QCOMPARE(z.destRect(), (ViewRect { 0, 0, 500, 250 })); // left, top by default
    z.setAlignment(HP::Centre);
    z.setLayout(VP::Centre);
    QCOMPARE(z.destRect(), (ViewRect { 0, 75, 500, 325 }));
    z.setProportional(true);
    // With proportional mode on, the picture's place fills the whole control without keeping the
    // 2:1 shape.
    QCOMPARE(z.destRect(), (ViewRect { 0, 0, 500, 400 }));
    z.setProportional(false);
    z.resize(250, 400);
    // 1000 x 500 in 250 x 400 scales by 0.25 to 250 x 125; the 275 left over halves to 137.5,
    // truncated to 137, and the bottom is 137 + 125 = 262.
    QCOMPARE(z.destRect(), (ViewRect { 0, 137, 250, 262 }));
    z.setPicture(QImage());
    QVERIFY(z.destRect().isEmpty());
}

void TestZImage::animationInterpolatesThenStops()
{
    // ZoomTo only starts the animation; the view moves when stepAnimation is given a time measured
    // from animationStart.
    Fixture f;
    QSignalSpy finished(&f.z, &TZImage::zoomFinished);
    f.z.ZoomTo({ 100, 200, 300, 400 });
    QVERIFY(f.z.isAnimating());
    QCOMPARE(f.z.currentView(), (ViewRect { 0, 0, 1000, 800 })); // nothing moves before a tick
    const qint64 t0 = f.z.animationStart();

    // Halfway, each edge is the midpoint: left 0 to 100 gives 50, right 1000 to 300 gives 650.
    f.z.stepAnimation(t0 + 250); // t = 0.5
    QCOMPARE(f.z.currentView(), (ViewRect { 50, 100, 650, 600 }));
    // The time may go back: each step interpolates from the start and target alone, so at t = 0.2
    // right is 1000 - 0.2 x 700 = 860 and bottom 800 - 0.2 x 400 = 720.
    f.z.stepAnimation(t0 + 100); // t = 0.2: 0 + round(0.2 x 100) ...
    QCOMPARE(f.z.currentView(), (ViewRect { 20, 40, 860, 720 }));
    QVERIFY(f.z.isAnimating());
    QCOMPARE(finished.count(), 0);

    // Reaching the full duration lands exactly on the target, ends the animation and emits
    // zoomFinished once.
    f.z.stepAnimation(t0 + 500);
    QCOMPARE(f.z.currentView(), (ViewRect { 100, 200, 300, 400 }));
    QVERIFY(!f.z.isAnimating());
    QCOMPARE(finished.count(), 1);
}

void TestZImage::zoomWithoutAnimationOrPicture()
{
    Fixture f;
    // With duration 0, ZoomTo jumps at once and still emits zoomFinished.
    f.z.setAnimDuration(0);
    QSignalSpy finished(&f.z, &TZImage::zoomFinished);
    f.z.ZoomTo({ 10, 20, 110, 100 });
    QVERIFY(!f.z.isAnimating());
    QCOMPARE(f.z.currentView(), (ViewRect { 10, 20, 110, 100 }));
    QCOMPARE(finished.count(), 1);
    // An empty view would show nothing: refused.
    f.z.ZoomTo({ 10, 20, 10, 100 });
    QCOMPARE(f.z.currentView(), (ViewRect { 10, 20, 110, 100 }));

    // Without a picture, ZoomTo neither animates nor changes the empty view.
    TZImage empty;
    empty.ZoomTo({ 0, 0, 10, 10 });
    QVERIFY(!empty.isAnimating());
    QCOMPARE(empty.currentView(), ViewRect {});
}

void TestZImage::rightDrag_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<bool>("zooms");
    QTest::addColumn<ViewRect>("expected");

    // The drag must move more than startDragDistance for a zoom; a drag of exactly t in both
    // directions is treated as a click.
    const int t = QApplication::startDragDistance();
    const ViewRect whole { 0, 0, 1000, 800 };
    QTest::newRow("exactly the threshold") << QPoint(100, 50) << QPoint(t, t) << false << whole;
    QTest::newRow("short, up-left") << QPoint(100, 50) << QPoint(-t, -t + 1) << false << whole;
    // The control rect from (100, 50) to (101 + t, 90) doubles into picture coordinates, since the
    // picture is drawn at half size.
    QTest::newRow("just past it horizontally") << QPoint(100, 50) << QPoint(t + 1, 40) << true
                                               << ViewRect { 200, 100, 200 + 2 * (t + 1), 180 };
    QTest::newRow("long, down-right")
        << QPoint(100, 50) << QPoint(200, 200) << true << ViewRect { 200, 100, 600, 500 };
    // Dragging up-left gives the same view as dragging down-right across the same corners.
    QTest::newRow("long, up-left")
        << QPoint(300, 250) << QPoint(-200, -200) << true << ViewRect { 200, 100, 600, 500 };
}

void TestZImage::rightDrag()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, offset);
    QFETCH(bool, zooms);
    QFETCH(ViewRect, expected);

    Fixture f;
    dragRight(&f.z, from, from + offset);
    QVERIFY(!f.z.isSelecting());
    QCOMPARE(f.z.isAnimating(), zooms);
    QCOMPARE(f.z.targetView(), expected);
    // The zoom runs on the control's own animation timer, so the test waits up to five seconds for
    // the view to reach the target.
    QTRY_COMPARE_WITH_TIMEOUT(f.z.currentView(), expected, 5000);
    QVERIFY(!f.z.isAnimating());
}

void TestZImage::proportionalSelectionKeepsAspect()
{
    Fixture f;
    // With this set to false, the selection takes the picture's 1000 x 800 shape instead of the
    // raw drag rectangle.
    f.z.setProportionalCrop(false);
    f.z.setAnimDuration(0);
    sendMouse(&f.z, QEvent::MouseButtonPress, Qt::RightButton, { 300, 250 });
    QVERIFY(f.z.isSelecting());
    sendMouse(&f.z, QEvent::MouseMove, Qt::RightButton, { 100, 50 });
    // The 1000 x 800 shape fitted into the 200 x 200 drag, against its start corner.
    QCOMPARE(f.z.selection(), (ViewRect { 100, 90, 300, 250 }));
    sendMouse(&f.z, QEvent::MouseButtonRelease, Qt::RightButton, { 100, 50 });
    // The selection 100, 90, 300, 250 doubles into picture coordinates.
    QCOMPARE(f.z.currentView(), (ViewRect { 200, 180, 600, 500 }));

    // A press outside the picture's place starts nothing.
    TZImage wide;
    wide.resize(500, 400);
    // The 1000 x 200 picture scales by 0.5 to 500 x 100 at the top left, so y = 300 lies below it.
    wide.setPicture(solid(1000, 200)); // drawn at (0, 0, 500, 100)
    sendMouse(&wide, QEvent::MouseButtonPress, Qt::RightButton, { 50, 300 });
    QVERIFY(!wide.isSelecting());
}

void TestZImage::doubleClickGoesBackToWhole()
{
    Fixture f;
    // The zoom is set with no animation, then the duration is restored so that only the double
    // click's return can animate.
    f.z.setAnimDuration(0);
    f.z.ZoomTo({ 100, 100, 200, 180 });
    f.z.setAnimDuration(500);
    QSignalSpy clicked(&f.z, &TZImage::doubleClicked);
    QTest::mouseDClick(&f.z, Qt::LeftButton, {}, QPoint(20, 20));
    QVERIFY(f.z.isAnimating()); // animated, not a jump
    QTRY_COMPARE_WITH_TIMEOUT(f.z.currentView(), (ViewRect { 0, 0, 1000, 800 }), 5000);
    QCOMPARE(clicked.count(), 1);

    // A double click on a control with no picture still leaves its view empty.
    TZImage empty;
    empty.resize(100, 100);
    QTest::mouseDClick(&empty, Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(empty.currentView(), ViewRect {});
}

void TestZImage::paintsTheViewAndFillsTheRest()
{
    // Left half red, right half blue, in a wider control: bands of the control colour.
    QImage pic(100, 50, QImage::Format_RGB32);
    // Each temporary QPainter ends its painting at the end of its statement, so the two fills are
    // finished before pic is copied into the control.
    QPainter(&pic).fillRect(0, 0, 50, 50, Qt::red);
    QPainter(&pic).fillRect(50, 0, 50, 50, Qt::blue);
    TZImage z;
    z.resize(300, 100);
    z.setColor(Qt::green);
    z.setAlignment(HP::Centre);
    z.setAnimDuration(0);
    z.setPicture(pic);
    // 100 x 50 scales by 2 to 200 x 100 in the 300 x 100 control, centred at (300 - 200) / 2 = 50.
    QCOMPARE(z.destRect(), (ViewRect { 50, 0, 250, 100 }));

    QImage shot = z.grab().toImage();
    QCOMPARE(QColor(shot.pixel(10, 50)), QColor(Qt::green));
    QCOMPARE(QColor(shot.pixel(80, 50)), QColor(Qt::red));
    QCOMPARE(QColor(shot.pixel(220, 50)), QColor(Qt::blue));
    QCOMPARE(QColor(shot.pixel(290, 50)), QColor(Qt::green));

    // The square 50 x 50 view fits as 100 x 100 centred at 100..200, so x = 105 and x = 195 lie on
    // blue near its corners, and x = 95 lies in the green band.
    z.ZoomTo({ 50, 0, 100, 50 }); // the blue half only, square: fitted 100 x 100 in the middle
    shot = z.grab().toImage();
    QCOMPARE(QColor(shot.pixel(105, 5)), QColor(Qt::blue));
    QCOMPARE(QColor(shot.pixel(195, 95)), QColor(Qt::blue));
    QCOMPARE(QColor(shot.pixel(95, 50)), QColor(Qt::green));
}

void TestZImage::farZoomOutStillPaints()
{
    TZImage z;
    z.resize(200, 200);
    z.setColor(Qt::green);
    z.setAnimDuration(0);
    z.setPicture(solid(2000, 2000, Qt::red));
    // A 20000-wide view of a 2000-wide picture in a 200-wide control is a scale of 0.01, so the
    // picture covers 20 x 20 pixels at the top left.
    z.ZoomTo({ 0, 0, 20'000, 20'000 }); // the picture is a 20 x 20 corner
    QImage shot = z.grab().toImage();
    QCOMPARE(QColor(shot.pixel(5, 5)), QColor(Qt::red));
    QCOMPARE(QColor(shot.pixel(100, 100)), QColor(Qt::green));
    // At a million wide the picture covers 0.4 of a pixel, yet the view is kept as given and
    // painting still fills the control with green.
    z.ZoomTo({ 0, 0, 1'000'000, 1'000'000 }); // far below a pixel, and no huge bitmap
    QCOMPARE(z.currentView(), (ViewRect { 0, 0, 1'000'000, 1'000'000 }));
    shot = z.grab().toImage();
    QCOMPARE(QColor(shot.pixel(100, 100)), QColor(Qt::green));
}

void TestZImage::autoSize()
{
    TZImage z;
    z.resize(50, 60);
    z.setPicture(solid(300, 200));
    QCOMPARE(z.size(), QSize(50, 60)); // off by default
    // Turning auto-size on resizes the control to the picture at once.
    z.setAutoSize(true);
    QCOMPARE(z.size(), QSize(300, 200));

    // With top alignment the width stays at 80, and only the height follows the new picture's 70.
    z.setAlign(TZImage::AlignKind::Top); // aligned to the top: only the height follows
    z.resize(80, 90);
    z.setPicture(solid(120, 70));
    QCOMPARE(z.size(), QSize(80, 70));

    z.setAlign(TZImage::AlignKind::None);
    // ChangeScale(3, 2) sets the factor 1.5, and the auto-sized control becomes 120 x 1.5 = 180 by
    // 70 x 1.5 = 105.
    z.ChangeScale(3, 2);
    QCOMPARE(z.scaleFactor(), 1.5);
    QCOMPARE(z.size(), QSize(180, 105));
}

QTEST_MAIN(TestZImage)
#include "tst_zimage.moc"
