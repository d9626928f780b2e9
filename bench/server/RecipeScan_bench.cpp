// The recipe scan of a data sheet's code runs at every edit of the code
// editor. At 500, 4,000 and 32,000 lines: the code scanned whole, a letter
// and a line break typed into its middle (only the edited lines are scanned
// again, and the blocks behind them are not moved one by one), beside the
// limits of one pass that only resets each character's class and copies it
// into a text, and of a plain copy of the characters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "server/ServerRecipeBlocks.h"
#include "ui/text/UITextMap.h"
#include "server/ServerRecipeManager.h"

namespace {

using RecipeScanBenchChar = Blocks::ServerRecipeBlocks::CharData;

// A live sheet's code of about lines lines: a CONNECT call, then comments
// and calls in turn.
std::vector<RecipeScanBenchChar> RecipeScanBenchChars(int64_t lines)
{
    std::string code = "CONNECT(\"sales\", \"main\")\n";
    for (int64_t line = 1; line + 1 < lines; line += 2)
        code += "# the orders of the last quarter, by region\nSQL(\"SELECT a, b FROM orders WHERE x > 1;\")  # again\n";
    std::vector<RecipeScanBenchChar> chars(code.size() + 1);
    for (size_t i = 0; i < code.size(); ++i) {
        chars[i].ch = static_cast<uint8_t>(code[i]);
        chars[i].textIndex = static_cast<int>(i);
    }
    chars.back().textIndex = -1;
    return chars;
}

// A live sheet's scan over a registry of the built-in recipes.
struct RecipeScanBenchSetup {
    Blocks::ServerRecipeManager registry;
    Blocks::ServerRecipeBlocks scan;
    RecipeScanBenchSetup()
    {
        registry.GenerateSqlRecipes();
        scan.Registry = &registry;
        scan.Type = Blocks::ServerRecipe::LIVE;
    }
};

void BM_RecipeScanWholeCode(benchmark::State& state)
{
    RecipeScanBenchSetup setup;
    Blocks::ServerRecipeBlocks& scan = setup.scan;
    std::vector<RecipeScanBenchChar> chars = RecipeScanBenchChars(state.range(0));
    for (auto _ : state) {
        scan.ScanFormulas(chars);
        benchmark::DoNotOptimize(scan.Blocks.size());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(chars.size()));
}
BENCHMARK(BM_RecipeScanWholeCode)->Arg(500)->Arg(4000)->Arg(32000)->Unit(benchmark::kMicrosecond);

// The key typed into the SQL call of the middle line and taken away again,
// each followed by the text map's rescan of what the edit changed.
void RecipeScanBenchTyping(benchmark::State& state, uint8_t key)
{
    RecipeScanBenchSetup setup;
    Blocks::ServerRecipeBlocks& scan = setup.scan;
    UILib::UITextMap::CharStore chars(RecipeScanBenchChars(state.range(0)));
    int first = 0, end = static_cast<int>(chars.size());
    scan.RescanEdited(chars, first, end);
    size_t middle = 0;
    for (int64_t breaks = state.range(0) / 4 * 2; breaks > 0; --breaks)
        middle = static_cast<size_t>(std::find_if(chars.begin() + static_cast<std::ptrdiff_t>(middle) + 1,
                                                  chars.end(), [](const auto& c) { return c.ch == '\n'; }) -
                                     chars.begin());
    middle += 3; // inside "SQL"
    RecipeScanBenchChar letter;
    letter.ch = key;
    // Types the key, or takes it away again, and rescans what changed.
    bool typed = false;
    const auto press = [&] {
        const auto at = chars.begin() + static_cast<std::ptrdiff_t>(middle);
        if (typed)
            chars.erase(at, at + 1);
        else
            chars.insert(at, letter);
        first = static_cast<int>(middle);
        end = first + (typed ? 0 : 1);
        typed = !typed;
        scan.RescanEdited(chars, first, end);
    };
    // Once before the timing: the character list and the block lists have
    // their gaps at the edit, as while typing.
    press();
    press();
    for (auto _ : state) {
        press();
        benchmark::DoNotOptimize(scan.Blocks.size());
    }
    if (scan.LastRescan().Whole)
        state.SkipWithError("the keystroke rescanned the whole code");
}

void BM_RecipeScanKeystroke(benchmark::State& state) { RecipeScanBenchTyping(state, 'x'); }
BENCHMARK(BM_RecipeScanKeystroke)->Arg(500)->Arg(4000)->Arg(32000)->Unit(benchmark::kMicrosecond);

void BM_RecipeScanLineBreak(benchmark::State& state) { RecipeScanBenchTyping(state, '\n'); }
BENCHMARK(BM_RecipeScanLineBreak)->Arg(500)->Arg(4000)->Arg(32000)->Unit(benchmark::kMicrosecond);

// A limit: every character reset and appended to a text once.
void BM_RecipeScanFloorOnePass(benchmark::State& state)
{
    std::vector<RecipeScanBenchChar> chars = RecipeScanBenchChars(state.range(0));
    std::string text;
    for (auto _ : state) {
        text.clear();
        for (auto& c : chars) {
            c.style = 0;
            if (c.textIndex != -1)
                text += static_cast<char>(c.ch);
        }
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(chars.size()));
}
BENCHMARK(BM_RecipeScanFloorOnePass)->Arg(500)->Arg(4000)->Arg(32000)->Unit(benchmark::kMicrosecond);

// A limit: a plain copy of the characters.
void BM_RecipeScanFloorCopy(benchmark::State& state)
{
    const std::vector<RecipeScanBenchChar> chars = RecipeScanBenchChars(state.range(0));
    std::vector<RecipeScanBenchChar> copy(chars.size());
    for (auto _ : state) {
        std::copy(chars.begin(), chars.end(), copy.begin());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(chars.size() * sizeof(RecipeScanBenchChar)));
}
BENCHMARK(BM_RecipeScanFloorCopy)->Arg(500)->Arg(4000)->Arg(32000)->Unit(benchmark::kMicrosecond);

} // namespace
