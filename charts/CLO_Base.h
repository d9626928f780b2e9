// The base of every chart layout: binds the layout to its chart sheet, keeps
// the chart record and the display state the drawers read, the sheet
// references the chart has read, and the save path of a chart.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "charts/ChartBase.h"
#include "data/IO_Frad.h"
#include "formula/Coordinate.h"

namespace Blocks {
class ChartSConfig;
}

class CLO_Base {
public:
    CLO_Base(Blocks::ChartSConfig* config, int paneId);
    virtual ~CLO_Base();
    CLO_Base(const CLO_Base&) = delete;
    CLO_Base& operator=(const CLO_Base&) = delete;

    // Reads the chart file and data; the base only marks the layout loaded and up to date.
    virtual void Init();
    virtual void FullUpdate() {}
    virtual bool UpdateTimeSeriesIndex(long index, float blend) { return false; }
    virtual void UpdateLegend(bool, bool) {}
    // Messages a canvas passes on; false when not handled.
    virtual bool LinkedUpdate(const std::vector<std::string>& args) { return false; }
    virtual CLO_Base* GetSelf() { return this; }
    // Lets go of the dataframe files the layout reads.
    virtual void Unlink();
    virtual void Relink() {}
    virtual void RenameSheetRefs(const std::string& oldName, const std::string& newName) {}
    virtual void DeleteSheetRefs(const std::string& name) {}
    virtual void WriteToChartFile() {}

    // With now false on a shown layout only records a deferred save.
    void SaveChart(bool now);
    void UpdateTitle(const std::string& title);
    // Some source reference overlaps some changed coordinate; never for an empty list.
    bool HasCoordOverlap(const std::vector<Blocks::Coordinate>& changed) const;
    // The sheet in the source references is renamed, or its references dropped.
    void RenameBase(const std::string& oldName, const std::string& newName);
    void DeleteBase(const std::string& name);

    Blocks::ChartSConfig* Config = nullptr;
    std::string ChartFile;
    std::string SheetName;
    int32_t PaneID = -1;
    std::string PaneName;
    std::string ClassName = "CLO_Base";
    ChartBase Details;
    bool Overlay = false;
    bool OverlayText = false;
    // 1 while the plot is drawn by the GPU chart renderer.
    int32_t VUIDraw = 0;
    std::string TitleText;
    bool TitleChanged = true;
    int64_t TSCount = 0;
    int64_t TSIndex = 0;
    float TSBlend = 0.0f;
    bool Initialized = false;
    bool Modified = false;
    bool EvalUpdate = true;
    std::string UpdateMessage = "UpdateChart";
    std::vector<Blocks::Coordinate> Sources;
    IO_Frad Frad;
};
