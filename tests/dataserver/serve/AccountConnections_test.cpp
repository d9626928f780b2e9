// One account's signed-in connections on the listener: at most its share of
// the signed-in room, a sign-in past it ending that account's own
// connection signed in longest and never another account's, so one
// viewer's crowd of program connections leaves every other account's
// program and web sign-ins answered; and a session that ends (signed out,
// replaced by a cookie sign-in elsewhere, ended by later sign-ins of its
// account, the account removed, its password or access changed) closes its
// live connection at once, leaving the account's other sessions served.
#include "DataServerFixture.h"
#include "WebTestSupport.h"
#include "dataserver/publish/WebSessions.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using dstest::WireClient;
using dstest::web::Form;
using dstest::web::Http;
using dstest::web::HttpAnswer;

// One program connection: the messages it has had, greeting first.
struct Program {
    std::unique_ptr<WireClient> wire;
    std::string cookie;
    size_t received = 0;
};

class AccountConnections : public dstest::ServerFixture {
protected:
    void SetUp() override
    {
        // Each account's share of the signed-in room: a quarter, 4.
        listenerSettings.maxConnections = 16;
        dstest::ServerFixture::SetUp();
        std::string error;
        ASSERT_TRUE(dstest::SaveReader(store, "viewer", "main", error)) << error;
        ASSERT_TRUE(dstest::SaveReader(store, "other", "main", error)) << error;
    }
    uint16_t Port() const { return listener->Port(); }

    // A program connection signed in as the user, with the user's password
    // or, given one, the cookie of an earlier sign-in; false when the
    // server refuses it or closes it first.
    bool SignIn(Program& program, const std::string& user, const std::string& cookie = {})
    {
        program.wire = std::make_unique<WireClient>(Port());
        std::optional<ByteStream> greeting = program.wire->Message(0);
        std::string text, stamp;
        if (!program.wire->Opened() || !greeting || !greeting->GetString("W", text) || !greeting->GetString("T", stamp))
            return false;
        ByteStream request;
        if (cookie.empty()) {
            request = dstest::SignInRequest(text, stamp, user, user + "-pw", "STAT_1");
        } else {
            request = ServerConnect::InitBStream("STAT", "STAT_1");
            request.AddUInt8("H", 201);
            request.AddString("E", user + "@example.org");
            request.AddString("C", cookie);
        }
        if (!program.wire->Send(request))
            return false;
        std::optional<ByteStream> reply = program.wire->Message(1);
        program.received = 2;
        uint8_t h = 255;
        return reply && reply->GetUInt8("H", h) && h == 0 && reply->GetString("C", program.cookie);
    }

    // Whether the connection answers a request for the tables now.
    static bool Answers(Program& program)
    {
        const std::string msid = "GTL_" + std::to_string(program.received);
        if (!program.wire->Send(ServerConnect::InitBStream("GTL", msid)))
            return false;
        std::optional<ByteStream> reply = program.wire->Message(program.received++);
        std::string func, id;
        return reply && reply->GetString("Func", func) && func == "GTL" && reply->GetString("MSID", id) && id == msid;
    }
};

// A viewer's program opens more connections than the whole signed-in room:
// it keeps its share, its newest, and every other account still signs in
// from the program and the browser.
TEST_F(AccountConnections, OneAccountsCrowdOfConnectionsLeavesEveryOtherAccountsSignInsAnswered)
{
    Program before;
    ASSERT_TRUE(SignIn(before, "other"));
    constexpr size_t kCrowd = 20, kShare = 4;
    std::vector<Program> crowd(kCrowd);
    for (size_t i = 0; i < kCrowd; ++i)
        ASSERT_TRUE(SignIn(crowd[i], "viewer")) << "sign-in " << i << " of the viewer makes its own room";
    for (size_t i = 0; i + kShare < kCrowd; ++i)
        EXPECT_TRUE(crowd[i].wire->Ended(60s)) << "the viewer's connection " << i << " made room for its newer ones";
    for (size_t i = kCrowd - kShare; i < kCrowd; ++i)
        EXPECT_TRUE(Answers(crowd[i])) << "the viewer's newest connection " << i << " is served";
    EXPECT_TRUE(Answers(before)) << "another account's connection is never ended for the viewer's";
    Program after;
    EXPECT_TRUE(SignIn(after, "other")) << "another account's program signs in";
    EXPECT_TRUE(Answers(after));
    const HttpAnswer web = Http(Port(), "POST", "/ds/signin", {}, Form({{"user", "other"}, {"password", "other-pw"}}));
    EXPECT_EQ(web.status, 303) << "another account's browser signs in: " << web.body;
}

