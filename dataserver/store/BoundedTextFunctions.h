// SQLite's text functions whose cost grows with the product of two lengths
// (LIKE, GLOB, instr, replace, trim, ltrim, rtrim), made again so that they
// look at the statement's deadline as they go: SQLite's own run inside one
// call, where neither its progress handler nor sqlite3_interrupt reaches
// them, and one call over a long text could hold a worker for minutes. Each
// answers as SQLite's own does, for every input. And printf (with format,
// its other name), run by SQLite's own over the parts of its format with
// the deadline looked at between them.
#pragma once

#include <chrono>

struct sqlite3;

namespace DataServer {

// Puts the bounded functions in place of SQLite's on the connection; past
// the deadline they fail with the error that says so.
void InstallBoundedTextFunctions(sqlite3* db, const std::chrono::steady_clock::time_point* deadline);

// The error text of a function that stopped at the deadline.
inline constexpr const char* kTextFunctionStopped = "interrupted";

// The matching itself, for tests: SQLite's LIKE (ASCII case folded, '%' and
// '_', an optional escape) and GLOB ('*', '?', '[...]' with ranges and '^').
// stop is asked now and then whether to give up; false then.
bool LikeMatch(const char* text, size_t textLength, const char* pattern, size_t patternLength, unsigned escape,
               bool (*stop)(void*), void* context, bool& stopped);
bool GlobMatch(const char* text, size_t textLength, const char* pattern, size_t patternLength,
               bool (*stop)(void*), void* context, bool& stopped);

} // namespace DataServer
