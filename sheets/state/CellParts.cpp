// The active cell's texts and text format, and cell writes through a
// worksheet's record.
#include "sheets/state/CellParts.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "app/user_AppDataIO.h"
#include "core/basics/StringLib.h"
#include "sheets/tiles/CellParser.h"
#include "data/values/FormatCode.h"
#include "sheets/tiles/TileCache.h"
#include "ui/context/UIColor.h"

namespace Blocks {

namespace {

// Converts the active cell between its stored string, whose parts are split by character 0x13, and
// the edit texts with a decoded style. Loading runs from ReadCellParts through the shared texts to
// ParseTFormat; saving runs from TFormatLetters through BuildCellTileValue to WriteTileCell. The
// texts and the style are shared by the whole process and hold one cell at a time, so
// TStringToTFormat has to load a cell before TFormatToTString or WriteToTileMemory writes it, or
// another cell's contents land there. The record counts rows from 1 and the store from 0, hence
// the repeated minus one.
constexpr char kCellPartsSeparator = 0x13;

// Without a hub (tools, some tests) the texts live here.
std::array<std::string, 6>& CellPartsTexts()
{
    static std::array<std::string, 6> own;
    // The hub is looked up on every call, so texts set before it exists stay in the local array
    // and are not carried over.
    return AppCore::ADIO ? AppCore::ADIO->ActiveText : own;
}

uint32_t CellPartsHex(const std::string& text, uint32_t fallback)
{
    if (text.empty())
        return fallback;
    uint32_t value = 0;
    // A negative digit result counts as 0 instead of disturbing the sum; "0000ff" gives 255.
    for (char c : text)
        value = value * 16 + static_cast<uint32_t>(std::max(0, SLib::HexDigit(c)));
    return value;
}

} // namespace

std::string& ActiveValue() { return CellPartsTexts()[0]; }
std::string& ActiveFormula() { return CellPartsTexts()[1]; }
std::string& ActiveFormat() { return CellPartsTexts()[2]; }
std::string& ActiveFormatFormula() { return CellPartsTexts()[3]; }
std::string& ActiveDisplayValue() { return CellPartsTexts()[4]; }
std::string& ActiveTileText() { return CellPartsTexts()[5]; }

TFormat& ActiveTFormat()
{
    static TFormat format;
    return format;
}

int& ActiveCellDirty()
{
    static int changed = 0;
    return changed;
}

// ---- The record's reads and writes ----

std::array<std::string, 5> SheetStateDataWS::ReadCellParts(long column, long row) const
{
    std::array<std::string, 5> parts;
    // TStringToTFormat passes the active row minus one, so an active row of 0 arrives as -1 and
    // yields five empty parts.
    if (column == -1 || row == -1)
        return parts;
    TileCache* store = StoreOrRegistry();
    const char* cell = store ? store->GetCellChars(SheetName, column, row) : "";
    size_t part = 0;
    for (const char* c = cell; c && *c; ++c) {
        if (*c == kCellPartsSeparator) {
            ++part;
            continue;
        }
        // Anything after a fifth separator is joined to the last part, with the separators
        // dropped, so the index stays within the array.
        parts[std::min<size_t>(part, 4)].push_back(*c);
    }
    return parts;
}

void SheetStateDataWS::WriteTileCell(long column, long row, const std::string& text)
{
    if (column < 0 || row < 0)
        return;
    if (TileCache* store = StoreOrRegistry())
        store->SetCell(SheetName, column, row, text);
    // The window holds copies of the cells; the flag makes UpdateTiles fetch them again even when
    // the view has not moved.
    TilesDirty = true;
}

void SheetStateDataWS::WriteTileRect(const std::vector<std::vector<std::string>>& cells,
                                     const std::array<long, 4>& rect, bool queue)
{
    // Only the top left corner of the rectangle is passed on, its row turned from 1-based to
    // 0-based.
    if (TileCache* store = StoreOrRegistry(); store && !cells.empty())
        store->SetCells(SheetName, rect[0], rect[1] - 1, cells, queue);
    TilesDirty = true;
}

void SheetStateDataWS::WriteTileRectValues(const std::vector<std::vector<std::string>>& texts,
                                           const std::array<long, 4>& rect, bool queue)
{
    if (TileCache* store = StoreOrRegistry(); store && !texts.empty())
        store->SetCellsValue(SheetName, rect[0], rect[1] - 1, texts, queue);
    TilesDirty = true;
}

void SheetStateDataWS::WriteTileRectFormats(const std::vector<std::vector<std::string>>& cells,
                                            const std::array<long, 4>& rect)
{
    TileCache* store = StoreOrRegistry();
    if (!store)
        return;
    const long firstRow = rect[1] - 1;
    // Only the format and the number format code come from the source cells; each target keeps its
    // own value and formula. With rect {2, 5, 3, 6}, firstRow is 4 and the stored cell at column
    // 3, row 5 takes cells[1][1].
    store->ModifyCells(
        SheetName, rect[0], firstRow, rect[2], rect[3] - 1,
        [&](std::string& cell, int64_t column, int64_t row) {
            const size_t r = static_cast<size_t>(row - firstRow);
            const size_t c = static_cast<size_t>(column - rect[0]);
            // Source rows may be shorter than the rectangle; targets without a source cell stay as
            // they are.
            if (r >= cells.size() || c >= cells[r].size())
                return;
            const CellParser::Parts source = CellParser::ParseCell(cells[r][c].c_str());
            CellParser::Parts target = CellParser::ParseCell(cell.c_str());
            target[2] = source[2];
            target[3] = source[3];
            if (target[3].empty()) {
                // Without a number format code there is no formatted value to show, so the old one
                // must not linger.
                target[4].clear();
            } else if (!target[0].empty()) {
                // Each thread running the callback keeps one formatter and reuses it from cell to
                // cell.
                thread_local FormatCode formatter;
                formatter.ApplyFormat(target[0], target[3], target[4]);
            }
            cell = CellParser::MakeCell(target);
        },
        "");
    TilesDirty = true;
}

// ---- The active cell ----

std::string BuildCellTileValue(const SheetStateDataWS& state)
{
    if (state.ActiveCell[0] < 0 || state.ActiveCell[1] <= 0)
        return {};
    const std::array<std::string, 6>& texts = CellPartsTexts();
    size_t count = 1;
    // Finds the last part in use. A value "5" with only the format "B" gives a count of 3, so the
    // result is "5", two separators and "B". Slot 5 is left out because it holds the built string
    // itself.
    for (size_t i = 4; i >= 1; --i)
        if (!texts[i].empty()) {
            count = i + 1;
            break;
        }
    std::string out = texts[0];
    for (size_t i = 1; i < count; ++i) {
        out.push_back(kCellPartsSeparator);
        out += texts[i];
    }
    return out;
}

void WriteToTileMemory(SheetStateDataWS& state)
{
    // Without this check, the empty string BuildCellTileValue returns here would replace the tile
    // text.
    if (state.ActiveCell[0] < 0 || state.ActiveCell[1] <= 0)
        return;
    ActiveTileText() = BuildCellTileValue(state);
    state.WriteTileCell(state.ActiveCell[0], state.ActiveCell[1] - 1, ActiveTileText());
}

TFormat ParseTFormat(const std::string& letters)
{
    // Starts from the defaults and reads the letters once, so a later letter overrides an earlier
    // one and unknown letters change nothing.
    TFormat format;
    for (size_t i = 0; i < letters.size(); ++i) {
        const char letter = letters[i];
        const char next = i + 1 < letters.size() ? letters[i + 1] : '\0';
        switch (letter) {
        case 'B': format.Bold = 1; break;
        case 'I': format.Italic = 1; break;
        case 'U': format.Underline = 1; break;
        case 'W': format.Wrap = 1; break;
        // The character after H or V belongs to the letter, digit or not.
        case 'H':
            // "1", "2" and "3" become 0, 0.5 and 1; another character is consumed but leaves the
            // alignment alone.
            if (next == '1' || next == '2' || next == '3')
                format.AlignH = (next - '1') * 0.5f;
            if (next)
                ++i;
            break;
        case 'V':
            if (next == '0' || next == '1' || next == '2')
                format.AlignV = (next - '0') * 0.5f;
            if (next)
                ++i;
            break;
        case 'C':
        case 'O': {
            // The letter takes its six characters; when they are not six
            // hexadecimal digits the field is dropped whole (it changes
            // nothing), so its characters never read as other letters and a
            // short text is never written back as a colour.
            const std::string digits = letters.substr(i + 1, 6);
            // Skips what was really there, which may be fewer than six characters; a colour letter
            // at the very end takes an empty text.
            i += digits.size();
            const bool hex = digits.size() == 6 && std::all_of(digits.begin(), digits.end(), [](char c) {
                // The cast is needed because isxdigit is undefined for negative char values.
                return std::isxdigit(static_cast<unsigned char>(c)) != 0;
            });
            if (hex)
                (letter == 'C' ? format.CellColourText : format.TextColourText) = digits;
            break;
        }
        case 'M': {
            int32_t numbers[3] = {0, 0, 0};
            // Steps back one because the loop's own increment follows. "M0|3|2" gives kind 0 with
            // the numbers 3 and 2.
            i = CellParser::ReadMergeNumbers(letters, i + 1, numbers, 3) - 1;
            if (numbers[0] == 0 || numbers[0] == 1) {
                format.MergeKind = numbers[0];
                format.MergeNumbers = {numbers[1], numbers[2]};
            } else {
                format.MergeKind = -1;
                format.MergeNumbers = {0, 0};
            }
            break;
        }
        default: break;
        }
    }
    // The numbers are derived from the texts after the loop, so they match the last valid colour
    // field, or black and white without one.
    format.TextColour = CellPartsHex(format.TextColourText, 0x000000);
    format.CellColour = CellPartsHex(format.CellColourText, 0xFFFFFF);
    return format;
}

void TStringToTFormat(SheetStateDataWS& state)
{
    const std::array<std::string, 5> parts = state.ReadCellParts(state.ActiveCell[0], state.ActiveCell[1] - 1);
    std::array<std::string, 6>& texts = CellPartsTexts();
    // Copies five parts only; slot 5 keeps the last string built until the next write.
    for (size_t i = 0; i < 5; ++i)
        texts[i] = parts[i];
    ActiveTFormat() = ParseTFormat(parts[2]);
    ActiveCellDirty() = 1;
    if (AppCore::ADIO)
        AppCore::ADIO->ActiveIndex = state.PaneSlot;
}

std::string TFormatLetters(const TFormat& format)
{
    std::string out;
    if (format.MergeKind == 0 || format.MergeKind == 1)
        out += "M" + std::to_string(format.MergeKind) + "|" + std::to_string(format.MergeNumbers[0]) + "|" +
               std::to_string(format.MergeNumbers[1]);
    if (format.Bold)
        out += 'B';
    if (format.Italic)
        out += 'I';
    if (format.Underline)
        out += 'U';
    if (format.Wrap)
        out += 'W';
    // The thresholds sit between the steps 0, 0.5 and 1, so float rounding cannot pick a wrong
    // digit. Left and middle are the defaults of ParseTFormat and are not written.
    if (static_cast<double>(format.AlignH) > 0.8)
        out += "H3";
    else if (static_cast<double>(format.AlignH) > 0.2)
        out += "H2";
    if (static_cast<double>(format.AlignV) < 0.2)
        out += "V0";
    else if (static_cast<double>(format.AlignV) > 0.8)
        out += "V2";
    out += 'O';
    // A colour text wins over the number, so code that changes TextColour or CellColour must also
    // update or clear the matching text, or the old colour is written.
    out += !format.TextColourText.empty() ? format.TextColourText : UILib::IntToHexColor(format.TextColour);
    out += 'C';
    out += !format.CellColourText.empty() ? format.CellColourText : UILib::IntToHexColor(format.CellColour);
    return out;
}

void TFormatToTString(SheetStateDataWS& state)
{
    // The format text is rebuilt even without an active cell; only the store write depends on one.
    // That write carries all the active texts, not just the format.
    ActiveFormat() = TFormatLetters(ActiveTFormat());
    if (state.ActiveCell[0] >= 0 && state.ActiveCell[1] > 0) {
        ActiveTileText() = BuildCellTileValue(state);
        state.WriteTileCell(state.ActiveCell[0], state.ActiveCell[1] - 1, ActiveTileText());
    }
    ActiveCellDirty() = 1;
}

} // namespace Blocks
