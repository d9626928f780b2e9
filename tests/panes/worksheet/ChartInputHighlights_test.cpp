// A chart field naming cells of a shown worksheet: its reference is boxed in
// its colour on the sheet, and the caret's reference becomes the sheet's link.
#include "WorkSheetFixture.h"

#include "interaction/editors/ChartInput.h"
#include "sheets/project/Block_LinkSel.h"

namespace panes_test {
namespace {

// The fixture lends one ChartInput to the global slot for the length of a test. Its
// worksheetRecord link leads from a pane to that pane's State, which is where the tests look for
// LinkRect and LinkMode.
class ChartInputOnSheet : public WorkSheetTest {
protected:
    void SetUp() override
    {
        WorkSheetTest::SetUp();
        Blocks::SetCHI(&input);
        Blocks::ChartInput::links.worksheetRecord = [](AppCore::TUI_PaneBase* pane) -> Blocks::SheetStateDataWS* {
            // A null pane, or one whose GetSelf is not a WorkSheet, yields null instead of a
            // record.
            auto* work = pane ? dynamic_cast<AppCore::WorkSheet*>(pane->GetSelf()) : nullptr;
            return work ? &work->State : nullptr;
        };
    }
    void TearDown() override
    {
        // SetCHI was given the address of a member, so the slot must be emptied before the fixture
        // goes.
        Blocks::SetCHI(nullptr);
        Blocks::ChartInput::links = {};
        Blocks::LinkState::Global = Blocks::LinkState();
        WorkSheetTest::TearDown();
    }
    Blocks::ChartInput input;
    std::string field;
    ImRect rect{820, 20, 990, 40};
};

TEST_F(ChartInputOnSheet, TheFieldsReferenceIsBoxedAndBecomesTheLink)
{
    AppCore::WorkSheet& pane = Registered("Sheet1");
    Draw(pane);
    field = "=Sheet1!B2:C3";
    const int colour = hub->SyntaxColors.at(0);
    size_t coloured = 0;
    harness->EndFrame();
    ImDrawData* data = harness->Frame({}, [&] {
        layer->PreRenderSetup();
        pane.DrawPane();
        input.AddChartRule(0xF79);
        input.EnterFocus("Series", &field, &rect, 0);
        // The caret onto the reference, as a click into the text would put it.
        UILib::UITextSelection caret;
        // Offset 4 falls inside "Sheet1!B2:C3", after "=She". All four positions are equal, so
        // this is a caret with nothing selected.
        caret.anchor = caret.caret = caret.start = caret.end = 4;
        input.EditMap.selections = {caret};
        input.Draw();
        layer->PostRenderSetup();
    });
    for (const tarvo::test::UiDrawnCommand& command : tarvo::test::UiHarness::Commands(data))
        for (const ImDrawVert& v : command.vertices) {
            // ImGui packs red in the lowest byte by default, so red and blue change places here:
            // 0xFFCB8F34 becomes 0x348FCB, comparable with a SyntaxColors entry.
            const int rgb = int(((v.col >> 16) & 0xFF) | (v.col & 0xFF00) | ((v.col & 0xFF) << 16));
            const ImRect& cells = pane.State.CellRect;
            coloured += rgb == colour && v.pos.x >= cells.Min.x && v.pos.x <= cells.Max.x;
        }
    EXPECT_GT(coloured, 0u) << "the range is boxed in the first link colour on the sheet";
    EXPECT_TRUE(Blocks::LinkState::Global.LinkOn);
    EXPECT_EQ(Blocks::LinkState::Global.LinkSheet, "Sheet1");
    // B2:C3 spans columns 1 to 2 and rows 1 to 2 counted from 0. LinkRect keeps the columns and
    // adds one to the rows.
    EXPECT_EQ(pane.State.LinkRect, (std::array<long, 4>{1, 2, 2, 3})) << "rows from 1";
    EXPECT_TRUE(pane.State.LinkMode);
    input.ExitFocus();
    EXPECT_FALSE(Blocks::LinkState::Global.LinkOn) << "leaving the field ends link mode";
}

} // namespace
} // namespace panes_test
