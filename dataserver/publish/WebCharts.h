// The chart panes of a published dashboard as the web page draws them: each
// chart's series made from its links over the rows of the live sheets, with
// what the page needs of the chart's definition (titles, colours, number
// formats, legend, axis ranges), as JSON.
#pragma once

#include "data/records/ChartSeries.h"
#include "data/looks/WordCloudPlacement.h"
#include "data/frames/MiniFrad.h"
#include "dataserver/publish/DashboardDocument.h"
#include "dataserver/store/DataStore.h"
#include "dataserver/publish/WebEvaluation.h"

#include <cstdint>
#include <map>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace DataServer {

// The most slices or categories a chart on the web sends, and the points
// past which a point chart is sent as its plot draws it; its sums, extents
// and shares still count every row. Bars narrower than a pixel are folded
// instead (BarsFold), none left out.
inline constexpr int64_t kMaxChartCategories = 20000;
// The most bytes of sheet rows the server keeps read for its charts: as
// many as one statement's result may hold by default, so that every sheet
// a chart can read is read once a version (a server with less memory keeps
// an eighth of its memory total, MemoryBudget).
inline constexpr uint64_t kMaxCachedChartBytes = uint64_t(1) << 30;
// The most vertices of a map's shape layers the page is sent.
inline constexpr size_t kMaxMapVertices = 2000000;
// The most values of a map's time steps (steps times shapes) a layer sends.
inline constexpr size_t kMaxMapStepValues = 2000000;

// A table's rows in their stored order, as a series reads them: every
// column of the table, or the sheet's columns of which the table holds some
// (columns[i] the table's column of the sheet's column i, -1 for one not
// read), with the sheet's column types.
class RowsTable final : public ChartSeries::SeriesTable {
public:
    explicit RowsTable(const MiniFrad& rows);
    RowsTable(const MiniFrad& rows, std::vector<int64_t> columns, std::vector<int32_t> types);
    int64_t Rows() const override;
    int64_t StoredColumn(int64_t shown) const override;
    bool IsDateColumn(int64_t column) const override;
    bool Numbers(int64_t column, std::vector<double>& values) const override;
    bool Texts(int64_t column, int64_t count, std::vector<std::string>& texts) const override;
    // A column of numbers (not dates).
    bool IsNumberColumn(int64_t column) const;
    // The sheet's column is among those the table holds.
    bool Holds(int64_t column) const;
    // What a column the table does not hold is read with: true when it now is.
    std::function<bool(int64_t column)> readMore;

private:
    int64_t At(int64_t column) const;
    const MiniFrad* m_rows;
    std::vector<int64_t> m_columns;
    std::vector<int32_t> m_types;
    friend class LiveSheets;
};

// The rows of a live sheet read for its charts: the columns they link to,
// the sheet's own column count, names and types beside them.
struct SheetRows {
    MiniFrad rows;
    std::vector<int64_t> columns; // per sheet column, its column in rows, -1 for none
    std::vector<int32_t> types;   // the sheet's column types
    bool cut = false;             // the statement had more rows than a statement may read: the first are here
    int64_t rowsInAll = -1;       // when cut, the statement's rows in all; -1 unknown
    uint64_t Bytes() const { return rows.cTileSize + rows.cMintSize; }
};

// The rows of live sheets the charts of published dashboards read, kept by
// group and statement for the group's data version: a page load reads a
// sheet's rows once, not once per chart or request. At most maxBytes are
// kept; the longest unused go first.
class ChartRowsCache {
public:
    explicit ChartRowsCache(uint64_t maxBytes = kMaxCachedChartBytes) : m_maxBytes(maxBytes) {}
    // The rows kept for the statement at this version that hold every one
    // of the sheet's columns wanted; null for none.
    std::shared_ptr<const SheetRows> Find(const std::string& group, const std::string& statement, int64_t version,
                                          const std::set<int64_t>& wanted);
    void Keep(const std::string& group, const std::string& statement, int64_t version,
              std::shared_ptr<const SheetRows> rows);
    // How many times rows were read from the store and kept.
    uint64_t Reads() const;
    uint64_t Bytes() const;

private:
    struct Entry {
        int64_t version = 0;
        std::shared_ptr<const SheetRows> rows;
        uint64_t used = 0;
    };
    mutable std::mutex m_lock;
    std::map<std::string, Entry> m_entries;
    uint64_t m_maxBytes, m_bytes = 0, m_clock = 0, m_reads = 0;
};

// Where a page load's sheet rows are charged before they are read: take
// gives the bytes a reading may hold (at most want; 0 with the reason when
// none are free), settle charges what it holds once read in place of what
// was taken, give hands bytes back once the charts reading them are made.
struct RowsCharge {
    std::function<uint64_t(uint64_t want, std::string& why)> take;
    std::function<void(uint64_t taken, uint64_t held)> settle;
    std::function<void(uint64_t bytes)> give;
};

