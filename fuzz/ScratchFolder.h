// The scratch folder of a fuzz target that keeps a store: made once in the
// temp folder and removed when the run ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace fuzzsupport {

inline std::filesystem::path& ScratchFolderPath()
{
    static std::filesystem::path folder;
    return folder;
}

// "/tmp/tarvo-NAME-fuzz-XXXXXX"; a folder that cannot be made ends the run.
inline std::filesystem::path MakeScratchFolder(const std::string& name)
{
    std::string pattern = "/tmp/tarvo-" + name + "-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data()))
        std::abort();
    ScratchFolderPath() = pattern;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(ScratchFolderPath(), ec);
    });
    return pattern;
}

} // namespace fuzzsupport
