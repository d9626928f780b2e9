// Options, account commands and the serving run of tarvo-server.
#include "dataserver/ServerMain.h"

#include "core/StringLib.h"
#include "dataserver/Accounts.h"
#include "dataserver/PostgresStore.h"
#include "dataserver/SqliteStore.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <istream>
#include <memory>
#include <ostream>

namespace DataServer {

namespace fs = std::filesystem;

// Takes the program from its command line to a listening server or a finished account command.
// ServerMain calls LoadOptions, which lays the command line over an optional settings file; both
// go through ParseWords, so they share ranges and messages. It then opens the store and makes sure
// an administrator exists. An account command ends there, while a serving run goes on to settle
// TLS, clear old uploads and start the listener. Failures travel back as false with a reason in
// error, and ServerMain prints them and picks the exit code.
fs::path DefaultDataFolder()
{
    // A variable that is set but empty counts as unset, here and for HOME.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return fs::path(xdg) / "tarvo-server";
    const char* home = std::getenv("HOME");
    // Without HOME the path is relative, so the data folder then depends on the directory the
    // server is started in.
    return fs::path(home && *home ? home : ".") / ".local" / "share" / "tarvo-server";
}

// Only the data folder's default is worked out here. The other defaults are plain text and have to
// be changed together with the values in ServerOptions.
std::string UsageText()
{
    return "Usage: tarvo-server [options]\n"
           "       tarvo-server --add-user NAME [--access viewer|editor|admin] [--groups LIST] [--email ADDRESS]\n"
           "       tarvo-server --set-password NAME   (reads the new password from standard input)\n"
           "\n"
           "The data server of Tarvo: keeps uploaded tables, dashboards and accounts in SQLite\n"
           "files in one data folder (or in a PostgreSQL database, with --store) and answers\n"
           "the program's requests over websockets.\n"
           "\n"
           "Options:\n"
           "  --data DIR            data folder (default: " + DefaultDataFolder().string() + ")\n"
           "  --config FILE         settings file of lines \"key = value\" with these options'\n"
           "                        names (store, port, cert, max-rows, self-signed = true, ...);\n"
           "                        without it DIR/tarvo-server.conf is read when there is one;\n"
           "                        the command line wins over the file\n"
           "  --store URI           keep tables, accounts and dashboards in PostgreSQL instead:\n"
           "                        postgresql://USER@HOST:PORT/DATABASE (the login needs\n"
           "                        CREATEROLE: it makes a reader login per group, which the\n"
           "                        database must let connect; DIR still holds uploads in\n"
           "                        progress and TLS)\n"
           "  --store-connections N database connections the server keeps (default 8)\n"
           "  --listen ADDRESS      address to listen on (default 127.0.0.1); any address but\n"
           "                        this computer's own needs TLS\n"
           "  --port N              port (default 9002; 0 picks a free one)\n"
           "  --cert FILE           TLS certificate chain (PEM)\n"
           "  --key FILE            TLS private key (PEM)\n"
           "  --self-signed         make (once) and use a self-signed pair in DIR/tls\n"
           "  --browser-sign-in     the program signs in through the web browser\n"
           "  --alias NAME          the connection name the program lists (default tarvo)\n"
           "  --max-rows N          rows one query may return (default 10000000)\n"
           "  --max-seconds S       time one query may run (default 30)\n"
           "  --max-result-mb N     result size of one query (default 1024)\n"
           "  --max-message-mb N    size of one incoming message (default 256)\n"
           "  --max-upload-mb N     size of one uploaded table stream (default 65536)\n"
           "  --max-connections N   connections at once (default 256)\n"
           "  --workers N           threads that run requests (default 4)\n"
           "  --help                this text\n"
           "\n"
           "On the first start the server makes the account \"admin\" with a random password,\n"
           "prints it once and writes it to DIR/admin-password.txt (readable only by you).\n";
}

namespace {

// Accepts plain digits only: no sign, space or empty text. At most 18 digits stay below 10 to the
// 18th, which fits 64 bits, so std::stoull cannot throw.
bool Number(const std::string& text, uint64_t& value)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 18)
        return false;
    value = std::stoull(text);
    return true;
}

} // namespace

