// The sheet registry's project folder: its layout and paths, the blank
// project of each run, attaching panes, and saving "Settings.ptvo" and
// "assets.bstr" atomically.
#include "sheets/project/SheetManager.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <optional>
#include <sstream>
#include <string_view>
#include <thread>
#include <system_error>

#include "app/TUI_PaneBase.h"
#include "app/c_LayoutManager.h"
#include "app/user_AppDataIO.h"
#include "core/basics/JsonWriter.h"
#include "core/system/LogManager.h"
#include "core/basics/StringLib.h"
#include "core/system/ch_FileSystem.h"
#include "core/system/ch_ThreadPool.h"
#include "core/system/ch_Tools.h"
#include "data/values/ByteStream.h"
#include "sheets/tiles/TileCache.h"

namespace fs = std::filesystem;

namespace Blocks {

namespace {

void MakeFolderLevel(const fs::path& folder)
{
    if (!fs::exists(folder))
        fs::create_directory(folder);
}

} // namespace

// ---- Folders and paths ----

std::string SheetManager::GetTStamp() { return AppCore::Tools::GetStampYMDHMS(); }

void SheetManager::SetProjectFolder(const fs::path& folder, const std::string& name)
{
    if (folder != m_projectFolder) {
        // What an earlier save or pack read was another folder's.
        std::lock_guard lock(m_savedMarksLock);
        m_savedMarks.clear();
        m_packedName.clear();
    }
    m_projectFolder = folder;
    m_projectName = name;
    m_settingsFolder = folder / m_projectFolders[0];
    m_workFolder = folder / m_projectFolders[1];
    m_dataFolder = folder / m_projectFolders[2];
    m_chartFolder = folder / m_projectFolders[3];
    m_settingsFile = m_settingsFolder / "Settings.ptvo";
}

void SheetManager::CreateProjectFolders()
{
    MakeFolderLevel(m_projectFolder);
    fs::path* members[] = {&m_settingsFolder, &m_workFolder, &m_dataFolder, &m_chartFolder};
    for (size_t i = 0; i < 4; ++i) {
        *members[i] = m_projectFolder / m_projectFolders[i];
        MakeFolderLevel(*members[i]);
    }
    SyncProjectPaths();
}

void SheetManager::SyncProjectPaths()
{
    m_settingsFile = m_settingsFolder / "Settings.ptvo";
    const fs::path scratch = m_dataFolder / "temp";
    if (AppCore::ADIO->ProjectTempFolder != scratch)
        AppCore::ADIO->ProjectTempFolder = scratch;
    MakeFolderLevel(scratch);
    Services().TileCacheInit(m_workFolder.string());
}

bool SheetManager::GetProjectFolders()
{
    if (!fs::exists(m_projectFolder)) {
        LogManager::Global <<= "[ERROR] GetProjectFolders - ProjectPath not found";
        return false;
    }
    const fs::path settings = m_projectFolder / m_projectFolders[0];
    if (!fs::exists(settings)) {
        LogManager::Global <<= "[ERROR] GetProjectFolders - Could not find project settings folder: " +
                               FSFormattedPath(settings);
        return false;
    }
    if (!fs::is_regular_file(settings / "Settings.ptvo")) {
        LogManager::Global <<= "[ERROR] GetProjectFolders - Could not find project settings file: " +
                               FSFormattedPath(settings / "Settings.ptvo");
        return false;
    }
    for (size_t i = 1; i < 4; ++i)
        if (!fs::exists(m_projectFolder / m_projectFolders[i]))
            fs::create_directories(m_projectFolder / m_projectFolders[i]);
    SetProjectFolder(m_projectFolder, m_projectName);
    return true;
}

int SheetManager::ValidateProject(const std::string& folder)
{
    const fs::path root(folder);
    const std::string shown = FSFormattedPath(root);
    std::string& error = AppCore::ADIO->ErrorText;
    if (!fs::is_directory(root)) {
        error = shown + " is not a project directory.";
        return 1;
    }
    if (!fs::is_directory(root / "Settings")) {
        error = shown + " has an invalid project structure";
        return 1;
    }
    if (!fs::is_regular_file(root / "Settings" / "Settings.ptvo")) {
        error = shown + " is missing a settings file.";
        return 1;
    }
    // The program writes into these folders; one that is a symbolic link
    // would carry those writes outside the project (a folder received by
    // archive, version control or a shared drive may hold anything).
    std::error_code ec;
    for (const fs::path& inside : {root / m_projectFolders[0], root / m_projectFolders[1], root / m_projectFolders[2],
                                   root / m_projectFolders[3], root / m_projectFolders[2] / "temp"}) {
        if (fs::is_symlink(inside, ec)) {
            error = "The project folder: " + shown + " is not opened: its folder \"" +
                    inside.lexically_relative(root).generic_string() +
                    "\" is a symbolic link, and the program never writes through one.";
            return 1;
        }
    }
    for (size_t i = 1; i < 4; ++i) {
        if (!fs::is_directory(root / m_projectFolders[i])) {
            error = "The project folder: " + shown + " is missing some directories and may be corrupted. \n\nProceed to open?";
            return 2;
        }
    }
    return 0;
}

std::string SheetManager::GetFullPath(const std::string& relative) const
{
    const size_t split = relative.find_first_of("/\\");
    if (split == std::string::npos)
        return {};
    const std::string folder = relative.substr(0, split);
    std::string file;
    for (size_t i = split + 1; i < relative.size(); ++i)
        if (relative[i] != '/' && relative[i] != '\\')
            file += relative[i];
    // The file part names one entry inside the sheet folder, never the
    // folder itself or its parent.
    if (file.empty() || file == "." || file == "..")
        return {};
    const fs::path* const own[] = {&m_workFolder, &m_dataFolder, &m_chartFolder};
    fs::path base;
    for (size_t i = 1; i < 4; ++i)
        if (folder == m_projectFolders[i])
            base = s_readingProject ? *s_readingProject / m_projectFolders[i] : *own[i - 1];
    if (base.empty())
        return {};
    return (base / file).string();
}

thread_local const fs::path* SheetManager::s_readingProject = nullptr;

std::string SheetManager::GetSaveName(bool)
{
    if (!m_lastPackage.empty())
        return m_lastPackage.string();
    // A temporary project's folder lies among the other runs' projects and
    // their locks: its saves start where the open dialog does instead.
    fs::path parent = m_projectFolder.parent_path();
    if (!m_tempFolder.empty() && parent == m_tempFolder)
        parent = m_productFolder;
    for (uint32_t n = 1; n != 0; ++n) {
        const fs::path candidate = parent / ("Package" + std::to_string(n) + ".tvo");
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(candidate, ec)))
            return candidate.string();
    }
    return {};
}

