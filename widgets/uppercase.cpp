/*
 * Turns a line edit's typed text into capitals, rewriting it only when something changed, cut to
 * maxLength and with the cursor kept.
 */
#include "uppercase.h"

#include <QLineEdit>

namespace mivo
{

void upperCaseWhileTyping(QLineEdit *campo, const QString &texto)
{
    const QString maiusculas = texto.toUpper();
    if (maiusculas == texto)
        return;
    const int posicao = campo->cursorPosition();
    campo->setText(maiusculas.left(campo->maxLength()));
    campo->setCursorPosition(posicao);
}

} // namespace mivo
