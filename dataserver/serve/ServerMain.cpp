// Options, account commands and the serving run of tarvo-server.
#include "dataserver/serve/ServerMain.h"

#include "core/basics/StringLib.h"
#include "core/basics/Version.h"
#include "core/system/FreeMemory.h"
#include "dataserver/publish/WebEvaluation.h"
#include "dataserver/publish/WebSessions.h"
#include "dataserver/store/Accounts.h"
#include "dataserver/store/PostgresStore.h"
#include "dataserver/store/ServerLog.h"
#include "dataserver/store/SqliteStore.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <istream>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <thread>

namespace DataServer {

namespace fs = std::filesystem;

namespace {

// The server's log for one run: stamped lines on standard error at the
// chosen level; the console as it was once the run ends.
class ConsoleLog {
public:
    explicit ConsoleLog(Report::Level level) : m_level(Report::ConsoleLevel())
    {
        Report::SetConsoleLevel(level);
        Report::SetConsoleStamp(true);
    }
    ~ConsoleLog()
    {
        Report::SetConsoleLevel(m_level);
        Report::SetConsoleStamp(false);
    }

private:
    Report::Level m_level;
};

// "PID PORT" of the serving process in its data folder while it serves, so
// that a script can tell this folder's server from anything else that
// answers on a port. Removed on a clean stop; a killed server's file names
// a process that is gone.
class RunningFile {
public:
    RunningFile(fs::path file, uint16_t port) : m_file(std::move(file))
    {
        m_text = std::to_string(::getpid()) + " " + std::to_string(port) + "\n";
        std::ofstream(m_file, std::ios::trunc) << m_text;
    }
    ~RunningFile() { Remove(); }
    void Remove()
    {
        std::ifstream in(m_file);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::error_code ec;
        if (!m_text.empty() && text == m_text)
            fs::remove(m_file, ec);
        m_text.clear();
    }

private:
    fs::path m_file;
    std::string m_text;
};

void RefusePlainListen(const std::string& address)
{
    Report::Error("passwords would cross the network unencrypted: listening on " + address +
                  " needs --cert and --key (or --self-signed)");
}

} // namespace

// ---- The self-signed pair -------------------------------------------------------------

namespace {

bool WritePem(const fs::path& path, X509* certificate, EVP_PKEY* key)
{
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file)
        return false;
    if (!certificate)
        ::fchmod(fileno(file), 0600);
    const bool ok = certificate ? PEM_write_X509(file, certificate) == 1
                                : PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    return std::fclose(file) == 0 && ok;
}

bool AddExtension(X509* certificate, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension)
        return false;
    const bool ok = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return ok;
}

} // namespace

bool MakeSelfSignedPair(const fs::path& folder, std::string& certificate, std::string& key, std::string& error)
{
    certificate = (folder / "server.pem").string();
    key = (folder / "server-key.pem").string();
    if (fs::exists(certificate) && fs::exists(key))
        return true;
    std::error_code ec;
    fs::create_directories(folder, ec);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(EVP_EC_gen("P-256"), &EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), &X509_free);
    bool ok = pkey && cert;
    if (ok) {
        X509_set_version(cert.get(), 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), long(std::time(nullptr)));
        X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert.get()), 365L * 24 * 3600);
        X509_set_pubkey(cert.get(), pkey.get());
        X509_NAME* name = X509_get_subject_name(cert.get());
        X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("tarvo-server"),
                                   -1, -1, 0);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1,
                                   -1, 0);
        X509_set_issuer_name(cert.get(), name);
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

// Each connection, waiting or signed in, holds a file: the soft limit a
// service starts with (1024 under systemd) is less than the listener's own
// bounds add up to, so the server takes all its hard limit allows.
// The limit it then has bounds the listener's connections (FitToOpenFiles),
// which the log says when it lowers them.
static void RaiseOpenFileLimit(ListenerSettings& listener)
{
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0)
        return;
    if (files.rlim_cur < files.rlim_max) {
        const rlim_t was = files.rlim_cur;
        files.rlim_cur = files.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &files) != 0) {
            Report::Warning("the server may keep only " + std::to_string(was) + " files open: " + std::strerror(errno));
            files.rlim_cur = was;
        }
    }
    if (files.rlim_cur == RLIM_INFINITY)
        return;
    if (const std::string said = FitToOpenFiles(listener, uint64_t(files.rlim_cur)); !said.empty())
        Report::Warning(said);
}

// ---- The readers' lanes and memory --------------------------------------------------

