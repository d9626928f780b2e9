// The server connection against the tests' data server on 127.0.0.1: plain and
// TLS connections, sign-in status, requests paired with replies, failure
// replies, compressed and fragmented messages, every way a connection ends,
// and a hostile server that sends bombs, lies about sizes or never finishes.
#include "client/ServerConnect.h"

#include "ServerTestLog.h"
#include "wire/zThread.h"
#include "support/PeerDeflate.h"
#include "support/TestDataServer.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using tarvo::test::PeerDeflater;
using tarvo::test::ProcessMemory;
using tarvo::test::RawFrame;
using tarvo::test::RunCertificates;
using tarvo::test::TestDataServer;

// Starts a fresh peak of the resident size ("VmHWM").
bool ResetMemoryPeak()
{
    // On Linux, writing 5 to this file sets the process's peak resident size back to its current
    // size. A peak read later then belongs to what the test did since, not to an earlier test.
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    // The write has to happen before the stream's state is read, or a refusal by the kernel would
    // go unnoticed.
    clear.flush();
    return static_cast<bool>(clear);
}

// The resident bytes one byte the program writes costs: ThreadSanitizer
// keeps two bytes of shadow for every byte written (a 64 MiB buffer filled
// raises the resident peak by 192 MiB), which a bound on the peak has to
// allow for; no other build keeps that much.
#if defined(__SANITIZE_THREAD__)
#define TARVO_TEST_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
// The check stands in an #if of its own because a compiler without __has_feature could not parse
// the call in the condition above.
#define TARVO_TEST_THREAD_SANITIZER 1
#endif
#endif
#ifdef TARVO_TEST_THREAD_SANITIZER
constexpr uint64_t kResidentPerByte = 3;
#else
// ABombPastTheLimitHoldsLittleMoreThanTheLimit multiplies its bound by this: for its limit of 64
// MiB the peak may grow by 96 MiB here and by 288 MiB under ThreadSanitizer.
constexpr uint64_t kResidentPerByte = 1;
#endif

// A message deflated as permessage-deflate sends it: raw deflate, flushed,
// without the final 00 00 FF FF.
std::string Deflated(const std::string& data)
{
    z_stream s{};
    // Negative window bits select raw deflate with a 32 KiB window and no zlib header or checksum,
    // the form websocket compression carries.
    deflateInit2(&s, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound covers a stream that is finished. The extra 16 bytes leave room for the marker
    // of the flush, so that a single deflate call can write everything.
    std::string out(deflateBound(&s, data.size()) + 16, '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = static_cast<uInt>(out.size());
    deflate(&s, Z_SYNC_FLUSH);
    // A sync flush ends with an empty stored block whose last four bytes are 00 00 FF FF. The
    // sender leaves them off and the receiver adds them again before inflating.
    out.resize(s.total_out - 4);
    deflateEnd(&s);
    return out;
}

// The same through the parallel segments of the program's own compressor.
std::string SegmentDeflated(const std::string& data)
{
    // An empty string reports failure, which the caller asserts against. The result must end in
    // the same four flush bytes as a single deflate, since they are cut off in the same way.
    zThread z;
    AppCore::CharBuffer raw;
    if (!z.CompressRaw(reinterpret_cast<const unsigned char*>(data.data()), static_cast<long>(data.size()), raw, 4, 6))
        return {};
    return std::string(raw.data, raw.size - 4);
}

// Holds one client and the tallies its callbacks keep. The callbacks run on the client's network
// thread while the test body waits on its own, so the counters are atomic, other shared data is
// guarded by the mutex, and each change is followed by a Notify that makes WaitUntil look at its
// condition again.
class ServerNetwork : public ServerTestLog {
protected:
    void SetUp() override
    {
        ServerTestLog::SetUp();
        client = std::make_unique<ServerConnect>();
        // The count goes up before the notice. The other way round, a waiting test could wake, see
        // the old count and sleep on.
        client->StatCallback = [this](ByteStream&) {
            ++stats;
            notices.Notify();
        };
        // One callback reports both ends: true for an attempt that failed, false for a connection
        // that was open and closed.
        client->CloseCallback = [this](bool failed) {
            (failed ? fails : closes)++;
            notices.Notify();
        };
        client->AuthorityFile = RunCertificates().authorityFile;
    }
    void TearDown() override
    {
        // The callbacks refer to this fixture, so the network thread has to be joined while its
        // members still exist. The log is closed down last because disconnecting still writes to
        // it.
        client->Disconnect();
        client.reset();
        ServerTestLog::TearDown();
    }
    // Waits for a status that the network thread sets. The result is false if it did not come in
    // time, so callers assert on it.
    bool WaitStatus(int32_t status)
    {
        return notices.WaitUntil([status] { return ServerConnect::m_status == status; });
    }
    // Sends an "ECHO" request; the reply's "Size" arrives in sizes.
    bool SendEcho(ByteStream& request, std::vector<int64_t>& sizes)
    {
        // The handler is registered before the request goes out, as the reply may arrive on the
        // network thread before SendMsg returns. The vector is held by reference and must outlive
        // the reply.
        const std::string msid = ServerConnect::GenerateMSID("ECHO");
        client->AddSuccessCallback(msid, [this, &sizes](ByteStream& reply, std::shared_ptr<void>) {
            // Stays at -1 if the reply has no "Size", which no real size can equal.
            int64_t size = -1;
            reply.GetInt64("Size", size);
            {
                // The block ends before Notify so that the woken thread does not have to wait for
                // this mutex.
                std::lock_guard<std::mutex> lock(mutex);
                sizes.push_back(size);
            }
            notices.Notify();
        }, nullptr);
        // Function and id are added behind the caller's own records, so the order of records in a
        // request does not matter to the server here.
        request.AddString("Func", "ECHO");
        request.AddString("MSID", msid);
        return client->SendMsg(request);
    }

    std::unique_ptr<ServerConnect> client;
    Notices notices;
    std::mutex mutex;
    std::atomic<int> stats{0}, fails{0}, closes{0};
};

TEST_F(ServerNetwork, PlainConnectSignsInAndDisconnects)
{
    TestDataServer server(false);
    ASSERT_TRUE(client->Connect("127.0.0.1", server.Port(), false));
    // Refused while the first connection is still in use, and without disturbing it: the sign-in
    // below still arrives.
    EXPECT_FALSE(client->Connect("127.0.0.1", server.Port(), false)) << "one connection at a time";
    // The server greets a new connection with a status message, and status 3 says that it was read
    // as a sign-in. The version and server kind checked next come from that message.
    ASSERT_TRUE(WaitStatus(3));
    EXPECT_EQ(stats, 1);
    EXPECT_EQ(client->GetVersionString(), "2.7.1");
    EXPECT_EQ(client->m_serverKind, 'A');
    EXPECT_EQ(client->m_uri, "ws://127.0.0.1:" + std::to_string(server.Port()) + "/?login=plindo");

    // The user's request to end the connection: "DISS", then Disconnect,
    // which joins the network thread and drops pending handlers uncalled.
    bool called = false;
    // Nothing is ever sent under this id, so its handler is certain to be still pending when
    // Disconnect runs.
    client->AddSuccessCallback("X_1", [&](ByteStream&, std::shared_ptr<void>) { called = true; }, nullptr);
    EXPECT_TRUE(client->SendMsg(std::string("DISS")));
    // Waits until the server has read "DISS". Disconnecting at once would not tell whether the
    // text went out before the close.
    ASSERT_TRUE(server.WaitFor([](const TestDataServer& s) {
        for (const auto& m : s.Messages())
            if (!m.binary && m.bytes == "DISS")
                return true;
        return false;
    }));
    client->Disconnect();
    EXPECT_EQ(ServerConnect::m_status, ServerConnect::kStatusClosed);
    // The program's own disconnect counts as a close and not as a failure.
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(fails, 0);
    EXPECT_EQ(client->PendingHandlers(), 0u);
    EXPECT_FALSE(called);
    // The server must see a close as well, not just a socket that went away.
    EXPECT_TRUE(server.WaitFor([](const TestDataServer& s) { return s.Closes() == 1; }));

    const std::string log = LogText();
    EXPECT_NE(log.find("> Connecting to: ws://127.0.0.1:"), std::string::npos);
    EXPECT_NE(log.find("CONNECTION STATUS - Open"), std::string::npos);
    EXPECT_NE(log.find("> Disconnecting"), std::string::npos);
    EXPECT_NE(log.find("CONNECTION STATUS - Close"), std::string::npos);
    EXPECT_NE(log.find("close code: 1001 (Going away), close reason: Closing Connection"), std::string::npos) << log;

    // The endpoint runs again for the next connection.
    ASSERT_TRUE(client->Connect("127.0.0.1", server.Port(), false));
    // Reaching the sign-in again shows that Disconnect left nothing behind that blocks a new
    // connection.
    ASSERT_TRUE(WaitStatus(3));
}

TEST_F(ServerNetwork, LoginRequestKeepsTheSocketOpenStatus)
{
    TestDataServer server(false);
    TestDataServer::Greeting login;
    // Any greeting with a nonzero "H" would do; the value 0 is the one that signs in.
    login.h = 2;
    server.SetGreeting(login);
    ASSERT_TRUE(client->Connect("localhost", server.Port(), false));
    // Waits for the message and not for the status: the socket is already open before the greeting
    // arrives, so a wait for that status could end before there was anything to check.
    ASSERT_TRUE(notices.WaitUntil([this] { return stats == 1; }));
    EXPECT_EQ(ServerConnect::m_status, ServerConnect::kStatusOpen);
}

TEST_F(ServerNetwork, RequestsAndRepliesPairByMessageId)
{
    TestDataServer server(false);
    ASSERT_TRUE(client->Connect("127.0.0.1", server.Port(), false));
    ASSERT_TRUE(WaitStatus(3));

    // Requests of different sizes: each reply reaches its own handler.
    std::vector<std::vector<int64_t>> sizes(5);
    std::vector<int64_t> sent;
    for (size_t i = 0; i < sizes.size(); ++i) {
        ByteStream request;
        // Padding of 0, 100, 200, 300 and 400 bytes makes the sizes differ, so a reply given to
        // the wrong handler shows as a wrong number.
        request.AddString("Pad", std::string(100 * i, 'p'));
        ASSERT_TRUE(SendEcho(request, sizes[i]));
        // Taken after SendEcho, which adds two records to the request. The 3 stands for the prefix
        // "BS=" that the server counts as well.
        sent.push_back(static_cast<int64_t>(3 + request.GetStreamSize()));
    }
    ASSERT_TRUE(notices.WaitUntil([&] {
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& s : sizes)
            if (s.empty())
                return false;
        return true;
    }));
    // Comparing with a vector of one element also catches a reply that was delivered twice.
    for (size_t i = 0; i < sizes.size(); ++i)
        EXPECT_EQ(sizes[i], std::vector<int64_t>{sent[i]}) << i;

    // An "ERR" reply goes to the failure handler with its "Detail".
    std::string detail;
    // The id begins with GTS while the function sent is NOPE: the reply is paired by the id alone,
    // whatever its prefix says.
    const std::string msid = ServerConnect::GenerateMSID("GTS");
    client->AddSuccessCallback(msid, [](ByteStream&, std::shared_ptr<void>) { ADD_FAILURE() << "success"; }, nullptr);
    client->AddFailureCallback(msid, [&](std::string d, std::shared_ptr<void>) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            detail = d;
        }
        notices.Notify();
    }, nullptr);
    // The server does not know this function and answers with "ERR" under the same id, which must
    // pick the failure handler of the pair.
    ByteStream request = ServerConnect::InitBStream("NOPE", msid);
    ASSERT_TRUE(client->SendMsg(request));
    ASSERT_TRUE(notices.WaitUntil([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return !detail.empty();
    }));
    EXPECT_EQ(detail, "Unknown function: NOPE");
}

