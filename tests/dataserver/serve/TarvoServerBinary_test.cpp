// The tarvo-server program as a user runs it: its usage, its refusal to send
// passwords in the clear past this computer, the first start's password,
// accounts made from the command line, and a clean stop on SIGTERM that
// keeps what was stored.
#include "DataServerFixture.h"
#include "StoreKinds.h"

#include "dataserver/serve/ServerMain.h"
#include "data/values/ColumnTypes.h"
#include "support/RealDataServer.h"
#include "support/ReportCapture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

using tarvo::test::RealDataServer;

// Runs the server's main function inside the test process, with strings in place of the standard
// streams. Returns the exit code; out and err are overwritten each time, and err holds only what
// was reported at the Error level.
int RunServer(const std::vector<std::string>& arguments, std::string& out, std::string& err, const std::string& in = "")
{
    std::istringstream input(in);
    std::ostringstream output;
    // Must exist before ServerMain runs, or its reports would not be captured.
    tarvo::test::ReportCapture said(Report::Level::Error);
    const int code = DataServer::ServerMain(arguments, input, output);
    out = output.str();
    err = said.Texts(Report::Level::Error);
    return code;
}

TEST(TarvoServerCommandLine, PrintsUsageAndRefusesWhatItCannotDoSafely)
{
    const std::string data = tarvo::test::ScratchDir("cli").string();
    std::string out, err;
    EXPECT_EQ(RunServer({"--help"}, out, err), 0);
    EXPECT_EQ(out.rfind("Usage: tarvo-server", 0), 0u) << out;
    EXPECT_NE(out.find("--self-signed"), std::string::npos);
    // Each option's line begins with it: none runs on after another's text.
    std::istringstream usage(out);
    // The search starts at 1 to pass over the line's own leading "  --"; a second one further
    // along means two options share a line.
    for (std::string line; std::getline(usage, line);)
        EXPECT_EQ(line.find("  --", 1), std::string::npos) << line;

    // Exit code 2 is for a command line that is wrong in itself, 1 for a well-formed one that
    // could not be carried out, such as an unknown user, an unreadable TLS file or a store that
    // does not answer. The rows run in order and share one data folder.
    const struct {
        std::vector<std::string> arguments;
        int code;
        std::string says;
    } refused[] = {
        {{"--bogus"}, 2, "Unknown option: --bogus"},
        {{"--port"}, 2, "--port needs a value"},
        {{"--port", "70000"}, 2, "--port takes a number from 0 to 65535"},
        {{"--cert", "a.pem"}, 2, "--cert and --key go together"},
        {{"--data", data, "--port", "0", "--cert", data + "/none.pem", "--key", data + "/none-key.pem"},
         1,
         "the TLS file " + data + "/none.pem cannot be read"},
        {{"--data", data, "--listen", "0.0.0.0", "--port", "0"}, 2, "needs --cert and --key"},
        {{"--data", data, "--add-user", "x", "--access", "boss"}, 2, "--access is viewer, editor or admin"},
        {{"--data", data, "--set-password", "nobody"}, 1, "no user nobody"},
        {{"--data", data, "--add-user", "two\nlines"}, 2, "A user name is 1 to 128 characters without control characters"},
        {{"--data", data, "--add-user", ""}, 2, "A user name is 1 to 128 characters"},
        {{"--store", "mysql://x/y"}, 2, "--store takes a postgresql:// connection string"},
        {{"--store-connections", "0"}, 2, "--store-connections takes a number from 1 to 1000"},
        {{"--data", data, "--store", "postgresql://tarvo@127.0.0.1:1/none"}, 1, "The store is unavailable"},
    };
    for (const auto& r : refused) {
        EXPECT_EQ(RunServer(r.arguments, out, err), r.code) << r.says;
        // Only a part of the message is compared, so the wording around it may change.
        EXPECT_NE(err.find(r.says), std::string::npos) << err;
    }
    // Refused before the first start made anything: no account, no password.
    EXPECT_EQ(RunServer({"--data", data + "/open", "--listen", "0.0.0.0", "--port", "0"}, out, err), 2);
    // The "open" folder is new, so a first start would have announced itself here had the refusal
    // come after it.
    EXPECT_EQ(out.find("First start"), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(data + "/open/admin-password.txt"));
}

