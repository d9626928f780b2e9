// Opening a project folder, and the sheet layer's start-up: the blank project
// of a run, the start-up path and paths dropped on the window.
#include "sheets/project/SheetManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <chrono>
#include <atomic>
#include <exception>
#include <future>
#include <limits>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "app/c_LayoutManager.h"
#include "app/user_AppDataIO.h"
#include "core/basics/Report.h"
#include "core/basics/JsonReader.h"
#include "core/system/LogManager.h"
#include "core/basics/StringLib.h"
#include "core/system/ch_FileSystem.h"
#include "core/system/ch_ThreadPool.h"
#include "core/system/ch_Zip.h"
#include "data/values/ByteStream.h"
#include "sheets/tiles/TileCache.h"
#include "ui/context/UILibContext.h"
#include "ui/context/UIStatus.h"

namespace fs = std::filesystem;

namespace Blocks {

namespace {

constexpr int kGreen = 0x29DDAB;
constexpr int kRed = 0xFF0000;
constexpr int kYellow = 0xFFFFD9;
// The frame poller of an open on a worker.
const char* const kOpenPoller = "ProjectOpen";

// Reads the elements of a sheet list into fresh configurations; a key that
// is not an array leaves the list empty.
template <class Config, class Read>
void ReadList(JsonReader& reader, const char* key, std::vector<std::unique_ptr<Config>>& list, Read read)
{
    list.clear();
    simdjson::dom::element value;
    simdjson::dom::array array;
    if (!reader.find(key, value) || value.get(array) != simdjson::SUCCESS)
        return;
    const simdjson::dom::element saved = reader.current;
    for (simdjson::dom::element item : array) {
        reader.current = item;
        auto config = std::make_unique<Config>();
        read(*config);
        list.push_back(std::move(config));
    }
    reader.current = saved;
}

// The opened lists replace the registry's, which it owns as plain pointers.
template <class Config>
void ReplaceList(std::vector<Config*>& list, std::vector<std::unique_ptr<Config>>& opened)
{
    for (Config* config : list)
        delete config;
    list.clear();
    for (std::unique_ptr<Config>& config : opened)
        list.push_back(config.release());
    opened.clear();
}

// The tile size a worksheet's cells are read with: its own, as its pane
// connects it.
std::pair<int, int> TileSizeOf(const WorkSConfig& config)
{
    const bool own = config.TileDim.size() >= 2 && config.TileDim[0] > 0 && config.TileDim[1] > 0;
    return own ? std::pair<int, int>{config.TileDim[0], config.TileDim[1]} : std::pair<int, int>{40, 200};
}

template <class Job>
void OpenOnWorker(Job job, std::future<void>& running)
{
    if (TPOOL)
        running = TPOOL->PushJob(std::move(job));
    else
        job();
}

template <class Job>
void OpenOnMain(Job job)
{
    if (TPOOL)
        TPOOL->PushMainJob(std::move(job));
    else
        job();
}

// The first worksheet whose tile size no sheet can be connected with, as
// the text that tells the user why the project is refused; empty when every
// one fits. Tile files are read with that size, so no other may stand in.
std::string UnusableTileSize(JsonReader& reader)
{
    simdjson::dom::element value;
    simdjson::dom::array array;
    if (!reader.find("WorkSheets", value) || value.get(array) != simdjson::SUCCESS)
        return {};
    const simdjson::dom::element saved = reader.current;
    std::string problem;
    for (simdjson::dom::element item : array) {
        reader.current = item;
        WorkSConfig config;
        config.TileDim.clear();
        config.serialize(reader);
        config.TileDim.resize(2, -1);
        const int64_t columns = config.TileDim[0] == -1 ? 40 : config.TileDim[0];
        const int64_t rows = config.TileDim[1] == -1 ? 200 : config.TileDim[1];
        if (!WorkSConfig::TileSizeFits(columns, rows)) {
            problem = " has a worksheet \"" + config.Name + "\" with tiles of " + std::to_string(columns) + " x " +
                      std::to_string(rows) + " cells; a tile may hold 1 to " +
                      std::to_string(WorkSConfig::kMaxTileCells) + " cells.";
            break;
        }
    }
    reader.current = saved;
    return problem;
}

// A value outside its range is brought to the nearest value inside it (a
// value that is not a number to the low end).
template <class T>
T Bounded(T value, T low, T high)
{
    if constexpr (std::is_floating_point_v<T>) {
        if (std::isnan(value))
            return low;
    }
    return std::clamp(value, low, high);
}

} // namespace

// Everything an open reads before the project becomes the registry's.
struct SheetManager::OpenedProject {
    std::string folder;
    std::string name;
    int classification = 0;
    // The folder check's warning, shown once the project is open.
    std::string warning;
    // Why the project is refused; empty while it is not.
    std::string error;
    bool hasSettings = false;
    AppCore::AppDataIO::SavedSettingsData settings;
    std::vector<std::unique_ptr<WorkSConfig>> work;
    std::vector<std::unique_ptr<DataSConfig>> data;
    std::vector<std::unique_ptr<ChartSConfig>> charts;
    std::unordered_map<std::string, std::vector<AssetDetails>> assets;
    // Worksheets whose formulas the open evaluated, and whether it began to
    // fill the tile store and the recalculation graph at all.
    std::vector<std::string> evaluated;
    bool loading = false;
    // A path given from outside (start-up, a drop): the time it took is
    // shown, and a refusal is reported.
    bool fromPath = false;
    // Set by CancelOpen on the main thread, read by the worker at each step.
    std::atomic<bool> cancelled{false};
    // What the install says of the tile files it left unread; empty when
    // it read them all.
    std::string unreadTiles;
    // What the folder held when its settings were read: the project as its
    // last save left it, which closing it compares with.
    ProjectMarks marks;
    bool marked = false;
};

namespace {
// Thrown out of the worker's evaluation once the open is cancelled.
struct OpenCancelledError : std::runtime_error {
    OpenCancelledError() : std::runtime_error("the open was cancelled") {}
};
} // namespace

void SheetManager::ShowStatus(const std::string& text, int color)
{
    const auto show = [text, color] {
        if (UILib::UILibCTX)
            UILib::UISetFormattedTimedStatusMessage(text, 0, color, 0, 3.0, "");
    };
    // The jobs run on workers; the UI context is the main thread's.
    if (TPOOL && std::this_thread::get_id() != m_mainThread)
        TPOOL->PushMainJob(show);
    else
        show();
}

// ---- Opening ----

void SheetManager::ReadSettings(JsonReader& reader, OpenedProject& opened) const
{
    AppCore::AppDataIO::SavedSettingsData& settings = opened.settings;
    opened.hasSettings = reader.make_pair("Settings", settings);
    if (opened.hasSettings) {
        settings.XSplit = Bounded(settings.XSplit, 0.f, 1.f);
        settings.YSplit = Bounded(settings.YSplit, 0.f, 1.f);
    }

    ReadList(reader, "WorkSheets", opened.work, [&reader](WorkSConfig& config) {
        config.serialize(reader);
        config.Path = FSFormattedPath(config.Path);
        if (config.TileDim.size() < 2)
            config.TileDim.resize(2, -1);
        if (config.TileDim[0] == -1)
            config.TileDim[0] = 40;
        if (config.TileDim[1] == -1)
            config.TileDim[1] = 200;
        // Counts, fractions and sizes a pane lays out with: a value no sheet
        // can have is brought into range, not handed on.
        constexpr int64_t kLastIndex = std::numeric_limits<int64_t>::max() / 2;
        config.NbCols = Bounded<int64_t>(config.NbCols, 0, kLastIndex);
        config.NbRows = Bounded<int64_t>(config.NbRows, 0, kLastIndex);
        config.ScrollPerc = Bounded(config.ScrollPerc, 0.0, 1.0);
        config.SideScrollPerc = Bounded(config.SideScrollPerc, 0.0, 1.0);
        config.IDEHeight = Bounded(config.IDEHeight, 0.0, 1e6);
        for (double& width : config.ColumnWidths)
            width = Bounded(width, 0.0, 1e6);
        for (double& height : config.RowHeights)
            height = Bounded(height, 0.0, 1e6);
        if (!config.SetArea.empty() &&
            (config.SetArea.size() != 4 ||
             std::any_of(config.SetArea.begin(), config.SetArea.end(), [](int64_t at) { return at < 0; })))
            config.SetArea = WorkSConfig().SetArea;
    });
    ReadList(reader, "DataSheets", opened.data, [&reader](DataSConfig& config) { config.serialize(reader); });
    ReadList(reader, "ChartSheets", opened.charts, [&reader](ChartSConfig& config) {
        config.serialize(reader);
        if (config.SourceCell.size() != 2)
            config.SourceCell = {-1, -1};
        config.Path = FSFormattedPath(config.Path);
    });

    // A sheet whose name could reach outside its folder is not taken: its
    // file names are built from the name.
    const auto unsafe = [](const auto& config) {
        if (SheetFiles::IsSafeName(config->Name))
            return false;
        LogManager::Global <<= "[ERROR] OpenProject - Skipped sheet with an invalid name: " + config->Name;
        return true;
    };
    std::erase_if(opened.work, unsafe);
    std::erase_if(opened.data, unsafe);
    std::erase_if(opened.charts, unsafe);
}

namespace {
// A saved tab the open keeps: neither an import nor a notebook, under a name
// its files can be made from.
bool KeptTab(const std::string& name, int type)
{
    return type != SheetManager::ImportSheet && type != SheetManager::NotebookSheet && SheetFiles::IsSafeName(name);
}
} // namespace

void SheetManager::RebuildTabTypes()
{
    auto& saved = AppCore::ADIO->SavedSettings;
    TabTypes.clear();
    const size_t count = std::min(saved.TabNames.size(), saved.TabTypes.size());
    for (size_t at = count; at-- > 0;) {
        const int type = saved.TabTypes[at];
        const std::string& name = saved.TabNames[at];
        if (KeptTab(name, type))
            continue;
        const int i = static_cast<int>(at);
        saved.TabNames.erase(saved.TabNames.begin() + static_cast<std::ptrdiff_t>(at));
        saved.TabTypes.erase(saved.TabTypes.begin() + static_cast<std::ptrdiff_t>(at));
        // Set A holds the tabs before the split index; only removing one of
        // them moves the split.
        if (i < saved.TabSplitIndex) {
            --saved.TabSplitIndex;
            if (saved.TIndexA >= i)
                --saved.TIndexA;
        } else if (saved.TIndexB >= i - saved.TabSplitIndex) {
            --saved.TIndexB;
        }
        if (saved.TIndex >= i)
            --saved.TIndex;
    }
    const size_t kept = std::min(saved.TabNames.size(), saved.TabTypes.size());
    for (size_t i = 0; i < kept; ++i)
        TabTypes.emplace(saved.TabNames[i], saved.TabTypes[i]);
}

namespace {

std::unordered_map<std::string, std::vector<SheetManager::AssetDetails>> ReadAssets(const fs::path& path)
{
    std::unordered_map<std::string, std::vector<SheetManager::AssetDetails>> assets;
    std::error_code ec;
    if (!fs::exists(path, ec))
        return assets;
    ByteStream stream;
    if (!stream.Read(path.string())) {
        LogManager::Global <<= "[ERROR] OpenProject - Unreadable asset list: " + FSFormattedPath(path);
        return assets;
    }
    for (uint64_t i = 0; i < stream.GetRecordCount(); ++i) {
        const std::string key = stream.GetRecordKey(i);
        ByteStream::Rows<std::string> rows;
        if (!stream.GetStringVector2D(key, rows) || rows.size() < 2)
            continue;
        std::vector<SheetManager::AssetDetails> list;
        const size_t count = std::min(rows[0].size(), rows[1].size());
        for (size_t k = 0; k < count; ++k)
            list.emplace_back(rows[0][k], rows[1][k]);
        assets[key] = std::move(list);
    }
    return assets;
}

double SecondsSince(std::chrono::system_clock::time_point start)
{
    const auto elapsed = std::chrono::system_clock::now() - start;
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()) / 1e9;
}

} // namespace

