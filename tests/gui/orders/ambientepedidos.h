#pragma once

// What the order windows' tests share: the program's forms hosted in this process with the
// receipt viewer, the one value a select on the stack's database gives (as "another
// session" would see it), and the receipt the viewer shows.

#include "programhost.h"
#include "session.h"
#include "teststack.h"
#include "untDetalhes.h"
#include "untPrincipal.h"

#include <QPlainTextEdit>
#include <QTimer>
#include <QtTest>

namespace pedidos::test
{

// The one value a select gives, line breaks and all ("" for NULL or no row).
inline QString um(const QString &select)
{
    const QString texto = mivo::test::adminText(select);
    return texto == QLatin1String("NULL") ? QString() : texto;
}

// The start-up's forms and the receipt viewer, with no city chosen and nothing restricted.
inline bool montarPrograma(mivo::test::ProgramHost &programa, QString *erro)
{
    if (!programa.start(erro))
        return false;
    frmDetalhes = new TfrmDetalhes(frmPrincipal); // freed with the main window
    mivo::session().setCity(QStringLiteral("NOCITY"), QString(), QString());
    mivo::session().setRestricted(false);
    return true;
}

// Runs `abrir` (which shows the receipt viewer modally) and returns what the viewer showed;
// the viewer is closed with Esc as an operator would.
template <class F> QString textoDoRecibo(F abrir, bool *fechouComEsc = nullptr)
{
    QString visto;
    bool mostrado = false;
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(frmDetalhes && frmDetalhes->isVisible());
        mostrado = true;
        visto = frmDetalhes->Memo1()->toPlainText();
        QTest::keyClick(frmDetalhes, Qt::Key_Escape);
    });
    abrir();
    if (fechouComEsc)
        *fechouComEsc = mostrado && !frmDetalhes->isVisible();
    return mostrado ? visto : QStringLiteral("<não mostrado>");
}

} // namespace pedidos::test
