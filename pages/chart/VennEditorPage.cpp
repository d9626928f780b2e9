#include "pages/chart/VennEditorPage.h"

#include "interaction/editors/ChartInput.h"

namespace Blocks {

namespace {

const char* const kVennPageName = "Edit Venn Diagram";
const char* const kVennTag = "VennPPG";
constexpr size_t kVennSets = 3;

// The new chart's links from the selection in the current pane slot: a
// worksheet rectangle of up to three columns gives one set per column; a
// data sheet's first three numeric columns give the sets and their names
// the labels, as a constant list.
void PrefillVennFromSelection(VennPPGData& d)
{
    const std::vector<std::string> columns = WorksheetSelectionLinks(kVennSets);
    for (size_t i = 0; i < columns.size(); ++i)
        d.SeriesInput[2 + i] = columns[i];
    if (!columns.empty())
        return;
    size_t taken = 0;
    std::string labels = "={";
    WalkDataSheetSelection([&](const DataSheetPick& pick) {
        if (!pick.numeric)
            return WalkOn;
        d.SeriesInput[2 + taken] = pick.link;
        labels += (taken ? ",\"" : "\"") + pick.name + "\"";
        return ++taken == kVennSets ? WalkStop : WalkOn;
    });
    if (taken > 0)
        d.SeriesInput[1] = labels + "}";
}

} // namespace

VennPPGData::VennPPGData() : Details("", "")
{
    Details.Type = "Venn";
    Details.ColorTheme = {0xFF6262, 0x6D80EB, 0x4592CC, 0xA5EAB4};
    InputLabels = {"Title", "Labels", "Category 1", "Category 2", "Category 3"};
    SeriesInput.assign(InputLabels.size(), std::string());
}

bool VennPPGData::CopySeriesInputToData()
{
    bool changed = false;
    if (Data.size() != 1) {
        Data.resize(1);
        changed = true;
    }
    if (SeriesInput.size() < InputLabels.size())
        SeriesInput.resize(InputLabels.size());
    if (SeriesInput[0] != Details.Title) {
        Details.Title = SeriesInput[0];
        changed = true;
    }
    VennData& set = Data.front();
    if (set.Values.size() != kVennSets) {
        set.Values.resize(kVennSets);
        changed = true;
    }
    for (size_t i = 0; i < kVennSets; ++i)
        if (SeriesInput[2 + i] != set.Values[i]) {
            set.Values[i] = SeriesInput[2 + i];
            changed = true;
        }
    if (SeriesInput[1] != set.Labels) {
        set.Labels = SeriesInput[1];
        changed = true;
    }
    return changed;
}

void VennPPGData::LoadChartFile()
{
    SheetChart().ReadChartFile(ChartPath, Details, Data, Format);
    if (Data.empty())
        Data.emplace_back();
    // One gap: the stored first, or 0.7 when none is stored.
    Details.Gaps.resize(1, 0.7f);
    VennData& set = Data.front();
    set.Values.resize(kVennSets);
    // Element by element: the form's inputs are bound to these strings.
    SeriesInput.resize(InputLabels.size());
    SeriesInput[0] = Details.Title;
    SeriesInput[1] = set.Labels;
    for (size_t i = 0; i < kVennSets; ++i)
        SeriesInput[2 + i] = set.Values[i];
}

void OpenVennPPG(std::string sheetName)
{
    OpenChartLinkPage(kVennPageName, sheetName, {&InitVennPPG, &DrawVennPPG, &UpdateVennPPG, &ExitVennPPG});
}

void InitVennPPG(PropertyPage& page)
{
    InitChartLinkEditor<VennPPGData>(page, kVennTag, "Venn Data",
                                     {&EnterChartInputFocus_Txt, &EnterChartInputFocus_Txt,
                                      &EnterChartInputFocus_1DNum, &EnterChartInputFocus_1DNum,
                                      &EnterChartInputFocus_1DNum},
                                     &PrefillVennFromSelection);
}

void DrawVennPPG(PropertyPage& page, float, float) { DrawChartLinkEditor<VennPPGData>(page, kVennTag); }

int UpdateVennPPG(PropertyPage& page, std::string message, std::vector<std::string> arguments)
{
    return UpdateChartLinkEditor<VennPPGData>(page, kVennTag, message, arguments);
}

void ExitVennPPG(PropertyPage& page) { ExitChartLinkEditor<VennPPGData>(page, kVennTag); }

} // namespace Blocks