namespace {

// The words of the command line into options, without the checks of the
// whole (ParseOptions makes those once the settings file is read too).
bool ParseWords(const std::vector<std::string>& arguments, ServerOptions& options, std::string& error)
{
    // Options take effect in order, so a repeated one keeps its last value. On an error the ones
    // before it are already in options.
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        // Help does not end the loop: a later unknown option still fails, and a later --add-user
        // or --set-password replaces the command.
        if (option == "--help" || option == "-h") {
            options.command = ServerOptions::Command::Help;
            continue;
        }
        if (option == "--self-signed") {
            options.selfSigned = true;
            continue;
        }
        if (option == "--browser-sign-in") {
            options.server.browserSignIn = true;
            continue;
        }
        static const std::vector<std::string> kValued = {
            "--data",          "--listen",         "--port",          "--cert",       "--key",
            "--alias",         "--max-rows",       "--max-seconds",   "--max-result-mb", "--max-message-mb",
            "--max-upload-mb", "--max-connections", "--workers",      "--add-user",   "--set-password",
            "--access",        "--groups",         "--email",         "--store",      "--store-connections",
            "--config"};
        // Each name in the list needs a branch in the chain below. A name without one would be
        // accepted and its value silently dropped.
        if (std::find(kValued.begin(), kValued.end(), option) == kValued.end()) {
            error = "Unknown option: " + option;
            return false;
        }
        if (i + 1 >= arguments.size()) {
            error = option + " needs a value";
            return false;
        }
        // The next word is taken as the value whatever it looks like, so "--alias --port" sets the
        // alias to "--port".
        const std::string& value = arguments[++i];
        uint64_t n = 0;
        // Leaves the number in n, or sets the error: "--port 70000" gives "--port takes a number
        // from 0 to 65535". The ranges also keep the narrowing casts below from losing digits.
        const auto number = [&](uint64_t low, uint64_t high) {
            if (Number(value, n) && n >= low && n <= high)
                return true;
            error = option + " takes a number from " + std::to_string(low) + " to " + std::to_string(high);
            return false;
        };
        if (option == "--data")
            options.dataFolder = value;
        else if (option == "--config")
            options.settingsFile = value;
        else if (option == "--store") {
            if (!IsPostgresLocation(value)) {
                error = "--store takes a postgresql:// connection string (SQLite in --data is the default)";
                return false;
            }
            options.store = value;
        } else if (option == "--store-connections") {
            if (!number(1, 1000))
                return false;
            options.storeConnections = int(n);
        }
        else if (option == "--listen")
            options.listener.address = value;
        else if (option == "--port") {
            if (!number(0, 65535))
                return false;
            options.listener.port = uint16_t(n);
        } else if (option == "--cert")
            options.listener.certificateFile = value;
        else if (option == "--key")
            options.listener.keyFile = value;
        else if (option == "--alias")
            options.server.alias = value;
        else if (option == "--max-rows") {
            if (!number(1, 1'000'000'000'000))
                return false;
            options.server.limits.maxRows = int64_t(n);
        } else if (option == "--max-seconds") {
            if (!number(1, 86'400))
                return false;
            options.server.limits.maxTime = std::chrono::seconds(n);
        } else if (option == "--max-result-mb") {
            if (!number(1, 1 << 20))
                return false;
            // Megabytes become bytes by a shift of 20: 1024 turns into 1073741824. The largest
            // value allowed, 2 to the 20th, gives 2 to the 40th, far from overflowing 64 bits.
            options.server.limits.maxBytes = n << 20;
        } else if (option == "--max-message-mb") {
            if (!number(1, 4000))
                return false;
            // The upper bound of 4000 MB is 4194304000 bytes, which stays below 2 to the 32nd.
            options.listener.maxMessageBytes = n << 20;
        } else if (option == "--max-upload-mb") {
            if (!number(1, 1 << 24))
                return false;
            options.server.maxUploadBytes = n << 20;
        } else if (option == "--max-connections") {
            if (!number(1, 100'000))
                return false;
            options.listener.maxConnections = size_t(n);
        } else if (option == "--workers") {
            if (!number(1, 256))
                return false;
            options.listener.workers = int(n);
        } else if (option == "--add-user") {
            // Both account commands share userName, so when both are given the last one decides
            // the command and the name.
            options.command = ServerOptions::Command::AddUser;
            options.userName = value;
        } else if (option == "--set-password") {
            options.command = ServerOptions::Command::SetPassword;
            options.userName = value;
        } else if (option == "--access")
            options.access = value;
        else if (option == "--groups")
            options.groups = value;
        else if (option == "--email")
            options.email = value;
    }
    return true;
}

} // namespace

// Adds to what options already holds, which is how the command line lands on top of the settings
// file.
bool ParseOptions(const std::vector<std::string>& arguments, ServerOptions& options, std::string& error)
{
    if (!ParseWords(arguments, options, error))
        return false;
    // Checked on the merged options rather than word by word, so the certificate may come from the
    // settings file and the key from the command line.
    if (options.listener.certificateFile.empty() != options.listener.keyFile.empty()) {
        error = "--cert and --key go together";
        return false;
    }
    return true;
}

// ---- The settings file ----------------------------------------------------------------

namespace {

// A file written on another system may end its lines with \r.
std::string Trimmed(const std::string& text) { return SLib::STR_Trim(text, " \t\r"); }

} // namespace

// Turns each "key = value" line into the words "--key value" for ParseWords. The first bad line
// ends the reading, and its error names the file and line; settings from earlier lines are already
// in options by then.
bool ReadSettingsFile(const fs::path& file, bool chosen, ServerOptions& options, std::string& error)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "The settings file " + file.string() + " cannot be read";
        return false;
    }
    // What the command line holds for a serving run; the account commands
    // stay on the command line, and only a file named with --config may
    // move the data folder (the default one lies inside it).
    static const std::vector<std::string> kKeys = {
        "store",   "store-connections", "listen",        "port",           "cert",          "key",
        "alias",   "max-rows",          "max-seconds",   "max-result-mb",  "max-message-mb", "max-upload-mb",
        "max-connections", "workers",   "self-signed",   "browser-sign-in", "data"};
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank lines and comments are counted too, so the number in an error is the one an editor
        // shows.
        ++number;
        const std::string at = file.string() + " line " + std::to_string(number) + ": ";
        const std::string text = Trimmed(line);
        // A # starts a comment only at the beginning of a line; further on it belongs to the
        // value.
        if (text.empty() || text[0] == '#')
            continue;
        // The first = divides the line, so a value may contain more of them: "store = a=b" has the
        // value "a=b".
        const size_t equals = text.find('=');
        if (equals == std::string::npos) {
            error = at + "expected KEY = VALUE, found \"" + text + "\"";
            return false;
        }
        const std::string key = Trimmed(text.substr(0, equals));
        std::string value = Trimmed(text.substr(equals + 1));
        // One pair of quotes is taken off after trimming, which lets a value keep spaces at its
        // ends. The length check keeps a lone quote from counting as both; a value of just two
        // quotes becomes empty and is refused below.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // Checked against this list first, because ParseWords would also take account commands and
        // --config. A key missing here is unknown in the file even when the command line has it.
        if (std::find(kKeys.begin(), kKeys.end(), key) == kKeys.end() || (key == "data" && !chosen)) {
            error = at + "unknown setting \"" + key + "\"" +
                    (key == "data" ? " (the data folder's own settings file cannot move the data folder)" : "");
            return false;
        }
        if (value.empty()) {
            error = at + key + " needs a value";
            return false;
        }
        std::vector<std::string> words;
        // On the command line this switch and browser-sign-in stand without a value, so they
        // cannot go through ParseWords as a pair and are handled here.
        if (key == "self-signed") {
            if (value != "true" && value != "false") {
                error = at + "self-signed is true or false";
                return false;
            }
            options.selfSigned = value == "true";
            continue;
        }
        if (key == "browser-sign-in") {
            if (value != "true" && value != "false") {
                error = at + "browser-sign-in is true or false";
                return false;
            }
            options.server.browserSignIn = value == "true";
            continue;
        }
        words = {"--" + key, value};
        std::string why;
        if (!ParseWords(words, options, why)) {
            // The message speaks of the key as the file writes it: "--port takes a number" becomes
            // "port takes a number". Only dashes at the very start are cut.
            error = at + (why.rfind("--", 0) == 0 ? why.substr(2) : why);
            return false;
        }
    }
    return true;
}