// Every message from the server ends with the routed notice, after its
// handler ran: the shell wakes its frame loop there for what they queued.
TEST_F(ServerNetwork, EveryMessageEndsWithTheRoutedNoticeAfterItsHandler)
{
    TestDataServer server(false);
    std::atomic<int> routed{0}, handledWhenRouted{-1};
    std::atomic<int> handled{0};
    // Set before Connect, as the greeting is the first message to be counted.
    client->RoutedCallback = [&] {
        // Records how many handlers had run when the notice came, and does so before the count of
        // notices goes up, so a test that sees the new count also sees this number. After the
        // greeting it is 1, after the echo 2 and after the refusal 3. A notice sent ahead of its
        // handler would leave it one short.
        handledWhenRouted = handled.load() + stats.load();
        ++routed;
        notices.Notify();
    };
    ASSERT_TRUE(client->Connect("127.0.0.1", server.Port(), false));
    ASSERT_TRUE(notices.WaitUntil([&] { return routed == 1; }));
    EXPECT_EQ(handledWhenRouted, 1) << "the status handler ran first";

    ByteStream echo;
    const std::string msid = ServerConnect::GenerateMSID("ECHO");
    client->AddSuccessCallback(msid, [&](ByteStream&, std::shared_ptr<void>) { ++handled; }, nullptr);
    echo.AddString("Func", "ECHO");
    echo.AddString("MSID", msid);
    ASSERT_TRUE(client->SendMsg(echo));
    ASSERT_TRUE(notices.WaitUntil([&] { return routed == 2; }));
    EXPECT_EQ(handledWhenRouted, 2);

    const std::string refused = ServerConnect::GenerateMSID("GTS");
    client->AddFailureCallback(refused, [&](std::string, std::shared_ptr<void>) { ++handled; }, nullptr);
    ByteStream nope = ServerConnect::InitBStream("NOPE", refused);
    // The third message takes the failure path, which must end in the notice just as the success
    // path does.
    ASSERT_TRUE(client->SendMsg(nope));
    ASSERT_TRUE(notices.WaitUntil([&] { return routed == 3; }));
    EXPECT_EQ(handledWhenRouted, 3) << "an \"ERR\" reply too";
}

