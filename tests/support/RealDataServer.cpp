// Starting and stopping the tarvo-server binary for a test.
#include "support/RealDataServer.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include "dataserver/store/PostgresStore.h"
#include "dataserver/store/SqliteStore.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace tarvo::test {

namespace {

// The store's words of the command line: the connection string without its
// password, which goes to a file only its owner reads (the server refuses a
// password on its command line).
std::vector<std::string> StoreWords(const std::string& location, const std::filesystem::path& folder)
{
    char* message = nullptr;
    PQconninfoOption* parsed = PQconninfoParse(location.c_str(), &message);
    if (message)
        PQfreemem(message);
    if (!parsed)
        return {"--store", location};
    std::string words, password;
    for (const PQconninfoOption* option = parsed; option->keyword; ++option) {
        if (!option->val || !*option->val)
            continue;
        if (std::string(option->keyword) == "password")
            password = option->val;
        else {
            std::string value;
            for (const char* c = option->val; *c; ++c)
                value += (*c == '\'' || *c == '\\') ? std::string("\\") + *c : std::string(1, *c);
            words += std::string(words.empty() ? "" : " ") + option->keyword + "='" + value + "'";
        }
    }
    PQconninfoFree(parsed);
    if (password.empty())
        return {"--store", location};
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "store-password";
    WriteFile(file, password + "\n");
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace);
    return {"--store", words, "--store-password-file", file.string()};
}

