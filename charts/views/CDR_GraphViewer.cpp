// The graph viewer's drawer: boxes, texts, status icons, connectors, the
// click that opens a sheet and the status tool tip.
#include "charts/views/CDR_GraphViewer.h"

#include <cmath>
#include <vector>

#include "dataframe/graph/DF_Graph.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/grid/SheetGridDraw.h"
#include "interaction/layer/TipManager.h"
#include "sheets/project/SheetManager.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIInput.h"
#include "ui/draw/UILibText.h"
#include "ui/draw/UILines.h"
#include "ui/draw/UIPrimitives.h"
#include "ui/draw/UIShadows.h"
#include "ui/draw/UIShapes.h"

namespace {

// Paints the box tree in two passes over the same layout nodes. DrawPane converts the layout's
// sizes to screen units, then ProcessNode stores each box's screen rectangle and notes the hovered
// and pressed indices, and DrawNode paints from those results. Only after painting does DrawPane
// select the pressed sheet and set or clear the tool tip. Boxes refer to data graph nodes by
// index, and GraphNode checks each such index before use.
constexpr int kStatusRed = 0xFF0000;
constexpr int kStatusAmber = 0xEFB81B;
constexpr int kStatusBlue = 0x3C89D0;

} // namespace

CDR_GraphViewer::CDR_GraphViewer(Blocks::ChartSConfig* config, CLO_Base* layout, int paneId, float& x, float& y,
                                 float& width, float& height)
    : CDR_Base(config, layout, paneId, x, y, width, height)
{
    TypeName = "CDR_GraphViewer";
    // Stays null when there is no layout or it is of another type; DrawPane then draws nothing.
    Tree = layout ? dynamic_cast<CLO_GraphViewer*>(layout->GetSelf()) : nullptr;
}

CDR_GraphViewer::~CDR_GraphViewer()
{
    // TipId is non-empty only while a tip set by DrawPane is pending, so the tip does not outlast
    // its drawer.
    if (!TipId.empty())
        if (Blocks::TipManager* tips = Blocks::TIPS())
            tips->ClearTip(TipId);
}

int CDR_GraphViewer::StatusColor(bool evalDirty, int evalRes)
{
    // A dirty node is red whatever its last result: dirty with result 1 gives red, not amber.
    // Results other than 1 and 2 give blue.
    if (evalDirty || evalRes == 2)
        return kStatusRed;
    return evalRes == 1 ? kStatusAmber : kStatusBlue;
}

std::string CDR_GraphViewer::StatusTip(bool evalDirty, int evalRes)
{
    // Tests in the same precedence as StatusColor, so tip and icon colour agree; the empty string
    // makes DrawPane show no tip.
    if (evalDirty)
        return "Evaluation is out of date or error";
    if (evalRes == 1)
        return "Evaluation has warnings";
    if (evalRes == 2)
        return "Evaluation error";
    return {};
}

const GGNode* CDR_GraphViewer::GraphNode(int32_t index) const
{
    // The pointer leads into the graph's own node list, so callers look it up again for each use
    // instead of keeping it. The initial index -1 yields null too.
    const GlobalGraph* graph = DataGraph();
    if (!graph || index < 0 || size_t(index) >= graph->Nodes.size())
        return nullptr;
    return &graph->Nodes[size_t(index)];
}

