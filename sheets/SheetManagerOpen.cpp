// Opening a project folder, and the sheet layer's start-up: the blank project
// of a run, the start-up path and paths dropped on the window.
#include "sheets/SheetManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>

#include "app/c_LayoutManager.h"
#include "app/user_AppDataIO.h"
#include "core/Report.h"
#include "core/JsonReader.h"
#include "core/LogManager.h"
#include "core/StringLib.h"
#include "core/ch_FileSystem.h"
#include "core/ch_ThreadPool.h"
#include "data/ByteStream.h"
#include "ui/core/UILibContext.h"
#include "ui/core/UIStatus.h"

namespace fs = std::filesystem;

namespace Blocks {

namespace {

// Status colours as 0xRRGGBB: green for success, red for a refused or failed open, yellow for a
// project opened with a warning.
constexpr int kGreen = 0x29DDAB;
constexpr int kRed = 0xFF0000;
constexpr int kYellow = 0xFFFFD9;

// Reads the elements of a sheet list into fresh configurations; a key that
// is not an array leaves the list empty.
template <class Config, class Read>
void ReadList(JsonReader& reader, const char* key, std::vector<Config*>& list, Read read)
{
    // The list owns its configurations through raw pointers, so they are deleted before the list
    // is cleared. This happens before the key is looked up: a project without the key ends with an
    // empty list, not with the previous project's sheets.
    for (Config* config : list)
        delete config;
    list.clear();
    simdjson::dom::element value;
    simdjson::dom::array array;
    if (!reader.find(key, value) || value.get(array) != simdjson::SUCCESS)
        return;
    // The reader looks keys up from its current element. It is pointed at one item after another
    // while read runs, and must be put back afterwards or the next list would be searched for
    // inside the last item.
    const simdjson::dom::element saved = reader.current;
    for (simdjson::dom::element item : array) {
        reader.current = item;
        // The unique_ptr frees the configuration if read throws; the list takes ownership once it
        // has been read.
        auto config = std::make_unique<Config>();
        read(*config);
        list.push_back(config.release());
    }
    reader.current = saved;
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
        // Cleared first, so that the size tested comes from the file and not from a fresh
        // configuration's own values. The resize then fills missing entries with -1 and cuts extra
        // ones.
        config.TileDim.clear();
        config.serialize(reader);
        config.TileDim.resize(2, -1);
        // -1 stands for the default, 40 columns or 200 rows, as in ReadSettings; the two places
        // must agree. A saved [64] becomes [64, -1] and is tested as 64 x 200.
        const int64_t columns = config.TileDim[0] == -1 ? 40 : config.TileDim[0];
        const int64_t rows = config.TileDim[1] == -1 ? 200 : config.TileDim[1];
        if (!WorkSConfig::TileSizeFits(columns, rows)) {
            // The text starts with a space because OpenProject puts the folder's path in front of
            // it.
            problem = " has a worksheet \"" + config.Name + "\" with tiles of " + std::to_string(columns) + " x " +
                      std::to_string(rows) + " cells; a tile may hold 1 to " +
                      std::to_string(WorkSConfig::kMaxTileCells) + " cells.";
            // Leaves the loop rather than the function, so that the reader's position is still
            // restored below.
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
    // Comparisons with NaN are false, so std::clamp would hand it back unchanged; it has to be
    // caught first. The constexpr test leaves this check out for integer types.
    if constexpr (std::is_floating_point_v<T>) {
        if (std::isnan(value))
            return low;
    }
    return std::clamp(value, low, high);
}

} // namespace

// Shows a timed message from any thread. The lambda captures the text by value because, when
// called on a worker, it runs later on the main thread, after the caller's string may be gone.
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

void SheetManager::ReadSettings(JsonReader& reader)
{
    AppCore::AppDataIO& hub = *AppCore::ADIO;
    // Read into a local object first, so the hub receives the split fractions already in range: a
    // saved XSplit of 1.7 arrives as 1.
    AppCore::AppDataIO::SavedSettingsData settings;
    if (reader.make_pair("Settings", settings)) {
        settings.XSplit = Bounded(settings.XSplit, 0.f, 1.f);
        settings.YSplit = Bounded(settings.YSplit, 0.f, 1.f);
        hub.SavedSettings = std::move(settings);
    }

    ReadList(reader, "WorkSheets", WorkSheets, [&reader](WorkSConfig& config) {
        config.serialize(reader);
        config.Path = FSFormattedPath(config.Path);
        // A short list is filled up with -1, which the next lines turn into the defaults, so both
        // entries exist before they are indexed.
        if (config.TileDim.size() < 2)
            config.TileDim.resize(2, -1);
        if (config.TileDim[0] == -1)
            config.TileDim[0] = 40;
        if (config.TileDim[1] == -1)
            config.TileDim[1] = 200;
        // Counts, fractions and sizes a pane lays out with: a value no sheet
        // can have is brought into range, not handed on.
        constexpr int64_t kLastIndex = std::numeric_limits<int64_t>::max() / 2;
        // The upper limit is half of the largest int64_t, so adding two counts that are in range
        // cannot overflow.
        config.NbCols = Bounded<int64_t>(config.NbCols, 0, kLastIndex);
        config.NbRows = Bounded<int64_t>(config.NbRows, 0, kLastIndex);
        config.ScrollPerc = Bounded(config.ScrollPerc, 0.0, 1.0);
        config.SideScrollPerc = Bounded(config.SideScrollPerc, 0.0, 1.0);
        config.IDEHeight = Bounded(config.IDEHeight, 0.0, 1e6);
        for (double& width : config.ColumnWidths)
            width = Bounded(width, 0.0, 1e6);
        for (double& height : config.RowHeights)
            height = Bounded(height, 0.0, 1e6);
        // SetArea is either empty or four indices of 0 or more. Three numbers, or four with a -1
        // among them, are replaced as a whole by the value a new configuration has, since part of
        // an area has no use.
        if (!config.SetArea.empty() &&
            (config.SetArea.size() != 4 ||
             std::any_of(config.SetArea.begin(), config.SetArea.end(), [](int64_t at) { return at < 0; })))
            config.SetArea = WorkSConfig().SetArea;
    });
    ReadList(reader, "DataSheets", DataSheets, [&reader](DataSConfig& config) { config.serialize(reader); });
    ReadList(reader, "ChartSheets", ChartSheets, [&reader](ChartSConfig& config) {
        config.serialize(reader);
        // Code after this can index both parts of SourceCell; a list of any other length becomes
        // {-1, -1}.
        if (config.SourceCell.size() != 2)
            config.SourceCell = {-1, -1};
        config.Path = FSFormattedPath(config.Path);
    });

    // A sheet whose name could reach outside its folder is not taken: its
    // file names are built from the name.
    const auto unsafe = [](auto* config) {
        // Returning true makes std::erase_if drop the pointer but does not free what it points to,
        // so the predicate deletes the configuration itself. The name is logged before that, while
        // it still exists.
        if (SheetFiles::IsSafeName(config->Name))
            return false;
        LogManager::Global <<= "[ERROR] OpenProject - Skipped sheet with an invalid name: " + config->Name;
        delete config;
        return true;
    };
    std::erase_if(WorkSheets, unsafe);
    std::erase_if(DataSheets, unsafe);
    std::erase_if(ChartSheets, unsafe);
}

// Drops tabs that cannot be reopened from the saved settings, corrects the split and selection
// indices for each one removed, and then builds TabTypes from what is left. It works on the hub's
// settings, so ReadSettings must have run first.
void SheetManager::RebuildTabTypes()
{
    auto& saved = AppCore::ADIO->SavedSettings;
    TabTypes.clear();
    // The two lists come from a file and may differ in length; only positions that both have are
    // looked at.
    const size_t count = std::min(saved.TabNames.size(), saved.TabTypes.size());
    // Goes from the last tab to the first, so an erase does not shift the positions still to be
    // visited.
    for (size_t at = count; at-- > 0;) {
        const int type = saved.TabTypes[at];
        const std::string& name = saved.TabNames[at];
        // A tab is kept when it is neither an import sheet nor a notebook and its name is safe for
        // building file names.
        if (type != ImportSheet && type != NotebookSheet && SheetFiles::IsSafeName(name))
            continue;
        const int i = static_cast<int>(at);
        saved.TabNames.erase(saved.TabNames.begin() + static_cast<std::ptrdiff_t>(at));
        saved.TabTypes.erase(saved.TabTypes.begin() + static_cast<std::ptrdiff_t>(at));
        // Set A holds the tabs before the split index; only removing one of
        // them moves the split.
        if (i < saved.TabSplitIndex) {
            // With a split of 3, removing tab 1 makes the split 2, and a TIndexA of 2 becomes 1,
            // so it still points at the same tab.
            --saved.TabSplitIndex;
            if (saved.TIndexA >= i)
                --saved.TIndexA;
        } else if (saved.TIndexB >= i - saved.TabSplitIndex) {
            // TIndexB counts from the start of set B, so the tab's position is first reduced by
            // the split. With a split of 3, tab 4 is B's position 1; removing it turns a TIndexB
            // of 2 into 1.
            --saved.TIndexB;
        }
        // TIndex counts over the whole list, so it is compared with the position directly,
        // whichever set the tab was in.
        if (saved.TIndex >= i)
            --saved.TIndex;
    }
    const size_t kept = std::min(saved.TabNames.size(), saved.TabTypes.size());
    for (size_t i = 0; i < kept; ++i)
        TabTypes.emplace(saved.TabNames[i], saved.TabTypes[i]);
}

void SheetManager::ReadAssetsFile()
{
    // Cleared before the file is looked for, so a missing or unreadable list leaves no assets of
    // the previous project behind.
    Assets.clear();
    const fs::path path = m_settingsFolder / "assets.bstr";
    std::error_code ec;
    if (!fs::exists(path, ec))
        return;
    ByteStream stream;
    if (!stream.Read(path.string())) {
        LogManager::Global <<= "[ERROR] OpenProject - Unreadable asset list: " + FSFormattedPath(path);
        return;
    }
    // A record is one asset list under its key: its first row holds the first value of each asset
    // and its second row the second, paired by position. Records with fewer than two rows are
    // passed over.
    for (uint64_t i = 0; i < stream.GetRecordCount(); ++i) {
        const std::string key = stream.GetRecordKey(i);
        ByteStream::Rows<std::string> rows;
        if (!stream.GetStringVector2D(key, rows) || rows.size() < 2)
            continue;
        std::vector<AssetDetails> list;
        // Rows of unequal length are paired as far as the shorter goes: 3 and 2 values give 2
        // assets.
        const size_t count = std::min(rows[0].size(), rows[1].size());
        for (size_t k = 0; k < count; ++k)
            list.emplace_back(rows[0][k], rows[1][k]);
        Assets[key] = std::move(list);
    }
}

// Opens in two stages. Up to UnlinkProject nothing of the open project has been detached and a
// failure leaves through refused; after it, a failure must leave through restore, which links the
// project again. A new check belongs in the first stage where possible.
bool SheetManager::OpenProject(const std::string& folder, int mode)
{
    AppCore::AppDataIO& hub = *AppCore::ADIO;
    // A refused folder leaves the open project as it was; the reason, in the
    // hub's error text, is shown in the error pop-up so the refusal is seen.
    const auto refused = [&] {
        hub.ErrorTitle = "Project Open Error";
        Services().SetFocus(28, "PopUp_GenericError");
        return false;
    };
    // 1 refuses the folder and 2 opens it with a warning at the end; both take their wording from
    // the hub's ErrorText.
    const int classification = ValidateProject(folder);
    if (classification == 1) {
        LogManager::Global << "[ERROR] OpenProject - " + hub.ErrorText;
        return refused();
    }
    const std::string name = fs::path(folder).stem().string();
    const fs::path settingsFile = fs::path(folder) / m_projectFolders[0] / "Settings.ptvo";
    // A save cut short finishes (or is undone) before anything is read.
    FSSaveJournal::Recover(fs::path(folder) / m_projectFolders[0] / "Save.journal", folder);
    // The settings are parsed before anything is detached: a project whose
    // settings cannot be read is refused and the open one stays as it was.
    auto reader = std::make_unique<JsonReader>(settingsFile.string(), kMaxSettingsBytes);
    // simdjson reports CAPACITY for a file over the size limit, which gets a message of its own;
    // other read errors share the second one.
    if (!reader->valid) {
        hub.ErrorText = FSFormattedPath(folder) + (reader->error == simdjson::CAPACITY
                                                       ? " has a settings file larger than the 64 MiB a project's "
                                                         "settings may take."
                                                       : " has a settings file that cannot be read.");
        LogManager::Global << "[ERROR] OpenProject - Unreadable settings file: " + FSFormattedPath(settingsFile);
        ShowStatus("Failed to open project: " + name, kRed);
        return refused();
    }

    // Tested on the parsed settings while the open project is still attached, so a refusal here
    // has nothing to undo.
    if (const std::string problem = UnusableTileSize(*reader); !problem.empty()) {
        hub.ErrorText = FSFormattedPath(folder) + problem;
        LogManager::Global <<= "[ERROR] OpenProject - " + hub.ErrorText;
        ShowStatus("Failed to open project: " + name, kRed);
        return refused();
    }

    LogManager::Global << "Open Project: " + folder;
    UnlinkProject(mode);

    // Copied before the members are overwritten below, for restore to put back. After a successful
    // open, previousFolder also names the temporary project to remove.
    const fs::path previousFolder = m_projectFolder;
    const std::string previousName = m_projectName;
    const fs::path previousPaths[4] = {m_settingsFolder, m_workFolder, m_dataFolder, m_chartFolder};
    // Returns false, so a failing step can end the function with return restore().
    const auto restore = [&] {
        m_projectFolder = previousFolder;
        m_projectName = previousName;
        m_settingsFolder = previousPaths[0];
        m_workFolder = previousPaths[1];
        m_dataFolder = previousPaths[2];
        m_chartFolder = previousPaths[3];
        SyncProjectPaths();
        dispatchRequested = true;
        LinkProject(mode);
        ShowStatus("Failed to open project: " + name, kRed);
        return false;
    };
    m_projectFolder = folder;
    m_projectName = name;
    if (!GetProjectFolders())
        return restore();

    try {
        // Kept from before ReadSettings replaces them, so the divider layouts are synchronised
        // below only when a split really changed.
        const float xSplit = hub.SavedSettings.XSplit;
        const float ySplit = hub.SavedSettings.YSplit;
        ReadSettings(*reader);
        // The parsed document is no longer needed once ReadSettings has copied from it, and it can
        // be large, so it is freed before the rest of the project loads.
        reader.reset();
        RebuildTabTypes();
        hub.SavedSettings.SyncVersionNumber();
        Services().GraphLoad((m_settingsFolder / "Project.graph").string());
        ReadAssetsFile();
        SyncProjectPaths();
        for (const auto& [sheet, paneName] : PaneNames)
            RemovePane(paneName);
        PaneNames.clear();
        const std::vector<int>& tile = hub.TileDim;
        for (WorkSConfig* config : WorkSheets)
            Services().TileCacheConnect(config->Name, tile.size() > 0 ? tile[0] : 40,
                                        tile.size() > 1 ? tile[1] : 200);
        UILib::UISetWindowTitle("Tarvo - " + m_projectName);
        // The tab model takes its sets from the saved tab lists, so this has to follow
        // RebuildTabTypes, which removes tabs and moves the split.
        TabModel().LoadfromBASE();
        if (!(hub.SavedSettings.XSplit == xSplit) || !(hub.SavedSettings.YSplit == ySplit))
            Services().SyncDividerLayouts();
    } catch (const std::exception& error) {
        // Covers exceptions from the whole loading sequence above, so one thrown halfway leads to
        // restore instead of leaving the function with no project linked.
        LogManager::Global <<= std::string("[ERROR] OpenProject - ") + error.what();
        return restore();
    }

    dispatchRequested = true;
    // The previous folder is removed only now, after loading has succeeded, because restore would
    // have needed it.
    if (m_tempProject)
        RemoveProject(previousFolder.string());
    // The folder now open was chosen by the user. If the flag stayed set, the next successful open
    // would remove it as a temporary project.
    m_tempProject = false;
    hub.WriteStatFile(1);
    LinkProject(mode);
    if (classification == 2) {
        LogManager::Global <<= "Project opened with error warning: " + hub.ErrorText;
        ShowStatus("Opened Project: " + m_projectName + ", warning: " + hub.ErrorText, kYellow);
    } else {
        LogManager::Global <<= "Successfully Opened Project!";
        ShowStatus("Opened Project: " + m_projectName, kGreen);
    }
    return true;
}

void SheetManager::OpenProjectUI()
{
    // The first dialog starts in the product folder; later ones start where the last opened
    // project was found.
    if (m_openStartFolder.empty())
        m_openStartFolder = FSFormattedPath(m_productFolder);
    const std::string answer = Services().PickFolderDialog(m_openStartFolder);
    if (answer.empty())
        return;
    // Remembered only after a successful open. Opening /data/Plan makes the next dialog start in
    // /data, beside that project.
    if (OpenProject(answer, 0))
        m_openStartFolder = FSFormattedPath(fs::path(answer).parent_path());
}

// ---- Start-up ----

void SheetManager::Init()
{
    AppCore::AppDataIO& hub = *AppCore::ADIO;
    // Recorded before anything here can show a status, because ShowStatus compares thread ids with
    // it to decide whether to queue the message.
    m_mainThread = std::this_thread::get_id();
    if (!hub.NewProject)
        hub.CheckStat();
    hub.CheckPStat();
    hub.InitServerConfig();
    // The blank project comes before the start-up path, so a path that is missing or refused still
    // leaves a project open.
    MakeBlankProject();
    GenDashboard("", "", "");
    dispatchRequested = true;
    std::error_code ec;
    if (!hub.StartupPath.empty() && fs::exists(hub.StartupPath, ec))
        ImportFromPath(hub.StartupPath);
    if (TPOOL)
        TPOOL->AddMsg(AppCore::AppMessage{"PM", "SetPoll", {"ServerRecipesFolderBootUp", "true"}});
    Services().ServerRecipeBootUp((hub.AppFolder / "ServerRecipes").string());
}

// Sorts a path by what is on disk and then by its extension: a folder opens as a project,
// delimited text goes to the guided import, and a .tvo archive is handed to the unpack job.
// Anything else is reported and changes nothing.
void SheetManager::ImportFromPath(const std::string& path)
{
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec) {
        Report::Warning("Cannot open " + path + ": its status cannot be read (" + ec.message() + ")");
        return;
    }
    if (fs::is_directory(status)) {
        // Restarted here so that the time shown below covers this load alone.
        StartTime = std::chrono::system_clock::now();
        Services().RemoveAllPPGs();
        if (!OpenProject(path, 0)) {
            Report::Error("Cannot open the project " + path +
                          (AppCore::ADIO->ErrorText.empty() ? std::string() : ": " + AppCore::ADIO->ErrorText));
            return;
        }
        const auto now = std::chrono::system_clock::now();
        // Counted in nanoseconds and divided by 1e9 to keep the fraction: 1,250,000,000 ns gives
        // 1.25 s.
        const double seconds =
            static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(now - StartTime).count()) / 1e9;
        StartTime = now;
        ShowStatus("Loaded project in " + SLib::STR_FromNum(seconds, 3) + " s", kGreen);
        return;
    }
    if (!fs::is_regular_file(status)) {
        Report::Warning("Cannot open " + path + ": it is neither a file nor a project folder");
        return;
    }
    // Lowered before comparing, so DATA.CSV is treated like data.csv.
    std::string extension = fs::path(path).extension().string();
    SLib::STR_ToLower(extension);
    if (extension == ".csv" || extension == ".tsv" || extension == ".txt") {
        Services().OpenGuidedImport(path, 0);
    } else if (extension == ".tvo") {
        // The clock is started before the job, so the time spent unpacking counts too.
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
    // A folder is used as it is, while a file gives its parent: /a/b.png starts the dialog in /a.
    // With an empty path the product folder stays the start.
    if (!path.empty())
        start = FSFormattedPath(fs::is_directory(path, ec) ? fs::path(path) : fs::path(path).parent_path());
    std::string chosen = Services().OpenFileDialog("jpg,jpeg,png,hdr", start);
    // The chosen file is allowed as an asset source before its path is returned, so the caller can
    // use it straight away. An empty result means nothing was chosen and nothing is allowed.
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
