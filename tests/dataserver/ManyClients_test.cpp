// Many clients at once on the real listener, each on its own websocket
// (the program's websocket layer, one endpoint per client): every one signs
// in and gets the answer to its own statement, and none waits on another.
#include "DataServerFixture.h"

#include "data/ColumnTypes.h"
#include "server/WebsocketWire.h"

#include <atomic>
#include <sstream>

namespace {

using dstest::Cells;
using dstest::MakeTable;
using Rows = std::vector<std::vector<std::string>>;

// One client: its endpoint, and the messages its network thread received.
class WireClient {
public:
    explicit WireClient(uint16_t port) : m_endpoint(false)
    {
        ServerWire::Events events;
        events.open = [] {};
        events.fail = [this](const std::string&) { Note([&] { m_failed = true; }); };
        events.close = [this](uint16_t, const std::string&, const std::string&) { Note([&] { m_failed = true; }); };
        events.message = [this](const std::string& payload) { Note([&] { m_received.push_back(payload); }); };
        events.fault = [](const std::string&) {};
        events.tlsInit = [] {};
        events.tlsRefused = [](const std::string&) {};
        m_endpoint.SetUp(std::move(events), m_log, [] { return std::string(); }, [] { return std::string("127.0.0.1"); });
        m_endpoint.StartLoop();
        m_opened = !m_endpoint.Open("ws://127.0.0.1:" + std::to_string(port) + "/", 1ull << 30);
    }
    ~WireClient() { m_endpoint.Stop(1000, "done"); }

    // The n-th message (from 0), waiting for it.
    std::optional<ByteStream> Message(size_t n)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_changed.wait_for(lock, std::chrono::seconds(120), [&] { return m_received.size() > n || m_failed; }) ||
            m_received.size() <= n)
            return std::nullopt;
        ByteStream stream;
        const std::string& payload = m_received[n];
        if (payload.compare(0, 3, "BS=") != 0 || !stream.LoadStream(payload.data() + 3, payload.size() - 3))
            return std::nullopt;
        return stream;
    }

    bool Send(const ByteStream& stream)
    {
        ServerWire::Outgoing out;
        out.size = 3 + stream.GetStreamSize();
        return !m_endpoint.Send(out, [&](char* bytes) {
            bytes[0] = 'B';
            bytes[1] = 'S';
            bytes[2] = '=';
            stream.GetStream(bytes + 3);
        });
    }

    bool Opened() const { return m_opened; }

private:
    void Note(const std::function<void()>& change)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            change();
        }
        m_changed.notify_all();
    }

    std::ostringstream m_log;
    ServerWire::Endpoint m_endpoint;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_received;
    bool m_failed = false;
    bool m_opened = false;
};

class ManyClients : public dstest::ServerFixture {};

TEST_F(ManyClients, SignInAndQueryAtOnce)
{
    constexpr int kClients = 24;
    std::string error;
    Rows rows;
    for (int i = 0; i < kClients; ++i)
        rows.push_back({std::to_string(i), "client " + std::to_string(i)});
    ASSERT_TRUE(store.WriteTable("main", "clients", MakeTable({"n", "label"}, {TypeBigInt, TypeText}, rows), true,
                                 error))
        << error;

    std::atomic<int> answered{0};
    std::vector<std::string> failures(kClients);
    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i)
        threads.emplace_back([&, i] {
            WireClient wire(listener->Port());
            std::optional<ByteStream> greeting = wire.Message(0);
            std::string text, stamp;
            if (!wire.Opened() || !greeting || !greeting->GetString("W", text) || !greeting->GetString("T", stamp)) {
                failures[size_t(i)] = "no greeting";
                return;
            }
            std::string user = "admin", password = adminPassword;
            const std::string material = text + stamp;
            int64_t nonce = 0;
            ServerSecrets::StampNanoseconds(stamp, nonce);
            ChaCha20 cipher(reinterpret_cast<const unsigned char*>(material.data()), material.size());
            cipher.SetIV(static_cast<unsigned long>(nonce));
            for (std::string* t : {&user, &password})
                cipher.Crypt(reinterpret_cast<unsigned char*>(t->data()), reinterpret_cast<unsigned char*>(t->data()),
                             t->size());
            ByteStream signIn = ServerConnect::InitBStream("STAT", "STAT_" + std::to_string(i));
            signIn.AddUInt8("H", 101);
            signIn.AddBuffer("U", user.data(), user.size());
            signIn.AddBuffer("P", password.data(), password.size());
            ByteStream query = ServerConnect::InitBStream("GTS", "GTS_" + std::to_string(i));
            query.AddString("DBAlias", "tarvo");
            query.AddString("DBName", "main");
            query.AddStringVector("Parts", {"SELECT", "label", "FROM", "clients", "WHERE", "n = " + std::to_string(i)});
            // Both go at once: the connection's requests run in their order.
            if (!wire.Send(signIn) || !wire.Send(query)) {
                failures[size_t(i)] = "not sent";
                return;
            }
            std::optional<ByteStream> status = wire.Message(1), reply = wire.Message(2);
            std::string func, msid;
            MiniFrad table;
            if (!status || !status->GetString("Func", func) || func != "STAT") {
                failures[size_t(i)] = "not signed in";
                return;
            }
            if (!reply || !reply->GetString("MSID", msid) || msid != "GTS_" + std::to_string(i) ||
                !table.Load(&*reply, false) || Cells(table) != Rows{{"client " + std::to_string(i)}}) {
                failures[size_t(i)] = "wrong answer";
                return;
            }
            ++answered;
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(answered.load(), kClients);
    for (int i = 0; i < kClients; ++i)
        EXPECT_EQ(failures[size_t(i)], "") << "client " << i;
}

} // namespace
