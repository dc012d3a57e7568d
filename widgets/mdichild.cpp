#include "mdichild.h"

#include "keypreview.h"
#include "layoutmemory.h"
#include "untAguarde.h"
#include "windowregistry.h"

#include "recordset.h"
#include "untDM.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QResizeEvent>
#include <QTimer>
#include <QToolButton>

MdiChild::MdiChild(QWidget *parent)
    : QWidget(parent)
{
    connect(&mivo::LayoutMemory::instance(), &mivo::LayoutMemory::forgotten, this,
        &MdiChild::forgetPlace);
}

MdiChild::~MdiChild() = default;

void MdiChild::startWindow(const ListLoad &load)
{
    m_load = load;
    m_designedSize = size();

    if (auto *close = findChild<QToolButton *>(QStringLiteral("btFechar")))
        connect(close, &QAbstractButton::clicked, this, &MdiChild::btFecharClick);

    m_tmLoad = new QTimer(this);
    m_tmLoad->setObjectName(QStringLiteral("tmLoad"));
    m_tmLoad->setSingleShot(true);
    m_tmLoad->setInterval(m_load.delayMs);
    connect(m_tmLoad, &QTimer::timeout, this, &MdiChild::tmLoadTimer);

    m_keys = new mivo::KeyPreview(this, [this](QKeyEvent *e) { return FormKeyDown(e); });
}

bool MdiChild::FormKeyDown(QKeyEvent *)
{
    return false;
}

bool MdiChild::comAguarde(const QString &texto, const std::function<bool()> &work)
{
    if (frmAguarde)
        frmAguarde->mostrar(texto.isEmpty() ? frmAguarde->texto() : texto);
    const bool ok = work();
    if (frmAguarde)
        frmAguarde->fechar();
    return ok;
}

void MdiChild::btFecharClick()
{
    // Closing the MDI frame asks this window first (closeEvent) and frees both.
    if (m_frame)
        m_frame->close();
    else
        close();
}

void MdiChild::tmLoadTimer()
{
    m_tmLoad->stop();
    if (!hasList() || !m_load.target || !mivo::DM)
        return;
    const QString sql = m_load.sql();
    comAguarde(
        m_load.waitText, [&] { return mivo::DM->BuscarDados(QString(), m_load.target, sql); });
    aposCarregar();
}

void MdiChild::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    attachFrame();
    if (m_shown)
        return;
    m_shown = true;
    if (!m_frame)
        setAttribute(Qt::WA_DeleteOnClose); // shown on its own: freed on close as well
    if (hasList() && m_tmLoad)
        m_tmLoad->start();
}

void MdiChild::closeEvent(QCloseEvent *event)
{
    const bool byFrame = m_closingByFrame;
    m_closingByFrame = false;
    if (!canClose()) {
        event->ignore();
        return;
    }
    event->accept();
    // The frame is freed on close and frees this window with it. The entry is cleared here
    // rather than in the destructor: a destructor run by the main window's own
    // destruction must not reach the registry.
    mivo::windows().forget(this);
    if (m_frame && !byFrame)
        QTimer::singleShot(0, m_frame.data(), &QWidget::close);
}

void MdiChild::attachFrame()
{
    auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget());
    if (!frame || frame == m_frame)
        return;
    m_frame = frame;
    frame->installEventFilter(this);
    if (frame->isVisible())
        centre(frame->size());
}

bool MdiChild::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_frame || m_centring)
        return QWidget::eventFilter(watched, event);
    QMdiSubWindow *frame = m_frame;
    switch (event->type()) {
    case QEvent::Close:
        m_closingByFrame = true;
        break;
    case QEvent::Show:
        if (!m_knownSize.isValid()) {
            // First show: the frame around the window's designed size, or where the operator
            // left a window of this class.
            m_centring = true;
            const QSize border = frame->size() - size();
            if (m_designedSize.isValid() && border.isValid())
                frame->resize(m_designedSize + border);
            m_centring = false;
            restorePlace();
        }
        m_knownSize = frame->size();
        if (!m_placed)
            centre(frame->size());
        break;
    case QEvent::Move:
        // Moves by the mouse stay where the operator puts the window.
        if (m_keepCentred && frame->isVisible() && QGuiApplication::mouseButtons() == Qt::NoButton)
            centre(m_knownSize.isValid() ? m_knownSize : frame->size());
        else
            rememberPlace();
        break;
    case QEvent::Resize: {
        const QSize before = static_cast<QResizeEvent *>(event)->oldSize();
        m_knownSize = frame->size();
        if (m_keepCentred && frame->isVisible() && QGuiApplication::mouseButtons() == Qt::NoButton)
            centre(before.isValid() ? before : frame->size());
        else
            rememberPlace();
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void MdiChild::centre(const QSize &size)
{
    // The middle of the main window's client area, from the window's size before the
    // change; C++ division truncates toward zero, so a larger window gets a negative left
    // or top with its middle on the middle of the area.
    QMdiSubWindow *frame = m_frame;
    if (!frame || frame->isMaximized() || frame->isMinimized())
        return;
    QMdiArea *area = frame->mdiArea();
    if (!area)
        return;
    const QSize client = area->viewport()->size();
    const int left = (client.width() - size.width()) / 2;
    const int top = (client.height() - size.height()) / 2;
    if (frame->pos() == QPoint(left, top))
        return;
    m_centring = true;
    frame->move(left, top);
    m_centring = false;
}

QString MdiChild::layoutKey() const
{
    return QStringLiteral("windows/%1/geometry")
        .arg(QString::fromLatin1(metaObject()->className()));
}

bool MdiChild::restorePlace()
{
    QMdiSubWindow *frame = m_frame;
    QMdiArea *area = frame ? frame->mdiArea() : nullptr;
    const QRect place = mivo::LayoutMemory::instance().value(layoutKey()).toRect();
    // A place off the area (a smaller screen since) would hide the window: centred instead.
    if (!area || !place.isValid() || !area->viewport()->rect().intersects(place))
        return false;
    m_centring = true;
    frame->setGeometry(place);
    m_centring = false;
    m_placed = true;
    m_keepCentred = false;
    return true;
}

void MdiChild::rememberPlace()
{
    QMdiSubWindow *frame = m_frame;
    if (!frame || !frame->isVisible() || frame->isMaximized() || frame->isMinimized())
        return;
    m_placed = true;
    mivo::LayoutMemory::instance().setValue(layoutKey(), frame->geometry());
}

void MdiChild::forgetPlace()
{
    m_placed = false;
    m_keepCentred = true;
    QMdiSubWindow *frame = m_frame;
    if (!frame || !frame->isVisible() || frame->isMaximized() || frame->isMinimized())
        return;
    m_centring = true;
    const QSize border = frame->size() - size();
    if (m_designedSize.isValid() && border.isValid())
        frame->resize(m_designedSize + border);
    m_centring = false;
    m_knownSize = frame->size();
    centre(frame->size());
}