bool SheetManager::ReadProject(OpenedProject& opened) const
{
    const fs::path root(opened.folder);
    const fs::path settingsFile = root / m_projectFolders[0] / "Settings.ptvo";
    // A save cut short finishes (or is undone) before anything is read.
    FSSaveJournal::Recover(root / m_projectFolders[0] / "Save.journal", opened.folder);
    auto reader = std::make_unique<JsonReader>(settingsFile.string(), kMaxSettingsBytes);
    if (!reader->valid) {
        opened.error = FSFormattedPath(opened.folder) + (reader->error == simdjson::CAPACITY
                                                             ? " has a settings file larger than the 64 MiB a "
                                                               "project's settings may take."
                                                             : " has a settings file that cannot be read.");
        LogManager::Global << "[ERROR] OpenProject - Unreadable settings file: " + FSFormattedPath(settingsFile);
        return false;
    }
    if (const std::string problem = UnusableTileSize(*reader); !problem.empty()) {
        opened.error = FSFormattedPath(opened.folder) + problem;
        LogManager::Global <<= "[ERROR] OpenProject - " + opened.error;
        return false;
    }
    try {
        s_readingProject = &root;
        ReadSettings(*reader, opened);
        s_readingProject = nullptr;
    } catch (const std::exception& error) {
        s_readingProject = nullptr;
        opened.error = FSFormattedPath(opened.folder) + " has settings that cannot be read: " + error.what();
        LogManager::Global <<= "[ERROR] OpenProject - " + opened.error;
        return false;
    }
    opened.assets = ReadAssets(root / m_projectFolders[0] / "assets.bstr");
    opened.marks = MarkProjectContent(root, {}, opened.marked);
    return true;
}

