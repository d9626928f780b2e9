// One keystroke typed into the cell editor of a plain value, at its end: the
// key stored, the cell text and the formula bar laid out and drawn. Values of
// 200 bytes and of 10 MB; a keystroke types a letter or takes it back, two
// frames each (press and release); the Time column is per keystroke. The
// limit beside it is the keystroke into the 200-byte value of the same run,
// times 3: a key costs what the editor shows, whatever the length of the text.
#include <benchmark/benchmark.h>

#include "bench/support/BenchCellEditor.h"

#include "sheets/state/CellParts.h"

#include <algorithm>
#include <chrono>
#include <string>

namespace {

double g_shortKeyMs = 0.0;

// Mean milliseconds of a keystroke into a value of `bytes` bytes: over the
// benchmark's iterations, or `keys` keystrokes without a benchmark state.
double LongTextKeystrokeMs(benchmark::State* state, size_t bytes, int keys)
{
    BenchCellEditor editor("tarvo_longtext_bench");
    editor.Frame();
    editor.sheets.Tiles().SetCell("Calc", 0, 0, std::string(bytes, 'v') + std::string(4, char(0x13)));
    editor.pane->State.TilesDirty = true;
    editor.EditA1();
    editor.Frame();
    editor.Frame();

    bool typed = false;
    const auto keystroke = [&] {
        // A letter typed at the end, then taken back: the length stays put.
        editor.Keystroke(typed ? GLFW_KEY_BACKSPACE : GLFW_KEY_K, typed ? 0 : 'k');
        typed = !typed;
    };
    const auto start = std::chrono::steady_clock::now();
    if (state) {
        for (auto _ : *state)
            keystroke();
        keys = static_cast<int>(state->iterations());
    } else {
        for (int i = 0; i < keys; ++i)
            keystroke();
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / std::max(1, keys);
    if (state && (!editor.input.CellIsFocused() || Blocks::ActiveValue().size() < bytes))
        state->SkipWithError("the keystrokes did not reach the edited value");
    return ms;
}

void BM_CellInputLongTextKeystroke(benchmark::State& state)
{
    if (g_shortKeyMs == 0.0)
        g_shortKeyMs = LongTextKeystrokeMs(nullptr, 200, 40);
    const size_t bytes = static_cast<size_t>(state.range(0));
    const double ms = LongTextKeystrokeMs(&state, bytes, 0);
    state.counters["key_ms"] = ms;
    state.counters["limit_ms"] = 3.0 * g_shortKeyMs;
    state.counters["bytes"] = static_cast<double>(bytes);
}

BENCHMARK(BM_CellInputLongTextKeystroke)->Arg(200)->Arg(10 << 20)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
