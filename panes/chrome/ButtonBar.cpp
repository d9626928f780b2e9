// The button bar's drawing: the label box, the buttons of each top tab and
// the two fixed icons.
#include "panes/chrome/ButtonBar.h"

#include "app/user_AppDataIO.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "panes/chrome/ChromePanes.h"
#include "panes/chrome/ChromeSeams.h"
#include "client/ServerConnect.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "ui/widgets/UIButtons.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIImages.h"
#include "ui/context/UIInput.h"
#include "ui/draw/UILibText.h"
#include "ui/draw/UIShapes.h"
#include "ui/widgets/UIWidgets.h"

#include <algorithm>

#include <imgui.h>
#include <cctype>
#include <map>

namespace AppCore {

namespace {

// The label of each chart type the toolbar names.
const std::map<std::string, std::string>& ButtonBarChartLabels()
{
    // Built once on first use and then shared by reference. A chart type without an entry here is
    // labelled "NO CHART" by DrawTabLabel, so a new type needs a line in this map before the bar
    // names it.
    static const std::map<std::string, std::string> labels{
        {"Geo2D", "GEO"},   {"Bar", "BAR"},   {"Pie", "PIE"},   {"ScatterPlot", "SCATTER"}, {"BubblePlot", "BUBBLE"},
        {"Venn", "VENN"},   {"LinePlot", "LINE"}, {"WordCloud", "WORDCLOUD"}};
    return labels;
}

// With no clickOK link installed the answer is false: the tab buttons are still drawn and
// recorded, but show no hover, take no press and set no tip.
bool ButtonBarClickOK() { return TUI_PaneBase::links.clickOK && TUI_PaneBase::links.clickOK(10); }

// Sprite rectangles are given in atlas pixels and drawn at a scale of 0.5, which is why widths are
// halved wherever a position on the bar is worked out.
glm::vec2 ButtonBarAtlas() { return {ADIO->IconAtlasSize[0], ADIO->IconAtlasSize[1]}; }

// The sheet name of the selected bottom tab, empty when none is selected.
std::string ButtonBarSelectedName()
{
    // Entry 0 of the selected pane is its sheet name; DrawTabLabel reads entry 1 as the type.
    Blocks::SheetManager* sheets = Blocks::SMGR();
    return sheets ? sheets->GetSelectedPane()[0] : std::string();
}

// Any saved value other than 1 maps to slot 0, so the GetVisible... lookups are only ever asked
// for slot 0 or 1.
int ButtonBarSelectedSlot() { return ADIO->SavedSettings.SelectedSheet == 1 ? 1 : 0; }

} // namespace

TButtonBar::TButtonBar(PipelineManager* pipelineManager) : TUI_PaneBase(pipelineManager) {}

void TButtonBar::DrawPane()
{
    // The order matters: StartPane comes before the window and FinishPane after it, and the
    // position and size apply to the next Begin. End must run whatever DrawUI did, including when
    // it returns at once because ADIO is null.
    StartPane();
    ImGui::SetNextWindowPos(ImVec2(posX, posY), 0, ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(sizeX, sizeY));
    // DrawUI paints the whole window: its background would only be painted over.
    ImGui::Begin("TButtonBarUI", nullptr, 15 | (ADIO ? ImGuiWindowFlags_NoBackground : 0));
    DrawUI();
    ImGui::End();
    FinishPane();
}

void TButtonBar::DrawUI()
{
    // Icon texture, mode and modal layout all come from ADIO, so nothing can be drawn without it.
    // This is also the case in which DrawPane leaves the window its own background.
    if (!ADIO)
        return;
    UILib::UIDrawBB(UILib::GetGlobalBB(0, 0, sizeX, sizeY), 0xFFFFFF);
    UILib::UIDrawBB(UILib::GetGlobalBB(0, sizeY - 1, sizeX, sizeY + 1), 0xD5D5D5);
    // Both lists describe a single frame and are refilled while drawing. The label has to come
    // first, because the buttons start at its right edge and are chosen partly by its text.
    PlacedThisFrame.clear();
    OverflowWords.clear();
    DrawTabLabel();
    // The label is recorded under its own text, which lets LabelTip tell it apart from the buttons
    // in the same list.
    if (LabelBoxWidth > 0)
        PlacedThisFrame.push_back({Label, UILib::GetGlobalBB(0, 0, LabelBoxWidth, sizeY)});
    // 60 units are kept for the two fixed icons, plus room for the overflow button if the last
    // frame needed it, as this frame's need is known only once the buttons are placed. With sizeX
    // 1000 the right end is 940, or 940 - kOverflowWidth - Gap. Less room never lets more buttons
    // fit, so the state settles instead of flickering between two frames.
    RightX = sizeX - 60 - (overflowLastFrame ? kOverflowWidth + Gap : 0);
    DrawTabButtons();
}

// Picks the label from the modal layout, the bar's mode and the selected sheet, then draws it and
// sets LabelBoxWidth. DrawTabButtons compares Label with these exact words to choose its buttons,
// so rewording a label here means changing the comparison there too.
void TButtonBar::DrawTabLabel()
{
    Label.clear();
    LabelLine2.clear();
    Blocks::SheetManager* sheets = Blocks::SMGR();
    std::vector<std::string> selected = sheets ? sheets->GetSelectedPane() : std::vector<std::string>{"", ""};
    const std::string& sheet = selected[0];
    const std::string& type = selected[1];
    int colour = 0x8B8B8B;
    float size = 28;
    // The two-line form for a tab without a fitting selection. It drops the size from 28 to 20 so
    // that both lines go into the one box.
    const auto nothing = [&](const char* label) {
        Label = label;
        LabelLine2 = "SELECTED";
        size = 20;
    };
    // The table editor takes precedence over the bar's mode. Under any other modal layout neither
    // branch runs, and the label stays empty.
    if (ADIO->ModalLayout == AppDataIO::ModalTableEditor) {
        Label = TabKind = "TABLE EDITOR";
        colour = 0x6D6D6D;
    } else if (ADIO->ModalLayout == AppDataIO::ModalNone) {
        switch (ADIO->ButtonBarMode) {
        case AppDataIO::ButtonBarData:
            if (type != "Dataframe") {
                nothing("NO DATA");
            } else {
                const Blocks::DataSConfig* config = sheets->GetDSheetP(sheet);
                // Searching backwards from position 0 is a prefix test: only a path that begins
                // with "|Crosslink" makes the sheet a data node, while the same text further along
                // does not count.
                const bool crosslink = config && config->SourcePath.rfind("|Crosslink", 0) == 0;
                Label = crosslink ? "DATA NODE" : "PREVIEW";
                TabKind = "PREVIEW";
            }
            break;
        case AppDataIO::ButtonBarChart:
            if (type != "Chart") {
                // The config declared in this condition is also what separates the last two cases:
                // a chart sheet with a config is named by its type, one without a config gets the
                // plain "CHART".
                nothing("NO CHART");
            } else if (const Blocks::ChartSConfig* config = sheets->GetHSheetP(sheet)) {
                const auto it = ButtonBarChartLabels().find(config->Type);
                if (it == ButtonBarChartLabels().end()) {
                    nothing("NO CHART");
                } else {
                    Label = it->second;
                    TabKind = "CHART";
                }
            } else {
                Label = "CHART";
            }
            break;
        case AppDataIO::ButtonBarSpreadsheet:
            if (type != "Sheet") {
                nothing("NO SPREADSHEET");
            } else {
                Label = TabKind = "SPREADSHEET";
            }
            break;
        case AppDataIO::ButtonBarDashboard: {
            // A dashboard is a chart sheet whose config has the type "Dashboard". That type is not
            // among the chart labels, so the same sheet reads "DASHBOARD" here and "NO CHART"
            // under the chart mode.
            const Blocks::ChartSConfig* config = type == "Chart" ? sheets->GetHSheetP(sheet) : nullptr;
            if (config && config->Type == "Dashboard") {
                Label = "DASHBOARD";
            } else {
                nothing("NO DASHBOARD");
            }
            TabKind = "DASHBOARD";
            break;
        }
        default:
            break;
        }
    }
    // File mode and the other modal layouts end here. The zero width tells DrawUI not to record a
    // label and lets the buttons start near the left edge.
    if (Label.empty()) {
        LabelBoxWidth = 0;
        return;
    }
    int font = 0;
    float scale = 1;
    // Font and scale are settled before measuring, since the box is sized from the text as it will
    // be drawn. A text 80 wide gets a box of 100, which centring splits into 10 on each side.
    Blocks::GetFontIndAndScale(0, size, true, false, font, scale);
    font = ChromeFont(font);
    const float width = UILib::UIGetTextWidth(Label, font, scale);
    if (LabelLine2.empty()) {
        LabelBoxWidth = width + 20;
        UILib::UIDrawBB(UILib::GetGlobalBB(0, 0, LabelBoxWidth, sizeY), colour);
        UILib::UIAddTextWithFontBB(UILib::GetGlobalBB(0, -1, LabelBoxWidth, sizeY), Label, 0xFFFFFF, font,
                                   {0.5f, 0.5f}, scale);
        return;
    }
    LabelBoxWidth = std::max(width, UILib::UIGetTextWidth(LabelLine2, font, scale)) + 20;
    const float lineHeight = UILib::UIGetTextHeight(Label, font, scale);
    UILib::UIDrawBB(UILib::GetGlobalBB(0, 0, LabelBoxWidth, sizeY), colour);
    UILib::UIAddTextWithFontBB(UILib::GetGlobalBB(0, -1, LabelBoxWidth, lineHeight), Label, 0xFFFFFF, font,
                               {0.5f, 0.5f}, scale);
    UILib::UIAddTextWithFontBB(UILib::GetGlobalBB(0, sizeY * 0.5f - 2.5f, LabelBoxWidth, lineHeight), LabelLine2,
                               0xFFFFFF, font, {0.5f, 0.5f}, scale);
}

void TButtonBar::PlaceRowButton(float left, int row, float x, float width, const std::string& word,
                                const std::string& tip)
{
    // A row outside SpriteRowY falls back to the top of the atlas instead of reading past the
    // vector.
    const float rowY = row >= 0 && row < static_cast<int>(SpriteRowY.size()) ? SpriteRowY[row] : 0;
    // The crop starts 6 pixels below the row's top and is 60 high, so at half scale it is 30 high,
    // the height of the hover box below.
    UILib::UISprite(ADIO->IconTexture, UILib::VecToGlobal({left, 3}), {x, rowY + 6, width, 60}, ButtonBarAtlas(),
                    0.5f);
    const ImRect box = UILib::GetGlobalBB(left, 2.84f, width * 0.5f, 30);
    LastRect = box;
    PlacedThisFrame.push_back({word, box});
    // The return comes after drawing and recording, so a button that may not be pressed now is
    // still visible and still known to LabelTip.
    if (!ButtonBarClickOK() || !UILib::GetOverState(box))
        return;
    UILib::UIDrawAlphaBB(box, 0x000000, UILib::MouseDown() ? 0.25f : 0.1f);
    // The word is the button's command as well as its name. The overflow menu routes the same
    // word, so a button does the same thing from either place.
    if (UILib::DragStart())
        RouteClickStr(word);
    if (!tip.empty() && Chrome().setToolTip)
        Chrome().setToolTip("IButton" + word, tip, ImVec2(box.Min.x - 1, box.Max.y + 4), box);
}

// In a narrow window (or a large zoom) the buttons of a tab do not all fit
// between the label and the right end: a button that would run into the
// buttons of the other end is left out, and so is every one after it on its
// side, rather than drawn over them where neither can be read or pressed.
// The buttons left out are offered by the overflow button at the right end.
bool TButtonBar::FitsBetweenTheEnds(float left, float width) const { return left >= LeftX && left + width <= RightX; }

// The order of the calls becomes the order of the menu: left-hand buttons as they read, right-hand
// ones from the edge inwards.
void TButtonBar::LeaveOut(const std::string& word) { OverflowWords.push_back(word); }

// width is in atlas pixels. From LeftX 100 a width of 200 covers 100 to 200, and the next button
// starts at 200 + Gap.
float TButtonBar::AddIButton(int row, float x, float width, const std::string& word, const std::string& tip)
{
    if (FitsBetweenTheEnds(LeftX, width * 0.5f))
        PlaceRowButton(LeftX, row, x, width, word, tip);
    else
        LeaveOut(word);
    // LeftX moves on even when the button was left out. With RightX at 180 the button above does
    // not fit, LeftX still passes 200, and a narrower one after it cannot slip into the gap out of
    // order.
    LeftX += width * 0.5f + Gap;
    return LeftX;
}

// Right-hand buttons are laid from the edge inwards, so the first call gives the rightmost one.
// RightX is the next button's right edge on entry and its left edge after the subtraction: from
// 940 a width of 264 gives 808, and the button covers 808 to 940.
float TButtonBar::AddRIButton(int row, float x, float width, const std::string& word, const std::string& tip)
{
    RightX -= width * 0.5f;
    if (RightX >= LeftX)
        PlaceRowButton(RightX, row, x, width, word, tip);
    else
        LeaveOut(word);
    // Also done for a button left out, so those after it on this side are left out as well.
    // Left-hand buttons added later are measured against this new RightX.
    RightX -= Gap;
    return RightX;
}

float TButtonBar::AddIButton(std::vector<float> sprite, std::vector<float> hoverSprite, const std::string& word,
                             const std::string& tip, bool inactive)
{
    // A sprite is x, y, width and height in the atlas. With fewer numbers nothing is drawn or
    // recorded, LeftX stays put, and the 0 returned is not a position.
    if (sprite.size() < 4)
        return 0;
    if (!FitsBetweenTheEnds(LeftX, sprite[2] * 0.5f)) {
        LeaveOut(word);
        LeftX += sprite[2] * 0.5f + Gap;
        return LeftX;
    }
    const ImRect box = UILib::GetGlobalBB(LeftX, 2.84f, sprite[2] * 0.5f, sprite[3] * 0.5f);
    LastRect = box;
    PlacedThisFrame.push_back({word, box});
    const glm::vec2 at = UILib::VecToGlobal({LeftX, 3});
    // An inactive button keeps its place and its entry in PlacedThisFrame but answers neither
    // hover nor press.
    if (inactive) {
        UILib::UISprite(ADIO->IconTexture, at, sprite, ButtonBarAtlas(), 0.5f);
    } else {
        // Here the hover is shown by swapping sprites, not by shading. Without a usable hover
        // sprite the normal one is drawn in both states.
        if (hoverSprite.size() < 4)
            hoverSprite = sprite;
        const bool over = ButtonBarClickOK() && UILib::GetOverState(box);
        UILib::UISprite(ADIO->IconTexture, at, over ? hoverSprite : sprite, ButtonBarAtlas(), 0.5f);
        if (over) {
            if (UILib::DragStart())
                RouteClickStr(word);
            if (!tip.empty() && Chrome().setToolTip)
                Chrome().setToolTip("IButton_" + word, tip, ImVec2(box.Min.x - 1, box.Max.y + 4), box);
        }
    }
    LeftX += sprite[2] * 0.5f + Gap;
    return LeftX;
}

void TButtonBar::LabelTip(const ImRect& hover, const std::string& id, const std::string& text)
{
    // The loop below sees only buttons already placed in this frame, so LabelTip has to be called
    // after the left-hand buttons its rectangle could reach.
    if (!Chrome().setToolTip || !UILib::GetOverState(hover))
        return;
    // The label's hover rectangle can reach over the first buttons (with a
    // short label such as "NO SPREADSHEET"): there the button's own tip is
    // the one meant, and two tips set in turn would each restart the wait of
    // the other, so that neither ever showed.
    for (const Placed& p : PlacedThisFrame)
        if (p.word != Label && UILib::GetOverState(p.rect))
            return;
    Chrome().setToolTip(id, text, ImVec2(hover.Min.x, hover.Max.y + 4), hover);
}

void TButtonBar::DrawTabButtons()
{
    LeftX = LabelBoxWidth + 5;
    int font = 0;
    float scale = 1;
    // The hover width is measured at size sizeY, not at the 28 or 20 the label is drawn with, so
    // the rectangle need not match the label's box.
    Blocks::GetFontIndAndScale(0, sizeY, true, false, font, scale);
    font = ChromeFont(font);
    float labelWidth = UILib::UIGetTextWidth(Label, font, scale);
    if (Label.find('\n') != std::string::npos)
        labelWidth /= 2;
    const ImRect labelHover = UILib::GetGlobalBB(1, 3, labelWidth + 20, 30);
    const std::string tab = ButtonBarSelectedName();
    Blocks::SheetManager* sheets = Blocks::SMGR();
    const int slot = ButtonBarSelectedSlot();
    // Read once, so every test of the sign-in state within this frame gets the same answer even if
    // the status changes meanwhile.
    const bool signedIn = ServerConnect::m_status.load() == ServerConnect::kStatusSignedIn;

    if (ADIO->ModalLayout == AppDataIO::ModalTableEditor && Label == "TABLE EDITOR") {
        // A set of bits, one for each kind of access. Without the tableRights hook it is 0, and
        // the editor shows neither right icons nor row buttons.
        const int rights = Chrome().tableRights ? Chrome().tableRights() : 0;
        const struct {
            int bit;
            float x, width;
        } icons[] = {{ServerUser::kAccessAddRows, 10, 146},
                     {ServerUser::kAccessEditRows, 163, 170},
                     {ServerUser::kAccessDropRows, 339, 185}};
        for (const auto& icon : icons) {
            // Skipping before LeftX moves keeps the shown icons packed together. They are drawn
            // directly as sprites, so they display a right and take no press.
            if (!(rights & icon.bit))
                continue;
            UILib::UISprite(ADIO->IconTexture, UILib::VecToGlobal({LeftX, 3}),
                            {icon.x, SpriteRowY[11] + 6, icon.width, 60}, ButtonBarAtlas(), 0.5f);
            LeftX += icon.width * 0.5f + Gap;
        }
        if (rights & ServerUser::kAccessAddRows)
            AddIButton(11, 533, 215, "DA Add Row", "");
        if (rights & ServerUser::kAccessDropRows)
            AddIButton(11, 749, 246, "DA Drop Row", "");
    }

    switch (ADIO->ButtonBarMode) {
    case AppDataIO::ButtonBarFile:
        if (ADIO->ModalLayout == AppDataIO::ModalTableEditor)
            break;
        // This mode has no label, so the start is set here, replacing the 5 that an empty label
        // box would give.
        LeftX = 10;
        AddIButton(5, 403.946f, 145.851f, "New", "Create a new project");
        AddIButton(5, 7.758f, 175.161f, "Open", "Load a .tvo file and\nextract into a project");
        AddIButton(5, 199.022f, 197.813f, "Save", "Save your project into\na single .tvo file");
        // Added from the right edge inwards, these three read "Open Project", "Save Project",
        // "Save Project As" on the screen.
        AddRIButton(5, 1157.177f, 336.573f, "Save Project As", "Save a Project Folder With\nA New Name");
        AddRIButton(5, 852.768f, 297.227f, "Save Project", "Save a Project Folder");
        AddRIButton(5, 569.908f, 275.249f, "Open Project", "Load a Project Folder");
        break;
    case AppDataIO::ButtonBarData: {
        if (ADIO->ModalLayout == AppDataIO::ModalTableEditor)
            break;
        const bool preview = Label == "PREVIEW";
        const bool node = Label == "DATA NODE";
        // sheets is tested for null here and pane on the next line, so a config that is not null
        // implies that both exist.
        TUI_PaneBase* pane = (preview || node) && sheets ? sheets->GetVisibleDataSheet(slot) : nullptr;
        const Blocks::DataSConfig* config = pane ? sheets->GetDSheetP(pane->GetSheetName()) : nullptr;
        // If the label says preview or node but no visible pane or config is found, none of the
        // three branches applies, and only the right-hand buttons appear.
        if (config && preview) {
            AddIButton({177.106f, 660.037f, 171.653f, 60}, {350.27f, 660.037f, 171.653f, 60}, "Run LiveDF",
                       "Run the formulas\nin the selected pane", false);
            AddIButton(8, 528.121f, 212.804f, "Get Data", "Retrieve or upload data to the server");
            AddIButton(8, 993.811f, 300.698f, "New Data Node", "Create a new data node from\nthe current table");
            LabelTip(labelHover, "DLabel",
                     tab.empty() ? "" : "Bottom tab '" + tab + "' is selected,\ntop buttons will modify this dataframe");
        } else if (config && node) {
            AddIButton({177.106f, 660.037f, 171.653f, 60}, {350.27f, 660.037f, 171.653f, 60}, "Run CrossDF",
                       "Run the formulas\nin the selected pane", false);
            AddIButton(8, 527, 215, "Get Data", "Retrieve or upload data to the server");
            AddIButton(8, 993.811f, 300.698f, "New Data Node", "Create a child data node from\nthe current data node");
            AddIButton(9, 870.849f, 280.197f, "Recipes", "Open crosslink dataframe recipes");
            LabelTip(labelHover, "CLabel", "Selected crosslink dataframe: " + config->Name);
        } else if (!preview && !node) {
            AddIButton(8, 527, 215, "Get Data", "Retrieve or upload data to the server");
            LabelTip(labelHover, "NDLabel", "Select a Dataframe from the bottom tabs.\nOr import one with 'Get Data'.");
        }
        if (preview || node)
            AddRIButton(2, 1499.559f, 242.351f, "Export CSV", "Export .csv file");
        AddRIButton(11, 986.624f, 264.119f, "Global Graph", "View the current\nglobal graph");
        break;
    }
    case AppDataIO::ButtonBarChart:
        if (TabKind == "CHART") {
            AddIButton(8, 258.371f, 242.485f, "New Chart", "Create a new chart");
            AddIButton(0, 7.634f, 220.969f, "Edit Data", "Edit the current chart's data");
            AddIButton(0, 234.822f, 179.677f, "Chart Color", "Edit the color theme");
            AddIButton(8, 1477.556f, 206.605f, "Chart Settings", "Edit chart settings");
            TUI_PaneBase* pane = sheets ? sheets->GetVisibleChartSheet(slot) : nullptr;
            const Blocks::ChartSConfig* config = pane ? sheets->GetHSheetP(pane->GetSheetName()) : nullptr;
            // Geo2D charts get "Animate" without asking; for other types the hook decides, and
            // without a hook the answer is no. The test of config comes first and also covers a
            // missing pane.
            const bool animates =
                config && (config->Type == "Geo2D" || (Chrome().chartAnimates && Chrome().chartAnimates(pane)));
            if (animates)
                AddRIButton(4, 1760.006f, 203.863f, "Animate", "Animate options");
            AddRIButton(0, 420.342f, 186.103f, "Layout", "Layout options");
            std::string lower = Label;
            // The character goes through unsigned char because tolower is undefined for negative
            // values. "SCATTER" becomes "scatter", which the tip turns into "this scatter chart".
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            LabelTip(labelHover, "CnvsLabel",
                     tab.empty() ? ""
                                 : "Bottom tab '" + tab + "' is selected,\ntop buttons will modify this " + lower +
                                       " chart");
        } else {
            AddIButton(8, 258.371f, 242.485f, "New Chart", "Create a new chart");
            LabelTip(labelHover, "NCLabel",
                     "Select a chart tab from the bottom left to edit a chart.\nOr make a chart with 'Create Chart'.");
        }
        break;
    case AppDataIO::ButtonBarSpreadsheet:
        if (Label == "SPREADSHEET") {
            // The table's order is the order on the bar. In a narrow window the buttons are lost
            // from the end, so "Unmerge" is the first to move into the overflow menu.
            static const struct {
                const char* word;
                int row;
                float x, width;
                const char* tip;
            } kSheetButtons[] = {
                {"New Spreadsheet", 3, 21.474f, 150.829f, "Create a new spreadsheet"},
                {"Set Area", 10, 412.711f, 206.098f, "Set an active area\nfor dashboard publishing"},
                {"Bold", 3, 180.604f, 66.173f, "Bold"},
                {"Italic", 3, 257.104f, 61.923f, "Italic"},
                {"Underline", 3, 328.426f, 69.407f, "Underline"},
                {"Cell Color", 3, 406.676f, 93.407f, "Cell background color"},
                {"Text Color", 3, 513.010f, 93.407f, "Cell text color"},
                {"TextY Up", 3, 619.575f, 73.657f, "Align text to the top"},
                {"TextY Mid", 3, 700.450f, 73.657f, "Align text to the middle"},
                {"TextY Down", 3, 780.629f, 73.657f, "Align text to the bottom"},
                {"Wrap Text", 3, 867.427f, 218.048f, "Word wrap"},
                {"TextX Left", 3, 1087.962f, 77.907f, "Left justify"},
                {"TextX Mid", 3, 1181.631f, 77.907f, "Center justify"},
                {"TextX Right", 3, 1271.102f, 77.907f, "Right justify"},
                {"Format Cells", 3, 1732.692f, 254.816f, "Cell number/text formatting"},
                {"Merge", 10, 11.525f, 186.701f, "Merge cells"},
                {"Unmerge", 10, 192.744f, 227.924f, "Unmerge cells"},
            };
            for (const auto& b : kSheetButtons)
                AddIButton(b.row, b.x, b.width, b.word, b.tip);
            LabelTip(labelHover, "SLabel",
                     tab.empty() ? ""
                                 : "Bottom tab '" + tab + "' is selected,\ntop buttons will modify this spreadsheet");
        } else {
            AddIButton(2, 19, 325, "New Spreadsheet", "Create a new spreadsheet");
            LabelTip(labelHover, "NSLabel",
                     "Select a Spreadsheet from the bottom tabs.\nOr make one with 'New Spreadsheet'.");
        }
        break;
    case AppDataIO::ButtonBarDashboard:
        if (ADIO->ModalLayout == AppDataIO::ModalTableEditor)
            break;
        if (Label == "DASHBOARD") {
            AddIButton(9, 451.187f, 159.816f, "New Dashboard", "Create a new dashboard");
            // Placed before the left-hand "Browse" and "Publish", so it claims its room first and
            // those two must fit in what remains.
            AddRIButton(9, 262.153f, 185.210f, "Explore", "View the dashboard\npane hierarchy");
            TUI_PaneBase* pane = sheets ? sheets->GetVisibleChartSheet(slot) : nullptr;
            const Blocks::ChartSConfig* config = pane ? sheets->GetHSheetP(pane->GetSheetName()) : nullptr;
            // sheets needs no test of its own: the label can be "DASHBOARD" only when the selected
            // type came from a sheet manager.
            if (signedIn && sheets->GetSelectedPaneType() == Blocks::SheetManager::ChartSheet && config &&
                config->IsDashboard()) {
                AddIButton(10, 618.380f, 199.347f, "Browse", "Search server for datasets");
                AddIButton(8, 1291.237f, 191.821f, "Publish", "Publish dashboard");
            }
            AddRIButton(8, 1477.556f, 206.605f, "Dash Settings", "Modify Dashboard Details");
            AddRIButton(0, 420.342f, 186.103f, "Layout", "Dashboard layout options");
            LabelTip(labelHover, "DbLabel",
                     tab.empty() ? ""
                                 : "Bottom tab '" + tab + "' is selected,\ntop buttons will modify this dashboard");
        } else {
            AddIButton(9, 450, 159, "New Dashboard", "Create a new dashboard");
            if (signedIn)
                AddIButton(10, 618.380f, 199.347f, "Browse", "Search server for datasets");
            LabelTip(labelHover, "NDLabel",
                     "Select a Dashboard tab from the bottom tabs to edit a dashboard.\nOr generate a 'New "
                     "Dashboard'");
        }
        AddRIButton(11, 986.624f, 264.119f, "Global Graph", "View the current\nglobal graph");
        break;
    default:
        break;
    }
    // Has to follow the buttons above, since only then is OverflowWords complete.
    DrawOverflowButton();
    DrawFixedIcons();
}

void TButtonBar::DrawOverflowButton()
{
    // Kept for the next frame, where DrawUI uses it to hold the room free. It is set before the
    // early return so that it also goes back to false.
    overflowLastFrame = !OverflowWords.empty();
    if (OverflowWords.empty())
        return;
    // Sits directly left of the 60 units kept for the fixed icons.
    const float left = sizeX - 60 - kOverflowWidth;
    const ImRect box = UILib::GetGlobalBB(left, 6, kOverflowWidth, 24);
    PlacedThisFrame.push_back({kOverflowWord, box});
    // Three dots: more of this tab's buttons than the bar has room for.
    for (int i = 0; i < 3; ++i)
        UILib::UIAddRect(left + 5 + 6 * i, 16, 3, 3, 0x606161, true, 0);
    // While the mouse is held, leaving the button keeps the press alive, so the pointer can slide
    // off and back. Releasing it elsewhere drops the press, and a later release over the button
    // then opens nothing.
    if (!ButtonBarClickOK() || !UILib::GetOverState(box)) {
        if (!UILib::MouseDown())
            overflowPressed = false;
        return;
    }
    UILib::UIDrawAlphaBB(box, 0x000000, UILib::MouseDown() ? 0.25f : 0.1f);
    if (Chrome().setToolTip)
        Chrome().setToolTip(kOverflowMenu, "More buttons",
                            ImVec2(box.Min.x - 1, box.Max.y + 4), box);
    // The menu opens as the press ends: opened by the press, it would lie
    // under the pointer and take that same press for one of its entries.
    if (UILib::DragStart())
        overflowPressed = true;
    if (!overflowPressed || !UILib::MouseRelease())
        return;
    // Cleared before the focus manager is checked, so one press is used up by one release even if
    // no menu can be opened.
    overflowPressed = false;
    Blocks::FocusManager* focus = Blocks::FM();
    if (!focus)
        return;
    focus->SetFocus(Blocks::FocusContextMenu, kOverflowMenu);
    // The callback holds this bar's pointer, so the bar must outlive the open menu.
    UILib::UISetContextMenu(kOverflowMenu, OverflowWords, [this](const std::string& word) { RouteClickStr(word); });
}

void TButtonBar::DrawFixedIcons()
{
    // right is the distance from the bar's right edge to the icon's left side: the 24-wide boxes
    // run from sizeX - 28 to sizeX - 4 and from sizeX - 55 to sizeX - 31, inside the 60 units
    // DrawUI sets aside.
    const struct {
        float right;
        std::vector<float> sprite;
        const char* page;
    } icons[] = {{28, {321.017f, 530.748f, 47, 47}, "Help"}, {55, {270.723f, 530.748f, 47, 47}, "Settings"}};
    for (const auto& icon : icons) {
        const ImRect box = UILib::GetGlobalBB(sizeX - icon.right, 6, 24, 24);
        PlacedThisFrame.push_back({icon.page, box});
        // The box is already in global coordinates, so its corner is passed on without
        // VecToGlobal.
        UILib::UISprite(ADIO->IconTexture, {box.Min.x, box.Min.y}, icon.sprite, ButtonBarAtlas(), 0.5f);
        // The shade button is called before the hook is tested, so it runs in every frame, with or
        // without an openPage hook.
        if (UILib::UIAddShadeButton(box, {0x000000, 0x000000}, {0.1f, 0.25f}, 0, 0) && Chrome().openPage)
            Chrome().openPage(icon.page, "");
    }
}

} // namespace AppCore
