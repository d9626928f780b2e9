// The link record and the A1 readers.
#include "sheets/project/Block_LinkSel.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <stdexcept>

#include "app/TUI_PaneBase.h"
#include "sheets/project/SheetManager.h"

namespace Blocks {

LinkState LinkState::Global;

namespace {

// The LinkMode flag of the selection record of a sheet's pane; null when the
// sheet has no pane or is neither a worksheet nor a data sheet.
bool* LinkSelModeFlag(const std::string& sheet, int* type)
{
    SheetManager* sheets = SMGR();
    if (!sheets || sheet.empty())
        return nullptr;
    const auto [kind, pane] = sheets->GetTab(sheet);
    if (type)
        *type = kind;
    if (!pane || (kind != SheetManager::WorkSheet && kind != SheetManager::DataSheet))
        return nullptr;
    auto* holder = dynamic_cast<LinkModeHolder*>(pane->GetSelf());
    return holder ? &holder->LinkModeFlag() : nullptr;
}

} // namespace

std::vector<std::function<void()>>& LinkState::ArrowKeyTakers()
{
    static std::vector<std::function<void()>> takers;
    return takers;
}

void LinkState::AddArrowKeyTaker(std::function<void()> take) { ArrowKeyTakers().push_back(std::move(take)); }

void LinkState::SetLinkMode(bool on, const std::string& sheet)
{
    if (on == LinkOn && sheet == LinkSheet)
        return;
    if (LinkOn) {
        // A caller cannot switch off another sheet's link mode.
        if (!on && !sheet.empty() && sheet != LinkSheet)
            return;
        if (bool* flag = LinkSelModeFlag(LinkSheet, nullptr))
            *flag = false;
        LinkOn = false;
        LinkSheet.clear();
        LinkSheetType = -1;
    }
    if (!on)
        return;
    int type = -1;
    bool* flag = LinkSelModeFlag(sheet, &type);
    if (!flag)
        return;
    *flag = true;
    LinkOn = true;
    LinkSheet = sheet;
    LinkSheetType = type;
}

void LinkState::SetLinkDrag(bool on, const std::string& sheet)
{
    if (on == LinkDrag && sheet == DragSheet)
        return;
    if (on) {
        LinkDrag = true;
        DragSheet = sheet;
        SheetManager* sheets = SMGR();
        DragSheetType = sheets ? sheets->GetTabType(sheet) : -1;
        for (const auto& take : ArrowKeyTakers())
            take();
        SetLinkMode(true, sheet);
        return;
    }
    if (!sheet.empty() && sheet != DragSheet)
        return;
    LinkDrag = false;
    DragSheet.clear();
    DragSheetType = -1;
}

void LinkState::Clear()
{
    SetLinkDrag(false, std::string());
    SetLinkMode(false, std::string());
}

std::array<int64_t, 2> ReadA1(std::string text)
{
    size_t digit = 0;
    while (digit < text.size() && !std::isdigit(static_cast<unsigned char>(text[digit])))
        ++digit;
    // std::stoi raises the two exceptions the callers expect: no digit, or a
    // row past 32 bits.
    const int64_t row = static_cast<int64_t>(std::stoi(text.substr(std::min(digit, text.size())))) - 1;
    const int64_t column = static_cast<int64_t>(ReadA1Col(text.substr(0, digit))) - 1;
    return {column, row};
}

int ReadA1Col(std::string text)
{
    // Wider than the result so that a long run of letters is refused rather
    // than wrapping round into some other column.
    int64_t column = 0;
    for (char ch : text) {
        const int code = std::toupper(static_cast<unsigned char>(ch));
        column = column * 26 + (code - 64);
        if (column > std::numeric_limits<int>::max() || column < std::numeric_limits<int>::min())
            throw std::out_of_range("stoi");
    }
    return static_cast<int>(column);
}

} // namespace Blocks
