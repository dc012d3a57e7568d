#pragma once
// What the register tests do as an operator does: put the focus on a control, type into a
// field, empty it; and the one value the database holds afterwards.

#include "teststack.h"

#include <QLineEdit>
#include <QtTest>

namespace operador
{

// The first column of the first row the database admin reads, or "(nenhuma linha)".
inline QString valorAdmin(const QString &sql)
{
    const QStringList linhas = mivo::test::adminSql(sql);
    return linhas.isEmpty() ? QStringLiteral("(nenhuma linha)")
                            : linhas.first().section(QLatin1Char('\t'), 0, 0);
}

// Puts the focus on a control as a click would. The offscreen platform does not give the
// activation back to the main window when a modal dialog or popup closes: take it back.
inline void focar(QWidget *controle)
{
    if (!controle->window()->isActiveWindow()) {
        controle->window()->activateWindow();
        if (!QTest::qWaitForWindowActive(controle->window()))
            qWarning("the window did not become active");
    }
    controle->setFocus(Qt::OtherFocusReason);
}

// Types into a field as an operator does: focus it, go to its start, type.
inline void digitar(QLineEdit *campo, const QString &texto)
{
    focar(campo);
    campo->selectAll();
    if (!campo->inputMask().isEmpty())
        campo->home(false);
    for (const QChar c : texto) {
        if (c.unicode() < 0x80)
            QTest::keyClick(campo, c.toLatin1());
        else // QTest knows no key for it: the event carries the letter alone, as a dead key does
            QTest::sendKeyEvent(QTest::Click, campo, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Empties a field as an operator does: select everything, Backspace.
inline void apagarCampo(QLineEdit *campo)
{
    digitar(campo, QString());
    campo->selectAll();
    QTest::keyClick(campo, Qt::Key_Backspace);
}

} // namespace operador
