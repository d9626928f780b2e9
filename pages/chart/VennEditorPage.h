// The "Edit Venn Diagram" page: binds a Venn chart's title, set labels and
// the three set links ("Category 1" to "Category 3") to sheet data. Opened
// with a chart sheet's name it saves each input into that sheet's chart file
// when the input loses focus ("Done" closes); opened with an empty name it
// starts from the current worksheet or data sheet selection and "Create"
// makes a new chart sheet. The diagram's format is carried through as read.
#pragma once

#include <string>
#include <vector>

#include "data/records/ChartBase.h"
#include "data/records/ChartTypeRecords.h"
#include "interaction/layer/PropertyPage.h"
#include "pages/chart/ChartLinkEditor.h"

namespace Blocks {

class VennPPGData : public ChartLinkInputs {
public:
    // Type "Venn" and its four theme colours; format defaults of a new diagram.
    VennPPGData();

    ChartBase Details;
    std::vector<VennData> Data;
    VennFormat Format;

    // Copies the five inputs into the title and the one set (exactly one set
    // of exactly three values afterwards); true when anything changed.
    bool CopySeriesInputToData();
    // Reads the chart file into the records and the inputs: at least one set
    // of three values and exactly one gap (0.7 when the file has none).
    void LoadChartFile();
};

void OpenVennPPG(std::string sheetName);
void InitVennPPG(PropertyPage& page);
void DrawVennPPG(PropertyPage& page, float, float);
int UpdateVennPPG(PropertyPage& page, std::string message, std::vector<std::string> arguments);
void ExitVennPPG(PropertyPage& page);

} // namespace Blocks
