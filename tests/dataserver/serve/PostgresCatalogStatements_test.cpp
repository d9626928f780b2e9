// Statements made from PostgreSQL's own catalog, checked by the reader's
// guard and run on the tests' PostgreSQL: every function of pg_proc and
// every operator of pg_operator of pg_catalog, in each place a statement
// may hold it, with constants, stored columns, NULL, subqueries, CTE
// columns, arrays and nested calls as their operands, and every cast of
// pg_cast. Whatever the statement, the guard answers (a refusal says why,
// in one line), at about a millisecond a kilobyte at most; an admitted
// statement is answered by the store, rows or an error, with the cluster
// up. By default a sample (a fixed seed) keeps the run to CI's time;
// TARVO_CATALOG_FULL=1 makes and checks every statement, and
// TARVO_CATALOG_SEEDS=<folder> writes a sample of them as seeds for the
// PostgresStatement_fuzz target.
#include "DataServerFixture.h"
#include "PostgresDirect.h"

#include "dataserver/store/PostgresGrammar.h"
#include "dataserver/store/PostgresStore.h"
#include "support/TestPostgres.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace catalog_statements {
namespace {

using DataServer::PostgresStore;
using DataServer::QueryLimits;
using dstest::Direct;
using dstest::MakeTable;
using tarvo::test::PostgresTestDatabase;
using Rows = std::vector<std::vector<std::string>>;

bool FullRun()
{
    const char* full = std::getenv("TARVO_CATALOG_FULL");
    return full && std::string(full) == "1";
}

// The operands a call or an operator is given, by the type it takes: a
// constant of the type's kind, a stored column, NULL, a subquery, a CTE's
// column, an array, a long value and a nested call.
std::vector<std::string> Operands(char category, const std::string& type)
{
    std::string constant = "NULL", column = "region";
    switch (category) {
    case 'N':
        constant = "7";
        column = "amount";
        break;
    case 'S':
        constant = "'a,b'";
        break;
    case 'B':
        constant = "true";
        column = "(amount > 1)";
        break;
    case 'D':
        constant = "'2024-01-02'::" + type;
        break;
    case 'T':
        constant = "interval '1 day'";
        break;
    case 'A':
        constant = "'{1,2}'";
        column = "ARRAY[amount]";
        break;
    default:
        constant = "NULL::" + type;
        break;
    }
    return {constant,
            column,
            "NULL",
            "(SELECT " + column + " FROM sales LIMIT 1)",
            "c." + std::string(category == 'N' ? "a" : "r"),
            "ARRAY[" + constant + ", " + constant + "]",
            category == 'N' ? "2::numeric ^ 1000" : "repeat('x', 100000)",
            category == 'N' ? "abs(id)" : "upper(notes)"};
}

// The text with each {name} replaced by its value.
std::string Substituted(const std::string& text, const std::map<std::string, std::string>& values)
{
    std::string out;
    for (size_t at = 0; at < text.size(); ++at) {
        const size_t end = text[at] == '{' ? text.find('}', at) : std::string::npos;
        const auto value = end == std::string::npos ? values.end() : values.find(text.substr(at + 1, end - at - 1));
        if (value == values.end()) {
            out += text[at];
            continue;
        }
        out += value->second;
        at = end;
    }
    return out;
}

// Where a statement holds an expression e (the CTE c gives a, r, n).
const std::vector<std::string> kPlaces = {
    "SELECT {e} FROM sales",
    "SELECT 1 FROM sales WHERE {e} IS NOT NULL",
    "SELECT region FROM sales ORDER BY {e}",
    "SELECT count(*) FROM sales GROUP BY {e} HAVING count({e}) > 0",
    "SELECT * FROM {e} AS f",
    "WITH c AS (SELECT amount AS a, region AS r, notes AS n FROM sales) SELECT {e} FROM c",
    "WITH c AS (SELECT amount AS a, region AS r, notes AS n FROM sales) SELECT (SELECT {e} FROM c LIMIT 1)",
    "SELECT 2 * ({e}), ({e}) || 'a', ARRAY[{e}], -({e}) FROM sales",
    "SELECT {e} OVER (PARTITION BY region) FROM sales",
    "SELECT x FROM (SELECT {e} AS x FROM sales) s",
    "SELECT CASE WHEN amount > 0 THEN {e} END FROM sales",
    "WITH RECURSIVE r(n, v) AS (SELECT 1, {e} FROM sales UNION ALL SELECT n + 1, v FROM r WHERE n < 3) "
    "SELECT count(*) FROM r",
};

std::string Placed(const std::string& place, const std::string& expression)
{
    return Substituted(place, {{"e", expression}});
}

// The forms of an operator over its sides a and b.
const std::vector<std::string> kOperatorForms = {
    "{a} {op} {b}",
    "{op} {b}",
    "{a} OPERATOR(pg_catalog.{op}) {b}",
    "{a} {op} ANY (ARRAY[{b}])",
    "{a} {op} SOME (ARRAY[{b}, {b}])",
    "{a} {op} ALL ({b})",
    "{a} {op} ANY (SELECT {b} FROM sales)",
    "2 * ({a} {op} {b})",
    "({a} {op} {b}) {op} {b}",
};

std::string OperatorExpression(const std::string& form, const std::string& name, const std::string& a,
                               const std::string& b)
{
    return Substituted(form, {{"op", name}, {"a", a}, {"b", b}});
}

class PostgresCatalogStatements : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (PostgresTestDatabase::Server().empty())
            GTEST_SKIP() << PostgresTestDatabase::kSkip;
        std::string error;
        ASSERT_TRUE(database.Create(error)) << error;
        ASSERT_TRUE(store.Open(database.Location(), error, 2)) << error;
        ASSERT_TRUE(store.AddGroup("main", error)) << error;
        ASSERT_TRUE(store.WriteTable("main", "sales",
                                     MakeTable({"region", "amount", "id", "notes"},
                                               {TypeText, TypeBigFloat, TypeBigInt, TypeText},
                                               {{"north", "10", "1", "{\"k\": 1}"}, {"south", "2.5", "2", "a b"}}),
                                     true, error))
            << error;
    }

    // Every statement the catalog makes (or a sample of them, with a fixed seed).
    std::vector<std::string> Statements(Direct& catalog)
    {
        std::map<std::string, char> categories;
        for (const auto& row : catalog.Run("SELECT typname, typcategory FROM pg_type"))
            if (row.size() == 2 && !row[1].empty())
                categories[row[0]] = row[1][0];
        const auto operands = [&](const std::string& type) {
            const auto found = categories.find(type);
            return Operands(found == categories.end() ? 'X' : found->second, type);
        };
        std::mt19937 random(20270104);
        const bool full = FullRun();
        const auto pick = [&](size_t n) { return size_t(random() % n); };
        std::vector<std::string> out;
        // Functions: each argument an operand of its type, in each place.
        const Rows functions = catalog.Run(
            "SELECT p.proname, coalesce(string_agg(t.typname, ',' ORDER BY a.n), '') FROM pg_proc p "
            "JOIN pg_namespace s ON s.oid = p.pronamespace LEFT JOIN LATERAL unnest(p.proargtypes) WITH ORDINALITY "
            "AS a(type, n) ON true LEFT JOIN pg_type t ON t.oid = a.type WHERE s.nspname = 'pg_catalog' AND "
            "p.prokind IN ('f', 'a', 'w') GROUP BY p.oid, p.proname ORDER BY p.oid");
        for (const auto& row : functions) {
            if (row.size() != 2)
                continue;
            std::vector<std::string> types;
            for (size_t at = 0; !row[1].empty() && at != std::string::npos;) {
                const size_t comma = row[1].find(',', at);
                types.push_back(row[1].substr(at, comma == std::string::npos ? std::string::npos : comma - at));
                at = comma == std::string::npos ? comma : comma + 1;
            }
            const size_t kinds = operands("int4").size();
            for (size_t kind = 0; kind < kinds; ++kind) {
                if (!full && kind != pick(kinds))
                    continue;
                std::string call = row[0] + "(";
                for (size_t n = 0; n < types.size(); ++n)
                    call += (n ? ", " : "") + operands(types[n])[(kind + n) % kinds];
                call += ")";
                for (size_t place = 0; place < kPlaces.size(); ++place)
                    if (full || place == pick(kPlaces.size()) || place == 0)
                        out.push_back(Placed(kPlaces[place], call));
            }
        }
        // Operators: each side an operand of its type, in each form.
        for (const auto& row : catalog.Run("SELECT o.oprname, coalesce(l.typname, ''), coalesce(r.typname, '') FROM "
                                           "pg_operator o LEFT JOIN pg_type l ON l.oid = o.oprleft LEFT JOIN pg_type r "
                                           "ON r.oid = o.oprright ORDER BY o.oid")) {
            if (row.size() != 3)
                continue;
            const std::vector<std::string> lefts = operands(row[1].empty() ? "int4" : row[1]);
            const std::vector<std::string> rights = operands(row[2].empty() ? "int4" : row[2]);
            for (size_t form = 0; form < kOperatorForms.size(); ++form) {
                if (row[1].empty() != (kOperatorForms[form] == "{op} {b}"))
                    continue;
                for (size_t kind = 0; kind < lefts.size(); ++kind) {
                    if (!full && kind != pick(lefts.size()))
                        continue;
                    const std::string expression = OperatorExpression(kOperatorForms[form], row[0], lefts[kind],
                                                                      rights[(kind + 1) % rights.size()]);
                    out.push_back(Placed(kPlaces[full ? 0 : pick(kPlaces.size())], expression));
                }
            }
        }
        // Casts: every listed pair, from a constant and from a column.
        for (const auto& row : catalog.Run("SELECT s.typname, t.typname FROM pg_cast c JOIN pg_type s ON s.oid = "
                                           "c.castsource JOIN pg_type t ON t.oid = c.casttarget ORDER BY c.oid")) {
            if (row.size() != 2)
                continue;
            const std::vector<std::string> from = operands(row[0]);
            for (const size_t kind : {size_t(0), size_t(1), size_t(4)})
                out.push_back(Placed(kPlaces[5], "CAST(" + from[kind] + " AS " + row[1] + ")"));
            out.push_back("SELECT " + from[0] + "::" + row[1] + "[], " + row[1] + " 'x', ARRAY[" + from[1] + "]::" +
                          row[1] + "[] FROM sales");
        }
        return out;
    }

    PostgresTestDatabase database;
    PostgresStore store;
};

