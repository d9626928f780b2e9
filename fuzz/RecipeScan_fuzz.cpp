// libFuzzer target for recipe files and the recipe call scan of a data
// sheet's code. The input holds, separated by zero bytes, a recipe file (read
// into the registry beside a few fixed ones), the code, and an edit script;
// its first byte chooses a live sheet's scan (the key calls CONNECT, SQL and
// GETTABLE) or a cross-link sheet's. After the code and after each edit, the
// editor's partial rescan must give exactly what a whole scan of the same
// text gives, and must report every character whose colour class it changed.
// Fuzz sources: server client wire formula sheets app ui gpu data core
#include "fuzz/FuzzSupport.h"
#include "server/ServerRecipeBlocks.h"
#include "ui/text/UITextMap.h"
#include "sheets/tiles/EngineHost.h"
#include "server/ServerRecipeManager.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Blocks::ServerRecipe;
using Blocks::ServerRecipeBlocks;
using CharStore = UILib::UITextMap::CharStore;

fuzzsupport::ScratchProject* g_scanWorld = nullptr;

// Recipe files every registry holds beside the input's: one per argument shape.
const std::pair<const char*, const char*> kScanFuzzRecipes[] = {
    {"CROSSLINK", "CROSSLINK($1<df>)"},      {"FILTER", "FILTER($1<col>,$2<string>)"},
    {"SORT", "SORT($$1<col>)"},              {"OPT", "OPT($1<string>,$2<int=10>)"},
    {"JSONARG", "JSONARG($1<json>)"},        {"ADDCOLUMN", "ADDCOLUMN($1<string>,$2<formula>)"},
    {"NOW", "NOW()"},                        {"AT", "AT($1<cell>)"},
};

// Text pieces an edit inserts: what the scan reacts to.
const char* const kScanFuzzPieces[] = {
    "CROSSLINK(\"Src\")", "CONNECT(\"a\",\"b\")", "SQL(\"select 1\")", "GETTABLE(\"t\")", "SORT(A:A)",
    "FILTER(B:B,\"x\")",  "NOW()",                "\n",               "\r\n",            "# note",
    "\"",                 "(",                    ")",                ",",               "FUZZ(",
};

CharStore ScanFuzzStore(std::string_view code)
{
    std::vector<ServerRecipeBlocks::CharData> chars(code.size() + 1);
    for (size_t i = 0; i < code.size(); ++i) {
        chars[i].ch = static_cast<uint8_t>(code[i]);
        chars[i].textIndex = static_cast<int>(i);
    }
    chars.back().textIndex = -1;
    return CharStore(std::move(chars));
}

bool ScanFuzzSameBlock(const ServerRecipeBlocks::FormulaBlock& a, const ServerRecipeBlocks::FormulaBlock& b)
{
    return a.Line == b.Line && a.Start == b.Start && a.End == b.End && a.Text == b.Text && a.IsRecipe == b.IsRecipe &&
           a.Formula == b.Formula && a.HasError == b.HasError && a.Error == b.Error && a.Args == b.Args &&
           a.ArgRanges == b.ArgRanges && a.ArgTypes == b.ArgTypes && a.ArgParts == b.ArgParts &&
           a.SourceCheck == b.SourceCheck;
}

bool ScanFuzzSameScan(const ServerRecipeBlocks& a, const ServerRecipeBlocks& b)
{
    if (a.Blocks.size() != b.Blocks.size() || a.ConnectBlock != b.ConnectBlock || a.GetTableBlock != b.GetTableBlock ||
        a.SqlBlock != b.SqlBlock || a.CrosslinkBlock != b.CrosslinkBlock || a.NbRecipes != b.NbRecipes ||
        a.NbErrors != b.NbErrors || a.HasErrors != b.HasErrors)
        return false;
    for (size_t i = 0; i < a.Blocks.size(); ++i)
        if (!ScanFuzzSameBlock(a.Blocks[i], b.Blocks[i]))
            return false;
    return true;
}