void CDR_GraphViewer::DrawPane()
{
    if (!Tree || !Tree->Initialized || PaneW < 1.0f || PaneH < 1.0f)
        return;
    MousePos = UILib::GetGlobalMousePos();
    InsetPx = ContentToGlobalSpace(Tree->Inset);
    LineGapPx = ContentToGlobalSpace(Tree->LineGap);
    NameFontPx = ContentToGlobalSpace(Tree->NameFontSize);
    // Screen length of one content unit. At z = 2 the icon is 20 by 26, the triangle's tip lies at
    // (20, 13) and the shadow takes 30 rings.
    const float z = ContentToGlobalSpace(1.0f);
    IconSize = {10 * z, 13 * z};
    TrianglePoints[0] = {0.0f, 0.0f};
    TrianglePoints[1] = {10 * z, 6.5f * z};
    TrianglePoints[2] = {0.0f, 13 * z};
    ShadowWidth = 7 * z;
    ShadowRings = ShadowSegments = int32_t(15 * z);
    ShadowOffset = {2 * z, 2 * z};

    // ProcessNode only ever sets these, so without the reset a box would stay hovered or pressed
    // after the mouse has left it.
    PressedIndex = HoveredIndex = -1;
    SelectedSheet.clear();
    Blocks::SheetManager* sheets = Blocks::SMGR();
    if (sheets) {
        const std::vector<std::string> selected = sheets->GetSelectedPane();
        // Of several selected sheets only the first gets the highlighted outline.
        if (!selected.empty())
            SelectedSheet = selected.front();
    }
    if (Tree->Root) {
        // The whole tree must be processed before any drawing: a parent's connectors read its
        // children's rectangles, and the outline needs the final HoveredIndex.
        ProcessNode(Tree->Root.get());
        DrawNode(Tree->Root.get());
    }
    // Acts after drawing, so this frame still shows the selection read above.
    if (const GGNode* pressed = GraphNode(PressedIndex); pressed && sheets)
        sheets->SelectTabName(pressed->Name, -1);

    Blocks::TipManager* tips = Blocks::TIPS();
    const GGNode* hovered = GraphNode(HoveredIndex);
    const std::string tip = hovered ? StatusTip(hovered->EvalDirty, hovered->EvalRes) : std::string();
    if (!tip.empty()) {
        TipId = "gvicon_" + hovered->Name;
        // A 20 by 20 pixel square around the mouse, moved along with it every frame.
        TipRect = ImRect(MousePos.x - 10, MousePos.y - 10, MousePos.x + 10, MousePos.y + 10);
        if (tips)
            tips->SetToolTip(TipId, tip, {MousePos.x, MousePos.y + 5}, TipRect);
    } else if (!TipId.empty()) {
        if (tips)
            tips->ClearTip(TipId);
        // Emptying the id makes the clearing happen once, not in every frame without a tip.
        TipId.clear();
    }
}

void CDR_GraphViewer::ProcessNode(CLO_GraphViewer::Node* node)
{
    if (!node)
        return;
    node->ScreenRect = ContentToGlobalSpace(UILib::GetBB(node->Pos.x, node->Pos.y, node->Size.x, node->Size.y));
    // Children are tested after their parent, so where boxes overlap the last one visited wins.
    if ((MouseValid || MouseEnabled) && UILib::VecInBB(MousePos, node->ScreenRect)) {
        HoveredIndex = node->Index;
        if (UILib::DragStart())
            PressedIndex = node->Index;
    }
    for (const std::unique_ptr<CLO_GraphViewer::Node>& child : node->Children)
        ProcessNode(child.get());
}

