#pragma once

#include <QString>

namespace mivo
{

// A fresh record id: 36 upper-case hexadecimal characters in groups 8-4-4-4-12.
QString NovoID();
// A text as a SQL string literal: enclosed in ' with every inner ' doubled (the
// connector's session has NO_BACKSLASH_ESCAPES, so this is exact).
QString QuotedSQL(const QString &text);
// An amount for SQL: shortest general form, at most 15 significant digits, '.' as
// decimal separator, no grouping (7.5, 10, 0.25).
QString formatarValor(double value);
// MD5 of the text as 32 lowercase hex digits; characters outside ASCII hash as '?'.
QString MD5Hex(const QString &text);

} // namespace mivo
