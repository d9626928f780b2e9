// The sheet registry: every sheet of the open project by name and type with
// its configuration, the two visible pane slots and their dispatch, new,
// copied, renamed and deleted sheets, and the project folder with its
// settings file. One instance, owned by the application data hub.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/HubSeams.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/tiles/ProjectPacking.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/tiles/SheetCacheManager.h"
#include "sheets/project/SheetManagerSeams.h"
#include "sheets/project/TabModel.h"
#include "sheets/project/TempProjects.h"

class JsonReader;

namespace AppCore {
class AppDataIO;
class LayoutManager;
class TUI_PaneBase;
} // namespace AppCore

namespace Blocks {

class EngineHost;
class TileCache;

class SheetManager : public AppCore::SheetRegistry {
public:
    // The value is the tab type of every tab and visible slot; -1 is no sheet.
    enum ESheetType : int { WorkSheet = 0, DataSheet = 1, ImportSheet = 2, ChartSheet = 3, NotebookSheet = 4 };

    // A "Settings.ptvo" above this size is refused before it is read.
    static constexpr uint64_t kMaxSettingsBytes = 64ull << 20;

    // One file copied into a sheet's asset folder.
    struct AssetDetails {
        std::string AssetFile;  // bare file name of the copy
        std::string SourceFile; // where it was copied from, "/" separators
        AssetDetails(const std::string& source, const std::string& fileName);
    };

    // The hub's saved settings hold the tab record the tab model works on.
    explicit SheetManager(AppCore::AppDataIO& hub);
    ~SheetManager() override;
    SheetManager(const SheetManager&) = delete;
    SheetManager& operator=(const SheetManager&) = delete;

    // Makes the registry and hands it to the hub, which owns it from then on;
    // the registry then serves the engine's reads (Blocks::Engine()).
    static SheetManager& Install(AppCore::AppDataIO& hub);
    // Installs this registry, with the hub's settings, as the engine's host;
    // the registry's end uninstalls it.
    void ServeEngine(AppCore::AppDataIO& hub);
    void StopServingEngine();

    // Neighbours reached through seams; stand-ins until they are set.
    void SetPanes(SheetPanesLink* link) { m_panes = link ? link : &m_standInPanes; }
    void SetServices(SheetServicesLink* link) { m_services = link ? link : &m_standInServices; }
    // The layout manager whose pane registry holds the sheet panes.
    void SetLayouts(AppCore::LayoutManager* layouts);
    TransformerTabModel& TabModel() { return m_tabs; }
    SheetPanesLink& Panes() { return *m_panes; }
    SheetServicesLink& Services() { return *m_services; }
    // The process's worksheet tile store; it lives as long as the registry.
    TileCache& Tiles() { return *m_tiles; }

    // ---- The hub's view of the project and the frame hooks ----
    std::string ProjectFolder() const override { return m_projectFolder.string(); }
    // A project that lives only in the temporary folder has never been saved
    // by the user: the run-status file says so, so that a crash's recovery
    // reopens it as the temporary project it was (Save then asks where). A
    // saved project is not unsaved whatever was edited since: recovery would
    // otherwise take it for a temporary one, which "Don't Save" deletes.
    // A project never saved by the user, or one whose last pack into its
    // archive failed: its folder then holds what the archive lacks.
    bool HasUnsavedChanges() const override { return m_tempProject || m_archiveBehind.load(); }
    // The run's temporary project goes by the name of the archive its last
    // successful pack wrote, as opening that archive names it, and is
    // "(unsaved project)" before; any other project by its folder's name.
    std::string WindowTitle() const override;
    // Gives the window the title above (main thread): after an open, and
    // after each save that may change the name the project is saved by.
    void ShowWindowTitle();
    // The title last given to the window (also without one, as in tests).
    const std::string& ShownWindowTitle() const { return m_shownTitle; }
    void PreRenderSetup() override;
    void PostRenderSetup() override;

