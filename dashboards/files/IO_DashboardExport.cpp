// The published dashboard document: the dashboard model, the charts its
// panes show, the display settings of the data sheets and worksheet areas
// they show, the recalculation graph of those areas, the part of the data
// graph the dashboard's dataframes need, and the chart-to-column links.
#include "dashboards/files/IO_Dashboard.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <type_traits>
#include <numeric>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "data/records/ChartBase.h"
#include "data/records/ChartSeries.h"
#include "data/records/ChartTypeRecords.h"
#include "data/geo/GeoCacheFile.h"
#include "charts/records/SheetChart.h"
#include "dashboards/panes/DashboardData.h"
#include "data/values/ColumnFormat.h"
#include "dataframe/graph/DF_Graph.h"
#include "formula/loop/DashEvalLoop.h"
#include "formula/parse/FormulaParser.h"
#include "sheets/project/SheetManager.h"

// Builds the document of a published dashboard from a PublishSnapshot and the chart files it
// names, without asking the live sheets. BuildDocument walks the panes, and AddChartData and the
// pane branches write entries while collecting the sheets, columns, cells and map caches that the
// panes need. Those collections then feed the recalculation graph, the link lists and the cut of
// the data graph, so each must be complete before the step that reads it. ExportedCharts and
// GeoCacheNames stay in the object for the sending step that follows.
const uint64_t IO_Dashboard::TransferMaxSize = 26214400;

PublishNames& PublishState()
{
    // One instance for the whole program, created on the first call, so the publish code and the
    // rename code see the same names.
    static PublishNames names;
    return names;
}

void FollowPublishRename(const std::string& oldName, const std::string& newName)
{
    PublishNames& names = PublishState();
    // An empty old name is refused because it would match an empty PublishSheet and put a sheet
    // there that was not being published. The group and the published name do not change with the
    // sheet.
    if (!oldName.empty() && names.PublishSheet == oldName)
        names.PublishSheet = newName;
}

const PublishSnapshot::Chart* PublishSnapshot::FindChart(const std::string& name) const
{
    const auto it = Charts.find(name);
    // The pointer leads into the snapshot's own map, so it must not outlive the snapshot; an
    // unknown name gives null.
    return it == Charts.end() ? nullptr : &it->second;
}

const Blocks::DataSConfig* PublishSnapshot::FindData(const std::string& name) const
{
    const auto it = DataSheets.find(name);
    return it == DataSheets.end() ? nullptr : &it->second;
}

int PublishSnapshot::TabType(const std::string& name) const
{
    // The two lists run in parallel and the search stops at the end of the shorter one, so a name
    // without a type gives -1. The first match wins if a name occurs twice.
    for (size_t i = 0; i < TabNames.size() && i < TabTypes.size(); ++i)
        if (TabNames[i] == name)
            return TabTypes[i];
    return -1;
}

ByteStream TableFormatStream(const Blocks::TableFormat& format)
{
    ByteStream out(false);
    out.AddFloat("HeaderHeight", format.HeaderHeight);
    out.AddBool("ApplyFormat", format.ApplyFormat);
    out.AddInt32("BkgdColor", format.BkgdColor);
    out.AddInt32("TxtColor", format.TxtColor);
    out.AddBool("Bold", format.Bold);
    out.AddBool("Italic", format.Italic);
    out.AddBool("Underline", format.Underline);
    out.AddInt32("LMRAlign", format.LMRAlign);
    out.AddBool("ShowHeadBorder", format.ShowHeadBorder);
    out.AddBool("ShowDataframeBorder", format.ShowDataframeBorder);
    out.AddInt32("BorderColor", format.BorderColor);
    out.AddFloat("BorderThickness", format.BorderThickness);
    return out;
}

std::string IO_Dashboard::GeoCacheName(const std::string& sheet, size_t layer)
{
    // The leading :: is needed: without it the call would find this member again and recurse. The
    // four characters cut off are put back by ExportDash when it opens the cache file.
    std::string name = ::GeoCacheName(sheet, static_cast<int>(layer));
    return name.substr(0, name.size() - 4); // without ".geo"
}