// The sheets of a published dashboard as its charts read them: live sheets
// of this server's alias and the dashboard's group without a pipeline, each
// read once through the statement guard, and, given an evaluation of the
// document, its worksheets' cells and its pipelines' rows. Other sheets are
// none, with the reason kept for the page.
class LiveSheets final : public ChartSeries::SeriesSheets {
public:
    LiveSheets(Store& store, const DashboardDocument& document, std::string alias, std::string group,
               QueryLimits limits, const EvaluatedDocument* evaluated = nullptr, ChartRowsCache* cache = nullptr);

    int SheetKind(const std::string& sheet) override;
    const ChartSeries::SeriesTable* Table(const std::string& sheet) override;
    // A cell or a range of cells of an evaluated worksheet, as the desktop
    // reads them (a whole column or row is not read).
    std::vector<std::vector<ChartSeries::SeriesCell>> Cells(const ChartSeries::LinkReference& reference) override;

    // A cell of an evaluated worksheet, null when there is none.
    const EvaluatedCell* Cell(const std::string& sheet, int64_t column, int64_t row) const;

    // Why sheets could not be read, "" when all could.
    const std::string& Why() const { return m_why; }
    // A chart starts reading its sheets: CutNote speaks of its sheets alone.
    void StartChart() { m_read.clear(); }
    // What the page says of the sheets read since StartChart that had more
    // rows than one statement may read (the first of them are counted); ""
    // for none.
    std::string CutNote() const;
    // The format code of a sheet's column, "" for none.
    std::string ColumnFormat(const std::string& sheet, int64_t column) const;
    // The published dashboard whose map caches MapCache reads.
    void SetDashboard(const std::string& name) { m_dashboard = name; }
    // A map cache published beside the dashboard, by its name without ".geo".
    bool MapCache(const std::string& name, std::string& bytes);
    // The rows read from the store are charged there before they are read,
    // and given back once let go.
    void ChargeTo(RowsCharge charge) { m_charge = std::move(charge); }
    // The charts the pass makes, in any order: a sheet's rows are let go
    // once the last of them reading it is made (ChartMade).
    void ExpectCharts(const std::vector<std::string>& charts);
    void ChartMade(const std::string& chart);

    ~LiveSheets() override;
    LiveSheets(const LiveSheets&) = delete;
    LiveSheets& operator=(const LiveSheets&) = delete;

private:
    struct Loaded {
        bool ok = false;
        uint64_t charged = 0; // of the rows in live, read for this pass
        std::string statement;
        std::shared_ptr<const SheetRows> live;     // a live sheet's rows
        std::shared_ptr<const MiniFrad> evaluated; // a pipeline's rows, read in place of them
        std::unique_ptr<RowsTable> table;
    };
    void Note(const std::string& why);
    // Reads a live sheet's rows of the columns wanted, from the cache or the store.
    bool ReadLive(const std::string& sheet, Loaded& loaded, std::set<int64_t> wanted);
    // The table a live sheet's charts read its rows through.
    void TableOfLive(const std::string& sheet, Loaded& loaded);

    Store& m_store;
    const DashboardDocument& m_document;
    std::string m_alias, m_group, m_dashboard;
    QueryLimits m_limits;
    const EvaluatedDocument* m_evaluated;
    ChartRowsCache* m_cache; // none: each reading reads anew
    int64_t m_version = -1;
    std::map<std::string, Loaded> m_loaded;
    std::map<std::string, std::set<int64_t>> m_linked; // per sheet, the columns the document's charts link to
    RowsCharge m_charge;
    std::map<std::string, size_t> m_readersLeft; // per sheet, the expected charts reading it not made yet
    // The rows a sheet's charts read from now on, what is charged for them
    // (the earlier given back).
    void Replace(Loaded& loaded, std::shared_ptr<const SheetRows> rows, uint64_t charged);
    std::string m_why;
    std::set<std::string> m_read; // the sheets read since StartChart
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
// The models of the document's chart panes, by pane index, made in one pass
// over sheets that holds one chart's sheets at a time beyond what the cache
// keeps; those of charts skip says are left out.
std::map<size_t, std::string> ChartPanesJson(const DashboardDocument& document, LiveSheets& sheets,
                                             const std::function<bool(const std::string& chart)>& skip = nullptr);
// The sheets a chart of the document links to.
std::set<std::string> ChartSheets(const DashboardDocument& document, const std::string& chart);
// The references of those links, in the order the chart holds them.
std::vector<ChartSeries::LinkReference> ChartReferences(const DashboardDocument& document, const std::string& chart);

// The most cells of a worksheet area the web shows, and of a chart's range.
inline constexpr int64_t kMaxAreaCells = 100000;

// The page's model of one worksheet area pane: "show" is "area" with the
// area's column widths, row heights and its cells as the evaluation left
// them, each with its shown text and look, or "unavailable" with the reason.
std::string AreaPaneJson(const DashboardDocument& document, const std::string& sheet,
                         const EvaluatedDocument& evaluated);

} // namespace DataServer
