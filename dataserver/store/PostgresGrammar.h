// A reader's statement for the PostgreSQL store, read by PostgreSQL's own
// grammar (libpg_query, the parser of PostgreSQL 15) before it reaches the
// database: one SELECT, calling none of the functions through which a
// statement could take or leave something on the server (advisory locks,
// notifications, settings, transaction ids, other backends) or run SQL of
// its own making, and none that PostgreSQL could not stop once it runs (a
// trim by a long set of characters, say, unless that set is a short
// constant). What the grammar cannot read is refused, not guessed at.
#pragma once

#include <string>
#include <vector>

namespace DataServer {

// True when the statement may run; otherwise false with the reason.
bool CheckReaderStatement(const std::string& statement, std::string& error);

// Every function the statement calls, as the grammar names it (lower case,
// without its schema); false with the reason when it does not parse.
bool CalledFunctions(const std::string& statement, std::vector<std::string>& functions, std::string& error);

// True for a function a reader may never call.
bool ReaderMayNotCall(const std::string& function);

} // namespace DataServer
