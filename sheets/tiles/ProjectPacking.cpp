// The hub's packing state: resets, the progress counter and the guarded texts.
#include "sheets/tiles/ProjectPacking.h"

#include <algorithm>
#include <mutex>

#include "app/user_AppDataIO.h"

namespace Blocks {

// Packing progress lives in atomics on the application hub, while the texts shown beside it are
// strings read and written under the hub's PackLock. A job resets the state with one of the start
// functions, then counts steps, and readers get copies of the texts, so no reference outlives the
// lock.
void StartPacking(uint32_t expected)
{
    AppCore::AppDataIO& hub = *AppCore::ADIO;
    hub.PackCount.store(0);
    hub.PackTotal.store(expected);
    hub.PackProgress.store(0.0f);
    hub.PackDone.store(false);
}

void StartUnpacking()
{
    AppCore::AppDataIO& hub = *AppCore::ADIO;
    // Takes PackLock inside the call, so this function must not hold that lock itself.
    SetUnpackFolder("");
    hub.PackProgress.store(0.0f);
    hub.PackDone.store(false);
}

void IncrementPackingCount()
{
    AppCore::AppDataIO& hub = *AppCore::ADIO;
    // fetch_add returns the value before the addition; the + 1 gives this caller its own step
    // number even when several threads count at once.
    const uint32_t count = hub.PackCount.fetch_add(1) + 1;
    const uint32_t total = hub.PackTotal.load();
    // A total of 0 counts as finished, which avoids a division by zero. With 4 expected steps the
    // third gives 0.75, and a fifth would give 1.25 but is capped at 1.
    const float share = total == 0 ? 1.0f : static_cast<float>(count) / static_cast<float>(total);
    hub.PackProgress.store(std::min(share, 1.0f));
}

std::string PackStatusText()
{
    std::lock_guard lock(AppCore::ADIO->PackLock);
    return AppCore::ADIO->PackStatusText;
}

void SetPackStatusText(const std::string& text)
{
    std::lock_guard lock(AppCore::ADIO->PackLock);
    AppCore::ADIO->PackStatusText = text;
}

namespace {

// Guarded by the hub's PackLock, as the status text beside it.
std::string quitWaitsFor;

} // namespace

void SetQuitWaitsForPack(const std::string& archive)
{
    std::lock_guard lock(AppCore::ADIO->PackLock);
    quitWaitsFor = archive;
}

std::string QuitWaitsForPackLine()
{
    std::lock_guard lock(AppCore::ADIO->PackLock);
    // The sentence is built while the lock is held, so the emptiness test and the name used come
    // from the same value.
    return quitWaitsFor.empty() ? std::string() : "Tarvo quits once " + quitWaitsFor + " is written";
}

std::string UnpackFolder()
{
    std::lock_guard lock(AppCore::ADIO->PackLock);
    return AppCore::ADIO->UnpackFolder;
}

void SetUnpackFolder(const std::string& folder)
{
    std::lock_guard lock(AppCore::ADIO->PackLock);
    AppCore::ADIO->UnpackFolder = folder;
}

} // namespace Blocks
