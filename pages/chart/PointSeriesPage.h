// What the editor pages of the point charts (scatter and bubble) keep alike:
// the chart file and its records, one section of link inputs per series, the
// title input, the animation style section and what the page does on exit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/records/ChartBase.h"
#include "pages/chart/ChartEditorParts.h"
#include "pages/chart/ChartPageHelpers.h"
#include "pages/frame/SectionList.h"

namespace Blocks {

template <class Record>
class PointSeriesPageData {
public:
    struct SeriesData {
        // The labels of a section's inputs, in order, bound to the series'
        // fields of the same order; each page names its own.
        static const std::vector<std::string> Options;
        std::vector<std::string> Texts = std::vector<std::string>(Options.size());
        std::vector<UILib::UIFormTextInput*> Inputs = std::vector<UILib::UIFormTextInput*>(Options.size(), nullptr);
        std::vector<bool> HadFocus = std::vector<bool>(Options.size(), false);
    };

    // A bordered chart, animated by "Reveal" or by "Snapshots" (whose time
    // values are shown). The top padding leaves the title's place above the
    // plot, as the dashboard's own new charts have it: with less, the title
    // is drawn over the top grid line and its tick label.
    explicit PointSeriesPageData(const std::string& sheetName) : SheetName(sheetName), Chart("", "")
    {
        Chart.Layout.TPadding = 35.0f;
        Chart.Layout.HasChartBorder = true;
        Chart.Layout.ChartBorder.Color = 0xCDCDCD;
        Snapshot.StyleNames = {"Reveal", "Snapshots"};
        Snapshot.HideTimeValues = {true, false};
    }
    PointSeriesPageData(const PointSeriesPageData&) = delete;
    PointSeriesPageData& operator=(const PointSeriesPageData&) = delete;

    std::string SheetName;
    std::string ChartPath;
    ChartBase Chart;
    std::vector<Record> Series;
    SectionListUI<SeriesData> SeriesList;
    uint64_t InputCounter = 0;
    UILib::UIFormTextInput* TitleInput = nullptr;
    bool TitleHadFocus = false;
    std::string LastTitle;
    ChartSnapshotSection Snapshot;
    // -1 nothing on exit, 0 make the chart sheet, 1 tell the panes to reload.
    int ExitAction = -1;

    // At most one focus change of the series inputs: true when one was seen,
    // with lost telling whether the input lost its focus.
    bool TrackSeriesFocus(bool& lost) { return TakeSectionsFocusChange(SeriesList.Sections, lost); }
    // The value inputs' focus hook: two-dimensional links for snapshots.
    void SetValuesHook(bool snapshots) { SetSectionsValueHooks(SeriesList.Sections, 2, snapshots); }

protected:
    // A new section's inputs, their focus names unique under the page's.
    void AddSectionInputs(UILib::UIForm& form, SeriesData& series, const std::string& focusName)
    {
        AddSeriesSectionInputs(form, SeriesData::Options, SeriesList.Sections.size(), series.Texts, series.Inputs,
                               focusName + "_" + SheetName + "_", InputCounter, Chart.Animation.HasTimeSeries);
    }
    // As many series as sections, each section's texts in the fields fieldsOf
    // gives (in the order of Options), and the time values of the animation
    // style; true when anything changed.
    template <class Fields>
    bool CopySectionsToSeries(Fields fieldsOf)
    {
        bool changed = false;
        const size_t n = SeriesList.Sections.size();
        if (Series.size() != n) {
            Series.resize(n);
            changed = true;
        }
        for (size_t i = 0; i < n; ++i)
            changed |= fieldsOf(SeriesList.Sections[i]->Texts, Series[i]);
        changed |= CopySnapshotTimeValues(Snapshot, Chart);
        return changed;
    }
};

} // namespace Blocks