thread_local SheetManager::OpenedProject* SheetManager::s_loadingProject = nullptr;

DataSConfig* SheetManager::EngineDataSheet(const std::string& name)
{
    if (!s_loadingProject)
        return GetDSheetP(name);
    for (const std::unique_ptr<DataSConfig>& config : s_loadingProject->data)
        if (config && config->Name == name)
            return config.get();
    return nullptr;
}

std::vector<DataSConfig*> SheetManager::EngineDataSheets()
{
    if (!s_loadingProject)
        return DataSheets;
    std::vector<DataSConfig*> list;
    for (const std::unique_ptr<DataSConfig>& config : s_loadingProject->data)
        list.push_back(config.get());
    return list;
}

int SheetManager::EngineTabType(const std::string& name)
{
    if (!s_loadingProject)
        return GetTabType(name);
    // The type the install's RebuildTabTypes gives the name: its first kept
    // tab in the settings the open read (the hub's stay when the file has
    // none).
    const AppCore::AppDataIO::SavedSettingsData& saved =
        s_loadingProject->hasSettings ? s_loadingProject->settings : AppCore::ADIO->SavedSettings;
    const size_t count = std::min(saved.TabNames.size(), saved.TabTypes.size());
    for (size_t i = 0; i < count; ++i) {
        if (saved.TabNames[i] == name && KeptTab(name, saved.TabTypes[i]))
            return saved.TabTypes[i];
    }
    return -1;
}

