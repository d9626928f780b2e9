// Rows kept by the filtering widgets of a published page.
#include "dataserver/publish/WidgetFilters.h"

#include "core/basics/StringLib.h"
#include "data/looks/ChartSeries.h"
#include "data/values/ColumnTypes.h"
#include "data/frames/ComboList.h"
#include "data/values/IO_Datetimes.h"
#include "data/frames/MiniFrad.h"
#include "dataserver/publish/DashboardDocument.h"
#include "dataserver/store/SqliteStore.h"
#include "core/basics/Report.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <iterator>
#include <mutex>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>

namespace DataServer {

namespace {

constexpr int64_t kSecond = 1000000000;
constexpr int64_t kDay = 86400 * kSecond;

int64_t Nanoseconds(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute, int64_t second)
{
    return IO_Datetimes::DaysFromCivil(year, month, day) * kDay + ((hour * 60 + minute) * 60 + second) * kSecond;
}

// A browser field's date (yyyy-mm-dd) or date and time (yyyy-mm-ddThh:mm,
// seconds optional); false for anything else.
bool FieldTime(const std::string& text, int64_t& ns, bool& withTime)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, used = 0;
    withTime = false;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &year, &month, &day, &used) != 3 || used != 10)
        return false;
    if (text.size() > 10) {
        int more = 0;
        const int read = std::sscanf(text.c_str() + 10, "T%2d:%2d%n:%2d%n", &hour, &minute, &more, &second, &more);
        if (read < 2 || size_t(10 + more) != text.size())
            return false;
        withTime = true;
    }
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59)
        return false;
    ns = Nanoseconds(year, month, day, hour, minute, second);
    return true;
}

// A date range's value, "start,end" as the page sends it: the rows from the
// start up to the end's day (or minute) inclusive. Either end may be open.
bool DateBounds(const std::string& value, int64_t& from, int64_t& to)
{
    const size_t comma = value.find(',');
    const std::string start = value.substr(0, comma), end = comma == std::string::npos ? "" : value.substr(comma + 1);
    int64_t ns = 0;
    bool withTime = false;
    bool narrows = false;
    if (FieldTime(start, ns, withTime)) {
        from = ns;
        narrows = true;
    }
    if (FieldTime(end, ns, withTime)) {
        to = ns + (withTime ? 60 * kSecond : kDay);
        narrows = true;
    }
    return narrows;
}

