#pragma once

#include "ZImage2.h"

#include <QByteArray>
#include <QDialog>
#include <QImage>
#include <QSize>
#include <memory>
#include <optional>

namespace Ui
{
class TfrmEdtarIMG;
}
class TMovableBevel;

// The editor's zoom steps: "--", "-", "+", "++" and one notch of the mouse wheel.
enum class ZoomStep { OutLarge, Out, In, InLarge, Wheel };

// The zoom rectangle after one step; nullopt when the step would leave an empty (or
// absurdly large) rectangle, and is then ignored. control is the picture control's size.
std::optional<ViewRect> nextZoomRect(
    const ViewRect &zoom, ZoomStep step, QSize control, int wheelDelta = 0);

// The picture editor: open a picture, zoom and pan it, place the fixed 200 x 200 frame
// over the part to keep and cut that part as a 200 x 200 JPEG (quality 90).
// Callers show it modally and, when it returns Accepted, take imagemJpeg().
class TfrmEdtarIMG final : public QDialog
{
    Q_OBJECT

public:
    static constexpr int ResultSide = 200;
    static constexpr int JpegQuality = 90;

    explicit TfrmEdtarIMG(QWidget *parent = nullptr);
    ~TfrmEdtarIMG() override;

    TZImage *ZImage() const { return m_zimage; }
    TMovableBevel *frame() const;
    ViewRect zoomRect() const { return m_zoom; }

    // Loads a picture file into the picture control; a file that cannot be read gives a
    // message and leaves the control as it was.
    bool carregarImagem(const QString &fileName);
    // One zoom step (also what the buttons and the wheel do).
    void aplicarZoom(ZoomStep step, int wheelDelta = 0);
    // "Cortar": the frame's interior as shown now, as a 200 x 200 JPEG, into the preview.
    void Cortar();

    // The last crop: the JPEG file bytes and the picture the preview shows.
    QByteArray imagemJpeg() const { return m_jpeg; }
    QImage imagem() const { return m_preview; }

protected:
    void showEvent(QShowEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void SpeedButton1Click();
    void rodaMouse(QWheelEvent *event);

    std::unique_ptr<Ui::TfrmEdtarIMG> ui;
    TZImage *m_zimage = nullptr;
    ViewRect m_zoom;
    bool m_cropAfterZoom = false;
    QByteArray m_jpeg;
    QImage m_preview;
};
