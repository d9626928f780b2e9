// The recipe registry: a folder of categories and recipe folders loaded into
// a tree, lookups by name and kind, the thumbnail cache, and a boot that
// publishes the finished registry on the main thread only.
#include "server/ServerRecipeManager.h"

#include "core/system/ch_ThreadPool.h"
#include "support/Patience.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

namespace {

using Blocks::ServerRecipe;
using Blocks::ServerRecipeManager;
namespace fs = std::filesystem;

// A PNG header of 3 x 2 pixels: all that the size reader needs.
std::string PngHeader()
{
    const unsigned char bytes[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                   0,    0,   0,   3,   0,    0,    0,    2,    8, 6, 0, 0,  0,   0,   0,   0,   0};
    // The size is passed explicitly because the bytes contain zeros; built from the pointer alone,
    // the string would stop at the first of them.
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// One word gives three fields: GEO yields the name "GEO recipe", the formula GEO and the FArg
// "GEO($1<df>)". The word goes into the JSON unescaped, so it must hold no quote or backslash.
std::string Recipe(const std::string& formula)
{
    return "{\"Name\":\"" + formula + " recipe\",\"Formula\":\"" + formula + "\",\"FArg\":\"" + formula +
           "($1<df>)\"}";
}

// Records the packer calls; ReadImages answers `cached`, sprites are known
// once packed or when listed in `known`.
class RecordingThumbnails : public Blocks::RecipeThumbnailLink {
public:
    bool ReadImages(const std::string& path) override
    {
        dictionary = path;
        return cached;
    }
    // An unknown key returns false and leaves the outputs unset. For a known one x is the path's
    // place in the packed list, not a pixel position, and the size is a fixed 16 by 16.
    bool GetSpriteByName(const std::string& key, std::string& sheet, int32_t& x, int32_t& y, int32_t& w,
                         int32_t& h) override
    {
        if (!known.count(key))
            return false;
        sheet = "sheet_0.png";
        x = known[key];
        y = 0;
        w = h = 16;
        return true;
    }
    // Packing makes the paths known, so a later scan with the same object finds them; this is what
    // lets one test follow the cache through several scans.
    void PackImages(const std::vector<std::string>& paths, const std::string&, const std::string& base) override
    {
        packed.push_back(paths);
        for (size_t i = 0; i < paths.size(); ++i)
            known[paths[i]] = static_cast<int32_t>(i);
        EXPECT_EQ(base, "ServerRecipeThumbs");
    }
    bool cached = false;
    std::string dictionary;
    std::map<std::string, int32_t> known;
    std::vector<std::vector<std::string>> packed;
};

// Each test gets a scratch root with the recipe folder and an app folder side by side. Scan reads
// whatever `folder` points to at that moment, so a test may repoint it first.
class ServerRecipeManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = tarvo::test::ScratchDir("recipes");
        folder = root / "ServerRecipes";
        fs::create_directories(folder);
        app = root / "app";
        tarvo::test::WriteFile(app / "Data" / "DefaultRecipeThumb.png", PngHeader());
    }
    // The link is static and the test that sets it passes the address of a local, which is gone by
    // now; clearing it keeps the next test from calling through it.
    void TearDown() override { ServerRecipeManager::SetThumbnails(nullptr); }

