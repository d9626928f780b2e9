// The server connection without a peer: the user record, the version text,
// message ids, the reply handler registry, fragment bounds, the routing of
// received payloads, and what refuses to send or connect.
#include "client/ServerConnect.h"

#include "ServerTestLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds the payload that RouteMessage takes: the prefix "BS=" followed by the serialised stream,
// so a stream of 20 bytes gives 23.
std::string Envelope(const ByteStream& stream)
{
    // GetStream writes through a bare pointer, so the string must have its full size before that
    // call.
    std::string bytes(3 + stream.GetStreamSize(), '\0');
    bytes.replace(0, 3, "BS=");
    stream.GetStream(bytes.data() + 3);
    return bytes;
}

using ServerConnectUnit = ServerTestLog;

// An empty role between two commas is kept, an empty one after the last comma is not: "admin,
// viewer,,editor," gives four entries. Spaces and tabs around a name are trimmed, and each call
// replaces the roles of the call before.
TEST_F(ServerConnectUnit, UserRoles)
{
    ServerUser user;
    user.SetRoles("admin, viewer,,editor,");
    EXPECT_EQ(user.m_roles, (std::vector<std::string>{"admin", "viewer", "", "editor"}));
    user.SetRoles("\t solo \t");
    EXPECT_EQ(user.m_roles, std::vector<std::string>{"solo"});
    user.SetRoles("");
    EXPECT_TRUE(user.m_roles.empty());
}

// Clear forgets who was signed in but keeps how the login was asked for. Every field is given a
// value other than its cleared one first, so a field that Clear missed would show.
TEST_F(ServerConnectUnit, ClearKeepsTheLoginRequest)
{
    ServerUser user;
    user.LoginKind = 2;
    user.m_loginText = "w";
    user.m_loginStamp = "t";
    user.SignedIn = true;
    user.m_id = 12;
    user.UserName = "ann";
    user.Password = "pw";
    user.Email = "ann@example.org";
    user.Cookie = "c";
    user.m_roles = {"admin"};
    user.m_access = {1, 1, 1, 1, 1};
    user.Clear();
    EXPECT_EQ(user.LoginKind, 2);
    EXPECT_EQ(user.m_loginText, "w");
    EXPECT_EQ(user.m_loginStamp, "t");
    EXPECT_FALSE(user.SignedIn);
    // The cleared id is -1, not 0.
    EXPECT_EQ(user.m_id, -1);
    EXPECT_TRUE(user.UserName.empty() && user.Password.empty() && user.Email.empty() && user.Cookie.empty());
    EXPECT_TRUE(user.m_roles.empty());
    EXPECT_EQ(user.m_access, (std::array<uint8_t, 5>{}));
}

// At most three numbers are kept. The second is always written, so "12" reads as "12.0", while a
// third of zero is left out and "2.7.0" reads as "2.7". An empty number counts as zero, as in
// "1..3".
TEST_F(ServerConnectUnit, VersionFromStatusMessages)
{
    struct Case {
        const char* v;
        const char* text;
    };
    const Case cases[] = {
        {"2.7.1", "2.7.1"}, {"2.7", "2.7"},     {"2.7.0", "2.7"},    {"1.2.3.4", "1.2.3"},
        {"1..3", "1.0.3"},  {"-1.5", "-1.5"},   {"", "0.0"},         {"12", "12.0"},
    };
    for (const Case& c : cases) {
        ServerConnect server;
        // With "H" at 1 the message leaves the connection status as it was, which matters because
        // the status is static and outlives this object.
        ByteStream stat;
        stat.AddString("Func", "STAT");
        stat.AddUInt8("H", 1);
        stat.AddString("V", c.v);
        server.RouteMessage(Envelope(stat), false);
        EXPECT_EQ(server.GetVersionString(), c.text) << c.v;
    }
    // Before a status message has come the version reads like an empty one.
    ServerConnect fresh;
    EXPECT_EQ(fresh.GetVersionString(), "0.0");
}

