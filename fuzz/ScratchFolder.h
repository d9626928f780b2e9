// The scratch files and folders of a fuzz target: removed when the run ends,
// so that the test suite's runs leave nothing behind in the temp folder. (A
// run that finds a failing input ends at once, and keeps them.)
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fuzzsupport {

// path, a file or a folder, goes when the run ends.
inline void RemoveAtExit(const std::filesystem::path& path)
{
    static std::vector<std::filesystem::path> paths;
    if (paths.empty())
        std::atexit([] {
            for (const std::filesystem::path& scratch : paths) {
                std::error_code ec;
                std::filesystem::remove_all(scratch, ec);
            }
        });
    paths.push_back(path);
}

// A new folder "/tmp/tarvo-NAME-fuzz-XXXXXX" for a target's store; a folder
// that cannot be made ends the run.
inline std::filesystem::path MakeScratchFolder(const std::string& name)
{
    std::string pattern = "/tmp/tarvo-" + name + "-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data()))
        std::abort();
    RemoveAtExit(pattern);
    return pattern;
}

} // namespace fuzzsupport
