// The data server's log: a real server on loopback writes one stamped line per
// event (start, sign-in and its refusal, a failed statement, a finished
// upload, publishing, stop) and never a password or cookie; peer text cannot
// forge a line; a store outage is said once when it starts and once when it
// ends, and the sessions it met are still signed in afterwards.
#include "DataServerFixture.h"

#include "core/basics/Report.h"
#include "data/values/ColumnTypes.h"
#include "dataserver/store/ServerLog.h"
#include "dataserver/serve/ServerMain.h"
#include "support/RealDataServer.h"

#include <regex>
#include <sstream>

namespace {

using tarvo::test::RealDataServer;

// A line break in peer text would start a new line, and what follows could pass for a stamped
// entry. So Quoted must turn it into the two characters \n and escape the quote that would
// otherwise close the text early.
TEST(ServerLog, QuotesPeerTextSoNoLineCanBeForged)
{
    // Each case gives the text, its limit and the exact result. The cut case has 250 characters at
    // limit 200, so 200 stay and "..." follows inside the quotes, while five characters at limit 5
    // stay whole without dots. The control case splits its literal after \x01, because the d
    // behind it would otherwise be read as one more hex digit, and passes the length 8 explicitly.
    const struct {
        const char* name;
        std::string text;
        size_t limit;
        std::string quoted;
    } cases[] = {
        {"plain", "ann", 200, "\"ann\""},
        {"line break", "ann\n2026-12-31 00:00:00.000 info: sign-in", 200,
         "\"ann\\n2026-12-31 00:00:00.000 info: sign-in\""},
        {"quote and backslash", "a\"b\\c", 200, "\"a\\\"b\\\\c\""},
        {"other controls", std::string("a\rb\tc\x01" "d\x7f", 8), 200, "\"a\\rb\\tc\\x01d\\x7f\""},
        {"cut", std::string(250, 'x'), 200, "\"" + std::string(200, 'x') + "...\""},
        {"exactly the limit", std::string(5, 'y'), 5, "\"yyyyy\""},
        {"UTF-8 kept", "Zürich", 200, "\"Zürich\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DataServer::Log::Quoted(c.text, c.limit), c.quoted) << c.name;
}

TEST(ServerLog, SaysAStoreOutageOnceAndItsEndOnce)
{
    // The state is the process's: an earlier test of this run may have left
    // it in an outage, whose end is said here before the count starts.
    const Report::Level console = Report::ConsoleLevel();
    // The console level is process-wide too, so the old value is kept and put back below. Standard
    // error is captured as well, since the outage is reported at Error and would still pass this
    // level.
    Report::SetConsoleLevel(Report::Level::Error);
    testing::internal::CaptureStderr();
    // An empty text means the store is reachable. This call comes before the sink is added, so a
    // recovery left over from an earlier test is not counted among the events.
    DataServer::Log::StoreState("");
    std::vector<std::pair<Report::Level, std::string>> events;
    const int sink = Report::AddSink(
        [&](Report::Level level, std::string_view text) {
            // The sink receives other reports of the process as well, so only texts that begin
            // with "store " are kept.
            if (text.rfind("store ", 0) == 0)
                events.emplace_back(level, std::string(text));
        },
        Report::Level::Debug);
    // Of these five calls only two change the state: the first failure and the first empty text
    // after it. The empty text at the start, the repeated failure and the second empty text must
    // add nothing, which leaves exactly two events.
    DataServer::Log::StoreState("");
    DataServer::Log::StoreState("The store is unavailable: connection refused");
    DataServer::Log::StoreState("The store is unavailable: connection refused");
    DataServer::Log::StoreState("");
    DataServer::Log::StoreState("");
    testing::internal::GetCapturedStderr();
    Report::SetConsoleLevel(console);
    // The sink's lambda holds a reference to the local events, so it is removed before the first
    // ASSERT, which could leave the function early and leave the sink with a dangling reference.
    Report::RemoveSink(sink);
    // This is an ASSERT because the checks below index both elements.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].first, Report::Level::Error);
    EXPECT_EQ(events[0].second, "store outage: The store is unavailable: connection refused");
    EXPECT_EQ(events[1].first, Report::Level::Info);
    EXPECT_EQ(events[1].second, "store recovered: requests reach it again");
}

// A request of no account (a stranger's web request, the store's own
// read of a group's data version on a full disk) names no user; one of an
// account names it.
TEST(ServerLog, AFailedRequestNamesItsUserOnlyWhenItHasOne)
{
    const Report::Level console = Report::ConsoleLevel();
    Report::SetConsoleLevel(Report::Level::Error);
    testing::internal::CaptureStderr();
    std::vector<std::string> lines;
    const int sink = Report::AddSink(
        [&](Report::Level, std::string_view text) {
            if (text.rfind("request failed: ", 0) == 0)
                lines.emplace_back(text);
        },
        Report::Level::Debug);
    // An empty user must drop the "of user" part altogether rather than print empty quotes. The
    // request name is also cut here: "data version of " is 16 characters long, and "main" gives
    // way to the dots.
    DataServer::Log::RequestFailed("", "data version of main", "database or disk is full");
    DataServer::Log::RequestFailed("ann", "GTS", "no such table");
    testing::internal::GetCapturedStderr();
    Report::SetConsoleLevel(console);
    Report::RemoveSink(sink);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "request failed: \"data version of ...\": \"database or disk is full\"");
    EXPECT_EQ(lines[1], "request failed: \"GTS\" of user \"ann\": \"no such table\"");
}

// A line about a key is due once a minute for that key, whatever else is
// said meanwhile: the waits of one account's many connections make one line.
TEST(ServerLog, ALineIsDueOnceAMinuteForEachKey)
{
    using Clock = DataServer::Log::OncePerMinute::Clock;
    // The test drives time itself: the lambda captures now by reference, so assigning to it moves
    // the clock that OncePerMinute reads, and no step has to wait.
    Clock::time_point now{};
    DataServer::Log::OncePerMinute said([&now] { return now; });
    // The steps share one object, so their order matters. "held 7" is said at 0 and refused at 59,
    // yet due at 60, so a refused call must not restart the minute. It is then refused at 119, 59
    // seconds after its last line. "held 8" was said at 1 and is due again at 61.
    const struct {
        const char* what;
        int64_t atSeconds;
        const char* key;
        bool due;
    } steps[] = {
        {"the first", 0, "held 7", true},
        {"another connection of the account", 0, "held 7", false},
        {"another account", 1, "held 8", true},
        {"another kind of line of the account", 2, "unread 7", true},
        {"within the minute", 59, "held 7", false},
        {"a minute on", 60, "held 7", true},
        {"a minute from its own line, not from the first", 61, "held 8", true},
        {"again within the minute", 119, "held 7", false},
    };
    for (const auto& step : steps) {
        now = Clock::time_point(std::chrono::seconds(step.atSeconds));
        EXPECT_EQ(said.Due(step.key), step.due) << step.what;
    }
}

// A request of a signed-in client, answered.
std::optional<ByteStream> Ask(dstest::WireClient& wire, size_t& replies, const ByteStream& request)
{
    // Message takes an index counted from the start of the connection, and the greeting is number
    // 0. With replies starting at 0, the first answer is therefore number 1. The counter moves
    // only after a successful send, and each connection needs its own.
    if (!wire.Send(request))
        return std::nullopt;
    return wire.Message(++replies);
}

std::string Func(const std::optional<ByteStream>& reply)
{
    // A missing reply or one without the field leaves the name empty, so a comparison with an
    // expected name such as "STAT" fails instead of reading an absent value.
    std::string func;
    if (reply)
        reply->GetString("Func", func);
    return func;
}

TEST(TarvoServerLog, ARealServerLogsEachEventOnOneStampedLineAndNoSecret)
{
    const std::string password = "ann-secret-pw-4711";
    RealDataServer server(tarvo::test::StoreKind::Sqlite, {{"ann", password, "ann@example.org", "editor", "main"}},
                          {"--log-level", "info", "--max-held-mb", "512"});
    ASSERT_TRUE(server.Started()) << server.Output();
    // The cookie is declared outside the block because the search for secrets needs it after the
    // connections are closed.
    std::string cookie;
    {
        dstest::WireClient wire(server.Port());
        std::optional<ByteStream> greeting = wire.Message(0);
        std::string text, stamp;
        // The two greeting values go into each password sign-in on this connection. The refused
        // attempt comes first, so the accepted one also shows that a refusal leaves the connection
        // usable.
        ASSERT_TRUE(greeting && greeting->GetString("W", text) && greeting->GetString("T", stamp));
        size_t replies = 0;
        EXPECT_EQ(Func(Ask(wire, replies, dstest::SignInRequest(text, stamp, "ann", "wrong-guess", "STAT_1"))), "ERR");
        std::optional<ByteStream> signedIn = Ask(wire, replies, dstest::SignInRequest(text, stamp, "ann", password, "STAT_2"));
        ASSERT_EQ(Func(signedIn), "STAT");
        signedIn->GetString("C", cookie);
        EXPECT_FALSE(cookie.empty());

        // A statement longer than the log keeps, failing.
        const std::string statement = "SELECT no_such_column FROM no_such_table WHERE " + std::string(300, 'w');
        ByteStream query = ServerConnect::InitBStream("GTS", "GTS_1");
        query.AddString("DBAlias", "tarvo");
        query.AddString("DBName", "main");
        query.AddStringVector("Parts", {statement});
        EXPECT_EQ(Func(Ask(wire, replies, query)), "ERR");

        // The first upload sends its whole table in one message. Its three rows are what the log
        // line for "counts" must report.
        ByteStream put = ServerConnect::InitBStream("UDF", "UDF_1");
        dstest::MakeTable({"n"}, {TypeBigInt}, {{"1"}, {"2"}, {"3"}}).AddToByteStream(put, "counts");
        put.AddString("DBAlias", "tarvo");
        put.AddString("DBName", "main");
        put.AddString("TableName", "counts");
        put.AddBool("Overwrite", true);
        EXPECT_NE(Func(Ask(wire, replies, put)), "ERR");

        ByteStream table;
        dstest::MakeTable({"n"}, {TypeBigInt}, {{"4"}, {"5"}}).AddToByteStream(table, "streamed");
        // The buffer gets its full size first, because GetStream writes the serialized table
        // straight into it.
        std::string bytes(table.GetStreamSize(), '\0');
        table.GetStream(bytes.data());
        ByteStream piece = ServerConnect::InitBStream("WDF", "WDF_1");
        piece.AddString("DBAlias", "tarvo");
        piece.AddString("DBName", "main");
        piece.AddString("TableName", "streamed");
        // Start 0 and a TotalSize equal to the data sent make this one piece the complete upload,
        // so the finished line for "streamed" is due right after it.
        piece.AddUInt64("Start", 0);
        piece.AddUInt64("TotalSize", bytes.size());
        piece.AddBuffer("Data", bytes.data(), bytes.size());
        EXPECT_NE(Func(Ask(wire, replies, piece)), "ERR");

        ByteStream dash = dstest::LaidOutDash("Board");
        ByteStream publish = ServerConnect::InitBStream("PDA", "PDA_1");
        publish.AddString("Name", "board");
        publish.AddString("Group", "main");
        publish.AddStream("Dash", dash);
        EXPECT_NE(Func(Ask(wire, replies, publish)), "ERR");

        // Signing in again by the cookie the server handed out.
        dstest::WireClient again(server.Port());
        // The cookie is tried on a second connection, which has not signed in by password. Its
        // greeting is awaited first, so that the reply to the sign-in is message 1 here too.
        ASSERT_TRUE(again.Message(0));
        ByteStream byCookie = ServerConnect::InitBStream("STAT", "STAT_3");
        byCookie.AddUInt8("H", 201);
        byCookie.AddString("E", "ann@example.org");
        byCookie.AddString("C", cookie);
        size_t more = 0;
        EXPECT_EQ(Func(Ask(again, more, byCookie)), "STAT");
    }
    // The server is stopped before its output is read, so that the log holds the stop line checked
    // below.
    ASSERT_EQ(server.Stop(), 0) << server.Output();
    const std::string log = server.Output();

    // Every line is stamped: one event at its level, or the run's own line
    // (its first start, its start and its stop), each said once.
    const std::string stamp = R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} )";
    // regex_match must cover the whole line, so a text that spilled onto a second line would fail
    // for lack of a stamp and a level.
    const std::regex event(stamp + "(error|warning|info|debug): .+");
    const std::regex own(stamp + "(First start: |tarvo-server ).+");
    std::istringstream lines(log);
    int events = 0;
    for (std::string line; std::getline(lines, line);) {
        if (std::regex_match(line, own))
            continue;
        EXPECT_TRUE(std::regex_match(line, event)) << line;
        ++events;
    }
    // The client steps alone give seven events: one refusal, two sign-ins, one failed statement,
    // two uploads and one publishing. It is a lower bound, as the server adds lines of its own,
    // such as the one about memory.
    EXPECT_GE(events, 7) << log;
    const auto count = [&](const std::string& pattern) {
        // The expression needs a name because the iterators keep a pointer to it while they count.
        const std::regex r(pattern);
        return std::distance(std::sregex_iterator(log.begin(), log.end(), r), std::sregex_iterator());
    };
    EXPECT_LE(count(R"(First start: )"), 1) << log;
    EXPECT_EQ(count(R"(tarvo-server \d+\.\d+ \(\d{8}\) listening on ws://127\.0\.0\.1:\d+ \(data in .+\)\n)"), 1) << log;
    EXPECT_EQ(count("stopped"), 1) << log;
    EXPECT_EQ(count("tarvo-server stopped\n$"), 1) << "the stop is the last line\n" << log;
    // Two patterns carry worked numbers. The failed statement is cut at 200 characters: its text
    // up to and including "WHERE " takes 47, which leaves 153 of the 300 w's. The memory shares
    // must add up to the option's value: 376 + 64 + 64 + 8 = 512.
    const char* expected[] = {
        R"(warning: sign-in refused: user "ann" from 127\.0\.0\.1\S*: wrong name or password)",
        R"(info: sign-in: user "ann" from 127\.0\.0\.1\S* by password)",
        R"(warning: statement failed: user "ann" in group "main": ".+"; statement "SELECT no_such_column FROM no_such_table WHERE w{153}\.\.\."\n)",
        R"(info: upload finished: table "counts" in group "main" by user "ann", 3 rows, \d+ bytes, \d+\.\d{3} s)",
        R"(info: upload finished: table "streamed" in group "main" by user "ann", 2 rows, \d+ bytes, \d+\.\d{3} s)",
        R"(info: published: dashboard "board" in group "main" by user "ann")",
        R"(info: sign-in: user "ann" from 127\.0\.0\.1\S* by cookie)",
        // The bound it keeps, as the option split it.
        R"(info: memory: at most 512 MiB in all \(--max-held-mb\): 376 MiB held by requests .+, 64 MiB of sheet rows kept for charts, 64 MiB of live tables kept for evaluations, 8 MiB of web answers kept\n)",
    };
    for (const char* pattern : expected)
        EXPECT_TRUE(std::regex_search(log, std::regex(pattern))) << pattern << "\nin:\n" << log;
    // Never a secret: not the password, the wrong guess, the cookie or the
    // first start's password.
    for (const std::string& secret : {password, std::string("wrong-guess"), cookie, server.AdminPassword()}) {
        // An empty text is found at position 0 of any string, so a secret that was never filled in
        // would look like a leak. This stops with the real cause instead.
        ASSERT_FALSE(secret.empty());
        EXPECT_EQ(log.find(secret), std::string::npos) << "a secret in the log:\n" << log;
    }
}

