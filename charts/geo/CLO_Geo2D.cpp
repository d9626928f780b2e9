// The map layout: chart file, layer loading and caches, dirty marks, feature
// IDs and the ordered attribute-lookup jobs.
#include "charts/geo/CLO_Geo2D.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <utility>

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "charts/geo/GeoJsonFile.h"
#include "charts/geo/GeoShapeFile.h"
#include "charts/records/SheetChart.h"
#include "core/system/LogManager.h"
#include "core/basics/StringLib.h"
#include "core/system/ch_FileSystem.h"
#include "core/system/ch_ThreadPool.h"
#include "gpu/draw/c_VUI_PipelineBase.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "ui/context/UILibContext.h"
#include "ui/context/UIStatus.h"

// The next map's ID, shared by all maps of the program. The constructor takes it and steps it on.
int CLO_Geo2D::UniqueID = 0;

// Jobs hold the guard, not the map: the map's destructor clears Map under
// the guard's lock, so a running job finishes first and queued ones find no map.
struct CLO_Geo2D::JobGuard {
    // Recursive, because QueueJob runs a job at once when there is no pool: a job queued from
    // inside another then locks a second time on the same thread.
    std::recursive_mutex Mutex;
    // Null before the constructor's last line and again from the destructor on. Read it only while
    // holding Mutex.
    CLO_Geo2D* Map = nullptr;
};

namespace {

// Either placeholder stands at index 0 of a layer's choices, so index 0 is no attribute. That is
// why AttributeName and ReadGeoFile test for an index above 0.
constexpr const char* kNoFeatures = "<No features for this file>";
constexpr const char* kNoneFeature = "<None>";
// One below the largest int. UniqueID 2147483645 still steps to 2147483646, and from there the
// count starts again at 0, so the addition cannot overflow.
constexpr int kLastMapID = 2147483646;

using LoadClock = std::chrono::system_clock;

double MillisecondsSince(LoadClock::time_point start)
{
    return std::chrono::duration<double, std::milli>(LoadClock::now() - start).count();
}

std::string LowerExtension(const std::string& path)
{
    // The dot stays in the result: "Roads.SHP" gives ".shp", and a name without an extension gives
    // an empty string.
    std::string extension = std::filesystem::path(path).extension().string();
    SLib::STR_ToLower(extension);
    return extension;
}

std::string PrintedFixed(double value)
{
    char buffer[64];
    // Six decimals, so 1.5 gives "1.500000". A number too long for the buffer is cut off instead
    // of written past its end.
    std::snprintf(buffer, sizeof buffer, "%f", value);
    return buffer;
}

// The choices a layer offers for the attribute names its file has.
std::vector<std::string> FeatureChoices(std::vector<std::string> names)
{
    // The names {"NAME", "POP"} become {"<None>", "NAME", "POP"}, so the file's first attribute is
    // choice 1. The loader's choice, the layer's record and the columns of the lookup rows all
    // count this way.
    if (names.empty())
        names = {kNoFeatures};
    else
        names.insert(names.begin(), kNoneFeature);
    return names;
}

// Asks the frame loop for a frame, to show what a job handed over (from any
// thread: the request only posts an empty event to the window system).
void AskForFrame()
{
    if (AppCore::PMPTR)
        AppCore::PMPTR->QueueForwardFrames(1);
}

// The page learns of lookup progress through the message queue; the frame
// loop is asked for a frame to show it.
void PostFeatureList(const std::string& sheet, int layer, const std::vector<std::string>& texts)
{
    // Without a pool there is no message queue to post to. QueueJob has then run the lookup on the
    // calling thread.
    if (!TPOOL)
        return;
    // The message starts with the sheet and the layer's index as text, followed by the texts to
    // show: either "Loading..." alone or the list of names.
    std::vector<std::string> args{sheet, std::to_string(layer)};
    args.insert(args.end(), texts.begin(), texts.end());
    TPOOL->AddMsg({"PPG", "SetFeatureIDList", std::move(args)});
    TPOOL->PushMainJob([] { AskForFrame(); });
}

} // namespace

// One read of a layer's shapefile or GeoJSON file: what it needs from the
// layer's record, copied, and what it produced. It touches nothing of the
// map, so it runs on a worker as well as on the calling thread.
struct GeoLayerLoad {
    // 0 shapefile, 1 GeoJSON.
    int Kind = 0;
    // These inputs are copies, so an edit of the record does not reach a read that is under way.
    // HandOverLoad compares Path and FillMode with the record again to see whether the result is
    // still wanted.
    std::string Path;
    GeoProjection Projection;
    int FillMode = 0;
    bool Visible = true;
    // Counts into the choices made by FeatureChoices, not into the file's own names. A negative
    // value means nothing is selected.
    int Selected = -1;

    // Set when the loader returned true. Failed is set when it threw, so a file that was merely
    // unusable leaves both false and gets a different notice.
    bool Loaded = false;
    bool Failed = false;
    // The file's attribute names, once the loader read them.
    bool NamesRead = false;
    // The names as the file has them, without a placeholder. UpdateFeatureIDs adds that when the
    // load is finished.
    std::vector<std::string> Names;
    // FinishLayerLoad moves Model and Features into the map, so they are spent after it.
    AppCore::Geo2DModel Model;
    GeoFeatureTable Features;
    GeoLoadStats Stats;
    double Ms = 0.0;

    void Run()
    {
        // Loader exceptions stop in here and become Failed, since on a worker there is no caller
        // to catch them. The caller then passes the result to FinishLayerLoad on the thread that
        // owns the layers.
        const auto start = LoadClock::now();
        GeoLoadRequest request;
        request.Path = Path;
        request.Projection = Projection;
        request.FillMode = FillMode;
        request.Visible = Visible;
        // The choice as the layer's record will make it once its choices are
        // these names: the selected index into them.
        request.ChooseFeature = [this](const std::vector<std::string>& names) {
            // Set even for an empty list. It tells a file without attributes from one whose names
            // were never reached, for which the layer's present choices are kept.
            NamesRead = true;
            Names = names;
            const std::vector<std::string> choices = FeatureChoices(names);
            // With the names {"NAME", "POP"} and Selected 2 the loader gets "POP". An index left
            // over from a longer list, or -1, gives an empty name instead of a read past the end.
            if (Selected < 0 || static_cast<size_t>(Selected) >= choices.size())
                return std::string();
            return choices[static_cast<size_t>(Selected)];
        };
        try {
            Loaded = Kind == 1 ? GeoLoadGeoJsonFile(request, Features, Model, Stats)
                               : GeoLoadShapeFile(request, Features, Model, Stats);
        } catch (...) {
            Loaded = false;
            Failed = true;
        }
        // Taken before the detail levels are built, so the reported time covers reading and
        // shaping the file and not the levels.
        Ms = MillisecondsSince(start);
        // A shown layer is drawn with its levels of detail: built here, off
        // the main thread, rather than before its first upload.
        if (Loaded && Model.Visible)
            GeoBuildDetailLevels(Model);
    }
};