void SetStatementLanes(Store& store, ListenerSettings& listener, int statements)
{
    const int workers = std::max(1, listener.workers);
    statements = std::max(1, statements);
    if (listener.workersPerAccount <= 0)
        listener.workersPerAccount = std::max(1, workers / 4);
    listener.workers = workers + statements;
    store.Lanes().Set(statements, workers - 1);
}

ReaderMemory SumReaderMemory(ServerOptions& options, uint64_t machine, uint64_t processMemory)
{
    ReaderMemory sum;
    sum.machine = machine;
    sum.statements = std::max(1, options.statements);
    const bool postgres = !options.store.empty();
    if (postgres) {
        const int most = std::max(1, options.storeConnections - 1);
        sum.lowered = sum.statements > most;
        sum.statements = std::min(sum.statements, most);
        sum.backend = options.storeBackendBytes;
        sum.backends = uint64_t(sum.statements) * sum.backend;
    }
    if (!options.memoryChosen) {
        const uint64_t known = processMemory == UINT64_MAX || processMemory == 0 ? processMemory
                               : processMemory > sum.backends                  ? processMemory - sum.backends
                                                                               : MemoryBudget::kLeast;
        options.server.memory = MemoryBudget::Of(MemoryBudget::DefaultTotal(known));
    }
    sum.own = options.server.memory.total;
    return sum;
}

namespace {

std::string MiB(uint64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

} // namespace

std::string ReaderMemory::Said(const ServerOptions& options) const
{
    std::string text = "readers: at most " + std::to_string(statements) + " statements at once (--statements";
    if (lowered)
        text += " " + std::to_string(options.statements) + ", lowered to --store-connections " +
                std::to_string(options.storeConnections) + " less one kept for the server's own lookups";
    text += "), one of them kept for statements of at most " +
            std::to_string(StatementLanes::kShortTime.count()) + " ms";
    if (options.store.empty())
        return text;
    text += "; their PostgreSQL backends hold at most " + std::to_string(statements) + " x " +
            MiB(options.storeBackendBytes) + " (--store-backend-mb, the database's LimitAS) = " + MiB(backends) +
            ", beside this server's " + MiB(own) + " (--max-held-mb): " + MiB(backends + own) + " of the machine's " +
            (machine == UINT64_MAX ? std::string("unknown memory") : MiB(machine));
    return text;
}

std::string ReaderMemory::Warning() const
{
    if (backends == 0 || machine == UINT64_MAX || backends + own <= machine)
        return {};
    return "the store's readers may hold " + MiB(backends) + " (--statements " + std::to_string(statements) +
           " x --store-backend-mb " + std::to_string(backend >> 20) + ") beside this server's " + MiB(own) + " (--max-held-mb): " + MiB(backends + own) +
           ", more than the machine's " + MiB(machine) +
           "; lower --statements, or --store-backend-mb with the database's LimitAS, or --max-held-mb";
}

// The machine's memory, MemTotal of /proc/meminfo; UINT64_MAX unread.
static uint64_t MachineTotal()
{
    std::ifstream in("/proc/meminfo");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return MeminfoBytes(text, "MemTotal:");
}

// How long a stop may take in all: the listener's own waits (the closing
// handshakes, the requests running, its threads) are a few seconds; past
// this something waits that would never end.
constexpr std::chrono::seconds kStopBound{30};

// ---- The stop's bound ----------------------------------------------------------------

StopBound::~StopBound()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ended = true;
        m_stopping = nullptr;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void StopBound::Watch(std::function<bool()> stopping)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = std::move(stopping);
    }
}

void StopBound::Begun()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_begun = true;
        m_stopping = nullptr;
    }
    m_changed.notify_all();
}

void StopBound::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    std::optional<std::chrono::steady_clock::time_point> since;
    while (!m_ended) {
        // The listener's flag is read every moment: its stop begins on its
        // own loop, on a signal.
        m_changed.wait_for(lock, std::chrono::milliseconds(100));
        if (m_ended)
            return;
        if (!since && (m_begun || (m_stopping && m_stopping())))
            since = std::chrono::steady_clock::now();
        if (since && std::chrono::steady_clock::now() - *since >= m_bound) {
            Report::Error("the stop did not end within " + std::to_string(m_bound.count() / 1000) +
                          " s: the server ends now, its store's transactions rolling back what they had not committed");
            std::fflush(nullptr);
            std::_Exit(1);
        }
    }
}

