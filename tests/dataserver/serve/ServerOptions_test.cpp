// The option table of tarvo-server on the command line: both spellings of a
// value, the version, the log level, the store as a URI or as libpq's
// key=value words, its password only from a file, and one-line errors that
// point to --help.
#include "dataserver/serve/ServerMain.h"
#include "core/basics/Version.h"
#include "core/system/FreeMemory.h"

#include "support/ReportCapture.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using DataServer::LoadOptions;
using DataServer::ServerOptions;

// Runs a table of command lines through LoadOptions. An accepted case is judged by its check on
// the filled ServerOptions, a refused one by a piece of the error text. The password files are
// made first, because their cases turn on the mode and the first line of a real file.
TEST(ServerOptions, ReadsEachSpellingAndRefusesWhatDoesNotRead)
{
    const fs::path folder = tarvo::test::ScratchDir("options");
    // The password holds a quote and a backslash, the two characters that need a backslash before
    // them inside a quoted libpq value, and it ends with a line end that must not become part of
    // it.
    const fs::path secret = tarvo::test::WriteFile(folder / "store-password", "it's s3cret\\too\n");
    // Read and write for the owner alone. perm_options::replace sets the whole mode, so whatever
    // the umask left on the new file does not matter; a read bit for others would have it refused
    // like open-password below.
    fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    const fs::path open = tarvo::test::WriteFile(folder / "open-password", "visible\n");
    // The read bit for others is the reason this file is refused; its content would do as a
    // password.
    fs::permissions(open, fs::perms::owner_read | fs::perms::others_read, fs::perm_options::replace);
    // Just a line end, so the first line is empty. The mode set next leaves out other users, so
    // that the refusal comes from the content and not from the permissions.
    const fs::path empty = tarvo::test::WriteFile(folder / "empty-password", "\n");
    fs::permissions(empty, fs::perms::owner_read, fs::perm_options::replace);
    // Nothing here puts a settings file into this folder, so a case sees its own words over the
    // built-in defaults.
    const std::string data = (folder / "data").string();

    // Where a value has a range or a finer form, the cases sit on both sides of the edge: 64 MiB
    // is the least memory and 63 is refused; seconds of the sign-in window are read to the
    // thousandth, so "1.5" is 1500 ms and "0.025" is 25 ms, while "0.0005" and "3600.001" are
    // refused.
    const struct {
        const char* name;
        // The words of this case alone. The loop puts --data and its folder before them, so an
        // empty list still loads, and shows the defaults.
        std::vector<std::string> words;
        // Empty: accepted, and check holds; else the error says this.
        std::string says;
        // Null in the refused cases: the loop calls it just when says is empty. A new accepted
        // case needs a check, since calling an empty std::function throws std::bad_function_call.
        std::function<bool(const ServerOptions&)> check;
    } cases[] = {
        {"value after =", {"--port=9100"}, "", [](const ServerOptions& o) { return o.listener.port == 9100; }},
        {"value as the next word", {"--port", "9101"}, "", [](const ServerOptions& o) { return o.listener.port == 9101; }},
        {"later word wins", {"--workers=2", "--workers", "3"}, "", [](const ServerOptions& o) { return o.listener.workers == 3; }},
        {"kept connections", {"--keep-alive-seconds=30", "--max-kept", "100", "--max-kept-per-address=10", "--network-threads", "3"}, "",
         [](const ServerOptions& o) {
             // The command line of this case mixes both spellings, so the parse has to step by one
             // word after --keep-alive-seconds=30 and by two after --max-kept 100; a wrong step
             // would lose or misread a later option.
             return o.listener.keptTime == std::chrono::seconds(30) && o.listener.maxKept == 100 &&
                    o.listener.maxKeptPerAddress == 10 && o.listener.networkThreads == 3;
         }},
        {"kept connections by default", {}, "",
         [](const ServerOptions& o) {
             // The defaults are pinned as plain numbers, not read from the program's constants, so
             // a changed default fails here until the case is changed with it.
             return o.listener.keptTime == std::chrono::seconds(120) && o.listener.maxKept == 4096 &&
                    o.listener.maxKeptPerAddress == 512 && o.listener.networkThreads == 0;
         }},
        {"no keep-alive of no time", {"--keep-alive-seconds", "0"}, "--keep-alive-seconds", nullptr},
        {"version", {"--version"}, "", [](const ServerOptions& o) { return o.command == ServerOptions::Command::Version; }},
        {"help wins over version", {"--version", "-h"}, "", [](const ServerOptions& o) { return o.command == ServerOptions::Command::Help; }},
        {"log level", {"--log-level=debug"}, "", [](const ServerOptions& o) { return o.logLevel == Report::Level::Debug; }},
        {"log level by default info", {}, "", [](const ServerOptions& o) { return o.logLevel == Report::Level::Info; }},
        {"unknown log level", {"--log-level", "loud"}, "--log-level is error, warning, info or debug", nullptr},
        {"store as a URI", {"--store", "postgresql://tarvo@db.example.org:5432/tarvo"}, "",
         [](const ServerOptions& o) { return o.store == "postgresql://tarvo@db.example.org:5432/tarvo"; }},
        {"store as key=value words", {"--store", "host=db.example.org dbname=tarvo user=tarvo"}, "",
         [](const ServerOptions& o) { return o.store == "host=db.example.org dbname=tarvo user=tarvo"; }},
        {"store words that do not read", {"--store", "host=db dbname='open"}, "--store takes a postgresql:// connection string", nullptr},
        {"store of another kind", {"--store", "mysql://x/y"}, "--store takes a postgresql:// connection string", nullptr},
        {"password in the URI", {"--store", "postgresql://tarvo:hunter2@db/tarvo"}, "--store holds a password", nullptr},
        {"password among the words", {"--store", "host=db password=hunter2"}, "put it in a file only you may read", nullptr},
        {"password from a file", {"--store", "postgresql://tarvo@db:5433/tarvo", "--store-password-file", secret.string()}, "",
         [](const ServerOptions& o) {
             // With a password file the URI does not stay a URI: its parts come back as
             // key='value' words, so that the password can be added as one more. Inside the quotes
             // a backslash goes before each quote and each backslash: it's s3cret\too becomes
             // password='it\'s s3cret\\too'. The words are looked for one by one, so their order
             // is free.
             return o.store.find("host='db'") != std::string::npos && o.store.find("port='5433'") != std::string::npos &&
                    o.store.find("user='tarvo'") != std::string::npos &&
                    o.store.find("password='it\\'s s3cret\\\\too'") != std::string::npos;
         }},
        {"password file others may read", {"--store", "host=db", "--store-password-file", open.string()},
         "may be read by other users", nullptr},
        {"password file without a password", {"--store", "host=db", "--store-password-file", empty.string()},
         "holds no password on its first line", nullptr},
        {"password file that is not there", {"--store", "host=db", "--store-password-file", (folder / "none").string()},
         "cannot be read", nullptr},
        {"password file without a store", {"--store-password-file", secret.string()}, "--store-password-file goes with --store", nullptr},
        {"no abbreviations", {"--po=9002"}, "Unknown option: --po", nullptr},
        {"a word without an option", {"--port", "9002", "9003"}, "Unexpected word: 9003", nullptr},
        {"a switch takes no value", {"--self-signed=yes"}, "takes no value", nullptr},
        {"a value missing at the end", {"--store"}, "--store needs a value", nullptr},
        {"trusted balancers, each named", {"--trusted-proxy", "10.1.2.3", "--trusted-proxy=::1"}, "",
         [](const ServerOptions& o) { return o.listener.trustedProxies == std::vector<std::string>{"10.1.2.3", "::1"}; }},
        {"unread replies", {"--max-unsent-mb", "8"}, "",
         [](const ServerOptions& o) { return o.listener.maxUnsentBytes == uint64_t(8) << 20; }},
        // One memory total: the chart cache an eighth, the evaluations'
        // tables an eighth, the kept answers a sixty-fourth, the held bytes
        // the rest, all within it.
        {"held memory", {"--max-held-mb", "2048"}, "",
         [](const ServerOptions& o) {
             // An eighth of 2048 MiB is 256 and a sixty-fourth is 32, which leaves 1504 MiB for
             // the held bytes.
             const DataServer::MemoryBudget& m = o.server.memory;
             return m.total == uint64_t(2048) << 20 && m.charts == uint64_t(256) << 20 &&
                    m.tables == uint64_t(256) << 20 && m.answers == uint64_t(32) << 20 &&
                    m.held == uint64_t(2048 - 256 - 256 - 32) << 20;
         }},
        {"held memory of a large machine", {"--max-held-mb", "65536"}, "",
         [](const ServerOptions& o) {
             // Here the shares meet their upper bounds. An eighth of 65536 MiB would be 8192, but
             // the charts stop at 1024 and the tables at 4096; a sixty-fourth would be 1024, but
             // the answers stop at 64. What the bounds cut off goes to the held bytes, 60352 MiB,
             // so the sum is still the total.
             const DataServer::MemoryBudget& m = o.server.memory;
             return m.charts == uint64_t(1) << 30 && m.tables == uint64_t(4) << 30 &&
                    m.answers == uint64_t(64) << 20 && m.charts + m.tables + m.answers + m.held == m.total;
         }},
        {"held memory by default half the machine's", {}, "",
         [](const ServerOptions& o) {
             // The total depends on the machine the test runs on, so it is compared with the same
             // calculation and not with a number; the test of the memory total below checks that
             // calculation with fixed machines.
             return o.server.memory.total == DataServer::MemoryBudget::DefaultTotal(MachineMemory()) &&
                    o.server.memory.charts + o.server.memory.tables + o.server.memory.answers +
                            o.server.memory.held ==
                        o.server.memory.total;
         }},
        {"held memory too small", {"--max-held-mb", "63"}, "--max-held-mb takes a number from 64 to", nullptr},
        {"sign-in delay", {"--sign-in-delay-ms", "250"}, "",
         [](const ServerOptions& o) { return o.server.signInDelay == std::chrono::milliseconds(250); }},
        {"store wait", {"--store-wait-ms", "300"}, "",
         [](const ServerOptions& o) { return o.storeWait == std::chrono::milliseconds(300); }},
        {"store wait by default ten seconds", {}, "",
         [](const ServerOptions& o) { return o.storeWait == std::chrono::seconds(10); }},
        {"store wait of nothing", {"--store-wait-ms", "0"}, "--store-wait-ms takes a number from 1 to 600000", nullptr},
        {"sign-in delay by default a second", {}, "",
         [](const ServerOptions& o) { return o.server.signInDelay == std::chrono::seconds(1); }},
        {"sign-in window by default a minute", {}, "",
         [](const ServerOptions& o) { return o.listener.signInTime == std::chrono::seconds(60); }},
        {"sign-in window in whole seconds", {"--sign-in-seconds", "3"}, "",
         [](const ServerOptions& o) { return o.listener.signInTime == std::chrono::seconds(3); }},
        {"sign-in window in tenths", {"--sign-in-seconds", "1.5"}, "",
         [](const ServerOptions& o) { return o.listener.signInTime == std::chrono::milliseconds(1500); }},
        {"sign-in window in thousandths", {"--sign-in-seconds", "0.025"}, "",
         [](const ServerOptions& o) { return o.listener.signInTime == std::chrono::milliseconds(25); }},
        {"sign-in window of nothing", {"--sign-in-seconds", "0.000"}, "--sign-in-seconds takes a number of seconds", nullptr},
        {"sign-in window past a thousandth", {"--sign-in-seconds", "0.0005"}, "--sign-in-seconds takes a number", nullptr},
        {"sign-in window past an hour", {"--sign-in-seconds", "3600.001"}, "--sign-in-seconds takes a number", nullptr},
        {"sign-in window without its whole part", {"--sign-in-seconds", ".5"}, "--sign-in-seconds takes a number", nullptr},
        // 18446744073709552 thousand is 384 past 2^64: a wrapped product would read as 0.384 s.
        {"sign-in window far past an hour", {"--sign-in-seconds", "18446744073709552"}, "--sign-in-seconds takes a number",
         nullptr},
        {"a trusted balancer by name", {"--trusted-proxy", "balancer.example.org"}, "--trusted-proxy takes an IP address",
         nullptr},
    };
    // The cases share the folder and the password files but no options, so their order does not
    // matter.
    for (const auto& c : cases) {
        std::vector<std::string> words = {"--data", data};
        words.insert(words.end(), c.words.begin(), c.words.end());
        // Made anew for each case: a value left from the case before could let a check of a
        // default pass or fail wrongly.
        ServerOptions options;
        std::string error;
        const bool ok = LoadOptions(words, options, error);
        if (c.says.empty()) {
            EXPECT_TRUE(ok) << c.name << ": " << error;
            // The && keeps check from running on options whose load failed; the expectation above
            // has then already printed the error.
            EXPECT_TRUE(ok && c.check(options)) << c.name << ": " << options.store;
        } else {
            EXPECT_FALSE(ok) << c.name;
            // A search for a part of the text, so a case names the words that matter and leaves
            // the rest of the message free to change.
            EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
        }
    }
}

