// The worker pool the program runs with, installed for one benchmark: work
// that the program spreads over idle workers is measured as it runs there.
#pragma once

#include "core/system/ch_ThreadPool.h"

namespace bench_support {

struct BenchPool {
    ch_ThreadPool pool{8};
    BenchPool() { SetTPOOL(&pool); }
    ~BenchPool() { SetTPOOL(nullptr); }
    BenchPool(const BenchPool&) = delete;
    BenchPool& operator=(const BenchPool&) = delete;
};

} // namespace bench_support
