/*
 * Draws a boleto on any QPainter, laid out in millimetres: the payer's receipt at the top, a
 * dashed cut line with scissors, and the compensation part with the bar code below. paintBoleto
 * computes one scale and translation, and every helper then works in millimetres converted to
 * points through mm and mmRect, so that single scale resizes the whole drawing. Most boxes are
 * Field values drawn by drawRow and drawField as a frame with a small caption and a value. The
 * bank line and logo are shared by both parts. The bar code width comes from
 * interleaved2of5Modules times the module size.
 */
#include "boletodrawing.h"

#include "bandedreport.h"
#include "itfbarcode.h"

#include <QDir>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace mivo
{

namespace
{

// The drawing is laid out in millimetres on a 200 mm wide sheet, the width of a boleto
// inside the report's margins.
constexpr qreal kWidthMm = 200;
// Together with kWidthMm this sets the proportions paintBoleto keeps. The compensation part fills
// it exactly: from 58, the bank line, four rows of 6.5, the 21 mm instructions, the 10 mm payer
// box, the 4.5 mm guarantor line, 16 mm of bar code and the 5 mm PIX line end at 148.5.
constexpr qreal kHeightMm = 148.5;
// The bar code is drawn modules × 0.254 mm wide, so its width follows the symbol's module count
// rather than a fixed size.
constexpr qreal kModuleMm = 0.254; // narrow bar, the bank's minimum is 0.25 mm
constexpr qreal kBarHeightMm = 13;
// The bar code starts this far from the left edge; the right side stays clear while 5 + modules ×
// 0.254 stays under 200.
constexpr qreal kQuietZoneMm = 5;

// Every coordinate below is given in millimetres and converted here, so the painter's transform
// set in paintBoleto applies to all of it alike.
qreal mm(qreal v)
{
    return mmToPt(v);
}

QRectF mmRect(qreal x, qreal y, qreal w, qreal h)
{
    return QRectF(mm(x), mm(y), mm(w), mm(h));
}

// Draws in the painter's current font, so callers set the font first. Text too wide for the rect
// is cut with an ellipsis on one line, so a long value never spills into the next box.
void text(QPainter &painter, const QRectF &rect, Qt::Alignment alignment, const QString &s)
{
    const QFontMetricsF metrics(painter.font());
    painter.drawText(rect, int(alignment) | Qt::TextSingleLine,
        metrics.elidedText(s, Qt::ElideRight, rect.width()));
}

// A field of the boleto: a framed box, its caption small at the top, its value below.
struct Field {
    // Left edge and width in millimetres; the row supplies y and height.
    qreal x;
    qreal w;
    QString label;
    QString value;
    Qt::Alignment alignment = Qt::AlignLeft;
    bool bold = false;
};

// Leaves the pen, brush and font changed, so code drawing after a row sets its own. The caption is
// 5 pt at the top with a 0.8 mm inset; the value is 8 pt at the bottom in the field's alignment.
// An empty value draws only the frame and caption.
void drawField(QPainter &painter, qreal y, qreal h, const Field &f)
{
    const QRectF box = mmRect(f.x, y, f.w, h);
    painter.setPen(QPen(Qt::black, 0.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box);
    painter.setFont(reportFont(5));
    text(painter, box.adjusted(mm(0.8), mm(0.3), -mm(0.8), 0), Qt::AlignLeft | Qt::AlignTop,
        f.label);
    if (!f.value.isEmpty()) {
        painter.setFont(reportFont(8, f.bold));
        text(painter, box.adjusted(mm(0.8), 0, -mm(0.8), -mm(0.4)), f.alignment | Qt::AlignBottom,
            f.value);
    }
}

// Every field of a row shares the same top and height; only x and width differ.
void drawRow(QPainter &painter, qreal y, qreal h, std::initializer_list<Field> fields)
{
    for (const Field &f : fields)
        drawField(painter, y, h, f);
}

// Logo, bank number and typeable line: the top of both parts.
void drawBankLine(QPainter &painter, qreal y, const DecodedBoleto &boleto, const QImage &logo)
{
    // A 40 × 7 mm slot half a millimetre below y. Without a logo image, the code and name are
    // drawn in a box instead.
    const QRectF logoRect = mmRect(0, y + 0.5, 40, 7);
    if (logo.isNull())
        paintDrawnBankLogo(painter, logoRect, boleto.bankCode);
    else
        painter.drawImage(logoRect, logo);

    // The two short bars at 41 and 59 mm frame the bank number. The rule at y + 8 closes the bank
    // line, which is where both parts start their first row (12 = 4 + 8 for the receipt, top + 8
    // for the compensation).
    painter.setPen(QPen(Qt::black, 1.2));
    painter.drawLine(QPointF(mm(41), mm(y + 1)), QPointF(mm(41), mm(y + 8)));
    painter.drawLine(QPointF(mm(59), mm(y + 1)), QPointF(mm(59), mm(y + 8)));
    painter.drawLine(QPointF(0, mm(y + 8)), QPointF(mm(kWidthMm), mm(y + 8)));
    painter.setFont(reportFont(13, true));
    text(painter, mmRect(41, y + 1, 18, 7), Qt::AlignCenter, boleto.bankNumber);
    painter.setFont(reportFont(10, true));
    // The typeable line fills the width right of the bank number, aligned right.
    text(painter, mmRect(60, y + 1, kWidthMm - 60, 7), Qt::AlignRight | Qt::AlignVCenter,
        boleto.printedLine);
}

// All proportions are fractions of size, so the mark scales as a whole. save and restore keep its
// antialiasing and pen from leaking into the caller.
void drawScissors(QPainter &painter, const QPointF &centre, qreal size)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, size * 0.08));
    painter.setBrush(Qt::NoBrush);
    const qreal r = size * 0.18;
    // Two finger rings on the left, blades crossing towards the right.
    painter.drawEllipse(QPointF(centre.x() - size * 0.35, centre.y() - size * 0.22), r, r);
    painter.drawEllipse(QPointF(centre.x() - size * 0.35, centre.y() + size * 0.22), r, r);
    painter.drawLine(QPointF(centre.x() - size * 0.2, centre.y() - size * 0.14),
        QPointF(centre.x() + size * 0.5, centre.y() + size * 0.2));
    painter.drawLine(QPointF(centre.x() - size * 0.2, centre.y() + size * 0.14),
        QPointF(centre.x() + size * 0.5, centre.y() - size * 0.2));
    painter.restore();
}

