// The layout editor's controls drawn on the canvas: the icons of the hovered
// pane and their commands, the resize handles of the outer frame and between
// sibling panes, the space warnings, the drop-target labels, the keys, the
// clipboard reference and how the editor follows the canvas size.
#include "tests/dashboards/panes/HarnessFonts.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/user_AppDataIO.h"
#include "dashboards/canvas/CDR_Dashboard.h"
#include "dashboards/canvas/CLO_Dashboard.h"
#include "dashboards/panes/DPaneCard.h"
#include "dashboards/panes/DPaneNode.h"
#include "interaction/layer/InteractionLayer.h"
#include "sheets/tiles/SConfig.h"
#include "support/TestEnv.h"
#include "ui/context/InputStateData.h"
#include "ui/context/UIColor.h"
#include "ui/context/UIInput.h"
#include "ui/widgets/UICombo.h"
#include "ui/context/UIImages.h"
#include "ui/context/UILibContext.h"
#include "ui/support/UiHarness.h"

namespace {

using tarvo::test::UiEvent;

// A dashboard canvas drawn by its editor at zoom 1; the canvas' top-left
// corner lies at (50, 40) on the screen.
class EditorControls : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
        const std::filesystem::path home = tarvo::test::ScratchDir("home");
        std::filesystem::create_directories(home / "Documents");
        setenv("HOME", home.c_str(), 1);
        harness = std::make_unique<tarvo::test::UiHarness>(glm::vec2{1280.0f, 800.0f});
        // The program's font slots: pane labels use the 20 and 30 pixel ones.
        dashtest::LoadWidgetFonts();
        // Images come after the font atlas and the button-bar sheet, as the renderer binds them.
        harness->Context()->imageIndexBase = 2;
        {
            tarvo::test::StdoutCapture quiet;
            hub = std::make_unique<AppCore::AppDataIO>("tarvo");
            hub->WindowSize = {1280.0f, 800.0f};
            Blocks::InteractionLayer::Install(*hub, nullptr);
        }
        config.Name = "Dash1";
        config.Category = "Canvas";
        config.Type = "Dashboard";
        dash = std::make_unique<CLO_Dashboard>(&config, -1);
        Canvas(1000.0f, 600.0f);
        // Pane id 1: a workspace pane, not a preview.
        editor = std::make_unique<CDR_Dashboard>(&config, dash.get(), 1, x, y, w, h);
        editor->SheetName = "Dash1";
        editor->Origin = {50.0f, 40.0f};
        savedLinks = CDR_Dashboard::links;
        CDR_Dashboard::links.openPage = [this](const std::string& page, const std::string& argument) {
            opened.push_back(page + ":" + argument);
            return true;
        };
        CDR_Dashboard::links.hasPage = [](const std::string&) { return true; };
        CDR_Dashboard::links.openPaneEditor = [this](const std::string& type) { opened.push_back("Pane:" + type); };
    }
    void TearDown() override
    {
        CDR_Dashboard::links = savedLinks;
        editor.reset();
        dash.reset();
        hub.reset();
        harness.reset();
        setenv("HOME", savedHome.c_str(), 1);
    }
    void Canvas(float width, float height)
    {
        dash->ChartLayout().Width = width;
        dash->ChartLayout().Height = height;
        dash->UpdateDim();
    }
    // One frame of the editor with the mouse at (mx, my) and the given button events.
    ImDrawData* Frame(float mx, float my, std::vector<UiEvent> buttons = {})
    {
        std::vector<UiEvent> events{UiEvent::Move(mx, my)};
        events.insert(events.end(), buttons.begin(), buttons.end());
        ImDrawData* data = harness->Frame(events, [&] {
            editor->MouseValid = true;
            editor->DrawDashboard();
            if (afterDraw)
                afterDraw();
        });
        return data;
    }
    void Click(float mx, float my)
    {
        // Far enough from the last release to be no double click.
        harness->AdvanceMs(500.0);
        Frame(mx, my, {UiEvent::ButtonDown(0)});
        harness->EndFrame();
        Frame(mx, my, {UiEvent::ButtonUp(0)});
        harness->EndFrame();
    }
    // The screen rectangle of pane i.
    ImRect Rect(int i) const { return editor->PaneRect(i); }
    glm::vec2 Centre(int i) const
    {
        const ImRect r = Rect(i);
        return {(r.Min.x + r.Max.x) / 2.0f, (r.Min.y + r.Max.y) / 2.0f};
    }
    // The top-left corner of split icon k of the hovered pane i.
    glm::vec2 SplitIcon(int i, int preset) const
    {
        const glm::vec2 c = Centre(i);
        return {c.x - 68.875f + static_cast<float>(preset % 4) * 23.75f,
                c.y - 21.375f + static_cast<float>(preset / 4) * 23.75f};
    }
    glm::vec2 LargeIcon(int i) const { return SplitIcon(i, 0) + glm::vec2(95.0f, 0.0f); }

    float x = 0.0f, y = 0.0f, w = 1280.0f, h = 800.0f;
    Blocks::ChartSConfig config;
    std::unique_ptr<CLO_Dashboard> dash;
    std::unique_ptr<CDR_Dashboard> editor;
    std::unique_ptr<tarvo::test::UiHarness> harness;
    std::unique_ptr<AppCore::AppDataIO> hub;
    DashboardEditorLinks savedLinks;
    std::vector<std::string> opened;
    std::function<void()> afterDraw;
    std::string savedHome;
};

