// Undo in the real window, typed with xdotool as a new user does it: a deleted
// row comes back, a cell cleared with Delete gets its value back without
// touching the entry typed before, and a cut and paste is undone without
// losing the value; the formula bar follows a deleted row and a deleted sheet;
// a double click nothing took leaves the text typed after it alone; an edit
// undone or redone while another sheet is shown brings its sheet back first.
#include "program/Composition.h"

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "core/system/ch_ThreadPool.h"
#include "panes/worksheet/CellInput.h"
#include "panes/worksheet/WorkSheet.h"
#include "sheets/state/CellParts.h"
#include "sheets/project/SheetManager.h"
#include "sheets/state/SheetStateDataWS.h"
#include "sheets/tiles/TileCache.h"
#include "support/ProgramFrames.h"
#include "support/TestEnv.h"
#include "ui/context/InputStateData.h"
#include "ui/context/UIContextMenu.h"
#include "ui/context/UIInputEvents.h"
#include "ui/widgets/UIWidgets.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace frames = tarvo::test::frames;

// The program on a new project with one worksheet, the test's steps run on a
// watcher thread while the frame loop runs; the steps see the pane and the
// pointer, and what they find is checked after the program ended.
class UndoWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs the virtual display";
        frames::StartNew(program);
        sheet = frames::NewConnectedWorksheet("Sheet1");
        ASSERT_EQ(sheet, "Sheet1");
    }

    void Run(const std::function<void()>& steps)
    {
        frames::OpenWindowWithoutConnectPage(program);
        pipelines = program.Pipelines();
        ASSERT_NE(pipelines, nullptr);
        std::thread watcher([&] {
            pane = frames::LaidOutWorkSheet(*pipelines, sheet);
            if (pane) {
                frames::Pointer input(*pipelines, program.Window()->GetParameters().Window);
                pointer = &input;
                steps();
                pointer = nullptr;
            }
            program.RequestQuit();
        });
        program.Run();
        watcher.join();
    }

    // Cells count columns from 0 and rows from 1, as the pane does.
    ImRect CellRect(long column, long row)
    {
        ImRect rect;
        frames::OnMain(*pipelines, [&] { rect = Blocks::WS_ImRectFromCord({column, row}, pane->State); });
        return rect;
    }
    std::string Value(long column, long row)
    {
        std::string value;
        frames::OnMain(*pipelines, [&] { value = Blocks::TCACHE()->GetCellValue(sheet, column, row - 1); });
        return value;
    }
    bool ValueIs(long column, long row, const std::string& expected)
    {
        return frames::WaitFor(*pipelines,
                               [&] { return Blocks::TCACHE()->GetCellValue(sheet, column, row - 1) == expected; });
    }
    bool ClickCell(long column, long row)
    {
        const ImRect rect = CellRect(column, row);
        pointer->Click(rect.GetCenter().x, rect.GetCenter().y);
        return frames::WaitFor(*pipelines, [&] {
            return pane->State.ActiveCell == std::array<long, 2>{column, row};
        });
    }
    // Clicks the cell, types the text and Return.
    bool TypeInto(long column, long row, const std::string& text)
    {
        if (!ClickCell(column, row))
            return false;
        // Typing is counted from what the formula bar shows, so it must show
        // the clicked cell first: after a change of sheet the bar can still
        // show the last sheet's active cell for a frame or two.
        const std::string before = Value(column, row);
        if (!frames::WaitFor(*pipelines, [&] { return Blocks::ActiveValue() == before; }))
            return false;
        pointer->Type(text, [] { return Blocks::ActiveValue().size(); });
        frames::Xdo("key Return");
        return ValueIs(column, row, text);
    }
    // Ctrl with the key, pressed once, then waited for until the condition holds.
    bool Ctrl(const char* key, const std::function<bool()>& seen) { return pointer->Shortcut({"ctrl", key}, seen); }
    std::string FormulaBar()
    {
        std::string shown;
        frames::OnMain(*pipelines, [&] { shown = Blocks::ActiveValue(); });
        return shown;
    }

    Tarvo::Program program;
    AppCore::PipelineManager* pipelines = nullptr;
    AppCore::WorkSheet* pane = nullptr;
    frames::Pointer* pointer = nullptr;
    std::string sheet;
};

