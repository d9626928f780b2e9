// The recipe registry in the program: the categories' thumbnails (packed by
// the media subsystem through RecipeThumbnailLink), and the boot that builds
// the registry on a worker and publishes it on the main thread.
#include "server/ServerRecipeManager.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include <stb_image.h>

#include <atomic>
#include <set>
#include <system_error>

#include "app/user_AppDataIO.h"
#include "core/system/ch_FileSystem.h"
#include "core/system/ch_ThreadPool.h"

namespace fs = std::filesystem;

namespace Blocks {

namespace {

// Gives each recipe category a sheet path and sprite rectangle, and boots whole registries off the
// main thread. A boot fills a private registry, resolves its thumbnails through the current packer
// and then hands it to Publish, so readers don't meet a half-built one. The packer is one atomic
// pointer shared by all registries; ProcessThumbnails loads it once per call, so a link set
// meanwhile takes effect at the next call.
StandInRecipeThumbnails g_standInRecipeThumbnails;
std::atomic<RecipeThumbnailLink*> g_recipeThumbnails{&g_standInRecipeThumbnails};

void RecipeBootPoll(const char* on)
{
    if (TPOOL)
        TPOOL->AddMsg(AppCore::AppMessage{"PM", "SetPoll", {"ServerRecipesFolderBootUp", on}});
}

} // namespace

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
        // The shared_ptr keeps this lambda copyable, which a captured unique_ptr would not. The
        // job moves the registry out of it, so it can run only once.
        TPOOL->PushMainJob([built] {
            Publish(std::make_unique<ServerRecipeManager>(std::move(*built)));
            RecipeBootPoll("false");
        });
    };
    // With no pool the boot runs to its end on the calling thread, and no poll message is sent.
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
    // When the read fails the thumbnails are left alone, but BootUp still publishes the registry.
    if (ReadRecipes(RecipesFolder))
        ProcessThumbnails();
}

void ServerRecipeManager::ScanRecipes(const std::string& folder)
{
    ScanRecipeFiles(folder);
    ProcessThumbnails();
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
    // The sheet counts as cached only if every non-empty thumbnail is found in it; a single miss
    // repacks them all. The coordinates read here are discarded.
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
        // Looked up again because packing may have changed the sheet.
        if (packer.GetSpriteByName(node.ThumbPath, node.SheetPath, node.SpriteX, node.SpriteY, node.SpriteW,
                                   node.SpriteH))
            continue;
        // An image missing from the sheet acts as its own sheet: a 64x48 file gives the rectangle
        // 0, 0, 64, 48. stbi_info reads the size without decoding the pixels; an unreadable file
        // gives 0x0.
        node.SheetPath = node.ThumbPath;
        node.SpriteX = node.SpriteY = 0;
        int width = 0, height = 0, components = 0;
        if (!stbi_info(node.ThumbPath.c_str(), &width, &height, &components))
            width = height = 0;
        node.SpriteW = width;
        node.SpriteH = height;
    }
}

} // namespace Blocks
