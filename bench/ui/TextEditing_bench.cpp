// Text editing on large texts: one keystroke into a code map of N characters
// (its cost must not grow with N) beside moving half of N characters once,
// and setting a 1 MB text with word wrap
// beside a copy of the same megabyte, the memory speed it should stay near.
// The in-place cell editors' maps apply an edit to their owner's string and lay
// out only the lines it touched: their keystroke is shown beside the same
// keystroke laid out whole and beside the owner's string taking one byte.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include <imgui.h>

#include "ui/text/TextMap.h"
#include "ui/text/UITextMap.h"

#include "bench/support/BenchUi.h"

namespace {

// Python-like source of about n bytes in lines of 40.
std::string Source(size_t n)
{
    static const char* const lines[] = {"def compute(values, factor):\n", "    total = 0\n",
                                        "    for v in values:\n", "        total += v * factor  # scale\n",
                                        "    return total\n"};
    std::string out;
    out.reserve(n + 64);
    for (size_t i = 0; out.size() < n; ++i)
        out += lines[i % 5];
    out.resize(n);
    return out;
}

void BM_TypeIntoCodeMap(benchmark::State& state)
{
    BenchFontContext fonts;
    UILib::UITextFormat format;
    UILib::UITextMap map(UILib::UITextMap::ModeCode, Source(size_t(state.range(0))), format,
                         ImRect(0, 0, 1200, 800));
    map.nestChars = {'(', '{', '[', ':'};
    const int middle = int(map.chars.size()) / 2;
    int caret = middle;
    map.SetCarets({caret});
    int typed = 0;
    for (auto _ : state) {
        map.InsertOrReplace("x");
        benchmark::DoNotOptimize(map.lineCount);
        // Lines of code stay short: after a few words go on typing some lines further.
        if (++typed % 64 == 0) {
            state.PauseTiming();
            if (map.chars.size() > size_t(state.range(0)) + 4096) {
                map.Set(Source(size_t(state.range(0))));
                caret = middle;
            } else {
                caret += 64 + 200;
                // Past the end the typing would pile up on one ever longer
                // last line: start again near the top instead.
                if (caret >= int(map.chars.size()) - 1)
                    caret = 64;
            }
            map.SetCarets({caret});
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_TypeIntoCodeMap)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// Beside it: moving the second half of N laid-out characters by one place,
// which inserting into the middle of one contiguous character array costs.
void BM_ShiftHalfOfChars(benchmark::State& state)
{
    std::vector<UILib::UITextMap::CharData> chars(size_t(state.range(0)) + 1);
    const size_t middle = chars.size() / 2;
    for (auto _ : state) {
        std::memmove(chars.data() + middle + 1, chars.data() + middle, (chars.size() - middle - 1) * sizeof(chars[0]));
        benchmark::DoNotOptimize(chars.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_ShiftHalfOfChars)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_SetWrappedText1MB(benchmark::State& state)
{
    BenchFontContext fonts;
    UILib::UITextFormat format;
    format.wrap = UILib::UITextWrapWord;
    UILib::UITextMap map(UILib::UITextMap::ModeReadOnly, "", format, ImRect(0, 0, 800, 600));
    const std::string text = Source(1 << 20);
    for (auto _ : state) {
        map.Set(text);
        benchmark::DoNotOptimize(map.textHeight);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_SetWrappedText1MB)->Unit(benchmark::kMillisecond);

// The limit beside it: copying the megabyte and its laid-out characters once.
void BM_CopyText1MB(benchmark::State& state)
{
    const std::string text = Source(1 << 20);
    std::vector<UILib::UITextMap::CharData> from(text.size()), to(text.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(from[0]));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_CopyText1MB)->Unit(benchmark::kMillisecond);

// Keystrokes into a cell editor's map of N characters: each types one byte
// at the caret through keystroke(map, text); after a few words the typing
// goes on some lines further.
template <typename Keystroke>
void TypeIntoCellMap(benchmark::State& state, Keystroke keystroke)
{
    BenchFontContext fonts;
    std::string text = Source(size_t(state.range(0)));
    const ImRect rect(0, 0, 400, 200);
    UILib::TextFormat format;
    format.wrap = true;
    UILib::TextMap map = UILib::UIBuildLinTM(rect, text, {0, 0, 0, 0}, 1, {2, 2}, format, 1.0f);
    const int middle = int(text.size()) / 2;
    int caret = middle;
    int count = 0;
    for (auto _ : state) {
        map.selections = {UILib::UITextSelection{caret, caret, caret, caret, 0, true}};
        map.caretShift = 1;
        if (!keystroke(map, rect, format, text, caret)) {
            state.SkipWithError("the map was not updated in place");
            break;
        }
        caret = map.selections.front().caret;
        benchmark::DoNotOptimize(map.lineCount);
        if (++count % 64 == 0) {
            state.PauseTiming();
            caret += 200;
            // Past the end, or after 4 kB typed, the typing starts again in a
            // fresh text: it never returns to lines it has made longer.
            if (text.size() > size_t(state.range(0)) + 4096 || caret >= int(text.size()) - 1) {
                text = Source(size_t(state.range(0)));
                map = UILib::UIBuildLinTM(rect, text, {0, 0, 0, 0}, 1, {2, 2}, format, 1.0f);
                caret = middle;
            }
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// The owner's side of a keystroke as the chart's cell editor makes it: the
// typed byte is flagged before the caret's cell, the edit is applied to the
// owner's string and the lines it touched are laid out again.
void BM_TypeIntoCellTextMap(benchmark::State& state)
{
    std::string typed;
    TypeIntoCellMap(state, [&](UILib::TextMap& map, const ImRect& rect, const UILib::TextFormat& format,
                               std::string& text, int caret) {
        UILib::TextMapInsertAt(map, caret, 1);
        typed = "x";
        return UILib::UIEditLinTM(map, rect, typed, text, {0, 0, 0, 0}, 1, format, 1.0f);
    });
}
BENCHMARK(BM_TypeIntoCellTextMap)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The same keystrokes with the whole text made and laid out again from its
// cells, as the cell editor did before it updated its map in place.
void BM_TypeIntoCellTextMapWhole(benchmark::State& state)
{
    std::string typed;
    TypeIntoCellMap(state, [&](UILib::TextMap& map, const ImRect& rect, const UILib::TextFormat& format,
                               std::string& text, int caret) {
        map.chars[size_t(caret)].insertPoint = 1;
        typed = "x";
        text = UILib::UITextFromTM(map, typed, text, 0);
        const auto selections = map.selections;
        map = UILib::UIBuildLinTM(rect, text, {0, 0, 0, 0}, 1, {2, 2}, format, 1.0f);
        map.selections = selections;
        return true;
    });
}
BENCHMARK(BM_TypeIntoCellTextMapWhole)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The floor beside the keystroke: the owner's string taking one byte in its
// middle and giving it back, twice the move the edit in place still costs.
void BM_CellTextInsertByte(benchmark::State& state)
{
    std::string text = Source(size_t(state.range(0)));
    const size_t middle = text.size() / 2;
    for (auto _ : state) {
        text.insert(middle, 1, 'x');
        text.erase(middle, 1);
        benchmark::DoNotOptimize(text.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_CellTextInsertByte)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The limit beside the whole layout: copying the owner's string and one cell per byte.
void BM_CopyCellText(benchmark::State& state)
{
    const std::string text = Source(size_t(state.range(0)));
    std::vector<UILib::CharCell> from(text.size() + 1), to(text.size() + 1);
    std::string copy;
    for (auto _ : state) {
        copy = text;
        std::memcpy(to.data(), from.data(), from.size() * sizeof(from[0]));
        benchmark::DoNotOptimize(copy.data());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_CopyCellText)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace
