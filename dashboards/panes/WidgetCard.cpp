// The widget card: settings, the kind table, drawing and sheet-reference upkeep.
#include "dashboards/panes/WidgetCard.h"

#include <unordered_map>

#include "charts/base/CLO_Base.h"
#include "core/system/LogManager.h"
#include "dashboards/panes/DPaneNode.h"
#include "dashboards/panes/WidgetCombo.h"
#include "dashboards/panes/WidgetDateRange.h"
#include "dashboards/panes/WidgetInputs.h"
#include "dashboards/panes/WidgetSlider.h"
#include "data/looks/WidgetRow.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/draw/UILibText.h"

namespace WidgetRows {

// Runs the control of a widget pane: the settings are read from the pane's stream, MakeWidget
// picks the control by their type text, and drawing passes through the card to it. SyncCard starts
// over with a new control, while Refresh swaps the settings under the existing one to keep what
// the user set. After each draw NoteValue compares the control's value with the last one and
// reports a change through links. Renaming or deleting a sheet rewrites the stored settings and
// ends in a Refresh.
void AtLeastRows(WidgetData& data, size_t rows)
{
    if (data.Grid.size() < rows)
        data.Grid.resize(rows);
}

const std::string* FirstCell(const WidgetData& data, size_t row)
{
    // The pointer leads into the grid, so it must not be kept across a change of the rows, such as
    // AtLeastRows growing them.
    if (row >= data.Grid.size() || data.Grid[row].empty())
        return nullptr;
    return &data.Grid[row][0];
}

uint16_t NextId(uint16_t& counter)
{
    // 65535 is not handed out, and after the wrap numbers come round again.
    counter = counter >= 65534 ? 0 : static_cast<uint16_t>(counter + 1);
    return counter;
}

} // namespace WidgetRows

// Data points into the card, so the card must outlive the widget and its settings may only be
// assigned in place, as Clear and Refresh do.
WidgetObj::WidgetObj(WidgetCard& card) : Card(card), Data(&card.Data) {}

bool WidgetObj::ClickOK(int weight)
{
    Blocks::FocusManager* focus = Blocks::FM();
    return !focus || focus->ClickOK(weight);
}

void WidgetObj::Draw(const ImRect& rect, float scale)
{
    if (!Card.Ready)
        return;
    MousePos = UILib::GetGlobalMousePos();
    DrawObj(rect, scale);
    // Set after the control is drawn, so during DrawObj it still holds the scale of the previous
    // draw.
    LastScale = scale;
}

void WidgetObj::StartDraw(const ImRect& rect, float s)
{
    const float width = rect.Max.x - rect.Min.x;
    const float base = UILib::UILibCTX ? UILib::UILibCTX->listFontSize : kWidgetBaseTextSize;
    const WidgetRow row = WidgetRowIn(width, rect.Max.y - rect.Min.y, Data->Padding, s, base);
    PadX = row.padX;
    CenterX = (rect.Min.x + rect.Max.x) * 0.5f;
    CenterY = (rect.Min.y + rect.Max.y) * 0.5f;
    RowHeight = row.height;
    Top = rect.Min.y + row.top;
    Gap = row.gap;
    int font = 0;
    float fontScale = 1.0f;
    Blocks::GetFontIndAndScale(0, row.fontSize, false, false, font, fontScale);
    FontIndex = font;
    FontScale = fontScale;
    LabelWidth = Data->Label.empty() ? 0.0f : UILib::UIGetTextWidth(Data->Label, font, fontScale);
    if (!Data->Label.empty())
        UILib::UIAddTextWithFontBB(ImRect(rect.Min.x + PadX, Top, rect.Min.x + PadX + LabelWidth, Top + RowHeight),
                                   Data->Label, 0x000000, font, glm::vec2(0.0f, 0.0f), fontScale);
    // The control fills what the label leaves, up to the right padding. With width 300, PadX 10, a
    // label of 60 and Gap 8, it starts at 78 and is 212 wide, ending at 290.
    InputX = rect.Min.x + PadX + LabelWidth + Gap;
    InnerWidth = width - 2.0f * PadX;
    InputWidth = InnerWidth - LabelWidth - Gap;
}

WidgetCard::Links WidgetCard::links;

WidgetCard::WidgetCard(DPaneNode& node) { SyncCard(node); }

WidgetCard::~WidgetCard() { Clear(); }

// m_noted and m_paneName are kept on purpose of the comparison in NoteValue: a widget rebuilt by
// SyncCard with another value is still reported as changed.
void WidgetCard::Clear()
{
    Ready = false;
    Data = WidgetData();
    Widget.reset();
    Errors.clear();
}

std::unique_ptr<WidgetObj> WidgetCard::MakeWidget()
{
    // The order of the tests does not matter, since each text names one kind; the kinds sharing a
    // class tell themselves apart by Data.Type.
    const std::string& type = Data.Type;
    if (type == "Slider" || type == "Slider - Integer")
        return std::make_unique<WidgetSlider>(*this);
    if (type == "Date Presets" || type == "Combo - Set Filters" || type == "Combo - Value Ranges" ||
        type == "Combo - Auto Filter" || type == "Checkbox Combo - Auto Filter" || type == "Combo - Column Switcher")
        return std::make_unique<WidgetCombo>(*this);
    if (type == "Date Range" || type == "Date & Time Range")
        return std::make_unique<WidgetDateRange>(*this);
    if (type == "Image Button")
        return std::make_unique<WidgetButton>(*this);
    if (type == "Text - Search Box")
        return std::make_unique<WidgetInput>(*this);
    return nullptr;
}

