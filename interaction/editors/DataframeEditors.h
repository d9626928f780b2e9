// The editing companion of one data sheet pane: the code editor of its step
// code, the output pane with the run log coloured by tag, the view pane of a
// cell's full text, the recipe calls found in the code and the column
// argument the user can point at on the sheet.
//
// Everything runs on the main thread. The pipelines reach the output pane
// only through main-thread jobs naming the sheet (ClearOutputMessage,
// AppendOutputMessage), which find the pane again by that name.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "interaction/editors/CodeEditor.h"
#include "interaction/grid/SheetStateBase.h"
#include "server/ServerRecipeBlocks.h"
#include "ui/text/UITextMap.h"

namespace Blocks {

class DataframeEditors;

// The recipe calls of a sheet's code as the editors read them: the code cut
// into consecutive blocks (calls and the text between them) whose texts,
// joined in order, give the code again.
struct RecipeCodeArg {
    std::string text;      // as validated: a "col" argument holds its 0-based column number
    std::string source;    // as written in the code
    int start = -1, end = -1;
    int type = 0;          // RecipeArgTypes: 8 col, 10 df, 11 dfcol
};
struct RecipeCodeBlock {
    int start = 0, end = 0;
    std::string text;
    bool isRecipe = false;
    int line = 0;          // zero-based line of the block's start
    bool error = false;
    std::string errorText;
    std::vector<RecipeCodeArg> args;

    // Moves it by shift's elements and lines (sign 1) or back (sign -1).
    void Move(const RecipeShift& shift, int32_t sign);
};
// The blocks in text order: an edit moves only the blocks between it and the
// edit before, so a keystroke costs the same however long the code is.
using RecipeCodeBlocks = RecipeShiftedList<RecipeCodeBlock>;

class RecipeCodeScanner {
public:
    virtual ~RecipeCodeScanner() = default;
    // A negative recipe type keeps the current one.
    virtual void Setup(const std::string& sheetName, int recipeType) = 0;
    // The code editor's modify hook: [first, end) is what the edit changed as
    // the text map reports it (first > end: unknown). Brings the blocks up to
    // date, writes class 15 into the characters of invalid calls and widens
    // [first, end) over every character whose class changed.
    virtual void Scan(UILib::UITextMap::CharStore& chars, int& first, int& end) = 0;
    virtual const RecipeCodeBlocks& Blocks() const = 0;
    virtual bool HasError() const = 0;
    // A copy of the block holding character index, found without settling
    // the blocks behind the last edit; none when no block holds it.
    std::optional<RecipeCodeBlock> BlockFromCharIndex(int index) const;
};

// The server recipes' call scanner as the editors read it. It follows the
// process's data graph, so the calls of a live or cross-link sheet's code
// become the sheet's operation chain as the user types them.
class RecipeBlocksScanner : public RecipeCodeScanner {
public:
    RecipeBlocksScanner();
    void Setup(const std::string& sheetName, int recipeType) override;
    void Scan(UILib::UITextMap::CharStore& chars, int& first, int& end) override;
    const RecipeCodeBlocks& Blocks() const override { return m_view; }
    bool HasError() const override { return m_blocks.HasErrors; }

private:
    ServerRecipeBlocks m_blocks;
    std::function<void(UILib::UITextMap::CharStore&, int&, int&)> m_hook;
    RecipeCodeBlocks m_view;
    std::vector<RecipeCodeBlock> m_fresh; // the rescanned blocks on their way into m_view
};

// What the editors need of the data sheet panes above them, installed by the
// composition root. Until then no pane is found by name or slot.
struct DataframeEditorLinks {
    // The editors of the pane of a data sheet; with create, the pane is made
    // when the sheet exists without one. Null when there is none.
    std::function<DataframeEditors*(const std::string& sheet, bool create)> editorsOf;
    // The editors of the data sheet shown in a visible slot (0 or 1).
    std::function<DataframeEditors*(int slot)> visibleEditors;
};
DataframeEditorLinks& EditorLinks();
bool DataframeEditorLinksAreStandIn();

// A sheet's code or output file as text: empty when it is missing, and when
// it cannot be opened (report prints that); one zero byte is the empty text.
std::string ReadSheetTextFile(const std::filesystem::path& path, bool report);
// A sheet's step file read for its editor: the text, or why the file is left
// as it is (larger than the data graph reads, or unreadable).
struct SheetCodeFile {
    std::string text;
    std::string refused;
};
SheetCodeFile ReadSheetCodeFile(const std::filesystem::path& path);
// Writes such a file through a temporary one, an empty text as one zero
// byte; false leaves the previous file and sets error.
bool WriteSheetTextFile(const std::filesystem::path& path, const std::string& text, std::string& error);

class DataframeEditors {
public:
    explicit DataframeEditors(AppCore::SheetStateBase& sheet);
    ~DataframeEditors() = default;
    DataframeEditors(const DataframeEditors&) = delete;
    DataframeEditors& operator=(const DataframeEditors&) = delete;

