// The browser sessions the listener serves as signed in: only those an answer
// named an account for, bounded in all and per account, the one unused
// longest leaving first.
#include "dataserver/serve/DataServerListener.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using DataServer::KnownSessions;

TEST(KnownSessions, KeepsOnlySessionsAnAnswerNamedAnAccountFor)
{
    KnownSessions known;
    EXPECT_EQ(known.Use("made-up"), std::nullopt);
    known.Learn("made-up", -1);
    known.Learn("", 3);
    EXPECT_EQ(known.Use("made-up"), std::nullopt);
    EXPECT_EQ(known.Size(), 0u);
    known.Learn("real", 7);
    EXPECT_EQ(known.Use("real"), 7);
    // The same session now another account's (its answer said so): the newer.
    known.Learn("real", 8);
    EXPECT_EQ(known.Use("real"), 8);
    EXPECT_EQ(known.Size(), 1u);
    known.Forget("real");
    known.Forget("never known");
    EXPECT_EQ(known.Use("real"), std::nullopt);
    EXPECT_EQ(known.Size(), 0u);
}

TEST(KnownSessions, OneAccountsManySessionsPushOutOnlyItsOwn)
{
    KnownSessions known;
    known.Learn("other", 2);
    for (size_t i = 0; i < KnownSessions::kPerAccount; ++i)
        known.Learn("one-" + std::to_string(i), 1);
    EXPECT_EQ(known.Use("one-0"), 1); // used now: one-1 is its account's unused longest
    known.Learn("one-new", 1);
    EXPECT_EQ(known.Size(), KnownSessions::kPerAccount + 1);
    EXPECT_EQ(known.Use("one-1"), std::nullopt);
    EXPECT_EQ(known.Use("one-0"), 1);
    EXPECT_EQ(known.Use("one-new"), 1);
    EXPECT_EQ(known.Use("other"), 2) << "another account's session stays, though unused longest of all";
}

TEST(KnownSessions, AFullListDropsTheSessionUnusedLongest)
{
    KnownSessions known;
    for (size_t i = 0; i < KnownSessions::kAll; ++i)
        known.Learn("s-" + std::to_string(i), int64_t(i));
    EXPECT_EQ(known.Use("s-0"), 0);
    known.Learn("newcomer", int64_t(KnownSessions::kAll));
    EXPECT_EQ(known.Size(), KnownSessions::kAll);
    EXPECT_EQ(known.Use("s-0"), 0) << "a session in use stays";
    EXPECT_EQ(known.Use("s-1"), std::nullopt);
    EXPECT_EQ(known.Use("s-2"), 2);
    EXPECT_EQ(known.Use("newcomer"), int64_t(KnownSessions::kAll));
}

} // namespace
