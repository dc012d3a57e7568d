// Opens the picture editor on a picture (or a drawn one), zooms one step out, moves the
// frame and cuts; writes the 200 x 200 JPEG and stays open a while for a screenshot.
//   images_editor_demo [--picture FILE] [--out FILE] [--hold MS]
#include "movablebevel.h"
#include "untEdtarIMG.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

namespace
{

// Draws a 900 x 600 picture, with a gradient, shapes and text, to crop when no --picture is given.
QImage drawnPicture()
{
    QImage img(900, 600, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient sky(0, 0, 0, 600);
    sky.setColorAt(0, QColor(70, 130, 200));
    sky.setColorAt(1, QColor(250, 220, 160));
    p.fillRect(img.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(250, 200, 40));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(680, 150), 70, 70);
    p.setBrush(QColor(60, 120, 60));
    p.drawEllipse(QRectF(-200, 420, 800, 400));
    p.setBrush(QColor(40, 90, 50));
    p.drawEllipse(QRectF(350, 450, 800, 400));
    p.setBrush(QColor(200, 40, 40));
    p.drawRoundedRect(QRectF(330, 250, 220, 160), 20, 20);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(48);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(330, 250, 220, 160), Qt::AlignCenter, QStringLiteral("Mivo"));
    return img;
}

// Pumps events for up to `ms` while polling `done`, then returns its final value; with `done`
// always false it just keeps the window live for `ms`.
bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return done();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({ "picture", "picture file to open", "file" });
    parser.addOption({ "out", "where to write the cut JPEG", "file", "editor-demo.jpg" });
    parser.addOption({ "hold", "milliseconds to stay open at the end", "ms", "0" });
    parser.process(app);

    // The drawn PNG lives in a temporary directory that is removed on exit.
    QTemporaryDir dir;
    QString picture = parser.value("picture");
    if (picture.isEmpty()) {
        picture = dir.filePath("demo.png");
        drawnPicture().save(picture, "PNG");
    }

    TfrmEdtarIMG editor;
    editor.show();
    // Loading happens after show; on failure the demo exits with 1.
    if (!editor.carregarImagem(picture)) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(picture));
        return 1;
    }
    auto *use = editor.findChild<QPushButton *>("Button9");
    editor.findChild<QPushButton *>("Button6")->click(); // "-", animated, then a crop
    // Button9 becoming enabled marks the crop as ready; waits up to 5 s.
    if (!waitFor([use] { return use->isEnabled(); }, 5000)) {
        std::fprintf(stderr, "no crop after the zoom step\n");
        return 1;
    }
    // Moves the frame to 260,170 before cutting.
    editor.frame()->move(260, 170);
    editor.findChild<QPushButton *>("Button3")->click(); // "Cortar"

    // Decoded only to check its size; the bytes written to the file are those of imagemJpeg.
    const QImage result = QImage::fromData(editor.imagemJpeg(), "JPEG");
    QFile out(parser.value("out"));
    if (!out.open(QIODevice::WriteOnly) || out.write(editor.imagemJpeg()) < 0)
        return 1;
    out.close();
    std::printf("view %d,%d,%d,%d; cut %dx%d JPEG, %lld bytes -> %s\n",
        editor.ZImage()->currentView().left, editor.ZImage()->currentView().top,
        editor.ZImage()->currentView().right, editor.ZImage()->currentView().bottom, result.width(),
        result.height(), static_cast<long long>(editor.imagemJpeg().size()),
        qPrintable(out.fileName()));
    // Holds for --hold ms (0 by default) for a screenshot.
    waitFor([] { return false; }, parser.value("hold").toInt());
    // Exit code 0 only for a 200 x 200 cut.
    return result.size() == QSize(200, 200) ? 0 : 1;
}