TEST(TarvoServerCommandLine, AddsAccountsAndSetsTheirPasswords)
{
    const std::string data = tarvo::test::ScratchDir("cli").string();
    std::string out, err;
    // The folder is empty, so this one command also makes the administrator: the output has the
    // first start's line as well as ann's.
    ASSERT_EQ(RunServer({"--data", data, "--add-user", "ann", "--access", "viewer", "--groups", "main,sales"}, out, err), 0)
        << err;
    EXPECT_NE(out.find("First start: sign in as \"admin\""), std::string::npos) << out;
    EXPECT_NE(out.find("Added ann (viewer) with the password "), std::string::npos) << out;
    // A name in use is refused with 1 and the account is not replaced.
    EXPECT_EQ(RunServer({"--data", data, "--add-user", "ann"}, out, err), 1);
    EXPECT_NE(err.find("exists already"), std::string::npos);
    // The new password is read from the input. Its line end is not part of it, as the check
    // against "new-secret" below shows.
    ASSERT_EQ(RunServer({"--data", data, "--set-password", "ann"}, out, err, "new-secret\n"), 0) << err;
    // The whole output is compared, which also shows that the first start is not announced a
    // second time.
    EXPECT_EQ(out, "The password of ann is set\n") << "a chosen password is never printed";

    // The store is opened directly, after the commands have returned, to see what they really
    // kept.
    DataServer::SqliteStore store;
    ASSERT_TRUE(store.Open(data, err)) << err;
    DataServer::UserRecord ann;
    ASSERT_TRUE(store.FindUser("ann", ann));
    EXPECT_TRUE(DataServer::VerifyPassword("new-secret", ann.passwordHash));
    // The comma-separated --groups value is stored as separate names, in the order given.
    EXPECT_EQ(ann.groups, (std::vector<std::string>{"main", "sales"}));
}

// Installed without a package, under a prefix of the user's choosing: the
// server, its pages and a systemd unit that starts the server where it was
// put, not where the build was configured to go.
TEST(TarvoServerInstall, TheUnitNamesTheServerWhereTheInstallPutIt)
{
    // The folder is made afresh and "opt" below it is not one the build was configured with, so a
    // path fixed at configure time would show in the unit.
    const std::filesystem::path prefix = tarvo::test::ScratchDir("install") / "opt";
    // The quotes keep paths with spaces in one piece for the shell. The output is dropped; on
    // failure the command itself is shown, to be run by hand.
    const std::string command = "cmake --install '" + std::string(TARVO_BINARY_DIR) +
                                "' --component server --prefix '" + prefix.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_TRUE(std::filesystem::exists(prefix / "bin" / "tarvo-server"));
    EXPECT_TRUE(std::filesystem::exists(prefix / "share" / "tarvo" / "web" / "dashboard.js"));
    std::ifstream unit(prefix / "lib" / "systemd" / "system" / "tarvo-server.service");
    ASSERT_TRUE(unit) << "the unit is installed";
    std::string line, exec;
    // The last ExecStart line is kept. Without one exec stays empty and the comparison below
    // fails.
    while (std::getline(unit, line))
        if (line.rfind("ExecStart=", 0) == 0)
            exec = line;
    // Only the program's path follows the prefix; the data folder is the same wherever the server
    // is installed.
    EXPECT_EQ(exec, "ExecStart=" + (prefix / "bin" / "tarvo-server").string() + " --data /var/lib/tarvo-server");
}

