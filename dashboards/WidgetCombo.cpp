// Combo box widget: its list sources, its value and the box.
#include "dashboards/WidgetCombo.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "core/StringLib.h"
#include "data/MiniFrad.h"
#include "formula/Coordinate.h"
#include "formula/DashEvalSeams.h"
#include "sheets/DataSConfig.h"
#include "ui/core/UICombo.h"
#include "ui/core/UIComboBox.h"

// Turns a widget's data into a combo box's list of texts and its current choice, then draws the
// box and hands out the chosen text. SyncFromWDATA rebuilds the list when the widget is
// constructed, taking it from the data grid, from the distinct values of a data sheet column, or
// from numbered placeholders. DrawObj passes the list to the UI library and keeps the box it
// returns in Box, which is null until then. From that point the box holds the live selection:
// SetSelected writes to it and GetValue reads from it.
uint16_t WidgetCombo::GlobalComboID = 0;

namespace {

// The combo list's check state: 1 all checked, 0 none, 2 mixed.
int32_t CheckSummary(const std::vector<int32_t>& checks)
{
    if (checks.empty())
        return 0;
    for (int32_t check : checks)
        if (check != checks[0])
            return 2;
    // Every entry equals the first here, so the first stands for all: {1, 1} gives 1, {0, 0} gives
    // 0, while {1, 0} has already returned 2.
    return checks[0];
}

// The distinct values of one column in ascending order, as item texts. Only
// the values are sorted: the rows they come from do not matter here. NaN
// cells, which order against nothing, come last and give one item together.
template <class T, class Read, class Text>
std::vector<std::string> DistinctItems(const MiniFrad& frame, int64_t col, Read read, Text text)
{
    const int64_t rows = frame.NbRows;
    std::vector<T> values(static_cast<size_t>(rows));
    for (int64_t row = 0; row < rows; ++row)
        read(frame, col, row, values[static_cast<size_t>(row)]);
    auto numbers = values.end();
    // NaN breaks the strict ordering std::sort requires, so NaN cells are moved behind numbers and
    // left out of the sort. For integers and strings, numbers stays at the end and the whole range
    // is sorted.
    if constexpr (std::is_floating_point_v<T>)
        numbers = std::partition(values.begin(), values.end(), [](T v) { return v == v; });
    std::sort(values.begin(), numbers);
    std::vector<std::string> items;
    // Equal values are neighbours after the sort, so comparing with the previous one is enough.
    // NaN never equals itself, hence the extra test that both lie in the tail: {2, NaN, 1, 2, NaN}
    // gives items for 1, 2 and one NaN.
    for (auto it = values.begin(); it != values.end(); ++it)
        if (it == values.begin() || !(*it == *(it - 1) || (it >= numbers && it - 1 >= numbers)))
            items.push_back(text(*it));
    return items;
}

} // namespace

WidgetCombo::WidgetCombo(WidgetCard& card)
    : WidgetObj(card), Name("WidgetCardCombo_" + std::to_string(WidgetRows::NextId(GlobalComboID)))
{
    SyncFromWDATA(true);
}

// Writes the index to the box as well, because GetValue reads the box's selection rather than
// Selected once a box exists.
void WidgetCombo::SetSelected(int32_t index)
{
    Selected = index;
    if (Box)
        Box->selected = index;
}

void WidgetCombo::DefaultItems(int count)
{
    Items.clear();
    for (int i = 1; i <= count; ++i)
        Items.push_back("Item " + std::to_string(i));
}

void WidgetCombo::SyncFromWDATA(bool)
{
    Items.clear();
    if (Data->Type == "Combo - Column Switcher") {
        for (std::vector<std::string>& row : Data->Grid) {
            // row is a reference into Data->Grid, so the padding of an empty row stays in the
            // widget's data.
            if (row.empty())
                row.assign(2, std::string());
            Items.push_back(row[0]);
        }
        if (Data->Grid.empty())
            DefaultItems(3);
        Items.push_back("None");
        ColumnSwitcher = true;
        // "None" is the last item and starts selected: three grid rows give four items and index
        // 3.
        Selected = static_cast<int32_t>(Items.size()) - 1;
        Card.Ready = true;
        return;
    }
    NoColumn = Data->Column.empty();
    AutoList = Data->Type == "Combo - Auto Filter" || Data->Type == "Checkbox Combo - Auto Filter";
    // Must be set before GetAutoList runs, which reads it to choose between check states and an
    // "All" item.
    Checkboxes = Data->Type == "Checkbox Combo - Auto Filter";
    if (AutoList) {
        GetAutoList();
        // The list is still empty when GetAutoList returned early, or when a checkbox combo found
        // no values. A plain combo whose column has no values already holds "All" and skips the
        // placeholders.
        if (Items.empty()) {
            DefaultItems(5);
            if (Checkboxes) {
                Checks.assign(5, 1);
                if (Box)
                    Box->checkSummary = CheckSummary(Checks);
            }
            else {
                Items.push_back("All");
                SetSelected(static_cast<int32_t>(Items.size()) - 1);
            }
        }
    }
    else {
        for (std::vector<std::string>& row : Data->Grid) {
            if (row.empty())
                row.emplace_back();
            Items.push_back(row[0]);
        }
        if (Data->Grid.empty())
            DefaultItems(5);
        // "All" is offered only when a column is named; without one the last grid item or
        // placeholder is the initial selection.
        if (!NoColumn)
            Items.push_back("All");
        SetSelected(static_cast<int32_t>(Items.size()) - 1);
    }
    Card.Ready = true;
}

