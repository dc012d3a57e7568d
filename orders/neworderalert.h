#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

class QSoundEffect;
class QWidget;

// The monitor's new-order alert: while the list holds orders waiting for acceptance, every
// refresh that finds one rings a short chime and the monitor's title panel flashes; both
// stop once a refresh finds none waiting. A machine without sound output only flashes.
//
// The flash toggles the panel's dynamic property "alerta" (true/false), so the panel's own
// style sheet decides how a lit panel looks.
class NewOrderAlert final : public QObject
{
    Q_OBJECT

public:
    explicit NewOrderAlert(QWidget *titlePanel, QObject *parent = nullptr);
    ~NewOrderAlert() override;

    // Called after every load of the list with the number of waiting orders. `mayRing` is
    // false for the re-read after the operator's own action: it may stop the alert, but
    // does not ring again while the operator is working through the list.
    void update(int waiting, bool mayRing);

    void setSoundEnabled(bool on);
    bool soundEnabled() const { return m_soundEnabled; }

    bool isActive() const { return m_active; }
    bool isLit() const { return m_lit; }
    // How many times the alert fired, and how many of those asked for the chime.
    int rings() const { return m_rings; }
    int chimes() const { return m_chimes; }

    static constexpr int FlashIntervalMs = 500;

signals:
    // One per refresh that finds waiting orders.
    void rang();
    void activeChanged(bool active);

private:
    void start();
    void stop();
    void setLit(bool lit);
    void playChime();

    QPointer<QWidget> m_panel;
    QTimer m_flash;
    bool m_lit = false;
    bool m_active = false;
    bool m_soundEnabled = true;
    int m_rings = 0;
    int m_chimes = 0;
    QSoundEffect *m_sound = nullptr;
};
