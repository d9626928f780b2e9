// Sections shared between pool workers and the waiting thread.
#include "import/csv/ImportSections.h"

#include "core/system/SharedWork.h"
#include "core/system/UsableCpus.h"

#include <algorithm>
#include <exception>
#include <vector>

namespace Blocks {

int DefaultSectionCount()
{
    const int hardware = static_cast<int>(UsableCpus());
    return hardware > 3 ? hardware - 2 : 1;
}

int PieceThreadCount(int sections)
{
    return std::max(sections, static_cast<int>(UsableCpus()));
}

void RunSections(int count, const std::function<void(int)>& section, int threads)
{
    if (count <= 0)
        return;
    // Each section keeps its own error, so the lowest section's is the one
    // rethrown whichever finished first.
    std::vector<std::exception_ptr> errors(static_cast<size_t>(count));
    ShareWork(
        static_cast<size_t>(count),
        [&](size_t i) {
            try {
                section(static_cast<int>(i));
            } catch (...) {
                errors[i] = std::current_exception();
            }
        },
        static_cast<size_t>((threads > 0 ? std::min(threads, count) : count) - 1));
    for (const std::exception_ptr& error : errors)
        if (error)
            std::rethrow_exception(error);
}

} // namespace Blocks
