// The data sheet's code and output bars: the ".formula" and ".out" files
// (one zero byte for an empty text, a byte-order mark skipped), a code that
// cannot be written staying modified, the output bar growing with new output,
// a live sheet's output in its graph node, and the code found by sheet name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "dataframe/DF_Graph.h"
#include "interaction/DataframeEditors.h"
#include "panes/ChromeFixture.h"
#include "panes/DataSheet.h"
#include "sheets/DataSConfig.h"
#include "support/TestEnv.h"

namespace {

namespace fs = std::filesystem;

std::string BarsReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void BarsWriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

class DataSheetBarsTest : public panes_test::ChromeTest {
protected:
    void SetUp() override
    {
        ChromeTest::SetUp();
        project = tarvo::test::ScratchDir("bars-project");
        sheets->SetProjectFolder(project, "Bars");
        sheets->CreateProjectFolders();
        AppCore::InstallDataSheetEditorLinks();
        SetDataGraph(&graph);
    }
    void TearDown() override
    {
        SetDataGraph(nullptr);
        Blocks::EditorLinks() = {};
        pane.reset();
        ChromeTest::TearDown();
    }
    fs::path Data() const { return sheets->DataFolder(); }
    // A pane bound to a sheet of that source (no table: the bars need none).
    AppCore::DataSheet& Bind(const std::string& source)
    {
        config = Blocks::DataSConfig("Sales", "");
        config.SourcePath = source;
        pane = std::make_unique<AppCore::DataSheet>(pm.get());
        pane->name = "DataSheet0";
        pane->UpdateDimensions(0, 61, 800, 500);
        pane->ConfigDS(&config);
        return *pane;
    }
    std::string Code() { return pane->DFEditors.Editor1.CodeMap.GetText(); }

    fs::path project;
    GlobalGraph graph;
    Blocks::DataSConfig config;
    std::unique_ptr<AppCore::DataSheet> pane;
};

TEST_F(DataSheetBarsTest, AnEmptyCodeIsOneZeroByteAndABomIsSkipped)
{
    Bind("");
    EXPECT_TRUE(pane->SaveDFE());
    EXPECT_EQ(BarsReadBytes(Data() / "Sales.formula"), std::string(1, '\0'));
    pane->LoadDFE();
    EXPECT_EQ(Code(), "");

    BarsWriteBytes(Data() / "Sales.formula", "\xEF\xBB\xBFSORT(1)");
    BarsWriteBytes(Data() / "Sales.out", "[COMPLETE]\n");
    pane->LoadDFE();
    EXPECT_EQ(Code(), "SORT(1)");
    EXPECT_EQ(pane->DFEditors.OutputMap.GetText(), "[COMPLETE]\n");
    EXPECT_FALSE(pane->IsModified());
    EXPECT_EQ(Blocks::DataframeEditors::GetFormulaString("Sales"), "SORT(1)") << "read from the file";
}

TEST_F(DataSheetBarsTest, ACodeThatCannotBeWrittenStaysModified)
{
    Bind("");
    pane->DFEditors.SetFormulaCode("FILTER(1)", false);
    EXPECT_TRUE(pane->IsModified());
    // A folder where the file should be: the write fails.
    fs::create_directories(Data() / "Sales.formula");
    tarvo::test::StdoutCapture quiet;
    EXPECT_FALSE(pane->SaveDFE());
    EXPECT_TRUE(pane->IsModified()) << "the edit must not be lost at exit";
    fs::remove_all(Data() / "Sales.formula");
    EXPECT_TRUE(pane->SaveDFE());
    EXPECT_FALSE(pane->IsModified());
    EXPECT_EQ(BarsReadBytes(Data() / "Sales.formula"), "FILTER(1)");
}

TEST_F(DataSheetBarsTest, NewOutputGrowsTheBarAndIsSaved)
{
    Bind("");
    pane->COutHeight = 0;
    EXPECT_EQ(pane->ListenForMessage("DF_UpdateOutput", {"Sales", "[RUNNING] a\n[COMPLETE]\n"}), 2);
    EXPECT_GE(pane->COutHeight, 100.0f);
    EXPECT_EQ(BarsReadBytes(Data() / "Sales.out"), "[RUNNING] a\n[COMPLETE]\n");
    EXPECT_EQ(pane->ListenForMessage("DF_UpdateOutput", {"Other", "x"}), 1);
    EXPECT_EQ(pane->ListenForMessage("DF_UpdateOutput", {"Sales", ""}), 1);

    pane->IsCurrentPane = true;
    EXPECT_EQ(pane->ListenForMessage("DF_SetFormula", {"SORT(2)", ""}), 2);
    EXPECT_EQ(Code(), "SORT(2)");
    EXPECT_EQ(pane->ListenForMessage("DF_OutputContextMenu", {"Clear Output"}), 2);
    EXPECT_EQ(pane->DFEditors.OutputMap.GetText(), "");
}

TEST_F(DataSheetBarsTest, ALiveSheetKeepsItsOutputInItsGraphNode)
{
    graph.AddNode("Sales", 0, GGNode::CrossLink, "");
    Bind("|Crosslink");
    graph.Nodes[1].EvalMsg = "[COMPLETE]\n";
    pane->LoadDFE();
    EXPECT_EQ(pane->DFEditors.OutputMap.GetText(), "[COMPLETE]\n");
    pane->DFEditors.SetOutput("[ FAILED ]\n");
    pane->SaveOutput();
    EXPECT_EQ(graph.Nodes[1].EvalMsg, "[ FAILED ]\n");
    EXPECT_FALSE(fs::exists(Data() / "Sales.out")) << "no file for a live sheet";

    // A run refused while the graph evaluates; a run clears and collapses the output.
    pane->COutHeight = 120;
    graph.Evaluating = true;
    pane->ExecuteScript();
    EXPECT_EQ(pane->COutHeight, 120.0f);
    graph.Evaluating = false;
}

} // namespace
