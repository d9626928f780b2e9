// One share of the request workers per account, whichever kind of request
// asks: turns are handed on in the order they were asked for.
#include "dataserver/serve/WebAdmission.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using DataServer::AccountShares;

TEST(AccountShares, OneShareForBothKindsHandedOnInTheOrderAsked)
{
    AccountShares shares(2);
    std::vector<std::string> ran;
    const auto turn = [&](const std::string& who) { return [&ran, who] { ran.push_back(who); }; };
    // The account's program holds both turns; its browser's and its
    // program's next requests wait, in the order they asked.
    EXPECT_TRUE(shares.Take(7, turn("program 1")));
    EXPECT_TRUE(shares.Take(7, turn("program 2")));
    EXPECT_FALSE(shares.Take(7, turn("browser 1")));
    EXPECT_FALSE(shares.Take(7, turn("program 3")));
    EXPECT_EQ(shares.Running(7), 2);
    EXPECT_EQ(shares.Waiting(7), 2u);
    // Another account is not held up.
    EXPECT_TRUE(shares.Take(8, turn("other")));
    EXPECT_TRUE(ran.empty()) << "a turn taken at once runs no callback";
    // Each turn given back goes to the next waiting, which then holds it.
    shares.Release(7);
    EXPECT_EQ(ran, (std::vector<std::string>{"browser 1"}));
    EXPECT_EQ(shares.Running(7), 2);
    shares.Release(7);
    EXPECT_EQ(ran, (std::vector<std::string>{"browser 1", "program 3"}));
    shares.Release(7);
    shares.Release(7);
    EXPECT_EQ(shares.Running(7), 0);
    EXPECT_EQ(shares.Waiting(7), 0u);
    // Nothing held: a turn is free again, and a stray release changes nothing.
    shares.Release(7);
    EXPECT_TRUE(shares.Take(7, turn("program 4")));
    EXPECT_EQ(shares.Running(8), 1);
}

TEST(AccountShares, AShareIsAtLeastOneTurn)
{
    for (int asked : {-3, 0, 1}) {
        AccountShares shares(asked);
        EXPECT_EQ(shares.Share(), 1) << asked;
        EXPECT_TRUE(shares.Take(1, [] {}));
        EXPECT_FALSE(shares.Take(1, [] {}));
    }
}

} // namespace
