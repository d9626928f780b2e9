// The tests' data server: the protocol side (envelopes, greetings, canned and
// registered replies, the record of what arrived) over TestWebsocketServer.
#include "support/TestDataServer.h"

#include <zlib.h>

#include <condition_variable>
#include <map>
#include <mutex>

namespace tarvo::test {

// ---- Shared state -------------------------------------------------------------------

struct TestDataServer::State {
    // Guards every field below it. Handlers and test code both reach these fields, so reads copy
    // them out under this lock.
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<Received> messages;
    int opens = 0;
    int closes = 0;
    // Holds a default greeting from the start, so connections are greeted unless a test sets
    // nullopt, which leaves them without one.
    std::optional<Greeting> greeting = Greeting{};
    std::map<std::string, Reply> replies;
    uint64_t generation = 0; // counts changes, so a waiter misses none
    std::vector<Upload> uploads;
    std::vector<SignIn> signIns;

    // Runs the change under the mutex, so the change must not call Note or a getter such as
    // Messages(): std::mutex is not recursive. Waiters are notified after the unlock, so a woken
    // one can take the mutex at once.
    void Note(const std::function<void()>& change)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            change();
            ++generation;
        }
        changed.notify_all();
    }
};

namespace {

// 1 MiB, inclusive: a payload of 1048576 bytes is kept, one byte more leaves Received::bytes empty
// while its size and checksum are still recorded.
constexpr uint64_t kKeptBytes = 1 << 20;

// The canned answer to a request; nullopt when there is none.
std::optional<ByteStream> CannedReply(const std::string& func, const std::string& msid, uint64_t size,
                                      const TestDataServer::Greeting& signedIn)
{
    if (func == "ECHO") {
        ByteStream reply;
        reply.AddString("Func", "ECHO");
        reply.AddString("MSID", msid);
        // The size of the whole payload as it arrived, "BS=" included: a stream of 97 bytes is
        // echoed as 100.
        reply.AddInt64("Size", static_cast<int64_t>(size));
        return reply;
    }
    if (func == "STAT") {
        ByteStream reply = TestDataServer::StatusMessage(signedIn);
        reply.AddString("MSID", msid);
        return reply;
    }
    ByteStream reply;
    reply.AddString("Func", "ERR");
    reply.AddString("MSID", msid);
    reply.AddString("Detail", "Unknown function: " + func);
    return reply;
}
} // namespace

// ---- TestDataServer -----------------------------------------------------------------

TestDataServer::TestDataServer(bool tls) : m_state(std::make_shared<State>())
{
    TestWebsocketServer::Handlers handlers;
    // The handlers hold the state itself and not `this`, so they stay valid whatever becomes of
    // the server object while one of them runs.
    std::shared_ptr<State> state = m_state;
    handlers.open = [state]() -> std::optional<std::string> {
        std::optional<Greeting> greeting;
        // Counting the connection and picking its greeting is one locked step: once Opens() shows
        // a connection, a later SetGreeting cannot change what it was greeted with.
        state->Note([&] {
            ++state->opens;
            greeting = state->greeting;
        });
        if (!greeting)
            return std::nullopt;
        return Envelope(StatusMessage(*greeting));
    };
    handlers.close = [state] { state->Note([&] { ++state->closes; }); };
    handlers.message = [state](const std::string& payload, bool binary,
                               bool compressed) -> std::optional<std::string> {
        Received r;
        r.binary = binary;
        r.compressed = compressed;
        r.size = payload.size();
        r.crc = static_cast<uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(payload.data()), payload.size()));
        if (payload.size() <= kKeptBytes)
            r.bytes = payload;
        std::optional<ByteStream> reply;
        // Text frames, payloads without the prefix and streams that fail to load get no reply, but
        // are still recorded below, with their size and checksum.
        if (binary && payload.size() >= 3 && payload.compare(0, 3, "BS=") == 0) {
            ByteStream request(true);
            if (request.LoadStream(payload.data() + 3, payload.size() - 3)) {
                request.GetString("Func", r.func);
                request.GetString("MSID", r.msid);
                Reply custom;
                {
                    // The reply is copied out and called without the lock, because it may itself
                    // call RecordUpload, RecordSignIn or CurrentGreeting, which take the same
                    // mutex.
                    std::lock_guard<std::mutex> lock(state->mutex);
                    if (auto it = state->replies.find(r.func); it != state->replies.end())
                        custom = it->second;
                }
                // A registered reply wins over the canned one, even without an MSID. If it returns
                // nullopt nothing is sent; there is no fall back to the canned answer.
                if (custom)
                    reply = custom(request);
                else if (!r.msid.empty())
                    reply = CannedReply(r.func, r.msid, payload.size(), Greeting{});
            }
        }
        // Recorded before the reply is handed back, so a test that has seen the reply finds its
        // request in Messages(). Whatever a registered reply recorded is there by then too.
        state->Note([&] { state->messages.push_back(std::move(r)); });
        if (!reply)
            return std::nullopt;
        return Envelope(*reply);
    };
    m_socket = std::make_unique<TestWebsocketServer>(tls, std::move(handlers));
}

// The socket goes first, while the object still holds the state its handlers work on.
TestDataServer::~TestDataServer() { m_socket.reset(); }

uint16_t TestDataServer::Port() const { return m_socket->Port(); }