void drawReceipt(QPainter &painter, const DecodedBoleto &b, const BoletoTexts &t)
{
    painter.setPen(Qt::black);
    painter.setFont(reportFont(8, true));
    text(painter, mmRect(0, 0, 100, 4), Qt::AlignLeft | Qt::AlignVCenter,
        QStringLiteral("Recibo do pagador"));
    drawBankLine(painter, 4, b, t.bankLogo);

    // Width of the left column; the courier box starts just right of it, at 130.
    const qreal left = 128;
    drawRow(painter, 12, 6.5,
        { { 0, 85, QStringLiteral("Beneficiário"), t.beneficiaryName },
            { 85, left - 85, QStringLiteral("Agencia / Codigo Beneficiário"),
                b.beneficiaryCode } });
    drawRow(painter, 18.5, 6.5, { { 0, left, QStringLiteral("Pagador"), t.payer } });
    drawRow(painter, 25, 6.5,
        { { 0, 30, QStringLiteral("Nosso Número"), b.ownNumber },
            { 30, 22, QStringLiteral("Vencimento"), b.dueDateText, Qt::AlignLeft, true },
            { 52, 30, QStringLiteral("Número do Documento"), b.documentNumber },
            { 82, 14, QStringLiteral("Espécie"), QStringLiteral("R$") },
            { 96, left - 96, QStringLiteral("Valor do Documento"), b.valueText, Qt::AlignRight,
                true } });

    // Delivery acknowledgement: two caption lines, then the date and the signature.
    drawRow(painter, 31.5, 7,
        { { 0, 58, QString(), QString() }, { 58, 22, QStringLiteral("Data"), QString() },
            { 80, left - 80, QStringLiteral("Assinatura"), QString() } });
    // The first acknowledgement field has no caption, so its two lines are written here by hand,
    // 2.5 mm apart, in the same 5 pt caption font.
    painter.setFont(reportFont(5));
    text(painter, mmRect(0.8, 31.8, 56, 3), Qt::AlignLeft | Qt::AlignTop,
        QStringLiteral("Recebemos o Título / Ausente"));
    text(painter, mmRect(0.8, 34.3, 56, 3), Qt::AlignLeft | Qt::AlignTop,
        QStringLiteral("com as caracteristícas acima"));

    drawRow(painter, 38.5, 14, { { 0, left, QStringLiteral("Para uso do banco"), QString() } });
    painter.setFont(reportFont(6));
    // At most four instruction lines of 2.7 mm from 41.2; the fourth ends at 52.0, inside the box
    // that ends at 52.5. Extra lines are not drawn.
    for (int i = 0; i < std::min<qsizetype>(t.instructions.size(), 4); ++i) {
        text(painter, mmRect(0.8, 41.2 + i * 2.7, left - 1.6, 2.7),
            Qt::AlignLeft | Qt::AlignVCenter, t.instructions.at(i));
    }

    // The courier's box beside it.
    const QRectF courier = mmRect(130, 12, kWidthMm - 130, 40.5);
    painter.setPen(QPen(Qt::black, 0.5));
    painter.drawRect(courier);
    painter.setFont(reportFont(5, true));
    text(painter, mmRect(131, 12.5, kWidthMm - 132, 3.5), Qt::AlignLeft | Qt::AlignVCenter,
        QStringLiteral("Motivo de não entrega. (Para uso da empresa entregadora)"));
    // Built once and kept for every later drawing.
    static const QStringList reasons { QStringLiteral("[   ] Mudou-se"),
        QStringLiteral("[   ] Recusado"), QStringLiteral("[   ] Desconhecido"),
        QStringLiteral("[   ] Ausente"), QStringLiteral("[   ] Não procurado"),
        QStringLiteral("[   ] Falecido"), QStringLiteral("[   ] Não existe nº. indicado"),
        QStringLiteral("[   ] Endereço insuficiente"),
        QStringLiteral("[   ] Outros (anotar no verso)") };
    painter.setFont(reportFont(6));
    for (int i = 0; i < reasons.size(); ++i) {
        // The first five reasons go in the column at 131 mm and the rest at 163 mm. Each column
        // restarts its rows through i % 5, so reason 7 lands at x 163, y 17.5 + 2 × 6.5 = 30.5.
        const qreal x = i < 5 ? 131 : 163;
        const qreal w = i < 5 ? 31 : kWidthMm - 164;
        text(painter, mmRect(x, 17.5 + (i % 5) * 6.5, w, 5), Qt::AlignLeft | Qt::AlignVCenter,
            reasons.at(i));
    }
}