TEST(TarvoServerBinary, NamesItsProcessAndPortInItsDataFolderWhileItServes)
{
    std::filesystem::path file;
    {
        RealDataServer server;
        ASSERT_TRUE(server.Started()) << server.Output();
        file = server.DataFolder() / DataServer::kRunningFile;
        // The file holds the process id, a space, the port and a line break, compared here in full
        // while the server is still running.
        EXPECT_EQ(tarvo::test::ReadFile(file),
                  std::to_string(server.Pid()) + " " + std::to_string(server.Port()) + "\n");
        ASSERT_EQ(server.Stop(), 0) << server.Output();
    }
    EXPECT_FALSE(std::filesystem::exists(file)) << "a clean stop removes it";
}

TEST(TarvoServerLog, AStoreOutageIsLoggedWhenItStartsAndWhenItEndsAndSignsNobodyOut)
{
    RealDataServer server(tarvo::test::StoreKind::Postgres, {}, {"--log-level", "info"});
    // The outage is made with Postgres commands, so without a usable Postgres the test is skipped,
    // before Started could count as a failure.
    if (!server.SkipReason().empty())
        GTEST_SKIP() << server.SkipReason();
    ASSERT_TRUE(server.Started()) << server.Output();
    const std::string location = server.StoreLocation();
    // The database name is what follows the last slash of the location.
    const std::string database = location.substr(location.rfind('/') + 1);
    const auto reachable = [&](bool open) {
        std::string error;
        EXPECT_TRUE(tarvo::test::PostgresTestDatabase::Admin(
            "ALTER DATABASE " + database + " ALLOW_CONNECTIONS " + (open ? "true" : "false"), error))
            << error;
        // Refusing connections affects new ones only, so the sessions already open are ended as
        // well. The refusal comes first, otherwise the server could reconnect between the two
        // steps.
        if (!open)
            EXPECT_TRUE(tarvo::test::PostgresTestDatabase::Admin(
                "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + database + "'", error))
                << error;
    };
    {
        dstest::WireClient wire(server.Port());
        std::optional<ByteStream> greeting = wire.Message(0);
        std::string text, stamp;
        ASSERT_TRUE(greeting && greeting->GetString("W", text) && greeting->GetString("T", stamp));
        size_t replies = 0;
        ASSERT_EQ(Func(Ask(wire, replies, dstest::SignInRequest(text, stamp, "admin", server.AdminPassword(), "STAT_1"))),
                  "STAT");
        const auto list = [&](int n) {
            ByteStream request = ServerConnect::InitBStream("GTL", "GTL_" + std::to_string(n));
            request.AddUInt8("Access", 0);
            std::optional<ByteStream> reply = Ask(wire, replies, request);
            std::string detail;
            if (reply)
                reply->GetString("Detail", detail);
            // The detail is cut to 24 characters, exactly the length of "The store is
            // unavailable", so the comparison does not depend on the reason that follows. A reply
            // without a detail gives the bare name, as in "GTL".
            return Func(reply) + (detail.empty() ? "" : ": " + detail.substr(0, 24));
        };
        EXPECT_EQ(list(1), "GTL");
        reachable(false);
        // Two requests meet the outage and two follow its end, so a line written per request
        // instead of per change would show up as a count of 2 below.
        EXPECT_EQ(list(2), "ERR: The store is unavailable");
        EXPECT_EQ(list(3), "ERR: The store is unavailable") << "still signed in while the store is away";
        reachable(true);
        // The same connection is used with no new sign-in, so this answer shows that the session
        // outlived the outage.
        EXPECT_EQ(list(4), "GTL") << "signed in as before once it is back";
        EXPECT_EQ(list(5), "GTL");
    }
    ASSERT_EQ(server.Stop(), 0) << server.Output();
    const std::string log = server.Output();
    EXPECT_TRUE(std::regex_search(log, std::regex(R"(error: store outage: The store is unavailable)"))) << log;
    EXPECT_TRUE(std::regex_search(log, std::regex(R"(info: store recovered: requests reach it again)"))) << log;
    // This counts plain text, not a pattern, moving one character past each hit until nothing more
    // is found.
    const auto count = [&](const std::string& what) {
        size_t n = 0;
        for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("store outage"), 1u) << "said once however many requests meet it\n" << log;
    EXPECT_EQ(count("store recovered"), 1u) << log;
}

} // namespace
