// The Format Cells page in the real window: a worksheet cell's right-click
// menu opens it (checked on a screenshot), Number with two decimals and the
// thousands separator is chosen, OK formats the cell as "1,234.57", and one
// undo takes the format back off.
#include "program/Composition.h"

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "pages/sheet/NumberFormatPage.h"
#include "panes/worksheet/CellInput.h"
#include "sheets/tiles/CellParser.h"
#include "panes/chrome/ButtonBar.h"
#include "panes/worksheet/WorkSheet.h"
#include "sheets/state/CellParts.h"
#include "data/values/FormatCode.h"
#include "sheets/state/SheetStateDataWS.h"
#include "sheets/tiles/TileCache.h"
#include "support/ProgramFrames.h"
#include "support/Screenshot.h"
#include "support/TestEnv.h"
#include "ui/context/UIContextMenu.h"
#include "ui/widgets/UIWidgets.h"
#include "ui/forms/UIFormCombo.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormInputs.h"
#include "ui/forms/UIFormLabeled.h"
#include "ui/forms/UIFormStatic.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

namespace frames = tarvo::test::frames;

// Photographs the program's window alone, found by the start of its title, with the first match
// taken. Positions in the picture are therefore window positions, and the page's rectangle can be
// used on it without adding where the window lies. Returns whether import succeeded.
bool ShootFormatCellsPage(const std::string& file)
{
    return std::system(("import -window \"$(xdotool search --name '^Tarvo - tvo_' 2>/dev/null | head -n 1)\" '" + file +
                        "' 2>/dev/null")
                           .c_str()) == 0;
}

// The data of the open Format Cells page, or null while it is not open, which lets the waits below
// use it to see the page come and go. Ask for it anew each time instead of keeping the pointer, as
// the page may have closed in between.
Blocks::NumberFormatPPGData* FormatCellsData()
{
    // Kept signed because a negative index means the page is not open; cast to size_t before the
    // check, -1 would become a huge index.
    const int i = Blocks::GetPpgIndex("Format Cells");
    if (i < 0 || (*Blocks::PPGs())[size_t(i)].dataStack.empty())
        return nullptr;
    // The cast is unchecked and relies on the page of this name holding this type of data. The
    // last entry of the stack is the one used.
    return static_cast<Blocks::NumberFormatPPGData*>((*Blocks::PPGs())[size_t(i)].dataStack.back());
}

