// The Venn chart layout: reading the chart file and the set columns, region
// counts, the rotation of the regions and the legend.
#include "charts/venn/CLO_Venn.h"

#include <algorithm>
#include <numeric>

#include "charts/records/SheetChart.h"
#include "core/system/LogManager.h"
#include "data/records/ChartSeries.h"
#include "data/looks/VennPlacement.h"
#include "ui/context/ColorThemes.h"

namespace {

// Reads the links of the set columns from the chart file, turns the columns into row counts per
// region and prepares the order, names and colours the diagram shows. Init runs the whole chain:
// links give SetValues, these give RegionValues, SyncRotation derives RegionOrder, and
// UpdateLegend comes last because it reads both the order and the names. UpdateRotation repeats
// the last two steps with the next index. The size of RegionValues tells the diagrams apart: 7
// entries for three sets, 3 for two.
const std::vector<int32_t> kVenn3Identity = {0, 1, 2, 3, 4, 5, 6};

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
    // FullUpdate also lands here, so a repeated Init first drops the sets, names and counts of the
    // previous read.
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
    // SetValues[0] to SetValues[2] are read below, so the list is made exactly three long: a
    // single link gains two empty ones, a fourth is dropped.
    sets.Values.resize(3);
    const int named = static_cast<int>(
        std::count_if(sets.Values.begin(), sets.Values.end(), [](const std::string& v) { return !v.empty(); }));
    SetNames = GetSeriesLabels(sets.Labels, named);
    SetValues.clear();
    for (const std::string& link : sets.Values)
        SetValues.push_back(GetSeriesValues(link, 'x', nullptr));

    const int present = static_cast<int>(std::count_if(SetValues.begin(), SetValues.end(),
                                                        [](const std::vector<double>& v) { return !v.empty(); }));
    // With no numbers at all, each set becomes a single 0 so that there is still a row to count.
    // The variable present stays 0 and picks the notice further down.
    if (present == 0)
        SetValues.assign(3, std::vector<double>{0.0});
    RegionValues = ChartSeries::VennRegions(SetValues[0], SetValues[1], SetValues[2]);
    PairRegionCount = 0;
    // Entries 3 to 5 are the two-set-only regions. Counts of {4, 2, 3, 1, 0, 2, 1} give 1, 0 and 2
    // there, so PairRegionCount becomes 2.
    if (RegionValues.size() == 7)
        for (size_t pair = 3; pair <= 5; ++pair)
            PairRegionCount += RegionValues[pair] > 0 ? 1 : 0;
    SetNames.resize(RegionValues.size() == 7 ? 3 : 2);
    // Rows count by membership marks: numbers of another kind (amounts, say)
    // leave every region empty, and the chart says so instead of drawing an
    // empty diagram without a word.
    DataNotice.clear();
    // A chart with no links at all gets no notice, since both messages speak of linked cells.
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
    RegionValues = ChartSeries::VennTwoRegions(a, b);
    SetNames.resize(2);
}

void CLO_Venn::pullDataVenn3(const std::vector<double>& a, const std::vector<double>& b, const std::vector<double>& c)
{
    RegionValues = ChartSeries::VennThreeRegions(a, b, c);
    for (size_t pair = 3; pair <= 5; ++pair)
        PairRegionCount += RegionValues[pair] > 0 ? 1 : 0;
    SetNames.resize(3);
}

void CLO_Venn::SyncRotation() { RegionOrder = VennRegionOrder(RegionValues, Format.RotateIndex, FlipLoneCircle); }

// From index 0, three sets step 0, 1, 2, 0 and two sets step 0, 1, 0. Three sets with one or two
// filled pair regions also have just two states, so they wrap at 2.
void CLO_Venn::UpdateRotation()
{
    ++Format.RotateIndex;
    const size_t regions = RegionValues.size();
    if ((PairRegionCount == 1 || PairRegionCount == 2) && Format.RotateIndex == 2) {
        Format.RotateIndex = 0;
        if (regions == 7) {
            // Back at the start, the plain order and the unflipped circle are restored together,
            // without asking VennRegionOrder.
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
            // With names A, B, C and an order starting 2, 0, 1 the legend reads C, A, B. A
            // position beyond the order keeps its own index, and an index without a name gives an
            // empty label.
            const int32_t at = i < RegionOrder.size() ? RegionOrder[i] : static_cast<int32_t>(i);
            LegendLabels.push_back(at >= 0 && static_cast<size_t>(at) < SetNames.size() ? SetNames[at] : "");
        }
        LegendChanged = true;
    }
    if (colors) {
        LegendColors =
            Blocks::GetColorStepsFromTheme(Details.ColorTheme, Details.ColorSmooth, static_cast<int>(SetNames.size()))
                .first;
        // One colour per circle, even if the theme yields fewer: the gaps are filled with 0.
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
        // The |= form calls the rename for every link. With || the calls after the first hit would
        // be skipped and later links would keep the old name.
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
