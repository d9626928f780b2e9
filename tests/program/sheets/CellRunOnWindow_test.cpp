// A worksheet cell's text that runs on past its cell in the real window: it
// runs over empty neighbours in its own row only, stops at the nearest
// neighbour with content on the side it runs to (left of a text aligned
// right, either side of a centred one), and the lines of a text with line
// breaks stay in its row: every neighbour with content shows on the screen
// exactly as it does without the text beside it.
#include "program/Composition.h"

#include "app/c_PipelineManager.h"
#include "panes/worksheet/CellInput.h"
#include "panes/worksheet/WorkSheet.h"
#include "sheets/project/SheetManager.h"
#include "sheets/state/SheetStateDataWS.h"
#include "sheets/tiles/CellParser.h"
#include "sheets/tiles/TileCache.h"
#include "support/ProgramFrames.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <array>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace frames = tarvo::test::frames;

const std::string kSheet = "Sheet1";

// The pixels inside the cell's box that differ between two screens.
size_t ChangedInside(const tarvo::test::Shot& a, const tarvo::test::Shot& b, const ImRect& box)
{
    size_t changed = 0;
    for (int y = int(box.Min.y) + 2; y < int(box.Max.y) - 2; ++y)
        for (int x = int(box.Min.x) + 2; x < int(box.Max.x) - 2; ++x)
            changed += a.At(x, y) != b.At(x, y);
    return changed;
}

TEST(CellRunOnWindow, ATextRunsOnOnlyOverEmptyCellsOfItsOwnRow)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    // Some 600 pixels wide, four cells.
    const std::string line = "a text that runs on far past the cell it is written in, on and on past its neighbours";
    const std::string lines = "first\nsecond\nthird\nfourth\nfifth\nsixth";
    const auto formatted = [](const std::string& text, const std::string& letters) {
        return text + Blocks::CellParser::Separator + Blocks::CellParser::Separator + letters;
    };
    struct RunOn {
        const char* name;
        std::array<long, 2> cell;      // column, row from 1
        std::string text;
        std::array<long, 2> neighbour; // the nearest cell with content it runs towards
    };
    const std::vector<RunOn> cases = {
        {"aligned left, over an empty cell", {0, 2}, line, {2, 2}},
        {"aligned right, over an empty cell", {5, 4}, formatted(line, "H3"), {3, 4}},
        {"centred", {2, 14}, formatted(line + " " + line, "H2"), {4, 14}},
        {"lines at the top, down over the rows below", {1, 6}, formatted(lines, "V0"), {1, 7}},
        {"lines at the bottom, up over the rows above", {3, 11}, formatted(lines, "V2"), {3, 10}},
    };
    Tarvo::Program program;
    ASSERT_TRUE(frames::StartNewWithWorksheet(program, kSheet));
    for (const RunOn& c : cases)
        Blocks::SMGR()->Tiles().SetCell(kSheet, c.neighbour[0], c.neighbour[1] - 1, "xyz");
    frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    bool shotBefore = false, set = false, shotAfter = false;
    tarvo::test::Shot before, after;
    std::vector<ImRect> neighbours, cells;
    std::thread watcher([&] {
        AppCore::WorkSheet* pane = frames::WaitForWorkSheet(program, kSheet);
        if (pane && frames::WaitFrames(*pipelines, 5)) {
            for (const RunOn& c : cases) {
                neighbours.push_back(frames::WorksheetCell(*pipelines, *pane, c.neighbour[0], c.neighbour[1]));
                cells.push_back(frames::WorksheetCell(*pipelines, *pane, c.cell[0], c.cell[1]));
            }
            const std::string first = tarvo::test::ShotPath("run_on_before.png");
            shotBefore = tarvo::test::ShootProgramWindow(first) && before.Load(first);
            frames::OnMain(*pipelines, [&] {
                for (const RunOn& c : cases)
                    Blocks::DoInputValueOrFormula(kSheet, c.cell, c.text, false);
            });
            set = frames::WaitFor(*pipelines, [&] {
                for (const RunOn& c : cases) {
                    const std::string* shown = pane->State.WindowCell(c.cell[0], c.cell[1] - 1);
                    if (!shown || *shown != c.text)
                        return false;
                }
                return true;
            });
            frames::WaitFrames(*pipelines, 5);
            const std::string second = tarvo::test::ShotPath("run_on_after.png");
            shotAfter = set && tarvo::test::ShootProgramWindow(second) && after.Load(second) &&
                        after.width == before.width && after.height == before.height;
        }
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(shotBefore) << "the window's screen could be taken";
    ASSERT_TRUE(set) << "the sheet holds the texts";
    ASSERT_TRUE(shotAfter);
    ASSERT_EQ(neighbours.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_GT(ChangedInside(before, after, cells[i]), 0u) << "the text shows in its own cell";
        EXPECT_EQ(ChangedInside(before, after, neighbours[i]), 0u) << "the neighbour shows as it did";
    }
}

} // namespace