// The steps form a chain: typed, menu, opened, closed, undone. Each is tried only when the one
// before it worked, and the assertions after the join stop at the first that did not.
TEST(FormatCellsWindow, TheCellMenuOpensThePageAndOkFormatsTheSelectionAsOneUndoStep)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    Tarvo::Program program;
    frames::StartNew(program);
    const std::string sheet = frames::NewConnectedWorksheet("Sheet1");
    ASSERT_EQ(sheet, "Sheet1");
    const std::string shot = tarvo::test::ShotPath("format_cells_page.png");
    // A picture from an earlier run must not stand in for this one.
    fs::remove(shot);
    frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);

    AppCore::WorkSheet* pane = nullptr;
    bool typed = false, menu = false, opened = false, shotTaken = false, closed = false, undone = false;
    std::string formatted, codeAfterOk, codeAfterUndo;
    ImRect page;
    size_t pageBlue = 0;
    std::thread watcher([&] {
        pane = frames::LaidOutWorkSheet(*pipelines, sheet);
        if (!pane) {
            program.RequestQuit();
            return;
        }
        frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        // Columns count from 0 and rows from 1 here, so A1 is (0, 1), while the tile cache counts
        // both from 0 and knows the same cell as (0, 0). The rectangle is worked out anew at each
        // call, on the main thread.
        const auto cell = [&](long column, long row) {
            ImRect rect;
            frames::OnMain(*pipelines, [&] { rect = Blocks::WS_ImRectFromCord({column, row}, pane->State); });
            return rect;
        };
        // True only once the sheet itself reports the clicked cell as active, so the keys that
        // follow do not run ahead of the click.
        const auto select = [&](long column, long row) {
            pointer.Click(cell(column, row).GetCenter().x, cell(column, row).GetCenter().y);
            return frames::WaitFor(*pipelines, [&] {
                return pane->State.ActiveCell == std::array<long, 2>{column, row};
            });
        };
        if (select(0, 1)) {
            pointer.Type("1234.567", [] { return Blocks::ActiveValue().size(); });
            frames::Xdo("key Return");
            // The wait is for the committed value in the tile cache, not for the text in the
            // editor, so it also shows that Return ended the edit.
            typed = frames::WaitFor(*pipelines, [&] {
                return Blocks::TCACHE()->GetCellValue(sheet, 0, 0) == "1234.567";
            });
        }
        // A right click on A1 and the last entry of its menu.
        if (typed && select(0, 1)) {
            // The button press carries no position of its own, so the pointer has to be over A1
            // first.
            pointer.MoveTo(cell(0, 1).GetCenter().x, cell(0, 1).GetCenter().y);
            frames::Xdo("click 3");
            std::array<float, 4> box{};
            // The box is copied inside the condition, so after a successful wait it is the
            // rectangle of the menu that was recognised, with a width above zero.
            menu = frames::WaitFor(*pipelines, [&] {
                const UILib::UIContextMenu* shown = UILib::UIGetContextMenu();
                box = AppCore::ADIO->ContextMenuRect;
                return shown && shown->name == "WS_RClickSpreadsheet" && box[0] < box[2];
            });
            // Seven entries of 22 pixels and two dividers of 10, then "Format Cells".
            if (menu) {
                // 7 * 22 + 2 * 10 is 174, and 11 more reaches the middle of the 22-pixel entry:
                // 185 below the menu's top. Adding or removing an entry above it moves this
                // target.
                pointer.Click(box[0] + 20, box[1] + 7 * 22 + 2 * 10 + 11);
                opened = frames::WaitFor(*pipelines, [] { return FormatCellsData() != nullptr; });
            }
        }
        if (opened) {
            frames::WaitFrames(*pipelines, 3);
            // Number, then two decimals typed and left, and the thousands box.
            frames::OnMain(*pipelines, [] { FormatCellsData()->TypeCombo->box.selected = 1; });
            // The decimals field is not there until the page has taken up the new type, so the
            // text cannot be set before this wait.
            frames::WaitFor(*pipelines, [] { return FormatCellsData()->DecimalsInput != nullptr; });
            // The text is put in as if being edited, and the page gets two frames to take it
            // before the thousands box is ticked.
            frames::OnMain(*pipelines, [] {
                FormatCellsData()->DecimalsText = "2";
                FormatCellsData()->DecimalsEditing = true;
            });
            frames::WaitFrames(*pipelines, 2);
            frames::OnMain(*pipelines, [] { FormatCellsData()->Comma = true; });
            // The outcome is not stored: if the code never becomes this, the comparison with
            // codeAfterOk fails after the join.
            frames::WaitFor(*pipelines, [] { return FormatCellsData()->Code == "#,##0.00"; });
            // The corner is position plus size: a page at 100, 80 measuring 300 by 500 ends at
            // 400, 580. Both the OK click and the colour count are measured back from there.
            frames::OnMain(*pipelines, [&] {
                const Blocks::PropertyPage& p = (*Blocks::PPGs())[size_t(Blocks::GetPpgIndex("Format Cells"))];
                page = ImRect(p.pos.x, p.pos.y, p.pos.x + p.size.x, p.pos.y + p.size.y);
            });
            frames::WaitFrames(*pipelines, 3);
            // Must come before the OK click, while the page is still on screen.
            shotTaken = ShootFormatCellsPage(shot);
            // The OK button at the page's bottom right.
            pointer.Click(page.Max.x - 79 + 35, page.Max.y - 34 + 12);
            // The click went 44 pixels left of and 22 above the page's lower right corner. The
            // page disappearing is the sign that the button took it.
            closed = frames::WaitFor(*pipelines, [] { return Blocks::GetPpgIndex("Format Cells") < 0; });
        }
        if (closed) {
            frames::WaitFrames(*pipelines, 3);
            // The selection goes to B1 and back to A1, so that the format read next comes from a
            // fresh selection of the cell and not from one made before the page opened.
            select(1, 1);
            select(0, 1);
            frames::OnMain(*pipelines, [&] {
                codeAfterOk = Blocks::ActiveFormatFormula();
                // The cell still holds 1234.567; the code is applied to it here as a separate
                // step, rounding to two decimals and grouping the thousands.
                FormatCode formatter;
                formatter.ApplyFormat(Blocks::TCACHE()->GetCellValue(sheet, 0, 0), codeAfterOk, formatted);
            });
            frames::Xdo("key ctrl+z");
            frames::WaitFrames(*pipelines, 3);
            // The same trip to B1 and back as after OK, so both formats are read under equal
            // conditions.
            select(1, 1);
            select(0, 1);
            // Any format other than the one OK set ends the wait; which one it is gets checked at
            // the end.
            undone = frames::WaitFor(*pipelines, [&] { return Blocks::ActiveFormatFormula() != codeAfterOk; });
            frames::OnMain(*pipelines, [&] { codeAfterUndo = Blocks::ActiveFormatFormula(); });
        }
        program.RequestQuit();
    });
    program.Run();
    watcher.join();

    ASSERT_TRUE(typed);
    ASSERT_TRUE(menu);
    ASSERT_TRUE(opened) << "the cell menu's Format Cells entry opens the page";
    EXPECT_EQ(page.GetWidth(), 300);
    EXPECT_EQ(page.GetHeight(), 500);
    // Without a picture only the colour check is left out, and the rest of the test still counts.
    if (shotTaken) {
        tarvo::test::Shot image;
        ASSERT_TRUE(image.Load(shot));
        // The OK button's blue fill is drawn at the page's bottom right.
        pageBlue = image.Count(0x228BC5, int(page.Max.x) - 79, int(page.Max.y) - 34, int(page.Max.x) - 9,
                               int(page.Max.y) - 9, 8);
        // The rectangle is 70 by 25, so 1750 pixels; 500 leaves room for the label and the edges.
        EXPECT_GT(pageBlue, 500u);
    }
    ASSERT_TRUE(closed);
    EXPECT_EQ(codeAfterOk, "#,##0.00");
    EXPECT_EQ(formatted, "1,234.57");
    EXPECT_TRUE(undone);
    // A cell without a format may report an empty code or "General", and either will do.
    EXPECT_TRUE(codeAfterUndo.empty() || codeAfterUndo == "General") << codeAfterUndo;
}

