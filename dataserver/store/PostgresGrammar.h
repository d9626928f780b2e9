// A reader's statement for the PostgreSQL store, read by PostgreSQL's own
// grammar (libpg_query, the parser of PostgreSQL 15) before it reaches the
// database: one SELECT that calls only the functions and operators listed
// as known to stop (aggregates, window functions, arithmetic, comparisons,
// conditionals, dates and times, the texts whose cost is linear in their
// input and the like), those whose cost multiplies only with a short
// constant where it multiplies, and none through which a statement could
// take or leave something on the server (advisory locks, notifications,
// settings, transaction ids, other backends) or run SQL of its own making.
// Anything else is refused by name; what the grammar cannot read is
// refused, not guessed at.
#pragma once

#include <string>
#include <vector>

namespace DataServer {

// True when the statement may run; otherwise false with the reason.
bool CheckReaderStatement(const std::string& statement, std::string& error);

// Every function the statement calls, as the grammar names it (lower case,
// without its schema); false with the reason when it does not parse.
bool CalledFunctions(const std::string& statement, std::vector<std::string>& functions, std::string& error);

// True for a function a reader may never call however a statement reaches
// it (a field selection too), which the store also takes from PUBLIC.
bool ReaderMayNotCall(const std::string& function);

} // namespace DataServer