std::vector<std::pair<std::string, std::string>> SheetManager::EngineDashboardFiles() const
{
    std::vector<std::pair<std::string, std::string>> files;
    const auto add = [&](const ChartSConfig* config) {
        if (config && config->IsDashboard())
            files.emplace_back(config->Name, GetFullPath(config->Path));
    };
    if (!s_loadingProject) {
        for (const ChartSConfig* config : ChartSheets)
            add(config);
        return files;
    }
    const fs::path root(s_loadingProject->folder);
    const fs::path* const before = std::exchange(s_readingProject, &root);
    for (const std::unique_ptr<ChartSConfig>& config : s_loadingProject->charts)
        add(config.get());
    s_readingProject = before;
    return files;
}

fs::path SheetManager::EngineDataFolder() const
{
    return s_loadingProject ? fs::path(s_loadingProject->folder) / m_projectFolders[2] : m_dataFolder;
}

void SheetManager::LoadOpenedSheets(OpenedProject& opened)
{
    AppCore::AppDataIO& hub = *AppCore::ADIO;
    opened.loading = true;
    // The opened worksheets' formulas read the opened project's data sheets.
    struct Loading {
        explicit Loading(OpenedProject& opened) { s_loadingProject = &opened; }
        ~Loading() { s_loadingProject = nullptr; }
    } loading{opened};
    Services().TileCacheInit((fs::path(opened.folder) / m_projectFolders[1]).string());
    const size_t count = opened.work.size();
    for (size_t i = 0; i < count; ++i) {
        if (opened.cancelled.load())
            throw OpenCancelledError();
        const WorkSConfig& config = *opened.work[i];
        SetPackStatusText("Opening " + opened.name + ": worksheet " + config.Name + " (" + std::to_string(i + 1) +
                          " of " + std::to_string(count) + ")");
        const auto [columns, rows] = TileSizeOf(config);
        Services().TileCacheConnect(config.Name, columns, rows);
        // The bar moves with the evaluation inside the sheet: the sheet's
        // share of the bar from 10 % on. A cancel ends the evaluation at its
        // next report.
        const float share = 0.9f / static_cast<float>(count);
        const float start = 0.1f + share * static_cast<float>(i);
        const auto progress = [&hub, &opened, start, share](double done) {
            if (opened.cancelled.load())
                throw OpenCancelledError();
            hub.PackProgress.store(start + share * static_cast<float>(std::clamp(done, 0.0, 1.0)));
        };
        if (Services().EvaluateSheet(config.Name, progress)) {
            opened.evaluated.push_back(config.Name);
            // A value computed again equal to the one read flags no tile, so
            // what is saved here is what the evaluation changed alone (a
            // project saved without its values, a volatile formula): left to
            // the first pane that lets go of the sheet, those tile files
            // would be written while the window waits.
            if (Tiles().HasModifiedTiles()) {
                SetPackStatusText("Opening " + opened.name + ": saving the values of " + config.Name);
                if (!Tiles().SaveSheet(config.Name))
                    LogManager::Global <<= "[ERROR] OpenProject - The evaluated values of " + config.Name +
                                               " could not all be saved; they are saved with the project";
            }
        }
        hub.PackProgress.store(start + share);
    }
}

