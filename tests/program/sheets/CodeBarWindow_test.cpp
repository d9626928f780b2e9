// The real program runs a cross-link data sheet's step code typed by the
// user: a click in the code bar and typed text give the sheet its code, the
// toolbar's "Run CrossDF" runs it on this machine, and the output bar shows
// the run's "[COMPLETE]" line in its tag colour on a screenshot; Ctrl+Z in
// the code bar takes typed code back one edit at a time and Ctrl+Y brings it
// back.
#include "program/Composition.h"

#include "program/support/CrossLinkNode.h"

#include "app/c_PipelineManager.h"
#include "app/c_Window.h"
#include "app/user_AppDataIO.h"
#include "data/values/ColumnTypes.h"
#include "dataframe/graph/DF_Graph.h"
#include "panes/chrome/ButtonBar.h"
#include "panes/datasheet/DataSheet.h"
#include "sheets/project/SheetManager.h"
#include "support/FradTestWriter.h"
#include "support/ProgramFrames.h"
#include "support/Screenshot.h"
#include "support/TestEnv.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The program on a new project with a cross-link sheet "Node" that takes
// its data from a source table.
class CodeBarWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs the virtual display";
        tarvo::test::frames::StartNew(program);
    }
    void MakeNode(const tarvo::test::FradTestTable& table)
    {
        sheet = tarvo::test::MakeCrossLinkNode(table);
        ASSERT_EQ(sheet, "Node");
    }
    // Opens the window and runs the steps on a watcher thread once the sheet
    // shows with its code bar; whether it showed.
    bool Run(const std::function<void(AppCore::DataSheet&, AppCore::TButtonBar&, tarvo::test::frames::Pointer&)>& steps)
    {
        tarvo::test::frames::OpenWindowWithoutConnectPage(program);
        pipelines = program.Pipelines();
        if (!pipelines)
            return false;
        bool shown = false;
        std::thread watcher([&] {
            AppCore::DataSheet* pane = nullptr;
            AppCore::TButtonBar* toolbar = nullptr;
            shown = tarvo::test::WaitForCrossLinkNode(*pipelines, sheet, pane, toolbar);
            if (shown) {
                tarvo::test::frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
                steps(*pane, *toolbar, pointer);
            }
            program.RequestQuit();
        });
        program.Run();
        watcher.join();
        return shown;
    }

    Tarvo::Program program;
    AppCore::PipelineManager* pipelines = nullptr;
    std::string sheet;
};

