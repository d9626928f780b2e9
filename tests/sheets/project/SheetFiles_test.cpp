// The sheet configurations' file families: which files belong to a sheet,
// and renaming, deleting and copying exactly those, per sheet type.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "SheetRegistryFixture.h"

using namespace sheets_test;
namespace fs = std::filesystem;

namespace {

// Directory iteration has no fixed order, so names go into a set that compares independently of
// it. Folders get a trailing "/", which tells an asset folder "Sales/" from a file named "Sales".
// Sub-folders are listed but not entered.
std::set<std::string> FilesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string() + (entry.is_directory() ? "/" : ""));
    return names;
}

// Each file holds its own name as content, so a copied file still tells which file it came from.
void Touch(const fs::path& folder, const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        tarvo::test::WriteFile(folder / name, name);
}

struct BelongsCase {
    const char* file; // stem + extension
    bool belongs;
};

// The stem ends at the last dot and the extension keeps its dot: "Sales_1.5.png" is asked as
// "Sales_1.5" and ".png".
bool Belongs(const auto& config, const std::string& file)
{
    const fs::path path(file);
    return config.IsValidFile(path.stem().string(), path.extension().string());
}

TEST(SheetFileRules, Worksheet)
{
    Blocks::WorkSConfig sales("Sales", "Sheets_Work/Sales_0_0.tile");
    // After the exact sheet name comes either nothing or "_number_number". "Sales_2_0_0.tile" is
    // refused because it has three numbers and fits a sheet named "Sales_2" instead. The extension
    // is compared with its case.
    const BelongsCase cases[] = {
        {"Sales_0_0.tile", true},  {"Sales_3_12.tile", true}, {"Sales.tile", true},
        {"Sales_2_0_0.tile", false}, {"Sales_0_0.txt", false}, {"Sales_0_0.TILE", false},
        {"Sale_0_0.tile", false},  {"Sales2_0_0.tile", false}, {"_0_0.tile", false}, {"0_0.tile", false},
        {"Sales2.tile", false},    {"Sales_1.tile", false},    {"Sales_1_x.tile", false}, {"Sales__1.tile", false},
    };
    for (const BelongsCase& c : cases)
        EXPECT_EQ(Belongs(sales, c.file), c.belongs) << c.file;
}

TEST(SheetFileRules, Chart)
{
    Blocks::ChartSConfig map;
    map.Name = "Map";
    // The "_S" part, with or without digits after it, is accepted for .geo alone, so
    // "Map_S00.attr" is no file of this chart. Digits directly after the name, as in "Map00.geo",
    // do not count as a suffix.
    const BelongsCase cases[] = {
        {"Map.chart", true},     {"Map.attr", true},   {"Map.png", true},    {"Map.dray", true},
        {"Map.cdash", true},     {"Map_S00.geo", true}, {"Map_S7.geo", true}, {"Map_S.geo", true},
        {"Map_S00.attr", false}, {"Map00.geo", false}, {"Map2.chart", false}, {"map.chart", false},
        {"S1.geo", false},       {"Map.txt", false},
    };
    for (const BelongsCase& c : cases)
        EXPECT_EQ(Belongs(map, c.file), c.belongs) << c.file;
}

TEST(SheetFileRules, DataSheet)
{
    Blocks::DataSConfig sales("Sales", "Sheets_Dataframe/Sales.cTile");
    sales.FradName = "Other"; // the rule follows the sheet name
    // Images may add "_" and a number, with at most one decimal part and an optional final "s":
    // "_3", "_3s" and "_1.5" pass. "_1.2.3", a bare "_" and "_s" without a number fail. The other
    // extensions take the plain sheet name.
    const BelongsCase cases[] = {
        {"Sales.cTile", true},  {"Sales.cMint", true},   {"Sales.cSort", true},  {"Sales.cFilt", true},
        {"Sales.formula", true}, {"Sales.out", true},    {"Sales_3.png", true},  {"Sales_3s.png", true},
        {"Sales_1.5.png", true}, {"Sales.png", true},    {"Sales_3.x.png", false}, {"Sales2.cTile", false},
        {"Sales_1.2.3.png", false}, {"Sales.csv", false}, {"Other.cTile", false}, {"Sales2.png", false},
        {"Sales_.png", false},  {"Sales_s.png", false},  {"Salesxs.png", false},
    };
    for (const BelongsCase& c : cases)
        EXPECT_EQ(Belongs(sales, c.file), c.belongs) << c.file;
    // Only the exact name rule: a sheet "Sale" never claims its neighbour's image.
    Blocks::DataSConfig sale("Sale", "");
    EXPECT_FALSE(Belongs(sale, "Sales.png"));
    // "Sales" ends in the same letter that may close an image name; a name without it must give
    // the same answers.
    Blocks::DataSConfig stock("Stock", "");
    for (const char* file : {"Stock_3.png", "Stock_3s.png", "Stock_1.5.png", "Stock.png"})
        EXPECT_TRUE(Belongs(stock, file)) << file;
}

