#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The boleto's typeable line (linha digitável), decoded for printing beside the statement.
// The boleto is issued elsewhere; this only reads the 47 digits back.
namespace mivo
{

// The four check digits a typeable line carries, in the order they appear.
enum class BoletoCheckField {
    Field1, // positions 1-9, digit at 10 (modulo 10)
    Field2, // positions 11-20, digit at 21 (modulo 10)
    Field3, // positions 22-31, digit at 32 (modulo 10)
    BarCode, // the bar code's general digit at 33 (modulo 11)
};

struct DecodedBoleto final {
    QString digits; // the 47 digits
    QString printedLine; // "99999.99999 99999.999999 99999.999999 9 99999999999999"
    QString bankCode; // positions 1-3
    QString bankNumber; // bank code, "-", its modulo 11 digit ("001-9")
    QString logoFileName; // bank code + ".bmp"
    QString beneficiaryCode; // "3394/" + positions 12-18
    QString ownNumber; // positions 12-20 and 22-29 (17 digits)
    QString documentNumber; // characters 9 to 17 of the own number
    int dueFactor = 0; // positions 34-37
    QDate dueDate; // invalid for factor 0000: a boleto without due date
    QString dueDateText; // dd/MM/yyyy, empty without due date
    qint64 valueCents = 0; // positions 38-47
    QString valueText; // two decimals, decimal comma, no grouping ("139,00")
    QString barCode; // the 44-digit bar code number
    QList<BoletoCheckField> wrongCheckDigits; // empty when every check digit matches

    bool checkDigitsValid() const { return wrongCheckDigits.isEmpty(); }
};

constexpr int kTypeableLineLength = 47;
constexpr int kBarCodeLength = 44;

// The digits of a typed or scanned line; everything else (dots, blanks) is dropped.
QString typeableLineDigits(QStringView text);

// Decodes a typeable line. Only its digits count; anything but 47 of them is refused
// (nullopt). Wrong check digits do not refuse the line: they are listed in the result so
// the operator can be told which field was mistyped. The due date depends on the day the
// line is read (the factor cycle restarted in 2025), hence today.
std::optional<DecodedBoleto> decodeTypeableLine(QStringView text, const QDate &today);

// The due date a factor means: 07/10/1997 + factor days, in the 9000-day cycle nearest to
// today (factor 1000 is 03/07/2000 and again 22/02/2025). Factor 0 means no due date.
QDate dueDateForFactor(int factor, const QDate &today);

// Modulo 10 check digit of a typeable line's field (weights 2,1,2,... from the right,
// two-digit products summed digit by digit).
int fieldCheckDigit(QStringView digits);
// Modulo 11 general digit of a bar code, given its 43 other digits (weights 2..9 from the
// right, repeating; results 0, 10 and 11 give 1).
int barCodeCheckDigit(QStringView digits43);
// Modulo 11 digit printed after the bank code (weights 2,3,4 from the right; 10 and 11
// give 0).
int bankCheckDigit(QStringView bankCode);

// A short Portuguese name of a check field, for the statement window's warning.
QString boletoCheckFieldName(BoletoCheckField field);

} // namespace mivo
