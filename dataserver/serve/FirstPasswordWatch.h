// Where the first account's password was written, as a program on this
// computer is told in every greeting: looked up once, and again only when
// the data folder says an entry of that name (or the folder itself) moved,
// was removed or made, so a crowd of local connections costs no look at the
// disk each.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>

namespace DataServer {

class FirstPasswordWatch {
public:
    // folder: the server's data folder (empty: none, so never a file).
    explicit FirstPasswordWatch(std::filesystem::path folder);
    ~FirstPasswordWatch();
    FirstPasswordWatch(const FirstPasswordWatch&) = delete;
    FirstPasswordWatch& operator=(const FirstPasswordWatch&) = delete;

    // The file's absolute path while it is there, "" when it is not. Safe
    // from any thread.
    std::string File();
    // How often the disk was looked at (for tests).
    uint64_t Lookups() const;

private:
    // Whether the folder's events since the last call may have changed the
    // file; true whenever the folder cannot be watched.
    bool MayHaveChanged();

    const std::filesystem::path m_folder;
    mutable std::mutex m_mutex;
    int m_watch = -1; // the inotify descriptor, -1 when the folder is not watched
    bool m_known = false;
    std::string m_file;
    uint64_t m_lookups = 0;
};

} // namespace DataServer