    // ---- Lookups, names ----
    WorkSConfig* GetWSheetP(std::string name);
    DataSConfig* GetDSheetP(std::string name);
    ChartSConfig* GetHSheetP(std::string name);
    int GetTabType(std::string name);
    std::string GetPaneName(std::string name);
    std::pair<int, AppCore::TUI_PaneBase*> GetTab(const std::string& name);
    std::pair<int, int> GetTabPaneAndIndex(const std::string& name);
    std::vector<std::string> GetSheetsWithType(const std::vector<int>& types);
    std::vector<std::string> GetAllDatasheets();
    std::string GenSheetName(int type);
    // False with the hub's ErrorText set when the name may not be used: too
    // long, a forbidden or control character, "." or "..", empty, or held by
    // a tab (ignoring case).
    bool SheetNameIsValid(const std::string& name);
    std::string MakePaneName(int type);
    const std::vector<std::string>& NamePrefixes() const { return m_namePrefixes; }
    const std::vector<std::string>& TypeNames() const { return m_typeNames; }

    // ---- Visible slots and requests ----
    void SetVisibleTab(int slot, int tabType, AppCore::TUI_PaneBase* pane);
    void ClearVisibleTab(AppCore::TUI_PaneBase* pane);
    void ClearVisibleTabs();
    std::pair<int, AppCore::TUI_PaneBase*> GetVisibleTab(int slot);
    std::string GetVisibleTabName(int slot);
    // The slot's pane when it shows a sheet of that type (through GetSelf).
    AppCore::TUI_PaneBase* GetVisibleWorkSheet(int slot) { return VisibleOfType(slot, WorkSheet); }
    AppCore::TUI_PaneBase* GetVisibleDataSheet(int slot) { return VisibleOfType(slot, DataSheet); }
    AppCore::TUI_PaneBase* GetVisibleChartSheet(int slot) { return VisibleOfType(slot, ChartSheet); }
    bool IsSheetVisible(const std::string& name);
    // {sheet name, name prefix of its type} of the selected tab, or two empty texts.
    std::vector<std::string> GetSelectedPane();
    int GetSelectedPaneType();
    void SetFocusToSelectedPane();
    void SelectTabName(const std::string& name, int pane);
    void SelectPane(int pane);
    void SetSplitScreen(bool on, int splitType);
    void Dispatch() { dispatchRequested = true; }
    void DispatchSheetSelection();
    void DispatchPanes();

    // ---- New and copied sheets ----
    // Empty when a name given by the caller is refused (ErrorText says why).
    std::string NewSheet(ESheetType type, int pane, std::vector<std::string> args, std::string name, int position);
    DataSConfig* GenDataSheet(const std::string& name, const std::string& sourcePath, const std::string& sourceName);
    ChartSConfig* GenDashboard(const std::string& = {}, const std::string& = {}, const std::string& = {});
    std::string DuplicateSheet(const std::string& name, bool append);
    void DuplicateSheets(const std::vector<std::string>& names);
    void MakeBlankProject();

    // ---- Deleting and renaming ----
    void DeleteSheet(const std::string& name, bool batch);
    void DeleteSheets(const std::vector<std::string>& names);
    // False, changing nothing, when the new name is refused.
    bool RenameSheet(const std::string& oldName, const std::string& newName);