// A test's way to end the server between an upload's store and its
// answer, as a stop or a kill there would: TARVO_SERVER_TEST_AFTER_STORE
// "stop" sends the server SIGTERM and goes on once its stop has begun,
// "kill" sends it SIGKILL. Only a build with the tests has it.
static void EndAfterStoreForTests(ServerCore& core, Listener& listener)
{
#ifdef TARVO_SERVER_TEST_HOOKS
    const char* how = std::getenv("TARVO_SERVER_TEST_AFTER_STORE");
    if (!how)
        return;
    if (std::string(how) == "kill")
        core.SetStoredHook([](const std::string&) { ::kill(::getpid(), SIGKILL); });
    else if (std::string(how) == "stop")
        core.SetStoredHook([&listener](const std::string&) {
            ::kill(::getpid(), SIGTERM);
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!listener.Stopping() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });
#else
    (void)core;
    (void)listener;
#endif
}

namespace {

// The store the options name: the SQLite file in `folder`, or PostgreSQL.
std::unique_ptr<Store> OpenStore(const ServerOptions& options, const fs::path& folder, std::string& error)
{
    if (options.store.empty()) {
        auto sqlite = std::make_unique<SqliteStore>();
        return sqlite->Open(folder, error, options.storeWait) ? std::move(sqlite) : nullptr;
    }
    // The folder still holds the first password, uploads in progress and TLS.
    std::error_code ec;
    fs::create_directories(folder, ec);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
    auto postgres = std::make_unique<PostgresStore>();
    return postgres->Open(options.store, error, options.storeConnections) ? std::move(postgres) : nullptr;
}

// Shown only to a person at a terminal: a service's output goes to a
// journal that others may read.
void SayFirstPassword(std::ostream& out, bool outIsTerminal, const std::string& firstPassword, const fs::path& folder)
{
    if (firstPassword.empty())
        return;
    if (outIsTerminal)
        out << Report::TimeStamp() << "First start: sign in as \"" << kAdministrator << "\" with the password "
            << firstPassword << " (also written to " << (folder / kPasswordFile).string() << ")" << std::endl;
    else
        out << Report::TimeStamp() << "First start: sign in as \"" << kAdministrator << "\" with the password in "
            << (folder / kPasswordFile).string() << " (readable only by its owner)" << std::endl;
}

int AddUser(Store& store, const ServerOptions& options, std::ostream& out)
{
    UserRecord user;
    user.name = options.userName;
    user.email = options.email;
    user.groups = SplitNames(options.groups);
    user.created = int64_t(std::time(nullptr));
    if (!ValidUserName(user.name)) {
        Report::Error(kUserNameRule);
        return 2;
    }
    if (!AccessFromName(options.access, user.access)) {
        Report::Error("--access is viewer, editor or admin");
        return 2;
    }
    UserRecord existing;
    if (store.FindUser(user.name, existing)) {
        Report::Error("the user " + user.name + " exists already");
        return 1;
    }
    const std::string password = RandomText(16);
    user.passwordHash = HashPassword(password);
    std::string error;
    if (!store.SaveUser(user, error)) {
        Report::Error(error);
        return 1;
    }
    out << "Added " << user.name << " (" << AccessName(user.access) << ") with the password " << password << "\n";
    Log::AccountsChanged("", {user}, 0);
    return 0;
}

// The password read from `in`, or a random one when the line is empty.
int SetPassword(Store& store, const ServerOptions& options, std::istream& in, std::ostream& out)
{
    UserRecord user;
    if (!store.FindUser(options.userName, user)) {
        Report::Error("no user " + options.userName);
        return 1;
    }
    std::string password;
    std::getline(in, password);
    while (!password.empty() && (password.back() == '\r' || password.back() == '\n'))
        password.pop_back();
    const bool chosen = password.empty();
    if (chosen)
        password = RandomText(16);
    user.passwordHash = HashPassword(password);
    std::string error;
    if (!store.SaveUser(user, error)) {
        Report::Error(error);
        return 1;
    }
    out << "The password of " << user.name << " is set" << (chosen ? " to " + password : std::string()) << "\n";
    Log::AccountsChanged("", {user}, 0);
    return 0;
}

// Listens until a signal or a stop, with TLS where the options give it (or
// made for a self-signed listener).
// The run's last line, once nothing of it answers any more.
void SayStopped(std::ostream& out) { out << Report::TimeStamp() << "tarvo-server stopped" << std::endl; }

int Serve(Store& store, ServerOptions& options, const fs::path& folder, std::ostream& out, bool& listened)
{
    std::string error;
    if (options.selfSigned && options.listener.certificateFile.empty() &&
        !MakeSelfSignedPair(folder / "tls", options.listener.certificateFile, options.listener.keyFile, error)) {
        Report::Error(error);
        return 1;
    }
    const bool secure = !options.listener.certificateFile.empty();
    // Said here in plain words: the TLS library's own words for a missing
    // file are "asio.ssl error".
    for (const std::string& file : {options.listener.certificateFile, options.listener.keyFile})
        if (secure && !std::ifstream(file)) {
            Report::Error("the TLS file " + file + " cannot be read");
            return 1;
        }
    if (!secure && !IsLoopbackAddress(options.listener.address)) {
        RefusePlainListen(options.listener.address);
        return 2;
    }
    options.server.dataFolder = folder;
    std::error_code ec;
    fs::remove_all(folder / "uploads", ec); // pieces of uploads that never finished
    RaiseOpenFileLimit(options.listener);
    const ReaderMemory readers = SumReaderMemory(options, MachineTotal(), MachineMemory());
    SetStatementLanes(store, options.listener, readers.statements);
    // Declared first, it goes last: the ends of the listener and the core are
    // within its bound too.
    StopBound stopBound(kStopBound);
    {
        // Before the listener, it ends after it: no evaluation runs once the
        // evaluator stops serving.
        EvaluatorServing evaluating(
            {store, options.server.alias, options.server.limits, options.server.memory.tables});
        ServerCore core(store, options.server);
        Listener listener(core, options.listener);
        stopBound.Watch([&listener] { return listener.Stopping(); });
        if (!listener.Start(error)) {
            Report::Error(error);
            return 1;
        }
        listener.WatchSignals();
        EndAfterStoreForTests(core, listener);
        RunningFile running(folder / kRunningFile, listener.Port());
        // The start and the stop are the run's own lines, at every log level (a
        // script waits for "listening on"), stamped as the log's are.
        const std::string& address = options.listener.address;
        out << Report::TimeStamp() << "tarvo-server " << TarvoVersionText() << " listening on "
            << (secure ? "wss://" : "ws://") << (address.find(':') != std::string::npos ? "[" + address + "]" : address)
            << ":" << listener.Port() << " (data in "
            << (options.store.empty() ? folder.string() : std::string("PostgreSQL")) << ")" << std::endl;
        Report::Info(options.server.memory.Said());
        Report::Info(readers.Said(options));
        if (options.store.empty())
            if (const std::string missing = SqliteStore::MissingJsonFunctionsSaid(); !missing.empty())
                Report::Info(missing);
        if (const std::string over = readers.Warning(); !over.empty())
            Report::Warning(over);
        if (const std::string missing = MissingWebFiles(ServedWebFolders(options.listener.webFolders));
            !missing.empty())
            SayMissingWebFiles(missing);
        listened = true;
        const bool finished = listener.Run(true);
        stopBound.Begun();
        RecordSignOutsAtStop(store);
        if (!finished) {
            // Requests still running hold the store and the listener's threads:
            // the process ends around them, and the store's own transactions
            // roll back what they had not committed.
            running.Remove();
            SayStopped(out);
            std::fflush(nullptr);
            std::_Exit(0);
        }
    }
    // The listener has gone, its sockets and threads with it; the caller
    // says the stop once the store is closed too.
    return 0;
}

} // namespace

