// The Browse Dashboard page against the test data server: the groups of the
// "GDL" reply, the selection, and the dashboard's address handed to the
// desktop's opener on "OPEN" or a double click.
#include "pages/server/DashPagesFixture.h"

#include "pages/server/DashBrowserPage.h"

#include "interaction/layer/BrowserOpen.h"
#include "support/ReportCapture.h"
#include "ui/text/UITextKeys.h"

namespace pages_test {
namespace {

// The address is built from the shown group and the selected dashboard
// only; without a valid group or selection there is none.
TEST(DashBrowserAddress, SchemePrefixGroupAndNameAsReceived)
{
    Blocks::DashBrowserPPGData d;
    d.TakeGroups({{"Main", "Sales"}, {"a", "Q3", "Q 4/x"}, {0, 1}, {1, 2}});
    d.ShowGroup(1);
    d.shownGroup = 1;
    d.selectedDash = 0;
    EXPECT_EQ(Blocks::DashboardAddress(d, true, "dash.example.org", 0, 'A'), "https://dash.example.org/ds/Sales/Q3");
    EXPECT_EQ(Blocks::DashboardAddress(d, false, "10.0.0.2", 0, 'B'), "http://10.0.0.2/dash/Sales/Q3");
    // The port unless it is the scheme's own: the server answers browsers where the program connects.
    EXPECT_EQ(Blocks::DashboardAddress(d, false, "10.0.0.2", 9002, 'B'), "http://10.0.0.2:9002/dash/Sales/Q3");
    EXPECT_EQ(Blocks::DashboardAddress(d, true, "h", 443, 'A'), "https://h/ds/Sales/Q3");
    EXPECT_EQ(Blocks::DashboardAddress(d, false, "h", 80, 'A'), "http://h/ds/Sales/Q3");
    EXPECT_EQ(Blocks::DashboardAddress(d, true, "::1", 9002, 'A'), "https://[::1]:9002/ds/Sales/Q3");
    d.selectedDash = 1;
    // Each name is one path segment.
    EXPECT_EQ(Blocks::DashboardAddress(d, false, "h", 0, '\0'), "http://h/dash/Sales/Q%204%2Fx");
    for (const auto& [group, dash] : std::vector<std::pair<int, int>>{{-1, 0}, {2, 0}, {1, -1}, {1, 2}}) {
        d.shownGroup = group;
        d.selectedDash = dash;
        EXPECT_EQ(Blocks::DashboardAddress(d, true, "h", 0, 'A'), "") << group << " " << dash;
    }
}

class DashBrowserTest : public DashPagesTest {
protected:
    void SetUp() override
    {
        DashPagesTest::SetUp();
        hub->ServerWSS = true;
        hub->ServerHost = "dash.example.org";
        peer->ServeDashboards({{"Main", "Sales"}, {"a", "b", "c", "Q3", "e"}, {0, 2, 2, 3}});
    }
    void Open()
    {
        Blocks::OpenDashBrowserPPG();
        ASSERT_TRUE(OpenedOrRefused("Browse Dashboard", "OpenDashBrowser"));
        Draw();
        Draw();
    }
    Blocks::DashBrowserPPGData& Data()
    {
        return *static_cast<Blocks::DashBrowserPPGData*>(Blocks::DashListDataOf(Page("Browse Dashboard")));
    }
    UILib::UIFormTextButton* Button(const std::string& text) { return FindButton("Browse Dashboard", text); }
    glm::vec2 On(const UILib::UIFormItem* item) { return At(item, "Browse Dashboard"); }
    void DoubleClick(glm::vec2 at)
    {
        Click(at);
        Click(at);
    }
    bool IsOpen() { return Blocks::GetPpgIndex("Browse Dashboard") >= 0; }
};

// {0, 2, 2, 3} over a ... e lists a, b and then c, Q3, e; a group change
// clears the selection and "OPEN" waits for a row; the address of Q3 in
// Sales goes to the opener with https, the host and "/ds/" and the page
// closes; reopening asks again and starts on the first group.
TEST_F(DashBrowserTest, OpenHandsTheSelectedDashboardsAddressToTheOpener)
{
    Open();
    ASSERT_TRUE(IsOpen());
    EXPECT_EQ(Data().groups, (DashTexts{"Main", "Sales"}));
    EXPECT_EQ(Rows(Data()), (DashTexts{"a", "b"}));
    Click(On(Data().dashButtons[1]));
    EXPECT_EQ(Data().selectedDash, 1);
    EXPECT_EQ(Data().dashButtons[1]->format.fillColour, 0xD2E7FF);
    PickGroup(Data(), 1);
    EXPECT_EQ(Rows(Data()), (DashTexts{"c", "Q3", "e"}));
    EXPECT_EQ(Data().selectedDash, -1);
    Click(On(Button("OPEN")));
    Draw();
    EXPECT_TRUE(IsOpen()) << "nothing selected: OPEN does nothing";
    EXPECT_TRUE(Opened().empty());

    Click(On(Data().dashButtons[1]));
    Click(On(Data().dashButtons[2]));
    EXPECT_EQ(Data().selectedDash, 2) << "a click moves the selection";
    EXPECT_EQ(Data().dashButtons[1]->format.fillColour, 0xFFFFFF);
    Click(On(Data().dashButtons[1]));
    Click(On(Button("OPEN")));
    Draw();
    EXPECT_FALSE(IsOpen());
    EXPECT_EQ(OpenedWhen(1), (DashTexts{"https://dash.example.org/ds/Sales/Q3"}));

    Open();
    EXPECT_EQ(ListRequests(), 2u);
    EXPECT_EQ(Data().groupCombo->box.selected, 0);
    EXPECT_EQ(Data().selectedDash, -1);
    EXPECT_EQ(Page("Browse Dashboard").UpdateFunction(Page("Browse Dashboard"), "DeleteSheet", {"Board"}), 0);
    EXPECT_EQ(Page("Browse Dashboard").UpdateFunction(Page("Browse Dashboard"), "RenameSheet", {"a", "b"}), 0);
    Blocks::OpenDashBrowserPPG();
    EXPECT_EQ(ListRequests(), 2u) << "an open page sends nothing";
    Click(On(Button("Cancel")));
    Draw();
    EXPECT_FALSE(IsOpen());
    EXPECT_EQ(Opened().size(), 1u);
}

// A double click on a row selects it and opens it; on a blank part of the
// page it opens the selection; without one it does nothing. A plain server
// gives "http://" and "/dash/".
TEST_F(DashBrowserTest, ADoubleClickOpensTheSelection)
{
    hub->ServerWSS = false;
    peer->SetGreeting([] {
        TestDataServer::Greeting greeting;
        greeting.kind = "B";
        return greeting;
    }());
    server->Disconnect();
    pool->ExecMainQueue();
    ASSERT_TRUE(Connect());
    Open();
    const glm::vec2 blank = Page("Browse Dashboard").pos + glm::vec2{300.0f, 30.0f};
    DoubleClick(blank);
    EXPECT_TRUE(IsOpen());
    DoubleClick(On(Data().dashButtons[0]));
    Draw();
    EXPECT_FALSE(IsOpen());
    EXPECT_EQ(OpenedWhen(1), (DashTexts{"http://dash.example.org/dash/Main/a"}));

    Open();
    Click(On(Data().dashButtons[1]));
    DoubleClick(blank);
    Draw();
    EXPECT_FALSE(IsOpen());
    EXPECT_EQ(OpenedWhen(2).back(), "http://dash.example.org/dash/Main/b");
}

// A browser that cannot be started, or that stops at once with an error,
// is said in the error box and in the log with the address, which is put on
// the clipboard; a browser that opens says nothing.
std::string gClipboard;
void KeepClipboard(const char* text) { gClipboard = text ? text : ""; }
const char* GiveClipboard() { return gClipboard.c_str(); }

TEST_F(DashBrowserTest, ABrowserThatDoesNotOpenIsSaidWithTheAddress)
{
    UILib::UISetClipboardHooks(&GiveClipboard, &KeepClipboard);
    const std::string address = "https://dash.example.org/ds/Sales/Q3";
    struct Case {
        const char* what;
        int status; // the opener's
        bool said;
    };
    const Case cases[] = {{"opened", 0, false}, {"no browser", 3, true}, {"opener not started", -1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tarvo::test::ReportCapture report(Report::Level::Warning);
        hub->ErrorTitle.clear();
        hub->ErrorText.clear();
        gClipboard.clear();
        fm().ClearFocus(28, "PopUp_GenericError");
        openerStatus = c.status;
        const size_t before = Opened().size();
        Open();
        PickGroup(Data(), 1);
        Click(On(Data().dashButtons[1]));
        Click(On(Button("OPEN")));
        Draw();
        EXPECT_FALSE(IsOpen());
        EXPECT_EQ(OpenedWhen(before + 1).back(), address);
        if (c.said) {
            ASSERT_TRUE(Pump([&] { return !hub->ErrorTitle.empty(); }));
            EXPECT_EQ(hub->ErrorTitle, Blocks::kBrowserFailureTitle);
            EXPECT_EQ(hub->ErrorText, Blocks::BrowserFailureText(address));
            EXPECT_NE(hub->ErrorText.find(address), std::string::npos);
            EXPECT_TRUE(fm().HasFocus(28, "PopUp_GenericError"));
            EXPECT_EQ(gClipboard, address);
            EXPECT_NE(report.Texts(Report::Level::Warning).find(address), std::string::npos)
                << report.Texts(Report::Level::Warning);
        } else {
            Pump([] { return true; });
            EXPECT_EQ(hub->ErrorTitle, "");
            EXPECT_EQ(gClipboard, "");
            EXPECT_EQ(report.Texts(Report::Level::Warning), "");
        }
    }
    UILib::UISetClipboardHooks(nullptr, nullptr);
}

// A list without a complete pair and an error reply show the dialog and no
// page, and switch the poll off.
TEST_F(DashBrowserTest, ARefusalShowsTheDialogAndNoPage)
{
    for (const TestDataServer::DashboardList& refusing :
         {TestDataServer::DashboardList{{"Main"}, {"a"}, {0}, false}, TestDataServer::DashboardList{{}, {}, {}, true}}) {
        hub->ErrorText.clear();
        fm().ClearFocus(28, "PopUp_GenericError");
        peer->ServeDashboards(refusing);
        Open();
        EXPECT_FALSE(IsOpen());
        EXPECT_EQ(hub->ErrorTitle, "Invalid Access");
        EXPECT_EQ(hub->ErrorText, "You do not have access to dashboards.");
        EXPECT_FALSE(window.HasPoller("OpenDashBrowser"));
    }
}

} // namespace
} // namespace pages_test
