// The chart panes of a published dashboard as the web page draws them: each
// chart's series made from its links over the rows of the live sheets, with
// what the page needs of the chart's definition (titles, colours, number
// formats, legend, axis ranges), as JSON.
#pragma once

#include "data/looks/ChartSeries.h"
#include "data/looks/WordCloudPlacement.h"
#include "data/frames/MiniFrad.h"
#include "dataserver/publish/DashboardDocument.h"
#include "dataserver/store/DataStore.h"
#include "dataserver/publish/WebEvaluation.h"

#include <map>
#include <memory>
#include <set>
#include <string>

namespace DataServer {

// The most rows of a sheet a chart on the web reads.
inline constexpr int64_t kMaxChartRows = 20000;
// The most vertices of a map's shape layers the page is sent.
inline constexpr size_t kMaxMapVertices = 2000000;
// The most values of a map's time steps (steps times shapes) a layer sends.
inline constexpr size_t kMaxMapStepValues = 2000000;

// A table's rows in their stored order, as a series reads them: the first
// `most` of them when given.
class RowsTable final : public ChartSeries::SeriesTable {
public:
    explicit RowsTable(const MiniFrad& rows, int64_t most = -1);
    int64_t Rows() const override;
    int64_t StoredColumn(int64_t shown) const override;
    bool IsDateColumn(int64_t column) const override;
    bool Numbers(int64_t column, std::vector<double>& values) const override;
    bool Texts(int64_t column, int64_t count, std::vector<std::string>& texts) const override;
    // A column of numbers (not dates).
    bool IsNumberColumn(int64_t column) const;

private:
    const MiniFrad& m_rows;
    int64_t m_count;
};

// The sheets of a published dashboard as its charts read them: live sheets
// of this server's alias and the dashboard's group without a pipeline, each
// read once through the statement guard, and, given an evaluation of the
// document, its worksheets' cells and its pipelines' rows. Other sheets are
// none, with the reason kept for the page.
class LiveSheets final : public ChartSeries::SeriesSheets {
public:
    LiveSheets(Store& store, const DashboardDocument& document, std::string alias, std::string group,
               QueryLimits limits, const EvaluatedDocument* evaluated = nullptr);

    int SheetKind(const std::string& sheet) override;
    const ChartSeries::SeriesTable* Table(const std::string& sheet) override;
    // A cell or a range of cells of an evaluated worksheet, as the desktop
    // reads them (a whole column or row is not read).
    std::vector<std::vector<ChartSeries::SeriesCell>> Cells(const ChartSeries::LinkReference& reference) override;

    // A cell of an evaluated worksheet, null when there is none.
    const EvaluatedCell* Cell(const std::string& sheet, int64_t column, int64_t row) const;

    // Why sheets could not be read, "" when all could.
    const std::string& Why() const { return m_why; }
    // A sheet read since the last StartChart had more rows than a chart
    // reads: the chart that read it was drawn from its first rows alone.
    bool Cut() const;
    // A chart starts reading its sheets (Cut says of its sheets alone).
    void StartChart() { m_read.clear(); }
    // The format code of a sheet's column, "" for none.
    std::string ColumnFormat(const std::string& sheet, int64_t column) const;
    // The published dashboard whose map caches MapCache reads.
    void SetDashboard(const std::string& name) { m_dashboard = name; }
    // A map cache published beside the dashboard, by its name without ".geo".
    bool MapCache(const std::string& name, std::string& bytes);

private:
    struct Loaded {
        bool ok = false;
        MiniFrad rows;
        std::shared_ptr<const MiniFrad> evaluated; // a pipeline's rows, read in place of rows
        std::unique_ptr<RowsTable> table;
    };
    void Note(const std::string& why);

    Store& m_store;
    const DashboardDocument& m_document;
    std::string m_alias, m_group, m_dashboard;
    QueryLimits m_limits;
    const EvaluatedDocument* m_evaluated;
    std::map<std::string, Loaded> m_loaded;
    std::string m_why;
    std::set<std::string> m_read, m_cut; // sheets read since StartChart, sheets cut
};

// A word cloud's words (in rank order) placed as the program places them
// on a plot of width by height, with the glyph rectangles given.
WordCloudPlacement PlaceCloudWords(const std::vector<std::string>& words, const WordCloudFormat& format, float width,
                                   float height, const WordCloudGlyphRects& rects);

// The page draws charts of this type (a chart entry's "Type").
bool WebDrawsChart(const std::string& type);

// The room a chart is drawn in on the page, in its pixels, and the frame
// settings of its pane: the chart takes the part of the room the window's
// pane gives its content (PaneLayout::InnerRoom). A word cloud is placed
// for that as the program places one for its pane's plot; without a room
// (0 by 0) on the slot maps' plot at half size, which the page scales.
struct ChartRoom {
    float width = 0.0f, height = 0.0f;
    // The pane's padding, a share of its smaller side, and the dashboard's
    // choice that contents fill their panes.
    float pad = 0.0f;
    bool stretch = true;
};
// A chart of this type is laid out for the room the page draws it in: a
// word cloud, a pie and its labels, and the plot of a chart with axes.
bool ChartTakesRoom(const std::string& type);
// The largest side of a room a cloud is placed for.
inline constexpr float kMaxChartRoom = 8192.0f;

// The page's model of one chart pane: "show" is "chart" with the chart's
// kind, definition and series, or "unavailable" with the reason.
std::string ChartPaneJson(const DashboardDocument& document, const std::string& sheet, LiveSheets& sheets,
                          ChartRoom room = {});

// The most cells of a worksheet area the web shows, and of a chart's range.
inline constexpr int64_t kMaxAreaCells = 100000;

// The page's model of one worksheet area pane: "show" is "area" with the
// area's column widths, row heights and its cells as the evaluation left
// them, each with its shown text and look, or "unavailable" with the reason.
std::string AreaPaneJson(const DashboardDocument& document, const std::string& sheet,
                         const EvaluatedDocument& evaluated);

} // namespace DataServer
