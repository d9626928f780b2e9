// The Publish Dashboard page against the test data server: the "GDL" list
// cut to what fits, the name filter, publishing under a typed name or over a
// listed dashboard after the question, and the last publish offered again
// for its own sheet.
#include "pages/server/DashPagesFixture.h"

#include "dashboards/files/IO_Dashboard.h"
#include "pages/server/DashPublishPage.h"
#include "support/TestServerReplies.h"

#include <mutex>

namespace pages_test {
namespace {

ByteStream GroupReply(const DashTexts& groups, const DashTexts& dashboards, const std::vector<int32_t>& lookup)
{
    ByteStream reply;
    reply.AddStringVector("GroupList", groups);
    reply.AddStringVector("DashList", dashboards);
    reply.AddInt32Vector("GroupLookup", lookup);
    return reply;
}

// Groups keep only complete pairs; every run stays inside the list.
TEST(DashGroupReply, GroupsNeedAPairAndRunsAreCutToTheList)
{
    const DashTexts five{"a", "b", "c", "d", "e"};
    struct Case {
        const char* what;
        DashTexts groups;
        std::vector<int32_t> lookup;
        DashTexts keptGroups;
        std::vector<int> first, count;
    };
    const std::vector<Case> cases{
        {"two groups over a ... e", {"G1", "G2"}, {0, 2, 2, 3}, {"G1", "G2"}, {0, 2}, {2, 3}},
        {"three groups, two pairs", {"G1", "G2", "G3"}, {0, 2, 2, 3}, {"G1", "G2"}, {0, 2}, {2, 3}},
        {"a pair beyond the groups and an odd last number", {"G1"}, {1, 1, 3, 2, 4}, {"G1"}, {1}, {1}},
        {"fewer than two numbers", {"G1"}, {0}, {}, {}, {}},
        {"a run past the end stops there", {"G1"}, {3, 9}, {"G1"}, {3}, {2}},
        {"a run starting before the list", {"G1"}, {-2, 3}, {"G1"}, {0}, {1}},
        {"a start past the end and a negative count", {"G1", "G2"}, {7, 1, 2, -4}, {"G1", "G2"}, {5, 2}, {0, 0}},
        {"counts that overflow", {"G1"}, {2, 2147483647}, {"G1"}, {2}, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Blocks::DashGroups read = Blocks::ReadDashGroups(GroupReply(c.groups, five, c.lookup));
        EXPECT_EQ(read.groups, c.keptGroups);
        EXPECT_EQ(read.dashboards, five);
        EXPECT_EQ(read.groupFirst, c.first);
        EXPECT_EQ(read.groupCount, c.count);
    }
    EXPECT_TRUE(Blocks::ReadDashGroups(ByteStream()).groups.empty());

    Blocks::DashListPPGData d;
    d.TakeGroups(Blocks::ReadDashGroups(GroupReply({"G1", "G2"}, five, {0, 2, 2, 3})));
    d.ShowGroup(1);
    EXPECT_EQ(d.groupDashboards, (DashTexts{"c", "d", "e"}));
    d.ShowGroup(0);
    EXPECT_EQ(d.groupDashboards, (DashTexts{"a", "b"}));
    d.ShowGroup(2);
    EXPECT_EQ(d.groupDashboards, (DashTexts{"a", "b"})) << "no such group: nothing changes";
}

TEST(DashPublishKeys, TypedNamesBecomeLowerCaseWithHyphens)
{
    std::string typed;
    for (unsigned char key : std::string("My_Dash 2")) {
        unsigned int c = key;
        if (Blocks::DashPublishPPGData::ValidateInputKey(c))
            typed += char(c);
    }
    EXPECT_EQ(typed, "my-dash2");
    for (unsigned int refused : {0x20u, 0x2Eu, 0x2Fu, 0x09u, 0x7Fu, 0xE9u, 0xFFu}) {
        unsigned int c = refused;
        EXPECT_FALSE(Blocks::DashPublishPPGData::ValidateInputKey(c)) << refused;
    }
    for (unsigned int kept : {0x100u, 0x4E2Du}) {
        unsigned int c = kept;
        EXPECT_TRUE(Blocks::DashPublishPPGData::ValidateInputKey(c));
        EXPECT_EQ(c, kept);
    }
}

class DashPublishTest : public DashPagesTest {
protected:
    void SetUp() override
    {
        DashPagesTest::SetUp();
        PublishState() = PublishNames{};
        peer->ServeDashboards({{"Finance", "Ops", "Extra"}, {"q1", "q2", "my-dash2", "q3"}, {0, 2, 2, 2}});
        peer->SetReply("PDA", tarvo::test::Acknowledge([this](const ByteStream& request) {
            std::string name, group;
            request.GetString("Name", name);
            request.GetString("Group", group);
            std::lock_guard<std::mutex> lock(publishedLock);
            published.push_back(group + "/" + name);
        }));
    }
    void TearDown() override
    {
        pool->JoinThreads(); // the publishing job
        PublishState() = PublishNames{};
        DashPagesTest::TearDown();
    }
    void Open(const std::string& sheet)
    {
        Blocks::OpenDashPublishPPG(sheet);
        ASSERT_TRUE(OpenedOrRefused("Publish Dashboard", "OpenDashPublish"));
        Draw();
        Draw();
    }
    Blocks::DashPublishPPGData& Data()
    {
        return *static_cast<Blocks::DashPublishPPGData*>(Blocks::DashListDataOf(Page("Publish Dashboard")));
    }
    UILib::UIFormTextButton* Button(const std::string& text) { return FindButton("Publish Dashboard", text); }
    void ClickOn(const UILib::UIFormItem* item) { Click(At(item, "Publish Dashboard")); }
    void ClickIntoName()
    {
        ClickOn(Data().saveAsInput);
        ASSERT_TRUE(Data().saveAsFocused);
    }
    // Waits for the publishing job's request and the address opened on its
    // answer; the progress box (not drawn here) then lets go of its focus.
    DashTexts Published(size_t count)
    {
        EXPECT_TRUE(Pump([&] {
            std::lock_guard<std::mutex> lock(publishedLock);
            return published.size() >= count && Opened().size() >= count;
        }));
        fm().ClearFocus(36, "PDA_Board");
        std::lock_guard<std::mutex> lock(publishedLock);
        return published;
    }

    std::mutex publishedLock;
    DashTexts published;
};

// Only a dashboard asks the server; a refusal, a list without a complete
// pair and an error reply show the dialog and leave no page and no poll.
TEST_F(DashPublishTest, OnlyADashboardAsksAndARefusalOpensNoPage)
{
    Blocks::OpenDashPublishPPG("Sheet1");
    Blocks::OpenDashPublishPPG("Nowhere");
    EXPECT_FALSE(window.HasPoller("OpenDashPublish"));
    EXPECT_EQ(ListRequests(), 0u);

    for (const TestDataServer::DashboardList& refusing :
         {TestDataServer::DashboardList{{"Finance"}, {"q1"}, {0}, false},
          TestDataServer::DashboardList{{}, {}, {}, true}}) {
        hub->ErrorText.clear();
        fm().ClearFocus(28, "PopUp_GenericError");
        peer->ServeDashboards(refusing);
        Open("Board");
        EXPECT_LT(Blocks::GetPpgIndex("Publish Dashboard"), 0);
        EXPECT_EQ(hub->ErrorTitle, "Invalid Access");
        EXPECT_EQ(hub->ErrorText, "You do not have access to publish dashboards.");
    }
    EXPECT_EQ(ListRequests(), 2u);
}

// "My_Dash 2" typed key by key is my-dash2; typed over a dashboard of the
// chosen group, PUBLISH pressed straight from the input asks before replacing
// it, and in a group without it publishes at once. The next page for the same
// sheet preselects that group and dashboard and asks again ("No" keeps the
// page, an answer for another sheet is swallowed, "Yes" publishes); a page
// for another sheet forgets it.
TEST_F(DashPublishTest, ATypedNamePublishesAndIsOfferedAgainForItsSheetOnly)
{
    Open("Board");
    ASSERT_GE(Blocks::GetPpgIndex("Publish Dashboard"), 0);
    EXPECT_EQ(Page("Publish Dashboard").nameSuffix, ": Board");
    EXPECT_EQ(Data().groups, (DashTexts{"Finance", "Ops"})) << "three groups, two pairs";
    EXPECT_EQ(Rows(Data()), (DashTexts{"q1", "q2"}));
    PickGroup(Data(), 1);
    EXPECT_EQ(Rows(Data()), (DashTexts{"my-dash2", "q3"}));
    // The page says how a typed name changes before anything is typed, and
    // then the name it publishes under.
    const std::string rule = Blocks::DashPublishPPGData::kNameRule;
    // It names everything the filter drops, not only what it changes.
    for (const char* dropped : {"capitals", "\"_\"", "spaces", "punctuation", "accented"})
        EXPECT_NE(rule.find(dropped), std::string::npos) << dropped;
    ASSERT_NE(Data().nameNote, nullptr);
    EXPECT_EQ(Data().nameNote->text, rule);
    EXPECT_FALSE(Data().nameNote->collapse);
    EXPECT_GT(Data().nameNote->pos.y, Data().saveAsInput->pos.y) << "under the name";
    EXPECT_GT(Data().nameNote->dim.y, 0.0f);
    ClickIntoName();
    Type("My_Dash 2");
    EXPECT_EQ(Data().saveAsName, "my-dash2");
    EXPECT_EQ(Data().selectedDash, -1) << "typing never selects";
    Draw();
    EXPECT_EQ(Data().nameNote->text, "Publishes as \"my-dash2\". " + rule);
    EXPECT_GT(Data().nameNote->dim.y, 0.0f) << "the longer rule is laid out whole";
    ClickOn(Button("PUBLISH"));
    Draw();
    EXPECT_TRUE(fm().HasFocus(30, "DashPublishOverwrite")) << "my-dash2 is one of Ops' dashboards";
    EXPECT_EQ(hub->ErrorText, "Dashboard already exists. Would you like to overwrite?");
    EXPECT_EQ(hub->ErrorMessage.Args, (DashTexts{"Board", "my-dash2", "Ops"}));
    EXPECT_GE(Blocks::GetPpgIndex("Publish Dashboard"), 0);
    EXPECT_EQ(Data().selectedDash, 0);
    EXPECT_EQ(Data().dashButtons[0]->format.fillColour, 0xD2E7FF);
    fm().ClearFocus(30, "DashPublishOverwrite"); // "No"
    Draw();
    EXPECT_EQ(Published(0), DashTexts{}) << "nothing replaced";

    PickGroup(Data(), 0);
    EXPECT_EQ(Data().saveAsName, "my-dash2") << "the name outlives the group change";
    EXPECT_EQ(Data().selectedDash, -1);
    ClickOn(Button("PUBLISH"));
    Draw();
    EXPECT_FALSE(fm().HasFocus(30, "DashPublishOverwrite")) << "Finance has no my-dash2";
    EXPECT_LT(Blocks::GetPpgIndex("Publish Dashboard"), 0);
    EXPECT_EQ(PublishState().PublishSheet, "Board");
    EXPECT_EQ(PublishState().PublishGroup, "Finance");
    EXPECT_EQ(PublishState().PublishName, "my-dash2");
    EXPECT_EQ(Published(1), (DashTexts{"Finance/my-dash2"}));
    EXPECT_EQ(Opened(), (DashTexts{"http://127.0.0.1:" + std::to_string(peer->Port()) + "/ds/Finance/my-dash2"}));

    // The server lists it from now on.
    peer->ServeDashboards({{"Finance", "Ops"}, {"q1", "q2", "my-dash2", "my-dash2", "q3"}, {0, 3, 3, 2}});
    Open("Board");
    EXPECT_EQ(Data().groupCombo->box.selected, 0);
    EXPECT_EQ(Data().selectedDash, 2);
    EXPECT_EQ(Data().saveAsName, "my-dash2");
    EXPECT_EQ(Data().dashButtons[2]->format.fillColour, 0xD2E7FF);
    ClickOn(Button("PUBLISH"));
    EXPECT_TRUE(fm().HasFocus(30, "DashPublishOverwrite"));
    EXPECT_EQ(hub->ErrorText, "Dashboard already exists. Would you like to overwrite?");
    EXPECT_EQ(hub->ErrorMessage.Command, "DashPublishOverwrite");
    EXPECT_EQ(hub->ErrorMessage.Args, (DashTexts{"Board", "my-dash2", "Finance"}));
    fm().ClearFocus(30, "DashPublishOverwrite"); // "No"
    Draw();
    EXPECT_GE(Blocks::GetPpgIndex("Publish Dashboard"), 0);
    EXPECT_EQ(Data().selectedDash, 2);
    ppgm().QueuePPGMessage("DashPublishOverwrite", {"Other", "my-dash2", "Finance"});
    Draw();
    EXPECT_GE(Blocks::GetPpgIndex("Publish Dashboard"), 0) << "an answer for another sheet changes nothing";
    ppgm().QueuePPGMessage(hub->ErrorMessage.Command, hub->ErrorMessage.Args); // "Yes"
    Draw();
    Draw();
    EXPECT_LT(Blocks::GetPpgIndex("Publish Dashboard"), 0);
    EXPECT_EQ(Published(2), (DashTexts{"Finance/my-dash2", "Finance/my-dash2"}));

    Open("Other");
    EXPECT_EQ(Data().groupCombo->box.selected, 0);
    EXPECT_EQ(Data().selectedDash, -1);
    EXPECT_EQ(Data().saveAsName, "");
    EXPECT_EQ(PublishState().PublishSheet, "");
    EXPECT_EQ(PublishState().PublishGroup, "");
    EXPECT_EQ(PublishState().PublishName, "");
    EXPECT_EQ(ListRequests(), 3u);
}

// A click fills the name and selects; typing turns it into a new name; a
// typed listed name selects its dashboard once the input is left; a group
// change keeps the name and selects only a match; the sheet's rename and
// deletion reach the page.
TEST_F(DashPublishTest, ClicksAndTypingMoveBetweenOverwritingAndANewName)
{
    Open("Board");
    ClickOn(Data().dashButtons[1]);
    EXPECT_EQ(Data().selectedDash, 1);
    EXPECT_EQ(Data().saveAsName, "q2");
    EXPECT_EQ(Data().nameNote->text.rfind("Publishes as \"q2\". ", 0), 0u) << Data().nameNote->text;
    EXPECT_EQ(Data().dashButtons[1]->format.fillColour, 0xD2E7FF);
    ClickIntoName();
    Type("x");
    EXPECT_EQ(Data().saveAsName, "q2x");
    EXPECT_EQ(Data().selectedDash, -1);
    EXPECT_EQ(Data().dashButtons[1]->format.fillColour, 0xFFFFFF);
    Click({20.0f, H - 20.0f}); // leaves the input
    EXPECT_FALSE(Data().saveAsFocused);
    EXPECT_EQ(Data().saveAsName, "q2x");
    EXPECT_EQ(Data().selectedDash, -1);

    Data().saveAsName = "q1"; // as the input leaves it when editing ends
    Draw();
    EXPECT_EQ(Data().selectedDash, 0) << "the first of the list is matched too";
    PickGroup(Data(), 1);
    Draw();
    EXPECT_EQ(Data().saveAsName, "q1");
    EXPECT_EQ(Rows(Data()), (DashTexts{"my-dash2", "q3"}));
    EXPECT_EQ(Data().selectedDash, -1);
    Data().saveAsName = "q3";
    Draw();
    EXPECT_EQ(Data().selectedDash, 1);

    EXPECT_EQ(Page("Publish Dashboard").UpdateFunction(Page("Publish Dashboard"), "RenameSheet", {"Board", "Board2"}), 1);
    EXPECT_EQ(Page("Publish Dashboard").subject, "Board2");
    EXPECT_EQ(Page("Publish Dashboard").nameSuffix, ": Board2");
    EXPECT_EQ(Page("Publish Dashboard").UpdateFunction(Page("Publish Dashboard"), "Refresh", {}), 0);
    ppgm().QueuePPGMessage("DeleteSheet", {"Other"});
    Draw();
    EXPECT_GE(Blocks::GetPpgIndex("Publish Dashboard"), 0);
    ppgm().QueuePPGMessage("DeleteSheet", {"Board2"});
    Draw();
    Draw();
    EXPECT_LT(Blocks::GetPpgIndex("Publish Dashboard"), 0);
    EXPECT_EQ(Published(0), DashTexts{}) << "nothing was published";
}

} // namespace
} // namespace pages_test
