// The incoming size limit of the connections being opened, set for one
// scope and put back after it.
#pragma once

#include "wire/ServerDeflate.h"

#include <cstdint>

namespace tarvo::test {

class LimitScope {
public:
    explicit LimitScope(uint64_t limit) : m_before(ServerWire::IncomingLimit().exchange(limit)) {}
    ~LimitScope() { ServerWire::IncomingLimit().store(m_before); }
    LimitScope(const LimitScope&) = delete;
    LimitScope& operator=(const LimitScope&) = delete;

private:
    uint64_t m_before;
};

} // namespace tarvo::test