// The vertices of the last frame in one opaque colour (0xRRGGBB).
std::vector<ImDrawVert> VerticesOf(const ImDrawData* data, int rgb)
{
    const ImU32 col = 0xFF000000u | (static_cast<ImU32>(rgb & 0xFF) << 16) | (static_cast<ImU32>(rgb) & 0xFF00u) |
                      (static_cast<ImU32>(rgb >> 16) & 0xFFu);
    std::vector<ImDrawVert> found;
    for (const tarvo::test::UiDrawnCommand& command : tarvo::test::UiHarness::Commands(data))
        for (const ImDrawVert& v : command.vertices)
            if (v.col == col)
                found.push_back(v);
    return found;
}

TEST_F(EditorControls, ThePanelAndCornerIconsNeedTheirSizes)
{
    struct Case {
        float Width, Height;
        bool Panel, Corners;
    };
    const std::vector<Case> cases = {
        {147.25f, 52.25f, true, false},  {146.25f, 52.25f, false, false}, {147.25f, 51.25f, false, false},
        {206.625f, 100.0f, true, false}, {207.0f, 65.0f, true, true},     {207.0f, 64.0f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Width) + " x " + std::to_string(c.Height));
        Canvas(300.0f, 200.0f);
        dash->PaneNodes[0].W = c.Width;
        dash->PaneNodes[0].H = c.Height;
        dash->PaneNodes[0].Type = "Text";
        // A single pane has no remove icon; clear keeps its place 49 pixels from the right.
        const ImRect r = Rect(0);
        Frame(r.Max.x - 49.0f + 10.0f, r.Min.y + 6.0f);
        EXPECT_EQ(editor->IconPanelShown, c.Panel);
        EXPECT_EQ(dash->HoverPane, 0);
        // (A small pane's panel may lie under the mouse instead.)
        EXPECT_EQ(editor->Cmd.HoverType == CDR_Dashboard::ModifyCmd::ClearCmd, c.Corners);
        harness->EndFrame();
        Frame(r.Max.x - 26.5f + 10.0f, r.Min.y + 6.0f);
        EXPECT_NE(editor->Cmd.HoverType, CDR_Dashboard::ModifyCmd::DeleteCmd);
        harness->EndFrame();
        // Without the panel the menu offers the splits.
        const std::vector<std::string> entries = editor->ContextMenuEntries(0);
        EXPECT_EQ(std::count(entries.begin(), entries.end(), "Split Vertical"), c.Panel ? 0 : 1);
    }
}

