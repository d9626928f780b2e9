// The widget kinds and their starting values.
#include "pages/dashboard/WidgetSettings.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "dashboards/panes/WidgetData.h"

namespace Blocks {

// Supplies the fixed tables behind a dashboard widget pane and small helpers that read its stored
// texts. The picker list and the start table are tied only by spelling: the text of a pickable row
// is the kind that StartWidgetKind searches for, so a new kind needs the same text in both. A
// heading and a row can share a text, as "Slider" does, and then only IsRow tells them apart.
// Tables and name lists are built on the first call and shared by const reference.
const std::array<DashWidgetEntry, 18>& DashWidgetEntries()
{
    static const std::array<DashWidgetEntry, 18> entries{{
        {false, "Date Selection"},
        {true, "Date Range"},
        {true, "Date & Time Range"},
        {true, "Date Presets"},
        {false, "Slider"},
        {true, "Slider"},
        {true, "Slider - Integer"},
        {false, "Combo"},
        {true, "Combo - Auto Filter"},
        {true, "Combo - Set Filters"},
        {true, "Combo - Value Ranges"},
        {true, "Combo - Column Switcher"},
        {false, "Checkbox Combo"},
        {true, "Checkbox Combo - Auto Filter"},
        {false, "Buttons"},
        {true, "Image Button"},
        {false, "Text"},
        {true, "Text - Search Box"},
    }};
    return entries;
}

const std::vector<WidgetStartValues>& WidgetStartTable()
{
    using Rows = std::vector<std::vector<std::string>>;
    const Rows slider{{"0"}, {"50"}, {"0"}, {"100"}};
    // The number of cells in a row depends on the kind: a Date Presets row has three, a Combo -
    // Set Filters row has one. Texts such as "=TODAY()" are stored as they stand and not evaluated
    // here.
    static const std::vector<WidgetStartValues> table{
        {"Date Range", "Date Range:", Rows{{"2/6/2023"}, {"=TODAY()"}}},
        {"Date & Time Range", "Date Range:", Rows{{"2/6/2023 12:00 AM"}, {"=TODAY()"}}},
        {"Date Presets", "Date Presets:",
         Rows{{"Last Month", "=EDATE(TODAY(),-1)", "=TODAY()"},
              {"Last 2 Months", "=EDATE(TODAY(),-2)", "=TODAY()"},
              {"Last Year", "=EDATE(TODAY(),-12)", "=TODAY()"},
              {"Last 2 Years", "=EDATE(TODAY(),-24)", "=TODAY()"}}},
        {"Slider", "Select Item:", slider},
        {"Slider - Integer", "Select Item:", slider},
        {"Combo - Auto Filter", "Select Item:", Rows{}},
        {"Combo - Set Filters", "Select Item:", Rows{{"Item A"}, {"Item B"}, {"Item C"}}},
        {"Combo - Value Ranges", "Select Item:", Rows{{"Item A", "0", "99.9999999"}, {"Item B", "100", "200"}}},
        {"Combo - Column Switcher", "Select Item:", Rows{{"Item A", ""}, {"Item B", ""}}},
        {"Checkbox Combo - Auto Filter", "Select Item:", Rows{}},
        {"Image Button", "", Rows{{"Image", "", ""}, {"None", ""}}},
        {"Text - Search Box", "Search:", Rows{}},
    };
    return table;
}

bool StartWidgetKind(WidgetData& data, const std::string& kind)
{
    data.Type = kind;
    const std::vector<WidgetStartValues>& table = WidgetStartTable();
    const auto found =
        std::find_if(table.begin(), table.end(), [&](const WidgetStartValues& s) { return s.Kind == kind; });
    // A heading that is no kind also ends here: "Combo" becomes the type while the previous label,
    // column and grid stay.
    if (found == table.end())
        return false;
    data.Label = found->Label;
    // The table has no column, so the previous kind's column would otherwise carry over.
    data.Column.clear();
    data.Grid = found->Grid;
    return true;
}

std::vector<std::string> WidgetGridFirsts(const WidgetData& data)
{
    std::vector<std::string> out;
    // Skipping empty rows shifts positions: rows {A}, {}, {C} give {A, C}, so an index into the
    // result is not always a grid row number.
    for (const std::vector<std::string>& row : data.Grid)
        if (!row.empty())
            out.push_back(row[0]);
    return out;
}

const std::vector<std::string>& SliderActionNames()
{
    static const std::vector<std::string> names{"Less Than Slider Value", "Greater Than Slider Value",
                                                "Equal To Slider Value"};
    return names;
}

const std::vector<std::string>& ImageActionNames()
{
    static const std::vector<std::string> names{"None", "Link", "Clear Filter"};
    return names;
}

int LeadingInteger(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    long long value = 0;
    bool digits = false;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        digits = true;
        // Capping after each digit keeps the next multiplication within long long. "99999999999"
        // gives 2147483647, and with a minus sign -2147483647.
        value = std::min<long long>(value * 10 + (text[i] - '0'), std::numeric_limits<int>::max());
    }
    if (!digits)
        return 0;
    return static_cast<int>(negative ? -value : value);
}

std::string PathFileName(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    // A path that ends in a separator gives an empty name, and "a/b\c.png" gives "c.png".
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace Blocks