CLO_Geo2D::CLO_Geo2D(Blocks::ChartSConfig* config, int paneId)
    : CLO_Base(config, paneId), Jobs(std::make_shared<JobGuard>()), Alive(std::make_shared<CLO_Geo2D*>(this))
{
    // Two handles outlive the map. Jobs carries a lock and serves the ordered worker jobs; Alive
    // has none and is read by main-thread jobs, so it must be cleared on the thread that runs
    // those jobs.
    ClassName = "CLO_Geo2D";
    MarkerPacker.sheetWidth = 1024;
    MarkerPacker.sheetHeight = 1024;
    MarkerPacker.margin = 1;
    MarkerPacker.squareSprites = true;
    MarkerPacker.background = {0, 0, 0, 0};
    // The ID under which the renderer keeps this map's marker sheets and layers. The destructor
    // passes the same ID to have them dropped.
    MapID = UniqueID;
    UniqueID = UniqueID >= kLastMapID ? 0 : UniqueID + 1;
    if (Blocks::SheetManager* sheets = Blocks::SMGR())
        ChartFolder = sheets->ChartFolder().string();
    Jobs->Map = this;
}

CLO_Geo2D::~CLO_Geo2D()
{
    {
        // Waits here for a job that is running on the map. The lock ends with this block, before
        // the renderer is called.
        std::lock_guard<std::recursive_mutex> lock(Jobs->Mutex);
        Jobs->Map = nullptr;
    }
    *Alive = nullptr;
    // The map's layers and marker sheets leave the GPU with it.
    if (AppCore::PMPTR)
        if (AppCore::VUI_PipelineBase* renderer = AppCore::PMPTR->layoutManager.GetVUIPipeline())
            renderer->Geo2DDropData(MapID);
}

template <class F>
void CLO_Geo2D::QueueJob(F&& job)
{
    // The job holds a share of the guard, so the mutex outlives the map. Jobs go to the pool in
    // order, which lets a save queued after a lookup find that lookup's result.
    auto run = [guard = Jobs, job = std::forward<F>(job)]() mutable {
        std::lock_guard<std::recursive_mutex> lock(guard->Mutex);
        if (!guard->Map)
            return;
        // A std::exception ends here as a log line. Otherwise it would reach the pool, or the code
        // that queued the job when it runs at once.
        try {
            job(*guard->Map);
        } catch (const std::exception& e) {
            LogManager::Global <<= std::string("Map job failed: ") + e.what();
        }
    };
    // Without a pool (a tool or test that starts none) the job runs at once.
    // A pool already stopped (the program is closing) runs nothing more: the
    // job is dropped with a line in the log rather than failing the save.
    if (!TPOOL) {
        run();
        return;
    }
    try {
        (void)TPOOL->PushOrderedJob(std::move(run));
    } catch (const std::runtime_error& e) {
        LogManager::Global <<= std::string("Map job not queued: ") + e.what();
    }
}

// ---- Loading the map ----

void CLO_Geo2D::Init()
{
    if (!Config)
        return;
    if (Initialized)
        Reset();
    // Leaves at least one record in GeoData, which the calls to front() below rely on.
    ReadFromChartFile();
    ResetGlobalMinMax();
    const Geo2DData& record = GeoData.front();
    Models.clear();
    Models.resize(record.ShapeLayerData.size());
    for (size_t i = 0; i < Models.size(); ++i) {
        // A layer whose file cannot be read stays hidden. ReadGeoFile and a finished load bring
        // the record's visibility in with the geometry.
        Models[i].Visible = false;
        // Without force the cache is tried first. A source file may be read on a worker, so Init
        // can end before the layer has its shapes; HandOverLoad then repeats the steps that follow
        // here for that layer.
        LoadLayerFile(static_cast<int>(i), false);
        LoadAuxData(static_cast<int>(i), false);
    }
    SetAllShapesDirty();
    CoordSets.clear();
    CoordSets.resize(GeoData.front().CoordLayerData.size());
    for (size_t j = 0; j < CoordSets.size(); ++j) {
        CoordSets[j].Visible = GeoData.front().CoordLayerData[j].Visible;
        LoadCoordData(static_cast<int>(j));
    }
    SetAllCoordsDirty();
    SyncShapeAttributes();
    SyncCoordAttributes();
    // Every link feeds the map, also those that read nothing yet, so an edit
    // of any linked cell reloads it.
    SyncSourceCoords();
    Initialized = true;
    EvalUpdate = false;
    SaveChart(true);
}

void CLO_Geo2D::Reset()
{
    DebugTrace("Got to CLO_Geo2D::Reset for Pane " + std::to_string(PaneID));
    CLO_Base::Reset();
    // Lookup jobs on a worker write AttrLookups, so it is emptied under the exclusive lock.
    std::unique_lock<std::shared_mutex> lock(LayerLock);
    // With the mark down, a write job still in the queue returns early instead of saving the
    // emptied lookups over the file.
    LookupDirty = false;
    AttrLookups.clear();
}

