// The "Edit WordCloud" page: the links a new word cloud takes from a
// worksheet or data sheet selection, its saves of an existing chart, the
// messages it leaves alone and the chart sheet "Create" makes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pages/chart/ChartLinkEditorFixture.h"
#include "data/values/ColumnTypes.h"
#include "pages/chart/WordCloudEditorPage.h"

namespace pages_test {
namespace {

// Drives the word cloud editor page through the chart editor fixture and compares the links it
// shows and the chart it stores. A new page is opened with an empty subject over a selected
// worksheet or data sheet, an existing chart's page with the chart's name. Edits are made by
// leaving an input with a text, and the outcome is read back from the chart through ReadChart
// rather than from the page. The page name below finds the page, together with its subject.
const char* const kCloudEditor = "Edit WordCloud";

class WordCloudEditorTest : public ChartLinkEditorTest {
protected:
    Blocks::WordCloudPPGData& Cloud(const std::string& subject)
    {
        Blocks::PropertyPage* page = Editor(kCloudEditor, subject);
        EXPECT_NE(page, nullptr) << subject;
        return DataOf<Blocks::WordCloudPPGData>(*page);
    }
    // Returns what a fresh page fills in: the chart name first, blank for a new cloud, then the
    // three links. The page is removed afterwards so that the next case opens its own.
    std::vector<std::string> OpenNew()
    {
        Blocks::OpenWordCloudPPG("");
        Draw();
        // Copied rather than referenced, because the page holding the inputs is removed next.
        std::vector<std::string> shown = Cloud("").SeriesInput;
        ppgm().RemoveExistingPPGs();
        Draw();
        return shown;
    }
};

TEST_F(WordCloudEditorTest, ANewCloudTakesItsLinksFromAWorksheetSelection)
{
    struct Case {
        // Zero-based column and one-based row of one corner, then of the opposite one: {1, 2, 3,
        // 10} is B2 to D10.
        std::array<long, 4> selected;
        std::vector<std::string> shown;
    } cases[] = {
        {{1, 2, 3, 10}, {"", "=Sheet1!B2:B10", "=Sheet1!C2:C10", "=Sheet1!D2:D10"}},
        {{0, 1, 3, 10}, {"", "", "", ""}},
        {{4, 7, 4, 3}, {"", "=Sheet1!E3:E7", "", ""}},
    };
    // Three columns fill the three links. Four columns fill none, not the first three. The third
    // case gives its rows bottom first, 7 then 3, and the link still reads E3:E7.
    for (const Case& c : cases) {
        ShowWorksheet({c.selected});
        EXPECT_EQ(OpenNew(), c.shown);
    }
}

TEST_F(WordCloudEditorTest, ADataSheetSelectionGivesOneTextAndTwoNumberLinks)
{
    struct Case {
        const char* what;
        // One type for each stored column, whatever order the sheet shows them in.
        std::vector<int> types;
        // Empty keeps the stored order. {1, 0, 2, 3} swaps the first two, so the text column
        // stored second is shown as A.
        std::vector<int> order;
        // First and last shown column of each range, both included: {0, 2} is A to C.
        std::vector<AppCore::SDRange> selected;
        std::vector<std::string> shown;
    } cases[] = {
        {"text, number, number", {TypeText, TypeInt, TypeFloat, TypeText}, {}, {{0, 2}},
         {"", "=Data!A:A", "=Data!B:B", "=Data!C:C"}},
        {"a second text column is skipped", {TypeText, TypeText, TypeInt, TypeFloat}, {}, {{0, 3}},
         {"", "=Data!A:A", "=Data!C:C", "=Data!D:D"}},
        // Types follow the stored column, letters the shown position.
        {"shown in another order", {TypeInt, TypeText, TypeFloat, TypeText}, {1, 0, 2, 3}, {{0, 2}},
         {"", "=Data!A:A", "=Data!B:B", "=Data!C:C"}},
        {"three numbers: the third has no input", {TypeInt, TypeFloat, TypeBigInt, TypeText}, {}, {{0, 2}, {3, 3}},
         {"", "=Data!D:D", "=Data!A:A", "=Data!B:B"}},
        {"a full set of links ends each range", {TypeText, TypeInt, TypeInt, TypeInt}, {}, {{0, 3}, {3, 3}},
         {"", "=Data!A:A", "=Data!B:B", "=Data!C:C"}},
    };
    // The first text column goes to the first link and the first two numbers to the others,
    // wherever they lie. With numbers in A to C and text in D, the second range still supplies D
    // while C finds no free input.
    for (const Case& c : cases) {
        ShowDataSheet({"a", "b", "c", "d"}, c.types, c.order, c.selected);
        EXPECT_EQ(OpenNew(), c.shown) << c.what;
    }
}

TEST_F(WordCloudEditorTest, ALeftInputSavesOneSeriesAndTheFormatAsRead)
{
    // The third link is left empty so that the edit below has something to add.
    WordCloudData first{"=Sheet1!A1:A9", "=Sheet1!B1:B9", ""};
    WordCloudFormat format;
    format.WordDensity = 2.5f;
    format.MaxSize = 12;
    // Two blank entries follow the real one; the save is expected to keep one series only.
    const std::string sheet = MakeChart(ChartBase("WordCloud", "Words"),
                                        std::vector<WordCloudData>{first, WordCloudData{}, WordCloudData{}}, format);
    Blocks::OpenWordCloudPPG(sheet);
    Draw();
    // Index 0 is the chart's name, so the links sit at 1 to 3 and the sentiments at 3.
    EXPECT_EQ(Cloud(sheet).SeriesInput, (std::vector<std::string>{"Words", "=Sheet1!A1:A9", "=Sheet1!B1:B9", ""}));
    EXPECT_EQ(Cloud(sheet).InputItems[3]->itemName, "WordCloudPPG_" + sheet + "_Sentiments");
    Leave<Blocks::WordCloudPPGData>(kCloudEditor, sheet, 3, "=Sheet1!C1:C9");
    EXPECT_EQ(log->heard, std::vector<std::string>{"UpdateChart WordCloudPPG " + sheet});
    // Emptied so that the next check hears only what the second edit sends.
    log->heard.clear();
    Leave<Blocks::WordCloudPPGData>(kCloudEditor, sheet, 1, "=Sheet1!A1:A9");
    EXPECT_TRUE(log->heard.empty()) << "an unchanged text writes nothing";

    ChartBase details;
    std::vector<WordCloudData> series;
    WordCloudFormat read;
    ReadChart(sheet, details, series, read);
    EXPECT_EQ(series, (std::vector<WordCloudData>{{"=Sheet1!A1:A9", "=Sheet1!B1:B9", "=Sheet1!C1:C9"}}));
    EXPECT_EQ(read, format);

    // The page's address is kept to show that it is neither closed nor replaced by the messages,
    // which carry its own kind and subject.
    Blocks::PropertyPage& page = *Editor(kCloudEditor, sheet);
    for (const char* message : {"UpdateChart", "DeleteSheet", "RenameSheet"})
        EXPECT_EQ(Blocks::UpdateWordCloudPPG(page, message, {"WordCloudPPG", sheet}), 0) << message;
    EXPECT_EQ(Editor(kCloudEditor, sheet), &page) << "its own messages leave it open";
}

TEST_F(WordCloudEditorTest, CreateMakesACloudWithItsDarkFill)
{
    // Columns A and B, rows 1 to 5: two columns leave the third link empty.
    ShowWorksheet({{0, 1, 1, 5}});
    Blocks::OpenWordCloudPPG("");
    Draw();
    Click(kConfirm);
    // The page was opened without a subject, so the new chart is found by its type. There must be
    // exactly one before its name is used.
    const std::vector<std::string> charts = ChartSheetsOfType("WordCloud");
    ASSERT_EQ(charts.size(), 1u);
    EXPECT_EQ(sheets->GetHSheetP(charts[0])->Type, "WordCloud");
    ChartBase details;
    std::vector<WordCloudData> series;
    WordCloudFormat format;
    ReadChart(charts[0], details, series, format);
    EXPECT_TRUE(details.Layout.HasChartFill);
    EXPECT_EQ(details.Layout.ChartFill.Color, 0x222222);
    EXPECT_EQ(details.Layout.TPadding, 35.0f);
    EXPECT_EQ(details.ColorTheme, (std::vector<int>{0x2C8FEB, 0x7BAACF, 0xABDCCD, 0x71E784}));
    EXPECT_EQ(series, (std::vector<WordCloudData>{{"=Sheet1!A1:A5", "=Sheet1!B1:B5", ""}}));
}

} // namespace
} // namespace pages_test