int ServerMain(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out, bool outIsTerminal)
{
    ServerOptions options;
    std::string error;
    if (!LoadOptions(arguments, options, error)) {
        Report::Error(error + " (tarvo-server --help lists the options)");
        return 2;
    }
    if (options.command == ServerOptions::Command::Help) {
        out << UsageText();
        return 0;
    }
    if (options.command == ServerOptions::Command::Version) {
        out << VersionText();
        return 0;
    }
    ConsoleLog log(options.logLevel);
    // Before anything is made: a first start refused here must leave no
    // account, and no printed password, behind.
    if (options.command == ServerOptions::Command::Serve && !options.selfSigned &&
        options.listener.certificateFile.empty() && !IsLoopbackAddress(options.listener.address)) {
        RefusePlainListen(options.listener.address);
        return 2;
    }
    const fs::path folder = options.dataFolder.empty() ? DefaultDataFolder() : options.dataFolder;
    std::unique_ptr<Store> opened = OpenStore(options, folder, error);
    if (!opened) {
        Report::Error(error);
        return 1;
    }
    Store& store = *opened;
    std::string firstPassword;
    if (!EnsureAdministrator(store, folder, firstPassword, error)) {
        Report::Error(error);
        return 1;
    }
    SayFirstPassword(out, outIsTerminal, firstPassword, folder);
    if (options.command == ServerOptions::Command::AddUser)
        return AddUser(store, options, out);
    if (options.command == ServerOptions::Command::SetPassword)
        return SetPassword(store, options, in, out);
    bool listened = false;
    const int served = Serve(store, options, folder, out, listened);
    opened.reset();
    if (listened)
        SayStopped(out);
    return served;
}

} // namespace DataServer
