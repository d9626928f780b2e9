// The "Dataframe Summary" page: name, type and size of one data sheet column
// and, for numeric types, the six statistics the data sheet pane computed.
#pragma once

#include <string>

namespace Blocks {

class PropertyPage;

struct DFSummaryPPGData {
    std::string Count, Sum, Mean, Min, Max, Range;
};

// Opens the page for a sheet and a displayed column position and returns
// its data for the caller to fill before the first draw; null when a page
// for that column is open (it is raised and keeps its values).
DFSummaryPPGData* OpenDFSummaryPPG(const std::string& sheet, int column);
void InitDFSummaryPPG(PropertyPage& page);
void DrawDFSummaryPPG(PropertyPage& page, float width, float height);
void ExitDFSummaryPPG(PropertyPage& page);

// The displayed position of a stored column in a sheet (the stored index
// itself when the sheet keeps no column order or does not list it).
int DisplayedColumn(const std::string& sheet, int stored);

} // namespace Blocks
