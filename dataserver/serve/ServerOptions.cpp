// The one option table of tarvo-server: the command line (read by
// Boost.Program_options), the settings file and the usage text all come from
// it, so an option is named, checked and explained once.
#include "dataserver/serve/ServerMain.h"

#include "core/basics/Report.h"
#include "core/basics/StringLib.h"
#include "core/basics/Version.h"
#include "dataserver/store/DataStore.h"

#include <boost/program_options.hpp>
#include <arpa/inet.h>
#include <libpq-fe.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>

namespace DataServer {

namespace fs = std::filesystem;
namespace po = boost::program_options;

namespace {

// Digits alone read: a sign, a blank or a decimal point is refused, and value keeps what it held
// on refusal. Callers bound the number themselves.
bool ReadWholeNumber(const std::string& text, uint64_t& value)
{
    // The test for empty text is needed, since find_first_not_of finds nothing wrong in it and
    // std::stoull would throw. Eighteen digits come to at most 999,999,999,999,999,999, which fits
    // both uint64_t and int64_t, so the conversion cannot overflow. Leading zeros count toward the
    // 18.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 18)
        return false;
    value = std::stoull(text);
    return true;
}

// One option: its name (without "--"), the word its value stands for
// (nullptr: a switch), its help (lines after the first start with '\n'),
// whether the settings file may set it, and what it does to the options.
struct Option {
    // The literal that Find compares whole, on the command line and in the settings file alike, so
    // it has to be unique in the table.
    const char* name;
    // Null changes three places at once: Description lets the option take no value, UsageText
    // prints the name alone, and ReadSettingsFile expects true or false.
    const char* value;
    const char* help;
    // False makes ReadSettingsFile refuse the key with the same message as a name that is not in
    // the table.
    bool setting;
    // A plain function pointer, so the table's lambdas can capture nothing and get all they need
    // as arguments. On false, why holds the reason; ReadSettingsFile cuts a leading "--" from it,
    // so reasons begin with "--" and the option's name.
    bool (*apply)(const std::string& name, const std::string& value, ServerOptions& options, std::string& why);
};

// A number option in [low, high] into target (scaled by shift bits).
template <class T, uint64_t low, uint64_t high, int shift = 0>
bool Count(const std::string& name, const std::string& value, T& target, std::string& why)
{
    // The range is checked in the unit the user types, before the shift, and the message names
    // that same unit. With low 64 and shift 20, "64" stores 67108864 bytes, while "63" is refused
    // and leaves target as it was.
    uint64_t n = 0;
    if (!ReadWholeNumber(value, n) || n < low || n > high) {
        why = "--" + name + " takes a number from " + std::to_string(low) + " to " + std::to_string(high);
        return false;
    }
    // Neither the shift nor the cast checks anything, so a table entry has to pick a high that
    // still fits T once shifted: 1 << 24 with shift 20 gives 2^44, well within uint64_t.
    target = T(n << shift);
    return true;
}

// The macro's argument is pasted into the lambda's body, so it has to be written in terms of the
// parameter o. Any text is accepted here, with no check of the value.
#define TARVO_SET(expression) [](const std::string&, const std::string& value, ServerOptions& o, std::string&) { expression = value; return true; }
// A time in whole milliseconds, 1 to high.
#define TARVO_MS(high, target) [](const std::string& name, const std::string& value, ServerOptions& o, std::string& why) { int64_t ms = 0; if (!Count<int64_t, 1, high>(name, value, ms, why)) return false; target = std::chrono::milliseconds(ms); return true; }
// A time in whole seconds, 1 to high.
#define TARVO_SECONDS(high, target) [](const std::string& name, const std::string& value, ServerOptions& o, std::string& why) { int64_t seconds = 0; if (!Count<int64_t, 1, high>(name, value, seconds, why)) return false; target = std::chrono::seconds(seconds); return true; }
// A shift of 20 turns a number given in MB into bytes; 0 stores the number as typed.
#define TARVO_COUNT(T, low, high, shift, target) [](const std::string& name, const std::string& value, ServerOptions& o, std::string& why) { return Count<T, low, high, shift>(name, value, target, why); }

// Declared ahead because the table below takes its address, while its body needs ParseConninfo,
// which follows the table.
bool StoreOption(const std::string& name, const std::string& value, ServerOptions& o, std::string& why);

// Built on the first call and kept until the program ends, so the pointers Find hands out stay
// valid. The order of the entries is the order in which the usage text lists them.
const std::vector<Option>& Table()
{
    static const std::vector<Option> table = {
        {"data", "DIR", "data folder (default: $XDG_DATA_HOME/tarvo-server or\n~/.local/share/tarvo-server)", true,
         TARVO_SET(o.dataFolder)},
        {"config", "FILE",
         "settings file of lines \"key = value\" with these options'\nnames (store, port, cert, max-rows, self-signed = true, ...);\n"
         "without it DIR/tarvo-server.conf is read when there is one;\nthe command line wins over the file",
         false, TARVO_SET(o.settingsFile)},
        {"store", "WHERE",
         "keep tables, accounts and dashboards in PostgreSQL instead:\nlibpq's connection string, postgresql://USER@HOST:PORT/DATABASE\n"
         "or key=value words (host=... dbname=... user=...); the login\nneeds CREATEROLE: it makes a reader login per group, which the\n"
         "database must let connect; DIR still holds uploads in\nprogress and TLS. Its password never goes here (see the\nnext option)",
         true, StoreOption},
        {"store-password-file", "FILE",
         "the store's password, the first line of a file only you may\nread; without it libpq's password file (~/.pgpass, or the\nfile PGPASSFILE names) is used",
         true, TARVO_SET(o.storePasswordFile)},
        {"store-connections", "N", "database connections the server keeps (default 8)", true,
         TARVO_COUNT(int, 1, 1000, 0, o.storeConnections)},
        {"store-wait-ms", "N",
         "time the SQLite store waits for its files while another\nprogram holds them (default 10000)", true,
         TARVO_MS(600'000, o.storeWait)},
        {"listen", "ADDRESS", "address to listen on (default 127.0.0.1); any address but\nthis computer's own needs TLS", true,
         TARVO_SET(o.listener.address)},
        {"port", "N", "port (default 9002; 0 picks a free one)", true, TARVO_COUNT(uint16_t, 0, 65535, 0, o.listener.port)},
        {"cert", "FILE", "TLS certificate chain (PEM); instances behind one balancer\nshare one pair", true,
         TARVO_SET(o.listener.certificateFile)},
        {"key", "FILE", "TLS private key (PEM)", true, TARVO_SET(o.listener.keyFile)},
        {"self-signed", nullptr, "make (once) and use a self-signed pair in DIR/tls", true,
         [](const std::string&, const std::string&, ServerOptions& o, std::string&) { return o.selfSigned = true; }},
        {"browser-sign-in", nullptr, "the program signs in through the web browser", true,
         [](const std::string&, const std::string&, ServerOptions& o, std::string&) {
             // The value of the assignment is the lambda's result, so this one statement sets the
             // flag and reports success. The switch can only turn it on; a "false" in the settings
             // file is handled in ReadSettingsFile.
             return o.server.browserSignIn = true;
         }},
        {"alias", "NAME", "the connection name the program lists (default tarvo)", true, TARVO_SET(o.server.alias)},
        {"max-rows", "N", "rows one query may return (default 10000000)", true,
         TARVO_COUNT(int64_t, 1, 1'000'000'000'000, 0, o.server.limits.maxRows)},
        {"max-seconds", "S", "time one query may run (default 30)", true, TARVO_SECONDS(86'400, o.server.limits.maxTime)},
        {"max-result-mb", "N", "result size of one query (default 1024)", true,
         TARVO_COUNT(uint64_t, 1, 1 << 20, 20, o.server.limits.maxBytes)},
        {"max-message-mb", "N", "size of one incoming message (default 256)", true,
         TARVO_COUNT(uint64_t, 1, 4000, 20, o.listener.maxMessageBytes)},
        {"max-unsent-mb", "N", "replies a connection's peer has not read yet, past which\nits next request waits (default 64)", true,
         TARVO_COUNT(uint64_t, 1, 1 << 20, 20, o.listener.maxUnsentBytes)},
        {"max-held-mb", "N",
         "memory the server keeps for replies not yet read, the sheet\nrows of page loads and its caches of charts' rows and of\n"
         "answers, all within it (default half the machine's memory,\nless what the PostgreSQL store's readers may hold)",
         true,
         [](const std::string& name, const std::string& value, ServerOptions& o, std::string& why) {
             // Count has already shifted by 20, so total is in bytes when it reaches
             // MemoryBudget::Of. The lower bound is kLeast brought down to MB, to match what the
             // user types.
             uint64_t total = 0;
             if (!Count<uint64_t, (MemoryBudget::kLeast >> 20), (1 << 24), 20>(name, value, total, why))
                 return false;
             o.server.memory = MemoryBudget::Of(total);
             // Keeps a total the user gave apart from the default one, which SumReaderMemory works
             // out from the machine's memory.
             o.memoryChosen = true;
             return true;
         }},
        {"max-upload-mb", "N", "size of one uploaded table stream (default 65536)", true,
         TARVO_COUNT(uint64_t, 1, 1 << 24, 20, o.server.maxUploadBytes)},
        {"max-connections", "N", "connections at once (default 256)", true,
         TARVO_COUNT(size_t, 1, 100'000, 0, o.listener.maxConnections)},
        {"workers", "N", "threads that run requests (default 4)", true, TARVO_COUNT(int, 1, 256, 0, o.listener.workers)},
        {"statements", "N",
         "reader statements run at once, one of them kept for short\nones (default 4; on PostgreSQL at most --store-connections\nless one)",
         true, TARVO_COUNT(int, 1, 256, 0, o.statements)},
        {"store-backend-mb", "N",
         "the address-space limit (LimitAS) the PostgreSQL store's\nbackends run under, by which the server sums what its\nreaders may hold (default 2048)",
         true, TARVO_COUNT(uint64_t, 64, 1 << 24, 20, o.storeBackendBytes)},
        {"network-threads", "N",
         "threads that accept connections, do their TLS handshakes and\nanswer web requests (default: one a usable processor)", true,
         TARVO_COUNT(int, 1, 256, 0, o.listener.networkThreads)},
        {"keep-alive-seconds", "S", "time a web connection is kept between requests (default 120)", true,
         TARVO_SECONDS(86'400, o.listener.keptTime)},
        {"max-kept", "N", "web connections kept between requests (default 4096)", true,
         TARVO_COUNT(size_t, 1, 1'000'000, 0, o.listener.maxKept)},
        {"max-kept-per-address", "N", "web connections of one address kept between requests\n(default 512)", true,
         TARVO_COUNT(size_t, 1, 1'000'000, 0, o.listener.maxKeptPerAddress)},
        {"sign-in-seconds", "S", "time a new connection has to sign in, to a thousandth\n(default 60)", true,
         [](const std::string& name, const std::string& value, ServerOptions& o, std::string& why) {
             // Whole seconds, or a part of one (0.25): a window well under a
             // second is what shows on a slow machine that a check outlasts it.
             const size_t point = value.find('.');
             // Both parts must be digits where they are present: ".5" fails on its empty whole
             // part and "5." on its empty fraction, while "5" has no point and skips the
             // fraction's check.
             uint64_t whole = 0, part = 0;
             const std::string fraction = point == std::string::npos ? "" : value.substr(point + 1);
             // The whole part is bounded before it is scaled: a product past
             // 64 bits would wrap round to a short window.
             const bool read = ReadWholeNumber(value.substr(0, point), whole) && whole <= 3600 &&
                               fraction.size() <= 3 && (point == std::string::npos || ReadWholeNumber(fraction, part));
             // The fraction's length gives its scale: "0.25" reads part 25 with two digits, so 25
             // * 10 = 250 ms; "1.5" gives 1000 + 500 and "0.007" gives 7. When read is false this
             // number may be meaningless, which is why read is tested first below.
             const uint64_t ms = whole * 1000 + part * (fraction.size() == 1 ? 100 : fraction.size() == 2 ? 10 : 1);
             // The upper bound is needed again after the sum: "3600.5" passes the check of its
             // whole part but comes to 3,600,500 ms and is refused.
             if (!read || ms < 1 || ms > 3'600'000) {
                 why = "--" + name + " takes a number of seconds from 0.001 to 3600";
                 return false;
             }
             o.listener.signInTime = std::chrono::milliseconds(ms);
             return true;
         }},
        {"sign-in-delay-ms", "N",
         "wait of the first refused sign-in past the free failures,\ndoubling with each further one (default 1000)", true,
         TARVO_MS(30'000, o.server.signInDelay)},
        {"max-unsigned", "N", "connections from one address not signed in yet (default 64)", true,
         TARVO_COUNT(size_t, 1, 100'000, 0, o.listener.maxStrangersPerAddress)},
        {"trusted-proxy", "ADDRESS",
         "a balancer in front of the server: for its connections the\nclient address it puts last in "
         "X-Forwarded-For counts\n(may be given more than once)",
         true,
         [](const std::string& name, const std::string& value, ServerOptions& o, std::string& why) {
             in6_addr v6{};
             in_addr v4{};
             if (inet_pton(AF_INET, value.c_str(), &v4) != 1 && inet_pton(AF_INET6, value.c_str(), &v6) != 1) {
                 why = "--" + name + " takes an IP address";
                 return false;
             }
             // Appends where other options overwrite, so addresses from the settings file and from
             // the command line add up, and the command line cannot take one of the file's away.
             // The text is kept as typed, not in a normal form.
             o.listener.trustedProxies.push_back(value);
             return true;
         }},
        {"log-level", "LEVEL",
         "what the log on standard error holds: error, warning, info\n(default: sign-ins, uploads, publishing, account changes,\nstart and stop) or debug",
         true,
         [](const std::string& name, const std::string& value, ServerOptions& o, std::string& why) {
             if (Report::ParseLevel(value, o.logLevel))
                 return true;
             why = "--" + name + " is error, warning, info or debug";
             return false;
         }},
        {"add-user", "NAME", "make an account (see above) and print its password", false,
         [](const std::string&, const std::string& value, ServerOptions& o, std::string&) {
             // --add-user and --set-password share command and userName, so when both are given
             // the later one on the command line replaces the earlier.
             o.command = ServerOptions::Command::AddUser;
             o.userName = value;
             return true;
         }},
        {"access", "LEVEL", "of --add-user: viewer, editor or admin (default editor)", false, TARVO_SET(o.access)},
        {"groups", "LIST", "of --add-user: its groups, by commas (default main)", false, TARVO_SET(o.groups)},
        {"email", "ADDRESS", "of --add-user: its e-mail address", false, TARVO_SET(o.email)},
        {"set-password", "NAME", "set an account's password from standard input (an empty\nline picks and prints a random one)", false,
         [](const std::string&, const std::string& value, ServerOptions& o, std::string&) {
             o.command = ServerOptions::Command::SetPassword;
             o.userName = value;
             return true;
         }},
        {"version", nullptr, "print the version and end", false,
         [](const std::string&, const std::string&, ServerOptions& o, std::string&) {
             // Gives way to a command already chosen: after --help or --add-user NAME this changes
             // nothing.
             if (o.command == ServerOptions::Command::Serve)
                 o.command = ServerOptions::Command::Version;
             return true;
         }},
        {"help", nullptr, "this text (also -h)", false,
         [](const std::string&, const std::string&, ServerOptions& o, std::string&) {
             // Replaces a command chosen earlier on the line, unlike --version, which yields to
             // it.
             o.command = ServerOptions::Command::Help;
             return true;
         }},
    };
    return table;
}

#undef TARVO_SET
#undef TARVO_COUNT
#undef TARVO_MS
#undef TARVO_SECONDS

// Matches the whole name, without dashes and with its case. Null means no such option; otherwise
// the pointer is into the static table and is not the caller's to free.
const Option* Find(const std::string& name)
{
    for (const Option& option : Table())
        if (name == option.name)
            return &option;
    return nullptr;
}

// A libpq connection string (a URI or key=value words) parsed, or null with
// libpq's reason.
using Conninfo = std::unique_ptr<PQconninfoOption, decltype(&PQconninfoFree)>;
Conninfo ParseConninfo(const std::string& text, std::string& why)
{
    char* message = nullptr;
    // The deleter is passed along because the array belongs to libpq and has to go back through
    // PQconninfoFree. Each place that makes an empty Conninfo has to name it too.
    Conninfo parsed(PQconninfoParse(text.c_str(), &message), &PQconninfoFree);
    if (message) {
        // The message is copied into why before it is freed, and libpq's trailing line break is
        // trimmed so that the text can stand inside a longer sentence. On success why is left
        // untouched.
        why = SLib::STR_Trim(message, " \n");
        PQfreemem(message);
    }
    return parsed;
}

// Checks the string and refuses one that carries a password, then keeps the text exactly as given.
// AddStorePassword later rewrites it when a password file is named.
bool StoreOption(const std::string& name, const std::string& value, ServerOptions& o, std::string& why)
{
    std::string reason;
    const bool uri = IsPostgresLocation(value);
    // Text that is neither a URI nor holds a '=' is not handed to libpq, so reason stays empty. A
    // value such as "sqlite" therefore gets the hint about the default store rather than a
    // parser's complaint.
    Conninfo parsed = (uri || value.find('=') != std::string::npos) ? ParseConninfo(value, reason)
                                                                    : Conninfo(nullptr, &PQconninfoFree);
    if (!parsed) {
        why = "--" + name + " takes a postgresql:// connection string or libpq's key=value words" +
              (reason.empty() ? std::string(" (SQLite in --data is the default)") : ": " + reason);
        return false;
    }
    // libpq ends the array with an entry whose keyword is null. Looking at the parsed entries
    // finds a password in either form, as USER:PASSWORD@ in a URI or as a password= word; an empty
    // one counts as none.
    for (const PQconninfoOption* option = parsed.get(); option->keyword; ++option)
        if (std::string(option->keyword) == "password" && option->val && *option->val) {
            why = "--" + name +
                  " holds a password, which other users of this computer could read: put it in a file only you may "
                  "read and name that with --store-password-file, or in libpq's password file (~/.pgpass or the "
                  "file PGPASSFILE names)";
            return false;
        }
    o.store = value;
    return true;
}

// libpq's quoting of a key=value word's value.
std::string ConninfoValue(const std::string& value)
{
    // The quotes let a value hold blanks, and the backslash keeps a quote or backslash in it from
    // ending the value early: it's becomes 'it\'s', and an empty value becomes ''.
    std::string out = "'";
    for (char c : value) {
        if (c == '\'' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "'";
}

// The store's connection string with the password of the file: the words of
// the given string, then the password, all as key=value words.
bool AddStorePassword(ServerOptions& options, std::string& error)
{
    // Does nothing without a password file, and store stays as the user wrote it. Running it again
    // on its own result is harmless, since the old password word is dropped before the new one is
    // added.
    if (options.storePasswordFile.empty())
        return true;
    // Without this the words below would turn an empty store, which means SQLite, into a
    // connection string.
    if (options.store.empty()) {
        error = "--store-password-file goes with --store";
        return false;
    }
    const std::string file = options.storePasswordFile.string();
    struct stat info {};
    std::ifstream in(options.storePasswordFile);
    if (::stat(file.c_str(), &info) != 0 || !in) {
        error = "The store's password file " + file + " cannot be read";
        return false;
    }
    // A single permission bit for the group or for others is enough to refuse: 0640 leaves 040
    // under the mask, while 0600 leaves nothing.
    if (info.st_mode & (S_IRWXG | S_IRWXO)) {
        error = "The store's password file " + file + " may be read by other users: make it yours alone (chmod 600)";
        return false;
    }
    // Only the first line counts. std::getline takes off the \n and the loop the \r of a file with
    // Windows line ends; blanks are kept, since they may belong to the password.
    std::string password;
    std::getline(in, password);
    while (!password.empty() && (password.back() == '\r' || password.back() == '\n'))
        password.pop_back();
    if (password.empty()) {
        error = "The store's password file " + file + " holds no password on its first line";
        return false;
    }
    std::string why;
    Conninfo parsed = ParseConninfo(options.store, why);
    if (!parsed) {
        error = "--store: " + why;
        return false;
    }
    std::string words;
    // Entries without a value are left out, so libpq still fills in its own defaults for them. A
    // password already in the string is skipped, which lets the file's one win.
    for (const PQconninfoOption* option = parsed.get(); option->keyword; ++option)
        if (option->val && *option->val && std::string(option->keyword) != "password")
            words += std::string(option->keyword) + "=" + ConninfoValue(option->val) + " ";
    // From here on options.store holds the password in plain text, so it must not be written to
    // the log or into an error message.
    options.store = words + "password=" + ConninfoValue(password);
    std::fill(password.begin(), password.end(), '\0');
    return true;
}

// Turns the table into what Boost needs for parsing. Each value is declared as plain text, so
// ranges and formats are judged by the table's apply functions and not by Boost.
po::options_description Description()
{
    po::options_description description;
    for (const Option& option : Table()) {
        std::string names = option.name;
        // Boost reads "help,h" as a long name with a short one; the table itself keeps "help",
        // under which Find looks it up for -h as well.
        if (names == "help")
            names += ",h";
        if (option.value)
            description.add_options()(names.c_str(), po::value<std::string>(), option.help);
        else
            description.add_options()(names.c_str(), option.help);
    }
    return description;
}

} // namespace

fs::path DefaultDataFolder()
{
    // A variable that is set but empty counts as unset; otherwise the folder would become a path
    // relative to the working directory.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return fs::path(xdg) / "tarvo-server";
    const char* home = std::getenv("HOME");
    // With no HOME either, the folder lies under the working directory, as
    // ./.local/share/tarvo-server.
    return fs::path(home && *home ? home : ".") / ".local" / "share" / "tarvo-server";
}

std::string VersionText() { return "tarvo-server " + TarvoVersionText() + "\n"; }

std::string UsageText()
{
    std::string text = "Usage: tarvo-server [options]\n"
                       "   or: tarvo-server --add-user NAME [--access viewer|editor|admin] [--groups LIST] [--email ADDRESS]\n"
                       "   or: tarvo-server --set-password NAME   (reads the new password from standard input)\n"
                       "\n"
                       "The data server of Tarvo: keeps uploaded tables, dashboards and accounts in SQLite\n"
                       "files in one data folder (or in a PostgreSQL database, with --store) and answers\n"
                       "the program's requests over websockets. Options take their value as --name VALUE\n"
                       "or --name=VALUE.\n"
                       "\n"
                       "Options:\n";
    constexpr size_t column = 24;
    for (const Option& option : Table()) {
        std::string head = std::string("  --") + option.name + (option.value ? std::string(" ") + option.value : "");
        // Pads the head to 24 characters, with at least one blank after it. "  --port N" has 10
        // characters and gets 14 blanks; a head of 23 gets one and still fits.
        head.append(head.size() < column - 1 ? column - head.size() : 1, ' ');
        // "  --store-password-file FILE" has 28 characters and 29 with its blank, so it takes a
        // line of its own, without the trailing blank, and its help starts on the next line at the
        // same column.
        if (head.size() > column) {
            text += head.substr(0, head.find_last_not_of(' ') + 1) + "\n";
            head = std::string(column, ' ');
        }
        std::string help = option.help;
        // Indents each further line of the help under the first. The step of column + 1 passes the
        // line break and the blanks just put in, so the search goes on in the text itself.
        for (size_t at = 0; (at = help.find('\n', at)) != std::string::npos; at += column + 1)
            help.insert(at + 1, std::string(column, ' '));
        text += head + help + "\n";
    }
    text += "\n"
            "The log (standard error) has one line per event with its time and level; it never\n"
            "holds a password, a cookie or a key. On the first start the server makes the\n"
            "account \"admin\" with a random password and writes it to DIR/admin-password.txt\n"
            "(readable only by you); it shows the password itself only on a terminal.\n";
    return text;
}

namespace {

// The words of the command line into options, without the checks of the
// whole (ParseOptions makes those once the settings file is read too).
bool ParseWords(const std::vector<std::string>& arguments, ServerOptions& options, std::string& error)
{
    using style = po::command_line_style::style_t;
    // No abbreviations: a word is an option's whole name or nothing.
    const int rules = po::command_line_style::unix_style & ~style(po::command_line_style::allow_guessing);
    // Made outside the try block because the loop below needs it; parsed_options has no default
    // constructor, hence the null description.
    po::parsed_options parsed(nullptr);
    try {
        const po::options_description description = Description();
        // The result keeps a pointer to description, which ends with this block. Only
        // parsed.options, which owns its strings, may be used afterwards.
        parsed = po::command_line_parser(arguments).options(description).style(rules).run();
    } catch (const po::unknown_option& e) {
        error = "Unknown option: " + e.get_option_name();
        return false;
    } catch (const po::invalid_command_line_syntax& e) {
        if (e.kind() == po::invalid_syntax::missing_parameter)
            error = e.get_option_name() + " needs a value";
        else if (e.kind() == po::invalid_syntax::extra_parameter)
            error = e.get_option_name() + " takes no value";
        else
            error = e.what();
        return false;
    } catch (const po::too_many_positional_options_error&) {
        const auto word = std::find_if(arguments.begin(), arguments.end(),
                                       [](const std::string& w) { return w.empty() || w[0] != '-'; });
        error = "Unexpected word: " + (word != arguments.end() ? *word : std::string()) +
                " (every option starts with --)";
        return false;
    } catch (const po::error& e) {
        // The base class of the exceptions caught above, so it has to come last or their clearer
        // messages would not be reached.
        error = e.what();
        return false;
    }
    for (const po::option& given : parsed.options) {
        // No positional options are described to Boost, so a bare word comes through as an entry
        // with a position and no name, and it has to be refused here.
        if (given.position_key >= 0 || given.string_key.empty()) {
            error = "Unexpected word: " + (given.original_tokens.empty() ? std::string() : given.original_tokens.front()) +
                    " (every option starts with --)";
            return false;
        }
        const Option* option = Find(given.string_key);
        if (!option) {
            error = "Unknown option: --" + given.string_key;
            return false;
        }
        // A switch comes without a value and gets an empty string, which its apply function
        // ignores.
        const std::string value = given.value.empty() ? std::string() : given.value.front();
        if (!option->apply(option->name, value, options, error))
            return false;
    }
    return true;
}

} // namespace

bool ParseOptions(const std::vector<std::string>& arguments, ServerOptions& options, std::string& error)
{
    if (!ParseWords(arguments, options, error))
        return false;
    // Judged on the merged options, so the certificate may come from the settings file and the key
    // from the command line. One without the other is refused.
    if (options.listener.certificateFile.empty() != options.listener.keyFile.empty()) {
        error = "--cert and --key go together";
        return false;
    }
    // Help and version end here without opening the password file, so they still answer when that
    // file is missing or its permissions are refused. For the other commands this is the last
    // step, once both store and the file's name are known.
    return options.command == ServerOptions::Command::Help || options.command == ServerOptions::Command::Version ||
           AddStorePassword(options, error);
}

// ---- The settings file ----------------------------------------------------------------

namespace {

// A file written on another system may end its lines with \r.
std::string Trimmed(const std::string& text) { return SLib::STR_Trim(text, " \t\r"); }

} // namespace

// Applies the lines from top to bottom through the same apply functions as the command line and
// stops at the first bad one. Checks across options, such as cert with key, are left to
// ParseOptions.
bool ReadSettingsFile(const fs::path& file, bool chosen, ServerOptions& options, std::string& error)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "The settings file " + file.string() + " cannot be read";
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Counted before blank lines and comments are skipped, so the number in a message is the
        // one an editor shows.
        ++number;
        const std::string at = file.string() + " line " + std::to_string(number) + ": ";
        const std::string text = Trimmed(line);
        // A '#' starts a comment only as the first character after blanks; further on it is part
        // of the value, as in "alias = a#1".
        if (text.empty() || text[0] == '#')
            continue;
        // Only the first '=' splits the line, so "store = host=db dbname=t" gives the key store
        // and the value "host=db dbname=t".
        const size_t equals = text.find('=');
        if (equals == std::string::npos) {
            error = at + "expected KEY = VALUE, found \"" + text + "\"";
            return false;
        }
        const std::string key = Trimmed(text.substr(0, equals));
        std::string value = Trimmed(text.substr(equals + 1));
        // Takes off one surrounding pair of quotes, after the trimming, so quotes are the way to
        // keep blanks at the ends of a value. There are no escapes inside, and "" becomes empty
        // and is refused below.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // What the command line holds for a serving run; the account
        // commands stay on the command line, and only a file named with
        // --config may move the data folder (the default one lies inside it).
        const Option* option = Find(key);
        if (!option || !option->setting || (key == "data" && !chosen)) {
            error = at + "unknown setting \"" + key + "\"" +
                    (key == "data" ? " (the data folder's own settings file cannot move the data folder)" : "");
            return false;
        }
        if (value.empty()) {
            error = at + key + " needs a value";
            return false;
        }
        if (!option->value) {
            if (value != "true" && value != "false") {
                error = at + key + " is true or false";
                return false;
            }
            // A switch's apply function can only turn it on, so "false" is carried out here by
            // name. A new switch that the file may set needs its own line here, or its "false"
            // would be accepted without effect.
            if (value == "false") {
                if (key == "self-signed")
                    options.selfSigned = false;
                if (key == "browser-sign-in")
                    options.server.browserSignIn = false;
                continue;
            }
        }
        std::string why;
        if (!option->apply(option->name, value, options, why)) {
            error = at + (why.rfind("--", 0) == 0 ? why.substr(2) : why);
            return false;
        }
    }
    return true;
}

bool LoadOptions(const std::vector<std::string>& arguments, ServerOptions& options, std::string& error)
{
    // A first pass into a scratch object, only to learn --config, --data and the command. It also
    // means that a mistake on the command line is reported before a settings file is opened.
    ServerOptions given;
    if (!ParseWords(arguments, given, error))
        return false;
    fs::path file = given.settingsFile;
    const bool chosen = !file.empty();
    if (!chosen) {
        // The folder comes from the command line or the default, as the file that might name
        // another has not been read yet.
        file = (given.dataFolder.empty() ? DefaultDataFolder() : given.dataFolder) / kSettingsFile;
        std::error_code ec;
        // Without a file to read, the command line is all there is. The form of exists that takes
        // ec returns false on a file system error instead of throwing, so a folder that cannot be
        // looked into counts as having no settings file.
        if (given.command == ServerOptions::Command::Help || given.command == ServerOptions::Command::Version ||
            !fs::exists(file, ec))
            return ParseOptions(arguments, options, error);
    }
    // The file first, the command line over it.
    options = ServerOptions();
    // The command line is parsed a second time so that it lands on top: "port = 9100" in the file
    // and --port 9200 give 9200. A switch the file turned on stays on, as the command line has no
    // form that turns it off.
    return ReadSettingsFile(file, chosen, options, error) && ParseOptions(arguments, options, error);
}

} // namespace DataServer
