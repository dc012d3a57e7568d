/*
 * Paints the main window's MDI area. Qt's own painting with the grey background comes first, then
 * the 200×200 logo at 80% opacity centred in the viewport. A logo that fails to load is skipped.
 */
#include "mdibackground.h"

#include <QIcon>
#include <QPainter>

MdiBackground::MdiBackground(QWidget *parent)
    : QMdiArea(parent)
{
    setBackground(QColor(128, 128, 128));
    logo = QIcon(QStringLiteral(":/icones/logo.svg")).pixmap(QSize(200, 200));
}

void MdiBackground::paintEvent(QPaintEvent *event)
{
    QMdiArea::paintEvent(event);
    if (logo.isNull())
        return;
    QPainter pintor(viewport());
    pintor.setOpacity(0.8);
    const QSize tamanho = logo.deviceIndependentSize().toSize();
    pintor.drawPixmap((viewport()->width() - tamanho.width()) / 2,
        (viewport()->height() - tamanho.height()) / 2, logo);
}
