#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class QKeyEvent;

namespace mivo
{

// Lets a window see every key typed in any of its controls before the control does (the
// registers' F-keys, the lookup's incremental search). The handler returns true to
// swallow the key. A key that no control takes travels up to the window, and the handler
// is asked again on the way: it must answer the same way each time, which holds as long
// as it swallows every key it acts on.
class KeyPreview final : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<bool(QKeyEvent *)>;

    KeyPreview(QWidget *window, Handler handler);
    ~KeyPreview() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
    Handler m_handler;
};

} // namespace mivo
