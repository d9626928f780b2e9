// Where secrets may travel, and the user table's key text and cipher.
#include "wire/ServerSecrets.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

TEST(ServerSecrets, SecretsTravelOverTlsOrToLoopbackOnly)
{
    const struct {
        bool secure;
        const char* host;
        bool allowed;
    } cases[] = {
        {true, "10.0.0.5", true},
        {true, "data.example.org", true},
        {true, "128.0.0.1", true},
        {false, "127.0.0.1", true},
        {false, "127.9.9.9", true},
        {false, "127.255.255.254", true},
        {false, "::1", true},
        {false, "[::1]", true},
        {false, "::ffff:127.0.0.1", true},
        {false, "localhost", true},
        {false, "LocalHost", true},
        {false, "10.0.0.5", false},
        {false, "128.0.0.1", false},
        {false, "126.255.255.255", false},
        {false, "localhost.example.org", false},
        {false, "127.0.0.1.example.org", false},
        {false, "127.1", false},
        {false, "0177.0.0.1", false},
        {false, "::2", false},
        {false, "::ffff:10.0.0.5", false},
        {false, "", false},
        {false, "data.example.org", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ServerSecrets::SecretsMayTravel(c.secure, c.host), c.allowed)
            << (c.secure ? "wss " : "ws ") << c.host;
}

TEST(ServerSecrets, RefusalNamesTheHostAndTheWayOut)
{
    const std::string why = ServerSecrets::PlainConnectionRefusal("10.0.0.5");
    EXPECT_NE(why.find("10.0.0.5"), std::string::npos);
    EXPECT_NE(why.find("wss"), std::string::npos);
}

TEST(ServerSecrets, StampsKeepNanosecondsBothWays)
{
    // The last nine digits are the fraction of a second. Nineteen digits are more than a double
    // can hold exactly, so any step through floating point would lose the final ones.
    const int64_t moment = 1'766'023'845'123'456'789LL;
    const std::string text = ServerSecrets::StampText(moment);
    EXPECT_EQ(text, "2025-12-18 02:10:45.123456789");
    int64_t back = 0;
    ASSERT_TRUE(ServerSecrets::StampNanoseconds(text, back));
    EXPECT_EQ(back, moment);
    // The third text is a whole stamp with one character too many, so a parser that stops once it
    // has enough would wrongly take it.
    for (const char* bad : {"", "2025-12-18", "2025-12-18 02:10:45.123456789x", "yesterday"})
        EXPECT_FALSE(ServerSecrets::StampNanoseconds(bad, back)) << bad;
}

TEST(ServerSecrets, KeyTextJoinsStatusReasonAndStamp)
{
    // A status without a known phrase still yields a key text, with its number written in full:
    // the sign of -1 and all ten digits of 2000000000 stay.
    EXPECT_EQ(ServerSecrets::KeyText(201, "2025-12-18 02:10:45.000000001"), "201 Created 2025-12-18 02:10:45.000000001");
    EXPECT_EQ(ServerSecrets::KeyText(200, "T"), "200 OK T");
    EXPECT_EQ(ServerSecrets::KeyText(799, "T"), "799 Unknown T");
    EXPECT_EQ(ServerSecrets::KeyText(-1, "T"), "-1 Unknown T");
    EXPECT_EQ(ServerSecrets::KeyText(2000000000, "T"), "2000000000 Unknown T");
}

TEST(ServerSecrets, CipherRoundTripsAndDependsOnStatusAndStamp)
{
    const std::string plain = "Add Del ModC ModR ModV and a new password";
    const std::string stamp = ServerSecrets::StampText(1'766'023'845'000'000'000LL);
    // One nanosecond after the other stamp, so the two texts differ in their last digit alone.
    const std::string later = ServerSecrets::StampText(1'766'023'845'000'000'001LL);
    // Crypt writes through a bare pointer and a length, so each output must have its full size
    // beforehand.
    std::string a(plain.size(), '\0'), b(plain.size(), '\0'), c(plain.size(), '\0'), back(plain.size(), '\0');
    ASSERT_TRUE(ServerSecrets::Crypt(201, stamp, plain.data(), a.data(), plain.size()));
    ASSERT_TRUE(ServerSecrets::Crypt(201, later, plain.data(), b.data(), plain.size()));
    ASSERT_TRUE(ServerSecrets::Crypt(202, stamp, plain.data(), c.data(), plain.size()));
    EXPECT_NE(a, plain);
    EXPECT_NE(a, b);
    EXPECT_NE(a, c);
    // The same call decrypts: given the status and stamp that encrypted the bytes, it turns them
    // back.
    ASSERT_TRUE(ServerSecrets::Crypt(201, stamp, a.data(), back.data(), a.size()));
    EXPECT_EQ(back, plain);
    // A stamp that does not parse must fail before the first byte is written; four is the length
    // of the text, so any write would show.
    std::string untouched = "keep";
    EXPECT_FALSE(ServerSecrets::Crypt(201, "not a stamp", plain.data(), untouched.data(), 4));
    EXPECT_EQ(untouched, "keep");
}

TEST(ServerSecrets, UploadStatusesHaveReasonPhrases)
{
    // A draw may differ from call to call, hence the repetition. The empty stamp leaves just the
    // number and the phrase to search.
    for (int i = 0; i < 50; ++i) {
        const int32_t status = ServerSecrets::DrawStatus();
        EXPECT_GE(status, 200);
        EXPECT_LT(status, 300);
        EXPECT_EQ(ServerSecrets::KeyText(status, "").find("Unknown"), std::string::npos) << status;
    }
}

} // namespace
