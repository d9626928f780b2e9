// A quit signal (SIGTERM from a logout or `kill`, SIGINT, SIGHUP) wakes the
// frame loop from its wait for input and ends it through the quit action,
// once per signal; the handler itself only notes the signal.
#include "LoopRescue.h"
#include "app/QuitSignal.h"
#include "app/c_Window.h"
#include "ui/context/UILib.h"
#include "support/Patience.h"
#include "support/TestEnv.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Draws nothing and never asks to quit by itself: with no input the loop
// sleeps in the window system's wait.
struct IdleTarget : AppCore::WindowBase {
    void OnWindowSizeChanged() override {}
    void RenderPipelines() override
    {
        UILib::UIInputUpdate();
        UILib::UIClearFrame();
        ++frames;
    }
    void SetPoll(std::string, bool) override {}
    void SetTimedPoll(int) override {}
    void QueueForwardFrames(int) override {}
    std::vector<unsigned char> GetDisplayBuffer(unsigned, unsigned, unsigned, unsigned) override { return {}; }
    int frames = 0;
};

std::vector<int> actions;

void RecordAndQuit(AppCore::WindowBase& window, int signal)
{
    actions.push_back(signal);
    window.quitRequested = true;
}

TEST(QuitSignal, ASignalWakesTheWaitingLoopAndQuitsThroughTheAction)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    UILib::UILibContext* ctx = UILib::UICreateContext();
    UILib::UISetCurrentContext(ctx);
    {
        AppCore::Window window;
        window.Create("quit signal", 200, 120);
        ASSERT_NE(window.GetParameters().Window, nullptr);
        for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
            SCOPED_TRACE(strsignal(signal));
            AppCore::ClearQuitSignal();
            AppCore::InstallQuitSignals();
            AppCore::SetQuitSignalAction(&RecordAndQuit);
            actions.clear();
            IdleTarget target;
            target.readyToDraw = true;
            // A loop the signal did not end is woken once a hang is certain, and fails.
            tarvo::test::LoopRescue rescue([&] { target.quitRequested = true; },
                                           [signal] {
                                               std::this_thread::sleep_for(std::chrono::milliseconds(300));
                                               kill(getpid(), signal);
                                           });
            window.RenderingLoop(target);
            rescue.Done();
            EXPECT_FALSE(rescue.Rescued()) << "the signal did not end the loop";
            EXPECT_EQ(AppCore::QuitSignalReceived(), signal);
            EXPECT_EQ(actions, std::vector<int>{signal});
            // The same signal does not act twice.
            EXPECT_FALSE(AppCore::RunQuitSignalAction(target));
            EXPECT_EQ(actions.size(), 1u);
            AppCore::RemoveQuitSignals();
        }
        AppCore::SetQuitSignalAction(nullptr);
        AppCore::ClearQuitSignal();
    }
    UILib::UIDestroyContext(ctx);
}

// Without the interaction layer's action the stand-in quits without saving,
// as the exit dialog's stand-in does; no signal, no action.
TEST(QuitSignal, TheStandInQuitsWithoutSavingAndNothingActsWithoutASignal)
{
    AppCore::ClearQuitSignal();
    AppCore::SetQuitSignalAction(nullptr);
    AppCore::InstallQuitSignals();
    IdleTarget target;
    EXPECT_FALSE(AppCore::RunQuitSignalAction(target));
    EXPECT_FALSE(target.quitRequested);
    ASSERT_EQ(raise(SIGTERM), 0);
    EXPECT_EQ(AppCore::QuitSignalReceived(), SIGTERM);
    EXPECT_TRUE(AppCore::RunQuitSignalAction(target));
    EXPECT_TRUE(target.quitRequested);
    EXPECT_EQ(target.closeState, 4);
    AppCore::RemoveQuitSignals();
    AppCore::ClearQuitSignal();
}

// A quit signal that the main loop cannot act on (a frame or a quit step
// that does not end) still ends the process within the grace: the watchdog
// says so, runs its hook (the program leaves its run status there, for the
// next start to offer the project) and ends with 128 + the signal; a hook
// that has the quit waited for gets another grace.
std::string watchdogMark;

// The hook: the first call has the quit waited for once more (as for a
// packing under way), the next leaves its mark and lets the process end.
int hookCalls = 0;

bool MarkRecovery(int signal)
{
    if (++hookCalls == 1)
        return false;
    if (FILE* out = std::fopen(watchdogMark.c_str(), "w")) {
        std::fprintf(out, "%d after %d calls", signal, hookCalls);
        std::fclose(out);
    }
    return true;
}

// running: the main loop has looked for signals before (the frame that
// freezes is one of its own); otherwise the program is still starting.
[[noreturn]] void BusyForeverAfterSignal(int signal, bool running = true)
{
    AppCore::SetQuitWatchdogGrace(300, 600);
    AppCore::SetQuitWatchdogHook(&MarkRecovery);
    AppCore::ClearQuitSignal();
    AppCore::InstallQuitSignals();
    if (running) {
        IdleTarget target;
        AppCore::RunQuitSignalAction(target);
    }
    kill(getpid(), signal);
    // The busy frame: it never returns to the loop that would act.
    for (;;)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

TEST(QuitSignalDeathTest, AQuitSignalTheLoopCannotActOnEndsTheProcessWithinTheGrace)
{
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        watchdogMark = (tarvo::test::ScratchDir("watchdog") / "recovery").string();
        std::remove(watchdogMark.c_str());
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EXIT(BusyForeverAfterSignal(signal), ::testing::ExitedWithCode(128 + signal),
                    "did not end within 0.3 s of .*: it ends now; the next start offers to recover the project");
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << "ended within seconds";
        EXPECT_EQ(tarvo::test::ReadFile(watchdogMark), std::to_string(signal) + " after 2 calls")
            << "the hook had the quit waited for once, then ran before the end";
    }
}

