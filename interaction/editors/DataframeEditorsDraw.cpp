// A data sheet's code editor and view pane frame by frame: undo steps of the
// user's edits, error tips over invalid recipe calls, and the column argument
// that follows the sheet (a single-column link drag, Left and Right).
#include "interaction/editors/DataframeEditors.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "formula/parse/Coordinate.h"
#include "server/ServerRecipe.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/TipManager.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/draw/UIShapes.h"
#include "ui/text/UITextKeys.h"

namespace Blocks {

namespace {

// The first link colour of the hub's list.
constexpr int kEditorsLinkColour = 0x70B945;

// Writes a single column as a range with the same column at both ends. SetLinkArg compares this
// form with LinkArgText, so both have to be built here.
std::string EditorsColumnRange(long column)
{
    const std::string letters = Coordinate::GetA1Col(column, 0);
    return letters + ":" + letters;
}

// The first column a link argument's text names; -1 when it names none.
long EditorsLinkColumn(const std::string& text)
{
    Coordinate reference;
    reference.Set(text);
    return reference.col0 >= 0 ? long(reference.col0) : -1;
}

// Without a focus manager the click is denied, which leaves the editor and the view pane locked to
// the mouse.
bool EditorsClickOK(int weight)
{
    const FocusManager* focus = FM();
    return focus && focus->ClickOK(weight);
}

// The typed character and text are cleared along with the key, so code that runs later in the
// frame does not act on the same press again.
void EditorsConsumeKey()
{
    if (UILib::InputStateData* in = UILib::UILibIS) {
        in->clearKeyEvents = true;
        in->key = 0;
        in->typedChar = 0;
        in->typedText.clear();
    }
}

} // namespace

// Gives the marked argument its saved style back and forgets it; LinkArgStart of -1 means there is
// none. Characters that no longer carry the mark were recoloured meanwhile and are left alone, and
// the size test covers text that has become shorter.
void DataframeEditors::ClearLinkArg()
{
    UILib::UITextMap::CharStore& chars = Editor1.CodeMap.chars;
    if (LinkArgStart >= 0 && LinkArgStart < LinkArgEnd)
        for (int i = LinkArgStart; i < LinkArgEnd && i < int(chars.size()); ++i)
            if (chars[size_t(i)].style == UILib::UISyntaxCustomSelect)
                chars[size_t(i)].style = int8_t(LinkArgColour);
    LinkArgStart = LinkArgEnd = -1;
    LinkArgText.clear();
    LinkArgColour = 0;
}

// While hooked, the map's key check calls into this object through the captured this, so the
// object must stay where it is. Unhooking installs a check that accepts every key.
void DataframeEditors::HookArrowKeys(bool on)
{
    if (on)
        Editor1.CodeMap.ValidateKey = [this](unsigned& key) { return ArrowKeyFilter(key); };
    else
        Editor1.CodeMap.ValidateKey = [](unsigned&) { return true; };
    LinkKeysHooked = on;
}

// False keeps the key from the code map. Left and Right are always swallowed here, moving the
// argument's column instead of the caret; other keys pass.
bool DataframeEditors::ArrowKeyFilter(unsigned& key)
{
    if (key != UILib::UIKeyRight && key != UILib::UIKeyLeft)
        return true;
    // An argument that held no column number has an empty LinkArgText and no column to step from.
    if (LinkArgText.empty()) {
        EditorsConsumeKey();
        return false;
    }
    long column = EditorsLinkColumn(LinkArgText) + (key == UILib::UIKeyRight ? 1 : -1);
    column = std::max(0L, column);
    // With 5 columns, Right on column 4 gives 5 and is brought back to 4; Left on column 0 stays
    // at 0. SetLinkArg then finds the same text and makes no edit.
    if (column >= Sheet.ColCount)
        column = std::max(0L, Sheet.ColCount - 1);
    SetLinkArg(int(column));
    EditorsConsumeKey();
    return false;
}

// Arrows keep the hook, and any other key ends it, so Left and Right move the caret again until
// the next press on the sheet. Enter also leaves the editor and ends link mode, and is consumed so
// that it adds no line break.
void DataframeEditors::HandleLinkKey(int key)
{
    if (key == UILib::UIKeyRight || key == UILib::UIKeyLeft)
        return;
    HookArrowKeys(false);
    if (key == UILib::UIKeyEnter || key == UILib::UIKeyKpEnter) {
        Editor1.CodeMap.SetFocus(false);
        AppCore::SheetStateBase::links.setLinkMode(false, SheetName);
        EditorsConsumeKey();
    }
}

// Overwrites the marked argument with the column's range. It records nothing itself: PendingUndo
// asks DrawDFEditor1 to do so after its draw. The marked range and LinkArgText are renewed by
// DrawEditor1Highlights.
void DataframeEditors::SetLinkArg(int column)
{
    UILib::UITextMap& code = Editor1.CodeMap;
    if (!code.focused || column < 0 || LinkArgStart < 0)
        return;
    const std::string text = EditorsColumnRange(column);
    // A drag calls this every frame; without this test each frame spent within one column would
    // add another edit and undo step.
    if (text == LinkArgText)
        return;
    code.SetSelection({{LinkArgStart, LinkArgEnd}});
    code.InsertOrReplace(text);
    PendingUndo = true;
}

// The order matters: mouse locks, the column drag and the arrow hook are settled before the editor
// draws, since they decide what input it takes. Undo steps, tips and the sheet's link box follow,
// based on the text after the draw.
void DataframeEditors::DrawDFEditor1(ImRect& rect, bool blockMouse)
{
    UILib::UITextMap& code = Editor1.CodeMap;
    code.autoFocus = true;
    code.mouseLocked = blockMouse || !EditorsClickOK(10);

    // While the sheet is dragged, the argument follows the first column of LinkRect. The editor
    // gives up the mouse and automatic focus meanwhile, so the drag does not disturb the selection
    // in the argument.
    if (code.focused && LinkArgStart >= 0 && Sheet.DragMode == 7) {
        code.mouseLocked = true;
        code.autoFocus = false;
        SetLinkArg(int(Sheet.LinkRect[0]));
    }

    const UILib::InputStateData* in = UILib::UILibIS;
    // Taken before the draw, because the arrow filter may clear the key, and only on the down
    // edge, so a held key does not count again every frame.
    const int pendingKey = in && in->keyState == UILib::UIEdgeDown ? in->key : 0;
    if (UILib::DragStart()) {
        const glm::vec2 mouse = UILib::GetGlobalMousePos();
        // A press on the sheet's cells or column area while the caret is in a column argument
        // turns the arrows over to that argument. A press elsewhere gives them back to the caret.
        if (code.focused && LinkArgStart >= 0 &&
            (UILib::VecInBB(mouse, Sheet.CellRect) || UILib::VecInBB(mouse, ColumnArea))) {
            HookArrowKeys(true);
            if (pendingKey != 0)
                HandleLinkKey(pendingKey);
        } else if (LinkKeysHooked) {
            HookArrowKeys(false);
        }
    } else if (LinkKeysHooked && pendingKey != 0) {
        HandleLinkKey(pendingKey);
    }

    Editor1.Draw(rect);
    ContentOverflow = code.textHeight > code.rect.GetHeight();

    // PendingUndo brings in the edits SetLinkArg made outside the draw, which need a step even if
    // the map reports no change of its own.
    if (code.changed == 1 || code.changed == 2 || PendingUndo) {
        RecordUndoStep();
        PendingUndo = false;
    } else if (code.changed == 3) {
        SyncEditorFormat();
        // Once the focus is gone, link mode ends and the mark is removed. ClearLinkArg comes
        // before the recolouring, which marks no new argument in an unfocused editor.
        if (!code.focused) {
            if (Sheet.LinkMode) {
                AppCore::SheetStateBase::links.setLinkDrag(false, "");
                AppCore::SheetStateBase::links.setLinkMode(false, "");
                Sheet.LinkMode = false;
            }
            ClearLinkArg();
            DrawEditor1Highlights(code.chars);
            HookArrowKeys(false);
        }
        code.doActions.clear();
        code.undoActions.clear();
    }

    TipManager* tips = TIPS();
    // The sheet's name keeps the tips of two editors apart, so one clearing its tip each frame
    // does not remove the other's.
    const std::string tipId = SheetName + "_Editor1";
    bool tipShown = false;
    if (!code.focused) {
        if (Sheet.isActive)
            code.DrawCaret(true);
        const glm::vec2 mouse = UILib::GetGlobalMousePos();
        if (tips && RecipeBlocks->HasError() && EditorsClickOK(10) && UILib::VecInBB(mouse, rect)) {
            const int at = code.GetActiveChar(mouse);
            // The error colour is tested first, so a block is looked up only when the mouse is
            // over a character already shown as wrong.
            if (at >= 0 && at < int(code.chars.size()) && code.chars[size_t(at)].style == UILib::UISyntaxSheetFIError)
                if (const std::optional<RecipeCodeBlock> block = RecipeBlocks->BlockFromCharIndex(at))
                    if (block->error && !block->errorText.empty()) {
                        ImRect hover = code.CharRect(at);
                        // Widens the tip's area by 20 on both sides: a character from x 100 to 108
                        // holds its tip from 80 to 128, so a small mouse movement does not drop
                        // it.
                        hover.Min.x -= 20.0f;
                        hover.Max.x += 20.0f;
                        tips->SetToolTip(tipId, "Error: " + block->errorText, mouse, hover);
                        tipShown = true;
                    }
        }
    }
    if (tips && !tipShown)
        tips->ClearTip(tipId);

    // Shows the argument's column on the sheet. LinkRect follows any column named, but link mode
    // starts only for one the sheet has, and only if it is not on yet. The row limit keeps the
    // rectangle valid for a sheet without rows.
    if (code.focused && LinkArgStart >= 0) {
        const long column = EditorsLinkColumn(LinkArgText);
        const bool inside = column >= 0 && column < Sheet.ColCount;
        if (column >= 0)
            Sheet.LinkRect = {column, 0, column, std::max(0L, Sheet.RowCount - 1)};
        if (inside && !Sheet.LinkMode)
            AppCore::SheetStateBase::links.setLinkDrag(true, Sheet.SheetName);
        DrawLinks();
    }
}

// Recolours the code, then looks for a column argument around the selection and marks it. This is
// where the LinkArg fields are filled, which the drag, the arrow keys and the sheet's link box all
// read.
void DataframeEditors::DrawEditor1Highlights(UILib::UITextMap::CharStore& chars)
{
    Editor1.DrawCodeHighlights(chars);
    UILib::UITextMap& code = Editor1.CodeMap;
    if (!code.focused)
        return;
    ClearLinkArg();
    const std::vector<std::pair<int, int>> selections = code.GetSelection();
    if (selections.empty())
        return;
    // With several selections only the last one decides which argument is linked.
    const auto [s, e] = selections.back();
    // An argument holding the selection lies in the block holding its start,
    // or in the one before when it ends where that block ends. Only those two
    // are read: the blocks behind an edit are not settled for every frame.
    std::optional<RecipeCodeBlock> before = RecipeBlocks->BlockFromCharIndex(s - 1);
    std::optional<RecipeCodeBlock> at = RecipeBlocks->BlockFromCharIndex(s);
    // Both lookups usually land in the same block; dropping one avoids reading its arguments
    // twice.
    if (before && at && before->start == at->start)
        before.reset();
    for (const std::optional<RecipeCodeBlock>& block : {before, at}) {
        if (!block)
            continue;
        for (const RecipeCodeArg& arg : block->args) {
            // Both ends count as inside, so a caret right behind the argument still holds it: for
            // an argument at 10 to 13, a caret at 13 matches. If the next block starts at 13, the
            // lookup at s - 1 finds the argument.
            if (arg.type != int(RecipeArgTypes::COL) || arg.start > s || arg.end < e)
                continue;
            // Stays -1 when the text is not a number. The argument is then marked but has an empty
            // LinkArgText, so it names no column to draw or step from.
            long column = -1;
            std::from_chars(arg.text.data(), arg.text.data() + arg.text.size(), column);
            LinkArgStart = arg.start;
            LinkArgEnd = arg.end;
            LinkArgText = column >= 0 ? EditorsColumnRange(column) : std::string();
            // The style has to be saved before the loop overwrites it, as ClearLinkArg needs it to
            // restore the colour.
            LinkArgColour = arg.start < int(chars.size()) ? chars[size_t(arg.start)].style : 0;
            for (int i = arg.start; i < arg.end && i < int(chars.size()); ++i)
                chars[size_t(i)].style = int8_t(UILib::UISyntaxCustomSelect);
            break;
        }
    }
}

void DataframeEditors::DrawLinks()
{
    if (!Editor1.CodeMap.focused || !Sheet.LinkMode)
        return;
    const long column = EditorsLinkColumn(LinkArgText);
    if (column < 0)
        return;
    // The column can reach beyond the visible cells, so drawing is clipped to them. The early
    // returns all come before the push, which keeps push and pop paired.
    ImGui::PushClipRect(Sheet.CellRect.Min, Sheet.CellRect.Max, true);
    const ImRect box = Sheet.SD_ImRectFromRect({column, 0, column, std::max(0L, Sheet.RowCount - 1)}, true);
    UILib::UIDrawAlphaBB(box, kEditorsLinkColour, 0.15f);
    UILib::UIDrawBBOutline(box, kEditorsLinkColour, 2.0f * Sheet.LineScale);
    ImGui::PopClipRect();
}

// Tells whether the editor in slot 0 or 1 would take a column dragged on its sheet: it must have
// the focus and a marked argument. Other slots, or no installed link, give false.
bool DataframeEditors::CanLinkDrag(int slot)
{
    if ((slot != 0 && slot != 1) || !EditorLinks().visibleEditors)
        return false;
    const DataframeEditors* editors = EditorLinks().visibleEditors(slot);
    return editors && editors->Editor1.CodeMap.focused && editors->LinkArgStart >= 0;
}

bool DataframeEditors::CanLinkArrow(int slot)
{
    if ((slot != 0 && slot != 1) || !EditorLinks().visibleEditors)
        return false;
    const DataframeEditors* editors = EditorLinks().visibleEditors(slot);
    return editors && editors->LinkKeysHooked;
}

// The words are kept with the text, and DrawViewHighlights shades their matches until the next
// call replaces both.
void DataframeEditors::SetViewText(std::array<long, 2> cell, const std::string& text,
                                   const std::vector<std::string>& words)
{
    ViewMap.Set(text);
    ViewCell = cell;
    ViewStrings = words;
}

void DataframeEditors::DrawViewModeText(ImRect& rect)
{
    ViewMap.mouseLocked = !(UILib::VecInBB(UILib::GetGlobalMousePos(), rect) && EditorsClickOK(10));
    ImRect inner(rect.Min.x + 3.0f, rect.Min.y + 3.0f, rect.Max.x - 3.0f, rect.Max.y - 3.0f);
    ViewMap.Draw(inner, rect);
    ContentOverflow = ViewMap.textHeight > ViewMap.rect.GetHeight();
}

// Shades matches with translucent boxes and leaves the character styles alone. Only the lines in
// view are searched when their range is valid, which keeps a long text cheap to draw each frame.
void DataframeEditors::DrawViewHighlights(UILib::UITextMap::CharStore& chars)
{
    if (ViewStrings.empty())
        return;
    int colour = -1;
    if (UILib::UILibCTX && int(UILib::UILibCTX->editorInfos.size()) > UILib::UIEditorSearchTerm)
        colour = UILib::UILibCTX->editorInfos[UILib::UIEditorSearchTerm].color;
    if (colour < 0)
        colour = 0x228BC5;
    const int lineCount = int(ViewMap.lines.size());
    const int count = int(chars.size());
    int from = -1, to = -1;
    const int firstLine = ViewMap.firstVisibleLine, endLine = ViewMap.lastVisibleLine;
    if (firstLine >= 0 && firstLine < lineCount && endLine >= 0 && endLine <= lineCount) {
        // The last visible line may equal the line count, one past the end: with 10 lines, 10
        // becomes 9.
        const int last = endLine == lineCount ? lineCount - 1 : endLine;
        from = ViewMap.lines[size_t(firstLine)].first;
        to = std::min(count, ViewMap.lines[size_t(last)].first + ViewMap.lines[size_t(last)].count);
    }
    for (const std::string& word : ViewStrings)
        // Case matters: the words are what the user searched for.
        for (const auto& [a, b] : ViewMap.GetMatches(word, true, from, to)) {
            const int la = a < count ? ViewMap.LineOf(a) : 0;
            const int lb = b < count ? ViewMap.LineOf(b) : 0;
            auto x = [&](int k) { return ViewMap.CharRect(k).Min.x; };
            auto lineLeft = [&](int l) {
                const UILib::UITextMap::LineData& lineData = ViewMap.lines[size_t(l)];
                return ViewMap.rect.Min.x + (ViewMap.rect.GetWidth() - lineData.width) * ViewMap.format.alignX +
                       ViewMap.offsetX;
            };
            auto box = [&](float x0, int line, float x1) {
                const float y = ViewMap.LinePosY(line);
                UILib::UIDrawAlphaBB(ImRect(x0, y, x1, y + ViewMap.LineHeight(line)), colour, 0.25f);
            };
            if (la == lb || la < 0 || lb < 0 || la >= lineCount || lb >= lineCount) {
                box(x(a), la, x(b));
                continue;
            }
            box(x(a), la, lineLeft(la) + ViewMap.lines[size_t(la)].width);
            box(lineLeft(lb), lb, x(b));
            for (int l = la + 1; l < lb; ++l)
                box(lineLeft(l), l, lineLeft(l) + ViewMap.lines[size_t(l)].width);
        }
}

} // namespace Blocks
