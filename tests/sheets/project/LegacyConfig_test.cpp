// Data sheets stored by an earlier version: which table wins, the "_OUT"
// files moved over the main table's, defaults of absent keys, and a whole
// legacy project opened.
#include <gtest/gtest.h>

#include <filesystem>

#include "SheetRegistryFixture.h"
#include "core/basics/JsonReader.h"

using namespace sheets_test;
using Blocks::DataSConfig;
namespace fs = std::filesystem;
using tarvo::test::ReadFile;
using tarvo::test::WriteFile;

namespace {

class LegacyTest : public SheetRegistryTest {
protected:
    // Runs a JSON text through the whole conversion. The reader works on a file, so the text is
    // first written to disk, then read into the old config type and imported into a fresh
    // DataSConfig. ImportLegacy also moves table files in the sheet folder, so calling this
    // changes what the disk checks see.
    DataSConfig Convert(const std::string& json)
    {
        const fs::path file = WriteFile(root / "legacy.json", json);
        JsonReader reader(file.string());
        Blocks::V34DSConfig legacy;
        legacy.serialize(reader);
        DataSConfig config;
        // Set beforehand so that the empty FradName expected later shows the import really clears
        // the field.
        config.FradName = "before";
        config.ImportLegacy(legacy);
        return config;
    }
    // Each file's content names its origin and extension, such as "main.cTile" or "out.cTile", so
    // reading L.cTile afterwards tells which table ended up there.
    void WriteTables(const std::vector<std::string>& extensions)
    {
        for (const std::string& extension : extensions) {
            WriteFile(sheets->DataFolder() / ("L" + extension), "main" + extension);
            WriteFile(sheets->DataFolder() / ("L_OUT" + extension), "out" + extension);
        }
    }
};

TEST_F(LegacyTest, WhichTableWins)
{
    struct Case {
        const char* what;
        std::string outPath;
        bool outputWins;
    };
    const Case cases[] = {
        {"empty OutPath", "", false},
        {"OutPath file missing", "Sheets_Dataframe/Nothing_OUT.cTile", false},
        {"OutPath outside the sheet folders", "Settings/L_OUT.cTile", false},
        {"OutPath climbing out", "Sheets_Dataframe/../../L_OUT.cTile", false},
        {"existing output table", "Sheets_Dataframe/L_OUT.cTile", true},
        {"backslashes", "Sheets_Dataframe\\L_OUT.cTile", true},
    };
    for (const Case& c : cases) {
        // A winning case moves the "_OUT" files over the main ones, so the folder is rebuilt for
        // each case to keep the cases independent.
        fs::remove_all(sheets->DataFolder());
        fs::create_directories(sheets->DataFolder());
        WriteTables({".cTile", ".cMint", ".cSort", ".cFilt"});
        // Stands outside the data folder and is named by the third case's OutPath. It has to
        // survive every case unchanged.
        WriteFile(sheets->SettingsFolder() / "L_OUT.cTile", "settings");
        // A lone backslash is not valid in a JSON string, so each one is doubled:
        // Sheets_Dataframe\L_OUT.cTile is written with two backslashes and the reader turns them
        // back into one.
        std::string outPath; // as a JSON string
        for (char ch : c.outPath)
            outPath += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
        // Every "Out" key differs from its main counterpart, so each field reveals its source.
        // "OutRowHeight" is left out on purpose, and the stored "Path" names another file than the
        // sheet does.
        const DataSConfig config = Convert(R"({"Name":"L","OutPath":")" + outPath + R"(","NbCols":1,"NbRows":5,
            "ColNames":["in"],"RowHeight":25,"OutNbCols":2,"OutNbRows":9,"OutColNames":["o1","o2"],"SortCol":[0],
            "OutSortCol":[1],"Path":"Sheets_Dataframe/Old.cTile","Language":3,"DisplayMode":2})");
        // The path follows from the sheet's name "L" whichever table wins; the stored Old.cTile is
        // dropped.
        EXPECT_EQ(config.Path, "Sheets_Dataframe/L.cTile") << c.what;
        EXPECT_EQ(config.FradName, "") << c.what;
        if (c.outputWins) {
            EXPECT_EQ(config.NbCols, 2u) << c.what;
            EXPECT_EQ(config.NbRows, 9u) << c.what;
            EXPECT_EQ(config.ColNames, (std::vector<std::string>{"o1", "o2"})) << c.what;
            // The default 20 applies, not the main table's 25: once the output table wins, an
            // absent "Out" key does not fall back to the main value.
            EXPECT_EQ(config.RowHeight, 20.0) << c.what; // "OutRowHeight" absent
            EXPECT_EQ(config.SortCol, std::vector<int>{1}) << c.what;
        } else {
            EXPECT_EQ(config.NbCols, 1u) << c.what;
            EXPECT_EQ(config.ColNames, std::vector<std::string>{"in"}) << c.what;
            EXPECT_EQ(config.RowHeight, 25.0) << c.what;
            EXPECT_EQ(config.SortCol, std::vector<int>{0}) << c.what;
        }
        for (const char* extension : {".cTile", ".cMint", ".cSort", ".cFilt"}) {
            const std::string expected = std::string(c.outputWins ? "out" : "main") + extension;
            EXPECT_EQ(ReadFile(sheets->DataFolder() / (std::string("L") + extension)), expected) << c.what;
            // Winning output files are moved, not copied, so they must be gone; in the losing
            // cases they stay where they were.
            EXPECT_EQ(fs::exists(sheets->DataFolder() / (std::string("L_OUT") + extension)), !c.outputWins)
                << c.what;
        }
        EXPECT_EQ(ReadFile(sheets->SettingsFolder() / "L_OUT.cTile"), "settings") << c.what;
    }
}

