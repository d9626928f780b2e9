// Publishing against the tests' data server: the progress box, the "PDA"
// request and the address opened on its acknowledgement, a refusal shown
// to the user, and stops before sending that still close the box.
#include "PublishFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/system/FileLib.h"
#include "core/system/LogManager.h"
#include "dashboards/files/IO_Dashboard.h"
#include "data/records/ChartTypeRecords.h"
#include "dashboards/files/PublishWarnings.h"
#include "interaction/layer/Block_Modal_Popups.h"
#include "interaction/layer/BrowserOpen.h"
#include "interaction/layer/InteractionLayer.h"
#include "client/ServerConnect.h"
#include "support/GeoSquares.h"
#include "support/ReportCapture.h"
#include "support/TestDataServer.h"
#include "support/TestServerReplies.h"
#include "ui/context/UILibContext.h"
#include "ui/context/UIStatus.h"

namespace {

using publish_test::PublishFixture;
using tarvo::test::TestDataServer;

using PublishFlow = publish_test::ServerFixture;

// The two cases differ only in the kind the server greets with: "A" leads to an address under
// /ds/, "B" to one under /dash/.
TEST_F(PublishFlow, PublishingSendsTheDocumentAndOpensItsAddress)
{
    struct Case {
        std::string kind, address;
    };
    const std::vector<Case> cases = {{"A", "/ds/Finance/Q3"}, {"B", "/dash/Finance/Q3"}};
    MakeDataSheet("Orders");
    MakeChart("Chart1", "Chart", "Bar");
    MakeDashboard("Sales", {{"DataFrame", "Orders", ""}, {"Bar", "Chart1", ""}});
    // Both files are called logo.png, so the request has to tell them apart by asset name: the
    // dashboard's own stays "logo.png", the chart's becomes "Chart1/logo.png". The different
    // contents show which file was really sent.
    tarvo::test::WriteFile(sheets->ChartFolder() / "Sales" / "logo.png", "dash logo");
    tarvo::test::WriteFile(sheets->ChartFolder() / "Chart1" / "logo.png", "chart logo!");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        TestDataServer server(false);
        TestDataServer::Greeting greeting;
        greeting.kind = c.kind;
        server.SetGreeting(greeting);
        // Guards the request, which the reply callback fills while the test thread is waiting.
        std::mutex seen;
        std::optional<ByteStream> request;
        server.SetReply("PDA", tarvo::test::Acknowledge([&](const ByteStream& r) {
            std::lock_guard<std::mutex> lock(seen);
            // The copy keeps the request readable after the callback has returned.
            request = r.GetCopy();
        }));
        ASSERT_TRUE(SignIn(server));
        // Drops the previous case's address, which would otherwise end the wait for a new one
        // immediately.
        opened.clear();

        IO_Dashboard::PublishDash("Sales", "Q3", "Finance");
        // A reference to the live records, so the wait below sees the fraction change. Title,
        // detail and focus are checked without a drain, so PublishDash must have set them before
        // it returns.
        const Blocks::PopUpRecords& box = Blocks::PopUpData();
        EXPECT_EQ(box.progressTitle, "Publishing Dashboard");
        EXPECT_EQ(box.progressDetail, "Publishing Sales to Finance/Q3");
        EXPECT_TRUE(Blocks::FM()->HasFocus(36, "PDA_Sales"));
        EXPECT_EQ(PublishState().PublishName, "Q3");

        // The acknowledgement can open the address before the main thread has
        // run the job that completes the box, so wait for both.
        EXPECT_TRUE(Until([&] { return box.progressFraction == 1.0f; }))
            << "the box is completed once the request is sent";
        ASSERT_TRUE(Until([&] { return !Opened().empty(); }));
        // The server's port: it answers browsers where the program connects.
        EXPECT_EQ(Opened(), std::vector<std::string>{"http://127.0.0.1:" + std::to_string(server.Port()) + c.address});

        std::lock_guard<std::mutex> lock(seen);
        ASSERT_TRUE(request.has_value());
        // The whole key list is compared, so an extra key fails as well as a missing one.
        EXPECT_EQ(dashtest::Keys(*request), (std::vector<std::string>{"Func", "MSID", "Name", "Group", "Dash",
                                                                      "AssetNames", "AssetData"}))
            << "no map: no \"GeoNames\"";
        std::string name, group, msid;
        request->GetString("Name", name);
        request->GetString("Group", group);
        request->GetString("MSID", msid);
        EXPECT_EQ(name, "Q3");
        EXPECT_EQ(group, "Finance");
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix and leaves the rest of the id open.
        EXPECT_EQ(msid.rfind("PDA_", 0), 0u);
        std::string tab;
        // The nested document names the sheet, "Sales", while the outer "Name" holds the published
        // name, "Q3".
        EXPECT_TRUE(Sub(*request, "Dash").GetString("Tab", tab));
        EXPECT_EQ(tab, "Sales");
        std::vector<std::string> assets;
        std::vector<AppCore::CharBuffer> bytes;
        ASSERT_TRUE(request->GetStringVector("AssetNames", assets));
        ASSERT_TRUE(request->GetBufferVector("AssetData", bytes));
        ASSERT_EQ(assets.size(), 2u);
        ASSERT_EQ(bytes.size(), 2u);
        // Contents are matched by asset name, so the assets may come in either order. The size
        // checks above stop the test before this loop could index past the end.
        for (size_t i = 0; i < assets.size(); ++i) {
            const std::string content(bytes[i].data, bytes[i].size);
            EXPECT_EQ(content, assets[i] == "logo.png" ? "dash logo" : "chart logo!") << assets[i];
            EXPECT_TRUE(assets[i] == "logo.png" || assets[i] == "Chart1/logo.png") << assets[i];
        }
        client->Disconnect();
    }
}

