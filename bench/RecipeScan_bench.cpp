// The recipe scan of a data sheet's code runs at every edit of the code
// editor: a 4,000-line code scanned whole, beside the floor of one pass that
// only resets each character's class and copies it into a text.
#include <benchmark/benchmark.h>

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

void BM_RecipeScanWholeCode(benchmark::State& state)
{
    Blocks::ServerRecipeManager registry;
    registry.GenerateSqlRecipes();
    Blocks::ServerRecipeBlocks scan;
    scan.Registry = &registry;
    scan.Type = Blocks::ServerRecipe::LIVE;
    std::vector<Blocks::ServerRecipeBlocks::CharData> chars = RecipeScanBenchChars();
    for (auto _ : state) {
        scan.ScanFormulas(chars);
        benchmark::DoNotOptimize(scan.Blocks.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(chars.size()));
}
BENCHMARK(BM_RecipeScanWholeCode);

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