TEST_F(ServerNetwork, AFollowUpRequestFromAReplyHandler)
{
    // A handler runs on the network thread and here registers a handler and sends a request of its
    // own. That works as long as neither the registry nor the send path holds a lock, or waits for
    // that same thread, while handlers run.
    TestDataServer server(false);
    ASSERT_TRUE(client->Connect("127.0.0.1", server.Port(), false));
    ASSERT_TRUE(WaitStatus(3));
    std::vector<int64_t> second;
    const std::string msid = ServerConnect::GenerateMSID("ECHO");
    client->AddSuccessCallback(msid, [&](ByteStream&, std::shared_ptr<void>) {
        ByteStream next;
        SendEcho(next, second);
    }, nullptr);
    // The first reply is not recorded anywhere; the single entry in the vector comes from the
    // second request.
    ByteStream first = ServerConnect::InitBStream("ECHO", msid);
    ASSERT_TRUE(client->SendMsg(first));
    ASSERT_TRUE(notices.WaitUntil([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return second.size() == 1;
    }));
}

TEST_F(ServerNetwork, CompressedAndFragmentedMessages)
{
    TestDataServer server(false);
    ASSERT_TRUE(client->Connect("127.0.0.1", server.Port(), false));
    ASSERT_TRUE(WaitStatus(3));
    std::vector<SentFrame> frames;
    // The list has no lock and is read as soon as SendMsg returns, so the trace has to be called
    // for each frame before that.
    client->SendTrace = [&](const SentFrame& f) { frames.push_back(f); };

    // The prefix makes the message three bytes longer than the stream. A message of 31,999,999
    // bytes is still compressed, one of 32,000,000 goes out whole but uncompressed, and one more
    // byte is split into frames of 32,000,000 and 1. In a split message the first frame has opcode
    // 2, the next has opcode 0, and just the last one is marked final.
    struct Case {
        uint64_t streamSize;
        std::vector<SentFrame> frames;
    };
    const Case cases[] = {
        {31'999'996, {{2, 31'999'999, true, true}}},
        {31'999'997, {{2, 32'000'000, true, false}}},
        {31'999'998, {{2, 32'000'000, false, false}, {0, 1, true, false}}},
    };
    size_t received = 0;
    for (const Case& c : cases) {
        // A stream of exactly the size: one buffer record, grown to fit.
        ByteStream stream;
        stream.AddString("Func", "BULK");
        stream.AddBuffer("Data", std::string(1000, 'x').data(), 1000);
        // Whatever the stream needs besides the data: record names, lengths and the other record.
        // Subtracting it from the wanted size gives the length the data must have.
        const uint64_t overhead = stream.GetStreamSize() - 1000;
        std::string data(c.streamSize - overhead, '\0');
        // A different byte at the start of each 4 KiB block makes the checksum notice blocks that
        // were lost or swapped, while the long runs of zeros still compress well.
        for (size_t i = 0; i < data.size(); i += 4096)
            data[i] = static_cast<char>(i / 4096);
        stream.AddBuffer("Data", data.data(), data.size());
        // Confirms that the second "Data" replaced the first and that the overhead did not change
        // with the length. Off by one byte, the case would test the wrong side of a boundary.
        ASSERT_EQ(stream.GetStreamSize(), c.streamSize);
        // Rebuilds the message as it should arrive, so that the checksum covers the prefix and the
        // stream and not just the data.
        std::string whole(3 + c.streamSize, '\0');
        whole.replace(0, 3, "BS=");
        stream.GetStream(whole.data() + 3);
        const uint32_t crc = static_cast<uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(whole.data()), whole.size()));

        // Frames of the case before would otherwise be counted with this one.
        frames.clear();
        ASSERT_TRUE(client->SendMsg(stream)) << c.streamSize;
        ASSERT_EQ(frames.size(), c.frames.size()) << c.streamSize;
        for (size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].opcode, c.frames[i].opcode) << c.streamSize << " frame " << i;
            EXPECT_EQ(frames[i].bytes, c.frames[i].bytes) << c.streamSize << " frame " << i;
            EXPECT_EQ(frames[i].fin, c.frames[i].fin) << c.streamSize << " frame " << i;
            EXPECT_EQ(frames[i].compressed, c.frames[i].compressed) << c.streamSize << " frame " << i;
        }
        // Counts over all cases because the connection and the server's list of messages are
        // shared. The newest message is then the one just sent.
        ++received;
        ASSERT_TRUE(server.WaitForMessages(received)) << c.streamSize;
        const TestDataServer::Received got = server.Messages().back();
        EXPECT_EQ(got.size, 3 + c.streamSize);
        EXPECT_EQ(got.crc, crc) << "the server reads back the same bytes";
        EXPECT_EQ(got.compressed, c.frames[0].compressed) << "the server accepted the deflated frame";
        EXPECT_EQ(got.func, "BULK");
    }
}

TEST_F(ServerNetwork, ServerCloseAndRefusedConnections)
{
    {
        TestDataServer server(false);
        ASSERT_TRUE(client->Connect("127.0.0.1", server.Port(), false));
        ASSERT_TRUE(WaitStatus(3));
        // A close that the server asks for is reported as a close, with the server's own code and
        // reason in the log.
        server.CloseAll(1000, "maintenance");
        ASSERT_TRUE(notices.WaitUntil([this] { return closes == 1; }));
        EXPECT_EQ(ServerConnect::m_status, ServerConnect::kStatusClosed);
        EXPECT_NE(LogText().find("close code: 1000 (Normal close), close reason: maintenance"), std::string::npos);
        ByteStream late = ServerConnect::InitBStream("ECHO", "late_1");
        // The status was closed by the server alone, with no Disconnect called, and a send must
        // already be refused.
        EXPECT_FALSE(client->SendMsg(late));
    }
    // Nothing listens on port 1 of the loopback: the attempt fails.
    ASSERT_TRUE(client->Connect("127.0.0.1", 1, false));
    // Connect returned true because the attempt merely started. The refusal by the system comes
    // later through the close callback, this time with true.
    ASSERT_TRUE(notices.WaitUntil([this] { return fails == 1; }));
    EXPECT_EQ(ServerConnect::m_status, ServerConnect::kStatusFailed);
    EXPECT_NE(LogText().find("CONNECTION STATUS - Failed"), std::string::npos);

    // The next attempt joins the failed one's thread first.
    TestDataServer next(false);
    // No Disconnect in between: Connect itself has to clear away the failed attempt.
    ASSERT_TRUE(client->Connect("127.0.0.1", next.Port(), false));
    ASSERT_TRUE(WaitStatus(3));
}

