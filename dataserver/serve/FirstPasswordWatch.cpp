// The first password's file, looked up when the data folder changed it.
#include "dataserver/serve/FirstPasswordWatch.h"

#include "dataserver/store/Accounts.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace DataServer {

FirstPasswordWatch::FirstPasswordWatch(std::filesystem::path folder) : m_folder(std::move(folder))
{
    if (m_folder.empty())
        return;
    m_watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_watch < 0)
        return;
    // Whatever makes, removes or renames an entry, and the folder's own
    // removal or move: each may change whether the file is there.
    constexpr uint32_t kEvents =
        IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    if (::inotify_add_watch(m_watch, m_folder.c_str(), kEvents) < 0) {
        ::close(m_watch);
        m_watch = -1;
    }
}

FirstPasswordWatch::~FirstPasswordWatch()
{
    if (m_watch >= 0)
        ::close(m_watch);
}

bool FirstPasswordWatch::MayHaveChanged()
{
    if (m_watch < 0)
        return true;
    bool changed = false;
    alignas(inotify_event) char events[4096];
    for (;;) {
        const ssize_t got = ::read(m_watch, events, sizeof events);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break; // EAGAIN: nothing more happened
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            // An event of no entry is the folder's own, or the queue's overflow.
            if (event->len == 0 || std::strcmp(event->name, kPasswordFile) == 0)
                changed = true;
            // The folder went or moved: its watch ended, so it is looked at each time from now.
            if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
                ::close(m_watch);
                m_watch = -1;
                return true;
            }
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    return changed;
}

std::string FirstPasswordWatch::File()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_folder.empty())
        return {};
    // Read before the look, so that what it sees answers every change read.
    if (!MayHaveChanged() && m_known)
        return m_file;
    ++m_lookups;
    m_known = true;
    std::error_code ec;
    const std::filesystem::path file = m_folder / kPasswordFile;
    m_file = std::filesystem::is_regular_file(file, ec) ? std::filesystem::absolute(file, ec).string() : std::string();
    return m_file;
}

uint64_t FirstPasswordWatch::Lookups() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lookups;
}

} // namespace DataServer
