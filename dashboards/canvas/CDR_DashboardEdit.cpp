// The layout editor's pane commands: naming, moving and clearing content,
// splitting by preset, removing with the tree's rebuild, and divider drags.
#include "dashboards/canvas/CDR_Dashboard.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "core/basics/StringLib.h"
#include "dashboards/canvas/CLO_Dashboard.h"
#include "dashboards/panes/DAdvanceOptions.h"
#include "data/looks/PaneSizeText.h"

namespace {

// One pane a split preset makes; parent -1 is the split pane, otherwise the
// pane appended at that offset from the first new one.
struct PresetPane {
    const char* Base;
    const char* WidthExp;
    const char* HeightExp;
    const char* Split;
    int ParentOffset;
};

struct SplitPreset {
    const char* Direction;
    std::vector<PresetPane> Panes;
    // Offset of the first leaf made, which takes the split pane's content.
    int FirstLeaf;
};

const std::vector<SplitPreset>& SplitPresets()
{
    static const std::vector<SplitPreset> presets = {
        {"y", {{"TopPane", "*", "*", "", -1}, {"BottomPane", "*", "*", "", -1}}, 0},
        {"y", {{"TopPane", "*", "25%", "", -1}, {"BottomPane", "*", "75%", "", -1}}, 0},
        {"y",
         {{"HighPane", "*", "33.3%", "", -1}, {"MidPane", "*", "33.3%", "", -1}, {"LowPane", "*", "33.4%", "", -1}},
         0},
        {"y",
         {{"TopPane", "*", "50%", "x", -1},
          {"BottomPane", "*", "50%", "x", -1},
          {"TopLeftPane", "50%", "*", "", 0},
          {"TopRightPane", "50%", "*", "", 0},
          {"BotLeftPane", "50%", "*", "", 1},
          {"BotRightPane", "50%", "*", "", 1}},
         2},
        {"x", {{"LeftPane", "*", "*", "", -1}, {"RightPane", "*", "*", "", -1}}, 0},
        {"x", {{"LeftPane", "25%", "*", "", -1}, {"RightPane", "75%", "*", "", -1}}, 0},
        {"x",
         {{"LeftPane", "33.3%", "*", "", -1}, {"MidPane", "33.3%", "*", "", -1}, {"RightPane", "33.4%", "*", "", -1}},
         0},
        {"y",
         {{"TopPane", "*", "33.3%", "x", -1},
          {"MidPane", "*", "33.3%", "x", -1},
          {"BottomPane", "*", "33.4%", "x", -1},
          {"LeftPane", "33.3%", "*", "", 0},
          {"MidPane", "33.3%", "*", "", 0},
          {"RightPane", "33.4%", "*", "", 0},
          {"LeftPane", "33.3%", "*", "", 1},
          {"MidPane", "33.3%", "*", "", 1},
          {"RightPane", "33.4%", "*", "", 1},
          {"LeftPane", "33.3%", "*", "", 2},
          {"MidPane", "33.3%", "*", "", 2},
          {"RightPane", "33.4%", "*", "", 2}},
         3},
    };
    return presets;
}

// A share written with six decimals, trailing zeros and point dropped.
std::string ShareText(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", value);
    std::string text = buffer;
    SLib::STR_NumTrimZeros(text, false);
    return text;
}

// The percentage of a size text such as "33.3%", read as written (so that
// 33.3 and 66.7 share exactly); false for any other form or a percentage that
// is not a positive finite number.
bool ReadShare(const std::string& text, double& share)
{
    float checked = 0.0f;
    if (!PaneSizeText::HasPercent(text))
        return false;
    const std::string number = PaneSizeText::WithoutPercent(text);
    if (!PaneSizeText::ReadNumber(number, checked))
        return false;
    share = std::strtod(number.c_str(), nullptr);
    return share > 0.0 && std::isfinite(share);
}

} // namespace

CDR_Dashboard::CDR_Dashboard(Blocks::ChartSConfig* config, CLO_Base* layout, int paneId, float& x, float& y,
                             float& width, float& height)
    : CDR_Base(config, layout, paneId, x, y, width, height), Dash(dynamic_cast<CLO_Dashboard*>(layout))
{
    TypeName = "CDR_Dashboard";
    // The canvas is edited pane by pane, never moved as one box.
    NoExpando = true;
    if (Dash)
        Dash->UpdateDim();
}