// A request with an end handler hears a connection the server ends, before
// the close notice and in place of its failure handler, with what the
// status line said; requests without one keep waiting, untold. The
// program's own disconnect calls end handlers only when asked to, and drops
// every other handler.
TEST_F(ServerNetwork, AnEndHandlerHearsTheServerEndTheConnectionAndOnlyIt)
{
    std::vector<std::string> heard; // "end: TEXT", "failure", "success", "close"
    // Replaces the fixture's callback to record the order of events as well. The entry is added
    // before the counter rises, so a test that waited for the counter finds "close" in the list.
    client->CloseCallback = [&](bool failed) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            heard.push_back("close");
        }
        (failed ? fails : closes)++;
        notices.Notify();
    };
    const auto told = [&](const std::string& what) {
        std::lock_guard<std::mutex> lock(mutex);
        heard.push_back(what);
    };
    const auto forget = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        heard.clear();
    };
    // Registers two handlers for a request, or three with an end handler. Each writes a word of
    // its own, so the list tells which of them ran and in what order.
    const auto wait = [&](const std::string& msid, bool hearsEnd) {
        client->AddSuccessCallback(msid, [=](ByteStream&, std::shared_ptr<void>) { told("success"); }, nullptr);
        client->AddFailureCallback(msid, [=](std::string, std::shared_ptr<void>) { told("failure"); }, nullptr);
        if (hearsEnd)
            client->AddEndCallback(msid, [=](std::string text, std::shared_ptr<void>) { told("end: " + text); },
                                   nullptr);
    };
    TestDataServer server(false);
    using Ends = ServerConnect::EndHandlers;
    struct Case {
        const char* what;
        bool serverEnds;
        Ends ends; // of the program's disconnect
        std::vector<std::string> heard;
        size_t pending;
    };
    // Each row states what the handlers heard and how many remain. After the server's close the
    // request without an end handler still has its two. After the program's own disconnect nothing
    // remains, and the end handler is called just where the argument asks for it.
    const Case cases[] = {
        {"the server ends it", true, Ends::Dropped, {"end: " + ServerConnect::DroppedText(), "close"}, 2},
        {"the program disconnects", false, Ends::Dropped, {}, 0},
        {"the program disconnects, calling end handlers", false, Ends::Called,
         {"end: " + ServerConnect::DroppedText()}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        forget();
        const int closesBefore = closes;
        ASSERT_TRUE(client->Connect("127.0.0.1", server.Port(), false));
        ASSERT_TRUE(WaitStatus(3));
        wait(ServerConnect::GenerateMSID("UDF"), true);
        wait(ServerConnect::GenerateMSID("GDL"), false);
        // Three handlers and two. In the second case this also shows that the two left waiting by
        // the server's close are gone once a new connection is up.
        EXPECT_EQ(client->PendingHandlers(), 5u);
        if (c.serverEnds) {
            server.CloseAll(1001, "going away");
            ASSERT_TRUE(notices.WaitUntil([&] { return closes == closesBefore + 1; })) << LogText();
        } else {
            client->Disconnect(c.ends);
        }
        EXPECT_EQ(ServerConnect::m_status, ServerConnect::kStatusClosed);
        EXPECT_EQ(client->PendingHandlers(), c.pending) << "the untold request still waits";
        // Locked after Disconnect has returned: an end handler called from there takes this same
        // mutex, and holding it across the call would hang.
        std::lock_guard<std::mutex> lock(mutex);
        // The close notice of the program's own disconnect may come as the
        // server answers the close, or not.
        if (!c.serverEnds)
            heard.erase(std::remove(heard.begin(), heard.end(), "close"), heard.end());
        // In the first row the order counts: the request hears of the end before the connection's
        // owner does.
        EXPECT_EQ(heard, c.heard);
    }
    // A message that does not read fails every request, one with an end
    // handler through it alone.
    forget();
    ASSERT_TRUE(client->Connect("127.0.0.1", server.Port(), false));
    ASSERT_TRUE(WaitStatus(3));
    wait(ServerConnect::GenerateMSID("UDF"), true);
    const int closesBefore = closes;
    // Two bytes are too short even for the prefix "BS=", so the message cannot be read at all.
    server.SendRawBytes(RawFrame(2, true, false, "BS"));
    ASSERT_TRUE(notices.WaitUntil([&] { return closes == closesBefore + 1; })) << LogText();
    EXPECT_EQ(client->PendingHandlers(), 0u);
    std::lock_guard<std::mutex> lock(mutex);
    // The failure handler of the same request would have added "failure". Its absence shows that
    // the end handler is called in its place, with a text that differs from the one for a plain
    // close.
    EXPECT_EQ(heard, (std::vector<std::string>{"end: " + ServerConnect::UnreadableReplyText(), "close"}));
}

// Describes one TLS attempt. Where the file is missing, the choice of authority has no effect.
struct TlsCase {
    const char* name;
    const char* host;
    bool ownAuthority; // the run's authority, else an unrelated one
    bool missingFile;
    bool connects;
};

TEST_F(ServerNetwork, SecureConnections)
{
    const TlsCase cases[] = {
        {"the run's authority and host", "localhost", true, false, true},
        {"another authority", "localhost", false, false, false},
        {"a host the certificate does not name", "127.0.0.1", true, false, false},
        {"no authority file", "localhost", true, true, false},
    };
    TestDataServer server(true);
    for (const TlsCase& c : cases) {
        client->AuthorityFile = c.missingFile ? "/nonexistent/authorities.pem"
                                : c.ownAuthority ? RunCertificates().authorityFile
                                                 : RunCertificates().otherAuthorityFile;
        // The failure count runs on through the cases, so each compares with its value from just
        // before its own attempt. It has to be read before Connect, which can report a failure
        // before it returns.
        const int failsBefore = fails;
        const bool started = client->Connect(c.host, server.Port(), true);
        if (c.missingFile) {
            // The context is refused before the connection exists, and the
            // failure handler hears of it with the reason.
            EXPECT_FALSE(started);
            EXPECT_EQ(ServerConnect::m_status, ServerConnect::kStatusFailed);
            EXPECT_EQ(fails, failsBefore + 1) << c.name;
            const std::string log = LogText();
            EXPECT_NE(log.find("> TLS set-up refused the connection: "), std::string::npos);
            // Searching from the last failure line on makes sure the reason belongs to this
            // attempt and not to one of the failed cases before it.
            const size_t failed = log.rfind("CONNECTION STATUS - TLS Failed");
            ASSERT_NE(failed, std::string::npos);
            EXPECT_NE(log.find("load_verify_file", failed), std::string::npos) << log.substr(failed);
            // There is no connection to wait for or to close in this case.
            continue;
        }
        ASSERT_TRUE(started) << c.name;
        if (c.connects) {
            ASSERT_TRUE(WaitStatus(3)) << c.name;
            EXPECT_NE(LogText().find("CONNECTION STATUS - TLS Open"), std::string::npos);
            std::vector<int64_t> sizes;
            ByteStream request;
            ASSERT_TRUE(SendEcho(request, sizes));
            ASSERT_TRUE(notices.WaitUntil([&] {
                std::lock_guard<std::mutex> lock(mutex);
                return sizes.size() == 1;
            })) << c.name;
            // Needed before the next case, as a client takes one connection at a time.
            client->Disconnect();
            EXPECT_NE(LogText().find("CONNECTION STATUS - TLS Close"), std::string::npos);
        } else {
            // The attempt starts and then fails in the handshake, so the result comes through the
            // callback and not from Connect.
            ASSERT_TRUE(notices.WaitUntil([&] { return fails == failsBefore + 1; })) << c.name;
            EXPECT_EQ(ServerConnect::m_status, ServerConnect::kStatusFailed) << c.name;
            // The one status message came in the first case. The server greets a connection that
            // opens, so a second greeting here would mean that a certificate check had let one
            // through.
            EXPECT_EQ(stats, 1) << c.name << ": nothing was received over an unverified connection";
        }
    }
    EXPECT_NE(LogText().find("CONNECTION STATUS - TLS Failed"), std::string::npos);
    EXPECT_EQ(client->m_uri.rfind("wss://", 0), 0u);
}