// An id is the given prefix, an underscore and a number that rises by one per call. No object is
// involved, so the count is shared by all connections of the program.
TEST_F(ServerConnectUnit, MessageIdsAndEnvelopes)
{
    const std::string first = ServerConnect::GenerateMSID("GTS");
    const std::string second = ServerConnect::GenerateMSID("GTS");
    // An assertion that stops the test, because the lines after it skip four characters and read
    // the rest as a number.
    ASSERT_EQ(first.rfind("GTS_", 0), 0u);
    EXPECT_EQ(std::stoull(second.substr(4)), std::stoull(first.substr(4)) + 1);

    ByteStream stream = ServerConnect::InitBStream("GUT", "GUT_9");
    EXPECT_FALSE(stream.IsView());
    EXPECT_EQ(stream.GetRecordKey(0), "Func");
    EXPECT_EQ(stream.GetRecordKey(1), "MSID");
    // An empty id adds no "MSID" record at all, so "Func" is the sole record.
    ByteStream bare = ServerConnect::InitBStream("PDA", "");
    EXPECT_EQ(bare.GetRecordCount(), 1u);
}

// Handlers are kept by message id, at most one for success and one for failure. An answer of
// either sort takes both out, so a request is answered once.
TEST_F(ServerConnectUnit, HandlerRegistry)
{
    ServerConnect server;
    std::vector<std::string> calls;
    auto context = std::make_shared<int>(5);
    // Lets the test see when the last owner of the context lets go, without being an owner itself.
    std::weak_ptr<int> watch = context;

    // A second success handler replaces the first, which is destroyed uncalled.
    server.AddSuccessCallback("A_1", [&](ByteStream&, std::shared_ptr<void>) { calls.push_back("first"); }, context);
    server.AddSuccessCallback("A_1", [&](ByteStream&, std::shared_ptr<void> d) {
        calls.push_back("second " + std::to_string(*std::static_pointer_cast<int>(d)));
    }, context);
    server.AddFailureCallback("A_1", [&](std::string, std::shared_ptr<void>) { calls.push_back("failure"); }, nullptr);
    // With the test's own reference gone, the registered handler is what keeps the context alive,
    // until the answer removes it.
    context.reset();
    EXPECT_FALSE(watch.expired()) << "the registry keeps the caller's context alive";
    ByteStream reply;
    server.SuccessCallback("A_1", reply);
    EXPECT_EQ(calls, std::vector<std::string>{"second 5"});
    EXPECT_EQ(server.PendingHandlers(), 0u) << "both handlers of the pair go";
    EXPECT_TRUE(watch.expired());

    // Only a failure handler: the success path finds nothing and removes it.
    server.AddFailureCallback("B_1", [&](std::string, std::shared_ptr<void>) { calls.push_back("b failure"); }, nullptr);
    // Success for an id that has just a failure handler calls nothing, yet it still clears the
    // entry.
    server.SuccessCallback("B_1", reply);
    EXPECT_EQ(server.PendingHandlers(), 0u);
    EXPECT_EQ(calls.size(), 1u);

    // A handler may register and remove handlers: the lock is free meanwhile.
    server.AddFailureCallback("C_1", [&](std::string detail, std::shared_ptr<void>) {
        calls.push_back("c " + detail);
        server.AddSuccessCallback("C_2", [](ByteStream&, std::shared_ptr<void>) {}, nullptr);
        server.RemoveCallback("unknown");
    }, nullptr);
    server.FailureCallback("C_1", "no table");
    EXPECT_EQ(calls.back(), "c no table");
    // C_1 is gone and C_2, registered from inside its handler, is the one left.
    EXPECT_EQ(server.PendingHandlers(), 1u);
    server.RemoveCallback("C_2");
    EXPECT_EQ(server.PendingHandlers(), 0u);
}

