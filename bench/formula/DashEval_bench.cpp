// Formula evaluation: set-up plus evaluation of a short formula (a pipeline
// evaluates one per row) and SUM over a 10-million-row data-sheet column,
// each beside a plain loop doing the same arithmetic as its limit; a
// hopeless regular expression beside its one-second limit.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "formula/eval/DashEval.h"
#include "formula/parse/FormulaParser.h"

namespace {

class NoSheets : public DASHEVAL::EvalEnvironment {
public:
    Blocks::DataSConfig* DataSheet(const std::string&) override { return nullptr; }
    int TabType(const std::string&) override { return -1; }
    std::string DataFolder() override { return {}; }
    int Threads() override { return 1; }
    int64_t RowThreshold() override { return 40000000; }
};

void BM_InitEvalShortFormula(benchmark::State& state)
{
    NoSheets environment;
    FormulaParser parser;
    const ParseD parse = parser.Parse("(1+2)*3-SQRT(16)/2");
    DASHEVAL::DashEval eval(&environment);
    std::string out;
    for (auto _ : state) {
        eval.InitEval(parse, false, -1, {});
        eval.Eval(out);
        benchmark::DoNotOptimize(out.data());
    }
    if (out != "7")
        state.SkipWithError(("wrong result " + out).c_str());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InitEvalShortFormula);

// Limit: the same arithmetic in a plain loop, formatted the same way.
void BM_InitEvalShortFormulaLimit(benchmark::State& state)
{
    volatile double one = 1.0;
    for (auto _ : state) {
        const double value = (one + 2) * 3 - std::sqrt(16 * one) / 2;
        benchmark::DoNotOptimize(DASHEVAL::FormatResultNumber(value));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InitEvalShortFormulaLimit);

constexpr int64_t kRows = 10'000'000;

MiniFrad BigColumn()
{
    MiniFrad frame;
    frame.New("big");
    frame.Set(kRows, {}, {}, {});
    int32_t* cells = reinterpret_cast<int32_t*>(frame.NewColumn("v", TypeInt, 4));
    for (int64_t r = 0; r < kRows; ++r)
        cells[r] = static_cast<int32_t>(r % 1000);
    return frame;
}

void BM_SumDataSheetColumn(benchmark::State& state)
{
    NoSheets environment;
    FormulaParser parser;
    const ParseD parse = parser.Parse("SUM(big!A:A)");
    DASHEVAL::DashEval eval(&environment);
    eval.boundFrames.emplace("big", DASHEVAL::DashEval::EvalFrad(BigColumn(), false));
    ParseD bound = parse;
    bound.kinds[0] = 41;
    std::string out;
    for (auto _ : state) {
        eval.ResetCalcMap(); // measure the column pass, not the cache
        eval.InitEval(bound, false, -1, {});
        eval.Eval(out);
    }
    if (out != "4995000000")
        state.SkipWithError(("wrong result " + out).c_str());
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_SumDataSheetColumn)->Unit(benchmark::kMillisecond);

void BM_SumDataSheetColumnLimit(benchmark::State& state)
{
    std::vector<int32_t> cells(kRows);
    for (int64_t r = 0; r < kRows; ++r)
        cells[r] = static_cast<int32_t>(r % 1000);
    for (auto _ : state)
        benchmark::DoNotOptimize(std::accumulate(cells.begin(), cells.end(), int64_t{0}));
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_SumDataSheetColumnLimit)->Unit(benchmark::kMillisecond);

// A pattern that backtracks without end over a 100 KB text must give up
// with "#VALUE!" within one second.
void BM_RegexBacktrackingGivesUp(benchmark::State& state)
{
    NoSheets environment;
    FormulaParser parser;
    const std::string text(100000, 'a');
    const ParseD parse = parser.Parse("RE_MATCH(\"(a+)+b\",\"" + text + "\")");
    DASHEVAL::DashEval eval(&environment);
    std::string out;
    for (auto _ : state) {
        eval.InitEval(parse, false, -1, {});
        eval.Eval(out);
    }
    if (out != "#VALUE!")
        state.SkipWithError(("wrong result " + out.substr(0, 20)).c_str());
    state.counters["limit_seconds"] = 1.0;
}
BENCHMARK(BM_RegexBacktrackingGivesUp)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