void CDR_GraphViewer::DrawNode(CLO_GraphViewer::Node* node)
{
    if (!node)
        return;
    NodeRect = node->ScreenRect;
    const bool selected = node->Name == SelectedSheet;
    int outline = selected ? 0x67A6CA : 0xCDCDCD;
    const float thickness = selected ? 2.1f : 1.0f;
    // Hover replaces only the colour; a selected box keeps its 2.1 thickness.
    if (node->Index == HoveredIndex)
        outline = 0x777777;
    UILib::UIDropShadow(NodeRect, ShadowWidth, 0.1f, ShadowRings, ShadowSegments, 0x222222, ShadowOffset.x,
                        ShadowOffset.y);
    UILib::UIDrawBB(NodeRect, 0xFFFFFF);
    UILib::UIDrawBBOutline(NodeRect, outline, thickness);
    TextX = NodeRect.Min.x + InsetPx;
    TextY = NodeRect.Min.y + InsetPx;
    Blocks::GetFontIndAndScale(0, NameFontPx, true, false, CurrentFont, CurrentFontScale);
    CurrentFont = Blocks::GridFont(CurrentFont);
    // The box with index 0 shows just its name, centred in the whole box, without text or status
    // icon.
    if (node->Index == 0) {
        UILib::UIAddTextWithFontBB(NodeRect, node->Name, 0x000000, CurrentFont, {0.5f, 0.5f}, CurrentFontScale);
    } else {
        TextRect = ImRect(TextX, TextY, NodeRect.Max.x - InsetPx, TextY + NameFontPx);
        UILib::UIAddTextWithFontBB(TextRect, node->Name, 0x000000, CurrentFont, {0.5f, 0.5f}, CurrentFontScale);
        // Moves below the name line, so the step text fills what remains of the box.
        TextY += NameFontPx + LineGapPx;
        Blocks::GetFontIndAndScale(1, ContentToGlobalSpace(Tree->TextFontSize), false, false, CurrentFont,
                                   CurrentFontScale);
        CurrentFont = Blocks::GridFont(CurrentFont);
        TextRect = ImRect(TextX, TextY, NodeRect.Max.x - InsetPx, NodeRect.Max.y - InsetPx);
        UILib::UIMultiLineTextBB(TextRect, node->Text, 0x000000, 1.0f, CurrentFont, {0.0f, 0.0f}, false,
                                 CurrentFontScale);
        if (const GGNode* g = GraphNode(node->Index)) {
            const int colour = StatusColor(g->EvalDirty, g->EvalRes);
            // Top left of the icon, inset from the box's upper right corner: right edge 200, inset
            // 7 and width 10 put it at x = 183. Nodes of other types get no icon.
            const glm::vec2 corner{NodeRect.Max.x - InsetPx - IconSize.x, NodeRect.Min.y + InsetPx};
            if (g->Type == GGNode::Live)
                UILib::UIDrawBB(UILib::GetBB(corner.x, corner.y, IconSize.x, IconSize.y), colour);
            else if (g->Type == GGNode::CrossLink)
                UILib::UIAddFilledAlphaPolyG(
                    {corner + TrianglePoints[0], corner + TrianglePoints[1], corner + TrianglePoints[2]}, colour,
                    1.0f);
        }
    }
    if (!node->Children.empty()) {
        constexpr int kConnector = 0xAAAAAA;
        const float px = NodeRect.GetCenter().x, pb = NodeRect.Max.y;
        // The first child's top serves all siblings, so the connectors expect them on one level.
        const float ct = node->Children.front()->ScreenRect.Min.y;
        const float mid = (pb + ct) / 2;
        if (node->Children.size() == 1) {
            const float cx = node->Children.front()->ScreenRect.GetCenter().x;
            // Up to 20 pixels of offset are joined by one direct line; centres at 100 and 130 get
            // an elbow that turns at mid height.
            if (std::fabs(px - cx) > 20.0f)
                UILib::UIAddGlobalPolyline(std::vector<glm::vec2>{{px, pb}, {px, mid}, {cx, mid}, {cx, ct}}, kConnector, 1.0f, false);
            else
                UILib::UIAddGlobalLine(px, pb, cx, ct, kConnector, 1.0f);
        } else {
            const float c0 = node->Children.front()->ScreenRect.GetCenter().x;
            const float cn = node->Children.back()->ScreenRect.GetCenter().x;
            // A trunk runs down to mid, one bracket joins the first and last child, and the loop
            // adds a drop for each child between; with four children those are 1 and 2.
            UILib::UIAddGlobalLine(px, pb, px, mid, kConnector, 1.0f);
            UILib::UIAddGlobalPolyline(std::vector<glm::vec2>{{c0, ct}, {c0, mid}, {cn, mid}, {cn, ct}}, kConnector, 1.0f, false);
            for (size_t i = 1; i + 1 < node->Children.size(); ++i) {
                const float ci = node->Children[i]->ScreenRect.GetCenter().x;
                UILib::UIAddGlobalLine(ci, mid, ci, ct, kConnector, 1.0f);
            }
        }
    }
    for (const std::unique_ptr<CLO_GraphViewer::Node>& child : node->Children)
        DrawNode(child.get());
}
