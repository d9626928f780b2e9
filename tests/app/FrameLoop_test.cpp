// The frame loop's message pump, routing, pollers, timed poll, server status
// callbacks and small services, with stand-in panes and a fake clock; no GPU.
#include "HubHome.h"
#include "RecordingServer.h"
#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "core/system/ch_ThreadPool.h"
#include "data/values/ByteStream.h"
#include "support/TestEnv.h"
#include "ui/context/UIClock.h"

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace AppCore;
using tarvo::test::StdoutCapture;

namespace frame_loop_test {

// Nanoseconds, shared by the whole test program. No SetUp winds it back, so a test may rely only
// on the differences it makes itself, never on an absolute time.
int64_t fakeNow = 1'700'000'000'000'000'000;
int64_t FakeClock() { return fakeNow; }
// The product is cut to whole nanoseconds: Advance(0.2) adds 200'000'000.
void Advance(double seconds) { fakeNow += static_cast<int64_t>(seconds * 1e9); }

// A pane that records the "TUI" messages it hears and answers with `answer`.
class RecordingPane : public TUI_PaneBase {
public:
    // The answer steers delivery: with 0 the message goes on to the next pane, while a pane
    // answering 2 ends the round.
    explicit RecordingPane(int answer) : answer(answer) {}
    int ListenForMessage(std::string message, std::vector<std::string> args) override
    {
        heard.push_back(message);
        lastArgs = args;
        return answer;
    }
    // Public and not const, so a test can change a pane's answer between two messages.
    int answer;
    std::vector<std::string> heard;
    std::vector<std::string> lastArgs;
};

// The hub's page layer as the frame loop sees it: records what reaches it.
class RecordingPageLayer : public PageLayer {
public:
    // Holds references to the test's own vectors, because the layer is handed over to the hub on
    // installation. The test can then read what arrived without a pointer to the layer, but the
    // vectors must outlive it.
    RecordingPageLayer(std::vector<std::string>& sent, std::vector<std::string>& queued) : sent(sent), queued(queued) {}
    void PreRenderSetup() override {}
    void PostRenderSetup() override {}
    void SendPPGMessage(const std::string& m, const std::vector<std::string>&) override { sent.push_back(m); }
    void QueuePPGMessage(const std::string& m, const std::vector<std::string>&) override { queued.push_back(m); }
    void FitPPGs() override {}
    std::vector<std::string>& sent;
    std::vector<std::string>& queued;
};

// Builds a PipelineManager on a real hub and thread pool, with the server, page layer, clock and
// outgoing calls replaced. Tests queue work with Post or call the manager directly, then stand in
// for one frame by calling CheckThreadPoolMessages.
class FrameLoop : public HubHome {
protected:
    void SetUp() override
    {
        HubHome::SetUp();
        // Must come before the PipelineManager is built: its constructor starts a timed poll at
        // the current time, and that start has to be read from the fake clock for Advance to
        // measure against it.
        UILib::UISetClockSource(&FakeClock);
        pool = std::make_unique<ch_ThreadPool>(1);
        SetTPOOL(pool.get());
        hub = std::make_unique<AppDataIO>((home / "bin" / "tarvo").c_str());
        // A plain pointer to a fixture member. The server is declared before the hub, so it is
        // destroyed after it.
        hub->Server = &server;
        pm = std::make_unique<PipelineManager>("Tarvo", *hub);
        hub->InstallPages(std::make_unique<RecordingPageLayer>(sentPPG, queuedPPG));
        // The seams replace the real disconnect and login page with a counter and a list. Both
        // capture the fixture, which stays valid because TearDown destroys the manager first.
        pm->seams.disconnectServer = [this] { ++disconnects; };
        pm->seams.openLoginPage = [this](int mode) { loginPages.push_back(mode); };
    }
    // Takes things down against the order of SetUp: the manager was built on a reference to the
    // hub, so it goes first. The pool's threads are joined before the global pool pointer is
    // cleared, so no job still running can find it null.
    void TearDown() override
    {
        pm.reset();
        hub.reset();
        pool->JoinThreads();
        SetTPOOL(nullptr);
        pool.reset();
        UILib::UISetClockSource(nullptr);
        HubHome::TearDown();
    }
    // The registry owns the pane and the returned pointer only borrows it. The cast down is sound
    // because the object added is a RecordingPane made right here.
    RecordingPane* AddPane(const std::string& name, int answer)
    {
        return static_cast<RecordingPane*>(
            pm->layoutManager.GetPaneTrees().AddTUIObject(name, std::make_unique<RecordingPane>(answer)));
    }
    // Only queues: nothing is delivered until the pump runs. SendAppMessage, in contrast, delivers
    // before it returns.
    void Post(const std::string& target, const std::string& message, std::vector<std::string> args = {})
    {
        pool->AddMsg(AppMessage{target, message, std::move(args)});
    }