void SheetManager::LinkProject(int mode)
{
    if (mode < 0)
        return;
    if (m_layouts)
        for (AppCore::TUI_PaneBase* pane : m_layouts->GetPaneTrees().GetAllTUIVector())
            pane->Link(mode);
    LogManager::Project.Init(m_settingsFolder.string(), "Log.txt", 'a');
}

void SheetManager::UnlinkProject(int mode, bool savePanes)
{
    if (mode < 0)
        return;
    // An open's worker may be filling the tile store: it ends first, and
    // (a quit, the registry's end) is asked to stop rather than to finish.
    if (m_openWorker.valid())
        CancelOpen();
    WaitForOpenWorker();
    // A save asked for belongs to the project let go: written now, or (a
    // discarded project) never.
    if (savePanes) {
        FlushProjectSaves();
    } else {
        std::lock_guard lock(m_lock);
        DropAskedSave();
    }
    if (m_layouts) {
        for (AppCore::TUI_PaneBase* pane : m_layouts->GetPaneTrees().GetAllTUIVector()) {
            if (savePanes)
                pane->SaveToDisk();
            pane->Unlink(mode);
        }
    }
    // The tiles' saver ends its writes into the folder before it is let go;
    // a kept project's edits are all on disk.
    if (savePanes)
        Tiles().FlushTiles();
    else
        Tiles().WaitForSaver();
    if (mode == 0)
        Services().ResetRecalcGraph();
    Services().RemoveAllPPGs();
    LogManager::Project.Close();
}

