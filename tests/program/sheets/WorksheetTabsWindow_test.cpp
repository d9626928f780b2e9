// Commands with several worksheets in the real window: the toolbar and the
// row menu act on the sheet the user sees, never on a sheet hidden behind it
// or shown beside it.
#include "program/Composition.h"

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "core/system/ch_ThreadPool.h"
#include "panes/chrome/ButtonBar.h"
#include "panes/worksheet/WorkSheet.h"
#include "sheets/tiles/CellParser.h"
#include "sheets/state/CellParts.h"
#include "sheets/project/SheetManager.h"
#include "sheets/state/SheetStateDataWS.h"
#include "sheets/tiles/TileCache.h"
#include "support/ProgramFrames.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

namespace {

namespace frames = tarvo::test::frames;

// Splits the parts of a stored cell; formulaCell below is built with it.
constexpr char kTabsCellSep = 0x13;

// Sheet1 holds a formula in its active cell A1; Sheet2 is made and shown
// (beside Sheet1 when split), and the steps work on Sheet2 with real clicks.
class TabsWindow : public ::testing::Test {
protected:
    // A skip or a failed ASSERT here keeps the test body from running, so the bodies can count on
    // Sheet1 holding its formula.
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs the virtual display";
        frames::StartNew(program);
        ASSERT_EQ(frames::NewConnectedWorksheet("Sheet1"), "Sheet1");
        Blocks::TCACHE()->SetCell("Sheet1", 0, 0, formulaCell);
    }

    // Runs the steps on a second thread while the program holds this one. They are reached only
    // after A1 was clicked and Sheet2 shown; if either fails they are passed over without a
    // failure here, so callers must start their results at failing values and check them
    // afterwards.
    void Run(int slot, const std::function<void()>& steps)
    {
        frames::OpenWindowWithoutConnectPage(program);
        pipelines = program.Pipelines();
        // This leaves only Run, not the test; the caller goes on and fails on its own untouched
        // flags.
        ASSERT_NE(pipelines, nullptr);
        std::thread watcher([&] {
            pane = frames::LaidOutWorkSheet(*pipelines, "Sheet1");
            if (pane) {
                frames::Pointer input(*pipelines, program.Window()->GetParameters().Window);
                // Points at a local of this thread, so the helpers that use the pointer may be
                // called only from the steps or from the calls just before them.
                pointer = &input;
                // A1 of Sheet1 made its active cell, as a user leaves it.
                if (ClickCell(0, 1) && ShowSecondSheet(slot))
                    steps();
                pointer = nullptr;
            }
            program.RequestQuit();
        });
        program.Run();
        watcher.join();
    }

    // Slot 0 puts Sheet2 where Sheet1 was and hides it; slot 1 puts it beside Sheet1.
    bool ShowSecondSheet(int slot)
    {
        frames::OnMain(*pipelines, [&] {
            Blocks::SMGR()->NewSheet(Blocks::SheetManager::WorkSheet, 0, {}, "Sheet2", -1);
            Blocks::SMGR()->Tiles().Connect("Sheet2", 40, 200);
            Blocks::SMGR()->SelectTabName("Sheet2", slot);
        });
        // The pane must sit in the wanted slot and have a cell width above 0, since click
        // positions are worked out from its layout.
        AppCore::WorkSheet* second = frames::WaitForPane(*pipelines, [&] {
            AppCore::WorkSheet* found = AppCore::WorkSheet::GetWorkSheetPtr("Sheet2", false);
            return found && found->visibleSlot == slot && found->State.CellRect.GetWidth() > 0 ? found : nullptr;
        });
        if (!second)
            return false;
        // From here ClickCell and RowMenu act on Sheet2; until now pane was Sheet1, which is why
        // A1 is clicked before this call.
        pane = second;
        return true;
    }

