// PackProject, UnPackProject and the packing counter, reporting to the global
// and project logs and to the packing state's status text.
#include "sheets/ProjectPacking.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "core/LogManager.h"
#include "core/ch_FileSystem.h"

namespace Blocks {

// Must run before the worker job starts: IncrementPackingCount counts up from packingCount and
// divides by expectedEntries, so a count left from an earlier run would start the bar part full.
void PackingState::StartPacking(uint32_t expected)
{
    packingCount.store(0);
    expectedEntries.store(expected);
    progress.store(0.0f);
    succeeded.store(false);
    finished.store(false);
}

void PackingState::StartUnpacking()
{
    // The folder of an earlier unpacking is cleared here, so it cannot be taken for the result of
    // the job about to start.
    SetFolderText("");
    progress.store(0.0f);
    succeeded.store(false);
    finished.store(false);
}

std::string PackingState::FolderText() const
{
    // The text is returned as a copy made under the lock, so the UI thread holds no reference into
    // a string that a worker may be replacing.
    std::lock_guard lock(m_textLock);
    return m_folderText;
}

void PackingState::SetFolderText(const std::string& text)
{
    std::lock_guard lock(m_textLock);
    m_folderText = text;
}

std::string PackingState::PopupText() const
{
    std::lock_guard lock(m_textLock);
    return m_popupText;
}

void PackingState::SetPopupText(const std::string& text)
{
    std::lock_guard lock(m_textLock);
    m_popupText = text;
}

std::string PackingState::StatusText() const
{
    std::lock_guard lock(m_textLock);
    return m_statusText;
}

void PackingState::SetStatusText(const std::string& text)
{
    std::lock_guard lock(m_textLock);
    m_statusText = text;
}

PackingState& PackingHub()
{
    // Built on the first call; C++ guarantees that threads arriving together still construct it
    // once.
    static PackingState state;
    return state;
}

void IncrementPackingCount()
{
    PackingState& hub = PackingHub();
    // fetch_add gives the value before the addition, so adding 1 makes count this entry's own
    // number even if several threads count at once.
    uint32_t count = hub.packingCount.fetch_add(1) + 1;
    uint32_t expected = hub.expectedEntries.load();
    // With 8 entries expected, the third gives 3 / 8 = 0.375. When none are expected the share is
    // 1, which avoids a division by zero.
    float share = expected == 0 ? 1.0f : static_cast<float>(count) / static_cast<float>(expected);
    // More entries than expected, such as a ninth of 8, leave the bar at 1.
    hub.progress.store(std::min(share, 1.0f), std::memory_order_relaxed);
}

bool PackProject(const PackingProject& project, const std::string& target)
{
    PackingState& hub = PackingHub();
    LogManager::Global << "Begin packing from " + project.folder + " to " + target;
    // Saving comes before the folder is read, so the archive holds the project's current state.
    // Calling an empty std::function would throw, hence the test.
    if (project.save)
        project.save();
    hub.SetPopupText("Packaging project...");

    bool packed = FSZipDirectory(project.folder, target, IncrementPackingCount);

    std::string fileName = std::filesystem::path(target).filename().string();
    std::string report;
    if (packed) {
        // Let the pop-up show a full bar for a moment.
        uint32_t expected = hub.expectedEntries.load();
        // Entered when fewer entries were counted than expected, so the bar stopped short of full.
        // The pause delays finished below, which keeps the full bar visible meanwhile.
        if (hub.packingCount.load() < expected) {
            hub.packingCount.store(expected);
            hub.progress.store(1.0f, std::memory_order_relaxed);
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
        report = "Packed Project: " + project.name + " to " + fileName;
    } else {
        report = "Failed to pack project: " + project.name + " to " + fileName;
    }
    // The status text and the outcome are stored before finished. A reader that waits for finished
    // to turn true therefore finds this job's results, not those of the one before; keep this
    // order.
    hub.SetStatusText(report);
    hub.succeeded.store(packed);
    hub.finished.store(true);
    LogManager::Project << report;
    LogManager::Global << (packed ? "Finished packaging project!" : "Packaging project failed!");
    return packed;
}

bool UnPackProject(const std::string& archive)
{
    PackingState& hub = PackingHub();
    std::string fileName = std::filesystem::path(archive).filename().string();
    hub.SetPopupText(fileName);

    std::string folder;
    // Progress is handed over as the atomic itself, so unpacking does not go through the packing
    // counter.
    bool unpacked = FSUnzipDirectory(archive, hub.progress, folder);

    std::string report;
    if (unpacked) {
        // The folder is published before finished is set, so whoever opens it after the job ends
        // reads the new path.
        hub.SetFolderText(folder);
        LogManager::Global << "Extracted project from " + FSFormattedPath(archive) + " to: " + folder;
        report = "Unpacked Project: " + fileName;
    } else {
        hub.SetFolderText("");
        LogManager::Global << "Failed to extract project from " + FSFormattedPath(archive);
        report = "Failed to unpack project: " + fileName;
    }
    hub.SetStatusText(report);
    hub.succeeded.store(unpacked);
    hub.finished.store(true);
    LogManager::Project << report;
    LogManager::Global << (unpacked ? "Finished unpacking project!" : "Unpacking project failed!");
    return unpacked;
}

} // namespace Blocks
