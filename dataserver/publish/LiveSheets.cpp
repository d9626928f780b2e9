// The live sheets of a published dashboard as its charts read them: each
// read once through the statement guard (every row of the columns its
// charts link to, kept for the group's data version), or from the evaluation.
#include "dataserver/publish/WebCharts.h"

#include "core/basics/StringLib.h"
#include "data/values/ColumnTypes.h"

#include <algorithm>
#include <cstdlib>

namespace DataServer {

// The table keeps a pointer to the rows and no copy, so the rows must outlive it. With m_types
// left empty, the lookups below take a shown column number as the stored one.
RowsTable::RowsTable(const MiniFrad& rows) : m_rows(&rows) {}

// Here a statement's columns and the stored ones can differ: columns[i] is the place of column i
// in rows, or -1 where it was not read, while types covers every column of the statement, read or
// not.
RowsTable::RowsTable(const MiniFrad& rows, std::vector<int64_t> columns, std::vector<int32_t> types)
    : m_rows(&rows), m_columns(std::move(columns)), m_types(std::move(types))
{
}

int64_t RowsTable::Rows() const { return m_rows->NbRows; }

int64_t RowsTable::StoredColumn(int64_t shown) const
{
    const int64_t count = m_types.empty() ? m_rows->NbCols : int64_t(m_types.size());
    return shown >= 0 && shown < count ? shown : -1;
}

bool RowsTable::Holds(int64_t column) const { return At(column) >= 0; }

int64_t RowsTable::At(int64_t column) const
{
    if (m_types.empty())
        return column >= 0 && column < m_rows->NbCols ? column : -1;
    return column >= 0 && size_t(column) < m_columns.size() ? m_columns[size_t(column)] : -1;
}

bool RowsTable::IsDateColumn(int64_t column) const
{
    const std::vector<int32_t>& types = m_types.empty() ? m_rows->ColTypes : m_types;
    return column >= 0 && size_t(column) < types.size() && types[size_t(column)] == TypeDatetime;
}

bool RowsTable::IsNumberColumn(int64_t column) const
{
    const std::vector<int32_t>& types = m_types.empty() ? m_rows->ColTypes : m_types;
    if (column < 0 || size_t(column) >= types.size() || IsDateColumn(column))
        return false;
    const int32_t type = types[size_t(column)];
    return IsColumnTypeId(type) && column_types_lookup[type].IsNumeric;
}

bool RowsTable::Numbers(int64_t shown, std::vector<double>& values) const
{
    // A column outside the statement fails at once. One inside it that is not held is fetched
    // through readMore, and the call fails only if that is unset or cannot bring the column.
    if (StoredColumn(shown) < 0 || (!Holds(shown) && !(readMore && readMore(shown))))
        return false;
    // The rows and the column's place are looked up only after readMore has run, because a further
    // reading points this table at other rows, with the columns in other places. A reference taken
    // earlier would refer to the rows that were replaced.
    const MiniFrad& rows = *m_rows;
    const int64_t column = At(shown);
    // Each row gets a slot that starts as the null value. A null, or a value that does not
    // convert, leaves its slot as it is, so slot r stays row r in every column a chart reads.
    values.assign(size_t(rows.NbRows), _null_value_bigfloat);
    // A 4-byte float is the value its own shortest form reads as, as its
    // cell shows it, not the double it widens to (8.62, not 8.6199998...).
    const bool single = size_t(column) < rows.ColTypes.size() && rows.ColTypes[size_t(column)] == TypeFloat;
    for (int64_t r = 0; r < rows.NbRows; ++r) {
        double value = 0.0;
        if (rows.ValueIsNull(column, r) || !rows.ToDouble(column, r, value, true))
            continue;
        values[size_t(r)] = single ? std::strtod(SLib::STR_Shortest(float(value)).c_str(), nullptr) : value;
    }
    return true;
}

bool RowsTable::Texts(int64_t shown, int64_t count, std::vector<std::string>& texts) const
{
    if (StoredColumn(shown) < 0 || (!Holds(shown) && !(readMore && readMore(shown))))
        return false;
    const MiniFrad& rows = *m_rows;
    const int64_t column = At(shown);
    const int64_t last = std::min(count, rows.NbRows);
    for (int64_t r = 0; r < last; ++r) {
        std::string text;
        if (!rows.ValueIsNull(column, r))
            rows.ToString(column, r, text);
        texts.push_back(std::move(text));
    }
    return true;
}

namespace {

// A count with its thousands apart: 1,000,000.
std::string Grouped(int64_t count)
{
    std::string digits = std::to_string(count), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before a digit when the digits from it to the end number a multiple of
        // three: 1234567 takes one before the 2 and one before the 5. The test for the minus sign
        // keeps -123456 from becoming -,123,456.
        if (i > 0 && (digits.size() - i) % 3 == 0 && digits[i - 1] != '-')
            out += ',';
        out += digits[i];
    }
    return out;
}

std::string CacheKey(const std::string& group, const std::string& statement) { return group + "\n" + statement; }

} // namespace

