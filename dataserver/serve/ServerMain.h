// The command line of tarvo-server: its options, its usage text, the account
// commands and the serving run itself. The program's main only calls
// ServerMain.
#pragma once

#include "core/basics/Report.h"
#include "dataserver/serve/DataServerListener.h"
#include "dataserver/serve/RequestHandler.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace DataServer {

struct ServerOptions {
    enum class Command { Serve, Help, Version, AddUser, SetPassword };
    Command command = Command::Serve;
    std::filesystem::path dataFolder; // empty: DefaultDataFolder()
    std::filesystem::path settingsFile; // of --config
    std::string store;                // empty: SQLite in dataFolder; else libpq's connection string
    std::filesystem::path storePasswordFile; // its password, read into store by ParseOptions
    int storeConnections = 8;
    // Reader statements at once (the store's lanes, see StatementLanes).
    int statements = 4;
    // The address-space limit every backend of the PostgreSQL store runs
    // under (the postmaster's LimitAS): what one reader's statement may hold.
    uint64_t storeBackendBytes = uint64_t(2048) << 20;
    bool memoryChosen = false; // --max-held-mb given
    std::chrono::milliseconds storeWait{10000}; // SQLite's wait for a file another program holds
    ListenerSettings listener;
    ServerSettings server;
    bool selfSigned = false;
    std::string userName;              // of --add-user and --set-password
    std::string access = "editor";     // of --add-user
    std::string groups = "main";       // of --add-user
    std::string email;                 // of --add-user
    Report::Level logLevel = Report::Level::Info;
};

// $XDG_DATA_HOME/tarvo-server, else ~/.local/share/tarvo-server.
std::filesystem::path DefaultDataFolder();
std::string UsageText();
std::string VersionText();
// False with a reason for an option that does not read. The options come
// from one table (dataserver/serve/ServerOptions.cpp), as --name VALUE or
// --name=VALUE; a store password file is read into the store's connection
// string here.
bool ParseOptions(const std::vector<std::string>& arguments, ServerOptions& options, std::string& error);

// "PID PORT" of the server serving from the data folder, while it does.
inline constexpr const char* kRunningFile = "tarvo-server.pid";
// The settings file the data folder may hold, read when no --config names one.
inline constexpr const char* kSettingsFile = "tarvo-server.conf";
// Lines "key = value" ('#' starts a comment) with the command line's option
// names and values (self-signed = true|false) into options; an unknown key or
// a bad value is refused with the file, the line and the reason. chosen: the
// file was named by --config, and may set the data folder too.
bool ReadSettingsFile(const std::filesystem::path& file, bool chosen, ServerOptions& options, std::string& error);
// The options of a run: the settings file (--config FILE, else the data
// folder's kSettingsFile when there is one), then the command line over it.
bool LoadOptions(const std::vector<std::string>& arguments, ServerOptions& options, std::string& error);

// The lanes of a run's reader statements (StatementLanes), set on the
// store: `statements` at once, one of them kept for short ones. The
// listener gets a worker for each beside its own (listener.workers), so
// that statements waiting for a lane leave requests their workers; one
// account still holds a quarter of listener.workers (at least one), and at
// most listener.workers less one statements wait for a lane.
void SetStatementLanes(Store& store, ListenerSettings& listener, int statements);

// What a run's readers may hold beside the server itself: on PostgreSQL
// each statement at once is a backend that may hold up to the limit it
// runs under.
struct ReaderMemory {
    int statements = 0;       // at once
    uint64_t backend = 0;     // the bound of one backend; 0 on SQLite
    uint64_t backends = 0;    // statements x backend
    uint64_t own = 0;         // the server's memory total
    uint64_t machine = 0;     // MemTotal of /proc/meminfo (UINT64_MAX: unread)
    bool lowered = false;     // statements lowered to the store's connections less one
    // The log's line of the sum, and a warning naming the settings when the
    // sum passes the machine's memory ("" when it does not).
    std::string Said(const ServerOptions& options) const;
    std::string Warning() const;
};
// The statements at once of the options (on PostgreSQL at most the store's
// connections less one, kept for the server's own lookups) and their sum;
// the server's memory total is the options' when chosen, else half what
// the machine leaves beside the readers (set into options.server.memory).
ReaderMemory SumReaderMemory(ServerOptions& options, uint64_t machine, uint64_t processMemory);

// Makes a key and a self-signed certificate for "localhost" and 127.0.0.1 in
// the folder (server.pem, server-key.pem) unless both are there already.
bool MakeSelfSignedPair(const std::filesystem::path& folder, std::string& certificate, std::string& key,
                        std::string& error);

// A stop ends the process within its bound whatever the stop waits for (a
// thread that does not end, a store that does not close): once `stopping`
// says the stop began, or Begun() does, the process ends with exit code 1
// and a line in the log when it has not ended `bound` later. Watch with the
// listener, Begun() once Run returned; the function is no longer called
// after it, so the listener may go.
class StopBound {
public:
    explicit StopBound(std::chrono::milliseconds bound) : m_bound(bound), m_thread([this] { Run(); }) {}
    ~StopBound();
    StopBound(const StopBound&) = delete;
    StopBound& operator=(const StopBound&) = delete;
    void Watch(std::function<bool()> stopping);
    void Begun();

private:
    void Run();
    const std::chrono::milliseconds m_bound;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::function<bool()> m_stopping; // under m_mutex
    bool m_begun = false, m_ended = false;
    std::thread m_thread;
};

// The whole program: exit code 0 on a clean run or stop, 2 for bad options,
// 1 for anything that stops it from starting, each said as an error on the
// reporting path (the server's log). in is where --set-password reads the new
// password from; out takes what a command answers (the usage text, the
// version, a password it made, where it listens), which is no report and
// never goes into the log; the first start's password is printed only when
// out is a person's terminal.
int ServerMain(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out,
               bool outIsTerminal = false);

} // namespace DataServer