// The dashed line starts at 9 mm, leaving the left gap for the scissors centred at 4.5 mm. The pen
// is restored before drawScissors, which saves and sets its own.
void drawCutLine(QPainter &painter, qreal y)
{
    painter.save();
    QPen dashed(Qt::black, 0.6, Qt::DashLine);
    painter.setPen(dashed);
    painter.drawLine(QPointF(mm(9), mm(y)), QPointF(mm(kWidthMm), mm(y)));
    painter.restore();
    drawScissors(painter, QPointF(mm(4.5), mm(y)), mm(6));
}

// The left column is 150 mm and the right one the remaining 50. y advances by each row's height,
// so the heights below decide where the bar code lands.
void drawCompensation(QPainter &painter, qreal top, const DecodedBoleto &b, const BoletoTexts &t)
{
    drawBankLine(painter, top, b, t.bankLogo);
    const qreal left = 150;
    const qreal right = kWidthMm - left;
    qreal y = top + 8;
    drawRow(painter, y, 6.5,
        { { 0, left, QStringLiteral("Local de Pagamento"), t.paymentPlace },
            { left, right, QStringLiteral("Vencimento"), b.dueDateText, Qt::AlignRight, true } });
    y += 6.5;
    drawRow(painter, y, 6.5,
        { { 0, left, QStringLiteral("Beneficiário"), t.beneficiaryName },
            { left, right, QStringLiteral("Agência / Código Beneficiário"), b.beneficiaryCode,
                Qt::AlignRight } });
    y += 6.5;
    drawRow(painter, y, 6.5,
        { { 0, 28, QStringLiteral("Data do Documento"), t.documentDate },
            { 28, 40, QStringLiteral("Número do Documento"), b.documentNumber },
            { 68, 22, QStringLiteral("Espécie Doc."), QStringLiteral("26") },
            { 90, 18, QStringLiteral("Aceite"), QString() },
            { 108, left - 108, QStringLiteral("Data do Processamento"), QString() },
            { left, right, QStringLiteral("Nosso Número"), b.ownNumber, Qt::AlignRight } });
    y += 6.5;
    drawRow(painter, y, 6.5,
        { { 0, 28, QStringLiteral("Carteira"), QStringLiteral("17") },
            { 28, 22, QStringLiteral("Espécie"), QStringLiteral("R$") },
            { 50, 50, QStringLiteral("Quantidade"), QString() },
            { 100, left - 100, QStringLiteral("Valor"), b.valueText, Qt::AlignRight },
            { left, right, QStringLiteral("( = ) Valor do Documento"), b.valueText, Qt::AlignRight,
                true } });
    y += 6.5;

    drawRow(painter, y, 21,
        { { 0, left,
            QStringLiteral("Instruções (Todas as informações deste bloqueto são de exclusiva "
                           "responsabilidade do beneficiário.)"),
            QString() } });
    // Up to five red instruction lines of 3.5 mm from y + 3 (3 + 5 × 3.5 = 20.5, inside the 21 mm
    // box). They are drawn before the right-column rows, whose drawField calls set the pen back to
    // black for their frames.
    painter.setPen(Qt::red);
    painter.setFont(reportFont(7));
    for (int i = 0; i < std::min<qsizetype>(t.instructions.size(), 5); ++i) {
        text(painter, mmRect(0.8, y + 3 + i * 3.5, left - 1.6, 3.5),
            Qt::AlignLeft | Qt::AlignVCenter, t.instructions.at(i));
    }
    // Three 7 mm boxes stacked in the right column fill the same 21 mm as the instructions box.
    drawRow(painter, y, 7,
        { { left, right, QStringLiteral("( - ) Desconto / Abatimento"), QString() } });
    drawRow(
        painter, y + 7, 7, { { left, right, QStringLiteral("( + ) Mora / Multa"), QString() } });
    drawRow(
        painter, y + 14, 7, { { left, right, QStringLiteral("( = ) Valor Cobrado"), QString() } });
    y += 21;

    drawRow(painter, y, 10,
        { { 0, left, QStringLiteral("Pagador"), QString() },
            { left, right, QStringLiteral("Código de Baixa"), QString() } });
    // The payer box has an empty value. The name is written here in 8 pt near its top instead,
    // with a CPF / CNPJ caption at 112 mm that has no value.
    painter.setPen(Qt::black);
    painter.setFont(reportFont(8));
    text(painter, mmRect(0.8, y + 2.5, 110, 3.5), Qt::AlignLeft | Qt::AlignVCenter, t.payer);
    painter.setFont(reportFont(5));
    text(painter, mmRect(112, y + 0.3, 37, 3), Qt::AlignLeft | Qt::AlignTop,
        QStringLiteral("CPF / CNPJ"));
    y += 10;

    painter.setFont(reportFont(6));
    text(painter, mmRect(0.8, y, 20, 4.5), Qt::AlignLeft | Qt::AlignVCenter,
        QStringLiteral("Sacador/Avalista:"));
    painter.setFont(reportFont(7));
    text(painter, mmRect(20, y, 100, 4.5), Qt::AlignLeft | Qt::AlignVCenter, t.guarantor);
    // The rule closes the guarantor line; the caption sits right aligned just below it.
    painter.setPen(QPen(Qt::black, 0.5));
    painter.drawLine(QPointF(0, mm(y + 4.5)), QPointF(mm(kWidthMm), mm(y + 4.5)));
    painter.setFont(reportFont(6));
    text(painter, mmRect(115, y + 4.7, kWidthMm - 115, 3), Qt::AlignRight | Qt::AlignTop,
        QStringLiteral("Autenticação Mecânica - Ficha de Compensação"));
    y += 4.5;

    // A module count of 0 means the symbol could not be made. The bar code is then left out, and
    // the rest of the boleto is still drawn. The bars start 1.5 mm below the rule and are 13 mm
    // tall; y moves on 16 mm.
    const int modules = interleaved2of5Modules(b.barCode);
    if (modules > 0) {
        paintInterleaved2of5(
            painter, mmRect(kQuietZoneMm, y + 1.5, modules * kModuleMm, kBarHeightMm), b.barCode);
    }
    y += 16;

    painter.setPen(Qt::red);
    painter.setFont(reportFont(8, true));
    // The key is appended as given; an empty key leaves the caption alone.
    text(painter, mmRect(0, y, kWidthMm, 5), Qt::AlignLeft | Qt::AlignVCenter,
        QStringLiteral("Pague com PIX: ") + t.pixKey);
}

} // namespace

