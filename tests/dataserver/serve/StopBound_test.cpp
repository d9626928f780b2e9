// A stop that would wait for ever ends the process within its bound, with
// exit code 1, whether the listener's flag or the run's end said the stop
// began; a process that ends in time is not ended.
#include "dataserver/serve/ServerMain.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Runs body in a child process of its own, this test binary started anew
// (gtest's "threadsafe" death tests fork and exec): a process with threads
// forked without an exec may not start threads in the child, as every
// StopBound does (ThreadSanitizer ends such a child).
void ExpectEndsWith(void (*body)(), int code)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EXIT(
        {
            body();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(code), code == 1 ? "the stop did not end within 0 s: the server ends now" : "");
    // The hung bodies would end only after 20 s.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 15s) << "ended within its bound";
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
        ExpectEndsWith(c.body, c.code);
    }
}

} // namespace
