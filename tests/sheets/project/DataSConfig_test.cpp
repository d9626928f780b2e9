// Data-sheet configuration: its compact JSON form, read-back and sizing of
// the column lists, the legacy form, and the layout operations.
#include "sheets/tiles/DataSConfig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "SheetRegistryFixture.h"
#include "core/basics/JsonReader.h"
#include "core/basics/JsonWriter.h"
#include "support/TestEnv.h"

using Blocks::DataSConfig;
using sheets_test::SheetRegistryTest;

namespace {

// Takes a non-const record because the same serialize method serves both directions, filling the
// record from a reader and putting it out to a writer.
std::string Written(DataSConfig& config)
{
    std::ostringstream out;
    {
        // The inner scope destroys the writer before the text is taken, so whatever it puts out on
        // destruction is part of the result.
        JsonWriter writer(out);
        config.serialize(writer);
    }
    return out.str();
}

// JsonReader takes a path, so the text goes through a scratch file. The record starts out
// default-built, which means that a key absent from the JSON shows the default, or what serialize
// derives for it.
DataSConfig ReadBack(const std::string& json)
{
    const auto path = tarvo::test::WriteFile(tarvo::test::ScratchDir("ds") / "sheet.json", json);
    JsonReader reader(path.string());
    DataSConfig config;
    config.serialize(reader);
    return config;
}

// Formula and DisplayName stay at their defaults, so two formats made here differ only in the
// three parts given.
ColumnFormat Format(std::string code, std::vector<int32_t> theme = {}, std::string reference = {})
{
    ColumnFormat format;
    format.Code = std::move(code);
    format.Theme = std::move(theme);
    format.Reference = std::move(reference);
    return format;
}

TEST(DataSheetJson, DefaultRecordGolden)
{
    DataSConfig config("Dataframe2", "Sheets_Dataframe/Dataframe2.cTile");
    // The whole text is compared, so the order of the keys and the lack of spaces are part of the
    // form. Empty column lists are left out altogether, while empty strings and zero counts are
    // written.
    EXPECT_EQ(Written(config),
              "{\"Name\":\"Dataframe2\",\"SourcePath\":\"\",\"SourceName\":\"\",\"ScrollPerc\":0,"
              "\"SideScrollPerc\":0,\"IDEHeight\":60,\"COutHeight\":0,\"TF\":{\"HeaderHeight\":26,"
              "\"ApplyFormat\":false,\"BkgdColor\":15198183,\"TxtColor\":0,\"Bold\":true,\"Italic\":false,"
              "\"Underline\":false,\"LMRAlign\":1,\"ShowHeadBorder\":true,\"ShowDataframeBorder\":false,"
              "\"BorderColor\":0,\"BorderThickness\":1},\"Path\":\"Sheets_Dataframe/Dataframe2.cTile\","
              "\"NbCols\":0,\"NbRows\":0,\"RowHeight\":20}");
}

TEST(DataSheetJson, ColumnsGolden)
{
    DataSConfig config("D", "Sheets_Dataframe/D.cTile");
    // Writing escapes the backslashes and quotes but keeps them; it is reading that turns
    // backslashes in paths into slashes, as TableFormatAndPaths checks.
    config.SourcePath = "C:\\data\\\"q\".csv";
    config.NbCols = 2;
    config.NbRows = 7;
    config.ScrollPerc = 0.25;
    config.ColumnWidths = {150, 80.5};
    config.ColNames = {"a", "b"};
    config.ColTypes = {2, 6};
    config.ColSizes = {4, 16};
    // The second format has no theme, so its Theme key is missing from the text, while its empty
    // strings are still written.
    config.ColFormat = {Format("0.00", {1, 2}), Format("")};
    config.SortCol = {1};
    config.SortDir = {0};
    config.FradName = "never written";
    config.LastColNames = {"never"};
    EXPECT_EQ(Written(config),
              "{\"Name\":\"D\",\"SourcePath\":\"C:\\\\data\\\\\\\"q\\\".csv\",\"SourceName\":\"\","
              "\"ScrollPerc\":0.25,\"SideScrollPerc\":0,\"IDEHeight\":60,\"COutHeight\":0,\"TF\":{\"HeaderHeight\":26,"
              "\"ApplyFormat\":false,\"BkgdColor\":15198183,\"TxtColor\":0,\"Bold\":true,\"Italic\":false,"
              "\"Underline\":false,\"LMRAlign\":1,\"ShowHeadBorder\":true,\"ShowDataframeBorder\":false,"
              "\"BorderColor\":0,\"BorderThickness\":1},\"Path\":\"Sheets_Dataframe/D.cTile\",\"NbCols\":2,"
              "\"NbRows\":7,\"RowHeight\":20,\"ColumnWidths\":[150,80.5],\"ColNames\":[\"a\",\"b\"],"
              "\"ColTypes\":[2,6],\"ColSizes\":[4,16],\"ColFormat\":[{\"Code\":\"0.00\",\"Formula\":\"\","
              "\"Theme\":[1,2],\"Reference\":\"\",\"DisplayName\":\"\"},{\"Code\":\"\",\"Formula\":\"\","
              "\"Reference\":\"\",\"DisplayName\":\"\"}],\"SortCol\":[1],\"SortDir\":[0]}");
}

TEST(DataSheetJson, RoundTripKeepsStoredFieldsOnly)
{
    DataSConfig config("D", "Sheets_Dataframe/D.cTile");
    config.SourcePath = "|Server/db/x";
    config.SourceName = "x";
    config.SideScrollPerc = 0.1;
    config.COutHeight = 33.5f;
    config.TF.Italic = true;
    config.TF.BorderThickness = 2.5f;
    config.NbCols = 3;
    config.NbRows = 12;
    config.RowHeight = 24.0;
    config.ColumnWidths = {1, 2, 3};
    config.ColNames = {"x", "y", "z"};
    config.ColTypes = {2, 4, 20};
    config.ColSizes = {4, 4, 8};
    config.ColOrder = {2, 0, 1};
    config.ColFormat = {Format("a", {5}, "r"), Format("b"), Format("c")};
    config.FilterCol = {2};
    config.FradName = "F";
    config.LastColNames = {"old"};
    config.LastColTypes = {6};
    config.LastColFormat = {Format("old")};
    const DataSConfig back = ReadBack(Written(config));
    // The expected record is the original without the fields that are not stored: the dataframe's
    // name and the three lists of the previous layout.
    DataSConfig expected = config;
    expected.FradName.clear();
    expected.LastColNames.clear();
    expected.LastColTypes.clear();
    expected.LastColFormat.clear();
    // Comparing written forms covers all stored fields at once, but it cannot notice a field that
    // is never written. That is why FradName and the Last lists get checks of their own below.
    EXPECT_EQ(Written(const_cast<DataSConfig&>(back)), Written(expected));
    EXPECT_EQ(back.ColFormat, expected.ColFormat);
    EXPECT_TRUE(back.FradName.empty());
    EXPECT_TRUE(back.LastColNames.empty());
    EXPECT_TRUE(back.LastColFormat.empty());
}

// One JSON text and the lists it must give. The names, widths and order are compared only for
// small counts; for the bounded huge count they are left empty here and just the sizes are
// checked.
struct ReadCase {
    const char* label;
    std::string json;
    uint64_t nbCols;
    std::vector<std::string> names;
    std::vector<double> widths;
    std::vector<int> order;
};

TEST(DataSheetJson, ListsAreSizedToTheColumnCount)
{
    // Missing order entries are filled with their own index, without regard to the values already
    // there: [2,0] with four columns gets 2 and 3 at positions 2 and 3, giving {2, 0, 2, 3}. A
    // negative count gives no columns instead of wrapping round to a huge unsigned number, and the
    // largest 64-bit count is cut to MaxColumns before the lists are sized by it.
    const ReadCase cases[] = {
        {"longer list is cut", R"({"NbCols":3,"ColNames":["a","b","c","d","e"]})", 3, {"a", "b", "c"},
         {150, 150, 150}, {0, 1, 2}},
        {"missing widths are 150", R"({"NbCols":5})", 5, {"", "", "", "", ""}, {150, 150, 150, 150, 150},
         {0, 1, 2, 3, 4}},
        {"order is filled with positions", R"({"NbCols":4,"ColOrder":[2,0]})", 4, {"", "", "", ""},
         {150, 150, 150, 150}, {2, 0, 2, 3}},
        {"negative count is refused", R"({"NbCols":-2,"ColNames":["a"]})", 0, {}, {}, {}},
        {"unparsable document", "{not json", 0, {}, {}, {}},
        {"huge count is bounded", R"({"NbCols":18446744073709551615})", DataSConfig::MaxColumns, {}, {}, {}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.label);
        const DataSConfig config = ReadBack(c.json);
        EXPECT_EQ(config.NbCols, c.nbCols);
        EXPECT_EQ(config.ColTypes.size(), c.nbCols);
        EXPECT_EQ(config.ColumnWidths.size(), c.nbCols);
        EXPECT_EQ(config.ColFormat.size(), c.nbCols);
        // Five is the largest count whose lists are spelled out in the table above.
        if (c.nbCols <= 5) {
            EXPECT_EQ(config.ColNames, c.names);
            EXPECT_EQ(config.ColumnWidths, c.widths);
            EXPECT_EQ(config.ColOrder, c.order);
        }
    }
}

TEST_F(SheetRegistryTest, StoredColumnCountIsBoundedByTheDataframeFile)
{
    // The file is ten bytes long, and a dataframe cannot have more columns than its file has
    // bytes, so a stored count of 4000000000 comes down to 10. The texts in
    // ListsAreSizedToTheColumnCount name no Path, and their small counts stand as given.
    tarvo::test::WriteFile(sheets->DataFolder() / "Small.cTile", std::string(10, 'x'));
    const DataSConfig config =
        ReadBack(R"({"Name":"Small","Path":"Sheets_Dataframe/Small.cTile","NbCols":4000000000})");
    EXPECT_EQ(config.NbCols, 10u);
    EXPECT_EQ(config.ColNames.size(), 10u);
}

TEST(DataSheetJson, TableFormatAndPaths)
{
    DataSConfig config;
    // A value other than the default 26, so that a reader which reset the table format would be
    // noticed. ReadBack cannot be used for this, as it always starts from a new record.
    config.TF.HeaderHeight = 40;
    const auto path = tarvo::test::WriteFile(tarvo::test::ScratchDir("tf") / "a.json",
                                             R"({"Name":"A","SourcePath":"C:\\in\\x.csv","Path":"Sheets_Dataframe\\A.cTile"})");
    JsonReader noTF(path.string());
    config.serialize(noTF);
    EXPECT_FLOAT_EQ(config.TF.HeaderHeight, 40) << "no TF keeps the record's table format";
    EXPECT_EQ(config.SourcePath, "C:/in/x.csv");
    EXPECT_EQ(config.Path, "Sheets_Dataframe/A.cTile");

    // A partial TF changes only the fields it names; the rest equal those of a default table
    // format.
    const DataSConfig italic = ReadBack(R"({"TF":{"Italic":true}})");
    Blocks::TableFormat expected;
    expected.Italic = true;
    EXPECT_EQ(italic.TF, expected);
}

TEST(DataSheetJson, IsAnyLive)
{
    // A source is live only when the marker stands at its very start and in the exact case: text
    // before the bar or a small s in server makes it an ordinary source.
    const std::pair<const char*, bool> cases[] = {
        {"|Server/db", true}, {"|Crosslink:a", true}, {"|Join", true},
        {"x|Join", false},    {"", false},            {"|server", false},
    };
    for (const auto& [source, live] : cases) {
        DataSConfig config;
        config.SourcePath = source;
        EXPECT_EQ(config.IsAnyLive(), live) << source;
    }
}

// ---- Legacy form ----

TEST(DataSheetJson, LegacyObjectsAreConverted)
{
    // An OutPath key, even an empty one, goes with the legacy form. Its formats may be plain
    // strings, each becoming the Code of a column format, and the sheet's Path is made from its
    // Name, so L gives Sheets_Dataframe/L.cTile.
    const DataSConfig fromStrings = ReadBack(
        R"({"OutPath":"","Name":"L","NbCols":2,"ColNames":["a","b"],"ColFormat":["0.0","yyyy"],"Language":2})");
    EXPECT_EQ(fromStrings.Name, "L");
    EXPECT_EQ(fromStrings.Path, "Sheets_Dataframe/L.cTile");
    ASSERT_EQ(fromStrings.ColFormat.size(), 2u);
    EXPECT_EQ(fromStrings.ColFormat[0].Code, "0.0");
    EXPECT_EQ(fromStrings.ColFormat[1].Code, "yyyy");
    EXPECT_EQ(fromStrings.ColNames, (std::vector<std::string>{"a", "b"}));

    // Legacy records may also keep whole format objects under the plural key, and then fields such
    // as Formula survive as well.
    const DataSConfig fromPlural =
        ReadBack(R"({"OutPath":"x","NbCols":1,"ColFormats":[{"Code":"p","Formula":"f"}]})");
    ASSERT_EQ(fromPlural.ColFormat.size(), 1u);
    EXPECT_EQ(fromPlural.ColFormat[0].Formula, "f");

    // With objects under both keys, the singular one takes precedence.
    const DataSConfig objectsWin = ReadBack(
        R"({"OutPath":"","NbCols":1,"ColFormat":[{"Code":"obj"}],"ColFormats":[{"Code":"plural"}]})");
    ASSERT_EQ(objectsWin.ColFormat.size(), 1u);
    EXPECT_EQ(objectsWin.ColFormat[0].Code, "obj");
}

TEST(DataSheetJson, LegacyReaderNormalisesPaths)
{
    const auto path = tarvo::test::WriteFile(tarvo::test::ScratchDir("legacy") / "l.json",
                                             R"({"OutPath":"Sheets_Dataframe\\L_OUT.cTile","SourcePath":"a\\b"})");
    JsonReader reader(path.string());
    // The legacy record is read directly here, without the conversion, because OutPath does not
    // appear in the converted record.
    Blocks::V34DSConfig legacy;
    legacy.serialize(reader);
    EXPECT_EQ(legacy.OutPath, "Sheets_Dataframe/L_OUT.cTile");
    EXPECT_EQ(legacy.SourcePath, "a/b");
}

TEST_F(SheetRegistryTest, LegacyOutputDataframeBecomesTheSheets)
{
    // The legacy sheet has separate input and output dataframes, and the output is the one kept:
    // its two columns replace the single input column, and its file is moved to the sheet's own
    // name, so L_OUT.cTile must be gone afterwards.
    tarvo::test::WriteFile(sheets->DataFolder() / "L_OUT.cTile", "out cells");
    const DataSConfig config = ReadBack(R"({"Name":"L","OutPath":"Sheets_Dataframe/L_OUT.cTile","NbCols":1,
        "ColNames":["in"],"OutNbCols":2,"OutColNames":["o1","o2"]})");
    EXPECT_EQ(config.ColNames, (std::vector<std::string>{"o1", "o2"}));
    EXPECT_EQ(tarvo::test::ReadFile(sheets->DataFolder() / "L.cTile"), "out cells");
    EXPECT_FALSE(std::filesystem::exists(sheets->DataFolder() / "L_OUT.cTile"));
}

