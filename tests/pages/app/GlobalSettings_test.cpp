// The Global Settings page: its rules on plain values, and the page drawn in
// the headless harness with the hub's real settings.
#include "pages/frame/PagesFixture.h"

#include <GLFW/glfw3.h>

#include <climits>
#include <thread>

#include "core/system/UsableCpus.h"
#include "pages/frame/ColorThemePages.h"
#include "pages/app/GlobalSettingsPage.h"
#include "client/ServerConnect.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormInputs.h"
#include "ui/forms/UIFormLabeled.h"
#include "ui/forms/UIFormSliders.h"
#include "ui/forms/UIFormStatic.h"

namespace pages_test {
namespace {

using Blocks::PropertyPage;
using Blocks::SettingsPPGData;

// Checks the settings rules first as plain functions and then through the drawn page. Open() shows
// the page and hands out its SettingsPPGData; a test writes the fields the form edits, and the
// next Draw() carries them into the hub and, for the server limit, into the settings file.
// Starting values have to be put into the hub before Open(), because the page takes them over when
// it is built.
TEST(GlobalSettingsRules, ZoomGivesAScaleWithinItsBounds)
{
    // The scale is 1 / zoom held between 0.33 and 2: zoom 0.25 would give 4 and is cut to 2, zoom
    // 4 would give 0.25 and is raised to 0.33. Zoom 0 gives the upper bound.
    const std::pair<float, float> cases[] = {{1.0f, 1.0f}, {0.5f, 2.0f}, {2.0f, 0.5f},
                                             {0.25f, 2.0f}, {0.0f, 2.0f}, {4.0f, 0.33f}};
    for (auto [zoom, scale] : cases)
        EXPECT_FLOAT_EQ(Blocks::ZoomToUIScale(zoom), scale) << zoom;
}

TEST(GlobalSettingsRules, FilterCharsTakeALeadingWholeNumberOrKeepTheSetting)
{
    struct Case {
        const char* typed;
        int stored;
    };
    // The setting is 20 before every case.
    const Case cases[] = {{"12abc", 12}, {" 7", 7},        {"0", 1},          {"", 20},
                          {"abc", 20},   {"-3", 20},       {"2147483647", INT_MAX},
                          {"2147483648", 20}, {"99999999999999999999", 20}, {"+5", 5}};
    for (const Case& c : cases) {
        int setting = 20;
        std::string text = c.typed;
        // Both arguments are changed: the text is rewritten to the number in force, so "abc" turns
        // into "20" and "12abc" into "12".
        Blocks::ApplyFilterChars(text, setting);
        EXPECT_EQ(setting, c.stored) << c.typed;
        EXPECT_EQ(text, std::to_string(c.stored)) << c.typed;
    }
}

TEST(GlobalSettingsRules, AggregateSettingsKeepAThreadAndAHundredRows)
{
    float threads = 0.0f, millions = 40.0f;
    int count = 0, rows = 0;
    // All four arguments are references. The float fields are corrected too, so the sliders show
    // what was really stored: 0 threads becomes 1 in both places.
    Blocks::ApplyAggregateSettings(threads, millions, count, rows);
    EXPECT_EQ(count, 1);
    EXPECT_FLOAT_EQ(threads, 1.0f);
    EXPECT_EQ(rows, 40000000);
    threads = 3.7f;
    // 0.00005 million is 50 rows, below the minimum of 100, so 100 is stored and the slider value
    // goes back as 0.0001. The 3.7 threads are cut to 3, not rounded.
    millions = 0.00005f;
    Blocks::ApplyAggregateSettings(threads, millions, count, rows);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(rows, 100);
    EXPECT_FLOAT_EQ(millions, 0.0001f);
    // One usable CPU is left out of the range, but the limit never drops below 1, even on a
    // machine with a single CPU.
    EXPECT_EQ(Blocks::MaxAggregateThreads(),
              std::max(1.0f, static_cast<float>(UsableCpus()) - 1.0f));
}

TEST(GlobalSettingsRules, PreviewLimitFromTheBoxAndTheText)
{
    EXPECT_EQ(Blocks::PreviewLimit(true, "500"), 500);
    EXPECT_EQ(Blocks::PreviewLimit(true, "0"), 0);
    EXPECT_EQ(Blocks::PreviewLimit(true, "-7"), -7);
    EXPECT_EQ(Blocks::PreviewLimit(true, ""), 0);
    // Larger than a 32-bit integer can hold, so the limit has to stay 64 bits wide.
    EXPECT_EQ(Blocks::PreviewLimit(true, "9000000000"), 9000000000LL);
    // With the box off the text is ignored and -1 stands for no limit.
    EXPECT_EQ(Blocks::PreviewLimit(false, "500"), -1);
}

class GlobalSettings : public PagesTest {
protected:
    // The reference points into the page's own data, so it is good only while the page stays open.
    // The checks are EXPECT because GoogleTest's ASSERT macros need a function that returns void.
    SettingsPPGData& Open()
    {
        EXPECT_TRUE(Blocks::OpenPageByName("Settings", ""));
        Draw();
        Draw();
        PropertyPage& page = Page("Global Settings");
        EXPECT_FALSE(page.dataStack.empty());
        return *static_cast<SettingsPPGData*>(page.dataStack.back());
    }
    // The first item of a kind in the page's form, nested forms included.
    static UILib::UIFormItem* Find(UILib::UIForm& form, int kind, std::vector<UILib::UIFormItem*>& chain)
    {
        for (const auto& owned : form.items) {
            UILib::UIFormItem* item = &*owned;
            if (item->kind == kind) {
                // Appended behind the form already in the chain, which gives Centre() the full
                // path to add up.
                chain.push_back(item);
                return item;
            }
        }
        return nullptr;
    }
    glm::vec2 FilterInputCentre()
    {
        PropertyPage& page = Page("Global Settings");
        std::vector<UILib::UIFormItem*> chain{page.form};
        UILib::UIFormItem* item = Find(*page.form, UILib::UIFormKindLabeledTextInput, chain);
        EXPECT_NE(item, nullptr);
        auto* labeled = static_cast<UILib::UIFormLabeledTextInput*>(item);
        // The label takes the left part of the item, so the middle of the input lies half a label
        // width right of the item's centre: with a label of 100 in an item of 300, 150 + 50 = 200,
        // the middle of 100 to 300.
        return Centre(page, chain) + glm::vec2{labeled->label.dim.x * 0.5f, 0.0f};
    }
    void EnterFilter(const std::string& text)
    {
        Click(FilterInputCentre());
        // The click may leave the caret anywhere in the old text, so each round deletes one
        // character on either side of it. Twelve rounds are enough for the short numbers used
        // here.
        for (int i = 0; i < 12; ++i) {
            Key(GLFW_KEY_BACKSPACE);
            Key(GLFW_KEY_DELETE);
        }
        Type(text);
        Key(GLFW_KEY_ENTER);
        Draw();
        Draw();
    }
};

TEST_F(GlobalSettings, OpensOnceCentredWithTheHubsValues)
{
    hub->UIScale = 0.5f;
    hub->RowThreshold = 40000000;
    SettingsPPGData& d = Open();
    PropertyPage& page = Page("Global Settings");
    // The page's middle is at 210 + 190 = 400 and 50 + 250 = 300.
    EXPECT_EQ(page.pos, glm::vec2(210.0f, 50.0f));
    EXPECT_EQ(page.size, glm::vec2(380.0f, 500.0f));
    ASSERT_EQ(d.ZoomSliders.sliders.size(), 1u);
    // The slider shows zoom, the inverse of the hub's scale: 1 / 0.5 = 2.
    EXPECT_EQ(d.ZoomSliders.sliders[0]->ValueText(), "2.00");
    ASSERT_EQ(d.PerfSliders.sliders.size(), 2u);
    EXPECT_EQ(d.PerfSliders.sliders[0]->slider.range.y, Blocks::MaxAggregateThreads());
    EXPECT_EQ(d.PerfSliders.sliders[1]->ValueText(), "40.00");
    // Without a ready connection there is no Server section.
    EXPECT_FALSE(d.ServerSection);
    for (const auto& item : page.form->items)
        if (item->kind == UILib::UIFormKindHeader)
            EXPECT_NE(static_cast<UILib::UIFormHeader&>(*item).text, "Server");

    // Opening again must neither add a second page nor move this one back to the centre.
    page.pos = {100.0f, 70.0f};
    Blocks::OpenSettingsPPG();
    Draw();
    EXPECT_EQ(Blocks::GetPpgIndexes("Global Settings").size(), 1u);
    EXPECT_EQ(Page("Global Settings").pos, glm::vec2(100.0f, 70.0f));
}

TEST_F(GlobalSettings, TypedFilterLengthIsAppliedWhenEditingEnds)
{
    SettingsPPGData& d = Open();
    EnterFilter("12abc");
    EXPECT_EQ(hub->FilterUIMaxChars, 12);
    EXPECT_EQ(d.FilterText, "12");
    EnterFilter("0");
    EXPECT_EQ(hub->FilterUIMaxChars, 1);
    EXPECT_EQ(d.FilterText, "1");
    // The setting kept is the 1 left by the step before, so the order of these entries matters.
    EnterFilter("x");
    EXPECT_EQ(hub->FilterUIMaxChars, 1);
    EXPECT_EQ(d.FilterText, "1");
}

TEST_F(GlobalSettings, ZoomAndSlidersReachTheHub)
{
    SettingsPPGData& d = Open();
    // Zoom applies once the mouse button is up.
    d.Zoom = 0.25f;
    Draw();
    EXPECT_FLOAT_EQ(hub->UIScale, 2.0f);
    d.NbThreads = 0.0f;
    d.ThresholdMillions = 12.5f;
    Draw();
    EXPECT_EQ(hub->NbThreads, 1);
    EXPECT_FLOAT_EQ(d.NbThreads, 1.0f);
    EXPECT_EQ(hub->RowThreshold, 12500000);
}

TEST_F(GlobalSettings, ForceUpdatePollerEndsWithThePage)
{
    SettingsPPGData& d = Open();
    d.ForceUpdate = true;
    Draw();
    EXPECT_TRUE(window.HasPoller(Blocks::kSettingsPoll));
    d.ForceUpdate = false;
    Draw();
    EXPECT_FALSE(window.HasPoller(Blocks::kSettingsPoll));
    d.ForceUpdate = true;
    Draw();
    ASSERT_TRUE(window.HasPoller(Blocks::kSettingsPoll));
    // This destroys the page with ForceUpdate still on, so d must not be used from here on; the
    // poller has to end without the flag being cleared.
    ppgm().RemovePPG(Blocks::GetPpgIndex("Global Settings"));
    Draw();
    EXPECT_LT(Blocks::GetPpgIndex("Global Settings"), 0);
    EXPECT_FALSE(window.HasPoller(Blocks::kSettingsPoll));
}

TEST_F(GlobalSettings, ServerLimitIsWrittenToTheSettingsFile)
{
    // The status is signed in only while Open() builds the page, which is when the Server section
    // is decided. It is put back straight after, since it is static and would reach later tests.
    ServerConnect::m_status = ServerConnect::kStatusSignedIn;
    hub->UserSettings.ServerDefaultLimit = -1;
    SettingsPPGData& d = Open();
    ServerConnect::m_status = ServerConnect::kStatusNone;
    ASSERT_TRUE(d.ServerSection);
    EXPECT_FALSE(d.LimitEnabled);
    EXPECT_EQ(d.LimitText, "");
    const std::filesystem::path file = hub->VersionFolder / "TVO_User.settings";
    // Text and box are both set before the draw, so the limit goes from -1 to 500 in one step.
    d.LimitText = "500";
    d.LimitEnabled = true;
    Draw();
    EXPECT_EQ(hub->UserSettings.ServerDefaultLimit, 500);
    EXPECT_NE(tarvo::test::ReadFile(file).find("\"ServerDefaultLimit\":500"), std::string::npos);
    d.LimitEnabled = false;
    Draw();
    EXPECT_EQ(hub->UserSettings.ServerDefaultLimit, -1);
    EXPECT_NE(tarvo::test::ReadFile(file).find("\"ServerDefaultLimit\":-1"), std::string::npos);
    // A text that is no number goes back when editing ends.
    d.LimitInput.accepted = "500";
    d.LimitText = "12x";
    *d.LimitInput.focusFlag = false;
    // No focus now but focus a moment ago is how the input recognises the end of editing.
    // CheckEvents then finds that "12x" is not a number and restores the last accepted text.
    d.LimitInput.hadFocus = true;
    bool changed = false;
    d.LimitInput.CheckEvents(Page("Global Settings"), changed);
    EXPECT_EQ(d.LimitText, "500");
}

} // namespace
} // namespace pages_test