bool CDR_Dashboard::ValidPane(int pane) const
{
    return Dash && pane >= 0 && pane < static_cast<int>(Dash->PaneNodes.size());
}

std::string CDR_Dashboard::NewPaneName(const std::string& base)
{
    const uint32_t number = Dash ? Dash->NextPaneNumber++ : 0;
    return base + "_" + std::to_string(number);
}

void CDR_Dashboard::ClearPaneAttributes(int pane, bool keepSplit)
{
    if (!ValidPane(pane))
        return;
    DPaneNode& node = Dash->PaneNodes[pane];
    if (!keepSplit)
        node.Split.clear();
    node.Mode.clear();
    node.Type.clear();
    node.IconIndex = -1;
    node.Card.reset();
    node.Sheet.clear();
    node.Color = node.FontColor = node.OutlineColor = -1;
    node.OutlineThickness = 0.0f;
    node.Pad = 0.0f;
    node.Html.clear();
    node.CrossLinking = 1;
    node.Text.clear();
    node.Equation.clear();
    node.Text2.clear();
    node.Stream = ByteStream();
    node.ContentChanged = true;
}

void CDR_Dashboard::CopyPaneAttributes(const int& from, const int& to, bool keepSplit)
{
    if (!ValidPane(from) || !ValidPane(to) || from == to)
        return;
    const DPaneNode& source = Dash->PaneNodes[from];
    DPaneNode& target = Dash->PaneNodes[to];
    if (!keepSplit)
        target.Split = source.Split;
    target.Mode = source.Mode;
    target.Type = source.Type;
    target.IconIndex = source.IconIndex;
    target.Card = source.Card;
    target.Sheet = source.Sheet;
    target.Color = source.Color;
    target.FontColor = source.FontColor;
    target.OutlineColor = source.OutlineColor;
    target.OutlineThickness = source.OutlineThickness;
    target.Pad = source.Pad;
    target.Html = source.Html;
    target.CrossLinking = source.CrossLinking;
    target.Text = source.Text;
    target.Equation = source.Equation;
    target.Text2 = source.Text2;
    target.Stream = source.Stream.GetCopy();
    target.ContentChanged = source.ContentChanged;
}

void CDR_Dashboard::SplitPane(int pane, int preset)
{
    if (!ValidPane(pane) || preset < 0 || preset >= kSplitPresets || !Dash->PaneNodes[pane].Children.empty())
        return;
    BeginPaneEdit();
    const SplitPreset& plan = SplitPresets()[preset];
    const int first = static_cast<int>(Dash->PaneNodes.size());
    Dash->PaneNodes[pane].Split = plan.Direction;
    Dash->PaneNodes.reserve(Dash->PaneNodes.size() + plan.Panes.size());
    for (const PresetPane& made : plan.Panes) {
        const int32_t parent = made.ParentOffset < 0 ? pane : first + made.ParentOffset;
        std::string name = NewPaneName(made.Base);
        Dash->PaneNodes.emplace_back(std::move(name), made.WidthExp, made.HeightExp, made.Split, parent);
    }
    CopyPaneAttributes(pane, first + plan.FirstLeaf, true);
    ClearPaneAttributes(pane, true);
    Dash->UpdateChildren();
    Dash->UpdateDim();
    Refresh();
    RecordPaneEdit();
}

