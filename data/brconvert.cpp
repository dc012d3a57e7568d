// Brazilian text conversions of the record sets, independent of the machine's locale.
#include "brconvert.h"
#include "recordset.h"

#include <QDate>

#include <charconv>
#include <cmath>
#include <cstdio>

namespace mivo
{

namespace
{

constexpr qint64 msPerDay = 86400000;

bool isBlank(char c)
{
    // Every control character counts as blank along with the space, so tabs and line ends are
    // trimmed too.
    return static_cast<unsigned char>(c) <= ' ';
}

void trim(const char *&p, const char *&end)
{
    while (p < end && isBlank(*p))
        ++p;
    while (end > p && isBlank(end[-1]))
        --end;
}

// 1 or 2 digits (up to maxDigits), returns false when none
bool readNumber(const char *&p, const char *end, int maxDigits, int *out)
{
    int n = 0, digits = 0;
    // Stops at maxDigits even when more digits follow, leaving them for the caller to reject; *out
    // is set even when no digit was read.
    while (p < end && *p >= '0' && *p <= '9' && digits < maxDigits) {
        n = n * 10 + (*p - '0');
        ++p;
        ++digits;
    }
    *out = n;
    return digits > 0;
}

const QDate &epoch()
{
    // Day 0 of every day count here: 31/12/1899 is day 1 and 01/01/1900 is day 2.
    static const QDate d(1899, 12, 30);
    return d;
}

// Reads d/m/yyyy with one or two digits for day and month and exactly four for the year, a fifth
// digit refused; on success p sits just past the year and *out is the day count from epoch.
bool readDate(const char *&p, const char *end, double *out)
{
    int d, m, y;
    const char *start = p;
    if (!readNumber(p, end, 2, &d) || p == end || *p != '/')
        return false;
    ++p;
    if (!readNumber(p, end, 2, &m) || p == end || *p != '/')
        return false;
    ++p;
    const char *yearStart = p;
    if (!readNumber(p, end, 4, &y) || p - yearStart != 4)
        return false;
    if (p < end && *p >= '0' && *p <= '9')
        return false;
    const QDate date(y, m, d);
    // QDate rejects impossible days such as 31/02; years before 1 are refused too.
    if (!date.isValid() || y < 1) {
        p = start;
        return false;
    }
    *out = double(epoch().daysTo(date));
    return true;
}

// Reads h:mm or h:mm:ss as a fraction of a day: 8:05 gives 29100/86400, about 0.3368.
bool readTime(const char *&p, const char *end, double *out)
{
    int h, m, s = 0;
    if (!readNumber(p, end, 2, &h) || p == end || *p != ':')
        return false;
    ++p;
    if (!readNumber(p, end, 2, &m))
        return false;
    if (p < end && *p == ':') {
        ++p;
        if (!readNumber(p, end, 2, &s))
            return false;
    }
    if (h > 23 || m > 59 || s > 59)
        return false;
    *out = (h * 3600 + m * 60 + s) / 86400.0;
    return true;
}

// Splits a day count into whole days and milliseconds of the day (time as the
// absolute fraction, as the old date-time type did for dates before 1899).
void split(double dayCount, qint64 *days, qint64 *ms)
{
    // For -1.5, whole is -1 and the time 12:00 comes from the absolute fraction 0.5; a fraction
    // that rounds to a full day, as 0.9999999999, carries one day away from zero and leaves 0 ms.
    double whole = std::trunc(dayCount);
    qint64 msOfDay = qint64(std::llround(std::fabs(dayCount - whole) * double(msPerDay)));
    if (msOfDay >= msPerDay) {
        msOfDay -= msPerDay;
        whole += dayCount < 0 ? -1 : 1;
    }
    *days = qint64(whole);
    *ms = msOfDay;
}

QString twoDigits(qint64 v)
{
    return QString::number(v).rightJustified(2, QLatin1Char('0'));
}

} // namespace

namespace br
{

bool parseIntegerBytes(const char *p, std::size_t len, qint32 *out)
{
    const char *end = p + len;
    trim(p, end);
    if (p == end)
        return false;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    if (p == end)
        return false;
    qint64 v = 0;
    for (; p < end; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        v = v * 10 + (*p - '0');
        // The cap at 2^32 keeps long digit strings from overflowing the accumulator while leaving
        // room for the exact range test below, which lets -2147483648 through.
        if (v > qint64(1) << 32)
            return false;
    }
    if (negative)
        v = -v;
    if (v < INT32_MIN || v > INT32_MAX)
        return false;
    *out = qint32(v);
    return true;
}

bool parseFloatBytes(const char *p, std::size_t len, bool acceptPoint, double *out)
{
    const char *end = p + len;
    trim(p, end);
    // Text longer than 350 characters is refused so the copy fits buf: each character read adds at
    // most one to it.
    if (p == end || end - p > 350)
        return false;
    char buf[352];
    std::size_t n = 0;
    bool separator = false, digits = false, exponent = false;
    const char *q = p;
    if (*q == '+' || *q == '-')
        buf[n++] = *q++;
    for (; q < end; ++q) {
        const char c = *q;
        if (c >= '0' && c <= '9') {
            digits = true;
            buf[n++] = c;
        } else if ((c == ',' || (acceptPoint && c == '.')) && !separator && !exponent) {
            separator = true;
            buf[n++] = '.';
        } else if ((c == 'e' || c == 'E') && digits && !exponent) {
            exponent = true;
            buf[n++] = 'e';
            // A sign right after the exponent is copied with it; something must then follow, so
            // "1e" and "2e+" fail.
            if (q + 1 < end && (q[1] == '+' || q[1] == '-'))
                buf[n++] = *++q;
            if (q + 1 >= end)
                return false;
        } else {
            return false;
        }
    }
    if (!digits)
        return false;
    const char *b = buf;
    // from_chars takes a leading '-' but not a '+', so the '+' is skipped.
    if (*b == '+')
        ++b;
    double v = 0;
    const auto r = std::from_chars(b, buf + n, v);
    if (r.ec != std::errc() || r.ptr != buf + n || !std::isfinite(v))
        return false;
    *out = v;
    return true;
}

bool parseDateBytes(const char *p, std::size_t len, double *out)
{
    const char *end = p + len;
    trim(p, end);
    return readDate(p, end, out) && p == end;
}

bool parseTimeBytes(const char *p, std::size_t len, double *out)
{
    const char *end = p + len;
    trim(p, end);
    return readTime(p, end, out) && p == end;
}

bool parseDateTimeBytes(const char *p, std::size_t len, double *out)
{
    const char *end = p + len;
    trim(p, end);
    double date = 0, time = 0;
    if (!readDate(p, end, &date))
        return false;
    // The time is optional; when present it follows one or more spaces and must end the text.
    if (p < end) {
        if (*p != ' ')
            return false;
        while (p < end && *p == ' ')
            ++p;
        if (!readTime(p, end, &time) || p != end)
            return false;
    }
    *out = date < 0 ? date - time : date + time;
    return true;
}

namespace
{

// The text as Latin-1 bytes; false when it holds a character beyond Latin-1, which
// no number or date uses.
bool latin1(QStringView text, QByteArray *out)
{
    // Sized to the UTF-16 length first; on a character above 0xFF the call fails and the bytes are
    // not used.
    out->resize(text.size());
    char *d = out->data();
    for (QChar c : text) {
        if (c.unicode() > 0xFF)
            return false;
        *d++ = char(c.unicode());
    }
    return true;
}

} // namespace

bool parseInteger(QStringView text, qint32 *out)
{
    QByteArray b;
    return latin1(text, &b) && parseIntegerBytes(b.constData(), b.size(), out);
}

bool parseFloat(QStringView text, double *out)
{
    QByteArray b;
    return latin1(text, &b) && parseFloatBytes(b.constData(), b.size(), false, out);
}

bool parseDate(QStringView text, double *out)
{
    QByteArray b;
    return latin1(text, &b) && parseDateBytes(b.constData(), b.size(), out);
}

bool parseTime(QStringView text, double *out)
{
    QByteArray b;
    return latin1(text, &b) && parseTimeBytes(b.constData(), b.size(), out);
}

bool parseDateTime(QStringView text, double *out)
{
    QByteArray b;
    return latin1(text, &b) && parseDateTimeBytes(b.constData(), b.size(), out);
}

QString formatFloat(double v)
{
    // Negative zero compares equal to 0 as well, so it too gives "0".
    if (v == 0)
        return QStringLiteral("0");
    char buf[64];
    // At most 15 significant digits, then the point turned into a comma: 1234.5 gives "1234,5".
    std::snprintf(buf, sizeof buf, "%.15g", v);
    QString s = QString::fromLatin1(buf);
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s;
}

QString formatDate(double dayCount)
{
    qint64 days, ms;
    split(dayCount, &days, &ms);
    const QDate d = epoch().addDays(days);
    return twoDigits(d.day()) + QLatin1Char('/') + twoDigits(d.month()) + QLatin1Char('/')
        + QString::number(d.year()).rightJustified(4, QLatin1Char('0'));
}

QString formatTime(double dayCount)
{
    qint64 days, ms;
    split(dayCount, &days, &ms);
    const qint64 s = ms / 1000;
    return twoDigits(s / 3600) + QLatin1Char(':') + twoDigits(s / 60 % 60) + QLatin1Char(':')
        + twoDigits(s % 60);
}

QString formatDateTime(double dayCount)
{
    return formatDate(dayCount) + QLatin1Char(' ') + formatTime(dayCount);
}

QString formatNumber(double v, const QString &pattern)
{
    // prefix, then a "#,##0.00"-like mask, then a suffix
    int maskStart = -1, maskEnd = -1;
    // The mask is the first run of '#' and '0' together with any ',' and '.' after it starts; the
    // first other character ends it. For "R$ #,##0.00" the prefix is "R$ " and the mask
    // "#,##0.00".
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('#') || c == QLatin1Char('0')) {
            if (maskStart < 0)
                maskStart = i;
            maskEnd = i + 1;
        } else if ((c == QLatin1Char(',') || c == QLatin1Char('.')) && maskStart >= 0) {
            maskEnd = i + 1;
        } else if (maskStart >= 0) {
            break;
        }
    }
    // A pattern without '#' or '0' falls back to the general form.
    if (maskStart < 0)
        return formatFloat(v);
    const QString mask = pattern.mid(maskStart, maskEnd - maskStart);
    const bool grouping = mask.contains(QLatin1Char(','));
    const int point = mask.indexOf(QLatin1Char('.'));
    // Decimals are the mask characters after its first '.': two for "#,##0.00".
    const int decimals = point < 0 ? 0 : int(mask.size() - point - 1);

