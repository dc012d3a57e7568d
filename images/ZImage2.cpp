/*
 * Implements the zoomable picture control: a view rectangle in picture pixels is fitted into the
 * widget (m_dest), rendered into a view-sized bitmap and painted with the background colour around
 * it. Most changes to the picture, view, placement, colour or size go through viewChanged, which
 * lays out the destination, rebuilds the bitmap and schedules a repaint, in that order. ZoomTo
 * records a start and a target view and either jumps at once or lets the timer drive
 * stepAnimation, which moves each edge until the duration has elapsed and then emits zoomFinished.
 * A right-button drag builds a selection in widget coordinates, and the release maps it back into
 * picture pixels of the target view.
 */
#include "ZImage2.h"

#include <QApplication>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

namespace
{

// Nearest integer, halves to even (the default floating-point rounding mode).
int roundEven(double v)
{
    // std::nearbyint follows the current rounding mode, which by default sends halves to the even
    // neighbour: 2.5 gives 2, 3.5 gives 4.
    return static_cast<int>(std::nearbyint(v));
}

} // namespace

TZImage::TZImage(QWidget *owner)
    : QWidget(owner)
    , m_color(palette().color(QPalette::Window))
{
    // Every pixel is painted here, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Each 15 ms tick reads the real clock, so the animation's progress depends on elapsed time,
    // not on how many ticks arrived.
    m_timer.setInterval(AnimationInterval);
    connect(&m_timer, &QTimer::timeout, this, [this] { stepAnimation(clockMs()); });
}

TZImage::~TZImage() = default;

qint64 TZImage::clockMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The scale is the smaller of the two ratios, so the whole w x h fits inside box. Example: box
// {0,0,200,100}, w=400, h=100 gives scale min(1, 0.5) = 0.5, fw=200, fh=50; centred vertically
// dy=25, giving {0,25,200,75}.
ViewRect TZImage::FitRect(
    const ViewRect &box, int w, int h, VerticalPlace vertical, HorizontalPlace horizontal)
{
    // Sizes below 1 are raised to 1 so the ratios never divide by zero.
    w = std::max(w, 1);
    h = std::max(h, 1);
    const double scale
        = std::min(static_cast<double>(box.height()) / h, static_cast<double>(box.width()) / w);
    const int fw = roundEven(w * scale);
    const int fh = roundEven(h * scale);

    int dx = 0;
    if (horizontal == HorizontalPlace::Right)
        dx = box.width() - fw;
    else if (horizontal == HorizontalPlace::Centre)
        dx = (box.width() - fw) / 2; // integer division truncates toward zero
    int dy = 0;
    if (vertical == VerticalPlace::Bottom)
        dy = box.height() - fh;
    else if (vertical == VerticalPlace::Centre)
        dy = (box.height() - fh) / 2;

    const int left = box.left + dx;
    const int top = box.top + dy;
    return { left, top, left + fw, top + fh };
}

void TZImage::setAlignment(HorizontalPlace value)
{
    m_alignment = value;
    viewChanged();
}

void TZImage::setLayout(VerticalPlace value)
{
    m_layout = value;
    viewChanged();
}

void TZImage::setProportional(bool value)
{
    m_proportional = value;
    viewChanged();
}

void TZImage::setAlign(AlignKind value)
{
    m_align = value;
    applyAutoSize();
}

void TZImage::setAutoSize(bool value)
{
    m_autoSize = value;
    applyAutoSize();
}

void TZImage::setColor(const QColor &value)
{
    m_color = value;
    viewChanged();
}

void TZImage::setPicture(const QImage &picture)
{
    m_picture = picture;
    reset();
}

bool TZImage::loadPicture(const QString &fileName, QString *errorText)
{
    QImageReader reader(fileName);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) {
        if (errorText)
            *errorText = reader.errorString();
        return false;
    }
    setPicture(image);
    return true;
}

// View, target and start view all become the whole picture; an empty picture gives {0,0,0,0},
// which later calls treat as having nothing to show.
void TZImage::reset()
{
    m_timer.stop();
    m_selActive = false;
    m_view = m_target = m_startView = { 0, 0, m_picture.width(), m_picture.height() };
    applyAutoSize();
    viewChanged();
}

void TZImage::viewChanged()
{
    layoutView();
    rebuildViewBitmap();
    update();
}

