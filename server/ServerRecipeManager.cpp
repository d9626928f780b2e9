// Filling the recipe registry from the built-in recipes and the recipe
// folder, its thumbnails, lookups, and publishing it to the main thread.
#include "server/ServerRecipeManager.h"
#include "core/Report.h"
#include "core/PrintfText.h"

#include <stb_image.h>

#include <atomic>
#include <cstdio>
#include <set>
#include <system_error>

#include "app/user_AppDataIO.h"
#include "core/StringLib.h"
#include "core/ch_FileSystem.h"
#include "core/ch_ThreadPool.h"

namespace fs = std::filesystem;

namespace Blocks {

namespace {

StandInRecipeThumbnails g_standInRecipeThumbnails;
std::atomic<RecipeThumbnailLink*> g_recipeThumbnails{&g_standInRecipeThumbnails};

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

void RecipeBootPoll(const char* on)
{
    if (TPOOL)
        TPOOL->AddMsg(AppCore::AppMessage{"PM", "SetPoll", {"ServerRecipesFolderBootUp", on}});
}

} // namespace

ServerRecipeManager& ServerRecipeManager::Current() { return *PublishedRegistry(); }

void ServerRecipeManager::Publish(std::unique_ptr<ServerRecipeManager> registry)
{
    if (!registry)
        return;
    PublishedRegistry() = std::move(registry);
    ++RecipePublications();
}

uint64_t ServerRecipeManager::Publications() { return RecipePublications(); }

void ServerRecipeManager::SetThumbnails(RecipeThumbnailLink* link)
{
    g_recipeThumbnails.store(link ? link : &g_standInRecipeThumbnails);
}

bool ServerRecipeManager::ThumbnailsAreStandIn() { return g_recipeThumbnails.load() == &g_standInRecipeThumbnails; }

void ServerRecipeManager::BootUp(const std::string& folder)
{
    auto job = [folder] {
        auto registry = std::make_unique<ServerRecipeManager>();
        registry->RecipesFolder = folder;
        registry->ServerRecipeBootUp();
        // Published whole on the main thread; the poll ends after it. A job
        // that never runs (shut-down) still frees the registry.
        std::shared_ptr<ServerRecipeManager> built(std::move(registry));
        TPOOL->PushMainJob([built] {
            Publish(std::make_unique<ServerRecipeManager>(std::move(*built)));
            RecipeBootPoll("false");
        });
    };
    if (!TPOOL) {
        ServerRecipeManager registry;
        registry.RecipesFolder = folder;
        registry.ServerRecipeBootUp();
        Publish(std::make_unique<ServerRecipeManager>(std::move(registry)));
        return;
    }
    TPOOL->PushJob(job);
}

void ServerRecipeManager::ServerRecipeBootUp()
{
    try {
        ScanRecipes(FSFormattedPath(RecipesFolder));
    } catch (const std::exception& failure) {
        // What was read before the error stays; the boot still ends.
        ScanError = failure.what();
        Report::Warning(PrintfText("Server recipes: the scan of %s stopped: %s", RecipesFolder.c_str(), failure.what()));
    }
}

void ServerRecipeManager::ScanRecipes(const std::string& folder)
{
    Recipes.clear();
    Folders.clear();
    ScanError.clear();
    RecipesFolder = folder;
    LetterIndex.assign(26, {});
    GenerateSqlRecipes();
    FolderCrawl(-1, 0, "Root", folder, "");
    ProcessThumbnails();
}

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
    const int32_t self = node.Index;
    Folders.push_back(std::move(node));
    if (parent >= 0)
        Folders[parent].Children.push_back(self);

    const fs::path app = !AppFolder.empty() ? AppFolder : (AppCore::ADIO ? AppCore::ADIO->AppFolder : fs::path());
    const std::string defaultThumb = FSFormattedPath(app / "Data" / "DefaultRecipeThumb.png");
    // A folder that links back above itself would never end the crawl.
    if (depth > MaxDepth) {
        Report::Warning(PrintfText("Server recipes: categories below %s are deeper than %d levels and are skipped", folder.c_str(), MaxDepth));
        return;
    }
    // A recipe folder that was never made (a fresh installation) holds no
    // recipes; that is no error. One that cannot be read still ends the scan.
    std::error_code missing;
    if (!fs::exists(folder, missing) && !missing)
        return;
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

void ServerRecipeManager::ProcessThumbnails()
{
    const fs::path version =
        !VersionFolder.empty() ? VersionFolder : (AppCore::ADIO ? AppCore::ADIO->VersionFolder : fs::path());
    // Without a user folder there is no cache: every category shows its image.
    StandInRecipeThumbnails none;
    RecipeThumbnailLink& packer = version.empty() ? none : *g_recipeThumbnails.load();
    if (!version.empty()) {
        ThumbFolder = version / "thumbnails";
        ThumbDictionaryPath = (ThumbFolder / (ThumbBaseName + ".img")).string();
        std::error_code ec;
        fs::create_directories(ThumbFolder, ec);
    }

    std::string sheet;
    int32_t x = 0, y = 0, w = 0, h = 0;
    bool cached = packer.ReadImages(ThumbDictionaryPath);
    for (const FolderNode& node : Folders)
        if (cached && !node.ThumbPath.empty())
            cached = packer.GetSpriteByName(node.ThumbPath, sheet, x, y, w, h);
    if (!cached) {
        std::vector<std::string> paths;
        std::set<std::string> seen;
        for (const FolderNode& node : Folders)
            if (seen.insert(node.ThumbPath).second)
                paths.push_back(node.ThumbPath);
        packer.PackImages(paths, ThumbFolder.string(), ThumbBaseName);
    }
    for (FolderNode& node : Folders) {
        if (node.ThumbPath.empty())
            continue;
        if (packer.GetSpriteByName(node.ThumbPath, node.SheetPath, node.SpriteX, node.SpriteY, node.SpriteW,
                                   node.SpriteH))
            continue;
        node.SheetPath = node.ThumbPath;
        node.SpriteX = node.SpriteY = 0;
        int width = 0, height = 0, components = 0;
        if (!stbi_info(node.ThumbPath.c_str(), &width, &height, &components))
            width = height = 0;
        node.SpriteW = width;
        node.SpriteH = height;
    }
}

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
