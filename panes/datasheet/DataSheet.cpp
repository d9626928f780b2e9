// The data sheet pane: binding to the sheet's configuration, the reader and
// its three row tiles, messages, reconnection and the CSV export.
#include "panes/datasheet/DataSheet.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstdio>
#include <filesystem>

#include "app/c_PipelineManager.h"
#include "app/c_PaneTreeManager.h"
#include "app/user_AppDataIO.h"
#include "core/system/LogManager.h"
#include "core/basics/StringLib.h"
#include "core/system/ch_FileSystem.h"
#include "core/system/ch_ThreadPool.h"
#include "data/values/ColumnTypes.h"
#include "dataframe/graph/DF_Graph.h"
#include "formula/parse/Coordinate.h"
#include "formula/eval/DashEval.h"
#include "formula/loop/DashEvalLoop.h"
#include "interaction/layer/Block_Modal_Popups.h"
#include "interaction/layer/Block_NFD.h"
#include "import/convert/IO_Export.h"
#include "panes/chrome/ChartSheet.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/project/SheetManager.h"
#include "ui/context/UILibContext.h"
#include "ui/draw/UILibText.h"
#include "ui/context/UIStatus.h"

namespace AppCore {

DataSheetLinks StandInDataSheetLinks()
{
    DataSheetLinks l;
    l.liveAssetFolder = [](const std::string&, long) { return std::string(); };
    l.requestAsset = [](const std::string&, long, const std::string&, char,
                        std::function<void(const unsigned char*, unsigned long)>) {};
    l.openImageViewer = [](const std::string&) {};
    l.openTableFormat = [](const std::string&, float, float) {};
    l.openEditColumn = [](const std::string&, int) {};
    l.openColumnSettings = [](const std::string&, int) {};
    l.showSummary = [](const std::string& sheet, int column, const std::array<std::string, 6>& t) {
        Report::Debug(PrintfText("Summary of %s column %d: %s %s %s %s %s %s", sheet.c_str(), column, t[0].c_str(), t[1].c_str(), t[2].c_str(), t[3].c_str(), t[4].c_str(), t[5].c_str()));
    };
    return l;
}

DataSheetLinks DataSheet::links = StandInDataSheetLinks();

namespace {

bool DataSheetIsMediaType(int32_t type)
{
    return type == 7 || type == 10 || type == 11;
}

// One export at a time per pane reads through the pane's reader; unlinking
// the pane waits for it, and the pane registry keeps a removed pane until
// its export has ended (HasRunningJob).
std::mutex& DataSheetExportLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

DataSheet::DataSheet(PipelineManager* pipeline) : TUI_PaneBase(pipeline), SheetStateBase(pipeline, 2)
{
    paneKind = 3;
    ExtraHeight = ExtraWidth = 200;
    DataSheetRegister(this, true);
}

void DataSheet::InitPane(int slot)
{
    if (Blocks::SheetManager* sheets = Blocks::SMGR())
        sheets->SetVisibleTab(slot, 1, this);
    visibleSlot = slot;
}

void DataSheet::ExitPane()
{
    TUI_PaneBase::ExitPane();
    IsCurrentPane = false;
}

void DataSheet::UpdateDimensions(float x, float y, float width, float height)
{
    TUI_PaneBase::UpdateDimensions(x, y, width, height);
    PaneRect = ImRect(x, y, x + width, y + height);
    LayoutDirty = true;
}

std::string DataSheet::GetSheetName() { return Config ? Config->Name : std::string(); }

long DataSheet::StoredColumn(long shown) const
{
    if (Config && shown >= 0 && size_t(shown) < Config->ColOrder.size())
        return Config->ColOrder[size_t(shown)];
    return shown;
}

void DataSheet::ConfigDS(Blocks::DataSConfig* config)
{
    Config = config;
    if (UILib::UILibIS)
        UILib::UILibIS->doubleClicked = false;
    SyncFromConfig();
    ProcessReconnect(false);
    LoadDFE();
    Linked = config != nullptr;
}

void DataSheet::Unlink(int mode)
{
    DebugTrace("Got to Unlink( " + std::to_string(mode) + " ) for: " + name);
    if (!Config)
        return;
    std::lock_guard<std::mutex> wait(DataSheetExportLock());
    Frad.Clear();
    Linked = false;
    if (mode == 0)
        Config = nullptr;
}

void DataSheet::Link(int mode)
{
    DebugTrace("Got to Link(" + std::to_string(mode) + ") for: " + name);
    Frad.Folder = FradSeams::HubFields().DataframeFolder;
    if (Linked || !Config)
        return;
    if (mode != 0) {
        SyncFromConfig();
        ProcessReconnect(false);
    } else {
        ConfigDS(Config);
    }
    Linked = true;
}

namespace {

// "ColOrder" is used only when it holds every column once.
bool DataSheetOrderIsPermutation(const std::vector<int>& order, uint64_t columns)
{
    if (order.size() != columns)
        return false;
    std::vector<bool> seen(order.size(), false);
    for (int c : order) {
        if (c < 0 || size_t(c) >= seen.size() || seen[size_t(c)])
            return false;
        seen[size_t(c)] = true;
    }
    return true;
}

} // namespace

void DataSheet::SyncFromConfig()
{
    if (!Config)
        return;
    Blocks::DataSConfig& c = *Config;
    SheetName = AssetName = c.Name;
    IsLive = c.IsAnyLive();
    ScrollFracX = c.SideScrollPerc;
    ScrollFracY = c.ScrollPerc;
    IDEHeight = c.IDEHeight;
    COutHeight = c.COutHeight;
    HeaderHeight = c.TF.HeaderHeight * ZoomScale;
    if (!c.ColOrder.empty() && !DataSheetOrderIsPermutation(c.ColOrder, c.NbCols)) {
        Report::Warning(PrintfText("Sheet %s: its column order is not a permutation of its %llu columns; the stored order is "
                    "shown", c.Name.c_str(), static_cast<unsigned long long>(c.NbCols)));
        c.ColOrder.clear();
    }
    ColumnNames.clear();
    ColumnWidths.clear();
    ColCount = long(c.NbCols);
    RowCount = long(c.NbRows);
    RowHeight = ZoomScale * c.RowHeight;
    c.ColumnWidths.resize(size_t(ColCount), 150.0);
    // A date-time with its fraction is wider than the default column: drawn
    // there it breaks at the column's edge. A column still at the default
    // width gets the width its text needs (once: the width is kept).
    if (UILib::UILibCTX) {
        const double fitted = WidthForText(UILib::UIGetTextDim("0000-00-00 00:00:00.000000", 0).x);
        for (size_t g = 0; g < c.ColumnWidths.size() && g < c.ColTypes.size(); ++g)
            if (c.ColTypes[g] == TypeDatetime && c.ColumnWidths[g] == 150.0 && fitted > 150.0)
                c.ColumnWidths[g] = fitted;
    }
    bool media = false;
    for (long i = 0; i < ColCount; ++i) {
        const size_t g = size_t(StoredColumn(i));
        ColumnWidths.push_back(ZoomScale * c.ColumnWidths[g]);
        ColumnNames.push_back(g < c.ColNames.size() ? c.ColNames[g] : std::string());
        media = media || (g < c.ColTypes.size() && DataSheetIsMediaType(c.ColTypes[g]));
    }
    SD_UpdateColumnLengths();
    if (media && RowHeight < 60 * ZoomScale)
        RowHeight = 60 * ZoomScale;
    LayoutDirty = true;
}

void DataSheet::SyncToConfig()
{
    if (!Config)
        return;
    Blocks::DataSConfig& c = *Config;
    c.SideScrollPerc = ScrollFracX;
    c.ScrollPerc = ScrollFracY;
    c.IDEHeight = IDEHeight;
    c.COutHeight = COutHeight;
    c.TF.HeaderHeight = float(HeaderHeight / ZoomScale);
    c.RowHeight = RowHeight / ZoomScale;
    const size_t n = c.ColOrder.empty() ? size_t(c.NbCols) : c.ColOrder.size();
    c.ColumnWidths.resize(n, 150.0);
    for (size_t i = 0; i < n && i < ColumnWidths.size(); ++i) {
        const size_t g = size_t(StoredColumn(long(i)));
        if (g < c.ColumnWidths.size())
            c.ColumnWidths[g] = ColumnWidths[i] / ZoomScale;
    }
}

void DataSheet::TakeSavedState()
{
    if (Config)
        SyncToConfig();
}

void DataSheet::WriteSaved()
{
    DebugTrace("Got to SaveToDisk() for pane: " + name + ", sheet: " + GetSheetName());
    if (!Config)
        return;
    SaveDFE();
    LastSave = std::chrono::system_clock::now();
}

void DataSheet::ProcessReconnect(bool announce)
{
    if (!Config)
        return;
    // A column job or the export works through the reader on a worker:
    // reconnect once it ends. A job starting meanwhile waits for the mutex.
    {
        std::lock_guard<std::mutex> lock(JobMutex);
        if (JobStatus.load() != 0) {
            ReconnectPending = true;
            return;
        }
        Frad.Folder = FradSeams::HubFields().DataframeFolder;
        Frad.Clear();
        Frad.Connect(Config);
    }
    if (Eval)
        Eval->ResetCalcMap();
    SetSpanData();
    InitTiles();
    // The whole dataframe may have changed: the worksheets and charts reading
    // any part of it evaluate again.
    if (announce)
        AnnounceTableChange(Config->Name);
}

void DataSheet::AnnounceTableChange(const std::string& sheet)
{
    if (sheet.empty())
        return;
    // The cells computed now, in the store, not when a worksheet pane is
    // next drawn: a sheet whose tab is closed, a dashboard's worksheet area
    // or card and a publish read them there. The run hands what it wrote to
    // the worksheet and chart panes (the loop's announcement).
    DASHEVAL::DashEvalLoop& loop = DASHEVAL::DashEvalLoop::ELoop();
    loop.SetupEval(sheet, true);
    loop.AddDepToEval(sheet, -1, -1, -1, -1);
    loop.RunEval();
    // Charts and dashboard panes over the data sheet itself.
    ChartSheet::BroadcastEvalUpdate({Blocks::Coordinate(sheet, -1, -1, -1, -1)});
}

void DataSheet::CloseTable()
{
    // A column job or the export reads through the reader on a worker: the
    // files it holds open stay readable after their deletion, and the
    // reconnect waits for the job to end.
    std::lock_guard<std::mutex> lock(JobMutex);
    if (JobStatus.load() != 0)
        return;
    std::lock_guard<std::mutex> reading(DataSheetExportLock());
    Frad.Clear();
}

void DataSheet::SetSpanData()
{
    ColCount = long(Frad.NbCols);
    RowCount = long(Frad.GetNbRows());
    SpanTypes = Frad.ColTypes;
    SpanFormats = Frad.ColFormats;
    ColumnWidths.resize(size_t(ColCount), ZoomScale * 150.0);
    ColumnNames.resize(size_t(ColCount));
    for (long i = 0; i < ColCount; ++i) {
        const size_t g = size_t(StoredColumn(i));
        if (g < Frad.ColNames.size())
            ColumnNames[size_t(i)] = Frad.ColNames[g];
    }
    SD_UpdateColumnLengths();
    const size_t digits = std::to_string(RowCount).size();
    RowLabelWidth = ZoomScale * (35 + 7 * double(digits > 4 ? digits - 4 : 0));
    if (std::any_of(SpanTypes.begin(), SpanTypes.end(), DataSheetIsMediaType))
        RowHeight = std::max(RowHeight, double(ZoomScale) * 60);
    LayoutDirty = true;
}

// ---- Row tiles ----

void DataSheet::InitTiles()
{
    TilePlan = {-1, -1, -1};
    LoadTile();
}

bool DataSheet::InsideTile(int slot) const
{
    const auto& r = TileRanges[size_t(slot)];
    return r[0] >= 0 && r[1] >= 0 && FirstVisibleRow >= r[0] && FirstVisibleRow < r[1];
}

void DataSheet::TileForward() { TilePlan = InsideTile(2) ? std::array<int32_t, 3>{1, 2, -1} : std::array<int32_t, 3>{-1, -1, -1}; }
void DataSheet::TileBack() { TilePlan = InsideTile(0) ? std::array<int32_t, 3>{-1, 0, 1} : std::array<int32_t, 3>{-1, -1, -1}; }

void DataSheet::UpdateTileCords()
{
    PrevTile = CurTile;
    CurTile = FirstVisibleRow / TileRows;
    TileRowOffset = FirstVisibleRow % TileRows;
    if (CurTile == PrevTile || InsideTile(1))
        return;
    if (CurTile > PrevTile)
        TileForward();
    else
        TileBack();
    LoadTile();
}

void DataSheet::LoadTile()
{
    std::array<int, 3> order{0, 1, 2};
    if (TilePlan[2] >= 0) {
        if (TilePlan[0] < 0)
            order = {2, 1, 0};
        else
            return;
    }
    for (int i : order) {
        const size_t s = size_t(i);
        if (TilePlan[s] >= 0) {
            const size_t j = size_t(TilePlan[s]);
            TileText[s] = std::move(TileText[j]);
            TileColor[s] = std::move(TileColor[j]);
            TileRanges[s] = TileRanges[j];
            TileText[j].clear();
            TileColor[j].clear();
            TileRanges[j] = {-1, -1};
            continue;
        }
        TileText[s].clear();
        TileColor[s].clear();
        TileRanges[s] = {-1, -1};
        const int64_t first = (CurTile + i - 1) * TileRows;
        if (first < 0)
            continue;
        TileRanges[s] = {first, std::min<int64_t>(first + TileRows, RowCount)};
        // A column job may be replacing the reader's files: its start waits
        // for this read, and while it runs the tile stays empty until the
        // job's reconnect reloads it.
        {
            std::lock_guard<std::mutex> idle(JobMutex);
            if (Frad.IsConnected() && JobStatus.load() != 2)
                Frad.FillTile(uint64_t(first), TileRows, TileText[s]);
        }
        LoadTileColor(i);
    }
}

bool DataSheet::GetCellData(int64_t row, int64_t column, std::string& text, int& colour) const
{
    text.clear();
    colour = 0;
    for (int s : {1, 0, 2}) {
        const auto& r = TileRanges[size_t(s)];
        if (r[0] < 0 || r[1] < 0 || row < r[0] || row >= r[1])
            continue;
        const size_t k = size_t(row - r[0]);
        const TextTile& tile = TileText[size_t(s)];
        if (column < 0 || k >= tile.size() || size_t(column) >= tile[k].size())
            return false;
        text = tile[k][size_t(column)].first;
        colour = std::max(tile[k][size_t(column)].second, 0);
        return true;
    }
    return false;
}

double DataSheet::GetCellColor(int64_t row, int64_t column) const
{
    for (int s : {1, 2, 0}) {
        const auto& r = TileRanges[size_t(s)];
        if (r[0] < 0 || r[1] < 0 || row < r[0] || row >= r[1])
            continue;
        const ColorTile& tile = TileColor[size_t(s)];
        if (column < 0 || size_t(column) >= tile.size() || size_t(row - r[0]) >= tile[size_t(column)].size())
            return -1.0;
        return tile[size_t(column)][size_t(row - r[0])];
    }
    return -1.0;
}

void DataSheet::SyncColumnFormat()
{
    if (!Config)
        return;
    const std::vector<ColumnFormat>& formats = Config->ColFormat;
    if (formats.empty() || formats.size() != Frad.ColFormats.size())
        return;
    bool codeChanged = false, otherChanged = false;
    for (size_t c = 0; c < formats.size(); ++c) {
        codeChanged = codeChanged || formats[c].Code != Frad.ColFormats[c].Code;
        otherChanged = otherChanged || !(formats[c] == Frad.ColFormats[c]);
    }
    if (!codeChanged && !otherChanged)
        return;
    Frad.ColFormats = formats;
    Frad.ColDateTimeSpecs.resize(size_t(Frad.NbCols));
    for (size_t c = 0; c < Frad.ColDateTimeSpecs.size() && c < formats.size(); ++c)
        Frad.ColDateTimeSpecs[c].Set(formats[c].Code);
    SpanFormats = Frad.ColFormats;
    if (codeChanged) {
        InitTiles();
    } else {
        // The texts stay: only the colour weights follow the new formulas.
        for (int slot = 0; slot < 3; ++slot)
            LoadTileColor(slot);
    }
    ChartSheet::BroadcastEvalUpdate({Blocks::Coordinate(Config->Name, -1, -1, -1, -1)});
}

std::string DataSheet::ShownCellText(uint64_t row, uint64_t column)
{
    int64_t stored = int64_t(row);
    if (!Frad.ConvertCoord(stored, int64_t(column)))
        return {};
    std::string text;
    int colour = 0;
    Frad.GetFormattedCell(uint64_t(stored), column, text, colour);
    return text;
}

bool DataSheet::SD_DataframeCopySource(std::vector<long>& columnOrder, std::vector<int>& sortFilter)
{
    if (!Config)
        return false;
    columnOrder.assign(Config->ColOrder.begin(), Config->ColOrder.end());
    sortFilter = {Frad.SortState, Frad.FilterActive};
    Frad.CopyFileToTemp("_Clipboard", 's');
    Frad.CopyFileToTemp("_Clipboard", 'f');
    return true;
}

// ---- Messages ----

int DataSheet::ListenForMessage(std::string message, std::vector<std::string> args)
{
    // Every pane may hear it first; the others still need it.
    if (message == "ServerDisconnect") {
        LiveLoadsFail("The connection to the data server closed before the table came.");
        return 0;
    }
    if (!Linked || !Config)
        return 0;
    // Worked out afresh for every message: a pane that was drawn in the
    // user's slot and then hidden must not keep taking the toolbar's
    // commands (Run) from the pane now shown there.
    IsCurrentPane = IsSelectedPane();
    if (message == "DF_FilterUICanDraw") {
        if (args.empty() || args[0] != name)
            return 1;
        Frad.FilterUICanDraw = true;
        return 2;
    }
    if (message == "DF_ColumnFormat") {
        if (!args.empty() && args[0] == Config->Name)
            SyncColumnFormat();
        return 0;
    }
    if (message == "DF_SortColumn" || message == "DF_FilterColumn" || message == "DF_RClickColumnOptions") {
        if (!IsCurrentPane)
            return 0;
        if (message == "DF_SortColumn") {
            int direction = 0;
            const std::string& d = args.empty() ? std::string() : args[0];
            if (std::from_chars(d.data(), d.data() + d.size(), direction).ec != std::errc() ||
                (direction != 1 && direction != -1))
                return 2;
            ProcessSortColumn(direction);
        } else if (message == "DF_FilterColumn") {
            ProcessFilterColumn(args);
        } else {
            if (args.empty())
                return 0;
            ProcessRClickColumnOptions(args[0]);
        }
        return 2;
    }
    if (message == "DF_Reconnect") {
        if (args.empty() || args[0] != Config->Name)
            return 1;
        // The pipeline that replaced the table told its readers already.
        ProcessReconnect(std::find(args.begin() + 1, args.end(), "Announced") == args.end());
        for (size_t i = 1; i < args.size(); ++i) {
            if (args[i] == "ScrollToZero")
                ScrollFracY = 0;
            else if (args[i] == "SyncFromConfig")
                SyncFromConfig();
            else if (args[i] == "LoadDFE")
                LoadDFE();
        }
        return 1;
    }
    if (const int answer = ListenForBarMessage(message, args); answer >= 0)
        return answer;
    return 0;
}

// ---- Export ----

void DataSheet::ExportToCsv(const std::string& sheetName)
{
    GlobalGraph* graph = DataGraph();
    if (graph && graph->Evaluating.load())
        return;
    DataSheet* pane = GetDataSheetPtr(sheetName, true);
    if (!pane || pane->JobStatus.load() != 0)
        return;
    // A sheet whose tab is not shown has its reader closed.
    if (!pane->Linked)
        pane->Link(1);
    std::string folder = ADIO ? ADIO->ExportFolder : std::string();
    if (folder.empty()) {
        const char* home = std::getenv("HOME");
        folder = FSFormattedPath(std::filesystem::path(home ? home : "") / "Documents");
    }
    // The sheet's own name is proposed: without a name the desktop's dialog
    // offers the folder's. A name the user gave an extension of its own
    // (".txt") keeps it.
    const std::string path = Blocks::DrawSaveFileDialog("csv", folder, pane->SheetName + ".csv",
                                                        Blocks::SaveExtensionRule::AppendWhenMissing);
    if (path.empty())
        return;
    if (pane->ExportToPath(path) && ADIO)
        ADIO->ExportFolder = FSFormattedPath(std::filesystem::path(path).parent_path());
}

bool DataSheet::ExportToPath(std::string path)
{
    if (!Config || path.empty())
        return false;
    {
        std::lock_guard<std::mutex> lock(JobMutex);
        if (JobStatus.load() != 0)
            return false;
        JobStatus = 4;
    }
    if (std::filesystem::path(path).extension().empty())
        path += ".csv";
    std::vector<int> order(Config->ColOrder.begin(), Config->ColOrder.end());
    if (pipelineManager)
        pipelineManager->SetPoll("ExportFrad_" + name, true);
    if (UILib::UILibCTX)
        UILib::UISetFormattedStatusMessage("Exporting " + SheetName + " ...", 0x000000, 0x7FCDBB, 0);
    const auto start = std::chrono::system_clock::now();
    auto job = [this, path, order, start] {
        bool ok = false;
        std::string error;
        {
            std::lock_guard<std::mutex> reading(DataSheetExportLock());
            if (!Linked || !Frad.IsConnected()) {
                error = "Export failed: the sheet was closed before its export ran";
            } else {
                try {
                    IO_Export exporter;
                    ok = exporter.ExportFrad(Frad, path, order);
                    error = exporter.LastError;
                } catch (const std::exception& e) {
                    error = std::string("Export failed: ") + e.what();
                }
            }
        }
        auto done = [this, ok, path, error, start] {
            const double seconds =
                std::chrono::duration<double>(std::chrono::system_clock::now() - start).count();
            // Headless use has no status bar.
            if (ok) {
                const std::string line = "Export completed in " + SLib::STR_FromNum(seconds, 3) + " s";
                if (UILib::UILibCTX)
                    UILib::UISetFormattedTimedStatusMessage(line, 0x000000, 0x29DDAB, 0, 3.0, "");
                LogManager::Project <<= line;
            } else {
                // Every error above, the exporter's own too, says "Export failed".
                const std::string line = error.empty() ? std::string("Export failed") : error;
                if (UILib::UILibCTX)
                    UILib::UISetFormattedTimedStatusMessage(line, 0x000000, 0xE0605A, 0, 5.0, "");
                // The strip cuts a long line (a path, then the reason) at its
                // end: the error pop-up shows it whole, as a failed pack's does.
                Blocks::SetupGenericErrorDialog("Export CSV", line);
                LogManager::Project <<= line;
            }
            {
                std::lock_guard<std::mutex> lock(JobMutex);
                JobStatus = 0;
            }
            if (pipelineManager)
                pipelineManager->SetPoll("ExportFrad_" + name, false);
            if (links.exportDone)
                links.exportDone(ok, path, error);
            if (ReconnectPending) {
                ReconnectPending = false;
                ProcessReconnect(true);
            }
        };
        if (TPOOL)
            TPOOL->PushMainJob(done);
        else
            done();
    };
    if (TPOOL)
        TPOOL->PushJob(job);
    else
        job();
    return true;
}

std::vector<DataSheet*> GetLoadedDataSheets()
{
    std::vector<DataSheet*> out;
    Blocks::SheetManager* sheets = Blocks::SMGR();
    if (!sheets)
        return out;
    for (Blocks::DataSConfig* config : sheets->DataSheets) {
        const std::string pane = sheets->GetPaneName(config->Name);
        if (pane.empty())
            continue;
        TUI_PaneBase* p = PMPTR ? PMPTR->layoutManager.GetPaneTrees().GetTUI(pane) : nullptr;
        if (p)
            if (auto* data = dynamic_cast<DataSheet*>(p->GetSelf()))
                out.push_back(data);
    }
    return out;
}

} // namespace AppCore
