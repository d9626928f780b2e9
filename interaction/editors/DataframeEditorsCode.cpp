// A data sheet's code outside of typing: loading, replacing and inserting
// code with undo, reading the code of any sheet, and following a sheet rename.
#include "interaction/editors/DataframeEditors.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <tuple>

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "core/system/FileEngine.h"
#include "dataframe/graph/DF_Graph.h"
#include "core/basics/StringLib.h"
#include "core/system/ch_FileSystem.h"
#include "formula/parse/Coordinate.h"
#include "server/ServerRecipe.h"
#include "sheets/project/SheetManager.h"

namespace Blocks {

namespace {

// The file's text; false when it exists and cannot be opened.
bool ReadWholeSheetFile(const std::filesystem::path& path, bool report, std::string& text)
{
    text.clear();
    // exists() with an error code returns false instead of throwing, so a path whose status cannot
    // be read is treated like a missing file: empty text and true.
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return true;
    AppCore::FileEngine file(AppCore::ADIO ? AppCore::ADIO->UseMemoryMap : true);
    if (!file.OpenFile(path.string(), "r")) {
        if (report)
            Report::Error(PrintfText("Failed to open file: %s", path.string().c_str()));
        return false;
    }
    if (file.GetData() && file.GetFileSize() > 0)
        text.assign(file.GetData(), size_t(file.GetFileSize()));
    file.ClearAll();
    // The file engine never writes a file shorter than one byte: one zero byte is the empty text.
    if (text.size() == 1 && text[0] == '\0')
        text.clear();
    return true;
}

} // namespace

// Drops the success flag, so a missing, an empty and an unopenable file all give "". A caller that
// must tell them apart uses ReadSheetCodeFile.
std::string ReadSheetTextFile(const std::filesystem::path& path, bool report)
{
    std::string text;
    ReadWholeSheetFile(path, report, text);
    return text;
}

// An empty refused means the text may be edited. Otherwise refused holds the message to show and
// text must not be taken for the file's contents.
SheetCodeFile ReadSheetCodeFile(const std::filesystem::path& path)
{
    SheetCodeFile code;
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    // The error must be tested first: for a missing file file_size fails and returns the largest
    // possible value, which would count as oversized. Such a file falls through to the read below
    // and gives empty, editable code.
    if (!ec && size > GlobalGraph::kMaxCodeBytes) {
        code.refused = PrintfText("The step file %s holds %ju bytes, more than the %ju the step editor opens: "
                                  "it is left as it is and the editor is read-only",
                                  path.string().c_str(), size, std::uintmax_t(GlobalGraph::kMaxCodeBytes));
        return code;
    }
    if (!ReadWholeSheetFile(path, true, code.text))
        code.refused = PrintfText("The step file %s cannot be read: it is left as it is and the editor is read-only",
                                  path.string().c_str());
    return code;
}

// Empty text goes out as one zero byte, which ReadWholeSheetFile turns back into "". The length 1
// is spelled out because a string_view built from "\0" alone would stop at the zero and be empty.
bool WriteSheetTextFile(const std::filesystem::path& path, const std::string& text, std::string& error)
{
    return FSWriteFileAtomically(path, text.empty() ? std::string_view("\0", 1) : std::string_view(text), error);
}

// Loads text as a fresh start: an earlier refusal is lifted, the editor is writable again, and the
// action lists are emptied so the load cannot become part of the next undo step.
void DataframeEditors::SetEditor1(const std::string& text)
{
    SyncEditorFormat();
    CodeRefused.clear();
    Editor1.CodeMap.mode = UILib::UITextMap::ModeCode;
    Editor1.CodeMap.Set(text);
    Editor1.CodeMap.doActions.clear();
    Editor1.CodeMap.undoActions.clear();
}

// SetEditor1 must run first, since it clears CodeRefused and sets the writable mode. The reason
// must not be empty: a non-empty CodeRefused is what makes the other methods leave this editor
// alone.
void DataframeEditors::RefuseEditor1(const std::string& reason)
{
    SetEditor1("");
    CodeRefused = reason;
    Editor1.CodeMap.mode = UILib::UITextMap::ModeReadOnly;
}

// Hands the edits gathered in the code map to the undo manager as one step. The closures hold the
// sheet's name and copies of the actions instead of this, so they find the editor anew when run
// and do not depend on this object still existing.
void DataframeEditors::RecordUndoStep()
{
    UILib::UITextMap& code = Editor1.CodeMap;
    if (AppCore::PMPTR) {
        const std::string name = SheetName;
        auto redo = [name, actions = code.doActions] { ChangeEditor1(name, actions, true); };
        auto undo = [name, actions = code.undoActions] { ChangeEditor1(name, actions, false); };
        AppCore::PMPTR->undoManager.Fill({redo, undo});
    }
    // Emptied even without an undo manager, so that edits already dealt with do not turn up again
    // in the next step.
    code.doActions.clear();
    code.undoActions.clear();
    CodeModified = true;
}

void DataframeEditors::ChangeEditor1(std::string sheetName, std::vector<UILib::UITextMap::ActionData> actions,
                                     bool redo)
{
    DataframeEditors* editors = EditorLinks().editorsOf ? EditorLinks().editorsOf(sheetName, true) : nullptr;
    // An editor that refused its file holds none of the edits recorded.
    if (!editors || !editors->CodeRefused.empty())
        return;
    UILib::UITextMap& code = editors->Editor1.CodeMap;
    if (redo)
        code.ExecuteDoActions(actions);
    else
        code.ExecuteUndoActions(actions);
    // Anything the replay left in the lists is dropped, or the next RecordUndoStep would record
    // the undo or redo itself as a new edit.
    code.doActions.clear();
    code.undoActions.clear();
    // An undone or redone edit changes the code as much as a typed one: the
    // sheet's saved code must follow it, or publishing and a recovery would
    // read the code from before.
    if (!actions.empty())
        editors->CodeModified = true;
}

// Replaces all the code, or inserts whole lines: at the end when nothing is selected, else once
// per selected place. Each way ends in a single RecordUndoStep, so one undo takes back the whole
// insert, however many places it touched.
void DataframeEditors::SetFormulaCode(const std::string& code, bool insert)
{
    if (code.empty() || !CodeRefused.empty())
        return;
    SyncEditorFormat();
    UILib::UITextMap& map = Editor1.CodeMap;
    if (!insert) {
        // The link argument is kept as character positions, so its colours must be put back before
        // the text under them changes.
        ClearLinkArg();
        map.Set(code);
        map.SetCarets({int(map.chars.size()) - 1});
        RecordUndoStep();
        return;
    }
    const int n = int(map.chars.size());
    const std::vector<std::pair<int, int>> selections = map.GetSelection();
    if (selections.empty()) {
        const int caret = std::max(0, n - 1);
        // The map holds one position past the text, so the last real character is at n - 2. For
        // "a\n" n is 3 and chars[1] is the newline: the code goes in directly. For "a" n is 2, and
        // a newline is put in front.
        const bool endsWithNewline = n >= 2 && map.chars[size_t(n - 2)].ch == '\n';
        ClearLinkArg();
        map.SetCarets({caret});
        map.InsertOrReplace(endsWithNewline ? code : "\n" + code);
        RecordUndoStep();
        return;
    }
    const int lineCount = int(map.lines.size());
    std::vector<int> points;
    std::vector<std::tuple<int, int, std::string>> edits;
    for (const auto& [start, end] : selections) {
        const int line = start >= 0 && start < n ? map.LineOf(start) : 0;
        if (line < 0 || line >= lineCount)
            continue;
        const UILib::UITextMap::LineData& lineData = map.lines[size_t(line)];
        int point = 0;
        std::string text;
        // A bare caret at a line's start inserts above that line; any other selection inserts
        // below the line where it starts. In "ab\ncd" a caret at 0 gives "X\nab\ncd", and a caret
        // at 1 gives point 3 and "ab\nX\ncd".
        if (start == end && start == lineData.first) {
            point = start;
            text = code + "\n";
        } else {
            point = std::min(lineData.first + lineData.count, n - 1);
            // The last line has no newline after it, so the break goes before the code: a caret at
            // 4 in "ab\ncd" gives "ab\ncd\nX".
            text = line != lineCount - 1 ? code + "\n" : "\n" + code;
        }
        // Several selections on one line lead to the same point; the code is inserted there once.
        if (std::find(points.begin(), points.end(), point) != points.end())
            continue;
        points.push_back(point);
        edits.emplace_back(point, point, std::move(text));
    }
    ClearLinkArg();
    // The points count in the text as it is before any insert, so the edits go in together; made
    // one by one, the first would shift the rest.
    map.SetCarets(points);
    if (!edits.empty())
        map.MultiInsertOrReplace(edits);
    RecordUndoStep();
}

// A visible editor comes first because its text may be newer than the file. An editor that refused
// its file is passed over, as its text is empty, and the file is read without reporting a failure.
std::string DataframeEditors::GetFormulaString(const std::string& sheetName)
{
    if (EditorLinks().visibleEditors)
        for (int slot = 0; slot < 2; ++slot)
            if (DataframeEditors* editors = EditorLinks().visibleEditors(slot))
                if (editors->SheetName == sheetName && editors->CodeRefused.empty())
                    return editors->Editor1.CodeMap.GetText();
    const SheetManager* sheets = SMGR();
    if (!sheets || sheetName.empty())
        return {};
    return ReadSheetTextFile(sheets->DataFolder() / (sheetName + ".formula"), false);
}

std::string DataframeEditors::CodeErrorReport() const
{
    std::string report;
    for (const RecipeCodeBlock& block : RecipeBlocks->Blocks())
        if (block.error)
            report += "Error on line " + std::to_string(block.line + 1) + ": " + block.errorText + "\n";
    return report;
}

// Takes over the new name if this is the renamed sheet, then rewrites recipe arguments that refer
// to it. The text is rebuilt block by block, copying everything between arguments unchanged, and
// only when at least one argument names the old sheet.
void DataframeEditors::RenameSheetRefs(const std::string& oldName, const std::string& newName)
{
    if (SheetName == oldName) {
        SheetName = newName;
        RecipeBlocks->Setup(newName, -1);
    }
    // A DF argument is the sheet's name itself, while a DFCOL argument is a reference whose sheet
    // part has to be parsed out. Both are compared without their quotes.
    auto renamesArg = [&oldName](const RecipeCodeArg& arg) {
        const std::string unquoted = SLib::STR_RemoveQuotes(arg.source);
        if (arg.type == int(RecipeArgTypes::DF))
            return unquoted == oldName;
        if (arg.type == int(RecipeArgTypes::DFCOL)) {
            Coordinate reference;
            reference.Set(unquoted);
            return reference.sheet == oldName;
        }
        return false;
    };
    const RecipeCodeBlocks& blocks = RecipeBlocks->Blocks();
    bool any = false;
    for (const RecipeCodeBlock& block : blocks)
        if (block.isRecipe)
            any = any || std::any_of(block.args.begin(), block.args.end(), renamesArg);
    if (!any)
        return;

    std::string rebuilt;
    for (const RecipeCodeBlock& block : blocks) {
        if (!block.isRecipe || block.args.empty()) {
            rebuilt += block.text;
            continue;
        }
        const size_t length = block.text.size();
        size_t p = 0;
        for (const RecipeCodeArg& arg : block.args) {
            // An argument without a range cannot be placed, so the rest of the block is copied as
            // it stands from p on.
            if (arg.start < 0 || arg.end < 0)
                break;
            // Argument ranges count in the code; the copy works in the block's own text.
            const size_t s = std::min(length, size_t(std::max(0, arg.start - block.start)));
            // With a block starting at 100, an argument at 112 to 117 becomes 12 to 17 here.
            // Clamping to the block's length keeps the copies inside its text.
            const size_t e = std::min(length, size_t(std::max(0, arg.end - block.start)));
            if (s > p)
                rebuilt.append(block.text, p, s - p);
            std::string replacement;
            const std::string unquoted = SLib::STR_RemoveQuotes(arg.source);
            if (arg.type == int(RecipeArgTypes::DF)) {
                replacement = unquoted == oldName ? newName : unquoted;
            } else if (arg.type == int(RecipeArgTypes::DFCOL)) {
                Coordinate reference;
                reference.Set(unquoted);
                if (reference.sheet == oldName) {
                    reference.sheet = newName;
                    replacement = reference.GetA1String({"", "", "", ""});
                } else {
                    replacement = unquoted;
                }
            } else {
                replacement = arg.source;
            }
            // The quotes were stripped for the comparison and go back only where the source had
            // them. The size test keeps a lone quote from counting as both the opening and the
            // closing one.
            if ((arg.type == int(RecipeArgTypes::DF) || arg.type == int(RecipeArgTypes::DFCOL)) &&
                arg.source.size() > 1 && arg.source.front() == '"' && arg.source.back() == '"')
                replacement = SLib::STR_AddQuotes(replacement);
            rebuilt += replacement;
            // p never moves back, so overlapping argument ranges cannot copy the same text twice.
            p = std::max(p, e);
        }
        if (p < length)
            rebuilt.append(block.text, p, std::string::npos);
    }
    UILib::UITextMap& code = Editor1.CodeMap;
    code.Set(rebuilt);
    code.doActions.clear();
    code.undoActions.clear();
}

} // namespace Blocks
