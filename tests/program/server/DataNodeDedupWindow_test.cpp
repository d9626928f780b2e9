// Remove Duplicates on a data node, in the real window: the column menu's
// entry puts the DEDUP step of the column at the end of the node's code and
// runs the node, so the next Run, which writes the node's table anew from its
// source, repeats it and the duplicates stay removed; its undo and redo take
// the step out and put it back, with the rows.
#include "program/Composition.h"

#include "app/c_PipelineManager.h"
#include "app/c_Window.h"
#include "data/values/ColumnTypes.h"
#include "interaction/layer/InteractionLayer.h"
#include "panes/chrome/ButtonBar.h"
#include "panes/datasheet/DataSheet.h"
#include "program/support/CrossLinkNode.h"
#include "support/ProgramFrames.h"
#include "ui/context/UIContextMenu.h"
#include "ui/widgets/UIWidgets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace frames = tarvo::test::frames;

// The amounts of the source, 12 rows with 4 distinct values.
const std::vector<int> kAmounts = {30, 10, 30, 20, 10, 40, 30, 20, 10, 40, 30, 10};

// A data node over a source of the amounts above, shown in the real window
// with its code bar open; the watcher thread drives it as a user would.
class DedupWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs the virtual display";
        frames::StartNew(program);
        tarvo::test::FradTestTable table;
        table.Columns = {{"Amount", TypeInt, {}, "", 0}, {"Name", TypeText, {}, "", 0}};
        for (size_t r = 0; r < kAmounts.size(); ++r) {
            table.Columns[0].Cells.push_back(std::to_string(kAmounts[r]));
            table.Columns[1].Cells.push_back("n" + std::to_string(r));
        }
        sheet = tarvo::test::MakeCrossLinkNode(table);
        ASSERT_EQ(sheet, "Node");
        std::ofstream(Blocks::SMGR()->DataFolder() / (sheet + ".formula")) << kSource;
        frames::OpenWindowWithoutConnectPage(program);
        pipelines = program.Pipelines();
        ASSERT_NE(pipelines, nullptr);
    }

    // Runs `steps` on a watcher thread once the node and its toolbar show,
    // with the code as the node's file holds it, then quits the program.
    bool Drive(const std::function<void()>& steps)
    {
        bool shown = false;
        std::thread watcher([&] {
            AppCore::TButtonBar* bar = nullptr;
            shown = tarvo::test::WaitForCrossLinkNode(*pipelines, sheet, pane, bar);
            toolbar = bar;
            if (shown) {
                frames::OnMain(*pipelines, [&] { pane->LoadDFE(); });
                pointer = std::make_unique<frames::Pointer>(*pipelines, program.Window()->GetParameters().Window);
                steps();
            }
            program.RequestQuit();
        });
        program.Run();
        watcher.join();
        return shown;
    }

    // Waits until the node shows `rows` rows after a run that completed;
    // the code and output shown meanwhile stay readable for the messages.
    bool WaitForRows(uint64_t rows)
    {
        return frames::WaitFor(*pipelines, [&] {
            seenRows = pane->RowCount;
            output = pane->DFEditors.OutputMap.GetText();
            code = pane->DFEditors.Editor1.CodeMap.GetText();
            return output.find("[COMPLETE]") != std::string::npos && pane->Linked && pane->JobStatus.load() == 0 &&
                   seenRows == rows;
        });
    }

    // Run CrossDF, pressed on the toolbar; done once the node shows `rows`.
    bool Run(uint64_t rows)
    {
        ImRect button;
        frames::OnMain(*pipelines, [&] {
            pane->DFEditors.ClearOutput();
            for (const AppCore::TButtonBar::Placed& p : toolbar->PlacedThisFrame)
                if (p.word == "Run CrossDF")
                    button = p.rect;
        });
        pointer->Click(button.GetCenter().x, button.GetCenter().y);
        return WaitForRows(rows);
    }

    // Remove Duplicates from the column menu of Amount, opened on its header
    // cell; done once the code holds the step and the node shows 4 rows.
    bool RemoveDuplicates()
    {
        float x = 0, y = 0;
        frames::OnMain(*pipelines, [&] {
            pane->DFEditors.ClearOutput();
            x = pane->CellRect.Min.x + float(pane->ColumnPositions[0] - pane->ScrollX) + 40;
            y = pane->SheetRect.Min.y + float(pane->HeaderHeight) / 2;
        });
        pointer->MoveTo(x, y);
        std::array<float, 4> box{};
        std::vector<std::string> items;
        menuShown = frames::RightClickMenu(*pipelines, "DF_RClickColumnOptions", box) &&
                    frames::WaitFor(*pipelines, [&] { return (items = UILib::UIGetContextMenu()->items).size() > 0; });
        const auto at = std::find(items.begin(), items.end(), "Remove Duplicates");
        if (!menuShown || at == items.end())
            return false;
        frames::WaitFrames(*pipelines, 3);
        frames::OnMain(*pipelines, [&] { box = program.Hub().ContextMenuRect; });
        pointer->Click(box[0] + 30, box[1] + 22.0f * float(at - items.begin()) + 11.0f);
        return frames::WaitFor(*pipelines, [&] { return pane->DFEditors.Editor1.CodeMap.GetText().find("DEDUP") !=
                                                        std::string::npos; }) &&
               WaitForRows(4);
    }

    // The amounts the node shows, top to bottom.
    std::vector<std::string> ShownAmounts()
    {
        std::vector<std::string> shown;
        frames::OnMain(*pipelines, [&] {
            for (long r = 0; r < long(pane->RowCount); ++r)
                shown.push_back(pane->ShownCellText(r, 0));
        });
        return shown;
    }

    // The code as the node's file holds it now (what the next Run reads).
    std::string SavedCode() const
    {
        std::ifstream in(Blocks::SMGR()->DataFolder() / (sheet + ".formula"));
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        while (!text.empty() && (text.back() == '\n' || text.back() == '\0'))
            text.pop_back();
        return text;
    }

    static constexpr const char* kSource = "CROSSLINK(\"Src\")";
    static constexpr const char* kDeduped = "CROSSLINK(\"Src\")\nDEDUP(A:A)";

    Tarvo::Program program;
    std::string sheet;
    AppCore::PipelineManager* pipelines = nullptr;
    AppCore::DataSheet* pane = nullptr;
    AppCore::TButtonBar* toolbar = nullptr;
    std::unique_ptr<frames::Pointer> pointer;
    bool menuShown = false;
    uint64_t seenRows = 0;
    std::string code, output;
};

