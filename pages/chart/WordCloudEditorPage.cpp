#include "pages/chart/WordCloudEditorPage.h"

#include <utility>

#include "interaction/editors/ChartInput.h"

namespace Blocks {

namespace {

const char* const kWordCloudPageName = "Edit WordCloud";
const char* const kWordCloudTag = "WordCloudPPG";

// The new chart's links from the selection in the current pane slot: a
// worksheet rectangle of up to three columns gives the words, frequencies
// and sentiments in that order; in a data sheet the first text column
// gives the words and the numeric columns the two number links. A numeric
// column met with both number links taken has no input and is skipped.
void PrefillWordCloudFromSelection(WordCloudPPGData& d)
{
    const std::vector<std::string> columns = WorksheetSelectionLinks(3);
    for (size_t k = 0; k < columns.size(); ++k)
        d.SeriesInput[k + 1] = columns[k];
    if (!columns.empty())
        return;
    size_t numbers = 0;
    bool words = false;
    WalkDataSheetSelection([&](const DataSheetPick& pick) {
        if (pick.numeric) {
            if (numbers < 2)
                d.SeriesInput[2 + numbers++] = pick.link;
        } else if (!words) {
            d.SeriesInput[1] = pick.link;
            words = true;
        }
        return numbers + (words ? 1 : 0) > 2 ? WalkNextRange : WalkOn;
    });
}

} // namespace

WordCloudPPGData::WordCloudPPGData() : Details("", "")
{
    Details.Type = "WordCloud";
    Details.ColorTheme = {0x2C8FEB, 0x7BAACF, 0xABDCCD, 0x71E784};
    Details.Layout.RPadding = 10.0f;
    Details.Layout.LPadding = 10.0f;
    Details.Layout.TPadding = 35.0f;
    Details.Layout.BPadding = 10.0f;
    Details.Layout.HasChartFill = true;
    Details.Layout.ChartFill.Color = 0x222222;
    Details.Layout.ChartFill.Alpha = 1.0f;
    InputLabels = {"Title", "Words", "Frequencies", "Sentiments"};
    SeriesInput.assign(InputLabels.size(), std::string());
}

bool WordCloudPPGData::CopySeriesInputToData()
{
    bool changed = false;
    if (Data.size() != 1) {
        Data.resize(1);
        changed = true;
    }
    if (SeriesInput.size() < InputLabels.size())
        SeriesInput.resize(InputLabels.size());
    WordCloudData& series = Data.front();
    for (auto [from, to] : {std::pair{&SeriesInput[0], &Details.Title}, std::pair{&SeriesInput[1], &series.Words},
                            std::pair{&SeriesInput[2], &series.Freqs}, std::pair{&SeriesInput[3], &series.Sents}})
        if (*from != *to) {
            *to = *from;
            changed = true;
        }
    return changed;
}

void WordCloudPPGData::LoadChartFile()
{
    SheetChart().ReadChartFile(ChartPath, Details, Data, Format);
    if (Data.empty())
        Data.emplace_back();
    // Element by element: the form's inputs are bound to these strings.
    SeriesInput.resize(InputLabels.size());
    SeriesInput[0] = Details.Title;
    SeriesInput[1] = Data.front().Words;
    SeriesInput[2] = Data.front().Freqs;
    SeriesInput[3] = Data.front().Sents;
}

void OpenWordCloudPPG(std::string sheet)
{
    OpenChartLinkPage(kWordCloudPageName, sheet,
                      {&InitWordCloudPPG, &DrawWordCloudPPG, &UpdateWordCloudPPG, &ExitWordCloudPPG});
}

void InitWordCloudPPG(PropertyPage& page)
{
    InitChartLinkEditor<WordCloudPPGData>(page, kWordCloudTag, "Chart Data",
                                          {&EnterChartInputFocus_Txt, &EnterChartInputFocus_1DTxt,
                                           &EnterChartInputFocus_1DNum, &EnterChartInputFocus_1DNum},
                                          &PrefillWordCloudFromSelection);
}

void DrawWordCloudPPG(PropertyPage& page, float, float) { DrawChartLinkEditor<WordCloudPPGData>(page, kWordCloudTag); }

int UpdateWordCloudPPG(PropertyPage& page, std::string message, std::vector<std::string> args)
{
    return UpdateChartLinkEditor<WordCloudPPGData>(page, kWordCloudTag, message, args);
}

void ExitWordCloudPPG(PropertyPage& page) { ExitChartLinkEditor<WordCloudPPGData>(page, kWordCloudTag); }

} // namespace Blocks
