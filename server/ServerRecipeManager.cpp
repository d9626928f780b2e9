// Filling the recipe registry from the built-in recipes and the recipe
// folder, lookups, and the published registry. Builds without the window: a
// process without it reads the recipes the program ships the same way. The
// thumbnails and the boot on the program's workers are in
// ServerRecipeThumbnails.cpp.
#include "server/ServerRecipeManager.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include <cstdio>
#include <system_error>

#include "core/basics/StringLib.h"
#include "core/system/ch_FileSystem.h"
#include "sheets/tiles/EngineHost.h"

namespace fs = std::filesystem;

namespace Blocks {

namespace {

// Fills a registry in one pass, the built-in calls first and then a recursive crawl of the recipe
// folder, and answers lookups by name and kind through lists keyed by first letter. Folders,
// recipes and the letter lists refer to each other by position, so a scan only appends after its
// initial clear. A filled registry becomes the current one through Publish, which also raises the
// count that code scans compare to learn that their lookups are out of date. The shared registry
// and count have no lock.
std::unique_ptr<ServerRecipeManager>& PublishedRegistry()
{
    static std::unique_ptr<ServerRecipeManager> registry = std::make_unique<ServerRecipeManager>();
    return registry;
}

uint64_t& RecipePublications()
{
    static uint64_t count = 0;
    return count;
}

} // namespace

ServerRecipeManager& ServerRecipeManager::Current() { return *PublishedRegistry(); }

// Destroys the registry it replaces, so references from Current() and recipe pointers looked up in
// it end here. A null argument changes neither registry nor count, which keeps Current() free to
// dereference without a check.
void ServerRecipeManager::Publish(std::unique_ptr<ServerRecipeManager> registry)
{
    if (!registry)
        return;
    PublishedRegistry() = std::move(registry);
    ++RecipePublications();
}

uint64_t ServerRecipeManager::Publications() { return RecipePublications(); }

void ServerRecipeManager::ScanRecipeFiles(const std::string& folder)
{
    Recipes.clear();
    Folders.clear();
    ScanError.clear();
    RecipesFolder = folder;
    LetterIndex.assign(26, {});
    // Built-ins go in before the crawl, so they come first in their letter lists and win over a
    // recipe file of the same name and kind.
    GenerateSqlRecipes();
    FolderCrawl(-1, 0, "Root", folder, "");
}

bool ServerRecipeManager::ReadRecipes(const std::string& folder)
{
    try {
        ScanRecipeFiles(FSFormattedPath(folder));
    } catch (const std::exception& failure) {
        // What was read before the error stays.
        ScanError = failure.what();
        Report::Warning(PrintfText("Server recipes: the scan of %s stopped: %s", folder.c_str(), failure.what()));
    }
    return ScanError.empty();
}

// A rejected recipe stays in Recipes, keeping later positions intact, but no lookup finds it.
// "SQL" goes into list 'S' - 'A' = 18.
void ServerRecipeManager::AddToIndex(const ServerRecipe& recipe)
{
    if (!recipe.Valid || recipe.Formula.empty() || recipe.Formula[0] < 'A' || recipe.Formula[0] > 'Z')
        return;
    LetterIndex[recipe.Formula[0] - 'A'].push_back(recipe.Index);
}

void ServerRecipeManager::GenerateSqlRecipes()
{
    const char* builtIn[][3] = {
        {"CONNECT", "CONNECT($1<string>,$2<string>)", "CONNECT(\"DBAlias\",\"DBName\")"},
        {"GETTABLE", "GETTABLE($1<string>)", "GETTABLE(\"TableName\")"},
        {"SQL", "SQL($1<string>)", "SQL(\"SELECT 'Col1','Col2' FROM 'tableName'\")"},
    };
    for (const auto& [formula, farg, insert] : builtIn) {
        // The size before the append is the new recipe's own position, which the letter lists rely
        // on.
        Recipes.emplace_back(static_cast<int32_t>(Recipes.size()), ServerRecipe::LIVE, formula, farg, insert, insert);
        AddToIndex(Recipes.back());
    }
}

void ServerRecipeManager::FolderCrawl(int parent, int depth, const std::string& name, const std::string& folder,
                                      const std::string& thumb)
{
    FolderNode node;
    node.Name = name;
    node.Path = folder;
    node.ThumbPath = thumb.empty() ? std::string() : FSFormattedPath(thumb);
    node.Index = static_cast<int32_t>(Folders.size());
    node.Parent = parent;
    node.Depth = depth;
    // The position is kept instead of a reference because the recursion below appends to Folders
    // and may move its elements.
    const int32_t self = node.Index;
    Folders.push_back(std::move(node));
    if (parent >= 0)
        Folders[parent].Children.push_back(self);

    const fs::path data = !AppFolder.empty() ? AppFolder / "Data" : Engine().ResourceFolder();
    const std::string defaultThumb = FSFormattedPath(data / "DefaultRecipeThumb.png");
    // A folder that links back above itself would never end the crawl.
    if (depth > MaxDepth) {
        Report::Warning(PrintfText("Server recipes: categories below %s are deeper than %d levels and are skipped", folder.c_str(), MaxDepth));
        return;
    }
    // A recipe folder that was never made (a fresh installation) holds no
    // recipes; that is no error. One that cannot be read still ends the scan.
    std::error_code missing;
    // An absent path leaves the error code clear and returns. Another failure sets it and falls
    // through to the directory iterator, which throws.
    if (!fs::exists(folder, missing) && !missing)
        return;
    // The iteration order is unspecified, so positions can differ between machines, as can which
    // of two files with the same name and kind is found first.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (!entry.is_directory() || entry.path().filename().empty())
            continue;
        const fs::path sub = entry.path();
        std::error_code ec;
        if (fs::is_regular_file(sub / "_Folder.json", ec)) {
            const fs::path ownThumb = sub / "_Thumb.png";
            const std::string thumbnail =
                fs::is_regular_file(ownThumb, ec) ? FSFormattedPath(ownThumb) : defaultThumb;
            std::string display;
            ServerRecipeParser::ParseFolderJSON((sub / "_Folder.json").string(), display);
            if (display.empty())
                display = sub.filename().string();
            FolderCrawl(self, depth + 1, display, FSFormattedPath(sub), thumbnail);
            continue;
        }
        // A folder without _Folder.json holds one recipe, filed under the enclosing category
        // without a node of its own. The first ".recipe" file met is taken, even if it proves
        // invalid.
        for (const fs::directory_entry& file : fs::directory_iterator(sub)) {
            if (!file.is_regular_file() || file.path().extension().string() != ".recipe")
                continue;
            Recipes.emplace_back(static_cast<int32_t>(Recipes.size()), self, FSFormattedPath(file.path()));
            const ServerRecipe& recipe = Recipes.back();
            if (!recipe.Valid)
                Report::Warning(PrintfText("Server recipes: skipped %s: %s", recipe.Path.c_str(), recipe.ErrorMsg.c_str()));
            AddToIndex(recipe);
            break;
        }
    }
}

// Matching is case-sensitive: " SQL " finds SQL, "sql" gives null. The pointer leads into Recipes,
// so appending a recipe or replacing the registry can invalidate it.
ServerRecipe* ServerRecipeManager::FormulaLookup(std::string name, ServerRecipe::RecipeType type)
{
    name = SLib::STR_TrimSpaces(name);
    if (name.empty() || name[0] < 'A' || name[0] > 'Z' || LetterIndex.size() != 26)
        return nullptr;
    for (int32_t index : LetterIndex[name[0] - 'A'])
        if (index >= 0 && index < static_cast<int32_t>(Recipes.size()) && Recipes[index].Formula == name &&
            Recipes[index].Type == type)
            return &Recipes[index];
    return nullptr;
}

} // namespace Blocks
