#include "neworderalert.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QStyle>
#include <QUrl>
#include <QWidget>

// The chime lives in the static library: register it before the first alert.
static void iniciarRecursosPedidos()
{
    static const bool feito = [] {
        Q_INIT_RESOURCE(orders);
        return true;
    }();
    Q_UNUSED(feito);
}

NewOrderAlert::NewOrderAlert(QWidget *titlePanel, QObject *parent)
    : QObject(parent)
    , m_panel(titlePanel)
{
    iniciarRecursosPedidos();
    m_flash.setInterval(FlashIntervalMs);
    connect(&m_flash, &QTimer::timeout, this, [this] { setLit(!m_lit); });
}

NewOrderAlert::~NewOrderAlert() = default;

void NewOrderAlert::update(int waiting, bool mayRing)
{
    if (waiting <= 0) {
        stop();
        return;
    }
    if (!mayRing)
        return;
    start();
    ++m_rings;
    if (m_soundEnabled) {
        ++m_chimes;
        playChime();
    }
    emit rang();
}

void NewOrderAlert::setSoundEnabled(bool on)
{
    m_soundEnabled = on;
    if (!on && m_sound)
        m_sound->stop();
}

void NewOrderAlert::start()
{
    if (m_active)
        return;
    m_active = true;
    setLit(true);
    m_flash.start();
    emit activeChanged(true);
}

void NewOrderAlert::stop()
{
    if (!m_active)
        return;
    m_active = false;
    m_flash.stop();
    setLit(false);
    emit activeChanged(false);
}

void NewOrderAlert::setLit(bool lit)
{
    m_lit = lit;
    if (!m_panel)
        return;
    m_panel->setProperty("alerta", lit);
    // Style sheets read dynamic properties only when the widgets are polished again.
    QStyle *style = m_panel->style();
    style->unpolish(m_panel);
    style->polish(m_panel);
    for (QWidget *child : m_panel->findChildren<QWidget *>()) {
        child->style()->unpolish(child);
        child->style()->polish(child);
    }
    m_panel->update();
}

namespace
{

QtMessageHandler g_previousHandler = nullptr;

void dropSoundServerComplaints(
    QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (text.startsWith(QLatin1String("PulseAudioService:")))
        return;
    if (g_previousHandler)
        g_previousHandler(type, context, text);
}

// The first look at the devices starts Qt's sound back end, which warns on the console
// when the machine has no sound server; without one the chime is simply not played.
QAudioDevice quietDefaultOutput()
{
    g_previousHandler = qInstallMessageHandler(dropSoundServerComplaints);
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    qInstallMessageHandler(g_previousHandler);
    g_previousHandler = nullptr;
    return device;
}

} // namespace

void NewOrderAlert::playChime()
{
    // No output device: stay silent rather than let the sound system complain.
    const QAudioDevice device = quietDefaultOutput();
    if (device.isNull())
        return;
    if (!m_sound) {
        m_sound = new QSoundEffect(device, this);
        m_sound->setSource(QUrl(QStringLiteral("qrc:/orders/sounds/novo_pedido.wav")));
        m_sound->setVolume(0.8f);
    }
    if (m_sound->status() == QSoundEffect::Error)
        return;
    m_sound->play();
}
