// Sections shared between pool workers and the waiting thread.
#include "import/ImportSections.h"

#include "core/ch_ThreadPool.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Blocks {

namespace {

// Shared with the pushed jobs, which may start after the caller returned: a
// late job finds every section claimed and leaves without touching the work.
struct SectionState {
    explicit SectionState(int n, const std::function<void(int)>& f) : count(n), work(&f), errors(n) {}
    const int count;
    const std::function<void(int)>* work;
    std::vector<std::exception_ptr> errors;
    std::atomic<int> next{0};
    int done = 0;
    std::mutex mutex;
    std::condition_variable finished;

    void ClaimAndRun()
    {
        for (int i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
            try {
                (*work)(i);
            } catch (...) {
                errors[i] = std::current_exception();
            }
            std::lock_guard<std::mutex> lock(mutex);
            if (++done == count)
                finished.notify_all();
        }
    }
};

} // namespace

int DefaultSectionCount()
{
    const int hardware = static_cast<int>(std::thread::hardware_concurrency());
    return hardware > 3 ? hardware - 2 : 1;
}

void RunSections(int count, const std::function<void(int)>& section)
{
    if (count <= 0)
        return;
    auto state = std::make_shared<SectionState>(count, section);
    if (TPOOL && count > 1) {
        for (int i = 1; i < count; ++i) {
            try {
                TPOOL->PushJob([state] { state->ClaimAndRun(); });
            } catch (const std::exception&) {
                break; // a stopped pool: the calling thread runs the rest
            }
        }
    }
    state->ClaimAndRun();
    {
        std::unique_lock<std::mutex> lock(state->mutex);
        state->finished.wait(lock, [&] { return state->done == state->count; });
    }
    for (const std::exception_ptr& error : state->errors)
        if (error)
            std::rethrow_exception(error);
}

} // namespace Blocks
