// The project packing and unpacking jobs (".tvo" archives of the project
// folder) and the packing counter that drives their pop-ups' progress.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace Blocks {

// STAND-IN for the packing fields of the application data hub
// (AppCore::AppDataIO), which owns them once it is built. The jobs run on a
// worker thread and the pop-ups read these on the UI thread.
class PackingState {
public:
    std::atomic<float> progress{0.0f};  // 0 to 1
    std::atomic<uint32_t> packingCount{0};
    std::atomic<uint32_t> expectedEntries{0};
    std::atomic<bool> finished{false};
    std::atomic<bool> succeeded{false};

    // What the pack command does before it starts PackProject.
    void StartPacking(uint32_t expected);
    // What the unpack command, and opening or dropping a ".tvo", do before
    // they start UnPackProject.
    void StartUnpacking();

    // The folder an unpacked project lies in; empty unless unpacking succeeded.
    std::string FolderText() const;
    void SetFolderText(const std::string& text);
    // The pop-up's line.
    std::string PopupText() const;
    void SetPopupText(const std::string& text);
    // The timed status message the job reports when it ends.
    std::string StatusText() const;
    void SetStatusText(const std::string& text);

private:
    mutable std::mutex m_textLock;
    std::string m_folderText;
    std::string m_popupText;
    std::string m_statusText;
};

// The one packing state the jobs and the pop-ups share.
PackingState& PackingHub();

// STAND-IN for the sheet registry's open project: its folder, its name and
// its save command.
struct PackingProject {
    std::string folder;
    std::string name;
    std::function<void()> save;
};

// Adds 1 to the packing counter and sets the progress to counter / expected
// entries, at most 1.
void IncrementPackingCount();

// Worker job: saves the project and packs its folder into target. True when
// the archive was written completely.
bool PackProject(const PackingProject& project, const std::string& target);

// Worker job: unpacks archive into a new folder beside it. On success the
// folder text names that folder; on failure it is empty, so no half-unpacked
// or older folder is opened as the project.
bool UnPackProject(const std::string& archive);

} // namespace Blocks
