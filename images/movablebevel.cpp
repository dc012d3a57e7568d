#include "movablebevel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <algorithm>

TMovableBevel::TMovableBevel(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(Side, Side);
    setCursor(Qt::SizeAllCursor);
    // The grab border is the frame's whole extent for the mouse.
    setMask(QRegion(0, 0, Side, Side)
        - QRegion(GrabBorder, GrabBorder, Side - 2 * GrabBorder, Side - 2 * GrabBorder));
}

void TMovableBevel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    const QColor light(Qt::white);
    const QColor dark(Qt::darkGray);
    const QColor darker(Qt::black);
    // Raised: light on the top and left edges, shadow on the bottom and right ones.
    painter.fillRect(0, 0, w, 1, light);
    painter.fillRect(0, 0, 1, h, light);
    painter.fillRect(1, 1, w - 2, 1, QColor(Qt::lightGray));
    painter.fillRect(1, 1, 1, h - 2, QColor(Qt::lightGray));
    painter.fillRect(0, h - 1, w, 1, darker);
    painter.fillRect(w - 1, 0, 1, h, darker);
    painter.fillRect(1, h - 2, w - 2, 1, dark);
    painter.fillRect(w - 2, 1, 1, h - 2, dark);
}

void TMovableBevel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        m_grabOffset = event->position().toPoint();
    }
    QWidget::mousePressEvent(event);
}

void TMovableBevel::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging) {
        QPoint to = mapToParent(event->position().toPoint()) - m_grabOffset;
        // The frame stays within its parent, so what it encloses is always on the form.
        if (const QWidget *p = parentWidget()) {
            to.setX(std::clamp(to.x(), 0, std::max(0, p->width() - width())));
            to.setY(std::clamp(to.y(), 0, std::max(0, p->height() - height())));
        }
        move(to);
    }
    QWidget::mouseMoveEvent(event);
}

void TMovableBevel::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_dragging && event->button() == Qt::LeftButton) {
        m_dragging = false;
        emit moveFinished();
    }
    QWidget::mouseReleaseEvent(event);
}

void TMovableBevel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The frame always encloses exactly Side x Side pixels; any other size is undone.
    if (size() != QSize(Side, Side))
        resize(Side, Side);
}
