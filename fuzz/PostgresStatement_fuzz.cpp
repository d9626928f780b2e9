// libFuzzer target for the check of a reader's statement on the PostgreSQL
// store: the input is the statement as a user types it. Whatever the text,
// the check ends with an answer and a refusal has its reason; a statement it
// lets through calls no function a reader may not call, and the same
// statement read inside a query that calls one is refused.
// Fuzz sources: dataserver wire media data core
#include "dataserver/store/PostgresGrammar.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    if (size > 1 << 14)
        return 0;
    const std::string statement(reinterpret_cast<const char*>(data), size);
    std::string error;
    const bool allowed = DataServer::CheckReaderStatement(statement, error);
    if (allowed != error.empty())
        std::abort();
    std::vector<std::string> functions;
    std::string why;
    const bool parsed = DataServer::CalledFunctions(statement, functions, why);
    if (parsed != why.empty() || (allowed && !parsed))
        std::abort();
    if (!allowed)
        return 0;
    for (const std::string& function : functions)
        if (function.empty() || DataServer::ReaderMayNotCall(function))
            std::abort();
    // Read as a sub-query of a statement that takes an advisory lock, it may
    // not slip the call past the check.
    std::string wrapped = "SELECT pg_advisory_lock(1) FROM (" + statement + "\n) AS q";
    if (DataServer::CheckReaderStatement(wrapped, error))
        std::abort();
    return 0;
}