TEST_F(EditorControls, HoveringAnIconRecordsItAndAPressRunsItsCommand)
{
    editor->SplitPane(0, 3);  // panes 3 .. 6 are the four quarters
    ASSERT_EQ(dash->PaneNodes.size(), 7u);
    // Hovering fills the icon and records it, without a command; a right press opens no menu.
    const glm::vec2 icon = SplitIcon(3, 5) + glm::vec2(9.0f, 9.0f);
    ImDrawData* data = Frame(icon.x, icon.y, {UiEvent::ButtonDown(1)});
    EXPECT_EQ(editor->Cmd.IconPane, 3);
    EXPECT_EQ(editor->Cmd.HoverType, CDR_Dashboard::ModifyCmd::SplitCmd);
    EXPECT_EQ(editor->Cmd.Command, -1);
    EXPECT_EQ(editor->RightClickPane, -1);
    EXPECT_FALSE(VerticesOf(data, 0xBBDEFC).empty());
    harness->EndFrame();
    Frame(icon.x, icon.y, {UiEvent::ButtonUp(1)});
    harness->EndFrame();
    EXPECT_EQ(editor->RightClickPane, -1);

    // A press on preset 5 splits the pane into a 25% and a 75% column in the same frame.
    dash->SelectedPane = -1;
    Click(icon.x, icon.y);
    ASSERT_EQ(dash->PaneNodes.size(), 9u);
    EXPECT_EQ(dash->PaneNodes[3].Split, "x");
    EXPECT_EQ(dash->PaneNodes[7].WidthExp, "25%");
    EXPECT_EQ(dash->PaneNodes[8].WidthExp, "75%");
    EXPECT_EQ(dash->SelectedPane, 3);

    // The plus on an empty pane opens the add-to-dashboard page and changes no pane.
    const glm::vec2 plus = LargeIcon(4) + glm::vec2(20.0f, 20.0f);
    Click(plus.x, plus.y);
    EXPECT_EQ(opened, (std::vector<std::string>{"AddData:Dash1"}));
    EXPECT_EQ(dash->PaneNodes.size(), 9u);

    // A text card without a sheet: go to opens the pane editor for its type.
    dash->PaneNodes[5].Type = "Text";
    dash->PaneNodes[5].IconIndex = DPaneNode::TextCode;
    opened.clear();
    const glm::vec2 go = LargeIcon(5) + glm::vec2(20.0f, 20.0f);
    Click(go.x, go.y);
    EXPECT_EQ(opened, (std::vector<std::string>{"Pane:Text"}));
    EXPECT_EQ(dash->SelectedPane, 5);

    // Clear in the corner takes the type; remove takes the pane.
    const ImRect r5 = Rect(5);
    Click(r5.Max.x - 49.0f + 10.0f, r5.Min.y + 14.0f);
    EXPECT_EQ(dash->PaneNodes[5].Type, "");
    EXPECT_EQ(dash->PaneNodes[5].IconIndex, -1);
    const std::string removed = dash->PaneNodes[6].Name;
    const ImRect r6 = Rect(6);
    Click(r6.Max.x - 26.5f + 10.0f, r6.Min.y + 14.0f);
    for (const DPaneNode& pane : dash->PaneNodes)
        EXPECT_NE(pane.Name, removed);
}