namespace {

// Tile files no worksheet can hold are left as they are and named where the
// open says how it went, one sentence for each reason; "" when there are none.
std::string RefusedTilesWarning(const std::vector<std::pair<std::string, RefusedTile>>& refused)
{
    const auto reasonText = [](RefusedTile why) -> std::string {
        switch (why) {
        case RefusedTile::PastTheGrid:
            return "past the " + std::to_string(WorkSConfig::kMaxColumns) + " columns and " +
                   std::to_string(WorkSConfig::kMaxRows) + " rows a worksheet has";
        case RefusedTile::NotAFile:
            return "not a file a tile can be read from";
        case RefusedTile::TooLarge:
            return "larger than the " + std::to_string(kMaxTileBytes >> 20) + " MiB a tile can hold";
        }
        return {};
    };
    std::string said;
    for (const RefusedTile why : {RefusedTile::PastTheGrid, RefusedTile::NotAFile, RefusedTile::TooLarge}) {
        std::string files;
        size_t count = 0;
        for (const auto& [file, reason] : refused)
            if (reason == why) {
                files += (files.empty() ? "" : ", ") + file;
                ++count;
            }
        if (count > 0)
            said += (said.empty() ? "" : "; ") + std::to_string(count) + (count == 1 ? " tile file" : " tile files") +
                    " left unread, " + reasonText(why) + ": " + files;
    }
    return said;
}

} // namespace

bool SheetManager::InstallProject(OpenedProject& opened, int mode)
{
    AppCore::AppDataIO& hub = *AppCore::ADIO;
    const bool unpackedHere = std::exchange(m_openingUnpacked, false) && !m_unpackedFolder.empty() &&
                              FSFormattedPath(opened.folder) == FSFormattedPath(m_unpackedFolder);
    const fs::path previousFolder = m_projectFolder;
    const std::string previousName = m_projectName;
    // The project let go was unpacked from its archive, which may hold it whole.
    ArchivedFolder previousArchived;
    const bool previousMayGo = !m_tempProject && FolderMayGoWithArchive(previousArchived);
    const fs::path previousPaths[4] = {m_settingsFolder, m_workFolder, m_dataFolder, m_chartFolder};
    const auto restore = [&] {
        m_projectFolder = previousFolder;
        m_projectName = previousName;
        m_settingsFolder = previousPaths[0];
        m_workFolder = previousPaths[1];
        m_dataFolder = previousPaths[2];
        m_chartFolder = previousPaths[3];
        // What the open read and evaluated, all or in part, belongs to the
        // project that was refused.
        if (opened.loading)
            Services().ResetRecalcGraph();
        SyncProjectPaths();
        dispatchRequested = true;
        LinkProject(mode);
        ShowStatus("Failed to open project: " + opened.name, kRed);
        return false;
    };
    if (!opened.error.empty()) {
        hub.ErrorText = opened.error;
        return restore();
    }
    m_projectFolder = opened.folder;
    m_projectName = opened.name;
    if (!GetProjectFolders())
        return restore();
    // Save proposes the archive the project was unpacked from; another
    // project's archive is none of this one's, to be written over.
    const std::string openedFolder = FSFormattedPath(opened.folder);
    if (!m_unpackedFolder.empty() && openedFolder == FSFormattedPath(m_unpackedFolder))
        m_lastPackage = m_unpackedArchive;
    else if (openedFolder != FSFormattedPath(previousFolder))
        m_lastPackage.clear();
    if (openedFolder != FSFormattedPath(previousFolder))
        m_archiveBehind.store(false);

    try {
        const float xSplit = hub.SavedSettings.XSplit;
        const float ySplit = hub.SavedSettings.YSplit;
        ReplaceList(WorkSheets, opened.work);
        ReplaceList(DataSheets, opened.data);
        ReplaceList(ChartSheets, opened.charts);
        if (opened.hasSettings)
            hub.SavedSettings = std::move(opened.settings);
        RebuildTabTypes();
        hub.SavedSettings.SyncVersionNumber();
        Services().GraphLoad((m_settingsFolder / "Project.graph").string());
        Assets = std::move(opened.assets);
        SyncProjectPaths();
        for (const auto& [sheet, paneName] : PaneNames)
            RemovePane(paneName);
        PaneNames.clear();
        std::vector<std::pair<std::string, RefusedTile>> refused;
        for (WorkSConfig* config : WorkSheets) {
            const auto [columns, rows] = TileSizeOf(*config);
            Services().TileCacheConnect(config->Name, columns, rows);
            for (auto& file : Tiles().RefusedTileReasons(config->Name))
                refused.push_back(std::move(file));
        }
        // The rest of the project opens; the open's message names them.
        if (const std::string what = RefusedTilesWarning(refused); !what.empty()) {
            LogManager::Global <<= "[ERROR] OpenProject - " + opened.name + ": " + what;
            opened.warning = opened.warning.empty() ? what : opened.warning + "; " + what;
            opened.classification = 2;
            opened.unreadTiles = what;
        }
        TabModel().LoadfromBASE();
        if (!(hub.SavedSettings.XSplit == xSplit) || !(hub.SavedSettings.YSplit == ySplit))
            Services().SyncDividerLayouts();
    } catch (const std::exception& error) {
        LogManager::Global <<= std::string("[ERROR] OpenProject - ") + error.what();
        return restore();
    }

    m_evaluatedAtOpen = std::set<std::string>(opened.evaluated.begin(), opened.evaluated.end());
    dispatchRequested = true;
    // Read again whole off the frame thread: nothing writes there any more.
    if (previousMayGo && openedFolder != FSFormattedPath(previousFolder)) {
        const auto remove = [previousArchived] {
            try {
                RemoveArchivedFolder(previousArchived);
            } catch (const std::exception& error) {
                LogManager::Global << std::string("[ERROR] Removing an unpacked folder - ") + error.what();
            }
        };
        if (TPOOL)
            TPOOL->PushJob(remove);
        else
            remove();
    }
    if (m_tempProject) {
        RemoveProject(previousFolder.string());
        m_tempLock.Release();
    }
    m_tempProject = false;
    m_unpackedHere = unpackedHere;
    {
        // An opened project holds what its last save wrote: closing it
        // unchanged asks nothing, as after a save in this run. A folder just
        // unpacked holds what its archive holds.
        std::lock_guard lock(m_savedMarksLock);
        m_savedMarks = opened.marked ? std::move(opened.marks) : ProjectMarks{};
        m_markedArchive = unpackedHere ? m_unpackedArchive : fs::path();
        m_markedArchiveStamp = unpackedHere ? m_unpackingStamp : FileStamp{};
        // An opened project goes by its folder's name, as it did when saved.
        m_packedName.clear();
    }
    ShowWindowTitle();
    hub.WriteStatFile(1);
    LinkProject(mode);
    if (opened.classification == 2) {
        hub.ErrorText = opened.warning;
        LogManager::Global <<= "Project opened with error warning: " + hub.ErrorText;
        ShowStatus("Opened Project: " + m_projectName + ", warning: " + hub.ErrorText, kYellow);
    } else {
        LogManager::Global <<= "Successfully Opened Project!";
        ShowStatus("Opened Project: " + m_projectName, kGreen);
    }
    return true;
}

