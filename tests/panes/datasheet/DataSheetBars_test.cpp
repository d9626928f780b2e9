// The data sheet's code and output bars: the ".formula" and ".out" files
// (one zero byte for an empty text, a byte-order mark skipped), a code that
// cannot be written staying modified, the output bar growing with new output,
// a live sheet's output in its graph node, the code found by sheet name, and
// the outline around the part of the pane that has the keyboard.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "dataframe/graph/DF_Graph.h"
#include "dataframe/graph/DF_GraphSeams.h"
#include "interaction/editors/DataframeEditors.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/layer/FocusManager.h"
#include "panes/chrome/ChromeFixture.h"
#include "panes/datasheet/DataSheet.h"
#include "sheets/tiles/DataSConfig.h"
#include "support/LiveGraphNode.h"
#include "support/Patience.h"
#include "support/TestEnv.h"
#include "ui/context/InputStateData.h"
#include "ui/context/UIStatus.h"
#include "ui/context/UIContextMenu.h"
#include "ui/widgets/UIWidgets.h"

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
    // One frame of the pane alone with the focus layer around it.
    void Frame(const std::vector<tarvo::test::UiEvent>& events)
    {
        harness->Frame(events, [this] {
            layer->PreRenderSetup();
            pane->DrawPane();
            layer->PostRenderSetup();
        });
        harness->EndFrame();
    }
    // A press and release at a window position, one event per frame.
    void Click(float x, float y, int button = 0)
    {
        using tarvo::test::UiEvent;
        Frame({UiEvent::Move(x, y)});
        Frame({UiEvent::ButtonDown(button)});
        Frame({UiEvent::ButtonUp(button)});
    }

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