TEST(TarvoServerBinary, StartsPrintsThePasswordOnceAndStopsCleanlyOnSigterm)
{
    ASSERT_TRUE(std::filesystem::exists(RealDataServer::Binary())) << RealDataServer::Binary();
    // Declared outside the block because the folder is still needed once the server object is
    // gone.
    std::filesystem::path folder;
    {
        RealDataServer server({{"tester", "s3cret-pw", "tester@example.org"}});
        ASSERT_TRUE(server.Started()) << server.Output();
        folder = server.DataFolder();
        // The printed password is also in the folder's admin-password.txt.
        EXPECT_EQ(server.AdminPassword().size(), 20u) << server.Output();
        EXPECT_NE(tarvo::test::ReadFile(folder / "admin-password.txt").find(server.AdminPassword()),
                  std::string::npos);
        // Stop gives the process's exit code. The output is searched after it, as the closing line
        // is written during the stop.
        EXPECT_EQ(server.Stop(), 0) << server.Output();
        EXPECT_NE(server.Output().find("tarvo-server stopped"), std::string::npos) << server.Output();
    }
    // Opened only after the server has ended, so what is found was on disk and not just in its
    // memory.
    DataServer::SqliteStore store;
    std::string error;
    ASSERT_TRUE(store.Open(folder, error)) << error;
    DataServer::UserRecord tester;
    ASSERT_TRUE(store.FindUser("tester", tester));
    EXPECT_EQ(tester.email, "tester@example.org");
    EXPECT_TRUE(DataServer::VerifyPassword("s3cret-pw", tester.passwordHash));
}

// A socket connected to the port of 127.0.0.1, -1 when nothing accepts.
int Connected(uint16_t port)
{
    // The caller owns the returned descriptor and must close it; on failure it is closed here.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    // Port and address go in network byte order.
    at.sin_port = htons(port);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether something accepts a connection on the port of 127.0.0.1.
bool Accepts(uint16_t port)
{
    // The probe connection is closed at once; only whether it was accepted matters.
    const int fd = Connected(port);
    if (fd >= 0)
        ::close(fd);
    return fd >= 0;
}

// A web request on a kept connection and the head of its answer ("" when
// none came within the wait or the connection closed).
std::string AskKept(int fd, uint16_t port, std::chrono::milliseconds wait)
{
    // Without "Connection: keep-alive" being honoured the same socket could not be asked a second
    // time, which the stop test does.
    const std::string request = "GET /login HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                "\r\nConnection: keep-alive\r\n\r\n";
    // The server may have closed its end by now. MSG_NOSIGNAL turns that into a failed send;
    // otherwise SIGPIPE would end the test program.
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size()))
        return {};
    std::string answer;
    const auto until = std::chrono::steady_clock::now() + wait;
    // Each recv waits at most 50 ms, so the loop gets back to its deadline even when nothing
    // arrives.
    timeval step{0, 50'000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &step, sizeof step);
    while (answer.find("\r\n\r\n") == std::string::npos && std::chrono::steady_clock::now() < until) {
        char bytes[4096];
        const ssize_t got = ::recv(fd, bytes, sizeof bytes, 0);
        // Zero bytes means the other end closed. A negative result, such as a timeout, falls
        // through to the next round.
        if (got == 0)
            return {};
        if (got > 0)
            answer.append(bytes, size_t(got));
    }
    // Cuts before the blank line that ends the head. If the time ran out first, whatever came is
    // returned as it is, so even a partial answer differs from "".
    return answer.substr(0, answer.find("\r\n\r\n"));
}