TEST_F(CodeBarWindow, TypedStepCodeRunsFromTheToolbarAndTheOutputBarShowsComplete)
{
    tarvo::test::FradTestTable table;
    table.Columns = {{"Amount", TypeInt, {}, "", 0}, {"Name", TypeText, {}, "", 0}};
    for (int r = 0; r < 12; ++r) {
        table.Columns[0].Cells.push_back(std::to_string((r * 7 + 5) % 12 + 100));
        table.Columns[1].Cells.push_back("n" + std::to_string(r));
    }
    ASSERT_NO_FATAL_FAILURE(MakeNode(table));
    GlobalGraph* graph = DataGraph();

    const std::string shot = tarvo::test::ShotPath("code_bar_output.png");
    const std::string before = tarvo::test::ShotPath("code_bar_empty.png");
    const std::string typedShot = tarvo::test::ShotPath("code_bar_typed.png");
    for (const std::string& png : {shot, before, typedShot})
        fs::remove(png);
    const std::string code = "CROSSLINK(\"Src\")\nSORT(A:A)";
    bool shown = false, focused = false, typed = false, ran = false;
    std::string typedCode, output, firstShown;
    ImRect codeBar;
    AppCore::SDCell cellBefore{-1, -1}, cellAfter{-1, -1};
    std::vector<std::pair<int, int>> caret;
    float outputTop = 0, outputBottom = 0, outputLeft = 0, outputRight = 0;
    float originX = 0, originY = 0; // the window on the screen
    uint32_t completeColour = 0;
    shown = Run([&](AppCore::DataSheet& paneRef, AppCore::TButtonBar& toolbarRef, tarvo::test::frames::Pointer& pointer) {
        AppCore::DataSheet* pane = &paneRef;
        AppCore::TButtonBar* toolbar = &toolbarRef;
        float x = 0, y = 0, cx = 0, cy = 0, lineEndX = 0;
        originX = float(pointer.OriginX());
        originY = float(pointer.OriginY());
        tarvo::test::frames::OnMain(*pipelines, [&] {
            x = pane->posX + 60;
            y = pane->posY + 30;
            codeBar = ImRect(pane->posX + originX, pane->posY + originY, pane->posX + pane->sizeX + originX,
                             pane->posY + pane->IDEHeight + originY);
        });
        std::system(("import -window root '" + before + "' 2>/dev/null").c_str());
        // A click in the code bar makes it the active input; typed keys go there.
        pointer.Click(x, y);
        focused = tarvo::test::frames::WaitFor(*pipelines, [&] { return pane->DFEditors.Editor1.CodeMap.focused; });
        if (!focused)
            return;
        // The editor pairs brackets and quotes as they are typed: the caret
        // tells how far the typing has come.
        pointer.Type(code, [&] {
            const auto selection = pane->DFEditors.Editor1.CodeMap.GetSelection();
            return selection.empty() ? -1 : selection[0].first;
        });
        typed = tarvo::test::frames::WaitFor(*pipelines, [&] {
            typedCode = pane->DFEditors.Editor1.CodeMap.GetText();
            return typedCode == code;
        });
        if (!typed)
            return;
        tarvo::test::frames::WaitFor(*pipelines, [] { return true; });
        std::system(("import -window root '" + typedShot + "' 2>/dev/null").c_str());
        // "Run CrossDF" is the first button right of the toolbar's label box.
        float bx = 0, by = 0;
        tarvo::test::frames::OnMain(*pipelines, [&] {
            bx = toolbar->posX + toolbar->LabelBoxWidth + 5 + 40;
            by = toolbar->posY + 17;
        });
        pointer.Click(bx, by);
        ran = tarvo::test::frames::WaitFor(*pipelines, [&] {
            output = pane->DFEditors.OutputMap.GetText();
            firstShown = pane->Linked && pane->RowCount == 12 ? pane->ShownCellText(0, 0) : "";
            return output.find("[COMPLETE]") != std::string::npos && pane->COutHeight > 0 && firstShown == "100";
        });
        tarvo::test::frames::WaitFor(*pipelines, [] { return true; });
        tarvo::test::frames::OnMain(*pipelines, [&] {
            outputLeft = pane->posX;
            outputRight = pane->posX + pane->sizeX;
            outputTop = pane->posY + pane->sizeY - pane->COutHeight;
            outputBottom = pane->posY + pane->sizeY;
            const UILib::UITextFormat& format = pane->DFEditors.OutputMap.format;
            if (format.fonts.size() > 5)
                completeColour = format.fonts[5].color;
        });
        std::system(("import -window root '" + shot + "' 2>/dev/null").c_str());

        // Back from the table to the code bar: a click on cell B3 gives the
        // table the keyboard, a click at the end of the code's first line the
        // code bar, and the arrows then move the caret, not the active cell.
        tarvo::test::frames::OnMain(*pipelines, [&] {
            cx = pane->CellRect.Min.x + float(pane->ColumnPositions[1] - pane->ScrollX) + 20;
            cy = pane->CellRect.Min.y + 2.5f * float(pane->RowHeight);
            lineEndX = pane->posX + 400;
        });
        pointer.Click(cx, cy);
        tarvo::test::frames::WaitFor(*pipelines, [&] { return pane->ActiveCell[1] == 2; });
        tarvo::test::frames::OnMain(*pipelines, [&] { cellBefore = pane->ActiveCell; });
        pointer.Click(lineEndX, y);
        tarvo::test::frames::WaitFor(*pipelines, [&] { return pane->DFEditors.Editor1.CodeMap.focused; });
        std::system("xdotool key --delay 80 Down Left Left 2>/dev/null");
        tarvo::test::frames::WaitFor(*pipelines, [&] {
            caret = pane->DFEditors.Editor1.CodeMap.GetSelection();
            cellAfter = pane->ActiveCell;
            return caret.size() == 1 && caret[0].first == int(code.size()) - 2;
        });
    });
    ASSERT_TRUE(shown) << "the cross-link sheet is shown with its code bar";
    ASSERT_TRUE(focused) << "a click in the code bar focuses it";
    ASSERT_TRUE(typed) << "typed text reaches the code bar: " << typedCode;
    // The typed code drawn in the code bar (black code text on white).
    const auto inBar = [&](const std::string& png) {
        return tarvo::test::PixelsOfColour(png, 0x000000, int(codeBar.Min.x), int(codeBar.Min.y),
                                                   int(codeBar.Max.x), int(codeBar.Max.y));
    };
    EXPECT_EQ(inBar(before), 0u) << before;
    EXPECT_GT(inBar(typedShot), 50u) << typedShot;
    ASSERT_TRUE(ran) << "Run CrossDF ran the step code: " << output << " first row " << firstShown;
    EXPECT_EQ(graph->Nodes[size_t(graph->IndexFromDFName(sheet))].EvalRes, 0);
    ASSERT_TRUE(fs::exists(shot));
    EXPECT_EQ(completeColour, 0x008000u);
    // "[COMPLETE]" in the tag's green inside the output bar, nowhere above it.
    EXPECT_GT(tarvo::test::PixelsOfColour(shot, completeColour, int(outputLeft + originX),
                                                  int(outputTop + originY), int(outputRight + originX),
                                                  int(outputBottom + originY)),
              20u)
        << shot;
    EXPECT_EQ(cellBefore, (AppCore::SDCell{1, 2})) << "the click chose B3 (column, row)";
    EXPECT_EQ(caret, (std::vector<std::pair<int, int>>{{int(code.size()) - 2, int(code.size()) - 2}}))
        << "Down and Left twice from the end of the first line";
    EXPECT_EQ(cellAfter, cellBefore) << "keys for the code bar leave the table alone";
}