void TestDataServer::SetGreeting(std::optional<Greeting> greeting)
{
    // Read only when a connection opens, so those already open are not greeted again.
    m_state->Note([&] { m_state->greeting = std::move(greeting); });
}

void TestDataServer::SetReply(const std::string& func, Reply reply)
{
    // Replaces an earlier reply for the same function; an empty one brings the canned answer back.
    // A request that has already copied the old reply still finishes with it.
    m_state->Note([&] { m_state->replies[func] = std::move(reply); });
}

void TestDataServer::ServeDashboards(DashboardList list)
{
    // The list moves into the reply, which outlives this call and serves every later "GDL"
    // request.
    SetReply("GDL", [list = std::move(list)](const ByteStream& request) -> std::optional<ByteStream> {
        std::string msid;
        request.GetString("MSID", msid);
        ByteStream reply;
        reply.AddString("Func", list.refuse ? "ERR" : "GDL");
        reply.AddString("MSID", msid);
        if (list.refuse) {
            reply.AddString("Detail", "refused");
            return reply;
        }
        reply.AddStringVector("GroupList", list.groups);
        reply.AddStringVector("DashList", list.dashboards);
        reply.AddInt32Vector("GroupLookup", list.lookup);
        return reply;
    });
}

void TestDataServer::Broadcast(const ByteStream& stream) { m_socket->Send(Envelope(stream), true); }

void TestDataServer::BroadcastRaw(const std::string& payload, bool binary) { m_socket->Send(payload, binary); }
void TestDataServer::SendRawBytes(const std::string& bytes) { m_socket->SendRaw(bytes); }

void TestDataServer::CloseAll(uint16_t code, const std::string& reason) { m_socket->CloseAll(code, reason); }

std::vector<TestDataServer::Received> TestDataServer::Messages() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->messages;
}

int TestDataServer::Opens() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->opens;
}

int TestDataServer::Closes() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->closes;
}

bool TestDataServer::WaitFor(const std::function<bool(const TestDataServer&)>& condition,
                             std::chrono::milliseconds timeout) const
{
    // Fixed once, so changes that do not meet the condition cannot stretch the wait.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        uint64_t seen = 0;
        {
            // The generation is read before the condition is tested, without the lock since the
            // condition calls locking getters. If it reads 4 and a message arrives during the
            // test, it is 5 by the wait, which then returns at once to test again.
            std::lock_guard<std::mutex> lock(m_state->mutex);
            seen = m_state->generation;
        }
        if (condition(*this))
            return true;
        std::unique_lock<std::mutex> lock(m_state->mutex);
        // Only a noted change leads to another test, so a condition on anything outside the state
        // may go unnoticed until the time is up.
        if (!m_state->changed.wait_until(lock, deadline, [&] { return m_state->generation != seen; }))
            return false;
    }
}

bool TestDataServer::WaitForMessages(size_t count, std::chrono::milliseconds timeout) const
{
    return WaitFor([count](const TestDataServer& s) { return s.Messages().size() >= count; }, timeout);
}

std::string TestDataServer::Envelope(const ByteStream& stream)
{
    // Three bytes for the prefix, then the stream written straight behind it.
    std::string bytes(3 + stream.GetStreamSize(), '\0');
    bytes.replace(0, 3, "BS=");
    stream.GetStream(bytes.data() + 3);
    return bytes;
}

ByteStream TestDataServer::StatusMessage(const Greeting& greeting)
{
    ByteStream status;
    status.AddString("Func", "STAT");
    status.AddUInt8("H", greeting.h);
    status.AddString("A", greeting.kind);
    status.AddString("V", greeting.version);
    // The login text and stamp go out only with 1 or 2, the user only with 0; any other value
    // sends just "H", "A" and "V".
    if (greeting.h == 1 || greeting.h == 2) {
        status.AddString("W", greeting.loginText);
        status.AddString("T", greeting.loginStamp);
        if (!greeting.passwordFile.empty())
            status.AddString("P", greeting.passwordFile);
    } else if (greeting.h == 0 && greeting.withUser) {
        ByteStream user;
        user.AddInt64("I", greeting.id);
        user.AddString("U", "tester");
        user.AddString("E", "tester@example.org");
        user.AddString("R", "viewer, editor");
        user.AddUInt8Vector("A", greeting.access);
        status.AddStream("M", user);
    }
    return status;
}

std::vector<TestDataServer::Upload> TestDataServer::Uploads() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->uploads;
}

std::vector<TestDataServer::SignIn> TestDataServer::SignIns() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->signIns;
}

// Works on the state passed in, so a registered reply can hold that instead of the server. It
// wakes WaitFor and must be called without the mutex held.
void TestDataServer::RecordSignIn(const std::shared_ptr<State>& state, SignIn signIn)
{
    state->Note([&] { state->signIns.push_back(std::move(signIn)); });
}

std::optional<TestDataServer::Greeting> TestDataServer::CurrentGreeting(const std::shared_ptr<State>& state)
{
    std::lock_guard<std::mutex> lock(state->mutex);
    return state->greeting;
}

void TestDataServer::RecordUpload(const std::shared_ptr<State>& state, Upload upload)
{
    state->Note([&] { state->uploads.push_back(std::move(upload)); });
}

} // namespace tarvo::test