void CLO_Geo2D::ReadFromChartFile()
{
    NoteChartFileRead(Blocks::SheetChart().ReadChartFile<Geo2DData, Geo2DFormat>(ChartFile, Details, GeoData, Format));
    // Much of the code reads GeoData.front(), so an empty or unread chart file still yields one
    // default record.
    if (GeoData.empty())
        GeoData.emplace_back();
    TitleText = GetSeriesName(Details.Title);
    std::unique_lock<std::shared_mutex> lock(LayerLock);
    // What is about to be read matches the file, so there is nothing to write back.
    LookupDirty = false;
    // One empty lookup for each shape layer, so the two lists share their indices even when no
    // lookup file is found.
    AttrLookups.assign(GeoData.front().ShapeLayerData.size(), GeoAttrLookup());
    const std::string path = AttrLookupPath();
    // With an error code the test reports trouble as "not there" instead of throwing.
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(path, ec))
        return;
    LogManager::Global << "Reading attribute lookup: " + path;
    if (!GeoReadAttrFile(path, AttrLookups))
        return;
    std::filesystem::path assets;
    Blocks::SheetManager* sheets = Blocks::SMGR();
    if (sheets && sheets->GetAssetFolder(SheetName, assets))
        MarkerPacker.ReadImages((assets / "markers.img").string());
    else
        MarkerPacker.Reset();
    if (AppCore::PMPTR)
        if (AppCore::VUI_PipelineBase* renderer = AppCore::PMPTR->layoutManager.GetVUIPipeline())
            renderer->Geo2DReloadMarkers(MapID, MarkerPacker.GetSpriteSheets());
}

bool CLO_Geo2D::WriteToChartFile()
{
    DebugTrace("WriteToChartFile: " + ChartFile);
    const bool written =
        Blocks::SheetChart().WriteChartFile<Geo2DData, Geo2DFormat>(ChartFile, Details, GeoData, Format);
    // Queued instead of written here, so it comes after the lookups already in the queue. The
    // result returned below speaks for the chart file alone.
    QueueJob([](CLO_Geo2D& map) { map.WriteAttributeLookup(); });
    return written;
}

// ---- Dirty marks ----

void CLO_Geo2D::ClearDataDirty()
{
    DataDirty = AllShapesDirtyFlag = AllCoordsDirtyFlag = false;
    DirtyShapes.clear();
    DirtyCoords.clear();
}

void CLO_Geo2D::SetAllShapesDirty() { DataDirty = AllShapesDirtyFlag = true; }

void CLO_Geo2D::SetAllCoordsDirty() { DataDirty = AllCoordsDirtyFlag = true; }

void CLO_Geo2D::SetShapeDirty(int layer)
{
    DataDirty = true;
    // The same layer may be pushed many times between two uploads. GetDirtyShapes thins the list
    // when it is read.
    DirtyShapes.push_back(layer);
}

void CLO_Geo2D::SetCoordDirty(int layer)
{
    DataDirty = true;
    DirtyCoords.push_back(layer);
}

namespace {
std::vector<int>& SortedOnce(std::vector<int>& layers)
{
    // std::unique drops equal neighbours only, so the list must be sorted first: {2, 0, 2} becomes
    // {0, 2, 2} and then {0, 2}. The map's own list is changed, not a copy.
    std::sort(layers.begin(), layers.end());
    layers.erase(std::unique(layers.begin(), layers.end()), layers.end());
    return layers;
}
} // namespace

std::vector<int>& CLO_Geo2D::GetDirtyShapes() { return SortedOnce(DirtyShapes); }

std::vector<int>& CLO_Geo2D::GetDirtyCoords() { return SortedOnce(DirtyCoords); }

// ---- Layers ----

void CLO_Geo2D::InitShapeLayerList()
{
    if (GeoData.empty())
        GeoData.emplace_back();
    auto& layers = GeoData.front().ShapeLayerData;
    if (!layers.empty())
        return;
    layers.emplace_back();
    // Models, AttrLookups and the record's layers are matched by index, so a new layer needs an
    // entry in each of them.
    Models.emplace_back().Visible = layers.back().Visible;
    std::unique_lock<std::shared_mutex> lock(LayerLock);
    AttrLookups.emplace_back();
    // Makes the next save write the lookup file with the added entry.
    LookupDirty = true;
}

void CLO_Geo2D::InitCoordLayerList()
{
    if (GeoData.empty())
        GeoData.emplace_back();
    auto& layers = GeoData.front().CoordLayerData;
    if (!layers.empty())
        return;
    layers.emplace_back();
    CoordSets.emplace_back().Visible = layers.back().Visible;
}

Geo2DShapeLayerData* CLO_Geo2D::ShapeLayer(int layer)
{
    if (GeoData.empty() || layer < 0 || static_cast<size_t>(layer) >= GeoData.front().ShapeLayerData.size())
        return nullptr;
    // Points into the vector, so adding or removing a layer makes the pointer invalid. Fetch it
    // again after such an edit.
    return &GeoData.front().ShapeLayerData[static_cast<size_t>(layer)];
}

GeoProjection CLO_Geo2D::Projection() const
{
    if (GeoData.empty())
        return {};
    return GeoProjection::FromRecord(GeoData.front().ProjectionMode, GeoData.front().ProjectionData);
}

namespace {
void WidenGlobal(CLO_Base& chart, const float bounds[4])
{
    // Bounds are ordered low x, low y, high x, high y: {-10, 5, 20, 8} offers -10 and 20 to the x
    // range, and 5 and 8 to the y range.
    chart.UpdateGlobalMinMax(bounds[0], 'x');
    chart.UpdateGlobalMinMax(bounds[1], 'y');
    chart.UpdateGlobalMinMax(bounds[2], 'x');
    chart.UpdateGlobalMinMax(bounds[3], 'y');
}
} // namespace

namespace {
// A layer file that could not be drawn says so in the status bar, so a file
// typed or dropped onto the map page never fails unseen.
void ShowLayerNotice(const std::string& text, bool failed)
{
    if (!UILib::UILibCTX)
        return;
    UILib::UISetFormattedTimedStatusMessage(text, 0x000000, failed ? 0xE0605A : 0xFFFFD9, 0, 5.0, "");
}

std::string FileNameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

void ShowFailedLoad(const std::string& path, int kind)
{
    std::error_code error;
    // Asked first, because a missing file would otherwise be reported as one with unreadable
    // content.
    if (!std::filesystem::exists(path, error))
        ShowLayerNotice("Map layer file not found: " + path, true);
    else if (kind == 1)
        ShowLayerNotice("Could not read map layer file " + FileNameOf(path) + ": no GeoJSON features in it", true);
    else
        ShowLayerNotice("Could not read map layer file " + FileNameOf(path) + ": not a shapefile with its \".shx\"",
                        true);
}
} // namespace

