// The layout of a map chart sheet: its layer records from the chart file,
// one geometry model per shape layer (loaded from the layer's ".geo" cache,
// else from its shapefile or GeoJSON file), the dirty marks the map drawer
// uploads by, the feature tables and the attribute lookups that background
// jobs build and keep in the map's ".attr" file.
#pragma once

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "charts/base/CLO_Base.h"
#include "data/records/ChartTypeRecords.h"
#include "data/geo/GeoCacheFile.h"
#include "data/geo/GeoProjection.h"
#include "charts/geo/Geo2DModel.h"
#include "media/ThumbnailPacker.h"

struct GeoLayerLoad;

class CLO_Geo2D : public virtual CLO_Base {
public:
    CLO_Geo2D(Blocks::ChartSConfig* config, int paneId);
    // Waits for a lookup job of this map that is running and cancels the
    // queued ones, so no job ever runs on a destroyed map.
    ~CLO_Geo2D() override;

    void Init() override;
    void FullUpdate() override { Init(); }
    void Reset() override;
    CLO_Geo2D* GetSelf() override { return this; }
    bool WriteToChartFile() override;
    void ReadFromChartFile();

    // ---- What the drawer has to upload again ----
    bool IsDataDirty() const { return DataDirty; }
    void ClearDataDirty();
    void SetAllShapesDirty();
    bool AllShapesDirty() const { return AllShapesDirtyFlag; }
    void SetAllCoordsDirty();
    bool AllCoordsDirty() const { return AllCoordsDirtyFlag; }
    void SetShapeDirty(int layer);
    void SetCoordDirty(int layer);
    // Sorted, each layer once.
    std::vector<int>& GetDirtyShapes();
    std::vector<int>& GetDirtyCoords();

    // ---- Layers ----
    // An empty list gets its first, default layer.
    void InitShapeLayerList();
    void InitCoordLayerList();
    // The first record's shape layer, null for an index outside the list.
    Geo2DShapeLayerData* ShapeLayer(int layer);
    GeoProjection Projection() const;
    // The layer's geometry from its cache unless force, else from its own
    // file by extension (".shp"/".shape", ".geojson"/".json", ".geo"), which
    // then rewrites the cache. True when a geometry is loaded, or, with a
    // thread pool, when a shapefile or GeoJSON file is being read on a
    // worker: the layer keeps its model until the file is read, then the
    // result is handed over on the main thread (HandOverLoad). A later load
    // of the same layer replaces one still running.
    bool LoadLayerFile(int layer, bool force);
    // Read on the calling thread.
    bool LoadShapeFile(int layer);
    bool LoadGeoJSONFile(int layer);
    // A load of the layer's file is running on a worker.
    bool LayerLoading(int layer) const;
    bool AnyLayerLoading() const { return !PendingLoads.empty(); }
    // Before an upload of a shown layer: levels of detail that match its
    // geometry, built on a worker when there is a pool. Until they are
    // handed over the layer has none (levels of an earlier geometry would
    // index the wrong vertices) and draws its full meshes; the hand-over
    // marks the layer for upload again.
    void PrepareDetailLevels(int layer);
    bool DetailLevelsPending(int layer) const;

    // ---- The layer caches ----
    std::string GeoSavePath(const std::string& sheetName, int layer) const;
    void WriteGeoFile(int layer);
    // False (layer untouched) for a missing, stale or damaged cache; a cache
    // is stale when its source path differs in any byte (unless copied).
    bool ReadGeoFile(int layer, bool copied);
    // A layer whose own file is a ".geo" file: it replaces the cache.
    bool LoadGeoFile(int layer);

