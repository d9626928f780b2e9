// Threads that obey file permissions as a user's do, in a test run as the
// superuser too.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tarvo::test {

// Threads started while it lives obey file permissions as a user's do, the
// superuser's too: the calling thread gives up overriding them, and the
// program's workers, started on it, inherit that.
class AsAUser {
public:
    AsAUser()
    {
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        m_lowered = ::syscall(SYS_capset, &m_header, lowered) == 0;
    }
    ~AsAUser()
    {
        if (m_lowered)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    AsAUser(const AsAUser&) = delete;
    AsAUser& operator=(const AsAUser&) = delete;

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_lowered = false;
};

} // namespace tarvo::test
