// Formula parsing throughput and the dependency order of large graphs.
#include <benchmark/benchmark.h>

#include <random>
#include <stack>
#include <string>

#include "formula/parse/DagGraph.h"
#include "formula/parse/FormulaChecker.h"
#include "formula/parse/FormulaParser.h"

namespace {

// Measures how fast formula text is parsed and how long a million-vertex graph takes to sort. Each
// benchmark builds its parser, text or graph before the timed loop, so only the repeated call is
// measured, and results pass through DoNotOptimize so that the compiler cannot drop the work. Runs
// over the same text can be compared directly.
const std::string kShort = "SUM(A1:B20,3)*-2+IF(C3>=4,\"yes\",D$5)";

// About 1 KB of nested calls, references and operators.
std::string LongFormula()
{
    std::string f = "SUM(";
    // The size is tested before a piece is added, so the text ends slightly past 1000 bytes. The
    // first piece is IF(Sheet1!A1>0,B1*-2^2,C1%), and later ones follow a comma.
    for (int k = 0; f.size() < 1000; ++k) {
        if (k) f += ",";
        f += "IF(Sheet1!A" + std::to_string(k + 1) + ">" + std::to_string(k) + ",B" + std::to_string(k + 1) +
             "*-2^2,C" + std::to_string(k + 1) + "%)";
    }
    return f + ")";
}

void BM_ParseShort(benchmark::State& state)
{
    FormulaParser parser;
    for (auto _ : state) benchmark::DoNotOptimize(parser.Parse(kShort));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseShort);

void BM_ParseLong(benchmark::State& state)
{
    FormulaParser parser;
    const std::string f = LongFormula();
    for (auto _ : state) benchmark::DoNotOptimize(parser.Parse(f));
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * int64_t(f.size()));
}
BENCHMARK(BM_ParseLong);

void BM_ParseSyntaxLong(benchmark::State& state)
{
    FormulaParser parser;
    const std::string f = LongFormula();
    for (auto _ : state) benchmark::DoNotOptimize(parser.ParseSyntax(f));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseSyntaxLong);

void BM_CheckShort(benchmark::State& state)
{
    FormulaChecker checker;
    std::string message;
    for (auto _ : state) benchmark::DoNotOptimize(checker.Parse(kShort, message));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CheckShort);

// A2=A1+1 down a column of a million cells.
void BM_TopologicalSortChain(benchmark::State& state)
{
    const int V = 1'000'000;
    DagGraph g(V);
    // The bound v + 1 < V keeps the last target at V - 1, giving 999,999 edges in one unbroken
    // path.
    for (int v = 0; v + 1 < V; ++v) g.AddEdge(v, v + 1);
    for (auto _ : state) {
        // A new stack for each pass keeps earlier results out; its creation and destruction count
        // in the time.
        std::stack<int> out;
        g.TopologicalSort(out);
        benchmark::DoNotOptimize(out.size());
    }
    state.SetItemsProcessed(state.iterations() * V);
}
BENCHMARK(BM_TopologicalSortChain)->Unit(benchmark::kMillisecond);

void BM_TopologicalSortRandom(benchmark::State& state)
{
    const int V = 1'000'000;
    // The fixed seed repeats the same number sequence in every run, so timings stay comparable.
    std::mt19937 rng(42);
    DagGraph g(V);
    // The remainder keeps both ends in 0..V-1. Self-loops, duplicate edges and cycles can occur,
    // unlike in the chain.
    for (int e = 0; e < 3 * V; ++e) g.AddEdge(int(rng() % V), int(rng() % V));
    for (auto _ : state) {
        std::stack<int> out;
        g.TopologicalSort(out);
        benchmark::DoNotOptimize(out.size());
    }
    state.SetItemsProcessed(state.iterations() * V);
}
BENCHMARK(BM_TopologicalSortRandom)->Unit(benchmark::kMillisecond);

} // namespace
