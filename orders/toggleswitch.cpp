/*
 * Implements a two-state switch widget. m_ligado holds the state; a left click released inside the
 * widget, or a bare Space, flips it through alternar, which repaints and emits clicked. setLigado
 * changes the state without emitting. paintEvent draws the whole look from m_ligado and the
 * widget's size.
 */
#include "toggleswitch.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

ToggleSwitch::ToggleSwitch(QWidget *parent)
    : QWidget(parent)
{
    // StrongFocus lets Tab or a click give it focus, so Space reaches keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // A fixed policy keeps the widget at its 112 by 48 size hint in layouts.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ToggleSwitch::setLigado(bool ligado)
{
    // Setting the same value neither repaints nor changes anything.
    if (m_ligado == ligado)
        return;
    m_ligado = ligado;
    update();
}

QSize ToggleSwitch::sizeHint() const
{
    return { 112, 48 };
}

void ToggleSwitch::alternar()
{
    m_ligado = !m_ligado;
    update();
    emit clicked();
}

void ToggleSwitch::mousePressEvent(QMouseEvent *event)
{
    // Only a left-button press arms the click; any other button disarms it.
    m_pressionado = event->button() == Qt::LeftButton;
    event->accept();
}

void ToggleSwitch::mouseReleaseEvent(QMouseEvent *event)
{
    // Both press and release must use the left button and the release must land inside the widget,
    // so dragging off before letting go cancels the flip.
    const bool clique = m_pressionado && event->button() == Qt::LeftButton
        && rect().contains(event->position().toPoint());
    m_pressionado = false;
    event->accept();
    if (clique)
        alternar();
}

void ToggleSwitch::keyPressEvent(QKeyEvent *event)
{
    // Space with any modifier, and every other key, goes on to QWidget's handling.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        alternar();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF caixa = QRectF(rect()).adjusted(2, 2, -2, -2);
    // Half the height gives round ends; at the size hint the box is 108 by 44 and the radius 22.
    const qreal raio = caixa.height() / 2;

    // The track: green and labelled "ON" when open, red and "OFF" when closed.
    const QColor trilho = m_ligado ? QColor(46, 160, 67) : QColor(200, 48, 48);
    p.setPen(QPen(trilho.darker(130), 1.5));
    p.setBrush(trilho);
    p.drawRoundedRect(caixa, raio, raio);

    QFont fonte = font();
    fonte.setBold(true);
    fonte.setPixelSize(int(caixa.height() * 0.36));
    p.setFont(fonte);
    p.setPen(Qt::white);
    // The label sits in the part of the track the knob leaves free: to its left when on, to its
    // right when off.
    const QRectF metadeTexto = m_ligado
        ? QRectF(caixa.left(), caixa.top(), caixa.width() - 2 * raio, caixa.height())
        : QRectF(caixa.left() + 2 * raio, caixa.top(), caixa.width() - 2 * raio, caixa.height());
    p.drawText(
        metadeTexto, Qt::AlignCenter, m_ligado ? QStringLiteral("ON") : QStringLiteral("OFF"));

    // The lever: a light knob on the side of the position.
    const qreal d = caixa.height() - 6;
    const QPointF centro(
        m_ligado ? caixa.right() - 3 - d / 2 : caixa.left() + 3 + d / 2, caixa.center().y());
    // The gradient's centre is offset up and left of the knob's, giving a lit look.
    QRadialGradient brilho(centro - QPointF(d / 6, d / 6), d);
    brilho.setColorAt(0, Qt::white);
    brilho.setColorAt(1, QColor(205, 205, 205));
    p.setPen(QPen(QColor(120, 120, 120), 1));
    p.setBrush(brilho);
    p.drawEllipse(centro, d / 2, d / 2);

    if (hasFocus()) {
        p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), raio + 2, raio + 2);
    }
}
