// Packing the open project into a ".tvo" archive, unpacking one beside
// itself, and moving the open project to another folder.
#include "sheets/project/SheetManager.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "app/c_LayoutManager.h"
#include "app/user_AppDataIO.h"
#include "core/basics/Report.h"
#include "core/system/FreeMemory.h"
#include "core/system/LogManager.h"
#include "core/system/ch_FileSystem.h"
#include "core/system/ch_ThreadPool.h"
#include "sheets/tiles/TileCache.h"
#include "ui/context/UILibContext.h"

namespace fs = std::filesystem;

namespace Blocks {

namespace {

constexpr int kPackGreen = 0x29DDAB;
constexpr int kPackRed = 0xFF0000;
// Frames follow a pack without input: its bar moves, and what waits for its
// end (a quit, the exit question's Save) runs in them.
const char* const kPackPoller = "ProjectPack";

// A ".tvo" answer of a dialog: exact extension, existing parent folder.
bool IsPackagePath(const fs::path& path)
{
    std::error_code ec;
    return path.extension() == ".tvo" && fs::is_directory(path.parent_path(), ec);
}

// Why an archive whose tiles hold tiles bytes together cannot be opened again
// ("" when it can): opening a project evaluates every worksheet, which holds
// each of its tiles in memory. whose names what holds them ("The archive's
// tiles declare", "The project's tiles hold").
std::string ProjectTilesRefusal(const std::string& whose, uint64_t tiles)
{
    if (tiles <= kMaxProjectTileBytes)
        return "";
    return whose + " " + std::to_string(tiles) + " bytes together, more than the " +
           std::to_string(kMaxProjectTileBytes) + " a project's tiles can hold";
}

template <class Job>
void PushWorker(Job job)
{
    if (TPOOL)
        TPOOL->PushJob(std::move(job));
    else
        job();
}

} // namespace

bool SheetManager::PackProjectUI()
{
    const fs::path proposed(GetSaveName(true));
    const std::string answer = Services().SaveFileDialog("tvo", FSFormattedPath(proposed.parent_path()),
                                                         proposed.filename().string());
    if (answer.empty() || !IsPackagePath(answer))
        return false;
    StartPack(answer);
    return true;
}

bool SheetManager::PackIntoOwnArchive()
{
    if (!m_unpackedHere || m_tempProject || m_lastPackage.empty() || !IsPackagePath(m_lastPackage))
        return false;
    StartPack(m_lastPackage);
    return true;
}

void SheetManager::StartPack(const fs::path& target)
{
    const std::string answer = target.string();
    const size_t panes = m_layouts ? m_layouts->GetPaneTrees().GetAllTUIVector().size() : 0;
    // The pack's save replaces what was asked for; none is written beside it.
    FlushProjectSaves();
    StartPacking(static_cast<uint32_t>(WorkSheets.size() + panes + 4 * ChartSheets.size() + 5 * DataSheets.size()));
    SetPackStatusText("Copying external files into project...");
    m_lastPackage = answer;
    LogManager::Global << "Pack Project: " + answer;
    Services().SetFocus(29, "PopUp_PackingProject");
    if (m_packsRunning.fetch_add(1) == 0)
        Services().SendAppMessage("PM", "SetPoll", {kPackPoller, "true"});
    // The panes' states are the frame's: taken here, before the job that
    // writes their files while the frame goes on drawing them.
    if (m_layouts)
        for (AppCore::TUI_PaneBase* pane : m_layouts->GetPaneTrees().GetAllTUIVector())
            pane->TakeSavedState();
    PushWorker([this, target = fs::path(answer)] {
        PackProject(target, true);
        // What waits for the pack runs on the main thread, after it.
        const auto ended = [this] {
            ShowWindowTitle();
            if (m_packsRunning.fetch_sub(1) != 1)
                return;
            Services().SendAppMessage("PM", "SetPoll", {kPackPoller, "false"});
            std::vector<std::function<void()>> waiting;
            {
                std::lock_guard lock(m_afterPackLock);
                waiting.swap(m_afterPack);
            }
            for (const auto& then : waiting)
                then();
            if (std::exchange(m_saveDeferred, false))
                SaveProjectSoon();
        };
        if (TPOOL && std::this_thread::get_id() != m_mainThread)
            TPOOL->PushMainJob(ended);
        else
            ended();
    });
}

std::string SheetManager::WindowTitle() const
{
    std::string packed;
    {
        std::lock_guard lock(m_savedMarksLock);
        packed = m_packedName;
    }
    if (m_tempProject && !packed.empty())
        return "Tarvo - " + packed;
    return "Tarvo - " + m_projectName + (m_tempProject ? " (unsaved project)" : "");
}

void SheetManager::ShowWindowTitle()
{
    m_shownTitle = WindowTitle();
    UILib::UISetWindowTitle(m_shownTitle);
}

bool SheetManager::ArchiveStillHoldsMarks()
{
    if (!SavedCopyIsArchive() || m_archiveBehind.load() || m_lastPackage.empty())
        return false;
    std::lock_guard lock(m_savedMarksLock);
    return !m_savedMarks.empty() && m_markedArchive == m_lastPackage && m_markedArchiveStamp.exists &&
           StampOf(m_lastPackage) == m_markedArchiveStamp;
}

bool SheetManager::FolderMayGoWithArchive(ArchivedFolder& folder)
{
    folder = {};
    if (m_projectFolder.empty() || PackRunning() || FSSaveJournal::Active() || ProjectSavePending() ||
        !ArchiveStillHoldsMarks())
        return false;
    // Only what this run made: the folder its open unpacked, or its own
    // temporary project in the temporary folder. A folder the user opened
    // or saved into is theirs, whatever an archive holds.
    std::error_code ec;
    folder.ownTemporary = m_tempProject && !m_tempFolder.empty() && m_projectFolder.parent_path() == m_tempFolder &&
                          m_projectFolder.filename().string().rfind("tvo_", 0) == 0;
    const bool unpacked =
        m_unpackedHere && !m_unpackedFolder.empty() && fs::equivalent(m_unpackedFolder, m_projectFolder, ec);
    if ((!folder.ownTemporary && !unpacked) || !fs::is_directory(fs::symlink_status(m_projectFolder, ec)))
        return false;
    folder.folder = m_projectFolder;
    folder.archive = m_lastPackage;
    std::lock_guard lock(m_savedMarksLock);
    folder.marks = m_savedMarks;
    folder.stamp = m_markedArchiveStamp;
    return true;
}

bool SheetManager::RemoveArchivedFolder(const ArchivedFolder& folder)
{
    const std::string name = FSFormattedPath(folder.folder), archive = FSFormattedPath(folder.archive);
    if (!FolderHeldByArchive(folder.folder, folder.marks, folder.archive, folder.stamp)) {
        LogManager::Global << "Kept " + name + ": it holds what " + archive + " does not";
        return false;
    }
    if (!FSRemoveDirectory(folder.folder))
        return false;
    LogManager::Global << "Removed " + name + ": " + archive + " holds all of it";
    return true;
}

bool SheetManager::RemoveFolderHeldByArchive()
{
    ArchivedFolder folder;
    if (!FolderMayGoWithArchive(folder) || !RemoveArchivedFolder(folder))
        return false;
    // Nothing is written for the project any more, as after RemoveCurrentProject.
    m_projectFolder.clear();
    m_projectName.clear();
    m_unpackedHere = false;
    if (folder.ownTemporary)
        m_tempLock.Release();
    return true;
}

bool SheetManager::SavedAndUnchanged()
{
    if (m_settingsFolder.empty() || PackRunning() || FSSaveJournal::Active() ||
        (SavedCopyIsArchive() && !ArchiveStillHoldsMarks()))
        return false;
    // What the disk holds is compared, with what was asked for on it.
    FlushProjectSaves();
    Tiles().FlushTiles();
    ProjectMarks saved;
    {
        std::lock_guard lock(m_savedMarksLock);
        saved = m_savedMarks;
    }
    if (saved.empty())
        return false;
    bool same = true;
    {
        // Never committed: the files written here are taken away again.
        FSSaveJournal aside(SaveJournalFile(), m_projectFolder);
        if (m_layouts)
            for (AppCore::TUI_PaneBase* pane : m_layouts->GetPaneTrees().GetAllTUIVector())
                pane->SaveToDisk();
        same = SaveProject();
        for (const fs::path& file : aside.StagedFiles()) {
            if (!same)
                break;
            same = SameFileBytes(file.string() + ".tmp", file);
        }
    }
    if (!same)
        return false;
    bool marked = false;
    const ProjectMarks now = MarkProjectContent(m_projectFolder, saved, marked);
    return marked && SameProjectContent(now, saved);
}

void SheetManager::AfterPack(std::function<void()> then)
{
    if (!then)
        return;
    if (!PackRunning()) {
        then();
        return;
    }
    std::lock_guard lock(m_afterPackLock);
    m_afterPack.push_back(std::move(then));
}

uint64_t SheetManager::StoredTileBytes() const
{
    uint64_t bytes = 0;
    std::error_code ec;
    for (fs::directory_iterator it(m_projectFolder / m_projectFolders[1], ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code sizeError;
        if (it->path().extension() != ".tile" || !it->is_regular_file(sizeError))
            continue;
        const uint64_t size = it->file_size(sizeError);
        if (!sizeError)
            bytes += std::min(size, std::numeric_limits<uint64_t>::max() - bytes);
    }
    return bytes;
}

bool SheetManager::PackProject(const fs::path& target, bool statesTaken)
{
    AppCore::AppDataIO& hub = *AppCore::ADIO;
    LogManager::Global <<= "Begin packing from " + m_projectFolder.string() + " to " + target.string();
    const std::string fileName = target.filename().string();
    std::string why;
    bool packed = false;
    // The pop-up waits for PackDone: whatever fails inside, the job ends
    // with it set and says what failed.
    try {
        // An archive of the files as they were before edits that could not
        // be stored would be called a save of those edits.
        std::string tooLarge;
        if (!SaveProjectToDisk(&why, statesTaken)) {
            why = "the project could not be saved (" + why + ")";
        } else if (tooLarge = ProjectTilesRefusal("The project's tiles hold", StoredTileBytes()); !tooLarge.empty()) {
            // An archive the open would refuse is no save: nothing is
            // written, the working folder and any earlier archive stay.
            why = tooLarge + "; save it as a project folder instead (Save Project As)";
        } else {
            LogManager::Global <<= "Finished saving & embedding external files";
            // Deflating the files' bytes is the long part: the bar shows the
            // share of the archive written, from the walk's end on.
            SetPackStatusText("Packaging project...");
            hub.PackProgress.store(0.0f);
            // What the folder holds is marked before the archive reads it: a
            // file changed meanwhile then differs, never the other way round.
            ProjectMarks known;
            {
                std::lock_guard lock(m_savedMarksLock);
                known = m_savedMarks;
            }
            bool marked = false;
            ProjectMarks marks = MarkProjectContent(m_projectFolder, known, marked);
            // Until the archive is whole its temporaries lie beside it; a
            // run killed meanwhile leaves them to the next start.
            ArchiveSaveRecord record;
            if (!m_tempFolder.empty())
                record.Begin(m_tempFolder, target);
            packed = FSZipDirectory(
                m_projectFolder, target, [] {}, &why,
                [&hub](double share) { hub.PackProgress.store(std::clamp(static_cast<float>(share), 0.0f, 1.0f)); });
            std::lock_guard lock(m_savedMarksLock);
            m_savedMarks = packed && marked ? std::move(marks) : ProjectMarks{};
            m_markedArchive = packed ? target : fs::path();
            m_markedArchiveStamp = packed ? StampOf(target) : FileStamp{};
            if (packed)
                m_packedName = target.stem().string();
        }
    } catch (const std::exception& error) {
        why = error.what();
        packed = false;
    }
    m_archiveBehind.store(!packed);
    std::string report;
    if (packed) {
        // Let the pop-up show a full bar for a moment.
        if (hub.PackProgress.load() < 1.0f) {
            hub.PackCount.store(hub.PackTotal.load());
            hub.PackProgress.store(1.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
        report = "Packed Project: " + m_projectName + " to " + fileName;
    } else {
        report = "Failed to pack project: " + m_projectName + " to " + fileName + (why.empty() ? "" : ": " + why);
        Report::Error(report);
        SetPackStatusText(report);
    }
    LastPackSucceeded.store(packed);
    hub.PackDone.store(true);
    ShowStatus(report, packed ? kPackGreen : kPackRed);
    LogManager::Project << report;
    LogManager::Global <<= packed ? "Finished packaging project!" : "Packaging project failed!";
    return packed;
}

bool SheetManager::UnpackProjectUI()
{
    const std::string answer = Services().OpenFileDialog("tvo", FSFormattedPath(m_projectFolder.parent_path()));
    if (answer.empty() || !IsPackagePath(answer))
        return false;
    m_lastPackage = answer;
    LogManager::Global << "Unpack Project: " + answer;
    StartUnpackJob(answer);
    return true;
}

void SheetManager::StartUnpackJob(const fs::path& archive)
{
    StartUnpacking();
    m_unpackingArchive = archive;
    // Stamped before it is read: changed meanwhile, it no longer counts as
    // the copy of what the folder holds.
    m_unpackingStamp = StampOf(archive);
    Services().SetFocus(31, "PopUp_UnPackProject");
    PushWorker([this, archive] {
        // Until the unpack pop-up opens the result itself, the job hands it
        // to the main thread; a second request finds no folder and does nothing.
        if (UnPackProject(archive) && TPOOL)
            TPOOL->PushMainJob([this] { OpenUnpackedProject(); });
    });
}

bool SheetManager::UnPackProject(const fs::path& archive)
{
    AppCore::AppDataIO& hub = *AppCore::ADIO;
    const std::string fileName = archive.filename().string();
    SetPackStatusText(fileName);

    std::string folder, why;
    // A tile is read whole into memory: an entry that declares more than a
    // tile can hold is no project's tile, and is not written to the disk.
    const auto isTile = [this](const std::string& name) {
        const fs::path entry(name);
        return entry.extension() == ".tile" && entry.parent_path() == m_projectFolders[1];
    };
    const auto entryBound = [&isTile](const std::string& name) {
        return isTile(name) ? kMaxTileBytes : std::numeric_limits<uint64_t>::max();
    };
    // The open evaluates every worksheet, which reads each tile into memory:
    // the tiles together are bounded as a project's are, and by what memory
    // has free, before anything is unpacked.
    const auto wholeBound = [&isTile](const std::vector<FSDeclaredEntry>& entries) {
        uint64_t tiles = 0;
        for (const FSDeclaredEntry& entry : entries)
            if (isTile(entry.name))
                tiles += std::min(entry.size, std::numeric_limits<uint64_t>::max() - tiles);
        if (std::string refused = ProjectTilesRefusal("The archive's tiles declare", tiles); !refused.empty())
            return refused;
        return MemoryRefusal("open the archive's tiles", tiles);
    };
    const bool unpacked =
        FSUnzipDirectory(archive, hub.PackProgress, folder, &why, kUnzipKeepFree, entryBound, wholeBound);
    std::string report;
    if (unpacked) {
        SetUnpackFolder(folder);
        LogManager::Global <<= "Extracted project from " + FSFormattedPath(archive) + " to: " + folder;
        report = "Unpacked Project: " + fileName;
    } else {
        // A partly extracted folder is never handed over as the project
        // (and is gone: the unpacking takes away what it made).
        SetUnpackFolder("");
        Report::Error("Failed to extract project from " + FSFormattedPath(archive) + (why.empty() ? "" : ": " + why));
        report = "Failed to unpack project: " + fileName + (why.empty() ? "" : ": " + why);
        SetPackStatusText(report);
    }
    hub.PackDone.store(true);
    ShowStatus(report, unpacked ? kPackGreen : kPackRed);
    // The status line is gone in seconds, and at start-up before the window
    // shows it: the open's error pop-up stays until it is read.
    if (!unpacked) {
        const auto refuse = [this, report] { ShowOpenRefusal(report); };
        if (TPOOL && std::this_thread::get_id() != m_mainThread)
            TPOOL->PushMainJob(refuse);
        else
            refuse();
    }
    LogManager::Project << report;
    LogManager::Global <<= unpacked ? "Finished unpacking project!" : "Unpacking project failed!";
    return unpacked;
}

bool SheetManager::OpenUnpackedProject()
{
    if (!AppCore::ADIO->PackDone.load())
        return false;
    const std::string folder = UnpackFolder();
    if (folder.empty())
        return false;
    SetUnpackFolder("");
    m_unpackedFolder = folder;
    m_unpackedArchive = m_unpackingArchive;
    m_openingUnpacked = true;
    return StartOpenProject(folder, 0);
}

bool SheetManager::MoveProject(const std::string& folder)
{
    if (folder.empty())
        return false;
    SaveProjectToDisk();
    const fs::path oldFolder = m_projectFolder;
    const fs::path newFolder(folder);
    std::error_code ec;
    if (fs::equivalent(newFolder, oldFolder, ec) || FSFormattedPath(newFolder) == FSFormattedPath(oldFolder) ||
        fs::is_regular_file(newFolder, ec) || !fs::is_directory(newFolder.parent_path(), ec))
        return false;

    const std::string oldText = oldFolder.string();
    LogManager::Global << "MoveProject from " + oldText + " to " + folder;
    UnlinkProject(1);
    // A copy into a new folder that fails part way is taken away again: the
    // project stays whole at its old place, and nothing half-made is left.
    bool moved = false;
    std::string verb, why;
    const auto copy = [&] {
        verb = "Copied";
        const bool existed = fs::exists(newFolder, ec);
        moved = FSCopyDirectory(oldFolder, newFolder, &why);
        if (!moved && !existed)
            FSRemoveDirectory(newFolder);
    };
    if (m_tempProject) {
        moved = FSMoveDirectory(oldFolder, newFolder, &why);
        verb = "Moved";
        if (!moved) {
            LogManager::Global <<= "Failed to move project. Attempting to copy instead...";
            copy();
        }
    } else if (AppCore::ADIO->LargeFileSaveMode) {
        moved = FSMoveDirectory(oldFolder, newFolder, &why);
        verb = "Moved";
    } else {
        copy();
    }
    bool opened = false;
    if (moved) {
        LogManager::Global << "Project " + verb + " from " + oldText + " to " + folder;
        opened = OpenProject(folder, -1);
        ShowStatus(opened ? "Saved Project: " + m_projectName : "Failed to save project.", opened ? kPackGreen : kPackRed);
    } else {
        LogManager::Global << "Project  failed to save  from " + oldText + " to " + folder;
        ShowStatus(why.empty() ? "Failed to save project." : "Failed to save project: " + why, kPackRed);
    }
    LinkProject(1);
    LogManager::Global <<= "Finished moving project!";
    return opened;
}

} // namespace Blocks