    char buf[400];
    // The sign is added at the end, so only the absolute value is printed, rounded to the
    // decimals.
    std::snprintf(buf, sizeof buf, "%.*f", decimals, std::fabs(v));
    QString digits = QString::fromLatin1(buf);
    QString intPart = digits, fracPart;
    const int dot = digits.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        intPart = digits.left(dot);
        fracPart = digits.mid(dot + 1);
    }
    // Each '0' of the whole part is a digit always shown ("00000000": a CEP with its
    // leading zeros).
    const int minDigits = int((point < 0 ? mask : mask.left(point)).count(QLatin1Char('0')));
    if (intPart.size() < minDigits)
        intPart = intPart.rightJustified(minDigits, QLatin1Char('0'));
    if (grouping) {
        // A point goes in every three digits from the right: "1234567" becomes "1.234.567".
        for (int i = int(intPart.size()) - 3; i > 0; i -= 3)
            intPart.insert(i, QLatin1Char('.'));
    }
    QString number = intPart;
    if (decimals > 0)
        number += QLatin1Char(',') + fracPart;
    bool nonZero = false;
    for (QChar c : number)
        nonZero = nonZero || (c >= QLatin1Char('1') && c <= QLatin1Char('9'));
    // A value that rounds to all zeros, as -0.001 with two decimals, shows no minus; the minus
    // comes before the prefix, so -1234.5 with "R$ #,##0.00" gives "-R$ 1.234,50".
    const bool negative = v < 0 && nonZero;
    return (negative ? QStringLiteral("-") : QString()) + pattern.left(maskStart) + number
        + pattern.mid(maskEnd);
}

} // namespace br
} // namespace mivo
