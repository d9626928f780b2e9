// The live sheets of a published dashboard as its charts read them: each
// read once through the statement guard, or from the evaluation.
#include "dataserver/publish/WebCharts.h"

#include "core/basics/StringLib.h"
#include "data/values/ColumnTypes.h"

#include <algorithm>
#include <cstdlib>

namespace DataServer {

RowsTable::RowsTable(const MiniFrad& rows, int64_t most)
    : m_rows(rows), m_count(most >= 0 ? std::min(most, rows.NbRows) : rows.NbRows)
{
}

int64_t RowsTable::Rows() const { return m_count; }

int64_t RowsTable::StoredColumn(int64_t shown) const { return shown >= 0 && shown < m_rows.NbCols ? shown : -1; }

bool RowsTable::IsDateColumn(int64_t column) const
{
    return column >= 0 && size_t(column) < m_rows.ColTypes.size() && m_rows.ColTypes[size_t(column)] == TypeDatetime;
}

bool RowsTable::IsNumberColumn(int64_t column) const
{
    if (column < 0 || size_t(column) >= m_rows.ColTypes.size() || IsDateColumn(column))
        return false;
    const int32_t type = m_rows.ColTypes[size_t(column)];
    return IsColumnTypeId(type) && column_types_lookup[type].IsNumeric;
}

bool RowsTable::Numbers(int64_t column, std::vector<double>& values) const
{
    if (column < 0 || column >= m_rows.NbCols)
        return false;
    values.assign(size_t(m_count), _null_value_bigfloat);
    // A 4-byte float is the value its own shortest form reads as, as its
    // cell shows it, not the double it widens to (8.62, not 8.6199998...).
    const bool single = size_t(column) < m_rows.ColTypes.size() && m_rows.ColTypes[size_t(column)] == TypeFloat;
    for (int64_t r = 0; r < m_count; ++r) {
        double value = 0.0;
        if (m_rows.ValueIsNull(column, r) || !m_rows.ToDouble(column, r, value, true))
            continue;
        values[size_t(r)] = single ? std::strtod(SLib::STR_Shortest(float(value)).c_str(), nullptr) : value;
    }
    return true;
}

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
    m_limits.takeRows = m_limits.takeRows > 0 ? std::min(m_limits.takeRows, kMaxChartRows + 1) : kMaxChartRows + 1;
}

void LiveSheets::Note(const std::string& why)
{
    if (m_why.find(why) == std::string::npos)
        m_why += (m_why.empty() ? "" : "; ") + why;
}

int LiveSheets::SheetKind(const std::string& sheet)
{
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

bool LiveSheets::Cut() const
{
    return std::any_of(m_read.begin(), m_read.end(), [&](const std::string& sheet) { return m_cut.count(sheet) > 0; });
}

const ChartSeries::SeriesTable* LiveSheets::Table(const std::string& sheet)
{
    m_read.insert(sheet);
    auto found = m_loaded.find(sheet);
    if (found == m_loaded.end() && m_evaluated) {
        // A pipeline's rows, as the evaluation left them.
        const auto table = m_evaluated->tables.find(sheet);
        if (table != m_evaluated->tables.end() && table->second) {
            Loaded& loaded = m_loaded[sheet];
            loaded.ok = true;
            loaded.evaluated = table->second;
            if (loaded.evaluated->NbRows > kMaxChartRows)
                m_cut.insert(sheet);
            loaded.table = std::make_unique<RowsTable>(*loaded.evaluated, kMaxChartRows);
            return loaded.table.get();
        }
        const auto failed = m_evaluated->failed.find(sheet);
        if (failed != m_evaluated->failed.end()) {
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
                loaded.rows.DecreaseRows(loaded.rows.NbRows - kMaxChartRows);
                m_cut.insert(sheet);
            }
            loaded.ok = true;
            loaded.table = std::make_unique<RowsTable>(loaded.rows);
        }
        found = m_loaded.find(sheet);
    }
    return found->second.ok ? found->second.table.get() : nullptr;
}

bool LiveSheets::MapCache(const std::string& name, std::string& bytes)
{
    return !m_dashboard.empty() && m_store.GetDashboardFile(m_group, m_dashboard, "geo", name, bytes);
}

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

} // namespace DataServer
