#pragma once

#include "boleto.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

class QPainter;

// The boleto as the statement prints it at the foot of its page: the payer's receipt, the
// cut line and the compensation part with the bar code.
namespace mivo
{

// What the boleto shows besides the decoded line.
struct BoletoTexts final {
    QString beneficiaryName = QStringLiteral("MIVO DELIVERY - GerenciaNet");
    QString guarantor = QStringLiteral("MIVO DELIVERY - GerenciaNet");
    QString payer; // the restaurant's name
    QString documentDate; // the day it is printed, dd/MM/yyyy
    QString paymentPlace = QStringLiteral("Pagável em qualquer banco ou lotérica");
    QStringList instructions;
    QString pixKey;
    QImage bankLogo; // null: the program draws the bank's code and name in a box
};

// The drawing's own size; paintBoleto keeps these proportions inside any rectangle.
QSizeF boletoSizeMm();

// Paints the boleto scaled to fit target (keeping its proportions, top aligned and centred
// across), on any painter: a report band, a preview, a picture.
void paintBoleto(
    QPainter &painter, const QRectF &target, const DecodedBoleto &boleto, const BoletoTexts &texts);

// The bank's logo file (bank code + ".bmp") in folder; null when there is none.
QImage loadBankLogo(const QString &folder, const DecodedBoleto &boleto);

// The name the drawn logo shows for a bank code ("Banco 999" for one not listed).
QString bankName(QStringView bankCode);

// The logo the program draws: bank code and name in a box.
void paintDrawnBankLogo(QPainter &painter, const QRectF &rect, const QString &bankCode);

} // namespace mivo