// Each way a session ends closes its connection at once; an account's
// other session stays served where only the one ended, and another
// account's always does.
TEST_F(AccountConnections, AConnectionWhoseSessionEndedClosesAtOnce)
{
    struct Case {
        const char* name;
        // Ends the session of `first` (the user's older connection); may
        // sign in connections of its own.
        std::function<void(const std::string& user, Program& first, std::vector<Program>& more)> end;
        bool endsEvery; // the account's every session ends
    };
    const auto changeUser = [this](const std::string& user, const std::function<void(DataServer::UserRecord&)>& change) {
        DataServer::UserRecord record;
        ASSERT_TRUE(store.FindUser(user, record));
        change(record);
        std::string error;
        ASSERT_TRUE(store.SaveUser(record, error)) << error;
    };
    const Case cases[] = {
        {"signed out", [this](const std::string&, Program& first, std::vector<Program>&) {
             DataServer::CloseSession(store, first.cookie);
         }, false},
        {"replaced by a sign-in elsewhere with its cookie", [this](const std::string& user, Program& first,
                                                                    std::vector<Program>& more) {
             more.emplace_back();
             ASSERT_TRUE(SignIn(more.back(), user, first.cookie));
         }, false},
        {"ended by later sign-ins of its account", [this](const std::string& user, Program&, std::vector<Program>&) {
             DataServer::UserRecord record;
             ASSERT_TRUE(store.FindUser(user, record));
             // Two held already: the oldest of them is the one past the bound.
             for (size_t i = 0; i + 1 < DataServer::kMaxSessionsOfKind; ++i) {
                 std::string error;
                 ASSERT_FALSE(DataServer::OpenSession(store, record, 'P', error).empty()) << error;
             }
         }, false},
        {"the account removed", [this](const std::string& user, Program&, std::vector<Program>&) {
             DataServer::UserRecord record;
             ASSERT_TRUE(store.FindUser(user, record));
             std::vector<DataServer::UserRecord> none;
             std::string error;
             ASSERT_TRUE(store.ChangeUsers(none, {record.id}, error)) << error;
         }, true},
        {"its password changed", [changeUser](const std::string& user, Program&, std::vector<Program>&) {
             changeUser(user, [](DataServer::UserRecord& record) { record.passwordHash = DataServer::HashPassword("new-pw"); });
         }, true},
        {"its access changed", [changeUser](const std::string& user, Program&, std::vector<Program>&) {
             changeUser(user, [](DataServer::UserRecord& record) { record.access = DataServer::Access::Editor; });
         }, true},
    };
    Program bystander;
    ASSERT_TRUE(SignIn(bystander, "other"));
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string user = "user" + std::to_string(n++);
        std::string error;
        ASSERT_TRUE(dstest::SaveReader(store, user, "main", error)) << error;
        Program first, second;
        ASSERT_TRUE(SignIn(first, user));
        ASSERT_TRUE(SignIn(second, user));
        ASSERT_TRUE(Answers(first));
        std::vector<Program> more;
        c.end(user, first, more);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(first.wire->Ended(60s)) << "the ended session's connection closes";
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        RecordProperty(std::string("closed after s: ") + c.name, std::to_string(seconds));
        if (c.endsEvery) {
            EXPECT_TRUE(second.wire->Ended(60s)) << "every session of the account ended";
        } else {
            EXPECT_TRUE(Answers(second)) << "the account's other session is served";
            for (Program& other : more)
                EXPECT_TRUE(Answers(other));
        }
        EXPECT_TRUE(Answers(bystander)) << "another account's connection is served";
    }
}

// A connection whose session holds stays, however long: the watch ends
// only what ended.
TEST_F(AccountConnections, AConnectionWhoseSessionHoldsStays)
{
    Program program;
    ASSERT_TRUE(SignIn(program, "viewer"));
    const auto until = std::chrono::steady_clock::now() + 3s;
    while (std::chrono::steady_clock::now() < until) {
        ASSERT_TRUE(Answers(program));
        std::this_thread::sleep_for(200ms);
    }
    EXPECT_FALSE(program.wire->Ended(0s));
}

} // namespace
