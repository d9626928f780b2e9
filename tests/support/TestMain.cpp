// Test entry point: every test process gets its own temporary HOME (with
// "Documents"), TZ=UTC and a private shader cache, so tests never touch a real
// user folder and give the same results everywhere.
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {
bool g_testsReturned = false;

// A library that gives up with exit() in the middle of a test (Xlib does on a
// lost display connection) would otherwise end the process with nothing but
// a failed exit status: this names the test it was in.
void ReportEarlyExit()
{
    if (g_testsReturned)
        return;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::fprintf(stderr, "\nThe test process was ended by exit() during %s.%s\n", test ? test->test_suite_name() : "(no test)",
                 test ? test->name() : "");
}
} // namespace

// Stack traces for undefined-behaviour reports in every test process.
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1"; }

int main(int argc, char** argv)
{
    // Line by line, so the output of a process that dies is not lost in its
    // buffer.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    ::testing::InitGoogleTest(&argc, argv);
    tarvo::test::PrepareEnvironment();
    std::atexit(ReportEarlyExit);
    int rc = RUN_ALL_TESTS();
    g_testsReturned = true;
    tarvo::test::CleanEnvironment();
    return rc;
}
