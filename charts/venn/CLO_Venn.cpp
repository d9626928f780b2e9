// The Venn chart layout: reading the chart file and the set columns, region
// counts, the rotation of the regions and the legend.
#include "charts/venn/CLO_Venn.h"

#include <algorithm>
#include <numeric>

#include "charts/records/SheetChart.h"
#include "core/LogManager.h"
#include "ui/core/ColorThemes.h"

namespace {

const std::vector<int32_t> kVenn2Identity = {0, 1, 2};
const std::vector<int32_t> kVenn2Swap = {1, 0, 2};
const std::vector<int32_t> kVenn3Identity = {0, 1, 2, 3, 4, 5, 6};
const std::vector<int32_t> kVenn3Rotation1 = {2, 0, 1, 5, 3, 4, 6};
const std::vector<int32_t> kVenn3Rotation2 = {1, 2, 0, 4, 5, 3, 6};

// The columns padded with 0 to the longest of them.
std::vector<std::vector<double>> Padded(std::vector<std::vector<double>> columns)
{
    size_t rows = 0;
    for (const std::vector<double>& column : columns)
        rows = std::max(rows, column.size());
    for (std::vector<double>& column : columns)
        column.resize(rows, 0.0);
    return columns;
}

} // namespace

CLO_Venn::CLO_Venn(Blocks::ChartSConfig* config, int paneId) : CLO_Base(config, paneId) { ClassName = "CLO_Venn"; }

CLO_Venn::~CLO_Venn() = default;

void CLO_Venn::Reset()
{
    DebugTrace("Got to CLO_Venn::Reset for Pane " + std::to_string(PaneID));
    CLO_Base::Reset();
    Data.clear();
    Format = VennFormat();
    SetNames.clear();
    RegionValues.clear();
    RegionOrder.clear();
    SetValues.clear();
    PairRegionCount = 0;
    FlipLoneCircle = false;
}

void CLO_Venn::Init()
{
    if (!Config)
        return;
    if (Initialized)
        Reset();
    NoteChartFileRead(Blocks::SheetChart().ReadChartFile<VennData, VennFormat>(ChartFile, Details, Data, Format));
    TitleText = GetSeriesName(Details.Title);
    ResetGlobalMinMax();
    Initialized = true;
    EvalUpdate = false;

    // A file without a set (or with fewer than three links) reads as empty links.
    if (Data.empty())
        Data.emplace_back();
    VennData& sets = Data.front();
    sets.Values.resize(3);
    const int named = static_cast<int>(
        std::count_if(sets.Values.begin(), sets.Values.end(), [](const std::string& v) { return !v.empty(); }));
    SetNames = GetSeriesLabels(sets.Labels, named);
    SetValues.clear();
    for (const std::string& link : sets.Values)
        SetValues.push_back(GetSeriesValues(link, 'x', nullptr));

    const std::vector<double> lone = {0.0};
    const std::vector<double>& a = SetValues[0];
    const std::vector<double>& b = SetValues[1];
    const std::vector<double>& c = SetValues[2];
    const int present = (a.empty() ? 0 : 1) | (b.empty() ? 0 : 2) | (c.empty() ? 0 : 4);
    switch (present) {
    case 7: pullDataVenn3(a, b, c); break;
    case 6: pullDataVenn2(b, c); break;
    case 5: pullDataVenn2(a, c); break;
    case 3: pullDataVenn2(a, b); break;
    case 1: pullDataVenn2(a, lone); break;
    case 2: pullDataVenn2(b, lone); break;
    case 4: pullDataVenn2(c, lone); break;
    default:
        SetValues.assign(3, lone);
        pullDataVenn3(SetValues[0], SetValues[1], SetValues[2]);
        break;
    }
    // Rows count by membership marks: numbers of another kind (amounts, say)
    // leave every region empty, and the chart says so instead of drawing an
    // empty diagram without a word.
    DataNotice.clear();
    const bool linked = named > 0;
    if (linked && present == 0)
        DataNotice = "No numbers in the linked cells: mark each set's rows 1 (in the set) or 0.";
    else if (linked && std::all_of(RegionValues.begin(), RegionValues.end(), [](int v) { return v == 0; }))
        DataNotice = "No row is marked 1 in a set's column: mark each set's rows 1 (in the set) or 0.";
    SyncRotation();
    UpdateLegend(true, true);
}

void CLO_Venn::pullDataVenn2(const std::vector<double>& a, const std::vector<double>& b)
{
    const std::vector<std::vector<double>> cols = Padded({a, b});
    int32_t onlyA = 0, onlyB = 0, both = 0;
    for (size_t k = 0; k < cols[0].size(); ++k) {
        const double x = cols[0][k], y = cols[1][k];
        if (x == y && x > 0)
            ++both;
        else if (x == 1.0)
            ++onlyA;
        else if (y == 1.0)
            ++onlyB;
    }
    RegionValues = {onlyA, onlyB, both};
    SetNames.resize(2);
}