    // Sets the folders before the boot reads them and keeps what the boot printed in `log`,
    // replacing the text of an earlier scan.
    ServerRecipeManager Scan()
    {
        ServerRecipeManager registry;
        registry.AppFolder = app;
        registry.VersionFolder = root / "V3_5";
        tarvo::test::StdoutCapture quiet;
        registry.RecipesFolder = folder.string();
        registry.ServerRecipeBootUp();
        log = quiet.Text();
        return registry;
    }
    void Write(const fs::path& relative, const std::string& bytes) { tarvo::test::WriteFile(folder / relative, bytes); }
    // A folder with a _Folder.json becomes a category; Stats has one without a Name and takes its
    // folder name instead. Plain has none and no file ending in exactly .recipe, so it adds
    // nothing.
    void MakeTree()
    {
        Write("_Folder.json", R"({"Name":"Not the root"})");
        Write("Maps/_Folder.json", R"({"Name":"Map Tools"})");
        Write("Maps/_Thumb.png", PngHeader());
        Write("Maps/Geo/geo.recipe", Recipe("GEO"));
        Write("Maps/loose.recipe", Recipe("LOOSE"));
        Write("Plain/x.Recipe", Recipe("UPPER"));
        Write("Plain/y.recipe.bak", Recipe("BAK"));
        Write("Stats/_Folder.json", R"({"Title":"no name"})");
        Write("Stats/Mean/mean.recipe", Recipe("MEAN"));
        Write("Stats/Bad/bad.recipe", "{\"Name\":");
        // Two faults in one file: a number where the formula text belongs, and some 3000 nested
        // brackets that are not closed, a depth the reader has to refuse without running out of
        // stack.
        Write("Stats/Hostile/h.recipe", "{\"Name\":\"h\",\"Formula\":7,\"FArg\":[" + std::string(3000, '[') + "]}");
        Write("Stats/Empty/e.recipe", R"({"Name":"no formula"})");
        Write("Stats/Deep/_Folder.json", R"({"Name":"Deeper"})");
        Write("Stats/Deep/Shadow/s.recipe", Recipe("MEAN"));
    }
    const ServerRecipeManager::FolderNode* Node(const ServerRecipeManager& r, const std::string& name)
    {
        for (const auto& node : r.Folders)
            if (node.Name == name)
                return &node;
        return nullptr;
    }
    const ServerRecipe* ByFile(const ServerRecipeManager& r, const std::string& file)
    {
        for (const auto& recipe : r.Recipes)
            if (recipe.FileName == file)
                return &recipe;
        return nullptr;
    }

    fs::path root, folder, app;
    std::string log;
};

TEST_F(ServerRecipeManagerTest, AnEmptyFolderHoldsTheBuiltInRecipesAndTheRoot)
{
    ServerRecipeManager registry = Scan();
    ASSERT_EQ(registry.Recipes.size(), 3u);
    // The built-ins come first and in this order; later tests rely on CONNECT being number 0.
    const char* names[] = {"CONNECT", "GETTABLE", "SQL"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(registry.Recipes[i].Formula, names[i]);
        EXPECT_EQ(registry.Recipes[i].Index, i);
        EXPECT_EQ(registry.Recipes[i].Type, ServerRecipe::LIVE);
        EXPECT_TRUE(registry.Recipes[i].Valid);
    }
    EXPECT_EQ(registry.Recipes[2].Insert, "SQL(\"SELECT 'Col1','Col2' FROM 'tableName'\")");
    ASSERT_EQ(registry.Folders.size(), 1u);
    EXPECT_EQ(registry.Folders[0].Name, "Root");
    EXPECT_EQ(registry.Folders[0].Parent, -1);
    EXPECT_EQ(registry.Folders[0].Depth, 0);
    EXPECT_TRUE(registry.Folders[0].Children.empty());
    EXPECT_EQ(registry.LetterIndex.size(), 26u);
    // The index holds one bucket per letter, filled with recipe numbers. 'C' - 'A' is 2, and that
    // bucket holds just CONNECT, number 0.
    EXPECT_EQ(registry.LetterIndex['C' - 'A'], std::vector<int32_t>{0});
}