TEST_F(UndoWindow, UndoOfARowDeletionBringsTheRowBack)
{
    bool typed = false, menu = false, deleted = false, undone = false, redone = false;
    std::string barAfterDelete, a1, a2, a3, a4;
    Run([&] {
        typed = TypeInto(0, 1, "11") && TypeInto(0, 2, "22") && TypeInto(0, 3, "33");
        // A right click on the label of row 2 and "Delete" in its menu.
        const ImRect a2Rect = CellRect(0, 2);
        pointer->MoveTo(a2Rect.Min.x - 15, a2Rect.GetCenter().y);
        frames::Xdo("click 3");
        std::array<float, 4> box{};
        menu = frames::WaitFor(*pipelines, [&] {
            const UILib::UIContextMenu* shown = UILib::UIGetContextMenu();
            box = AppCore::ADIO->ContextMenuRect;
            return shown && shown->name == "WS_RClickRowOptions" && box[0] < box[2];
        });
        if (!menu)
            return;
        // Cut, Copy, Paste (22 pixels each), a divider (10), Insert, then Delete.
        pointer->Click(box[0] + 20, box[1] + 3 * 22 + 10 + 22 + 11);
        deleted = ValueIs(0, 2, "33");
        frames::WaitFrames(*pipelines, 3);
        barAfterDelete = FormulaBar();
        undone = Ctrl("z", [&] { return Blocks::TCACHE()->GetCellValue(sheet, 0, 2) == "33"; });
        a1 = Value(0, 1);
        a2 = Value(0, 2);
        a3 = Value(0, 3);
        a4 = Value(0, 4);
        redone = Ctrl("y", [&] { return Blocks::TCACHE()->GetCellValue(sheet, 0, 1) == "33"; });
    });
    ASSERT_TRUE(typed) << "11, 22 and 33 typed into A1:A3";
    ASSERT_TRUE(menu) << "the row label's menu opened";
    ASSERT_TRUE(deleted) << "row 2 deleted from its menu";
    EXPECT_EQ(barAfterDelete, "33") << "the formula bar shows the cell that moved under the active cell";
    EXPECT_TRUE(undone) << "Ctrl+Z";
    EXPECT_EQ(a1, "11");
    EXPECT_EQ(a2, "22") << "the deleted row is back";
    EXPECT_EQ(a3, "33") << "the row below it moved back down";
    EXPECT_EQ(a4, "") << "nothing written past the rows";
    EXPECT_TRUE(redone) << "Ctrl+Y deletes the row again";
}

TEST_F(UndoWindow, UndoOfTheDeleteKeyBringsTheValueBackAndKeepsTheEntryBefore)
{
    bool typed = false, cleared = false, undone = false, redone = false;
    std::string a1, a2;
    Run([&] {
        typed = TypeInto(0, 1, "11") && TypeInto(0, 2, "22");
        ClickCell(0, 2);
        frames::Xdo("key Delete");
        cleared = ValueIs(0, 2, "");
        undone = Ctrl("z", [&] { return Blocks::TCACHE()->GetCellValue(sheet, 0, 1) == "22"; });
        frames::WaitFrames(*pipelines, 3);
        a1 = Value(0, 1);
        a2 = Value(0, 2);
        redone = Ctrl("y", [&] { return Blocks::TCACHE()->GetCellValue(sheet, 0, 1).empty(); });
    });
    ASSERT_TRUE(typed) << "11 and 22 typed into A1:A2";
    ASSERT_TRUE(cleared) << "Delete cleared A2";
    EXPECT_TRUE(undone) << "Ctrl+Z brings 22 back";
    EXPECT_EQ(a2, "22");
    EXPECT_EQ(a1, "11") << "the entry typed before stays";
    EXPECT_TRUE(redone) << "Ctrl+Y clears A2 again";
}