// What a user met typing a custom code into the page opened from D1.
struct CodeTyping {
    // editingAfter starts out true, so the custom code test, which expects a closed editor, cannot
    // pass on a value that was never filled in.
    bool typed = false, opened = false, focused = false, typedInField = false, editingAfter = true;
    // The cell strings hold the whole stored cell with all its parts, so a change to something
    // other than the value shows up as well.
    std::string cellBefore, cellAfter, field, cellAfterCancel;
    std::string valueAfter; // the cell's text, or the editor's while it is open
    // The sheet's active cell and selection before the click into the page and after the keys.
    std::array<long, 2> activeBefore{-1, -1}, activeAfter{-2, -2};
    // Both lists start empty and would compare equal if never filled; the differing defaults of
    // the active cells above are what catches such a run.
    std::vector<std::array<long, 4>> selectedBefore, selectedAfter;
};

// ToolbarWhileTyping is the one way in which 45 is not yet committed when the toolbar is clicked.
enum class OpenedBy { CellMenu, ToolbarWhileTyping, ToolbarOverTheCell };

// 45 typed into D1 (or, for ToolbarOverTheCell, into the cell the page's code
// field lies over); the page opened from the cell's menu after Return, from
// the toolbar's Format Cells while 45 is still being typed, or from the
// toolbar after Return; Custom chosen, its code field clicked and "$0.0"
// typed, then Cancel. Without custom, the type stays General, whose code
// field only shows the code: it is clicked, and "$0.0", a Backspace and
// Escape (which closes the page once the keys before it were taken) typed.
// With clickAgain the selected cell is clicked once more before the page
// opens, which starts an edit of its 45, as a user selecting it twice does.
CodeTyping TypeACustomCode(OpenedBy by, bool custom = true, bool clickAgain = false)
{
    const bool fromToolbarWhileTyping = by == OpenedBy::ToolbarWhileTyping;
    const bool toolbar = by != OpenedBy::CellMenu;
    // D1, with columns counted from 0 and rows from 1; calls to the tile cache below therefore
    // pass row - 1.
    long column = 3, row = 1;
    CodeTyping out;
    Tarvo::Program program;
    frames::StartNew(program);
    const std::string sheet = frames::NewConnectedWorksheet("Sheet1");
    // Leaving here is possible without a join, as the watcher has not been started. The flags are
    // still false, so the caller's first assertion fails.
    if (sheet != "Sheet1")
        return out;
    frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    if (!pipelines)
        return out;
    std::thread watcher([&] {
        AppCore::WorkSheet* pane = frames::LaidOutWorkSheet(*pipelines, sheet);
        // Leaves the watcher and asks for the quit in one go; a plain return would leave Run
        // waiting.
        if (!pane)
            return program.RequestQuit();
        frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        const auto cell = [&](long c, long r) { return frames::WorksheetCell(*pipelines, *pane, c, r); };
        const auto select = [&](long c, long r) { return frames::ClickWorksheetCell(pointer, *pipelines, *pane, c, r); };
        // Switches the open page to Custom and returns the rectangle of its code field. The page
        // must be open, since its data is used unchecked in the first step. If the field is not
        // laid out in time, the rectangle returned is empty.
        const auto chooseCustom = [&] {
            frames::OnMain(*pipelines, [] { FormatCellsData()->TypeCombo->box.selected = 3; });
            ImRect input;
            frames::WaitFor(*pipelines, [&] {
                const Blocks::NumberFormatPPGData* d = FormatCellsData();
                // The field may exist before it has been given a place, so a width above zero is
                // required too, or the click would miss it.
                if (!d || !d->CustomInput || d->CustomInput->map.rect.GetWidth() <= 0)
                    return false;
                input = d->CustomInput->map.rect;
                return true;
            });
            return input;
        };
        // Clicks the bar's button and reports whether the page came up. If the bar is not found
        // the click goes to 0, 0 and the wait for the page decides the result.
        const auto openFromToolbar = [&] {
            // The spreadsheet bar's Format Cells, after fourteen buttons.
            glm::vec2 at{0, 0};
            frames::OnMain(*pipelines, [&] {
                auto* bar =
                    dynamic_cast<AppCore::TButtonBar*>(pipelines->layoutManager.GetPaneTrees().GetTUI("TButtonBar"));
                // The offset is 734.992 plus a quarter of 254.816, which is 63.704, so with the 5
                // it comes to 803.696 to the right of the label box. Buttons added before this one
                // or resized shift the target.
                if (bar)
                    at = {bar->posX + bar->LabelBoxWidth + 5 + 734.992f + 254.816f * 0.25f, bar->posY + 15};
            });
            pointer.Click(at.x, at.y);
            return frames::WaitFor(*pipelines, [] { return FormatCellsData() != nullptr; });
        };
        // Closes the page through its own flag instead of a click. It may also be called when the
        // page is already gone: the flag is then left alone and the wait ends at once.
        const auto cancel = [&] {
            frames::OnMain(*pipelines, [&] {
                if (FormatCellsData())
                    FormatCellsData()->CancelPressed = true;
            });
            frames::WaitFor(*pipelines, [] { return Blocks::GetPpgIndex("Format Cells") < 0; });
            frames::WaitFrames(*pipelines, 3);
        };
        // Which cell lies under the code field depends on where the page opens, so the page is
        // opened once just to measure, and closed again before anything is typed.
        if (by == OpenedBy::ToolbarOverTheCell) {
            // Where the field lies, found on a first opening.
            if (!select(column, row) || !openFromToolbar())
                return program.RequestQuit();
            const ImRect field = chooseCustom();
            cancel();
            for (long c = 0; c < 12; ++c)
                for (long r = 1; r < 40; ++r)
                    if (cell(c, r).Contains(field.GetCenter())) {
                        // A rectangle's right and lower edges do not count as inside, so a point
                        // on a border matches one cell, not two. If no cell among the 12 columns
                        // and 39 rows searched contains the field's centre, D1 stays the target.
                        column = c;
                        row = r;
                    }
        }
        if (select(column, row)) {
            pointer.Type("45", [] { return Blocks::ActiveValue().size(); });
            if (fromToolbarWhileTyping) {
                // Here the edit has to be still open with 45 in it, as that is the state in which
                // the toolbar is to be clicked.
                out.typed = frames::WaitFor(*pipelines, [] {
                    const Blocks::CellInput* editor = Blocks::CI();
                    return editor && editor->CellIsFocused() && Blocks::ActiveValue() == "45";
                });
            } else {
                frames::Xdo("key Return");
                // Only a committed 45 counts; for D1 that is column 3, row 0 in the tile cache.
                out.typed = frames::WaitFor(*pipelines, [&] {
                    return Blocks::TCACHE()->GetCellValue(sheet, column, row - 1) == "45";
                });
            }
        }
        // Return has taken the active cell away from the one typed into, so it is selected again
        // before the page is opened for it.
        const auto selectAgain = [&] {
            if (!select(column, row))
                return false;
            if (!clickAgain)
                return true;
            // This click falls on a cell that is already active and so opens its editor, which the
            // wait confirms before going on.
            pointer.Click(cell(column, row).GetCenter().x, cell(column, row).GetCenter().y);
            return frames::WaitFor(*pipelines, [] {
                const Blocks::CellInput* editor = Blocks::CI();
                return editor && editor->CellIsFocused();
            });
        };
        // While 45 is still being typed no cell is clicked again, because the open edit is the
        // very thing this way of opening tests.
        if (out.typed && toolbar && (fromToolbarWhileTyping || selectAgain())) {
            // Read before the toolbar click. In the typing case 45 is not committed yet, so this
            // text is not a fair measure for the cell later on.
            frames::OnMain(*pipelines, [&] { out.cellBefore = Blocks::TCACHE()->GetCell(sheet, column, row - 1); });
            out.opened = openFromToolbar();
        } else if (out.typed && selectAgain()) {
            frames::OnMain(*pipelines, [&] { out.cellBefore = Blocks::TCACHE()->GetCell(sheet, column, row - 1); });
            // As with the first test's menu, the right click lands wherever the pointer is.
            pointer.MoveTo(cell(column, row).GetCenter().x, cell(column, row).GetCenter().y);
            std::array<float, 4> box{};
            if (frames::RightClickMenu(*pipelines, "WS_RClickSpreadsheet", box)) {
                // The same entry as in the first test, 185 pixels below the menu's top.
                pointer.Click(box[0] + 20, box[1] + 7 * 22 + 2 * 10 + 11);
                out.opened = frames::WaitFor(*pipelines, [] { return FormatCellsData() != nullptr; });
            }
        }
        // General's field takes no text, so there is no field content to follow here; what counts
        // is that the sheet behind the page stays unchanged.
        if (out.opened && !custom) {
            glm::vec2 shown{0, 0};
            // In this branch focused means that the shown code was laid out and its centre worked
            // out, not that it has the keyboard focus.
            out.focused = frames::WaitFor(*pipelines, [&] {
                const Blocks::NumberFormatPPGData* d = FormatCellsData();
                if (!d || !d->CodeItem || d->CodeItem->dim.x <= 0)
                    return false;
                const Blocks::PropertyPage& p = (*Blocks::PPGs())[size_t(Blocks::GetPpgIndex("Format Cells"))];
                // The shown code is the inner box of a labelled row of the page's form.
                for (const UILib::UIFormItem* item : p.form->items) {
                    // The kind is tested before the cast, so only labelled text rows are read as
                    // such; the right row is then known by its inner item being the very object
                    // the page holds.
                    if (item->kind != UILib::UIFormKindLabeledText ||
                        &static_cast<const UILib::UIFormLabeledText*>(item)->inner != d->CodeItem)
                        continue;
                    // The positions are nested and have to be added up. With the page at y 100, no
                    // scrolling, the form at 10, the row at 60 and the item at 5 with a height of
                    // 20, the centre is at 100 + 20 + 10 + 60 + 5 + 10 = 205.
                    shown = p.pos + glm::vec2{0.0f, 20.0f - p.form->scroll} + p.form->pos + item->pos +
                            d->CodeItem->pos + d->CodeItem->dim * 0.5f;
                    return true;
                }
                return false;
            });
            if (out.focused) {
                // Recorded before the click into the page, so that a click falling through to the
                // sheet would show up as a change as well.
                frames::OnMain(*pipelines, [&] {
                    out.activeBefore = pane->State.ActiveCell;
                    out.selectedBefore = pane->State.CellSelections;
                });
                pointer.Click(shown.x, shown.y);
                // The keys are sent without checking a text length in between, since the field's
                // text does not grow. The two dashes end xdotool's options, so no character is
                // read as one.
                for (const char* key : {"$", "0", ".", "0"})
                    frames::Xdo(std::string("type -- '") + key + "'");
                // Return and the arrows are the page's too, as is Backspace;
                // Escape closes the page after the keys before it were taken.
                frames::Xdo("key Return");
                // Each of these keys would leave a trace if it got through to the sheet: Return
                // and Down move the active cell, and Backspace deletes text.
                frames::Xdo("key Down");
                frames::Xdo("key BackSpace");
                frames::Xdo("key Escape");
                // Here the flag says that Escape closed the page and three more frames went by,
                // which gives a stray key time to show its effect before the sheet is read.
                out.typedInField = frames::WaitFor(*pipelines, [] { return FormatCellsData() == nullptr; }) &&
                                   frames::WaitFrames(*pipelines, 3);
                frames::OnMain(*pipelines, [&] {
                    out.activeAfter = pane->State.ActiveCell;
                    out.selectedAfter = pane->State.CellSelections;
                    out.cellAfter = Blocks::TCACHE()->GetCell(sheet, column, row - 1);
                    const Blocks::CellInput* editor = Blocks::CI();
                    out.editingAfter = editor && editor->CellIsFocused();
                    // Changes made in an open editor are not in the tile cache until committed, so
                    // the editor's text is read while there is one.
                    out.valueAfter = out.editingAfter ? Blocks::ActiveValue()
                                                      : Blocks::TCACHE()->GetCellValue(sheet, column, row - 1);
                });
            }
            // Normally the page is gone by now; this closes it if Escape did not.
            cancel();
            frames::OnMain(*pipelines, [&] { out.cellAfterCancel = Blocks::TCACHE()->GetCell(sheet, column, row - 1); });
        } else if (out.opened) {
            // Custom, then a click into its code field and the code typed.
            const ImRect input = chooseCustom();
            pointer.Click(input.GetCenter().x, input.GetCenter().y);
            // The typing must wait for the focus, or the first characters could go elsewhere.
            out.focused = frames::WaitFor(*pipelines, [] { return FormatCellsData()->CustomInput->focus; });
            if (out.focused) {
                size_t start = 0;
                // The field may already hold a code. If that is seven characters long, start is 7,
                // and the text from there on is just what was typed at its end.
                frames::OnMain(*pipelines, [&] { start = FormatCellsData()->CustomInput->map.GetText().size(); });
                out.typedInField =
                    pointer.Type("$0.0", [] { return FormatCellsData()->CustomInput->map.GetText().size(); });
                // A key that also reached the sheet gets a few frames to take effect before the
                // cell is compared.
                frames::WaitFrames(*pipelines, 3);
                frames::OnMain(*pipelines, [&] {
                    out.field = FormatCellsData()->CustomInput->map.GetText().substr(start);
                    out.cellAfter = Blocks::TCACHE()->GetCell(sheet, column, row - 1);
                    const Blocks::CellInput* editor = Blocks::CI();
                    out.editingAfter = editor && editor->CellIsFocused();
                });
            }
            // Cancel, so that the typed code is not applied; the cell read afterwards should hold
            // nothing but its 45.
            cancel();
            frames::OnMain(*pipelines, [&] { out.cellAfterCancel = Blocks::TCACHE()->GetCell(sheet, column, row - 1); });
        }
        program.RequestQuit();
    });
    program.Run();
    // The watcher writes into out by reference, so the result may be returned only after it has
    // ended.
    watcher.join();
    return out;
}

