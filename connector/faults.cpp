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

std::string_view faultyQuery(std::string_view sql, std::string &scratch)
{
    constexpr std::string_view kMarker = "/*fault:no-time-limit*/";
    if (!sql.starts_with(kMarker))
        return sql;
    scratch = "SET STATEMENT max_statement_time=0 FOR ";
    scratch += sql.substr(kMarker.size());
    return scratch;
}

} // namespace mivo::connector
