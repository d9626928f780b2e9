// The Format Cells page in the real window: a worksheet cell's right-click
// menu opens it (checked on a screenshot), Number with two decimals and the
// thousands separator is chosen, OK formats the cell as "1,234.57", and one
// undo takes the format back off.
#include "program/Composition.h"

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "interaction/InteractionLayer.h"
#include "interaction/PPGManager.h"
#include "pages/NumberFormatPage.h"
#include "panes/WorkSheet.h"
#include "sheets/CellParts.h"
#include "sheets/FormatCode.h"
#include "sheets/SheetStateDataWS.h"
#include "sheets/TileCache.h"
#include "support/ProgramFrames.h"
#include "support/Screenshot.h"
#include "support/TestEnv.h"
#include "ui/core/UIContextMenu.h"
#include "ui/core/UIWidgets.h"
#include "ui/forms/UIFormCombo.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

namespace frames = tarvo::test::frames;

// The picture is of the program's window alone, found by its title, so its pixels share the window
// coordinates of the page rectangle and need no screen offset. False means that the shot couldn't
// be taken.
bool ShootFormatCellsPage(const std::string& file)
{
    return std::system(("import -window \"$(xdotool search --name '^Tarvo - tvo_' 2>/dev/null | head -n 1)\" '" + file +
                        "' 2>/dev/null")
                           .c_str()) == 0;
}

// Null until the page is open and has data on its stack, whose last entry is the one returned. The
// cast is unchecked and rests on the page of this name holding NumberFormatPPGData. Callers fetch
// the pointer afresh inside OnMain or WaitFor instead of keeping it, because the page goes away
// when it closes.
Blocks::NumberFormatPPGData* FormatCellsData()
{
    const int i = Blocks::GetPpgIndex("Format Cells");
    if (i < 0 || (*Blocks::PPGs())[size_t(i)].dataStack.empty())
        return nullptr;
    return static_cast<Blocks::NumberFormatPPGData*>((*Blocks::PPGs())[size_t(i)].dataStack.back());
}

