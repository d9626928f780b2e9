// The data sheet editors' record, their formats and the output pane with its
// run-log colouring.
#include "interaction/editors/DataframeEditors.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>

#include "app/user_AppDataIO.h"
#include "dataframe/graph/DF_Graph.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "ui/context/UIInput.h"
#include "ui/context/UIGeometry.h"
#include "ui/text/UITextKeys.h"

namespace Blocks {

namespace {

// Connects the text maps of a sheet's pane to the code that colours them. SetupEditors installs
// the hooks: edits in Editor1 go through RecipeBlocksScanner, which runs the server's block scan
// and copies only the rescanned blocks into its own list, and edits of the output pane go through
// ModifyOMap. The classes ModifyOMap writes are indices into the font list SyncFormat builds, so
// the two must agree. Messages addressed by sheet name reach their pane through the shared
// EditorLinks.
const ImRect kEditorsEmptyRect(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);

// A starting format with a single font; SyncFormat later replaces it with the ten entries the
// output classes index.
UILib::UITextFormat EditorsPaneFormat()
{
    UILib::UITextFormat format;
    format.fonts = {UILib::UIFontData{0, 1.0f, 0x000000}};
    return format;
}

} // namespace

void RecipeCodeBlock::Move(const RecipeShift& shift, int32_t sign)
{
    start += sign * shift.At;
    end += sign * shift.At;
    line += sign * shift.Line;
    // An argument with both ends at -1 has no place in the text and must not move: a shift of 3
    // would turn -1 into 2, which looks like a real position.
    for (RecipeCodeArg& arg : args)
        if (arg.start != -1 || arg.end != -1) {
            arg.start += sign * shift.At;
            arg.end += sign * shift.At;
        }
}

std::optional<RecipeCodeBlock> RecipeCodeScanner::BlockFromCharIndex(int index) const
{
    // The blocks follow each other in text order: the last one starting at
    // or before index is the only one that can hold it.
    const RecipeCodeBlocks& blocks = Blocks();
    // Binary search that leaves low as the number of blocks starting at or before index. With
    // starts 0, 10 and 25 and index 12, mid 1 moves low to 2, mid 2 moves high to 2, and block 1
    // is the candidate.
    size_t low = 0, high = blocks.size();
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        if (blocks.Placed(mid).start <= index)
            low = mid + 1;
        else
            high = mid;
    }
    // There are no blocks, or index lies before the first one.
    if (low == 0)
        return std::nullopt;
    RecipeCodeBlock block = blocks.Placed(low - 1);
    // end is exclusive, so an index behind the last block finds nothing.
    if (index >= block.start && index < block.end)
        return block;
    return std::nullopt;
}

// m_blocks is declared before m_hook and so already exists when its hook is taken; the order of
// the two members must stay that way.
RecipeBlocksScanner::RecipeBlocksScanner() : m_hook(m_blocks.ModifyHook()) {}

void RecipeBlocksScanner::Setup(const std::string& sheetName, int recipeType)
{
    m_blocks.SheetName = sheetName;
    if (recipeType >= 0)
        m_blocks.Type = static_cast<ServerRecipe::RecipeType>(recipeType);
}

namespace {

// Overwrites every field of out, because the entries of m_fresh are reused between scans and may
// still hold another block's values.
void EditorsViewOfBlock(const ServerRecipeBlocks::FormulaBlock& in, RecipeCodeBlock& out,
                        const UILib::UITextMap::CharStore& chars)
{
    const int count = int(chars.size());
    out.start = in.Start;
    out.end = in.End;
    out.text = in.Text;
    out.line = in.Line;
    out.isRecipe = in.IsRecipe;
    out.error = in.HasError;
    out.errorText = in.Error;
    out.args.resize(in.Args.size());
    for (size_t a = 0; a < in.Args.size(); ++a) {
        RecipeCodeArg& arg = out.args[a];
        arg.text = in.Args[a];
        // The ranges and types may be shorter than the argument list. A missing range becomes -1
        // and a missing type 0.
        arg.start = a < in.ArgRanges.size() ? in.ArgRanges[a].first : -1;
        arg.end = a < in.ArgRanges.size() ? in.ArgRanges[a].second : -1;
        arg.type = a < in.ArgTypes.size() ? int(in.ArgTypes[a]) : 0;
        arg.source.clear();
        // Collects the argument as it stands in the code, leaving out marker elements. For an
        // argument without a range the loop runs from 0 to -1 and adds nothing.
        for (int i = std::max(0, arg.start); i < arg.end && i < count; ++i)
            if (chars[size_t(i)].textIndex != -1)
                arg.source.push_back(char(chars[size_t(i)].ch));
    }
}

} // namespace