// ---- A hostile server ----------------------------------------------------------------

// The program's own limit: the largest reply a page uses, never more than a
// quarter of the machine's memory.
TEST(ServerIncomingLimit, IsTheLargestReplyBoundedByAShareOfMemory)
{
    constexpr uint64_t GiB = uint64_t{1} << 30;
    EXPECT_EQ(ServerConnect::DefaultMaxIncoming(64 * GiB), GiB);
    EXPECT_EQ(ServerConnect::DefaultMaxIncoming(4 * GiB), GiB);
    EXPECT_EQ(ServerConnect::DefaultMaxIncoming(2 * GiB), GiB / 2);
    EXPECT_EQ(ServerConnect::DefaultMaxIncoming(0), GiB) << "memory unknown";
    // A new client starts with the limit for the machine it runs on, so the test can give a range
    // and the matching function but no fixed number.
    const uint64_t limit = ServerConnect().MaxIncoming;
    EXPECT_LE(limit, ServerConnect::kLargestReply);
    EXPECT_GT(limit, 0u);
    EXPECT_EQ(limit, ServerConnect::DefaultMaxIncoming());
}

// The limit has to hold for the inflated message as a whole, however it is cut up on the wire.
// Small layouts must arrive intact, and the same layouts past the limit must close the connection
// before the memory is spent.
TEST_F(ServerNetwork, IncomingMessagesAreBoundedByTheirInflatedSize)
{
    enum class Layout { Whole, Fragments, Segments, Plain };
    struct Case {
        const char* name;
        Layout layout;
        bool overLimit;
    };
    const Case cases[] = {
        {"one compressed frame", Layout::Whole, false},
        {"a compressed message in three frames", Layout::Fragments, false},
        {"parallel deflated segments", Layout::Segments, false},
        {"one compressed frame inflating past the limit", Layout::Whole, true},
        {"compressed frames inflating past the limit together", Layout::Fragments, true},
        {"segments inflating past the limit", Layout::Segments, true},
        {"uncompressed frames past the limit together", Layout::Plain, true},
    };
    // A limit of 4 MiB lies between the reply of 1 MiB and the oversized messages, and is far
    // below the program's own, which would let them pass.
    constexpr uint64_t kLimit = 4 << 20;
    client->MaxIncoming = kLimit;
    TestDataServer server(false);
    for (const Case& c : cases) {
        // A reply of 1 MiB under the limit, or 64 MiB of zeros that deflate
        // to a few tens of kilobytes.
        const std::string msid = ServerConnect::GenerateMSID("BULK");
        std::string message;
        if (c.overLimit) {
            message.assign(64u << 20, '\0');
        } else {
            ByteStream reply = ServerConnect::InitBStream("BULK", msid);
            reply.AddString("Data", std::string(1 << 20, 'd'));
            message = TestDataServer::Envelope(reply);
        }
        std::string wire;
        if (c.layout == Layout::Plain) {
            // Three frames of 2 MiB: each within the limit, not together.
            message.resize(6u << 20);
            // Two thirds make exactly 4 MiB, the limit itself, so it is the third frame that goes
            // past it.
            const size_t third = message.size() / 3;
            // RawFrame takes the opcode, the final mark, the compressed mark and the payload. A
            // message in pieces has opcode 2 in its first frame and 0 in the others.
            wire = RawFrame(2, false, false, message.substr(0, third)) +
                   RawFrame(0, false, false, message.substr(third, third)) +
                   RawFrame(0, true, false, message.substr(2 * third));
        } else {
            const std::string deflated = c.layout == Layout::Segments ? SegmentDeflated(message) : Deflated(message);
            ASSERT_FALSE(deflated.empty()) << c.name;
            if (c.layout == Layout::Fragments) {
                const size_t third = deflated.size() / 3;
                // The mark for compression stands on the first frame and covers the whole message;
                // the frames after it carry the rest of the same deflated data without the mark.
                wire = RawFrame(2, false, true, deflated.substr(0, third)) +
                       RawFrame(0, false, false, deflated.substr(third, third)) +
                       RawFrame(0, true, false, deflated.substr(2 * third));
            } else {
                wire = RawFrame(2, true, true, deflated);
            }
        }
        // Gives back up to 64 MiB before the peak is reset, so that the starting value does not
        // include them.
        message = std::string();

        std::atomic<int> delivered{0};
        client->AddSuccessCallback(msid, [&](ByteStream& reply, std::shared_ptr<void>) {
            std::string data;
            reply.GetString("Data", data);
            // Turns 1 for the full 1 MiB of the letter d and stays 0 for anything else.
            delivered = static_cast<int>(data.size() == (1u << 20) && data.find_first_not_of('d') == std::string::npos);
            notices.Notify();
        }, nullptr);
        const int closesBefore = closes;
        ASSERT_TRUE(client->Connect("127.0.0.1", server.Port(), false)) << c.name;
        ASSERT_TRUE(WaitStatus(3)) << c.name;
        ASSERT_TRUE(ResetMemoryPeak());
        // Read after the sign-in, so the cost of the connection itself is part of the starting
        // value and the difference is what the message took.
        const uint64_t resident = ProcessMemory("VmHWM");
        server.SendRawBytes(wire);
        if (!c.overLimit) {
            ASSERT_TRUE(notices.WaitUntil([&] { return delivered != 0; })) << c.name;
            EXPECT_EQ(delivered, 1) << c.name;
            // Ends the connection before the next case opens its own.
            client->Disconnect();
            continue;
        }
        // The connection closes as too big, with its status line, long
        // before the message could take its 64 MiB.
        ASSERT_TRUE(notices.WaitUntil([&] { return closes == closesBefore + 1; })) << c.name;
        EXPECT_EQ(ServerConnect::m_status, ServerConnect::kStatusClosed) << c.name;
        EXPECT_EQ(delivered, 0) << c.name;
        // The bound of 32 MiB is well above the limit of 4 and half of the 64 the message would
        // inflate to, so it tells an early stop from a check made at the end.
        EXPECT_LT(ProcessMemory("VmHWM") - resident, uint64_t{32} << 20) << c.name;
        const std::string log = LogText();
        EXPECT_NE(log.find("close code: 1009 (Message too big)"), std::string::npos) << c.name;
        EXPECT_NE(log.find("[ERROR] The server sent a message larger than the 4 MiB this program takes in one "
                           "message; the connection was closed."),
                  std::string::npos)
            << c.name;
        client->Disconnect();
        // No reply came for this id, and the handler refers to a local of this pass of the loop,
        // so it must not stay registered.
        client->RemoveCallback(msid);
    }
}