void SheetManager::RemoveProject(std::string folder)
{
    if (folder.empty())
        return;
    const fs::path path(folder);
    std::error_code ec;
    if (!m_projectFolder.empty() && fs::equivalent(path, m_projectFolder, ec))
        return;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (ec || !fs::exists(status) || fs::is_regular_file(status))
        return;
    FSRemoveDirectory(path);
}

void SheetManager::RemoveCurrentProject()
{
    // Nothing of a discarded project is written, not even by its panes.
    UnlinkProject(0, false);
    AppCore::ADIO->CleanupTempFolders();
    const fs::path folder = m_projectFolder;
    m_projectFolder.clear();
    m_projectName.clear();
    RemoveProject(folder.string());
    if (m_tempProject)
        m_tempLock.Release();
}

bool SheetManager::TempProjectIsBlank()
{
    // Before the start has made its dashboard there is nothing at all.
    if (m_tempProject && !m_usersEdit && WorkSheets.empty() && DataSheets.empty() && ChartSheets.empty() &&
        !Services().HasUndoSteps())
        return true;
    if (!StartsBlank())
        return false;
    if (!m_blankContent.empty())
        return HoldsProjectContent(m_projectFolder, m_blankContent);
    // A quit right after the start, before the dashboard's pane first wrote
    // its file, finds nothing noted yet: nothing but the start has written
    // the project then.
    std::error_code ec;
    return !fs::exists(GetFullPath(ChartSheets[0]->Path), ec);
}

bool SheetManager::StartsBlank()
{
    return m_tempProject && !m_usersEdit && WorkSheets.empty() && DataSheets.empty() && ChartSheets.size() == 1 &&
           ChartSheets[0] && !Services().HasUndoSteps();
}

void SheetManager::NoteBlankProject()
{
    // The start's dashboard is whole once its pane wrote its file; until
    // the user changes anything, each save notes the project again (the
    // dashboard's view follows the window's size).
    std::error_code ec;
    if (!StartsBlank() || !fs::is_regular_file(GetFullPath(ChartSheets[0]->Path), ec))
        return;
    m_blankContent = ReadProjectContent(m_projectFolder);
    std::set<fs::path> keep{m_projectFolder};
    // The project the start offers to recover stays for the user's answer.
    if (AppCore::ADIO && !AppCore::ADIO->CrashProject.empty())
        keep.insert(AppCore::ADIO->CrashProject);
    // A run killed before its window drew the dashboard left all but its file.
    const std::string dashboard = fs::path(ChartSheets[0]->Path).generic_string();
    if (const int removed = SweepTempProjects(m_tempFolder, m_blankContent, keep, dashboard); removed > 0)
        LogManager::Global << "Removed " + std::to_string(removed) + " untouched temporary project" +
                                  (removed > 1 ? "s" : "") + " of earlier runs from " + FSFormattedPath(m_tempFolder);
}