// An entry answers only at the exact version asked for and only when it holds every wanted column;
// a -1, which stands for a whole row, never matches. The rows are shared, so they stay alive for
// the caller even if the entry is dropped later.
std::shared_ptr<const SheetRows> ChartRowsCache::Find(const std::string& group, const std::string& statement,
                                                      int64_t version, const std::set<int64_t>& wanted)
{
    std::lock_guard<std::mutex> lock(m_lock);
    const auto found = m_entries.find(CacheKey(group, statement));
    if (found == m_entries.end() || found->second.version != version)
        return nullptr;
    const SheetRows& rows = *found->second.rows;
    for (int64_t column : wanted)
        if (column < 0 || size_t(column) >= rows.columns.size() || rows.columns[size_t(column)] < 0)
            return nullptr;
    found->second.used = ++m_clock;
    return found->second.rows;
}

void ChartRowsCache::Keep(const std::string& group, const std::string& statement, int64_t version,
                          std::shared_ptr<const SheetRows> rows)
{
    std::lock_guard<std::mutex> lock(m_lock);
    ++m_reads;
    const std::string key = CacheKey(group, statement);
    const auto found = m_entries.find(key);
    // An entry under the same key goes first, and its bytes with it, whatever its version. A
    // statement of a group thus has at most one entry, and m_bytes stays the sum over the entries
    // held.
    if (found != m_entries.end()) {
        m_bytes -= found->second.rows->Bytes();
        m_entries.erase(found);
    }
    const uint64_t bytes = rows->Bytes();
    if (bytes > m_maxBytes)
        return;
    // The least recently used entries go until the new one fits: with a bound of 100, entries of
    // 50 and 40 and a new one of 30, only the older is dropped. The new one alone is within the
    // bound by now, so the loop ends with an empty cache at the latest.
    while (m_bytes + bytes > m_maxBytes && !m_entries.empty()) {
        auto oldest = std::min_element(m_entries.begin(), m_entries.end(),
                                       [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
        m_bytes -= oldest->second.rows->Bytes();
        m_entries.erase(oldest);
    }
    m_bytes += bytes;
    m_entries[key] = Entry{version, std::move(rows), ++m_clock};
}

uint64_t ChartRowsCache::Reads() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_reads;
}

uint64_t ChartRowsCache::Bytes() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_bytes;
}

