// One keystroke in a formula being typed into a worksheet cell: the cell text
// and the formula bar laid out and coloured, the formula scanned twice, the
// reference boxes drawn, the suggestions and the parameter help. Formulas of
// 200 characters with 5 references and of 2,000 with 50; a keystroke types a
// digit or takes it back, two frames each (press and release); the Time
// column is per keystroke. The limit beside it is what the keystroke cannot
// avoid, measured in the same run on the same text: two full layouts of the
// text and two scans, times 3.
#include <benchmark/benchmark.h>

#include "bench/support/BenchCellEditor.h"

#include "formula/parse/FormulaParser.h"
#include "sheets/state/CellParts.h"

#include <chrono>
#include <string>

namespace {

// "=SUM(A1:B2, 123.5, ...)+..." with `references` references, about 40
// characters per reference.
std::string CellFormulaText(int references)
{
    std::string text = "=";
    for (int i = 0; i < references; ++i) {
        if (i)
            text += "+";
        text += "SUM(C" + std::to_string(i + 2) + ":D" + std::to_string(i + 9) + ", 123.25, 7*8, \"abc\")";
    }
    return text;
}

void BM_CellInputFormulaKeystroke(benchmark::State& state)
{
    BenchCellEditor editor("tarvo_formula_bench");
    Blocks::CellInput& input = editor.input;
    editor.Frame();
    editor.EditA1();
    const std::string text = CellFormulaText(static_cast<int>(state.range(0)));
    Blocks::ActiveValue() = text;
    editor.Frame();
    editor.Frame();

    // What a keystroke cannot avoid: the text laid out in both places and scanned twice.
    const auto baseStart = std::chrono::steady_clock::now();
    const int baseRuns = 50;
    FormulaParser parser;
    size_t sink = 0;
    for (int i = 0; i < baseRuns; ++i) {
        for (int k = 0; k < 2; ++k) {
            UILib::UITextMap map(UILib::UITextMap::ModeSingleLine, text, input.CellMap().format,
                                 ImRect(0, 0, 400, 20));
            sink += map.chars.size() + parser.ParseSyntax(text.substr(1)).tokens.size();
        }
    }
    const double baseMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - baseStart).count() / baseRuns;
    benchmark::DoNotOptimize(sink);

    bool typed = false;
    for (auto _ : state) {
        // A digit typed at the end, then taken back: the length stays put.
        editor.Keystroke(typed ? GLFW_KEY_BACKSPACE : GLFW_KEY_7, typed ? 0 : '7');
        typed = !typed;
    }
    if (!input.CellIsFocused() || Blocks::ActiveValue().size() < text.size())
        state.SkipWithError("the keystrokes did not reach the edited formula");
    state.counters["chars"] = static_cast<double>(text.size());
    state.counters["limit_ms"] = 3.0 * baseMs;
    state.counters["frame_ms"] = 1000.0 / 60.0;
}

} // namespace

BENCHMARK(BM_CellInputFormulaKeystroke)->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();
