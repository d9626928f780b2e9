// The recipe scan of a data sheet's code runs at every edit of the code
// editor: a 4,000-line code scanned whole, and again after a letter typed
// into its middle (only the edited lines), beside the floor of one pass that
// only resets each character's class and copies it into a text.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "server/ServerRecipeBlocks.h"
#include "server/ServerRecipeManager.h"

namespace {

std::vector<Blocks::ServerRecipeBlocks::CharData> RecipeScanBenchChars()
{
    std::string code = "CONNECT(\"sales\", \"main\")\n";
    for (int line = 0; line < 2000; ++line)
        code += "# the orders of the last quarter, by region\nSQL(\"SELECT a, b FROM orders WHERE x > 1;\")  # again\n";
    std::vector<Blocks::ServerRecipeBlocks::CharData> chars(code.size() + 1);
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
    std::vector<Blocks::ServerRecipeBlocks::CharData> chars = RecipeScanBenchChars();
    for (auto _ : state) {
        scan.ScanFormulas(chars);
        benchmark::DoNotOptimize(scan.Blocks.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(chars.size()));
}
BENCHMARK(BM_RecipeScanWholeCode);

// A letter typed into line 2,000 and taken away again, each followed by the
// text map's rescan of what the edit changed.
void BM_RecipeScanKeystroke(benchmark::State& state)
{
    RecipeScanBenchSetup setup;
    Blocks::ServerRecipeBlocks& scan = setup.scan;
    UILib::UITextMap::CharStore chars(RecipeScanBenchChars());
    int first = 0, end = static_cast<int>(chars.size());
    scan.RescanEdited(chars, first, end);
    size_t middle = 0;
    for (int line = 0; line < 2000; ++line)
        middle = static_cast<size_t>(std::find_if(chars.begin() + static_cast<std::ptrdiff_t>(middle) + 1,
                                                  chars.end(), [](const auto& c) { return c.ch == '\n'; }) -
                                     chars.begin());
    middle += 3; // inside "SQL"
    Blocks::ServerRecipeBlocks::CharData letter;
    letter.ch = 'x';
    bool typed = false;
    for (auto _ : state) {
        if (typed)
            chars.erase(chars.begin() + static_cast<std::ptrdiff_t>(middle),
                        chars.begin() + static_cast<std::ptrdiff_t>(middle) + 1);
        else
            chars.insert(chars.begin() + static_cast<std::ptrdiff_t>(middle), letter);
        first = static_cast<int>(middle);
        end = first + (typed ? 0 : 1);
        typed = !typed;
        scan.RescanEdited(chars, first, end);
        benchmark::DoNotOptimize(scan.Blocks.data());
    }
    if (scan.LastRescan().Whole)
        state.SkipWithError("the keystroke rescanned the whole code");
}
BENCHMARK(BM_RecipeScanKeystroke)->Unit(benchmark::kMicrosecond);

// The limit: every character reset and appended to a text once.
void BM_RecipeScanFloorOnePass(benchmark::State& state)
{
    std::vector<Blocks::ServerRecipeBlocks::CharData> chars = RecipeScanBenchChars();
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
BENCHMARK(BM_RecipeScanFloorOnePass);

} // namespace