TEST_F(DataSheetBarsTest, AStepFileLargerThanTheGraphReadsOpensReadOnlyAndIsNeverWrittenOver)
{
    // Up to the limit the file is the editor's text; past it, left alone.
    struct Case {
        uint64_t size;
        bool opened;
    };
    const fs::path path = Data() / "Sales.formula";
    for (const Case& test : {Case{GlobalGraph::kMaxCodeBytes, true}, Case{GlobalGraph::kMaxCodeBytes + 1, false}}) {
        BarsWriteBytes(path, "SORT(1)\n");
        fs::resize_file(path, test.size);
        const Blocks::SheetCodeFile code = Blocks::ReadSheetCodeFile(path);
        EXPECT_EQ(code.refused.empty(), test.opened) << test.size;
        EXPECT_EQ(code.text.size(), test.opened ? test.size : 0u) << test.size;
        if (!test.opened) {
            EXPECT_NE(code.refused.find("left as it is"), std::string::npos) << code.refused;
        }
    }

    Bind("");
    tarvo::test::StdoutCapture quiet;
    pane->LoadDFE();
    EXPECT_EQ(Code(), "");
    EXPECT_TRUE((pane->DFEditors.Editor1.CodeMap.mode == UILib::UITextMap::ModeReadOnly));
    EXPECT_NE(pane->DFEditors.CodeRefused.find("read-only"), std::string::npos);
    // Nothing reaches the editor, and nothing the pane saves or runs
    // replaces the file with the editor's empty text.
    pane->DFEditors.SetFormulaCode("FILTER(1)", false);
    pane->DFEditors.SetFormulaCode("FILTER(2)", true);
    EXPECT_EQ(Code(), "");
    EXPECT_FALSE(pane->IsModified());
    EXPECT_TRUE(pane->SaveDFE());
    pane->SaveToDisk();
    pane->ExecuteScript();
    config.NbCols = 2;
    pane->AddDedupStep(0);
    pane->RunWithCode("SORT(3)");
    EXPECT_EQ(Code(), "");
    EXPECT_EQ(fs::file_size(path), GlobalGraph::kMaxCodeBytes + 1);
    EXPECT_EQ(BarsReadBytes(path).substr(0, 8), "SORT(1)\n");

    // A file that fits again is edited as usual.
    BarsWriteBytes(path, "SORT(2)");
    pane->LoadDFE();
    EXPECT_EQ(Code(), "SORT(2)");
    EXPECT_FALSE((pane->DFEditors.Editor1.CodeMap.mode == UILib::UITextMap::ModeReadOnly));
    pane->DFEditors.SetFormulaCode("FILTER(1)", false);
    EXPECT_TRUE(pane->SaveDFE());
    EXPECT_EQ(BarsReadBytes(path), "FILTER(1)");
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

    // Shown in the user's slot: the pane the bars' commands act on.
    pane->visibleSlot = 0;
    hub->SavedSettings.SelectedSheet = 0;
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

// Run starts from the code on screen: typed and not yet saved (the save
// waits for a pause), it is written to the sheet's file before the run.
TEST_F(DataSheetBarsTest, RunSavesTheCodeOnScreenFirst)
{
    graph.AddNode("Sales", 0, GGNode::CrossLink, "");
    Bind("|Crosslink");
    BarsWriteBytes(Data() / "Sales.formula", "SORT(1)");
    pane->LoadDFE();
    pane->DFEditors.SetFormulaCode("SORT(1)\nTOP(3)", false);
    ASSERT_TRUE(pane->IsModified());
    tarvo::test::StdoutCapture quiet;
    pane->ExecuteScript();
    EXPECT_EQ(BarsReadBytes(Data() / "Sales.formula"), "SORT(1)\nTOP(3)");
    EXPECT_FALSE(pane->IsModified());
}

TEST_F(DataSheetBarsTest, DraggingABarsEdgeResizesItAndTheTableKeepsItsHeaderRow)
{
    using tarvo::test::UiEvent;
    Bind("");
    pane->visibleSlot = 0;
    pane->IDEHeight = 100;
    pane->COutHeight = 100;
    // The pane spans y 61 to 561; the header row is 26 pixels.
    const struct {
        const char* what;
        const char* grip;
        float from, to;
        float code, output;
    } cases[] = {
        {"the code bar grows", "DF_DragIDE0", 61 + 99, 61 + 200, 200, 100},
        {"the code bar squeezes the output bar", "DF_DragIDE0", 61 + 199, 61 + 470, 470, 4},
        {"past the table the output bar closes", "DF_DragIDE0", 61 + 469, 61 + 495, 474, 0},
        {"the code bar keeps two pixels", "DF_DragIDE0", 61 + 473, 20, 2, 0},
        {"the output bar's upper edge", "DF_DragOut0", 561 - 100 + 2, 561 - 150, 100, 150},
        {"the output bar squeezes the code bar", "DF_DragOut0", 561 - 100 + 2, 61 + 10, 0, 474},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.grip) == "DF_DragOut0") {
            pane->IDEHeight = 100;
            pane->COutHeight = 100;
        }
        Frame({UiEvent::Move(300, c.from)});
        EXPECT_TRUE(Blocks::FM()->HasMFocus(50, c.grip)) << "the resize cursor over the edge";
        Frame({UiEvent::ButtonDown()});
        EXPECT_TRUE(Blocks::FM()->HasFocus(60, c.grip));
        Frame({UiEvent::Move(300, c.to)});
        Frame({UiEvent::ButtonUp()});
        EXPECT_FALSE(Blocks::FM()->HasFocus(60, c.grip)) << "the release ends the drag";
        EXPECT_FLOAT_EQ(pane->IDEHeight, c.code);
        EXPECT_FLOAT_EQ(pane->COutHeight, c.output);
        EXPECT_FLOAT_EQ(float(config.IDEHeight), c.code) << "the layout reaches the configuration";
        EXPECT_FLOAT_EQ(float(config.COutHeight), c.output);
        Frame({UiEvent::Move(300, 300)});
    }
}