// ---- Worksheet family ----

TEST_F(SheetRegistryTest, WorksheetRenameDeleteCopy)
{
    const fs::path folder = sheets->WorkFolder();
    // Three of these belong to "Sales". "Sales_2_0_0.tile" and "Sales_0_0.txt" must stay where
    // they are throughout, and "Sales2.tile" already occupies a name of the copy's family.
    Touch(folder, {"Sales_0_0.tile", "Sales_3_12.tile", "Sales_2_0_0.tile", "Sales.tile", "Sales_0_0.txt", "Sales2.tile"});
    // The folder named after the sheet holds its assets and follows the sheet through copy, rename
    // and delete.
    tarvo::test::WriteFile(folder / "Sales" / "pic.png", "png");

    Blocks::WorkSConfig sales("Sales", "Sheets_Work/Sales_0_0.tile");
    sales.ColumnWidths = {80};
    sales.SetArea = {1, 2, 3, 5};
    Blocks::WorkSConfig copy("Sales2", "Sheets_Work/Sales2_0_0.tile");
    // The target keeps its own Name and Path and takes the layout values from the source. The
    // files are written under the target's name, so that name has to be set before the call.
    copy.ProcessCopy(&sales);
    EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"Sales_0_0.tile", "Sales_3_12.tile", "Sales_2_0_0.tile",
                                                      "Sales.tile", "Sales_0_0.txt", "Sales/", "Sales2_0_0.tile",
                                                      "Sales2_3_12.tile", "Sales2.tile", "Sales2/"}));
    // The content is the source file's name, as Touch wrote it, which shows that the bytes were
    // copied.
    EXPECT_EQ(tarvo::test::ReadFile(folder / "Sales2_3_12.tile"), "Sales_3_12.tile");
    EXPECT_TRUE(fs::exists(folder / "Sales2" / "pic.png"));
    EXPECT_EQ(copy.Name, "Sales2");
    EXPECT_EQ(copy.Path, "Sheets_Work/Sales2_0_0.tile");
    EXPECT_EQ(copy.ColumnWidths, sales.ColumnWidths);
    EXPECT_EQ(copy.SetArea, sales.SetArea);

    // Renaming after the copy puts "Sales2" files next to "Sales" files, so a rename that went by
    // prefix would show. Path is rebuilt from the new name as well.
    sales.ProcessRename("Q1");
    EXPECT_EQ(sales.Name, "Q1");
    EXPECT_EQ(sales.Path, "Sheets_Work/Q1_0_0.tile");
    EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"Q1_0_0.tile", "Q1_3_12.tile", "Sales_2_0_0.tile", "Q1.tile",
                                                      "Sales_0_0.txt", "Q1/", "Sales2_0_0.tile",
                                                      "Sales2_3_12.tile", "Sales2.tile", "Sales2/"}));
    // Old and new name also go out as an event, in that order.
    EXPECT_NE(std::find(events.begin(), events.end(), "RenameSourceSheet Sales Q1"), events.end());

    tarvo::test::StdoutCapture quiet;
    copy.ProcessDelete();
    // The asset folder goes although it still holds pic.png, so the delete covers its contents
    // too.
    EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"Q1_0_0.tile", "Q1_3_12.tile", "Sales_2_0_0.tile", "Q1.tile",
                                                      "Sales_0_0.txt", "Q1/"}));
}