// "tarvo-server stopped" is the last thing a stop does: when it is said,
// nothing answers on the port any more, and the process ends at once, on
// either store, with a program signed in and a browser's connection kept.
TEST(TarvoServerBinary, SaysItStoppedOnlyOnceNothingOfItAnswers)
{
    for (const dstest::StoreKind kind : {dstest::StoreKind::Sqlite, dstest::StoreKind::Postgres}) {
        SCOPED_TRACE(kind == dstest::StoreKind::Postgres ? "PostgreSQL" : "SQLite");
        RealDataServer server(kind, {});
        // Skips this store alone: GTEST_SKIP would leave the whole test and mark it skipped.
        if (!server.SkipReason().empty())
            continue;
        ASSERT_TRUE(server.Started()) << server.Output();
        // Stays open and signed in through the stop, which must not wait for the program to leave.
        dstest::WireClient wire(server.Port());
        ASSERT_TRUE(dstest::SignInOnWire(wire, "admin", server.AdminPassword())) << server.Output();
        const int kept = Connected(server.Port());
        ASSERT_GE(kept, 0);
        // An answer before the stop proves that the connection works, so the silence afterwards is
        // due to the stop.
        ASSERT_EQ(AskKept(kept, server.Port(), std::chrono::seconds(30)).rfind("HTTP/1.1 ", 0), 0u);
        // The signal is sent directly rather than through Stop, so that the test can look at the
        // moment between the last words and the end of the process.
        ASSERT_EQ(::kill(server.Pid(), SIGTERM), 0);
        ASSERT_TRUE(server.WaitForOutput("tarvo-server stopped", std::chrono::seconds(60))) << server.Output();
        // Taken before the probes below, so their time, up to 500 ms for the kept connection,
        // counts towards the 10 s.
        const auto said = std::chrono::steady_clock::now();
        EXPECT_FALSE(Accepts(server.Port())) << "the port still answers once the stop is said";
        EXPECT_EQ(AskKept(kept, server.Port(), std::chrono::milliseconds(500)), "")
            << "a kept web connection is still answered once the stop is said";
        ::close(kept);
        // Gone, or a child not yet reaped (its state Z).
        const std::string stat = "/proc/" + std::to_string(server.Pid()) + "/stat";
        // The server is this test's child: once ended it stays in /proc as a zombie until it is
        // waited for, so a missing file cannot be the only sign.
        bool ended = false;
        while (!ended && std::chrono::steady_clock::now() - said < std::chrono::seconds(10)) {
            const std::string process = tarvo::test::ReadFile(stat);
            // The program's name stands in parentheses and may hold spaces or parentheses itself,
            // so the state is looked for after the last one: "812 (tarvo-server) Z 1" has " Z "
            // there.
            const size_t close = process.rfind(')');
            ended = process.empty() || (close != std::string::npos && process.compare(close + 1, 3, " Z ") == 0);
            if (!ended)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(ended) << "the process still runs 10 s after it said it stopped";
        // The process has already ended by itself; this still gets its exit code.
        EXPECT_EQ(server.Stop(), 0) << server.Output();
    }
}

// The start says what the readers may hold: on PostgreSQL its statements
// at once times the bound of a backend, beside the server's own total and
// the machine's memory, warning and naming the settings when they pass it;
// on SQLite the JSON functions its SQLite lacks, if any.
TEST(TarvoServerBinary, SaysAtItsStartWhatItsReadersMayHold)
{
    // The first and third cases leave --statements at 4, the second leaves the bound of a backend
    // at 2048 MiB. So 3 x 2048 = 6144 passes without a warning, while 4 x 16777216 = 67108864 MiB,
    // which is 64 TiB, brings one.
    const struct {
        dstest::StoreKind kind;
        std::vector<std::string> arguments;
        std::vector<std::string> said;
        bool warned;
    } cases[] = {
        {dstest::StoreKind::Sqlite, {"--log-level", "info"}, {"info: readers: at most 4 statements at once (--statements), one of them kept"},
         false},
        {dstest::StoreKind::Postgres, {"--log-level", "info", "--statements", "3"},
         {"info: readers: at most 3 statements at once (--statements), one of them kept",
          "their PostgreSQL backends hold at most 3 x 2048 MiB (--store-backend-mb, the database's LimitAS) = 6144 MiB"},
         false},
        {dstest::StoreKind::Postgres, {"--log-level", "info", "--store-backend-mb", "16777216", "--max-held-mb", "1024"},
         {"warning: the store's readers may hold 67108864 MiB (--statements 4 x --store-backend-mb 16777216) beside "
          "this server's 1024 MiB (--max-held-mb)"},
         true},
    };
    for (const auto& c : cases) {
        RealDataServer server(c.kind, {}, c.arguments);
        if (!server.SkipReason().empty())
            continue;
        ASSERT_TRUE(server.Started()) << server.Output();
        // Started does not promise that these lines are out yet, and stopping too early could lose
        // them.
        ASSERT_TRUE(server.WaitForOutput("statements at once", std::chrono::seconds(30))) << server.Output();
        if (c.warned)
            ASSERT_TRUE(server.WaitForOutput("warning: the store's readers", std::chrono::seconds(30)));
        EXPECT_EQ(server.Stop(), 0) << server.Output();
        // Read after the stop, when the output is complete: only then does a missing warning mean
        // that none was given.
        const std::string output = server.Output();
        for (const std::string& line : c.said)
            EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
        EXPECT_EQ(output.find("warning: the store's readers") != std::string::npos, c.warned) << output;
        if (c.kind == dstest::StoreKind::Sqlite) {
            // Empty when SQLite lacks none of the functions, and then there is nothing to look
            // for.
            const std::string missing = DataServer::SqliteStore::MissingJsonFunctionsSaid();
            EXPECT_EQ(missing.empty() || output.find(missing) != std::string::npos, true) << output;
        }
    }
}

TEST(TarvoServerBinary, AnAcknowledgedUploadOutlivesSigtermAndAnUnfinishedOneLeavesNothing)
{
    std::filesystem::path folder;
    {
        RealDataServer server;
        ASSERT_TRUE(server.Started()) << server.Output();
        folder = server.DataFolder();
        dstest::WireClient wire(server.Port());
        // Message 0 is the greeting. Two of its fields go into the sign-in request, so it has to
        // be read first.
        std::optional<ByteStream> greeting = wire.Message(0);
        std::string text, stamp;
        ASSERT_TRUE(greeting && greeting->GetString("W", text) && greeting->GetString("T", stamp));
        ASSERT_TRUE(wire.Send(dstest::SignInRequest(text, stamp, "admin", server.AdminPassword(), "STAT_1")));

        // The bytes of a small table as an upload carries them. The string gets the stream's size
        // first because GetStream writes into it.
        const auto stream = [](const std::string& name) {
            ByteStream table;
            dstest::MakeTable({"n"}, {TypeBigInt}, {{"1"}, {"2"}, {"3"}}).AddToByteStream(table, name);
            std::string bytes(table.GetStreamSize(), '\0');
            table.GetStream(bytes.data());
            return bytes;
        };
        // One piece of an upload: size bytes from start, beside the size of the whole, which tells
        // the server whether more is to come. start + size must not pass the end of bytes.
        const auto piece = [](const std::string& table, const std::string& bytes, uint64_t start, uint64_t size,
                              const std::string& msid) {
            ByteStream request = ServerConnect::InitBStream("WDF", msid);
            request.AddString("DBAlias", "tarvo");
            request.AddString("DBName", "main");
            request.AddString("TableName", table);
            request.AddUInt64("Start", start);
            request.AddUInt64("TotalSize", bytes.size());
            request.AddBuffer("Data", bytes.data() + start, size);
            return request;
        };
        const std::string whole = stream("kept"), half = stream("unfinished");
        ASSERT_TRUE(wire.Send(piece("kept", whole, 0, whole.size(), "WDF_1")));
        // Half the data under the full TotalSize; the rest is never sent.
        ASSERT_TRUE(wire.Send(piece("unfinished", half, 0, half.size() / 2, "WDF_2")));
        // The sign-in and both pieces were sent without waiting, so replies 1 to 3 are read here
        // together. Having all three means the server had taken both pieces before it is stopped.
        for (size_t n = 1; n <= 3; ++n) {
            std::optional<ByteStream> reply = wire.Message(n);
            std::string func;
            ASSERT_TRUE(reply && reply->GetString("Func", func)) << n;
            EXPECT_NE(func, "ERR") << n;
        }
        // Both acknowledged; the server is stopped at once.
        EXPECT_EQ(server.Stop(), 0) << server.Output();
    }
    // A second server starts on the same folder and keeps running during the checks, so they see
    // the state after a restart.
    RealDataServer again({}, folder);
    ASSERT_TRUE(again.Started());
    DataServer::SqliteStore store;
    std::string error;
    ASSERT_TRUE(store.Open(folder, error)) << error;
    // Equality with the one name shows both that "kept" survived and that "unfinished" never
    // became a table.
    EXPECT_EQ(store.Tables("main"), std::vector<std::string>{"kept"});
    // Either no "uploads" folder or an empty one will do. It is tested for existence first because
    // is_empty throws on a missing path.
    EXPECT_FALSE(std::filesystem::exists(folder / "uploads") && !std::filesystem::is_empty(folder / "uploads"))
        << "the unfinished upload's piece is gone";
}

} // namespace