    // ---- Feature IDs and attribute lookups ----
    int GetFeatureID(const std::string& key) const { return Features.Get(key); }
    int InsertFeatureID(const std::string& key) { return Features.Insert(key); }
    void SetFeatureID(const std::string& key, int index) { Features.Set(key, index); }
    void ClearFeatures() { Features.Clear(); }
    // Stores "<None>" and the names (or "<No features for this file>") as
    // the layer's choices, saving when they changed, and queues the lookup job.
    void UpdateFeatureIDs(int layer, std::vector<std::string> names);
    // With a layer key (ShapeLayerKey) the result goes to wherever that layer
    // is now, and is dropped when the layer is gone.
    void CacheAttributeLookup(int layer, std::string filePath, std::vector<std::string> names, int fillMode,
                              uint64_t layerKey = 0);
    void WriteAttributeLookup();
    // Makes attribute the layer's feature ID and re-keys its shapes and cache.
    bool ChangeFeatureID(int layer, int attribute);
    std::string AttrLookupPath() const;

    // ---- Layer values and drawing attributes (CLO_Geo2DAttributes.cpp) ----
    // The layer's per-feature values from its sheet links (keys, colour
    // values, time values); the default ramp without them. Always true.
    bool LoadAuxData(int layer, bool rebuildFeatures);
    void SyncShapeAttributes();
    // Also packs the layers' marker images into the sheet's asset folder and
    // has the renderer reload them when the list changed.
    void SyncCoordAttributes();
    // The layer's rows as LoadAuxData builds them, from the three lists.
    static std::vector<std::vector<float>> BuildAuxRows(const GeoFeatureTable& features, size_t featureCount,
                                                        const std::vector<std::string>& keys,
                                                        const std::vector<double>& values,
                                                        const std::vector<double>& times, bool accumulate);
    // ---- Coordinate layers (CLO_Geo2DCoords.cpp) ----
    // The layer's points from its latitude, longitude, radius and colour
    // links; without latitudes or longitudes the points stay as they were.
    void LoadCoordData(int layer);
    // Sizes and colours scaled onto 0.1 .. 1.0, larger points first; uniform
    // is set when neither radius nor colour varies.
    static std::vector<glm::vec4> BuildCoordPoints(const GeoProjection& projection, const std::vector<double>& lat,
                                                   const std::vector<double>& lon, std::vector<double> radius,
                                                   std::vector<double> colour, bool& uniform);
    // 0 inserts before index, 1 deletes, 2 moves up, 3 moves down; false changes nothing.
    bool ChangeCoordLayerList(int index, int operation);
    // Rebuilds the source-cell list from every link of the map.
    void SyncSourceCoords();
    // The global x and y range from the shape layers' bounds alone.
    void SyncGlobalMinMax();
    // Links to a renamed or deleted sheet follow it; the chart is saved once
    // when any link changed.
    void RenameSheetRefs(const std::string& oldName, const std::string& newName) override;
    void DeleteSheetRefs(const std::string& name) override;

    // ---- Shape layer list edits and transforms (CLO_Geo2DLayers.cpp) ----
    // The same operations as ChangeCoordLayerList, on the records, models,
    // attribute lookups and ".geo" caches together; false changes nothing.
    bool ChangeShapeLayerList(int index, int operation);
    // Writes index as the "ShapeI" of the layer's cache, in place.
    void UpdateGeoShapeI(int index);
    // Re-expresses the layer's geometry held in memory in another projection,
    // widens the global range and rewrites the layer's cache.
    void TransformShapeLayer(int index, int fromMode, const std::vector<double>& fromData, int toMode,
                             const std::vector<double>& toData);
    // Every saved camera view in another projection; false, nothing changed,
    // when both describe the same plane.
    bool TransformCamViews(int fromMode, const std::vector<double>& fromData, int toMode,
                           const std::vector<double>& toData);
    // A number in the user's locale with its digit groups; doubles with six decimals.
    template <class T>
    static std::string FormatWithCommas(T value);
    // {min x, min y, max x, max y} of a map sheet's global range (its pane
    // made when it has none); empty for any other sheet.
    static std::vector<double> GetGeoBounds(const std::string& sheetName);
    // The map layout of a sheet (its pane made when it has none), else null.
    static CLO_Geo2D* GetPtr(const std::string& sheetName);
    // A stable key of each shape layer, moved with it by the list edits, so a
    // lookup job finishing late finds its layer (under LayerLock).
    uint64_t ShapeLayerKey(int layer);
    int ShapeLayerIndex(uint64_t key) const;