// A small frame that inflates past the limit: the message grows only to the
// limit, and its room never doubles past it, so the program holds little
// more than the limit at any time (a string that doubles as it grows would
// hold the last copy beside the room it moves to, twice the limit).
// A reply in pieces, as the data server sends a large one: it arrives whole,
// and while its handler runs the program holds room for what the reply
// declared, not for the largest reply it takes.
TEST_F(ServerNetwork, AReplyInPiecesHoldsRoomForItsOwnLength)
{
    TestDataServer server(false);
    ASSERT_TRUE(client->Connect("127.0.0.1", server.Port(), false));
    ASSERT_TRUE(WaitStatus(3));

    const std::string msid = ServerConnect::GenerateMSID("BULK");
    ByteStream stream;
    stream.AddString("Func", "BULK");
    stream.AddString("MSID", msid);
    // Just over two fragment steps long, which makes three frames and a message that no single
    // frame can carry.
    std::string data(2 * ServerWire::kFragmentStep + 12345, '\0');
    for (size_t i = 0; i < data.size(); i += 4096)
        data[i] = static_cast<char>(i / 4096);
    stream.AddBuffer("Data", data.data(), data.size());
    std::string whole(3 + stream.GetStreamSize(), '\0');
    whole.replace(0, 3, "BS=");
    stream.GetStream(whole.data() + 3);
    const auto crcOf = [](const char* bytes, size_t size) {
        return static_cast<uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(bytes), size));
    };
    const uint32_t crc = crcOf(data.data(), data.size());
    std::vector<std::string> pieces;
    // Cuts the message into frames of one fixed size and a shorter rest. The first has opcode 2,
    // the others 0, and the final mark goes to the one that reaches the end.
    for (size_t at = 0; at < whole.size(); at += ServerWire::kMaxOnePiece + 1) {
        const size_t size = std::min<size_t>(ServerWire::kMaxOnePiece + 1, whole.size() - at);
        pieces.push_back(RawFrame(at == 0 ? 2 : 0, at + size == whole.size(), false, whole.substr(at, size)));
    }
    ASSERT_EQ(pieces.size(), 3u);
    // Swapping with an empty string gives the memory back, whereas clear would keep the room. Both
    // copies should be gone before the size of the process is taken as a starting value.
    std::string().swap(whole);
    std::string().swap(data);

    std::atomic<bool> handled{false};
    uint32_t got = 0;
    uint64_t during = 0;
    client->AddSuccessCallback(msid, [&](ByteStream& reply, std::shared_ptr<void>) {
        // Measured inside the handler because the reply's room is still held there. The virtual
        // size also counts room that was reserved and never touched, which a resident size would
        // hide.
        during = ProcessMemory("VmSize");
        uint64_t size = 0;
        if (const char* bytes = reply.GetBufferPtr("Data", size))
            got = crcOf(bytes, size);
        // Set last. The two plain variables were written before it, and the waiting thread reads
        // them after it has seen this atomic flag.
        handled = true;
        notices.Notify();
    }, nullptr);
    const uint64_t before = ProcessMemory("VmSize");
    for (const std::string& piece : pieces)
        server.SendRawBytes(piece);
    ASSERT_TRUE(notices.WaitUntil([&] { return handled.load(); }));
    EXPECT_EQ(got, crc) << "the reply's bytes as they were sent";
    const uint64_t length = 2 * ServerWire::kFragmentStep + 12345;
    // The inner min keeps the unsigned difference at zero if the process shrank meanwhile. Less
    // than twice the length leaves room for the reply and some working memory, but not for a
    // second copy of it.
    EXPECT_LT(during - std::min(during, before), 2 * length) << "the room of the largest reply was reserved";
    // Without this distance, room reserved for the largest reply could pass the bound above.
    EXPECT_GT(client->MaxIncoming, 8 * length) << "a limit far above the reply";
}

// A reply as the data server sends a large one deflated: one compressed
// message whose frames are its segments, each deflated on its own thread
// and sent as it is done. It arrives whole; a reply with a spoilt segment
// closes the connection and says why, where the user looks, and never
// reaches its handler.
TEST_F(ServerNetwork, AReplyDeflatedInSegmentFramesArrivesWholeAndASpoiltSegmentIsRefused)
{
    TestDataServer server(false);
    const std::string msid = ServerConnect::GenerateMSID("BULK");
    ByteStream stream = ServerConnect::InitBStream("BULK", msid);
    std::string data(3'000'000, '\0');
    // A fixed seed gives the same letters on each run. Twelve letters in irregular order compress
    // less than a repeated byte would, so the pieces have some size.
    uint32_t seed = 1;
    for (char& c : data) {
        seed = seed * 1103515245u + 12345u;
        c = char('a' + (seed >> 16) % 12);
    }
    stream.AddBuffer("Data", data.data(), data.size());
    const std::string whole = TestDataServer::Envelope(stream);
    std::vector<std::string> pieces;
    ASSERT_TRUE(DeflateRawPieces(reinterpret_cast<const unsigned char*>(whole.data()), whole.size(), 4, 1, 256 << 10,
                                 [&](std::string& piece, bool last) {
                                     // The pieces inside the message keep their flush bytes, since
                                     // the inflater needs them to reach the next one. At the end
                                     // of the message they are left off, as in Deflated.
                                     if (last)
                                         piece.resize(piece.size() - 4);
                                     pieces.push_back(std::move(piece));
                                     return true;
                                 }));
    ASSERT_GE(pieces.size(), 10u);
    // One compressed message from the pieces: the compressed mark and opcode 2 go to the first,
    // the final mark to the last.
    const auto frames = [](const std::vector<std::string>& pieces) {
        std::string wire;
        for (size_t i = 0; i < pieces.size(); ++i)
            wire += RawFrame(i == 0 ? 2 : 0, i + 1 == pieces.size(), i == 0, pieces[i]);
        return wire;
    };
    std::vector<std::string> said;
    // Receives the text meant for the user when the connection ends with something to say. It runs
    // on the network thread, hence the lock.
    client->EndSaid = [&](const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex);
        said.push_back(text);
    };
    for (const bool spoilt : {false, true}) {
        SCOPED_TRACE(spoilt ? "a spoilt segment" : "every segment sound");
        // A copy, so that the sound pieces stay as they are. A piece starts on a byte boundary
        // after the flush of the one before, so its first byte opens with a block header. In 0x07
        // the lowest bit marks a final block and the next two give type 3, which deflate does not
        // define.
        std::vector<std::string> sent = pieces;
        if (spoilt)
            sent[4][0] = char(0x07); // a block of the reserved type
        std::atomic<int> handled{0};
        client->AddSuccessCallback(msid, [&](ByteStream& reply, std::shared_ptr<void>) {
            uint64_t size = 0;
            const char* bytes = reply.GetBufferPtr("Data", size);
            // 1 for the right bytes and 2 for others: both end the wait, and the check after it
            // tells them apart.
            handled = bytes && std::string(bytes, size) == data ? 1 : 2;
            notices.Notify();
        }, nullptr);
        const int closesBefore = closes;
        ASSERT_TRUE(client->Connect("127.0.0.1", server.Port(), false));
        ASSERT_TRUE(WaitStatus(3));
        server.SendRawBytes(frames(sent));
        if (!spoilt) {
            ASSERT_TRUE(notices.WaitUntil([&] { return handled != 0; }));
            EXPECT_EQ(handled, 1) << "the reply's bytes differ from those sent";
            client->Disconnect();
            continue;
        }
        ASSERT_TRUE(notices.WaitUntil([&] { return closes == closesBefore + 1; }));
        EXPECT_EQ(handled, 0) << "a spoilt reply reached its handler";
        EXPECT_EQ(ServerConnect::m_status, ServerConnect::kStatusClosed);
        const std::string log = LogText();
        EXPECT_NE(log.find("close code: 1007"), std::string::npos) << log;
        EXPECT_NE(log.find("[ERROR] " + ServerConnect::UnreadableText()), std::string::npos) << log;
        std::lock_guard<std::mutex> lock(mutex);
        // The list is not cleared between the two rounds, so a single entry also proves that the
        // sound reply said nothing.
        EXPECT_EQ(said, std::vector<std::string>{ServerConnect::UnreadableText()});
        client->Disconnect();
        client->RemoveCallback(msid);
    }
}

