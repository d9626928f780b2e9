// The registry of server recipes: the three built-in SQL recipes and the
// recipe files of the "ServerRecipes" folder, in a tree of categories with
// one packed thumbnail each, looked up by name and kind. It is built on a
// worker and published whole on the main thread, so readers never see a
// registry half-filled.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "server/ServerRecipe.h"

namespace Blocks {

// The sprite-sheet packer the registry's thumbnails go through (the media
// subsystem's ThumbnailPacker lies above this folder). The stand-in packs
// nothing, so every category shows its thumbnail image itself.
class RecipeThumbnailLink {
public:
    virtual ~RecipeThumbnailLink() = default;
    virtual bool ReadImages(const std::string& dictionaryPath) = 0;
    virtual bool GetSpriteByName(const std::string& key, std::string& sheetPath, int32_t& x, int32_t& y,
                                 int32_t& width, int32_t& height) = 0;
    virtual void PackImages(const std::vector<std::string>& paths, const std::string& folder,
                            const std::string& baseName) = 0;
};

class StandInRecipeThumbnails : public RecipeThumbnailLink {
public:
    bool ReadImages(const std::string&) override { return false; }
    bool GetSpriteByName(const std::string&, std::string&, int32_t&, int32_t&, int32_t&, int32_t&) override
    {
        return false;
    }
    void PackImages(const std::vector<std::string>&, const std::string&, const std::string&) override {}
};

class ServerRecipeManager {
public:
    struct FolderNode {
        std::string Name;
        std::string Path;
        std::string ThumbPath;
        std::string SheetPath;
        int32_t SpriteX = -1, SpriteY = -1, SpriteW = -1, SpriteH = -1;
        int32_t Index = 0;
        int32_t Parent = -1;
        int32_t Depth = 0;
        std::vector<int32_t> Children;
    };

    std::string RecipesFolder;
    std::filesystem::path ThumbFolder;
    std::string ThumbBaseName = "ServerRecipeThumbs";
    std::string ThumbDictionaryPath;
    std::vector<FolderNode> Folders;
    std::vector<ServerRecipe> Recipes;
    std::vector<std::vector<int32_t>> LetterIndex = std::vector<std::vector<int32_t>>(26);

    // Where the thumbnail cache and the default thumbnail are; the hub's
    // folders when empty.
    std::filesystem::path VersionFolder;
    std::filesystem::path AppFolder;
    // Categories nested deeper are skipped (file-system links can loop).
    static constexpr int MaxDepth = 64;
    // The error that ended the last scan early; empty when it completed.
    std::string ScanError;

    // Scans RecipesFolder into this registry, thumbnails included.
    void ServerRecipeBootUp();
    void ScanRecipes(const std::string& folder);
    // The built-in recipes and the recipe files of folder, without the
    // thumbnails (what a process without the window needs to scan code).
    // ScanRecipeFiles throws when a folder cannot be read; ReadRecipes keeps
    // what was read before, says why in ScanError and the log, and gives
    // false then.
    void ScanRecipeFiles(const std::string& folder);
    bool ReadRecipes(const std::string& folder);
    void GenerateSqlRecipes();
    void FolderCrawl(int parent, int depth, const std::string& name, const std::string& folder,
                     const std::string& thumb);
    void ProcessThumbnails();
    // The recipe of that name (spaces and tabs around it ignored) and kind.
    ServerRecipe* FormulaLookup(std::string name, ServerRecipe::RecipeType type);

    // The published registry (main thread); empty until the boot has run.
    static ServerRecipeManager& Current();
    // Builds a registry of folder on a worker, publishes it on the main
    // thread and then ends the boot's poll.
    static void BootUp(const std::string& folder);
    static void Publish(std::unique_ptr<ServerRecipeManager> registry);
    // How many registries were published so far: readers that keep what
    // they looked up know from it when to look again.
    static uint64_t Publications();
    static void SetThumbnails(RecipeThumbnailLink* link);
    static bool ThumbnailsAreStandIn();

private:
    void AddToIndex(const ServerRecipe& recipe);
};

} // namespace Blocks
