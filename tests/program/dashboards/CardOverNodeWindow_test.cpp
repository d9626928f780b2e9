// A dashboard card whose formula reads a data node, in the real window: made
// before the node has rows it shows its formula, and once the node has run
// the value line shows the node's sum through the card's number format at
// the card's size; so it does at once when the node is
// renamed (only the formula of the stored line follows the new name, and the
// card reads the node under it), and when the saved project is opened by a
// new start.
#include "program/Composition.h"

#include "app/c_PipelineManager.h"
#include "app/c_Window.h"
#include "dashboards/canvas/CLO_Dashboard.h"
#include "dashboards/panes/SummaryCard.h"
#include "data/values/ColumnTypes.h"
#include "panes/chrome/ButtonBar.h"
#include "panes/datasheet/DataSheet.h"
#include "program/support/CrossLinkNode.h"
#include "program/support/DashboardWindowSupport.h"
#include "sheets/project/SheetManager.h"
#include "support/ProgramFrames.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace frames = tarvo::test::frames;

const std::vector<int> kAmounts = {30, 10, 30, 20, 10, 40, 30, 20, 10, 40, 30, 10};

// The value line of the dashboard's summary card as the card draws it, and
// the line the pane stores.
struct CardSeen {
    std::string line;
    float size = 0.0f;
    bool bold = false;
    std::string equation;
};

CardSeen SeeCard(const std::string& dashboard)
{
    CardSeen seen;
    CLO_Dashboard* dash = CLO_Dashboard::GetPtr(dashboard);
    if (!dash)
        return seen;
    for (DPaneNode& pane : dash->PaneNodes) {
        auto* card = dynamic_cast<SummaryCard*>(pane.Card.get());
        if (!card)
            continue;
        seen.line = card->Lines[1];
        seen.size = card->Formats[1].Size;
        seen.bold = card->Formats[1].Bold;
        seen.equation = pane.Equation;
    }
    return seen;
}

TEST(CardOverNodeWindow, TheValueLineFollowsTheNodesRunAndKeepsItsFormatAndSizeAcrossRenameSaveAndOpen)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    Tarvo::Program program;
    frames::StartNew(program);
    Blocks::SheetManager& sheets = *Blocks::SMGR();
    ASSERT_EQ(sheets.NewSheet(Blocks::SheetManager::ChartSheet, 0, {"", "Canvas", "Dashboard"}, "Dash", -1), "Dash");
    tarvo::test::FradTestTable table;
    table.Columns = {{"Amount", TypeInt, {}, "", 0}, {"Name", TypeText, {}, "", 0}};
    for (size_t r = 0; r < kAmounts.size(); ++r) {
        table.Columns[0].Cells.push_back(std::to_string(kAmounts[r]));
        table.Columns[1].Cells.push_back("n" + std::to_string(r));
    }
    const std::string node = tarvo::test::MakeCrossLinkNode(table);
    ASSERT_EQ(node, "Node");
    std::ofstream(sheets.DataFolder() / (node + ".formula")) << "CROSSLINK(\"Src\")";
    frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);

    TextFormatD style;
    style.Bold = true;
    style.Size = 28.0f;
    style.AlignX = 0.5f;
    const std::string equation = "=SUM(Node!A:A)\x13" + style.ToString() + "\x13#,##0.00";
    CardSeen beforeRun, ran, afterRename, opened;
    bool shown = false, saved = false, ranNode = false, reopened = false, renamed = false;
    const fs::path copy = tarvo::test::ScratchDir("card_over_node") / "Project";
    std::thread watcher([&] {
        AppCore::DataSheet* pane = nullptr;
        AppCore::TButtonBar* toolbar = nullptr;
        shown = tarvo::test::WaitForCrossLinkNode(*pipelines, node, pane, toolbar);
        if (shown) {
            ImRect button;
            frames::OnMain(*pipelines, [&] {
                pane->LoadDFE();
                pane->DFEditors.ClearOutput();
                for (const AppCore::TButtonBar::Placed& p : toolbar->PlacedThisFrame)
                    if (p.word == "Run CrossDF")
                        button = p.rect;
            });
            // The card's value line as its settings page writes it, made
            // before the node has rows: the formula fails and shows as typed.
            frames::OnMain(*pipelines, [&] {
                if (CLO_Dashboard* dash = CLO_Dashboard::GetPtr("Dash"))
                    dash->SetCardData(1, equation, 0);
                beforeRun = SeeCard("Dash");
            });
            frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
            pointer.Click(button.GetCenter().x, button.GetCenter().y);
            ranNode = frames::WaitFor(*pipelines, [&] {
                return pane->DFEditors.OutputMap.GetText().find("[COMPLETE]") != std::string::npos && pane->Linked &&
                       pane->JobStatus.load() == 0 && pane->RowCount == long(kAmounts.size());
            });
            // The run wrote the node's table: the card shows its value.
            frames::WaitFor(*pipelines, [&] { return (ran = SeeCard("Dash")).line == "280.00"; });
            // The node renamed, which rewrites the card's formula.
            frames::OnMain(*pipelines, [&] {
                renamed = Blocks::SMGR()->RenameSheet(node, "Totals");
                afterRename = SeeCard("Dash");
            });
            frames::OnMain(*pipelines, [&] { saved = dashboard_window::SaveProjectCopy(copy); });
        }
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(shown) << "the node and its toolbar showed";
    ASSERT_TRUE(ranNode) << "Run wrote the node's rows";
    ASSERT_TRUE(saved);
    EXPECT_EQ(beforeRun.line, "=SUM(Node!A:A)") << "no rows to sum yet";
    EXPECT_EQ(beforeRun.size, 28.0f);
    // Once the node ran: the sum of its amounts through the card's code, at
    // the card's size.
    EXPECT_EQ(ran.line, "280.00") << ran.equation;
    EXPECT_EQ(ran.size, 28.0f);
    EXPECT_TRUE(ran.bold);
    ASSERT_TRUE(renamed);
    const std::string following = "=SUM(Totals!A:A)" + equation.substr(equation.find('\x13'));
    EXPECT_EQ(afterRename.equation, following) << "only the formula follows the new name";
    EXPECT_EQ(afterRename.line, "280.00");
    EXPECT_EQ(afterRename.size, 28.0f);
    // A new start on the saved copy.
    {
        Tarvo::Program again;
        frames::StartNew(again);
        ASSERT_TRUE(Blocks::SMGR()->OpenProject(copy.string(), 0));
        Blocks::SMGR()->SelectTabName("Dash", -1);
        frames::OpenWindowWithoutConnectPage(again);
        AppCore::PipelineManager* second = again.Pipelines();
        ASSERT_NE(second, nullptr);
        std::thread look([&] {
            reopened = dashboard_window::WaitForDashboard(*second) != nullptr;
            frames::OnMain(*second, [&] { opened = SeeCard("Dash"); });
            again.RequestQuit();
        });
        again.Run();
        look.join();
    }
    ASSERT_TRUE(reopened) << "the dashboard showed again";
    EXPECT_EQ(opened.equation, following) << "the card's stored line";
    EXPECT_EQ(opened.line, "280.00") << opened.equation;
    EXPECT_EQ(opened.size, 28.0f);
    EXPECT_TRUE(opened.bold);
}

} // namespace