TEST(FormatCellsWindow, TheCellMenuOpensThePageAndOkFormatsTheSelectionAsOneUndoStep)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    Tarvo::Program program;
    frames::StartNew(program);
    const std::string sheet = frames::NewConnectedWorksheet("Sheet1");
    ASSERT_EQ(sheet, "Sheet1");
    const std::string shot = tarvo::test::ShotPath("format_cells_page.png");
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
        // Cell positions come from the pane's state, so nothing is clicked before its cell
        // rectangle has a width.
        const bool ready = frames::WaitFor(*pipelines, [&] {
            pane = AppCore::WorkSheet::GetWorkSheetPtr(sheet, false);
            return pane && AppCore::ADIO->SplashState == 2 && pane->State.CellRect.GetWidth() > 0;
        });
        if (!ready || !frames::WaitFrames(*pipelines, 3)) {
            program.RequestQuit();
            return;
        }
        frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        // Columns count from 0 but rows from 1 here, so {0, 1} is A1, while the tile cache below
        // counts both from 0 and knows the same cell as (0, 0).
        const auto cell = [&](long column, long row) {
            ImRect rect;
            frames::OnMain(*pipelines, [&] { rect = Blocks::WS_ImRectFromCord({column, row}, pane->State); });
            return rect;
        };
        // Waiting for the active cell matters: the typed keys and the format read later both apply
        // to whichever cell is active.
        const auto select = [&](long column, long row) {
            pointer.Click(cell(column, row).GetCenter().x, cell(column, row).GetCenter().y);
            return frames::WaitFor(*pipelines, [&] {
                return pane->State.ActiveCell == std::array<long, 2>{column, row};
            });
        };
        if (select(0, 1)) {
            pointer.Type("1234.567", [] { return Blocks::ActiveValue().size(); });
            frames::Xdo("key Return");
            typed = frames::WaitFor(*pipelines, [&] {
                return Blocks::TCACHE()->GetCellValue(sheet, 0, 0) == "1234.567";
            });
        }
        // A right click on A1 and the last entry of its menu.
        if (typed && select(0, 1)) {
            pointer.MoveTo(cell(0, 1).GetCenter().x, cell(0, 1).GetCenter().y);
            frames::Xdo("click 3");
            std::array<float, 4> box{};
            menu = frames::WaitFor(*pipelines, [&] {
                const UILib::UIContextMenu* shown = UILib::UIGetContextMenu();
                box = AppCore::ADIO->ContextMenuRect;
                return shown && shown->name == "WS_RClickSpreadsheet" && box[0] < box[2];
            });
            // Seven entries of 22 pixels and two dividers of 10, then "Format Cells".
            if (menu) {
                // That is 154 + 20 + 11 = 185 pixels below the menu's top, the middle of the
                // eighth entry.
                pointer.Click(box[0] + 20, box[1] + 7 * 22 + 2 * 10 + 11);
                opened = frames::WaitFor(*pipelines, [] { return FormatCellsData() != nullptr; });
            }
        }
        if (opened) {
            frames::WaitFrames(*pipelines, 3);
            // Number, then two decimals typed and left, and the thousands box.
            frames::OnMain(*pipelines, [] { FormatCellsData()->TypeCombo->box.selected = 1; });
            // The type is set in the page's data rather than clicked, and the decimals field may
            // not exist until the page has taken it in.
            frames::WaitFor(*pipelines, [] { return FormatCellsData()->DecimalsInput != nullptr; });
            frames::OnMain(*pipelines, [] {
                FormatCellsData()->DecimalsText = "2";
                FormatCellsData()->DecimalsEditing = true;
            });
            frames::WaitFrames(*pipelines, 2);
            frames::OnMain(*pipelines, [] { FormatCellsData()->Comma = true; });
            // In this code "#,##0" groups the thousands and ".00" gives two decimals, so it
            // appears once both settings have been taken in.
            frames::WaitFor(*pipelines, [] { return FormatCellsData()->Code == "#,##0.00"; });
            // Taken while the page is still open, since the index turns negative once it closes.
            // The click, the size check and the pixel count all use this rectangle.
            frames::OnMain(*pipelines, [&] {
                const Blocks::PropertyPage& p = (*Blocks::PPGs())[size_t(Blocks::GetPpgIndex("Format Cells"))];
                page = ImRect(p.pos.x, p.pos.y, p.pos.x + p.size.x, p.pos.y + p.size.y);
            });
            frames::WaitFrames(*pipelines, 3);
            shotTaken = ShootFormatCellsPage(shot);
            // The OK button at the page's bottom right.
            pointer.Click(page.Max.x - 79 + 35, page.Max.y - 34 + 12);
            closed = frames::WaitFor(*pipelines, [] { return Blocks::GetPpgIndex("Format Cells") < 0; });
        }
        if (closed) {
            frames::WaitFrames(*pipelines, 3);
            // Going to B1 and back selects A1 anew, so the format read next belongs to the cell
            // and isn't a leftover of the page.
            select(1, 1);
            select(0, 1);
            frames::OnMain(*pipelines, [&] {
                codeAfterOk = Blocks::ActiveFormatFormula();
                FormatCode formatter;
                // The cached 1234.567 is formatted here with the cell's code, which rounds it to
                // 1,234.57; the text drawn on the sheet isn't read.
                formatter.ApplyFormat(Blocks::TCACHE()->GetCellValue(sheet, 0, 0), codeAfterOk, formatted);
            });
            // A single undo is sent, so a format that needed two to come off would fail the checks
            // at the end.
            frames::Xdo("key ctrl+z");
            frames::WaitFrames(*pipelines, 3);
            select(1, 1);
            select(0, 1);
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
    if (shotTaken) {
        tarvo::test::Shot image;
        ASSERT_TRUE(image.Load(shot));
        // The OK button's blue fill is drawn at the page's bottom right.
        pageBlue = image.Count(0x228BC5, int(page.Max.x) - 79, int(page.Max.y) - 34, int(page.Max.x) - 9,
                               int(page.Max.y) - 9, 8);
        // The area holds 70 * 25 = 1750 pixels, so the limit of 500 leaves room for the label
        // drawn on the blue.
        EXPECT_GT(pageBlue, 500u);
    }
    ASSERT_TRUE(closed);
    EXPECT_EQ(codeAfterOk, "#,##0.00");
    EXPECT_EQ(formatted, "1,234.57");
    EXPECT_TRUE(undone);
    // An empty code and "General" both count as no format.
    EXPECT_TRUE(codeAfterUndo.empty() || codeAfterUndo == "General") << codeAfterUndo;
}

} // namespace