    // ---- Project folders and paths ----
    static std::string GetTStamp();
    void CreateProjectFolders();
    void SyncProjectPaths();
    bool GetProjectFolders();
    int ValidateProject(const std::string& folder);
    std::string GetFullPath(const std::string& relative) const;
    std::string GetSaveName(bool packed);
    void LinkProject(int mode);
    // savePanes false detaches without letting the panes write ("Don't Save").
    void UnlinkProject(int mode, bool savePanes = true);
    void RemoveProject(std::string folder);
    void RemoveCurrentProject();
    // Points the registry at a project folder (opening and tests).
    void SetProjectFolder(const std::filesystem::path& folder, const std::string& name);
    const std::filesystem::path& ProjectPath() const { return m_projectFolder; }
    const std::string& ProjectName() const { return m_projectName; }
    const std::filesystem::path& SettingsFolder() const { return m_settingsFolder; }
    const std::filesystem::path& WorkFolder() const { return m_workFolder; }
    const std::filesystem::path& DataFolder() const { return m_dataFolder; }
    const std::filesystem::path& ChartFolder() const { return m_chartFolder; }
    const std::filesystem::path& SettingsFile() const { return m_settingsFile; }
    bool IsTempProject() const { return m_tempProject; }
    // The project's saved copy is an archive, not its folder: the run's
    // temporary project, or a folder this run unpacked from an archive to
    // open it. Saving it means packing it back into that archive
    // (LastPackage); its folder is only where it is worked on.
    bool SavedCopyIsArchive() const { return m_tempProject || m_unpackedHere; }
    // Crash recovery reopens a never-saved project from its temporary folder:
    // it stays a temporary project, so saving it asks for an archive.
    void MarkTempProject(bool temp) { m_tempProject = temp; }
    // True while the open project is this run's temporary project as the
    // start made it: its one dashboard and nothing else, no edit, every file
    // as its last save wrote them. Discarding it loses nothing.
    bool TempProjectIsBlank();
    // A pane wrote a change the user made (an edit that leaves no undo
    // step too): the project is no longer blank, whatever later saves note.
    void NoteUsersEdit() { m_usersEdit = true; }

    // ---- Saving ----
    // Writes "Settings.ptvo", the data graph and "assets.bstr". Each file is
    // written beside its target and renamed over it, so a failed or
    // interrupted save leaves the previous one in place; false then.
    bool SaveProject();
    // What a finished run asks for (main thread): the same files, their
    // bytes taken now and written on a worker under the registry's mutex, so
    // the frame never waits for the disk. Saves asked for before one is
    // written share it (the latest state goes to disk). Never written while
    // an open or a pack runs: one asked for then is written once it ends.
    // Without a thread pool (or off the main thread) it is SaveProject.
    void SaveProjectSoon();
    // Writes on this thread a save asked for and not yet written, after one
    // being written; every save of the project's files does this first.
    void FlushProjectSaves();
    // A save asked for is waiting or being written.
    bool ProjectSavePending();
    // The panes write their own files, then SaveProject; its result. why,
    // when given, gets what failed. statesTaken: the panes' states were
    // taken into their settings on the frame's thread already (a save on a
    // worker, which must not read what the frame writes), and only their
    // files are written.
    bool SaveProjectToDisk(std::string* why = nullptr, bool statesTaken = false);
    // The save-as dialog: true when saved in place or moved to the chosen
    // folder; false when cancelled or a pop-up (focus 30 or 32) asks first.
    bool SaveProjectUI();
    // Saves the open project into folder (a copy, or a move for the
    // temporary project and in large-file save mode) and reopens it there.
    // True when the project is open at folder afterwards.
    bool MoveProject(const std::string& folder);

    // ---- Start-up paths ----
    // Program start, before the window: state files of the last run, a blank
    // temporary project with one dashboard, the start-up path, server recipes.
    void Init();
    // A path from outside the dialogs (start-up path, file drop): a folder is
    // opened as a project, a ".csv"/".tsv"/".txt" file imported, a ".tvo"
    // archive unpacked; anything else is ignored.
    void ImportFromPath(const std::string& path) override;
    // The image dialog; the chosen file (empty when cancelled) is also
    // allowed as an asset source.
    std::string ImportImageUI(std::string path);
    void OpenNewInstance(const std::string& text);

