// A formula typed into a cell of one worksheet while the user points at cells
// of another, in the real window: the sheet tab is clicked, the cells dragged
// over, the formula finished and committed (or dropped) with real keys. The
// typed cell gets the formula, the sheet pointed into keeps its cells and its
// selection, and one undo empties the cell again.
#include "program/Composition.h"

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "panes/worksheet/CellInput.h"
#include "panes/worksheet/WorkSheet.h"
#include "program/support/DashboardWindowSupport.h"
#include "sheets/tiles/CellParser.h"
#include "sheets/state/CellParts.h"
#include "sheets/project/SheetManager.h"
#include "sheets/state/SheetStateDataWS.h"
#include "sheets/tiles/TileCache.h"
#include "support/ProgramFrames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

namespace {

namespace frames = tarvo::test::frames;

constexpr char kSep = 0x13;

std::string NumberCell(const std::string& number)
{
    return number + kSep + kSep + kSep + kSep + number;
}

// How the edit ends once "=SUM(Data!A1:A3)" stands in the formula bar.
// DownThenEnter moves the link one cell down by the arrow key first.
enum class Ending { Enter, Tab, BackThenEnter, DownThenEnter, Escape };

struct Seen {
    bool typed = false, pointed = false, closed = false, ended = false, undone = false;
    std::string linked, finished;
    std::string cell, dataBefore, dataAfter, afterUndo;
    std::array<long, 2> dataActiveBefore{-1, -1}, dataActiveAfter{-1, -1}, sheetActive{-1, -1};
    bool sheetShown = false, shownAfterUndo = false;
};

class CrossSheetFormulaWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs the virtual display";
        frames::StartNew(program);
        ASSERT_EQ(frames::NewConnectedWorksheet("Data"), "Data");
        for (int row = 0; row < 3; ++row)
            Blocks::TCACHE()->SetCell("Data", 0, row, NumberCell(std::to_string(row + 1)));
        // The sheet made last is the one shown.
        ASSERT_EQ(frames::NewConnectedWorksheet("Sheet5"), "Sheet5");
    }

    // The cells A1:A5 of Data, as one text.
    static std::string DataCells()
    {
        std::string all;
        for (int row = 0; row < 5; ++row)
            all += Blocks::TCACHE()->GetCell("Data", 0, row) + "|";
        return all;
    }

    // A click on the middle of a sheet's tab in the bottom bar.
    bool ClickTab(const std::string& sheet)
    {
        glm::vec2 at{-1, -1};
        frames::WaitFor(*pipelines, [&] { return dashboard_window::TabCentre(sheet, at); });
        return at.x >= 0 && pointer->Click(at.x, at.y);
    }

    AppCore::WorkSheet* ShownPane(const std::string& sheet)
    {
        return frames::WaitForPane(*pipelines, [&] {
            AppCore::WorkSheet* found = AppCore::WorkSheet::GetWorkSheetPtr(sheet, false);
            return found && found->visibleSlot == 0 && found->State.CellRect.GetWidth() > 0 ? found : nullptr;
        });
    }

    bool EditEnded()
    {
        return frames::WaitFor(*pipelines, [] { return Blocks::CI() && !Blocks::CI()->CellIsFocused(); });
    }

    Seen Run(Ending ending)
    {
        Seen seen;
        frames::OpenWindowWithoutConnectPage(program);
        pipelines = program.Pipelines();
        if (!pipelines)
            return seen;
        std::thread watcher([&] {
            AppCore::WorkSheet* sheet = frames::LaidOutWorkSheet(*pipelines, "Sheet5");
            if (sheet) {
                frames::Pointer input(*pipelines, program.Window()->GetParameters().Window);
                pointer = &input;
                Steps(*sheet, ending, seen);
                pointer = nullptr;
            }
            program.RequestQuit();
        });
        program.Run();
        watcher.join();
        return seen;
    }

    void Steps(AppCore::WorkSheet& sheet, Ending ending, Seen& seen)
    {
        const auto length = [] { return Blocks::ActiveValue().size(); };
        if (dataActive[0] >= 0) {
            // The user has been on Data before: a cell of it is active.
            AppCore::WorkSheet* data = ClickTab("Data") ? ShownPane("Data") : nullptr;
            if (!data || !frames::ClickWorksheetCell(*pointer, *pipelines, *data, dataActive[0], dataActive[1]) ||
                !ClickTab("Sheet5") || !ShownPane("Sheet5"))
                return;
        }
        seen.typed = frames::ClickWorksheetCell(*pointer, *pipelines, sheet, 2, 6) &&
                     pointer->Type("=SUM(", length) && Blocks::ActiveValue() == "=SUM(";
        if (!seen.typed || !ClickTab("Data"))
            return;
        AppCore::WorkSheet* data = ShownPane("Data");
        if (!data)
            return;
        frames::OnMain(*pipelines, [&] {
            seen.dataBefore = DataCells();
            seen.dataActiveBefore = data->State.ActiveCell;
        });
        // A drag over A1:A3 of Data.
        const ImRect a1 = frames::WorksheetCell(*pipelines, *data, 0, 1);
        const ImRect a3 = frames::WorksheetCell(*pipelines, *data, 0, 3);
        const float x = a1.GetCenter().x;
        seen.pointed = pointer->MoveTo(x, a1.GetCenter().y) && pointer->Press() &&
                       pointer->MoveTo(x, (a1.GetCenter().y + a3.GetCenter().y) / 2) &&
                       pointer->MoveTo(x, a3.GetCenter().y) && pointer->Release() &&
                       frames::WaitFor(*pipelines, [] { return Blocks::ActiveValue() == "=SUM(Data!A1:A3"; });
        frames::OnMain(*pipelines, [&] { seen.linked = Blocks::ActiveValue(); });
        if (!seen.pointed)
            return;
        if (ending == Ending::DownThenEnter) {
            frames::WaitFrames(*pipelines, 3);
            frames::Xdo("key Down");
            const bool moved = frames::WaitFor(*pipelines, [] { return Blocks::ActiveValue() == "=SUM(Data!A2"; });
            frames::OnMain(*pipelines, [&] { seen.linked = Blocks::ActiveValue(); });
            if (!moved)
                return;
        }
        seen.closed = pointer->Type(")", length);
        frames::OnMain(*pipelines, [&] { seen.finished = Blocks::ActiveValue(); });
        if (ending == Ending::BackThenEnter) {
            if (!ClickTab("Sheet5") || !ShownPane("Sheet5"))
                return;
            frames::WaitFrames(*pipelines, 3);
        }
        frames::Xdo(ending == Ending::Tab ? "key Tab" : ending == Ending::Escape ? "key Escape" : "key Return");
        seen.ended = EditEnded();
        frames::WaitFrames(*pipelines, 3);
        frames::OnMain(*pipelines, [&] {
            seen.cell = Blocks::TCACHE()->GetCell("Sheet5", 2, 5);
            seen.dataAfter = DataCells();
            seen.dataActiveAfter = data->State.ActiveCell;
            AppCore::WorkSheet* shown = AppCore::WorkSheet::GetWorkSheetPtr("Sheet5", false);
            seen.sheetShown = shown && shown->visibleSlot == 0;
            seen.sheetActive = sheet.State.ActiveCell;
        });
        if (ending == Ending::Escape)
            return;
        seen.undone = pointer->Shortcut({"ctrl", "z"}, [] {
            return Blocks::TCACHE()->GetCell("Sheet5", 2, 5).empty();
        });
        frames::WaitFrames(*pipelines, 3);
        frames::OnMain(*pipelines, [&] {
            seen.afterUndo = DataCells();
            AppCore::WorkSheet* shown = AppCore::WorkSheet::GetWorkSheetPtr("Sheet5", false);
            seen.shownAfterUndo = shown && shown->visibleSlot == 0 && data->visibleSlot != 0;
        });
    }

    static std::string Part(const std::string& cell, int part)
    {
        return std::string(Blocks::CellParser::ParseCell(cell.c_str())[static_cast<size_t>(part)]);
    }

    // What every ending that commits must leave; `active` is Sheet5's active
    // cell afterwards.
    void ExpectCommitted(Ending ending, std::array<long, 2> active, const std::string& formula = "SUM(Data!A1:A3)",
                         const std::string& value = "6")
    {
        const Seen seen = Run(ending);
        ASSERT_TRUE(seen.typed) << "=SUM( typed into C6 of Sheet5";
        ASSERT_TRUE(seen.pointed) << "the drag over Data's A1:A3 writes its reference; text: " << seen.linked;
        EXPECT_TRUE(seen.closed) << "the typed ) lands in the formula; text: " << seen.finished << ", pointed: "
                                 << seen.linked;
        EXPECT_EQ(seen.finished, "=" + formula);
        EXPECT_TRUE(seen.ended) << "the key ends the edit";
        EXPECT_EQ(Part(seen.cell, Blocks::CellParser::FormulaPart), formula) << "Sheet5!C6: " << seen.cell;
        EXPECT_EQ(Part(seen.cell, Blocks::CellParser::ValuePart), value) << "Sheet5!C6: " << seen.cell;
        EXPECT_EQ(seen.dataAfter, seen.dataBefore) << "Data's cells stay as they were";
        EXPECT_EQ(seen.dataActiveAfter, seen.dataActiveBefore) << "Data's active cell stays where it was";
        EXPECT_TRUE(seen.sheetShown) << "Sheet5 is shown again";
        EXPECT_TRUE(seen.undone) << "one undo empties C6";
        EXPECT_EQ(seen.afterUndo, seen.dataBefore) << "the undo leaves Data alone";
        EXPECT_TRUE(seen.shownAfterUndo) << "the undo takes place on Sheet5 without showing Data";
        EXPECT_EQ(seen.sheetActive, active) << "Sheet5's active cell after the key";
    }

    // The cell of Data made active before the edit; none when column < 0.
    std::array<long, 2> dataActive{-1, -1};
    Tarvo::Program program;
    AppCore::PipelineManager* pipelines = nullptr;
    frames::Pointer* pointer = nullptr;
};

