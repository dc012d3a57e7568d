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
// A CEP as its eight digits: the server keeps it as a whole number, so São Paulo's
// 01001-000 comes back as 1001000. A text of one to eight digits is padded with leading
// zeros; anything else is returned as given.
QString paddedCep(const QString &cep);
// MD5 of the text as 32 lowercase hex digits; characters outside ASCII hash as '?'.
QString MD5Hex(const QString &text);

} // namespace mivo
