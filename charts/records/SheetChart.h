// The chart file of a chart sheet ("Sheets_Chart/<name>.chart", one JSON
// object holding "Details", "Data" and "Format") and the making of chart
// sheets with their files. Every operation is a template over the chart
// type's series record D and format record F.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/records/ChartBase.h"
#include "data/records/ChartTypeRecords.h"

namespace Blocks {

class ChartSConfig;

class SheetChart {
public:
    // A chart file larger than this is refused unread.
    static constexpr uint64_t MaxChartFileBytes = uint64_t(1) << 30;

    // Writes the whole file beside the old one and renames it into place, so
    // a failed save keeps the old chart and a reader never meets half a
    // file. A failure is logged; false then.
    template <class D, class F>
    bool WriteChartFile(std::string path, const ChartBase& details, const std::vector<D>& series, const F& format);

    // Reads what the file holds into the three records; whatever it does not
    // provide (no file, an unreadable file, a missing member) keeps the value
    // the caller passed in. "Details" and "Format" replace their records
    // whole, "Data" the series list. False when a file is there but does not
    // read (empty, truncated, no JSON, too large): its caller keeps it.
    template <class D, class F>
    bool ReadChartFile(std::string path, ChartBase& details, std::vector<D>& series, F& format);

    // A new chart sheet named after the chart type ("LinePlot" gives Line7)
    // and its chart file; null when no sheet could be made.
    template <class D, class F>
    ChartSConfig* MakeChartSheet(std::string category, const ChartBase& details, const std::vector<D>& series,
                                 const F& format, int pane, bool select);

    // Stores the category and type in the sheet's configuration and rewrites
    // its chart file; a name the registry does not know changes nothing.
    template <class D, class F>
    void UpdateChartSheet(std::string sheetName, std::string category, const ChartBase& details,
                          const std::vector<D>& series, const F& format, bool select);

    // The stem of a new chart sheet's name: the type without "Plot", blanks as "_".
    static std::string NameStem(std::string type);
};

} // namespace Blocks