// Each way of opening the page is a test of its own: each starts the whole
// program, so they run side by side.
struct CustomCodeCase {
    // Becomes the last part of the test's name, so it must be unique within the suite and made of
    // letters and digits.
    const char* name;
    OpenedBy by;
};

class CustomCodeField : public ::testing::TestWithParam<CustomCodeCase> {};

TEST_P(CustomCodeField, TextTypedIntoTheCustomCodeFieldReachesOnlyTheField)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    const CustomCodeCase& c = GetParam();
    const bool fromToolbarWhileTyping = c.by == OpenedBy::ToolbarWhileTyping;
    const CodeTyping run = TypeACustomCode(c.by);
    ASSERT_TRUE(run.typed) << "45 typed into its cell";
    ASSERT_TRUE(run.opened) << "the page opened";
    ASSERT_TRUE(run.focused) << "a click into the custom code field focuses it";
    EXPECT_TRUE(run.typedInField) << "each typed character reached the field";
    EXPECT_EQ(run.field, "$0.0");
    EXPECT_FALSE(run.editingAfter) << "the cell editor stayed closed";
    // In the typing case the earlier reading was taken before 45 was committed, so the two may
    // differ for good reason; the value checked next covers that case.
    if (!fromToolbarWhileTyping)
        EXPECT_EQ(run.cellAfter, run.cellBefore) << "nothing typed reached the cell";
    // Only the value part is compared, which holds for all three ways of opening, whatever the
    // cell's other parts contain.
    EXPECT_EQ(Blocks::CellParser::ParseCell(run.cellAfterCancel.c_str())[Blocks::CellParser::ValuePart], "45")
        << "the cell keeps the 45 typed into it and nothing typed into the field";
}