namespace {

// Every text of a chart's records that may link to a sheet.
std::vector<std::string> ChartTexts(const DocumentChart& c)
{
    // LinkedColumns and ChartSheets both work from this list. A linking text left out of it would
    // be missed when the columns to read are gathered and when a sheet's readers are counted, so a
    // new kind of record needs its texts added here.
    std::vector<std::string> out = {c.details.Title};
    const auto add = [&](std::initializer_list<const std::string*> texts) {
        for (const std::string* t : texts)
            out.push_back(*t);
    };
    for (const BarChartData& r : c.bars)
        add({&r.Name, &r.Values, &r.Labels});
    for (const PieChartData& r : c.pies)
        add({&r.Name, &r.Values, &r.Labels});
    for (const LinePlotData& r : c.lines)
        add({&r.Name, &r.Values, &r.Labels});
    for (const ScatterPlotData& r : c.scatters)
        add({&r.Name, &r.Labels, &r.XValues, &r.YValues, &r.ZValues});
    for (const BubblePlotData& r : c.bubbles)
        add({&r.Name, &r.Labels, &r.XValues, &r.YValues, &r.ZValues});
    for (const VennData& r : c.venns) {
        add({&r.Name, &r.Labels});
        out.insert(out.end(), r.Values.begin(), r.Values.end());
    }
    for (const WordCloudData& r : c.words)
        add({&r.Words, &r.Freqs, &r.Sents});
    for (const Geo2DData& m : c.maps) {
        for (const Geo2DShapeLayerData& l : m.ShapeLayerData)
            add({&l.Locations, &l.ColorValues, &l.TimeValues});
        for (const Geo2DCoordLayerData& l : m.CoordLayerData)
            add({&l.Name, &l.Lat, &l.Lon, &l.Radius, &l.Color});
    }
    return out;
}

// The columns of each sheet the document's charts link to; a whole row
// links to every column (-1).
std::map<std::string, std::set<int64_t>> LinkedColumns(const DashboardDocument& document)
{
    std::map<std::string, std::set<int64_t>> out;
    for (const auto& [sheet, chart] : document.chartRecords)
        for (const std::string& text : ChartTexts(chart)) {
            if (ChartSeries::TextKind(text) != 2)
                continue;
            for (const ChartSeries::LinkReference& r : ChartSeries::LinkReferences(text)) {
                std::set<int64_t>& columns = out[r.sheet];
                if (r.kind == 38 || r.col0 < 0) {
                    columns.insert(-1);
                    continue;
                }
                // A cell or a range reads its first column, whole columns each.
                const int64_t last = r.kind == 37 && r.col1 >= r.col0 ? std::min(r.col1, r.col0 + 4096) : r.col0;
                // A link over columns 2 to 5 adds 2, 3, 4 and 5. The cap keeps the set small for a
                // link that runs very far to the right; a column past it can still be fetched
                // later through readMore.
                for (int64_t column = r.col0; column <= last; ++column)
                    columns.insert(column);
            }
        }
    return out;
}

// A statement without the semicolon and spaces that may end it, to stand
// inside another.
std::string InnerStatement(std::string body)
{
    // A statement ending in several semicolons and spaces loses them all. One left at the end
    // would close the statement inside the parentheses that the callers put around it.
    while (!body.empty() && (body.back() == ';' || std::isspace(static_cast<unsigned char>(body.back()))))
        body.pop_back();
    return body;
}

// A statement of the statement's columns wanted alone, each by its name;
// none where a name repeats (it would name two columns).
std::string ColumnsStatement(const std::string& statement, const MiniFrad& probe, const std::set<int64_t>& wanted)
{
    const std::string body = InnerStatement(statement);
    std::string list;
    for (int64_t column : wanted) {
        const std::string& name = probe.ColNames[size_t(column)];
        if (std::count(probe.ColNames.begin(), probe.ColNames.end(), name) != 1)
            return {};
        list += (list.empty() ? "" : ", ") + QuoteIdentifier(name);
    }
    return "SELECT " + list + " FROM (" + body + ") AS tarvo_chart_rows";
}

} // namespace

LiveSheets::LiveSheets(Store& store, const DashboardDocument& document, std::string alias, std::string group,
                       QueryLimits limits, const EvaluatedDocument* evaluated, ChartRowsCache* cache)
    : m_store(store), m_document(document), m_alias(std::move(alias)), m_group(std::move(group)), m_limits(limits),
      m_evaluated(evaluated), m_cache(cache), m_linked(LinkedColumns(document))
{
    // Past the most rows a statement may read, the first of them are counted
    // and the page says so, rather than the chart being refused.
    if (m_limits.takeRows < 0 || m_limits.takeRows > m_limits.maxRows)
        m_limits.takeRows = m_limits.maxRows;
}

