// Chart files and chart sheets for the nine chart types.
#include "charts/records/SheetChart.h"
#include "core/basics/Report.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <system_error>

#include "app/user_AppDataIO.h"
#include "charts/records/ChartEditHistory.h"
#include "data/records/ChartRecordIO.h"
#include "core/basics/JsonReader.h"
#include "core/basics/JsonWriter.h"
#include "core/system/LogManager.h"
#include "core/system/ch_FileSystem.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"

namespace Blocks {

namespace {

// The chart's text goes straight into the temporary file of a safe save, in
// the writer's large pieces: a chart with many key frames is megabytes of
// text, and building it in memory first costs more than writing it.
class ChartFileSink : public std::streambuf {
public:
    explicit ChartFileSink(FSAtomicFileWriter& file) : m_file(file) {}

protected:
    std::streamsize xsputn(const char* bytes, std::streamsize count) override
    {
        return m_file.Write(std::string_view(bytes, static_cast<size_t>(count))) ? count : 0;
    }
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        const char byte = traits_type::to_char_type(c);
        return m_file.Write(std::string_view(&byte, 1)) ? c : traits_type::eof();
    }

private:
    FSAtomicFileWriter& m_file;
};

void ReportChartFileError(const std::string& what)
{
    Report::Warning(what);
    LogManager::Global <<= what;
}

// A generated name that no sheet has, with the project's counter advanced
// past it; empty when the stem cannot make a sheet name.
std::string FreeChartSheetName(SheetManager& sheets, const std::string& stem)
{
    // Names a user gave may take a run of numbers; a stem that no number
    // makes valid gives up instead of counting for ever.
    for (int attempt = 0; attempt < 100000; ++attempt) {
        const std::string name = stem + std::to_string(++AppCore::ADIO->SavedSettings.UniqueIndex);
        if (sheets.SheetNameIsValid(name))
            return name;
    }
    return {};
}

} // namespace

std::string SheetChart::NameStem(std::string type)
{
    for (size_t at = type.find("Plot"); at != std::string::npos; at = type.find("Plot", at))
        type.erase(at, 4);
    for (char& c : type)
        if (c == ' ')
            c = '_';
    return type;
}

template <class D, class F>
bool SheetChart::WriteChartFile(std::string path, const ChartBase& details, const std::vector<D>& series,
                                const F& format)
{
    FSAtomicFileWriter file;
    if (file.Open(path)) {
        ChartFileSink sink(file);
        std::ostream text(&sink);
        {
            JsonWriter writer(text);
            writer.make_pair("Details", const_cast<ChartBase&>(details));
            writer.make_pair("Data", const_cast<std::vector<D>&>(series));
            writer.make_pair("Format", const_cast<F&>(format));
        }
        if (text && file.Commit())
            return true;
    }
    const std::string error = file.Error().empty() ? "the chart could not be written" : file.Error();
    ReportChartFileError("[ERROR] WriteChartFile - " + path + ": " + error);
    return false;
}

template <class D, class F>
bool SheetChart::ReadChartFile(std::string path, ChartBase& details, std::vector<D>& series, F& format)
{
    std::error_code status;
    if (!std::filesystem::exists(path, status)) {
        // Nothing there is a new chart; a folder that cannot be looked into is worth a line.
        if (status && status != std::errc::no_such_file_or_directory) {
            ReportChartFileError("[ERROR] ReadChartFile - " + path + ": " + status.message());
            return false;
        }
        return true;
    }
    try {
        // A file being rewritten elsewhere fails to parse and changes nothing.
        JsonReader reader(path, MaxChartFileBytes);
        reader.make_pair("Details", details);
        if (!reader.valid)
            return false;
        reader.make_pair("Data", series);
        reader.make_pair("Format", format);
        return true;
    } catch (const std::exception& e) {
        ReportChartFileError(std::string("[ERROR] ReadChartFile - ") + e.what());
        return false;
    }
}

template <class D, class F>
ChartSConfig* SheetChart::MakeChartSheet(std::string category, const ChartBase& details,
                                         const std::vector<D>& series, const F& format, int pane, bool select)
{
    SheetManager* sheets = SMGR();
    if (!sheets || !AppCore::ADIO)
        return nullptr;
    const std::string name = FreeChartSheetName(*sheets, NameStem(details.Type));
    if (name.empty() ||
        sheets->NewSheet(SheetManager::ChartSheet, pane, {"", category, details.Type}, name, -1).empty())
        return nullptr;
    ChartSConfig* config = sheets->GetHSheetP(name);
    if (!config)
        return nullptr;
    WriteChartFile(sheets->GetFullPath(config->Path), details, series, format);
    if (select)
        sheets->SelectTabName(name, -1);
    return config;
}

template <class D, class F>
void SheetChart::UpdateChartSheet(std::string sheetName, std::string category, const ChartBase& details,
                                  const std::vector<D>& series, const F& format, bool select)
{
    SheetManager* sheets = SMGR();
    ChartSConfig* config = sheets ? sheets->GetHSheetP(sheetName) : nullptr;
    if (!config)
        return;
    config->Category = category;
    config->Type = details.Type;
    const std::string path = sheets->GetFullPath(config->Path);
    ChartFileEdit edit(path, sheetName, InChartUserEdit());
    if (WriteChartFile(path, details, series, format))
        edit.Commit();
    if (select)
        sheets->SelectTabName(sheetName, -1);
    else
        sheets->SaveProject();
}

// The file and sheet operations of every chart type; the 3-D scatter chart
// shares its series record with the 2-D one and has a format of its own.
#define TARVO_CHART_FILE_PAIR(D, F)                                                                                    \
    template bool SheetChart::WriteChartFile<D, F>(std::string, const ChartBase&, const std::vector<D>&, const F&);    \
    template bool SheetChart::ReadChartFile<D, F>(std::string, ChartBase&, std::vector<D>&, F&);
#define TARVO_CHART_SHEET_PAIR(D, F)                                                                                   \
    TARVO_CHART_FILE_PAIR(D, F)                                                                                        \
    template ChartSConfig* SheetChart::MakeChartSheet<D, F>(std::string, const ChartBase&, const std::vector<D>&,      \
                                                            const F&, int, bool);                                      \
    template void SheetChart::UpdateChartSheet<D, F>(std::string, std::string, const ChartBase&,                      \
                                                     const std::vector<D>&, const F&, bool);

TARVO_CHART_SHEET_PAIR(BarChartData, BarChartFormat)
TARVO_CHART_SHEET_PAIR(PieChartData, PieChartFormat)
TARVO_CHART_SHEET_PAIR(WordCloudData, WordCloudFormat)
TARVO_CHART_SHEET_PAIR(ScatterPlotData, ScatterPlotFormat)
TARVO_CHART_SHEET_PAIR(ScatterPlotData, ScatterPlot3DFormat)
TARVO_CHART_SHEET_PAIR(BubblePlotData, BubblePlotFormat)
TARVO_CHART_SHEET_PAIR(VennData, VennFormat)
TARVO_CHART_SHEET_PAIR(LinePlotData, LinePlotFormat)
TARVO_CHART_SHEET_PAIR(Geo2DData, Geo2DFormat)

} // namespace Blocks
