#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <QMdiArea>
class QMdiSubWindow;

namespace mivo
{

// The program's windows: at most one per class, each an MDI child of the main window's
// client area. The main window hands over its area; the areas open their windows here.
class WindowRegistry final
{
public:
    // The area the windows go into (the main window's; nullptr when it goes).
    void setArea(QMdiArea *area);
    QMdiArea *area() const { return m_area; }

    // The open window of class T, or nullptr.
    template <class T> T *find() const
    {
        return qobject_cast<T *>(m_windows.value(&T::staticMetaObject).data());
    }
    // The window of class T, created (as an MDI child, not shown yet) when its entry is empty.
    template <class T> T *create()
    {
        if (T *open = find<T>())
            return open;
        T *made = new T(mainWindow());
        add(&T::staticMetaObject, made);
        return made;
    }
    // Creates the window when needed, then shows it; an open window is only brought to the
    // front (not re-created, not reloaded).
    template <class T> T *open()
    {
        T *window = create<T>();
        show(window);
        return window;
    }

    void show(QWidget *window);
    // Empties the entry of a window that closed.
    void forget(QWidget *window);
    // The MDI frame holding `window`, or nullptr.
    QMdiSubWindow *frameOf(QWidget *window) const;
    // The MDI frames front to back, as the window list counts them (0 = the active one).
    QList<QMdiSubWindow *> framesFrontToBack() const;

    // The main window (the parent of dialogs), or nullptr before it exists.
    QWidget *mainWindow() const;

private:
    void add(const QMetaObject *type, QWidget *window);

    QPointer<QMdiArea> m_area;
    QHash<const QMetaObject *, QPointer<QWidget>> m_windows;
};

WindowRegistry &windows();

} // namespace mivo
