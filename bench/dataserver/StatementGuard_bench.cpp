// The PostgreSQL reader's guard over statements of each shape, beside its
// floor measured in the same run: PostgreSQL's own parser (libpg_query's
// pg_query_parse, which the guard calls first) over the same text. The
// guard is held to about a millisecond a kilobyte; each figure is printed
// as seconds a kilobyte beside the parse's.
#include "dataserver/store/PostgresGrammar.h"

#include <benchmark/benchmark.h>
#include <pg_query.h>

#include <string>
#include <vector>

namespace {

// The separator goes before every part but the first: "a", ", " and 3 give "a, a, a". Zero times
// gives an empty string.
std::string Repeated(const std::string& part, const std::string& between, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += (i ? between : "") + part;
    return out;
}

// Opens n times, then closes n times around one inner text: "1 + (", "1", ")" and 2 give "1 + (1 +
// (1))".
std::string Nested(const std::string& open, const std::string& inner, const std::string& close, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += open;
    out += inner;
    for (int i = 0; i < n; ++i)
        out += close;
    return out;
}

struct Shape {
    const char* name;
    std::string statement;
};

const std::vector<Shape>& Shapes()
{
    // Built once, on the first call, and shared by both benchmarks, so they measure identical
    // text. The position in this list is the benchmark's argument.
    static const std::vector<Shape> shapes = [] {
        std::string jsonb = "'[";
        while (jsonb.size() < 1000000)
            jsonb += "{},";
        // Overwrites the last comma with the closing bracket, as JSON allows no trailing comma.
        jsonb.back() = ']';
        jsonb += "'::jsonb";
        return std::vector<Shape>{
            {"tpch_q1",
             "SELECT l_returnflag, l_linestatus, sum(l_quantity) AS sum_qty, sum(l_extendedprice * (1 - "
             "l_discount)) AS sum_disc_price, sum(l_extendedprice * (1 - l_discount) * (1 + l_tax)) AS sum_charge, "
             "avg(l_quantity), count(*) FROM lineitem WHERE l_shipdate <= date '1998-12-01' - interval '90' day "
             "GROUP BY l_returnflag, l_linestatus ORDER BY l_returnflag, l_linestatus"},
            {"export_168_concatenations",
             "SELECT " + Repeated("'\"' || replace(region, '\"', '\"\"') || '\"'", " || ',' || ", 42) + " FROM sales"},
            {"in_list_of_10000", "SELECT * FROM sales WHERE id IN (" + Repeated("12345", ", ", 10000) + ")"},
            {"cte_chain_of_200", [] {
                 // c0 is written here and the loop adds c1 to c199, each reading the one before,
                 // so the final SELECT depends on all 200.
                 std::string out = "WITH c0 AS (SELECT 1 AS v)";
                 for (int i = 1; i < 200; ++i)
                     out += ", c" + std::to_string(i) + " AS (SELECT v + 1 AS v FROM c" + std::to_string(i - 1) + ")";
                 return out + " SELECT * FROM c199";
             }()},
            {"nesting_of_900", "SELECT " + Nested("1 + (", "1", ")", 900)},
            {"case_of_500", "SELECT " + Nested("CASE WHEN amount > 0 THEN ", "amount", " END", 500) + " FROM sales"},
            {"jsonb_constant_of_a_megabyte", "SELECT jsonb_array_length(" + jsonb + ")"},
        };
    }();
    return shapes;
}

// Call it after the timing loop, when state.iterations() holds the full count.
void Report(benchmark::State& state, const std::string& statement)
{
    const double kilobytes = double(statement.size()) / 1024;
    // Seconds a kilobyte (printed with its prefix: 30u is 30 microseconds).
    state.counters["s_per_kB"] =
        benchmark::Counter(kilobytes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // Unlike the counter above, this takes the total over all iterations; the casts keep the
    // product in 64 bits.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(statement.size()));
}

void BM_StatementGuard(benchmark::State& state)
{
    const Shape& shape = Shapes()[size_t(state.range(0))];
    state.SetLabel(shape.name);
    // Filled before the loop to stay out of the timing. It names the tables and columns that the
    // sales and lineitem statements use.
    DataServer::ReaderTables tables;
    tables.schema = "tarvo_g_main";
    tables.tables["sales"].columns = {"region", "amount", "id", "notes"};
    tables.tables["lineitem"].columns = {"l_returnflag", "l_linestatus", "l_quantity", "l_extendedprice",
                                         "l_discount", "l_tax", "l_shipdate"};
    for (auto _ : state) {
        std::string runnable, error;
        benchmark::DoNotOptimize(DataServer::CheckReaderStatement(shape.statement, tables, runnable, error));
    }
    Report(state, shape.statement);
}

// The floor: PostgreSQL's parser alone over the same statement.
void BM_StatementGuardFloorParse(benchmark::State& state)
{
    const Shape& shape = Shapes()[size_t(state.range(0))];
    state.SetLabel(shape.name);
    for (auto _ : state) {
        PgQueryParseResult parsed = pg_query_parse(shape.statement.c_str());
        benchmark::DoNotOptimize(parsed.parse_tree);
        // The parse result is allocated by the library, so it is freed in every iteration;
        // otherwise the trees would pile up over the run.
        pg_query_free_parse_result(parsed);
    }
    Report(state, shape.statement);
}

// Both ends of the range count, so 0 to 6 covers the seven shapes. A shape added to the list needs
// a higher end on both lines, and an end past the list would index outside the vector.
BENCHMARK(BM_StatementGuard)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StatementGuardFloorParse)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);

} // namespace