void SheetManager::ShowOpenRefusal(const std::string& why)
{
    AppCore::AppDataIO& hub = *AppCore::ADIO;
    if (!why.empty())
        hub.ErrorText = why;
    hub.ErrorTitle = "Project Open Error";
    Services().SetFocus(28, "PopUp_GenericError");
}

bool SheetManager::CheckOpenFolder(OpenedProject& opened, const std::string& folder)
{
    AppCore::AppDataIO& hub = *AppCore::ADIO;
    // A refused folder leaves the open project as it was; the reason, in the
    // hub's error text, is shown in the error pop-up so the refusal is seen.
    if (m_opening)
        hub.ErrorText = "The project " + m_opening->name + " is still opening.";
    opened.folder = folder;
    opened.name = fs::path(folder).stem().string();
    opened.classification = m_opening ? 1 : ValidateProject(folder);
    if (opened.classification == 1) {
        LogManager::Global << "[ERROR] OpenProject - " + hub.ErrorText;
        ShowOpenRefusal("");
        return false;
    }
    opened.warning = hub.ErrorText;
    return true;
}

bool SheetManager::OpenProject(const std::string& folder, int mode)
{
    OpenedProject opened;
    if (!CheckOpenFolder(opened, folder))
        return false;
    FlushProjectSaves();
    // The settings are read before anything is detached: a project whose
    // settings cannot be read is refused and the open one stays as it was.
    if (!ReadProject(opened)) {
        ShowStatus("Failed to open project: " + opened.name, kRed);
        ShowOpenRefusal(opened.error);
        return false;
    }
    LogManager::Global << "Open Project: " + folder;
    UnlinkProject(mode);
    const bool installed = InstallProject(opened, mode);
    if (installed)
        ShowUnreadTiles(opened);
    return installed;
}

void SheetManager::ShowUnreadTiles(const OpenedProject& opened)
{
    // Cells of the project are not shown: said in a pop-up, which stays
    // until it is answered, beside the status line's few seconds.
    if (opened.unreadTiles.empty())
        return;
    AppCore::ADIO->ErrorText = opened.unreadTiles + ". Nothing in " +
                               FSFormattedPath(fs::path(opened.folder) / m_projectFolders[1]) + " was changed.";
    AppCore::ADIO->ErrorTitle = "Project Opened Without Some Tiles";
    Services().SetFocus(28, "PopUp_GenericError");
}