// Reads the command line twice. The first pass, into given, only finds out which settings file
// applies; the second lays the command line over that file, so port = 9100 in the file and --port
// 9200 end as 9200.
bool LoadOptions(const std::vector<std::string>& arguments, ServerOptions& options, std::string& error)
{
    ServerOptions given;
    if (!ParseWords(arguments, given, error))
        return false;
    fs::path file = given.settingsFile;
    const bool chosen = !file.empty();
    if (!chosen) {
        // The default file is looked for in the folder the command line names, so --data also
        // selects the settings that go with it.
        file = (given.dataFolder.empty() ? DefaultDataFolder() : given.dataFolder) / kSettingsFile;
        std::error_code ec;
        // The default file is optional, and a request for help does not read it, so a mistake in
        // it cannot hide the usage text. With the error code a failed lookup counts as no file
        // instead of throwing. A file named with --config is always read, and fails when it cannot
        // be opened.
        if (given.command == ServerOptions::Command::Help || !fs::exists(file, ec))
            return ParseOptions(arguments, options, error);
    }
    // The file first, the command line over it.
    options = ServerOptions();
    // The order matters twice: the command line must come last to win, and an error in the file
    // keeps it from being applied at all.
    return ReadSettingsFile(file, chosen, options, error) && ParseOptions(arguments, options, error);
}

