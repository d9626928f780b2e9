// RunProgram on posix_spawnp.
#include "core/system/ch_CmdExec.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

// Children are started with posix_spawn or posix_spawnp and collected with waitpid, and a failed
// start and an abnormal end both come back as -1. The two waiting calls share one spawn helper
// that searches PATH. A child still running when its call returns is passed to a detached thread
// that waits for it, so a started pid has one waiter at a time.
extern char** environ;

namespace AppCore {

namespace {

// posix_spawn takes non-const strings.
std::vector<char*> Pointers(std::vector<std::string>& copies)
{
    std::vector<char*> pointers;
    pointers.reserve(copies.size() + 1);
    for (std::string& arg : copies)
        pointers.push_back(arg.data());
    // The spawn calls find the end of the arguments by this null, hence the extra slot reserved
    // above. The pointers lead into copies, which must outlive the spawn.
    pointers.push_back(nullptr);
    return pointers;
}

int Wait(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        // A signal may interrupt the wait while the child still runs, so only other errors end it.
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// argv[0] found through PATH, started; -1 when it could not be.
pid_t SpawnOnPath(const std::vector<std::string>& argv)
{
    if (argv.empty() || argv[0].empty())
        return -1;
    std::vector<std::string> copies = argv;
    std::vector<char*> pointers = Pointers(copies);
    pid_t pid = 0;
    if (posix_spawnp(&pid, pointers[0], nullptr, nullptr, pointers.data(), environ) != 0)
        return -1;
    return pid;
}

} // namespace

int RunProgram(const std::vector<std::string>& argv)
{
    const pid_t pid = SpawnOnPath(argv);
    return pid < 0 ? -1 : Wait(pid);
}

int RunProgramFor(const std::vector<std::string>& argv, std::chrono::milliseconds patience)
{
    const pid_t pid = SpawnOnPath(argv);
    if (pid < 0)
        return -1;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (done < 0 && errno != EINTR)
            return -1;
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        // The child is polled, so the call can overrun patience by about one sleep: with 50 ms it
        // looks at roughly 0, 20, 40 and 60 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::thread([pid] { Wait(pid); }).detach();
    return kStillRunning;
}

bool StartProgram(const std::string& path, const std::vector<std::string>& argv)
{
    if (path.empty() || argv.empty())
        return false;
    std::vector<std::string> copies = argv;
    std::vector<char*> pointers = Pointers(copies);
    pid_t pid = 0;
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, pointers.data(), environ) != 0)
        return false;
    // The child outlives nothing of ours; a waiting thread keeps it from
    // lingering as a zombie once it ends.
    std::thread([pid] { Wait(pid); }).detach();
    return true;
}

} // namespace AppCore
