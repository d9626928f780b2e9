// RunProgram on posix_spawnp.
#include "core/ch_CmdExec.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>

// Runs a program looked up through PATH with this process's environment, waits for it and returns
// its exit code, or -1 when it could not be started or did not exit normally.
extern char** environ;

namespace AppCore {

int RunProgram(const std::vector<std::string>& argv)
{
    if (argv.empty() || argv[0].empty())
        return -1;
    std::vector<std::string> copies = argv;  // posix_spawnp takes non-const strings
    std::vector<char*> pointers;
    pointers.reserve(copies.size() + 1);
    for (std::string& arg : copies)
        pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, pointers[0], nullptr, nullptr, pointers.data(), environ) != 0)
        return -1;
    int status = 0;
    // A signal may interrupt the wait; EINTR repeats it.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace AppCore
