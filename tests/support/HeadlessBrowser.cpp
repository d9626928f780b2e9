// The headless browser of the tests: one driver process per test process
// (tests/browser/browser_steps.py), asked one step a line over a socket.
#include "support/HeadlessBrowser.h"

#include "core/basics/JsonWriter.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <thread>

extern char** environ;

namespace tarvo::test {

namespace {

using Clock = std::chrono::steady_clock;

// Longer than any step takes even when each of its waits for the page runs
// out: only a browser that hangs reaches it.
constexpr std::chrono::minutes kStepBound{10};
// How long the driver may take to end its browsers once asked to.
constexpr std::chrono::seconds kEndBound{30};

class BrowserSteps {
public:
    BrowserSteps() = default;
    BrowserSteps(const BrowserSteps&) = delete;
    BrowserSteps& operator=(const BrowserSteps&) = delete;
    ~BrowserSteps() { Stop(false); }

    // Starts the driver unless it runs.
    void Warm()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!Running()) {
            Stop(false);
            Start();
        }
    }

    // The driver's answer to the line, or "" when it ended or hung first
    // (the next step then starts a new one).
    std::string Step(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A driver that ended since the last step had not begun this one:
        // a new one may run it.
        if (!Running() || !Send(line)) {
            Stop(false);
            if (!Start() || !Send(line)) {
                Stop(false);
                return {};
            }
        }
        std::string answer;
        if (!Answer(answer)) {
            Stop(true);
            return {};
        }
        return answer;
    }

private:
    bool Running()
    {
        if (m_pid <= 0)
            return false;
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == 0)
            return true;
        m_pid = -1; // reaped: its number may be another process's now
        return false;
    }

    bool Start()
    {
        int ends[2];
        // Close-on-exec: a data server the test starts later holds no end
        // of it, so the driver sees its input end with this process.
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 0);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // Nor does the driver hold a listening socket or a pipe of the
        // test's beyond the step that saw it open.
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
        // The calling thread may block signals the driver must answer.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
        std::string python = "/usr/bin/python3";
        std::string script = TARVO_SOURCE_DIR "/tests/browser/browser_steps.py";
        char* argv[] = {python.data(), script.data(), nullptr};
        pid_t pid = -1;
        const int failed = posix_spawn(&pid, python.c_str(), &actions, &attributes, argv, environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
        if (failed != 0) {
            ::close(ends[0]);
            return false;
        }
        m_pid = pid;
        m_owner = ::getpid();
        m_socket = ends[0];
        m_read.clear();
        return true;
    }

    // Asks the driver to end its browsers and waits for it, for a bounded
    // time; one that hangs is ended at once.
    void Stop(bool hung)
    {
        if (m_owner != ::getpid()) // a forked copy of this process owns no driver
            return;
        if (m_socket >= 0)
            ::close(m_socket);
        m_socket = -1;
        if (m_pid <= 0)
            return;
        if (hung)
            ::kill(m_pid, SIGTERM);
        if (!Reaped(kEndBound)) {
            ::kill(m_pid, SIGTERM);
            if (!Reaped(std::chrono::seconds(10))) {
                ::kill(m_pid, SIGKILL);
                int status = 0;
                ::waitpid(m_pid, &status, 0);
            }
        }
        m_pid = -1;
    }

    bool Reaped(Clock::duration patience)
    {
        const auto end = Clock::now() + patience;
        for (;;) {
            int status = 0;
            const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
            if (done == m_pid || (done < 0 && errno != EINTR))
                return true;
            if (Clock::now() >= end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    bool Send(const std::string& line)
    {
        const std::string text = line + "\n";
        size_t sent = 0;
        while (sent < text.size()) {
            const ssize_t n = ::send(m_socket, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            sent += size_t(n);
        }
        return true;
    }

    // One line of the driver's, without its end; false when the driver
    // ended or the bound passed first.
    bool Answer(std::string& line)
    {
        const auto end = Clock::now() + kStepBound;
        for (;;) {
            const size_t newline = m_read.find('\n');
            if (newline != std::string::npos) {
                line = m_read.substr(0, newline);
                m_read.erase(0, newline + 1);
                return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0)
                return false;
            pollfd p{m_socket, POLLIN, 0};
            const int ready = ::poll(&p, 1, int(left));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                return false;
            std::array<char, 65536> buffer{};
            const ssize_t n = ::recv(m_socket, buffer.data(), buffer.size(), 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            m_read.append(buffer.data(), size_t(n));
        }
    }

    std::mutex m_mutex;
    pid_t m_pid = -1;
    pid_t m_owner = -1;
    int m_socket = -1;
    std::string m_read; // what the driver wrote past the last answer read
};

BrowserSteps& Steps()
{
    static BrowserSteps steps;
    return steps;
}

} // namespace

std::string HeadlessBrowserMissing()
{
    static const std::string missing = [] {
        for (const char* tool : {"/usr/bin/chromium", "/usr/bin/chromedriver"})
            if (!std::filesystem::exists(tool))
                return std::string(tool) + " is not installed (scripts/setup.sh installs chromium and chromium-driver)";
        if (std::system("/usr/bin/python3 -c 'import selenium' >/dev/null 2>&1") != 0)
            return std::string("python3-selenium is not installed (scripts/setup.sh installs it)");
        return std::string();
    }();
    if (missing.empty())
        Steps().Warm();
    return missing;
}

std::string HeadlessBrowser(const std::vector<std::string>& words, const std::string& script)
{
    std::ostringstream line;
    {
        JsonWriter json(line);
        json.make_pair("script", script);
        json.add_name("words");
        json.add_elem(words);
    }
    return Steps().Step(line.str());
}

} // namespace tarvo::test
