#pragma once

#include <QPoint>
#include <QWidget>

// A raised frame of fixed size that the operator drags around its parent by its border.
// Only the border is painted, and only the border takes the mouse: whatever lies under
// the frame shows through its interior and still gets clicks there.
class TMovableBevel final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int Side = 200;
    static constexpr int BorderWidth = 2;
    static constexpr int GrabBorder = 10;

    explicit TMovableBevel(QWidget *parent = nullptr);

    // The part of the parent the frame encloses, without its border.
    QRect interior() const
    {
        return geometry().adjusted(BorderWidth, BorderWidth, -BorderWidth, -BorderWidth);
    }

signals:
    // A drag ended (the frame may be at a new place).
    void moveFinished();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool m_dragging = false;
    QPoint m_grabOffset;
};
