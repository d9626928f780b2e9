// The Global Graph page: one page however often it is opened, the details
// view behind its icon, divider drags and double clicks, the chart's wheel
// zoom, fitting keys and the page's refresh on "GlobalGraphUpdate".
#include "pages/frame/PagesFixture.h"

#include "dataframe/graph/DF_Graph.h"
#include "interaction/layer/TipManager.h"
#include "pages/app/InspectGraphPage.h"
#include "ui/forms/UIFormMapInputs.h"
#include "ui/forms/UIFormStatic.h"

#include <GLFW/glfw3.h>

namespace pages_test {
namespace {

// The tests reach the page through real frames and mouse events and read its state back from the
// page's data. The rectangles and points below are computed anew at each call, so they stay right
// after the divider or the page has moved.
class InspectGraphTest : public PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        // DragH is static and outlives the page, so without this reset a test would start with the
        // details height the previous one left.
        Blocks::InspectGraphPPGData::DragH = 0.0f;
        SetDataGraph(&graph);
        Add("Root", 0, -1);
        Add("Preview1", 3, 0);
    }
    void TearDown() override
    {
        // The base is torn down while the graph is still set; the pointer is then cleared before
        // the graph member is destroyed.
        PagesTest::TearDown();
        SetDataGraph(nullptr);
    }
    // A negative parent starts a new graph, any other must be the index of a node already added.
    // After SetUp, Root is node 0, Preview1 is node 1 and Root's Children hold {1}.
    void Add(const std::string& name, int type, int parent)
    {
        if (parent < 0)
            graph.Nodes.clear();
        graph.Nodes.emplace_back(name, parent, type, "");
        if (parent >= 0)
            graph.Nodes[size_t(parent)].Children.push_back(int32_t(graph.Nodes.size() - 1));
    }
    Blocks::InspectGraphPPGData& Data()
    {
        // The cast is unchecked and back() needs a filled stack, so the page must be open and
        // drawn first.
        return *static_cast<Blocks::InspectGraphPPGData*>(Page(kPage).dataStack.back());
    }
    Blocks::PropertyPage& Open()
    {
        Blocks::OpenInspectGraphPPG();
        Draw();
        Draw();
        return Page(kPage);
    }
    // The form area under the title bar and the divider's hit zone in it.
    ImRect Area() { return ImRect(Page(kPage).pos.x, Page(kPage).pos.y + 20, Page(kPage).pos.x + Page(kPage).size.x,
                                  Page(kPage).pos.y + Page(kPage).size.y); }
    ImRect Divider()
    {
        ImRect r = Data().divider->GetContentRect(Area().Min.x, Area().Min.y);
        r.Min.y -= 3;
        r.Max.y += 3;
        return r;
    }
    // Divider() already reaches 3 px above the line, so the icon's point lies 16 px above it while
    // the divider shows (3 + 13) and 18 px while it is hidden (3 + 2 + 13).
    glm::vec2 Icon()
    {
        const float bottom = Divider().Min.y - (Data().divider->visible ? 0.0f : 2.0f);
        return {Divider().Max.x - 15.0f, bottom - 13.0f};
    }
    glm::vec2 DividerCentre() { return {Divider().GetCenter().x, Divider().GetCenter().y}; }
    glm::vec2 ChartCentre()
    {
        const Blocks::CDRDrawUI& chart = Data().chart;
        const ImRect c = chart.GetContentRect(Area().Min.x, Area().Min.y);
        return {c.GetCenter().x, c.GetCenter().y};
    }
    bool DetailsShown() { return !Data().textView->collapse && Data().divider->visible; }
    // A tip from any other control counts as no tip.
    std::string Tip() { return layer->Tips.tipId == "InspectGGDetail" ? layer->Tips.text : std::string(); }

    static constexpr const char* kPage = "Global Graph";
    GlobalGraph graph;
};

TEST_F(InspectGraphTest, OnePageWhateverTheOpeningsAndItsPlaceFollowsTheWindow)
{
    Blocks::PropertyPage& page = Open();
    EXPECT_EQ(page.pos, glm::vec2(0.5f * W - 10, 0.5f * H - 55));
    EXPECT_EQ(page.size, glm::vec2(0.5f * W, 0.5f * H));
    EXPECT_EQ(page.minSize, glm::vec2(75, 75));
    // Moved off the opening position, so that a second opening that placed the page again would
    // show.
    page.pos = {40, 50};
    Blocks::OpenInspectGraphPPG();
    Blocks::OpenInspectGraphPPG();
    Draw();
    int count = 0;
    for (const Blocks::PropertyPage& p : pages())
        count += p.name == kPage;
    EXPECT_EQ(count, 1);
    EXPECT_EQ(Page(kPage).pos, glm::vec2(40, 50)) << "the open page is left where it is";
    EXPECT_EQ(Data().layout.Root->Children.size(), 1u) << "the tree is built from the graph";
    EXPECT_NE(Data().text.find("Preview1"), std::string::npos);
}

