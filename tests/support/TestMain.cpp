// Test entry point: every test process gets its own temporary HOME (with
// "Documents"), TZ=UTC and a private shader cache, so tests never touch a real
// user folder and give the same results everywhere.
#include "support/TestEnv.h"

#include <gtest/gtest.h>

// Stack traces for undefined-behaviour reports in every test process.
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1"; }

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    tarvo::test::PrepareEnvironment();
    int rc = RUN_ALL_TESTS();
    tarvo::test::CleanEnvironment();
    return rc;
}