    // ---- Opening ----
    // Replaces the open project by the one in folder. On any failure the open
    // project stays (or is put back) attached and nothing is deleted; the
    // hub's ErrorTitle and ErrorText then say why.
    bool OpenProject(const std::string& folder, int mode);
    void OpenProjectUI();
    // Opens the project in folder with the window drawing: its settings are
    // read, then (the open project let go) its worksheets' tiles read and
    // their formulas evaluated on a worker, behind the unpack pop-up's
    // progress bar; the opened project is installed on the main thread in
    // one step once it is whole, or the open one put back. Until then no
    // pane shows either project and sheet selections wait. False when the
    // folder is refused at once or another open runs. fromPath: a path from
    // outside (start-up, a drop), whose refusal is reported and whose
    // loading time is shown.
    bool StartOpenProject(const std::string& folder, int mode, bool fromPath = false);
    bool OpenInProgress() const { return m_opening != nullptr; }
    // Asks the running open to stop: its worker ends at its next step and
    // the open project is put back, as when the open is refused. Nothing
    // happens when no open runs.
    void CancelOpen();
    bool OpenCancelled() const;
    // The folder the running open reads, "" when none runs.
    std::string OpeningFolder() const;
    // True once for a sheet whose formulas the last open evaluated already:
    // its first pane need not evaluate them again.
    bool TakeEvaluatedAtOpen(const std::string& sheet);
    // What the engine reads of the project (its host answers with these):
    // on the thread where an open evaluates the opened worksheets, the data
    // sheets, tab types and data folder of the project being opened, which
    // is not installed yet; elsewhere those of the open project.
    DataSConfig* EngineDataSheet(const std::string& name);
    std::vector<DataSConfig*> EngineDataSheets();
    int EngineTabType(const std::string& name);
    std::filesystem::path EngineDataFolder() const;
    // The dashboard sheets' names and the full paths of their files, of the
    // project being opened on that thread as above, else of the open one.
    std::vector<std::pair<std::string, std::string>> EngineDashboardFiles() const;
    // This thread evaluates the worksheets of a project being opened.
    static bool EngineOpening() { return s_loadingProject != nullptr; }

    // ---- Packing, unpacking ----
    bool PackProjectUI();
    // Starts packing a project opened from an archive back into it, without
    // a dialog, as PackProjectUI does into the archive chosen there. False
    // (nothing started) when the project has no archive of its own or the
    // archive's folder is gone.
    bool PackIntoOwnArchive();
    // At a clean close, once the project is let go: removes its working
    // folder when it is one this run may take away (the folder this run's
    // open unpacked, or the run's own temporary project) and its archive
    // holds all of it (FolderHeldByArchive): a whole pack into the archive,
    // or the unpack from it, and nothing since. True when it was removed.
    // An open of another project removes an unpacked folder so too.
    bool RemoveFolderHeldByArchive();
    // Worker job: saves the project and writes it into the ".tvo" target.
    // False, with a failure message, when the archive was not written whole.
    // A project whose tiles hold more together than an archive's open takes
    // is not packed: the target is not touched and the reason says so.
    // statesTaken: as SaveProjectToDisk's (StartPack takes them before its
    // job starts).
    bool PackProject(const std::filesystem::path& target, bool statesTaken = false);
    bool UnpackProjectUI();
    // Worker job: extracts the archive into a new folder beside it. Only a
    // complete extraction names its folder in the hub's UnpackFolder.
    bool UnPackProject(const std::filesystem::path& archive);
    // The ".tvo" start-up or dropped path: starts the unpacking job and its pop-up.
    void StartUnpackJob(const std::filesystem::path& archive);
    // Opens the folder a finished unpacking named; false when there is none.
    bool OpenUnpackedProject();
    // True from the moment PackProjectUI starts a pack until its job has
    // ended: the archive is whole only then, and a quit's steps (letting go
    // of the project, removing its temporary folders) would cut it off.
    bool PackRunning() const { return m_packsRunning.load() > 0; }
    // The archive the last pack dialog chose ("" before one); main thread.
    const std::filesystem::path& LastPackage() const { return m_lastPackage; }
    // The project holds nothing its last save lacks: a saved project's last
    // save into its folder, the run's temporary project's last pack into its
    // archive (which is still there). What a save would write now (its
    // panes' files and the project's own) is written aside and compared with
    // the files there, and taken away again; the other files are the ones
    // that save left. Closing it then asks nothing. Main thread, no pack running.
    bool SavedAndUnchanged();
    // Runs then on the main thread once no pack runs, at once when none
    // does: how a quit waits for the archive being written.
    void AfterPack(std::function<void()> then);

