// Building a combo widget's list from its settings and its bound column.
#include "data/frames/ComboList.h"

#include "core/basics/StringLib.h"
#include "data/frames/MiniFrad.h"

#include <algorithm>
#include <type_traits>

namespace {

// Only the values are sorted: the rows they come from do not matter here.
// Empty cells of whole numbers and NaN cells (which order against nothing)
// come last and give one item.
template <class T, class Read, class Text, class Valued>
std::vector<std::string> DistinctItems(const MiniFrad& frame, int64_t col, Read read, Text text, Valued valued)
{
    // A negative row count is taken as no rows, so an unread frame gives an empty list instead of
    // a huge allocation.
    const int64_t rows = frame.NbRows;
    std::vector<T> values(static_cast<size_t>(std::max<int64_t>(rows, 0)));
    for (int64_t row = 0; row < rows; ++row)
        read(frame, col, row, values[static_cast<size_t>(row)]);
    // For text, which has no blank marker here, the whole range is sorted and the blank tail stays
    // empty.
    auto numbers = values.end();
    if constexpr (std::is_arithmetic_v<T>)
        numbers = std::partition(values.begin(), values.end(), valued);
    // The partition has to come first: a NaN breaks the ordering std::sort relies on, and an empty
    // marker would be sorted in among the real numbers.
    std::sort(values.begin(), numbers);
    std::vector<std::string> items;
    // Equal neighbours collapse to one item. NaN never equals NaN, so the second half of the test
    // also joins neighbours that both lie in the blank tail. Cells 3, empty, 1, 3, empty are
    // arranged as 1, 3, 3, empty, empty and give "1", "3", "NULL".
    for (auto it = values.begin(); it != values.end(); ++it)
        if (it == values.begin() || !(*it == *(it - 1) || (it >= numbers && it - 1 >= numbers)))
            items.push_back(text(*it));
    return items;
}

// Replaces whatever the list held with "Item 1" to "Item count"; the callers add "All" or "None"
// afterwards, so that entry stays last.
void DefaultItems(ComboList& list, int count)
{
    list.Items.clear();
    for (int i = 1; i <= count; ++i)
        list.Items.push_back("Item " + std::to_string(i));
}

} // namespace

// The match is exact, case and spaces included. MakeComboList compares against the same literals,
// so a renamed type must change in both.
bool IsComboType(const std::string& type)
{
    return type == "Date Presets" || type == "Combo - Set Filters" || type == "Combo - Value Ranges" ||
           type == "Combo - Auto Filter" || type == "Checkbox Combo - Auto Filter" || type == "Combo - Column Switcher";
}

namespace {

// Calls visit with the reader, the item text and the test of a value (not
// an empty cell nor NaN) of the column's base type, and gives what it
// gives; none for a column of no value type. An empty cell of whole
// numbers is the column's null text, as the table shows it, not the
// number that marks it.
template <class Visit>
std::vector<std::string> VisitItemColumn(const MiniFrad& frame, int64_t col, Visit visit)
{
    if (col < 0 || col >= frame.NbCols)
        return {};
    // False only for NaN, the one value that differs from itself.
    const auto number = [](auto v) { return v == v; };
    switch (frame.BaseType(col)) {
    case 2:
    case 3: {
        // Both widths are read as int64_t, but each has its own empty marker, so the marker must
        // follow the base type.
        const bool whole = frame.BaseType(col) == 2;
        const int64_t empty = whole ? _null_value_int : _null_value_bigint;
        // The value type appears in none of the visitor's deducible arguments, so it is passed
        // explicitly through the call operator.
        return visit.template operator()<int64_t>(
            [](const MiniFrad& f, int64_t c, int64_t r, int64_t& v) { f.ToInt64(c, r, v, false); },
            [whole, empty](int64_t v) {
                if (v == empty)
                    return std::string(kComboNullItem);
                return whole ? SLib::STR_FromNum(static_cast<int>(v)) : SLib::STR_FromNum(static_cast<long>(v));
            },
            [empty](int64_t v) { return v != empty; });
    }
    case 4:
        return visit.template operator()<float>(
            [](const MiniFrad& f, int64_t c, int64_t r, float& v) {
                // The cell is read as a double and narrowed, so duplicates are compared and
                // printed at the column's own precision.
                double d = 0.0;
                f.ToDouble(c, r, d, false);
                v = static_cast<float>(d);
            },
            [](float v) { return SLib::STR_FromNum(v, 2, 3, 6); }, number);
    case 5:
        return visit.template operator()<double>(
            [](const MiniFrad& f, int64_t c, int64_t r, double& v) { f.ToDouble(c, r, v, false); },
            [](double v) { return SLib::STR_FromNum(v, 2, 5, 15); }, number);
    case 6:
        return visit.template operator()<std::string>(
            [](const MiniFrad& f, int64_t c, int64_t r, std::string& v) { f.ToString(c, r, v); },
            [](const std::string& v) { return v; }, [](const std::string&) { return true; });
    default: return {};
    }
}

} // namespace