std::string LiveSheets::CutNote() const
{
    // With 1000 rows kept of 2500 in Sales, the note reads: Only the first 1,000 of 2,500 rows of
    // Sales are counted. The total is left out where it could not be counted. A table from the
    // evaluation has no live rows and adds nothing.
    std::string note;
    for (const std::string& sheet : m_read) {
        const auto found = m_loaded.find(sheet);
        if (found != m_loaded.end() && found->second.live && found->second.live->cut)
        {
            const SheetRows& rows = *found->second.live;
            note += (note.empty() ? "" : " ") + std::string("Only the first ") + Grouped(rows.rows.NbRows) +
                    (rows.rowsInAll > 0 ? " of " + Grouped(rows.rowsInAll) : std::string()) + " rows of " + sheet +
                    " are counted.";
        }
    }
    return note;
}

void LiveSheets::Note(const std::string& why)
{
    // A reason already contained in m_why is not added again, so a chart that asks several times
    // for the same unavailable cells gives the reason once.
    if (m_why.find(why) == std::string::npos)
        m_why += (m_why.empty() ? "" : "; ") + why;
}

int LiveSheets::SheetKind(const std::string& sheet)
{
    // Worksheets are looked up first because Table may read the sheet's rows: asking for the kind
    // of a data sheet leaves it loaded, or known as failed, for the calls that follow.
    if (m_document.worksheets.count(sheet) || (m_evaluated && m_evaluated->worksheets.count(sheet)))
        return WorkSheet;
    if (Table(sheet))
        return DataSheet;
    return None;
}

std::vector<std::vector<ChartSeries::SeriesCell>> LiveSheets::Cells(const ChartSeries::LinkReference& r)
{
    // A single cell (kind 35) or a range (36); the desktop reads no other.
    if (r.kind != 35 && r.kind != 36)
        return {};
    const auto sheet = m_evaluated ? m_evaluated->worksheets.find(r.sheet) : decltype(m_evaluated->worksheets.end())();
    if (!m_evaluated || sheet == m_evaluated->worksheets.end()) {
        Note(m_evaluated ? "The cells of " + r.sheet + " are not part of the published dashboard"
                         : "The cells of " + r.sheet + " are not evaluated on this server");
        return {};
    }
    const int64_t c0 = r.col0, r0 = r.row0;
    const int64_t c1 = r.kind == 35 || r.col1 < 0 ? r.col0 : r.col1;
    const int64_t r1 = r.kind == 35 || r.row1 < 0 ? r.row0 : r.row1;
    if (c0 < 0 || r0 < 0 || c1 < c0 || r1 < r0)
        return {};
    // The bound is divided instead of the sides being multiplied, since the product of two very
    // large sides could overflow. Both sides are at least 1 here, and in whole numbers the two
    // forms give the same answer.
    if ((c1 - c0 + 1) > kMaxAreaCells / (r1 - r0 + 1)) {
        Note("A chart reads more cells of " + r.sheet + " than the web shows");
        return {};
    }
    std::vector<std::vector<ChartSeries::SeriesCell>> out;
    for (int64_t row = r0; row <= r1; ++row) {
        out.emplace_back();
        for (int64_t column = c0; column <= c1; ++column) {
            const EvaluatedCell* cell = sheet->second.Find(column, row);
            out.back().push_back(cell ? ChartSeries::SeriesCell{cell->value, cell->display} : ChartSeries::SeriesCell{});
        }
    }
    return out;
}

const EvaluatedCell* LiveSheets::Cell(const std::string& sheet, int64_t column, int64_t row) const
{
    if (!m_evaluated)
        return nullptr;
    const auto found = m_evaluated->worksheets.find(sheet);
    return found == m_evaluated->worksheets.end() ? nullptr : found->second.Find(column, row);
}

