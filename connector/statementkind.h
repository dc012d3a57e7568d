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

// The error message of a refusal.
std::string_view refusalMessage(StatementCheck check);

} // namespace mivo::connector
