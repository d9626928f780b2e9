// The font list rule, the size helper at UI scales 1 and 0.5, the font roles,
// and the zoom keys on worksheets, on the formula editor and where they do
// nothing.
#include "interaction/layer/TabBarFixture.h"

#include "core/system/ch_ThreadPool.h"
#include "interaction/layer/Block_ZoomManager.h"

using namespace tabbar_test;

namespace {

TEST(FontList, SizesPickTheFirstSlotAtLeastAsLargeAndScaleBeyondIt)
{
    // The size helper takes no scale argument; it picks up UIScale from this live hub, which
    // therefore has to exist before the first call.
    AppCore::AppDataIO hub("tarvo");
    struct Case {
        float uiScale;
        int family;
        float size;
        int style;
        int index;
        float scale;
    };
    // An index is the family's start (1 or 33) plus 4 per size slot plus the style. Size 18 skips
    // the 17 px slot for the 20 px one, giving 1 + 4 * 3 = 13 and a scale of 18 / 20 = 0.9. Size
    // 90 exceeds the largest slot, 60 px, so it is stretched by 1.5. At UI scale 0.5 the slot must
    // hold 17 / 0.5 = 34 px, so the 40 px one is taken and drawn at 17 / 40 = 0.425. A UI scale of
    // 0.75 changes nothing.
    const Case cases[] = {
        {1.0f, 0, 17, 0, 9, 1.0f},   {1.0f, 0, 18, 0, 13, 0.9f},      {1.0f, 0, 90, 0, 29, 1.5f},
        {1.0f, 1, 12, 1, 38, 0.8f},  {0.5f, 0, 17, 0, 25, 0.425f},    {1.0f, 0, 10, 3, 4, 1.0f},
        {0.75f, 0, 17, 0, 9, 1.0f},
    };
    for (const Case& c : cases) {
        hub.UIScale = c.uiScale;
        int index = -1;
        float scale = 0;
        Blocks::GetFontIndAndScale(c.family, c.size, c.style, index, scale);
        EXPECT_EQ(index, c.index) << c.size << " at " << c.uiScale;
        EXPECT_NEAR(scale, c.scale, 1e-5) << c.size << " at " << c.uiScale;
    }
    int index = -1;
    float scale = 0;
    hub.UIScale = 1.0f;
    // This overload takes bold and italic as flags: 33 + 4 * 2 + 1 = 42.
    Blocks::GetFontIndAndScale(1, 17, true, false, index, scale);
    EXPECT_EQ(index, 42) << "code bold 17 px";
    EXPECT_EQ(Blocks::GetFontInd(0, 0, 4), 17);
    EXPECT_EQ(Blocks::GetFontInd(1, 0, 3), 45) << "the code family starts at 33";
    EXPECT_NEAR(Blocks::ConvertStandardFontSize(12), 16.0f, 1e-4);
}

TEST(FontList, RolesAndFixedFonts)
{
    struct Case {
        const char* role;
        int index;
    };
    // Role names are case sensitive, and an unknown or empty role falls back to index 0.
    const Case cases[] = {{"default", 9}, {"tab", 68},    {"tabLabel", 14}, {"bigTab", 13}, {"code", 41},
                          {"formula", 65}, {"headerS", 66}, {"headerL", 67},  {"Tab", 0},     {"", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(Blocks::GetGeneralFont(c.role), c.index) << c.role;
    EXPECT_EQ(Blocks::GetCodeFont("B"), 42);
    // Only the capital B selects bold; the small letter gives the plain code font.
    EXPECT_EQ(Blocks::GetCodeFont("b"), 41);
    EXPECT_EQ(Blocks::BaseFont(), 9);
    EXPECT_EQ(Blocks::BaseFontB(), 10);
}

class ZoomKeys : public TabBarTest {
protected:
    void SetUp() override
    {
        // The base fixture comes up first. The zoom state is shared by the whole process, so it is
        // reset here and again in TearDown to keep levels from leaking between tests.
        TabBarTest::SetUp();
        Blocks::Zoom() = {};
        pool = std::make_unique<ch_ThreadPool>(1);
        SetTPOOL(pool.get());
    }
    void TearDown() override
    {
        // The worker is joined and the global pointer cleared while the pool still exists; the
        // base fixture goes down last.
        pool->JoinThreads();
        SetTPOOL(nullptr);
        Blocks::Zoom() = {};
        TabBarTest::TearDown();
    }
    // One frame with the key pressed (Control held when asked); the zoom's answer.
    bool Key(int key, bool ctrl = true)
    {
        // Key events reach the input one per frame (Control, then the key
        // after the held Control lets go of the key slot).
        std::vector<UiEvent> events;
        if (ctrl)
            events.push_back(UiEvent::KeyDown(GLFW_KEY_LEFT_CONTROL));
        events.push_back(UiEvent::KeyDown(key));
        bool handled = false;
        // Three frames give the queued Control and key time to arrive. The answer of any of them
        // counts, and the key slot is read at once, before a later frame can change it.
        for (int frame = 0; frame < 3; ++frame)
            harness->Frame(frame == 0 ? events : std::vector<UiEvent>{}, [&] {
                if (Blocks::UpdateSheetZoom()) {
                    handled = true;
                    keyAfter = UILib::UILibIS->key;
                }
            });
        // The releases need frames of their own, so two empty ones follow and the next call starts
        // with no key held.
        harness->Frame({UiEvent::KeyUp(key), UiEvent::KeyUp(GLFW_KEY_LEFT_CONTROL)});
        harness->Frame();
        harness->Frame();
        return handled;
    }
    // Empties the queue while reading it. Tests also call it just to drop earlier messages, so
    // that the final check sees only those of the zoom.
    std::vector<std::string> Messages()
    {
        std::vector<std::string> out;
        while (pool->GetMsgCount() > 0) {
            AppCore::AppMessage m = pool->GetNextMsg();
            out.push_back(m.Target + " " + m.Command);
        }
        return out;
    }
    std::unique_ptr<ch_ThreadPool> pool;
    int keyAfter = -1;
};

TEST_F(ZoomKeys, ControlEqualStepsTheSheetZoomUpToItsLimit)
{
    MakeTabs({"S1"});
    Messages();
    const int expectedIndex[8] = {1, 5, 9, 13, 17, 21, 25, 29};
    // The zoom starts at level 2, so the first press reaches 3. The sixth press asks for 8 and
    // stays at 7, yet is still handled.
    for (int level = 3; level <= 8; ++level) {
        ASSERT_TRUE(Key(GLFW_KEY_EQUAL));
        const int at = std::min(level, 7);
        EXPECT_EQ(Blocks::Zoom().SheetZoomLevel, at);
        EXPECT_EQ(Blocks::Zoom().SheetFontIndex, expectedIndex[at]);
        EXPECT_EQ(keyAfter, 0) << "the key is consumed";
    }
    EXPECT_NEAR(Blocks::Zoom().SheetZoomRatio, 60.0f / 17, 1e-4);
    EXPECT_NEAR(Blocks::Zoom().SheetLineScale, 2.0118f, 1e-3);
    // The large font is one slot above the sheet font, 13 when the sheet uses 9; at the top level
    // there is no larger slot and both are 29.
    EXPECT_EQ(Blocks::GetLargeFontIndex(), 29);
    EXPECT_EQ(Messages(), std::vector<std::string>(6, "TUI SheetZoomChange")) << "posted at the limit too";
}

TEST_F(ZoomKeys, TheFormulaEditorStepsTheCodeZoom)
{
    MakeTabs({"S1"});
    Messages();
    // Focus type 8 is what sends the zoom keys to the code font instead of the sheet.
    Focus().SetFocus(8, "Formula");
    ASSERT_TRUE(Key(GLFW_KEY_MINUS));
    EXPECT_EQ(Blocks::Zoom().CodeZoomLevel, 2);
    // Level 2 of the code family is 33 + 4 * 2 = 41, the 17 px slot, hence the ratio of 1 below.
    EXPECT_EQ(Blocks::Zoom().CodeFontIndex, 41);
    EXPECT_FLOAT_EQ(Blocks::Zoom().CodeZoomRatio, 1.0f);
    EXPECT_EQ(Blocks::Zoom().SheetZoomLevel, 2) << "the sheet zoom stays";
    EXPECT_EQ(Messages(), std::vector<std::string>{"TUI CodeZoomChange"});
}

TEST_F(ZoomKeys, NoControlOrAChartTabDoesNothing)
{
    MakeTabs({"S1"});
    // Tried on the worksheet before the chart is added, so the missing Control alone accounts for
    // the refusal.
    EXPECT_FALSE(Key(GLFW_KEY_EQUAL, false));
    sheets->NewSheet(Blocks::SheetManager::ChartSheet, 0, {"", "Bar", "Bar"}, "Chart", -1);
    Draw();
    EXPECT_FALSE(Key(GLFW_KEY_EQUAL));
    EXPECT_EQ(Blocks::Zoom().SheetZoomLevel, 2);
    EXPECT_EQ(Blocks::GetLargeFontIndex(), 13);
}

} // namespace