// A start that never reaches its main loop (the window is up, its pipelines
// never end) ends too, once the start-up's own bound has passed.
TEST(QuitSignalDeathTest, AQuitSignalDuringAStartThatDoesNotEndEndsTheProcessWithinTheStartUpBound)
{
    watchdogMark = (tarvo::test::ScratchDir("watchdog") / "recovery").string();
    std::remove(watchdogMark.c_str());
    EXPECT_EXIT(BusyForeverAfterSignal(SIGTERM, false), ::testing::ExitedWithCode(128 + SIGTERM),
                "did not end within 0.6 s of .* \\(its start was still busy\\): it ends now");
    EXPECT_EQ(tarvo::test::ReadFile(watchdogMark), std::to_string(SIGTERM) + " after 2 calls");
}

// The watchdog's calls, each at its time; it always has the quit waited for,
// so the test process is never ended.
std::mutex watchdogCallsLock;
std::vector<std::chrono::steady_clock::time_point> watchdogCalls;

bool NoteCallAndWait(int)
{
    std::lock_guard lock(watchdogCallsLock);
    watchdogCalls.push_back(std::chrono::steady_clock::now());
    return false;
}

size_t WatchdogCallCount()
{
    std::lock_guard lock(watchdogCallsLock);
    return watchdogCalls.size();
}

// A signal that comes while the program starts (its window up, its
// pipelines being made, which takes seconds on a busy machine) is not cut
// off at the grace: it waits for the main loop, and the quit's steps get a
// whole grace from the moment the loop acts on it.
TEST(QuitSignal, ASignalDuringTheStartGetsItsGraceFromWhenTheLoopActsOnIt)
{
    using namespace std::chrono_literals;
    constexpr auto grace = 300ms;
    {
        std::lock_guard lock(watchdogCallsLock);
        watchdogCalls.clear();
    }
    AppCore::SetQuitWatchdogGrace(static_cast<int>(grace.count()));
    AppCore::SetQuitWatchdogHook(&NoteCallAndWait);
    AppCore::SetQuitSignalAction(&RecordAndQuit);
    AppCore::ClearQuitSignal();
    AppCore::InstallQuitSignals();
    actions.clear();
    ASSERT_EQ(raise(SIGTERM), 0);
    // A start three graces long: the watchdog waits.
    std::this_thread::sleep_for(3 * grace);
    EXPECT_EQ(WatchdogCallCount(), 0u) << "a start longer than the grace was cut off";

    IdleTarget target;
    const auto acted = std::chrono::steady_clock::now();
    EXPECT_TRUE(AppCore::RunQuitSignalAction(target));
    EXPECT_EQ(actions, std::vector<int>{SIGTERM});
    // The quit that follows does not end: the watchdog comes, a grace after the action.
    EXPECT_TRUE(tarvo::test::PollUntil([] { return WatchdogCallCount() > 0; }));
    {
        std::lock_guard lock(watchdogCallsLock);
        ASSERT_FALSE(watchdogCalls.empty());
        EXPECT_GE(watchdogCalls.front() - acted, grace) << "the grace counts from the loop's action";
    }
    AppCore::RemoveQuitSignals();
    AppCore::SetQuitWatchdogHook(nullptr);
    AppCore::SetQuitWatchdogGrace(0);
    AppCore::SetQuitSignalAction(nullptr);
    AppCore::ClearQuitSignal();
}

// A quit that ends in time is left alone: the watchdog stops with the
// signals' handlers, and the hook never runs.
TEST(QuitSignal, AQuitThatEndsInTimeIsNotEndedByTheWatchdog)
{
    watchdogMark = (tarvo::test::ScratchDir("watchdog") / "recovery").string();
    std::remove(watchdogMark.c_str());
    AppCore::SetQuitWatchdogGrace(200);
    AppCore::SetQuitWatchdogHook(&MarkRecovery);
    AppCore::ClearQuitSignal();
    AppCore::InstallQuitSignals();
    IdleTarget target;
    ASSERT_EQ(raise(SIGTERM), 0);
    EXPECT_TRUE(AppCore::RunQuitSignalAction(target));
    AppCore::RemoveQuitSignals();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(std::filesystem::exists(watchdogMark));
    AppCore::SetQuitWatchdogHook(nullptr);
    AppCore::SetQuitWatchdogGrace(0);
    AppCore::ClearQuitSignal();
}

// A second quit signal while the first one's quit runs (a SIGTERM during a
// save) neither ends the process at once nor asks for another quit: the
// quit under way ends the program, keeping what it keeps.
TEST(QuitSignal, AQuitSignalDuringAQuitLeavesTheQuitToEndTheProgram)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        AppCore::SetQuitWatchdogGrace(60000, 60000);
        AppCore::ClearQuitSignal();
        AppCore::InstallQuitSignals();
        IdleTarget target;
        actions.clear();
        AppCore::SetQuitSignalAction(&RecordAndQuit);
        int status = 0;
        if (raise(SIGTERM) != 0 || !AppCore::RunQuitSignalAction(target))
            status = 2;
        // The quit's steps run; more signals come meanwhile.
        for (int again : {SIGTERM, SIGINT, SIGHUP, SIGTERM})
            if (raise(again) != 0 || AppCore::RunQuitSignalAction(target))
                status = 3;
        if (AppCore::QuitSignalReceived() != SIGTERM || actions != std::vector<int>{SIGTERM})
            status = 4;
        std::_Exit(status);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