bool CLO_Geo2D::LoadLayerFile(int layer, bool force)
{
    // True can mean that the layer was read or merely that a worker has begun reading it;
    // LayerLoading tells the two apart. The cache is tried first, then the extension decides how
    // the source is read.
    Geo2DShapeLayerData* record = ShapeLayer(layer);
    if (!record || static_cast<size_t>(layer) >= Models.size())
        return false;
    // Whatever this call reads replaces a load of the layer still running.
    if (const uint64_t key = KnownLayerKey(layer))
        PendingLoads.erase(key);
    // With force the cache is passed over, so a source file that changed under the same path is
    // read anew.
    if (!force && ReadGeoFile(layer, false))
        return true;
    const std::string path = record->FilePath;
    const std::string extension = LowerExtension(path);
    if (extension == ".geo") {
        bool loaded = false;
        try {
            // Copied and read on the calling thread, because the file already holds finished
            // shapes and needs no triangulation.
            loaded = LoadGeoFile(layer);
        } catch (...) {
            LogManager::Global <<= "Failed to load file: " + path;
            LogManager::Project <<= "Failed to load file: " + path;
            return false;
        }
        if (!loaded)
            return false;
        // The copied cache still names the source it was first made from. Writing it again records
        // this layer's own path, which ReadGeoFile compares when the chart is next opened.
        WriteGeoFile(layer);
        SaveChart(false);
        return true;
    }
    int kind = 0;
    if (extension == ".geojson" || extension == ".json") {
        kind = 1;
    } else if (extension != ".shape" && extension != ".shp") {
        // An empty path is a layer that has no file yet, so it fails without a notice.
        if (!path.empty())
            ShowLayerNotice("Not a map layer file (.shp, .geojson, .json or .geo): " + FileNameOf(path), true);
        return false;
    }
    // The cache is not written yet in this case; HandOverLoad does that when the worker has
    // finished.
    if (StartBackgroundLoad(layer, PlanLoad(layer, kind)))
        return true;
    // The first plan was moved into the background attempt, so a new one is made to read the file
    // here.
    GeoLayerLoad load = PlanLoad(layer, kind);
    load.Run();
    if (!FinishLayerLoad(layer, load))
        return false;
    // Must follow the load directly: it takes the layer's keys from Features, which the next
    // layer's load replaces.
    WriteGeoFile(layer);
    SaveChart(false);
    return true;
}

uint64_t CLO_Geo2D::KnownLayerKey(int layer) const
{
    // 0 stands for a layer without a key, so callers test for it before they search the pending
    // loads or levels.
    return layer >= 0 && static_cast<size_t>(layer) < LayerKeys.size() ? LayerKeys[static_cast<size_t>(layer)] : 0;
}

bool CLO_Geo2D::LayerLoading(int layer) const
{
    const uint64_t key = KnownLayerKey(layer);
    return key != 0 && PendingLoads.count(key) > 0;
}

GeoLayerLoad CLO_Geo2D::PlanLoad(int layer, int kind)
{
    // The layer is used unchecked, so the caller must have made sure that it exists.
    const Geo2DShapeLayerData& record = *ShapeLayer(layer);
    GeoLayerLoad load;
    load.Kind = kind;
    load.Path = record.FilePath;
    load.Projection = Projection();
    load.FillMode = record.FillMode;
    load.Visible = record.Visible;
    load.Selected = record.FeatureListSelectedIndex;
    return load;
}

bool CLO_Geo2D::FinishLayerLoad(int layer, GeoLayerLoad& load)
{
    // Puts a finished read into the map, whether it ran here or on a worker. On false no cache may
    // be written, since Features does not belong to this layer.
    if (!ShapeLayer(layer) || static_cast<size_t>(layer) >= Models.size())
        return false;
    // Done before the outcome is looked at, so the choices are offered even when the shapes could
    // not be used. It also queues the reading of the attribute values.
    if (load.NamesRead)
        UpdateFeatureIDs(layer, load.Names);
    if (load.Failed) {
        LogManager::Global <<= "Failed to load file: " + load.Path;
        LogManager::Project <<= "Failed to load file: " + load.Path;
        ShowLayerNotice("Failed to load file: " + load.Path, true);
        return false;
    }
    AppCore::Geo2DModel& model = Models[static_cast<size_t>(layer)];
    if (load.Kind == 0 && load.Stats.PointData) {
        // The loader emptied its model for a point file; so is the layer's.
        model = std::move(load.Model);
        const std::string text = "*** Shapefile and Aux Data processing stats ***\nFile: " + load.Path +
                                 "\n[WARNING] Shape files with point data cannot be loaded yet.";
        LogManager::Global << text;
        LogManager::Project << text;
        ShowLayerNotice("Shape files with point data cannot be loaded yet: " + FileNameOf(load.Path), true);
        return false;
    }
    // The layer keeps the model it had before, and a notice says why nothing new is shown.
    if (!load.Loaded) {
        ShowFailedLoad(load.Path, load.Kind);
        return false;
    }
    std::string notice;
    // Only GeoJSON gets this far with points, as a shapefile of points has returned above. Its
    // lines and areas are still taken over.
    if (load.Stats.PointData)
        notice = "The points of " + FileNameOf(load.Path) + " are not drawn";
    if (load.Stats.Dropped > 0)
        notice += (notice.empty() ? "" : "; ") + GeoGroupDigits(double(load.Stats.Dropped), 0) + " positions of " +
                  FileNameOf(load.Path) + " lie outside the map and are left out";
    if (!notice.empty())
        ShowLayerNotice(notice, false);
    // One table serves the whole map and holds the keys of the layer handled last. WriteGeoFile
    // copies them into the record, so no other layer may be loaded in between.
    Features = std::move(load.Features);
    model = std::move(load.Model);
    // Before the report, which prints the global range with this layer in it.
    WidenGlobal(*this, model.Bounds);
    WriteLoadReport(load.Kind == 1 ? "GeoJSON" : "Shapefile", layer, load.Stats, load.Ms, model);
    return true;
}