    // ---- Assets ----
    // The sheet's asset folder (not created); false and out emptied when the
    // sheet's type has none.
    bool GetAssetFolder(const std::string& sheet, std::filesystem::path& out);
    std::string FindAsset(const std::string& sheet, std::string source);
    // Copies are only made from files inside the project folder or files the
    // user picked in a dialog (AllowAssetSource), never from paths that a
    // project's own files name.
    std::string ImportAsset(const std::string& sheet, std::string source);
    void RemoveAsset(const std::string& sheet, std::string fileName);
    void ClearAssets(const std::string& sheet);
    bool SyncAssets(const std::string& sheet, std::vector<std::string> sources);
    static std::vector<std::string> Get3DAssetPathParts(const std::string& path);
    static std::string GetRelative3DAssetPath(const std::string& path, const std::string& tag);
    std::string GetAbsolute3DAssetPath(const std::string& path, const std::string& folderName);
    bool Validate3DAssetPath(std::string& path, const std::string& folderName, const std::string& fallback);
    bool Embed3DAsset(std::string& path, const std::string& folderName);
    // Marks a file the user chose in a dialog as a source assets may be copied from.
    void AllowAssetSource(const std::string& path);

    // Owned configurations, in order of creation or opening.
    std::vector<WorkSConfig*> WorkSheets;
    std::vector<DataSConfig*> DataSheets;
    std::vector<ChartSConfig*> ChartSheets;
    std::map<std::string, std::string> PaneNames;
    std::map<std::string, int> TabTypes;
    std::unordered_map<std::string, std::vector<AssetDetails>> Assets;
    // Worksheet cursors and selections by sheet name, for the whole run.
    SheetCacheManager SheetCacheMgr;
    // Whether the last pack job wrote its archive whole; valid once the
    // hub's PackDone is set (the exit question waits for it).
    std::atomic<bool> LastPackSucceeded{false};
    std::chrono::system_clock::time_point StartTime = std::chrono::system_clock::now();

    // Requests served by the next frame hook.
    std::string requestedTabName;
    int requestedPane = -1;
    int requestedSplit = -1;
    int requestedSplitType = -1;
    bool dispatchRequested = false;
    bool busy = false;