// An open drop-down list of a widget lies over the panes: while it is open no
// pane is hovered, so no icons are drawn over its rows and a press on a row
// selects no pane; once it closes the icons come back.
TEST_F(EditorControls, NoPaneIconsWhileAWidgetListIsOpen)
{
    editor->SplitPane(0, 3); // panes 3 .. 6 are the four quarters
    ASSERT_EQ(dash->PaneNodes.size(), 7u);
    const glm::vec2 c = Centre(3);
    dash->SelectedPane = -1;
    Frame(c.x, c.y);
    harness->EndFrame();
    ASSERT_TRUE(editor->IconPanelShown);
    ASSERT_EQ(dash->HoverPane, 3);

    const ImRect r3 = Rect(3);
    const ImRect list(r3.Min.x + 10.0f, r3.Min.y + 30.0f, r3.Min.x + 200.0f, r3.Max.y);
    struct Case {
        const char* what;
        int mode;
        bool icons;
    };
    const Case cases[] = {
        {"a widget's list open over the pane", UILib::UIComboOverlay, false},
        {"a page's list open", UILib::UIComboForm, true},
        {"no list open", UILib::UIComboClosed, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        UILib::UIComboBox* box = UILib::UIAddComboBox("Region", 0, -1);
        ASSERT_NE(box, nullptr);
        if (k.mode != UILib::UIComboClosed)
            UILib::UIComboInitFocus(k.mode, box, list, {"East", "North", "West", "All"});
        ImDrawData* data = Frame(c.x, c.y);
        EXPECT_EQ(editor->IconPanelShown, k.icons);
        EXPECT_EQ(VerticesOf(data, 0x0071BC).empty(), !k.icons) << "the split icons' ink";
        EXPECT_EQ(dash->HoverPane, k.icons ? 3 : -1);
        harness->EndFrame();
        Click(c.x, c.y);
        EXPECT_EQ(dash->SelectedPane, k.icons ? 3 : -1) << "a press on the list's row";
        dash->SelectedPane = -1;
        UILib::UIComboExitFocus();
        UILib::UIRemoveComboBox("Region");
    }
}

TEST_F(EditorControls, HandlesStartTheirDragsWithTheFrameRecorded)
{
    ImRect root = Rect(0);
    // Inside both the top-left corner box and the top edge band: the corner wins.
    editor->DragRect[1] = editor->DragRect[3] = -7.0f;
    Frame(root.Min.x + 4.0f, root.Min.y + 1.0f, {UiEvent::ButtonDown(0)});
    EXPECT_TRUE(editor->Dragging);
    EXPECT_EQ(editor->DragHandle, 4);
    EXPECT_EQ(editor->DragParent, -1);
    harness->EndFrame();
    Frame(root.Min.x + 4.0f, root.Min.y + 1.0f, {UiEvent::ButtonUp(0)});
    harness->EndFrame();
    EXPECT_FALSE(editor->Dragging);

    // The press and release moved the corner by (4, 1).
    Canvas(1000.0f, 600.0f);
    editor->Origin = {50.0f, 40.0f};
    root = Rect(0);
    harness->AdvanceMs(500.0);
    editor->DragRect[1] = editor->DragRect[3] = -7.0f;
    Frame(root.Min.x + 6.0f, root.Min.y + 1.0f, {UiEvent::ButtonDown(0)});
    EXPECT_EQ(editor->DragHandle, 0);
    EXPECT_EQ(editor->DragRect[0], root.Min.y);
    EXPECT_EQ(editor->DragRect[2], root.Max.y);
    EXPECT_EQ(editor->DragRect[1], -7.0f);
    EXPECT_EQ(editor->DragRect[3], -7.0f);
    harness->EndFrame();
    Frame(root.Min.x + 6.0f, root.Min.y + 1.0f, {UiEvent::ButtonUp(0)});
    harness->EndFrame();
    Canvas(1000.0f, 600.0f);
    editor->Origin = {50.0f, 40.0f};
    harness->AdvanceMs(500.0);

    // Three columns: the border between the second and third records both outer ends.
    editor->SplitPane(0, 6);
    const ImRect b = Rect(2), c = Rect(3);
    Frame(c.Min.x + 1.0f, c.Min.y + 100.0f, {UiEvent::ButtonDown(0)});
    EXPECT_TRUE(editor->Dragging);
    EXPECT_EQ(editor->DragParent, 0);
    EXPECT_EQ(editor->DragChild, 2);
    EXPECT_EQ(editor->DragRect[0], b.Min.x);
    EXPECT_EQ(editor->DragRect[2], c.Max.x);
    harness->EndFrame();
    Frame(c.Min.x + 1.0f, c.Min.y + 100.0f, {UiEvent::ButtonUp(0)});
    harness->EndFrame();

    // A pane narrower than three handle sizes has no border handle on its near edge.
    for (const float width : {14.0f, 15.0f}) {
        SCOPED_TRACE(width);
        dash->PaneNodes[2].WidthExp = std::to_string(1000.0f - 300.0f - width);
        dash->PaneNodes[3].WidthExp = std::to_string(width);
        dash->PaneNodes[1].WidthExp = "300";
        dash->UpdateDim();
        ASSERT_NEAR(Rect(3).GetWidth(), width, 0.01f);
        editor->Dragging = false;
        harness->AdvanceMs(500.0);
        Frame(Rect(3).Min.x, Rect(3).Min.y + 100.0f, {UiEvent::ButtonDown(0)});
        EXPECT_EQ(editor->Dragging, width >= 15.0f) << editor->DragParent << " " << editor->DragHandle;
        harness->EndFrame();
        Frame(Rect(3).Min.x, Rect(3).Min.y + 100.0f, {UiEvent::ButtonUp(0)});
        harness->EndFrame();
    }
}

TEST_F(EditorControls, OuterFrameDragsResizeTheCanvas)
{
    struct Case {
        int Handle;
        glm::vec2 Grab;   // offset from the root's top-left corner
        glm::vec2 Moved;  // screen offset from the root's top-left corner at the release
        std::string WidthExp, HeightExp;
        glm::vec2 Origin;
    };
    const std::vector<Case> cases = {
        // The right edge 200 pixels right of the left edge.
        {3, {1000.0f, 300.0f}, {200.0f, 300.0f}, "200.000000", "600", {50.0f, 40.0f}},
        // Past the left edge: one content unit.
        {3, {1000.0f, 300.0f}, {-40.0f, 300.0f}, "1.000000", "600", {50.0f, 40.0f}},
        // The top edge below the bottom: one pixel, and the origin follows it.
        {0, {500.0f, 0.0f}, {500.0f, 900.0f}, "1000", "1.000000", {50.0f, 639.0f}},
        // The bottom-right corner.
        {6, {1000.0f, 600.0f}, {700.0f, 450.0f}, "700.000000", "450.000000", {50.0f, 40.0f}},
        // The top-left corner moves the origin along both axes.
        {4, {0.0f, 0.0f}, {100.0f, 50.0f}, "900.000000", "550.000000", {150.0f, 90.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("handle " + std::to_string(c.Handle));
        Canvas(1000.0f, 600.0f);
        editor->Origin = {50.0f, 40.0f};
        const glm::vec2 corner(Rect(0).Min.x, Rect(0).Min.y);
        const glm::vec2 grab = corner + c.Grab, to = corner + c.Moved;
        Frame(grab.x, grab.y, {UiEvent::ButtonDown(0)});
        harness->EndFrame();
        ASSERT_TRUE(editor->Dragging);
        EXPECT_EQ(editor->DragHandle, c.Handle);
        Frame(to.x, to.y);
        harness->EndFrame();
        Frame(to.x, to.y, {UiEvent::ButtonUp(0)});
        harness->EndFrame();
        EXPECT_FALSE(editor->Dragging);
        EXPECT_EQ(dash->PaneNodes[0].WidthExp, c.WidthExp);
        EXPECT_EQ(dash->PaneNodes[0].HeightExp, c.HeightExp);
        EXPECT_FLOAT_EQ(dash->ChartLayout().Width, static_cast<float>(dash->PaneNodes[0].W));
        EXPECT_FLOAT_EQ(dash->ChartLayout().Height, static_cast<float>(dash->PaneNodes[0].H));
        EXPECT_EQ(editor->ContentBB.Max.x, dash->ChartLayout().Width);
        EXPECT_EQ(editor->Origin.x, c.Origin.x);
        EXPECT_EQ(editor->Origin.y, c.Origin.y);
    }
    // Putting back the panes from before a drag, as its undo does, gives
    // the canvas its old size back.
    Canvas(1000.0f, 600.0f);
    const std::vector<DPaneNode> before = dash->PaneNodes;
    harness->Frame({}, [&] {
        editor->StartFrameDrag(6);
        editor->DragFrameTo({Rect(0).Min.x + 300.0f, Rect(0).Min.y + 200.0f});
    });
    harness->EndFrame();
    ASSERT_EQ(dash->ChartLayout().Width, 300.0f);
    ASSERT_TRUE(CDR_Dashboard::RestorePanes("Dash1", before));
    EXPECT_EQ(dash->ChartLayout().Width, 1000.0f);
    EXPECT_EQ(dash->ChartLayout().Height, 600.0f);
    EXPECT_TRUE(dash->LayoutChanged);
    editor->UpdateLayout();
    EXPECT_EQ(dash->PaneNodes[0].WidthExp, "1000.000000");
    EXPECT_EQ(editor->ContentBB.Max.y, 600.0f);
}

TEST_F(EditorControls, UncoveredPartsOfASplitPaneAreChequered)
{
    struct Case {
        std::string First, Second;
        bool Chequered;
    };
    const std::vector<Case> cases = {{"300", "300", true}, {"485", "500", false}, {"550", "550", false}};
    editor->SplitPane(0, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.First + " + " + c.Second);
        dash->PaneNodes[1].WidthExp = c.First;
        dash->PaneNodes[2].WidthExp = c.Second;
        dash->UpdateDim();
        ImDrawData* data = Frame(5.0f, 5.0f);
        const std::vector<ImDrawVert> squares = VerticesOf(data, 0xEDEDED);
        EXPECT_EQ(!squares.empty(), c.Chequered);
        // The chequers lie in the right 400 content units only.
        for (const ImDrawVert& v : squares)
            EXPECT_GE(v.pos.x, Rect(0).Min.x + 600.0f - 0.01f);
        harness->EndFrame();
    }
}

TEST_F(EditorControls, TheBackgroundIsPlainOrAGradientFromItsFirstColour)
{
    dash->DashData.BkgdColor = {0x204060, 0x806040};
    const int top = UILib::UIGetBlendClr({0x204060, 0xFFFFFF}, 0.3f);
    ASSERT_NE(top, 0x204060);
    const auto topAndBottom = [&](const std::vector<ImDrawVert>& vertices, float& minY, float& maxY) {
        minY = 1e9f;
        maxY = -1e9f;
        for (const ImDrawVert& v : vertices) {
            minY = std::min(minY, v.pos.y);
            maxY = std::max(maxY, v.pos.y);
        }
    };
    // Mode 0: the first colour fills the canvas.
    dash->DashData.BkgdMode = 0;
    float minY = 0.0f, maxY = 0.0f;
    ImDrawData* plain = Frame(5.0f, 5.0f);
    topAndBottom(VerticesOf(plain, 0x204060), minY, maxY);
    EXPECT_NEAR(minY, Rect(0).Min.y, 0.01f);
    EXPECT_NEAR(maxY, Rect(0).Max.y, 0.01f);
    EXPECT_TRUE(VerticesOf(plain, top).empty());
    harness->EndFrame();
    // Mode 1: from the first colour moved 30% to white at the top to the first colour at the bottom.
    dash->DashData.BkgdMode = 1;
    ImDrawData* data = Frame(5.0f, 5.0f);
    topAndBottom(VerticesOf(data, top), minY, maxY);
    EXPECT_NEAR(minY, Rect(0).Min.y, 0.01f);
    EXPECT_NEAR(maxY, Rect(0).Min.y, 0.01f) << "the lighter colour lies on the top edge only";
    topAndBottom(VerticesOf(data, 0x204060), minY, maxY);
    EXPECT_NEAR(minY, Rect(0).Max.y, 0.01f);
    EXPECT_NEAR(maxY, Rect(0).Max.y, 0.01f);
    harness->EndFrame();
}

TEST_F(EditorControls, TheDropTargetViewLabelsEveryOtherPaneWithItsIcon)
{
    editor->SplitPane(0, 4);
    dash->PaneNodes[1].Type = "Bar";
    dash->PaneNodes[1].IconIndex = 1;
    dash->PaneNodes[2].Type = "Venn";
    dash->PaneNodes[2].IconIndex = 8;
    dash->TabDropActive = true;
    int icons = -1;
    afterDraw = [&] { icons = UILib::UIGetImageIndex((hub->AppFolder / "Data/DashIcons.png").string()); };
    // The mouse over pane 2 (held, the tab is still dragged): pane 1 is labelled, pane 2 is the target.
    const glm::vec2 target = Centre(2);
    ImDrawData* data = Frame(target.x, target.y, {UiEvent::ButtonDown(0)});
    EXPECT_EQ(dash->HoverPane, 2);
    EXPECT_TRUE(editor->Animating);
    const std::vector<tarvo::test::UiDrawnCommand> drawn = tarvo::test::UiHarness::CommandsWithImage(data, icons);
    ASSERT_EQ(drawn.size(), 1u) << icons;
    ASSERT_EQ(drawn.front().vertices.size(), 6u) << icons;
    // The Bar icon (code 1) at a third of its size, left of the label, inside pane 1.
    float minX = 1e9f, maxX = -1e9f;
    for (const ImDrawVert& v : drawn.front().vertices) {
        minX = std::min(minX, v.pos.x);
        maxX = std::max(maxX, v.pos.x);
    }
    EXPECT_NEAR(maxX - minX, 111.0f * 0.35f, 0.01f);
    EXPECT_GT(minX, Rect(1).Min.x);
    EXPECT_LT(maxX, Rect(1).Max.x);
    EXPECT_EQ(CDR_Dashboard::TypeIconFrame(8), (std::vector<float>{373.0f, 120.0f, 111.0f, 105.0f}));
    harness->EndFrame();
}

TEST_F(EditorControls, TheCanvasSizeKeysAndClipboardReference)
{
    // A new canvas width is taken only with the dimension-changed flag.
    dash->ChartLayout().Width = 1200.0f;
    editor->UpdateLayout();
    EXPECT_EQ(dash->PaneNodes[0].WidthExp, "1000");
    dash->LayoutChanged = true;
    editor->UpdateLayout();
    EXPECT_EQ(dash->PaneNodes[0].WidthExp, "1200.000000");
    EXPECT_EQ(dash->PaneNodes[0].W, 1200.0);
    EXPECT_EQ(editor->ContentBB.Max.x, 1200.0f);

    // Framing a pane of no height only sets the zoom mode; F frames without margins.
    h = 0.0f;
    editor->Zoom = 1.0f;
    editor->ZoomPanMode = 0;
    editor->FrameContentBB();
    EXPECT_EQ(editor->ZoomPanMode, 1);
    EXPECT_EQ(editor->Zoom, 1.0f);
    h = 800.0f;
    editor->FrameContentBB();
    // 1200 + 20 units wide, 600 + 160 high in a 1280 x 800 pane: the width decides.
    EXPECT_NEAR(editor->Zoom, 1280.0f / 1220.0f, 1e-4f);
    EXPECT_NEAR(editor->Origin.x, 10.0f * 1280.0f / 1220.0f, 1e-3f);
    // F fits the canvas exactly: 1200 x 600 in 1280 x 800.
    editor->ContentBB = ImRect(0.0f, 0.0f, 1200.0f, 600.0f);
    EXPECT_TRUE(editor->KeyEvent(70));
    EXPECT_NEAR(editor->Zoom, 1280.0f / 1200.0f, 1e-4f);

    // Ctrl+L opens the layout page only from the active pane.
    UILib::UILibIS->ctrlDown = true;
    editor->IsActivePane = false;
    EXPECT_FALSE(editor->KeyEvent(76));
    EXPECT_TRUE(opened.empty());
    editor->IsActivePane = true;
    EXPECT_TRUE(editor->KeyEvent(76));
    EXPECT_EQ(opened, (std::vector<std::string>{"DashLayout:"}));
    UILib::UILibIS->ctrlDown = false;
    EXPECT_FALSE(editor->KeyEvent(76));
    EXPECT_FALSE(editor->KeyEvent(65));

    // The copy refers to the selected pane's widget.
    EXPECT_EQ(editor->WidgetReference(), "");
    editor->SplitPane(0, 0);
    dash->SelectedPane = 1;
    EXPECT_EQ(editor->WidgetReference(), "WIDGET(\"Dash1\",\"TopPane_0\")");
}

// A card that takes every press on its pane, as a widget's knob does.
class PressedCard : public DPaneCard {
public:
    void SyncCard(DPaneNode&) override {}
    void DrawCard(const ImRect& pane, float) override
    {
        if (UILib::DragStart() && UILib::GetOverState(pane))
            ++presses;
    }
    int presses = 0;
};

// A widget's pane hovered shows no layout icons over it: a press where the
// "go to" icon would lie (a slider's knob there) reaches the widget alone
// and opens no pane editor; a text card's pane keeps its icons.
TEST_F(EditorControls, APressOnAWidgetsPaneReachesTheWidgetNotTheLayoutIcons)
{
    editor->SplitPane(0, 3); // panes 3 .. 6 are the four quarters
    ASSERT_EQ(dash->PaneNodes.size(), 7u);
    auto card = std::make_shared<PressedCard>();
    dash->PaneNodes[3].Type = "Slider";
    dash->PaneNodes[3].IconIndex = DPaneNode::WidgetCode;
    dash->PaneNodes[3].Card = card;
    dash->PaneNodes[4].Type = "Text";
    dash->PaneNodes[4].IconIndex = DPaneNode::TextCode;
    dash->SelectedPane = -1;

    const glm::vec2 go = LargeIcon(3) + glm::vec2(20.0f, 20.0f);
    Frame(go.x, go.y);
    harness->EndFrame();
    EXPECT_EQ(dash->HoverPane, 3);
    EXPECT_FALSE(editor->IconPanelShown);
    Click(go.x, go.y);
    EXPECT_EQ(card->presses, 1) << "the widget took the press";
    EXPECT_TRUE(opened.empty()) << "no pane editor opened";
    EXPECT_EQ(editor->Cmd.Command, -1);

    const glm::vec2 textGo = LargeIcon(4) + glm::vec2(20.0f, 20.0f);
    Click(textGo.x, textGo.y);
    EXPECT_TRUE(editor->IconPanelShown);
    EXPECT_EQ(opened, (std::vector<std::string>{"Pane:Text"}));
}

} // namespace