// The cell's date-time in ns since 1970: a date-time cell's own, a text
// cell's when it reads as one; false for any other cell.
bool CellTime(const MiniFrad& rows, int64_t column, int64_t row, IO_Datetimes::DatetimeParser& parser, int64_t& ns)
{
    if (rows.ValueIsNull(column, row))
        return false;
    const int32_t type = column < int64_t(rows.ColTypes.size()) ? rows.ColTypes[size_t(column)] : -1;
    if (type == TypeDatetime)
        return rows.ToInt64(column, row, ns, false);
    if (rows.BaseType(column) != 6)
        return false;
    std::string text;
    int count = 0;
    if (!rows.ToString(column, row, text) || text.empty() || !parser.DetectDatetime(text.data(), text.size(), count))
        return false;
    const IO_Datetimes::DateTime& t = parser.datetime;
    ns = Nanoseconds(t.year, t.month, t.day, t.hour, t.minute, t.second) + t.nanosecond;
    return true;
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Marks off the rows the filter does not keep.
void Narrow(const RowFilter& filter, const MiniFrad& rows, std::vector<char>& keep)
{
    if (filter.column < 0 || filter.column >= rows.NbCols)
        return;
    if (filter.kind == RowFilter::Checked) {
        const std::vector<std::string> texts = ColumnItemTexts(rows, filter.column);
        for (size_t r = 0; r < keep.size(); ++r)
            keep[r] = keep[r] && r < texts.size() && (filter.items.count(texts[r]) > 0) != filter.unchecked;
        return;
    }
    IO_Datetimes::DatetimeParser parser;
    std::string text;
    for (int64_t r = 0; r < rows.NbRows; ++r) {
        if (!keep[size_t(r)])
            continue;
        if (filter.kind == RowFilter::Dates) {
            int64_t ns = 0;
            keep[size_t(r)] = CellTime(rows, filter.column, r, parser, ns) && ns >= filter.from && ns < filter.to;
        } else {
            text.clear();
            if (!rows.ValueIsNull(filter.column, r))
                rows.ToString(filter.column, r, text);
            keep[size_t(r)] = Lower(text).find(filter.text) != std::string::npos;
        }
    }
}

std::atomic<int64_t> maxFilteredRows{kMaxFilteredRows};

// The most values of one check list a WHERE names; a longer list narrows in memory.
constexpr size_t kMaxConditionValues = 500;

std::string QuotedName(const std::string& name)
{
    std::string out = "\"";
    for (char c : name)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// The statement as the subquery tarvo_rows: on lines of its own, so that a
// comment that ends it ends there.
std::string Subquery(std::string statement)
{
    while (!statement.empty() && (std::isspace(static_cast<unsigned char>(statement.back())) || statement.back() == ';'))
        statement.pop_back();
    return "SELECT * FROM (\n" + statement + "\n) AS tarvo_rows";
}

// The column's name when the subquery's columns name it alone (the stores
// read names without regard to case); "" when they do not.
std::string OnlyName(const MiniFrad& probe, int64_t column)
{
    if (column < 0 || column >= probe.NbCols || size_t(column) >= probe.ColNames.size())
        return {};
    const std::string name = probe.ColNames[size_t(column)];
    if (name.empty())
        return {};
    for (size_t c = 0; c < probe.ColNames.size(); ++c)
        if (int64_t(c) != column && Lower(probe.ColNames[c]) == Lower(name))
            return {};
    return name;
}

int32_t ColumnType(const MiniFrad& rows, int64_t column)
{
    return column >= 0 && size_t(column) < rows.ColTypes.size() ? rows.ColTypes[size_t(column)] : -1;
}

// Whether a check list's WHERE compares the column's cells as whole numbers.
bool WholeNumbers(const RowFilter& filter, int32_t type)
{
    return filter.kind == RowFilter::Checked && (type == TypeInt || type == TypeBigInt);
}

// Whether a filter's WHERE read the column as what it is in the rows read.
bool HeldAsRead(const RowFilter& filter, const MiniFrad& probe, const MiniFrad& rows)
{
    const int32_t assumed = ColumnType(probe, filter.column), read = ColumnType(rows, filter.column);
    if (filter.kind == RowFilter::Dates)
        return read == TypeDatetime;
    if (WholeNumbers(filter, assumed))
        return read == assumed;
    return IsColumnTypeId(read) && ColumnBaseTypeOf(read) == BaseText && IsColumnTypeId(assumed) &&
           ColumnBaseTypeOf(assumed) == BaseText;
}

// The whole number an item names as a whole-number cell's item text (the
// integer's shortest decimal, as ColumnItemTexts writes it); false for any
// other text, which no such cell shows.
bool ItemInteger(const std::string& item, int64_t& value)
{
    const char* end = item.data() + item.size();
    const auto read = std::from_chars(item.data(), end, value);
    if (read.ec != std::errc() || read.ptr != end)
        return false;
    char text[24];
    const auto written = std::to_chars(text, text + sizeof text, value);
    return std::string(text, written.ptr) == item;
}

// A check list of a whole-number column: the rows whose cell shows one of
// the items (or none of them, unchecked), compared as the rows read show
// them. A null cell, and in a 32-bit column a value past 32 bits, shows the
// column's null text, as the list itself lists it (kComboNullItem), and the
// number that marks it names no cell; "" and any other item that is no
// integer's text match no row. SQLite keeps a value of another kind in a column declared
// whole: the read takes a real's whole part (a null past 64 bits) and a
// text's leading integer, as its CAST does; PostgreSQL's cells are whole,
// its booleans read as 1 and 0 in a 32-bit column, as their CAST gives.
std::string WholeNumberCondition(const RowFilter& filter, const std::string& column, int32_t type, bool sqlite,
                                 const std::function<std::string(std::string)>& parameter)
{
    const bool narrow = type == TypeInt;
    const int64_t least = narrow ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int64_t>::min();
    const int64_t most = narrow ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int64_t>::max();
    std::string list;
    for (const std::string& item : filter.items) {
        int64_t value = 0;
        if (item == kComboNullItem)
            list += (list.empty() ? "" : ", ") + ("CAST(" + parameter(std::to_string(least)) + " AS BIGINT)");
        else if (ItemInteger(item, value) && value > least && value <= most)
            list += (list.empty() ? "" : ", ") + ("CAST(" + parameter(item) + " AS BIGINT)");
    }
    if (list.empty())
        return filter.unchecked ? "1 = 1" : "1 = 0";
    const std::string whole = sqlite ? "(CASE WHEN typeof(" + column + ") = 'real' AND NOT (" + column +
                                           " >= -9223372036854775808.0 AND " + column +
                                           " < 9223372036854775808.0) THEN NULL ELSE CAST(" + column +
                                           " AS INTEGER) END)"
                                     : narrow ? "CAST(" + column + " AS INTEGER)"
                                              : column;
    // What the cell shows, never NULL, so that NOT IN keeps what it should.
    const std::string shown =
        narrow ? "(CASE WHEN " + whole + " >= -2147483648 AND " + whole + " <= 2147483647 THEN " + whole +
                     " ELSE -2147483648 END)"
               : "COALESCE(" + whole + ", CAST(" + parameter(std::to_string(least)) + " AS BIGINT))";
    return "(" + shown + (filter.unchecked ? " NOT IN (" : " IN (") + list + "))";
}

// The notes of rows left out the log has said, under the limit in force.
std::mutex saidLock;
std::set<std::string> said;

// Says a note of rows left out in the log, once for each sheet and note.
void LogNoteOnce(const std::string& group, const std::string& sheet, const std::string& note)
{
    const std::string key = group + "\n" + sheet + "\n" + note;
    {
        std::lock_guard<std::mutex> hold(saidLock);
        if (said.size() > 10000)
            said.clear();
        if (!said.insert(key).second)
            return;
    }
    Report::Warning("web filters of " + group + ": " + note);
}

} // namespace

int64_t MaxFilteredRows() { return maxFilteredRows.load(); }

void SetMaxFilteredRows(int64_t rows)
{
    maxFilteredRows.store(std::max<int64_t>(rows, 1));
    std::lock_guard<std::mutex> hold(saidLock);
    said.clear(); // what is left out under a new limit is said again
}

std::string FilterCondition(const RowFilter& filter, const MiniFrad& probe, const Store& store,
                            std::vector<std::string>& parameters)
{
    const std::string name = OnlyName(probe, filter.column);
    const int32_t type = ColumnType(probe, filter.column);
    if (name.empty() || !IsColumnTypeId(type))
        return {};
    const std::string column = "tarvo_rows." + QuotedName(name);
    const auto parameter = [&](std::string value) {
        parameters.push_back(std::move(value));
        return store.QueryParameter(parameters.size());
    };
    if (filter.kind == RowFilter::Dates) {
        if (type != TypeDatetime)
            return {};
        std::string condition;
        if (filter.from != std::numeric_limits<int64_t>::min())
            condition = column + " >= CAST(" + parameter(std::to_string(filter.from)) + " AS BIGINT)";
        if (filter.to != std::numeric_limits<int64_t>::max())
            condition += (condition.empty() ? "" : " AND ") + column + " < CAST(" +
                         parameter(std::to_string(filter.to)) + " AS BIGINT)";
        return condition.empty() ? "1 = 1" : "(" + condition + ")";
    }
    const bool sqlite = dynamic_cast<const SqliteStore*>(&store) != nullptr;
    if (WholeNumbers(filter, type))
        return filter.items.size() > kMaxConditionValues
                   ? std::string()
                   : WholeNumberCondition(filter, column, type, sqlite, parameter);
    // A check list of reals stays here: an item is its value's text to a few
    // decimals, which many values show alike, so no list of values in a WHERE
    // keeps exactly the rows whose text it is.
    if (ColumnBaseTypeOf(type) != BaseText)
        return {};
    if (filter.kind == RowFilter::Search) {
        // Both sides lowered alike, so a search is as blind to case as the
        // store's lower() is; % and _ of the text are themselves.
        std::string pattern = "%";
        for (char c : filter.text) {
            if (c == '%' || c == '_' || c == '\\')
                pattern += '\\';
            pattern += c;
        }
        pattern += '%';
        return "lower(" + column + ") LIKE lower(" + parameter(pattern) + ") ESCAPE '\\'";
    }
    // A check list: an empty cell's item is "", as the list shows it. On
    // SQLite a column the statement works out has no declared type, so the
    // probe takes it for text while its cells may be numbers, which equal no
    // text: the cells are compared as their text, and a read whose column
    // is not text after all is narrowed here instead (HeldAsRead).
    if (filter.items.size() > kMaxConditionValues)
        return {};
    const std::string cell = sqlite ? "CAST(" + column + " AS TEXT)" : column;
    const bool empty = filter.items.count("") > 0;
    std::string list;
    for (const std::string& item : filter.items)
        if (!item.empty())
            list += (list.empty() ? "" : ", ") + parameter(item);
    const std::string blank = "(" + cell + " IS NULL OR " + cell + " = '')";
    if (!filter.unchecked) {
        if (list.empty())
            return empty ? blank : "1 = 0";
        return "(" + cell + " IN (" + list + ")" + (empty ? " OR " + blank : "") + ")";
    }
    const std::string outside = list.empty() ? "" : cell + " NOT IN (" + list + ")";
    if (empty)
        return "(" + cell + " IS NOT NULL AND " + cell + " <> ''" + (outside.empty() ? "" : " AND " + outside) + ")";
    return outside.empty() ? "1 = 1" : "(" + cell + " IS NULL OR " + outside + ")";
}

bool ReadFilteredRows(Store& store, const std::string& group, const std::string& statement, const std::string& sheet,
                      const std::vector<RowFilter>& filters, QueryLimits limits, int64_t wanted, MiniFrad& rows,
                      std::string& note, std::string& error)
{
    note.clear();
    if (!FiltersSheet(filters, sheet)) {
        limits.takeRows = wanted;
        return store.Query(group, statement, limits, rows, error);
    }
    // The columns the WHERE names and their types, as the statement
    // declares them: read without a row, so that no sort or sum of the
    // statement runs for them.
    const std::string subquery = Subquery(statement);
    QueryLimits probeLimits = limits;
    probeLimits.takeRows = 0;
    MiniFrad probe;
    std::string ignored;
    const bool probed = store.Query(group, subquery + " LIMIT 0", probeLimits, probe, ignored);
    std::vector<std::string> conditions, parameters;
    std::vector<RowFilter> held, left;
    for (const RowFilter& filter : filters) {
        if (filter.sheet != sheet)
            continue;
        const size_t given = parameters.size();
        const std::string condition = probed ? FilterCondition(filter, probe, store, parameters) : std::string();
        if (condition.empty()) {
            parameters.resize(given);
            left.push_back(filter);
        } else {
            conditions.push_back(condition);
            held.push_back(filter);
        }
    }
    const int64_t most = MaxFilteredRows();
    bool narrowed = false;
    if (!conditions.empty()) {
        std::string where;
        for (const std::string& condition : conditions)
            where += (where.empty() ? "" : " AND ") + condition;
        limits.takeRows = left.empty() ? wanted : most + 1;
        MiniFrad narrowedRows;
        narrowed = store.Query(group, subquery + " WHERE " + where, limits, narrowedRows, ignored, parameters) &&
                   std::all_of(held.begin(), held.end(),
                               [&](const RowFilter& f) { return HeldAsRead(f, probe, narrowedRows); });
        if (narrowed)
            rows = std::move(narrowedRows);
    }
    if (!narrowed) {
        // The statement as it stands; every filter narrows its first rows.
        left.clear();
        std::copy_if(filters.begin(), filters.end(), std::back_inserter(left),
                     [&](const RowFilter& f) { return f.sheet == sheet; });
        limits.takeRows = most + 1;
        if (!store.Query(group, statement, limits, rows, error))
            return false;
    }
    if (left.empty())
        return true;
    const bool cut = rows.NbRows > most;
    if (cut)
        rows.DecreaseRows(rows.NbRows - most);
    MiniFrad kept;
    if (FilterRows(left, sheet, rows, kept))
        rows = std::move(kept);
    if (cut) {
        note = "Showing the first " + std::to_string(rows.NbRows) + " matching rows of the first " +
                    std::to_string(most) + " rows of " + sheet;
        LogNoteOnce(group, sheet, note);
    }
    return true;
}

bool CheckListItems(const std::string& value, std::set<std::string>& items, bool& unchecked)
{
    if (value.empty() || (value[0] != '+' && value[0] != '-') || (value.size() > 1 && value.back() != '\n'))
        return false;
    unchecked = value[0] == '-';
    items.clear();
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
    std::set<std::string> items;
    bool unchecked = false;
    if (type == "Checkbox Combo - Auto Filter" && !CheckListItems(value, items, unchecked)) {
        why = "A check list's value is + and its checked items, or - and its unchecked ones, each ended by a new line";
        return false;
    }
    return true;
}

bool WidgetFiltersRows(const std::string& type)
{
    return type == "Checkbox Combo - Auto Filter" || type == "Date Range" || type == "Date & Time Range" ||
           type == "Text - Search Box";
}

bool BoundColumn(const std::string& text, std::string& sheet, int64_t& column)
{
    const std::vector<ChartSeries::LinkReference> references = ChartSeries::LinkReferences(text);
    if (references.size() != 1 || references[0].kind != 37 || references[0].col0 != references[0].col1)
        return false;
    sheet = references[0].sheet;
    column = references[0].col0;
    return !sheet.empty() && column >= 0;
}

std::vector<RowFilter> WidgetRowFilters(const DashboardDocument& document, const WidgetValues& values)
{
    std::vector<RowFilter> filters;
    for (const DocumentPane& p : document.panes) {
        if (p.type != "Widget" || !WidgetFiltersRows(p.widgetType))
            continue;
        const auto value = values.find(p.name);
        RowFilter filter;
        if (value == values.end() || !BoundColumn(p.widgetColumn, filter.sheet, filter.column))
            continue;
        if (p.widgetType == "Checkbox Combo - Auto Filter") {
            filter.kind = RowFilter::Checked;
            if (!CheckListItems(value->second, filter.items, filter.unchecked))
                continue;
        } else if (p.widgetType == "Text - Search Box") {
            filter.kind = RowFilter::Search;
            filter.text = Lower(value->second);
            if (filter.text.empty())
                continue;
        } else {
            filter.kind = RowFilter::Dates;
            if (!DateBounds(value->second, filter.from, filter.to))
                continue;
        }
        filters.push_back(std::move(filter));
    }
    return filters;
}

bool FiltersSheet(const std::vector<RowFilter>& filters, const std::string& sheet)
{
    return std::any_of(filters.begin(), filters.end(), [&](const RowFilter& f) { return f.sheet == sheet; });
}

bool FilterRows(const std::vector<RowFilter>& filters, const std::string& sheet, const MiniFrad& rows, MiniFrad& kept)
{
    if (!FiltersSheet(filters, sheet) || !rows.Initialised)
        return false;
    std::vector<char> keep(size_t(std::max<int64_t>(rows.NbRows, 0)), 1);
    for (const RowFilter& filter : filters)
        if (filter.sheet == sheet)
            Narrow(filter, rows, keep);
    std::vector<int64_t> chosen;
    for (size_t r = 0; r < keep.size(); ++r)
        if (keep[r])
            chosen.push_back(int64_t(r));
    kept = rows.GenerateFromRows<int64_t>(chosen.data(), int64_t(chosen.size()), rows.Name, "");
    return true;
}

namespace {

// Whether a card's formula reads a sheet whose rows a pipeline works out:
// the one way a card's value follows a widget, as in the program, where a
// card's own evaluator gives WIDGET no value and reads no worksheet cell.
bool CardReadsPipeline(const DashboardDocument& document, const DocumentPane& pane)
{
    std::string line, code;
    if (!CardValueLine(pane, line, code) || line[0] != '=')
        return false;
    for (const std::string& sheet : SheetsNamedIn(document, line)) {
        const auto source = document.sources.find(sheet);
        if (source != document.sources.end() && source->second.pipeline)
            return true;
    }
    return false;
}

} // namespace

std::vector<size_t> PanesTheWidgetMoves(const DashboardDocument& document, const DocumentPane& widget)
{
    std::vector<size_t> panes;
    std::string sheet;
    int64_t column = -1;
    const bool filters = WidgetFiltersRows(widget.widgetType) && BoundColumn(widget.widgetColumn, sheet, column);
    if (!filters && !WidgetGivesValue(widget.widgetType))
        return panes;
    for (size_t i = 0; i < document.panes.size(); ++i) {
        const DocumentPane& p = document.panes[i];
        const auto source = document.sources.find(p.sheet);
        const bool chart = document.charts.count(p.sheet) > 0;
        const bool moved =
            filters ? chart || (p.type == "DataFrame" && p.sheet == sheet)
                    : chart || (p.type == "SpreadSheet" && document.areas.count(p.sheet)) ||
                          (p.type == "DataFrame" && source != document.sources.end() && source->second.pipeline) ||
                          CardReadsPipeline(document, p);
        if (moved)
            panes.push_back(i);
    }
    return panes;
}

WidgetValues FormulaValues(const DashboardDocument& document, const WidgetValues& values)
{
    WidgetValues out;
    for (const auto& entry : values) {
        const auto pane = std::find_if(document.panes.begin(), document.panes.end(),
                                       [&](const DocumentPane& p) { return p.name == entry.first && p.type == "Widget"; });
        if (pane != document.panes.end() && WidgetGivesValue(pane->widgetType))
            out.insert(entry);
    }
    return out;
}

std::string DateFieldText(const std::string& cell, bool withTime)
{
    std::string formula = cell;
    formula.erase(std::remove(formula.begin(), formula.end(), ' '), formula.end());
    formula = Lower(formula);
    int64_t year = 0;
    int32_t month = 0, day = 0, hour = 0, minute = 0;
    if (!cell.empty() && cell[0] == '=' && InstalledDocumentEvaluator()) {
        // Any formula, evaluated as the program evaluates the widget's ends.
        double serial = 0;
        std::string why;
        if (!InstalledDocumentEvaluator()->EvaluateDate(cell, serial, why))
            return {};
        IO_Datetimes::DateTime value;
        value.FromExcelTime(serial);
        year = value.year;
        month = value.month;
        day = value.day;
        hour = value.hour;
        minute = value.minute;
    } else if (formula == "=today()" || formula == "=now()") {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        year = local.tm_year + 1900;
        month = local.tm_mon + 1;
        day = local.tm_mday;
        if (formula == "=now()") {
            hour = local.tm_hour;
            minute = local.tm_min;
        }
    } else {
        IO_Datetimes::DatetimeParser parser;
        int count = 0;
        if (cell.empty() || cell[0] == '=' || !parser.DetectDatetime(cell.data(), cell.size(), count))
            return {};
        year = parser.datetime.year;
        month = parser.datetime.month;
        day = parser.datetime.day;
        hour = parser.datetime.hour;
        minute = parser.datetime.minute;
    }
    char text[40];
    if (withTime)
        std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d", static_cast<long long>(year), month, day, hour,
                      minute);
    else
        std::snprintf(text, sizeof text, "%04lld-%02d-%02d", static_cast<long long>(year), month, day);
    return text;
}

} // namespace DataServer