    // Shows a timed status message (3 s) on the main thread, from any thread.
    void ShowStatus(const std::string& text, int color);

private:
    AppCore::TUI_PaneBase* VisibleOfType(int slot, int type);
    // The selected tab: (name, type), or ("", -1).
    std::pair<std::string, int> SelectedTab();
    // The name checks; `renamed` is a tab that does not count as a clash.
    bool CheckName(const std::string& name, const std::string* renamed);
    std::string ResolvePane(const std::string& sheet, int type, int slot);
    AppCore::TUI_PaneBase* PaneByName(const std::string& paneName);
    void RemovePane(const std::string& paneName);
    template <class Config>
    void EraseConfig(std::vector<Config*>& list, const std::string& name);
    // The project's own files as bytes: what SaveProject writes.
    struct SaveSnapshot {
        std::filesystem::path project;
        std::filesystem::path settingsFolder;
        std::string settings;
        // No asset list: its file is removed.
        bool hasAssets = false;
        std::string assets;
        // Taken with the graph's state: its file when it changed since its
        // last save (none: unchanged). Otherwise the writer saves the graph.
        bool graphTaken = false;
        std::optional<std::string> graph;
    };
    std::unique_ptr<SaveSnapshot> TakeSaveSnapshot();
    // Writes them through the save journal; false (said) when not all were.
    bool WriteSaveSnapshot(SaveSnapshot& snapshot);
    // Worker: the save asked for, under the registry's mutex.
    void WriteAskedSave();
    // A save asked for that a newer one replaces; under the registry's mutex.
    void DropAskedSave();
    // The journal of a save of many files, in the settings folder.
    std::filesystem::path SaveJournalFile() const;
    // Opening: the sheet lists and tab model from a parsed settings file, the
    // sheet-type map, and the asset registry from "assets.bstr".
    struct OpenedProject;
    void ReadSettings(JsonReader& reader, OpenedProject& opened) const;
    void RebuildTabTypes();
    // Reads the project in opened.folder without touching the open one (any
    // thread); false, with the reason in opened.error, when it is refused.
    bool ReadProject(OpenedProject& opened) const;
    // Worker, with no project attached: the opened worksheets' tiles and
    // their first evaluation.
    void LoadOpenedSheets(OpenedProject& opened);
    // Main thread, the open project let go: makes the opened one current.
    bool InstallProject(OpenedProject& opened, int mode);
    // The checks before anything is read: no other open runs and the folder
    // holds a project. False, with the refusal shown, when it is refused.
    bool CheckOpenFolder(OpenedProject& opened, const std::string& folder);
    // The error pop-up with why an open was refused ("" keeps the hub's text).
    void ShowOpenRefusal(const std::string& why);
    // The pop-up naming the tile files an installed open left unread.
    void ShowUnreadTiles(const OpenedProject& opened);
    // Main thread: the steps of StartOpenProject after each worker stage.
    void OpenJobRead(const std::shared_ptr<OpenedProject>& opened, int mode);
    void OpenJobLoaded(const std::shared_ptr<OpenedProject>& opened, int mode);
    void FinishOpenJob();
    // Waits for a running open's worker stage (a detach or the registry's end).
    void WaitForOpenWorker();
    // Asset copies: may this source be copied into the project?
    bool MayCopyAsset(const std::filesystem::path& source) const;
    std::filesystem::path AssetRoot(int index, const std::string& folderName) const;

    std::filesystem::path m_documentsFolder;
    std::filesystem::path m_productFolder;
    std::filesystem::path m_tempFolder;
    std::filesystem::path m_projectFolder;
    std::string m_projectName;
    bool m_tempProject = true;
    std::filesystem::path m_lastPackage;
    // The archive the running unpack reads, and the folder and archive of
    // the last one opened: Save proposes the archive a project came from.
    std::filesystem::path m_unpackingArchive;
    std::filesystem::path m_unpackedFolder;
    std::filesystem::path m_unpackedArchive;
    std::atomic<int> m_packsRunning{0};
    // The open project's folder is the one this run unpacked from
    // m_lastPackage (set by the install of the open OpenUnpackedProject
    // started, which m_openingUnpacked marks).
    bool m_unpackedHere = false;
    bool m_openingUnpacked = false;
    // The archive as it was when the unpack read it (main thread).
    FileStamp m_unpackingStamp;
    // The last pack of the open project failed (cleared by one that wrote
    // its archive, and by opening another project).
    std::atomic<bool> m_archiveBehind{false};
    // What the folder held when it was last saved whole: for a project whose
    // saved copy is an archive when the last pack read it (or the unpack
    // made it), for a saved one at its last save (empty: none yet, or it
    // failed); a pack's worker writes it too.
    mutable std::mutex m_savedMarksLock;
    // The name of the archive the last successful pack of this project
    // wrote (written by the pack's worker, under m_savedMarksLock); empty
    // until one succeeds.
    std::string m_packedName;
    std::string m_shownTitle;
    ProjectMarks m_savedMarks;
    // For a project whose saved copy is an archive, the archive those marks
    // are the content of, as it was then (a pack's worker writes them too).
    std::filesystem::path m_markedArchive;
    FileStamp m_markedArchiveStamp;
    // The saved copy is an archive, still as it was written or read whole.
    bool ArchiveStillHoldsMarks();
    // A working folder and what its archive held of it when last written or
    // read whole.
    struct ArchivedFolder {
        std::filesystem::path folder, archive;
        ProjectMarks marks;
        FileStamp stamp;
        bool ownTemporary = false; // the run's temporary project
    };
    // The open project's folder is one that may go with its archive (the
    // rules of RemoveFolderHeldByArchive but what the folder holds now).
    bool FolderMayGoWithArchive(ArchivedFolder& folder);
    // Removes the folder when it still holds only what the archive holds
    // (any thread: it reads only what it is given).
    static bool RemoveArchivedFolder(const ArchivedFolder& folder);
    // Starts the pack job into target, with its pop-up.
    void StartPack(const std::filesystem::path& target);
    std::mutex m_afterPackLock;
    std::vector<std::function<void()>> m_afterPack;
    std::string m_openStartFolder;
    // Status messages from worker jobs are handed to this thread.
    std::thread::id m_mainThread = std::this_thread::get_id();
    std::vector<std::string> m_pickedAssetSources;
    std::filesystem::path m_settingsFolder;
    std::filesystem::path m_workFolder;
    std::filesystem::path m_dataFolder;
    std::filesystem::path m_chartFolder;
    std::filesystem::path m_settingsFile;
    std::mutex m_lock;
    // The save asked for and not yet written, and whether a worker job is
    // queued to write it (m_askedSaveLock, never held over a disk write).
    // The jobs reach the registry through m_saveJobs, which its end empties.
    struct SaveJobs {
        std::mutex lock;
        SheetManager* sheets = nullptr;
    };
    std::mutex m_askedSaveLock;
    std::unique_ptr<SaveSnapshot> m_askedSave;
    bool m_saveJobQueued = false;
    bool m_saveWriting = false;
    std::shared_ptr<SaveJobs> m_saveJobs;
    // Main thread: a save was asked for while an open or a pack ran.
    bool m_saveDeferred = false;
    // The folder of the project whose settings this thread reads: the paths
    // they name (GetFullPath) lie there, not in the open project.
    static thread_local const std::filesystem::path* s_readingProject;
    // The project whose worksheets this thread evaluates for an open.
    static thread_local OpenedProject* s_loadingProject;
    // The open that StartOpenProject runs, and its worker stage.
    std::shared_ptr<OpenedProject> m_opening;
    std::future<void> m_openWorker;
    std::set<std::string> m_evaluatedAtOpen;