bool SheetManager::StartOpenProject(const std::string& folder, int mode, bool fromPath)
{
    auto opened = std::make_shared<OpenedProject>();
    if (!CheckOpenFolder(*opened, folder))
        return false;
    opened->fromPath = fromPath;
    // No save of the open project is written while the open reads.
    FlushProjectSaves();
    m_opening = opened;
    StartUnpacking();
    SetPackStatusText("Opening " + opened->name + ": reading its settings");
    Services().SetFocus(31, "PopUp_UnPackProject");
    // Frames follow the progress without input, and the steps handed back to
    // this thread run in them.
    Services().SendAppMessage("PM", "SetPoll", {kOpenPoller, "true"});
    OpenOnWorker(
        [this, opened, mode] {
            ReadProject(*opened);
            AppCore::ADIO->PackProgress.store(0.1f);
            OpenOnMain([this, opened, mode] { OpenJobRead(opened, mode); });
        },
        m_openWorker);
    return true;
}

void SheetManager::OpenJobRead(const std::shared_ptr<OpenedProject>& opened, int mode)
{
    WaitForOpenWorker();
    if (opened->cancelled.load()) {
        // Cancelled while its settings were read: nothing was let go yet.
        FinishOpenJob();
        ShowStatus("Opening " + opened->name + " was cancelled", kYellow);
        return;
    }
    if (!opened->error.empty()) {
        FinishOpenJob();
        ShowStatus("Failed to open project: " + opened->name, kRed);
        ShowOpenRefusal(opened->error);
        if (opened->fromPath)
            Report::Error("Cannot open the project " + opened->folder + ": " + opened->error);
        return;
    }
    LogManager::Global << "Open Project: " + opened->folder;
    // From here until the install no pane shows a project: the worker
    // fills the tile store and the recalculation graph alone.
    UnlinkProject(mode);
    // Letting go of the panes closes their pages, which gives their focus
    // back: the progress pop-up takes it again.
    Services().SetFocus(31, "PopUp_UnPackProject");
    OpenOnWorker(
        [this, opened, mode] {
            try {
                LoadOpenedSheets(*opened);
            } catch (const OpenCancelledError&) {
                opened->error = "Opening " + opened->name + " was cancelled.";
                LogManager::Global <<= "OpenProject - " + opened->error;
            } catch (const std::exception& error) {
                opened->error = FSFormattedPath(opened->folder) + " could not be read: " + error.what();
                LogManager::Global <<= "[ERROR] OpenProject - " + opened->error;
            }
            OpenOnMain([this, opened, mode] { OpenJobLoaded(opened, mode); });
        },
        m_openWorker);
}

void SheetManager::OpenJobLoaded(const std::shared_ptr<OpenedProject>& opened, int mode)
{
    WaitForOpenWorker();
    // Cancelled after the worker's last step: the open project comes back.
    if (opened->cancelled.load() && opened->error.empty())
        opened->error = "Opening " + opened->name + " was cancelled.";
    const bool installed = InstallProject(*opened, mode);
    FinishOpenJob();
    if (!installed && opened->cancelled.load()) {
        // The open project is back, as it was; a cancel is no failure.
        ShowStatus("Opening " + opened->name + " was cancelled", kYellow);
        return;
    }
    if (!installed) {
        ShowOpenRefusal("");
        if (opened->fromPath)
            Report::Error("Cannot open the project " + opened->folder +
                          (AppCore::ADIO->ErrorText.empty() ? std::string() : ": " + AppCore::ADIO->ErrorText));
        return;
    }
    ShowUnreadTiles(*opened);
    if (opened->fromPath) {
        const double seconds = SecondsSince(StartTime);
        StartTime = std::chrono::system_clock::now();
        const std::string loaded = "Loaded project in " + SLib::STR_FromNum(seconds, 3) + " s";
        // The open's warning (tile files left unread) stays said.
        if (opened->classification == 2) {
            ShowStatus(loaded + ", warning: " + opened->warning, kYellow);
            Report::Warning("The project " + opened->folder + " opened with a warning: " + opened->warning);
        } else {
            ShowStatus(loaded, kGreen);
        }
    }
}