QSizeF boletoSizeMm()
{
    // Millimetres, not points; callers use it to size a target with the drawing's proportions.
    return QSizeF(kWidthMm, kHeightMm);
}

void paintBoleto(
    QPainter &painter, const QRectF &target, const DecodedBoleto &boleto, const BoletoTexts &texts)
{
    // An empty target returns before the painter is touched.
    if (target.isEmpty())
        return;
    // The smaller of the two ratios, so the whole drawing fits. For example, a target twice the
    // drawing's width and exactly its height gives scale 1, and the translation then shifts it
    // right by half its width to centre it, keeping it top aligned.
    const qreal scale = std::min(target.width() / mm(kWidthMm), target.height() / mm(kHeightMm));
    // save and restore bracket the translation and scale, so the caller's transform is unchanged
    // afterwards.
    painter.save();
    painter.translate(target.left() + (target.width() - mm(kWidthMm) * scale) / 2, target.top());
    painter.scale(scale, scale);
    drawReceipt(painter, boleto, texts);
    drawCutLine(painter, 55);
    drawCompensation(painter, 58, boleto, texts);
    painter.restore();
}

QImage loadBankLogo(const QString &folder, const DecodedBoleto &boleto)
{
    // An empty folder or file name gives a null image without touching the disk. A missing or
    // unreadable file also gives a null QImage, which callers treat as "no logo".
    if (folder.isEmpty() || boleto.logoFileName.isEmpty())
        return {};
    return QImage(QDir(folder).filePath(boleto.logoFileName));
}

