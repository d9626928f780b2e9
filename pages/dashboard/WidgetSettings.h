// What a dashboard widget pane stores for each widget kind: the kinds the
// widget picker lists under their group headings, and the label, column
// and grid a kind starts with when the user chooses it.
#pragma once

#include <array>
#include <string>
#include <vector>

struct WidgetData;

namespace Blocks {

// One line of the picker's list: a group heading or a kind that can be picked.
struct DashWidgetEntry {
    bool IsRow;
    const char* Text;
};
// The picker's list in display order: 6 headings and 12 kinds.
const std::array<DashWidgetEntry, 18>& DashWidgetEntries();

// The values a kind starts with.
struct WidgetStartValues {
    std::string Kind;
    std::string Label;
    std::vector<std::vector<std::string>> Grid;
};
const std::vector<WidgetStartValues>& WidgetStartTable();

// Makes data the kind with its starting label, column and grid; the sheet
// name and the padding stay. An unknown kind only sets the type and
// returns false.
bool StartWidgetKind(WidgetData& data, const std::string& kind);

// The first entry of every non-empty grid row, in row order.
std::vector<std::string> WidgetGridFirsts(const WidgetData& data);

// The "Action" choices of the sliders and of the image button.
const std::vector<std::string>& SliderActionNames();
const std::vector<std::string>& ImageActionNames();

// The leading decimal integer of a text, 0 when it starts with none.
int LeadingInteger(const std::string& text);

// The part of a path after its last "/" or "\".
std::string PathFileName(const std::string& path);

} // namespace Blocks
