// The text helpers over any texts: results keep their documented bounds.
#include "fuzzdriver.h"
#include "stringcollection.h"

#include <QByteArrayList>
#include <QString>

#include <cstdlib>

using namespace mivo;

namespace
{

// Turns a broken bound into an abort, so the run stops at the first input that breaks one.
void require(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The first three bytes are the start, the count and the case flag. Shorter inputs would leave
    // no text at all.
    if (size < 4)
        return 0;
    // Three texts split at 0xFF bytes, and two small numbers from the first bytes.
    const int start = int(static_cast<signed char>(data[0]));
    // Read as signed bytes, so start and count range from -128 to 127 and negative positions and
    // counts are tried too.
    const int count = int(static_cast<signed char>(data[1]));
    const bool ignoreCase = data[2] & 1;
    const QByteArray all(reinterpret_cast<const char *>(data + 3), qsizetype(size - 3));
    // value() gives an empty array for a missing piece. One or two texts are therefore enough, and
    // c and b are then empty.
    const QList<QByteArray> pieces = all.split('\xFF');
    const QString a = QString::fromUtf8(pieces.value(0));
    const QString b = QString::fromUtf8(pieces.value(1));
    const QString c = QString::fromUtf8(pieces.value(2));
    const TStringCollection &sc = SC();

    require(sc.Upper(a).size() >= 0 && sc.Lower(a).size() >= 0);
    const int pos = sc.PosFrom(b, a, start, ignoreCase);
    require(pos >= 0 && pos <= a.size());
    const int word = sc.PosWord(b, a, start, c);
    require(word >= 0 && word <= a.size());
    (void)sc.ContainsWord(b, a);
    require(sc.TrimBelow(a).size() <= a.size());
    const QString kept = sc.KeepChars(a, b);
    for (QChar ch : kept)
        require(b.contains(ch));
    require(sc.CountChars(a, b) <= a.size());
    // Replacing an empty text must leave a unchanged. Otherwise ReplaceAll runs only when a is
    // under 4096 characters and c under 64, and its result is not checked.
    if (b.isEmpty())
        require(sc.ReplaceAll(b, c, a) == a);
    else if (a.size() < 4096 && c.size() < 64)
        (void)sc.ReplaceAll(b, c, a);
    require(sc.ReplaceChars(a, b, QLatin1Char('x')).size() == a.size());
    if (!b.isEmpty())
        require(!sc.RemoveAll(b, a).contains(b) || b.isEmpty());
    // A negative count allows no characters at all, so the copy must then be empty.
    require(sc.CopyText(a, start, count).size() <= qMax(0, count));
    return 0;
}
