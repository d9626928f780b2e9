// The chart drawer's view: conversions between spaces, framing and centring,
// the wheel zoom and the right-button pan, the keys, and the saved view.
#include "charts/base/CDR_Fixture.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace charts_test {
namespace {

// Checks the view, an origin and a zoom that take content space to the pane as Origin + Zoom *
// content. Framing, centring, resetting, the wheel, the right-button pan and the keys change these
// two and leave their mark in ZoomPanMode: 1 after framing, 2 or 3 after centring, 2 after a
// reset, 4 after wheel or pan. The new view is then expected in the layout's saved options, except
// for previews, and Init reads those options back. Static conversions and box growth need neither
// a layout nor a frame.
TEST(ChartSpaces, DataContentAndPaneConversions)
{
    // Data space: y grows downward from the largest value.
    EXPECT_DOUBLE_EQ(CDR_Base::YToContentSpace(100.0, 10.0f, 2.0, 100.0), 10.0);
    // 10 + (100 - 90) * 2 = 30: a value 10 below the largest lies 20 further down.
    EXPECT_DOUBLE_EQ(CDR_Base::YToContentSpace(90.0, 10.0f, 2.0, 100.0), 30.0);
    EXPECT_DOUBLE_EQ(CDR_Base::ContentToYSpace(30.0, 10.0f, 2.0, 100.0), 90.0);
    // 5 + (7 - 2) * 3 = 20, with 2 as the value at the left edge.
    EXPECT_DOUBLE_EQ(CDR_Base::XToContentSpace(7.0, 5.0f, 3.0, 2.0), 20.0);
    EXPECT_DOUBLE_EQ(CDR_Base::ContentToXSpace(20.0, 5.0f, 3.0, 2.0), 7.0);
    const glm::dvec2 p = CDR_Base::PointToContentSpace({7.0, 90.0}, {5.0f, 10.0f}, 3.0, 2.0, 2.0, 100.0);
    EXPECT_DOUBLE_EQ(p.x, 20.0);
    EXPECT_DOUBLE_EQ(p.y, 30.0);

    float x = 0, y = 0, w = 400, h = 300;
    CDR_Base drawer(nullptr, nullptr, 0, x, y, w, h);
    drawer.Origin = {30.0f, 40.0f};
    EXPECT_EQ(drawer.ContentToPaneSpace(glm::vec2(0.0f, 0.0f)), glm::vec2(30.0f, 40.0f));
    drawer.Zoom = 2.0f;
    // 30 + 2 * 10 = 50 and 40 + 2 * 5 = 50: the origin is in pane pixels and is not scaled itself.
    EXPECT_EQ(drawer.ContentToPaneSpace(glm::vec2(10.0f, 5.0f)), glm::vec2(50.0f, 50.0f));
    EXPECT_EQ(drawer.PaneToContentSpace(glm::vec2(50.0f, 50.0f)), glm::vec2(10.0f, 5.0f));
    const ImRect box = drawer.PaneToContentSpace(drawer.ContentToPaneSpace(ImRect(1, 2, 3, 4)));
    EXPECT_FLOAT_EQ(box.Max.y, 4.0f);
    // A single number is a length: the zoom scales it, 3 * 2 = 6, and the origin stays out.
    EXPECT_FLOAT_EQ(drawer.ContentToGlobalSpace(3.0f), 6.0f);
    EXPECT_FLOAT_EQ(drawer.GlobalToContentSpace(6.0f), 3.0f);
}

TEST_F(DrawerTest, GlobalSpaceAddsTheWindowPosition)
{
    harness->SetWindowPos({50.0f, 20.0f});
    drawer->Origin = {30.0f, 40.0f};
    drawer->Zoom = 2.0f;
    glm::vec2 global{0.0f}, back{0.0f};
    harness->Frame({}, [&] {
        global = drawer->ContentToGlobalSpace(glm::vec2(10.0f, 5.0f));
        back = drawer->GlobalToContentSpace(global);
    });
    // Window position, origin and zoomed point add up: 50 + 30 + 2 * 10 = 100 and 20 + 40 + 2 * 5
    // = 70.
    EXPECT_EQ(global, glm::vec2(100.0f, 70.0f));
    EXPECT_EQ(back, glm::vec2(10.0f, 5.0f));
}

TEST_F(DrawerTest, FramingCentringAndResizesKeepTheContentInView)
{
    drawer->ContentBB = ImRect(0, 0, 1000, 500);
    drawer->FrameContentBB();
    // The smaller of 400 / 1000 and 400 / 500, so that both sides fit. The box is then 200 high,
    // and half of the 200 pixels left over gives the origin's y of 100.
    EXPECT_FLOAT_EQ(drawer->Zoom, 0.4f);
    EXPECT_FLOAT_EQ(drawer->Origin.x, 0.0f);
    EXPECT_FLOAT_EQ(drawer->Origin.y, 100.0f);
    EXPECT_EQ(drawer->ZoomPanMode, 1);
    // The view is saved: position and size, not two corners.
    const LayoutOptions& saved = layout.Details.Layout;
    EXPECT_EQ(saved.ContentRect, (std::vector<float>{0, 0, 1000, 500}));
    EXPECT_EQ(saved.Origin, (std::vector<float>{0, 100}));
    EXPECT_FLOAT_EQ(saved.OriginScale, 0.4f);
    EXPECT_EQ(saved.PaneDim, (std::vector<float>{400, 400}));
    EXPECT_EQ(saved.ZoomPanMode, 1);
    EXPECT_TRUE(layout.Modified) << "a deferred save";
    EXPECT_EQ(layout.writes, 0);

    drawer->CenterContentBB();
    EXPECT_EQ(drawer->ZoomPanMode, 3) << "centred after framing";
    // Centring goes by the mode it finds: from 1 it goes to 3, and from 3 on to 2.
    drawer->CenterContentBB();
    EXPECT_EQ(drawer->ZoomPanMode, 2);

    drawer->Origin = {0.0f, 0.0f};
    drawer->AdjustOrigin(800, 600, 1000, 600);
    // Half of the added width, (1000 - 800) / 2, keeps the content centred; the height is
    // unchanged and adds nothing to y.
    EXPECT_FLOAT_EQ(drawer->Origin.x, 100.0f);
    drawer->AdjustOrigin(800, 600, 800, 600);
    drawer->AdjustOrigin(-1, 600, 800, 600);
    EXPECT_FLOAT_EQ(drawer->Origin.x, 100.0f) << "same size or no old size: no move";

    drawer->ResetPanAndZoom();
    EXPECT_FLOAT_EQ(drawer->Zoom, 1.0f);
    // (400 - 1000) / 2 and (400 - 500) / 2: at zoom 1 the box is larger than the pane, so the
    // centred origin is negative.
    EXPECT_EQ(drawer->Origin, glm::vec2(-300.0f, -50.0f));
    EXPECT_EQ(drawer->ZoomPanMode, 2);

    // A pane without width: only the mode changes.
    w = 0.0f;
    drawer->ZoomPanMode = 0;
    // The drawer refers to the fixture's own w, so the zero counts at once. Fitting the box would
    // give a zoom of 0 / 1000 = 0; the zoom of 1 from the reset stays instead.
    drawer->FrameContentBB();
    EXPECT_EQ(drawer->ZoomPanMode, 1);
    EXPECT_FLOAT_EQ(drawer->Zoom, 1.0f);
}

TEST_F(DrawerTest, PreviewsFrameIntoTheDashboardPaneAndSaveNothing)
{
    w = 400.0f;
    h = 200.0f;
    // A pane id of -1 makes the new drawer a preview.
    drawer = MakeDrawer(-1);
    layout.PaneData.Pad = 0.1f;
    layout.PaneData.PaneStretch = true;
    drawer->FrameContentBB();
    // The inset is 9 at both edges checked here: 191 = 200 - 9.
    EXPECT_FLOAT_EQ(drawer->ContentBB.Min.x, 9.0f);
    EXPECT_FLOAT_EQ(drawer->ContentBB.Max.y, 191.0f);
    drawer->CenterContentBB();
    drawer->ResetPanAndZoom();
    // Still the default list with its negative size, after framing, centring and resetting.
    EXPECT_EQ(layout.Details.Layout.ContentRect, (std::vector<float>{0, 0, -1, -1}));
    EXPECT_FALSE(layout.Modified);
}

TEST(ChartContentBox, GrowingTheBox)
{
    float x = 0, y = 0, w = 400, h = 300;
    CDR_Base drawer(nullptr, nullptr, 0, x, y, w, h);
    drawer.ExpandContentBB(std::vector<glm::vec2>{{-5.0f, -3.0f}, {-2.0f, -1.0f}});
    EXPECT_EQ(drawer.ContentBB.Min.x, -5.0f);
    EXPECT_EQ(drawer.ContentBB.Min.y, -3.0f);
    EXPECT_EQ(drawer.ContentBB.Max.x, FLT_MIN) << "negative points leave the empty maximum";
    EXPECT_TRUE(drawer.ContentBBChanged);
    drawer.ContentBBChanged = false;
    drawer.ExpandContentBB(glm::vec2(-3.0f, -2.0f));
    EXPECT_FALSE(drawer.ContentBBChanged) << "points inside do not change the box";
    // This rectangle lies within the box already, so a raised flag does not prove that the box
    // grew.
    drawer.ExpandContentBB(ImRect(-1, -1, 0, 0));
    EXPECT_TRUE(drawer.ContentBBChanged) << "a rectangle always counts as a change";
}

TEST_F(DrawerTest, TheWheelZoomsAboutThePointerAndStaysPositive)
{
    drawer->ContentBB = ImRect(0, 0, 400, 400);
    drawer->Origin = {10.0f, 20.0f};
    Frame({UiEvent::Move(200, 100)});
    // The content point under the pointer; the zoom has to move the origin along so that this
    // point stays there.
    const glm::vec2 under = drawer->PaneToContentSpace(glm::vec2(200.0f, 100.0f));
    Frame({UiEvent::Scroll(1.0)});
    // One notch changes the zoom by 7 percent, to 1.07 upward and to 0.93 downward.
    EXPECT_FLOAT_EQ(drawer->Zoom, 1.07f);
    const glm::vec2 after = drawer->PaneToContentSpace(glm::vec2(200.0f, 100.0f));
    EXPECT_NEAR(after.x, under.x, 1e-3);
    EXPECT_NEAR(after.y, under.y, 1e-3);
    EXPECT_EQ(drawer->ZoomPanMode, 4);
    EXPECT_FLOAT_EQ(layout.Details.Layout.OriginScale, 1.07f) << "the view is saved";

    drawer->Zoom = 1.0f;
    Frame({UiEvent::Scroll(-1.0)});
    EXPECT_FLOAT_EQ(drawer->Zoom, 0.93f);
    // However far the wheel turns, the zoom stays positive and finite.
    for (double amount : {-15.0, -1000.0, 1.0e30}) {
        // At 7 percent a notch, -15 notches would make the plain factor 1 - 1.05 = -0.05 and turn
        // the zoom negative. The zoom is not reset between passes, so each amount works on what
        // the last one left.
        Frame({UiEvent::Scroll(amount)});
        EXPECT_GT(drawer->Zoom, 0.0f) << amount;
        EXPECT_TRUE(std::isfinite(drawer->Zoom)) << amount;
        EXPECT_TRUE(std::isfinite(drawer->Origin.x)) << amount;
    }

    // Another pane holds the hover focus: the view and the wheel amount stay.
    drawer->Zoom = 1.0f;
    drawer->NoInteraction = true;
    Focus().SetMFocus(4, "OtherPane");
    float left = 0.0f;
    harness->Frame({UiEvent::Scroll(2.0)}, [&] {
        drawer->Draw();
        // Read after Draw in the same frame: the amount is still there for the pane that holds the
        // focus.
        left = UILib::GetMouseScroll();
    });
    harness->EndFrame();
    EXPECT_FLOAT_EQ(drawer->Zoom, 1.0f);
    EXPECT_FLOAT_EQ(left, 2.0f);
}

TEST_F(DrawerTest, RightDragsPanFromInsideThePaneOnly)
{
    drawer->ContentBB = ImRect(0, 0, 400, 400);
    // x = 500 is beyond the 400 wide pane. Where the button goes down decides whether a pan
    // starts.
    Frame({UiEvent::Move(500, 100)});
    Frame({UiEvent::ButtonDown(1)});
    Frame({UiEvent::Move(520, 130)});
    Frame({UiEvent::ButtonUp(1)});
    EXPECT_EQ(drawer->Origin, glm::vec2(0.0f, 0.0f)) << "a drag from outside the pane";

    Frame({UiEvent::Move(100, 100)});
    Frame({UiEvent::ButtonDown(1)});
    EXPECT_TRUE(drawer->Panning);
    Frame({UiEvent::Move(600, 150)});
    EXPECT_EQ(drawer->Origin, glm::vec2(500.0f, 50.0f)) << "the pan follows outside the pane";
    Frame({UiEvent::ButtonUp(1)});
    EXPECT_FALSE(drawer->Panning);
    EXPECT_EQ(drawer->ZoomPanMode, 4);
    EXPECT_EQ(layout.Details.Layout.Origin, (std::vector<float>{500, 50}));
}

TEST_F(DrawerTest, KeysFrameCentreAndResetTheView)
{
    drawer->ContentBB = ImRect(0, 0, 1000, 500);
    Frame({UiEvent::Move(100, 100)});
    Press(GLFW_KEY_R);
    EXPECT_EQ(drawer->ZoomPanMode, 2);
    EXPECT_FLOAT_EQ(drawer->Zoom, 1.0f);
    EXPECT_EQ(layout.Details.Layout.ZoomPanMode, 2) << "R saves the view";
    Press(GLFW_KEY_F);
    EXPECT_EQ(drawer->ZoomPanMode, 1);
    Press(GLFW_KEY_C);
    EXPECT_EQ(drawer->ZoomPanMode, 3);
    Press(GLFW_KEY_C);
    EXPECT_EQ(drawer->ZoomPanMode, 2);

    // Ctrl+C copies and does not centre.
    drawer->ZoomPanMode = 1;
    // Centring from mode 1 would give 3, so a C that slips through cannot go unnoticed.
    Frame({UiEvent::KeyDown(GLFW_KEY_LEFT_CONTROL)});
    Frame({UiEvent::KeyDown(GLFW_KEY_C)});
    Frame({UiEvent::KeyUp(GLFW_KEY_C)});
    Frame({UiEvent::KeyUp(GLFW_KEY_LEFT_CONTROL)});
    EXPECT_EQ(drawer->copies, 1);
    EXPECT_EQ(drawer->ZoomPanMode, 1);

    // Keys are ignored while a text field has the focus, in another pane and in previews.
    ASSERT_TRUE(Focus().SetFocus(14, "Pane0"));
    // R would set mode 2, so staying at 1 shows that the key was ignored. Each obstacle is lifted
    // before the next one is set up, so that one cause at a time is tested.
    Press(GLFW_KEY_R);
    EXPECT_EQ(drawer->ZoomPanMode, 1);
    Focus().RevertToPane();
    Focus().ClearFocus();
    hub->SavedSettings.SelectedSheet = 1;
    Press(GLFW_KEY_R);
    EXPECT_EQ(drawer->ZoomPanMode, 1);
    hub->SavedSettings.SelectedSheet = 0;
    drawer->NoInteraction = true;
    Press(GLFW_KEY_R);
    EXPECT_EQ(drawer->ZoomPanMode, 1);
}

TEST_F(DrawerTest, ThePlainDrawerShowsOnlyItsPlaceholder)
{
    // A CDR_Base itself, not the fixture's subclass. Mode 7 is a marker: a handled F would turn it
    // into 1.
    auto plain = std::make_unique<CDR_Base>(nullptr, &layout, 0, x, y, w, h);
    plain->ZoomPanMode = 7;
    harness->Frame({UiEvent::KeyDown(GLFW_KEY_F)}, [&] { plain->Draw(); });
    harness->EndFrame();
    EXPECT_EQ(plain->ZoomPanMode, 7) << "no key handling";
    EXPECT_EQ(plain->LastPaneW, -1.0f) << "no frame start or end";
}

TEST_F(DrawerTest, TheSavedViewIsRestoredRepairedOrIgnored)
{
    LayoutOptions& saved = layout.Details.Layout;
    // A saved view in mode 0 keeps its place relative to the pane centre:
    // it is moved when the pane is first drawn at a size of its own, not by
    // whatever size the pane has when the view is read.
    saved.ContentRect = {0, 0, 200, 100};
    saved.Origin = {5, 6};
    saved.OriginScale = 2.0f;
    saved.PaneDim = {300, 400};
    saved.ZoomPanMode = 0;
    drawer->Init();
    EXPECT_EQ(drawer->ContentBB.Max.x, 200.0f);
    EXPECT_FLOAT_EQ(drawer->Zoom, 2.0f);
    EXPECT_EQ(drawer->Origin, glm::vec2(5.0f, 6.0f));
    EXPECT_TRUE(layout.PaneData.PaneChanged);
    Frame();
    // The pane is 100 wider than when the view was saved, so x moves by half of that, 5 + 50 = 55;
    // the height is the same and y stays.
    EXPECT_EQ(drawer->Origin, glm::vec2(55.0f, 6.0f));
    Frame();
    EXPECT_EQ(drawer->Origin, glm::vec2(55.0f, 6.0f)) << "moved once";

    // A NaN zoom or origin is replaced and saved at once.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The unary plus turns both lambdas into the same function pointer type, which the list needs
    // to have one element type.
    for (auto spoil : {+[](LayoutOptions& o, float v) { o.OriginScale = v; },
                       +[](LayoutOptions& o, float v) { o.Origin[1] = v; }}) {
        saved = LayoutOptions();
        saved.ContentRect = {0, 0, 200, 100};
        saved.PaneDim = {400, 400};
        spoil(saved, nan);
        // A new drawer, so that no zoom or origin from the case before can pass for a repaired
        // one.
        drawer = MakeDrawer(0);
        layout.Modified = false;
        drawer->Init();
        EXPECT_FLOAT_EQ(drawer->Zoom, 1.0f);
        EXPECT_EQ(drawer->Origin, glm::vec2(0.0f, 0.0f));
        EXPECT_FLOAT_EQ(saved.OriginScale, 1.0f);
        EXPECT_FALSE(std::isnan(saved.Origin[1]));
        EXPECT_TRUE(layout.Modified);
    }

    // Lists shorter than four, two and two numbers count as no saved view:
    // the layout's Width by Height box is framed.
    struct Short {
        std::vector<float> rect, origin, dim;
    };
    // Each case cuts one list short and leaves the other two whole.
    for (const Short& s : {Short{{0, 0, 200}, {1, 2}, {400, 400}}, Short{{0, 0, 200, 100}, {1}, {400, 400}},
                           Short{{0, 0, 200, 100}, {1, 2}, {400}}}) {
        saved = LayoutOptions();
        saved.ContentRect = s.rect;
        saved.Origin = s.origin;
        saved.PaneDim = s.dim;
        drawer = MakeDrawer(0);
        drawer->Init();
        // The default Width is 1000, and 400 / 1000 gives the zoom of 0.4.
        EXPECT_EQ(drawer->ContentBB.Max.x, 1000.0f);
        EXPECT_FLOAT_EQ(drawer->Zoom, 0.4f);
        EXPECT_EQ(drawer->ZoomPanMode, 1);
    }
}

TEST_F(DrawerTest, EditedLayoutOptionsResizeTheBoxAndClampThePaddings)
{
    drawer->Init();
    LayoutOptions& o = layout.Details.Layout;
    o.Width = 300;
    o.Height = 40;
    o.TPadding = 50;
    o.LPadding = 20;
    layout.LayoutChanged = true;
    Frame();
    EXPECT_EQ(drawer->ContentBB.Max.x, 300.0f);
    EXPECT_EQ(drawer->ContentBB.Max.y, 40.0f);
    // 50 exceeds the new height of 40, so it is cut and written back to the options; the left
    // padding of 20 fits into the width of 300 and stays.
    EXPECT_EQ(o.TPadding, 40.0f) << "a padding larger than the box is cut to it";
    EXPECT_EQ(o.LPadding, 20.0f);
    EXPECT_EQ(drawer->ChartArea.Min.x, 20.0f);
    EXPECT_FALSE(layout.LayoutChanged) << "cleared at the end of the frame";
    EXPECT_EQ(drawer->frames, 1);
}

} // namespace
} // namespace charts_test