TEST_F(DataSheetBarsTest, APressInABarGivesItTheKeyboardAndARightClickOpensTheOutputMenu)
{
    using tarvo::test::UiEvent;
    Bind("");
    pane->visibleSlot = 0;
    pane->IDEHeight = 100;
    pane->COutHeight = 100;
    hub->ButtonBarMode = AppCore::AppDataIO::ButtonBarSpreadsheet;
    Frame({});
    Click(300, 61 + 40);
    EXPECT_TRUE(Blocks::FM()->HasFocus(9, "DF_Formula_0"));
    EXPECT_TRUE(pane->DFEditors.Editor1.CodeMap.focused) << "the code editor takes the typed keys";
    EXPECT_EQ(hub->ButtonBarMode, AppCore::AppDataIO::ButtonBarData) << "the toolbar shows the Data buttons";
    Frame({UiEvent::Char('x')});
    EXPECT_EQ(Code(), "x");
    // Ctrl and "=" zoom the code, not the table, while the code bar has the keys.
    {
        tarvo::test::StdoutCapture quiet;
        ASSERT_EQ(sheets->NewSheet(Blocks::SheetManager::DataSheet, 0, {}, "Sales", -1), "Sales");
    }
    Frame({});
    const int codeZoom = Blocks::Zoom().CodeZoomLevel, sheetZoom = Blocks::Zoom().SheetZoomLevel;
    for (UiEvent e : {UiEvent::KeyDown(GLFW_KEY_LEFT_CONTROL), UiEvent::KeyDown(GLFW_KEY_EQUAL),
                      UiEvent::KeyUp(GLFW_KEY_EQUAL), UiEvent::KeyUp(GLFW_KEY_LEFT_CONTROL)})
        Frame({e});
    EXPECT_EQ(Blocks::Zoom().CodeZoomLevel, std::min(codeZoom + 1, 7));
    EXPECT_EQ(Blocks::Zoom().SheetZoomLevel, sheetZoom);
    EXPECT_EQ(Code(), "x") << "the zoom key types nothing";
    Blocks::Zoom().CodeZoomLevel = codeZoom;

    Click(300, 561 - 40);
    EXPECT_TRUE(Blocks::FM()->HasFocus(10, "DF_Output0"));
    EXPECT_FALSE(pane->DFEditors.Editor1.CodeMap.focused);

    for (const bool wrapped : {false, true}) {
        SCOPED_TRACE(wrapped ? "wrapped" : "unwrapped");
        pane->DFEditors.OutputWrap = wrapped;
        Blocks::FM()->ClearFocus();
        Frame({UiEvent::ButtonDown(1)});
        EXPECT_TRUE(Blocks::FM()->HasFocus(21, "DF_OutputContextMenu"));
        const UILib::UIContextMenu* menu = UILib::UIGetContextMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->name, "DF_OutputContextMenu");
        EXPECT_EQ(menu->items, (std::vector<std::string>{"Copy", wrapped ? "Unwrap Text" : "Wrap Text", "----",
                                                         "Clear Output"}));
        Frame({UiEvent::ButtonUp(1)});
    }
}

// The box of every vertex drawn in the focus outline's colour; empty when none.
ImRect BarsOutlineBounds(const ImDrawData* data)
{
    ImRect box(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
    const ImU32 blue = IM_COL32(0x22, 0x8B, 0xC5, 0);
    for (int l = 0; data && l < data->CmdListsCount; ++l)
        for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer)
            if ((v.col & 0x00FFFFFF) == blue && (v.col >> 24) != 0)
                box.Add(v.pos);
    return box;
}

