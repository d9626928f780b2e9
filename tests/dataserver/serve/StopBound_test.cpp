// A stop that would wait for ever ends the process within its bound, with
// exit code 1, whether the listener's flag or the run's end said the stop
// began; a process that ends in time is not ended.
#include "dataserver/serve/ServerMain.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Runs body in a child process; its exit code, or -1 when it did not end
// within the bound (it is then killed).
int InChild(void (*body)(), std::chrono::seconds bound)
{
    const pid_t child = ::fork();
    if (child == 0) {
        body();
        std::_Exit(0);
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    pid_t done = 0;
    while ((done = ::waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    if (done == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

// A stop that hangs: far longer than the bound, short of the test's.
void Hang() { std::this_thread::sleep_for(20s); }

TEST(StopBound, AStopThatWouldWaitForEverEndsTheProcessWithinItsBound)
{
    struct Case {
        const char* name;
        void (*body)();
        int code;
    };
    const Case cases[] = {
        {"begun by the run's end, then hung",
         [] {
             DataServer::StopBound bound(300ms);
             bound.Begun();
             Hang();
         },
         1},
        {"begun on the listener's flag, then hung",
         [] {
             std::atomic<bool> stopping{false};
             DataServer::StopBound bound(300ms);
             bound.Watch([&] { return stopping.load(); });
             std::this_thread::sleep_for(200ms);
             stopping = true;
             Hang();
         },
         1},
        {"begun and ended in time",
         [] {
             DataServer::StopBound bound(10s);
             bound.Watch([] { return true; });
             std::this_thread::sleep_for(300ms);
         },
         0},
        {"never begun, however long it runs",
         [] {
             DataServer::StopBound bound(300ms);
             bound.Watch([] { return false; });
             std::this_thread::sleep_for(1500ms);
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InChild(c.body, 15s), c.code);
    }
}

} // namespace