// The bounds are the start, each full step after it and the end, so neighbouring bounds enclose
// one fragment. Start 10 and size 90 in steps of 30 give 10, 40, 70 and 100: the size is a length,
// not an end. A size equal to the step stays whole, one byte more makes a second fragment of one
// byte, and an empty range still has two bounds.
TEST_F(ServerConnectUnit, FragmentBounds)
{
    struct Case {
        unsigned long start, size, step;
        std::vector<unsigned long> bounds;
    };
    const Case cases[] = {
        {0, 31'999'996, 31'999'997, {0, 31'999'996}},
        {0, 31'999'997, 31'999'997, {0, 31'999'997}},
        {0, 31'999'998, 31'999'997, {0, 31'999'997, 31'999'998}},
        {0, 100, 30, {0, 30, 60, 90, 100}},
        {10, 90, 30, {10, 40, 70, 100}},
        {0, 0, 5, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ServerConnect::DivideRange(c.start, c.size, c.step), c.bounds) << c.size << "/" << c.step;
}

// Payloads are handed to RouteMessage directly, so the whole receive path runs on the test's own
// thread and results can be read without a lock.
TEST_F(ServerConnectUnit, ReceiveRouting)
{
    ServerConnect server;
    // Set by hand since there is no socket. The field is static, so the test puts it back at its
    // end.
    ServerConnect::m_status = ServerConnect::kStatusOpen;
    int stats = 0;
    server.StatCallback = [&](ByteStream&) { ++stats; };
    std::vector<std::string> results;
    server.AddSuccessCallback("GTS_1", [&](ByteStream& r, std::shared_ptr<void>) {
        std::string table;
        r.GetString("Table", table);
        results.push_back("ok " + table);
    }, nullptr);
    server.AddFailureCallback("GTS_2", [&](std::string d, std::shared_ptr<void>) { results.push_back("err " + d); },
                              nullptr);
    server.AddFailureCallback("GTS_3", [&](std::string d, std::shared_ptr<void>) { results.push_back("err3 " + d); },
                              nullptr);

    // Four payloads that must reach no handler: one shorter than the prefix, one with another
    // prefix, one with no stream behind the prefix and one whose stream is noise.
    server.RouteMessage("BS", false);
    server.RouteMessage("XY=whatever", false);
    server.RouteMessage("BS=", false);
    server.RouteMessage(std::string("BS=") + std::string(40, '\x7f'), true);
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(stats, 0);

    ByteStream ok = ServerConnect::InitBStream("GTS", "GTS_1");
    ok.AddString("Table", "sales");
    server.RouteMessage(Envelope(ok), false);
    ByteStream err = ServerConnect::InitBStream("ERR", "GTS_2");
    err.AddString("Detail", "no such table");
    server.RouteMessage(Envelope(err), false);
    // A refusal without a "Detail" record still calls the failure handler, with an empty text.
    server.RouteMessage(Envelope(ServerConnect::InitBStream("ERR", "GTS_3")), false);
    server.RouteMessage(Envelope(ok), false); // already answered
    EXPECT_EQ(results, (std::vector<std::string>{"ok sales", "err no such table", "err3 "}));

    // A damaged stream behind a good prefix is dropped before any handler.
    server.AddSuccessCallback("GTS_4", [&](ByteStream&, std::shared_ptr<void>) { results.push_back("4"); }, nullptr);
    std::string damaged = Envelope(ServerConnect::InitBStream("GTS", "GTS_4"));
    // Two bytes off the end leave the last record incomplete while the prefix and the id stay
    // readable, so it takes a check of the whole stream to reject it.
    damaged.resize(damaged.size() - 2);
    server.RouteMessage(damaged, false);
    EXPECT_EQ(results.size(), 3u);

    // Bytes after the last record are no part of the stream: the reply still
    // reaches its handler instead of leaving the request to time out.
    server.AddSuccessCallback("GTS_5", [&](ByteStream& r, std::shared_ptr<void>) {
        std::string table;
        r.GetString("Table", table);
        results.push_back("5 " + table);
    }, nullptr);
    ByteStream padded = ServerConnect::InitBStream("GTS", "GTS_5");
    padded.AddString("Table", "stock");
    // The explicit length is needed because the literal begins with a zero byte.
    server.RouteMessage(Envelope(padded) + std::string("\0\xff trailing", 10), false);
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results.back(), "5 stock");

    ByteStream login;
    login.AddString("Func", "STAT");
    login.AddUInt8("H", 1);
    server.RouteMessage(Envelope(login), false);
    EXPECT_EQ(ServerConnect::m_status, ServerConnect::kStatusOpen) << "a login request leaves the status";
    // "H" at 0 moves the status from open to signed in, where the message before it, with "H" at
    // 1, did not.
    ByteStream signedIn;
    signedIn.AddString("Func", "STAT");
    signedIn.AddString("MSID", "STAT_1");
    signedIn.AddUInt8("H", 0);
    signedIn.AddString("A", "Analytics");
    server.RouteMessage(Envelope(signedIn), false);
    EXPECT_EQ(ServerConnect::m_status, ServerConnect::kStatusSignedIn);
    EXPECT_EQ(server.m_serverKind, 'A');
    // The status handler hears both messages, whichever status they lead to.
    EXPECT_EQ(stats, 2);

    // The "TLS" in front of a logged line comes from the second argument of RouteMessage, which
    // was true for the noise alone.
    const std::string log = LogText();
    EXPECT_NE(log.find("INVALID MESSAGE RECEIVED: \"BS\""), std::string::npos);
    EXPECT_NE(log.find("MESSAGE RECEIVED: \"XY=\""), std::string::npos);
    EXPECT_NE(log.find("TLS MESSAGE RECEIVED: \"BS=\""), std::string::npos);
    EXPECT_NE(log.find("Func: \"GTS\""), std::string::npos);
    EXPECT_NE(log.find("MSID: \"GTS_2\""), std::string::npos);
    EXPECT_NE(log.find("ERR Detail: no such table"), std::string::npos);
    EXPECT_NE(log.find("Dropped"), std::string::npos);
    // Tests that run later in this process would otherwise start with a signed-in status.
    ServerConnect::m_status = ServerConnect::kStatusNone;
}