    std::string SheetName;
    CodeEditor Editor1;
    UILib::UITextFormat PaneFormat;
    UILib::UITextMap OutputMap;
    bool OutputWrap = false;
    UILib::UITextMap ViewMap;
    std::array<long, 2> ViewCell{-1, -1};
    std::vector<std::string> ViewStrings;
    bool ContentOverflow = false;
    std::unique_ptr<RecipeCodeScanner> RecipeBlocks;
    AppCore::SheetStateBase& Sheet;
    bool CodeModified = false;
    // Why the sheet's step file is not in the editor, which is then empty and
    // read-only and never saved over the file; empty while the code is edited.
    std::string CodeRefused;
    std::string LinkArgText;
    int LinkArgStart = -1;
    int LinkArgEnd = 0;
    int LinkArgColour = 0;
    bool PendingUndo = false;
    bool LinkKeysHooked = false;
    // The pane's header row together with its cells (global), set by the pane.
    ImRect ColumnArea{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};

    // ---- Record and output pane ----
    void SetupEditors(const std::string& name, int recipeType);
    void ClearFocus();
    void Reset();
    void SyncFormat();
    void UpdateCodeZoom();
    bool HasEditorContent() const;
    void SetOutput(const std::string& text);
    void AppendOutput(const std::string& text);
    void ClearOutput();
    void CopyOutput();
    static void ClearOutputMessage(const std::string& sheetName);
    static void AppendOutputMessage(const std::string& sheetName, const std::string& text);
    void DrawDFOutput(ImRect& rect);
    // The output pane's modify hook: colours each line by its leading tag.
    static void ModifyOMap(UILib::UITextMap::CharStore& chars, int& first, int& end);

    // ---- Code text ----
    void SetEditor1(const std::string& text);
    // Empties the editor and makes it read-only for the reason given, until
    // the next SetEditor1.
    void RefuseEditor1(const std::string& reason);
    static void ChangeEditor1(std::string sheetName, std::vector<UILib::UITextMap::ActionData> actions, bool redo);
    void SetFormulaCode(const std::string& code, bool insert);
    // The sheet's current code: the shown editor's text, else (and when the
    // editor refused the file) its ".formula" file in the data-frame folder.
    static std::string GetFormulaString(const std::string& sheetName);
    void RenameSheetRefs(const std::string& oldName, const std::string& newName);
    // "Error on line N: message" for each flagged block, one line each.
    std::string CodeErrorReport() const;
    // Hands the recorded edits to the undo history as one step.
    void RecordUndoStep();

    // ---- Drawing and link arguments ----
    void DrawDFEditor1(ImRect& rect, bool blockMouse);
    void DrawEditor1Highlights(UILib::UITextMap::CharStore& chars);
    void SetLinkArg(int column);
    void ClearLinkArg();
    void DrawLinks();
    static bool CanLinkDrag(int slot);
    static bool CanLinkArrow(int slot);
    void SetViewText(std::array<long, 2> cell, const std::string& text, const std::vector<std::string>& words);
    void DrawViewModeText(ImRect& rect);
    void DrawViewHighlights(UILib::UITextMap::CharStore& chars);

private:
    // The code font of the code zoom.
    void SyncEditorFormat();
    void ApplyPaneFormat(UILib::UITextMap& map, bool wrap);
    void HookArrowKeys(bool on);
    // Key press while the arrow-key filter is installed.
    void HandleLinkKey(int key);
    bool ArrowKeyFilter(unsigned& key);
};

} // namespace Blocks
