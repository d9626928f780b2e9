// Pressing data sheet cells while a formula is typed in a worksheet cell
// writes their reference into the formula; without a formula the press
// selects as usual.
#include "tests/panes/worksheet/WorkSheetFixture.h"

#include "data/values/ColumnTypes.h"
#include "data/frames/FradSeams.h"
#include "panes/datasheet/DataSheet.h"
#include "sheets/project/Block_LinkSel.h"
#include "sheets/tiles/DataSConfig.h"
#include "support/FradTestWriter.h"

using namespace panes_test;

namespace {

// LinkDataHub takes no arguments and sees no fixture, so the folder reaches it through this
// variable; SetUp must fill it before it installs the reader.
std::string linkDataFolder;
FradHubFields LinkDataHub()
{
    FradHubFields f;
    f.DataframeFolder = linkDataFolder;
    f.MappedFiles = false;
    return f;
}

// Puts a real data sheet named Sales beside the worksheet pane of the base fixture, with the link
// callbacks wired to LinkState::Global, so that a press in one pane can reach the formula being
// edited in the other.
class DataSheetLinkTest : public CellInputTest {
protected:
    void SetUp() override
    {
        // The link state is global and survives a test, so it is reset here and again in TearDown;
        // a drag left on by one test would otherwise show up in the next.
        Blocks::LinkState::Global = Blocks::LinkState();
        CellInputTest::SetUp();
        // As the composition root links them.
        AppCore::SheetStateBase::links.setLinkDrag = [](bool on, const std::string& sheet) {
            Blocks::LinkState::Global.SetLinkDrag(on, sheet);
        };
        AppCore::SheetStateBase::links.setLinkMode = [](bool on, const std::string& sheet) {
            Blocks::LinkState::Global.SetLinkMode(on, sheet);
        };
        linkDataFolder = sheets->DataFolder().string();
        std::filesystem::create_directories(linkDataFolder);
        FradSeams::SetHubReader(&LinkDataHub);
        {
            StdoutCapture quiet;
            ASSERT_EQ(sheets->NewSheet(Blocks::SheetManager::DataSheet, 1, {}, "Sales", -1), "Sales");
        }
        // Column B holds 5 to 8, so the tests' cell at column 1, row 2 (both from 0) is B3, with
        // the value 7.
        tarvo::test::FradTestTable table;
        table.Columns = {{"A", TypeInt, {"1", "2", "3", "4"}, "", 0}, {"B", TypeInt, {"5", "6", "7", "8"}, "", 0}};
        const FradSource s = table.Write(linkDataFolder, "Sales");
        Blocks::DataSConfig* c = sheets->GetDSheetP("Sales");
        c->NbCols = s.NbCols;
        c->NbRows = s.NbRows;
        c->ColNames = s.ColNames;
        c->ColTypes = s.ColTypes;
        c->ColSizes = s.ColSizes;
        c->ColFormat = s.ColFormat;
        c->IDEHeight = 0;
        {
            StdoutCapture quiet;
            data = AppCore::DataSheet::GetDataSheetPtr("Sales", true);
            ASSERT_NE(data, nullptr);
            data->ConfigDS(c);
        }
        // The panes lie side by side, the worksheet from x = 0 and the data sheet from x = 500, so
        // a press on one cannot land on the other.
        pane->UpdateDimensions(0, 0, 500, 600);
        data->UpdateDimensions(500, 0, 500, 600);
        data->InitPane(1);
    }
    void TearDown() override
    {
        AppCore::SheetStateBase::links = AppCore::StandInSheetStateLinks();
        FradSeams::SetHubReader(nullptr);
        Blocks::LinkState::Global = Blocks::LinkState();
        CellInputTest::TearDown();
    }
    // Both panes, then the editor, as the window draws them.
    void Both(const std::vector<UiEvent>& events = {})
    {
        // The previous frame is ended here rather than after drawing, so a frame is still open
        // when Both returns and the tests' checks run inside it.
        harness->EndFrame();
        harness->Frame(events, [this] {
            layer->PreRenderSetup();
            input.PreRenderSetup();
            pane->DrawPane();
            data->DrawPane();
            input.Draw(false);
            layer->PostRenderSetup();
        });
    }
    // Takes zero-based indexes and ignores scrolling. Column 1, row 2 gives ColumnPositions[1] +
    // 20 across and 2 * RowHeight + 10 down from the corner of CellRect, which a drawn frame must
    // have laid out first.
    UiEvent AtData(long col, long row)
    {
        return UiEvent::Move(data->CellRect.Min.x + float(data->ColumnPositions[size_t(col)]) + 20,
                             data->CellRect.Min.y + float(data->RowHeight * double(row)) + 10);
    }
    // Button down and up go into separate frames, and a third frame without events lets the panes
    // settle before the checks.
    void Press(long col, long row)
    {
        StdoutCapture quiet;
        Both({AtData(col, row), UiEvent::ButtonDown()});
        Both({UiEvent::ButtonUp()});
        Both();
    }

    AppCore::DataSheet* data = nullptr;
};

TEST_F(DataSheetLinkTest, APressWhileAFormulaIsTypedWritesTheDataSheetReference)
{
    Both();
    Both();
    ASSERT_GT(data->CellRect.GetWidth(), 0);
    pane->SelectCell({0, 1});
    input.EnterFocus(0, Blocks::PrimaryCellFocus::Cell, "");
    Blocks::ActiveValue() = "=";
    Both();
    // The caret goes behind the "=", at offset 1, so that the reference is added after it.
    input.CellMap().SetCarets({1});
    Both();
    // Without a formula in the editor the press would take the selecting path of the next test.
    ASSERT_TRUE(input.CellIsFormula());

    Press(1, 2);
    EXPECT_EQ(Blocks::ActiveValue(), "=Sales!B3") << "rows count from 1 in the reference";
    EXPECT_TRUE(input.CellIsFocused()) << "the editor keeps the formula";
    EXPECT_TRUE(data->CellSelections.empty()) << "the press selected nothing";
    EXPECT_FALSE(Blocks::LinkState::Global.LinkDrag) << "the release ended the drag";
}

TEST_F(DataSheetLinkTest, APressWithoutAFormulaSelectsTheCell)
{
    Both();
    Both();
    Press(1, 2);
    EXPECT_EQ(data->ActiveCell, (AppCore::SDCell{1, 2}));
    EXPECT_FALSE(Blocks::LinkState::Global.LinkDrag);
}

} // namespace
