// A reader's statement for the PostgreSQL store, read by PostgreSQL's own
// grammar (libpg_query, the parser of PostgreSQL 15) before it reaches the
// database: one SELECT that calls only the functions and operators listed
// as known to stop (aggregates, window functions, arithmetic, comparisons,
// conditionals, dates and times, the texts whose cost is linear in their
// input and the like), those whose cost multiplies only with a short
// constant where it multiplies, and none through which a statement could
// take or leave something on the server (advisory locks, notifications,
// settings, transaction ids, other backends) or run SQL of its own making;
// that makes values only of the types whose input is linear (a cast is a
// call of the type's input function); whose qualified names are columns
// of what it reads or else calls of listed functions; and that makes a
// bounded number of calls, no value past a bound, and one row's calls read
// and make a bounded number of bytes together, and one row's numeric
// arithmetic a bounded product of digits. Anything else is refused by
// name; what the grammar cannot read is refused, not guessed at.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace DataServer {

// A table of the group's schema: its columns, and whether a relation of
// pg_catalog bears its name (a reader's search_path has pg_catalog before
// the group's schema, so the name alone would read the catalog's).
struct ReaderTable {
    std::vector<std::string> columns;
    bool shadowed = false;
    std::set<std::string> numbers; // the columns that hold numbers (integers, doubles)
};

// What a statement may read: the group's schema and its tables, by their
// names as PostgreSQL keeps them (case and all), and the columns of the
// relations of other schemas (pg_catalog's, information_schema's) it may
// name, by schema and name.
struct ReaderTables {
    std::string schema;
    std::map<std::string, ReaderTable> tables;
    std::map<std::pair<std::string, std::string>, std::vector<std::string>> others;
};

// True when the statement may run over the tables; otherwise false with
// the reason. runnable is the statement as it is to be sent: each
// unqualified name of a shadowed table qualified by the group's schema.
bool CheckReaderStatement(const std::string& statement, const ReaderTables& tables, std::string& runnable,
                          std::string& error);

// The same over no table of the group's: a qualified name that is no
// column of what the statement reads is a call.
bool CheckReaderStatement(const std::string& statement, std::string& error);

// Every function the statement calls, as the grammar names it (lower case,
// without its schema); false with the reason when it does not parse.
bool CalledFunctions(const std::string& statement, std::vector<std::string>& functions, std::string& error);

// True for a function a reader may never call however a statement reaches
// it (a field selection too), which the store also takes from PUBLIC.
bool ReaderMayNotCall(const std::string& function);

} // namespace DataServer
