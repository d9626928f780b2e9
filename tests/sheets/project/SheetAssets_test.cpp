// Sheet assets: asset folders per sheet type, importing, finding, removing
// and synchronising copies (only from files the user picked or the project
// holds), and tagged 3-D object paths.
#include <gtest/gtest.h>

#include <filesystem>

#include "SheetRegistryFixture.h"

using namespace sheets_test;
using Blocks::SheetManager;
namespace fs = std::filesystem;
using tarvo::test::ReadFile;
using tarvo::test::StdoutCapture;
using tarvo::test::WriteFile;

namespace {

class AssetTest : public SheetRegistryTest {
protected:
    void SetUp() override
    {
        SheetRegistryTest::SetUp();
        outside = tarvo::test::ScratchDir("outside");
        // Covers the five sheet types by number; types 2 and 4 are the ones without an asset
        // folder.
        sheets->TabTypes = {{"Work", 0}, {"Data", 1}, {"Imp", 2}, {"Dash", 3}, {"Note", 4}};
    }
    // Creates a file outside the project and registers it as chosen by the user. Tests that need a
    // refused source call WriteFile alone, which skips the registration.
    fs::path Picked(const std::string& relative, const std::string& bytes)
    {
        const fs::path path = WriteFile(outside / relative, bytes);
        sheets->AllowAssetSource(path.string());
        return path;
    }
    fs::path outside;
};

TEST_F(AssetTest, AssetFolderPerSheetType)
{
    struct Case {
        std::string sheet;
        fs::path folder; // empty: none
    };
    const Case cases[] = {
        {"Work", sheets->WorkFolder() / "Work"}, {"Data", sheets->DataFolder() / "Data"},
        {"Dash", sheets->ChartFolder() / "Dash"}, {"Imp", {}}, {"Note", {}}, {"Unknown", {}},
    };
    for (const Case& c : cases) {
        // Filled in advance so the check below proves that a refusal also empties the output path.
        fs::path out = "stale";
        EXPECT_EQ(sheets->GetAssetFolder(c.sheet, out), !c.folder.empty()) << c.sheet;
        EXPECT_EQ(out, c.folder) << c.sheet;
        EXPECT_FALSE(fs::exists(sheets->ChartFolder() / c.sheet)) << c.sheet; // never created here
    }
}

TEST_F(AssetTest, ImportCopiesRefreshesAndRenames)
{
    // Two sources share the file name logo.png, so the second import has to pick another name, and
    // lookups can only tell them apart by full source path.
    const fs::path logo = Picked("a/logo.png", "v1");
    const fs::path other = Picked("b/logo.png", "other");
    const std::string folder = sheets->ChartFolder().string() + "/Dash";

    EXPECT_EQ(sheets->ImportAsset("Dash", logo.string()), folder + "/logo.png");
    EXPECT_EQ(ReadFile(folder + "/logo.png"), "v1");
    // Changes the source after its first import. Importing the same source again overwrites its
    // copy and keeps its name; only a different source gets logo_1.png.
    WriteFile(logo, "v2");
    EXPECT_EQ(sheets->ImportAsset("Dash", logo.string()), folder + "/logo.png"); // refreshed, not added
    EXPECT_EQ(ReadFile(folder + "/logo.png"), "v2");
    EXPECT_EQ(sheets->ImportAsset("Dash", other.string()), folder + "/logo_1.png");
    EXPECT_EQ(ReadFile(folder + "/logo_1.png"), "other");

    const auto& list = sheets->Assets.at("Dash");
    // The entries are indexed next, so a wrong count has to end the test here.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].AssetFile, "logo.png");
    EXPECT_EQ(list[0].SourceFile, logo.string());
    EXPECT_EQ(list[1].AssetFile, "logo_1.png");
    EXPECT_EQ(sheets->FindAsset("Dash", other.string()), folder + "/logo_1.png");
    EXPECT_EQ(sheets->FindAsset("Dash", (outside / "none.png").string()), "");
    // Records are kept per sheet: logo.png was imported for Dash, so Work does not find it.
    EXPECT_EQ(sheets->FindAsset("Work", logo.string()), "");
}

// A refused import returns an empty string. A source passes if it was picked or already lies in
// the project, and the sheet's type must also have an asset folder.
TEST_F(AssetTest, ImportRefusals)
{
    const fs::path notPicked = WriteFile(outside / "secret.txt", "private");
    const fs::path inProject = WriteFile(sheets->ProjectPath() / "Sheets_Work" / "inside.png", "in");
    const fs::path picked = Picked("pic.png", "p");
    struct Case {
        std::string sheet;
        fs::path source;
        bool copied;
    };
    const Case cases[] = {
        {"Dash", notPicked, false},                      // named by a file, not chosen by the user
        {"Dash", outside / "missing.png", false},        // nothing there
        {"Imp", picked, false},                          // no asset folder
        {"Dash", inProject, true},                       // already part of the project
        {"Data", picked, true},
    };
    for (const Case& c : cases) {
        const std::string result = sheets->ImportAsset(c.sheet, c.source.string());
        EXPECT_EQ(!result.empty(), c.copied) << c.source;
    }
    EXPECT_FALSE(fs::exists(sheets->ChartFolder() / "Dash" / "secret.txt"));
    EXPECT_TRUE(fs::exists(sheets->DataFolder() / "Data" / "pic.png"));
}

TEST_F(AssetTest, RecordsFromAProjectFileNeverBuildPaths)
{
    const fs::path victim = WriteFile(sheets->ChartFolder() / "keep.txt", "keep");
    // Puts records straight into the map, as if loaded from a project file. Joined to the Dash
    // folder, "../keep.txt" would lead to the victim file one level up.
    sheets->Assets["Dash"] = {SheetManager::AssetDetails("/x/a.png", "../keep.txt"),
                              SheetManager::AssetDetails("/x/b.png", "b.png")};
    fs::create_directories(sheets->ChartFolder() / "Dash");
    WriteFile(sheets->ChartFolder() / "Dash" / "b.png", "b");
    EXPECT_EQ(sheets->FindAsset("Dash", "/x/a.png"), "");
    // The name leads out of the folder, so neither the file nor the record is removed and the list
    // still has two entries.
    sheets->RemoveAsset("Dash", "../keep.txt");
    EXPECT_EQ(sheets->Assets.at("Dash").size(), 2u);
    // Sync drops the bad record because its source is not in the list, but must not delete the
    // file it points to. The b.png record stays, as its copy is in the folder, although /x/b.png
    // was never created by the test.
    EXPECT_TRUE(sheets->SyncAssets("Dash", {"/x/b.png"}));
    ASSERT_EQ(sheets->Assets.at("Dash").size(), 1u);
    EXPECT_EQ(sheets->Assets.at("Dash")[0].AssetFile, "b.png");
    EXPECT_EQ(ReadFile(victim), "keep");
    // An unsafe sheet name has no folder to write into.
    sheets->TabTypes["../Dash"] = 3;
    fs::path out;
    EXPECT_FALSE(sheets->GetAssetFolder("../Dash", out));
}

// A sheet manager with no project open has no asset folders: nothing picked
// is copied into the folder the program was started from.
TEST_F(AssetTest, WithoutAProjectNothingIsCopiedIntoTheWorkingFolder)
{
    const fs::path logo = Picked("logo.png", "v1");
    // The working folder belongs to the whole process, so it is remembered here and restored
    // before the final check, for the sake of later tests.
    const fs::path started = fs::current_path();
    const fs::path working = tarvo::test::ScratchDir("working");
    fs::current_path(working);
    // Empty paths leave the manager without a project. Asset paths built from them would be
    // relative and end up in the working folder.
    sheets->SetProjectFolder({}, {});
    fs::path out = "stale";
    EXPECT_FALSE(sheets->GetAssetFolder("Dash", out));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(sheets->ImportAsset("Dash", logo.string()), "");
    EXPECT_FALSE(sheets->SyncAssets("Dash", {logo.string()}));
    EXPECT_EQ(sheets->FindAsset("Dash", logo.string()), "");
    const bool untouched = fs::is_empty(working);
    fs::current_path(started);
    EXPECT_TRUE(untouched) << "a copy was written into the working folder";
}

TEST_F(AssetTest, SyncBringsTheFolderInLineWithTheList)
{
    const fs::path a = Picked("a.png", "a");
    const fs::path b = Picked("b.png", "b");
    const fs::path c = Picked("sub/c.png", "c");
    const fs::path notPicked = WriteFile(outside / "d.png", "d");
    const fs::path folder = sheets->ChartFolder() / "Dash";

    // The list is unsorted, holds a.png twice and includes a file that was not picked. Sync sorts
    // it, drops the repeat and skips d.png, which leaves two records, a.png before b.png.
    EXPECT_TRUE(sheets->SyncAssets("Dash", {b.string(), a.string(), a.string(), notPicked.string()}));
    EXPECT_TRUE(fs::exists(folder / "a.png"));
    EXPECT_TRUE(fs::exists(folder / "b.png"));
    EXPECT_FALSE(fs::exists(folder / "d.png"));
    ASSERT_EQ(sheets->Assets.at("Dash").size(), 2u);
    EXPECT_EQ(sheets->Assets.at("Dash")[0].AssetFile, "a.png"); // sorted order

    // The result tells whether anything changed. The same two files in another order count as no
    // change.
    EXPECT_FALSE(sheets->SyncAssets("Dash", {a.string(), b.string()})); // nothing to do
    // Replaces a.png with c.png: the copy and record of the source no longer listed go away, and
    // the new source is copied by its file name alone, without its "sub" folder.
    EXPECT_TRUE(sheets->SyncAssets("Dash", {b.string(), c.string()}));
    EXPECT_FALSE(fs::exists(folder / "a.png"));
    ASSERT_EQ(sheets->Assets.at("Dash").size(), 2u);
    EXPECT_EQ(sheets->Assets.at("Dash")[0].AssetFile, "b.png");
    EXPECT_EQ(sheets->Assets.at("Dash")[1].AssetFile, "c.png");

    sheets->RemoveAsset("Dash", "b.png");
    EXPECT_FALSE(fs::exists(folder / "b.png"));
    EXPECT_EQ(sheets->Assets.at("Dash").size(), 1u);

    // An empty list removes the folder and the sheet's entry in the map, not just the records, so
    // the same call repeated has nothing left to do and returns false.
    EXPECT_TRUE(sheets->SyncAssets("Dash", {}));
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(sheets->Assets.count("Dash"), 0u);
    EXPECT_FALSE(sheets->SyncAssets("Dash", {}));
    EXPECT_FALSE(sheets->SyncAssets("Imp", {a.string()}));

    // ClearAssets on a sheet with one import has to end in the same state as a sync with an empty
    // list: no folder and no map entry.
    sheets->ImportAsset("Work", a.string());
    sheets->ClearAssets("Work");
    EXPECT_FALSE(fs::exists(sheets->WorkFolder() / "Work"));
    EXPECT_EQ(sheets->Assets.count("Work"), 0u);
}

TEST(AssetPaths, SplittingAndTagging)
{
    struct Case {
        std::string path, tag, rest;
    };
    // The tag is the text between the angle brackets, and at most one slash or backslash after it
    // is dropped, so "<OTHER>//x" keeps "/x". Without a closing bracket everything after the
    // opening one becomes the tag and the rest is empty.
    const Case cases[] = {
        {"", "", ""},
        {"/a/b.obj", "", "/a/b.obj"},
        {"<PROJECT>/chair.gltf", "PROJECT", "chair.gltf"},
        {"<ROOT>\\lamp.obj", "ROOT", "lamp.obj"},
        {"<ROOT>lamp.obj", "ROOT", "lamp.obj"},
        {"<OTHER>//x", "OTHER", "/x"},
        {"<unterminated", "unterminated", ""},
        {"<>", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SheetManager::Get3DAssetPathParts(c.path), (std::vector<std::string>{c.tag, c.rest})) << c.path;
    // Only the file name survives tagging; the folders /a/b are dropped. An empty path stays empty
    // and gets no tag.
    EXPECT_EQ(SheetManager::GetRelative3DAssetPath("/a/b/chair.gltf", "PROJECT"), "<PROJECT>/chair.gltf");
    EXPECT_EQ(SheetManager::GetRelative3DAssetPath("", "ROOT"), "");
}

TEST_F(AssetTest, AbsoluteAndValidatedPaths)
{
    // The two known tags stand for the sheet's folder in the project and its folder under the
    // application's data. A path with another tag comes back unchanged.
    const fs::path project = sheets->ChartFolder() / "Dash";
    const fs::path data = hub->AppFolder / "Data/RayTrace" / "Dash";
    EXPECT_EQ(sheets->GetAbsolute3DAssetPath("<PROJECT>/c.obj", "Dash"), (project / "c.obj").string());
    EXPECT_EQ(sheets->GetAbsolute3DAssetPath("<ROOT>/c.obj", "Dash"), (data / "c.obj").string());
    EXPECT_EQ(sheets->GetAbsolute3DAssetPath("<X>/c.obj", "Dash"), "<X>/c.obj");
    EXPECT_EQ(sheets->GetAbsolute3DAssetPath("", "Dash"), "");

    WriteFile(project / "chair.obj", "o");
    struct Case {
        std::string path, fallback;
        bool found;
        std::string result;
    };
    // The path is rewritten in place. A file that is gone is looked for by name in the sheet's
    // folders, so /gone/elsewhere/chair.obj becomes the project's chair.obj. When that fails the
    // result is false even if a fallback is given; the path then names the fallback under the data
    // folder, or is emptied without one.
    const Case cases[] = {
        {"<PROJECT>/chair.obj", "", true, (project / "chair.obj").string()},
        {"/gone/elsewhere/chair.obj", "", true, (project / "chair.obj").string()},
        {"/gone/table.obj", "", false, ""},
        {"/gone/table.obj", "box.obj", false, (data / "box.obj").string()},
        {"", "", false, ""},
    };
    for (const Case& c : cases) {
        // Validation writes to its argument, so it works on a copy and the case stays intact for
        // the messages.
        std::string path = c.path;
        StdoutCapture printed;
        EXPECT_EQ(sheets->Validate3DAssetPath(path, "Dash", c.fallback), c.found) << c.path;
        EXPECT_EQ(path, c.result) << c.path;
    }
}

TEST_F(AssetTest, EmbeddingCopiesPickedObjectsWithTheirCompanions)
{
    const fs::path obj = Picked("models/chair.obj", "obj");
    // Written without being picked: a companion is copied along on the strength of the picked
    // object beside it.
    WriteFile(outside / "models" / "chair.mtl", "mtl");
    const fs::path project = sheets->ChartFolder() / "Dash";
    // With chair.obj already there the copy becomes chair_1.obj, and the .mtl file must follow
    // with the same new stem. The existing file must not be overwritten.
    WriteFile(project / "chair.obj", "taken"); // forces a new name

    std::string path = obj.string();
    {
        StdoutCapture printed;
        EXPECT_TRUE(sheets->Embed3DAsset(path, "Dash"));
    }
    EXPECT_EQ(path, "<PROJECT>/chair_1.obj");
    EXPECT_EQ(ReadFile(project / "chair_1.obj"), "obj");
    EXPECT_EQ(ReadFile(project / "chair_1.mtl"), "mtl");
    EXPECT_EQ(ReadFile(project / "chair.obj"), "taken");

    struct Case {
        std::string path;
        bool result;
        std::string after;
    };
    const std::string notPicked = WriteFile(outside / "other.obj", "x").string();
    // True means the path is usable as it now stands, not that something was copied. Empty and
    // tagged paths pass unchanged, a file already in the sheet's folder gets its tagged form, and
    // a path that does not exist is matched by file name. A source that was not picked gives false
    // and keeps its path.
    const Case cases[] = {
        {"", true, ""},
        {"<ROOT>/x.obj", true, "<ROOT>/x.obj"},
        {(project / "chair.obj").string(), true, "<PROJECT>/chair.obj"}, // already in root 0
        {"/no/such/chair.obj", true, "<PROJECT>/chair.obj"},             // found by name
        {notPicked, false, notPicked},                                   // never copied unasked
    };
    for (const Case& c : cases) {
        std::string p = c.path;
        StdoutCapture printed;
        EXPECT_EQ(sheets->Embed3DAsset(p, "Dash"), c.result) << c.path;
        EXPECT_EQ(p, c.after) << c.path;
    }
    EXPECT_FALSE(fs::exists(project / "other.obj"));
}

} // namespace
