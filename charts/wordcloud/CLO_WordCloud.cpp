// The word-cloud layout: reading the chart file and its three links, the
// colour blenders and the word colours.
#include "charts/wordcloud/CLO_WordCloud.h"

#include <algorithm>

#include "charts/records/SheetChart.h"
#include "core/system/LogManager.h"

namespace {

// Theme colour i; a short theme repeats its last colour, an empty one is the default.
int ThemeColour(const std::vector<int>& theme, size_t i)
{
    // An empty theme is swapped for the default before indexing, because size() - 1 on an empty
    // list would wrap to a huge index. With a three-colour theme, i = 3 reads entry min(3, 2) = 2.
    const std::vector<int>& t = theme.empty() ? Blocks::DefaultChartColorTheme : theme;
    return t[std::min(i, t.size() - 1)];
}

} // namespace

CLO_WordCloud::CLO_WordCloud(Blocks::ChartSConfig* config, int paneId) : CLO_Base(config, paneId)
{
    ClassName = "CLO_WordCloud";
}

CLO_WordCloud::~CLO_WordCloud() = default;

// Leaves NeedsLayout and NeedsRecolor alone; Init raises both again once the new lists are read.
void CLO_WordCloud::Reset()
{
    DebugTrace("Got to CLO_WordCloud::Reset for Pane " + std::to_string(PaneID));
    CLO_Base::Reset();
    Series = WordCloudData();
    Format = WordCloudFormat();
    WordList.clear();
    FreqList.clear();
    SentList.clear();
    HasSentiment = false;
    DampenPerc = 0.1f;
    PosBlender = Blocks::ColorThemeBlender({}, 0.0f);
    NegBlender = Blocks::ColorThemeBlender({}, 0.0f);
}

void CLO_WordCloud::Init()
{
    if (!Config)
        return;
    if (Initialized)
        Reset();
    std::vector<WordCloudData> series;
    NoteChartFileRead(
        Blocks::SheetChart().ReadChartFile<WordCloudData, WordCloudFormat>(ChartFile, Details, series, Format));
    Series = series.empty() ? WordCloudData() : series.front();
    TitleText = GetSeriesName(Details.Title);
    // The ranges must be cleared before the values are read: frequencies are then gathered under
    // 'x' (index 0) and sentiments under 'y' (index 1), and both ranges are used below and in
    // WordColor.
    ResetGlobalMinMax();
    WordList = GetSeriesLabels(Series.Words, -1);
    FreqList = GetSeriesValues(Series.Freqs, 'x', nullptr);
    SentList = GetSeriesValues(Series.Sents, 'y', nullptr);
    DataNotice.clear();
    if (!Series.Words.empty() && WordList.empty())
        DataNotice = "No words in the linked Words cells.";
    else if (!Series.Freqs.empty() && FreqList.empty() && !WordList.empty())
        DataNotice = "No numbers in the linked Frequencies cells: every word counts 1.";
    // Five words with three frequencies get two more of 1.0. That 1 also has to join the 'x'
    // range, since WordColor divides by the middle of it. A list longer than the words is left as
    // it is.
    if (FreqList.size() < WordList.size()) {
        FreqList.resize(WordList.size(), 1.0);
        UpdateGlobalMinMax(1.0, 'x');
    }
    if (!SentList.empty()) {
        HasSentiment = true;
        // Words without a sentiment take the middle of the range: with sentiments from -2 to 4
        // they get 1.
        if (SentList.size() < WordList.size())
            SentList.resize(WordList.size(), (GlobalMin[1] + GlobalMax[1]) / 2);
    }
    NeedsLayout = true;
    UpdateLegend(true, true);
    Initialized = true;
    EvalUpdate = false;
}

void CLO_WordCloud::UpdateLegend(bool, bool colors)
{
    if (!colors)
        return;
    const std::vector<int>& t = Details.ColorTheme;
    if (HasSentiment) {
        // Positive words blend from theme entry 2 to 3 and negative ones from 1 to 0, so the
        // theme's outer colours belong to the far ends of the two signs.
        PosBlender.UpdateTheme({ThemeColour(t, 2), ThemeColour(t, 2), ThemeColour(t, 3), ThemeColour(t, 3)}, 0.1f);
        NegBlender.UpdateTheme({ThemeColour(t, 1), ThemeColour(t, 1), ThemeColour(t, 0), ThemeColour(t, 0)}, 0.1f);
        PosBlender.AutoBlend();
        NegBlender.AutoBlend();
    } else {
        // NegBlender is left as it was, since WordColor reads it only when HasSentiment is set.
        PosBlender.UpdateTheme(t, 0.1f);
    }
    NeedsRecolor = true;
}

int CLO_WordCloud::WordColor(size_t index) const
{
    if (HasSentiment) {
        // An index past the list counts as 0, which takes the negative blender at weight 0. A
        // negative value is negated, so -0.5 asks NegBlender for weight 0.5.
        const double s = index < SentList.size() ? SentList[index] : 0.0;
        return s > 0 ? PosBlender.GetColorFromWeight(static_cast<float>(s))
                     : NegBlender.GetColorFromWeight(static_cast<float>(-s));
    }
    const double f = index < FreqList.size() ? FreqList[index] : 0.0;
    // The weight is relative to the middle of the range and can exceed 1: with frequencies from 1
    // to 9 the middle is 5, so a frequency of 9 gives 1.8.
    return PosBlender.GetColorFromWeight(static_cast<float>(f / ((GlobalMin[0] + GlobalMax[0]) * 0.5)));
}

bool CLO_WordCloud::WriteToChartFile()
{
    return Blocks::SheetChart().WriteChartFile<WordCloudData, WordCloudFormat>(ChartFile, Details, {Series}, Format);
}

void CLO_WordCloud::RenameSheetRefs(const std::string& oldName, const std::string& newName)
{
    // The calls are joined with |= rather than ||, which would stop at the first changed link and
    // leave the others with the old name. The chart is saved once, after all three.
    bool changed = ApplyRenameSheetRef(Series.Words, oldName, newName);
    changed |= ApplyRenameSheetRef(Series.Freqs, oldName, newName);
    changed |= ApplyRenameSheetRef(Series.Sents, oldName, newName);
    if (changed)
        SaveChart(true);
}

void CLO_WordCloud::DeleteSheetRefs(const std::string& name)
{
    // As with renaming, each link is processed even when an earlier one has changed.
    bool changed = ApplyDeleteSheetRef(Series.Words, name);
    changed |= ApplyDeleteSheetRef(Series.Freqs, name);
    changed |= ApplyDeleteSheetRef(Series.Sents, name);
    if (changed)
        SaveChart(true);
}