TEST_F(InspectGraphTest, TheIconShowsTheDetailsAtFortyPercentAndHidesThemAgain)
{
    Open();
    EXPECT_FALSE(DetailsShown()) << "the first opening shows the chart alone";
    MoveTo(Icon());
    Draw();
    EXPECT_EQ(Tip(), "Show details");
    Click(Icon());
    // A form area 280 px high gives 112 px of details.
    const float expected = 0.4f * Area().GetHeight();
    EXPECT_FLOAT_EQ(Blocks::InspectGraphPPGData::DragH, expected);
    // The stored height is checked right after the click, the view after one more frame has laid
    // it out.
    Draw();
    EXPECT_TRUE(DetailsShown());
    EXPECT_NEAR(Data().textView->dim.y, expected, 0.5f);
    MoveTo(Icon());
    Draw();
    EXPECT_EQ(Tip(), "Hide details");
    // Icon() is asked again because the icon has moved up with the divider.
    Click(Icon());
    Draw();
    EXPECT_EQ(Blocks::InspectGraphPPGData::DragH, 0.0f);
    EXPECT_FALSE(DetailsShown());

    // The height outlives the page.
    Click(Icon());
    // Closes the page by hand: its exit function, then the list emptied. The static height is what
    // the next page starts from.
    Page(kPage).ExitFunction(Page(kPage));
    pages().clear();
    Open();
    EXPECT_TRUE(DetailsShown());
    EXPECT_FLOAT_EQ(Blocks::InspectGraphPPGData::DragH, expected);
}

TEST_F(InspectGraphTest, DividerDragsAndADoubleClickRestoringFortyPercent)
{
    Open();
    Click(Icon());
    Draw();
    const float shown = Blocks::InspectGraphPPGData::DragH;
    ASSERT_GT(shown, 0.0f);

    // A one-pixel wobble changes nothing.
    const glm::vec2 at = DividerCentre();
    Drag(at, {at + glm::vec2{0, 1}});
    EXPECT_FLOAT_EQ(Blocks::InspectGraphPPGData::DragH, shown);

    // Up by 30 pixels: 30 more for the details.
    harness->AdvanceMs(2000);
    // Screen y grows downwards, so the upward drag subtracts; ten steps make it 3 px a step.
    Drag(at, Steps(at, at - glm::vec2{0, 30}, 10));
    EXPECT_NEAR(Blocks::InspectGraphPPGData::DragH, shown + 30, 0.01f);
    // Lays out the new height, so that DividerCentre() finds the divider where it now is.
    Draw();

    // Double click: back to 40 % of the form area.
    harness->AdvanceMs(2000);
    Click(DividerCentre());
    // No time is added between the two clicks, which makes them a double click.
    Click(DividerCentre());
    EXPECT_FLOAT_EQ(Blocks::InspectGraphPPGData::DragH, 0.4f * Area().GetHeight());
    Draw();

    // All the way down (the mouse y held 10 px above the bottom): the
    // details collapse and the divider goes.
    harness->AdvanceMs(2000);
    const glm::vec2 from = DividerCentre();
    Drag(from, Steps(from, {from.x, H - 1}, 20));
    EXPECT_EQ(Blocks::InspectGraphPPGData::DragH, 0.0f);
    Draw();
    EXPECT_FALSE(DetailsShown());
}

