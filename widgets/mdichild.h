#pragma once

#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>

class QKeyEvent;
class QMdiSubWindow;
class QTimer;

namespace mivo
{
class KeyPreview;
class RecordSet;
} // namespace mivo

// What every window inside the main window shares: the keys seen before the controls
// (FormKeyDown), the list load tmLoad once per opening (after a delay, so the window is
// painted first), the close rule (canClose), the registry entry cleared on close, and the
// centring of the MDI frame in the client area when shown and whenever the program moves
// or resizes it (moves and resizes by the mouse stay). The registers derive from it through
// TfrmCadastro; the order windows directly.
// Where the operator puts or sizes a window (by the mouse or the window commands) is
// remembered per window class (LayoutMemory) and wins over the centring on the next opening.
class MdiChild : public QWidget
{
    Q_OBJECT

public:
    // The list loaded once per opening. Leave `sql` empty for a window without one.
    struct ListLoad {
        mivo::RecordSet *target = nullptr;
        std::function<QString()> sql;
        QString waitText;
        int delayMs = 200;
    };

    explicit MdiChild(QWidget *parent = nullptr);
    ~MdiChild() override;

    QTimer *tmLoad() const { return m_tmLoad; }

    // Off once the operator's window commands ("Cascata", "Lado a lado") have placed the
    // window, or its remembered place was restored: from then on the program's moves and
    // resizes leave it where it is.
    void setKeepCentred(bool keep) { m_keepCentred = keep; }
    bool keepCentred() const { return m_keepCentred; }

    // The keys, as the window sees them before its controls; true when used.
    virtual bool FormKeyDown(QKeyEvent *event);

    // Shows the wait popup, runs `work` and closes the popup in every case. An empty text
    // keeps the popup's text.
    static bool comAguarde(const QString &texto, const std::function<bool()> &work);

public Q_SLOTS:
    // Closes the window (its MDI frame with it) when the close rule allows.
    virtual void btFecharClick();
    void tmLoadTimer();

protected:
    // Call once, after setupUi. Connects a "btFechar" button of the form.
    void startWindow(const ListLoad &load);
    bool hasList() const { return static_cast<bool>(m_load.sql); }
    const ListLoad &listLoad() const { return m_load; }

    // Whether the window may close now (close box, btFechar, Esc, "Fechar todas"). A refusal
    // shows nothing.
    virtual bool canClose() const { return true; }
    // After the list has been fetched.
    virtual void aposCarregar() { }

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void attachFrame();
    void centre(const QSize &size);
    QString layoutKey() const;
    bool restorePlace();
    void rememberPlace();
    void forgetPlace();

    ListLoad m_load;
    mivo::KeyPreview *m_keys = nullptr;
    QTimer *m_tmLoad = nullptr;
    QPointer<QMdiSubWindow> m_frame;
    QSize m_designedSize;
    QSize m_knownSize;
    bool m_centring = false;
    bool m_shown = false;
    bool m_closingByFrame = false;
    bool m_keepCentred = true;
    bool m_placed = false; // the operator's place, or the remembered one, is in force
};