    // One edit from a map page: {page, sheet, "Mini", section, key, values...}
    // (CLO_Geo2DMessages.cpp). A value that is not a number, or fewer values
    // than the key reads, leaves the map unchanged with a log line.
    void MiniUpdate(const std::vector<std::string>& message);
    // "General" "ProjMode": the new mode (and box values from string 6 on);
    // views, layers and points follow when the data plane changed.
    void ChangeProjection(int mode, const std::vector<std::string>& message);
    std::vector<AppCore::Geo2DShapeAttributes> ShapeAttrs;
    std::vector<AppCore::Geo2DCoordAttributes> CoordAttrs;

    // Map ids run 0 .. 2147483646 and then start again.
    static int UniqueID;

    std::vector<Geo2DData> GeoData;
    Geo2DFormat Format;
    std::vector<AppCore::Geo2DModel> Models;
    std::vector<AppCore::Geo2DCoordSet> CoordSets;
    int MapID = 0;
    bool ShowCamViews = false;
    int SelectedCamView = -1;
    bool CamViewsChanged = false;
    bool DataDirty = true;
    bool AllShapesDirtyFlag = false;
    std::vector<int> DirtyShapes;
    bool AllCoordsDirtyFlag = false;
    std::vector<int> DirtyCoords;
    Blocks::ThumbnailPacker MarkerPacker;
    // FeatureIDMap and FeatureCodeMap of the layer loaded or re-keyed last.
    GeoFeatureTable Features;
    bool LookupDirty = false;
    std::vector<GeoAttrLookup> AttrLookups;
    std::vector<uint64_t> LayerKeys;
    uint64_t NextLayerKey = 1;
    std::shared_mutex LayerLock;
    int PendingLookups = 0;
    std::mutex JobMutex;
    // The project's chart folder, where the caches and the ".attr" file live.
    std::string ChartFolder;

private:
    struct JobGuard;
    template <class F>
    void QueueJob(F&& job);
    // The layer's record as it stands, for a load that touches no map state.
    GeoLayerLoad PlanLoad(int layer, int kind);
    // A finished load applied to the layer's model, feature table and
    // choices (and its report written); true when a geometry was loaded.
    bool FinishLayerLoad(int layer, GeoLayerLoad& load);
    bool StartBackgroundLoad(int layer, GeoLayerLoad&& load);
    // Main thread: the worker's result, dropped when its layer is gone, was
    // loaded again since, or now names another file.
    void HandOverLoad(uint64_t layerKey, uint64_t ticket, GeoLayerLoad& load);
    void HandOverLevels(uint64_t layerKey, uint64_t geometry, AppCore::Geo2DModel& built);
    // The layer key of an index without making one; 0 for none.
    uint64_t KnownLayerKey(int layer) const;
    // The layer's cache from its model and its record's keys as they stand.
    void WriteLayerCache(int layer);
    void WriteLoadReport(const std::string& title, int layer, const GeoLoadStats& stats, double ms,
                         const AppCore::Geo2DModel& model);

    std::shared_ptr<JobGuard> Jobs;
    // Read and cleared on the main thread only: the hand-overs of loads and
    // levels find the map through it, null once the map is gone.
    std::shared_ptr<CLO_Geo2D*> Alive;
    // Layer key -> ticket of the load running for it.
    std::unordered_map<uint64_t, uint64_t> PendingLoads;
    uint64_t NextLoadTicket = 1;
    // Layer key -> geometry key whose levels are being built.
    std::unordered_map<uint64_t, uint64_t> PendingLevels;
};