bool CLO_Geo2D::StartBackgroundLoad(int layer, GeoLayerLoad&& load)
{
    ch_ThreadPool* pool = TPOOL;
    if (!pool)
        return false;
    const uint64_t key = ShapeLayerKey(layer);
    // Tells two loads of the same layer apart. If load 4 is still running when load 5 starts, the
    // entry holds 5 and the result of 4 is dropped on arrival.
    const uint64_t ticket = NextLoadTicket++;
    auto shared = std::make_shared<GeoLayerLoad>(std::move(load));
    PendingLoads[key] = ticket;
    try {
        (void)pool->PushJob([pool, alive = Alive, shared, key, ticket] {
            shared->Run();
            // The worker has touched nothing but its own load. Models and records are changed in
            // this main-thread job, which first asks Alive whether the map still exists.
            pool->PushMainJob([alive, shared, key, ticket] {
                if (CLO_Geo2D* map = *alive)
                    map->HandOverLoad(key, ticket, *shared);
            });
            // An idle frame loop waits for events: this one wakes it.
            AskForFrame();
        });
    } catch (const std::runtime_error&) {
        // A pool already stopped (the program is closing): read here.
        PendingLoads.erase(key);
        return false;
    }
    return true;
}

void CLO_Geo2D::HandOverLoad(uint64_t layerKey, uint64_t ticket, GeoLayerLoad& load)
{
    const auto pending = PendingLoads.find(layerKey);
    // No entry means LoadLayerFile has since replaced this load; another ticket means a newer one
    // is running.
    if (pending == PendingLoads.end() || pending->second != ticket)
        return;
    // Removed before the checks below, so a result that is dropped does not leave the layer shown
    // as loading.
    PendingLoads.erase(pending);
    AskForFrame();
    // The layer may have moved in the list while its file was read, so its index is looked up from
    // the key. A removed layer gives no record.
    const int layer = ShapeLayerIndex(layerKey);
    const Geo2DShapeLayerData* record = ShapeLayer(layer);
    // The path or the fill mode was changed during the read, so this geometry no longer fits the
    // record.
    if (!record || record->FilePath != load.Path || record->FillMode != load.FillMode)
        return;
    if (FinishLayerLoad(layer, load)) {
        WriteGeoFile(layer);
        SaveChart(false);
    }
    LoadAuxData(layer, false);
    // A layer loaded in place of another may have shrunk the range.
    SyncGlobalMinMax();
    SyncShapeAttributes();
    // Marked after a failed load too, because a shapefile of points has emptied the model.
    SetShapeDirty(layer);
}

void CLO_Geo2D::PrepareDetailLevels(int layer)
{
    if (layer < 0 || static_cast<size_t>(layer) >= Models.size())
        return;
    AppCore::Geo2DModel& model = Models[static_cast<size_t>(layer)];
    // A hidden layer is not drawn, so its levels can wait until it is shown.
    if (!model.Visible)
        return;
    ch_ThreadPool* pool = TPOOL;
    if (!pool) {
        GeoBuildDetailLevels(model);
        return;
    }
    // Identifies the shapes as they are now. An equal DetailKey means the levels were built from
    // these very shapes.
    const uint64_t geometry = GeoGeometryKey(model);
    if (geometry == model.DetailKey)
        return;
    // The old levels index vertices that may be gone. Without them the layer has just its full
    // geometry until the new levels are handed over.
    model.DetailKey = 0;
    model.DetailTolerances.clear();
    for (AppCore::Geo2DShapeGeometry& shape : model.Shapes) {
        shape.DetailInds.clear();
        shape.DetailLineLens.clear();
    }
    const uint64_t key = ShapeLayerKey(layer);
    // A build for this same geometry is already running, so repeated uploads do not start another.
    // For other geometry the entry is overwritten below, and the older result is turned away by
    // HandOverLevels.
    const auto pending = PendingLevels.find(key);
    if (pending != PendingLevels.end() && pending->second == geometry)
        return;
    // The worker gets a copy because the main thread may replace or re-key the layer's shapes
    // while the levels are being built.
    auto copy = std::make_shared<AppCore::Geo2DModel>();
    copy->Visible = true;
    copy->Shapes.reserve(model.Shapes.size());
    for (const AppCore::Geo2DShapeGeometry& shape : model.Shapes) {
        // Inside this loop the name means the shape's copy. After it, geometry is the key again,
        // and that is what the job captures.
        AppCore::Geo2DShapeGeometry& geometry = copy->Shapes.emplace_back();
        geometry.Type = shape.Type;
        geometry.Verts = shape.Verts;
        geometry.Inds = shape.Inds;
        geometry.LineLens = shape.LineLens;
    }
    PendingLevels[key] = geometry;
    try {
        (void)pool->PushJob([pool, alive = Alive, copy, key, geometry] {
            GeoBuildDetailLevels(*copy);
            pool->PushMainJob([alive, copy, key, geometry] {
                if (CLO_Geo2D* map = *alive)
                    map->HandOverLevels(key, geometry, *copy);
            });
            AskForFrame();
        });
    } catch (const std::runtime_error&) {
        PendingLevels.erase(key);
        // No worker took the job, so the levels are built on the layer's own model before
        // returning.
        GeoBuildDetailLevels(model);
    }
}

bool CLO_Geo2D::DetailLevelsPending(int layer) const
{
    const uint64_t key = KnownLayerKey(layer);
    return key != 0 && PendingLevels.count(key) > 0;
}

void CLO_Geo2D::HandOverLevels(uint64_t layerKey, uint64_t geometry, AppCore::Geo2DModel& built)
{
    const auto pending = PendingLevels.find(layerKey);
    // The levels were built for geometry that has since been replaced by a newer request.
    if (pending == PendingLevels.end() || pending->second != geometry)
        return;
    PendingLevels.erase(pending);
    const int layer = ShapeLayerIndex(layerKey);
    if (layer < 0 || static_cast<size_t>(layer) >= Models.size())
        return;
    AppCore::Geo2DModel& model = Models[static_cast<size_t>(layer)];
    // The geometry changed again without an upload asking for its levels:
    // the next upload asks.
    if (model.Shapes.size() != built.Shapes.size() || GeoGeometryKey(model) != geometry)
        return;
    for (size_t s = 0; s < model.Shapes.size(); ++s) {
        // Just the levels are moved. The vertices stay the layer's own, and the checks above have
        // shown that both have the same shapes in the same order.
        model.Shapes[s].DetailInds = std::move(built.Shapes[s].DetailInds);
        model.Shapes[s].DetailLineLens = std::move(built.Shapes[s].DetailLineLens);
    }
    model.DetailTolerances = std::move(built.DetailTolerances);
    // Makes the next PrepareDetailLevels return at once. Without it the upload caused by the mark
    // below would start the same build again.
    model.DetailKey = geometry;
    SetShapeDirty(layer);
    AskForFrame();
}

