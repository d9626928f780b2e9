// What the stored dataframe reader (IO_Frad) needs of the layers above data/:
// the data-sheet configuration it connects to, the application hub's fields,
// the data sheet pane's reader and number-format rendering.
//
// The upper layers install their functions at start-up. Until they do, these
// stand-ins answer (this is the one list of them):
//   hub fields      start values of the hub: no dataframe folder, mapped files,
//                   filter-list text length 20, no project temporary folder.
//   pane reader     no data sheet pane is open: GetFradPointer always makes a
//                   new reader.
//   cell formatter  only the General rendering of a whole-number text (an empty
//                   or "General" code); every other code reports "not applied",
//                   so cells show their plain text.
#pragma once

#include "data/values/ColumnFormat.h"

#include <cstdint>
#include <string>
#include <vector>

class IO_Frad;

// The fields of a data-sheet configuration that the reader reads. Any record
// with these members (the sheet registry's configuration included) converts
// through From().
struct FradSource {
    std::string Name;
    std::string FradName; // base name of the dataframe files; empty means Name
    uint64_t NbCols = 0;
    uint64_t NbRows = 0;
    std::vector<std::string> ColNames;
    std::vector<int32_t> ColTypes;
    std::vector<int32_t> ColSizes;
    std::vector<ColumnFormat> ColFormat;
    std::vector<int32_t> SortDir; // last entry: 0 none, 1 ascending, -1 descending
    std::vector<int32_t> FilterCol; // not empty while a filter is on

    template <class Config>
    static FradSource From(const Config& config)
    {
        FradSource source;
        source.Name = config.Name;
        source.FradName = config.FradName;
        source.NbCols = static_cast<uint64_t>(config.NbCols);
        source.NbRows = static_cast<uint64_t>(config.NbRows);
        source.ColNames.assign(config.ColNames.begin(), config.ColNames.end());
        source.ColTypes.assign(config.ColTypes.begin(), config.ColTypes.end());
        source.ColSizes.assign(config.ColSizes.begin(), config.ColSizes.end());
        source.ColFormat.assign(config.ColFormat.begin(), config.ColFormat.end());
        source.SortDir.assign(config.SortDir.begin(), config.SortDir.end());
        source.FilterCol.assign(config.FilterCol.begin(), config.FilterCol.end());
        return source;
    }
};

// The application hub's fields the reader reads.
struct FradHubFields {
    std::string DataframeFolder;   // the open project's dataframe files
    bool MappedFiles = true;       // the application's file-engine choice
    uint32_t FilterListTextLength = 20;
    std::string ProjectTempFolder; // "temp" of the open project
};

namespace FradSeams {

using HubReader = FradHubFields (*)();
// The reader of the open data sheet pane showing sheetName, or null.
using PaneReader = IO_Frad* (*)(const std::string& sheetName);
// Renders value through a number format code. The caller clears colourSet and
// applied first; applied stays false when nothing was produced.
using CellFormatter = void (*)(const std::string& value, const std::string& code, std::string& out,
                               int& colour, bool& colourSet, bool& applied);

// Installing null restores the stand-in.
void SetHubReader(HubReader reader);
void SetPaneReader(PaneReader reader);
void SetCellFormatter(CellFormatter formatter);
// Whether the stand-in still answers.
bool HubReaderIsStandIn();
bool PaneReaderIsStandIn();
bool CellFormatterIsStandIn();

FradHubFields HubFields();
IO_Frad* FindPaneReader(const std::string& sheetName);
void FormatCell(const std::string& value, const std::string& code, std::string& out, int& colour,
                bool& colourSet, bool& applied);

} // namespace FradSeams