// With m_proportional set, the view is stretched over the whole widget regardless of its shape;
// otherwise FitRect keeps the view's aspect ratio and places it by m_layout and m_alignment.
void TZImage::layoutView()
{
    if (!hasPicture())
        m_dest = {};
    else if (m_proportional)
        m_dest = { 0, 0, width(), height() };
    else
        m_dest = FitRect(
            { 0, 0, width(), height() }, m_view.width(), m_view.height(), m_layout, m_alignment);
}

void TZImage::rebuildViewBitmap()
{
    if (!hasPicture() || m_view.isEmpty() || m_dest.isEmpty()) {
        m_viewBitmap = QImage();
        return;
    }
    // The bitmap holds the view's pixels; a view larger than the place it is drawn in is
    // kept at the drawn size, so zooming far out never asks for a gigantic bitmap.
    QSize size(m_view.width(), m_view.height());
    if (size.width() > m_dest.width() || size.height() > m_dest.height())
        size = QSize(m_dest.width(), m_dest.height());

    // RGB32 has no alpha; the fill with m_color shows wherever the view reaches past the picture's
    // edges.
    QImage bitmap(size, QImage::Format_RGB32);
    bitmap.fill(m_color);
    // After zooming out the view may extend beyond the picture, so only the overlap is drawn.
    const QRect source = m_view.toQRect() & m_picture.rect();
    if (!source.isEmpty()) {
        // sx and sy map view pixels to bitmap pixels: a view 400 wide held in a 200-wide bitmap
        // gives sx = 0.5, so picture column view.left + 100 lands at bitmap x 50.
        const double sx = static_cast<double>(size.width()) / m_view.width();
        const double sy = static_cast<double>(size.height()) / m_view.height();
        const QRectF target((source.x() - m_view.left) * sx, (source.y() - m_view.top) * sy,
            source.width() * sx, source.height() * sy);
        QPainter painter(&bitmap);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, m_picture, source);
    }
    m_viewBitmap = bitmap;
}

void TZImage::ZoomTo(const ViewRect &r)
{
    // An empty view would show nothing at all; such a request is ignored.
    if (!hasPicture() || r.isEmpty())
        return;
    // Starting from the current view, which may be mid-animation, lets a new zoom continue from
    // where the picture is shown now.
    m_startView = m_view;
    m_target = r;
    // With a duration the timer drives stepAnimation, and zoomFinished comes from its last step
    // instead of from here.
    if (m_animDuration > 0) {
        m_animStart = clockMs();
        m_timer.start();
        return;
    }
    m_timer.stop();
    m_view = m_target;
    viewChanged();
    emit zoomFinished();
}

void TZImage::stepAnimation(qint64 nowMs)
{
    // t is the elapsed fraction: with 500 ms, 250 ms after the start t = 0.5, so an edge going
    // from 0 to 100 sits at 50.
    const double t = m_animDuration > 0
        ? static_cast<double>(nowMs - m_animStart) / static_cast<double>(m_animDuration)
        : 1.0;
    // Once t reaches 1 the view is set to the target exactly, so no rounding remainder is left at
    // the end.
    const bool done = t >= 1.0;
    if (done) {
        m_timer.stop();
        m_view = m_target;
    } else {
        const auto edge = [t](int from, int to) { return from + roundEven(t * (to - from)); };
        m_view = { edge(m_startView.left, m_target.left), edge(m_startView.top, m_target.top),
            edge(m_startView.right, m_target.right), edge(m_startView.bottom, m_target.bottom) };
    }
    viewChanged();
    if (done)
        emit zoomFinished();
}

// None sizes both sides from the picture times the scale factor, Left and Right only the width,
// Top and Bottom only the height, Client neither. Example: a 300 x 200 picture at factor 1.5 with
// None gives 450 x 300.
void TZImage::applyAutoSize()
{
    if (!m_autoSize || !hasPicture())
        return;
    int w = width();
    int h = height();
    if (m_align == AlignKind::None || m_align == AlignKind::Left || m_align == AlignKind::Right)
        w = roundEven(m_picture.width() * m_scaleFactor);
    if (m_align == AlignKind::None || m_align == AlignKind::Top || m_align == AlignKind::Bottom)
        h = roundEven(m_picture.height() * m_scaleFactor);
    resize(w, h);
    updateGeometry();
}