std::vector<std::string> ColumnDistinctItems(const MiniFrad& frame, int64_t col)
{
    return VisitItemColumn(frame, col, [&]<class T>(auto read, auto text, auto valued) {
        return DistinctItems<T>(frame, col, read, text, valued);
    });
}

// Unlike ColumnDistinctItems this neither sorts nor merges: entry r belongs to stored row r, so
// its text can be looked up among the distinct items.
std::vector<std::string> ColumnItemTexts(const MiniFrad& frame, int64_t col)
{
    return VisitItemColumn(frame, col, [&]<class T>(auto read, auto text, auto) {
        std::vector<std::string> texts(static_cast<size_t>(std::max<int64_t>(frame.NbRows, 0)));
        T value{};
        for (int64_t row = 0; row < frame.NbRows; ++row) {
            read(frame, col, row, value);
            texts[static_cast<size_t>(row)] = text(value);
        }
        return texts;
    });
}

// Checkboxes must be set before the call, as it decides the form. Three values give a check list
// three marks of 1 and leave Selected alone; a plain list gets "All" as a fourth item and Selected
// = 3.
void TakeAutoItems(ComboList& list, std::vector<std::string> items)
{
    list.Items = std::move(items);
    if (list.Checkboxes) {
        list.Checks.assign(list.Items.size(), 1);
        return;
    }
    list.Items.push_back("All");
    list.Selected = static_cast<int32_t>(list.Items.size()) - 1;
}

// Handles the switcher first, then the auto lists, then lists typed into the grid. Each form puts
// its catch-all entry last and selects the last item, so later code must not append after Selected
// is set.
ComboList MakeComboList(const std::string& type, const std::string& column, std::vector<std::vector<std::string>>& grid,
                        const std::function<bool(std::vector<std::string>&)>& readColumn)
{
    ComboList list;
    if (type == "Combo - Column Switcher") {
        for (std::vector<std::string>& row : grid) {
            // The switcher pads an empty row to two cells, the grid lists below to one; this
            // changes the caller's grid, and row[0] needs it.
            if (row.empty())
                row.assign(2, std::string());
            list.Items.push_back(row[0]);
        }
        if (grid.empty())
            DefaultItems(list, 3);
        list.Items.push_back("None");
        list.ColumnSwitcher = true;
        list.Selected = static_cast<int32_t>(list.Items.size()) - 1;
        return list;
    }
    list.NoColumn = column.empty();
    list.AutoList = type == "Combo - Auto Filter" || type == "Checkbox Combo - Auto Filter";
    list.Checkboxes = type == "Checkbox Combo - Auto Filter";
    if (list.AutoList) {
        std::vector<std::string> items;
        // Calling an empty std::function throws, hence the test before the call.
        if (readColumn && readColumn(items))
            TakeAutoItems(list, std::move(items));
        // Reached with no items after a missing or failed read, or when a check list's column has
        // no values. A plain list whose read succeeded already holds "All", so it gets no default
        // items even for an empty column.
        if (list.Items.empty()) {
            DefaultItems(list, 5);
            if (list.Checkboxes)
                list.Checks.assign(5, 1);
            else {
                list.Items.push_back("All");
                list.Selected = static_cast<int32_t>(list.Items.size()) - 1;
            }
        }
        return list;
    }
    for (std::vector<std::string>& row : grid) {
        if (row.empty())
            row.emplace_back();
        list.Items.push_back(row[0]);
    }
    if (grid.empty())
        DefaultItems(list, 5);
    // An unbound list has nothing to show all of, so its last own item is selected: four grid rows
    // give Selected = 3, and a bound list of the same rows gives 4 for "All".
    if (!list.NoColumn)
        list.Items.push_back("All");
    list.Selected = static_cast<int32_t>(list.Items.size()) - 1;
    return list;
}

// Compares each mark with the first, so {1, 1, 0} gives 2 and {0, 0} gives 0. An empty list counts
// as none checked.
int32_t ComboCheckSummary(const std::vector<int32_t>& checks)
{
    if (checks.empty())
        return 0;
    for (int32_t check : checks)
        if (check != checks[0])
            return 2;
    return checks[0];
}
