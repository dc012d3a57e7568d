#pragma once
// Faults injected on purpose, for the test build of the connector only
// (mivo-connector-faults): a statement starting with a marker comment throws where the
// marker says. The service build compiles the hooks to nothing.

#include <string>
#include <string_view>

namespace mivo::connector
{

enum class FaultPoint { BeforeQuery, AfterFirstPiece };

#ifdef MIVO_FAULT_INJECTION
// "/*fault:bad_alloc*/ ..." throws std::bad_alloc before the query,
// "/*fault:mid-answer*/ ..." throws std::runtime_error after the first piece went out.
void injectFault(std::string_view sql, FaultPoint point);
// "/*fault:no-time-limit*/ ..." runs the statement with the server's time limit lifted,
// so only the watchdog can end it. "/*fault:fails-once:NNNN*/ ..." makes the server answer
// error NNNN instead of running the statement on the first attempt, "/*fault:fails:NNNN*/"
// on every attempt (the statement never runs).
std::string_view faultyQuery(std::string_view sql, std::string &scratch, int attempt);
#else
inline void injectFault(std::string_view, FaultPoint) { }
inline std::string_view faultyQuery(std::string_view sql, std::string &, int)
{
    return sql;
}
#endif

} // namespace mivo::connector