TEST_F(ServerRecipeManagerTest, AFolderOfRecipesLoadsIntoCategories)
{
    MakeTree();
    ServerRecipeManager registry = Scan();
    EXPECT_EQ(registry.Folders[0].Name, "Root");
    EXPECT_EQ(registry.Folders[0].ThumbPath, "");
    const auto* maps = Node(registry, "Map Tools");
    const auto* stats = Node(registry, "Stats");
    const auto* deep = Node(registry, "Deeper");
    ASSERT_TRUE(maps && stats && deep);
    EXPECT_EQ(maps->Parent, 0);
    EXPECT_EQ(maps->Depth, 1);
    EXPECT_EQ(deep->Parent, stats->Index);
    EXPECT_EQ(deep->Depth, 2);
    EXPECT_GT(deep->Index, stats->Index);
    EXPECT_EQ(stats->Children, std::vector<int32_t>{deep->Index});
    EXPECT_EQ(registry.Folders.size(), 4u);
    // Thumbnails: the category's own, else the default; without a packer the image itself.
    EXPECT_EQ(maps->ThumbPath, (folder / "Maps" / "_Thumb.png").string());
    EXPECT_EQ(stats->ThumbPath, (app / "Data" / "DefaultRecipeThumb.png").string());
    EXPECT_EQ(maps->SheetPath, maps->ThumbPath);
    EXPECT_EQ(maps->SpriteW, 3);
    EXPECT_EQ(maps->SpriteH, 2);

    // One recipe per recipe folder; loose files and other extensions are not recipes.
    EXPECT_EQ(registry.Recipes.size(), 3u + 6u);
    // The nine are three built-ins plus geo, mean, bad, h, e and s. The extension is matched with
    // its case, which leaves x.Recipe out.
    for (const char* file : {"loose.recipe", "x.Recipe", "y.recipe.bak"})
        EXPECT_EQ(ByFile(registry, file), nullptr) << file;
    const ServerRecipe* geo = ByFile(registry, "geo.recipe");
    ASSERT_TRUE(geo);
    EXPECT_EQ(geo->FolderIndex, maps->Index);
    EXPECT_EQ(geo->Type, ServerRecipe::CROSSLINK);
    for (size_t i = 0; i < registry.Recipes.size(); ++i)
        EXPECT_EQ(registry.Recipes[i].Index, static_cast<int32_t>(i));

    // Damaged and hostile files stay unlisted by name, each with a line naming it.
    for (const char* file : {"bad.recipe", "h.recipe"}) {
        const ServerRecipe* recipe = ByFile(registry, file);
        ASSERT_TRUE(recipe) << file;
        EXPECT_FALSE(recipe->Valid);
        EXPECT_EQ(recipe->FolderIndex, stats->Index);
        EXPECT_NE(log.find(std::string("skipped ") + recipe->Path + ": "), std::string::npos) << log;
    }
    // A recipe without a formula is still valid, but an empty name finds neither it nor the
    // damaged ones.
    EXPECT_TRUE(ByFile(registry, "e.recipe")->Valid);
    EXPECT_EQ(registry.FormulaLookup("", ServerRecipe::CROSSLINK), nullptr);

    // Lookups: by letter, exact name and kind; the earlier of two recipes wins.
    EXPECT_EQ(registry.FormulaLookup("  CONNECT\t", ServerRecipe::LIVE), &registry.Recipes[0]);
    // Blanks around the name are dropped, but its case counts, and a name of the other kind is not
    // found.
    EXPECT_EQ(registry.FormulaLookup("connect", ServerRecipe::LIVE), nullptr);
    EXPECT_EQ(registry.FormulaLookup("CONNECT", ServerRecipe::CROSSLINK), nullptr);
    EXPECT_EQ(registry.FormulaLookup("GEO", ServerRecipe::CROSSLINK), geo);
    const ServerRecipe* mean = registry.FormulaLookup("MEAN", ServerRecipe::CROSSLINK);
    ASSERT_TRUE(mean);
    // The check asks for the lowest number among the MEANs instead of naming a file, so it holds
    // in whichever order the two folders are read.
    for (const ServerRecipe& other : registry.Recipes) {
        if (other.Formula == "MEAN") {
            EXPECT_LE(mean->Index, other.Index);
        }
    }
    EXPECT_EQ(registry.FormulaLookup("LOOSE", ServerRecipe::CROSSLINK), nullptr);
}