// A peer that ends its replies with final blocks, as the websocket
// compression allows, between replies that do not: every reply reaches its
// handler whole, those after a final block too.
TEST_F(ServerNetwork, RepliesThatEndWithFinalBlocksArriveWhole)
{
    TestDataServer server(false);
    ASSERT_TRUE(client->Connect("127.0.0.1", server.Port(), false));
    ASSERT_TRUE(WaitStatus(3));
    // One compressor for all the replies, as a peer keeps it for a connection. Its state runs on
    // from message to message, and a client that lost step after a final block would fail on a
    // later one.
    PeerDeflater peer;
    // The order contains all four successions: final after final, plain after final, final after
    // plain and plain after plain.
    for (const bool finalBlock : {true, true, false, true, false, false, true}) {
        const std::string msid = ServerConnect::GenerateMSID("BULK");
        ByteStream reply = ServerConnect::InitBStream("BULK", msid);
        // Length, letter and ending depend on the id, so that bytes left over from another reply
        // cannot pass for this one.
        const std::string data(512 + msid.size(), char('a' + msid.size() % 7));
        reply.AddString("Data", data + msid);
        std::atomic<int> got{0};
        client->AddSuccessCallback(msid, [&](ByteStream& r, std::shared_ptr<void>) {
            std::string read;
            r.GetString("Data", read);
            got = read == data + msid ? 1 : 2;
            notices.Notify();
        }, nullptr);
        server.SendRawBytes(RawFrame(2, true, true, peer.Message(TestDataServer::Envelope(reply), finalBlock)));
        ASSERT_TRUE(notices.WaitUntil([&] { return got != 0; })) << msid;
        EXPECT_EQ(got, 1) << msid << " read other bytes than were sent";
    }
    EXPECT_EQ(ServerConnect::m_status, ServerConnect::kStatusSignedIn);
    // A final block ends a deflate stream, not the connection.
    EXPECT_EQ(closes, 0);
}

// A message that does not read closes the connection as one whose payload
// does not read (1007), or as a protocol error (1002) when a continuation
// frame is marked compressed, says which where the user looks, and every
// request still waiting fails with that text: its reply cannot come now.
TEST_F(ServerNetwork, AMessageThatDoesNotReadFailsTheRequestsWaitingWithWhy)
{
    struct Case {
        const char* name;
        // Builds the raw bytes to send. The lambdas capture nothing, so they convert to a plain
        // function pointer, and the compressor is handed in new for each case.
        std::string (*wire)(PeerDeflater& peer);
        std::string text;
        int code = 1007;
    };
    const Case cases[] = {
        {"a compressed reply whose bytes are no byte stream",
         [](PeerDeflater& peer) { return RawFrame(2, true, true, peer.Message("BS=" + std::string(40, 'z'), false)); },
         ServerConnect::UnreadableReplyText()},
        {"a reply cut to two bytes", [](PeerDeflater&) { return RawFrame(2, true, false, "BS"); },
         ServerConnect::UnreadableReplyText()},
        {"bytes after a final block",
         [](PeerDeflater& peer) {
             // The id is not that of the waiting request, which must fail all the same: a stream
             // that cannot be read leaves no way to tell whose reply was lost.
             ByteStream reply = ServerConnect::InitBStream("BULK", "other_1");
             return RawFrame(2, true, true, peer.Message(TestDataServer::Envelope(reply), true) + "xyz");
         },
         ServerConnect::UnreadableText()},
        {"a text message that is not UTF-8", [](PeerDeflater&) { return RawFrame(1, true, false, "BS=\xff\xfe"); },
         ServerConnect::NotUtf8Text()},
        {"a continuation frame marked compressed",
         [](PeerDeflater& peer) {
             ByteStream reply = ServerConnect::InitBStream("BULK", "other_2");
             reply.AddString("Data", std::string(300, 'c'));
             const std::string deflated = peer.Message(TestDataServer::Envelope(reply), false);
             const size_t half = deflated.size() / 2;
             // Compression is marked per message, on the first frame. The second half would
             // inflate correctly, so the extra mark is the sole reason for the refusal and for its
             // code 1002.
             return RawFrame(2, false, true, deflated.substr(0, half)) +
                    RawFrame(0, true, true, deflated.substr(half));
         },
         ServerConnect::CompressedContinuationText(), 1002},
    };
    std::vector<std::string> said;
    client->EndSaid = [&](const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex);
        said.push_back(text);
    };
    TestDataServer server(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Each case expects exactly one text of its own.
            said.clear();
        }
        const int closesBefore = closes;
        ASSERT_TRUE(client->Connect("127.0.0.1", server.Port(), false));
        ASSERT_TRUE(WaitStatus(3));
        std::string failed;
        // Set by either handler, so the wait also ends if the wrong one is called. The comparison
        // of the text then fails, since the success handler leaves it empty.
        std::atomic<bool> answered{false};
        const std::string msid = ServerConnect::GenerateMSID("WAIT");
        client->AddSuccessCallback(msid, [&](ByteStream&, std::shared_ptr<void>) {
            answered = true;
            notices.Notify();
        }, nullptr);
        client->AddFailureCallback(msid, [&](std::string detail, std::shared_ptr<void>) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                failed = detail;
            }
            answered = true;
            notices.Notify();
        }, nullptr);
        PeerDeflater peer;
        server.SendRawBytes(c.wire(peer));
        // Waits for both events, because the close and the failed request are reported by separate
        // callbacks.
        ASSERT_TRUE(notices.WaitUntil([&] { return closes == closesBefore + 1 && answered; })) << LogText();
        EXPECT_EQ(ServerConnect::m_status, ServerConnect::kStatusClosed);
        EXPECT_EQ(client->PendingHandlers(), 0u);
        const std::string log = LogText();
        EXPECT_NE(log.find("close code: " + std::to_string(c.code)), std::string::npos) << log;
        EXPECT_NE(log.find("[ERROR] " + c.text), std::string::npos) << log;
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(failed, c.text) << "the waiting request was not told";
        // The user is told once, in the same words that the request received.
        EXPECT_EQ(said, std::vector<std::string>{c.text});
        client->Disconnect();
    }
}

