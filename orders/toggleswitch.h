#pragma once

#include <QWidget>

// An on/off switch drawn in two pictures: on is a green lever to the right, off a red
// lever to the left. A click (or Space) flips it first and then emits clicked(); setting
// it from code emits nothing.
class ToggleSwitch final : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool ligado READ ligado WRITE setLigado)

public:
    explicit ToggleSwitch(QWidget *parent = nullptr);

    bool ligado() const { return m_ligado; }
    void setLigado(bool ligado);

    QSize sizeHint() const override;

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void alternar();

    bool m_ligado = false;
    bool m_pressionado = false;
};