// ---- The self-signed pair -------------------------------------------------------------

namespace {

// Writes one of the two: the certificate when there is one, otherwise the private key, without a
// passphrase.
bool WritePem(const fs::path& path, X509* certificate, EVP_PKEY* key)
{
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file)
        return false;
    // The mode is narrowed while the file is still empty, before the first byte of the key is
    // written.
    if (!certificate)
        ::fchmod(fileno(file), 0600);
    const bool ok = certificate ? PEM_write_X509(file, certificate) == 1
                                : PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    // Closing comes first in the test so that it happens even after a failed write. It also
    // flushes, so a full disk may only show here.
    return std::fclose(file) == 0 && ok;
}

// The certificate stands as both issuer and subject in the context, as it signs itself.
bool AddExtension(X509* certificate, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension)
        return false;
    const bool ok = X509_add_ext(certificate, extension, -1) == 1;
    // X509_add_ext stores its own copy, so the extension is freed whether or not adding it worked.
    X509_EXTENSION_free(extension);
    return ok;
}

} // namespace

bool MakeSelfSignedPair(const fs::path& folder, std::string& certificate, std::string& key, std::string& error)
{
    // The paths are handed back in both cases, for an existing pair and for a new one.
    certificate = (folder / "server.pem").string();
    key = (folder / "server-key.pem").string();
    // A pair is reused only when both files exist. If one is missing both are made anew, because a
    // key and a certificate from different runs would not match.
    if (fs::exists(certificate) && fs::exists(key))
        return true;
    std::error_code ec;
    // The error is not looked at here: if the folder is missing, writing the key fails and reports
    // it.
    fs::create_directories(folder, ec);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(EVP_EC_gen("P-256"), &EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), &X509_free);
    bool ok = pkey && cert;
    if (ok) {
        // The field counts from zero, so 2 means X.509 version 3, the one that has extensions.
        X509_set_version(cert.get(), 2);
        // The time serves as serial number, so pairs made in different seconds differ in it.
        ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), long(std::time(nullptr)));
        // Validity starts an hour back, so a client whose clock runs a little behind does not find
        // the certificate not yet valid.
        X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert.get()), 365L * 24 * 3600);
        X509_set_pubkey(cert.get(), pkey.get());
        // The name still belongs to the certificate: the entries go straight into its subject, and
        // nothing is freed here.
        X509_NAME* name = X509_get_subject_name(cert.get());
        X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("tarvo-server"),
                                   -1, -1, 0);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1,
                                   -1, 0);
        // Copies the subject, so it has to follow the last entry. Equal names for issuer and
        // subject are what a self-signed certificate shows.
        X509_set_issuer_name(cert.get(), name);
        // The extensions come before the signature, which covers them. Clients match the host
        // against the alternative names, so the pair fits connections to this computer by
        // localhost or its loopback addresses. The first step that fails skips the rest; a key
        // left without a certificate is replaced on the next start.
        ok = AddExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE") &&
             AddExtension(cert.get(), NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1,IP:::1") &&
             X509_sign(cert.get(), pkey.get(), EVP_sha256()) > 0 && WritePem(key, nullptr, pkey.get()) &&
             WritePem(certificate, cert.get(), nullptr);
    }
    if (!ok)
        error = "The self-signed certificate could not be made in " + folder.string();
    return ok;
}

