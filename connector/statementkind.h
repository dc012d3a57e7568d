#pragma once

#include <string_view>

namespace mivo::connector
{

// Whether a posted statement may run. The program sends select, insert, update and delete
// only; anything else (SET, SHOW, KILL, XA, SET STATEMENT ... FOR, CALL ...) could change
// what later requests run under or reach other sessions, so it never reaches the server.
enum class StatementCheck { Accepted, RefusedKind, RefusedCatalog };

// Looks at the first keyword after blanks and comments. A leading executable comment
// (/*! ... */, /*M! ... */) is code to the server, so it is refused rather than skipped.
// Statements naming the server's catalogues (information_schema, performance_schema) are
// refused too: the process list there shows other operators' statements.
StatementCheck checkStatement(std::string_view sql);

// Whether an accepted statement may leave state in its session for the next request. With
// SET, transactions, PREPARE and the like refused, what remains are user variables (every
// use has an '@': "@x := 1", "into @x") and named locks (GET_LOCK and its kin); a text
// without '@' and without "lock" in any case leaves nothing. Resetting only after these
// keeps every request on a clean session without two more round trips each.
bool mayLeaveSessionState(std::string_view sql);

// The error message of a refusal.
std::string_view refusalMessage(StatementCheck check);

} // namespace mivo::connector
