// Legends and titles on the chart: the legend's size, its drag that stores
// the new place as a deferred save, and the title edited in place.
#include "charts/base/CDR_Fixture.h"

#include "data/records/CoreChartTypes.h"
#include "ui/draw/UILibText.h"

#include <algorithm>

namespace charts_test {
namespace {

// Runs the drawer through frames with scripted mouse and key events and checks what the legend,
// title, labels and chart area leave behind in the layout. The fixture makes the content box equal
// to the 400 by 400 pane at zoom 1, so a stored fraction of 0.5 means pixel 200 and mouse
// positions serve as content positions. A drag takes a hover frame, then press, move and release
// in frames of their own. Afterwards the Modified flag stands for a deferred save and the writes
// counter for one done at once.
std::string Without(std::string text, char c)
{
    text.erase(std::remove(text.begin(), text.end(), c), text.end());
    return text;
}

class LegendTest : public DrawerTest {
protected:
    void SetUp() override
    {
        DrawerTest::SetUp();
        drawer->Init();
        layout.Modified = false;
        // Content box = pane: 400 by 400 at zoom 1.
        layout.Details.Layout.ContentRect = {0, 0, 400, 400};
        layout.Details.Layout.Width = 400;
        layout.Details.Layout.Height = 400;
        layout.Details.Layout.Origin = {0, 0};
        layout.Details.Layout.OriginScale = 1.0f;
        // Equal to the drawer's own size, so the first draw does not shift the origin to keep the
        // view centred.
        layout.Details.Layout.PaneDim = {400, 400};
        layout.Details.Layout.ZoomPanMode = 0;
        // Reads the view set above. Modified is cleared afterwards so that a later true comes from
        // the test's own actions.
        drawer->Init();
        layout.Modified = false;
    }
    // Measures in a frame (the fonts belong to the UI context).
    glm::vec2 LegendSize()
    {
        glm::vec2 size{0.0f};
        harness->Frame({}, [&] { drawer->ImplUpdateLegend(size.x, size.y); });
        harness->EndFrame();
        return size;
    }
    float FontHeight(float size)
    {
        float fh = 0.0f;
        harness->Frame({}, [&] {
            drawer->SelectFont(0, size, false, false);
            fh = UILib::UIGetFontHeight(drawer->FontInd, drawer->FontScale);
        });
        harness->EndFrame();
        return fh;
    }
};

TEST_F(LegendTest, TheLegendIsSizedFromItsEntries)
{
    LegendOptions& legend = layout.Details.Legend;
    legend.ChipSize = 7.0f;
    legend.ChipSpacing = 5.0f;
    const float fh = FontHeight(legend.Font.Size);
    ASSERT_GT(fh, 0.0f);
    // The chip's size in pixels. At ChipSize 7 it is 1.4 font heights, so it already exceeds the
    // text and sets the row height in the two-entry check.
    const float c = 0.1f * 7.0f * fh * 2.0f;
    glm::vec2 size = LegendSize();
    EXPECT_FLOAT_EQ(size.x, c + 24.0f) << "no entries";
    // The height is n rows, n - 1 gaps and a fixed 16: without entries that is minus one gap, 16 -
    // 5 = 11, and with two entries one gap of 5 is added.
    EXPECT_FLOAT_EQ(size.y, 16.0f - 5.0f);

    layout.LegendLabels = {"North", "South-west"};
    layout.LegendColors = {0xFF0000, 0x00FF00};
    size = LegendSize();
    EXPECT_GT(size.x, c + 24.0f);
    EXPECT_FLOAT_EQ(size.y, 2.0f * std::max(fh, c) + 5.0f + 16.0f);
    // A chip larger than the text sets the row height.
    legend.ChipSize = 20.0f;
    EXPECT_FLOAT_EQ(LegendSize().y, 2.0f * (0.1f * 20.0f * fh * 2.0f) + 5.0f + 16.0f);
}

TEST_F(LegendTest, DraggingTheLegendStoresItsPlaceAsADeferredSave)
{
    LegendOptions& legend = layout.Details.Legend;
    legend.Show = true;
    legend.Pos = {0.5f, 0.25f};
    layout.LegendLabels = {"A"};
    layout.LegendColors = {0x112233};
    drawer->chart = [&] { drawer->DrawLegend(); };
    // The legend's place is known only after a first frame, so the pointer waits in a corner away
    // from it.
    Frame({UiEvent::Move(5, 5)});
    EXPECT_FLOAT_EQ(drawer->LegendRect.Min.x, 200.0f);
    EXPECT_FLOAT_EQ(drawer->LegendRect.Min.y, 100.0f);
    const glm::vec2 grab(drawer->LegendRect.GetCenter().x, drawer->LegendRect.GetCenter().y);
    Frame({UiEvent::Move(grab.x, grab.y)});
    EXPECT_EQ(drawer->LegendTransform.phase, 1) << "hovered";
    EXPECT_TRUE(drawer->MouseClaimed) << "the chart area and content box leave the mouse alone";
    Frame({UiEvent::ButtonDown(0)});
    Frame({UiEvent::Move(grab.x - 100, grab.y + 40)});
    Frame({UiEvent::ButtonUp(0)});
    // 0.5 - 100 / 400 = 0.25 across and 0.25 + 40 / 400 = 0.35 down.
    EXPECT_NEAR(legend.Pos[0], 0.25f, 1e-4);
    EXPECT_NEAR(legend.Pos[1], 0.35f, 1e-4);
    EXPECT_FLOAT_EQ(legend.Dim[0], drawer->LegendRect.GetWidth());
    EXPECT_TRUE(layout.Modified);
    EXPECT_EQ(layout.writes, 0) << "only marked; the pane saves at a quiet frame";

    // A box sticking out of the content box is moved back in, not resized.
    legend.Pos = {0.95f, 0.99f};
    // A new Pos alone does not lay the legend out again, so the flag is raised by hand. At 0.95 *
    // 400 = 380 only 20 pixels would be left for the box.
    layout.LegendChanged = true;
    Frame({UiEvent::Move(5, 5)});
    EXPECT_FLOAT_EQ(drawer->LegendRect.Max.x, 400.0f);
    EXPECT_FLOAT_EQ(drawer->LegendRect.Max.y, 400.0f);
}

TEST_F(LegendTest, OnlyMeasuresOfTheLegendLayItOutAgain)
{
    LegendOptions& legend = layout.Details.Legend;
    legend.Show = true;
    legend.Pos = {0.5f, 0.25f};
    layout.LegendLabels = {"A"};
    drawer->chart = [&] { drawer->DrawLegend(); };
    Frame({UiEvent::Move(5, 5)});
    EXPECT_FALSE(layout.LegendChanged) << "cleared by the layout";
    const float left = drawer->LegendRect.Min.x;
    // Pos works as a probe: without a new layout the change has no effect, and once the larger
    // font forces one the box jumps to 0.1 * 400 = 40.
    legend.Pos = {0.1f, 0.25f};
    legend.Font.Color = 0xFF0000;
    Frame();
    EXPECT_FLOAT_EQ(drawer->LegendRect.Min.x, left) << "a colour is no measure";
    legend.Font.Size = 24.0f;
    Frame();
    EXPECT_FLOAT_EQ(drawer->LegendRect.Min.x, 40.0f);
}

TEST_F(LegendTest, AVerticalLabelTurnsItsBoxAboutItsCentre)
{
    std::string text = "Revenue";
    FontOptions font;
    std::vector<float> pos{0.5f, 0.5f};
    // Both inputs point to the same text, font and position, so only the turn can make their boxes
    // differ. These locals have to outlive the frames that draw the labels.
    auto label = [&](const char* id) {
        CDR_Base::LabelTextInputData input;
        input.Id = id;
        input.Text = &text;
        input.TextFont = &font;
        input.TextPos = &pos;
        return input;
    };
    CDR_Base::LabelTextInputData flat = label("Chart1_XAxisTitle");
    CDR_Base::LabelTextInputData turned = label("Chart1_YAxisTitle");
    turned.Vertical = true;
    drawer->chart = [&] {
        drawer->DrawLabelBB(flat);
        drawer->DrawLabelBB(turned);
    };
    Frame({UiEvent::Move(5, 5)});
    // With a square box, swapped sides would look the same as unswapped ones.
    ASSERT_GT(flat.Box.GetWidth(), flat.Box.GetHeight());
    EXPECT_NEAR(turned.Box.GetWidth(), flat.Box.GetHeight(), 1e-3);
    EXPECT_NEAR(turned.Box.GetHeight(), flat.Box.GetWidth(), 1e-3);
    EXPECT_NEAR(turned.Box.GetCenter().x, 200.0f, 1e-3);
    EXPECT_NEAR(turned.Box.GetCenter().y, 200.0f, 1e-3);
    EXPECT_FALSE(turned.Changed);
}

TEST_F(LegendTest, DraggingTheChartAreaMovesItsPaddings)
{
    const LayoutOptions& o = layout.Details.Layout;
    Frame({UiEvent::Move(200, 200)});
    EXPECT_EQ(drawer->LayoutTransform.phase, 1) << "the chart area is hovered";
    EXPECT_TRUE(drawer->MouseClaimed);
    Frame({UiEvent::ButtonDown(0)});
    Frame({UiEvent::Move(204, 203)});
    EXPECT_TRUE(drawer->ChartAreaChanged) << "the area follows the mouse during the drag";
    Frame({UiEvent::ButtonUp(0)});
    // Each padding starts at 10. A move by 4 right and 3 down adds to the left and top and takes
    // the same from the right and bottom, so the area keeps its size.
    EXPECT_FLOAT_EQ(o.LPadding, 14.0f);
    EXPECT_FLOAT_EQ(o.TPadding, 13.0f);
    EXPECT_FLOAT_EQ(o.RPadding, 6.0f);
    EXPECT_FLOAT_EQ(o.BPadding, 7.0f);
    EXPECT_FLOAT_EQ(drawer->ChartArea.Min.x, 14.0f);
    EXPECT_TRUE(layout.Modified);
    EXPECT_EQ(layout.writes, 0);

    // Previews and drawers without the handles leave the chart area alone.
    drawer->NoExpando = true;
    Frame({UiEvent::ButtonDown(0)});
    Frame({UiEvent::Move(220, 220)});
    Frame({UiEvent::ButtonUp(0)});
    EXPECT_FLOAT_EQ(o.LPadding, 14.0f);
}

TEST_F(LegendTest, TheTitleIsEditedInPlaceAndKeepsItsText)
{
    layout.TitleText = "Sales";
    layout.Details.ShowTitle = true;
    layout.Details.TitlePos = {0.5f, 0.5f};
    drawer->chart = [&] { drawer->DrawTitle(); };
    Frame({UiEvent::Move(5, 5)});
    const ImRect title = drawer->TitleRect;
    ASSERT_GT(title.GetWidth(), 0.0f);
    EXPECT_NEAR(title.GetCenter().x, 200.0f, 0.01);
    const glm::vec2 c(title.GetCenter().x, title.GetCenter().y);
    const std::string id = "Pane0_Title";

    // A double click on the box hovered before opens the editor.
    auto doubleClick = [&] {
        // The hover gets a frame of its own before the first press. The waits of 20 ms keep the
        // two clicks apart but close enough to count as a double click.
        Frame({UiEvent::Move(c.x, c.y)});
        Frame({UiEvent::ButtonDown(0)});
        Frame({UiEvent::WaitMs(20), UiEvent::ButtonUp(0)});
        Frame({UiEvent::WaitMs(20), UiEvent::ButtonDown(0)});
        Frame({UiEvent::WaitMs(20), UiEvent::ButtonUp(0)});
        // The focus may arrive some frames after the last click; the loop stops as soon as it is
        // there.
        for (int i = 0; i < 3 && !drawer->LabelIsFocused(id); ++i)
            Frame();
    };
    doubleClick();
    ASSERT_TRUE(drawer->LabelIsFocused(id));
    EXPECT_TRUE(Focus().HasFocus(14, "Pane0"));
    Frame({UiEvent::Char('!')});
    layout.writes = 0;
    Press(GLFW_KEY_ESCAPE);
    EXPECT_FALSE(drawer->LabelEditorOpen());
    // The test does not fix where the caret stands, so the typed mark is removed before comparing,
    // and the length shows that it was entered: 5 + 1 = 6.
    EXPECT_EQ(Without(layout.TitleText, '!'), "Sales") << "Escape keeps the typed text";
    EXPECT_EQ(layout.TitleText.size(), 6u) << layout.TitleText;
    EXPECT_EQ(layout.writes, 1) << "saved at once";
    EXPECT_FALSE(Focus().HasFocus(14, "Pane0"));

    // Shift+Enter ends editing too; plain Enter is a new line.
    doubleClick();
    ASSERT_TRUE(drawer->LabelIsFocused(id));
    Frame({UiEvent::Char('?')});
    // Shift goes down a frame before Enter, so it is already held when Enter arrives.
    Frame({UiEvent::KeyDown(GLFW_KEY_LEFT_SHIFT)});
    Frame({UiEvent::KeyDown(GLFW_KEY_ENTER)});
    Frame({UiEvent::KeyUp(GLFW_KEY_ENTER)});
    Frame({UiEvent::KeyUp(GLFW_KEY_LEFT_SHIFT)});
    EXPECT_FALSE(drawer->LabelEditorOpen());
    EXPECT_EQ(Without(Without(layout.TitleText, '!'), '?'), "Sales");
    // Five letters, "!" and "?"; a new line from Enter would make it 8.
    EXPECT_EQ(layout.TitleText.size(), 7u) << layout.TitleText;
    EXPECT_EQ(layout.writes, 2);
}

TEST_F(LegendTest, TheEditorNeedsABoxHoveredTheFrameBefore)
{
    layout.TitleText = "Sales";
    layout.Details.ShowTitle = true;
    layout.Details.TitlePos = {0.5f, 0.5f};
    drawer->chart = [&] { drawer->DrawTitle(); };
    Frame({UiEvent::Move(5, 5)});
    const glm::vec2 c(drawer->TitleRect.GetCenter().x, drawer->TitleRect.GetCenter().y);
    // Clicks while another chart element holds the mouse never hover the title.
    drawer->chart = [&] {
        // Set inside the chart function so that the claim stands before each DrawTitle call.
        drawer->MouseClaimed = true;
        drawer->DrawTitle();
    };
    Frame({UiEvent::Move(c.x, c.y)});
    Frame({UiEvent::ButtonDown(0)});
    Frame({UiEvent::WaitMs(20), UiEvent::ButtonUp(0)});
    Frame({UiEvent::WaitMs(20), UiEvent::ButtonDown(0)});
    Frame({UiEvent::WaitMs(20), UiEvent::ButtonUp(0)});
    // Two idle frames give an editor that opens late the time to show.
    Frame();
    Frame();
    EXPECT_FALSE(drawer->LabelEditorOpen());
    EXPECT_EQ(drawer->TitleTransform.phase, 0);
}

} // namespace
} // namespace charts_test
