#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QTimer>
#include <QWidget>

// A rectangle given by its four edges; right and bottom lie one past the last pixel, so
// width = right - left. The zoom arithmetic works on edges, which QRect does not.
struct ViewRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool isEmpty() const { return right <= left || bottom <= top; }
    bool contains(const QPoint &p) const
    {
        return p.x() >= left && p.x() < right && p.y() >= top && p.y() < bottom;
    }
    QRect toQRect() const { return QRect(left, top, width(), height()); }
    static ViewRect fromQRect(const QRect &r)
    {
        return { r.left(), r.top(), r.left() + r.width(), r.top() + r.height() };
    }
    friend bool operator==(const ViewRect &, const ViewRect &) = default;
};

// Zoomable picture control: shows one rectangular part of its picture (the view) fitted
// into its area, animates view changes, zooms into a rectangle dragged with the right
// button and goes back to the whole picture on a double click.
class TZImage final : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(HorizontalPlace Alignment READ Alignment WRITE setAlignment)
    Q_PROPERTY(uint AnimDuration READ AnimDuration WRITE setAnimDuration)
    Q_PROPERTY(VerticalPlace Layout READ Layout WRITE setLayout)
    Q_PROPERTY(QImage Picture READ Picture WRITE setPicture)
    Q_PROPERTY(bool Proportional READ Proportional WRITE setProportional)
    Q_PROPERTY(bool ProportionalCrop READ ProportionalCrop WRITE setProportionalCrop)
    Q_PROPERTY(QColor SelColor READ SelColor WRITE setSelColor)
    Q_PROPERTY(AlignKind Align READ Align WRITE setAlign)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE setAutoSize)
    Q_PROPERTY(QColor Color READ Color WRITE setColor)

public:
    enum class HorizontalPlace { Left, Right, Centre };
    Q_ENUM(HorizontalPlace)
    enum class VerticalPlace { Top, Centre, Bottom };
    Q_ENUM(VerticalPlace)
    // Only decides which sides automatic sizing changes; placing the control in its
    // parent is left to Qt's layouts.
    enum class AlignKind { None, Top, Bottom, Left, Right, Client };
    Q_ENUM(AlignKind)

    static constexpr int AnimationInterval = 15;

    explicit TZImage(QWidget *owner = nullptr);
    ~TZImage() override;

    // Fits a w x h size into box (scaling up or down) and places it there.
    static ViewRect FitRect(
        const ViewRect &box, int w, int h, VerticalPlace vertical, HorizontalPlace horizontal);

    HorizontalPlace Alignment() const { return m_alignment; }
    void setAlignment(HorizontalPlace value);
    uint AnimDuration() const { return m_animDuration; }
    void setAnimDuration(uint ms) { m_animDuration = ms; }
    VerticalPlace Layout() const { return m_layout; }
    void setLayout(VerticalPlace value);
    const QImage &Picture() const { return m_picture; }
    void setPicture(const QImage &picture);
    // Loads a picture file, deciding the format by content; on failure the control keeps
    // its picture and errorText (when given) says why.
    bool loadPicture(const QString &fileName, QString *errorText = nullptr);
    bool Proportional() const { return m_proportional; }
    void setProportional(bool value);
    bool ProportionalCrop() const { return m_proportionalCrop; }
    void setProportionalCrop(bool value) { m_proportionalCrop = value; }
    QColor SelColor() const { return m_selColor; }
    void setSelColor(const QColor &value) { m_selColor = value; }
    AlignKind Align() const { return m_align; }
    void setAlign(AlignKind value);
    bool AutoSize() const { return m_autoSize; }
    void setAutoSize(bool value);
    QColor Color() const { return m_color; }
    void setColor(const QColor &value);

    bool hasPicture() const { return m_picture.width() > 0 && m_picture.height() > 0; }
    // Moves the view to r (picture pixels), animated over AnimDuration.
    void ZoomTo(const ViewRect &r);
    ViewRect currentView() const { return m_view; }
    ViewRect targetView() const { return m_target; }
    ViewRect destRect() const { return m_dest; }
    bool isAnimating() const { return m_timer.isActive(); }
    qint64 animationStart() const { return m_animStart; }
    bool isSelecting() const { return m_selActive; }
    ViewRect selection() const { return m_selection; }
    double scaleFactor() const { return m_scaleFactor; }
    // Form scaling by m/d: scales the geometry and the automatic-size factor.
    void ChangeScale(int m, int d);

    // One animation tick at the given monotonic clock time; the timer calls it with the
    // real clock, tests may drive it.
    void stepAnimation(qint64 nowMs);
    static qint64 clockMs();

signals:
    // The view reached its target (end of an animation, or at once without one).
    void zoomFinished();
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    QSize sizeHint() const override;

private:
    void reset();
    void rebuildViewBitmap();
    void layoutView();
    void applyAutoSize();
    void viewChanged();

    QImage m_picture;
    ViewRect m_view;
    ViewRect m_target;
    ViewRect m_startView;
    qint64 m_animStart = 0;
    QTimer m_timer;
    QImage m_viewBitmap;
    ViewRect m_dest;
    double m_scaleFactor = 1.0;

    bool m_selActive = false;
    QPoint m_selStart;
    ViewRect m_selection;

    HorizontalPlace m_alignment = HorizontalPlace::Left;
    uint m_animDuration = 500;
    VerticalPlace m_layout = VerticalPlace::Top;
    bool m_proportional = false;
    bool m_proportionalCrop = true;
    QColor m_selColor = Qt::white;
    AlignKind m_align = AlignKind::None;
    bool m_autoSize = false;
    QColor m_color;
};
