// The scratch files and folders of a fuzz target: removed when the run ends,
// so that the test suite's runs leave nothing behind in the temp folder. (A
// run that finds a failing input ends at once, and keeps them.) Whole-file
// reads and writes for what a target puts there.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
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

inline std::string ReadBytes(const std::filesystem::path& path)
{
    std::string bytes;
    if (std::FILE* f = std::fopen(path.string().c_str(), "rb")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            bytes.append(buffer, n);
        std::fclose(f);
    }
    return bytes;
}

// Creates the parent folders; a file that cannot be written ends the run.
inline void WriteBytes(const std::filesystem::path& path, std::string_view bytes)
{
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::FILE* f = std::fopen(path.string().c_str(), "wb");
    if (!f)
        std::abort();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// A scratch folder (MakeScratchFolder) holding "Documents" that becomes HOME,
// so that the data hub keeps its user folders there; standard output goes
// to /dev/null. Anything that fails ends the run.
inline std::filesystem::path MakeScratchHome(const std::string& name)
{
    if (!std::freopen("/dev/null", "w", stdout))
        std::abort();
    const std::filesystem::path home = MakeScratchFolder(name);
    std::filesystem::create_directories(home / "Documents");
    ::setenv("HOME", home.c_str(), 1);
    return home;
}

} // namespace fuzzsupport
