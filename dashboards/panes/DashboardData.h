// The dashboard-wide settings with the list of saved pane records: the body of
// a dashboard's ".cdash" file and of the dashboard record that publishing sends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dashboards/panes/DPaneBase.h"

class DashboardData {
public:
    // Root first; children name their parent by its index.
    std::vector<DPaneBase> Panes;
    std::vector<int32_t> BkgdColor = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
    // 0 solid, 1 simple gradient, 2 advanced gradient.
    int32_t BkgdMode = 0;
    bool HasBorder = true;
    int32_t BorderColor = 0xCDCDCD;
    float BorderSize = 1.0f;
    bool BrowserFitW = false;
    bool BrowserFitH = false;
    bool PaneStretch = true;
    bool ShowDTF = true;
    std::string DTFColumn;
    std::vector<std::vector<std::string>> LinkMap;
    bool AutoUpdate = true;
    // Not saved: whether the four view-state fields below are written and read.
    bool IncludeViewState = false;
    std::vector<float> Origin = {0.0f, 0.0f};
    float OriginScale = 1.0f;
    std::vector<float> PaneDim = {0.0f, 0.0f};
    int32_t ZoomPanMode = 0;

    ByteStream ToByteStream() const;
    // Ends with as many pane records as the stream holds, read over the ones
    // already there. Pane records that do not form a tree (the root's parent
    // -1 at index 0, every other parent a smaller index) are refused whole:
    // the list is left empty and the result is false. The settings are read
    // either way; a missing or mistyped key leaves its field.
    bool FromByteStream(const ByteStream& stream);
    // The tree rule above; an empty list passes.
    static bool PanesFormTree(const std::vector<DPaneBase>& panes);

private:
    // The settings after the pane list, for both forms (StreamOut, StreamIn).
    template <class IO> void SerializeSettings(IO& io);
};