// Fills Items from the column named in Data->Column. Each early return leaves Items as
// SyncFromWDATA cleared it, which makes the caller use placeholders.
void WidgetCombo::GetAutoList()
{
    Blocks::Coordinate ref;
    ref.Set(Data->Column);
    if (!ref.IsColumn() || ref.sheet.empty())
        return;
    DASHEVAL::EvalEnvironment& environment = DASHEVAL::InstalledEvalEnvironment();
    Blocks::DataSConfig* config = environment.DataSheet(ref.sheet);
    if (!config || !config->IsAnyLive())
        return;
    MiniFrad frame;
    frame.Load(config, environment.DataFolder(), true);
    if (!frame.Initialised)
        return;
    const int64_t col = ref.col0;
    if (col < 0 || col >= frame.NbCols)
        return;
    std::vector<std::string> items;
    switch (frame.BaseType(col)) {
    case 2:
    case 3:
        items = DistinctItems<int64_t>(
            frame, col, [](const MiniFrad& f, int64_t c, int64_t r, int64_t& v) { f.ToInt64(c, r, v, false); },
            [&](int64_t v) {
                return frame.BaseType(col) == 2 ? SLib::STR_FromNum(static_cast<int>(v))
                                                : SLib::STR_FromNum(static_cast<long>(v));
            });
        break;
    case 4:
        items = DistinctItems<float>(
            frame, col,
            [](const MiniFrad& f, int64_t c, int64_t r, float& v) {
                // Read as double, then narrowed before sorting, so cells that are the same float
                // count as one value.
                double d = 0.0;
                f.ToDouble(c, r, d, false);
                v = static_cast<float>(d);
            },
            [](float v) { return SLib::STR_FromNum(v, 2, 3, 6); });
        break;
    case 5:
        items = DistinctItems<double>(
            frame, col, [](const MiniFrad& f, int64_t c, int64_t r, double& v) { f.ToDouble(c, r, v, false); },
            [](double v) { return SLib::STR_FromNum(v, 2, 5, 15); });
        break;
    case 6:
        items = DistinctItems<std::string>(
            frame, col, [](const MiniFrad& f, int64_t c, int64_t r, std::string& v) { f.ToString(c, r, v); },
            [](const std::string& v) { return v; });
        break;
    // Any other base type gives no values: a plain combo then lists just "All", a checkbox combo
    // stays empty.
    default: break;
    }
    Items = std::move(items);
    if (Checkboxes) {
        // Every value starts checked, with one entry per item in the same order.
        Checks.assign(Items.size(), 1);
        if (Box)
            Box->checkSummary = CheckSummary(Checks);
        return;
    }
    Items.push_back("All");
    SetSelected(static_cast<int32_t>(Items.size()) - 1);
}

// Returns 3 when text was set and 0 when there is no value, in which case text is left untouched.
// The two numeric outputs are never written.
int32_t WidgetCombo::GetValue(long&, double&, std::string& text)
{
    if (Checkboxes)
        return 0;
    if (Box) {
        const int32_t i = Box->selected;
        // The box keeps its own index, so it is checked against the current list before use.
        if (i < 0 || i >= static_cast<int32_t>(Items.size()))
            return 0;
        text = Items[static_cast<size_t>(i)];
        return 3;
    }
    if (Items.empty())
        return 0;
    text = Items[0];
    return 3;
}

void WidgetCombo::DrawObj(const ImRect& rect, float s)
{
    StartDraw(rect, s);
    if (InputWidth <= 0.0f)
        return;
    BoxRect = ImRect(InputX, Top, InputX + InputWidth, Top + RowHeight);
    if (Checkboxes) {
        // Keeps the checks already made and gives added items a 1, so the vector handed to the box
        // matches the list's length: growing from 3 to 5 items checks the last two.
        Checks.resize(Items.size(), 1);
        Box = UILib::UIAddComboChecks(Name, BoxRect, Items, Selected, s, &Checks);
    }
    else
        Box = UILib::UIAddComboBoxScaled(Name, BoxRect, Items, Selected, s);
    if (!Box)
        return;
    if (Box->open) {
        // An open list is closed when the scale changes, provided this box holds the combo focus.
        if (UILib::UIComboGetFocusHandle() == Box && s != LastScale)
            UILib::UIComboExitFocus();
        // Tested again because leaving the focus may have closed the box; if so, the overlay is
        // cleared below in the same frame.
        if (Box->open) {
            Card.OverlayRects.assign(1, UILib::UIGetComboRect());
            ListOpen = true;
            return;
        }
    }
    Card.OverlayRects.clear();
    ListOpen = false;
}
