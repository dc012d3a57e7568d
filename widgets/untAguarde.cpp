/*
 * Implements the wait popup behind the global frmAguarde pointer: a fixed-size frameless dialog
 * that centres itself each time it is shown, put up without blocking by mostrar and taken down by
 * fechar.
 */
#include "untAguarde.h"
#include "ui_untAguarde.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>

TfrmAguarde *frmAguarde = nullptr;

TfrmAguarde::TfrmAguarde(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , ui(std::make_unique<Ui::TfrmAguarde>())
{
    ui->setupUi(this);
    setFixedSize(464, 60);
}

TfrmAguarde::~TfrmAguarde()
{
    // Clears the global only when it points at this instance, so destroying some other popup
    // leaves the registered one intact.
    if (frmAguarde == this)
        frmAguarde = nullptr;
}

void TfrmAguarde::mostrar(const QString &texto)
{
    setTexto(texto);
    show();
    raise();
    // A window is painted only once the window system has mapped it; the fetch that follows
    // blocks the thread, so wait (briefly) for that before painting.
    QElapsedTimer espera;
    espera.start();
    // Waits at most 250 ms in 20 ms slices, and ExcludeUserInputEvents keeps clicks and keys from
    // being handled meanwhile.
    while (!testAttribute(Qt::WA_Mapped) && espera.elapsed() < 250)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    repaint();
}

void TfrmAguarde::fechar()
{
    // done() ends a modal exec with Accepted; hide() then also covers a showing started by
    // mostrar.
    if (isVisible())
        done(QDialog::Accepted);
    hide();
}

QString TfrmAguarde::texto() const
{
    return ui->Panel2->text();
}

void TfrmAguarde::setTexto(const QString &texto)
{
    ui->Panel2->setText(texto);
}

QLabel *TfrmAguarde::Panel2() const
{
    return ui->Panel2;
}

void TfrmAguarde::showEvent(QShowEvent *event)
{
    centralizarNaTela();
    QDialog::showEvent(event);
}

void TfrmAguarde::centralizarNaTela()
{
    // Falls back to the primary screen when the dialog has none yet; with no screen at all it
    // keeps its position.
    QScreen *tela = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!tela)
        return;
    const QRect area = tela->availableGeometry();
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
}