// Fills loaded.live with rows for the wanted columns, from the cache or the store; an empty set
// asks for the whole statement. On failure the rows held before stay in place, so a table over
// them still works. After a success the caller must run TableOfLive, since the table may still
// point at rows that have been released.
bool LiveSheets::ReadLive(const std::string& sheet, Loaded& loaded, std::set<int64_t> wanted)
{
    // The version is read before the rows: rows written meanwhile move it
    // past what the cache records, and the next reading reads them again.
    if (m_version < 0)
        m_version = m_store.DataVersion(m_group);
    if (m_cache && !wanted.empty())
        if (std::shared_ptr<const SheetRows> kept = m_cache->Find(m_group, loaded.statement, m_version, wanted)) {
            // Counted in the cache's own bound.
            Replace(loaded, std::move(kept), 0);
            return true;
        }
    // Charged before it is read: the reading holds no more than is free of
    // the account's share and of the server's bound, and fails past it.
    QueryLimits limits = m_limits;
    uint64_t charged = 0;
    std::string full;
    if (m_charge.take) {
        // The bytes granted become the query's own limit, and 0 means that none are free. From
        // here on each return has to settle them: the failures do so through the lambda below, the
        // success once the size of the rows is known.
        charged = m_charge.take(m_limits.maxBytes, full);
        if (charged == 0) {
            Note("The rows of " + sheet + " are not read now: " + full);
            return false;
        }
        limits.maxBytes = charged;
    }
    const auto failed = [&](const std::string& why) {
        if (charged > 0)
            m_charge.settle(charged, 0);
        // Fewer bytes than a statement may read were free: the page says why.
        const uint64_t mebibytes = (charged + (uint64_t(1) << 20) - 1) >> 20;
        // The longer wording appears only when the error is exactly the one for a limit of the
        // charged bytes and that limit was below the usual one; other errors are passed on as they
        // came. The figure is rounded up, so 1.5 MiB shows as 2.
        Note("The rows of " + sheet + " could not be read: " + why +
             (charged > 0 && charged < m_limits.maxBytes && why == ByteLimitText(charged)
                  ? " (this page load could hold " + std::to_string(mebibytes) + " MiB of them now: " + full + ")"
                  : std::string()));
        return false;
    };
    // The sheet's columns, their names and types, from its first row.
    std::string why;
    QueryLimits first = m_limits;
    first.takeRows = 1;
    MiniFrad probe;
    if (!m_store.Query(m_group, loaded.statement, first, probe, why))
        return failed(why);
    auto read = std::make_shared<SheetRows>();
    read->types = probe.ColTypes;
    // A link can name a column past the statement's last, which has no name to select, so it is
    // dropped. A -1 is below NbCols and stays, to ask for the whole statement further down.
    for (auto it = wanted.begin(); it != wanted.end();)
        it = *it >= probe.NbCols ? wanted.erase(it) : std::next(it);
    // Only the columns linked to, all in one statement so that their rows
    // stand together; the statement whole where a whole row is linked, no
    // column or every one, or the columns alone cannot be read.
    bool narrow = !wanted.empty() && !wanted.count(-1) && int64_t(wanted.size()) < probe.NbCols;
    if (narrow) {
        const std::string statement = ColumnsStatement(loaded.statement, probe, wanted);
        // The number of columns is checked as well, because the mapping below takes the rows to
        // hold exactly the wanted columns in the set's ascending order. If any part fails, the
        // whole statement is read instead, and only a failure of that reading is reported.
        narrow = !statement.empty() && m_store.Query(m_group, statement, limits, read->rows, why) &&
                 read->rows.NbCols == int64_t(wanted.size());
        if (narrow) {
            // With five columns and {1, 3} wanted, the places become -1, 0, -1, 1, -1. The columns
            // not read keep the type the one-row reading gave, so questions about their type can
            // be answered without fetching them.
            read->columns.assign(size_t(probe.NbCols), -1);
            int64_t at = 0;
            for (int64_t column : wanted) {
                read->columns[size_t(column)] = at;
                read->types[size_t(column)] = read->rows.ColTypes[size_t(at)];
                ++at;
            }
        }
    }
    if (!narrow) {
        read->rows = MiniFrad();
        if (!m_store.Query(m_group, loaded.statement, limits, read->rows, why))
            return failed(why);
        read->types = read->rows.ColTypes;
        read->columns.resize(size_t(read->rows.NbCols));
        for (size_t i = 0; i < read->columns.size(); ++i)
            read->columns[i] = int64_t(i);
    }
    if (m_limits.takeRows > 0 && read->rows.NbRows >= m_limits.takeRows) {
        // As many rows as were taken: the statement's count says whether
        // there were more (a count that does not read, that there were).
        QueryLimits one = m_limits;
        one.takeRows = 1;
        MiniFrad count;
        double rows = 0.0;
        read->rowsInAll = -1;
        if (m_store.Query(m_group, "SELECT COUNT(*) FROM (" + InnerStatement(loaded.statement) + ") AS tarvo_chart_rows", one,
                          count, why) &&
            count.NbRows == 1 && count.ToDouble(0, 0, rows, false))
            read->rowsInAll = int64_t(rows);
        // With 1000 rows taken, a count of 1000 means that nothing was left out and a count of
        // 2500 that the rows are cut. A failed count leaves -1, which is treated as a cut with no
        // total to name.
        read->cut = read->rowsInAll < 0 || read->rowsInAll > read->rows.NbRows;
    }
    if (m_cache)
        m_cache->Keep(m_group, loaded.statement, m_version, read);
    // What the rows hold, charged in place of what was taken for them.
    const uint64_t bytes = read->Bytes();
    if (m_charge.take)
        m_charge.settle(charged, bytes);
    Replace(loaded, std::move(read), m_charge.take ? bytes : 0);
    return true;
}