// ---- Layout operations ----

TEST(DataSheetLayout, ClearThenCarryOver)
{
    DataSConfig config;
    config.NbCols = 4;
    config.RowHeight = 31;
    config.ColumnWidths = {1, 2, 3, 4};
    config.ColNames = {"A", "B", "X", "D"};
    config.ColTypes = {6, 12, 4, 2}; // TEXT, URL, FLOAT, INT
    config.ColFormat = {Format("a", {1}), Format("b", {2}, "ref"), Format("x", {3}), Format("d", {4})};
    config.ColOrder = {3, 2, 1, 0};
    config.SortCol = {1};
    // Clearing moves the names, types and formats into the Last lists, where CarryOverLast looks
    // for them once new columns are set. The widths stay in place, while the order and sorting go
    // and the row height returns to 20.
    config.ClearDataframe();
    EXPECT_EQ(config.NbCols, 0u);
    EXPECT_EQ(config.RowHeight, 20);
    EXPECT_TRUE(config.ColNames.empty() && config.ColTypes.empty() && config.ColFormat.empty());
    EXPECT_TRUE(config.ColOrder.empty() && config.SortCol.empty());
    EXPECT_EQ(config.ColumnWidths, (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(config.LastColNames, (std::vector<std::string>{"A", "B", "X", "D"}));

    // Columns are matched by position and name, and their types need only be of the same kind. A
    // goes from text to a number and loses its format; B goes from URL to text and keeps code and
    // theme; the third keeps its type but not its name; D goes from INT to BIGINT, still a number,
    // so its old theme {4} replaces {9} while the code it already has stays.
    config.ColNames = {"A", "B", "C", "D"};
    config.ColTypes = {2, 6, 4, 3}; // INT, TEXT, FLOAT, BIGINT
    config.ColFormat = {Format(""), Format(""), Format(""), Format("keep", {9})};
    config.CarryOverLast();
    EXPECT_EQ(config.ColFormat[0], Format("")) << "A changed kind";
    EXPECT_EQ(config.ColFormat[1], Format("b", {2})) << "B: reference only for images";
    EXPECT_EQ(config.ColFormat[2], Format("")) << "C has another name than X";
    EXPECT_EQ(config.ColFormat[3], Format("keep", {4})) << "D keeps its code, takes the theme";
}

TEST(DataSheetLayout, CarryOverLooksOnlyAtSharedPositionsAndValidTypes)
{
    DataSConfig config;
    config.LastColNames = {"I", "Bad", "Extra"};
    // Type 99 is the same on both sides and so is the name, yet nothing is carried over, because
    // the type must also be a valid one. The third old column has no new column at its position
    // and must not lengthen the list.
    config.LastColTypes = {7, 99, 2};
    config.LastColFormat = {Format("", {}, "img"), Format("x"), Format("extra")};
    config.ColNames = {"I", "Bad"};
    config.ColTypes = {7, 99};
    config.ColFormat = {Format(""), Format("")};
    config.CarryOverLast();
    EXPECT_EQ(config.ColFormat[0].Reference, "img");
    EXPECT_EQ(config.ColFormat[1], Format(""));
    EXPECT_EQ(config.ColFormat.size(), 2u);
}

TEST(DataSheetLayout, ResizeAndFilledOrder)
{
    DataSConfig config;
    config.Resize(3);
    config.ColOrder = {2, 0, 1};
    config.ColumnWidths = {10, 20, 30};
    // Growing keeps what is there and appends: the new columns 3 and 4 take their own positions in
    // the order and the default width of 150.
    config.Resize(5);
    EXPECT_EQ(config.ColOrder, (std::vector<int>{2, 0, 1, 3, 4}));
    EXPECT_EQ(config.ColumnWidths, (std::vector<double>{10, 20, 30, 150, 150}));
    EXPECT_EQ(config.NbCols, 5u);
    // Shrinking cuts each list at its end and leaves the remaining values as they are, so {2, 0,
    // 1, 3, 4} becomes {2, 0}.
    config.Resize(2);
    EXPECT_EQ(config.ColOrder, (std::vector<int>{2, 0}));
    EXPECT_EQ(config.ColNames.size(), 2u);
    EXPECT_EQ(config.ColFormat.size(), 2u);
    EXPECT_EQ(config.GetFilledColOrder(), (std::vector<int>{2, 0}));
    config.ColOrder.clear();
    // The count is set without Resize, so the order list is empty while there are four columns;
    // the filled order then gives the plain positions 0 to 3.
    config.NbCols = 4;
    EXPECT_EQ(config.GetFilledColOrder(), (std::vector<int>{0, 1, 2, 3}));
    config.NbCols = 0;
    EXPECT_TRUE(config.GetFilledColOrder().empty());
    // Resize takes a signed count, and a negative one means no columns; stored as it is in the
    // unsigned NbCols it would become a huge number.
    config.Resize(-3);
    EXPECT_EQ(config.NbCols, 0u);
}

// UpdateFromOther accepts this type, which is known only to this test, so it works on any type
// with suitably named members. The names therefore have to match those of DataSConfig.
struct Description {
    std::vector<std::string> ColNames{"a", "b"};
    std::vector<int> ColTypes{2, 6};
    std::vector<int> ColSizes{4, 16};
    std::vector<ColumnFormat> ColFormat{Format("x"), Format("y")};
};

TEST(DataSheetLayout, UpdateFromOther)
{
    DataSConfig config;
    config.ColOrder = {1, 0, 2};
    config.ColumnWidths = {5, 6, 7};
    config.SortCol = {2};
    config.RowHeight = 40;
    Description description;
    // The new description takes over the names and counts. The old order is dropped, the three
    // widths are cut to the two columns and the row height returns to 20, but unlike
    // ClearDataframe this leaves the sort columns alone.
    config.UpdateFromOther(2, 9, description);
    EXPECT_EQ(config.NbCols, 2u);
    EXPECT_EQ(config.NbRows, 9u);
    EXPECT_EQ(config.ColNames, description.ColNames);
    EXPECT_TRUE(config.ColOrder.empty());
    EXPECT_EQ(config.ColumnWidths, (std::vector<double>{5, 6}));
    EXPECT_EQ(config.RowHeight, 20);
    EXPECT_EQ(config.SortCol, (std::vector<int>{2}));
}

} // namespace
