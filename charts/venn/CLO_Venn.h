// The layout of a Venn chart sheet: reads the chart file, pulls one column of
// values per set, counts the rows of every region of a two- or three-set
// diagram, keeps the rotation the user stepped to and fills the legend with
// the set names and colours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "charts/base/CLO_Base.h"
#include "data/records/ChartTypeRecords.h"

class CLO_Venn : public virtual CLO_Base {
public:
    CLO_Venn(Blocks::ChartSConfig* config, int paneId);
    ~CLO_Venn() override;

    void Init() override;
    void FullUpdate() override { Init(); }
    bool UpdateTimeSeriesIndex(long, float) override { return true; }
    void UpdateLegend(bool names, bool colors) override;
    void Reset() override;
    CLO_Venn* GetSelf() override { return this; }
    void RenameSheetRefs(const std::string& oldName, const std::string& newName) override;
    void DeleteSheetRefs(const std::string& name) override;
    bool WriteToChartFile() override;

    // Region counts of two sets: [A only, B only, A and B]. The shorter
    // column is padded with 0.
    void pullDataVenn2(const std::vector<double>& a, const std::vector<double>& b);
    // Region counts of three sets: [A, B, C only, A and B, B and C, A and C
    // only, all three]; also counts the positive two-set-only regions.
    void pullDataVenn3(const std::vector<double>& a, const std::vector<double>& b, const std::vector<double>& c);
    // RegionOrder from RotateIndex (an unknown state goes back to 0).
    void SyncRotation();
    // Steps to the next rotation and lists the names in their new places.
    void UpdateRotation();

    std::vector<VennData> Data;
    VennFormat Format;
    std::vector<std::string> SetNames;
    // Rows per region, never negative.
    std::vector<int32_t> RegionValues;
    // Position i of the diagram shows region RegionOrder[i].
    std::vector<int32_t> RegionOrder;
    std::vector<std::vector<double>> SetValues;
    // Three sets: how many two-set-only regions hold rows.
    int32_t PairRegionCount = 0;
    // The circle that touches no other goes to the opposite side.
    bool FlipLoneCircle = false;
};