void SheetManager::MakeBlankProject()
{
    const char* home = std::getenv("HOME");
    if (!home || !*home)
        home = std::getenv("USERPROFILE");
    if (!home || !*home)
        throw fs::filesystem_error("HOME is not set", std::make_error_code(std::errc::no_such_file_or_directory));
    m_documentsFolder = fs::path(home) / "Documents";
    m_productFolder = m_documentsFolder / "Tarvo";
    m_tempFolder = m_productFolder / "Temp";
    MakeFolderLevel(m_productFolder);
    MakeFolderLevel(m_tempFolder);
    // Two blank projects made within one second must not share a folder;
    // its lock is taken before the folder exists, so another run's sweep
    // never sees it unheld. A lock file that cannot be made leaves the
    // project unlocked (a sweep then keeps it only while it holds work).
    const auto taken = [this](const fs::path& folder) {
        return fs::exists(folder) || (!m_tempLock.Acquire(folder) && TempProjectLock::HeldElsewhere(folder));
    };
    std::string name = "tvo_" + GetTStamp();
    for (int n = 2; taken(m_tempFolder / name); ++n)
        name = "tvo_" + GetTStamp() + "_" + std::to_string(n);
    m_blankContent.clear();
    m_usersEdit = false;
    // Whatever was open before, the blank project is the run's temporary one.
    m_tempProject = true;
    m_unpackedHere = false;
    SetProjectFolder(m_tempFolder / name, name);
    CreateProjectFolders();
    LogManager::Project.Init(m_settingsFolder.string(), "Log.txt", 'a');
    LogManager::Project << "New Project: " + name;
    AppCore::ADIO->WriteStatFile(1);
    SaveProject();
}

// ---- Saving ----

namespace {

bool WriteProjectFile(const fs::path& path, std::string_view bytes)
{
    std::string error;
    if (FSWriteFileAtomically(path, bytes, error))
        return true;
    LogManager::Global <<= "[ERROR] SaveProject - Unable to write " + FSFormattedPath(path) + ": " + error;
    Report::Error(PrintfText("[ERROR] SaveProject - Unable to write %s: %s", FSFormattedPath(path).c_str(),
                             error.c_str()));
    return false;
}

} // namespace

std::unique_ptr<SheetManager::SaveSnapshot> SheetManager::TakeSaveSnapshot()
{
    auto snapshot = std::make_unique<SaveSnapshot>();
    snapshot->project = m_projectFolder;
    snapshot->settingsFolder = m_settingsFolder;
    std::ostringstream text;
    {
        JsonWriter writer(text);
        AppCore::ADIO->SavedSettings.SyncVersionNumber();
        writer.make_pair("Settings", AppCore::ADIO->SavedSettings);
        const auto writeList = [&writer](const char* key, auto& list) {
            if (list.empty())
                return;
            writer.add_name(key);
            writer.begin_array();
            for (auto* config : list) {
                writer.begin();
                config->serialize(writer);
                writer.end();
            }
            writer.end_array();
        };
        writeList("WorkSheets", WorkSheets);
        writeList("DataSheets", DataSheets);
        writeList("ChartSheets", ChartSheets);
    }
    snapshot->settings = std::move(text).str();
    ByteStream stream;
    for (const auto& [sheet, list] : Assets) {
        snapshot->hasAssets = true;
        if (list.empty())
            continue;
        ByteStream::Rows<std::string> rows(2);
        for (const AssetDetails& asset : list) {
            rows[0].push_back(asset.SourceFile);
            rows[1].push_back(asset.AssetFile);
        }
        stream.AddStringVector2D(sheet, rows);
    }
    if (snapshot->hasAssets) {
        snapshot->assets.assign(stream.GetStreamSize(), '\0');
        stream.GetStream(snapshot->assets.data());
    }
    return snapshot;
}

bool SheetManager::WriteSaveSnapshot(SaveSnapshot& snapshot)
{
    // The settings, the graph and the asset list replace their old files
    // together or not at all (a save of the panes' files joins them).
    FSSaveJournal journal(snapshot.settingsFolder / "Save.journal", snapshot.project);
    const bool settings = WriteProjectFile(snapshot.settingsFolder / "Settings.ptvo", snapshot.settings);
    bool graph = true;
    if (snapshot.graph)
        graph = WriteProjectFile(snapshot.settingsFolder / "Project.graph", *snapshot.graph);
    else if (!snapshot.graphTaken)
        Services().GraphSave((snapshot.settingsFolder / "Project.graph").string());
    const fs::path assetsFile = snapshot.settingsFolder / "assets.bstr";
    bool assets = true;
    if (snapshot.hasAssets) {
        assets = WriteProjectFile(assetsFile, snapshot.assets);
    } else {
        std::error_code ec;
        fs::remove(assetsFile, ec);
    }
    const bool committed = journal.Commit();
    if (snapshot.graph) {
        // Main thread only: the graph is the frame's.
        const bool written = committed && graph;
        if (std::this_thread::get_id() == m_mainThread || !TPOOL)
            Services().GraphSaved(written);
        else
            TPOOL->PushMainJob([this, written] { Services().GraphSaved(written); });
    }
    if (!committed) {
        LogManager::Global <<= "[ERROR] SaveProject - Nothing was replaced: " + journal.Error();
        ShowStatus("Failed to save project: " + journal.Error(), 0xFF0000);
        return false;
    }
    return settings && graph && assets;
}

