// What the widgets of a published page send and what their values reach.
#include "dataserver/publish/WidgetFilters.h"

#include "data/looks/DateRangeText.h"
#include "data/looks/WidgetReach.h"

#include "data/records/ChartSeries.h"
#include "data/values/IO_Datetimes.h"
#include "dataserver/publish/DashboardDocument.h"
#include "dataserver/publish/WebCharts.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>

namespace DataServer {

namespace {

std::string Lower(std::string text)
{
    // The cast to unsigned char matters: tolower is undefined for a negative value other than EOF,
    // which a plain char above 127 can be.
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

// The text is checked before anything is written, so on false both items and unchecked keep what
// the caller had in them. A lone "+" or "-" is valid and gives an empty set: nothing checked, or
// nothing unchecked. Repeated items fall together in the set.
bool CheckListItems(const std::string& value, std::set<std::string>& items, bool& unchecked)
{
    if (value.empty() || (value[0] != '+' && value[0] != '-') || (value.size() > 1 && value.back() != '\n'))
        return false;
    unchecked = value[0] == '-';
    items.clear();
    // The check above guarantees a closing new line, so find always succeeds here and end + 1
    // never wraps. For "+A\nB\n", at goes 1, 3, 5: A is taken from 1 to 2, B from 3 to 4, and 5 is
    // the size, which ends the loop.
    for (size_t at = 1; at < value.size();) {
        const size_t end = value.find('\n', at);
        items.insert(value.substr(at, end - at));
        at = end + 1;
    }
    return true;
}

bool WidgetValueReads(const std::string& type, const std::string& value, std::string& why)
{
    // A store's text may end at a NUL, which would keep another value than
    // the one sent; no field of the page types one.
    if (value.find('\0') != std::string::npos) {
        why = "A widget's value may not hold a NUL character";
        return false;
    }
    // Parsed only to learn whether the text is well formed; the items are dropped. An empty value
    // is refused for a check list, as it lacks the sign, while other widget types take any text
    // without a NUL.
    std::set<std::string> items;
    bool unchecked = false;
    if (type == "Checkbox Combo - Auto Filter" && !CheckListItems(value, items, unchecked)) {
        why = "A check list's value is + and its checked items, or - and its unchecked ones, each ended by a new line";
        return false;
    }
    return true;
}

bool BoundColumn(const std::string& text, std::string& sheet, int64_t& column)
{
    const std::vector<ChartSeries::LinkReference> references = ChartSeries::LinkReferences(text);
    // Two references, a rectangle or a span such as C:D all fail here. For Orders!C:C both ends
    // are column 2, and that is the column returned.
    if (references.size() != 1 || references[0].kind != 37 || references[0].col0 != references[0].col1)
        return false;
    // Both outputs are written before the last test, so a caller may use them only when the answer
    // is true.
    sheet = references[0].sheet;
    column = references[0].col0;
    return !sheet.empty() && column >= 0;
}

namespace {

// Turns a parsed reference into the span used to test overlap. A -1 leaves that direction
// unbounded: whole columns have no row limits and whole rows no column limits. A missing second
// end (below 0) repeats the first, so a single column or row is one wide.
SheetSpan SpanOf(const ChartSeries::LinkReference& r)
{
    switch (r.kind) {
    case 35: return SheetSpan::Cell(r.sheet, r.col0, r.row0);
    case 36: return SheetSpan{r.sheet, r.col0, r.row0, r.col1, r.row1};
    case 37: return SheetSpan{r.sheet, r.col0, -1, r.col1 < 0 ? r.col0 : r.col1, -1};
    case 38: return SheetSpan{r.sheet, -1, r.row0, -1, r.row1 < 0 ? r.row0 : r.row1};
    default: return SheetSpan{r.sheet, -2, -2, -2, -2}; // meets nothing
    }
}

std::vector<SheetSpan> SpansIn(const std::string& text)
{
    std::vector<SheetSpan> spans;
    for (const ChartSeries::LinkReference& r : ChartSeries::LinkReferences(text))
        spans.push_back(SpanOf(r));
    return spans;
}

// A reference as a formula cell's parse keeps it, on the cell's own sheet
// where it names none.
std::vector<SheetSpan> CellReferenceSpans(const std::string& sheet, const std::string& reference)
{
    if (reference.find('!') != std::string::npos)
        return SpansIn(reference);
    // The sheet name is quoted, with each quote in it doubled, so that names with blanks or quotes
    // still parse: sheet Bob's with reference A1 becomes 'Bob''s'!A1.
    std::string quoted = "'";
    for (char c : sheet)
        quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return SpansIn(quoted + "'!" + reference);
}

// What each pane reads of what an evaluation writes. A card reads only the
// sheets pipelines work out, as in the program, where a card's own
// evaluator gives WIDGET no value and reads no worksheet cell.
std::vector<SheetSpan> PaneReads(const DashboardDocument& document, const DocumentPane& pane)
{
    std::vector<SheetSpan> reads;
    // Charts are looked up by sheet before the pane's type is considered, so a pane whose sheet
    // holds a chart reads just the chart's references.
    if (document.charts.count(pane.sheet)) {
        for (const ChartSeries::LinkReference& r : ChartReferences(document, pane.sheet))
            reads.push_back(SpanOf(r));
        return reads;
    }
    if (pane.type == "SpreadSheet") {
        // Only the published area counts: a change elsewhere on the worksheet does not redraw the
        // pane, and a sheet without an area reads nothing.
        if (const auto area = document.areas.find(pane.sheet); area != document.areas.end())
            reads.push_back(SheetSpan{pane.sheet, area->second.col0, area->second.row0, area->second.col1, area->second.row1});
        return reads;
    }
    if (pane.type == "DataFrame") {
        reads.push_back(SheetSpan::Whole(pane.sheet));
        return reads;
    }
    std::string line, code;
    // A card whose value line is not a formula is fixed text, which no widget can move.
    if (!CardValueLine(pane, line, code) || line[0] != '=')
        return reads;
    for (const SheetSpan& span : SpansIn(line)) {
        const auto source = document.sources.find(span.sheet);
        if (source != document.sources.end() && source->second.pipeline)
            reads.push_back(span);
    }
    return reads;
}

} // namespace

WidgetReaders DocumentWidgetReaders(const DashboardDocument& document)
{
    WidgetReaders readers;
    for (const auto& [sheet, source] : document.sources) {
        // A source with a feed but no pipeline is kept, since a change in the sheet it is fed from
        // has to pass through it; one with neither has nothing to pass on.
        if (!source.pipeline && source.feed.empty())
            continue;
        WidgetReaders::Pipeline pipeline;
        pipeline.sheet = sheet;
        pipeline.readsWidget = source.stepsCallWidget;
        if (!source.feed.empty())
            pipeline.feeds.push_back(source.feed);
        readers.pipelines.push_back(std::move(pipeline));
    }
    for (const DocumentFormulaCell& cell : document.formulaCells) {
        WidgetReaders::Cell reader;
        reader.at = SheetSpan::Cell(cell.sheet, cell.col, cell.row);
        reader.readsWidget = cell.callsWidget;
        for (const std::string& reference : cell.references)
            for (SheetSpan& span : CellReferenceSpans(cell.sheet, reference))
                reader.reads.push_back(std::move(span));
        readers.cells.push_back(std::move(reader));
    }
    return readers;
}

// The answer does not depend on which widget moved: every widget that gives a value shares one
// list, taken from widgetMoves when the document holds it and worked out otherwise.
std::vector<size_t> PanesTheWidgetMoves(const DashboardDocument& document, const DocumentPane& widget)
{
    if (!WidgetGivesValue(widget.widgetType))
        return {};
    return document.widgetMoves ? *document.widgetMoves : MovedByWidgets(document);
}

std::vector<size_t> MovedByWidgets(const DashboardDocument& document)
{
    // One entry per pane, in pane order and even when empty, because the positions in this list
    // stand for the panes' own; skipping a pane would shift all those after it.
    std::vector<std::vector<SheetSpan>> reads;
    reads.reserve(document.panes.size());
    for (const DocumentPane& pane : document.panes)
        reads.push_back(PaneReads(document, pane));
    return PanesTheMoveReaches(WhatTheMoveWrites(DocumentWidgetReaders(document)), reads);
}

WidgetValues FormulaValues(const DashboardDocument& document, const WidgetValues& values)
{
    WidgetValues out;
    for (const auto& entry : values) {
        // Values are matched to panes by name, and the first widget pane of that name decides. A
        // value whose name matches no widget is dropped, so formulas never see it.
        const auto pane = std::find_if(document.panes.begin(), document.panes.end(), [&](const DocumentPane& candidate) {
            return candidate.name == entry.first && candidate.type == "Widget";
        });
        if (pane != document.panes.end() && WidgetGivesValue(pane->widgetType))
            out.insert(entry);
    }
    return out;
}

namespace {

// One end of a date range: a date text, or the date a formula gives.
bool DateRangeEnd(const std::string& cell, IO_Datetimes::DateTime& out)
{
    std::string formula = cell;
    // Blanks and case are removed only for the comparison below, so "= Today()" matches
    // "=today()"; the evaluator and the date reader get the cell as written.
    formula.erase(std::remove(formula.begin(), formula.end(), ' '), formula.end());
    formula = Lower(formula);
    out = IO_Datetimes::DateTime();
    if (!cell.empty() && cell[0] == '=' && InstalledDocumentEvaluator()) {
        // Any formula, evaluated as the program evaluates the widget's ends.
        double serial = 0;
        std::string why;
        // Once an evaluator is installed its refusal is final: a failed formula does not fall
        // through to the two built-in ones.
        if (!InstalledDocumentEvaluator()->EvaluateDate(cell, serial, why))
            return false;
        out.FromExcelTime(serial);
        return true;
    }
    if (formula == "=today()" || formula == "=now()") {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        // tm counts years from 1900 and months from 0, so March 2024 arrives as 124 and 2. The day
        // is that of the server's local time zone, and for =TODAY() the time stays as the reset
        // above left it.
        out.year = local.tm_year + 1900;
        out.month = local.tm_mon + 1;
        out.day = local.tm_mday;
        if (formula == "=now()") {
            out.hour = local.tm_hour;
            out.minute = local.tm_min;
        }
        return true;
    }
    // Any other formula ends here as unreadable, rather than being tried as a date text.
    return !cell.empty() && cell[0] != '=' && ReadDateRangeText(cell, out);
}

} // namespace

std::string DateFieldText(const std::string& cell, bool withTime)
{
    IO_Datetimes::DateTime value;
    if (!DateRangeEnd(cell, value))
        return {};
    char text[40];
    // Fields are padded with zeros to the fixed width a browser's date field takes: 5 March 2024
    // at 9:07 gives 2024-03-05T09:07, or 2024-03-05 without the time.
    if (withTime)
        std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d", static_cast<long long>(value.year), value.month,
                      value.day, value.hour, value.minute);
    else
        std::snprintf(text, sizeof text, "%04lld-%02d-%02d", static_cast<long long>(value.year), value.month,
                      value.day);
    return text;
}

std::string DateShownText(const std::string& cell, bool withTime)
{
    IO_Datetimes::DateTime value;
    return DateRangeEnd(cell, value) ? DateRangeText(value, withTime) : std::string();
}

// Always returns two texts, from and to, with "" for an end that is empty or does not read. The
// split is at the first comma: "2024-03-05," gives a from and an empty to, and a value without a
// comma is all from.
std::vector<std::string> DateRangeTexts(const std::string& widgetType, const std::string& value)
{
    const bool withTime = widgetType == "Date & Time Range";
    const size_t comma = value.find(',');
    const std::string from = value.substr(0, comma);
    const std::string to = comma == std::string::npos ? std::string() : value.substr(comma + 1);
    // A field's value is a date, never a formula to work out.
    const auto shown = [&](const std::string& end) {
        return end.empty() || end[0] == '=' ? std::string() : DateShownText(end, withTime);
    };
    return {shown(from), shown(to)};
}

} // namespace DataServer