    // Columns count from 0 and rows from 1, so (1, 2) is B2. Beyond the click it waits until the
    // pane's slot is the selected one, which matters in the split screen, where the selection has
    // to move over from Sheet1.
    bool ClickCell(long column, long row)
    {
        return frames::ClickWorksheetCell(*pointer, *pipelines, *pane, column, row) &&
               frames::WaitFor(*pipelines, [&] {
                   return AppCore::ADIO->SavedSettings.SelectedSheet == pane->visibleSlot;
               });
    }
    // Clicks into the current pane but looks for the result in Sheet2 by name, so it fits only
    // once Sheet2 is the pane.
    bool TypeInto(long column, long row, const std::string& text)
    {
        if (!ClickCell(column, row))
            return false;
        pointer->Type(text, [] { return Blocks::ActiveValue().size(); });
        frames::Xdo("key Return");
        return CellOf("Sheet2", column, row, [&](const std::string& cell) {
            return Blocks::CellParser::ParseCell(cell.c_str())[Blocks::CellParser::ValuePart] == text;
        });
    }
    // Polls until the test accepts the cell. The cache counts rows from 0, hence row - 1: row 2
    // here is row 1 there.
    bool CellOf(const std::string& sheet, long column, long row, const std::function<bool(const std::string&)>& test)
    {
        return frames::WaitFor(*pipelines, [&] { return test(Blocks::TCACHE()->GetCell(sheet, column, row - 1)); });
    }
    // Reads once without waiting, which suits Sheet1: its cell should not change, so there is
    // nothing to wait for.
    std::string Cell(const std::string& sheet, long column, long row)
    {
        std::string cell;
        frames::OnMain(*pipelines, [&] { cell = Blocks::TCACHE()->GetCell(sheet, column, row - 1); });
        return cell;
    }
    // The toolbar's Bold: the third button of the spreadsheet bar.
    bool ClickBold()
    {
        glm::vec2 at{0, 0};
        // The bar can carry other buttons, so the place is taken only once its label reads
        // SPREADSHEET.
        bool shown = frames::WaitFor(*pipelines, [&] {
            auto* bar =
                dynamic_cast<AppCore::TButtonBar*>(pipelines->layoutManager.GetPaneTrees().GetTUI("TButtonBar"));
            if (!bar || bar->Label != "SPREADSHEET")
                return false;
            // The first two buttons are about 75.4 and 103 px wide, each followed by a 2 px gap,
            // after 5 px past the label box; 10 more lands inside the third, about 197.5 px from
            // the label box. Other button widths would need other numbers here.
            at = {bar->posX + bar->LabelBoxWidth + 5 + 150.829f * 0.5f + 2 + 206.098f * 0.5f + 2 + 10,
                  bar->posY + 15};
            return true;
        });
        return shown && pointer->Click(at.x, at.y);
    }
    // A right click on the label of the row and the item of its menu, by its
    // place: Cut, Copy, Paste (22 pixels each), a divider (10), Insert, Delete.
    bool RowMenu(long row, int item)
    {
        // Column 0 gives the row's height on screen; 15 px left of its edge is the row label.
        const ImRect rect = frames::WorksheetCell(*pipelines, *pane, 0, row);
        pointer->MoveTo(rect.Min.x - 15, rect.GetCenter().y);
        std::array<float, 4> box{};
        // Item 0 is Insert and 1 is Delete. The click falls in the middle of the item: 66 + 10 +
        // 11 = 87 px below the menu's top for Insert, 109 for Delete.
        return frames::RightClickMenu(*pipelines, "WS_RClickRowOptions", box) && pointer->Click(box[0] + 20, box[1] + 3 * 22 + 10 + 22 * item + 11);
    }
    static bool Bold(const std::string& cell)
    {
        return Blocks::CellParser::ParseCell(cell.c_str())[Blocks::CellParser::FormatPart].find('B') !=
               std::string::npos;
    }

    // What each command on Sheet2 must do, and leave Sheet1 as it was.
    void BoldAndInsertReachOnlyTheSecondSheet()
    {
        // False until a step has succeeded, so a step never reached counts as failed.
        bool typed = false, bolded = false, inserted = false;
        std::string first, afterBold, afterInsert, firstRow2;
        Run(slot, [&] {
            typed = TypeInto(1, 2, "7");
            if (!typed || !ClickCell(1, 2))
                return;
            // The baseline for both later comparisons, read before the first command.
            first = Cell("Sheet1", 0, 1);
            // Sheet1 is read only after the wait for Sheet2's change, so that the command has had
            // its effect by then.
            bolded = ClickBold() && CellOf("Sheet2", 1, 2, Bold);
            afterBold = Cell("Sheet1", 0, 1);
            // Insert above row 2 moves the 7 down to row 3.
            inserted = RowMenu(2, 0) && CellOf("Sheet2", 1, 3, [](const std::string& cell) {
                           return Blocks::CellParser::ParseCell(cell.c_str())[Blocks::CellParser::ValuePart] == "7";
                       });
            afterInsert = Cell("Sheet1", 0, 1);
            // An Insert that went to row 1 of Sheet1 would push the formula down into A2, so A2
            // must still be empty.
            firstRow2 = Cell("Sheet1", 0, 2);
        });
        ASSERT_TRUE(typed) << "7 typed into B2 of Sheet2";
        // Makes sure the baseline really is the formula cell; two empty strings would also compare
        // equal below.
        EXPECT_EQ(Blocks::CellParser::ParseCell(first.c_str())[Blocks::CellParser::FormulaPart], "1+2")
            << "Sheet1's A1 before any command: " << first;
        EXPECT_TRUE(bolded) << "Bold reaches B2 of Sheet2";
        EXPECT_EQ(afterBold, first) << "Bold leaves Sheet1's active cell alone";
        EXPECT_TRUE(inserted) << "the row menu's Insert reaches Sheet2";
        EXPECT_EQ(afterInsert, first) << "Insert leaves Sheet1 alone";
        EXPECT_EQ(firstRow2, "") << "no row inserted into Sheet1";
    }

    Tarvo::Program program;
    // Set by Run and not owned here.
    AppCore::PipelineManager* pipelines = nullptr;
    AppCore::WorkSheet* pane = nullptr;
    frames::Pointer* pointer = nullptr;
    int slot = 0;
    // Five parts: the value 3, the formula 1+2, two empty ones and a last 3.
    const std::string formulaCell = std::string("3") + kTabsCellSep + "1+2" + kTabsCellSep + "" + kTabsCellSep + "" + kTabsCellSep + "3";
};

TEST_F(TabsWindow, CommandsReachTheShownSheetAndNotTheOneHiddenBehindIt)
{
    slot = 0;
    BoldAndInsertReachOnlyTheSecondSheet();
}

TEST_F(TabsWindow, CommandsReachTheSelectedHalfOfASplitScreenOnly)
{
    // Both sheets are in view here, so being visible is not enough: the commands must follow the
    // half last clicked.
    slot = 1;
    BoldAndInsertReachOnlyTheSecondSheet();
}

} // namespace
