// The Dataframe Summary and Table Format pages in the headless harness over
// a registered data sheet: the summary's title, rows and statistics by
// column type and order, one page per column; the table format's starting
// selections, its edits written into the sheet and saved, and its single
// page.
#include "pages/frame/DataSheetFixture.h"

#include "app/c_PipelineManager.h"
#include "pages/sheet/DFSummaryPage.h"
#include "pages/sheet/TableFormatPage.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormButtons.h"
#include "ui/forms/UIFormLabeled.h"
#include "ui/forms/UIFormStatic.h"
#include "ui/text/UITextMap.h"

#include <imgui.h>

namespace pages_test {
namespace {

class DataSheetPages : public DataSheetPagesTest {
protected:
    void SetUp() override
    {
        DataSheetPagesTest::SetUp();
        SetColumns({"Region", "Units", "When", "Price"}, {6, 2, 20, 5}, {255, 4, 8, 8});
    }
    // The labelled rows of the summary form: label and value.
    std::vector<std::pair<std::string, std::string>> Rows(const Blocks::PropertyPage& page)
    {
        std::vector<std::pair<std::string, std::string>> rows;
        for (UILib::UIFormItem* item : page.form->items)
            if (auto* row = dynamic_cast<UILib::UIFormLabeledText*>(item))
                rows.emplace_back(row->label.text, row->inner.text);
        return rows;
    }
};

TEST_F(DataSheetPages, SummaryTitlesByDisplayedColumnAndShowsStatisticsOnlyForNumbers)
{
    Blocks::DFSummaryPPGData* d = Blocks::OpenDFSummaryPPG("Sales", 1);
    ASSERT_NE(d, nullptr);
    *d = {"3", "12", "4.000000", "1", "7", "6"};
    Draw();
    Blocks::PropertyPage& page = Page("Dataframe Summary");
    EXPECT_EQ(page.name + page.nameSuffix, "Dataframe Summary: Sales, Column B");
    EXPECT_EQ(page.pos, glm::vec2((W - 300) / 2, (H - 400) / 2));
    EXPECT_EQ(page.minSize, glm::vec2(64.5f, 64.5f));
    EXPECT_EQ(static_cast<UILib::UIFormHeader*>(page.form->items[0])->text, "Column B");
    using Rows_t = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(Rows(page), (Rows_t{{"Name:", "Units"},
                                  {"Type:", "INT"},
                                  {"Size:", "4"},
                                  {"Count:", "3"},
                                  {"Sum:", "12"},
                                  {"Mean:", "4.000000"},
                                  {"Min:", "1"},
                                  {"Max:", "7"},
                                  {"Range:", "6"}}));
    // The same column again raises the open page; its values stay.
    EXPECT_EQ(Blocks::OpenDFSummaryPPG("Sales", 1), nullptr);
    EXPECT_EQ(Blocks::GetPpgIndexes("Dataframe Summary").size(), 1u);

    // A text column: no statistics. The column order maps position 0 to
    // stored column 0 here, and position 2 to the text column below.
    config->ColOrder = {3, 1, 0, 2};
    ASSERT_NE(Blocks::OpenDFSummaryPPG("Sales", 2), nullptr);
    Draw();
    const std::vector<int> open = Blocks::GetPpgIndexes("Dataframe Summary");
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(Rows(pages()[size_t(open[1])]),
              (Rows_t{{"Name:", "Region"}, {"Type:", "TEXT"}, {"Size:", "255"}}));
    // The pane hands stored columns over; their displayed places title the page.
    EXPECT_EQ(Blocks::DisplayedColumn("Sales", 3), 0);
    EXPECT_EQ(Blocks::DisplayedColumn("Sales", 2), 3);
    EXPECT_EQ(Blocks::DisplayedColumn("Nope", 2), 2);
}

TEST_F(DataSheetPages, TableFormatStartsFromTheSheetAndWritesItsEditsIntoIt)
{
    EXPECT_EQ(Blocks::AlignmentButtonOf(5), 2);
    EXPECT_EQ(Blocks::AlignmentButtonOf(-1), 0);
    EXPECT_EQ(Blocks::AlignmentButtonOf(1), 1);

    config->TF.LMRAlign = 5;
    config->TF.Bold = true;
    config->TF.Italic = false;
    Blocks::OpenTableFormatPPG("Sales", {120, 80});
    Draw();
    Blocks::PropertyPage& page = Page("Table Format");
    EXPECT_EQ(page.pos, glm::vec2(120, 80));
    EXPECT_FALSE(page.pinned);
    // The page's title is drawn 30 pixels high.
    auto* title = static_cast<UILib::UIFormHeader*>(page.form->items[0]);
    EXPECT_EQ(title->text, "Format - Table");
    const ImFont* titleFont = UILib::UIFontByIndex(title->format.fontIndex);
    ASSERT_NE(titleFont, nullptr);
    EXPECT_NEAR(titleFont->FontSize * title->format.fontScale, 30.0f, 0.01f);
    auto& d = *static_cast<Blocks::TableFormatPPGData*>(page.dataStack.back());
    EXPECT_EQ(d.AlignButtons.selected, 2);
    ASSERT_EQ(d.StyleButtons.buttons.size(), 3u);
    EXPECT_TRUE(d.StyleButtons.buttons[0]->selected);
    EXPECT_FALSE(d.StyleButtons.buttons[1]->selected);

    // A click on the left alignment button stores it; the italic toggle too.
    UILib::UIForm* form = page.form;
    auto* row = static_cast<UILib::UIForm*>(form->items[10]);
    Click(Centre(Page("Table Format"), {form, row, d.AlignButtons.buttons[0]}));
    EXPECT_EQ(config->TF.LMRAlign, 0);
    Click(Centre(Page("Table Format"), {form, row, d.StyleButtons.buttons[1]}));
    EXPECT_TRUE(config->TF.Italic);
    // A colour set from outside (the Select Color page) is taken up.
    config->TF.BkgdColor = 0x123456;
    Draw();
    EXPECT_EQ(d.BackgroundChip.button->format.fillColour, 0x123456);

    // A second open only raises the page; its sheet stays.
    Blocks::OpenTableFormatPPG("Other", {0, 0});
    Draw();
    EXPECT_EQ(Blocks::GetPpgIndexes("Table Format").size(), 1u);
    EXPECT_EQ(Page("Table Format").subject, "Sales");
}

TEST_F(DataSheetPages, TableFormatEditsAreUndoStepsAndADragIsOne)
{
    AppCore::PipelineManager pipelines("Tarvo", *hub);
    config->TF.Italic = false;
    config->TF.ApplyFormat = false;
    const Blocks::TableFormat opened = config->TF;
    Blocks::OpenTableFormatPPG("Sales", {120, 80});
    Draw();
    auto data = [&] { return static_cast<Blocks::TableFormatPPGData*>(Page("Table Format").dataStack.back()); };
    UILib::UIForm* form = Page("Table Format").form;
    auto* row = static_cast<UILib::UIForm*>(form->items[10]);
    // The italic toggle: one step.
    Click(Centre(Page("Table Format"), {form, row, data()->StyleButtons.buttons[1]}));
    ASSERT_TRUE(config->TF.Italic);
    EXPECT_EQ(pipelines.undoManager.Size(), 1u);
    // A colour dragged on the Select Color page over three frames follows
    // that step with no other between: it is folded into it.
    for (int colour : {0x111111, 0x222222, 0x333333}) {
        config->TF.BkgdColor = colour;
        Draw();
    }
    EXPECT_EQ(pipelines.undoManager.Size(), 1u) << "folded into the step before, still the last";
    // Undo takes every change back, with the open page showing it.
    pipelines.undoManager.Undo();
    Draw();
    EXPECT_EQ(config->TF, opened);
    EXPECT_FALSE(data()->StyleButtons.buttons[1]->selected) << "the page shows the restored format";
    EXPECT_EQ(pipelines.undoManager.Size(), 1u) << "showing it records nothing";
    pipelines.undoManager.Redo();
    Draw();
    EXPECT_TRUE(config->TF.Italic);
    EXPECT_EQ(config->TF.BkgdColor, 0x333333);
    // After another step of the history, a change is a step of its own.
    pipelines.undoManager.Fill({[] {}, [] {}});
    config->TF.ApplyFormat = true;
    Draw();
    EXPECT_EQ(pipelines.undoManager.Size(), 3u);
    pipelines.undoManager.Undo();
    Draw();
    EXPECT_FALSE(config->TF.ApplyFormat);
    EXPECT_TRUE(config->TF.Italic);
}

TEST_F(DataSheetPages, TableFormatForANameThatIsNoDataSheetIsEmpty)
{
    Blocks::OpenTableFormatPPG("Nope", {10, 10});
    Draw();
    Draw();
    EXPECT_TRUE(Page("Table Format").form->items.empty());
}

} // namespace
} // namespace pages_test
