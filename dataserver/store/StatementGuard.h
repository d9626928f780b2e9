// Read statements from users, run so that they cannot harm the store: a
// read-only connection, an authorizer that lets a statement read only the
// tables its user may read and call only plain functions (no writes, no
// ATTACH, no PRAGMA, no schema changes), and limits on rows, result bytes
// and time that end a runaway statement with an error that says which.
#pragma once

#include "dataserver/store/DataStore.h"

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

struct sqlite3;

namespace DataServer {

// The flags a read statement's connection is opened with: read-only, and
// without SQLite's mutexes, as the connection is one thread's alone.
int ReadConnectionFlags();

// The connection a read statement runs on: the file opened with
// ReadConnectionFlags(), defensive, without extensions or a trusted schema,
// with limits on attachments and lengths and a wait for a busy file. Null
// with a reason when it cannot be opened; the caller closes it.
sqlite3* OpenReadConnection(const std::filesystem::path& file, std::string& error);

// The functions a statement may call (lower case): SQLite's scalar, date,
// aggregate and window functions that neither touch files nor reach
// outside the statement.
bool SafeFunction(const std::string& name);

// The Tarvo type of a column type a statement's result declares: a type's
// StoreTypeName, else by SQLite's affinity rules; -1 where its values decide.
int32_t DeclaredTarvoType(const std::string& declared);

// Runs one statement over the database file. readable holds the tables it
// may read (the group's tables); anything else it names is refused. Text
// after one statement (a second statement) is refused too. parameters[n - 1]
// is bound, as text, to the statement's $tarvo_parameter_n.
bool RunGuardedStatement(const std::filesystem::path& file, const std::set<std::string>& readable,
                         const std::string& statement, const QueryLimits& limits, ResultRows& result,
                         std::string& error, const std::vector<std::string>& parameters = {});


} // namespace DataServer