    std::unique_ptr<ch_ThreadPool> pool;
    RecordingServer server;
    std::unique_ptr<AppDataIO> hub;
    std::unique_ptr<PipelineManager> pm;
    // Two lists because the route differs: a "PPG" message taken from the pool is queued to the
    // pages, one passed straight to SendAppMessage is sent at once.
    std::vector<std::string> sentPPG, queuedPPG;
    std::vector<int> loginPages;
    int disconnects = 0;
};

TEST_F(FrameLoop, PumpRoutesSixMessagesAFrame)
{
    RecordingPane* pane = AddPane("A", 0);
    for (int i = 0; i < 10; ++i)
        Post("TUI", "m" + std::to_string(i));
    pm->CheckThreadPoolMessages();
    EXPECT_EQ(pane->heard.size(), 6u);
    // Ten posted less the six routed leaves four for the next frame.
    EXPECT_EQ(pool->GetMsgCount(), 4);
    pm->CheckThreadPoolMessages();
    ASSERT_EQ(pane->heard.size(), 10u);
    // First and last are checked as well as the count, so a pump that lost the posting order
    // across the two frames would fail.
    EXPECT_EQ(pane->heard.front(), "m0");
    EXPECT_EQ(pane->heard.back(), "m9");
}

TEST_F(FrameLoop, SkipEndsThePumpAndIsConsumed)
{
    RecordingPane* pane = AddPane("A", 0);
    Post("TUI", "first");
    Post("SKIP", "");
    Post("TUI", "second");
    pm->CheckThreadPoolMessages();
    EXPECT_EQ(pane->heard, std::vector<std::string>{"first"});
    // Of three messages, "first" was routed and the SKIP was taken off the queue, leaving only
    // "second". A SKIP left in place would stop every later pump too.
    EXPECT_EQ(pool->GetMsgCount(), 1);
    pm->CheckThreadPoolMessages();
    EXPECT_EQ(pane->heard, (std::vector<std::string>{"first", "second"}));
}

// A message still queued after the pump gets a frame of its own: a finished
// job posts its reconnection from a main-thread job, after the pump ran, and
// without that frame the window waits for input showing the old table.
TEST_F(FrameLoop, MessagesLeftAfterThePumpAskForAnotherFrame)
{
    RecordingPane* pane = AddPane("A", 0);
    struct Case {
        const char* what;
        std::function<void()> queue;
        bool wakes;
    } cases[] = {
        {"nothing queued", [] {}, false},
        {"all routed this frame", [&] { Post("TUI", "one"); }, false},
        {"posted by a main-thread job", [&] { pool->PushMainJob([&] { Post("TUI", "reconnect"); }); }, true},
        {"left behind a SKIP", [&] { Post("SKIP", ""); Post("TUI", "after"); }, true},
        {"more than six", [&] { for (int i = 0; i < 7; ++i) Post("TUI", "m"); }, true},
    };
    // The cases share one pool and one pane, so each must leave the queue empty, or its leftovers
    // would change the result of the next.
    for (const Case& c : cases) {
        c.queue();
        // Read after the case has queued its work, so the difference counts only frames the pump
        // itself asks for. One frame is asked for however many messages remain; with seven posted,
        // six are routed and one is left.
        const uint64_t before = pm->forwardFramesQueued.load();
        pm->CheckThreadPoolMessages();
        EXPECT_EQ(pm->forwardFramesQueued.load() - before, c.wakes ? 1u : 0u) << c.what;
        // The asked-for frame routes what was left.
        pm->CheckThreadPoolMessages();
        EXPECT_EQ(pool->GetMsgCount(), 0) << c.what;
    }
    // The job's message was delivered exactly once over the two pumps, neither lost nor repeated.
    EXPECT_EQ(std::count(pane->heard.begin(), pane->heard.end(), "reconnect"), 1);
}

TEST_F(FrameLoop, MainThreadJobsRunAfterThePumpEvenWhenStopped)
{
    std::vector<int> order;
    // The outer job pushes another while it runs, and both finish within the same call. The SKIP
    // ends message routing only, not the jobs that follow it.
    pool->PushMainJob([&] {
        order.push_back(1);
        pool->PushMainJob([&] { order.push_back(2); });
    });
    Post("SKIP", "");
    pm->CheckThreadPoolMessages();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(FrameLoop, TuiDeliveryStopsAtTheFirstPaneThatHandlesIt)
{
    // The registry hands panes out in name order.
    RecordingPane* a = AddPane("A", 0);
    RecordingPane* b = AddPane("B", 2);
    RecordingPane* c = AddPane("C", 0);
    pm->SendAppMessage("TUI", "Ping", {"x"});
    EXPECT_EQ(a->heard.size(), 1u);
    EXPECT_EQ(b->heard.size(), 1u);
    EXPECT_TRUE(c->heard.empty());
    EXPECT_EQ(a->lastArgs, std::vector<std::string>{"x"});

    // With B no longer claiming messages, the next one passes all three panes. C then has heard
    // one message against two for the others, since it missed "Ping".
    b->answer = 0;
    pm->SendAppMessage(AppMessage{"TUI", "Nobody", {}});
    EXPECT_EQ(a->heard.size(), 2u);
    EXPECT_EQ(b->heard.size(), 2u);
    EXPECT_EQ(c->heard.size(), 1u);
}

// A pane whose answer to a message removes other panes, as opening a project
// from a menu removes the sheet panes the message has not reached yet.
class RemovingPane : public RecordingPane {
public:
    RemovingPane(PaneTreeManager& trees, std::vector<std::string> names)
        : RecordingPane(0), trees(trees), names(std::move(names))
    {
    }
    // Removes the panes first and records afterwards, so when its own name is in the list it goes
    // on using its members after its removal. That works only while RemoveTUI sets the pane aside
    // instead of deleting it.
    int ListenForMessage(std::string message, std::vector<std::string> args) override
    {
        for (const std::string& gone : names)
            trees.RemoveTUI(gone);
        return RecordingPane::ListenForMessage(message, args);
    }
    PaneTreeManager& trees;
    std::vector<std::string> names;
};

TEST_F(FrameLoop, APaneRemovedWhileAMessageGoesRoundIsSkippedAndDeletedAfterwards)
{
    PaneTreeManager& trees = pm->layoutManager.GetPaneTrees();
    // Name order: A answers first and removes itself and B.
    auto* a = static_cast<RemovingPane*>(trees.AddTUIObject("A", std::make_unique<RemovingPane>(trees,
                                                                                                 std::vector<std::string>{"A", "B"})));
    AddPane("B", 0);
    RecordingPane* c = AddPane("C", 0);
    pm->SendAppMessage("TUI", "Open", {});
    EXPECT_EQ(a->heard, std::vector<std::string>{"Open"}) << "the pane that removed itself finished its answer";
    EXPECT_EQ(c->heard, std::vector<std::string>{"Open"}) << "the message went on past the removed pane";
    // Lookup by name fails as soon as a pane is removed, although the object itself still exists.
    EXPECT_EQ(trees.GetTUI("A"), nullptr);
    EXPECT_EQ(trees.GetTUI("B"), nullptr);
    EXPECT_EQ(trees.RetiredCount(), 2u) << "both kept until the walk ended";
    // Deletes the panes set aside, so `a` must not be read after this line.
    trees.ReleaseRetired();
    EXPECT_EQ(trees.RetiredCount(), 0u);
}

TEST_F(FrameLoop, TargetsAndQuit)
{
    RecordingPane* pane = AddPane("A", 0);
    Post("PPG", "Queued");
    Post("PM", "SetPoll", {"Spin", "true"});
    Post("PM", "Disconnect");
    // A target nobody serves is dropped: it reaches neither the pane nor the pages. The four posts
    // fit within one frame's limit of six, so a single pump handles them all.
    Post("Elsewhere", "Ignored");
    pm->CheckThreadPoolMessages();
    pm->SendAppMessage("PPG", "Direct", {});
    EXPECT_EQ(queuedPPG, std::vector<std::string>{"Queued"});
    EXPECT_EQ(sentPPG, std::vector<std::string>{"Direct"});
    EXPECT_EQ(pm->pollers, std::vector<std::string>{"Spin"});
    EXPECT_TRUE(pm->pollEvents);
    EXPECT_EQ(disconnects, 1);
    EXPECT_TRUE(pane->heard.empty());

    pm->SendAppMessage("PM", "SetPoll", {"Spin", "yes"}); // only "true" turns a poller on
    EXPECT_TRUE(pm->pollers.empty());

    // Once quitting is requested, messages are ignored for panes and manager alike: the pane hears
    // nothing and the disconnect count stays at 1.
    pm->quitRequested = true;
    pm->SendAppMessage("TUI", "Late", {});
    pm->SendAppMessage("PM", "Disconnect", {});
    EXPECT_TRUE(pane->heard.empty());
    EXPECT_EQ(disconnects, 1);
}

TEST_F(FrameLoop, SnapshotWithoutFramesIsRefused)
{
    tarvo::test::DebugTraceCapture traces;
    StdoutCapture out;
    pm->SendAppMessage("PM", "Snapshot", {"/tmp/never.png"});
    // The whole text is compared, so anything else printed during the call would fail the test.
    // The request is traced even though it is then refused.
    EXPECT_EQ(out.Text(), "Snapshot resources not available for: /tmp/never.png\n");
    EXPECT_EQ(traces.Text(), "Snapshot requested for frame: 0, path: /tmp/never.png\n");
    EXPECT_FALSE(pm->snapshotRequested);
}

// The rule behind the table: after each SetPoll the loop polls if at least one poller is left or
// timedPollSeconds is above zero. Removing "A" with 5 timed seconds therefore keeps polling, and
// with 0 stops it.
TEST_F(FrameLoop, PollersDecideWhetherTheLoopPolls)
{
    struct Step {
        const char* name;
        bool on;
        int timedSeconds; // timedPollSeconds before the step
        bool expectPoll;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"adding polls", {{"A", true, 0, true}}},
        {"removing the last without a timed poll stops", {{"A", true, 0, true}, {"A", false, 0, false}}},
        {"removing the last during a timed poll keeps polling", {{"A", true, 5, true}, {"A", false, 5, true}}},
        {"removing one of two keeps polling", {{"A", true, 0, true}, {"B", true, 0, true}, {"A", false, 0, true}}},
        {"an unknown name with another poller polls", {{"A", true, 0, true}, {"X", false, 0, true}}},
        {"an unknown name with none stops", {{"X", false, 0, false}}},
        {"an unknown name with none during a timed poll polls", {{"X", false, 3, true}}},
    };
    for (const Case& c : cases) {
        pm->pollers.clear();
        pm->pollEvents = false;
        for (const Step& s : c.steps) {
            // Written directly instead of through SetTimedPoll, so the clock plays no part in
            // these cases.
            pm->timedPollSeconds = s.timedSeconds;
            pm->SetPoll(s.name, s.on);
            EXPECT_EQ(pm->pollEvents, s.expectPoll) << c.what << " at " << s.name;
        }
    }
    pm->pollers.clear();
    pm->SetPoll("A", true);
    pm->SetPoll("A", true);
    // Adding a name twice keeps one entry, so a single removal is enough to end it.
    EXPECT_EQ(pm->pollers.size(), 1u);
}

TEST_F(FrameLoop, TimedPollKeepsTheLongerRemainderAndExpires)
{
    // Construction starts a 5 s timed poll at the (fake) current time.
    EXPECT_EQ(pm->timedPollSeconds, 5);
    Advance(1.2);
    pm->SetTimedPoll(2); // 3 whole seconds left of 5 beat 2
    // After 1.2 s, 3.8 of the 5 s remain, which is more than the 2 asked for. The poll is held at
    // 4, so the shorter request does not cut it short.
    EXPECT_EQ(pm->timedPollSeconds, 4);
    // Zero and negative requests change nothing; they do not cancel a running poll.
    pm->SetTimedPoll(0);
    pm->SetTimedPoll(-3);
    EXPECT_EQ(pm->timedPollSeconds, 4);
    Advance(1.0);
    pm->SetTimedPoll(6);
    // Six seconds is longer than what was left, so it replaces the remainder and counts from now.
    EXPECT_EQ(pm->timedPollSeconds, 6);

    // Adding and removing a poller makes SetPoll work out pollEvents again. With the list empty,
    // only the timed poll keeps it true, which lets the expiry below show.
    pm->SetPoll("A", true);
    pm->SetPoll("A", false);
    EXPECT_TRUE(pm->pollEvents);
    Advance(5.9);
    pm->CheckTimedPoll();
    EXPECT_TRUE(pm->pollEvents);
    // The field holds the length that was set, not a countdown: it still reads 6 after 5.9 s and
    // drops to 0 once 6.1 s have passed.
    EXPECT_EQ(pm->timedPollSeconds, 6);
    Advance(0.2);
    pm->CheckTimedPoll();
    EXPECT_FALSE(pm->pollEvents);
    EXPECT_EQ(pm->timedPollSeconds, 0);

    // With a poller left, expiry keeps polling.
    pm->SetTimedPoll(1);
    pm->SetPoll("B", true);
    Advance(2);
    pm->CheckTimedPoll();
    EXPECT_TRUE(pm->pollEvents);
    EXPECT_EQ(pm->timedPollSeconds, 0);
}

// Builds the smallest status packet, with the status code in "H" as one byte; a value outside 0 to
// 255 would be cut by the cast.
ByteStream Status(int h)
{
    ByteStream s;
    s.AddScalar<uint8_t>("H", static_cast<uint8_t>(h));
    return s;
}

TEST_F(FrameLoop, ServerStatusRefusedDisconnectsNextFrame)
{
    ByteStream s = Status(3);
    pm->OnServerStat(s);
    // The callback only queues the disconnect; the pump on the main thread carries it out.
    EXPECT_EQ(disconnects, 0);
    pm->CheckThreadPoolMessages();
    EXPECT_EQ(disconnects, 1);

    // A packet without "H" has no status to act on, so its other fields are ignored: nothing is
    // queued and the user name stays empty.
    ByteStream empty;
    empty.AddString("W", "ignored");
    pm->OnServerStat(empty);
    EXPECT_EQ(pool->GetMsgCount(), 0);
    pm->CheckThreadPoolMessages();
    EXPECT_EQ(hub->Server->User().UserName, "");
}

TEST_F(FrameLoop, ServerStatusSignInNeededOpensTheLoginPage)
{
    std::vector<ServerStatusData> extras;
    pm->seams.storeUserExtras = [&](const ServerStatusData& d) { extras.push_back(d); };
    ServerUserRecord& stored = hub->Server->User();
    // Filled in beforehand so that the checks below can tell whether the packet's texts replaced
    // them.
    stored.UserName = "ada";
    stored.Password = "saved secret";

    ByteStream s = Status(2);
    // "W" and "T" arrive in the status data as `first` and `second`. The status code 2 also
    // becomes the user's LoginKind and the mode given to the login page.
    s.AddString("W", "first");
    s.AddString("T", "second");
    pm->OnServerStat(s);
    EXPECT_TRUE(loginPages.empty()); // applied on the main thread only
    pm->CheckThreadPoolMessages();
    const ServerUserRecord& user = hub->Server->User();
    EXPECT_EQ(user.LoginKind, 2);
    // The sign-in texts go to the connection; the server cannot overwrite the
    // user's stored name and password with them.
    EXPECT_EQ(user.UserName, "ada");
    EXPECT_EQ(user.Password, "saved secret");
    ASSERT_EQ(extras.size(), 1u);
    EXPECT_EQ(extras[0].status, 2);
    EXPECT_EQ(extras[0].first, "first");
    EXPECT_EQ(extras[0].second, "second");
    EXPECT_EQ(loginPages, std::vector<int>{2});
}

TEST_F(FrameLoop, ServerStatusSignedIn)
{
    std::vector<ServerStatusData> extras;
    pm->seams.storeUserExtras = [&](const ServerStatusData& d) { extras.push_back(d); };
    // Set so that its removal shows; with an empty cookie the check below would pass without any
    // clearing.
    hub->Server->User().Cookie = "stale";

    ByteStream user;
    user.AddScalar<int64_t>("I", 42);
    user.AddString("U", "ada");
    user.AddString("E", "ada@example.org");
    user.AddString("R", "admin,viewer");
    // Seven flags are sent but five are expected back, {1, 0, 1, 1, 0}: the surplus at the end is
    // dropped.
    user.AddVector<uint8_t>("A", {1, 0, 1, 1, 0, 1, 1});
    ByteStream s = Status(0);
    // The user's fields travel as a stream of their own, nested under "M" beside the status code.
    s.AddStream("M", user);
    pm->OnServerStat(s);
    pm->CheckThreadPoolMessages();

    const ServerUserRecord& record = hub->Server->User();
    EXPECT_TRUE(record.SignedIn);
    EXPECT_EQ(record.UserName, "ada");
    EXPECT_EQ(record.Email, "ada@example.org");
    EXPECT_EQ(record.Cookie, ""); // no "C": the stored cookie goes
    EXPECT_EQ(hub->ServerState, 1);
    EXPECT_TRUE(std::filesystem::exists(hub->UserFolder / "Default.theme"));
    ASSERT_EQ(extras.size(), 1u);
    EXPECT_EQ(extras[0].id, 42);
    EXPECT_EQ(extras[0].roles, "admin,viewer");
    EXPECT_EQ(extras[0].access, (std::vector<uint8_t>{1, 0, 1, 1, 0}));

    // The job posts the end of the "ServerLogin" poller for the next frame.
    pm->SetPoll("ServerLogin", true);
    pm->CheckThreadPoolMessages();
    EXPECT_TRUE(pm->pollers.empty());

    // This sign-in carries no "M" record, and its cookie is stored all the same.
    ByteStream withCookie = Status(0);
    withCookie.AddString("C", "fresh");
    pm->OnServerStat(withCookie);
    pm->CheckThreadPoolMessages();
    EXPECT_EQ(hub->Server->User().Cookie, "fresh");
}

TEST_F(FrameLoop, ServerDisconnect)
{
    RecordingPane* pane = AddPane("A", 0);
    hub->ServerState = 1;
    pm->OnServerDisconnect(false);
    pm->CheckThreadPoolMessages();
    EXPECT_EQ(hub->ServerState, 1);
    EXPECT_EQ(pane->heard, std::vector<std::string>{"ServerDisconnect"});
    // The panes get one argument, an empty string, not an empty list.
    EXPECT_EQ(pane->lastArgs, std::vector<std::string>{""});

    // The flag decides whether ServerState falls to 0; the panes are told in both cases.
    pm->OnServerDisconnect(true);
    pm->CheckThreadPoolMessages();
    EXPECT_EQ(hub->ServerState, 0);
    EXPECT_EQ(pane->heard.size(), 2u);
}

// Without a window GLFW is not up: waking the loop, from the network thread
// and the main thread at once as a server's end does, calls none of it
// (GLFW would report each such call into one buffer both threads write).
std::atomic<int> glfwErrors{0};

TEST_F(FrameLoop, WakingTheLoopWithoutAWindowLeavesGlfwAlone)
{
    glfwErrors = 0;
    // GLFW allows setting this callback before it is initialised. It holds for the whole process,
    // so the previous one is put back at the end.
    GLFWerrorfun previous = glfwSetErrorCallback([](int, const char*) { ++glfwErrors; });
    std::thread network([&] {
        for (int i = 0; i < 50; ++i)
            pm->QueueForwardFrames(1);
    });
    for (int i = 0; i < 50; ++i)
        WakeMainLoop();
    // Joined before the callback is restored, so an error raised late by the network thread is
    // still counted.
    network.join();
    pm->OnServerDisconnect(false);
    glfwSetErrorCallback(previous);
    EXPECT_EQ(glfwErrors.load(), 0);
    // A lower bound: the network thread alone asks for 50 frames, and other calls may add to the
    // same counter.
    EXPECT_GE(pm->forwardFramesQueued.load(), 50u) << "the frames are still queued";
}

// GetOSVersion is called as a static function on two paths, so no fixture is needed.
TEST(FrameServices, OSVersionFromReleaseFile)
{
    struct Case {
        const char* what;
        const char* text;
        std::string expected;
    };
    // Quotes around the value are removed, as are blanks, tabs and the carriage return: "  Tarvo
    // OS 1\t\r" gives "Tarvo OS 1". The key must match up to the equals sign, and a line without
    // one, such as "NAME", is passed over.
    const Case cases[] = {
        {"quoted", "DISTRIB_ID=Debian\nDISTRIB_DESCRIPTION=\"Debian GNU/Linux 12\"\n", "Debian GNU/Linux 12"},
        {"plain with blanks", "DISTRIB_DESCRIPTION=  Tarvo OS 1\t\r\n", "Tarvo OS 1"},
        {"first match wins", "DISTRIB_DESCRIPTION=one\nDISTRIB_DESCRIPTION=two\n", "one"},
        {"no such line", "DISTRIB_ID=Debian\nNAME\n", ""},
        {"key must match whole", "DISTRIB_DESCRIPTIONS=x\n", ""},
    };
    // A path that does not exist keeps the fallback from finding a name where a case expects an
    // empty result.
    const std::string noOsRelease = "/nonexistent/os-release";
    for (const Case& c : cases) {
        const auto file = tarvo::test::WriteFile(tarvo::test::ScratchDir("lsb") / "lsb-release", c.text);
        EXPECT_EQ(PipelineManager::GetOSVersion(file.string(), noOsRelease), c.expected) << c.what;
    }
    EXPECT_EQ(PipelineManager::GetOSVersion("/nonexistent/lsb-release", noOsRelease), "");

    // A system without lsb-release (Debian 12) is named by os-release.
    const auto osRelease = tarvo::test::WriteFile(
        tarvo::test::ScratchDir("osrel") / "os-release",
        "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n");
    EXPECT_EQ(PipelineManager::GetOSVersion("/nonexistent/lsb-release", osRelease.string()),
              "Debian GNU/Linux 12 (bookworm)");
    // The fallback also applies when lsb-release exists but has no description.
    const auto bare = tarvo::test::WriteFile(tarvo::test::ScratchDir("lsb2") / "lsb-release", "DISTRIB_ID=Debian\n");
    EXPECT_EQ(PipelineManager::GetOSVersion(bare.string(), osRelease.string()), "Debian GNU/Linux 12 (bookworm)");
    // When both files give a name, lsb-release wins.
    const auto named = tarvo::test::WriteFile(tarvo::test::ScratchDir("lsb3") / "lsb-release",
                                              "DISTRIB_DESCRIPTION=Ubuntu 22.04\n");
    EXPECT_EQ(PipelineManager::GetOSVersion(named.string(), osRelease.string()), "Ubuntu 22.04");
}

} // namespace
