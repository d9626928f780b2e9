// The "Edit Venn Diagram" page: one page per chart sheet, what it shows of a
// chart file and what its saves write back, the links a new chart takes
// from the selection, the sheet messages, and its two buttons.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pages/chart/ChartLinkEditorFixture.h"
#include "app/c_UndoManager.h"
#include "data/values/ColumnTypes.h"
#include "pages/chart/VennEditorPage.h"

namespace pages_test {
namespace {

// The pages share this name, so it takes the subject, the chart sheet's name, to tell them apart.
// An empty subject means the page for a chart that does not exist yet.
const char* const kVennEditor = "Edit Venn Diagram";

// Follows an edit along both ways it leaves the page: the chart file, read back as records or as
// bytes, and the messages collected in log->heard. SeriesInput holds the title at 0, the labels at
// 1 and the links of the three sets at 2 to 4, and the tests use these positions directly.
class VennEditorTest : public ChartLinkEditorTest {
protected:
    Blocks::VennPPGData& Venn(const std::string& subject)
    {
        Blocks::PropertyPage* page = Editor(kVennEditor, subject);
        EXPECT_NE(page, nullptr) << subject;
        return DataOf<Blocks::VennPPGData>(*page);
    }
    // Returns a copy of the inputs, so the result can still be compared after the page has been
    // closed.
    std::vector<std::string> OpenNew()
    {
        Blocks::OpenVennPPG("");
        Draw();
        return Venn("").SeriesInput;
    }
    // A new-chart page left open would be raised by the next open instead of being filled from the
    // new selection, so tests that go through several selections call this between them.
    void CloseAll()
    {
        ppgm().RemoveExistingPPGs();
        Draw();
    }
    // A chart whose every format member differs from a new chart's.
    static VennFormat Formatted()
    {
        // With the default values, a save that dropped the format and wrote a new one would go
        // unnoticed. These values make such a loss show up in the comparison.
        VennFormat format;
        format.RotateIndex = 2;
        format.FillAlpha = 0.3f;
        format.LabelTypes = {2, 1};
        format.PrimaryFont.Size = 31.0f;
        return format;
    }
    // The chart file's bytes.
    std::string VennFileBytes(const std::string& sheet)
    {
        // An unknown sheet gives an empty path, the stream fails to open and the result is an
        // empty string. Binary mode keeps line ends as they are, which a comparison of exact bytes
        // needs.
        Blocks::ChartSConfig* config = sheets->GetHSheetP(sheet);
        std::ifstream in(config ? sheets->GetFullPath(config->Path) : std::string(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

TEST_F(VennEditorTest, OnePagePerSheetAndOneForANewChart)
{
    const std::string a = MakeChart(ChartBase("Venn", "A"), std::vector<VennData>(1), VennFormat());
    const std::string b = MakeChart(ChartBase("Venn", "B"), std::vector<VennData>(1), VennFormat());
    Blocks::OpenVennPPG("");
    Blocks::OpenVennPPG(a);
    Draw();
    Blocks::OpenVennPPG("");
    Blocks::OpenVennPPG(a);
    Blocks::OpenVennPPG(b);
    Draw();
    // Five opens lead to three pages: one for the empty name, one for a and one for b.
    EXPECT_EQ(Blocks::GetPpgIndexes(kVennEditor).size(), 3u) << "a second open raises the page open for that name";
    Blocks::PropertyPage* fresh = Editor(kVennEditor, "");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->nameSuffix, "");
    EXPECT_EQ(fresh->pos, glm::vec2(100.0f, 150.0f));
    EXPECT_EQ(fresh->size, glm::vec2(375.0f, 405.0f));
    EXPECT_EQ(fresh->minSize, glm::vec2(170.0f, 65.0f));
    EXPECT_EQ(Editor(kVennEditor, a)->nameSuffix, ": " + a);
    EXPECT_TRUE(ppgm().IsTop(Editor(kVennEditor, b)->index));
    EXPECT_EQ(Venn(a).InputItems.size(), 5u);
    // The sheet's name is part of each item name, which keeps the inputs of two open pages apart.
    // For a new chart that part is empty, hence the two underscores in the name below.
    EXPECT_EQ(Venn(a).InputItems[2]->itemName, "VennPPG_" + a + "_Category 1");
    EXPECT_EQ(Venn("").InputItems[0]->itemName, "VennPPG__Title");
}

TEST_F(VennEditorTest, AChartFileIsShownNormalisedAndTheFirstSaveWritesOneSetOfThree)
{
    VennData first;
    first.Name = "kept";
    first.Labels = R"(={"x","y"})";
    first.Values = {"=Sheet1!A1:A9"};
    VennData second;
    second.Values = {"=Sheet1!C1:C9", "", ""};
    ChartBase gapped("Venn", "Pets");
    // The page works with a single gap: of these two the first, 0.2, is kept, and a file without
    // gaps gets 0.7.
    gapped.Gaps = {0.2f, 0.4f};
    struct Case {
        const char* what;
        std::string sheet;
        std::vector<std::string> shown;
        std::vector<float> gaps;
    } cases[] = {
        {"no sets, no gaps", MakeChart(ChartBase("Venn", ""), std::vector<VennData>{}, Formatted()),
         {"", "", "", "", ""}, {0.7f}},
        {"two sets, one value, two gaps", MakeChart(gapped, std::vector<VennData>{first, second}, Formatted()),
         {"Pets", R"(={"x","y"})", "=Sheet1!A1:A9", "", ""}, {0.2f}},
    };
    // Each round loads the file, saves one edit, leaves the same input again without a change and
    // then reads the file back. The edit goes to input 3, the second set's link.
    for (const Case& c : cases) {
        Blocks::OpenVennPPG(c.sheet);
        Draw();
        EXPECT_EQ(Venn(c.sheet).SeriesInput, c.shown) << c.what;
        EXPECT_EQ(Venn(c.sheet).Details.Gaps, c.gaps) << c.what;

        Leave<Blocks::VennPPGData>(kVennEditor, c.sheet, 3, "=Sheet1!B1:B9");
        EXPECT_EQ(log->heard, std::vector<std::string>{"UpdateChart VennPPG " + c.sheet}) << c.what;
        // Emptied so that the next check hears the second visit alone.
        log->heard.clear();
        // Left again unedited: nothing is written or sent.
        Leave<Blocks::VennPPGData>(kVennEditor, c.sheet, 3, "=Sheet1!B1:B9");
        EXPECT_TRUE(log->heard.empty()) << c.what;
        ChartBase details;
        std::vector<VennData> sets;
        VennFormat format;
        ReadChart(c.sheet, details, sets, format);
        ASSERT_EQ(sets.size(), 1u) << c.what;
        // The file had no value or one value, and the save writes three: the first as shown, the
        // edit, and an empty one as filling. The second set of the file, with its link to C1:C9,
        // is gone.
        EXPECT_EQ(sets[0].Values, (std::vector<std::string>{c.shown[2], "=Sheet1!B1:B9", ""})) << c.what;
        EXPECT_EQ(sets[0].Labels, c.shown[1]) << c.what;
        EXPECT_EQ(details.Gaps, c.gaps) << c.what;
        EXPECT_EQ(format, Formatted()) << c.what << ": the format is carried through";
        CloseAll();
    }
}

TEST_F(VennEditorTest, ANewChartTakesItsSetsFromTheWorksheetSelection)
{
    // A selection is two corners, each a column counted from 0 and a row counted from 1, in either
    // order. {2, 40, 1, 2} runs from C40 back to B2 and gives B2:B40 and C2:C40. With two areas
    // the first one counts, and {0, 1, 3, 5} spans four columns, more than there are sets, so
    // nothing is taken.
    struct Case {
        std::vector<std::array<long, 4>> selected;
        std::vector<std::string> shown;
    } cases[] = {
        {{{2, 40, 1, 2}}, {"", "", "=Sheet1!B2:B40", "=Sheet1!C2:C40", ""}},
        {{{0, 1, 0, 5}, {3, 3, 4, 4}}, {"", "", "=Sheet1!A1:A5", "", ""}},
        {{{0, 1, 3, 5}}, {"", "", "", "", ""}},
        {{}, {"", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        ShowWorksheet(c.selected);
        EXPECT_EQ(OpenNew(), c.shown);
        CloseAll();
    }
}

TEST_F(VennEditorTest, ANewChartTakesTheFirstThreeNumericColumnsOfADataSheetSelection)
{
    // Shown positions A..F are stored columns 5, 0, 1, 2, 3, 4.
    ShowDataSheet({"Region", "Cats", "Dogs", "Birds", "Fish", "Note"},
                  {TypeText, TypeInt, TypeFloat, TypeBigInt, TypeDatetime, TypeText}, {5, 0, 1, 2, 3, 4},
                  {{0, 1}, {4, 2}, {5, 5}});
    // The selected range {4, 2} runs backwards, yet the columns come out from left to right. The
    // links use the letters as shown: Cats is stored as column 1 but stands third on the sheet, so
    // its link is C:C. The text columns A and B are passed over, and the three sets are full
    // before F is reached.
    EXPECT_EQ(OpenNew(), (std::vector<std::string>{"", R"(={"Cats","Dogs","Birds"})", "=Data!C:C", "=Data!D:D",
                                                    "=Data!E:E"}));
    CloseAll();
    ShowDataSheet({"Region", "Note"}, {TypeText, TypeText}, {}, {{0, 1}});
    EXPECT_EQ(OpenNew(), (std::vector<std::string>(5))) << "no numeric column: nothing";
}

// The answer is 0 for a message the page does not handle, 1 for one it handles without reading the
// file and 2 after a reload. An update sent by "VennPPG" itself gets 0, so a page does not reload
// because of its own save.
TEST_F(VennEditorTest, SheetMessages)
{
    VennData set;
    set.Values = {"=Sheet1!A1:A3", "=Other!B1:B3", ""};
    const std::string sheet = MakeChart(ChartBase("Venn", "T"), std::vector<VennData>{set}, VennFormat());
    {
        tarvo::test::StdoutCapture quiet;
        ASSERT_EQ(sheets->NewSheet(Blocks::SheetManager::WorkSheet, 0, {}, "Other", -1), "Other");
    }
    Blocks::OpenVennPPG(sheet);
    Draw();
    Blocks::PropertyPage* page = Editor(kVennEditor, sheet);
    ASSERT_NE(page, nullptr);
    Blocks::VennPPGData& d = Venn(sheet);
    struct Case {
        const char* message;
        std::vector<std::string> args;
        int result;
    } ignored[] = {
        {"UpdateChart", {}, 0},
        {"UpdateChart", {"VennPPG", sheet}, 0},
        {"UpdateChart", {"CLO_Venn"}, 1},
        {"RenameSheet", {sheet}, 1},
        {"UpdateChart", {"CLO_Venn", "Elsewhere"}, 1},
        {"Unknown", {"x"}, 0},
    };
    // This text is put into the input without being saved. A reload would replace it with the
    // file's "T", so it reveals whether an ignored message caused one.
    d.SeriesInput[0] = "typed";
    for (const Case& c : ignored)
        EXPECT_EQ(Blocks::UpdateVennPPG(*page, c.message, c.args), c.result) << c.message << " " << c.args.size();
    EXPECT_EQ(d.SeriesInput[0], "typed");
    EXPECT_EQ(page->subject, sheet);

    EXPECT_EQ(Blocks::UpdateVennPPG(*page, "DeleteSheet", {"Other"}), 1);
    // The link to the deleted sheet turns into an error reference, while the renamed sheet below
    // has its new name written into the link.
    EXPECT_EQ(d.SeriesInput[3], "=#REF!");
    EXPECT_EQ(Blocks::UpdateVennPPG(*page, "RenameSheet", {"Sheet1", "Pets"}), 1);
    EXPECT_EQ(d.SeriesInput[2], "=Pets!A1:A3");
    EXPECT_EQ(Blocks::UpdateVennPPG(*page, "UpdateChart", {"CLO_Venn", sheet}), 2) << "reloaded";
    // The reload brings back the links to Sheet1 and Other, because the two changes above were
    // made in the page's inputs and not in the chart file.
    EXPECT_EQ(d.SeriesInput, (std::vector<std::string>{"T", "", "=Sheet1!A1:A3", "=Other!B1:B3", ""}));

    EXPECT_EQ(Blocks::UpdateVennPPG(*page, "RenameSheet", {sheet, "Pets Venn"}), 1);
    // The subject has to follow the rename: the deletion below arrives under the new name, and the
    // page would not recognise it by the old one.
    EXPECT_EQ(page->subject, "Pets Venn");
    EXPECT_EQ(page->nameSuffix, ": " + sheet) << "the title keeps the old name";
    EXPECT_EQ(Blocks::UpdateVennPPG(*page, "DeleteSheet", {"Pets Venn"}), 1);
    Draw();
    EXPECT_EQ(Editor(kVennEditor, "Pets Venn"), nullptr);
    EXPECT_TRUE(log->heard.empty()) << "nothing written or sent";
}

// An input left after an edit is one undo step: undo gives the chart file
// back byte for byte and the page shows it again; redo gives the edit back.
TEST_F(VennEditorTest, AnEditLeftIsOneUndoStepOfTheExactFile)
{
    VennData set;
    set.Name = "Pets";
    set.Values = {"=Sheet1!A1:A9", "", ""};
    const std::string sheet = MakeChart(ChartBase("Venn", "Pets"), std::vector<VennData>{set}, Formatted());
    Blocks::OpenVennPPG(sheet);
    Draw();
    AppCore::UndoManager& history = pm->undoManager;
    // Drops whatever was recorded while the chart was set up, so that the count of 1 below stands
    // for the edit alone.
    history.Clear();
    const std::string before = VennFileBytes(sheet);
    Leave<Blocks::VennPPGData>(kVennEditor, sheet, 3, "=Sheet1!B1:B9");
    const std::string after = VennFileBytes(sheet);
    ASSERT_NE(after, before);
    ASSERT_EQ(history.Size(), 1u);

    history.Undo();
    Draw();
    EXPECT_EQ(VennFileBytes(sheet), before);
    EXPECT_EQ(Venn(sheet).SeriesInput[3], "") << "the page reads the file again";
    history.Redo();
    Draw();
    EXPECT_EQ(VennFileBytes(sheet), after);
    EXPECT_EQ(Venn(sheet).SeriesInput[3], "=Sheet1!B1:B9");
    EXPECT_EQ(history.Size(), 1u) << "reading the file again records nothing";
}

TEST_F(VennEditorTest, CreateMakesTheChartSheetAndCancelMakesNothing)
{
    ShowWorksheet({{0, 1, 2, 8}});
    OpenNew();
    Click(kCancel);
    EXPECT_EQ(Editor(kVennEditor, ""), nullptr);
    EXPECT_EQ(ChartSheetsOfType("Venn").size(), 0u);

    OpenNew();
    // The title is set in the page's data, not typed, so the button has to take it from there when
    // it creates the chart.
    Venn("").SeriesInput[0] = "Pets";
    Click(kConfirm);
    EXPECT_EQ(Editor(kVennEditor, ""), nullptr);
    const std::vector<std::string> charts = ChartSheetsOfType("Venn");
    ASSERT_EQ(charts.size(), 1u);
    // The rest of the name is chosen when the sheet is made, so the test holds to the beginning.
    EXPECT_EQ(charts[0].rfind("Venn", 0), 0u) << charts[0];
    EXPECT_EQ(sheets->GetHSheetP(charts[0])->Type, "Venn");
    EXPECT_EQ(sheets->GetHSheetP(charts[0])->Category, "Canvas");
    ChartBase details;
    std::vector<VennData> sets;
    VennFormat format;
    ReadChart(charts[0], details, sets, format);
    EXPECT_EQ(details.Title, "Pets");
    EXPECT_EQ(details.ColorTheme, (std::vector<int>{0xFF6262, 0x6D80EB, 0x4592CC, 0xA5EAB4}));
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].Values, (std::vector<std::string>{"=Sheet1!A1:A8", "=Sheet1!B1:B8", "=Sheet1!C1:C8"}));
    // The title belongs to the chart's details and is not copied into the set's name.
    EXPECT_EQ(sets[0].Name, "");
    EXPECT_EQ(format, VennFormat());

    // Cancel on an existing chart: the saved edit stays and the pane reloads.
    Blocks::OpenVennPPG(charts[0]);
    Draw();
    Leave<Blocks::VennPPGData>(kVennEditor, charts[0], 0, "Saved");
    // The save has just sent the same message. Without clearing it, the check below could not tell
    // that Cancel sends one of its own.
    log->heard.clear();
    Click(kCancel);
    EXPECT_EQ(log->heard, std::vector<std::string>{"UpdateChart VennPPG " + charts[0]});
    ReadChart(charts[0], details, sets, format);
    EXPECT_EQ(details.Title, "Saved");
}

} // namespace
} // namespace pages_test
