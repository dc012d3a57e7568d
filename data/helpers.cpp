/*
 * Small helpers for SQL and record data: fresh ids, quoted literals, amounts, padded CEPs and MD5
 * digests.
 */
#include "helpers.h"

#include <QCryptographicHash>
#include <QUuid>

#include <cstdio>

namespace mivo
{

QString NovoID()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString QuotedSQL(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('\'');
    for (QChar c : text) {
        out += c;
        // A quote is written twice: d'água becomes 'd''água'.
        if (c == QLatin1Char('\''))
            out += c;
    }
    out += QLatin1Char('\'');
    return out;
}

QString formatarValor(double value)
{
    // Negative zero compares equal to 0 as well, so it too gives "0".
    if (value == 0)
        return QStringLiteral("0");
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", value);
    return QString::fromLatin1(buf);
}

QString paddedCep(const QString &cep)
{
    const QString digits = cep.trimmed();
    // The untrimmed input is returned when the trimmed text is empty, longer than eight, or holds
    // a non-digit.
    if (digits.isEmpty() || digits.size() > 8)
        return cep;
    for (const QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return cep;
    return digits.rightJustified(8, QLatin1Char('0'));
}

QString MD5Hex(const QString &text)
{
    QByteArray ascii;
    ascii.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A surrogate pair is one character outside ASCII, so it hashes as a single '?'.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i; // one character, one '?'
        ascii += c.unicode() < 0x80 ? char(c.unicode()) : '?';
    }
    return QString::fromLatin1(QCryptographicHash::hash(ascii, QCryptographicHash::Md5).toHex());
}

} // namespace mivo
