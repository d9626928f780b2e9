// The published dashboard document: the dashboard model, the charts its
// panes show, the display settings of the data sheets and worksheet areas
// they show, the recalculation graph of those areas, the part of the data
// graph the dashboard's dataframes need, and the chart-to-column links.
#include "dashboards/IO_Dashboard.h"

#include <algorithm>
#include <map>
#include <type_traits>
#include <numeric>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "data/ChartBase.h"
#include "data/ChartTypeRecords.h"
#include "data/GeoCacheFile.h"
#include "charts/records/SheetChart.h"
#include "dashboards/DashboardData.h"
#include "data/ColumnFormat.h"
#include "dataframe/DF_Graph.h"
#include "formula/DashEvalLoop.h"
#include "formula/FormulaParser.h"
#include "sheets/SheetManager.h"

const uint64_t IO_Dashboard::TransferMaxSize = 26214400;

// One instance for the whole program, created on the first call. Callers get a reference, so a
// change made through it is seen by all of them.
PublishNames& PublishState()
{
    static PublishNames names;
    return names;
}

// The pointer leads into the snapshot's own map and holds only as long as that entry does. Null
// means the snapshot has no such chart.
const PublishSnapshot::Chart* PublishSnapshot::FindChart(const std::string& name) const
{
    const auto it = Charts.find(name);
    return it == Charts.end() ? nullptr : &it->second;
}

const Blocks::DataSConfig* PublishSnapshot::FindData(const std::string& name) const
{
    const auto it = DataSheets.find(name);
    return it == DataSheets.end() ? nullptr : &it->second;
}

// Names and types are two parallel lists, read only as far as the shorter one. The first match
// wins, and an unknown name gives -1, which BuildDocument treats as not being a data sheet.
int PublishSnapshot::TabType(const std::string& name) const
{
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
    // The leading :: is needed: inside this class the plain name finds the member itself, and the
    // call would recurse without end.
    std::string name = ::GeoCacheName(sheet, static_cast<int>(layer));
    return name.substr(0, name.size() - 4); // without ".geo"
}

// StepsTotal grows while the document is built, so the fraction can fall. Only a value above the
// last one shown is reported: after 5 of 10 shows 0.5, 6 of 20 is passed over. Values from 0.99 up
// are not reported from here.
void IO_Dashboard::Step(int32_t count)
{
    StepsDone += count;
    if (StepsTotal <= 0)
        return;
    const float fraction = static_cast<float>(StepsDone) / static_cast<float>(StepsTotal);
    if (fraction < 0.99f && fraction > m_shown) {
        m_shown = fraction;
        if (m_showProgress)
            PublishShowProgress(m_progressSheet, fraction);
    }
}