void CLO_Geo2D::WriteLoadReport(const std::string& title, int layer, const GeoLoadStats& stats, double ms,
                                const AppCore::Geo2DModel& model)
{
    // As wide as the label column, so the counts line up under the file name and the times.
    const std::string indent(34, ' ');
    // 3 and 13 are the shapefile format's PolyLine and PolyLineZ types. They are not triangulated,
    // so the report leaves out the tessellator and the triangles.
    const bool lines = stats.FileType == 3 || stats.FileType == 13;
    // A negative type marks a GeoJSON file. It can hold areas and lines together, so both kinds of
    // counts are printed for it.
    const bool shapefile = stats.FileType >= 0;
    std::string text = "*** " + title + " and Aux Data processing stats ***\n";
    text += "File:                             " + ShapeLayer(layer)->FilePath + "\n";
    if (shapefile && lines) {
        text += "Shapefile load:                   " + GeoGroupDigits(ms, 3) + " ms.\n";
    } else {
        text += std::string(shapefile ? "Shapefile load and triangulation: " : "GeoJSON load and triangulation:   ") +
                GeoGroupDigits(ms, 3) + " ms.\n";
        text += "Max memory alloc by tessellator:  " + GeoGroupDigits(double(stats.MaxTessBytes), 0) + " bytes.\n";
    }
    text += indent + GeoGroupDigits(double(stats.Vertices), 0) + " vertices.\n";
    if (!shapefile || !lines)
        text += indent + GeoGroupDigits(double(stats.Triangles), 0) + " triangles.\n";
    if (!shapefile || lines) {
        text += indent + GeoGroupDigits(double(stats.Lines), 0) + " lines.\n";
        text += indent + GeoGroupDigits(double(stats.LineParts), 0) + " line parts.\n";
    }
    if (stats.PointData)
        text += "[WARNING] This GeoJSON file contains point data which are ignored.\n";
    if (stats.Dropped > 0)
        text += "[WARNING] " + GeoGroupDigits(double(stats.Dropped), 0) +
                " positions lie outside the map and are left out.\n";
    // The global log gets the text up to this point. The project log gets the same text with the
    // coordinate ranges added.
    LogManager::Global << text;
    const bool projected = Projection().Projects();
    const std::string datum = projected ? "(Mercator):      " : "(Unknown datum): ";
    auto range = [](double lo, double hi) { return PrintedFixed(lo) + " / " + PrintedFixed(hi) + "\n"; };
    text += "Global X min/max " + datum + range(GlobalMin[0], GlobalMax[0]);
    text += "Global Y min/max " + datum + range(GlobalMin[1], GlobalMax[1]);
    const std::string source = projected ? "(Lat/Lon):        " : "(Unknown datum):  ";
    text += "Layer X min/max " + source + range(stats.SourceMin[0], stats.SourceMax[0]);
    text += "Layer Y min/max " + source + range(stats.SourceMin[1], stats.SourceMax[1]);
    if (projected && !shapefile) {
        text += "Layer X min/max (Mercator):       " + range(model.Bounds[0], model.Bounds[2]);
        text += "Layer Y min/max (Mercator):       " + range(model.Bounds[1], model.Bounds[3]);
    }
    LogManager::Project << text;
}

bool CLO_Geo2D::LoadShapeFile(int layer)
{
    // Reads on the calling thread, without trying the cache, looking at the extension or writing a
    // cache afterwards.
    if (!ShapeLayer(layer) || static_cast<size_t>(layer) >= Models.size())
        return false;
    GeoLayerLoad load = PlanLoad(layer, 0);
    load.Run();
    return FinishLayerLoad(layer, load);
}

bool CLO_Geo2D::LoadGeoJSONFile(int layer)
{
    if (!ShapeLayer(layer) || static_cast<size_t>(layer) >= Models.size())
        return false;
    GeoLayerLoad load = PlanLoad(layer, 1);
    load.Run();
    return FinishLayerLoad(layer, load);
}

// ---- Layer caches ----

std::string CLO_Geo2D::GeoSavePath(const std::string& sheetName, int layer) const
{
    // Built from the layer's place in the list, not from its key. After a change in the list
    // another layer's cache may stand at this path, which ReadGeoFile notices by the source path
    // stored in it.
    return (std::filesystem::path(ChartFolder) / GeoCacheName(sheetName, layer)).string();
}

namespace {
// The attribute a layer's feature keys came from; "" for none.
std::string AttributeName(const Geo2DShapeLayerData& record)
{
    // With the choices {"<None>", "NAME", "POP"}, 2 gives "POP", while 0, -1 and 3 give an empty
    // name.
    const int chosen = record.FeatureListSelectedIndex;
    if (chosen > 0 && static_cast<size_t>(chosen) < record.FeatureIDs.size())
        return record.FeatureIDs[static_cast<size_t>(chosen)];
    return {};
}
} // namespace

void CLO_Geo2D::WriteGeoFile(int layer)
{
    Geo2DShapeLayerData* record = ShapeLayer(layer);
    if (!record || static_cast<size_t>(layer) >= Models.size() || Models[static_cast<size_t>(layer)].Shapes.empty())
        return;
    // Call this only while Features still holds this layer's keys. WriteLayerCache uses the keys
    // already in the record and has no such condition.
    record->AttrLookup = Features.Keys();
    WriteLayerCache(layer);
}

void CLO_Geo2D::WriteLayerCache(int layer)
{
    Geo2DShapeLayerData* record = ShapeLayer(layer);
    if (!record || static_cast<size_t>(layer) >= Models.size() || Models[static_cast<size_t>(layer)].Shapes.empty())
        return;
    const auto start = LoadClock::now();
    const std::string path = GeoSavePath(SheetName, layer);
    if (!GeoWriteCache(path, Models[static_cast<size_t>(layer)], record->FilePath, SheetName, layer,
                       record->AttrLookup, AttributeName(*record)))
        return;
    LogManager::Global << "*** WRITE Geo File processing stats ***";
    LogManager::Global += "File:                             " + path + "\n";
    LogManager::Global += "Cached file write:                " + GeoGroupDigits(MillisecondsSince(start), 6) + " ms.\n";
}

