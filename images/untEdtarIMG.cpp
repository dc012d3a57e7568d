/*
 * Drives the picture editor dialog: a picture control sits behind a draggable fixed-size frame,
 * zoom steps change the control's view rectangle, and the part of the form inside the frame is cut
 * into a square JPEG. Buttons and the wheel go through aplicarZoom, which computes the next
 * rectangle with nextZoomRect and, once the control reports zoomFinished, calls Cortar through the
 * m_cropAfterZoom flag. Ending a drag of the frame also calls Cortar. Cortar stores the JPEG bytes
 * and the decoded preview that callers read after accept.
 */
#include "untEdtarIMG.h"

#include "movablebevel.h"
#include "prompts.h"
#include "ui_untEdtarIMG.h"

#include <QBuffer>
#include <QDir>
#include <QImageWriter>
#include <QPixmap>
#include <QScreen>
#include <QWheelEvent>

namespace
{

// num / den rounded to the nearest integer, halves to even; den > 0.
qint64 roundDivEven(qint64 num, qint64 den)
{
    // C++ division truncates toward zero, so a negative remainder is shifted to make q the floor;
    // for example -250 / 100 gives q -2, r -50, then q -3, r 50.
    qint64 q = num / den;
    qint64 r = num % den;
    if (r < 0) {
        q -= 1;
        r += den;
    }
    // Exact halves go to the even quotient: 250 / 100 gives 2, 350 / 100 gives 4, and -250 / 100
    // ends at -2.
    if (2 * r > den || (2 * r == den && (q & 1) != 0))
        q += 1;
    return q;
}

// Past this the picture would be a dot and the edges would soon overflow.
constexpr qint64 MaxZoomEdge = 1'000'000;

} // namespace

std::optional<ViewRect> nextZoomRect(
    const ViewRect &zoom, ZoomStep step, QSize control, int wheelDelta)
{
    // Only the large zoom in moves the rectangle's origin; every other step puts left and top back
    // at 0.
    qint64 left = 0;
    qint64 top = 0;
    qint64 percent = 0;
    switch (step) {
    case ZoomStep::OutLarge:
        percent = 25;
        break;
    case ZoomStep::Out:
        percent = 5;
        break;
    case ZoomStep::In:
        percent = -5;
        break;
    case ZoomStep::InLarge:
        // Half the control's size, so for a 500 x 400 control the origin becomes (250, 200).
        left = roundDivEven(control.width(), 2);
        top = roundDivEven(control.height(), 2);
        percent = -25;
        break;
    case ZoomStep::Wheel:
        // A wheel notch of 120 gives 1 percent and -120 gives -1 percent.
        percent = roundDivEven(wheelDelta, 100);
        break;
    }
    // Only the far edges are scaled by the percentage: with right 500, OutLarge gives 625, In
    // gives 475 and InLarge gives 375.
    const qint64 right = zoom.right + roundDivEven(qint64(zoom.right) * percent, 100);
    const qint64 bottom = zoom.bottom + roundDivEven(qint64(zoom.bottom) * percent, 100);
    // A step that leaves the far edge at or before the origin is refused, for example InLarge with
    // right 200 in a 500-wide control (150 <= 250).
    if (right <= left || bottom <= top || right > MaxZoomEdge || bottom > MaxZoomEdge)
        return std::nullopt;
    return ViewRect { int(left), int(top), int(right), int(bottom) };
}

TfrmEdtarIMG::TfrmEdtarIMG(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::TfrmEdtarIMG)
{
    ui->setupUi(this);
    // The dialog keeps the size its form was designed with.
    setFixedSize(size());

    m_zimage = new TZImage(this);
    m_zimage->setGeometry(50, 50, 500, 400);
    m_zimage->setAlignment(TZImage::HorizontalPlace::Centre);
    m_zimage->setLayout(TZImage::VerticalPlace::Centre);
    m_zimage->setAutoSize(false);
    m_zimage->lower(); // behind the frame and everything else
    // The first view rectangle covers the whole 500 x 400 control.
    m_zoom = { 0, 0, m_zimage->width(), m_zimage->height() };

    connect(ui->SpeedButton1, &QToolButton::clicked, this, &TfrmEdtarIMG::SpeedButton1Click);
    connect(ui->Button5, &QPushButton::clicked, this, [this] { aplicarZoom(ZoomStep::OutLarge); });
    connect(ui->Button6, &QPushButton::clicked, this, [this] { aplicarZoom(ZoomStep::Out); });
    connect(ui->Button7, &QPushButton::clicked, this, [this] { aplicarZoom(ZoomStep::In); });
    connect(ui->Button8, &QPushButton::clicked, this, [this] { aplicarZoom(ZoomStep::InLarge); });
    connect(ui->Button3, &QPushButton::clicked, this, &TfrmEdtarIMG::Cortar);
    connect(ui->Button9, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // Ending a drag of the frame cuts again, so the preview follows the frame's new place.
    connect(ui->JvMovableBevel1, &TMovableBevel::moveFinished, this, &TfrmEdtarIMG::Cortar);
    // The wheel zooms wherever the pointer is on the form, also over its controls.
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);

    // The crop waits for the control to finish its zoom, so the preview shows the new view and not
    // the old one.
    connect(m_zimage, &TZImage::zoomFinished, this, [this] {
        if (m_cropAfterZoom) {
            m_cropAfterZoom = false;
            Cortar();
        }
    });
}