void CDR_Dashboard::DeletePane(int pane)
{
    if (!ValidPane(pane) || pane == 0)
        return;
    BeginPaneEdit();
    std::vector<DPaneNode>& panes = Dash->PaneNodes;
    const int parent = panes[pane].Parent;
    std::vector<int> removed;
    if (parent >= 0 && parent < static_cast<int>(panes.size())) {
        const std::vector<int32_t> children = panes[parent].Children;
        if (children.size() == 2) {
            const int sibling = children[1] == pane ? children[0] : children[1];
            removed = {children[0], children[1]};
            CopyPaneAttributes(sibling, parent, false);
            panes[parent].Children.clear();
            for (int32_t grandChild : panes[sibling].Children) {
                panes[grandChild].Parent = parent;
                panes[parent].Children.push_back(grandChild);
            }
        } else if (children.size() > 2) {
            // Only the percentage siblings share the freed length; pixel and
            // fill siblings keep their texts, and no share that is not a
            // positive finite number is ever written.
            const bool alongX = panes[parent].Split == "x";
            std::vector<double> shares(children.size(), 0.0);
            double total = 0.0;
            for (size_t i = 0; i < children.size(); ++i) {
                const DPaneNode& sibling = panes[children[i]];
                if (children[i] != pane && ReadShare(alongX ? sibling.WidthExp : sibling.HeightExp, shares[i]))
                    total += shares[i];
            }
            for (size_t i = 0; i < children.size(); ++i) {
                DPaneNode& sibling = panes[children[i]];
                if (children[i] == pane || !(shares[i] > 0.0))
                    continue;
                const double share = shares[i] / total * 100.0;
                if (!(share > 0.0) || !std::isfinite(share))
                    continue;
                const std::string text = ShareText(share) + "%";
                (alongX ? sibling.WidthExp : sibling.HeightExp) = text;
                (alongX ? sibling.HeightExp : sibling.WidthExp).clear();
            }
            removed = {pane};
        }
    }
    std::vector<int> indexMap(panes.size(), -1);
    std::vector<DPaneNode> rebuilt;
    rebuilt.reserve(panes.size());
    DeleteCrawl(0, removed, indexMap, rebuilt);
    panes = std::move(rebuilt);
    for (DPaneNode& node : panes)
        if (node.Parent != -1)
            node.Parent = node.Parent >= 0 && node.Parent < static_cast<int>(indexMap.size()) ? indexMap[node.Parent]
                                                                                              : -1;
    // Laid out afresh, border lines included.
    Dash->UpdateDim();
    Dash->SelectedPane = -1;
    Refresh();
    RecordPaneEdit();
}

void CDR_Dashboard::DeleteCrawl(int pane, const std::vector<int>& removed, std::vector<int>& indexMap,
                                std::vector<DPaneNode>& rebuilt)
{
    // Iterative depth-first walk, children in order, so a deep tree from a
    // file cannot exhaust the stack; each pane is visited at most once.
    std::vector<int> pending{pane};
    while (!pending.empty()) {
        const int at = pending.back();
        pending.pop_back();
        if (!ValidPane(at) || indexMap[at] != -1)
            continue;
        indexMap[at] = static_cast<int>(rebuilt.size());
        rebuilt.push_back(Dash->PaneNodes[at]);
        const std::vector<int32_t>& children = Dash->PaneNodes[at].Children;
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            if (std::find(removed.begin(), removed.end(), *child) == removed.end())
                pending.push_back(*child);
    }
}

void CDR_Dashboard::StartDividerDrag(int parent, int child, float lo, float hi, float parentSpan)
{
    if (!ValidPane(parent))
        return;
    BeginPaneEdit();
    Dragging = true;
    DragParent = parent;
    DragChild = child;
    DragAxis = Dash->PaneNodes[parent].Split == "x" ? "x" : "y";
    DragRect[0] = lo;
    DragRect[2] = hi;
    DragSpan = hi - lo;
    DragParentSpan = parentSpan;
}

float CDR_Dashboard::DragDividerTo(float mouse)
{
    const float lo = DragRect[0];
    const float hi = DragRect[2];
    const float clamped = std::min(hi, std::max(lo, mouse));
    if (!ValidPane(DragParent) || (DragAxis != "x" && DragAxis != "y") || !(DragSpan > 0.0f) ||
        !(DragParentSpan > 0.0f)) {
        Refresh();
        return clamped;
    }
    DPaneNode& parent = Dash->PaneNodes[DragParent];
    if (DragChild < 1 || DragChild >= static_cast<int>(parent.Children.size())) {
        Refresh();
        return clamped;
    }
    const bool alongX = DragAxis == "x";
    const float f = (clamped - lo) / DragSpan;
    const float r = DragSpan / DragParentSpan;
    DPaneNode& before = Dash->PaneNodes[parent.Children[DragChild - 1]];
    DPaneNode& after = Dash->PaneNodes[parent.Children[DragChild]];
    const double parentLength = alongX ? parent.W : parent.H;
    (alongX ? before.W : before.H) = static_cast<double>(f) * r * parentLength;
    (alongX ? after.W : after.H) = (1.0 - static_cast<double>(f)) * r * parentLength;
    std::string& afterExp = alongX ? after.WidthExp : after.HeightExp;
    std::string& beforeExp = alongX ? before.WidthExp : before.HeightExp;
    char buffer[64];
    if (afterExp == "*") {
        std::snprintf(buffer, sizeof buffer, "%f%%", (1.0 - static_cast<double>(f)) * r * 100.0);
        afterExp = buffer;
    }
    if (beforeExp == "*") {
        std::snprintf(buffer, sizeof buffer, "%f%%", static_cast<double>(f) * r * 100.0);
        beforeExp = buffer;
    }
    Dash->SetExpFromWH(DragParent, alongX);
    Dash->UpdateDim();
    Refresh();
    return clamped;
}