TEST_F(UndoWindow, UndoOfACutAndPasteKeepsTheValue)
{
    bool typed = false, cut = false, pasted = false, undone = false, redone = false;
    std::string c3AfterUndo, a1AfterUndo, c3AfterRedo, a1AfterRedo;
    size_t stepsAfterTyping = 0, stepsAfterPaste = 0, cursorAfterUndo = 0;
    const auto steps = [&] {
        size_t cursor = 0;
        frames::OnMain(*pipelines, [&] { cursor = pipelines->undoManager.Cursor(); });
        return cursor;
    };
    Run([&] {
        typed = TypeInto(0, 1, "11");
        ClickCell(0, 1);
        stepsAfterTyping = steps();
        cut = Ctrl("x", [&] { return Blocks::TCACHE()->GetCell(sheet, 0, 0).empty(); });
        ClickCell(2, 3);
        pasted = Ctrl("v", [&] { return Blocks::TCACHE()->GetCellValue(sheet, 2, 2) == "11"; });
        stepsAfterPaste = steps();
        // One Ctrl+Z takes back the paste and the cut together.
        undone = Ctrl("z", [&] { return Blocks::TCACHE()->GetCellValue(sheet, 0, 0) == "11"; });
        frames::WaitFrames(*pipelines, 3);
        c3AfterUndo = Value(2, 3);
        a1AfterUndo = Value(0, 1);
        cursorAfterUndo = steps();
        // One Ctrl+Y moves it again.
        redone = Ctrl("y", [&] { return Blocks::TCACHE()->GetCellValue(sheet, 2, 2) == "11"; });
        frames::WaitFrames(*pipelines, 3);
        c3AfterRedo = Value(2, 3);
        a1AfterRedo = Value(0, 1);
    });
    ASSERT_TRUE(typed);
    ASSERT_TRUE(cut) << "Ctrl+X emptied A1";
    ASSERT_TRUE(pasted) << "Ctrl+V wrote 11 at C3";
    EXPECT_EQ(stepsAfterPaste, stepsAfterTyping + 1) << "the cut and its paste are one step";
    EXPECT_TRUE(undone) << "one Ctrl+Z brings 11 back to A1";
    EXPECT_EQ(a1AfterUndo, "11");
    EXPECT_EQ(c3AfterUndo, "");
    EXPECT_EQ(cursorAfterUndo, stepsAfterTyping);
    EXPECT_TRUE(redone) << "one Ctrl+Y moves it to C3 again";
    EXPECT_EQ(a1AfterRedo, "");
    EXPECT_EQ(c3AfterRedo, "11");
}

TEST_F(UndoWindow, CtrlZWhileACellIsTypedIntoTakesBackTheTypingAndNotTheHistory)
{
    bool typed = false, undone = false, redone = false;
    std::string a1AfterUndo, a2Committed, textAfterRedo;
    bool stillEditing = false;
    size_t stepsBefore = 0, stepsAfter = 0;
    const auto steps = [&] {
        size_t cursor = 0;
        frames::OnMain(*pipelines, [&] { cursor = pipelines->undoManager.Cursor(); });
        return cursor;
    };
    Run([&] {
        typed = TypeInto(0, 1, "11") && ClickCell(0, 2);
        if (!typed)
            return;
        stepsBefore = steps();
        pointer->Type("22", [] { return Blocks::ActiveValue().size(); });
        // Ctrl+Z with 22 still being typed: the typing goes, A1 keeps its 11.
        undone = Ctrl("z", [] { return Blocks::ActiveValue().empty(); });
        frames::WaitFrames(*pipelines, 3);
        a1AfterUndo = Value(0, 1);
        stepsAfter = steps();
        frames::OnMain(*pipelines, [&] { stillEditing = Blocks::CI() && Blocks::CI()->CellIsFocused(); });
        // Ctrl+Y brings the typing back; Return enters it.
        redone = Ctrl("y", [] { return Blocks::ActiveValue() == "22"; });
        textAfterRedo = FormulaBar();
        frames::Xdo("key Return");
        ValueIs(0, 2, "22");
        a2Committed = Value(0, 2);
    });
    ASSERT_TRUE(typed) << "11 entered in A1, then A2 clicked";
    EXPECT_TRUE(undone) << "Ctrl+Z took the typed 22 back";
    EXPECT_EQ(a1AfterUndo, "11") << "the sheet's history was left alone";
    EXPECT_EQ(stepsAfter, stepsBefore);
    EXPECT_TRUE(stillEditing) << "the cell is still being typed into";
    EXPECT_TRUE(redone) << "Ctrl+Y brought the typing back";
    EXPECT_EQ(textAfterRedo, "22");
    EXPECT_EQ(a2Committed, "22");
}

