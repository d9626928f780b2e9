// Starting and stopping the tarvo-server binary for a test.
#include "support/RealDataServer.h"

#include "support/TestEnv.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <vector>

namespace tarvo::test {

namespace {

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

RealDataServer::RealDataServer(const std::vector<Account>& accounts, std::filesystem::path folder)
    : m_folder(folder.empty() ? ScratchDir("tarvo-server") : std::move(folder))
{
    const std::string data = m_folder.string();
    for (const Account& a : accounts) {
        if (RunBinary({"--data", data, "--add-user", a.name, "--access", a.access, "--groups", a.groups, "--email",
                       a.email},
                      "") != 0 ||
            RunBinary({"--data", data, "--set-password", a.name}, a.password + "\n") != 0)
            return;
    }
    int out[2];
    if (::pipe(out) != 0)
        return;
    m_pid = ::fork();
    if (m_pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        ::close(out[0]);
        ::close(out[1]);
        const std::string binary = Binary().string();
        ::execl(binary.c_str(), binary.c_str(), "--data", data.c_str(), "--port", "0", "--workers", "2",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    m_out = out[0];
    if (m_pid < 0)
        return;
    // Bounded: the server listens, says why it cannot, or a minute passes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const std::regex listening("listening on ws://127\\.0\\.0\\.1:([0-9]+)");
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{m_out, POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(m_out, buffer, sizeof buffer);
        if (n <= 0)
            break;
        m_output.append(buffer, size_t(n));
        std::smatch match;
        if (std::regex_search(m_output, match, listening)) {
            m_port = uint16_t(std::stoi(match[1]));
            // The first start's password, from the file it is written to.
            const std::string file = ReadFile(m_folder / "admin-password.txt");
            const size_t at = file.find("password: ");
            if (at != std::string::npos)
                m_adminPassword = file.substr(at + 10, file.find('\n', at) - at - 10);
            break;
        }
    }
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
    if (m_out >= 0) {
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::read(m_out, buffer, sizeof buffer)) > 0)
            m_output.append(buffer, size_t(n));
        ::close(m_out);
        m_out = -1;
    }
    return done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

RealDataServer::~RealDataServer() { Stop(); }

} // namespace tarvo::test
