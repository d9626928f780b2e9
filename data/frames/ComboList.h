// The list of a dashboard combo widget, below the window: its items from the
// settings' grid or from the distinct values of the column it is bound to,
// its check marks and the item it starts on. The program's combo widget and
// the data server's page both list what this gives.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class MiniFrad;

struct ComboList {
    std::vector<std::string> Items;
    std::vector<int32_t> Checks; // one per item for a check-box list, 1 checked
    int32_t Selected = -1;       // the item the list starts on; -1 leaves it as it was
    bool Checkboxes = false;     // "Checkbox Combo - Auto Filter"
    bool AutoList = false;       // the items are the bound column's values
    bool ColumnSwitcher = false; // "Combo - Column Switcher"
    bool NoColumn = false;       // bound to no column (never set for the switcher)
};

// The widget types that are combos.
bool IsComboType(const std::string& type);

// The item of an empty cell of whole numbers: the column's null text, as
// the table shows the cell.
inline constexpr const char* kComboNullItem = "NULL";

// The distinct values of one column in ascending order, as item texts
// (numbers as the combo prints them, texts as stored). Empty cells of whole
// numbers (kComboNullItem) and NaN cells come last and give one item
// together. Columns of no value type give none.
std::vector<std::string> ColumnDistinctItems(const MiniFrad& frame, int64_t column);
// The item text of each row's cell of the column, as ColumnDistinctItems
// prints it (empty cells and NaN cells as their one item); none for a column
// of no value type.
std::vector<std::string> ColumnItemTexts(const MiniFrad& frame, int64_t column);

// The bound column's items after a read: for a check-box list every item
// checked, else "All" added and selected.
void TakeAutoItems(ComboList& list, std::vector<std::string> items);

// The list of a combo of this type. grid is the settings' copy, whose empty
// rows get their first cells as the program's widget gives them. readColumn
// gives the bound column's distinct values, false when the column cannot be
// read (a null function reads nothing); it is asked only for the auto lists.
ComboList MakeComboList(const std::string& type, const std::string& column, std::vector<std::vector<std::string>>& grid,
                        const std::function<bool(std::vector<std::string>&)>& readColumn);

// The check summary of a check-box list: 1 all checked, 0 none, 2 mixed.
int32_t ComboCheckSummary(const std::vector<int32_t>& checks);
