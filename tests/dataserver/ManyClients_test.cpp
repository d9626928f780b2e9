// Fifty clients at once on the real listener, each on its own websocket
// (the program's websocket layer, one endpoint per client): every one signs
// in and gets the answer to its own statement, matched by its id.
#include "DataServerFixture.h"

#include "data/ColumnTypes.h"

#include <atomic>
#include <sstream>

namespace {

using dstest::Cells;
using dstest::MakeTable;
using dstest::WireClient;
using Rows = std::vector<std::vector<std::string>>;

// Runs one thread per client against the fixture's listener and store, each with its own
// connection. A client waits for the greeting, signs in with the values it carries, sends its
// query without waiting for the sign-in status, and then checks both replies. Threads only record
// their outcome; the main thread judges it after joining them all.
class ManyClients : public dstest::ServerFixture {};

TEST_F(ManyClients, SignInAndQueryAtOnce)
{
    constexpr int kClients = 50;
    std::string error;
    Rows rows;
    for (int i = 0; i < kClients; ++i)
        rows.push_back({std::to_string(i), "client " + std::to_string(i)});
    // The table must exist before a client asks for its row. A fatal failure here returns while no
    // thread has been started yet.
    ASSERT_TRUE(store.WriteTable("main", "clients", MakeTable({"n", "label"}, {TypeBigInt, TypeText}, rows), true,
                                 error))
        << error;

    std::atomic<int> answered{0};
    // Each thread writes only its own slot and the slots are read after the joins, so no lock is
    // needed.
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
            ByteStream signIn = dstest::SignInRequest(text, stamp, "admin", adminPassword, "STAT_" + std::to_string(i));
            ByteStream query = ServerConnect::InitBStream("GTS", "GTS_" + std::to_string(i));
            query.AddString("DBAlias", "tarvo");
            query.AddString("DBName", "main");
            query.AddStringVector("Parts", {"SELECT", "label", "FROM", "clients", "WHERE", "n = " + std::to_string(i)});
            // Both go at once: the connection's requests run in their order.
            if (!wire.Send(signIn) || !wire.Send(query)) {
                failures[size_t(i)] = "not sent";
                return;
            }
            // Messages are numbered from the greeting at 0: 1 is the sign-in status and 2 the
            // answer to the query.
            std::optional<ByteStream> status = wire.Message(1), reply = wire.Message(2);
            std::string func, msid;
            MiniFrad table;
            if (!status || !status->GetString("Func", func) || func != "STAT") {
                failures[size_t(i)] = "not signed in";
                return;
            }
            // Both the id and the label contain the client's number, so a reply meant for another
            // client fails.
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
