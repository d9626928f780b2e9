// What the dashboard pages read and change on the selected pane: its type,
// options stream and its size along the parent's split.
#include "dashboards/canvas/CLO_Dashboard.h"

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <utility>

#include "core/system/LogManager.h"
#include "core/basics/StringLib.h"
#include "data/looks/PaneSizeText.h"

namespace {

using PaneSizeText::HasPercent;
using PaneSizeText::WithoutPercent;

// The cast of a double outside int's range is undefined, so both ends are handled before it. NaN
// and either infinity give 0, not the nearest limit; 2.9 gives 2, -2.9 gives -2 and 1e12 gives the
// largest int.
int ClampedInt(double value)
{
    if (!std::isfinite(value))
        return 0;
    if (value >= std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value <= std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// The size text that counts is the one along the parent's split: the width for "x", the height for
// every other split text. The reference points into the pane itself, so writing through it changes
// the pane.
std::string& SpanOf(DPaneNode& pane, const DPaneNode& parent)
{
    return parent.Split == "x" ? pane.WidthExp : pane.HeightExp;
}

// The percentage number of a size text, or false when it is none.
bool PercentNumber(const std::string& text, float& value)
{
    return HasPercent(text) && PaneSizeText::ReadNumber(WithoutPercent(text), value);
}

} // namespace

// The pointer leads into PaneNodes, so it must not be kept across a change that moves or removes
// nodes.
DPaneNode* CLO_Dashboard::GetDashPane() { return HasSelection() ? &PaneNodes[SelectedPane] : nullptr; }

// Null covers both no selection and a selected pane with no valid parent. A non-null result
// therefore also proves that SelectedPane can be used as an index, which the methods below rely
// on.
DPaneNode* CLO_Dashboard::GetDashPaneParent()
{
    DPaneNode* pane = GetDashPane();
    if (!pane || pane->Parent < 0 || pane->Parent >= static_cast<int32_t>(PaneNodes.size()))
        return nullptr;
    return &PaneNodes[pane->Parent];
}

std::string* CLO_Dashboard::SelectedSpan()
{
    DPaneNode* parent = GetDashPaneParent();
    return parent ? &SpanOf(PaneNodes[SelectedPane], *parent) : nullptr;
}

// The lowest index wins when several panes show the same sheet, and -1 means none does. An empty
// name matches the first pane whose Sheet is empty.
int CLO_Dashboard::GetDashPaneIndex(const std::string& sheet) const
{
    for (size_t i = 0; i < PaneNodes.size(); ++i)
        if (PaneNodes[i].Sheet == sheet)
            return static_cast<int>(i);
    return -1;
}

std::string CLO_Dashboard::GetDashPaneType()
{
    DPaneNode* pane = GetDashPane();
    return pane ? pane->Type : std::string();
}

// True says that a pane was selected, not that its type changed: setting the type it already has
// skips SetType and still gives true.
bool CLO_Dashboard::SetDashPaneType(const std::string& type)
{
    DPaneNode* pane = GetDashPane();
    if (!pane)
        return false;
    if (pane->Type != type)
        pane->SetType(type);
    return true;
}

bool CLO_Dashboard::ClearType()
{
    DPaneNode* pane = GetDashPane();
    if (!pane)
        return false;
    pane->ClearType();
    return true;
}

bool CLO_Dashboard::SetPaneStream(ByteStream stream)
{
    DPaneNode* pane = GetDashPane();
    if (!pane)
        return false;
    // The pane owns its options: a view into someone else's bytes is copied.
    pane->Stream = stream.IsView() ? stream.GetCopy() : std::move(stream);
    pane->ContentChanged = true;
    pane->SyncCard();
    return true;
}

ByteStream* CLO_Dashboard::GetPaneStream()
{
    DPaneNode* pane = GetDashPane();
    return pane ? &pane->Stream : nullptr;
}

// The number is the kind that SetDashPaneSpan takes: "*" gives 0, a plain number such as "250"
// gives 1, and "40%" gives 2 with the text "40". Kind -1 with an empty text means no selection, no
// parent, or a text that is none of these.
std::pair<int, std::string> CLO_Dashboard::GetDashSpanData()
{
    const std::string* span = SelectedSpan();
    if (!span)
        return {-1, ""};
    if (*span == "*")
        return {0, "*"};
    if (!HasPercent(*span))
        return IsNum(*span) ? std::pair<int, std::string>{1, *span} : std::pair<int, std::string>{-1, ""};
    std::string number = WithoutPercent(*span);
    return IsNum(number) ? std::pair<int, std::string>{2, number} : std::pair<int, std::string>{-1, ""};
}

// Kind 1 is limited by the parent's extent along its split, rounded up, so 640.2 gives 641; kind 2
// is limited to 100. For kinds other than 0, a selected pane without a parent gives 0, while a
// missing selection gives -1.
int CLO_Dashboard::GetMaxSize(int kind)
{
    if (kind == 0 || !HasSelection())
        return -1;
    DPaneNode* parent = GetDashPaneParent();
    if (!parent)
        return 0;
    if (kind == 1)
        return ClampedInt(std::ceil(parent->Split == "x" ? parent->W : parent->H));
    return kind == 2 ? 100 : -1;
}

// The selected pane is counted with its siblings when its own text is "*".
int CLO_Dashboard::GetNbExpand()
{
    DPaneNode* parent = GetDashPaneParent();
    if (!parent)
        return 0;
    int count = 0;
    for (int32_t child : parent->Children)
        if (SpanOf(PaneNodes[child], *parent) == "*")
            ++count;
    return count;
}

// This is the size in W or H, not the number in the size text, so it also answers for "*" and
// percentage panes. Halves round away from zero: 120.5 gives 121.
int CLO_Dashboard::GetFixed()
{
    DPaneNode* parent = GetDashPaneParent();
    if (!parent)
        return 0;
    const DPaneNode& pane = PaneNodes[SelectedPane];
    return ClampedInt(std::round(parent->Split == "x" ? pane.W : pane.H));
}

// The result is a fraction, "25%" giving 0.25, and -1 when there is no percentage to read.
float CLO_Dashboard::GetPerc()
{
    const std::string* span = SelectedSpan();
    float value = 0.0f;
    if (!span || !PercentNumber(*span, value))
        return -1.0f;
    return value * 0.01f;
}

// Unlike GetPerc this sums percentage points: children of "25%", "40%" and "*" give 65, since
// texts without a percentage add nothing.
float CLO_Dashboard::GetPercSum()
{
    DPaneNode* parent = GetDashPaneParent();
    if (!parent)
        return 0.0f;
    float sum = 0.0f;
    for (int32_t child : parent->Children) {
        float value = 0.0f;
        if (PercentNumber(SpanOf(PaneNodes[child], *parent), value))
            sum += value;
    }
    return sum;
}

// The size text only decides whether a child takes part; its share comes from Perc. Two children
// with Perc 0.2 and 0.6 total 0.8 and become 25 and 75 percent. With skipSelected the selected
// pane is neither counted nor rewritten, so the others share the full 100 among themselves.
void CLO_Dashboard::NormalizePerc(bool skipSelected)
{
    DPaneNode* parent = GetDashPaneParent();
    if (!parent)
        return;
    const bool alongX = parent->Split == "x";
    auto counts = [&](int32_t child, float& value) {
        return !(skipSelected && child == SelectedPane) && PercentNumber(SpanOf(PaneNodes[child], *parent), value);
    };
    double percTotal = 0.0;
    for (int32_t child : parent->Children) {
        float value = 0.0f;
        if (counts(child, value))
            percTotal += PaneNodes[child].Perc;
    }
    if (DebugTracesOn()) {
        std::ostringstream text;
        text << " percTotal: " << percTotal;
        DebugTrace(text.str());
    }
    // The total is the divisor below. When no child takes part, or their Perc values are all zero,
    // the texts stay as they are.
    if (percTotal < 0.01)
        return;
    for (int32_t child : parent->Children) {
        if (skipSelected && child == SelectedPane)
            continue;
        DebugTrace("----- cInd: " + std::to_string(child));
        float value = 0.0f;
        // The same test as in the first pass, so the children rewritten are those that made up the
        // total. Each text is replaced only on its own turn, after it was tested.
        if (!counts(child, value))
            continue;
        DPaneNode& node = PaneNodes[child];
        const double perc = node.Perc / percTotal;
        if (DebugTracesOn()) {
            std::ostringstream text;
            text << "   - perc: " << perc;
            DebugTrace(text.str());
        }
        std::string text = PaneSizeText::NumberText(perc * 100.0, false) + "%";
        (alongX ? node.WidthExp : node.HeightExp) = text;
        (alongX ? node.HeightExp : node.WidthExp) = "*";
    }
}

// NormalizePerc changes size texts but not W or H, so the number returned is the selected pane's
// size from before any new layout. Nothing is marked as edited or saved here.
int CLO_Dashboard::SetAdaptedFixed()
{
    if (!HasSelection())
        return 0;
    NormalizePerc(true);
    return GetFixed();
}

// Only a pane with a parent can be resized, because the parent's split decides which text takes
// the size; the other text becomes "*". The lower limit is written as a negated comparison so that
// NaN also becomes 1.
bool CLO_Dashboard::SetDashPaneSpan(int kind, double value, bool adapt)
{
    DPaneNode* parent = GetDashPaneParent();
    if (!parent)
        return false;
    const int32_t parentIndex = PaneNodes[SelectedPane].Parent;
    const bool alongX = parent->Split == "x";
    const bool alongXForAdapt = parent->Split != "y";
    DPaneNode& pane = PaneNodes[SelectedPane];
    // A size below one pixel or one percent is no size a pane can be given
    // (and a truncated pixel size would leave an empty text).
    if ((kind == 1 || kind == 2) && !(value >= 1.0))
        value = 1.0;
    if (kind == 0) {
        pane.WidthExp = "*";
        pane.HeightExp = "*";
    }
    else if (kind == 1 || kind == 2) {
        std::string text;
        // Pixel sizes are stored whole: 250.7 becomes 250, and a value beyond int's range is held
        // at the largest int. Percentages keep their fraction on the way to NumberText.
        if (kind == 1) {
            text = std::to_string(ClampedInt(std::trunc(value)));
            SLib::STR_NumTrimZeros(text, false);
        }
        else
            text = PaneSizeText::NumberText(value, false) + "%";
        (alongX ? pane.WidthExp : pane.HeightExp) = text;
        (alongX ? pane.HeightExp : pane.WidthExp) = "*";
    }
    if (adapt)
        SetExpFromWH(parentIndex, alongXForAdapt);
    UpdateDim();
    MarkEdited();
    SaveChart(true);
    return true;
}

// An empty text, a single space and a text starting with the character 0x13 count as no content.
// Two spaces do count as content.
bool CLO_Dashboard::CardHasContent(const std::string& card)
{
    return !card.empty() && card[0] != '\x13' && card != " ";
}

// Slot 0 is Text, 1 is Equation and 2 is Text2; a negative paneIndex means the selected pane.
// False also means that the text was already the same, in which case nothing is marked or saved.
bool CLO_Dashboard::SetCardData(int slot, const std::string& text, int paneIndex)
{
    if (slot < 0 || slot > 2)
        return false;
    const int index = paneIndex < 0 ? SelectedPane : paneIndex;
    if (index < 0 || index >= static_cast<int>(PaneNodes.size()))
        return false;
    DPaneNode& pane = PaneNodes[index];
    std::string& target = slot == 0 ? pane.Text : (slot == 1 ? pane.Equation : pane.Text2);
    if (target == text)
        return false;
    target = text;
    // The type follows from all three slots after the write, with the equation first. Emptying the
    // equation of a pane that still has Text turns "Calc" into "Text"; emptying the last filled
    // slot clears the type. A pane of another type, such as "Widget", is retyped in the same way.
    std::string type;
    if (CardHasContent(pane.Equation))
        type = "Calc";
    else if (CardHasContent(pane.Text) || CardHasContent(pane.Text2))
        type = "Text";
    if (type.empty()) {
        if (!pane.Type.empty())
            pane.ClearType();
    }
    else if (pane.Type != type)
        pane.SetType(type);
    else if (!pane.Card)
        pane.SyncIconIndex(); // a typed pane read without its card gets one
    else
        pane.SyncCard();
    MarkEdited();
    SaveChart(false);
    return true;
}