namespace {

// Reads one chart file into its records and writes the chart entry; the
// number of shape layers of the first series goes to layers.
template <class D, class F>
void WriteChartEntry(ByteStream& entry, const std::string& path, bool map, size_t* layers)
{
    ChartBase details("", "");
    std::vector<D> series;
    F format;
    Blocks::SheetChart().ReadChartFile<D, F>(path, details, series, format);
    entry.AddStream("Details", details.ToByteStream());
    std::vector<ByteStream> data;
    data.reserve(series.size());
    for (const D& record : series)
        data.push_back(record.ToByteStream());
    entry.AddStreamVector("CData", data);
    // A map gets an empty format stream, so the field is present in every chart entry.
    entry.AddStream("FData", map ? ByteStream(false) : format.ToByteStream());
    // Decided at compile time, because only the map's series record is known here to carry shape
    // layers. For the other types layers is left untouched, so the caller must set it beforehand.
    if constexpr (std::is_same_v<D, Geo2DData>) {
        if (layers && !series.empty())
            *layers = series.front().ShapeLayerData.size();
    }
}

using EntryWriter = void (*)(ByteStream&, const std::string&, bool, size_t*);

// Pairs each chart type with the reader and writer for its record types. Null means the type has
// no chart entry; AddChartData then still collects its sources.
EntryWriter ChartEntryWriter(const std::string& type)
{
    static const std::pair<const char*, EntryWriter> kWriters[] = {
        {"Bar", &WriteChartEntry<BarChartData, BarChartFormat>},
        {"Pie", &WriteChartEntry<PieChartData, PieChartFormat>},
        {"LinePlot", &WriteChartEntry<LinePlotData, LinePlotFormat>},
        {"ScatterPlot", &WriteChartEntry<ScatterPlotData, ScatterPlotFormat>},
        {"BubblePlot", &WriteChartEntry<BubblePlotData, BubblePlotFormat>},
        {"Venn", &WriteChartEntry<VennData, VennFormat>},
        {"WordCloud", &WriteChartEntry<WordCloudData, WordCloudFormat>},
        {"Geo2D", &WriteChartEntry<Geo2DData, Geo2DFormat>},
    };
    for (const auto& [name, writer] : kWriters)
        if (type == name)
            return writer;
    return nullptr;
}

// Values [first, last] of a list, cut at its end.
template <class T>
std::vector<T> CutRange(const std::vector<T>& values, int64_t first, int64_t last)
{
    std::vector<T> out;
    // A negative start counts as 0 and an end past the list is cut without an error: asking for 3
    // to 9 of five values returns the last two.
    for (int64_t i = std::max<int64_t>(first, 0); i <= last && i < static_cast<int64_t>(values.size()); ++i)
        out.push_back(values[static_cast<size_t>(i)]);
    return out;
}

// The entry for a sheet shown as a table carries the formats of all its columns, unlike the
// shorter entry BuildDocument writes for sheets that only feed charts.
ByteStream DataFrameEntry(const Blocks::DataSConfig& config)
{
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

bool IsDataframeReference(int kind) { return kind >= 39 && kind <= 42; }

} // namespace

// Adds the chart's own entry to sheets and records in the member sets what data it depends on.
// BuildDocument later turns those sets into link lists and the data graph.
void IO_Dashboard::AddChartData(ByteStream& sheets, const std::string& name, const PublishSnapshot& snapshot)
{
    // A pane without a sheet ends here, and so does a chart whose entry is already there, so its
    // file is not read again when a second pane shows it.
    if (name.empty() || sheets.HasRecord(name))
        return;
    const PublishSnapshot::Chart* chart = snapshot.FindChart(name);
    if (!chart)
        return;
    // Recorded before the category test, so a sheet of another category is listed as exported
    // although it gets no entry.
    ExportedCharts.insert(chart->Config.Name);
    ++StepsTotal;
    const std::string& category = chart->Config.Category;
    if (category != "Chart" && category != "Canvas")
        return;
    const bool map = chart->Config.Type == "Geo2D";
    size_t layers = 0;
    if (EntryWriter writer = ChartEntryWriter(chart->Config.Type)) {
        ByteStream entry(false);
        entry.AddString("Category", category);
        entry.AddString("Type", chart->Config.Type);
        writer(entry, chart->FullPath, map, &layers);
        sheets.AddStream(name, entry);
    }
    // An ordinary chart depends on single columns. A negative col1 means just col0; otherwise both
    // ends are included, so 2 to 4 adds columns 2, 3 and 4. The set merges columns that several
    // charts share.
    if (!map) {
        for (const Blocks::Coordinate& source : chart->Sources) {
            if (source.sheet.empty() || source.col0 < 0)
                continue;
            std::unordered_set<int>& columns = SheetColumns[source.sheet];
            if (source.col1 < 0)
                columns.insert(static_cast<int>(source.col0));
            else
                for (int64_t c = source.col0; c <= source.col1; ++c)
                    columns.insert(static_cast<int>(c));
        }
        return;
    }
    // A map needs its source sheets whole, whatever columns the source names.
    for (const Blocks::Coordinate& source : chart->Sources) {
        if (source.sheet.empty())
            continue;
        WholeSheets.insert(source.sheet);
        ++StepsTotal;
    }
    // The count was filled in by the entry writer; it stays 0 when the map has no series, and no
    // cache names are added then.
    for (size_t layer = 0; layer < layers; ++layer) {
        GeoCacheNames.insert(GeoCacheName(name, layer));
        ++StepsTotal;
    }
}

bool IO_Dashboard::BuildDocument(const PublishSnapshot& snapshot, ByteStream& document, std::string& stopReason)
{
    const std::string& sheet = snapshot.Sheet;
    // Both checks come before any member is changed, so a refused call leaves the results of the
    // previous one in place and the document untouched.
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
    // The published model is written from the parsed records rather than copied from the file's
    // bytes.
    const ByteStream data = model.ToByteStream();

    // These members collect results across the whole build; without the reset, names from an
    // earlier dashboard would end up in this one.
    ExportedCharts = {sheet};
    WholeSheets.clear();
    SheetColumns.clear();
    LinkSheets.clear();
    LinkColumns.clear();
    GeoCacheNames.clear();
    m_progressSheet = sheet;
    m_showProgress = snapshot.ProgressShown;
    m_shown = 0.0f;
    StepsDone = 0;
    // Starts with one step per pane, matching the Step at the end of the pane loop. More is added
    // as further work is discovered.
    StepsTotal = static_cast<int32_t>(model.Panes.size());

    // One evaluation object gathers the cells of all worksheet panes, so formulas that span
    // several worksheets land in a single graph.
    DASHEVAL::DashEvalLoop recalc;
    recalc.SetupEval("", true);
    ByteStream sheets(false);
    // Worksheet entries are held back here, because the dataframes they use are known only once
    // the recalculation graph exists.
    std::map<std::string, ByteStream> spreadsheets;

    for (const DPaneBase& pane : model.Panes) {
        if (pane.Type == "DataFrame") {
            if (const Blocks::DataSConfig* config = snapshot.FindData(pane.Sheet)) {
                // Two panes may show the same sheet; its entry is written once.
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
                // The area is stored as first column, first row, last column, last row, with
                // columns counted from 0 and rows from 1. An area of 0, 1, 2, 10 covers columns 0
                // to 2 and rows 0 to 9 after the conversion, so 30 cells are queued below.
                if (area.size() == 4 && area[0] >= 0 && area[2] >= 0 && area[1] >= 1 && area[3] >= 1) {
                    const int64_t c0 = area[0], c1 = area[2], r0 = area[1] - 1, r1 = area[3] - 1;
                    for (int64_t r = r0; r <= r1; ++r)
                        for (int64_t c = c0; c <= c1; ++c)
                            recalc.AddToEval(DASHEVAL::CellKey(pane.Sheet, static_cast<long>(c), static_cast<long>(r)));
                    ByteStream entry(false);
                    entry.AddFloat("FontSize", 12.0f);
                    entry.AddDoubleVector("RowHeights", CutRange(work.RowHeights, r0, r1));
                    entry.AddDoubleVector("ColumnWidths", CutRange(work.ColumnWidths, c0, c1));
                    // Published with rows counted from 0, so the numbers differ from the
                    // worksheet's own SetArea: 0, 1, 2, 10 becomes 0, 0, 2, 9.
                    entry.AddInt64Vector("SetArea", {c0, r0, c1, r1});
                    // A worksheet shown in two panes ends up with one entry, the later pane's.
                    spreadsheets.insert_or_assign(pane.Sheet, std::move(entry));
                    ++StepsTotal;
                }
            }
        } else {
            // Every other pane type arrives here, including panes that show no sheet; AddChartData
            // returns at once for an empty name.
            AddChartData(sheets, pane.Sheet, snapshot);
        }
        Step();
    }

    // The recalculation graph of the shown areas, and the dataframes its
    // formulas read (per worksheet).
    ByteStream dag(false);
    // False skips the scan for dataframe references and, at the end, the DAG field of the
    // document.
    const bool hasCells = recalc.AddToByteStream(dag);
    std::unordered_map<std::string, std::unordered_set<std::string>> dataframeLinks;
    if (hasCells) {
        for (size_t n = 0; n < recalc.nodes.size(); ++n) {
            const DASHEVAL::DagNode& node = recalc.nodes[n];
            // Only nodes flagged as linked to a dataframe are parsed; the rest cannot add anything
            // to the lists below.
            if (!node.dfLink)
                continue;
            const DASHEVAL::DagNode::ParseView parse = node.Parse();
            const std::string worksheet = std::get<0>(recalc.ToCellKey(node.cell));
            // Tokens and kinds are read as parallel lists, as far as the shorter one goes.
            for (size_t t = 0; t < parse.tokens.size() && t < parse.kinds.size(); ++t) {
                if (!IsDataframeReference(parse.kinds[t]))
                    continue;
                Blocks::Coordinate reference;
                reference.Set(parse.tokens[t]);
                if (reference.sheet.empty())
                    continue;
                // The reference counts twice: its sheet joins the data graph as a whole, and it is
                // noted under the worksheet whose cell reads it. If a cell of worksheet A reads
                // dataframe D, then D appears in A's DFList.
                WholeSheets.insert(reference.sheet);
                dataframeLinks[worksheet].insert(reference.sheet);
            }
        }
    }
    Step();
    // A worksheet that reads no dataframe gets no DFList field at all, rather than an empty one.
    for (auto& [worksheet, entry] : spreadsheets) {
        const auto links = dataframeLinks.find(worksheet);
        if (links != dataframeLinks.end() && !links->second.empty())
            entry.AddStringVector("DFList", std::vector<std::string>(links->second.begin(), links->second.end()));
        sheets.AddStream(worksheet, entry);
        Step();
    }

    for (const auto& [name, columns] : SheetColumns) {
        LinkSheets.push_back(name);
        LinkColumns.emplace_back(columns.begin(), columns.end());
        // The sheet already has a fuller entry, for instance because a pane shows it as a table.
        // Its columns still count as links, since they were added above this test.
        if (sheets.HasRecord(name))
            continue;
        const Blocks::DataSConfig* config = snapshot.FindData(name);
        if (!config)
            continue;
        // The entry is worth writing only if a column that some chart uses has a format code.
        // Column numbers beyond the format list are ignored.
        const bool formatted = std::any_of(columns.begin(), columns.end(), [&](int c) {
            return c >= 0 && static_cast<size_t>(c) < config->ColFormat.size() &&
                   !config->ColFormat[static_cast<size_t>(c)].Code.empty();
        });
        if (!formatted)
            continue;
        // Codes of all columns are written, empty ones included, so that a position in the list
        // equals the column number.
        std::vector<std::string> codes;
        for (const ColumnFormat& format : config->ColFormat)
            codes.push_back(format.Code);
        ByteStream entry(false);
        entry.AddStringVector("NumFormat", codes);
        sheets.AddStream(name, entry);
    }
    // Positions are sorted instead of the names themselves, because LinkSheets and LinkColumns
    // must stay paired. Sorting by name makes the published order independent of how SheetColumns
    // is iterated.
    std::vector<size_t> order(LinkSheets.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return LinkSheets[a] < LinkSheets[b]; });
    {
        std::vector<std::string> names;
        std::vector<std::vector<int32_t>> columns;
        // Each position occurs exactly once in the order, so no element is moved from twice. The
        // old lists are spent after this loop and are replaced below.
        for (size_t i : order) {
            names.push_back(std::move(LinkSheets[i]));
            columns.push_back(std::move(LinkColumns[i]));
        }
        LinkSheets = std::move(names);
        LinkColumns = std::move(columns);
    }
    // Sheets that feed charts by column also belong in the data graph. This must follow the
    // reordering, which replaces the name list.
    for (const std::string& name : LinkSheets)
        WholeSheets.insert(name);
    StepsTotal += static_cast<int32_t>(LinkSheets.size());