void TZImage::ChangeScale(int m, int d)
{
    // A zero divisor is ignored rather than divided by.
    if (d == 0)
        return;
    m_scaleFactor = m_scaleFactor * m / d;
    const QRect g = geometry();
    // Integer division truncates: x = 10 with m/d = 3/4 becomes 7.
    setGeometry(g.x() * m / d, g.y() * m / d, g.width() * m / d, g.height() * m / d);
    applyAutoSize();
}

QSize TZImage::sizeHint() const
{
    // Matches the size applyAutoSize sets, so layouts ask for the same size.
    if (m_autoSize && hasPicture())
        return QSize(roundEven(m_picture.width() * m_scaleFactor),
            roundEven(m_picture.height() * m_scaleFactor));
    return QWidget::sizeHint();
}

void TZImage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    viewChanged();
}

void TZImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Nothing else clears the widget (WA_OpaquePaintEvent), so everything outside m_dest is filled
    // with the background colour here.
    QRegion rest(rect());
    if (hasPicture() && !m_viewBitmap.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(m_dest.toQRect(), m_viewBitmap);
        rest -= m_dest.toQRect();
    }
    for (const QRect &r : rest)
        painter.fillRect(r, m_color);

    if (m_selActive && hasPicture()) {
        // A focus rectangle that stays visible on light and dark pictures alike.
        const QRect sel = m_selection.toQRect().adjusted(0, 0, -1, -1);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::black, 1));
        painter.drawRect(sel);
        painter.setPen(QPen(m_selColor, 1, Qt::DotLine));
        painter.drawRect(sel);
    }
}

void TZImage::mousePressEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    // A selection starts only inside the drawn picture, with zero size at the press point.
    if (event->button() == Qt::RightButton && hasPicture() && m_dest.contains(p)) {
        m_selStart = p;
        m_selection = { p.x(), p.y(), p.x(), p.y() };
        m_selActive = true;
        update();
    }
    QWidget::mousePressEvent(event);
}

void TZImage::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    // Moves outside m_dest are ignored, so the selection keeps its last size inside the picture.
    if (m_selActive && m_dest.contains(p)) {
        ViewRect spanned { std::min(m_selStart.x(), p.x()), std::min(m_selStart.y(), p.y()),
            std::max(m_selStart.x(), p.x()), std::max(m_selStart.y(), p.y()) };
        if (!m_proportionalCrop) {
            // Keep the picture's aspect ratio, anchored at the corner where the drag began.
            spanned = FitRect(spanned, m_picture.width(), m_picture.height(),
                p.y() >= m_selStart.y() ? VerticalPlace::Top : VerticalPlace::Bottom,
                p.x() >= m_selStart.x() ? HorizontalPlace::Left : HorizontalPlace::Right);
        }
        m_selection = spanned;
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void TZImage::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_selActive && event->button() == Qt::RightButton) {
        m_selActive = false;
        update();
        const QPoint p = event->position().toPoint();
        const int threshold = QApplication::startDragDistance();
        // A drag no longer than the system drag distance on both axes only clears the selection,
        // without zooming.
        if (std::abs(p.x() - m_selStart.x()) > threshold
            || std::abs(p.y() - m_selStart.y()) > threshold) {
            // The selection is clipped to m_dest, made relative to it and scaled by the target
            // view over the destination size. Example: dest 200 x 100, target {0,0,400,200},
            // relative {50,25,150,75} gives {100,50,300,150}. Using m_target maps a selection made
            // during an animation onto where the view is heading.
            const QRect s = m_selection.toQRect() & m_dest.toQRect();
            if (!s.isEmpty()) {
                const ViewRect rel = ViewRect::fromQRect(s.translated(-m_dest.left, -m_dest.top));
                const double dw = m_dest.width();
                const double dh = m_dest.height();
                const ViewRect tv = m_target;
                ZoomTo({ roundEven(rel.left / dw * tv.width()) + tv.left,
                    roundEven(rel.top / dh * tv.height()) + tv.top,
                    roundEven(rel.right / dw * tv.width()) + tv.left,
                    roundEven(rel.bottom / dh * tv.height()) + tv.top });
            }
        }
    }
    QWidget::mouseReleaseEvent(event);
}

void TZImage::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        // A quick second right press starts a new selection like any other press.
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    // The return to the whole picture is animated like any zoom; doubleClicked is emitted in both
    // branches.
    if (hasPicture())
        ZoomTo({ 0, 0, m_picture.width(), m_picture.height() });
    else
        reset();
    emit doubleClicked();
}
