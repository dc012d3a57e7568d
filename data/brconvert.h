#pragma once

#include <QtGlobal>

#include <cstddef>

// Byte-level forms of the Brazilian conversions, for the answer decoder.
namespace mivo::br
{

bool parseIntegerBytes(const char *p, std::size_t len, qint32 *out);
// Decimal comma; with acceptPoint a point is taken as the decimal separator too.
bool parseFloatBytes(const char *p, std::size_t len, bool acceptPoint, double *out);
bool parseDateBytes(const char *p, std::size_t len, double *out);
bool parseTimeBytes(const char *p, std::size_t len, double *out);
bool parseDateTimeBytes(const char *p, std::size_t len, double *out);

} // namespace mivo::br