    // This run's temporary project: the lock that tells other runs it is
    // in use, and what it held when last saved untouched (the start's
    // dashboard and settings).
    TempProjectLock m_tempLock;
    ProjectContent m_blankContent;
    bool m_usersEdit = false; // since the project was made (see NoteUsersEdit)
    // The registry as the start made it: the temporary project with its one
    // dashboard, no other sheet and no edit in the undo history.
    bool StartsBlank();
    // After a save that replaced its files: while the project starts blank,
    // notes what it holds and removes the like projects that dead runs left
    // in the temporary folder.
    void NoteBlankProject();
    // The bytes of the ".tile" files in the project's worksheet folder, as
    // an archive of it would declare them.
    uint64_t StoredTileBytes() const;

    std::vector<std::string> m_projectFolders{"Settings", "Sheets_Work", "Sheets_Dataframe", "Sheets_Chart"};
    std::vector<std::string> m_namePrefixes{"Sheet", "Dataframe", "Import", "Chart", "Notebook"};
    std::vector<std::string> m_typeNames{"WorkSheet", "DataSheet", "ImportSheet", "ChartSheet", "NotebookSheet"};
    std::vector<uint64_t> m_paneCounters = std::vector<uint64_t>(5, 0);

    AppCore::TUI_PaneBase* m_visible[2] = {nullptr, nullptr};
    int m_visibleTypes[2] = {-1, -1};

    AppCore::LayoutManager* m_layouts = nullptr;
    std::unique_ptr<TileCache> m_tiles;
    std::unique_ptr<EngineHost> m_engine;
    StandInSheetPanes m_standInPanes;
    StandInSheetServices m_standInServices;
    TransformerTabModel m_tabs;
    SheetPanesLink* m_panes = &m_standInPanes;
    SheetServicesLink* m_services = &m_standInServices;
};

// The hub's registry, or null before one is installed.
SheetManager* SMGR();

} // namespace Blocks
