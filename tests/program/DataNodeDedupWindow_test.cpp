// Remove Duplicates on a data node, in the real window: the column menu's
// entry puts the DEDUP step of the column at the end of the node's code and
// runs the node, so the next Run, which writes the node's table anew from its
// source, repeats it and the duplicates stay removed.
#include "program/Composition.h"

#include "app/c_PipelineManager.h"
#include "app/c_Window.h"
#include "data/ColumnTypes.h"
#include "interaction/InteractionLayer.h"
#include "panes/ButtonBar.h"
#include "panes/DataSheet.h"
#include "program/CrossLinkNode.h"
#include "support/ProgramFrames.h"
#include "ui/core/UIContextMenu.h"
#include "ui/core/UIWidgets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace frames = tarvo::test::frames;

// The amounts of the source, 12 rows with 4 distinct values.
const std::vector<int> kAmounts = {30, 10, 30, 20, 10, 40, 30, 20, 10, 40, 30, 10};

// The main thread draws the window inside Run() while a watcher thread presses, waits and reads.
// Pane state is touched through OnMain and WaitFor, and what the watcher finds is kept in locals
// that the assertions read once the thread is joined.
TEST(DataNodeDedupWindow, RemoveDuplicatesOnADataNodeSurvivesTheNextRun)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    Tarvo::Program program;
    frames::StartNew(program);
    tarvo::test::FradTestTable table;
    table.Columns = {{"Amount", TypeInt, {}, "", 0}, {"Name", TypeText, {}, "", 0}};
    // Names run from n0 to n11 and are all different, so whole rows never repeat: 4 rows can be
    // left only if the Amount column alone decides what a duplicate is.
    for (size_t r = 0; r < kAmounts.size(); ++r) {
        table.Columns[0].Cells.push_back(std::to_string(kAmounts[r]));
        table.Columns[1].Cells.push_back("n" + std::to_string(r));
    }
    const std::string sheet = tarvo::test::MakeCrossLinkNode(table);
    ASSERT_EQ(sheet, "Node");
    std::ofstream(Blocks::SMGR()->DataFolder() / (sheet + ".formula")) << "CROSSLINK(\"Src\")";
    frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);

    // Each flag stays false until its step succeeds, so the first failed assertion names the step
    // that broke.
    bool shown = false, firstRun = false, menuShown = false, deduped = false, reran = false;
    uint64_t rowsAfterRun = 0, rowsAfterDedup = 0, rowsAfterRerun = 0;
    std::string code, lastOutput;
    std::vector<std::string> shownAmounts;
    std::thread watcher([&] {
        AppCore::DataSheet* pane = nullptr;
        AppCore::TButtonBar* toolbar = nullptr;
        shown = tarvo::test::WaitForCrossLinkNode(*pipelines, sheet, pane, toolbar);
        if (!shown) {
            program.RequestQuit();
            return;
        }
        // The code as the node's file holds it, read against the recipes the
        // test's server would have sent.
        frames::OnMain(*pipelines, [&] { pane->LoadDFE(); });
        frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        // Run CrossDF, pressed on the toolbar; done once the output says so
        // and the node shows `rows` rows.
        const auto run = [&](uint64_t rows, uint64_t& seen) {
            ImRect button;
            frames::OnMain(*pipelines, [&] {
                // Without this a "[COMPLETE]" left by an earlier run would satisfy the wait below
                // at once. The second Run depends on it, since the node already shows the 4 rows
                // expected of it.
                pane->DFEditors.ClearOutput();
                for (const AppCore::TButtonBar::Placed& p : toolbar->PlacedThisFrame)
                    if (p.word == "Run CrossDF")
                        button = p.rect;
            });
            pointer.Click(button.GetCenter().x, button.GetCenter().y);
            return frames::WaitFor(*pipelines, [&] {
                seen = pane->RowCount;
                lastOutput = pane->DFEditors.OutputMap.GetText();
                code = pane->DFEditors.Editor1.CodeMap.GetText();
                return pane->DFEditors.OutputMap.GetText().find("[COMPLETE]") != std::string::npos && pane->Linked &&
                       pane->JobStatus.load() == 0 && seen == rows;
            });
        };
        firstRun = run(kAmounts.size(), rowsAfterRun);
        if (!firstRun) {
            program.RequestQuit();
            return;
        }
        // The column menu of Amount, opened on its header cell.
        float x = 0, y = 0;
        frames::OnMain(*pipelines, [&] {
            // The scroll offset is taken off the column's position to get its place in the pane;
            // 40 pixels further right and half the header's height down aim inside the header
            // cell.
            x = pane->CellRect.Min.x + float(pane->ColumnPositions[0] - pane->ScrollX) + 40;
            y = pane->SheetRect.Min.y + float(pane->HeaderHeight) / 2;
        });
        pointer.MoveTo(x, y);
        std::array<float, 4> box{};
        std::vector<std::string> items;
        menuShown = frames::RightClickMenu(*pipelines, "DF_RClickColumnOptions", box) &&
                    frames::WaitFor(*pipelines, [&] { return (items = UILib::UIGetContextMenu()->items).size() > 0; });
        const auto at = std::find(items.begin(), items.end(), "Remove Duplicates");
        if (menuShown && at != items.end()) {
            frames::WaitFrames(*pipelines, 3);
            // Read again after three frames, so that the click goes by where the menu lies now.
            frames::OnMain(*pipelines, [&] { box = program.Hub().ContextMenuRect; });
            // Entries are taken as 22 pixels high, and 11 reaches the middle of one: an entry at
            // index 3 is clicked 3 * 22 + 11 = 77 pixels below the menu's top.
            pointer.Click(box[0] + 30, box[1] + 22.0f * float(at - items.begin()) + 11.0f);
            // The output isn't cleared here, so "[COMPLETE]" may still be the first Run's; the
            // DEDUP in the code and the drop from 12 rows to 4 tell the menu's run apart.
            deduped = frames::WaitFor(*pipelines, [&] {
                code = pane->DFEditors.Editor1.CodeMap.GetText();
                rowsAfterDedup = pane->RowCount;
                lastOutput = pane->DFEditors.OutputMap.GetText();
                return code.find("DEDUP") != std::string::npos &&
                       pane->DFEditors.OutputMap.GetText().find("[COMPLETE]") != std::string::npos &&
                       pane->Linked && pane->JobStatus.load() == 0 && rowsAfterDedup == 4;
            });
        }
        if (deduped) {
            // A Run that lost the step would bring back the source's 12 rows and let this wait
            // time out.
            reran = run(4, rowsAfterRerun);
            frames::OnMain(*pipelines, [&] {
                rowsAfterRerun = pane->RowCount;
                for (uint64_t r = 0; r < pane->RowCount; ++r)
                    shownAmounts.push_back(pane->ShownCellText(r, 0));
            });
        }
        program.RequestQuit();
    });
    // Run() returns after RequestQuit, which is why every way out of the watcher calls it;
    // otherwise the join would never be reached.
    program.Run();
    watcher.join();
    ASSERT_TRUE(shown) << "the data node and its toolbar showed";
    ASSERT_TRUE(firstRun) << "the first Run showed the source's " << kAmounts.size() << " rows: " << rowsAfterRun
                          << "; code " << code << "; output " << lastOutput;
    ASSERT_TRUE(menuShown) << "a right click on the header opened the column menu";
    ASSERT_TRUE(deduped) << "Remove Duplicates left one row per amount: " << rowsAfterDedup << " rows, code " << code
                         << "; output " << lastOutput;
    // run() refreshed `code` during the second Run, so this also shows that running again added no
    // second DEDUP. A:A is Amount, the table's first column.
    EXPECT_EQ(code, "CROSSLINK(\"Src\")\nDEDUP(A:A)") << "the step went at the end of the node's code";
    ASSERT_TRUE(reran) << "the next Run kept the duplicates removed: " << rowsAfterRerun << " rows";
    // Ascending order is expected, not the source's order of first appearance, which would be 30,
    // 10, 20, 40.
    EXPECT_EQ(shownAmounts, (std::vector<std::string>{"10", "20", "30", "40"}));
}

} // namespace
