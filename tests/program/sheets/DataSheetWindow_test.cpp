// The real program sorts a data sheet from a column's filter pop-up: a click
// on the column's letter box opens the pop-up, "Sort Z to A" sorts the column
// descending, and the screenshot after it shows the sheet changed.
#include "program/Composition.h"

#include "app/c_PipelineManager.h"
#include "app/c_Window.h"
#include "app/user_AppDataIO.h"
#include "core/system/ch_ThreadPool.h"
#include "data/values/ColumnTypes.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "panes/datasheet/DataSheet.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/project/SheetManager.h"
#include "support/FradTestWriter.h"
#include "support/ProgramFrames.h"
#include "support/Screenshot.h"
#include "support/StoredSheetConfig.h"
#include "support/TestEnv.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {


TEST(DataSheetWindow, SortZToAInTheFilterPopUpShowsTheColumnDescending)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    Tarvo::Program program;
    tarvo::test::frames::StartNew(program);
    Blocks::SheetManager& sheets = *Blocks::SMGR();
    const std::string sheet = sheets.NewSheet(Blocks::SheetManager::DataSheet, 0, {}, "Data1", -1);
    ASSERT_EQ(sheet, "Data1");
    tarvo::test::FradTestTable table;
    table.Columns = {{"Amount", TypeInt, {}, "", 0}, {"Name", TypeText, {}, "", 0}};
    // 17 and 40 share no factor, so (r * 17) % 40 takes each value from 0 to 39 once: the amounts
    // are 100, 117, 134, 111 and so on, without duplicates and out of order, up to 139 at row 7.
    for (int r = 0; r < 40; ++r) {
        table.Columns[0].Cells.push_back(std::to_string((r * 17) % 40 + 100));
        table.Columns[1].Cells.push_back("n" + std::to_string(r));
    }
    fs::create_directories(sheets.DataFolder());
    const FradSource source = table.Write(sheets.DataFolder(), sheet);
    Blocks::DataSConfig* config = sheets.GetDSheetP(sheet);
    ASSERT_NE(config, nullptr);
    tarvo::test::DescribeStoredTable(*config, source);
    config->IDEHeight = 0;

    const std::string before = tarvo::test::ShotPath("datasheet_before_sort.png");
    const std::string after = tarvo::test::ShotPath("datasheet_sorted.png");
    fs::remove(before);
    fs::remove(after);
    // Each flag is set only once the step before it has succeeded, and the assertions at the end
    // follow the same order, so the first to fail names the step that got stuck.
    bool popUpOpened = false, listReady = false, sorted = false;
    std::vector<std::string> shown;
    std::vector<int> sortDir;
    tarvo::test::frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    std::thread watcher([&] {
        AppCore::DataSheet* pane = nullptr;
        // Called on every way out of the watcher, because Run returns only after a quit is
        // requested.
        auto finish = [&] { program.RequestQuit(); };
        // ColumnPositions must be filled before the wait ends, since its first entry is read for
        // the click below.
        if (!tarvo::test::frames::WaitFor(*pipelines, [&] {
                for (AppCore::DataSheet* p : AppCore::GetLoadedDataSheets())
                    if (p->GetSheetName() == sheet && p->Linked && p->RowCount == 40 && !p->ColumnPositions.empty() &&
                        p->CellRect.GetWidth() > 0)
                        pane = p;
                // Past the splash screen, so the sheet takes clicks.
                return pane != nullptr && AppCore::ADIO->SplashState == 2;
            })) {
            finish();
            return;
        }
        tarvo::test::frames::WaitFor(*pipelines, [] { return true; });
        // The letter box of column A sits at the left of its header cell; the
        // window lies where it was centred on the screen.
        float x = 0, y = 0;
        tarvo::test::frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        // The click lies 8 pixels into column A and halfway down the header. With the cells
        // starting at 50, the column at 0 and no scrolling, x is 58; a header 40 high puts y 20
        // below the sheet's top.
        tarvo::test::frames::OnMain(*pipelines, [&] {
            x = pane->CellRect.Min.x + float(pane->ColumnPositions[0] - pane->ScrollX) + 8;
            y = pane->SheetRect.Min.y + float(pane->HeaderHeight) / 2;
        });
        // Taken before the click, so the pop-up is not in the picture and the later comparison is
        // between two plain views of the sheet.
        std::system(("import -window root '" + before + "' 2>/dev/null").c_str());
        pointer.Click(x, y);
        popUpOpened = tarvo::test::frames::WaitFor(*pipelines, [&] { return Blocks::FM()->HasFocus(25); });
        // Focus comes first and the value list after it; if the pop-up did not open, the list is
        // not waited for.
        listReady = popUpOpened && tarvo::test::frames::WaitFor(*pipelines, [&] { return pane->Frad.FilterUICanDraw; });
        if (!listReady) {
            finish();
            return;
        }
        float ax = 0, ay = 0;
        // The anchor is read once the pop-up is up, and its entries 2 and 3 serve as x and y. An
        // anchor at 200, 150 puts the next click at 260, 202.
        tarvo::test::frames::OnMain(*pipelines, [&] {
            ax = AppCore::ADIO->DataSheetPopUpAnchor[2];
            ay = AppCore::ADIO->DataSheetPopUpAnchor[3];
        });
        // "Sort Z to A": the second button of the pop-up.
        pointer.Click(ax + 60, ay + 52);
        // An idle JobStatus does not by itself show that a sort ran, so the recorded direction and
        // the sort state must agree with it, and all 40 rows must be there.
        sorted = tarvo::test::frames::WaitFor(*pipelines, [&] {
            return pane->JobStatus.load() == 0 && !pane->Config->SortDir.empty() && pane->RowCount == 40 &&
                   pane->Frad.SortState == -1;
        });
        // The results are copied out on the main thread, so the assertions after the join need not
        // touch the pane. Rows are asked for in the order shown, from column 0.
        tarvo::test::frames::OnMain(*pipelines, [&] {
            sortDir = pane->Config->SortDir;
            for (uint64_t r = 0; r < 40; ++r)
                shown.push_back(pane->ShownCellText(r, 0));
            // Back to the first row with the tiles set up again, so the second picture shows the
            // top of the table as the first did.
            pane->FirstVisibleRow = 0;
            pane->InitTiles();
        });
        tarvo::test::frames::WaitFor(*pipelines, [] { return true; });
        std::system(("import -window root '" + after + "' 2>/dev/null").c_str());
        finish();
    });
    program.Run();
    // The flags and lists belong to the watcher until it has ended, so nothing is checked before
    // the join.
    watcher.join();
    ASSERT_TRUE(popUpOpened) << "a click on the letter box opens the filter pop-up";
    ASSERT_TRUE(listReady) << "the pop-up's value list was built";
    ASSERT_TRUE(sorted) << "Sort Z to A sorted the column";
    // One entry, though the table has two columns: just the one sort is recorded, and -1 is
    // descending.
    EXPECT_EQ(sortDir, (std::vector<int>{-1}));
    ASSERT_EQ(shown.size(), 40u);
    // Starts at 1 because each row is compared with the one above it, as numbers rather than text.
    for (size_t r = 1; r < shown.size(); ++r)
        EXPECT_GE(std::stoi(shown[r - 1]), std::stoi(shown[r])) << "row " << r;
    // The largest amount, from (7 * 17) % 40 + 100, so the row must have come up from the eighth
    // place.
    EXPECT_EQ(shown.front(), "139");
    ASSERT_TRUE(fs::exists(before) && fs::exists(after));
    // The files are compared byte by byte, so any difference passes; the order itself is proved by
    // the texts checked above.
    EXPECT_NE(tarvo::test::ReadFile(before), tarvo::test::ReadFile(after)) << "the screen shows the sorted table";
}

} // namespace