// By default the memory total is half of what the machine gives the server,
// and whatever the total, the chart rows, the evaluations' tables, the kept
// answers and the held bytes together are exactly it.
TEST(ServerOptions, TheMemoryTotalIsHalfTheMachinesAndSplitWithinIt)
{
    using DataServer::MemoryBudget;
    // 64 bits wide on purpose: 65536 * kMiB is 2^36, which a 32-bit product could not hold.
    constexpr uint64_t kMiB = uint64_t(1) << 20;
    const struct {
        const char* what;
        uint64_t machine;
        // What DefaultTotal and then the split should give. The held bytes are written as the
        // total less charts, tables and answers, in that order, so each row shows the shares it
        // expects.
        uint64_t total, held;
    } cases[] = {
        {"a machine of 8 GiB", 8192 * kMiB, 4096 * kMiB, (4096 - 512 - 512 - 64) * kMiB},
        {"a small machine", 2048 * kMiB, 1024 * kMiB, (1024 - 128 - 128 - 16) * kMiB},
        {"a machine past the caches' bounds", 65536 * kMiB, 32768 * kMiB, (32768 - 1024 - 4096 - 64) * kMiB},
        {"a tiny control group", 100 * kMiB, 64 * kMiB, (64 - 8 - 8 - 1) * kMiB},
        {"memory that cannot be read", UINT64_MAX, 2048 * kMiB, (2048 - 256 - 256 - 32) * kMiB},
    };
    // For 8 GiB the total is 4096 MiB and the held bytes are 4096 - 512 - 512 - 64 = 3008. Half of
    // 100 MiB would be 50, so the lower bound of 64 takes over and leaves 47. UINT64_MAX stands
    // for memory that could not be read and gives a fixed 2048 MiB, not half of that huge number.
    for (const auto& c : cases) {
        const MemoryBudget budget = MemoryBudget::Of(MemoryBudget::DefaultTotal(c.machine));
        EXPECT_EQ(budget.total, c.total) << c.what;
        EXPECT_EQ(budget.held, c.held) << c.what;
        // The sum has to be exact, not just within the total: held is the remainder, so a share
        // that is rounded or bounded may not lose bytes.
        EXPECT_EQ(budget.charts + budget.tables + budget.answers + budget.held, budget.total) << c.what;
    }
}

