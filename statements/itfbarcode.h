#pragma once

#include <QRectF>
#include <QString>
#include <QStringView>

class QPainter;

namespace mivo
{

// Draws digits as an Interleaved 2 of 5 bar code (the boleto's bar code) filling target:
// the bars take its whole height, the symbol its whole width. No text under the bars and no
// added check digit; the quiet zones around it are the caller's. Returns false, drawing
// nothing, when the symbol cannot be made (error says why).
bool paintInterleaved2of5(
    QPainter &painter, const QRectF &target, QStringView digits, QString *error = nullptr);

// Width of the symbol in narrow-bar modules, for sizing the target (the boleto asks for a
// narrow bar of about 0.25 mm); 0 when it cannot be made.
int interleaved2of5Modules(QStringView digits);

} // namespace mivo