TEST_F(UndoWindow, TheFormulaBarFollowsADeletedSheet)
{
    std::string second, barBefore, barAfter, shownSheet;
    long activeColumn = -2, activeRow = -2;
    std::string underActive;
    Run([&] {
        TypeInto(0, 1, "first");
        ClickCell(0, 1);
        frames::OnMain(*pipelines, [&] {
            second = Blocks::SMGR()->NewSheet(Blocks::SheetManager::WorkSheet, 0, {}, "Sheet2", -1);
            Blocks::SMGR()->Tiles().Connect(second, 40, 200);
            Blocks::SMGR()->SelectTabName(second, -1);
        });
        AppCore::WorkSheet* other = frames::WaitForPane(*pipelines, [&] {
            AppCore::WorkSheet* found = AppCore::WorkSheet::GetWorkSheetPtr(second, false);
            return found && found->State.CellRect.GetWidth() > 0 ? found : nullptr;
        });
        if (!other)
            return;
        pane = other;
        std::swap(sheet, second);
        TypeInto(0, 1, "second");
        ClickCell(0, 1);
        frames::WaitFor(*pipelines, [] { return Blocks::ActiveValue() == "second"; });
        barBefore = FormulaBar();
        std::swap(sheet, second);
        // The tab menu's "Delete" on Sheet2.
        frames::OnMain(*pipelines, [&] { Blocks::SMGR()->DeleteSheets({second}); });
        frames::WaitFrames(*pipelines, 5);
        frames::OnMain(*pipelines, [&] {
            AppCore::TUI_PaneBase* shown = Blocks::SMGR()->GetVisibleWorkSheet(0);
            auto* work = shown ? dynamic_cast<AppCore::WorkSheet*>(shown->GetSelf()) : nullptr;
            if (!work)
                return;
            shownSheet = work->State.SheetName;
            activeColumn = work->State.ActiveCell[0];
            activeRow = work->State.ActiveCell[1];
            underActive = activeColumn >= 0 && activeRow > 0
                              ? Blocks::TCACHE()->GetCellValue(shownSheet, activeColumn, activeRow - 1)
                              : std::string();
            barAfter = Blocks::ActiveValue();
        });
    });
    EXPECT_EQ(barBefore, "second");
    EXPECT_EQ(shownSheet, "Sheet1");
    EXPECT_EQ(underActive, "first");
    EXPECT_EQ(barAfter, underActive) << "the formula bar shows the active cell (" << activeColumn << ", " << activeRow
                                     << ") of the sheet now shown";
}