    FormulaParser parser;
    for (const DPaneBase& pane : model.Panes) {
        if (pane.Equation.empty())
            continue;
        // A formula may be stored with or without its leading equals sign; the parser gets it
        // without.
        const std::string text = pane.Equation[0] == '=' ? pane.Equation.substr(1) : pane.Equation;
        const ParseD parse = parser.Parse(text);
        for (const Blocks::Coordinate& reference : parse.ranges) {
            // Only references to data sheets matter here. References without a sheet name, and
            // names the snapshot does not know, are passed over.
            if (reference.sheet.empty() || snapshot.TabType(reference.sheet) != Blocks::SheetManager::DataSheet)
                continue;
            WholeSheets.insert(reference.sheet);
            ++StepsTotal;
        }
    }
    for (const std::vector<std::string>& entry : model.LinkMap) {
        // An entry with fewer than two references links nothing.
        if (entry.size() < 2)
            continue;
        for (const std::string& text : entry) {
            Blocks::Coordinate reference;
            reference.Set(text);
            // Only whole-column references into data sheets count; other texts in the same entry
            // are skipped one by one.
            if (reference.IsColumn() && snapshot.TabType(reference.sheet) == Blocks::SheetManager::DataSheet) {
                WholeSheets.insert(reference.sheet);
                ++StepsTotal;
            }
        }
    }

    GlobalGraph project, local;
    project.Nodes = snapshot.GraphNodes;
    local.Reset();
    // Cuts the part that the collected sheets need out of the project's graph. WholeSheets must be
    // complete by now: a sheet added later would be missing from the published graph.
    project.ConstructGraph(std::vector<std::string>(WholeSheets.begin(), WholeSheets.end()), local);
    Step(static_cast<int32_t>(WholeSheets.size()));

    // The document is filled only here, after everything has been gathered, so the early returns
    // above leave it as the caller passed it.
    document.AddString("Tab", sheet);
    document.AddStream("Data", data);
    document.AddStream("Graph", local.ToByteStream());
    document.AddStringVector("Links", LinkSheets);
    document.AddInt32Vector2D("LinkCols", LinkColumns);
    document.AddStream("Sheets", sheets);
    // The field is absent when no shown cell needs recalculation, so a reader has to treat it as
    // optional.
    if (hasCells)
        document.AddStream("DAG", dag);
    Step();
    return true;
}