void CLO_Venn::pullDataVenn3(const std::vector<double>& a, const std::vector<double>& b, const std::vector<double>& c)
{
    const std::vector<std::vector<double>> cols = Padded({a, b, c});
    enum { A, B, C, AB, BC, AC, ABC, None };
    RegionValues.assign(7, 0);
    for (size_t k = 0; k < cols[0].size(); ++k) {
        const double x = cols[0][k], y = cols[1][k], z = cols[2][k];
        int region = None;
        if (x == 1.0 && y == z && y != 1.0)
            region = A;
        else if (y == 1.0 && x == z)
            region = x == 1.0 ? ABC : B;
        else if (z != 1.0)
            region = x == 1.0 ? AB : (y == 1.0 ? BC : None);
        else if (x == y)
            region = x == 1.0 ? ABC : C;
        else
            region = x == 1.0 ? AC : (y == 1.0 ? BC : None);
        if (region != None)
            ++RegionValues[region];
    }
    for (int pair = AB; pair <= AC; ++pair)
        PairRegionCount += RegionValues[pair] > 0 ? 1 : 0;
    SetNames.resize(3);
}

void CLO_Venn::SyncRotation()
{
    const size_t regions = RegionValues.size();
    if (regions == 3) {
        if (Format.RotateIndex == 1) {
            RegionOrder = kVenn2Swap;
        } else {
            Format.RotateIndex = 0;
            RegionOrder = kVenn2Identity;
        }
        return;
    }
    if (regions != 7) {
        Format.RotateIndex = 0;
        RegionOrder.resize(regions);
        std::iota(RegionOrder.begin(), RegionOrder.end(), 0);
        return;
    }
    FlipLoneCircle = false;
    const std::vector<int32_t>& v = RegionValues;
    auto swapped = [&](int s0, int s1, int p0, int p1) {
        RegionOrder = kVenn3Identity;
        std::swap(RegionOrder[s0], RegionOrder[s1]);
        std::swap(RegionOrder[p0], RegionOrder[p1]);
    };
    if (Format.RotateIndex == 1 && PairRegionCount == 2) {
        // Mirror the picture about the empty pair region.
        if (v[3] == 0)
            swapped(0, 1, 4, 5);
        else if (v[4] == 0)
            swapped(1, 2, 3, 5);
        else if (v[5] == 0)
            swapped(0, 2, 3, 4);
        else
            RegionOrder = kVenn3Identity;
    } else if (Format.RotateIndex == 1 && PairRegionCount == 1) {
        // Move the one shared region, and the lone circle to the other side.
        if (v[3] > 0)
            swapped(0, 2, 3, 4);
        else if (v[4] > 0)
            swapped(0, 1, 4, 5);
        else if (v[5] > 0)
            swapped(1, 2, 3, 5);
        else
            RegionOrder = kVenn3Identity;
        FlipLoneCircle = true;
    } else if (Format.RotateIndex == 1) {
        RegionOrder = kVenn3Rotation1;
    } else if (Format.RotateIndex == 2) {
        RegionOrder = kVenn3Rotation2;
    } else {
        Format.RotateIndex = 0;
        RegionOrder = kVenn3Identity;
    }
}

void CLO_Venn::UpdateRotation()
{
    ++Format.RotateIndex;
    const size_t regions = RegionValues.size();
    if ((PairRegionCount == 1 || PairRegionCount == 2) && Format.RotateIndex == 2) {
        Format.RotateIndex = 0;
        if (regions == 7) {
            RegionOrder = kVenn3Identity;
            FlipLoneCircle = false;
        } else {
            SyncRotation();
        }
    } else {
        if ((regions == 3 && Format.RotateIndex >= 2) || (regions == 7 && Format.RotateIndex >= 3))
            Format.RotateIndex = 0;
        SyncRotation();
    }
    UpdateLegend(true, true);
}

void CLO_Venn::UpdateLegend(bool names, bool colors)
{
    if (names) {
        LegendLabels.clear();
        for (size_t i = 0; i < SetNames.size(); ++i) {
            const int32_t at = i < RegionOrder.size() ? RegionOrder[i] : static_cast<int32_t>(i);
            LegendLabels.push_back(at >= 0 && static_cast<size_t>(at) < SetNames.size() ? SetNames[at] : "");
        }
        LegendChanged = true;
    }
    if (colors) {
        LegendColors =
            Blocks::GetColorStepsFromTheme(Details.ColorTheme, Details.ColorSmooth, static_cast<int>(SetNames.size()))
                .first;
        LegendColors.resize(RegionValues.size() == 3 ? 2 : 3, 0);
    }
}

bool CLO_Venn::WriteToChartFile()
{
    return Blocks::SheetChart().WriteChartFile<VennData, VennFormat>(ChartFile, Details, Data, Format);
}

void CLO_Venn::RenameSheetRefs(const std::string& oldName, const std::string& newName)
{
    bool changed = false;
    for (VennData& sets : Data) {
        changed |= ApplyRenameSheetRef(sets.Name, oldName, newName);
        for (std::string& link : sets.Values)
            changed |= ApplyRenameSheetRef(link, oldName, newName);
        changed |= ApplyRenameSheetRef(sets.Labels, oldName, newName);
    }
    if (changed)
        SaveChart(true);
}

void CLO_Venn::DeleteSheetRefs(const std::string& name)
{
    bool changed = false;
    for (VennData& sets : Data) {
        changed |= ApplyDeleteSheetRef(sets.Name, name);
        for (std::string& link : sets.Values)
            changed |= ApplyDeleteSheetRef(link, name);
        changed |= ApplyDeleteSheetRef(sets.Labels, name);
    }
    if (changed)
        SaveChart(true);
}