// A send that is refused also drops the handlers registered for that message id, uncalled, so the
// caller learns of the failure from the returned false.
TEST_F(ServerConnectUnit, NothingSendsOrConnectsWithoutAConnection)
{
    ServerConnect server;
    ServerConnect::m_status = ServerConnect::kStatusNone;
    bool called = false;
    server.AddSuccessCallback("GTL_1", [&](ByteStream&, std::shared_ptr<void>) { called = true; }, nullptr);
    server.AddFailureCallback("GTL_1", [&](std::string, std::shared_ptr<void>) { called = true; }, nullptr);
    ByteStream request = ServerConnect::InitBStream("GTL", "GTL_1");
    EXPECT_FALSE(server.SendMsg(request));
    EXPECT_FALSE(server.SendMsg(std::string("DISS")));
    EXPECT_EQ(server.PendingHandlers(), 0u);
    EXPECT_FALSE(called);
    EXPECT_NE(LogText().find("SendMsg Failed: Server connection not open."), std::string::npos);

    // Nothing started: Disconnect writes nothing.
    const std::string before = LogText();
    server.Disconnect();
    // A second Disconnect in a row must be as quiet as the first.
    server.Disconnect();
    EXPECT_EQ(LogText(), before);

    // A host that makes the URI invalid (an unclosed IPv6 bracket).
    EXPECT_FALSE(server.Connect("[::1", 80, false));
    EXPECT_EQ(ServerConnect::m_status, ServerConnect::kStatusFailed);
    EXPECT_NE(LogText().find("> Connect initialization error: "), std::string::npos);
    server.Disconnect();
    // Disconnect after a failed start replaces the failed status with the closed one.
    EXPECT_EQ(ServerConnect::m_status, ServerConnect::kStatusClosed);
    ServerConnect::m_status = ServerConnect::kStatusNone;
}

} // namespace
