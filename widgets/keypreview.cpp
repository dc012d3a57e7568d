#include "keypreview.h"

#include <QApplication>
#include <QKeyEvent>

namespace mivo
{

KeyPreview::KeyPreview(QWidget *window, Handler handler)
    : QObject(window)
    , m_window(window)
    , m_handler(std::move(handler))
{
    // An application filter sees the key at its first receiver, whatever control has the
    // focus, also controls created after the window.
    qApp->installEventFilter(this);
}

KeyPreview::~KeyPreview()
{
    qApp->removeEventFilter(this);
}

bool KeyPreview::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !m_window || !watched->isWidgetType())
        return false;
    auto *alvo = static_cast<QWidget *>(watched);
    // isAncestorOf stops at window borders: a dialog opened by this window has its own keys.
    if (alvo != m_window && !m_window->isAncestorOf(alvo))
        return false;
    if (!m_window->isEnabled())
        return false;
    return m_handler(static_cast<QKeyEvent *>(event));
}

} // namespace mivo
