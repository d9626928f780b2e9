// A machine with that many bytes free, for one scope: every check of the
// free memory reads it until the scope ends, an early one by an assertion too.
#pragma once

#include "core/system/FreeMemory.h"

#include <cstdint>

namespace tarvo::test {

class FreeMemoryScope {
public:
    explicit FreeMemoryScope(uint64_t bytes) { SetFreeMemoryReading([bytes] { return bytes; }); }
    ~FreeMemoryScope() { SetFreeMemoryReading({}); }
    FreeMemoryScope(const FreeMemoryScope&) = delete;
    FreeMemoryScope& operator=(const FreeMemoryScope&) = delete;
};

} // namespace tarvo::test