void RecipeBlocksScanner::Scan(UILib::UITextMap::CharStore& chars, int& first, int& end)
{
    // The graph may come and go with the project: take the current one.
    m_blocks.Graph = DataGraph();
    // The hook updates m_blocks, so it has to run before LastRescan and Blocks are read.
    m_hook(chars, first, end);
    const ServerRecipeBlocks::Rescan& change = m_blocks.LastRescan();
    const RecipeShiftedList<ServerRecipeBlocks::FormulaBlock>& blocks = m_blocks.Blocks;
    // The partial update is used only if the counts agree; otherwise the view is out of step and
    // is rebuilt. A view of 10 blocks with 2 removed and 3 added needs 11 new ones: 10 + 3 = 11 +
    // 2. Adding on both sides avoids an unsigned subtraction below zero.
    const bool whole = change.Whole || m_view.size() + size_t(change.Added) != blocks.size() + size_t(change.Removed);
    const size_t from = whole ? 0 : size_t(change.FirstBlock);
    m_fresh.resize(whole ? blocks.size() : size_t(change.Added));
    for (size_t b = 0; b < m_fresh.size(); ++b)
        EditorsViewOfBlock(blocks[from + b], m_fresh[b], chars);
    if (whole) {
        m_view.Assign(m_fresh);
        return;
    }
    // Only the rescanned blocks are new; the ones behind them owe the move.
    RecipeShift shift;
    shift.At = change.Shift;
    shift.Line = change.LineShift;
    m_view.Replace(from, from + size_t(change.Removed), m_fresh, shift);
}

// One shared instance, created on first use. Its functions start out empty, so callers test them
// before calling.
DataframeEditorLinks& EditorLinks()
{
    static DataframeEditorLinks links;
    return links;
}

bool DataframeEditorLinksAreStandIn() { return !EditorLinks().editorsOf || !EditorLinks().visibleEditors; }

DataframeEditors::DataframeEditors(AppCore::SheetStateBase& sheet)
    : PaneFormat(EditorsPaneFormat()),
      OutputMap(UILib::UITextMap::ModeReadOnly, "", UILib::UITextFormat{}, kEditorsEmptyRect),
      ViewMap(UILib::UITextMap::ModeReadOnly, "", UILib::UITextFormat{}, kEditorsEmptyRect),
      RecipeBlocks(std::make_unique<RecipeBlocksScanner>()),
      Sheet(sheet)
{
    ViewMap.useCustomDrawBelow = true;
    // The hook keeps a pointer to this object, which holds because the class can't be copied.
    ViewMap.CustomDrawBelow = [this](UILib::UITextMap::CharStore& chars) { DrawViewHighlights(chars); };
    SetupEditors("", 0);
}

// Also called by the constructor with an empty name, so the hooks are in place before a sheet is
// named. Calling it again replaces them.
void DataframeEditors::SetupEditors(const std::string& name, int recipeType)
{
    SheetName = name;
    ClearLinkArg();
    UILib::UITextMap& code = Editor1.CodeMap;
    code.useModifyFunction = true;
    code.ModifyFunction = [this](UILib::UITextMap::CharStore& chars, int& first, int& end) {
        // The scan rescans only the edited lines when the elements stay the
        // text's own and keep the classes it writes: a wrap inserts hyphens,
        // and a layout with fewer styles than classes rewrites the classes.
        const UILib::UITextMap& map = Editor1.CodeMap;
        if (map.format.wrap == UILib::UITextWrapNone && map.format.fonts.size() > size_t(RecipeColourError)) {
            RecipeBlocks->Scan(chars, first, end);
            return;
        }
        // An inverted range tells the scanner that the edit is unknown, which makes it look at the
        // whole text. The real edit is saved first and merged back afterwards, so it is still
        // reported when the scan changes no class.
        const int editFirst = first, editEnd = end;
        first = INT_MAX;
        end = -1;
        RecipeBlocks->Scan(chars, first, end);
        first = std::min(first, editFirst);
        end = std::max(end, editEnd);
    };
    code.useCustomDrawBelow = true;
    code.CustomDrawBelow = [this](UILib::UITextMap::CharStore& chars) { DrawEditor1Highlights(chars); };
    code.commentPrefix = "#";
    OutputMap.useModifyFunction = true;
    // Needs no object: the colouring depends on the characters alone.
    OutputMap.ModifyFunction = &DataframeEditors::ModifyOMap;
    RecipeBlocks->Setup(name, recipeType);
}

