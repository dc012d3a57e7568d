#pragma once
// Faults injected on purpose, for the test build of the connector only
// (mivo-connector-faults): a statement starting with a marker comment throws where the
// marker says. The service build compiles the hooks to nothing.

#include <string_view>

namespace mivo::connector
{

enum class FaultPoint { BeforeQuery, AfterFirstPiece };

#ifdef MIVO_FAULT_INJECTION
// "/*fault:bad_alloc*/ ..." throws std::bad_alloc before the query,
// "/*fault:mid-answer*/ ..." throws std::runtime_error after the first piece went out.
void injectFault(std::string_view sql, FaultPoint point);
#else
inline void injectFault(std::string_view, FaultPoint)
{
}
#endif

} // namespace mivo::connector
