// The PostgreSQL reader's guard over every call it lists: whatever a
// statement gives a listed function or operator (no argument, constants,
// columns, NULL, arrays, VARIADIC, nested calls, in any place of the
// statement), the check ends with an answer, and a refusal says why; the
// fuzz target's corpus replays with the same checks.
#include "GuardTables.h"
#include "dataserver/store/PostgresGrammar.h"
#include "dataserver/store/PostgresGrammarCalls.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace grammar_calls {
namespace {

using DataServer::CheckReaderStatement;
using DataServer::ReaderTables;

// The check's answer: allowed with no reason, or refused with one.
void ExpectAnswered(const std::string& statement)
{
    static const ReaderTables tables = guardtest::GuardTables();
    std::string runnable, error;
    const bool allowed = CheckReaderStatement(statement, tables, runnable, error);
    EXPECT_EQ(allowed, error.empty()) << statement << ": " << error;
    if (allowed)
        EXPECT_FALSE(runnable.empty()) << statement;
}

// The kinds of argument a call is given.
const std::vector<std::string> kArguments = {"'7'", "amount", "NULL", "ARRAY[1, 2]", "VARIADIC ARRAY['a', 'b']",
                                             "abs(amount)"};

// Every list of 0 to `most` arguments of those kinds, each kind in each
// place (VARIADIC only last, where PostgreSQL takes it).
std::vector<std::string> ArgumentLists(size_t most)
{
    std::vector<std::vector<std::string>> lists = {{}};
    std::vector<std::string> out = {""};
    for (size_t n = 1; n <= most; ++n) {
        std::vector<std::vector<std::string>> longer;
        for (const auto& list : lists)
            for (const std::string& argument : kArguments) {
                if (!list.empty() && list.back().rfind("VARIADIC", 0) == 0)
                    continue;
                longer.push_back(list);
                longer.back().push_back(argument);
            }
        lists = std::move(longer);
        for (const auto& list : lists) {
            std::string joined;
            for (const std::string& argument : list)
                joined += (joined.empty() ? "" : ", ") + argument;
            out.push_back(joined);
        }
    }
    return out;
}

TEST(PostgresGrammarCalls, NoListedCallCrashesTheGuardWhateverItsArguments)
{
    const std::vector<std::string> lists = ArgumentLists(3);
    ASSERT_EQ(lists.size(), 1u + 6u + 5u * 6u + 5u * 5u * 6u); // VARIADIC ends a list
    for (const DataServer::Grammar::ReaderFunction& function : DataServer::Grammar::ReaderFunctions()) {
        const std::string name(function.name);
        for (const std::string& arguments : lists)
            ExpectAnswered("SELECT " + name + "(" + arguments + ") FROM sales");
    }
}

// Each place of a statement a call may stand in, with no argument and with
// one of each kind.
TEST(PostgresGrammarCalls, NoListedCallCrashesTheGuardWhereverItStands)
{
    for (const DataServer::Grammar::ReaderFunction& function : DataServer::Grammar::ReaderFunctions()) {
        const std::string name(function.name);
        for (size_t n = 0; n <= kArguments.size(); ++n) {
            const std::string call = name + "(" + (n < kArguments.size() ? kArguments[n] : "") + ")";
            for (const std::string& statement :
                 {"SELECT 1 FROM sales WHERE " + call + " IS NULL", "SELECT region FROM sales ORDER BY " + call,
                  "SELECT * FROM " + call + " AS f", "WITH c AS (SELECT " + call + " AS v FROM sales) SELECT v FROM c",
                  "SELECT sum(amount) OVER (ORDER BY " + call + ") FROM sales",
                  "SELECT " + call + " * 2, " + call + " || 'a', -" + call + ", ARRAY[" + call + "], (" + call +
                      ")::numeric, length(" + call + ") FROM sales GROUP BY 1 HAVING count(" + call + ") > 0"})
                ExpectAnswered(statement);
        }
    }
}

TEST(PostgresGrammarCalls, NoListedOperatorCrashesTheGuardWhateverItsSides)
{
    std::vector<std::string> sides = kArguments;
    sides.push_back("(SELECT amount FROM sales LIMIT 1)");
    sides.push_back("pow()");
    for (const DataServer::Grammar::ReaderOperator& op : DataServer::Grammar::ReaderOperators()) {
        const std::string name(op.name);
        const bool between = name.find("between") != std::string::npos;
        for (const std::string& left : sides) {
            ExpectAnswered("SELECT " + name + " " + left + " FROM sales");
            for (const std::string& right : sides) {
                ExpectAnswered(between ? "SELECT " + left + " " + name + " " + right + " AND " + right + " FROM sales"
                                       : "SELECT " + left + " " + name + " " + right + " FROM sales");
                ExpectAnswered("SELECT 1 FROM sales WHERE " + left + " OPERATOR(pg_catalog." + name + ") " + right);
                ExpectAnswered("SELECT 1 FROM sales WHERE " + left + " " + name + " ANY (SELECT " + right +
                               " FROM sales)");
            }
        }
    }
}

// The statements the fuzz target was seeded with and found, as it checks
// them: answered, and a statement let through calls nothing a reader may
// not call, even read inside one that does.
TEST(PostgresGrammarCalls, TheFuzzCorpusReplays)
{
    const std::filesystem::path folder = std::filesystem::path(TARVO_SOURCE_DIR) / "fuzz/corpus/PostgresStatement_fuzz";
    size_t replayed = 0;
    bool sawNoArguments = false;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string statement((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        sawNoArguments = sawNoArguments || statement == "SELECT pow()";
        std::string error;
        const bool allowed = CheckReaderStatement(statement, error);
        EXPECT_EQ(allowed, error.empty()) << entry.path();
        std::vector<std::string> functions;
        std::string why;
        const bool parsed = DataServer::CalledFunctions(statement, functions, why);
        EXPECT_EQ(parsed, why.empty()) << entry.path();
        if (allowed) {
            EXPECT_TRUE(parsed) << entry.path();
            for (const std::string& function : functions)
                EXPECT_FALSE(function.empty() || DataServer::ReaderMayNotCall(function)) << entry.path();
            EXPECT_FALSE(CheckReaderStatement("SELECT pg_advisory_lock(1) FROM (" + statement + "\n) AS q", error))
                << entry.path();
        }
        ++replayed;
    }
    EXPECT_GE(replayed, 10u);
    EXPECT_TRUE(sawNoArguments);
}

// Calls with no argument, where PostgreSQL's grammar takes them: the guard
// answers (PostgreSQL itself then says no such function takes none).
TEST(PostgresGrammarCalls, CallsWithNoArgumentAreAnswered)
{
    for (const char* statement :
         {"SELECT pow()", "SELECT div(), mod(), power(), log(), sqrt(), exp(), ln(), log10()",
          "SELECT 1 FROM sales WHERE pow() > 1 ORDER BY div()", "SELECT repeat(), lpad(), format(), array_fill()",
          "SELECT concat_ws(), translate(), replace(), to_char(), string_agg() FROM sales",
          "SELECT count(*) FROM generate_series() g", "SELECT ARRAY(SELECT pow()), (SELECT div())::numeric * 2"}) {
        std::string error;
        const bool allowed = DataServer::CheckReaderStatement(statement, error);
        EXPECT_EQ(allowed, error.empty()) << statement << ": " << error;
    }
}

} // namespace
} // namespace grammar_calls
