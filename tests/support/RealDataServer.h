// The real data server for tests: the tarvo-server binary of this build,
// started on 127.0.0.1 at an ephemeral port with its data folder in the
// test's temporary home, and stopped with SIGTERM. Its output is read to its
// end on a thread of its own, so a server writing a long report never blocks
// on a full pipe, and shown when the test that ran it failed. It keeps its store in
// SQLite in that folder, or in a PostgreSQL database of its own on the test
// PostgreSQL (support/TestPostgres.h), dropped when the server object goes. Tests of the program that
// need what a real server serves sign in to it; the small test peer stays
// for replies a real server never gives.
#pragma once

#include "support/TestPostgres.h"

#include "dataserver/store/DataStore.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <sys/types.h>
#include <vector>

namespace tarvo::test {

class RealDataServer {
public:
    struct Account {
        std::string name, password, email;
        std::string access = "editor"; // viewer, editor or admin
        std::string groups = "main";
    };

    // Starts the server (accounts are made first, with the binary's own
    // commands) on a new data folder, or on the given one (a restart);
    // Started() tells whether it listens.
    explicit RealDataServer(const std::vector<Account>& accounts = {}, std::filesystem::path folder = {});
    // How the serving run is started: with its settings on the command
    // line, or as the package's template unit starts an instance (its
    // ExecStart line, the data folder put in for the instance's, and every
    // setting in the folder's tarvo-server.conf).
    enum class Launch { CommandLine, TemplateInstance };
    // On a store of that kind, with more command-line words for the run.
    // On PostgreSQL without a test PostgreSQL it does not start and
    // SkipReason() says why (the test skips with it).
    RealDataServer(StoreKind store, const std::vector<Account>& accounts, std::vector<std::string> arguments = {},
                   Launch launch = Launch::CommandLine);
    // Another server on a store that exists already (storeLocation: a
    // PostgreSQL database, such as another server's StoreLocation()), with
    // a data folder of its own, as a second instance behind a balancer runs.
    RealDataServer(const std::string& storeLocation, std::vector<std::string> arguments,
                   Launch launch = Launch::CommandLine);
    ~RealDataServer();
    RealDataServer(const RealDataServer&) = delete;
    RealDataServer& operator=(const RealDataServer&) = delete;

    bool Started() const { return m_port != 0; }
    const std::string& SkipReason() const { return m_skip; }
    // The --store value, empty for SQLite in DataFolder().
    const std::string& StoreLocation() const { return m_store; }
    // The same store opened beside the running server, for a test to write
    // what it serves or read what it kept; null with a reason.
    std::unique_ptr<DataServer::Store> OpenStore(std::string& error) const;
    pid_t Pid() const { return m_pid; }
    uint16_t Port() const { return m_port; }
    const std::string& AdminPassword() const { return m_adminPassword; }
    const std::filesystem::path& DataFolder() const { return m_folder; }
    // What the server printed so far (all of it once stopped).
    std::string Output() const;
    // Waits until the running server has printed `text` or the time is up;
    // whether it has.
    bool WaitForOutput(const std::string& text, std::chrono::seconds limit);
    // Sends SIGTERM and waits (bounded) for the process; its exit code, or -1.
    int Stop();

    static std::filesystem::path Binary();

private:
    void Start(const std::vector<Account>& accounts, const std::vector<std::string>& arguments);

    std::unique_ptr<PostgresTestDatabase> m_database;
    std::string m_store, m_skip;
    std::filesystem::path m_folder;
    Launch m_launch = Launch::CommandLine;
    pid_t m_pid = -1;
    int m_out = -1;
    std::thread m_reader; // reads m_out to its end once the server listens
    std::atomic<bool> m_ended{false}; // the process is gone
    uint16_t m_port = 0;
    std::string m_adminPassword;
    mutable std::mutex m_outputLock;
    std::string m_output; // under m_outputLock
};

} // namespace tarvo::test