INSTANTIATE_TEST_SUITE_P(FormatCellsWindow, CustomCodeField,
                         ::testing::Values(CustomCodeCase{"FromTheCellsMenu", OpenedBy::CellMenu},
                                           CustomCodeCase{"FromTheToolbarWhile45IsTyped", OpenedBy::ToolbarWhileTyping},
                                           CustomCodeCase{"FromTheToolbarWithTheFieldOverTheCell",
                                                          OpenedBy::ToolbarOverTheCell}),
                         [](const ::testing::TestParamInfo<CustomCodeCase>& info) { return info.param.name; });

// General's code field only shows the code: keys typed over it, Return,
// Down and Backspace included, reach neither the cell behind the page nor an edit of it left
// open, however the page was opened.
struct GeneralCodeCase {
    const char* name;
    OpenedBy by;
    // Whether an edit of the cell is open when the page opens, and so also whether one is expected
    // to be open afterwards.
    bool clickAgain;
};

class GeneralCodeField : public ::testing::TestWithParam<GeneralCodeCase> {};

TEST_P(GeneralCodeField, KeysTypedOverTheGeneralCodeFieldNeverReachTheCellBehindThePage)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    const GeneralCodeCase& c = GetParam();
    // The false keeps the type at General.
    const CodeTyping run = TypeACustomCode(c.by, false, c.clickAgain);
    ASSERT_TRUE(run.typed) << "45 typed into its cell";
    ASSERT_TRUE(run.opened) << "the page opened";
    ASSERT_TRUE(run.focused) << "the code field was laid out";
    ASSERT_TRUE(run.typedInField) << "the program took every key, and Escape closed the page";
    // True for the case with the second click and false for the other two: the page must neither
    // close an edit that was open nor start a new one.
    EXPECT_EQ(run.editingAfter, c.clickAgain) << "an edit begun before the page opened is still open";
    // With the edit open this is the editor's text, which would show a stray character that the
    // stored cell does not have yet.
    EXPECT_EQ(run.valueAfter, "45") << "nothing typed reached the cell or its editor";
    EXPECT_EQ(run.cellAfter, run.cellBefore) << "nothing typed reached the cell";
    // The two have different defaults, so a run that never read them would fail here instead of
    // passing.
    EXPECT_EQ(run.activeAfter, run.activeBefore) << "Return and Down left the active cell where it was";
    EXPECT_EQ(run.selectedAfter, run.selectedBefore) << "and the Escape that closed the page the selection";
}

INSTANTIATE_TEST_SUITE_P(
    FormatCellsWindow, GeneralCodeField,
    ::testing::Values(GeneralCodeCase{"FromTheToolbarWhileTheCells45IsEdited", OpenedBy::ToolbarOverTheCell, true},
                      GeneralCodeCase{"FromTheCellsMenu", OpenedBy::CellMenu, false},
                      GeneralCodeCase{"FromTheToolbar", OpenedBy::ToolbarOverTheCell, false}),
    [](const ::testing::TestParamInfo<GeneralCodeCase>& info) { return info.param.name; });

} // namespace