// The dashboard is published but the browser does not open it: the box,
// the status bar and the log say so with the address to open by hand.
TEST_F(PublishFlow, ABrowserThatDoesNotOpenThePublishedAddressIsSaid)
{
    MakeDashboard("Sales", {});
    TestDataServer server(false);
    server.SetReply("PDA", tarvo::test::Acknowledge([](const ByteStream&) {}));
    ASSERT_TRUE(SignIn(server));
    // Replaces the fixture's launcher for this test. It still records the address, which proves
    // that opening was tried, but returns a failure code.
    FLib::SetLauncher([this](const std::vector<std::string>& argv) {
        std::lock_guard<std::mutex> lock(mutex);
        opened.push_back(argv.empty() ? "" : argv.back());
        return 4; // xdg-open: no browser took it
    });
    // Capturing starts before the publish so that the warning falls within it.
    tarvo::test::ReportCapture report(Report::Level::Warning);
    IO_Dashboard::PublishDash("Sales", "Q3", "Finance");
    const std::string address = "http://127.0.0.1:" + std::to_string(server.Port()) + "/ds/Finance/Q3";
    // The title is the signal that the failure was handled; the text, focus, status and log are
    // then checked without further waiting.
    ASSERT_TRUE(Until([&] { return hub->ErrorTitle == Blocks::kBrowserFailureTitle; }));
    EXPECT_EQ(Opened(), std::vector<std::string>{address});
    EXPECT_EQ(hub->ErrorText, Blocks::BrowserFailureText(address));
    EXPECT_TRUE(Blocks::FM()->HasFocus(28, "PopUp_GenericError"));
    EXPECT_EQ(Status(), "The web browser did not open " + address);
    EXPECT_NE(report.Texts(Report::Level::Warning).find(address), std::string::npos);
    client->Disconnect();
}

TEST_F(PublishFlow, ARefusalShowsItsDetailAndOpensNothing)
{
    MakeDashboard("Sales", {});
    TestDataServer server(false);
    // The detail text given here has to reach the user's status line and the log unchanged.
    server.SetReply("PDA", tarvo::test::RefuseNth(0, "group Finance is read-only"));
    ASSERT_TRUE(SignIn(server));
    IO_Dashboard::PublishDash("Sales", "Q3", "Finance");
    // Any text other than "Ready" ends the wait, so the first message to replace it must be the
    // outcome of the publish.
    ASSERT_TRUE(Until([] { return Status() != "Ready"; }));
    EXPECT_EQ(Status(), "Dashboard not published: Finance/Q3 - group Finance is read-only");
    EXPECT_TRUE(Opened().empty());
    EXPECT_NE(LogManager::Global.GetLogString().find("ERR Detail: group Finance is read-only"), std::string::npos);
}