// What a run's readers may hold: on PostgreSQL its statements at once (at
// most the store's connections less one) times the bound of a backend,
// beside the server's own total (by default half what the machine leaves
// beside them) and the machine's memory, and a warning that names the
// settings when the sum passes the machine's.
TEST(ServerOptions, TheReadersSumIsSaidBesideTheServersOwnAndTheMachinesMemory)
{
    constexpr uint64_t kMiB = uint64_t(1) << 20;
    // A made-up machine, so that the sums and the text do not depend on the host. Its 24000 MiB
    // appear again, written out, in the text expected below.
    constexpr uint64_t kMachine = 24'000 * kMiB;
    // Name and value in one word: the option ends at the first =, and the rest, with its own = and
    // a space, is the value.
    const std::string store = "--store=host=db dbname=tarvo";
    const struct {
        const char* what;
        std::vector<std::string> words;
        // The statements that can really run at once, which may be fewer than --statements asks
        // for: three connections less one allow 2, and a single connection still allows 1, not 0,
        // even with --statements 9.
        int statements;
        // The backends are the statements times the bound of one, by default 4 * 2048 = 8192 MiB.
        // Unless --max-held-mb sets it, the server's own total is half of the rest: (24000 - 8192)
        // / 2 = 7904 MiB.
        uint64_t backends, own;
        // True when both sums together pass the machine. 12288 + 12288 = 24576 MiB is over 24000
        // and warns; the same backends with the default total, 12288 + 5856 = 18144, do not.
        // Sixteen backends take 32768 MiB, more than the whole machine, so nothing is left to
        // halve and the total falls to its least, 64.
        bool warned;
    } cases[] = {
        {"SQLite: no backends", {}, 4, 0, 12'000 * kMiB, false},
        {"the defaults on PostgreSQL", {store}, 4, 8192 * kMiB, (24'000 - 8192) / 2 * kMiB, false},
        {"fewer connections", {store, "--store-connections", "3"}, 2, 4096 * kMiB, (24'000 - 4096) / 2 * kMiB, false},
        {"one connection", {store, "--store-connections", "1", "--statements", "9"}, 1, 2048 * kMiB,
         (24'000 - 2048) / 2 * kMiB, false},
        {"larger backends", {store, "--store-backend-mb", "3072"}, 4, 12'288 * kMiB, (24'000 - 12'288) / 2 * kMiB,
         false},
        {"a chosen total that passes", {store, "--store-backend-mb", "3072", "--max-held-mb", "12288"}, 4,
         12'288 * kMiB, 12'288 * kMiB, true},
        {"backends past the machine", {store, "--statements", "16", "--store-connections", "20"}, 16,
         32'768 * kMiB, 64 * kMiB, true},
    };
    for (const auto& c : cases) {
        ServerOptions options;
        std::string error;
        // ParseOptions and not LoadOptions, so the case needs no --data and no settings file.
        // ASSERT, because the sums of options that did not parse would say nothing.
        ASSERT_TRUE(DataServer::ParseOptions(c.words, options, error)) << c.what << ": " << error;
        const DataServer::ReaderMemory sum = DataServer::SumReaderMemory(options, kMachine, kMachine);
        EXPECT_EQ(sum.statements, c.statements) << c.what;
        EXPECT_EQ(sum.backends, c.backends) << c.what;
        EXPECT_EQ(sum.own, c.own) << c.what;
        // The options must carry the same total as the sum. By default it rests on kMachine, which
        // the call above is given and the parse is not, so this can be checked only after that
        // call.
        EXPECT_EQ(options.server.memory.total, c.own) << c.what;
        const std::string said = sum.Said(options);
        EXPECT_NE(said.find("at most " + std::to_string(c.statements) + " statements at once"), std::string::npos)
            << c.what << ": " << said;
        // SQLite has no backends, so there is no product to look for. For the defaults on
        // PostgreSQL the text reads "= 8192 MiB, beside this server's 7904 MiB (--max-held-mb):
        // 16096 MiB of the machine's 24000 MiB".
        if (c.backends > 0)
            EXPECT_NE(said.find(" = " + std::to_string(c.backends / kMiB) + " MiB, beside this server's " +
                                std::to_string(c.own / kMiB) + " MiB (--max-held-mb): " +
                                std::to_string((c.backends + c.own) / kMiB) + " MiB of the machine's 24000 MiB"),
                      std::string::npos)
                << c.what << ": " << said;
        // An empty text means that the sum fits, so a caller can tell from the text alone whether
        // there is something to warn about.
        const std::string warning = sum.Warning();
        EXPECT_EQ(!warning.empty(), c.warned) << c.what << ": " << warning;
        // A warning has to name what can be changed: the three options that make up the sum, and
        // LimitAS, systemd's limit on a process's address space.
        for (const char* setting : {"--statements", "--store-backend-mb", "--max-held-mb", "LimitAS"})
            if (c.warned)
                EXPECT_NE(warning.find(setting), std::string::npos) << c.what << ": " << warning;
    }
}

// The keys of the file are the option names without their dashes, and their values pass the same
// checks, with the line in front of the error. One file path is written three times: first with
// good settings, then with two that are refused.
TEST(ServerOptions, TheSettingsFileTakesTheNewOptionsToo)
{
    const fs::path folder = tarvo::test::ScratchDir("options-file");
    const fs::path secret = tarvo::test::WriteFile(folder / "pw", "from-file\n");
    fs::permissions(secret, fs::perms::owner_read, fs::perm_options::replace);
    // The store value has = signs of its own, so a line may be split at its first = only.
    const fs::path file = tarvo::test::WriteFile(
        folder / "team.conf", "log-level = warning\nstore = host=db dbname=tarvo\nstore-password-file = " +
                                  secret.string() + "\n");
    ServerOptions options;
    std::string error;
    ASSERT_TRUE(LoadOptions({"--config", file.string()}, options, error)) << error;
    EXPECT_EQ(options.logLevel, Report::Level::Warning);
    // The password file has the same effect from here as from the command line: the store comes
    // back as quoted words with the password added, without the line end of the file.
    EXPECT_NE(options.store.find("dbname='tarvo'"), std::string::npos) << options.store;
    EXPECT_NE(options.store.find("password='from-file'"), std::string::npos);

    // A password in the store is refused in the file as well, even though this file could be kept
    // private.
    tarvo::test::WriteFile(file, "store = postgresql://u:pw@db/tarvo\n");
    EXPECT_FALSE(LoadOptions({"--config", file.string()}, options, error));
    EXPECT_NE(error.find("line 1: store holds a password"), std::string::npos) << error;
    // On the command line --version is a command that prints and ends; it is no setting of a run,
    // so the file refuses it like a misspelled key.
    tarvo::test::WriteFile(file, "version = true\n");
    EXPECT_FALSE(LoadOptions({"--config", file.string()}, options, error));
    EXPECT_NE(error.find("line 1: unknown setting \"version\""), std::string::npos) << error;
}

// ServerMain is called as the program would call it, with streams in place of the console. It
// returns 2 for options it cannot take and 0 once it has answered; answers go to the out stream
// and errors to the report, and the test checks that neither lands in the other's place.
TEST(ServerOptions, AnErrorIsOneLineThatPointsToHelpAndVersionPrintsTheVersion)
{
    std::istringstream in;
    std::ostringstream out;
    tarvo::test::ReportCapture said;
    EXPECT_EQ(DataServer::ServerMain({"--port=many"}, in, out), 2);
    // The whole text is compared, so the hint in brackets must follow the reason on the same line.
    EXPECT_EQ(said.Texts(Report::Level::Error),
              "--port takes a number from 0 to 65535 (tarvo-server --help lists the options)\n");
    EXPECT_EQ(said.Events().size(), 1u) << "one line, nothing else";
    EXPECT_EQ(out.str(), "") << "no usage text after an error";

    // Forgets the error from above; otherwise the check below that --help reports nothing would
    // find it.
    said.Clear();
    std::ostringstream version;
    EXPECT_EQ(DataServer::ServerMain({"--version"}, in, version), 0);
    // The program's form, "tarvo 3.5 (20250909)": major, minor and build number.
    EXPECT_EQ(version.str(), "tarvo-server " + TarvoVersionText() + "\n");
    // The comparison above uses the program's own version text and would pass whatever its form;
    // this pins the form. regex_match has to cover the whole output, so an extra line fails too.
    EXPECT_TRUE(std::regex_match(version.str(), std::regex("tarvo-server [0-9]+\\.[0-9]+ \\([0-9]{8}\\)\n")))
        << version.str();

    // Every option of the table is in the usage text, on a line of its own.
    std::ostringstream usage;
    EXPECT_EQ(DataServer::ServerMain({"--help"}, in, usage), 0);
    EXPECT_TRUE(said.Events().empty()) << "an answer is no report: " << said.Texts(Report::Level::Info);
    // The line end and two spaces in front make the option start a line of the table; a mention
    // inside another option's description does not count.
    for (const char* option : {"--store-password-file FILE", "--log-level LEVEL", "--version", "--port N"})
        EXPECT_NE(usage.str().find("\n  " + std::string(option)), std::string::npos) << option;
}

} // namespace