// ---- The run --------------------------------------------------------------------------

int ServerMain(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out, std::ostream& err)
{
    // The exit codes are 0 for success, 2 for options that cannot be used as given and 1 for
    // something that failed while running.
    ServerOptions options;
    std::string error;
    if (!LoadOptions(arguments, options, error)) {
        err << "tarvo-server: " << error << "\n" << UsageText();
        return 2;
    }
    if (options.command == ServerOptions::Command::Help) {
        out << UsageText();
        return 0;
    }
    const fs::path folder = options.dataFolder.empty() ? DefaultDataFolder() : options.dataFolder;
    // Stays null when the chosen store does not open; the one test below then reports the error
    // for both kinds.
    std::unique_ptr<Store> opened;
    if (options.store.empty()) {
        auto sqlite = std::make_unique<SqliteStore>();
        if (sqlite->Open(folder, error))
            opened = std::move(sqlite);
    } else {
        // The folder still holds the first password, uploads in progress and TLS.
        std::error_code ec;
        fs::create_directories(folder, ec);
        // Cuts the folder down to its owner, replacing whatever mode it had.
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
        auto postgres = std::make_unique<PostgresStore>();
        if (postgres->Open(options.store, error, options.storeConnections))
            opened = std::move(postgres);
    }
    if (!opened) {
        err << "tarvo-server: " << error << "\n";
        return 1;
    }
    Store& store = *opened;
    std::string firstPassword;
    // Runs before the account commands, so --add-user on an empty store also makes the
    // administrator and prints that password first.
    if (!EnsureAdministrator(store, folder, firstPassword, error)) {
        err << "tarvo-server: " << error << "\n";
        return 1;
    }
    // Empty when accounts existed already, so the password is shown only in the run that made it.
    if (!firstPassword.empty())
        out << "First start: sign in as \"" << kAdministrator << "\" with the password " << firstPassword
            << "\n(also written to " << (folder / kPasswordFile).string() << ")\n";

    if (options.command == ServerOptions::Command::AddUser) {
        UserRecord user;
        user.name = options.userName;
        user.email = options.email;
        user.groups = SplitNames(options.groups);
        user.created = int64_t(std::time(nullptr));
        if (!ValidUserName(user.name)) {
            err << "tarvo-server: " << kUserNameRule << "\n";
            return 2;
        }
        if (!AccessFromName(options.access, user.access)) {
            err << "tarvo-server: --access is viewer, editor or admin\n";
            return 2;
        }
        UserRecord existing;
        // Looked up first so that adding a user cannot overwrite an account of the same name.
        if (store.FindUser(user.name, existing)) {
            err << "tarvo-server: the user " << user.name << " exists already\n";
            return 1;
        }
        const std::string password = RandomText(16);
        // Only the hash goes into the record, so the line printed below is the one place where
        // this password appears.
        user.passwordHash = HashPassword(password);
        if (!store.SaveUser(user, error)) {
            err << "tarvo-server: " << error << "\n";
            return 1;
        }
        out << "Added " << user.name << " (" << AccessName(user.access) << ") with the password " << password
            << "\n";
        return 0;
    }
    if (options.command == ServerOptions::Command::SetPassword) {
        UserRecord user;
        if (!store.FindUser(options.userName, user)) {
            err << "tarvo-server: no user " << options.userName << "\n";
            return 1;
        }
        std::string password;
        std::getline(in, password);
        // std::getline removes the \n but leaves the \r of a line that ended in \r\n, which would
        // otherwise become part of the password.
        while (!password.empty() && (password.back() == '\r' || password.back() == '\n'))
            password.pop_back();
        // Here chosen means that the server picks the password: an empty line or the end of the
        // input asks for a random one.
        const bool chosen = password.empty();
        if (chosen)
            password = RandomText(16);
        user.passwordHash = HashPassword(password);
        if (!store.SaveUser(user, error)) {
            err << "tarvo-server: " << error << "\n";
            return 1;
        }
        // A typed password is not repeated in the output; a random one has to be, as nobody has
        // seen it yet.
        out << "The password of " << user.name << " is set" << (chosen ? " to " + password : std::string()) << "\n";
        return 0;
    }

    // A certificate given by name wins over --self-signed. Testing the certificate alone is
    // enough, here and for secure, since ParseOptions lets it through only together with a key.
    if (options.selfSigned && options.listener.certificateFile.empty() &&
        !MakeSelfSignedPair(folder / "tls", options.listener.certificateFile, options.listener.keyFile, error)) {
        err << "tarvo-server: " << error << "\n";
        return 1;
    }
    const bool secure = !options.listener.certificateFile.empty();
    // Said here in plain words: the TLS library's own words for a missing
    // file are "asio.ssl error".
    for (const std::string& file : {options.listener.certificateFile, options.listener.keyFile})
        if (secure && !std::ifstream(file)) {
            err << "tarvo-server: the TLS file " << file << " cannot be read\n";
            return 1;
        }
    // Comes after the self-signed pair is settled, so that --self-signed counts as TLS. Loopback
    // traffic does not leave the computer and may go without.
    if (!secure && !IsLoopbackAddress(options.listener.address)) {
        err << "tarvo-server: passwords would cross the network unencrypted: listening on "
            << options.listener.address << " needs --cert and --key (or --self-signed)\n";
        return 2;
    }
    // Passes on the resolved folder, so the server core also sees the default when no --data was
    // given.
    options.server.dataFolder = folder;
    std::error_code ec;
    // Done before the listener starts, when this run has no upload of its own yet. The account
    // commands have returned by now, so adding a user does not remove the pieces a running server
    // is still collecting.
    fs::remove_all(folder / "uploads", ec); // pieces of uploads that never finished
    // The core works on the store and the listener on the core. Declared in this order they are
    // destroyed in reverse, so neither outlives what it refers to.
    ServerCore core(store, options.server);
    Listener listener(core, options.listener);
    if (!listener.Start(error)) {
        err << "tarvo-server: " << error << "\n";
        return 1;
    }
    listener.WatchSignals();
    const std::string& address = options.listener.address;
    // Printed after the start so that the port is the real one, also with --port 0. An address
    // containing colons is IPv6 and gets brackets to set it apart from the port. std::endl
    // flushes, so a program waiting for this line sees it at once.
    out << "tarvo-server listening on " << (secure ? "wss://" : "ws://")
        << (address.find(':') != std::string::npos ? "[" + address + "]" : address) << ":"
        << listener.Port() << " (data in " << (options.store.empty() ? folder.string() : std::string("PostgreSQL"))
        << ")" << std::endl;
    listener.Run(true);
    out << "tarvo-server stopped" << std::endl;
    return 0;
}

} // namespace DataServer