bool CLO_Geo2D::ReadGeoFile(int layer, bool copied)
{
    // With copied set, the cache was brought in from a ".geo" file. Its stored source path is then
    // not compared, and the attribute named in it becomes the layer's choice.
    Geo2DShapeLayerData* record = ShapeLayer(layer);
    if (!record || static_cast<size_t>(layer) >= Models.size())
        return false;
    const auto start = LoadClock::now();
    const std::string path = GeoSavePath(SheetName, layer);
    GeoCache cache;
    if (!GeoReadCache(path, cache))
        return false;
    // A cache made from another file is refused, for example after the layer's path was changed.
    // LoadLayerFile then reads the source.
    if (!copied && (!cache.HasFile || cache.File != record->FilePath))
        return false;

    AppCore::Geo2DModel& model = Models[static_cast<size_t>(layer)];
    const std::string extension = LowerExtension(cache.File);
    int kind = 2;
    if (!copied && (extension == ".geojson" || extension == ".json"))
        kind = 1;
    else if (!copied && (extension == ".shape" || extension == ".shp"))
        kind = 0;
    GeoResetModel(model, kind, cache.Shapes.size(), record->Visible);
    // The table still holds the keys of whichever layer was handled before. Left in, they would
    // mix with this layer's numbering.
    Features.Clear();

    // Set when the record has keys and the cache has none. They are then added to the cache file
    // at the end.
    bool addRecords = false;
    if (cache.HasALook && !copied)
        record->AttrLookup = cache.ALook;
    else if (!cache.HasALook)
        addRecords = !record->AttrLookup.empty();
    std::string attribute = cache.AName;
    // A cache that has keys but no attribute name still counts as having one attribute, with an
    // empty name. One with neither gets the placeholder for no features.
    if (copied)
        UpdateFeatureIDs(layer, !attribute.empty() || !cache.ALook.empty() ? std::vector<std::string>{attribute}
                                                                           : std::vector<std::string>{});
    // Read after the choices may have been replaced. An index past the new list counts as no
    // choice, and the shapes then get feature index -1.
    const int chosen = record->FeatureListSelectedIndex;
    const bool keyed = chosen > 0 && static_cast<size_t>(chosen) < record->FeatureIDs.size();
    if (keyed) {
        attribute = record->FeatureIDs[static_cast<size_t>(chosen)];
        // The keys from a copied cache fill a gap, but do not replace keys that the record already
        // has.
        if (!cache.ALook.empty() && record->AttrLookup.empty())
            record->AttrLookup = cache.ALook;
        // The position in the list is the feature's index: for {"A", "B"} the shapes of "B" carry
        // 1.
        for (size_t k = 0; k < record->AttrLookup.size(); ++k)
            Features.Set(record->AttrLookup[k], static_cast<int>(k));
    }
    const int32_t features = static_cast<int32_t>(record->AttrLookup.size());
    for (size_t i = 0; i < cache.Shapes.size(); ++i) {
        AppCore::Geo2DShapeGeometry& shape = cache.Shapes[i];
        // A feature index past the layer's keys would reach past its values.
        const int32_t index = keyed && cache.Attrs[i] >= 0 && cache.Attrs[i] < features ? cache.Attrs[i] : -1;
        // Each vertex carries its shape's feature index in z, with -1 for none. A float holds
        // whole numbers exactly up to 16777216.
        for (glm::vec3& v : shape.Verts)
            v.z = static_cast<float>(index);
        // The shape is moved into the model on the next line, so its bounds are used first.
        GeoWiden(model.Bounds, shape.Bounds);
        model.Shapes.push_back(std::move(shape));
    }
    WidenGlobal(*this, model.Bounds);
    if (!copied && addRecords)
        GeoUpdateCache(path, nullptr, record->AttrLookup, attribute);
    LogManager::Global << "*** READ Geo File processing stats ***";
    LogManager::Global += "File:                             " + path + "\n";
    LogManager::Global += "Cached file load:                 " + GeoGroupDigits(MillisecondsSince(start), 6) + " ms.\n";
    return true;
}

bool CLO_Geo2D::LoadGeoFile(int layer)
{
    Geo2DShapeLayerData* record = ShapeLayer(layer);
    if (!record)
        return false;
    // The source replaces whatever cache stands there: a cache of an earlier
    // source would otherwise be served in its place.
    std::filesystem::path destination = GeoSavePath(SheetName, layer);
    // A layer may name its own cache file as its source, and then there is nothing to copy.
    if (std::filesystem::path(record->FilePath) != destination)
        FSCopyFile(record->FilePath, destination, FS_COPY_OVERWRITE);
    return ReadGeoFile(layer, true);
}

// ---- Feature IDs and attribute lookups ----

std::string CLO_Geo2D::AttrLookupPath() const
{
    // Without a chart folder there is no lookup file. Reading and writing both take the empty path
    // as a reason to stop.
    if (ChartFolder.empty())
        return {};
    return (std::filesystem::path(ChartFolder) / (SheetName + ".attr")).string();
}

void CLO_Geo2D::UpdateFeatureIDs(int layer, std::vector<std::string> names)
{
    Geo2DShapeLayerData* record = ShapeLayer(layer);
    if (!record)
        return;
    names = FeatureChoices(std::move(names));
    // The chart is saved only for a changed list, so reopening an unchanged map does not cause a
    // save from here.
    if (names != record->FeatureIDs) {
        record->FeatureIDs = names;
        SaveChart(false);
    }
    // Queued even when the names are the same, since the values in the file may differ. The job
    // runs later, possibly on a worker, so it gets copies of the record's fields and the key to
    // find its layer again.
    QueueJob([layer, key = ShapeLayerKey(layer), path = record->FilePath, ids = record->FeatureIDs,
              fill = record->FillMode](CLO_Geo2D& map) { map.CacheAttributeLookup(layer, path, ids, fill, key); });
}