TEST_F(SheetRegistryTest, ChartRenameKeepsDashboardSuffix)
{
    const fs::path folder = sheets->ChartFolder();
    // The last three files fail the chart's file rule and have to keep their names when "Map"
    // becomes "World".
    Touch(folder, {"Map.chart", "Map.attr", "Map_S00.geo", "Map_S00.attr", "Map00.geo", "Map2.chart"});
    Blocks::ChartSConfig map;
    map.Name = "Map";
    map.Path = "Sheets_Chart/Map.chart";
    map.Category = "Chart";
    map.ProcessRename("World");
    EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"World.chart", "World.attr", "World_S00.geo", "Map_S00.attr",
                                                      "Map00.geo", "Map2.chart"}));
    EXPECT_EQ(map.Path, "Sheets_Chart/World.chart");

    // Both charts start with a .cdash path, so the new extension follows Type: a "Dashboard" keeps
    // .cdash while a "Venn" gets .chart.
    struct {
        const char* type;
        const char* path;
    } cases[] = {{"Dashboard", "Sheets_Chart/Board.cdash"}, {"Venn", "Sheets_Chart/Board.chart"}};
    for (const auto& c : cases) {
        Blocks::ChartSConfig chart;
        chart.Name = "Old";
        chart.Category = "Canvas";
        chart.Type = c.type;
        chart.Path = "Sheets_Chart/Old.cdash";
        chart.ProcessRename("Board");
        EXPECT_EQ(chart.Path, c.path) << c.type;
    }
}

TEST_F(SheetRegistryTest, DataSheetRenameIncludesTheScratchFolder)
{
    const fs::path folder = sheets->DataFolder();
    Touch(folder, {"Sales.cTile", "Sales.cMint", "Sales.cSort", "Sales.cFilt", "Sales.formula", "Sales.out",
                   "Sales_3.png", "Sales_3s.png", "Sales2.cTile", "Sales.png"});
    // The temp sub-folder repeats a name of the main folder, and a rename has to change both or
    // the two would no longer match.
    Touch(folder / "temp", {"Sales.cSort"});
    Blocks::DataSConfig sales("Sales", "Sheets_Dataframe/Sales.cTile");
    sales.ProcessRename("Q1");
    EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"Q1.cTile", "Q1.cMint", "Q1.cSort", "Q1.cFilt", "Q1.formula",
                                                      "Q1.out", "Q1_3.png", "Q1_3s.png", "Sales2.cTile",
                                                      "Q1.png", "temp/"}));
    EXPECT_EQ(FilesIn(folder / "temp"), (std::set<std::string>{"Q1.cSort"}));
    EXPECT_EQ(sales.Name, "Q1");
    EXPECT_EQ(sales.FradName, "Q1");
    EXPECT_EQ(sales.Path, "Sheets_Dataframe/Q1.cTile");

    // The copy starts without a Path; its file names come from its Name.
    Blocks::DataSConfig copy("Q1copy", "");
    sales.ClearDataframe();
    sales.LastColNames = {"kept"};
    copy.ProcessCopy(&sales);
    EXPECT_EQ(copy.LastColNames, (std::vector<std::string>{"kept"}));
    EXPECT_EQ(copy.FradName, "Q1copy");
    EXPECT_TRUE(fs::exists(folder / "Q1copy.cTile"));
    EXPECT_TRUE(fs::exists(folder / "temp" / "Q1copy.cSort"));

    tarvo::test::StdoutCapture quiet;
    // The sheet is named "Q1" by now. "Q1copy" begins with the same letters, yet its files must
    // survive in both folders.
    sales.ProcessDelete();
    EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"Q1copy.cTile", "Q1copy.cMint", "Q1copy.cSort", "Q1copy.cFilt",
                                                      "Q1copy.formula", "Q1copy.out", "Q1copy_3.png",
                                                      "Q1copy_3s.png", "Q1copy.png", "Sales2.cTile", "temp/"}));
    EXPECT_EQ(FilesIn(folder / "temp"), (std::set<std::string>{"Q1copy.cSort"}));
}