void LiveSheets::Replace(Loaded& loaded, std::shared_ptr<const SheetRows> rows, uint64_t charged)
{
    // The old charge is given back before the new one is recorded, so a reading is returned to the
    // account once. Null rows with a charge of 0 release the sheet, as the destructor and
    // ChartMade do.
    if (loaded.charged > 0 && m_charge.give)
        m_charge.give(loaded.charged);
    loaded.live = std::move(rows);
    loaded.charged = charged;
}

LiveSheets::~LiveSheets()
{
    for (auto& [sheet, loaded] : m_loaded)
        Replace(loaded, nullptr, 0);
}

void LiveSheets::ExpectCharts(const std::vector<std::string>& charts)
{
    // ChartSheets gives a set, so a chart counts once for a sheet however many links it has. Two
    // charts over Sales make its count 2; the first ChartMade brings it to 1, the second to 0, and
    // the rows are released.
    for (const std::string& chart : charts)
        for (const std::string& sheet : ChartSheets(m_document, chart))
            ++m_readersLeft[sheet];
}

void LiveSheets::ChartMade(const std::string& chart)
{
    for (const std::string& sheet : ChartSheets(m_document, chart)) {
        const auto left = m_readersLeft.find(sheet);
        if (left == m_readersLeft.end() || --left->second > 0)
            continue;
        m_readersLeft.erase(left);
        // A sheet that could not be read stays known as such; one read goes,
        // and is read again (from the cache, if it keeps it) should another
        // chart ask after all.
        const auto loaded = m_loaded.find(sheet);
        if (loaded != m_loaded.end() && loaded->second.ok && loaded->second.live) {
            Replace(loaded->second, nullptr, 0);
            m_loaded.erase(loaded);
        }
    }
}

void LiveSheets::TableOfLive(const std::string& sheet, Loaded& loaded)
{
    const SheetRows& live = *loaded.live;
    // A table that exists is kept and only pointed at the new rows, so a pointer that Table handed
    // out earlier stays valid when more columns are read.
    if (!loaded.table)
        loaded.table = std::make_unique<RowsTable>(live.rows, live.columns, live.types);
    loaded.table->m_rows = &live.rows;
    loaded.table->m_columns = live.columns;
    loaded.table->m_types = live.types;
    // A column no chart of the document was seen to link to: the columns
    // held and it, read anew.
    loaded.table->readMore = [this, sheet](int64_t column) {
        Loaded& again = m_loaded[sheet];
        std::set<int64_t> wanted = {column};
        // The columns already held are asked for along with the new one, because ReadLive replaces
        // the rows as a whole: with 1 and 3 held and 4 missing, it is asked for 1, 3 and 4.
        for (size_t i = 0; i < again.live->columns.size(); ++i)
            if (again.live->columns[i] >= 0)
                wanted.insert(int64_t(i));
        if (!ReadLive(sheet, again, wanted))
            return false;
        TableOfLive(sheet, again);
        return again.table->Holds(column);
    };
}