// The toolbar's Run goes to the panes in turn until one takes it: a node
// pane that was drawn in the user's slot and has been hidden since (or moved
// to the other half) lets it pass to the node the user now sees.
TEST_F(DataSheetBarsTest, RunReachesTheNodeShownNotOneHiddenSinceItLastDrew)
{
    graph.AddNode("Data3", 0, GGNode::CrossLink, "");
    graph.AddNode("Data15", 0, GGNode::CrossLink, "");
    hub->SavedSettings.SelectedSheet = 0;
    const struct {
        const char* what;
        bool exited; // hidden through the registry's ExitPane
        int slot;    // the slot the earlier pane is left in
    } cases[] = {
        {"hidden by a tab switch", true, -1},
        {"left in the other half of a split", false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Blocks::DataSConfig earlier("Data3", ""), shown("Data15", "");
        earlier.SourcePath = shown.SourcePath = "|Crosslink";
        AppCore::DataSheet hiddenPane(pm.get()), shownPane(pm.get());
        hiddenPane.name = "DataSheet3";
        shownPane.name = "DataSheet15";
        {
            tarvo::test::StdoutCapture quiet;
            hiddenPane.ConfigDS(&earlier);
            shownPane.ConfigDS(&shown);
        }
        // The earlier node was drawn as the current pane, then left the slot.
        hiddenPane.visibleSlot = 0;
        hiddenPane.IsCurrentPane = true;
        if (c.exited)
            hiddenPane.ExitPane();
        else
            hiddenPane.visibleSlot = c.slot;
        EXPECT_FALSE(hiddenPane.IsSelectedPane());
        // The shown node has not drawn yet since the switch.
        shownPane.visibleSlot = 0;
        for (GGNode& node : graph.Nodes)
            node.EvalMsg.clear();
        // As the message routing hands it on: in pane order, until a 2.
        int answer = hiddenPane.ListenForMessage("DF_ExecuteScript", {"Crosslink"});
        EXPECT_EQ(answer, 1) << "the hidden node passes the Run on";
        if (answer != 2)
            answer = shownPane.ListenForMessage("DF_ExecuteScript", {"Crosslink"});
        EXPECT_EQ(answer, 2);
        EXPECT_TRUE(shownPane.IsCurrentPane) << "worked out by the message, not by a frame";
        EXPECT_EQ(graph.Nodes[size_t(graph.IndexFromDFName("Data3"))].EvalMsg, "") << "the hidden node did not run";
        EXPECT_NE(graph.Nodes[size_t(graph.IndexFromDFName("Data15"))].EvalMsg, "") << "the shown node ran";
    }
}

// The server as a live sheet's re-read reaches it: the query is kept and
// answered when the test says so.
class HeldLiveQueries : public ImplDF::LiveQuerySender {
public:
    bool Connected() override { return true; }
    bool Send(const ImplDF::LiveQuery&, std::function<void(ByteStream&)>,
              std::function<void(const std::string&)> onFailure) override
    {
        fail = std::move(onFailure);
        return true;
    }
    std::function<void(const std::string&)> fail;
};

// A Run pressed while the data graph re-reads a live sheet (after an upload)
// is neither lost nor run over the read: the status line says it waits, a
// second press keeps the one waiting Run, and it runs once the read ends.
TEST_F(DataSheetBarsTest, ARunPressedWhileTheGraphReadsSaysSoAndRunsOnceTheReadEnds)
{
    tarvo::test::AddLiveGraphNode(graph, "Orders", {"sales", "main"}, {"SELECT", "*", "FROM", "orders", ";"});
    graph.AddNode("Sales", 0, GGNode::CrossLink, "");
    graph.UpdateChildren();
    HeldLiveQueries server;
    ImplDF::InstallLiveQuerySender(&server);
    Bind("|Crosslink");
    const size_t node = size_t(graph.IndexFromDFName("Sales"));
    UILib::UIResetStatusMessage();

    graph.EvalNodeByName("Orders");
    ASSERT_TRUE(graph.Evaluating.load());
    ASSERT_TRUE(server.fail) << "the read is under way";
    pane->ExecuteScript();
    pane->ExecuteScript();
    EXPECT_EQ(UILib::UIGetStatusMessage().text,
              "Sales: Run waits for the data graph's run under way and starts once it ends");
    EXPECT_EQ(graph.WaitingForIdle(), 1u) << "pressed twice, one Run waits";
    EXPECT_TRUE(pane->RunWaiting);
    EXPECT_EQ(graph.Nodes[node].EvalMsg, "") << "nothing ran over the read";

    server.fail("E1 - the test server answers so");
    const bool ran = tarvo::test::PollUntil([&] { return !graph.Nodes[node].EvalMsg.empty(); },
                                            [this] { pool->ExecMainQueue(); });
    ImplDF::InstallLiveQuerySender(nullptr);
    ASSERT_TRUE(ran) << "the waiting Run ran once the read ended; evaluating " << graph.Evaluating.load() << " waiting "
                     << graph.WaitingForIdle() << " run waiting " << pane->RunWaiting;
    EXPECT_FALSE(graph.Evaluating.load());
    EXPECT_FALSE(pane->RunWaiting);
    EXPECT_EQ(graph.WaitingForIdle(), 0u);
    EXPECT_EQ(UILib::UIGetStatusMessage().text, "Sales: the waiting Run starts");
}

TEST_F(DataSheetBarsTest, TheFocusOutlineFollowsThePartThatHasTheKeyboard)
{
    Bind("");
    pane->visibleSlot = 0;
    pane->IDEHeight = 100;
    pane->COutHeight = 100;
    // The pane spans y 61 to 561.
    const ImRect code(0, 61, 800, 161), output(0, 461, 800, 561), table(0, 161, 800, 461);
    using Focus = std::pair<int, std::string>;
    const struct {
        const char* what;
        std::vector<Focus> focus; // taken in turn
        ImRect outlined;
    } cases[] = {
        {"the table", {{2, "DataSheet0"}}, table},
        {"the code bar", {{2, "DataSheet0"}, {9, "DF_Formula_0"}}, code},
        {"the output bar", {{2, "DataSheet0"}, {10, "DF_Output0"}}, output},
        {"the code bar's edge dragged", {{9, "DF_Formula_0"}, {60, "DF_DragIDE0"}}, code},
        {"the output bar's edge dragged", {{10, "DF_Output0"}, {60, "DF_DragOut0"}}, output},
        {"the divider dragged", {{10, "DF_Output0"}, {59, "divResizeX"}}, output},
        {"another slot's bar edge", {{9, "DF_Formula_0"}, {60, "DF_DragIDE1"}}, table},
        {"a menu over the code bar", {{9, "DF_Formula_0"}, {21, "DF_OutputContextMenu"}}, table},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Blocks::FM()->ClearFocus();
        for (const Focus& f : c.focus)
            Blocks::FM()->SetFocus(f.first, f.second);
        pane->IsCurrentPane = true;
        ImDrawData* drawn = harness->Frame({}, [this] { pane->DrawSubPane(); });
        EXPECT_FLOAT_EQ(pane->SubPaneRect.Min.y, c.outlined.Min.y);
        EXPECT_FLOAT_EQ(pane->SubPaneRect.Max.y, c.outlined.Max.y);
        EXPECT_FLOAT_EQ(pane->SubPaneRect.GetWidth(), 800.0f);
        const ImRect box = BarsOutlineBounds(drawn);
        EXPECT_NEAR(box.Min.x, c.outlined.Min.x, 1.5f);
        EXPECT_NEAR(box.Min.y, c.outlined.Min.y, 1.5f);
        EXPECT_NEAR(box.Max.x, c.outlined.Max.x, 1.5f);
        EXPECT_NEAR(box.Max.y, c.outlined.Max.y, 1.5f);
        harness->EndFrame();
    }
    // Another pane is the current one: no outline.
    pane->IsCurrentPane = false;
    const ImRect before = pane->SubPaneRect;
    ImDrawData* drawn = harness->Frame({}, [this] { pane->DrawSubPane(); });
    EXPECT_GT(BarsOutlineBounds(drawn).Min.x, BarsOutlineBounds(drawn).Max.x) << "nothing drawn";
    EXPECT_FLOAT_EQ(pane->SubPaneRect.Min.y, before.Min.y);
    harness->EndFrame();
}

TEST_F(DataSheetBarsTest, AnEditedCodeIsSavedOnceTheUserPausesForThreeSeconds)
{
    using Input = UILib::InputStateData;
    struct Case {
        const char* what;
        void (*set)(Input&);
        bool idle;
    } cases[] = {
        {"nothing moves", [](Input&) {}, true},
        {"left button held", [](Input& i) { i.leftDown = true; }, false},
        {"left button released", [](Input& i) { i.leftState = UILib::UIEdgeReleased; }, false},
        {"right button held", [](Input& i) { i.rightDown = true; }, false},
        {"right button released", [](Input& i) { i.rightState = UILib::UIEdgeReleased; }, false},
        {"wheel", [](Input& i) { i.wheel = -1; }, false},
        {"key went down", [](Input& i) { i.keyState = UILib::UIEdgeDown; }, false},
        {"key went up", [](Input& i) { i.keyState = UILib::UIEdgeReleased; }, false},
        {"key event queued", [](Input& i) { i.events.push_back({UILib::UIInputEvent::Kind::Key, 65, UILib::UIKeyPress}); },
         false},
        {"key held", [](Input& i) { i.key = 65; }, false},
        {"character typed", [](Input& i) { i.typedChar = 'a'; }, false},
    };
    for (const Case& c : cases) {
        Input input;
        c.set(input);
        EXPECT_EQ(AppCore::DataSheet::InputIsIdle(input), c.idle) << c.what;
    }

    using tarvo::test::UiEvent;
    Bind("");
    pane->DFEditors.SetFormulaCode("SORT(1)", false);
    const auto ago = [](int seconds) { return std::chrono::system_clock::now() - std::chrono::seconds(seconds); };
    pane->LastSave = ago(1);
    Frame({});
    EXPECT_TRUE(pane->IsModified()) << "too soon after the last save";
    pane->LastSave = ago(4);
    for (const UiEvent& e : {UiEvent::ButtonDown(), UiEvent::ButtonUp(), UiEvent::Scroll(-1)}) {
        Frame({e});
        EXPECT_TRUE(pane->IsModified()) << "no save in a frame with input";
    }
    const auto beforeSave = std::chrono::system_clock::now();
    Frame({});
    EXPECT_FALSE(pane->IsModified());
    EXPECT_EQ(BarsReadBytes(Data() / "Sales.formula"), "SORT(1)");
    EXPECT_GE(pane->LastSave, beforeSave) << "the save was stamped";
}

} // namespace
