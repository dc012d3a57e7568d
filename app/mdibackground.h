#pragma once

#include <QMdiArea>
#include <QPixmap>

// The main window's client area: medium grey with the logo in the middle.
class MdiBackground final : public QMdiArea
{
    Q_OBJECT

public:
    explicit MdiBackground(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap logo;
};