TEST_F(InspectGraphTest, TheWheelZoomsAboutTheMouseAndKeysFitAgain)
{
    Open();
    Blocks::CDRDrawUI& chart = Data().chart;
    ASSERT_EQ(chart.viewState, Blocks::CDRDrawUI::ViewFit);
    const float fitted = chart.zoom;
    EXPECT_FLOAT_EQ(fitted, chart.FitZoom());
    EXPECT_EQ(chart.pan, chart.CentrePan(fitted));

    // Off the centre on purpose: a zoom about the chart's centre would move the tree point under
    // the mouse and fail below.
    const glm::vec2 mouse = ChartCentre() + glm::vec2{30, -20};
    MoveTo(mouse);
    const ImRect content = chart.GetContentRect(Area().Min.x, Area().Min.y);
    const glm::vec2 m = mouse - glm::vec2{content.Min.x, content.Min.y};
    // Undoes content = pan + tree * zoom. With m = (100, 80), pan = (20, 10) and zoom 0.5 the tree
    // point is (160, 140); at zoom 0.57 the pan must become (8.8, 0.2) to keep it under the mouse.
    const glm::vec2 treePoint = (m - chart.pan) / chart.zoom;
    const float scroll = Page(kPage).form->scroll;
    Draw({UiEvent::Scroll(2)});
    EXPECT_EQ(chart.viewState, Blocks::CDRDrawUI::ViewPlaced);
    // The two scroll units add up to 14 %; compounding 7 % twice would give 1.1449 and fail.
    EXPECT_FLOAT_EQ(chart.zoom, fitted * 1.14f);
    const glm::vec2 after = (m - chart.pan) / chart.zoom;
    EXPECT_NEAR(after.x, treePoint.x, 1e-3f);
    EXPECT_NEAR(after.y, treePoint.y, 1e-3f);
    EXPECT_EQ(Page(kPage).form->scroll, scroll) << "the form does not scroll";

    // A placed view stays through a resize; R fits again, C only centres.
    const float placed = chart.zoom;
    Page(kPage).size += glm::vec2{60, 40};
    Draw();
    EXPECT_FLOAT_EQ(chart.zoom, placed);
    Key(GLFW_KEY_C);
    Draw();
    EXPECT_EQ(chart.viewState, Blocks::CDRDrawUI::ViewCentre);
    EXPECT_FLOAT_EQ(chart.zoom, placed);
    EXPECT_EQ(chart.pan, chart.CentrePan(placed));
    Key(GLFW_KEY_R);
    Draw();
    EXPECT_EQ(chart.viewState, Blocks::CDRDrawUI::ViewFit);
    EXPECT_FLOAT_EQ(chart.zoom, chart.FitZoom());

    // A right-button drag pans by the mouse's way.
    const glm::vec2 panBefore = chart.pan;
    // Press, move and release come in separate frames. Button 1 is the right one in GLFW's
    // numbering.
    Draw({UiEvent::Move(mouse.x, mouse.y), UiEvent::ButtonDown(1)});
    Draw({UiEvent::Move(mouse.x + 25, mouse.y + 15)});
    Draw({UiEvent::ButtonUp(1)});
    EXPECT_NEAR(chart.pan.x, panBefore.x + 25, 1e-3f);
    EXPECT_NEAR(chart.pan.y, panBefore.y + 15, 1e-3f);
    EXPECT_FALSE(chart.rightDragging);
}

TEST_F(InspectGraphTest, ARootAloneIsShownSmallerAndAnUpdateRebuildsTreeAndText)
{
    // The negative parent drops the two nodes from SetUp, leaving a root without children.
    Add("Root", 0, -1);
    Open();
    Blocks::CDRDrawUI& chart = Data().chart;
    const glm::vec2 c = chart.contentSize;
    const glm::vec2 tree = Data().layout.TreeSize;
    // Margins are 5 % of each side within limits: for 400 x 200 content mx is 20 cut to 7 and my
    // is 10, leaving 386 x 180.
    const float mx = std::clamp(0.05f * c.x, 1.0f, 7.0f), my = std::clamp(0.05f * c.y, 1.0f, 20.0f);
    const float aw = c.x - 2 * mx, ah = c.y - 2 * my;
    // The tighter side decides. A 100 x 100 tree in 386 x 180 is bound by the height: 180 / 100 =
    // 1.8, so the lone root is drawn at 0.3 * 1.8 = 0.54 and panned to (173, 73).
    const float fit = aw / ah >= tree.x / tree.y ? ah / tree.y : aw / tree.x;
    EXPECT_FLOAT_EQ(chart.zoom, 0.3f * fit);
    EXPECT_EQ(chart.pan, c * 0.5f - tree * (0.5f * chart.zoom));

    Add("Preview7", 3, 0);
    // Parent 1 is the Preview7 just added, so the new tree is a chain of three nodes.
    Add("Data8", 4, 1);
    EXPECT_EQ(Blocks::UpdateInspectGraphPPG(Page(kPage), "Other", {}), 0);
    // The message goes through the queue here, unlike the direct call above, and the frames that
    // follow deliver it and rebuild the tree.
    ppgm().QueuePPGMessage("GlobalGraphUpdate", {});
    Draw();
    Draw();
    ASSERT_EQ(Data().layout.Root->Children.size(), 1u);
    EXPECT_EQ(Data().layout.Root->Children[0]->Children.size(), 1u);
    EXPECT_NE(Data().text.find("Data8"), std::string::npos);
    EXPECT_NE(Data().textView->map.GetText().find("Data8"), std::string::npos);
    EXPECT_FALSE(Data().refreshRequested);
}

} // namespace
} // namespace pages_test
