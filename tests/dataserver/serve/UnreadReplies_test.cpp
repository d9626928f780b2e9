// Replies made and not yet read are charged to the account that asked
// before they are made, the first of every connection among them: one
// viewer who opens many connections, asks a large result on each and never
// reads holds at most the account's share, the rest of its requests wait
// (the log says so) or are refused saying why, and another account is
// served meanwhile.
#include "BareSockets.h"
#include "DataServerFixture.h"

#include "core/basics/Report.h"
#include "data/values/ColumnTypes.h"
#include "dataserver/serve/WebAdmission.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <sstream>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr uint64_t kMiB = uint64_t(1) << 20;

ByteStream ReadRequest(const std::string& sql, const std::string& msid)
{
    ByteStream query = ServerConnect::InitBStream("GTS", msid);
    query.AddString("DBAlias", "tarvo");
    query.AddString("DBName", "main");
    query.AddStringVector("Parts", {sql});
    return query;
}

class UnreadReplies : public dstest::ServerFixture {
protected:
    void SetUp() override
    {
        // An account's share is 64 MiB of a bound of 256 MiB; a statement
        // may read 32 MiB, and each reply here is about 12 MiB, well past
        // what the system's socket buffers take of it.
        listenerSettings.held = held;
        listenerSettings.workers = 8;
        listenerSettings.workersPerAccount = 2;
        serverSettings.limits.maxBytes = 32 * kMiB;
        dstest::ServerFixture::SetUp();
        if (HasFatalFailure())
            return;
        std::string error;
        for (const char* name : {"viewer", "other"})
            ASSERT_TRUE(dstest::SaveReader(store, name, "main", error)) << error;
        DataServer::UserRecord user;
        ASSERT_TRUE(store.FindUser("viewer", user));
        viewer = user.id;
        std::vector<std::vector<std::string>> rows;
        for (int i = 0; i < 10000; ++i)
            rows.push_back({std::to_string(i), std::string(1200, char('a' + i % 26))});
        ASSERT_TRUE(store.WriteTable("main", "wide",
                                     dstest::MakeTable({"n", "t"}, {TypeBigInt, TypeText}, rows), true, error))
            << error;
    }

    void TearDown() override
    {
        dstest::ServerFixture::TearDown();
        Report::RemoveSink(m_sink);
    }

    // Whether the log has said the text yet.
    bool Logged(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(m_logLock);
        return m_log.find(text) != std::string::npos;
    }

    std::mutex m_logLock;
    std::string m_log;
    const int m_sink = Report::AddSink(
        [this](Report::Level, std::string_view text) {
            std::lock_guard<std::mutex> lock(m_logLock);
            m_log.append(text).append("\n");
        },
        Report::Level::Warning);

    // That many connections of the viewer, each signed in.
    ::testing::AssertionResult SignInViewer(int connections, std::vector<std::unique_ptr<dstest::BareReader>>& readers)
    {
        for (int i = 0; i < connections; ++i) {
            readers.push_back(std::make_unique<dstest::BareReader>(listener->Port(), "viewer", "viewer-pw"));
            if (!readers.back()->signedIn)
                return ::testing::AssertionFailure() << "connection " << i << " did not sign in";
        }
        return ::testing::AssertionSuccess();
    }

    std::shared_ptr<DataServer::HeldBytes> held = std::make_shared<DataServer::HeldBytes>(256 * kMiB);
    int64_t viewer = -1;
};