TEST_F(ServerNetwork, ABombPastTheLimitHoldsLittleMoreThanTheLimit)
{
    constexpr uint64_t kLimit = 64 << 20;
    client->MaxIncoming = kLimit;
    TestDataServer server(false);
    // 65, 128 and just under 192 MiB against a limit of 64: barely over, exactly double, and an
    // uneven size whose last part fills no round block.
    for (const uint64_t inflated : {kLimit + (1 << 20), 2 * kLimit, 3 * kLimit - 12345}) {
        SCOPED_TRACE(inflated);
        // Zeros shrink by about a thousand to one, so even the largest message fits a frame of
        // well under 1 MiB and the size on the wire gives no hint of what follows.
        std::string wire = RawFrame(2, true, true, Deflated(std::string(inflated, '\0')));
        ASSERT_LT(wire.size(), size_t(1) << 20) << "a small frame";
        const int closesBefore = closes;
        ASSERT_TRUE(client->Connect("127.0.0.1", server.Port(), false));
        ASSERT_TRUE(WaitStatus(3));
        ASSERT_TRUE(ResetMemoryPeak());
        const uint64_t resident = ProcessMemory("VmHWM");
        server.SendRawBytes(wire);
        wire = std::string();
        ASSERT_TRUE(notices.WaitUntil([&] { return closes == closesBefore + 1; }));
        // One and a half times the limit, 96 MiB, is enough for a message filled up to the limit
        // and working memory. A buffer of 64 MiB that moved to one of 128 would go past it.
        EXPECT_LT(ProcessMemory("VmHWM") - resident, kResidentPerByte * kLimit * 3 / 2);
        client->Disconnect();
    }
}

TEST_F(ServerNetwork, AReplyThatClaimsGigabytesAndNeverEndsHoldsNeitherMemoryNorDisconnect)
{
    TestDataServer server(false);
    ASSERT_TRUE(client->Connect("127.0.0.1", server.Port(), false));
    ASSERT_TRUE(WaitStatus(3));
    const uint64_t before = ProcessMemory("VmSize");

    // A 14-byte header declaring nearly the whole limit (the program's own,
    // up to a gigabyte), then a few bytes every few milliseconds, never the end.
    const uint64_t declared = client->MaxIncoming - 64;
    // The last argument declares a length other than that of the payload: three bytes are sent and
    // nearly the whole limit is announced.
    server.SendRawBytes(RawFrame(2, true, false, "BS=", static_cast<int64_t>(declared)));
    std::atomic<bool> stop{false};
    std::atomic<int> trickles{0};
    // Keeps the message alive from a thread of its own, since the test's thread will be inside
    // Disconnect. The steady trickle means that the connection never looks idle.
    std::thread trickle([&] {
        while (!stop) {
            server.SendRawBytes(std::string(16, 'x'));
            ++trickles;
            notices.Notify();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    // Several sends after the header give the client time to act on the declared length before its
    // memory is measured.
    ASSERT_TRUE(notices.WaitUntil([&] { return trickles >= 5; }));
    // The virtual size is the telling one, as room that is reserved but not written to does not
    // show in the resident size.
    const uint64_t during = ProcessMemory("VmSize");

    const auto start = std::chrono::steady_clock::now();
    client->Disconnect();
    const auto waited = std::chrono::steady_clock::now() - start;
    // Stopped after the measured Disconnect, so that the server was still in the middle of its
    // message while the client closed.
    stop = true;
    trickle.join();

    EXPECT_LT(during - std::min(during, before), declared / 2) << "the declared size was reserved";
    // The close waits a frame or two for the peer, not the five seconds the
    // socket library's closing handshake would wait by default.
    EXPECT_LT(waited, std::chrono::milliseconds(4000));
    EXPECT_EQ(ServerConnect::m_status, ServerConnect::kStatusClosed);
    // An unfinished message does not turn the program's own disconnect into a failure, nor is the
    // close reported twice.
    EXPECT_EQ(closes, 1);
    EXPECT_NE(LogText().find("close code: 1001 (Going away), close reason: Closing Connection"), std::string::npos);

    // Neither the half-received message nor its declared length may carry over to the next
    // connection.
    ASSERT_TRUE(client->Connect("127.0.0.1", server.Port(), false));
    ASSERT_TRUE(WaitStatus(3));
}

TEST_F(ServerNetwork, AnExceptionOnTheNetworkThreadEndsOnlyTheConnection)
{
    client->StatCallback = [this](ByteStream&) {
        ++stats;
        notices.Notify();
        // Thrown on the network thread, where an exception that nobody catches would end the whole
        // program.
        throw std::runtime_error("a status handler broke");
    };
    TestDataServer server(false);
    ASSERT_TRUE(client->Connect("127.0.0.1", server.Port(), false));
    // Reported as a close and not as a failed attempt, since the connection was already open when
    // the handler threw.
    ASSERT_TRUE(notices.WaitUntil([this] { return closes == 1; })) << LogText();
    EXPECT_EQ(ServerConnect::m_status, ServerConnect::kStatusClosed);
    const std::string log = LogText();
    // The position is kept so that the next searches start there: the exception's text and the
    // close with code 1011 have to follow the error line.
    const size_t error = log.find("CONNECTION STATUS - Error");
    ASSERT_NE(error, std::string::npos) << log;
    EXPECT_NE(log.find("a status handler broke", error), std::string::npos);
    EXPECT_NE(log.find("close code: 1011 (Internal endpoint error), close reason: a status handler broke", error),
              std::string::npos)
        << log.substr(error);

    // The program and its network side carry on.
    client->StatCallback = [this](ByteStream&) {
        ++stats;
        notices.Notify();
    };
    // The status handler was exchanged first, as the greeting of this connection would otherwise
    // throw again.
    ASSERT_TRUE(client->Connect("127.0.0.1", server.Port(), false));
    ASSERT_TRUE(WaitStatus(3));
    std::vector<int64_t> sizes;
    ByteStream request;
    // A full round trip shows that the network side still sends, receives and calls handlers after
    // the exception.
    ASSERT_TRUE(SendEcho(request, sizes));
    ASSERT_TRUE(notices.WaitUntil([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return sizes.size() == 1;
    }));
}

} // namespace