void SheetManager::FinishOpenJob()
{
    m_opening.reset();
    // Runs that ended meanwhile are saved into whichever project is open now.
    if (std::exchange(m_saveDeferred, false))
        SaveProjectSoon();
    AppCore::ADIO->PackProgress.store(1.0f);
    AppCore::ADIO->PackDone.store(true);
    Services().SendAppMessage("PM", "SetPoll", {kOpenPoller, "false"});
    // The pop-up closes and the opened sheets are shown in the next frames.
    Services().QueueForwardFrames(3);
}

void SheetManager::CancelOpen()
{
    if (m_opening && !m_opening->cancelled.exchange(true))
        LogManager::Global <<= "OpenProject - Cancelling the open of " + m_opening->folder;
}

bool SheetManager::OpenCancelled() const { return m_opening && m_opening->cancelled.load(); }

void SheetManager::WaitForOpenWorker()
{
    if (m_openWorker.valid())
        m_openWorker.wait();
    m_openWorker = {};
}

std::string SheetManager::OpeningFolder() const { return m_opening ? m_opening->folder : std::string(); }

bool SheetManager::TakeEvaluatedAtOpen(const std::string& sheet) { return m_evaluatedAtOpen.erase(sheet) > 0; }

void SheetManager::OpenProjectUI()
{
    if (m_openStartFolder.empty())
        m_openStartFolder = FSFormattedPath(m_productFolder);
    const std::string answer = Services().PickFolderDialog(m_openStartFolder);
    if (answer.empty())
        return;
    if (StartOpenProject(answer, 0))
        m_openStartFolder = FSFormattedPath(fs::path(answer).parent_path());
}

// ---- Start-up ----

void SheetManager::Init()
{
    AppCore::AppDataIO& hub = *AppCore::ADIO;
    m_mainThread = std::this_thread::get_id();
    if (!hub.NewProject)
        hub.CheckStat();
    hub.CheckPStat();
    hub.InitServerConfig();
    MakeBlankProject();
    // A save a dead run was writing left its archive's temporaries.
    if (const int removed = SweepDeadArchiveSaves(m_tempFolder, &AppCore::ZipWriter::TemporaryPrefix); removed > 0)
        LogManager::Global << "Removed " + std::to_string(removed) + " temporary file" + (removed > 1 ? "s" : "") +
                                  " of an archive an earlier run did not finish writing";
    GenDashboard("", "", "");
    dispatchRequested = true;
    std::error_code ec;
    if (!hub.StartupPath.empty() && fs::exists(hub.StartupPath, ec))
        ImportFromPath(hub.StartupPath);
    if (TPOOL)
        TPOOL->AddMsg(AppCore::AppMessage{"PM", "SetPoll", {"ServerRecipesFolderBootUp", "true"}});
    Services().ServerRecipeBootUp((hub.AppFolder / "ServerRecipes").string());
}

void SheetManager::ImportFromPath(const std::string& path)
{
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec) {
        Report::Warning("Cannot open " + path + ": its status cannot be read (" + ec.message() + ")");
        return;
    }
    if (fs::is_directory(status)) {
        StartTime = std::chrono::system_clock::now();
        Services().RemoveAllPPGs();
        if (!StartOpenProject(path, 0, true))
            Report::Error("Cannot open the project " + path +
                          (AppCore::ADIO->ErrorText.empty() ? std::string() : ": " + AppCore::ADIO->ErrorText));
        return;
    }
    if (!fs::is_regular_file(status)) {
        Report::Warning("Cannot open " + path + ": it is neither a file nor a project folder");
        return;
    }
    std::string extension = fs::path(path).extension().string();
    SLib::STR_ToLower(extension);
    if (extension == ".csv" || extension == ".tsv" || extension == ".txt") {
        Services().OpenGuidedImport(path, 0);
    } else if (extension == ".tvo") {
        StartTime = std::chrono::system_clock::now();
        StartUnpackJob(path);
    } else {
        Report::Warning("Cannot import " + path +
                        ": Tarvo imports delimited text (.csv, .tsv, .txt) and packed projects (.tvo)");
    }
}

std::string SheetManager::ImportImageUI(std::string path)
{
    std::string start = FSFormattedPath(m_productFolder);
    std::error_code ec;
    if (!path.empty())
        start = FSFormattedPath(fs::is_directory(path, ec) ? fs::path(path) : fs::path(path).parent_path());
    std::string chosen = Services().OpenFileDialog("jpg,jpeg,png,hdr", start);
    if (!chosen.empty())
        AllowAssetSource(chosen);
    return chosen;
}

// The open project stays as it is: a new project opens in a window of its
// own, as starting the program with -new does.
void SheetManager::OpenNewInstance(const std::string&)
{
    DebugTrace("Clicked NEW PROJECT");
    if (!Services().StartNewInstance())
        ShowStatus("Could not open a new project: the program could not be started again", 0xFF0000);
}

} // namespace Blocks