// Files are handled one by one: the table and the .cMint file have an output version and are
// replaced, the .cSort file has none and keeps the main content, and no .cFilt file appears
// because neither version existed.
TEST_F(LegacyTest, OnlyExistingOutputFilesMove)
{
    WriteTables({".cTile", ".cMint"});
    WriteFile(sheets->DataFolder() / "L.cSort", "main sort");
    Convert(R"({"Name":"L","OutPath":"Sheets_Dataframe/L_OUT.cTile"})");
    EXPECT_EQ(ReadFile(sheets->DataFolder() / "L.cTile"), "out.cTile");
    EXPECT_EQ(ReadFile(sheets->DataFolder() / "L.cMint"), "out.cMint");
    EXPECT_EQ(ReadFile(sheets->DataFolder() / "L.cSort"), "main sort");
    EXPECT_FALSE(fs::exists(sheets->DataFolder() / "L.cFilt"));
}

TEST_F(LegacyTest, AbsentKeysGiveTheLegacyDefaults)
{
    // The raw string holds JSON escapes, so the stored path is C:\data\x.csv, and the import is
    // expected to turn its backslashes into slashes. "TF" is only partly filled, to show that
    // defaults also apply key by key inside a nested object.
    const DataSConfig config = Convert(R"({"Name":"L","OutPath":"","SourcePath":"C:\\data\\x.csv",
        "SourceName":"x","ScrollPerc":0.5,"TF":{"Bold":false,"BkgdColor":255}})");
    EXPECT_EQ(config.IDEHeight, 60.0f);
    EXPECT_EQ(config.COutHeight, 0.0f);
    EXPECT_EQ(config.RowHeight, 20.0);
    EXPECT_EQ(config.ScrollPerc, 0.5);
    EXPECT_EQ(config.SourcePath, "C:/data/x.csv");
    EXPECT_EQ(config.SourceName, "x");
    EXPECT_FALSE(config.TF.Bold);
    EXPECT_EQ(config.TF.BkgdColor, 255);
    EXPECT_EQ(config.TF.HeaderHeight, 26.0f); // absent inside "TF"
    EXPECT_TRUE(config.TF.ShowHeadBorder);
}

TEST_F(LegacyTest, LegacyProjectOpensConverted)
{
    const fs::path folder = root / "Old";
    // Just the folders that receive no file need creating here; the others come into being with
    // the files written below.
    for (const char* sub : {"Sheets_Work", "Sheets_Chart"})
        fs::create_directories(folder / sub);
    WriteFile(folder / "Sheets_Dataframe" / "Frame_OUT.cTile", "output");
    WriteFile(folder / "Sheets_Dataframe" / "Frame.cTile", "input");
    WriteFile(folder / "Settings" / "Settings.ptvo", R"({"Settings": {"TabNames": ["Frame"], "TabTypes": [1]},
        "DataSheets": [{"Name": "Frame", "OutPath": "Sheets_Dataframe\\Frame_OUT.cTile", "NbCols": 1,
                        "ColNames": ["a"], "OutNbCols": 1, "OutColNames": ["b"]}]})");
    {
        // Captures what opening the project prints; the inner block ends the capture before the
        // remaining checks.
        tarvo::test::StdoutCapture quiet;
        ASSERT_TRUE(sheets->OpenProject(folder.string(), 0));
    }
    // Must stop the test on failure, since the next lines index the first sheet.
    ASSERT_EQ(sheets->DataSheets.size(), 1u);
    EXPECT_EQ(sheets->DataSheets[0]->ColNames, std::vector<std::string>{"b"});
    EXPECT_EQ(sheets->DataSheets[0]->Path, "Sheets_Dataframe/Frame.cTile");
    EXPECT_EQ(ReadFile(folder / "Sheets_Dataframe" / "Frame.cTile"), "output");
    EXPECT_FALSE(fs::exists(folder / "Sheets_Dataframe" / "Frame_OUT.cTile"));
}

} // namespace