bool SheetManager::SaveProject()
{
    std::lock_guard lock(m_lock);
    // Whatever was asked for before is older than what is written now.
    DropAskedSave();
    if (m_settingsFolder.empty())
        return false;
    // Inside a larger save the files are replaced when that one commits.
    const bool outermost = FSSaveJournal::Active() == nullptr;
    const std::unique_ptr<SaveSnapshot> snapshot = TakeSaveSnapshot();
    const bool saved = WriteSaveSnapshot(*snapshot);
    if (outermost && saved)
        NoteBlankProject();
    return saved;
}

void SheetManager::DropAskedSave()
{
    std::unique_ptr<SaveSnapshot> dropped;
    {
        std::lock_guard slot(m_askedSaveLock);
        dropped = std::move(m_askedSave);
    }
    // The graph it took counts as unsaved again, for the save that replaces it.
    if (dropped && dropped->graph)
        Services().GraphSaved(false);
}

void SheetManager::SaveProjectSoon()
{
    if (m_settingsFolder.empty())
        return;
    // The start's blank project notes what it holds at each save; and with
    // nowhere else to write, the save is written here.
    if (!TPOOL || std::this_thread::get_id() != m_mainThread || StartsBlank()) {
        SaveProject();
        return;
    }
    if (m_opening || PackRunning()) {
        m_saveDeferred = true;
        return;
    }
    std::unique_ptr<SaveSnapshot> snapshot = TakeSaveSnapshot();
    snapshot->graphTaken = true;
    snapshot->graph = Services().GraphUnsavedBytes();
    std::unique_ptr<SaveSnapshot> replaced;
    {
        std::lock_guard slot(m_askedSaveLock);
        replaced = std::exchange(m_askedSave, std::move(snapshot));
        if (replaced && replaced->graph && !m_askedSave->graph)
            m_askedSave->graph = std::move(replaced->graph);
        if (std::exchange(m_saveJobQueued, true))
            return;
    }
    try {
        TPOOL->PushJob([jobs = m_saveJobs] {
            std::lock_guard lock(jobs->lock);
            if (jobs->sheets)
                jobs->sheets->WriteAskedSave();
        });
    } catch (const std::exception&) {
        // A stopped pool: the save is written here rather than lost.
        {
            std::lock_guard slot(m_askedSaveLock);
            m_saveJobQueued = false;
        }
        FlushProjectSaves();
    }
}

void SheetManager::WriteAskedSave()
{
    std::lock_guard lock(m_lock);
    std::unique_ptr<SaveSnapshot> snapshot;
    {
        std::lock_guard slot(m_askedSaveLock);
        m_saveJobQueued = false;
        snapshot = std::move(m_askedSave);
        m_saveWriting = snapshot != nullptr;
    }
    if (snapshot)
        WriteSaveSnapshot(*snapshot);
    std::lock_guard slot(m_askedSaveLock);
    m_saveWriting = false;
}

void SheetManager::FlushProjectSaves()
{
    // A job writing now holds the registry's mutex; one queued finds nothing.
    std::lock_guard lock(m_lock);
    std::unique_ptr<SaveSnapshot> snapshot;
    {
        std::lock_guard slot(m_askedSaveLock);
        snapshot = std::move(m_askedSave);
    }
    if (snapshot)
        WriteSaveSnapshot(*snapshot);
}

bool SheetManager::ProjectSavePending()
{
    std::lock_guard slot(m_askedSaveLock);
    return m_askedSave != nullptr || m_saveWriting;
}

