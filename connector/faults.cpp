/*
 * Turns marker comments at the start of a statement into test faults: injectFault throws at the
 * named point, and faultyQuery rewrites the statement into `scratch`. The returned view may point
 * into `scratch`, so `scratch` must outlive it and stay unchanged while it is used.
 */
#include "faults.h"

#include <new>
#include <stdexcept>

namespace mivo::connector
{

void injectFault(std::string_view sql, FaultPoint point)
{
    if (point == FaultPoint::BeforeQuery && sql.starts_with("/*fault:bad_alloc*/"))
        throw std::bad_alloc();
    if (point == FaultPoint::AfterFirstPiece && sql.starts_with("/*fault:mid-answer*/"))
        throw std::runtime_error("injected fault in the middle of an answer");
}

std::string_view faultyQuery(std::string_view sql, std::string &scratch, int attempt)
{
    constexpr std::string_view kNoLimit = "/*fault:no-time-limit*/";
    if (sql.starts_with(kNoLimit)) {
        scratch = "SET STATEMENT max_statement_time=0 FOR ";
        scratch += sql.substr(kNoLimit.size());
        return scratch;
    }
    // The server itself answers the error, as a cluster node would.
    for (const std::string_view marker : { "/*fault:fails-once:", "/*fault:fails:" }) {
        if (!sql.starts_with(marker))
            continue;
        const auto end = sql.find("*/", marker.size());
        if (end == std::string_view::npos)
            return sql;
        // Attempt 0 is the first try; on later tries a fails-once statement runs as written.
        if (attempt > 0 && marker == "/*fault:fails-once:")
            return sql;
        scratch = "SIGNAL SQLSTATE 'HY000' SET MYSQL_ERRNO = ";
        scratch += sql.substr(marker.size(), end - marker.size());
        scratch += ", MESSAGE_TEXT = 'injected error'";
        return scratch;
    }
    return sql;
}

} // namespace mivo::connector