void DataframeEditors::ClearFocus()
{
    // Focus is left as it is in every drag mode other than -1 and 0.
    if (Sheet.DragMode != -1 && Sheet.DragMode != 0)
        return;
    ViewMap.SetFocus(false);
    OutputMap.SetFocus(false);
    Editor1.CodeMap.SetFocus(false);
    AppCore::SheetStateBase::links.setLinkMode(false, SheetName);
}

// Both panes share PaneFormat, so the fonts and the wrap are set afresh just before each map is
// updated. Afterwards it holds the wrap of the last call.
void DataframeEditors::ApplyPaneFormat(UILib::UITextMap& map, bool wrap)
{
    SyncFormat();
    PaneFormat.wrap = wrap ? UILib::UITextWrapWord : UILib::UITextWrapNone;
    map.UpdateFormat(PaneFormat);
}

// Clears the output and view panes and forgets the viewed cell, with {-1, -1} for none. The code
// in Editor1 is not touched.
void DataframeEditors::Reset()
{
    OutputMap.Set("");
    ApplyPaneFormat(OutputMap, OutputWrap);
    ViewMap.Set("");
    ApplyPaneFormat(ViewMap, true);
    ViewCell = {-1, -1};
    ViewStrings.clear();
}

void DataframeEditors::SyncFormat()
{
    const int f = Zoom().CodeFontIndex;
    const float s = Zoom().CodeFontScale;
    // The position in this table is the class ModifyOMap writes, so entries can't be reordered on
    // their own. Each holds an offset from the zoom's code font and a colour: class 5, for
    // "[COMPLETE]", takes font f + 1 and 0x008000.
    static const std::array<std::pair<int, uint32_t>, 10> entries{{{0, 0x000000},
                                                                   {1, 0x000000},
                                                                   {2, 0x000000},
                                                                   {3, 0x000000},
                                                                   {1, 0xFF0000},
                                                                   {1, 0x008000},
                                                                   {1, 0xEFB81B},
                                                                   {1, 0x0000FF},
                                                                   {0, 0x797979},
                                                                   {0, 0x4F4F4F}}};
    PaneFormat.fonts.resize(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        PaneFormat.fonts[i] = {f + entries[i].first, s, entries[i].second};
}

void DataframeEditors::SyncEditorFormat() { Editor1.SyncFormat(Zoom().CodeFontIndex, Zoom().CodeFontScale); }

void DataframeEditors::UpdateCodeZoom()
{
    // The view pane always wraps by word, while the output pane follows OutputWrap.
    ApplyPaneFormat(ViewMap, true);
    ApplyPaneFormat(OutputMap, OutputWrap);
    SyncEditorFormat();
}

bool DataframeEditors::HasEditorContent() const
{
    // Zero characters don't count as content, so a map that holds nothing but a zero element is
    // empty.
    for (const auto& c : Editor1.CodeMap.chars)
        if (c.ch != 0)
            return true;
    return false;
}

void DataframeEditors::SetOutput(const std::string& text) { OutputMap.Set(text); }

void DataframeEditors::AppendOutput(const std::string& text)
{
    // The text goes in at the last element, by way of a temporary caret there. The carets are
    // cleared afterwards so that none stays behind in the pane.
    OutputMap.SetCarets({int(OutputMap.chars.size()) - 1});
    OutputMap.InsertOrReplace(text);
    OutputMap.SetCarets({});
}

void DataframeEditors::ClearOutput() { OutputMap.Set(""); }

void DataframeEditors::CopyOutput()
{
    if (AppCore::ADIO)
        AppCore::ADIO->ClearClipData();
    UILib::UISetClipboard(OutputMap.GetText());
}

void DataframeEditors::ClearOutputMessage(const std::string& sheetName)
{
    if (!EditorLinks().editorsOf)
        return;
    // Passing false means no pane is made for a sheet that has none; the request is then simply
    // ignored.
    if (DataframeEditors* editors = EditorLinks().editorsOf(sheetName, false))
        editors->ClearOutput();
}

// Text for a sheet without a pane is dropped, not kept for later.
void DataframeEditors::AppendOutputMessage(const std::string& sheetName, const std::string& text)
{
    if (!EditorLinks().editorsOf)
        return;
    if (DataframeEditors* editors = EditorLinks().editorsOf(sheetName, false))
        editors->AppendOutput(text);
}

void DataframeEditors::DrawDFOutput(ImRect& rect)
{
    const FocusManager* focus = FM();
    // The pane takes the mouse only while the pointer is inside rect and the focus manager accepts
    // the click; with no focus manager it stays locked.
    OutputMap.mouseLocked = !(UILib::VecInBB(UILib::GetGlobalMousePos(), rect) && focus && focus->ClickOK(10));
    ImRect inner(rect.Min.x + 5.0f, rect.Min.y + 5.0f, rect.Max.x - 5.0f, rect.Max.y - 5.0f);
    OutputMap.Draw(inner, rect);
}

// Goes over the whole log on every call, so no state has to survive between edits. As in the
// Python formatter, only characters whose class really changes widen the reported range.
void DataframeEditors::ModifyOMap(UILib::UITextMap::CharStore& chars, int& first, int& end)
{
    struct Tag {
        const char* text;
        int length;
        int cls; // -1: the running tag
    };
    // The first match wins, so "[COMPLETE] - " must stand before "[COMPLETE]", which would
    // otherwise match those lines too. Each length has to equal that of its text.
    static const Tag tags[] = {{"[ ERROR ]", 9, 4},     {"[WARNING]", 9, 1}, {"[COMPLETE] - ", 13, 6},
                               {"[COMPLETE]", 10, 5},   {"[ FAILED ]", 10, 4}, {"[RUNNING]", 9, -1}};
    static const char reflex[] = ">>>HERE>>>";
    const int n = int(chars.size());
    int lo = -1, hi = -1;
    auto give = [&](int i, int cls) {
        if (chars[size_t(i)].style == cls)
            return;
        chars[size_t(i)].style = int8_t(cls);
        lo = lo < 0 ? i : std::min(lo, i);
        hi = std::max(hi, i + 1);
    };
    auto matches = [&](int i, const char* text, int length) {
        // Checked before comparing, so a tag cut off by the end of the log is no match and nothing
        // is read past it.
        if (i + length > n)
            return false;
        for (int k = 0; k < length; ++k)
            if (chars[size_t(i + k)].ch != uint8_t(text[k]))
                return false;
        return true;
    };
    // The first line has no line end before it, so it starts out as a line start.
    bool lineStart = true;
    int i = 0;
    while (i < n) {
        const uint8_t c = chars[size_t(i)].ch;
        if (c == '\n' || c == '\r') {
            give(i++, 0);
            lineStart = true;
            continue;
        }
        if (lineStart) {
            // Cleared at once, so a tag counts only as the very first thing on a line.
            lineStart = false;
            if (c != '[') {
                give(i++, 0);
                continue;
            }
            const Tag* found = nullptr;
            for (const Tag& tag : tags)
                if (matches(i, tag.text, tag.length)) {
                    found = &tag;
                    break;
                }
            if (!found) {
                give(i++, 0);
                continue;
            }
            if (found->cls >= 0) {
                for (int k = 0; k < found->length; ++k)
                    give(i + k, found->cls);
                // Only the tag gets its class; the rest of the line goes through the later
                // branches.
                i += found->length;
                continue;
            }
            // A running line: dim grey up to its first "(", lighter from there.
            i += found->length;
            // In "[RUNNING] load (3)" the characters of " load " get class 9 and "(3)" gets class
            // 8, the bracket included.
            int cls = 9;
            while (i < n && chars[size_t(i)].ch != '\n' && chars[size_t(i)].ch != '\r') {
                if (chars[size_t(i)].ch == '(')
                    cls = 8;
                give(i++, cls);
            }
            continue;
        }
        // The marker is coloured as a unit of ten characters; a ">" that does not begin it falls
        // through to class 0.
        if (c == '>' && matches(i, reflex, 10)) {
            for (int k = 0; k < 10; ++k)
                give(i + k, 7);
            i += 10;
            continue;
        }
        give(i++, 0);
    }
    // With no class changed, lo is still -1 and the edit's own range stands.
    if (lo >= 0) {
        first = std::min(first, lo);
        end = std::max(end, hi);
    }
}

} // namespace Blocks
