#pragma once

#include <QString>

namespace mivo
{

// Stateless text helpers; positions are 1-based, sets are given as texts of characters.
class TStringCollection final
{
public:
    QString Upper(const QString &s) const;
    QString Lower(const QString &s) const;
    // First sub in s at or after start (0 or 1 = from the beginning); 0 when none.
    int PosFrom(const QString &sub, const QString &s, int start = 1, bool ignoreCase = false) const;
    // First sub at or after start whose neighbours (when present) are in `delimiters`.
    int PosWord(const QString &sub, const QString &s, int start, const QString &delimiters) const;
    // The word, in any case, standing between spaces or at the ends of s.
    bool ContainsWord(const QString &word, const QString &s) const;
    // s without leading and trailing characters whose code is at most `limit`.
    QString TrimBelow(const QString &s, QChar limit = QLatin1Char(' ')) const;
    QString KeepChars(const QString &s, const QString &set) const;
    int CountChars(const QString &s, const QString &set) const;
    // Left to right, never searching an inserted replacement again; empty find: no change.
    QString ReplaceAll(const QString &find, const QString &replacement, const QString &s) const;
    QString ReplaceChars(const QString &s, const QString &set, QChar character) const;
    // Removes the first occurrence of sub until none is left.
    QString RemoveAll(const QString &sub, const QString &s) const;
    QString CopyText(const QString &s, int start, int count) const;
};

TStringCollection &SC(); // the program-wide instance

} // namespace mivo
