// The "Link Map" section of a dashboard's settings page over an open
// dashboard: pairs read from and written back to its link map.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pages/settings/ChartSettingsDash.h"
#include "pages/settings/ChartSettingsPage.h"
#include "pages/frame/PageFrame.h"
#include "pages/frame/FormSearch.h"
#include "pages/dashboard/PaneEditorFixture.h"
#include "ui/forms/UIFormCollapser.h"
#include "ui/forms/UIFormInputs.h"

namespace pages_test {
namespace {

using LinkPairs = std::vector<std::vector<std::string>>;

// Hosts the link map section on a page built by hand, so that its start, its event handler and its
// clean-up run without the rest of the settings page. The page's data stack holds the shared
// settings data first and the section's data last, which is why Section reads the back. Tests
// either click the real buttons or set the section's flags and focus directly and then draw.
class LinkMapTest : public PaneEditorTest {
protected:
    // The section on a settings page of the fixture's dashboard.
    Blocks::ChartSettingsPPGData_Dash& OpenSection()
    {
        Blocks::PropertyPage& page = ppgm().AddPPG("Chart Settings", true, {100, 50}, {300, 500});
        page.stringValues = {"Dash", "Chart", "Canvas", "Dashboard"};
        // A plain pointer: the fixture keeps owning the dashboard, which has to outlive the page.
        CLO_Dashboard* layout = dash.get();
        page.InitFunction = [layout](Blocks::PropertyPage& p) {
            auto* shared = new Blocks::ChartSettingsPPGData("");
            shared->Chart = layout;
            // Converted to the base before it becomes a void pointer, since the readers cast it
            // back to that same base; a void pointer may only be cast back to the type it came
            // from.
            p.dataStack.push_back(static_cast<Blocks::ChartSettingsPPGData_Base*>(shared));
            p.MakeNewForm(0);
            Blocks::h_InitChartSettingsPPG_Dash(p);
        };
        page.DrawFunction = [](Blocks::PropertyPage& p, float, float) {
            Blocks::DrawPageForm(p, "ChartSettingsPPG");
            // Runs in the same frame as the form, so a flag set before a Draw has been dealt with
            // when Draw returns.
            Blocks::h_EventsChartSettingsPPG_Dash(p);
        };
        // The stack holds bare pointers, so the entries are freed here, through the base type they
        // were stored as.
        page.ExitFunction = [](Blocks::PropertyPage& p) {
            p.DeletePPGForm();
            for (void* entry : p.dataStack)
                delete static_cast<Blocks::ChartSettingsPPGData_Base*>(entry);
            p.dataStack.clear();
        };
        // The start function runs during this draw; before it the section has no data to return.
        Draw();
        return Section();
    }
    Blocks::ChartSettingsPPGData_Dash& Section()
    {
        return *static_cast<Blocks::ChartSettingsPPGData_Dash*>(
            static_cast<Blocks::ChartSettingsPPGData_Base*>(Page("Chart Settings").dataStack.back()));
    }
    // A real click on the add (0) or remove (1) button.
    void Press(int button)
    {
        // The items leading from the form down to the button, from which the click position is
        // worked out. A failed ASSERT here leaves only this helper, not the calling test.
        std::vector<UILib::UIFormItem*> chain;
        ASSERT_TRUE(ChainToButton(Page("Chart Settings").form, &Section().PairButtons[size_t(button)], chain));
        Click(Centre(Page("Chart Settings"), chain));
    }
    LinkPairs Pairs()
    {
        LinkPairs out;
        for (const auto& pair : Section().LinkPairs)
            out.push_back(pair->Links);
        return out;
    }
};

TEST_F(LinkMapTest, AnEmptyMapShowsOneFocusedPairWrittenBackAsTwoEmptyLinks)
{
    Blocks::ChartSettingsPPGData_Dash& d = OpenSection();
    ASSERT_EQ(Pairs(), (LinkPairs{{"", ""}}));
    EXPECT_EQ(d.FocusedPair, 0);
    // The background of the focused pair; 0xF8FAFB further down is that of a pair without focus.
    EXPECT_EQ(d.LinkPairs[0]->Form->bgColour, 0xEAEFF3);
    EXPECT_EQ(d.LinkPairs[0]->Inputs.size(), 2u);
    // Stands in for an edit: the next draw writes the pairs to the dashboard and clears the flag.
    d.LinkMapChanged = true;
    Draw();
    EXPECT_FALSE(d.LinkMapChanged);
    EXPECT_EQ(dash->DashData.LinkMap, (LinkPairs{{"", ""}}));
}

TEST_F(LinkMapTest, StoredEntriesAreCutToPairsAndAddAndRemoveFollowTheFocus)
{
    // One, three and two strings: the first is filled up, the second cut, the third kept.
    dash->DashData.LinkMap = {{"Feed!A:A"}, {"Feed!B:B", "Orders!C:C", "extra"}, {"x", "y"}};
    Blocks::ChartSettingsPPGData_Dash& d = OpenSection();
    EXPECT_EQ(Pairs(), (LinkPairs{{"Feed!A:A", ""}, {"Feed!B:B", "Orders!C:C"}, {"x", "y"}}));
    EXPECT_EQ(dash->DashData.LinkMap, Pairs()) << "three strings cut to two, a missing one added";
    EXPECT_EQ(d.FocusedPair, 0);

    // Focus on the last pair does not decide where a new one goes: it is put on top, takes the
    // focus, and moves the others down by one.
    d.FocusedPair = 2;
    Press(0);
    EXPECT_EQ(Pairs(), (LinkPairs{{"", ""}, {"Feed!A:A", ""}, {"Feed!B:B", "Orders!C:C"}, {"x", "y"}}));
    EXPECT_EQ(d.FocusedPair, 0);
    EXPECT_EQ(d.LinkPairs[3]->Form->bgColour, 0xF8FAFB);

    // The top pair's form gives up its focus before the index is set by hand, so that the two do
    // not disagree about which pair is removed.
    Blocks::ChartSettingsPPGData_Dash::ClearLayerFocused(d.LinkPairs[0]->Form);
    d.FocusedPair = 2;
    // Index 2 is the Feed!B:B pair. It goes, and the focus moves from 2 to 1.
    Press(1);
    EXPECT_EQ(Pairs(), (LinkPairs{{"", ""}, {"Feed!A:A", ""}, {"x", "y"}}));
    EXPECT_EQ(d.FocusedPair, 1) << "the pair above is focused";
    EXPECT_EQ(dash->DashData.LinkMap, Pairs()) << "saved in page order";

    // Three pairs are left, so the third press removes the last one.
    for (int k = 0; k < 3; ++k)
        Press(1);
    EXPECT_EQ(Pairs(), (LinkPairs{{"", ""}})) << "removing the last pair leaves one empty pair";
    EXPECT_EQ(d.FocusedPair, 0);
}

TEST_F(LinkMapTest, TheSettingsPageOfADashboardIsTitledDashboardSettingsAndHoldsOnlyTheLinkMap)
{
    // As the pane menu's "Dashboard Settings" opens it, on the selected dashboard.
    Blocks::OpenChartSettingsPPG();
    Draw();
    const int index = Blocks::GetPpgIndex("Chart Settings");
    // A negative index means there is no such page; stop before it is turned into an unsigned
    // index.
    ASSERT_GE(index, 0);
    Blocks::PropertyPage& page = pages()[size_t(index)];
    // Only the title differs: the page is still looked up as "Chart Settings".
    EXPECT_EQ(page.title, "Dashboard Settings");
    Blocks::ChartSettingsPPGData* shared = Blocks::ChartSettingsDataOf(page);
    ASSERT_NE(shared, nullptr);
    std::vector<std::string> sections;
    for (const UILib::UIFormCollapserButton* header : shared->Headers)
        sections.push_back(header->itemName);
    // The whole list is compared, so an additional section would fail as well.
    EXPECT_EQ(sections, std::vector<std::string>{"Link Map"});
    EXPECT_EQ(Pairs(), (LinkPairs{{"", ""}}));
}

} // namespace
} // namespace pages_test
