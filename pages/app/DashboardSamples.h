// What a kind chosen on the "Add To Dashboard" page puts into the
// dashboard's selected pane: a new chart sheet with one sample series, a
// sample worksheet, a card, a widget, or the page that fills the pane.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "data/records/ChartTypeRecords.h"

namespace Blocks {

// Fills the selected pane of the dashboard sheet with the kind (a
// KindLabel of AddDataKinds()). A dashboard that is not open gets nothing;
// a chart sheet or worksheet already made for the kind stays.
void RunAddDataKind(const std::string& dashboardSheet, const std::string& kind);

// The sample worksheet block at B2:F13, one row of five cell strings per
// sheet row, the numbers' shown texts formatted with their codes.
std::vector<std::vector<std::string>> SampleSheetBlock();

// The sample map: two shape layers of the map caches beside the program
// and the view "Main" over the contiguous United States.
Geo2DData SampleMapData(const std::filesystem::path& appFolder);

// The sample card texts (parts joined by the cell separator).
std::string SampleTextCard();
std::string SampleFormulaCard();

} // namespace Blocks