void WidgetCard::SyncCard(DPaneNode& node)
{
    Clear();
    // The old widget's rectangles would otherwise still count as hits in IsOverBB.
    OverlayRects.clear();
    // The settings have to be in place before MakeWidget, which chooses by Data.Type.
    Data.FromByteStream(node.Stream);
    m_paneName = node.Name;
    Widget = MakeWidget();
    LogErrors(node);
}

void WidgetCard::LogErrors(const DPaneNode& node) const
{
    for (const std::string& error : Errors)
        LogManager::Global << "Dashboard " + Data.SheetName + ", pane " + node.Name + ": " + error;
}

void WidgetCard::Refresh(DPaneNode& node)
{
    // Parsed aside first, so the stored type can be compared with the current one before Data is
    // overwritten. "Slider" to "Slider - Integer" counts as a change, though both make a
    // WidgetSlider.
    WidgetData stored;
    stored.FromByteStream(node.Stream);
    if (!Widget || stored.Type != Data.Type) {
        SyncCard(node);
        return;
    }
    Errors.clear();
    Data = std::move(stored);
    m_paneName = node.Name;
    Widget->SyncFromWDATA(false);
    LogErrors(node);
}

void WidgetCard::DrawCard(const ImRect& paneRect, float scale)
{
    if (Widget && Ready)
        Widget->Draw(paneRect, scale);
    NoteValue();
}

void WidgetCard::DrawOverlay()
{
    if (Widget)
        Widget->DrawOverlay();
    // Noted a second time because an open list or edit box takes its input here, after DrawCard's
    // own call.
    NoteValue();
}

namespace {

// The value each pane's card noted last, by dashboard and pane; main thread.
std::unordered_map<std::string, WidgetCard::NotedValue>& PaneValues()
{
    // The map outlives the cards, which lets a rebuilt card compare with its predecessor.
    static std::unordered_map<std::string, WidgetCard::NotedValue> values;
    return values;
}

} // namespace

// Cards that still exist keep their own m_noted; only the values for cards yet to come are
// dropped.
void WidgetCard::ForgetNotedValues() { PaneValues().clear(); }

void WidgetCard::NoteValue()
{
    NotedValue now;
    now.kind = GetValue(now.whole, now.real, now.text);
    if (m_noted && *m_noted == now)
        return;
    // The line break keeps the two names apart: "ab" with "c" and "a" with "bc" give different
    // keys.
    const std::string key = Data.SheetName + '\n' + m_paneName;
    bool moved = m_noted.has_value();
    // On a card's first call the map stands in for m_noted. If the pane's last card noted 5 and
    // this one shows 7, the change is told; a pane without an entry is noted silently.
    if (!m_noted) {
        const auto last = PaneValues().find(key);
        moved = last != PaneValues().end() && !(last->second == now);
    }
    PaneValues()[key] = now;
    // Both records are updated before the callback, so a call that comes back here with the same
    // value returns early.
    m_noted = std::move(now);
    if (moved && links.valueMoved)
        links.valueMoved(Data.SheetName, m_paneName);
}

int32_t WidgetCard::GetValue(long& whole, double& real, std::string& text)
{
    return Widget ? Widget->GetValue(whole, real, text) : 0;
}

void WidgetCard::GetAssets(std::vector<std::string>& files)
{
    if (Widget)
        Widget->GetAssets(files);
}

bool WidgetCard::RenameSheetRefs(DPaneNode& node, const std::string& oldName, const std::string& newName)
{
    return UpdateSheetRefs(node, oldName, &newName);
}

bool WidgetCard::DeleteSheetRefs(DPaneNode& node, const std::string& name)
{
    return UpdateSheetRefs(node, name, nullptr);
}

bool WidgetCard::UpdateSheetRefs(DPaneNode& node, const std::string& name, const std::string* newName)
{
    if (!Ready)
        return false;
    WidgetData stored;
    stored.FromByteStream(node.Stream);
    // Bound columns and cells are stored as plain references (Orders!C:C) as
    // well as formulas: both are rewritten as formulas.
    auto apply = [&](std::string& text) {
        // A plain reference borrows an "=" for the rewrite and loses it afterwards: Orders!C:C
        // goes in as =Orders!C:C and, with Orders renamed to Sales, is stored as Sales!C:C.
        const bool plain = !text.empty() && text[0] != '=';
        std::string formula = plain ? "=" + text : text;
        const bool changed = newName ? CLO_Base::ApplyRenameSheetRef(formula, name, *newName)
                                     : CLO_Base::ApplyDeleteSheetRef(formula, name);
        if (changed)
            text = plain ? formula.substr(1) : formula;
        return changed;
    };
    bool changed = false;
    if (!stored.Column.empty())
        changed = apply(stored.Column);
    // This is the dashboard's own name, as the log and NoteValue use it; a deletion leaves it
    // alone.
    if (newName && stored.SheetName == name) {
        stored.SheetName = *newName;
        changed = true;
    }
    const std::string& type = stored.Type;
    if (type == "Combo - Column Switcher" || type == "Date Presets" || type == "Date Range" ||
        type == "Date & Time Range") {
        for (std::vector<std::string>& row : stored.Grid)
            for (size_t cell = 1; cell < row.size(); ++cell)
                changed = apply(row[cell]) || changed;
    }
    if (!changed)
        return false;
    // Stored before the Refresh, which reads the settings back from node.Stream.
    node.Stream = stored.ToByteStream();
    // A sheet renamed or deleted leaves what the user set on the widget.
    Refresh(node);
    return true;
}