void IO_Dashboard::Step(int32_t count)
{
    StepsDone += count;
    // No total means nothing to divide by; the steps are still counted.
    if (StepsTotal <= 0)
        return;
    const float fraction = static_cast<float>(StepsDone) / static_cast<float>(StepsTotal);
    // StepsTotal grows while work is being found, so the fraction can fall: 5 of 10 gives 0.5, and
    // 6 of 20 then gives 0.3. Showing only larger values keeps the bar from moving back, and the
    // end of the bar is left to PublishFinishProgress.
    if (fraction < 0.99f && fraction > m_shown) {
        m_shown = fraction;
        if (m_showProgress)
            PublishShowProgress(m_progressSheet, fraction);
    }
}

namespace {

// The texts of a chart's records that may link to sheets: every series
// text, whether or not the chart was ever drawn.
void AddTexts(std::vector<std::string>& texts, std::initializer_list<const std::string*> fields)
{
    // Fields come as pointers, so a string is copied only when it is kept, and the list receives
    // no empty texts.
    for (const std::string* field : fields)
        if (!field->empty())
            texts.push_back(*field);
}
// ChartFile::Texts picks among these overloads by record type, so a record type used in the kind
// table needs its own overload to compile. A field left out here is not searched for sheet links.
void RecordTexts(const BarChartData& r, std::vector<std::string>& t) { AddTexts(t, {&r.Name, &r.Values, &r.Labels}); }
void RecordTexts(const PieChartData& r, std::vector<std::string>& t) { AddTexts(t, {&r.Name, &r.Values, &r.Labels}); }
void RecordTexts(const LinePlotData& r, std::vector<std::string>& t) { AddTexts(t, {&r.Name, &r.Values, &r.Labels}); }
void RecordTexts(const WordCloudData& r, std::vector<std::string>& t) { AddTexts(t, {&r.Words, &r.Freqs, &r.Sents}); }
void RecordTexts(const ScatterPlotData& r, std::vector<std::string>& t)
{
    AddTexts(t, {&r.Name, &r.Labels, &r.XValues, &r.YValues, &r.ZValues});
}
void RecordTexts(const BubblePlotData& r, std::vector<std::string>& t)
{
    AddTexts(t, {&r.Name, &r.Labels, &r.XValues, &r.YValues, &r.ZValues});
}
void RecordTexts(const VennData& r, std::vector<std::string>& t)
{
    AddTexts(t, {&r.Name, &r.Labels});
    // A Venn record holds a list of value texts, one per set, so each is added by itself.
    for (const std::string& set : r.Values)
        AddTexts(t, {&set});
}
void RecordTexts(const Geo2DData& r, std::vector<std::string>& t)
{
    // A map keeps its links in its layers, and shape layers and coordinate layers have different
    // fields to search.
    for (const Geo2DShapeLayerData& layer : r.ShapeLayerData)
        AddTexts(t, {&layer.Locations, &layer.ColorValues, &layer.TimeValues});
    for (const Geo2DCoordLayerData& layer : r.CoordLayerData)
        AddTexts(t, {&layer.Name, &layer.Lat, &layer.Lon, &layer.Radius, &layer.Color});
}

// One chart file read into its records.
template <class D, class F> struct ChartFile {
    // The reader fills the three members below, which are already constructed when this body runs.
    explicit ChartFile(const std::string& path) { Blocks::SheetChart().ReadChartFile<D, F>(path, details, series, format); }
    // The texts of title and series that may link to sheets.
    void Texts(std::vector<std::string>& texts) const
    {
        AddTexts(texts, {&details.Title});
        for (const D& record : series)
            RecordTexts(record, texts);
    }
    ChartBase details{"", ""};
    std::vector<D> series;
    F format;
};

// Reads one chart file and writes the chart entry; the number of shape
// layers of the first series goes to layers, the texts that may link to
// sheets to texts.
template <class D, class F>
void WriteChartEntry(ByteStream& entry, const std::string& path, bool map, size_t* layers,
                     std::vector<std::string>& texts)
{
    const ChartFile<D, F> file(path);
    entry.AddStream("Details", file.details.ToByteStream());
    std::vector<ByteStream> data;
    data.reserve(file.series.size());
    for (const D& record : file.series)
        data.push_back(record.ToByteStream());
    entry.AddStreamVector("CData", data);
    // A map gets an empty FData stream rather than none, so the record is present for each kind of
    // chart.
    entry.AddStream("FData", map ? ByteStream(false) : file.format.ToByteStream());
    file.Texts(texts);
    // The branch must be resolved at compile time, since the other record types need not have
    // ShapeLayerData. For them, and for a map without series, layers keeps the value the caller
    // gave it.
    if constexpr (std::is_same_v<D, Geo2DData>) {
        if (layers && !file.series.empty())
            *layers = file.series.front().ShapeLayerData.size();
    }
}

// Reads one chart file's records for their linking texts alone.
template <class D, class F> void ReadChartTexts(const std::string& path, std::vector<std::string>& texts)
{
    ChartFile<D, F>(path).Texts(texts);
}

// What the export does with a chart file of each kind.
struct ChartKind {
    // One row per chart type: the type text and the two functions that read such a file, so
    // callers need no knowledge of the record classes.
    const char* type;
    void (*write)(ByteStream&, const std::string&, bool, size_t*, std::vector<std::string>&);
    void (*texts)(const std::string&, std::vector<std::string>&);
};

template <class D, class F> constexpr ChartKind Kind(const char* type)
{
    // Both functions are instantiated from the same pair of types, so the writer and the text
    // reader of a chart type cannot disagree about the file's records.
    return {type, &WriteChartEntry<D, F>, &ReadChartTexts<D, F>};
}

// Null for a type the export writes no entry for.
const ChartKind* FindChartKind(const std::string& type)
{
    // Built once and searched in order. The two scatter types share their record type and differ
    // in the format type, so each needs its own row.
    static const ChartKind kKinds[] = {
        Kind<BarChartData, BarChartFormat>("Bar"),
        Kind<PieChartData, PieChartFormat>("Pie"),
        Kind<LinePlotData, LinePlotFormat>("LinePlot"),
        Kind<ScatterPlotData, ScatterPlotFormat>("ScatterPlot"),
        Kind<ScatterPlotData, ScatterPlot3DFormat>("ScatterPlot3D"),
        Kind<BubblePlotData, BubblePlotFormat>("BubblePlot"),
        Kind<VennData, VennFormat>("Venn"),
        Kind<WordCloudData, WordCloudFormat>("WordCloud"),
        Kind<Geo2DData, Geo2DFormat>("Geo2D"),
    };
    for (const ChartKind& kind : kKinds)
        if (type == kind.type)
            return &kind;
    return nullptr;
}

// The references of a chart: those its pane found while drawing, and
// those its records' links name, so that a chart never drawn in the window
// reads the same cells and columns on the web as one that was.
std::vector<Blocks::Coordinate> ChartReferences(const std::vector<Blocks::Coordinate>& drawn,
                                                const std::vector<std::string>& texts)
{
    // Drawn references come first and are kept as they are; link references are appended when new.
    std::vector<Blocks::Coordinate> out = drawn;
    // The lambda looks into out itself, so it also sees references appended earlier in the loop.
    // Only an exact match of sheet and all four bounds counts as known: a range and a single cell
    // inside it are both kept.
    const auto known = [&](const Blocks::Coordinate& c) {
        return std::any_of(out.begin(), out.end(), [&](const Blocks::Coordinate& o) {
            return o.sheet == c.sheet && o.col0 == c.col0 && o.col1 == c.col1 && o.row0 == c.row0 && o.row1 == c.row1;
        });
    };
    for (const std::string& text : texts) {
        // Texts of any other kind are not searched and add no reference.
        if (ChartSeries::TextKind(text) != 2)
            continue;
        for (const ChartSeries::LinkReference& r : ChartSeries::LinkReferences(text)) {
            const Blocks::Coordinate reference(r.sheet, r.col0, r.col1, r.row0, r.row1);
            if (!known(reference))
                out.push_back(reference);
        }
    }
    return out;
}

// Values [first, last] of a list, cut at its end.
template <class T>
std::vector<T> CutRange(const std::vector<T>& values, int64_t first, int64_t last)
{
    std::vector<T> out;
    // Both ends are included, a negative first starts at 0 and a last beyond the list is cut. Of
    // five values, first 3 and last 9 give those at 3 and 4.
    for (int64_t i = std::max<int64_t>(first, 0); i <= last && i < static_cast<int64_t>(values.size()); ++i)
        out.push_back(values[static_cast<size_t>(i)]);
    return out;
}

ByteStream DataFrameEntry(const Blocks::DataSConfig& config)
{
    // The entry carries no sheet name; the caller supplies it as the record name. The formats of
    // all columns are written in order, so the position in ColFormat is the column number.
    ByteStream entry(false);
    entry.AddFloat("FontSize", 12.0f);
    entry.AddDouble("RowHeight", config.RowHeight);
    entry.AddDoubleVector("ColumnWidths", config.ColumnWidths);
    std::vector<ByteStream> formats;
    formats.reserve(config.ColFormat.size());
    for (const ColumnFormat& format : config.ColFormat)
        formats.push_back(format.ToByteStream());
    entry.AddStreamVector("ColFormat", formats);
    entry.AddStream("TF", TableFormatStream(config.TF));
    return entry;
}

// Both ends belong to the range: 39 and 42 pass, 38 and 43 do not.
bool IsDataframeReference(int kind) { return kind >= 39 && kind <= 42; }

} // namespace