TfrmEdtarIMG::~TfrmEdtarIMG() = default;

TMovableBevel *TfrmEdtarIMG::frame() const
{
    return ui->JvMovableBevel1;
}

void TfrmEdtarIMG::SpeedButton1Click()
{
    const QString file = mivo::Prompts::instance().openFileName(tr("Procurar imagem"),
        tr("Imagens (*.jpg *.jpeg *.png *.bmp *.gif);;Todos os arquivos (*)"), QDir::currentPath());
    if (!file.isEmpty())
        carregarImagem(file);
}

bool TfrmEdtarIMG::carregarImagem(const QString &fileName)
{
    QString why;
    if (!m_zimage->loadPicture(fileName, &why)) {
        mivo::Prompts::instance().message(tr("Não foi possível abrir a imagem %1: %2")
                                              .arg(QDir::toNativeSeparators(fileName), why));
        return false;
    }
    // A newly loaded picture cancels a crop still waiting for an earlier zoom.
    m_cropAfterZoom = false;
    return true;
}

void TfrmEdtarIMG::aplicarZoom(ZoomStep step, int wheelDelta)
{
    const std::optional<ViewRect> next
        = nextZoomRect(m_zoom, step, QSize(m_zimage->width(), m_zimage->height()), wheelDelta);
    // A refused step changes nothing, neither the rectangle nor the preview.
    if (!next)
        return;
    m_zoom = *next;
    m_zimage->setProportionalCrop(true);
    // Without a picture the crop runs at once instead of waiting for zoomFinished.
    if (!m_zimage->hasPicture()) {
        Cortar();
        return;
    }
    // The preview is taken once the view has reached the new rectangle.
    m_cropAfterZoom = true;
    m_zimage->ZoomTo(m_zoom);
}

void TfrmEdtarIMG::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centred on the screen, whoever opens it.
    if (const QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
}

void TfrmEdtarIMG::rodaMouse(QWheelEvent *event)
{
    const int delta = event->angleDelta().y();
    if (delta != 0)
        aplicarZoom(ZoomStep::Wheel, delta);
    event->accept();
}

void TfrmEdtarIMG::wheelEvent(QWheelEvent *event)
{
    rodaMouse(event);
}

bool TfrmEdtarIMG::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Wheel) {
        rodaMouse(static_cast<QWheelEvent *>(event));
        // The wheel event is consumed here, so a child never handles it as well.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmEdtarIMG::Cortar()
{
    // What the form shows inside the frame (the picture or anything else under it).
    const QImage shot = grab(ui->JvMovableBevel1->interior()).toImage();
    // The frame's interior is 196 x 196 pixels (200 less a 2-pixel border on each side) and is
    // stretched to 200 x 200; RGB32 drops any alpha before the JPEG is written.
    const QImage scaled
        = shot.scaled(ResultSide, ResultSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
              .convertToFormat(QImage::Format_RGB32);

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(JpegQuality);
    // A failed encode keeps the previous crop and preview.
    if (!writer.write(scaled))
        return;
    m_jpeg = bytes;
    // The preview is decoded from the stored bytes, so it shows the JPEG exactly as it will be
    // used.
    m_preview = QImage::fromData(m_jpeg, "JPEG");
    ui->Image1->setPixmap(QPixmap::fromImage(m_preview));
    // Accepting becomes possible once a crop has been made.
    ui->Button9->setEnabled(true);
}
