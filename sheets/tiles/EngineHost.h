// What the engine (the tile store, the formula evaluator, the dataframe
// pipelines and the data graph) reads of the process around it: the open
// project's data sheets, folders and tile store, a few settings, and the
// three things it asks of the shell (save the project, show a status line,
// draw more frames). The program's sheet registry answers once it is
// installed (Blocks::SheetManager::Install); a process without the window
// installs its own. Before either, the answers are those of a process with no
// project open: no sheets, no folders, no tile store, the settings' start
// values, and the requests do nothing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct FradHubFields;

namespace Blocks {

class DataSConfig;
class TileCache;

class EngineHost {
public:
    virtual ~EngineHost() = default;

    // ---- The open project ----
    // The data sheet of that name, or null.
    virtual DataSConfig* DataSheet(const std::string& name);
    // Every data sheet, in the project's order.
    virtual std::vector<DataSConfig*> DataSheets();
    // The sheet's tab type (0 worksheet, 1 data sheet, 3 chart sheet), -1
    // for no sheet.
    virtual int TabType(const std::string& name);
    // The project's data-sheet folder; empty with no project.
    virtual std::filesystem::path DataFolder();
    // The project's worksheet and chart-sheet folders; empty with no project.
    virtual std::filesystem::path WorkFolder();
    virtual std::filesystem::path ChartFolder();
    // The project's temporary folder; empty with no project.
    virtual std::filesystem::path ProjectTempFolder();
    // A path relative to the project ("Sheets_Dataframe/x.cTile") as a full
    // path; empty for a path outside the project's folders or no project.
    virtual std::string FullPath(const std::string& relative);
    // The worksheets' tile store, or null.
    virtual TileCache* Tiles();

    // ---- Requests to the shell (main thread) ----
    // Saves the project; false when it was not saved.
    virtual bool SaveProject();
    // What a finished run asks for: the same save, written off the frame
    // thread; runs that end together share one. The host's SaveProject
    // unless it does otherwise.
    virtual void SaveProjectSoon();
    // A line on the status bar in a colour (0xRRGGBB).
    virtual void ShowStatus(const std::string& text, int colour);
    // Draws count more frames, so a result that arrived shows.
    virtual void QueueForwardFrames(int count);
    // A worksheet was renamed: whatever names it as a source follows.
    virtual void RenameSourceSheet(const std::string& oldName, const std::string& newName);

    // ---- Settings, read at each use ----
    // Stored tables are read through file mappings.
    virtual bool MappedFiles();
    // The row limit of a live sheet's query; 0 or less for none.
    virtual int64_t ServerRowLimit();
    // "Nb Threads", at least 1.
    virtual int Threads();
    // "Threshold (Nb Rows in Millions)" as a row count, at least 100.
    virtual int64_t RowThreshold();
    // The tile size of new worksheets: rows, columns per tile.
    virtual std::vector<int> TileSize();
    // The "Locale" setting.
    virtual std::string Locale();
    // The program's "Data" folder (word lists and other assets); empty when
    // unknown.
    virtual std::filesystem::path ResourceFolder();
};

// A host of data sheets whose tables are in one folder (and its "temp"), for
// a process without the window that holds a document's sheets itself. The
// other answers are the no-project ones; derive to change them.
class FolderHost : public EngineHost {
public:
    explicit FolderHost(std::filesystem::path folder);
    ~FolderHost() override;

    DataSConfig* DataSheet(const std::string& name) override;
    std::vector<DataSConfig*> DataSheets() override;
    // 1 (a data sheet) for the sheets added, else -1.
    int TabType(const std::string& name) override;
    std::filesystem::path DataFolder() override { return m_folder; }
    std::filesystem::path ProjectTempFolder() override { return m_folder / "temp"; }

    // A data sheet of that name taking its rows from source ("|Server" for a
    // live sheet, "|Crosslink" for a cross-link sheet, "" for a stored one).
    DataSConfig& Add(const std::string& name, const std::string& source);

private:
    std::filesystem::path m_folder;
    std::vector<std::unique_ptr<DataSConfig>> m_sheets;
};

// The calling thread's host: the one a ScopedEngineHost set on it, else the
// installed one; the no-project answers before one is installed. Safe to call
// from any thread.
EngineHost& Engine();
// Installs a host (null: the no-project answers again). The host must outlive
// its installation; the one installed is replaced, not deleted.
void InstallEngineHost(EngineHost* host);
// Uninstalls host if it is the one installed (a host's destructor calls it).
void UninstallEngineHost(const EngineHost* host);

// The table reader's folders as the calling thread's host has them: a
// process without the window installs it as the reader's hub
// (FradSeams::SetHubReader), so that each evaluation reads its own folders.
FradHubFields HostHubFields();

// Makes host the calling thread's engine host until it ends, then puts the
// one before back: an evaluation beside others (the data server's) reads its
// own document's sheets this way, on its thread and its pool's. The host must
// outlive the scope.
class ScopedEngineHost {
public:
    explicit ScopedEngineHost(EngineHost* host);
    ~ScopedEngineHost();
    ScopedEngineHost(const ScopedEngineHost&) = delete;
    ScopedEngineHost& operator=(const ScopedEngineHost&) = delete;

private:
    EngineHost* m_previous;
};

} // namespace Blocks