std::vector<Blocks::Coordinate> PublishSnapshot::Chart::AllSources() const
{
    std::vector<std::string> texts;
    // A type without a row in the kind table adds no texts, so its drawn sources are returned
    // alone. The chart file is read again on each call.
    if (const ChartKind* kind = FindChartKind(Config.Type))
        kind->texts(FullPath, texts);
    return ChartReferences(Sources, texts);
}

void IO_Dashboard::AddChartData(ByteStream& sheets, const std::string& name, const PublishSnapshot& snapshot)
{
    // A chart shown in two panes gets one entry, and a pane with no sheet name adds nothing.
    if (name.empty() || sheets.HasRecord(name))
        return;
    const PublishSnapshot::Chart* chart = snapshot.FindChart(name);
    if (!chart)
        return;
    // Recorded before the category test, so a sheet that gets no entry here still has its asset
    // folder sent by ExportDash.
    ExportedCharts.insert(chart->Config.Name);
    ++StepsTotal;
    const std::string& category = chart->Config.Category;
    if (category != "Chart" && category != "Canvas")
        return;
    const bool map = chart->Config.Type == "Geo2D";
    size_t layers = 0;
    std::vector<std::string> texts;
    if (const ChartKind* kind = FindChartKind(chart->Config.Type)) {
        ByteStream entry(false);
        entry.AddString("Category", category);
        entry.AddString("Type", chart->Config.Type);
        kind->write(entry, chart->FullPath, map, &layers, texts);
        sheets.AddStream(name, entry);
    }
    // Works for a type without an entry too: texts is then empty and the drawn sources remain.
    const std::vector<Blocks::Coordinate> sources = ChartReferences(chart->Sources, texts);
    if (!map) {
        for (const Blocks::Coordinate& source : sources) {
            if (source.sheet.empty() || source.col0 < 0)
                continue;
            // Worksheet cells travel as cells of the recalculation graph; a
            // whole column or row of a worksheet is not read on the web.
            if (snapshot.TabType(source.sheet) == Blocks::SheetManager::WorkSheet) {
                if (source.row0 >= 0)
                    ChartCells.push_back(source);
                continue;
            }
            std::unordered_set<int>& columns = SheetColumns[source.sheet];
            // A negative col1 means a single column. With col0 2 and col1 4, columns 2, 3 and 4
            // are added; with col1 -1 only column 2 is.
            if (source.col1 < 0)
                columns.insert(static_cast<int>(source.col0));
            else
                for (int64_t c = source.col0; c <= source.col1; ++c)
                    columns.insert(static_cast<int>(c));
        }
        return;
    }
    // A map asks for its source sheets as a whole and adds no column links, so these sheets do not
    // reach LinkCols through it.
    for (const Blocks::Coordinate& source : sources) {
        if (source.sheet.empty())
            continue;
        WholeSheets.insert(source.sheet);
        ++StepsTotal;
    }
    // Names are collected for layer indices 0 up to the count, whether or not a cache file exists;
    // ExportDash passes over the missing ones.
    for (size_t layer = 0; layer < layers; ++layer) {
        GeoCacheNames.insert(GeoCacheName(name, layer));
        ++StepsTotal;
    }
}