TEST_F(UnreadReplies, ManyUnreadConnectionsOfOneViewerHoldAtMostItsShare)
{
    constexpr int kConnections = 20;
    std::vector<std::unique_ptr<dstest::BareReader>> readers;
    ASSERT_TRUE(SignInViewer(kConnections, readers));
    // One large result asked on each, none read.
    for (int i = 0; i < kConnections; ++i)
        readers[size_t(i)]->Send(ReadRequest("SELECT n, t FROM wide", "GTS_" + std::to_string(i)));
    // The excess waits or is refused, and the log says which.
    const auto said = [&] {
        return Logged("replies unread: user \"viewer\"") ||
               Logged("what this account's replies not yet read leave of its share");
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!said() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(said()) << "the log never said the viewer's requests wait or were refused; held " << held->Held(viewer)
                        << ", at most " << held->PeakOf(viewer);
    // Another account of the group is served meanwhile.
    ASSERT_TRUE(Connect());
    const dstest::Answer signedIn = SignIn("other", "other-pw");
    ASSERT_TRUE(signedIn.ok) << signedIn.detail;
    ByteStream parts;
    parts.AddString("DBAlias", "tarvo");
    parts.AddString("DBName", "main");
    parts.AddStringVector("Parts", {"SELECT n FROM wide WHERE n < 3"});
    const dstest::Answer other = Ask("GTS", std::move(parts));
    EXPECT_TRUE(other.ok) << other.detail;
    // Every reply comes once its peers read, all of them at once (a request
    // waiting for its account's share waits for the others' peers too): the
    // table whole, or a refusal that says the account's share was taken.
    std::vector<std::optional<ByteStream>> replies(kConnections);
    std::vector<std::thread> reading;
    for (int i = 0; i < kConnections; ++i)
        reading.emplace_back([&, i] { replies[size_t(i)] = readers[size_t(i)]->Next(); });
    for (std::thread& thread : reading)
        thread.join();
    int tables = 0;
    for (int i = 0; i < kConnections; ++i) {
        std::optional<ByteStream>& reply = replies[size_t(i)];
        ASSERT_TRUE(reply) << "connection " << i;
        std::string func, detail;
        reply->GetString("Func", func);
        reply->GetString("Detail", detail);
        if (func == "ERR") {
            EXPECT_NE(detail.find("share of the server's memory"), std::string::npos) << i << ": " << detail;
            continue;
        }
        MiniFrad table;
        ASSERT_TRUE(table.Load(&*reply, false)) << i;
        EXPECT_EQ(table.NbRows, 10000) << i;
        ++tables;
    }
    EXPECT_GE(tables, 4);
    // Twenty connections of one account waited: the log says each kind of
    // wait once for the account (within the minute), not once a connection.
    for (const char* kind : {": its next request waits until its peers read", "MiB of replies not yet read"}) {
        std::lock_guard<std::mutex> lock(m_logLock);
        size_t lines = 0;
        std::istringstream log(m_log);
        for (std::string line; std::getline(log, line);)
            lines += line.find("replies unread: user \"viewer\"") != std::string::npos &&
                     line.find(kind) != std::string::npos;
        EXPECT_LE(lines, 1u) << kind << " in\n" << m_log;
    }
    // What the viewer held unread, its replies being made among it, stayed
    // within its share (a reply's envelope past its statement's bound aside),
    // where twenty replies made at once would be 240 MiB.
    EXPECT_GT(held->PeakOf(viewer), 24 * kMiB);
    EXPECT_LE(held->PeakOf(viewer), held->Share() + kMiB);
    EXPECT_LE(held->Peak(), held->Bound());
    readers.clear();
    const auto back = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (held->Held(viewer) > 0 && std::chrono::steady_clock::now() < back)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(held->Held(viewer), 0u) << "the replies of closed connections stay charged";
}


// Many connections of one account waiting for its share make one line of
// the log a minute, not one for each connection: the account's share is
// held (as by replies its peers do not read) while twelve of its
// connections ask, each looked at again every moment; given back, every
// request is answered.
TEST_F(UnreadReplies, TheWaitsOfOneAccountsConnectionsAreLoggedOnce)
{
    constexpr int kConnections = 12;
    std::vector<std::unique_ptr<dstest::BareReader>> readers;
    ASSERT_TRUE(SignInViewer(kConnections, readers));
    std::string why;
    const uint64_t share = held->Take(viewer, held->Share(), held->Share(), why);
    ASSERT_EQ(share, held->Share()) << why;
    held->Settle(viewer, share, share);
    for (int i = 0; i < kConnections; ++i)
        readers[size_t(i)]->Send(ReadRequest("SELECT n FROM wide WHERE n < 3", "GTS_" + std::to_string(i)));
    const std::string waits = "replies unread: user \"viewer\"";
    const auto lines = [&] {
        std::lock_guard<std::mutex> lock(m_logLock);
        size_t count = 0;
        std::istringstream log(m_log);
        for (std::string line; std::getline(log, line);)
            count += line.find(waits) != std::string::npos &&
                     line.find(": its next request waits") != std::string::npos;
        return count;
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (lines() == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(lines(), 1u) << "the log never said the viewer's requests wait";
    // The connections go on asking for room, twenty times a second each,
    // for a while: the line is not said again within the minute.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_EQ(lines(), 1u) << m_log;
    held->Give(viewer, share);
    for (int i = 0; i < kConnections; ++i) {
        const std::optional<ByteStream> reply = readers[size_t(i)]->Next();
        ASSERT_TRUE(reply) << "connection " << i;
        std::string func;
        reply->GetString("Func", func);
        EXPECT_EQ(func, "GTS") << "connection " << i;
    }
}

} // namespace