void CLO_Geo2D::CacheAttributeLookup(int layer, std::string filePath, std::vector<std::string> names, int fillMode,
                                     uint64_t layerKey)
{
    {
        // Counts the lookups being read. WriteAttributeLookup postpones itself while the count is
        // above 0.
        std::lock_guard<std::mutex> lock(JobMutex);
        ++PendingLookups;
    }
    PostFeatureList(SheetName, layer, {"Loading..."});
    LogManager::Global << "Updating attribute lookup for layer " + std::to_string(layer) + ", path: " + filePath;
    // Filled without holding LayerLock, as reading a file can take long. The lock is taken below
    // just to put the result in place.
    GeoAttrLookup lookup;
    try {
        std::vector<std::vector<std::string>> rows;
        const std::string extension = LowerExtension(filePath);
        // A single name is the placeholder for a file without attributes, so no file is opened and
        // the layer gets an empty lookup.
        if (names.size() > 1) {
            if (extension == ".geojson" || extension == ".json") {
                rows = GeoJsonFileAttributes(filePath, names, fillMode);
            } else if (extension == ".shape" || extension == ".shp") {
                rows = GeoShapeFileAttributes(filePath, names, fillMode);
            } else if (extension == ".geo") {
                // Only the attribute that keyed the cache can be rebuilt from
                // it; every shape its types count gets a row.
                GeoCacheKeys keys;
                if (GeoReadCacheKeys(filePath, keys))
                    for (size_t i = 0; i < keys.Shapes; ++i) {
                        // Blank for each name, so that row numbers stay equal to shape numbers.
                        // With names {"<None>", "NAME"}, keys {"A", "B"} for "NAME" and indices
                        // {1, -1}, the rows are {"", "B"} and {"", ""}.
                        std::vector<std::string>& row = rows.emplace_back(names.size());
                        const int32_t index = i < keys.Attrs.size() ? keys.Attrs[i] : -1;
                        if (index < 0 || static_cast<size_t>(index) >= keys.ALook.size())
                            continue;
                        for (size_t j = 0; j < names.size(); ++j)
                            if (names[j] == keys.AName)
                                row[j] = keys.ALook[static_cast<size_t>(index)];
                    }
            }
        }
        // Row i belongs to shape i; ChangeFeatureID looks the values up by shape number.
        for (size_t i = 0; i < rows.size(); ++i)
            lookup[static_cast<int>(i)] = std::move(rows[i]);
    } catch (const std::exception&) {
        // The job goes on after this and stores what it has, so a file that could not be read
        // leaves the layer with an empty lookup.
        LogManager::Global <<= "Failed to cache attributes for file: " + filePath;
        LogManager::Project <<= "Failed to cache attributes for file: " + filePath;
    }
    bool gone = false;
    {
        std::unique_lock<std::shared_mutex> lock(LayerLock);
        // The layer list may have been edited while the lookup ran: the result
        // follows its layer, and is dropped when the layer was deleted.
        if (layerKey != 0) {
            layer = ShapeLayerIndex(layerKey);
            gone = layer < 0;
        }
        if (!gone)
            LookupDirty = true;
        // Without a key the index the job was given is used as it stands.
        if (layer >= 0) {
            // The list may be shorter than the layer's index. The entries added in between stay
            // empty.
            if (AttrLookups.size() <= static_cast<size_t>(layer))
                AttrLookups.resize(static_cast<size_t>(layer) + 1);
            AttrLookups[static_cast<size_t>(layer)] = std::move(lookup);
        }
    }
    {
        std::lock_guard<std::mutex> lock(JobMutex);
        --PendingLookups;
    }
    if (gone) {
        LogManager::Global << "Attribute lookup dropped: its layer was removed, " + filePath;
        return;
    }
    const std::string loaded = "Attributes loaded for layer " + std::to_string(layer) + ", " +
                               std::filesystem::path(filePath).filename().string();
    LogManager::Global << loaded;
    LogManager::Project << loaded;
    // Takes the place of the "Loading..." posted at the start.
    PostFeatureList(SheetName, layer, names);
}

void CLO_Geo2D::WriteAttributeLookup()
{
    {
        std::lock_guard<std::mutex> lock(JobMutex);
        if (PendingLookups > 0) {
            // Goes to the end of the queue, behind the lookups waiting there, so that the file is
            // written with their results in it.
            QueueJob([](CLO_Geo2D& map) { map.WriteAttributeLookup(); });
            return;
        }
    }
    // Held during the write as well, so no lookup can be put in place between writing the file and
    // lowering the mark.
    std::unique_lock<std::shared_mutex> lock(LayerLock);
    if (!LookupDirty)
        return;
    const std::string path = AttrLookupPath();
    if (path.empty())
        return;
    LogManager::Global << "Writing attribute lookup: " + path;
    // A failed write leaves the lookups marked, so the next save tries again.
    if (GeoWriteAttrFile(path, AttrLookups))
        LookupDirty = false;
}

bool CLO_Geo2D::ChangeFeatureID(int layer, int attribute)
{
    Geo2DShapeLayerData* record = ShapeLayer(layer);
    if (!record || static_cast<size_t>(layer) >= Models.size() || attribute < 0 ||
        static_cast<size_t>(attribute) >= record->FeatureIDs.size())
        return false;
    // The shapes are keyed anew from the values cached by the lookup job, so the layer's source
    // file is not read again.
    record->FeatureListSelectedIndex = attribute;
    Features.Clear();
    const std::string path = GeoSavePath(SheetName, layer);
    AppCore::Geo2DModel& model = Models[static_cast<size_t>(layer)];
    // Starts at -1 for each shape. Shapes stay that way when the lookup has no row for them, as
    // while the job is still reading.
    std::vector<int32_t> attrs(model.Shapes.size(), -1);
    {
        // Shared, as the rows are just read here. It keeps a lookup job from replacing them during
        // the loop.
        std::shared_lock<std::shared_mutex> lock(LayerLock);
        const GeoAttrLookup* lookup =
            static_cast<size_t>(layer) < AttrLookups.size() ? &AttrLookups[static_cast<size_t>(layer)] : nullptr;
        for (size_t i = 0; i < model.Shapes.size(); ++i) {
            int x = -1;
            if (lookup) {
                const auto row = lookup->find(static_cast<int>(i));
                // A row may have fewer values than there are choices; the shape then counts as
                // having no feature.
                if (row != lookup->end() && static_cast<size_t>(attribute) < row->second.size())
                    x = InsertFeatureID(row->second[static_cast<size_t>(attribute)]);
            }
            attrs[i] = x;
            for (glm::vec3& v : model.Shapes[i].Verts)
                v.z = static_cast<float>(x);
        }
    }
    // Taken after the loop, when the table holds the keys of the new attribute. The indices in
    // attrs and in z count into this list.
    record->AttrLookup = Features.Keys();
    // Re-keyed in place, each shape the cache and the layer both have; a
    // cache of another shape count is rejected by its next read anyway.
    GeoUpdateCache(path, &attrs, record->AttrLookup, AttributeName(*record));
    return true;
}
