// A thread pool installed as the process's pool (TPOOL) for one scope, with
// the workers a test asks for whatever the host's core count.
#pragma once

#include "core/system/ch_ThreadPool.h"
#include "support/Patience.h"

#include <chrono>
#include <memory>
#include <thread>

namespace tarvo::test {

class PoolScope {
public:
    // The pool keeps a core for the main thread, so on a two-core machine it
    // starts one worker whatever is asked: the missing ones are added here,
    // or a test that needs free workers would take another path there.
    explicit PoolScope(unsigned char workers) : pool_(std::make_unique<ch_ThreadPool>(workers)), previous_(TPOOL)
    {
        if (pool_->GetNbThreads() < workers)
            pool_->AddThreads(static_cast<unsigned char>(workers - pool_->GetNbThreads()));
        SetTPOOL(pool_.get());
    }
    // Runs when an assertion ends the test early too: a pool left installed
    // after its end would be used, destroyed, by the tests that follow.
    ~PoolScope()
    {
        SetTPOOL(previous_);
        pool_->JoinThreads();
    }
    PoolScope(const PoolScope&) = delete;
    PoolScope& operator=(const PoolScope&) = delete;

    ch_ThreadPool& Pool() { return *pool_; }

    // Waits until at least count workers are idle. A worker counts as busy
    // until its job has returned, a little after the job's future is ready.
    bool WaitIdle(unsigned char count)
    {
        return PollUntil([&] { return pool_->GetNbThreadsFree() >= count; }, [] {}, std::chrono::milliseconds(2));
    }

private:
    std::unique_ptr<ch_ThreadPool> pool_;
    ch_ThreadPool* previous_;
};

} // namespace tarvo::test