// A linear search of a fixed table. Codes match only exactly, so "1" does not find "001". Unlisted
// codes give "Banco " followed by the code as passed.
QString bankName(QStringView bankCode)
{
    struct Bank {
        const char16_t *code;
        const char16_t *name;
    };
    static constexpr Bank kBanks[] = {
        { u"001", u"Banco do Brasil" },
        { u"004", u"Banco do Nordeste" },
        { u"033", u"Santander" },
        { u"041", u"Banrisul" },
        { u"070", u"BRB" },
        { u"077", u"Banco Inter" },
        { u"104", u"Caixa" },
        { u"208", u"BTG Pactual" },
        { u"237", u"Bradesco" },
        { u"260", u"Nubank" },
        { u"336", u"C6 Bank" },
        { u"341", u"Itaú" },
        { u"364", u"Gerencianet" },
        { u"422", u"Safra" },
        { u"748", u"Sicredi" },
        { u"756", u"Sicoob" },
    };
    for (const Bank &bank : kBanks) {
        if (bankCode == QStringView(bank.code))
            return QString::fromUtf16(bank.name);
    }
    return QStringLiteral("Banco ") + bankCode.toString();
}

// The box is split at 32% of its width: the code on the left, the name on the right with 2 units
// of inset. Font sizes are fractions of the rect's height in painter units, never below 1. For
// example, a height of 20 gives 11 and 7. save and restore keep the pen, brush and font local.
void paintDrawnBankLogo(QPainter &painter, const QRectF &rect, const QString &bankCode)
{
    painter.save();
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect);
    const qreal split = rect.width() * 0.32;
    const QRectF codeRect(rect.left(), rect.top(), split, rect.height());
    painter.drawLine(codeRect.topRight(), codeRect.bottomRight());
    painter.setFont(reportFont(std::max(1, int(rect.height() * 0.55)), true));
    text(painter, codeRect, Qt::AlignCenter, bankCode);
    painter.setFont(reportFont(std::max(1, int(rect.height() * 0.38)), true));
    text(painter, rect.adjusted(split + 2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
        bankName(bankCode));
    painter.restore();
}

} // namespace mivo