// Enter or Tab on the sheet pointed into commit without moving the committed
// cell; back on its own sheet Enter moves down as it always does.
TEST_F(CrossSheetFormulaWindow, EnterOnTheSheetPointedIntoCommitsTheFormulaToItsOwnCell)
{
    ExpectCommitted(Ending::Enter, {2, 6});
}

TEST_F(CrossSheetFormulaWindow, TabOnTheSheetPointedIntoCommitsTheFormulaToItsOwnCell)
{
    ExpectCommitted(Ending::Tab, {2, 6});
}

TEST_F(CrossSheetFormulaWindow, EnterBackOnTheOwnSheetCommitsAndMovesDown)
{
    ExpectCommitted(Ending::BackThenEnter, {2, 7});
}

// With a cell of Data active (A1, whose neighbour below holds 2), Enter
// there must not step Data's active cell and so bring that cell's text into
// the formula.
TEST_F(CrossSheetFormulaWindow, EnterOnTheSheetPointedIntoLeavesItsActiveCellOutOfTheFormula)
{
    dataActive = {0, 1};
    ExpectCommitted(Ending::Enter, {2, 6});
}

// The arrow keys on the sheet pointed into move the link there (the block
// collapses to its first cell and steps down), not that sheet's active cell.
TEST_F(CrossSheetFormulaWindow, DownOnTheSheetPointedIntoMovesTheLinkThere)
{
    dataActive = {0, 1};
    ExpectCommitted(Ending::DownThenEnter, {2, 6}, "SUM(Data!A2)", "2");
}

TEST_F(CrossSheetFormulaWindow, EscapeOnTheSheetPointedIntoDropsTheEditEverywhere)
{
    const Seen seen = Run(Ending::Escape);
    ASSERT_TRUE(seen.typed);
    ASSERT_TRUE(seen.pointed) << seen.linked;
    EXPECT_TRUE(seen.ended) << "Escape ends the edit";
    EXPECT_EQ(seen.cell, "") << "nothing written into Sheet5!C6";
    EXPECT_EQ(seen.dataAfter, seen.dataBefore) << "nothing written into Data";
    EXPECT_EQ(seen.dataActiveAfter, seen.dataActiveBefore);
    EXPECT_TRUE(seen.sheetShown) << "Escape brings the edited sheet back";
}

} // namespace