void CDR_Dashboard::BeginPaneEdit()
{
    PanesBeforeEdit = Dash->PaneNodes;
    PaneEditOpen = true;
}

namespace {

// What a pane edit changes: the tree, the sizes and what each pane shows.
bool SamePanes(const std::vector<DPaneNode>& a, const std::vector<DPaneNode>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const DPaneNode& x = a[i];
        const DPaneNode& y = b[i];
        if (x.Name != y.Name || x.WidthExp != y.WidthExp || x.HeightExp != y.HeightExp || x.Split != y.Split ||
            x.Parent != y.Parent || x.Children != y.Children || x.Type != y.Type || x.Sheet != y.Sheet ||
            x.Text != y.Text || x.Equation != y.Equation || x.Text2 != y.Text2 || x.Card != y.Card ||
            x.Pad != y.Pad || x.Color != y.Color || x.CrossLinking != y.CrossLinking ||
            !SameStreamBytes(x.Stream, y.Stream))
            return false;
    }
    return true;
}

} // namespace

void CDR_Dashboard::RecordPaneEdit()
{
    if (!PaneEditOpen)
        return;
    PaneEditOpen = false;
    std::vector<DPaneNode> before = std::move(PanesBeforeEdit);
    PanesBeforeEdit.clear();
    RecordPanesEdit(Dash->SheetName, std::move(before), Dash->PaneNodes);
}

void CDR_Dashboard::RecordPanesEdit(const std::string& sheet, std::vector<DPaneNode> before,
                                    std::vector<DPaneNode> after)
{
    if (!AppCore::PMPTR || SamePanes(before, after))
        return;
    AppCore::PMPTR->undoManager.Fill({[sheet, after] { RestorePanes(sheet, after); },
                                      [sheet, before] { RestorePanes(sheet, before); }});
}

bool CDR_Dashboard::RestorePanes(const std::string& sheet, const std::vector<DPaneNode>& panes)
{
    for (CLO_Dashboard* dash : CLO_Dashboard::OpenLayouts()) {
        if (!dash || dash->SheetName != sheet || panes.empty())
            continue;
        // A pane edit keeps its pane selected; a changed tree drops the selection.
        const bool sameTree = dash->PaneNodes.size() == panes.size();
        dash->PaneNodes = panes;
        // The root is as large as the canvas: an outer-frame drag undone
        // gives the canvas its old size back.
        if (panes.front().W >= 1.0 && panes.front().H >= 1.0) {
            dash->ChartLayout().Width = static_cast<float>(panes.front().W);
            dash->ChartLayout().Height = static_cast<float>(panes.front().H);
            dash->LayoutChanged = true;
        }
        // Copies share their cards, so each restored pane gets a card of its
        // own, made from its restored texts.
        for (DPaneNode& pane : dash->PaneNodes)
            pane.SyncIconIndex();
        dash->UpdateDim();
        if (!sameTree)
            dash->SelectedPane = -1;
        if (AppCore::PMPTR)
            AppCore::PMPTR->SendAppMessage("PPG", "UpdateDashPane", {sheet});
        dash->MarkEdited();
        dash->SaveChart(false);
        return true;
    }
    return false;
}

void CDR_Dashboard::Refresh()
{
    ++RefreshCount;
    if (!Dash)
        return;
    if (AppCore::PMPTR)
        AppCore::PMPTR->SendAppMessage("PPG", "UpdateDashPane", {SheetName});
    Dash->MarkEdited();
    Dash->SaveChart(false);
}
