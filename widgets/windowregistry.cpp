/*
 * Keeps one guarded pointer per window class and, once the main window has handed over its MDI
 * area, wraps each new window in a frame that deletes itself on close; show() restores, activates
 * and focuses that frame.
 */
#include "windowregistry.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>

namespace mivo
{

void WindowRegistry::setArea(QMdiArea *area)
{
    m_area = area;
    // Losing the area empties the table, so find() then answers nullptr for every class.
    if (!area)
        m_windows.clear();
}

QWidget *WindowRegistry::mainWindow() const
{
    return m_area ? m_area->window() : nullptr;
}

void WindowRegistry::add(const QMetaObject *type, QWidget *window)
{
    m_windows.insert(type, window);
    if (!m_area)
        return;
    QMdiSubWindow *frame = m_area->addSubWindow(window);
    // Closing the frame deletes it together with the child window, and the window's QPointer entry
    // then reads null.
    frame->setAttribute(Qt::WA_DeleteOnClose);
}

void WindowRegistry::show(QWidget *window)
{
    QMdiSubWindow *frame = frameOf(window);
    // A window with no frame is simply shown and raised on its own.
    if (!frame) {
        window->show();
        window->raise();
        return;
    }
    if (frame->isMinimized())
        frame->showNormal();
    else
        frame->show();
    window->show();
    m_area->setActiveSubWindow(frame);
    frame->raise();
    // After "Minimizar todas" / "Restaurar todas" nothing inside holds the focus: give it
    // back, so the window's keys (F2, F3, F5) work without a click.
    QWidget *target = window->focusWidget() ? window->focusWidget() : window;
    target->setFocus(Qt::ActiveWindowFocusReason);
}

void WindowRegistry::forget(QWidget *window)
{
    for (auto it = m_windows.begin(); it != m_windows.end();) {
        // The same pass also sweeps out entries whose window was already deleted.
        if (it.value() == window || it.value().isNull())
            it = m_windows.erase(it);
        else
            ++it;
    }
}

QMdiSubWindow *WindowRegistry::frameOf(QWidget *window) const
{
    if (!m_area)
        return nullptr;
    for (QMdiSubWindow *frame : m_area->subWindowList())
        if (frame->widget() == window)
            return frame;
    return nullptr;
}

QList<QMdiSubWindow *> WindowRegistry::framesFrontToBack() const
{
    if (!m_area)
        return {};
    // StackingOrder lists the back-most frame first, so reversing the list puts the active frame
    // at index 0.
    QList<QMdiSubWindow *> list = m_area->subWindowList(QMdiArea::StackingOrder);
    std::reverse(list.begin(), list.end());
    return list;
}

WindowRegistry &windows()
{
    static WindowRegistry registry;
    return registry;
}

} // namespace mivo