fs::path SheetManager::SaveJournalFile() const
{
    return m_settingsFolder / "Save.journal";
}

bool SheetManager::SaveProjectToDisk(std::string* why, bool statesTaken)
{
    if (m_settingsFolder.empty()) {
        if (why)
            *why = "no project is open";
        return false;
    }
    const bool outermost = FSSaveJournal::Active() == nullptr;
    if (outermost)
        FlushProjectSaves();
    // Every file of the save (each pane's, then the project's own) replaces
    // its old one with the others, or none does.
    FSSaveJournal journal(SaveJournalFile(), m_projectFolder);
    if (m_layouts) {
        for (AppCore::TUI_PaneBase* pane : m_layouts->GetPaneTrees().GetAllTUIVector()) {
            if (statesTaken)
                pane->WriteSaved();
            else
                pane->SaveToDisk();
            IncrementPackingCount();
        }
    }
    // Edits the tiles' saver still holds are written with the save's files.
    const bool tilesSaved = Tiles().FlushTiles();
    const bool saved = SaveProject() && tilesSaved;
    if (!journal.Commit()) {
        LogManager::Global <<= "[ERROR] SaveProject - Nothing was replaced: " + journal.Error();
        ShowStatus("Failed to save project: " + journal.Error(), 0xFF0000);
        if (why)
            *why = journal.Error();
        return false;
    }
    if (!saved && why)
        *why = tilesSaved ? "the project's settings could not be written" : "some worksheet cells could not be written";
    if (saved && outermost) {
        {
            std::lock_guard lock(m_lock);
            NoteBlankProject();
        }
        // A saved project's folder is its saved copy: what it holds now is
        // what closing it compares with (the temporary project's copy, and
        // an unpacked one's, is its archive, marked by the pack or unpack).
        if (!SavedCopyIsArchive()) {
            std::lock_guard lock(m_savedMarksLock);
            bool marked = false;
            ProjectMarks marks = MarkProjectContent(m_projectFolder, m_savedMarks, marked);
            m_savedMarks = marked ? std::move(marks) : ProjectMarks{};
        }
    }
    return saved;
}

bool SheetManager::SaveProjectUI()
{
    const fs::path proposed(GetSaveName(true));
    const std::string chosen = Services().SaveFolderDialog(FSFormattedPath(proposed.parent_path()),
                                                           proposed.stem().string());
    if (chosen.empty())
        return false;
    const std::string project = FSFormattedPath(m_projectFolder);
    const std::string target = FSFormattedPath(fs::path(chosen));
    if (target == project) {
        SaveProjectToDisk();
        return true;
    }
    AppCore::AppDataIO& hub = *AppCore::ADIO;
    const auto refuse = [&](const std::string& text) {
        hub.ErrorTitle = "Save Path Error!";
        hub.ErrorText = text;
        Services().SetFocus(32, "SaveProjectUI_Error");
        return false;
    };
    if (SLib::STR_StartsWith(target, project) &&
        fs::path(target).parent_path() != fs::path(project).parent_path())
        return refuse("Cannot save a project inside your current project. Please choose another path.");
    const std::string keptError = hub.ErrorText;
    const int parent = ValidateProject(fs::path(target).parent_path().string());
    hub.ErrorText = keptError;
    if (parent != 1)
        return refuse("Cannot save a project inside another Tarvo project. Please choose another path.");
    if (fs::is_directory(fs::path(chosen))) {
        hub.ErrorTitle = "Overwrite Warning";
        hub.ErrorText = "The folder \"" + chosen + "\" already exists. Replacing it will overwrite its contents. Proceed?";
        hub.ErrorMessageCallback = [this, chosen](bool yes) {
            if (yes)
                MoveProject(chosen);
            else
                SaveProjectUI();
        };
        Services().SetFocus(30, "SaveProjectUI_Overwrite");
        return false;
    }
    MoveProject(chosen);
    return true;
}

} // namespace Blocks
