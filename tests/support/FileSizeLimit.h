// A full disk for a test: while a FileSizeLimit lives, no file of this
// process grows past its bytes.
#pragma once

#include <sys/resource.h>

#include <csignal>
#include <cstdint>

namespace tarvo::test {

// While it lives, no file of this process grows past bytes: a write across
// the limit stops there and the next fails (too large), as on a full disk.
// The signal such a write raises is ignored, so the failure is a return.
class FileSizeLimit {
public:
    explicit FileSizeLimit(uint64_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_Before);
        m_Signal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_Before;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_Before);
        std::signal(SIGXFSZ, m_Signal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_Before{};
    void (*m_Signal)(int) = SIG_DFL;
};

} // namespace tarvo::test
