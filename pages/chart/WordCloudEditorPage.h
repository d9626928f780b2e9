// The "Edit WordCloud" page: binds a word cloud's title and its one series
// of words, frequencies and sentiments to sheet links. Opened with a chart
// sheet's name it saves each input into that sheet's chart file when the
// input loses focus; opened with an empty name it starts from the current
// worksheet or data sheet selection and "Create" makes a new chart sheet.
// The word-placement format is carried through as read.
#pragma once

#include <string>
#include <vector>

#include "data/records/ChartBase.h"
#include "data/records/ChartTypeRecords.h"
#include "interaction/layer/PropertyPage.h"
#include "pages/chart/ChartLinkEditor.h"

namespace Blocks {

class WordCloudPPGData : public ChartLinkInputs {
public:
    // Type "WordCloud", its theme colours, paddings and dark chart fill.
    WordCloudPPGData();

    ChartBase Details;
    std::vector<WordCloudData> Data;
    WordCloudFormat Format;

    // Copies the four inputs into the title and the one series (exactly one
    // afterwards); true when anything changed.
    bool CopySeriesInputToData();
    // Reads the chart file into the records (at least one series) and the inputs.
    void LoadChartFile();
};

void OpenWordCloudPPG(std::string sheet);
void InitWordCloudPPG(PropertyPage& page);
void DrawWordCloudPPG(PropertyPage& page, float, float);
int UpdateWordCloudPPG(PropertyPage& page, std::string message, std::vector<std::string> args);
void ExitWordCloudPPG(PropertyPage& page);

} // namespace Blocks
