// Making a published chart's series over the live sheets' rows for the web page.
#include "dataserver/WebCharts.h"

#include "core/StringLib.h"
#include "data/ColumnTypes.h"
#include "data/FormatCode.h"
#include "data/IO_Datetimes.h"
#include "data/IO_Tools.h"
#include "data/ThemeColours.h"
#include "data/WorksheetCellLook.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

namespace DataServer {

// A negative limit means all rows, otherwise the smaller of the limit and the rows held counts:
// over 120 rows, a limit of 5000 gives 120, 50 gives 50 and -1 gives 120. The count is taken once,
// so rows must be trimmed before the table is made over them.
RowsTable::RowsTable(const MiniFrad& rows, int64_t most)
    : m_rows(rows), m_count(most >= 0 ? std::min(most, rows.NbRows) : rows.NbRows)
{
}

int64_t RowsTable::Rows() const { return m_count; }

// Columns are shown in their stored order, so the index maps to itself and only the range is
// checked; -1 stands for a column the rows don't have.
int64_t RowsTable::StoredColumn(int64_t shown) const { return shown >= 0 && shown < m_rows.NbCols ? shown : -1; }

bool RowsTable::IsDateColumn(int64_t column) const
{
    return column >= 0 && size_t(column) < m_rows.ColTypes.size() && m_rows.ColTypes[size_t(column)] == TypeDatetime;
}

// Replaces values with one entry per row, starting from the null number, so a null cell or one
// that doesn't convert keeps its place in the list. That keeps row r of one column in step with
// row r of another, which charts with x and y need. An unknown column returns false and leaves
// values as it was.
bool RowsTable::Numbers(int64_t column, std::vector<double>& values) const
{
    if (column < 0 || column >= m_rows.NbCols)
        return false;
    values.assign(size_t(m_count), _null_value_bigfloat);
    for (int64_t r = 0; r < m_count; ++r) {
        double value = 0.0;
        if (!m_rows.ValueIsNull(column, r) && m_rows.ToDouble(column, r, value, true))
            values[size_t(r)] = value;
    }
    return true;
}

// Appends to texts rather than replacing them, so what the caller already holds stays in front. A
// null cell adds an empty text to keep the rows in step, and at most count rows are read; a
// negative count adds nothing.
bool RowsTable::Texts(int64_t column, int64_t count, std::vector<std::string>& texts) const
{
    if (column < 0 || column >= m_rows.NbCols)
        return false;
    const int64_t last = std::min(count, m_count);
    for (int64_t r = 0; r < last; ++r) {
        std::string text;
        if (!m_rows.ValueIsNull(column, r))
            m_rows.ToString(column, r, text);
        texts.push_back(std::move(text));
    }
    return true;
}

LiveSheets::LiveSheets(Store& store, const DashboardDocument& document, std::string alias, std::string group,
                       QueryLimits limits, const EvaluatedDocument* evaluated)
    : m_store(store), m_document(document), m_alias(std::move(alias)), m_group(std::move(group)), m_limits(limits),
      m_evaluated(evaluated)
{
    // One row more than a chart may show is asked for: if it arrives, Table knows that rows were
    // left out, drops it and sets the cut flag. A limit of zero or less is read as none given, and
    // a smaller positive limit stays as it is.
    m_limits.takeRows = m_limits.takeRows > 0 ? std::min(m_limits.takeRows, kMaxChartRows + 1) : kMaxChartRows + 1;
}

// Gathers the reasons into one text parted by "; ". The test is for a substring, so a repeated
// reason, an empty one, or one contained in a longer reason already noted adds nothing.
void LiveSheets::Note(const std::string& why)
{
    if (m_why.find(why) == std::string::npos)
        m_why += (m_why.empty() ? "" : "; ") + why;
}

// Worksheets are looked up first, so a name found there is never queried. For other names this
// goes through Table, which may send a statement to the store; the outcome is kept, so asking for
// the rows afterwards costs no second query.
int LiveSheets::SheetKind(const std::string& sheet)
{
    if (m_document.worksheets.count(sheet) || (m_evaluated && m_evaluated->worksheets.count(sheet)))
        return WorkSheet;
    if (Table(sheet))
        return DataSheet;
    return None;
}

// Gives the referenced cells as rows of columns. An empty result stands for a reference that can't
// be read; when the sheet is absent or the range too large, the reason is noted as well.
std::vector<std::vector<ChartSeries::SeriesCell>> LiveSheets::Cells(const ChartSeries::LinkReference& r)
{
    // A single cell (kind 35) or a range (36); the desktop reads no other.
    if (r.kind != 35 && r.kind != 36)
        return {};
    // Without an evaluation the iterator is only default-made and must not be compared; the next
    // condition tests m_evaluated first for that reason.
    const auto sheet = m_evaluated ? m_evaluated->worksheets.find(r.sheet) : decltype(m_evaluated->worksheets.end())();
    if (!m_evaluated || sheet == m_evaluated->worksheets.end()) {
        Note(m_evaluated ? "The cells of " + r.sheet + " are not part of the published dashboard"
                         : "The cells of " + r.sheet + " are not evaluated on this server");
        return {};
    }
    const int64_t c0 = r.col0, r0 = r.row0;
    // A single cell, or a range whose far edge is negative, ends where it starts: row0 4 with row1
    // -1 reads row 4 alone.
    const int64_t c1 = r.kind == 35 || r.col1 < 0 ? r.col0 : r.col1;
    const int64_t r1 = r.kind == 35 || r.row1 < 0 ? r.row0 : r.row1;
    if (c0 < 0 || r0 < 0 || c1 < c0 || r1 < r0)
        return {};
    // Dividing the limit by the row count instead of multiplying the two sides keeps a huge range
    // from overflowing. The checks above make sure the divisor is at least 1.
    if ((c1 - c0 + 1) > kMaxAreaCells / (r1 - r0 + 1)) {
        Note("A chart reads more cells of " + r.sheet + " than the web shows");
        return {};
    }
    std::vector<std::vector<ChartSeries::SeriesCell>> out;
    for (int64_t row = r0; row <= r1; ++row) {
        out.emplace_back();
        for (int64_t column = c0; column <= c1; ++column) {
            // A cell the evaluation doesn't hold becomes an empty one, so every row keeps the same
            // number of columns.
            const EvaluatedCell* cell = sheet->second.Find(column, row);
            out.back().push_back(cell ? ChartSeries::SeriesCell{cell->value, cell->display} : ChartSeries::SeriesCell{});
        }
    }
    return out;
}

// Loads a sheet's rows at first use and answers from m_loaded after that. The evaluated rows come
// first, then a recorded evaluation failure, and only then a query to the store. Failures leave an
// entry too, so a sheet that can't be read is tried once and gives null from then on. The table
// returned belongs to m_loaded.
const ChartSeries::SeriesTable* LiveSheets::Table(const std::string& sheet)
{
    auto found = m_loaded.find(sheet);
    if (found == m_loaded.end() && m_evaluated) {
        // A pipeline's rows, as the evaluation left them.
        const auto table = m_evaluated->tables.find(sheet);
        if (table != m_evaluated->tables.end() && table->second) {
            Loaded& loaded = m_loaded[sheet];
            loaded.ok = true;
            // Holding the shared pointer beside the table keeps the evaluated rows alive as long
            // as the table over them.
            loaded.evaluated = table->second;
            // These rows are shared and const, so they can't be shortened as the queried ones are
            // below; the table's own limit hides the surplus and the flag is set here.
            m_cut = m_cut || loaded.evaluated->NbRows > kMaxChartRows;
            loaded.table = std::make_unique<RowsTable>(*loaded.evaluated, kMaxChartRows);
            return loaded.table.get();
        }
        const auto failed = m_evaluated->failed.find(sheet);
        if (failed != m_evaluated->failed.end()) {
            // Naming the key is enough to make an entry without a table, so the next call finds it
            // and doesn't fall through to a query.
            m_loaded[sheet];
            Note(failed->second);
            return nullptr;
        }
    }
    if (found == m_loaded.end()) {
        Loaded& loaded = m_loaded[sheet];
        std::string why;
        const std::string statement = LiveStatement(m_document, sheet, m_alias, m_group, why);
        if (statement.empty()) {
            Note(why);
        } else if (!m_store.Query(m_group, statement, m_limits, loaded.rows, why)) {
            Note("The rows of " + sheet + " could not be read: " + why);
        } else {
            if (loaded.rows.NbRows > kMaxChartRows) {
                // The surplus goes before the table is made, since RowsTable fixes its row count
                // when constructed.
                loaded.rows.DecreaseRows(loaded.rows.NbRows - kMaxChartRows);
                m_cut = true;
            }
            loaded.ok = true;
            loaded.table = std::make_unique<RowsTable>(loaded.rows);
        }
        // The earlier lookup gave the end, so the new entry has to be found again before it is
        // read below.
        found = m_loaded.find(sheet);
    }
    return found->second.ok ? found->second.table.get() : nullptr;
}

// The frame's code for the column wins, even if it is empty; the sheet's number formats are used
// only when there is no frame or its list is too short for the column. No code at all gives an
// empty text.
std::string LiveSheets::ColumnFormat(const std::string& sheet, int64_t column) const
{
    if (column < 0)
        return {};
    const auto frame = m_document.frames.find(sheet);
    if (frame != m_document.frames.end() && size_t(column) < frame->second.codes.size())
        return frame->second.codes[size_t(column)];
    const auto codes = m_document.numFormats.find(sheet);
    if (codes != m_document.numFormats.end() && size_t(column) < codes->second.size())
        return codes->second[size_t(column)];
    return {};
}

namespace {

// One series as the page draws it.
struct WebSeries {
    std::string name;
    int32_t color = -1;
    std::vector<int32_t> colors; // per point, where the chart colours points apart
    std::vector<std::string> labels;
    std::vector<double> x, y, z;
    std::vector<std::string> texts; // y (or the value) as the sheet formats it
    int marker = -1;                 // 0 none, 1 circle, 2 square, 3 triangle; -1 the chart's own
    float markerSize = 0.0f, lineSize = 0.0f;
    bool line = true;
};

// The colours the program gives count series, slices or sets of its own:
// evenly spaced steps of the chart's colour scale.
std::vector<int> ThemeSteps(const ChartBase& details, size_t count)
{
    std::vector<int> steps = Blocks::GetColorStepsFromTheme(details.ColorTheme, details.ColorSmooth, int(count)).first;
    // Brings the list to exactly count entries, filling with 0, because the callers index it by
    // series or set without a check of their own.
    steps.resize(count, 0);
    return steps;
}

// The colour of a scale at a weight, as the program's blender gives it:
// clamped to 0 to 1, and 0 for no number.
int ScaleColour(const Blocks::ThemeScale& scale, float mix, double weight)
{
    // The NaN test has to come before the clamp, which would pass NaN through. A weight of 1.7
    // becomes 1 and -0.2 becomes 0.
    const float w = std::isnan(weight) ? 0.0f : std::clamp(float(weight), 0.0f, 1.0f);
    return Blocks::ThemeScaleColour(scale, mix, w);
}

std::string FormatCodeOf(LiveSheets& sheets, const std::string& link)
{
    if (ChartSeries::TextKind(link) != 2)
        return {};
    const std::vector<ChartSeries::LinkReference> references = ChartSeries::LinkReferences(link);
    // The first column of the first reference decides the format for the whole series, even when
    // the link covers several.
    return references.empty() ? std::string() : sheets.ColumnFormat(references.front().sheet, references.front().col0);
}

// The values of a series text, each also as the text its format shows.
std::vector<double> Values(LiveSheets& sheets, const std::string& text, std::vector<std::string>* shown, bool& error)
{
    ChartSeries::LinkRead read = ChartSeries::SeriesNumbers(text, sheets, -1, false);
    // The flag is only ever raised, so one bad link among many series is still reported after
    // later ones have read well.
    error = error || read.error;
    if (shown) {
        const std::string code = FormatCodeOf(sheets, text);
        FormatCode formatter;
        shown->clear();
        // One text is made for each value, so shown and the values share their indexes. NaN gives
        // an empty text, and a number that has no code or that the code can't format is shown
        // plain.
        for (double v : read.values) {
            std::string out;
            const std::string plain = std::isnan(v) ? std::string() : SLib::STR_FromNum(v);
            if (code.empty() || plain.empty() || !formatter.ApplyFormat(plain, code, out))
                out = plain;
            shown->push_back(out);
        }
    }
    // The values are a member of read, which a plain return would copy; the move avoids that.
    return std::move(read.values);
}

std::string Numbers(const std::vector<double>& values)
{
    std::string out = "[";
    for (size_t i = 0; i < values.size(); ++i)
        out += (i ? "," : "") + JsonValue(values[i]);
    return out + "]";
}

std::string Texts(const std::vector<std::string>& texts)
{
    std::string out = "[";
    for (size_t i = 0; i < texts.size(); ++i)
        out += (i ? "," : "") + JsonString(texts[i]);
    return out + "]";
}

std::string Colors(const std::vector<int32_t>& colors)
{
    std::string out = "[";
    for (size_t i = 0; i < colors.size(); ++i)
        out += (i ? "," : "") + JsonColor(colors[i]);
    return out + "]";
}

std::string FontJson(const FontOptions& f)
{
    return "{\"size\":" + JsonValue(f.Size) + ",\"color\":" + JsonColor(f.Color) +
           ",\"bold\":" + (f.Bold ? "true" : "false") + ",\"italic\":" + (f.Italic ? "true" : "false") + "}";
}

// A bound is written as null when the chart leaves it automatic, and a hidden title as an empty
// text, so the title stored in the document is not sent.
std::string AxisJson(const AxisOptions& axis, const GridOptions& grid)
{
    return "{\"show\":" + std::string(axis.ShowAxis ? "true" : "false") +
           ",\"labels\":" + (axis.ShowLabels ? "true" : "false") + ",\"format\":" + JsonString(axis.LabelFormat) +
           ",\"title\":" + JsonString(axis.ShowTitle ? axis.Title : std::string()) +
           ",\"min\":" + (grid.AutoMin ? std::string("null") : JsonValue(grid.MinBound)) +
           ",\"max\":" + (grid.AutoMax ? std::string("null") : JsonValue(grid.MaxBound)) +
           ",\"grid\":" + (grid.ShowMajor ? "true" : "false") + ",\"gridColor\":" + JsonColor(grid.MajorLine.Color) +
           ",\"zero\":" + (grid.PreferZero ? "true" : "false") + ",\"font\":" + FontJson(axis.LabelFont) + "}";
}

std::string SeriesJson(const WebSeries& s)
{
    return "{\"name\":" + JsonString(s.name) + ",\"color\":" + JsonColor(s.color) + ",\"colors\":" + Colors(s.colors) +
           ",\"labels\":" + Texts(s.labels) + ",\"x\":" + Numbers(s.x) + ",\"y\":" + Numbers(s.y) +
           ",\"z\":" + Numbers(s.z) + ",\"texts\":" + Texts(s.texts) + ",\"marker\":" + std::to_string(s.marker) +
           ",\"markerSize\":" + JsonValue(s.markerSize) + ",\"lineSize\":" + JsonValue(s.lineSize) +
           ",\"line\":" + (s.line ? "true" : "false") + "}";
}

// Category charts (bar, line, pie): each series' values over the labels of
// the first series that has any.
template <class Record, class Color>
void CategorySeries(LiveSheets& sheets, const ChartBase& details, const std::vector<Record>& records, Color color,
                    std::vector<WebSeries>& out, bool& error)
{
    // One step per record, so that a series takes the colour of its position whether or not its
    // neighbours have colours of their own.
    const std::vector<int> steps = ThemeSteps(details, records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        const Record& r = records[i];
        WebSeries s;
        s.name = ChartSeries::SeriesName(r.Name, sheets);
        s.y = Values(sheets, r.Values, &s.texts, error);
        // The values must be read first, because their count tells how many labels to ask for.
        s.labels = ChartSeries::SeriesLabels(r.Labels, sheets, int(s.y.size()), &error);
        // The caller's function picks the record's own colour, with a negative number for none.
        // Black is 0 and so counts as a colour of its own.
        s.color = color(r, i);
        if (s.color < 0)
            s.color = steps[i];
        out.push_back(std::move(s));
    }
}

// Scatter and bubble charts share this; sized is set for bubbles, whose records also carry
// ZValues. Only y gets formatted texts, and its length also sets the number of labels asked for.
// One series is added per record, in order, which ChartPaneJson relies on when it pairs bubbles
// with their records.
template <class Record>
void PointSeries(LiveSheets& sheets, const ChartBase& details, const std::vector<Record>& records,
                 std::vector<WebSeries>& out, bool& error, bool sized)
{
    const std::vector<int> steps = ThemeSteps(details, records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        const Record& r = records[i];
        WebSeries s;
        s.name = ChartSeries::SeriesName(r.Name, sheets);
        s.x = Values(sheets, r.XValues, nullptr, error);
        s.y = Values(sheets, r.YValues, &s.texts, error);
        if (sized)
            s.z = Values(sheets, r.ZValues, nullptr, error);
        s.labels = ChartSeries::SeriesLabels(r.Labels, sheets, int(s.y.size()), &error);
        s.color = r.Marker.Color >= 0 ? r.Marker.Color : steps[i];
        s.marker = r.Marker.Shape;
        s.markerSize = r.Marker.Size;
        out.push_back(std::move(s));
    }
}

// Null means the web doesn't draw the type. A type added to this table also needs its own branch
// in ChartPaneJson, whose last else takes whatever remains for a bubble chart.
const char* WebKind(const std::string& type)
{
    static const std::pair<const char*, const char*> kKinds[] = {
        {"Bar", "bar"},         {"LinePlot", "line"}, {"Pie", "pie"},           {"ScatterPlot", "scatter"},
        {"BubblePlot", "bubble"}, {"Venn", "venn"},   {"WordCloud", "wordcloud"}};
    for (const auto& [name, kind] : kKinds)
        if (type == name)
            return kind;
    return nullptr;
}

// The most words a word cloud on the web draws.
constexpr size_t kMaxCloudWords = 2000;

// One series of the diagram's regions, named after the sets they lie in.
WebSeries VennSeries(LiveSheets& sheets, const ChartBase& details, const std::vector<VennData>& records,
                     std::vector<std::string>& setNames, bool& error)
{
    VennData sets = records.empty() ? VennData() : records.front();
    // Three entries always exist after this, so the three columns below can be indexed even when
    // the record names two sets or none.
    sets.Values.resize(3);
    const int named = int(std::count_if(sets.Values.begin(), sets.Values.end(), [](const std::string& v) { return !v.empty(); }));
    setNames = ChartSeries::SeriesLabels(sets.Labels, sheets, named, &error);
    std::vector<std::vector<double>> columns;
    for (const std::string& link : sets.Values)
        columns.push_back(Values(sheets, link, nullptr, error));
    WebSeries s;
    const std::vector<int32_t> regions = ChartSeries::VennRegions(columns[0], columns[1], columns[2]);
    s.y.assign(regions.begin(), regions.end());
    // Three sets split into seven regions (three alone, three pairs, all together), two sets into
    // three. The region count therefore tells how many sets there are.
    const size_t count = regions.size() == 7 ? 3 : 2;
    setNames.resize(count);
    s.colors = ThemeSteps(details, count);
    // Sets without a label are named by position, so a second set without one reads "Set 2". This
    // comes before the region labels, which are built from these names.
    for (size_t i = 0; i < count; ++i)
        if (setNames[i].empty())
            setNames[i] = "Set " + std::to_string(i + 1);
    const auto both = [&](size_t i, size_t j) { return setNames[i] + " \u2229 " + setNames[j]; };
    // The labels must follow the order of the counts in VennRegions: the single sets, then the
    // pairs 0-1, 1-2 and 0-2, and last all three.
    if (count == 2)
        s.labels = {setNames[0], setNames[1], both(0, 1)};
    else
        s.labels = {setNames[0], setNames[1], setNames[2], both(0, 1), both(1, 2), both(0, 2),
                    both(0, 1) + " \u2229 " + setNames[2]};
    for (double v : s.y)
        s.texts.push_back(SLib::STR_FromNum(v));
    return s;
}

WebSeries CloudSeries(LiveSheets& sheets, const std::vector<WordCloudData>& records, const WordCloudFormat& format,
                      bool& error)
{
    const WordCloudData w = records.empty() ? WordCloudData() : records.front();
    WebSeries s;
    s.labels = ChartSeries::SeriesLabels(w.Words, sheets, -1, &error);
    s.y = Values(sheets, w.Freqs, nullptr, error);
    // A word without a frequency counts 1, as on the desktop.
    if (s.y.size() < s.labels.size())
        s.y.resize(s.labels.size(), 1.0);
    s.z = Values(sheets, w.Sents, nullptr, error);
    // A negative MaxSize counts as 0 and leaves no words; 5000 is held to 2000.
    const size_t most = std::min<size_t>(kMaxCloudWords, size_t(std::max(format.MaxSize, 0)));
    s.labels.resize(std::min(s.labels.size(), most));
    // Frequencies beyond the last word are dropped here, so y and labels end up equally long. The
    // z list is only ever shortened, and may stay shorter than the words.
    s.y.resize(s.labels.size());
    if (s.z.size() > s.labels.size())
        s.z.resize(s.labels.size());
    return s;
}

std::string Unavailable(const std::string& sheet, const std::string& reason)
{
    return "{\"sheet\":" + JsonString(sheet) + ",\"show\":\"unavailable\",\"reason\":" + JsonString(reason) + "}";
}

} // namespace

bool WebDrawsChart(const std::string& type) { return WebKind(type) != nullptr; }

// Builds the pane's JSON in three steps: the branch for the chart's type reads its series through
// sheets and writes its own settings into format, then the reasons gathered on the way are looked
// at, and last the parts common to all kinds are put around them. Each format text starts with a
// comma because it is appended behind members already written.
std::string ChartPaneJson(const DashboardDocument& document, const std::string& sheet, LiveSheets& sheets)
{
    const auto found = document.chartRecords.find(sheet);
    if (found == document.chartRecords.end())
        return Unavailable(sheet, "The chart " + sheet + " is not part of the published dashboard");
    const DocumentChart& chart = found->second;
    const char* kind = WebKind(chart.type);
    if (!kind)
        return Unavailable(sheet, "Charts of this kind (" + chart.type + ") are shown on the web in a later version");
    const ChartBase& d = chart.details;
    std::vector<WebSeries> series;
    bool error = false;
    std::string format;
    if (chart.type == "Bar") {
        CategorySeries(sheets, d, chart.bars, [](const BarChartData& r, size_t) { return r.Colors.empty() ? -1 : r.Colors[0]; },
                       series, error);
        const BarChartFormat& f = chart.barFormat;
        // The bar chart passes default grid options for its x axis, and its own grid only for y.
        format = ",\"x\":" + AxisJson(f.AxisX, GridOptions()) + ",\"y\":" + AxisJson(f.AxisY, f.GridlineY) +
                 ",\"stacked\":" + (f.StackedBar ? "true" : "false") +
                 ",\"horizontal\":" + (f.HorizontalBar ? "true" : "false") +
                 ",\"showLabels\":" + (f.ShowLabels ? "true" : "false");
    } else if (chart.type == "LinePlot") {
        CategorySeries(sheets, d, chart.lines, [](const LinePlotData& r, size_t) { return r.Line.Color; }, series, error);
        // CategorySeries adds one series per record in order, so index i means the same line in
        // both lists.
        for (size_t i = 0; i < series.size(); ++i) {
            const LinePlotData& r = chart.lines[i];
            series[i].marker = r.Marker.Shape;
            series[i].markerSize = r.Marker.Size;
            series[i].line = r.HasLine;
            series[i].lineSize = r.Line.Size;
        }
        const LinePlotFormat& f = chart.lineFormat;
        format = ",\"x\":" + AxisJson(f.AxisX, f.GridlineX) + ",\"y\":" + AxisJson(f.AxisY, f.GridlineY) +
                 ",\"spanGaps\":" + (f.InterpolateNull ? "true" : "false");
    } else if (chart.type == "Pie") {
        // Always -1, so each pie takes a theme step as its series colour; the colours of the
        // slices are set below, one for each value.
        CategorySeries(sheets, d, chart.pies, [](const PieChartData&, size_t) { return -1; }, series, error);
        for (WebSeries& s : series)
            s.colors = ThemeSteps(d, s.y.size());
        format = ",\"doughnut\":" + JsonValue(chart.pieFormat.Doughnut);
    } else if (chart.type == "ScatterPlot") {
        PointSeries(sheets, d, chart.scatters, series, error, false);
        const ScatterPlotFormat& f = chart.scatterFormat;
        format = ",\"x\":" + AxisJson(f.AxisX, f.GridlineX) + ",\"y\":" + AxisJson(f.AxisY, f.GridlineY);
    } else if (chart.type == "Venn") {
        std::vector<std::string> names;
        series.push_back(VennSeries(sheets, d, chart.venns, names, error));
        format = ",\"sets\":" + Texts(names) + ",\"alpha\":" + JsonValue(chart.vennFormat.FillAlpha);
    } else if (chart.type == "WordCloud") {
        series.push_back(CloudSeries(sheets, chart.words, chart.wordFormat, error));
        // Each word in the scale by its frequency against the middle of the frequencies.
        WebSeries& s = series.back();
        // The limits start crossed over, so low <= high holds later only if at least one number
        // was seen.
        double low = DBL_MAX, high = -DBL_MAX;
        for (double f : s.y)
            if (!std::isnan(f)) {
                low = std::min(low, f);
                high = std::max(high, f);
            }
        const Blocks::ThemeScale scale = Blocks::PrepareThemeScale(d.ColorTheme);
        // With frequencies 2, 6 and 10 the middle is 6, giving weights of about 0.33, 1 and 1.67,
        // the last clamped to 1. If all are 0 the division gives NaN, which ScaleColour turns into
        // weight 0.
        for (double f : s.y)
            s.colors.push_back(ScaleColour(scale, 0.1f, low <= high ? f / ((low + high) * 0.5) : 0.0));
        std::vector<int32_t> theme(d.ColorTheme.begin(), d.ColorTheme.end());
        format = ",\"theme\":" + Colors(theme) +
                 ",\"preferHorizontal\":" + JsonValue(chart.wordFormat.PreferHorizontal);
    } else {
        PointSeries(sheets, d, chart.bubbles, series, error, true);
        // Each point in its series' scale by its size, smallest to largest.
        for (size_t i = 0; i < series.size(); ++i) {
            const std::vector<int>& own = chart.bubbles[i].ColorTheme;
            // A series without a theme of its own uses the default chart theme, not the chart's
            // ColorTheme.
            const std::vector<int>& theme = own.empty() ? Blocks::DefaultChartColorTheme : own;
            const Blocks::ThemeScale scale = Blocks::PrepareThemeScale(theme);
            WebSeries& s = series[i];
            double low = DBL_MAX, high = -DBL_MAX;
            for (double z : s.z)
                if (!std::isnan(z)) {
                    low = std::min(low, z);
                    high = std::max(high, z);
                }
            // The program gives a bubble series its scale's first colour, whatever its marker says.
            s.color = theme.front();
            // Sizes 10, 20 and 30 get the weights 0, 0.5 and 1. When all sizes are equal, or there
            // is just one bubble, the span would be 0, so the first colour is used instead of
            // dividing by it.
            for (double z : s.z)
                s.colors.push_back(high > low ? ScaleColour(scale, d.ColorSmooth, (z - low) / (high - low)) : theme.front());
        }
        const BubblePlotFormat& f = chart.bubbleFormat;
        format = ",\"x\":" + AxisJson(f.AxisX, f.GridlineX) + ",\"y\":" + AxisJson(f.AxisY, f.GridlineY);
    }
    // A diagram's regions count 0 without rows: a count must be positive.
    const bool counts = chart.type == "Venn";
    const bool anyValue = std::any_of(series.begin(), series.end(), [&](const WebSeries& s) {
        return std::any_of(s.y.begin(), s.y.end(), [&](double v) { return !std::isnan(v) && (!counts || v > 0); });
    });
    // A reason replaces the chart only if there is nothing to draw; with some values present the
    // chart is sent and the reason goes along in "why". A chart that is empty without any reason
    // is still sent as a chart.
    if (!anyValue && !sheets.Why().empty())
        return Unavailable(sheet, sheets.Why());
    std::string why = sheets.Why();
    if (error)
        why += std::string(why.empty() ? "" : "; ") + "A series link reaches past the columns of its sheet";
    std::string out = "{\"sheet\":" + JsonString(sheet) + ",\"show\":\"chart\",\"kind\":\"" + kind + "\"";
    // A title may be a link to the cell that holds it.
    out += ",\"title\":" + JsonString(d.ShowTitle ? ChartSeries::SeriesName(d.Title, sheets) : std::string()) +
           ",\"titleFont\":" + FontJson(d.TitleFont);
    out += ",\"legend\":{\"show\":" + std::string(d.Legend.Show ? "true" : "false") +
           ",\"font\":" + FontJson(d.Legend.Font) + "}";
    out += ",\"background\":" + JsonColor(d.Layout.HasBkgdFill ? d.Layout.BkgdFill.Color : -1);
    out += format + ",\"cut\":" + (sheets.Cut() ? "true" : "false") + ",\"why\":" + JsonString(why);
    out += ",\"series\":[";
    for (size_t i = 0; i < series.size(); ++i)
        out += (i ? "," : "") + SeriesJson(series[i]);
    return out + "]}";
}

namespace {

// One cell as the page draws it: its text and, where it has them, its look.
std::string AreaCellJson(const EvaluatedCell& cell)
{
    // The look is read from the cell string's parts as the worksheet draws them.
    const char sep = 0x13;
    // The order of the parts matters to ReadWorksheetCell, and the two separators in a row hold
    // the place of a part left empty here.
    const std::string joined = cell.value + sep + sep + cell.format + sep + cell.code + sep + cell.display;
    const AppCore::WorksheetCellLook look = AppCore::ReadWorksheetCell(joined, true);
    std::string out = "{\"t\":" + JsonString(std::string(look.Text()));
    // The style keys are written only when they apply, which keeps large areas short; likewise a
    // text colour of 0 is left out below.
    if (look.bold)
        out += ",\"b\":true";
    if (look.italic)
        out += ",\"i\":true";
    if (look.underline)
        out += ",\"u\":true";
    if (look.hasBackground)
        out += ",\"bg\":" + JsonColor(look.background);
    const int colour = look.DrawColour();
    if (colour != 0)
        out += ",\"fg\":" + JsonColor(colour);
    // Text leans left and numbers right unless the cell says where.
    const bool number = !cell.value.empty() && SLib::STR_IsNum(cell.value);
    const bool aligned = cell.format.find('H') != std::string::npos;
    // Without an H token, "12.5" gives 1 and "North" gives 0; with one, the alignment read from
    // the cell is used.
    out += ",\"h\":" + JsonValue(aligned ? look.alignX : (number ? 1.0 : 0.0));
    return out + "}";
}

} // namespace

std::string AreaPaneJson(const DashboardDocument& document, const std::string& sheet, const EvaluatedDocument& evaluated)
{
    const auto area = document.areas.find(sheet);
    if (area == document.areas.end())
        return Unavailable(sheet, "The worksheet area " + sheet + " is not part of the published dashboard");
    const DocumentArea& a = area->second;
    // Both edges belong to the area, so columns 2 to 4 make 3 columns.
    const int64_t columns = a.col1 - a.col0 + 1, rows = a.row1 - a.row0 + 1;
    // The test for rows comes before the division, which would otherwise divide by zero for an
    // empty area.
    if (columns <= 0 || rows <= 0 || columns > kMaxAreaCells / rows)
        return Unavailable(sheet, "The worksheet area " + sheet + " is larger than the web shows");
    // A worksheet missing from the evaluation doesn't end the pane: the grid is sent with blank
    // cells, and "why" tells of data sheets that failed.
    const auto cells = evaluated.worksheets.find(sheet);
    std::string out = "{\"sheet\":" + JsonString(sheet) + ",\"show\":\"area\",\"col0\":" + std::to_string(a.col0) +
                      ",\"row0\":" + std::to_string(a.row0) + ",\"fontSize\":" + JsonValue(a.fontSize);
    out += ",\"columnNames\":[";
    // The column name is asked for by a 1-based number while col0 is 0-based, hence the added 1:
    // column 0 is asked for as 1, which is A.
    for (int64_t c = 0; c < columns; ++c)
        out += (c ? "," : "") + JsonString(IO_Tools::GetA1ColumnName(a.col0 + c + 1));
    out += "],\"widths\":[";
    // Columns past the stored widths get 100, and rows past the stored heights get 20 below, so
    // both lists match the size of the grid.
    for (int64_t c = 0; c < columns; ++c)
        out += (c ? "," : "") + JsonValue(size_t(c) < a.columnWidths.size() ? a.columnWidths[size_t(c)] : 100.0);
    out += "],\"heights\":[";
    for (int64_t r = 0; r < rows; ++r)
        out += (r ? "," : "") + JsonValue(size_t(r) < a.rowHeights.size() ? a.rowHeights[size_t(r)] : 20.0);
    out += "],\"cells\":[";
    for (int64_t r = 0; r < rows; ++r) {
        out += r ? ",[" : "[";
        for (int64_t c = 0; c < columns; ++c) {
            // The lookup uses positions on the worksheet, so the area's corner is added to the
            // loop's own counts.
            const EvaluatedCell* cell =
                cells == evaluated.worksheets.end() ? nullptr : cells->second.Find(a.col0 + c, a.row0 + r);
            out += (c ? "," : "") + (cell ? AreaCellJson(*cell) : std::string("{\"t\":\"\"}"));
        }
        out += "]";
    }
    std::string why;
    // Collects the failures of the sheets this area draws on, so a failure elsewhere in the
    // dashboard isn't reported here.
    for (const std::string& data : a.dataSheets) {
        const auto failed = evaluated.failed.find(data);
        if (failed != evaluated.failed.end())
            why += (why.empty() ? "" : "; ") + failed->second;
    }
    return out + "],\"why\":" + JsonString(why) + "}";
}

} // namespace DataServer