// Runs the binary with arguments, writing input to its standard input;
// returns its exit code.
int RunBinary(const std::vector<std::string>& arguments, const std::string& input)
{
    int in[2];
    if (::pipe(in) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::close(in[0]);
        ::close(in[1]);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        std::vector<char*> argv;
        const std::string binary = RealDataServer::Binary().string();
        argv.push_back(const_cast<char*>(binary.c_str()));
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        // The account commands' log lines are no news to a test.
        const std::string level = "--log-level=warning";
        argv.push_back(const_cast<char*>(level.c_str()));
        argv.push_back(nullptr);
        ::execv(binary.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    if (!input.empty() && ::write(in[1], input.data(), input.size()) < 0) {
    }
    ::close(in[1]);
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

std::filesystem::path RealDataServer::Binary() { return std::filesystem::path(TARVO_BINARY_DIR) / "tarvo-server"; }

namespace {

// The words of a serving run as the package's template unit starts an
// instance: its ExecStart line (packaging/tarvo-server@.service.in) with the
// instance's data folder put in, every other setting of `run` (its
// "--key value" and "--key=value" words after "--data FOLDER") written to the
// folder's tarvo-server.conf, as an instance's settings file holds them.
// Empty, with why, when the unit or the folder cannot be read or written.
std::vector<std::string> AsTemplateInstance(const std::vector<std::string>& run, const std::filesystem::path& folder,
                                            std::string& why)
{
    const std::filesystem::path unit = std::filesystem::path(TARVO_SOURCE_DIR) / "packaging" / "tarvo-server@.service.in";
    std::ifstream in(unit);
    std::string line, exec;
    while (std::getline(in, line))
        if (line.rfind("ExecStart=", 0) == 0)
            exec = line.substr(10);
    std::vector<std::string> words;
    std::istringstream split(exec);
    for (std::string word; split >> word;)
        words.push_back(word);
    if (words.size() < 2 || words[0] != "@TARVO_SERVER_PATH@") {
        why = "the template unit " + unit.string() + " has no ExecStart line of the server";
        return {};
    }
    words.erase(words.begin());
    for (std::string& word : words)
        if (word == "/var/lib/tarvo-server-%i")
            word = folder.string();
    std::string settings = "# Written as an instance's settings are, for a test's run.\n";
    for (size_t i = 0; i < run.size(); ++i) {
        std::string key = run[i], value;
        if (key.rfind("--", 0) != 0) {
            why = "the serving run's word \"" + key + "\" is no setting";
            return {};
        }
        key = key.substr(2);
        const size_t equals = key.find('=');
        if (equals != std::string::npos) {
            value = key.substr(equals + 1);
            key = key.substr(0, equals);
        } else if (i + 1 < run.size() && run[i + 1].rfind("--", 0) != 0) {
            value = run[++i];
        } else {
            value = "true"; // a switch
        }
        if (key == "data")
            continue;
        settings += key + " = \"" + value + "\"\n";
    }
    std::ofstream file(folder / "tarvo-server.conf", std::ios::binary | std::ios::trunc);
    file << settings;
    if (!file.flush()) {
        why = "the instance's settings file in " + folder.string() + " cannot be written";
        return {};
    }
    return words;
}

} // namespace

RealDataServer::RealDataServer(const std::vector<Account>& accounts, std::filesystem::path folder)
    : m_folder(folder.empty() ? ScratchDir("tarvo-server") : std::move(folder))
{
    Start(accounts, {});
}

RealDataServer::RealDataServer(StoreKind store, const std::vector<Account>& accounts,
                               std::vector<std::string> arguments, Launch launch)
    : m_folder(ScratchDir("tarvo-server")), m_launch(launch)
{
    if (store == StoreKind::Postgres) {
        if (PostgresTestDatabase::Server().empty()) {
            m_skip = PostgresTestDatabase::kSkip;
            return;
        }
        m_database = std::make_unique<PostgresTestDatabase>();
        if (!m_database->Create(m_output))
            return;
        m_store = m_database->Location();
    }
    Start(accounts, arguments);
}

RealDataServer::RealDataServer(const std::string& storeLocation, std::vector<std::string> arguments, Launch launch)
    : m_store(storeLocation), m_folder(ScratchDir("tarvo-server")), m_launch(launch)
{
    Start({}, arguments);
}

std::unique_ptr<DataServer::Store> RealDataServer::OpenStore(std::string& error) const
{
    if (m_store.empty()) {
        auto sqlite = std::make_unique<DataServer::SqliteStore>();
        if (!sqlite->Open(m_folder, error))
            return nullptr;
        return sqlite;
    }
    auto postgres = std::make_unique<DataServer::PostgresStore>();
    if (!postgres->Open(m_store, error, 2))
        return nullptr;
    return postgres;
}

void RealDataServer::Start(const std::vector<Account>& accounts, const std::vector<std::string>& arguments)
{
    std::vector<std::string> where = {"--data", m_folder.string()};
    if (!m_store.empty()) {
        const std::vector<std::string> store = StoreWords(m_store, m_folder);
        where.insert(where.end(), store.begin(), store.end());
    }
    const auto with = [&](std::vector<std::string> words) {
        words.insert(words.begin(), where.begin(), where.end());
        return words;
    };
    for (const Account& a : accounts) {
        if (RunBinary(with({"--add-user", a.name, "--access", a.access, "--groups", a.groups, "--email", a.email}),
                      "") != 0 ||
            RunBinary(with({"--set-password", a.name}), a.password + "\n") != 0) {
            m_output = "the account " + a.name + " could not be made";
            return;
        }
    }
    std::vector<std::string> run = with({"--port", "0", "--workers", "2"});
    // Only warnings: a log of every request is no news to a test.
    if (std::find(arguments.begin(), arguments.end(), "--log-level") == arguments.end())
        run.insert(run.end(), {"--log-level", "warning"});
    run.insert(run.end(), arguments.begin(), arguments.end());
    if (m_launch == Launch::TemplateInstance) {
        run = AsTemplateInstance(run, m_folder, m_output);
        if (run.empty())
            return;
    }
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) // a server started at once on another thread inherits none of it
        return;
    m_pid = ::fork();
    if (m_pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        ::close(out[0]);
        ::close(out[1]);
        const std::string binary = Binary().string();
        std::vector<char*> argv = {const_cast<char*>(binary.c_str())};
        for (const std::string& word : run)
            argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        ::execv(binary.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    m_out = out[0];
    if (m_pid < 0)
        return;
    // Bounded: the server listens, says why it cannot, or a minute passes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const std::regex listening("listening on wss?://127\\.0\\.0\\.1:([0-9]+)");
    std::string output;
    bool open = true;
    while (open && std::chrono::steady_clock::now() < deadline) {
        pollfd p{m_out, POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(m_out, buffer, sizeof buffer);
        open = n > 0;
        if (open)
            output.append(buffer, size_t(n));
        std::smatch match;
        if (open && std::regex_search(output, match, listening)) {
            m_port = uint16_t(std::stoi(match[1]));
            // The first start's password, from the file it is written to.
            const std::string file = ReadFile(m_folder / "admin-password.txt");
            const size_t at = file.find("password: ");
            if (at != std::string::npos)
                m_adminPassword = file.substr(at + 10, file.find('\n', at) - at - 10);
            break;
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_outputLock);
        m_output += output;
    }
    // From here on everything the server writes is taken as it comes, to
    // the pipe's end when the server exits.
    if (open)
        m_reader = std::thread([this] {
            while (true) {
                pollfd p{m_out, POLLIN, 0};
                const int ready = ::poll(&p, 1, 100);
                // Once the server has exited, a pipe still open (a program
                // it started holds it) has nothing more of its.
                if (ready == 0 && m_ended)
                    return;
                if (ready <= 0)
                    continue;
                char buffer[4096];
                const ssize_t n = ::read(m_out, buffer, sizeof buffer);
                if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
                    return;
                if (n > 0) {
                    std::lock_guard<std::mutex> lock(m_outputLock);
                    m_output.append(buffer, size_t(n));
                }
            }
        });
}

std::string RealDataServer::Output() const
{
    std::lock_guard<std::mutex> lock(m_outputLock);
    return m_output;
}

bool RealDataServer::WaitForOutput(const std::string& text, std::chrono::seconds limit)
{
    // The reader thread gathers the output; this only looks at it now and then.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (Output().find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

int RealDataServer::Stop()
{
    if (m_pid <= 0)
        return -1;
    ::kill(m_pid, SIGTERM);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    pid_t done = 0;
    while ((done = ::waitpid(m_pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        ::usleep(20000);
    if (done == 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, &status, 0);
    }
    m_pid = -1;
    m_ended = true;
    const bool read = m_reader.joinable();
    if (read)
        m_reader.join();
    if (m_out >= 0) {
        // Without a reader (the server never started reading): what is left.
        pollfd p{m_out, POLLIN, 0};
        char buffer[4096];
        ssize_t n = 0;
        while (!read && ::poll(&p, 1, 0) > 0 && (n = ::read(m_out, buffer, sizeof buffer)) > 0) {
            std::lock_guard<std::mutex> lock(m_outputLock);
            m_output.append(buffer, size_t(n));
        }
        ::close(m_out);
        m_out = -1;
    }
    return done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

RealDataServer::~RealDataServer()
{
    Stop();
    // What the server said (a sanitizer's report among it) belongs beside
    // the failure it may explain.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (test && ::testing::Test::HasFailure()) {
        const std::string output = Output();
        std::fprintf(stderr, "The data server's output:\n%s%s", output.c_str(),
                     output.empty() || output.back() == '\n' ? "" : "\n");
    }
}

} // namespace tarvo::test
