// The link state: the one record of which sheet a formula or field being
// edited is pointing at (its cells are being linked) and whether a link drag
// runs, plus the two small readers of A1 reference text.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Blocks {

// A sheet pane whose selection record can be put in link mode.
class LinkModeHolder {
public:
    virtual ~LinkModeHolder() = default;
    virtual bool& LinkModeFlag() = 0;
};

class LinkState {
public:
    // The program's one link record.
    static LinkState Global;

    bool LinkDrag = false;
    std::string DragSheet;
    int DragSheetType = -1;
    bool LinkOn = false;
    std::string LinkSheet;
    int LinkSheetType = -1;

    // Moves link mode to the sheet (at most one sheet has it); off with a
    // name other than the linked sheet's changes nothing, off with an empty
    // name ends it. A sheet without a pane, or not a worksheet or data
    // sheet, is not linked.
    void SetLinkMode(bool on, const std::string& sheet);
    // A drag takes the arrow keys from the text inputs and links the sheet;
    // ending it leaves link mode on.
    void SetLinkDrag(bool on, const std::string& sheet);
    // Ends any link drag and link mode.
    void Clear();

    // The text inputs give up their arrow keys when a link drag starts, so
    // that the arrows move the link. Each input adds its own call once.
    static void AddArrowKeyTaker(std::function<void()> take);

private:
    static std::vector<std::function<void()>>& ArrowKeyTakers();
};

// A plain A1 reference: {column, row}, both 0-based; no letters give column
// -1. Throws std::invalid_argument ("stoi") without a digit and
// std::out_of_range ("stoi") for a row outside 32 bits.
std::array<int64_t, 2> ReadA1(std::string text);
// Column letters alone, 1-based (A is 1); an empty text gives 0.
int ReadA1Col(std::string text);

} // namespace Blocks
