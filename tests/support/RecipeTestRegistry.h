// A recipe registry for tests: the built-in CONNECT, GETTABLE and SQL recipes
// and a set of recipe files (one per template shape, each in its own
// folder) written to a scratch folder and read the way the program reads its recipe folder.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "server/ServerRecipeManager.h"
#include "support/TestEnv.h"

namespace tarvo::test {

// Formula and call template of every recipe file the test registry holds.
inline const std::vector<std::pair<std::string, std::string>>& TestRecipeTemplates()
{
    static const std::vector<std::pair<std::string, std::string>> templates = {
        {"CROSSLINK", "CROSSLINK($1<df>)"},
        {"FILTER", "FILTER($1<col>,$2<string>)"},
        {"SORT", "SORT($$1<col>)"},
        {"DEDUP", "DEDUP($$1<col>)"},
        {"PAIR", "PAIR($1<string>,$2<string>)"},
        {"OPT", "OPT($1<string>,$2<int=10>)"},
        {"MANY", "MANY($1<col>,$$2<col>)"},
        {"JSONARG", "JSONARG($1<json>)"},
        {"LISTARG", "LISTARG($1<list>)"},
        {"ADDCOLUMN", "ADDCOLUMN($1<string>,$2<formula>)"},
        {"NOW", "NOW()"},
        {"FLAG", "FLAG($1<bool>)"},
        {"DAY", "DAY($1<date>)"},
        {"AT", "AT($1<cell>)"},
        {"ONE", "ONE($1<string>)"},
        {"NUMS", "NUMS($1<int>,$2<num>)"},
    };
    return templates;
}

inline std::unique_ptr<Blocks::ServerRecipeManager> MakeTestRecipeRegistry()
{
    const std::filesystem::path root = ScratchDir("recipe_registry");
    for (const auto& [formula, farg] : TestRecipeTemplates())
        WriteFile(root / "ServerRecipes" / formula / (formula + ".recipe"),
                  "{\"Name\":\"" + formula + "\",\"Formula\":\"" + formula + "\",\"FArg\":\"" + farg + "\"}");
    auto registry = std::make_unique<Blocks::ServerRecipeManager>();
    registry->AppFolder = root / "app";
    registry->VersionFolder = root / "version";
    StdoutCapture quiet;
    registry->RecipesFolder = (root / "ServerRecipes").string();
    registry->ServerRecipeBootUp();
    return registry;
}

} // namespace tarvo::test
