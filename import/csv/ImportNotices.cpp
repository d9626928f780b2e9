// The import scanners' link to the hub, the status bar, the frame loop and
// the project log.
#include "import/csv/ImportNotices.h"

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "core/system/LogManager.h"
#include "core/system/ch_ThreadPool.h"
#include "ui/context/UILibContext.h"
#include "ui/context/UIStatus.h"

namespace Blocks {

bool ImportUsesMemoryMap() { return AppCore::ADIO ? AppCore::ADIO->UseMemoryMap : true; }

void ImportStatus(const std::string& text, int colour, double seconds)
{
    // Captured by value: as a queued job this runs after the call has returned, when the caller's
    // text may be gone.
    const auto show = [text, colour, seconds] {
        // Tested when the job runs, not when it is queued, because the context may change in
        // between.
        if (!UILib::UILibCTX)
            return;
        if (seconds > 0)
            UILib::UISetFormattedTimedStatusMessage(text, 0, colour, 0, seconds, "");
        else
            UILib::UISetFormattedStatusMessage(text, 0, colour, 0);
    };
    // On the main thread the message shows at once, even with a pool; on a worker without a pool
    // it is dropped.
    if (!OnMainThread() && TPOOL)
        TPOOL->PushMainJob(show);
    else if (OnMainThread())
        show();
}

void ImportKeepPolling(int seconds)
{
    const auto poll = [seconds] {
        if (AppCore::PMPTR)
            AppCore::PMPTR->SetTimedPoll(seconds);
    };
    // Same routing as ImportStatus, so PMPTR is only touched on the main thread.
    if (!OnMainThread() && TPOOL)
        TPOOL->PushMainJob(poll);
    else if (OnMainThread())
        poll();
}

void ImportProjectLog(const std::string& text) { LogManager::Project << text; }

} // namespace Blocks