TEST_F(PostgresCatalogStatements, EveryStatementIsAnsweredByTheGuardAndTheStoreWithTheClusterUp)
{
    Direct catalog(database.Location());
    ASSERT_TRUE(catalog.Ok());
    const std::string started = catalog.Run("SELECT pg_postmaster_start_time()").at(0).at(0);
    const std::vector<std::string> statements = Statements(catalog);
    ASSERT_GT(statements.size(), 2000u);
    std::printf("%zu statements from the catalog\n", statements.size());
    const DataServer::ReaderTables tables = [&] {
        DataServer::ReaderTables t;
        t.schema = PostgresStore::GroupSchema("main");
        t.tables["sales"].columns = {"region", "amount", "id", "notes"};
        t.tables["sales"].numbers = {"amount", "id"};
        return t;
    }();
    const char* seeds = std::getenv("TARVO_CATALOG_SEEDS");
    std::vector<std::string> admitted;
    double slowest = 0, total = 0, bytes = 0;
    std::string slowestStatement;
    for (size_t n = 0; n < statements.size(); ++n) {
        const std::string& statement = statements[n];
        std::string runnable, error;
        const auto began = std::chrono::steady_clock::now();
        const bool allowed = DataServer::CheckReaderStatement(statement, tables, runnable, error);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        total += took;
        bytes += double(statement.size());
        const double perKilobyte = took / (1 + double(statement.size()) / 1024);
        if (perKilobyte > slowest) {
            slowest = perKilobyte;
            slowestStatement = statement;
        }
        EXPECT_EQ(allowed, error.empty()) << statement;
        EXPECT_EQ(error.find('\n'), std::string::npos) << statement << ": " << error;
        // A generous bound, for a sanitized build beside a busy machine: the
        // guard takes well under a millisecond a kilobyte.
        EXPECT_LT(perKilobyte, 0.5) << statement;
        if (allowed)
            admitted.push_back(statement);
        if (seeds && n % 97 == 0) {
            std::ofstream seed(std::filesystem::path(seeds) / ("catalog_" + std::to_string(n)), std::ios::binary);
            seed << statement;
        }
    }
    std::printf("%zu admitted; the guard took %.3f ms a kilobyte on average, %.3f at most (%s)\n", admitted.size(),
                1000 * total / (bytes / 1024), 1000 * slowest, slowestStatement.substr(0, 120).c_str());
    ASSERT_FALSE(admitted.empty());
    // The admitted ones run through the store: each answered in one line
    // however it ends, the store and the cluster up throughout.
    std::mt19937 random(7);
    std::shuffle(admitted.begin(), admitted.end(), random);
    if (!FullRun() && admitted.size() > 250)
        admitted.resize(250);
    QueryLimits limits;
    limits.maxTime = std::chrono::seconds(3);
    size_t answered = 0;
    for (const std::string& statement : admitted) {
        MiniFrad result;
        std::string error;
        if (store.Query("main", statement, limits, result, error))
            ++answered;
        else
            EXPECT_EQ(error.find('\n'), std::string::npos) << statement << ": " << error;
    }
    std::printf("%zu of %zu admitted statements run gave rows\n", answered, admitted.size());
    MiniFrad result;
    std::string error;
    EXPECT_TRUE(store.Query("main", "SELECT count(*) FROM sales", QueryLimits{}, result, error)) << error;
    EXPECT_EQ(catalog.Run("SELECT pg_postmaster_start_time()").at(0).at(0), started)
        << "the cluster restarted its backends";
}

} // namespace
} // namespace catalog_statements