// Each typed character lands in a frame of its own, so each is one step of
// the application's history; the code bar holds the keyboard throughout.
TEST_F(CodeBarWindow, CtrlZInTheCodeBarTakesEachTypedEditBackAndCtrlYBringsItBack)
{
    tarvo::test::FradTestTable table;
    table.Columns = {{"Amount", TypeInt, {}, "", 0}};
    for (int r = 0; r < 4; ++r)
        table.Columns[0].Cells.push_back(std::to_string(r));
    ASSERT_NO_FATAL_FAILURE(MakeNode(table));

    bool focused = false, typed = true;
    std::vector<std::string> states; // the code before the first key and after each one
    std::vector<std::string> undone, redone;
    const bool shown = Run([&](AppCore::DataSheet& pane, AppCore::TButtonBar&, tarvo::test::frames::Pointer& pointer) {
        float x = 0, y = 0;
        tarvo::test::frames::OnMain(*pipelines, [&] {
            x = pane.posX + 60;
            y = pane.posY + 30;
        });
        pointer.Click(x, y);
        focused = tarvo::test::frames::WaitFor(*pipelines, [&] { return pane.DFEditors.Editor1.CodeMap.focused; });
        if (!focused)
            return;
        const auto text = [&] { return pane.DFEditors.Editor1.CodeMap.GetText(); };
        const auto read = [&] {
            std::string now;
            tarvo::test::frames::OnMain(*pipelines, [&] { now = text(); });
            return now;
        };
        states.push_back(read());
        for (const char* key : {"S", "O", "R", "T", " ", "x"}) {
            typed = typed && pointer.Type(key, [&] { return text().size(); });
            states.push_back(read());
        }
        // Each Ctrl+Z and Ctrl+Y must change the code; a walk stops at the first that does not.
        for (const char* key : {"z", "y"}) {
            std::vector<std::string>& walked = *key == 'z' ? undone : redone;
            for (size_t i = 1; typed && i < states.size(); ++i) {
                const std::string before = read();
                if (!pointer.Shortcut({"ctrl", key}, [&] { return text() != before; }))
                    break;
                walked.push_back(read());
            }
        }
    });
    ASSERT_TRUE(shown) << "the cross-link sheet is shown with its code bar";
    ASSERT_TRUE(focused) << "a click in the code bar focuses it";
    ASSERT_TRUE(typed);
    ASSERT_EQ(states.size(), 7u);
    EXPECT_EQ(states.back(), states.front() + "SORT x");
    // Undo walks the typed states back one by one, redo walks them forward.
    const std::vector<std::string> back(states.rbegin() + 1, states.rend());
    const std::vector<std::string> forward(states.begin() + 1, states.end());
    EXPECT_EQ(undone, back);
    EXPECT_EQ(redone, forward);
}

} // namespace