// The hooked rescan after an edit of [first, end) against a whole scan.
void ScanFuzzCheck(ServerRecipeBlocks& hooked, ServerRecipeBlocks& whole, CharStore& store, int first, int end)
{
    std::vector<int8_t> before;
    for (const auto& c : store)
        before.push_back(c.style);
    const int editFirst = first, editEnd = end;
    hooked.RescanEdited(store, first, end);
    std::vector<ServerRecipeBlocks::CharData> copy(store.begin(), store.end());
    for (auto& c : copy)
        c.style = 7; // stale classes the whole scan must reset
    whole.ScanFormulas(copy);
    if (!ScanFuzzSameScan(hooked, whole) || first > editFirst || end < editEnd)
        std::abort();
    for (size_t i = 0; i < copy.size(); ++i) {
        if (store[i].style != copy[i].style)
            std::abort();
        if (store[i].style != before[i] && (static_cast<int>(i) < first || static_cast<int>(i) >= end))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_scanWorld = new fuzzsupport::ScratchProject("scan");
    g_scanWorld->sheets->NewSheet(Blocks::SheetManager::DataSheet, 0, {"", "|Server", ""}, "Src", -1);
    for (const auto& [formula, farg] : kScanFuzzRecipes)
        fuzzsupport::WriteBytes(g_scanWorld->root / "ServerRecipes" / formula / (std::string(formula) + ".recipe"),
                                "{\"Name\":\"" + std::string(formula) + "\",\"Formula\":\"" + formula +
                                    "\",\"FArg\":\"" + farg + "\"}");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    if (size < 1 || size > 1 << 13)
        return 0;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const size_t cut1 = std::min(input.find('\0'), input.size());
    const std::string_view recipe = input.substr(0, cut1);
    const std::string_view rest = input.substr(std::min(cut1 + 1, input.size()));
    const size_t cut2 = std::min(rest.find('\0'), rest.size());
    const std::string_view code = rest.substr(0, cut2);
    const std::string_view script = rest.substr(std::min(cut2 + 1, rest.size()));

    const fs::path recipes = g_scanWorld->root / "ServerRecipes";
    fuzzsupport::WriteBytes(recipes / "FUZZ" / "FUZZ.recipe", recipe);
    Blocks::ServerRecipeManager registry;
    registry.AppFolder = g_scanWorld->root / "app";
    registry.VersionFolder = g_scanWorld->root / "version";
    registry.RecipesFolder = recipes.string();
    registry.ServerRecipeBootUp();

    const ServerRecipe::RecipeType type = data[0] & 1 ? ServerRecipe::CROSSLINK : ServerRecipe::LIVE;
    ServerRecipeBlocks hooked, whole;
    for (ServerRecipeBlocks* scan : {&hooked, &whole}) {
        scan->Registry = &registry;
        scan->Sheets = &Blocks::Engine(); // the scratch project's registry
        scan->Type = type;
    }
    CharStore store = ScanFuzzStore(code);
    ScanFuzzCheck(hooked, whole, store, 0, static_cast<int>(store.size()));

    // Each edit: where, how many characters go, and what comes in their place.
    for (size_t i = 0; i + 4 <= script.size() && i < 4 * 32; i += 4) {
        const auto byte = [&](size_t k) { return static_cast<unsigned char>(script[i + k]); };
        const size_t length = store.size() - 1;
        const size_t at = (byte(0) | byte(1) << 8) % (length + 1);
        const size_t erased = std::min<size_t>(byte(2) % 12, length - at);
        const std::string text = byte(3) < 128 ? kScanFuzzPieces[byte(3) % std::size(kScanFuzzPieces)]
                                               : std::string(1, static_cast<char>(byte(3) - 96));
        store.erase(store.begin() + static_cast<std::ptrdiff_t>(at),
                    store.begin() + static_cast<std::ptrdiff_t>(at + erased));
        std::vector<ServerRecipeBlocks::CharData> added(text.size());
        for (size_t k = 0; k < text.size(); ++k) {
            added[k].ch = static_cast<uint8_t>(text[k]);
            added[k].style = 7;
        }
        store.insert(store.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
        ScanFuzzCheck(hooked, whole, store, static_cast<int>(at), static_cast<int>(at + text.size()));
    }
    return 0;
}