TEST_F(DedupWindow, RemoveDuplicatesOnADataNodeSurvivesTheNextRun)
{
    bool firstRun = false, deduped = false, reran = false;
    uint64_t rowsAfterRun = 0, rowsAfterDedup = 0;
    std::string dedupCode;
    std::vector<std::string> shownAmounts;
    ASSERT_TRUE(Drive([&] {
        firstRun = Run(kAmounts.size());
        rowsAfterRun = seenRows;
        deduped = firstRun && RemoveDuplicates();
        rowsAfterDedup = seenRows;
        dedupCode = code;
        reran = deduped && Run(4);
        if (reran)
            shownAmounts = ShownAmounts();
    })) << "the data node and its toolbar showed";
    ASSERT_TRUE(firstRun) << "the first Run showed the source's " << kAmounts.size() << " rows: " << rowsAfterRun
                          << "; code " << code << "; output " << output;
    ASSERT_TRUE(menuShown) << "a right click on the header opened the column menu";
    ASSERT_TRUE(deduped) << "Remove Duplicates left one row per amount: " << rowsAfterDedup << " rows, code " << code
                         << "; output " << output;
    EXPECT_EQ(dedupCode, kDeduped) << "the step went at the end of the node's code";
    ASSERT_TRUE(reran) << "the next Run kept the duplicates removed: " << seenRows << " rows";
    EXPECT_EQ(shownAmounts, (std::vector<std::string>{"10", "20", "30", "40"}));
}

// Undo and redo of Remove Duplicates, from the sheet (Ctrl+Z, Ctrl+Y) and
// from inside the code editor (Ctrl+Z, Ctrl+Shift+Z): each takes the step out
// of the code, or puts it back, and the rows follow at once; the file the next
// Run reads follows the editor, so a Run after them shows the same rows.
TEST_F(DedupWindow, UndoAndRedoOfRemoveDuplicatesTakeTheStepAndTheRowsBackAndForth)
{
    struct Step {
        const char* where;   // "sheet" or "code": what holds the keyboard
        const char* keys;    // as xdotool names them
        const char* code;    // the code shown after the keys
        uint64_t rows;       // and the rows
    };
    const std::vector<Step> steps = {
        {"sheet", "ctrl+z", kSource, kAmounts.size()},
        {"sheet", "ctrl+y", kDeduped, 4},
        {"code", "ctrl+z", kSource, kAmounts.size()},
        {"code", "ctrl+shift+z", kDeduped, 4},
        {"code", "ctrl+z", kSource, kAmounts.size()},
    };
    bool deduped = false, reran = false;
    std::vector<std::string> failures;
    std::vector<std::string> amountsAfterRerun;
    ASSERT_TRUE(Drive([&] {
        deduped = Run(kAmounts.size()) && RemoveDuplicates();
        if (!deduped)
            return;
        for (size_t i = 0; i < steps.size(); ++i) {
            const Step& step = steps[i];
            // A click on a cell gives the keyboard to the sheet; one in the
            // code bar gives it to the code editor.
            float x = 0, y = 0;
            frames::OnMain(*pipelines, [&] {
                pane->DFEditors.ClearOutput();
                if (std::string(step.where) == "sheet") {
                    x = pane->CellRect.Min.x + float(pane->ColumnPositions[0] - pane->ScrollX) + 20;
                    y = pane->CellRect.Min.y + 8;
                } else {
                    x = float(pane->posX) + float(pane->sizeX) / 2;
                    y = float(pane->posY) + float(pane->IDEHeight) / 2;
                }
            });
            pointer->Click(x, y);
            const bool codeFocused = frames::WaitFor(*pipelines, [&] {
                return pane->DFEditors.Editor1.CodeMap.focused == (std::string(step.where) == "code");
            });
            frames::Xdo(std::string("key ") + step.keys);
            const bool followed = codeFocused && WaitForRows(step.rows) && code == step.code;
            const std::string saved = SavedCode();
            if (!followed || saved != step.code)
                failures.push_back("step " + std::to_string(i + 1) + " in the " + step.where +
                                   (codeFocused ? "" : " (focus not taken)") + ": code '" + code + "', file '" +
                                   saved + "', " + std::to_string(seenRows) + " rows; output " + output);
        }
        reran = Run(kAmounts.size());
        amountsAfterRerun = ShownAmounts();
    })) << "the data node and its toolbar showed";
    ASSERT_TRUE(deduped) << "Remove Duplicates ran: " << seenRows << " rows, code " << code;
    EXPECT_EQ(failures, std::vector<std::string>{});
    EXPECT_TRUE(reran) << "a Run after the undo showed every source row: " << seenRows << " rows";
    std::vector<std::string> source;
    for (int amount : kAmounts)
        source.push_back(std::to_string(amount));
    EXPECT_EQ(amountsAfterRerun, source);
}

} // namespace
