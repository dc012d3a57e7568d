/*
 * Draws digits as an Interleaved 2 of 5 bar code using the zint library. encode turns the digits
 * into zint's vector form, and paintInterleaved2of5 stretches each of its rectangles into the
 * target. interleaved2of5Modules runs the same encode, so sizing and drawing accept and reject the
 * same input. Each zint symbol is held in a unique_ptr whose deleter calls ZBarcode_Delete,
 * freeing it on every return path.
 */
#include "itfbarcode.h"

#include <QPainter>

#include <zint.h>

#include <memory>

namespace mivo
{

namespace
{

struct SymbolDeleter final {
    void operator()(zint_symbol *symbol) const { ZBarcode_Delete(symbol); }
};
using Symbol = std::unique_ptr<zint_symbol, SymbolDeleter>;

// The vector form of the symbol, or null with the reason in error.
Symbol encode(QStringView digits, QString *error)
{
    // Non-digits are checked before emptiness, so any other character reports the digit message
    // even in a short string.
    for (QChar c : digits) {
        if (c < u'0' || c > u'9') {
            if (error)
                *error = QStringLiteral("only digits can be drawn");
            return {};
        }
    }
    if (digits.isEmpty()) {
        if (error)
            *error = QStringLiteral("nothing to draw");
        return {};
    }
    Symbol symbol(ZBarcode_Create());
    if (!symbol) {
        if (error)
            *error = QStringLiteral("out of memory");
        return {};
    }
    symbol->symbology = BARCODE_C25INTER;
    symbol->show_hrt = 0;
    // With option_2 at 0 the digits are encoded as given, with no check digit added.
    symbol->option_2 = 0; // the bank's number already ends in its own check digit
    const QByteArray data = digits.toLatin1();
    const int rc = ZBarcode_Encode_and_Buffer_Vector(symbol.get(),
        reinterpret_cast<const unsigned char *>(data.constData()), int(data.size()), 0);
    // Only results at or above ZINT_ERROR fail; zint warnings below it still draw. A missing
    // vector also counts as failure, with zint's own error text.
    if (rc >= ZINT_ERROR || !symbol->vector) {
        if (error)
            *error = QString::fromLatin1(symbol->errtxt);
        return {};
    }
    return symbol;
}

} // namespace

bool paintInterleaved2of5(
    QPainter &painter, const QRectF &target, QStringView digits, QString *error)
{
    const Symbol symbol = encode(digits, error);
    if (!symbol)
        return false;
    const zint_vector *vector = symbol->vector;
    if (vector->width <= 0 || vector->height <= 0) {
        if (error)
            *error = QStringLiteral("empty symbol");
        return false;
    }
    // Vector units are stretched independently on each axis, so the bars take the target's full
    // width and height whatever its aspect.
    const qreal sx = target.width() / qreal(vector->width);
    const qreal sy = target.height() / qreal(vector->height);

    painter.save();
    // Edges stay sharp on raster devices; a blurred edge reads as a wider bar.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (const zint_vector_rect *r = vector->rectangles; r; r = r->next) {
        painter.drawRect(QRectF(target.left() + qreal(r->x) * sx, target.top() + qreal(r->y) * sy,
            qreal(r->width) * sx, qreal(r->height) * sy));
    }
    painter.restore();
    return true;
}

int interleaved2of5Modules(QStringView digits)
{
    const Symbol symbol = encode(digits, nullptr);
    // The symbol's width in zint's module units; 0 when encode refused the digits.
    return symbol ? symbol->width : 0;
}

} // namespace mivo