TEST_F(SheetRegistryTest, HasDataframeFollowsTheOpenProject)
{
    // One object is asked four times, so the answer has to be looked up anew: it turns true once
    // the file appears under the project.
    Blocks::DataSConfig sales("Sales", "Sheets_Dataframe/Sales.cTile");
    EXPECT_FALSE(sales.HasDataframe());
    Touch(sheets->DataFolder(), {"Sales.cTile"});
    EXPECT_TRUE(sales.HasDataframe());
    sales.Path = "";
    EXPECT_FALSE(sales.HasDataframe());
    // The name still matches and the file still exists in the data folder; the path decides.
    sales.Path = "Elsewhere/Sales.cTile";
    EXPECT_FALSE(sales.HasDataframe());
}

TEST_F(SheetRegistryTest, UnsafeNamesNeverReachTheFileSystem)
{
    const fs::path folder = sheets->WorkFolder();
    Touch(folder, {"keep_0_0.tile"});
    // A record with an empty name must not treat the sheet folder itself as
    // the sheet's asset folder.
    Blocks::WorkSConfig empty("", "Sheets_Work/_0_0.tile");
    empty.ProcessDelete();
    // Taken as a folder name below the sheet folder, ".." would mean the project folder itself,
    // which is why Settings is checked afterwards.
    Blocks::WorkSConfig dots("..", "");
    dots.ProcessDelete();
    EXPECT_TRUE(fs::exists(folder / "keep_0_0.tile"));
    EXPECT_TRUE(fs::exists(sheets->ProjectPath() / "Settings"));
    Blocks::WorkSConfig keep("keep", "Sheets_Work/keep_0_0.tile");
    // A new name with a path separator would move the tiles out of the sheet folder, so the rename
    // leaves them in place.
    keep.ProcessRename("../out");
    EXPECT_TRUE(fs::exists(folder / "keep_0_0.tile"));
}

TEST(SetArea, ThroughTheInstalledReferenceReader)
{
    // A reader standing in for the formula library's: two corners as col,row.
    Blocks::WorkSConfig::ReadReference = [](const std::string& text) -> std::optional<std::array<int64_t, 4>> {
        // The reader counts columns and rows from 0, while SetArea stores rows from 1: {1, 1, 3,
        // 4} is kept as {1, 2, 3, 5}.
        if (text == "B2:D5")
            return std::array<int64_t, 4>{1, 1, 3, 4};
        if (text == "C7")
            return std::array<int64_t, 4>{2, 6, 2, 6};
        return std::nullopt;
    };
    // The writer takes both columns first and then both rows, unlike SetArea, which alternates
    // them. The default {0, 1, 9, 30} therefore arrives as 0, 9, 0, 29.
    Blocks::WorkSConfig::WriteReference = [](const std::string& sheet, int64_t c0, int64_t c1, int64_t r0,
                                             int64_t r1) {
        return sheet + "|" + std::to_string(c0) + "," + std::to_string(c1) + "," + std::to_string(r0) + "," +
               std::to_string(r1);
    };
    Blocks::WorkSConfig sales("Sales", "");
    EXPECT_EQ(sales.GetSetAreaA1(false), "|0,9,0,29") << "default A1:J30, rows back to 0-based";
    EXPECT_EQ(sales.GetSetAreaA1(true), "Sales|0,9,0,29");
    sales.UpdateSetArea("B2:D5");
    EXPECT_EQ(sales.SetArea, (std::vector<int64_t>{1, 2, 3, 5}));
    sales.UpdateSetArea("C7");
    EXPECT_EQ(sales.SetArea, (std::vector<int64_t>{2, 7, 2, 7}));
    // The reader has no answer for this text, so the area is emptied instead of keeping C7. An
    // empty area gives an empty string without the "|" the writer would add.
    sales.UpdateSetArea("A:C");
    EXPECT_TRUE(sales.SetArea.empty());
    EXPECT_EQ(sales.GetSetAreaA1(true), "");
    // Both hooks are static and shared by all worksheets, so they are taken out again before other
    // tests run.
    Blocks::WorkSConfig::ReadReference = nullptr;
    Blocks::WorkSConfig::WriteReference = nullptr;
}

} // namespace
