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

} // namespace mivo::connector
