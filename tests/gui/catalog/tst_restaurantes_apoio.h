#pragma once
// What the restaurant register's tests share: the window opened from its menu entry, its
// controls by name, typing as an operator does, and the dialogs it opens answered.

#include "operador.h"
#include "programhost.h"
#include "untAguarde.h"
#include "untPrincipal.h"

#include "untEdtarIMG.h"
#include "untRestaurantes.h"
#include "untTaxaEntrega.h"

#include "datagrid.h"
#include "numberedit.h"

#include "recordset.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QImageWriter>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>

namespace apoio
{

// Opens the register through "Restaurantes" and waits for its list (at least `linhas` rows).
inline TfrmRestaurantes *abrir(int linhas)
{
    mivo::test::action("Restaurantes1")->trigger();
    TfrmRestaurantes *janela = frmPrincipal->janela<TfrmRestaurantes>();
    if (!janela || !QTest::qWaitForWindowExposed(janela))
        return nullptr;
    auto *lista = janela->findChild<mivo::RecordSet *>(QStringLiteral("qrRestaurant"));
    const bool carregou = QTest::qWaitFor(
        [&] {
            return !janela->tmLoad()->isActive() && frmAguarde->isHidden()
                && lista->recordCount() >= linhas;
        },
        30000);
    return carregou ? janela : nullptr;
}

// Puts the focus on a control as a click would (the registers' tests do the same).
using operador::focar;

// Types into a field as an operator does: focus it, select what it holds, type.
inline void digitar(QLineEdit *campo, const QString &texto)
{
    focar(campo);
    campo->selectAll();
    if (!campo->inputMask().isEmpty()) {
        QTest::keyClick(campo, Qt::Key_Delete);
        campo->home(false);
    } else if (!texto.isEmpty()) {
        QTest::keyClick(campo, Qt::Key_Delete);
    }
    for (const QChar c : texto) {
        if (c.unicode() < 0x80)
            QTest::keyClick(campo, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, campo, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Empties a field: select everything, Delete.
inline void apagar(QLineEdit *campo)
{
    focar(campo);
    campo->selectAll();
    QTest::keyClick(campo, Qt::Key_Delete);
}

// A key to the window as the operator presses it: into the focused control.
inline void tecla(QWidget *janela, Qt::Key key)
{
    QWidget *alvo = QApplication::focusWidget();
    if (!alvo || !janela->isAncestorOf(alvo))
        alvo = janela;
    QTest::keyClick(alvo, key);
}

// Types keys into whatever has the focus, one at a time (the hours fields move on by
// themselves after four digits).
inline void digitarNoFoco(const QString &texto)
{
    for (const QChar c : texto)
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
}

// Runs `answer` on the next modal dialog of type T once it is on screen.
template <class T> QPointer<QTimer> responder(std::function<void(T *)> answer)
{
    auto *timer = new QTimer;
    auto inicio = std::make_shared<QElapsedTimer>();
    inicio->start();
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        T *dialog = mivo::test::modalDialog<T>();
        if (!dialog) {
            if (inicio->elapsed() > 30000) {
                qWarning("no dialog came");
                timer->deleteLater();
            }
            return;
        }
        timer->stop();
        timer->deleteLater();
        answer(dialog);
    });
    timer->start(20);
    return timer;
}

// A picture file's bytes.
inline QByteArray imagem(const char *formato, int lado = 64, QColor cor = Qt::darkRed)
{
    QImage img(lado, lado, QImage::Format_RGB32);
    img.fill(cor);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, formato).write(img);
    return bytes;
}

inline bool gravarArquivo(const QString &caminho, const QByteArray &bytes)
{
    QFile f(caminho);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace apoio