const ChartSeries::SeriesTable* LiveSheets::Table(const std::string& sheet)
{
    m_read.insert(sheet);
    const auto found = m_loaded.find(sheet);
    if (found != m_loaded.end())
        return found->second.ok ? found->second.table.get() : nullptr;
    // The entry is made before anything is read and is marked ok only on success. A sheet that
    // fails is therefore found above the next time and answers null without a second query.
    Loaded& loaded = m_loaded[sheet];
    if (m_evaluated) {
        // A pipeline's rows, as the evaluation left them.
        const auto table = m_evaluated->tables.find(sheet);
        if (table != m_evaluated->tables.end() && table->second) {
            loaded.ok = true;
            loaded.evaluated = table->second;
            loaded.table = std::make_unique<RowsTable>(*loaded.evaluated);
            return loaded.table.get();
        }
        // A sheet whose evaluation failed is not read live in its place: its reason is noted and
        // it stays unavailable. Only a sheet the evaluation does not know goes on to a statement.
        const auto failed = m_evaluated->failed.find(sheet);
        if (failed != m_evaluated->failed.end()) {
            Note(failed->second);
            return nullptr;
        }
    }
    std::string why;
    loaded.statement = LiveStatement(m_document, sheet, m_alias, m_group, why);
    if (loaded.statement.empty()) {
        Note(why);
        return nullptr;
    }
    const auto linked = m_linked.find(sheet);
    if (!ReadLive(sheet, loaded, linked == m_linked.end() ? std::set<int64_t>() : linked->second))
        return nullptr;
    TableOfLive(sheet, loaded);
    loaded.ok = true;
    return loaded.table.get();
}

std::vector<ChartSeries::LinkReference> ChartReferences(const DashboardDocument& document, const std::string& chart)
{
    std::vector<ChartSeries::LinkReference> out;
    const auto found = document.chartRecords.find(chart);
    if (found == document.chartRecords.end())
        return out;
    for (const std::string& text : ChartTexts(found->second))
        if (ChartSeries::TextKind(text) == 2)
            for (ChartSeries::LinkReference& r : ChartSeries::LinkReferences(text))
                out.push_back(std::move(r));
    return out;
}

std::set<std::string> ChartSheets(const DashboardDocument& document, const std::string& chart)
{
    std::set<std::string> out;
    for (const ChartSeries::LinkReference& r : ChartReferences(document, chart))
        out.insert(r.sheet);
    return out;
}

std::map<size_t, std::string> ChartPanesJson(const DashboardDocument& document, LiveSheets& sheets,
                                             const std::function<bool(const std::string& chart)>& skip)
{
    std::vector<size_t> panes;
    std::vector<std::string> charts;
    // The charts are gathered first so that ExpectCharts knows every reader before one is made.
    // Otherwise a sheet shared by two charts could be released after the first and read again for
    // the second. A chart shown in two panes is counted twice and made twice.
    for (size_t i = 0; i < document.panes.size(); ++i) {
        const std::string& chart = document.panes[i].sheet;
        if (document.charts.count(chart) && !(skip && skip(chart))) {
            panes.push_back(i);
            charts.push_back(chart);
        }
    }
    sheets.ExpectCharts(charts);
    std::map<size_t, std::string> out;
    for (size_t k = 0; k < panes.size(); ++k) {
        out[panes[k]] = ChartPaneJson(document, charts[k], sheets);
        sheets.ChartMade(charts[k]);
    }
    return out;
}

bool LiveSheets::MapCache(const std::string& name, std::string& bytes)
{
    return !m_dashboard.empty() && m_store.GetDashboardFile(m_group, m_dashboard, "geo", name, bytes);
}

std::string LiveSheets::ColumnFormat(const std::string& sheet, int64_t column) const
{
    if (column < 0)
        return {};
    // The frame's codes come first. A column past their end falls through to numFormats instead of
    // ending the search, and an empty text means that neither has a code for it.
    const auto frame = m_document.frames.find(sheet);
    if (frame != m_document.frames.end() && size_t(column) < frame->second.codes.size())
        return frame->second.codes[size_t(column)];
    const auto codes = m_document.numFormats.find(sheet);
    if (codes != m_document.numFormats.end() && size_t(column) < codes->second.size())
        return codes->second[size_t(column)];
    return {};
}

} // namespace DataServer