TEST_F(ServerRecipeManagerTest, SpriteSheetsArePackedOnlyWhenTheCacheMissesAThumbnail)
{
    MakeTree();
    RecordingThumbnails thumbs;
    ServerRecipeManager::SetThumbnails(&thumbs);
    ServerRecipeManager first = Scan();
    EXPECT_EQ(thumbs.dictionary, (root / "V3_5" / "thumbnails" / "ServerRecipeThumbs.img").string());
    EXPECT_TRUE(fs::is_directory(root / "V3_5" / "thumbnails"));
    ASSERT_EQ(thumbs.packed.size(), 1u);
    // Distinct paths in category order, the root's empty one once.
    EXPECT_EQ(thumbs.packed[0].front(), "");
    // The empty path of the root, the image of Map Tools and the default image, which is entered
    // once however many categories use it.
    EXPECT_EQ(thumbs.packed[0].size(), 3u);
    EXPECT_EQ(Node(first, "Map Tools")->SheetPath, "sheet_0.png");

    thumbs.cached = true;
    Scan();
    EXPECT_EQ(thumbs.packed.size(), 1u) << "an unchanged cache is not packed again";

    // A category with its own image adds a path the recorder has not seen, and one miss is enough
    // to pack again although the cache could be read.
    Write("Extra/_Folder.json", R"({"Name":"Extra"})");
    Write("Extra/_Thumb.png", PngHeader());
    Scan();
    EXPECT_EQ(thumbs.packed.size(), 2u) << "a new thumbnail rebuilds the sheets";
}

TEST_F(ServerRecipeManagerTest, AMissingFolderIsAnEmptyRegistryButAnUnreadableOneEndsTheScanWithAnError)
{
    // A fresh installation has no recipe folder: only the built-ins, quietly.
    folder = root / "Nowhere";
    ServerRecipeManager missing = Scan();
    EXPECT_EQ(missing.Recipes.size(), 3u);
    EXPECT_EQ(missing.Folders.size(), 1u);
    EXPECT_TRUE(missing.ScanError.empty()) << missing.ScanError;
    EXPECT_EQ(log, "");

    // A file where the folder should be cannot be scanned: that is reported.
    folder = root / "NotAFolder";
    tarvo::test::WriteFile(folder, "x");
    ServerRecipeManager blocked = Scan();
    // The built-ins do not depend on the folder and survive the failed scan; the reason stays in
    // ScanError and is printed as well.
    EXPECT_EQ(blocked.Recipes.size(), 3u);
    EXPECT_EQ(blocked.Folders.size(), 1u);
    EXPECT_FALSE(blocked.ScanError.empty());
    EXPECT_NE(log.find("stopped"), std::string::npos) << log;
}

TEST_F(ServerRecipeManagerTest, TheBootPublishesTheFinishedRegistryOnTheMainThread)
{
    MakeTree();
    // The global pool is swapped for a local one, so it must be put back while the local pool
    // still lives; the inner block sets that order.
    ch_ThreadPool* previous = TPOOL;
    {
        ch_ThreadPool pool(2);
        SetTPOOL(&pool);
        // Starts from an empty registry, so the nine recipes seen later can only come from this
        // boot.
        ServerRecipeManager::Publish(std::make_unique<ServerRecipeManager>());
        ServerRecipeManager::BootUp(folder.string());
        // Nothing is published until the main thread runs its jobs.
        EXPECT_TRUE(ServerRecipeManager::Current().Recipes.empty());
        const auto deadline = std::chrono::steady_clock::now() + tarvo::test::kHangBound;
        std::vector<AppCore::AppMessage> messages;
        // Runs main-thread jobs until the boot's message arrives. The time bound turns a boot that
        // hangs into a failed check instead of an endless loop.
        while (messages.empty() && std::chrono::steady_clock::now() < deadline) {
            {
                tarvo::test::StdoutCapture quiet;
                pool.ExecMainQueue();
            }
            while (pool.GetMsgCount() > 0)
                messages.push_back(pool.GetNextMsg());
            if (messages.empty())
                std::this_thread::yield();
        }
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].Command, "SetPoll");
        EXPECT_EQ(messages[0].Args, (std::vector<std::string>{"ServerRecipesFolderBootUp", "false"}));
        EXPECT_EQ(ServerRecipeManager::Current().Recipes.size(), 9u);
        EXPECT_NE(ServerRecipeManager::Current().FormulaLookup("GEO", ServerRecipe::CROSSLINK), nullptr);
        SetTPOOL(previous);
    }
    // The published registry is shared by the whole program; an empty one is left for the tests
    // that follow.
    ServerRecipeManager::Publish(std::make_unique<ServerRecipeManager>());
}

} // namespace
