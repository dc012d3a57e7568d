/*
 * Decodes a boleto typeable line of kTypeableLineLength digits and checks its check digits.
 * decodeTypeableLine keeps only the digits and slices fields at 1-based positions. It rebuilds the
 * 44-digit bar code order and finds the due date from the factor. It then recomputes the modulo-10
 * digit of each of the three fields and the modulo-11 digit of the bar code, and lists every
 * mismatch instead of rejecting the line.
 */
#include "boleto.h"

#include <cstdlib>

namespace mivo
{

namespace
{

// Factor 1000 was 03/07/2000; the factor ran to 9999 (21/02/2025) and then started again
// at 1000, so the same factor comes back every 9000 days.
const QDate kFactorBase(1997, 10, 7);
constexpr qint64 kFactorCycleDays = 9000;

int digitAt(QStringView digits, int index)
{
    // Expects an ASCII digit at the index; every caller here passes strings built by
    // typeableLineDigits.
    return digits.at(index).unicode() - u'0';
}

// 1-based positions, as the typeable line's layout is always given.
QString positions(QStringView digits, int first, int last)
{
    // positions(d, 34, 37) is the four characters at 0-based indexes 33 to 36.
    return digits.mid(first - 1, last - first + 1).toString();
}

} // namespace

QString typeableLineDigits(QStringView text)
{
    QString digits;
    digits.reserve(text.size());
    // Dots, spaces and every other non-digit are dropped, so a pasted printed line and a bare
    // digit string decode alike.
    for (QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    return digits;
}

int fieldCheckDigit(QStringView digits)
{
    int sum = 0;
    int weight = 2;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        const int product = digitAt(digits, int(i)) * weight;
        // A two-digit product is added digit by digit: 7 times 2 is 14, which counts as 1 plus 4.
        sum += product / 10 + product % 10;
        weight = weight == 2 ? 1 : 2;
    }
    // The digit brings the sum up to the next multiple of 10: a sum of 23 gives 7, and a sum of 30
    // gives 0.
    return (10 - sum % 10) % 10;
}

int barCodeCheckDigit(QStringView digits43)
{
    int sum = 0;
    int weight = 2;
    for (qsizetype i = digits43.size() - 1; i >= 0; --i) {
        sum += digitAt(digits43, int(i)) * weight;
        // Weights run from 2 to 9 starting at the rightmost digit, then start again at 2.
        weight = weight == 9 ? 2 : weight + 1;
    }
    const int digit = 11 - sum % 11;
    // A remainder of 0 or 1 gives 11 or 10, and both become 1.
    return digit == 0 || digit >= 10 ? 1 : digit;
}

int bankCheckDigit(QStringView bankCode)
{
    int sum = 0;
    int weight = 2;
    for (qsizetype i = bankCode.size() - 1; i >= 0; --i) {
        sum += digitAt(bankCode, int(i)) * weight;
        // Weights cycle 2, 3, 4 from the right, and a result of 10 or 11 becomes 0. For 123 the
        // sum is 6 + 6 + 4 = 16, the remainder is 5, and the digit is 6.
        weight = weight == 4 ? 2 : weight + 1;
    }
    const int digit = 11 - sum % 11;
    return digit >= 10 ? 0 : digit;
}

QDate dueDateForFactor(int factor, const QDate &today)
{
    // A factor field of 0000 gives an invalid date, so dueDateText stays empty.
    if (factor <= 0)
        return {};
    // Days from the base to the first date the factor meant, then the cycle whose date
    // lies nearest to today; on a tie the later one, as boletos are issued ahead.
    const qint64 first = factor;
    const qint64 todayOffset = kFactorBase.daysTo(today);
    const qint64 delta = todayOffset - first;
    qint64 cycles = delta / kFactorCycleDays;
    if (delta % kFactorCycleDays < 0)
        --cycles; // rounds towards minus infinity
    // For example, factor 1000 with today 14600 days after the base gives the candidates 10000 and
    // 19000, which are 4600 and 4400 days away, so 19000 wins.
    qint64 best = first + cycles * kFactorCycleDays;
    const qint64 next = best + kFactorCycleDays;
    if (std::llabs(next - todayOffset) <= std::llabs(todayOffset - best))
        best = next;
    return kFactorBase.addDays(best);
}

std::optional<DecodedBoleto> decodeTypeableLine(QStringView text, const QDate &today)
{
    const QString digits = typeableLineDigits(text);
    // Any other number of digits is not a typeable line, and nothing is returned.
    if (digits.size() != kTypeableLineLength)
        return std::nullopt;
    const QStringView d(digits);

    DecodedBoleto b;
    b.digits = digits;
    // The printed form groups the digits as 5.5 5.6 5.6 1 14.
    b.printedLine = QStringLiteral("%1.%2 %3.%4 %5.%6 %7 %8")
                        .arg(positions(d, 1, 5), positions(d, 6, 10), positions(d, 11, 15),
                            positions(d, 16, 21), positions(d, 22, 26), positions(d, 27, 32),
                            positions(d, 33, 33), positions(d, 34, 47));
    b.bankCode = positions(d, 1, 3);
    b.bankNumber = b.bankCode + u'-' + QString::number(bankCheckDigit(b.bankCode));
    b.logoFileName = b.bankCode + QStringLiteral(".bmp");
    b.beneficiaryCode = QStringLiteral("3394/") + positions(d, 12, 18);
    // The own number skips position 21, the second field's check digit, and is 17 digits long;
    // documentNumber is its characters 9 to 17.
    b.ownNumber = positions(d, 12, 20) + positions(d, 22, 29);
    b.documentNumber = b.ownNumber.mid(8, 9);
    b.dueFactor = positions(d, 34, 37).toInt();
    b.dueDate = dueDateForFactor(b.dueFactor, today);
    if (b.dueDate.isValid())
        b.dueDateText = b.dueDate.toString(QStringLiteral("dd/MM/yyyy"));
    b.valueCents = positions(d, 38, 47).toLongLong();
    // The cents are printed with a comma: 12345 becomes 123,45 and 5 becomes 0,05.
    b.valueText = QStringLiteral("%1,%2")
                      .arg(b.valueCents / 100)
                      .arg(b.valueCents % 100, 2, 10, QLatin1Char('0'));
    // The bar code takes positions 1 to 4, then 33 to 47 (the general digit, factor and value),
    // then the three fields without their check digits: 4 + 15 + 5 + 10 + 10 = 44 digits.
    b.barCode = positions(d, 1, 4) + positions(d, 33, 47) + positions(d, 5, 9)
        + positions(d, 11, 20) + positions(d, 22, 31);

    // Each field's check digit is the digit right after it, at positions 10, 21 and 32.
    if (fieldCheckDigit(positions(d, 1, 9)) != digitAt(d, 9))
        b.wrongCheckDigits.append(BoletoCheckField::Field1);
    if (fieldCheckDigit(positions(d, 11, 20)) != digitAt(d, 20))
        b.wrongCheckDigits.append(BoletoCheckField::Field2);
    if (fieldCheckDigit(positions(d, 22, 31)) != digitAt(d, 31))
        b.wrongCheckDigits.append(BoletoCheckField::Field3);
    // The general digit sits at index 4 of the bar code, so it is left out of the 43 digits it is
    // computed from.
    const QString withoutGeneral = b.barCode.left(4) + b.barCode.mid(5);
    if (barCodeCheckDigit(withoutGeneral) != digitAt(d, 32))
        b.wrongCheckDigits.append(BoletoCheckField::BarCode);
    // The boleto is returned even when check digits are wrong; wrongCheckDigits tells the caller
    // which ones failed.
    return b;
}

QString boletoCheckFieldName(BoletoCheckField field)
{
    switch (field) {
    case BoletoCheckField::Field1:
        return QStringLiteral("1º campo");
    case BoletoCheckField::Field2:
        return QStringLiteral("2º campo");
    case BoletoCheckField::Field3:
        return QStringLiteral("3º campo");
    case BoletoCheckField::BarCode:
        return QStringLiteral("dígito geral do código de barras");
    }
    // Reached only for a value outside the four enum cases.
    return {};
}

} // namespace mivo