// An edit of Sheet1 undone and redone while another sheet is shown: Ctrl+Z
// first shows Sheet1 again, in the frame that takes the edit back, and
// Ctrl+Y redoes it there. The other sheet is a worksheet, then a dashboard.
TEST_F(UndoWindow, UndoAndRedoOfAHiddenSheetShowThatSheetFirst)
{
    struct Away {
        std::string kind;
        std::string sheet;
        bool shown = false;
        bool undone = false;
        std::string shownAtUndo;
        bool redone = false;
        std::string shownAtRedo;
    };
    std::vector<Away> aways(2);
    aways[0].kind = "worksheet";
    aways[0].sheet = "Sheet2";
    aways[1].kind = "dashboard";
    aways[1].sheet = "Dash";
    bool typed = false;
    Run([&] {
        typed = TypeInto(0, 1, "new");
        if (!typed)
            return;
        const std::string edited = sheet;
        const auto shownTab = [] { return Blocks::SMGR()->GetVisibleTabName(0); };
        // Ctrl with the key until A1 holds the value; the tab on screen in
        // the frame the value changed goes to `shownThen`.
        const auto pressUntil = [&](const char* key, const char* value, std::string& shownThen) {
            const bool seen = Ctrl(key, [&] {
                if (Blocks::TCACHE()->GetCellValue(edited, 0, 0) != value)
                    return false;
                shownThen = shownTab();
                return true;
            });
            frames::WaitFrames(*pipelines, 3);
            return seen;
        };
        for (Away& away : aways) {
            frames::OnMain(*pipelines, [&] {
                Blocks::SheetManager& sheets = *Blocks::SMGR();
                if (away.kind == "worksheet") {
                    away.sheet = sheets.NewSheet(Blocks::SheetManager::WorkSheet, 0, {}, away.sheet, -1);
                    sheets.Tiles().Connect(away.sheet, 40, 200);
                } else {
                    away.sheet = sheets.NewSheet(Blocks::SheetManager::ChartSheet, 0, {"", "Canvas", "Dashboard"},
                                                 away.sheet, -1);
                }
                sheets.SelectTabName(away.sheet, -1);
            });
            away.shown = frames::WaitFor(*pipelines, [&] { return shownTab() == away.sheet; }) &&
                         frames::WaitFrames(*pipelines, 3);
            if (!away.shown)
                return;
            away.undone = pressUntil("z", "", away.shownAtUndo);
            away.redone = pressUntil("y", "new", away.shownAtRedo);
        }
    });
    ASSERT_TRUE(typed) << "new typed into the empty A1 of Sheet1";
    for (const Away& away : aways) {
        ASSERT_TRUE(away.shown) << away.kind << " " << away.sheet << " shown";
        EXPECT_TRUE(away.undone) << away.kind << ": Ctrl+Z empties A1 again";
        EXPECT_EQ(away.shownAtUndo, "Sheet1") << away.kind << ": the undone edit is in sight";
        EXPECT_TRUE(away.redone) << away.kind << ": Ctrl+Y brings new back";
        EXPECT_EQ(away.shownAtRedo, "Sheet1") << away.kind << ": the redone edit stays in sight";
    }
}

// Two clicks on one place close in time are a double click even when nothing
// takes it: here the first selects A1, Down moves to A2 and the second selects
// A1 again. Typing then opens A1's edit under the pointer; the double click
// must not reach it, or it selects the first character typed and the second
// replaces it ("second" became "e").
TEST_F(UndoWindow, ADoubleClickNothingTookLeavesTheTextTypedAfterItAlone)
{
    bool armed = false, typed = false, stored = false;
    std::string shown;
    Run([&] {
        const ImRect a1 = CellRect(0, 1);
        // The window's own events, queued as its callbacks queue them, so the
        // two releases are a double click's time apart however slow the
        // frames; a frame slower than a double click's time spoils one try.
        for (int attempt = 0; attempt < 5 && !armed; ++attempt) {
            pointer->MoveTo(a1.Min.x + 3, a1.Min.y + 3);
            pointer->MoveTo(a1.GetCenter().x, a1.GetCenter().y);
            frames::OnMain(*pipelines, [] {
                UILib::UIRecordMouseButton(0, true);
                UILib::UIRecordMouseButton(0, false);
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            frames::OnMain(*pipelines, [] {
                UILib::UIRecordKey(GLFW_KEY_DOWN, GLFW_PRESS);
                UILib::UIRecordKey(GLFW_KEY_DOWN, GLFW_RELEASE);
                UILib::UIRecordMouseButton(0, true);
                UILib::UIRecordMouseButton(0, false);
            });
            frames::WaitFor(*pipelines, [] { return UILib::UILibIS && UILib::UILibIS->events.empty(); });
            frames::WaitFrames(*pipelines, 2);
            frames::OnMain(*pipelines, [&] {
                armed = UILib::UILibIS->doubleClicked && !Blocks::CI()->CellIsFocused() &&
                        pane->State.ActiveCell == std::array<long, 2>{0, 1};
            });
        }
        if (!armed)
            return;
        typed = pointer->Type("second", [] { return Blocks::ActiveValue().size(); });
        frames::OnMain(*pipelines, [&] { shown = Blocks::ActiveValue(); });
        frames::Xdo("key Return");
        stored = ValueIs(0, 1, "second");
    });
    ASSERT_TRUE(armed) << "the window never took the two clicks on A1 as a double click";
    EXPECT_TRUE(typed) << "the edit shows \"" << shown << "\"";
    EXPECT_EQ(shown, "second");
    EXPECT_TRUE(stored);
}

} // namespace
