/*
 * Text helpers kept in one program-wide instance returned by SC(). They hold no state and build
 * new strings rather than change their inputs. Search results are 1-based, with 0 for not found.
 * ContainsWord is PosWord applied to the Upper forms of both texts.
 */
#include "stringcollection.h"

namespace mivo
{

QString TStringCollection::Upper(const QString &s) const
{
    return s.toUpper();
}

QString TStringCollection::Lower(const QString &s) const
{
    return s.toLower();
}

int TStringCollection::PosFrom(
    const QString &sub, const QString &s, int start, bool ignoreCase) const
{
    if (sub.isEmpty())
        return 0;
    // start 3 searches from index 2; a hit at index 1 returns 2, and indexOf's -1 becomes 0.
    const qsizetype from = start <= 1 ? 0 : start - 1;
    if (from >= s.size())
        return 0;
    return int(s.indexOf(sub, from, ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive)) + 1;
}

int TStringCollection::PosWord(
    const QString &sub, const QString &s, int start, const QString &delimiters) const
{
    if (sub.isEmpty())
        return 0;
    qsizetype from = start <= 1 ? 0 : start - 1;
    while (from < s.size()) {
        const qsizetype at = s.indexOf(sub, from);
        if (at < 0)
            return 0;
        const qsizetype after = at + sub.size();
        // For PosWord("AB", "XAB AB", 1, " ") the hit at index 1 follows 'X' and is skipped; the
        // search resumes one further and returns 5.
        const bool before = at == 0 || delimiters.contains(s.at(at - 1));
        const bool behind = after >= s.size() || delimiters.contains(s.at(after));
        if (before && behind)
            return int(at) + 1;
        from = at + 1;
    }
    return 0;
}

bool TStringCollection::ContainsWord(const QString &word, const QString &s) const
{
    return PosWord(Upper(word), Upper(s), 1, QStringLiteral(" ")) > 0;
}

QString TStringCollection::TrimBelow(const QString &s, QChar limit) const
{
    qsizetype a = 0, b = s.size();
    // Every code up to limit counts, so the default ' ' also strips tabs, newlines and other
    // controls.
    while (a < b && s.at(a).unicode() <= limit.unicode())
        ++a;
    while (b > a && s.at(b - 1).unicode() <= limit.unicode())
        --b;
    return s.mid(a, b - a);
}

QString TStringCollection::KeepChars(const QString &s, const QString &set) const
{
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        if (set.contains(c))
            out += c;
    }
    return out;
}

int TStringCollection::CountChars(const QString &s, const QString &set) const
{
    int n = 0;
    for (QChar c : s)
        n += set.contains(c) ? 1 : 0;
    return n;
}

QString TStringCollection::ReplaceAll(
    const QString &find, const QString &replacement, const QString &s) const
{
    if (find.isEmpty())
        return s;
    QString out;
    qsizetype from = 0;
    for (;;) {
        // Matches do not overlap: find "aa" in "aaa" replaces only the first two letters.
        const qsizetype at = s.indexOf(find, from);
        if (at < 0)
            break;
        out += QStringView(s).mid(from, at - from);
        out += replacement;
        from = at + find.size();
    }
    out += QStringView(s).mid(from);
    return out;
}

QString TStringCollection::ReplaceChars(const QString &s, const QString &set, QChar character) const
{
    QString out = s;
    for (QChar &c : out) {
        if (set.contains(c))
            c = character;
    }
    return out;
}

QString TStringCollection::RemoveAll(const QString &sub, const QString &s) const
{
    if (sub.isEmpty())
        return s;
    QString out = s;
    // After each removal the search backs up by sub.size()-1, so a match formed by joining the two
    // sides is caught: "aabb" minus "ab" gives "ab", then "".
    for (qsizetype at = out.indexOf(sub); at >= 0;
         at = out.indexOf(sub, qMax<qsizetype>(0, at - sub.size() + 1)))
        out.remove(at, sub.size());
    return out;
}

QString TStringCollection::CopyText(const QString &s, int start, int count) const
{
    // A start below 1 is treated as 1, and a count past the end simply stops at the end of s.
    if (start < 1)
        start = 1;
    if (count <= 0 || start > s.size())
        return {};
    return s.mid(start - 1, count);
}

TStringCollection &SC()
{
    static TStringCollection instance;
    return instance;
}

} // namespace mivo