TEST_F(PublishFlow, StopsBeforeSendingCloseTheBoxWithTheirReason)
{
    MakeChart("Bars", "Chart", "Bar");
    MakeDashboard("Sales", {});
    struct Case {
        bool signIn;
        std::string sheet, name, group, status;
    };
    // Each case breaks one condition and keeps the others valid, so the status can name only that
    // reason: no sign-in, an empty group, or a chart sheet in place of a dashboard.
    const std::vector<Case> cases = {
        {false, "Sales", "Q3", "Finance", "Dashboard not published: not signed in to the server"},
        {true, "Sales", "Q3", "", "Dashboard not published: a published name and a group are needed"},
        {true, "Bars", "Q3", "Finance", "Dashboard not published: Bars is not a dashboard"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // The server also runs in the case without a sign-in, so its message list can be checked
        // there too.
        TestDataServer server(false);
        if (c.signIn) {
            ASSERT_TRUE(SignIn(server));
        }
        // Clears text left by the sign-in, so the status compared below comes from this publish.
        UILib::UIResetStatusMessage();
        IO_Dashboard::PublishDash(c.sheet, c.name, c.group);
        ASSERT_TRUE(Until([] { return Blocks::PopUpData().progressFraction >= 1.0f; }))
            << "the box never stays open";
        EXPECT_EQ(Status(), c.status);
        EXPECT_TRUE(Opened().empty());
        // Signing in may send messages of its own, so only the publish request is ruled out rather
        // than all traffic.
        for (const TestDataServer::Received& message : server.Messages())
            EXPECT_NE(message.func, "PDA");
        client->Disconnect();
        // TearDown runs once after all cases, so the shared state is reset by hand here. Without
        // it the next case could start as signed in, or find the box already at 1 and stop waiting
        // too soon.
        ServerConnect::m_status = ServerConnect::kStatusNone;
        Blocks::PopUpData() = Blocks::PopUpRecords{};
    }
}

// A map cache whose shapes number features it does not hold, which the
// server would refuse: the publish stops before sending and says which.
TEST_F(PublishFlow, AMapCacheTheServerWouldRefuseStopsThePublish)
{
    MakeChart("MapC", "Chart", "Geo2D");
    Geo2DData map;
    // One shape layer, whose cache is the MapC_S00 file written below.
    map.ShapeLayerData.resize(1);
    {
        tarvo::test::StdoutCapture quiet;
        const bool written = Blocks::SheetChart().WriteChartFile<Geo2DData, Geo2DFormat>(
            sheets->GetFullPath(sheets->GetHSheetP("MapC")->Path), ChartBase("Geo2D"), {map}, Geo2DFormat());
        ASSERT_TRUE(written);
    }
    MakeDashboard("Sales", {{"Geo2D", "MapC", ""}});
    // One feature number per shape. The cache holds 3 features, so 0 to 2 are valid and the middle
    // entry is not. The message counts shapes from 1, so index 1 is reported as shape 2.
    const std::vector<int32_t> beyond = {0, INT32_MAX, 2};
    {
        // The inner scope closes the file, so its contents are written out before the publish
        // reads them.
        std::ofstream cache(sheets->ChartFolder() / "MapC_S00.geo", std::ios::binary);
        cache << tarvo::test::GeoSquaresCache(&beyond);
    }
    TestDataServer server(false);
    // Signing in is needed to reach the map check; otherwise the publish would stop with the
    // sign-in reason instead.
    ASSERT_TRUE(SignIn(server));
    UILib::UIResetStatusMessage();
    IO_Dashboard::PublishDash("Sales", "Q3", "Finance");
    ASSERT_TRUE(Until([] { return Blocks::PopUpData().progressFraction >= 1.0f; })) << "the box never stays open";
    EXPECT_EQ(Status(), "Dashboard not published: the map cache MapC_S00 cannot be published: shape 2 names "
                        "feature 2147483647, past the cache's 3 features");
    EXPECT_TRUE(Opened().empty());
    for (const TestDataServer::Received& message : server.Messages())
        EXPECT_NE(message.func, "PDA");
}

} // namespace

namespace {

// The bar moves only forward, stays below 99 % until the request is sent,
// and only the box of the publish that holds the focus moves.
TEST_F(PublishFlow, TheBarNeverMovesBackOrShowsTheEndEarly)
{
    // Taking the focus by hand makes the box belong to a publish of "Sales" without starting one.
    // The key is "PDA_" followed by the sheet name.
    ASSERT_TRUE(Blocks::FM()->SetFocus(36, "PDA_Sales"));
    Blocks::PopUpRecords& box = Blocks::PopUpData();
    struct Step {
        std::string sheet;
        float fraction, shown;
    };
    // From 0.5 the bar ignores 0.3 as a step back, 0.99 as too close to the end, and 0.7 because
    // "Other" lacks the focus; 0.98 is accepted. A value at the limit is dropped, not clamped, so
    // the bar stays at 0.5.
    const std::vector<Step> steps = {{"Sales", 0.5f, 0.5f},  {"Sales", 0.3f, 0.5f}, {"Sales", 0.99f, 0.5f},
                                     {"Other", 0.7f, 0.5f},  {"Sales", 0.98f, 0.98f}};
    for (const Step& step : steps) {
        PublishShowProgress(step.sheet, step.fraction);
        // Draining before the comparison applies any queued update, so an unchanged fraction means
        // the step was ignored and not merely pending.
        Drain();
        EXPECT_EQ(box.progressFraction, step.shown) << step.sheet << " " << step.fraction;
    }
    PublishFinishProgress("Other", "");
    Drain();
    EXPECT_EQ(box.progressFraction, 0.98f) << "another publish's end leaves this box";
    // Only finishing takes the bar past the limit, here from 0.98 to 1, and only for the sheet
    // whose box has the focus.
    PublishFinishProgress("Sales", "");
    Drain();
    EXPECT_EQ(box.progressFraction, 1.0f);
}

} // namespace