bool IO_Dashboard::BuildDocument(const PublishSnapshot& snapshot, ByteStream& document, std::string& stopReason)
{
    const std::string& sheet = snapshot.Sheet;
    // These tests come before anything is written, so on a false return the document is untouched
    // and stopReason holds the text for the user.
    if (snapshot.Name.empty() || snapshot.Group.empty()) {
        stopReason = "Dashboard not published: a published name and a group are needed";
        return false;
    }
    const PublishSnapshot::Chart* dashboard = snapshot.FindChart(sheet);
    if (!dashboard || !dashboard->Config.IsDashboard()) {
        stopReason = "Dashboard not published: " + sheet + " is not a dashboard";
        return false;
    }

    DashboardData model;
    {
        ByteStream file(true);
        // A file that does not read, or whose panes are no tree, leaves no pane.
        if (file.Read(dashboard->FullPath))
            model.FromByteStream(file);
    }
    // The model is encoded afresh instead of passing on the file's bytes, so a file that does not
    // read still yields a Data record.
    const ByteStream data = model.ToByteStream();

    // The collections are members and must be emptied before the walk, or an earlier build would
    // leak into this one. The dashboard itself is listed from the start so that its own asset
    // folder is sent as well.
    ExportedCharts = {sheet};
    WholeSheets.clear();
    SheetColumns.clear();
    LinkSheets.clear();
    LinkColumns.clear();
    GeoCacheNames.clear();
    ChartCells.clear();
    m_progressSheet = sheet;
    m_showProgress = snapshot.ProgressShown;
    m_shown = 0.0f;
    StepsDone = 0;
    // Starts with one step per pane; the total grows as the walk finds more work.
    StepsTotal = static_cast<int32_t>(model.Panes.size());

    DASHEVAL::DashEvalLoop recalc;
    recalc.SetupEval("", true);
    ByteStream sheets(false);
    // Worksheet entries wait here because their DFList is known only after the formulas of the
    // graph have been scanned.
    std::map<std::string, ByteStream> spreadsheets;

    for (const DPaneBase& pane : model.Panes) {
        if (pane.Type == "DataFrame") {
            if (const Blocks::DataSConfig* config = snapshot.FindData(pane.Sheet)) {
                // Two panes on one data sheet share a single entry.
                if (!sheets.HasRecord(pane.Sheet))
                    sheets.AddStream(pane.Sheet, DataFrameEntry(*config));
                ++StepsTotal;
                WholeSheets.insert(config->Name);
                ++StepsTotal;
            }
        } else if (pane.Type == "SpreadSheet") {
            const auto it = snapshot.WorkSheets.find(pane.Sheet);
            if (it != snapshot.WorkSheets.end()) {
                const Blocks::WorkSConfig& work = it->second;
                const std::vector<int64_t>& area = work.SetArea;
                // The area is first column, first row, last column, last row, with columns counted
                // from 0 and rows from 1. For {1, 2, 3, 5} the columns are 1 to 3 and the rows 1
                // to 4 from zero, twelve cells in all, and SetArea is sent as {1, 1, 3, 4}.
                if (area.size() == 4 && area[0] >= 0 && area[2] >= 0 && area[1] >= 1 && area[3] >= 1) {
                    const int64_t c0 = area[0], c1 = area[2], r0 = area[1] - 1, r1 = area[3] - 1;
                    for (int64_t r = r0; r <= r1; ++r)
                        for (int64_t c = c0; c <= c1; ++c)
                            recalc.AddToEval(DASHEVAL::CellKey(pane.Sheet, static_cast<long>(c), static_cast<long>(r)));
                    ByteStream entry(false);
                    entry.AddFloat("FontSize", 12.0f);
                    entry.AddDoubleVector("RowHeights", CutRange(work.RowHeights, r0, r1));
                    entry.AddDoubleVector("ColumnWidths", CutRange(work.ColumnWidths, c0, c1));
                    entry.AddInt64Vector("SetArea", {c0, r0, c1, r1});
                    // A second pane on the same worksheet replaces the entry with an equal one.
                    spreadsheets.insert_or_assign(pane.Sheet, std::move(entry));
                    ++StepsTotal;
                }
            }
        } else {
            AddChartData(sheets, pane.Sheet, snapshot);
        }
        Step();
    }

    // The cells the charts read, with the areas' on the one graph.
    int64_t chartCells = 0;
    for (const Blocks::Coordinate& cells : ChartCells) {
        // A negative end means a single column or row: col0 2, col1 -1, row0 0 and row1 9 give ten
        // cells of column 2.
        const int64_t c1 = cells.col1 < 0 ? cells.col0 : cells.col1, r1 = cells.row1 < 0 ? cells.row0 : cells.row1;
        // The limit is shared by all charts of the dashboard, and cells that overlap count again.
        // Cells are added row by row, so a range that hits the limit keeps its first rows.
        for (int64_t r = cells.row0; r <= r1 && chartCells < kMaxChartCells; ++r)
            for (int64_t c = cells.col0; c <= c1 && chartCells < kMaxChartCells; ++c, ++chartCells)
                recalc.AddToEval(DASHEVAL::CellKey(cells.sheet, static_cast<long>(c), static_cast<long>(r)));
    }

    // The recalculation graph of the shown areas and the charts' cells, and
    // the dataframes its formulas read (per worksheet).
    ByteStream dag(false);
    // Every cell must have been added by now, as the graph is written out here. A false result
    // skips the formula scan and leaves the DAG record out of the document.
    const bool hasCells = recalc.AddToByteStream(dag);
    std::unordered_map<std::string, std::unordered_set<std::string>> dataframeLinks;
    if (hasCells) {
        for (size_t n = 0; n < recalc.nodes.size(); ++n) {
            const DASHEVAL::DagNode& node = recalc.nodes[n];
            if (!node.dfLink)
                continue;
            const DASHEVAL::DagNode::ParseView parse = node.Parse();
            const std::string worksheet = std::get<0>(recalc.ToCellKey(node.cell));
            // Tokens and kinds are parallel lists, read up to the end of the shorter one.
            for (size_t t = 0; t < parse.tokens.size() && t < parse.kinds.size(); ++t) {
                if (!IsDataframeReference(parse.kinds[t]))
                    continue;
                Blocks::Coordinate reference;
                reference.Set(parse.tokens[t]);
                if (reference.sheet.empty())
                    continue;
                // The name is needed twice: in WholeSheets for the cut of the data graph, and
                // under its worksheet for DFList.
                WholeSheets.insert(reference.sheet);
                dataframeLinks[worksheet].insert(reference.sheet);
            }
        }
    }
    Step();
    for (auto& [worksheet, entry] : spreadsheets) {
        const auto links = dataframeLinks.find(worksheet);
        // A worksheet whose formulas read no dataframe gets no DFList record at all.
        if (links != dataframeLinks.end() && !links->second.empty())
            entry.AddStringVector("DFList", std::vector<std::string>(links->second.begin(), links->second.end()));
        sheets.AddStream(worksheet, entry);
        Step();
    }

    for (const auto& [name, columns] : SheetColumns) {
        LinkSheets.push_back(name);
        // Appended in the same turn as the name, so position i in both lists means the same sheet.
        // The column numbers come from an unordered set and have no fixed order.
        LinkColumns.emplace_back(columns.begin(), columns.end());
        // A sheet shown in a dataframe pane already has an entry with its full column formats.
        if (sheets.HasRecord(name))
            continue;
        const Blocks::DataSConfig* config = snapshot.FindData(name);
        if (!config)
            continue;
        // An entry is worth writing only if a column in use has a format code. If the charts read
        // column 2 and only column 5 has a code, none is written.
        const bool formatted = std::any_of(columns.begin(), columns.end(), [&](int c) {
            return c >= 0 && static_cast<size_t>(c) < config->ColFormat.size() &&
                   !config->ColFormat[static_cast<size_t>(c)].Code.empty();
        });
        if (!formatted)
            continue;
        std::vector<std::string> codes;
        // The codes of all columns are sent, empty ones too, so that the position in the list
        // remains the column number.
        for (const ColumnFormat& format : config->ColFormat)
            codes.push_back(format.Code);
        ByteStream entry(false);
        entry.AddStringVector("NumFormat", codes);
        sheets.AddStream(name, entry);
    }
    // Positions are sorted instead of names, so the same order can be applied to both lists: names
    // b, a give order 1, 0. The sort has to finish before the names are moved out below, since it
    // compares them.
    std::vector<size_t> order(LinkSheets.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return LinkSheets[a] < LinkSheets[b]; });
    {
        std::vector<std::string> names;
        std::vector<std::vector<int32_t>> columns;
        for (size_t i : order) {
            names.push_back(std::move(LinkSheets[i]));
            columns.push_back(std::move(LinkColumns[i]));
        }
        LinkSheets = std::move(names);
        LinkColumns = std::move(columns);
    }
    for (const std::string& name : LinkSheets)
        WholeSheets.insert(name);
    StepsTotal += static_cast<int32_t>(LinkSheets.size());

    FormulaParser parser;
    for (const DPaneBase& pane : model.Panes) {
        if (pane.Equation.empty())
            continue;
        // The parser is given the formula without its leading equals sign; an equation written
        // without one is passed whole.
        const std::string text = pane.Equation[0] == '=' ? pane.Equation.substr(1) : pane.Equation;
        const ParseD parse = parser.Parse(text);
        for (const Blocks::Coordinate& reference : parse.ranges) {
            // Ranges on other kinds of tabs are left out, since only data sheets are looked up in
            // the data graph here.
            if (reference.sheet.empty() || snapshot.TabType(reference.sheet) != Blocks::SheetManager::DataSheet)
                continue;
            WholeSheets.insert(reference.sheet);
            ++StepsTotal;
        }
    }
    for (const std::vector<std::string>& entry : model.LinkMap) {
        // An entry with fewer than two texts joins nothing, so its sheets are not requested on its
        // account.
        if (entry.size() < 2)
            continue;
        for (const std::string& text : entry) {
            Blocks::Coordinate reference;
            reference.Set(text);
            if (reference.IsColumn() && snapshot.TabType(reference.sheet) == Blocks::SheetManager::DataSheet) {
                WholeSheets.insert(reference.sheet);
                ++StepsTotal;
            }
        }
    }

    GlobalGraph project, local;
    // The copied nodes are used instead of the live graph. WholeSheets must be final at this
    // point: a sheet added later would be missing from the cut.
    project.Nodes = snapshot.GraphNodes;
    local.Reset();
    project.ConstructGraph(std::vector<std::string>(WholeSheets.begin(), WholeSheets.end()), local);
    Step(static_cast<int32_t>(WholeSheets.size()));

    // The document is filled only now, when all parts are complete.
    document.AddString("Tab", sheet);
    document.AddStream("Data", data);
    document.AddStream("Graph", local.ToByteStream());
    document.AddStringVector("Links", LinkSheets);
    document.AddInt32Vector2D("LinkCols", LinkColumns);
    document.AddStream("Sheets", sheets);
    if (hasCells)
        document.AddStream("DAG", dag);
    Step();
    return true;
}
