// Format commands: per-cell rewrites of the format part (style flags,
// alignments, colours) and of the number format, applied to a selection, to
// the cells around the view, or to a whole sheet on a worker.
#include "sheets/state/CellFormatCommands.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "app/user_AppDataIO.h"
#include "core/system/LogManager.h"
#include "core/system/ch_ThreadPool.h"
#include "sheets/tiles/CellParser.h"
#include "sheets/state/CellParts.h"
#include "data/values/FormatCode.h"
#include "sheets/state/SheetStateDataWS.h"
#include "sheets/tiles/TileCache.h"
#include "ui/context/UIColor.h"

namespace Blocks {

namespace {

// Cells beyond each edge of the view rewritten at once on a whole sheet.
constexpr int64_t kFormatBandMargin = 20;

// A cache passed in wins over the shared one. The result can still be null, so each caller tests
// it before use.
TileCache* FormatCommandTiles(TileCache* tiles) { return tiles ? tiles : TCACHE(); }

// The merge-mark rule every format-part scan shares: at an "M" the letter is
// copied; "M1" (a covered cell) stops the rewrite. False: stop.
bool FormatScanMergeMark(const std::string& in, size_t at, std::string& out)
{
    // Only the letter is copied here. In "M0" the caller's loop reaches the '0' on its next turn
    // and copies it like any other character.
    out.push_back('M');
    return !(at + 1 < in.size() && in[at + 1] == '1');
}

// Lower case matters because the rewrites scan for capital letters, case-sensitively. A digit
// written 'B' or 'C' would be taken for the bold flag or the cell colour mark. RewriteColour also
// steps over six characters per colour, so it relies on six digits here.
std::string FormatColourDigits(int colour)
{
    std::string digits = UILib::IntToHexColor(static_cast<unsigned>(colour));
    for (char& c : digits)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return digits;
}

// A rewrite of the format part made a rewrite of the whole cell string.
template <class Rewrite> CellVisitor FormatPartVisitor(Rewrite rewrite)
{
    // The rewrite is captured by value, because the visitor may run on a worker long after the
    // command that made it has returned.
    return [rewrite](std::string& cell, int64_t, int64_t) {
        CellParser::Parts parts = CellParser::ParseCell(cell.c_str());
        // A rewrite that returns false leaves the whole cell string as it was, not even
        // reassembled from its parts.
        if (!rewrite(parts[CellParser::FormatPart]))
            return;
        cell = CellParser::MakeCell(parts);
    };
}

// Each rewrite formats with an instance of its own: a job and the main
// thread may format at the same time.
CellVisitor NumberFormatVisitor(const std::string& code)
{
    // Copies of the visitor share this one formatter through the pointer. A separate call makes a
    // separate formatter, which is why the band and the whole-sheet job each call this function.
    auto formatter = std::make_shared<FormatCode>();
    return [code, formatter](std::string& cell, int64_t, int64_t) {
        CellParser::Parts parts = CellParser::ParseCell(cell.c_str());
        parts[CellParser::FormatFormulaPart] = code;
        std::string& display = parts[CellParser::DisplayPart];
        // Cleared before the value is looked at, so a cell without a value ends with an empty
        // display and not the text of its former format. The colour and success results of
        // ApplyFormat are not used.
        display.clear();
        const std::string& value = parts[CellParser::ValuePart];
        if (!value.empty()) {
            int colour = 0;
            bool colourSet = false;
            bool ok = false;
            formatter->ApplyFormat(value, code, display, colour, colourSet, ok);
        }
        cell = CellParser::MakeCell(parts);
    };
}

// Rewrites the rectangles, then the selected columns, then the selected rows. A cell covered by
// two of them is rewritten twice, which does no harm since a rewrite sets a state and doesn't
// toggle it. Rectangles count rows from 1 and the cache from 0, hence the "- 1" on both row
// bounds: rows 5 to 7 go out as 4 to 6. Columns pass unchanged.
void FormatSelection(TileCache& tiles, CellCommandSelection& state, const CellVisitor& rewrite)
{
    for (const auto& rect : state.rects)
        tiles.ModifyCells(state.sheet, rect[0], rect[1] - 1, rect[2], rect[3] - 1, rewrite, "");
    const std::vector<int64_t> columns = ExpandSelectedLines(state.columnRanges);
    if (!columns.empty())
        tiles.ModifyColumns(state.sheet, columns, rewrite, "");
    const std::vector<int64_t> rows = ExpandSelectedLines(state.rowRanges);
    if (!rows.empty())
        tiles.ModifyRows(state.sheet, rows, rewrite, "");
    // FormatOnRecord turns this into the pane's TilesDirty. The whole-sheet path leaves it unset
    // and relies on the "UpdateTiles" message that RunFormatJob posts.
    state.reloadTiles = true;
}

void FormatBand(TileCache& tiles, const CellCommandSelection& state, const CellVisitor& rewrite)
{
    // The view's bounds are used as they are, without the row shift of FormatSelection. With rows
    // 5 to 40 in view, the margin gives -15 to 60, and the lower bound is raised to 0.
    const int64_t c0 = std::max<int64_t>(state.firstColumnInView - kFormatBandMargin, 0);
    const int64_t r0 = std::max<int64_t>(state.firstRowInView - kFormatBandMargin, 0);
    const int64_t c1 = std::min<int64_t>(state.lastColumnInView + kFormatBandMargin, state.columnCount);
    const int64_t r1 = std::min<int64_t>(state.lastRowInView + kFormatBandMargin, state.rowCount);
    tiles.ModifyCells(state.sheet, c0, r0, c1, r1, rewrite, "");
}

// The whole-sheet jobs pushed and not yet ended.
struct FormatJobsInFlight {
    // Guards count. The condition variable waits on the same mutex, so a change of count can't
    // slip between a waiter's test and its sleep.
    std::mutex mutex;
    std::condition_variable done;
    int count = 0;
    void Leave()
    {
        std::lock_guard<std::mutex> lock(mutex);
        --count;
        done.notify_all();
    }
};

FormatJobsInFlight& JobsInFlight()
{
    static FormatJobsInFlight jobs;
    return jobs;
}

// Pushes a whole-sheet job, its ticket taken now so that jobs keep the order
// of the commands. A stopped pool leaves the band rewritten and says so.
void PushFormatJob(FormatJobKind kind, const std::function<void(uint64_t)>& job)
{
    // Taken on the commanding thread, before the push. Taken on the worker, it would follow the
    // order in which the pool starts jobs, and an older command could pass for the newer one.
    const uint64_t ticket = TakeFormatJobTicket(kind);
    if (!TPOOL) {
        Report::Warning("Format job not started: no thread pool");
        return;
    }
    FormatJobsInFlight& jobs = JobsInFlight();
    {
        // Counted before the push, so that WaitForFormatJobs called right after a command sees the
        // job, and a job that ends at once can't lower the count before it was raised. The lock
        // must end with this block: the last copy of inFlight may go on this thread, and Leave
        // takes the same mutex.
        std::lock_guard<std::mutex> lock(jobs.mutex);
        ++jobs.count;
    }
    // The job counts as ended when its last copy goes: after it ran, or
    // when a stopping pool drops it unrun.
    std::shared_ptr<void> inFlight(nullptr, [](void*) { JobsInFlight().Leave(); });
    try {
        TPOOL->PushJob([job, ticket, inFlight] { job(ticket); });
    } catch (const std::exception& error) {
        Report::Warning(PrintfText("Format job not started: %s", error.what()));
    }
}

// What every selection command does once the active cell's style is set:
// the selection; or, on a whole sheet, the band around the view (when
// `band`) and a job for the rest (when there is one).
void FinishFormatCommand(TileCache& store, CellCommandSelection& state, const CellVisitor& rewrite, bool band,
                         FormatJobKind kind, const std::function<void(uint64_t)>& job)
{
    // On an ordinary selection neither `band` nor `job` plays a part: the selected cells are
    // rewritten here and now.
    if (!state.wholeSheet) {
        FormatSelection(store, state, rewrite);
        return;
    }
    // The band goes first so that the cells on screen change without waiting for the worker. The
    // job passes over them again later, so a rewrite must give the same result when applied twice.
    if (band)
        FormatBand(store, state, rewrite);
    if (job)
        PushFormatJob(kind, job);
}

void WriteActiveFormat(CellCommandSelection& state)
{
    // Calling an empty std::function throws, and a selection built without a pane's record may
    // have none set.
    if (state.writeActiveFormat)
        state.writeActiveFormat();
}

// The ordering state of one kind of job. The mutex guards lastKey and newestAdmitted, and writes
// to supersededBelow are made under it too. The two atomics are also used without it:
// supersededBelow is read for each cell by running jobs, and tickets is raised by the commanding
// thread.
struct FormatJobLine {
    std::mutex mutex;
    std::string lastKey;
    uint64_t newestAdmitted = 0;
    std::atomic<uint64_t> supersededBelow{0};
    std::atomic<uint64_t> tickets{0};
};

FormatJobLine& FormatLine(FormatJobKind kind)
{
    // Indexed by the value of the kind, so a new kind needs a larger array. The kinds don't affect
    // each other: a colour job never supersedes an alignment job.
    static std::array<FormatJobLine, 4> lines;
    return lines[static_cast<size_t>(kind)];
}

// Runs on the worker for pushed jobs. It asks for its turn, then rewrites all tiles under `key`,
// the name by which a later job's AbortAction can stop it. The update message is posted even when
// the job was refused or there is no store.
void RunFormatJob(FormatJobKind kind, uint64_t ticket, const std::string& key, const std::string& sheet,
                  long tileColumn, long tileRow, const CellVisitor& rewrite, TileCache* store)
{
    // Zero stands for "no ticket yet", for a caller that runs the job directly. Such a job takes
    // its place in the order at this moment.
    if (ticket == 0)
        ticket = TakeFormatJobTicket(kind);
    // The second test is needed because AdmitFormatJob has let go of its lock by then, and a later
    // job may have been admitted in between.
    if (store && AdmitFormatJob(kind, ticket, key, store) && !FormatJobSuperseded(kind, ticket)) {
        const FormatJobLine& line = FormatLine(kind);
        // The visitor captures the ticket, the line and the rewrite by reference, so it must not
        // be used after this call has returned.
        store->ModifyAllTiles(
            sheet, tileColumn, tileRow,
            [&](std::string& cell, int64_t c, int64_t r) {
                // Overtaken between the turn and the action's registration:
                // the abort could not reach this run, so it stands still.
                if (line.supersededBelow.load(std::memory_order_relaxed) > ticket)
                    return;
                rewrite(cell, c, r);
            },
            key);
    }
    if (TPOOL)
        TPOOL->AddMsg(AppCore::AppMessage{"TUI", "UpdateTiles", {sheet}});
}

// A decimal argument: leading blanks and a sign, digits up to the first
// other character; none gives 0, and the result is kept within an int.
int FormatMessageInt(const std::vector<std::string>& arguments, size_t index)
{
    if (index >= arguments.size())
        return 0;
    // strtoll doesn't throw, and on overflow it gives the nearest long long, so the clamp covers
    // every input: "3000000000" gives 2147483647 and "abc" gives 0.
    const long long value = std::strtoll(arguments[index].c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

} // namespace


// ---- Rewrites ----

bool RewriteStyleFlag(std::string& formatPart, char letter, bool on)
{
    std::string copy;
    copy.reserve(formatPart.size() + 1);
    for (size_t i = 0; i < formatPart.size(); ++i) {
        const char c = formatPart[i];
        if (c == 'M') {
            if (!FormatScanMergeMark(formatPart, i, copy))
                return false;
        } else if (c != letter) {
            copy.push_back(c);
        }
    }
    formatPart = on ? std::string(1, letter) + copy : copy;
    return true;
}

// Takes out the old mark with its digit and puts the new one in front: "BH1" with 'H' and "3"
// becomes "H3B". A mark at the very end without a digit just ends the loop. As in
// RewriteStyleFlag, false means formatPart is unchanged.
bool RewriteAlignment(std::string& formatPart, char letter, const std::string& digit)
{
    std::string copy;
    copy.reserve(formatPart.size() + 2);
    for (size_t i = 0; i < formatPart.size(); ++i) {
        const char c = formatPart[i];
        if (c == 'M') {
            if (!FormatScanMergeMark(formatPart, i, copy))
                return false;
        } else if (c == letter) {
            ++i; // the digit after it goes too
        } else {
            copy.push_back(c);
        }
    }
    formatPart = std::string(1, letter) + digit + copy;
    return true;
}

// Replaces the digits where the mark stands and adds a mark at the end if there is none.
// "BC112233U" with 'C' and "ff0000" becomes "BCff0000U", while "B" becomes "BCff0000".
bool RewriteColour(std::string& formatPart, char letter, const std::string& digits)
{
    std::string copy;
    copy.reserve(formatPart.size() + 7);
    bool found = false;
    for (size_t i = 0; i < formatPart.size(); ++i) {
        const char c = formatPart[i];
        if (c == 'M') {
            if (!FormatScanMergeMark(formatPart, i, copy))
                return false;
        } else if (c == letter) {
            // A short value is replaced as far as it goes; nothing past the
            // end is read.
            copy.push_back(c);
            copy += digits;
            // Skips the old digits, with the loop's own ++i stepping over the last one. In "C12"
            // only two characters follow the mark, so i moves by 2 and not 6. The subtraction
            // can't wrap, since i is below the size.
            i += std::min<size_t>(6, formatPart.size() - i - 1);
            found = true;
        } else {
            copy.push_back(c);
        }
    }
    formatPart = found ? copy : formatPart + letter + digits;
    return true;
}

// ---- Selection commands ----

void SetFormatCode(char letter, CellCommandSelection& state, TileCache* tiles)
{
    TileCache* store = FormatCommandTiles(tiles);
    if (!store || !state.HasActiveCell())
        return;
    TFormat& style = ActiveTFormat();
    bool on = false;
    const auto invert = [&on](uint8_t& flag) {
        flag = flag ? 0 : 1;
        on = flag != 0;
    };
    switch (letter) {
    case 'B': invert(style.Bold); break;
    case 'I': invert(style.Italic); break;
    case 'U': invert(style.Underline); break;
    case 'W': invert(style.Wrap); break;
    default: break;
    }
    // Must follow the style change, as it is what writes the new style to the active cell.
    WriteActiveFormat(state);
    const long tc = static_cast<long>(state.tileColumn);
    const long tr = static_cast<long>(state.tileRow);
    const CellVisitor rewrite =
        FormatPartVisitor([letter, on](std::string& part) { return RewriteStyleFlag(part, letter, on); });
    // The job takes copies of what it needs, since `state` may be gone when it runs. It keeps
    // `tiles` as passed, so a null is resolved to the shared cache on the worker.
    FinishFormatCommand(*store, state, rewrite, true, FormatJobKind::Flag,
                        [sheet = state.sheet, letter, on, tc, tr, tiles](uint64_t ticket) {
                            SetAllCellsFormatCode(sheet, letter, on, tc, tr, tiles, ticket);
                        });
}

void SetFormatDigitCode(char letter, const std::string& digit, CellCommandSelection& state, TileCache* tiles)
{
    TileCache* store = FormatCommandTiles(tiles);
    if (!store || !state.HasActiveCell())
        return;
    TFormat& style = ActiveTFormat();
    // The two tables start at different digits, but the position in either gives the alignment as
    // 0, 0.5 or 1. 'H' with "2" is at index 1 and sets AlignH to 0.5.
    static const std::array<std::string, 3> kHorizontal{"1", "2", "3"};
    static const std::array<std::string, 3> kVertical{"0", "1", "2"};
    for (size_t i = 0; i < 3; ++i) {
        if (letter == 'H' && digit == kHorizontal[i])
            style.AlignH = 0.5f * static_cast<float>(i);
        if (letter == 'V' && digit == kVertical[i])
            style.AlignV = 0.5f * static_cast<float>(i);
    }
    WriteActiveFormat(state);
    const long tc = static_cast<long>(state.tileColumn);
    const long tr = static_cast<long>(state.tileRow);
    FinishFormatCommand(
        *store, state,
        FormatPartVisitor([letter, digit](std::string& part) { return RewriteAlignment(part, letter, digit); }), true,
        FormatJobKind::Alignment, [sheet = state.sheet, letter, digit, tc, tr, tiles](uint64_t ticket) {
            SetAllCellsFormatDigitCode(sheet, letter, digit, tc, tr, tiles, ticket);
        });
}

// `which` chooses the field of the active style and `letter` the mark written into the cells, so
// the two must agree, as in ProcessFormatMessage: 'C' with "Cell Color", 'O' with "Text Color".
void SetCellColor(char letter, CellCommandSelection& state, const std::string& which, int colour, int mode,
                  TileCache* tiles)
{
    TileCache* store = FormatCommandTiles(tiles);
    if (!store || !state.HasActiveCell())
        return;
    const std::string digits = FormatColourDigits(colour);
    TFormat& style = ActiveTFormat();
    if (which == "Text Color") {
        // Only the low 24 bits are kept: 0xFF112233 is stored as 0x112233.
        style.TextColour = static_cast<uint32_t>(colour) & 0xFFFFFFu;
        style.TextColourText = digits;
    } else if (which == "Cell Color") {
        style.CellColour = static_cast<uint32_t>(colour) & 0xFFFFFFu;
        style.CellColourText = digits;
    }
    WriteActiveFormat(state);
    std::function<void(uint64_t)> job;
    const long tc = static_cast<long>(state.tileColumn);
    const long tr = static_cast<long>(state.tileRow);
    // `mode` matters on a whole sheet only. Below 2 just the band is rewritten, at 2 the band and
    // then the rest by a job, and at 3 the job alone. With no job set, FinishFormatCommand pushes
    // nothing.
    if (mode == 2 || mode == 3)
        job = [sheet = state.sheet, letter, colour, tc, tr, tiles](uint64_t ticket) {
            SetAllCellsColor(sheet, letter, colour, tc, tr, tiles, ticket);
        };
    const CellVisitor rewrite =
        FormatPartVisitor([letter, digits](std::string& part) { return RewriteColour(part, letter, digits); });
    FinishFormatCommand(*store, state, rewrite, mode < 3, FormatJobKind::Colour, job);
}

void ApplyFormatFormula(const std::string& code, CellCommandSelection& state, TileCache* tiles)
{
    TileCache* store = FormatCommandTiles(tiles);
    // An empty code is refused here, so this command can't be used to clear a number format.
    if (!store || !state.HasActiveCell() || code.empty())
        return;
    const long tc = static_cast<long>(state.tileColumn);
    const long tr = static_cast<long>(state.tileRow);
    FinishFormatCommand(*store, state, NumberFormatVisitor(code), true, FormatJobKind::NumberFormat,
                        [sheet = state.sheet, code, tc, tr, tiles](uint64_t ticket) {
                            SetAllCellsFormatFormula(sheet, code, tc, tr, tiles, ticket);
                        });
}

// ---- Whole-sheet jobs ----

uint64_t TakeFormatJobTicket(FormatJobKind kind) { return ++FormatLine(kind).tickets; }

bool WaitForFormatJobs(int seconds)
{
    FormatJobsInFlight& jobs = JobsInFlight();
    std::unique_lock<std::mutex> lock(jobs.mutex);
    // Returns at once when nothing is in flight, and false when the time runs out. The jobs aren't
    // stopped by that, and those pushed during the wait are waited for as well.
    return jobs.done.wait_for(lock, std::chrono::seconds(seconds), [&jobs] { return jobs.count == 0; });
}

// Decides whether a job may run, and stops the one it replaces. Say ticket 1 turns a flag on and
// ticket 2 turns it off. If 1 comes first, 2 aborts it and sets supersededBelow to 2, so the
// visitor of 1 stands still. If 2 comes first, 1 is below 2 and is refused.
bool AdmitFormatJob(FormatJobKind kind, uint64_t ticket, const std::string& key, TileCache* tiles)
{
    FormatJobLine& line = FormatLine(kind);
    std::lock_guard<std::mutex> lock(line.mutex);
    if (ticket < line.supersededBelow.load())
        return false;
    // Covers what supersededBelow doesn't show, as a repeat of the same key leaves that bound
    // alone. After tickets 1 and 4 of key A the bound is still 1. Ticket 3 of key B passes the
    // first test but is refused here, while ticket 2 of key A is let in.
    if (ticket < line.newestAdmitted && key != line.lastKey)
        return false; // a later command of another key is already under way
    if (key != line.lastKey) {
        if (tiles)
            tiles->AbortAction(line.lastKey);
        line.supersededBelow.store(ticket);
        line.lastKey = key;
    }
    // The maximum keeps a late job of the same key from lowering the mark: ticket 2 admitted after
    // 4 leaves it at 4.
    line.newestAdmitted = std::max(line.newestAdmitted, ticket);
    return true;
}

bool FormatJobSuperseded(FormatJobKind kind, uint64_t ticket)
{
    // Strictly greater, because an admitted job sets the bound to its own ticket and must not
    // count itself as overtaken.
    return FormatLine(kind).supersededBelow.load() > ticket;
}

void SetAllCellsFormatCode(const std::string& sheet, char letter, bool on, long tileColumn, long tileRow,
                           TileCache* tiles, uint64_t ticket)
{
    // The key names the sheet and the state to reach. A repeat of the same command has the same
    // key and aborts nothing, while "on" and "off" differ and replace each other.
    const std::string key = sheet + letter + (on ? "1" : "0");
    RunFormatJob(FormatJobKind::Flag, ticket, key, sheet, tileColumn, tileRow,
                 FormatPartVisitor([letter, on](std::string& part) { return RewriteStyleFlag(part, letter, on); }),
                 FormatCommandTiles(tiles));
}

void SetAllCellsFormatDigitCode(const std::string& sheet, char letter, const std::string& digit, long tileColumn,
                                long tileRow, TileCache* tiles, uint64_t ticket)
{
    const std::string key = sheet + letter + digit;
    RunFormatJob(
        FormatJobKind::Alignment, ticket, key, sheet, tileColumn, tileRow,
        FormatPartVisitor([letter, digit](std::string& part) { return RewriteAlignment(part, letter, digit); }),
        FormatCommandTiles(tiles));
}

void SetAllCellsColor(const std::string& sheet, char letter, int colour, long tileColumn, long tileRow,
                      TileCache* tiles, uint64_t ticket)
{
    const std::string digits = FormatColourDigits(colour);
    const std::string key = sheet + letter + digits;
    RunFormatJob(
        FormatJobKind::Colour, ticket, key, sheet, tileColumn, tileRow,
        FormatPartVisitor([letter, digits](std::string& part) { return RewriteColour(part, letter, digits); }),
        FormatCommandTiles(tiles));
}

void SetAllCellsFormatFormula(const std::string& sheet, const std::string& code, long tileColumn, long tileRow,
                              TileCache* tiles, uint64_t ticket)
{
    RunFormatJob(FormatJobKind::NumberFormat, ticket, sheet + code, sheet, tileColumn, tileRow,
                 NumberFormatVisitor(code), FormatCommandTiles(tiles));
}

// ---- On a worksheet pane's record ----

CellCommandSelection FormatSelectionOf(const SheetStateDataWS& state)
{
    CellCommandSelection selection;
    selection.sheet = state.SheetName;
    selection.activeColumn = state.ActiveCell[0];
    selection.activeRow = state.ActiveCell[1];
    selection.wholeSheet = state.AllSelected;
    selection.evalFlag = state.ConfigSynced;
    for (const auto& rect : state.CellSelections) {
        const auto ordered = WS_OrderRect(rect);
        selection.rects.push_back({ordered[0], ordered[1], ordered[2], ordered[3]});
    }
    for (const auto& range : state.ColSelections) {
        const auto ordered = WS_OrderRange(range);
        selection.columnRanges.emplace_back(ordered[0], ordered[1]);
    }
    for (const auto& range : state.RowSelections) {
        const auto ordered = WS_OrderRange(range);
        selection.rowRanges.emplace_back(ordered[0], ordered[1]);
    }
    selection.firstColumnInView = state.FirstVisibleCol;
    selection.lastColumnInView = state.LastVisibleCol;
    selection.firstRowInView = state.FirstVisibleRow;
    selection.lastRowInView = state.LastVisibleRow;
    selection.columnCount = state.ColCount;
    selection.rowCount = state.RowCount;
    // A negative tile position is raised to 0 before it reaches a whole-sheet job.
    selection.tileColumn = std::max<long>(state.TileCol, 0);
    selection.tileRow = std::max<long>(state.TileRow, 0);
    return selection;
}

namespace {

template <class Command> void FormatOnRecord(SheetStateDataWS& state, Command command)
{
    CellCommandSelection selection = FormatSelectionOf(state);
    // The active cell's new format is written through the pane's record, so
    // the cell editor and the pane see it at once.
    selection.writeActiveFormat = [&state] { TFormatToTString(state); };
    command(selection, state.StoreOrRegistry());
    // Only ever sets the flag, so a reload already due for another reason is kept.
    if (selection.reloadTiles)
        state.TilesDirty = true;
}

} // namespace

void SetFormatCode(char letter, SheetStateDataWS& state)
{
    FormatOnRecord(state, [&](CellCommandSelection& s, TileCache* t) { SetFormatCode(letter, s, t); });
}

void SetFormatDigitCode(char letter, const std::string& digit, SheetStateDataWS& state)
{
    FormatOnRecord(state, [&](CellCommandSelection& s, TileCache* t) { SetFormatDigitCode(letter, digit, s, t); });
}

void SetCellColor(char letter, SheetStateDataWS& state, const std::string& which, int colour, int mode)
{
    FormatOnRecord(state,
                   [&](CellCommandSelection& s, TileCache* t) { SetCellColor(letter, s, which, colour, mode, t); });
}

void ApplyFormatFormula(const std::string& code, SheetStateDataWS& state)
{
    FormatOnRecord(state, [&](CellCommandSelection& s, TileCache* t) { ApplyFormatFormula(code, s, t); });
}

void ProcessFormatMessage(const std::string& message, const std::vector<std::string>& arguments,
                          SheetStateDataWS& state)
{
    // The lambda's arguments select the overload for CellCommandSelection, so this doesn't call
    // itself.
    FormatOnRecord(state,
                   [&](CellCommandSelection& s, TileCache* t) { ProcessFormatMessage(message, arguments, s, t); });
}

// ---- Messages ----

void ProcessFormatMessage(const std::string& /*message*/, const std::vector<std::string>& arguments,
                          CellCommandSelection& state, TileCache* tiles)
{
    if (!state.HasActiveCell() || arguments.empty())
        return;
    const std::string& command = arguments[0];
    struct Digit {
        const char* code;
        char letter;
        const char* digit;
    };
    static const Digit kDigits[] = {{"F5", 'V', "0"}, {"F6", 'V', "1"}, {"F7", 'V', "2"},
                                    {"F9", 'H', "1"}, {"F10", 'H', "2"}, {"F11", 'H', "3"}};
    if (command == "F0") {
        SetFormatCode('B', state, tiles);
    } else if (command == "F1") {
        SetFormatCode('I', state, tiles);
    } else if (command == "F2") {
        SetFormatCode('U', state, tiles);
    } else if (command == "Cell Color" || command == "Text Color") {
        // {"Cell Color", "255", "2"} gives mark 'C', colour 255 and mode 2. A missing mode reads
        // as 0, which on a whole sheet recolours the band alone.
        SetCellColor(command == "Cell Color" ? 'C' : 'O', state, command, FormatMessageInt(arguments, 1),
                     FormatMessageInt(arguments, 2), tiles);
    } else if (command == "F8") {
        SetFormatCode('W', state, tiles);
    } else {
        // A command found neither above nor in this table does nothing.
        for (const Digit& d : kDigits)
            if (command == d.code) {
                SetFormatDigitCode(d.letter, d.digit, state, tiles);
                return;
            }
    }
}

void LogActiveCell(const std::string& label, CellCommandSelection& state, TileCache* tiles)
{
    // Tested first, so that no cell is read and no text built while traces are off.
    if (!DebugTracesOn())
        return;
    std::string text = "--------------------------- Log Active Cell: " + label + " ---------------------------\n";
    std::string joined;
    if (TileCache* store = FormatCommandTiles(tiles)) {
        const std::string cell = store->GetCell(state.sheet, state.activeColumn, state.activeRow - 1);
        const CellParser::Parts parts = CellParser::ParseCell(cell.c_str());
        // Empty parts keep their place between the bars: "5", "" and "B" give "5||B".
        for (size_t i = 0; i < parts.size(); ++i)
            joined += (i ? "|" : "") + parts[i];
    }
    text += "after [" + std::to_string(state.activeColumn) + "," + std::to_string(state.activeRow) +
            "]: " + joined.c_str() + "\n";
    // The names are in the order of the indexes of ActiveText, and their number must match the
    // bound of the loop below.
    static const char* const kNames[] = {"ActiveValue", "ActiveFormula", "ActiveFormat", "ActiveFormatFormula",
                                         "ActiveDisplayValue"};
    for (size_t i = 0; i < 5; ++i)
        text += std::string("ADIO->") + kNames[i] + ": " + (AppCore::ADIO ? AppCore::ADIO->ActiveText[i].c_str() : "") +
                "\n";
    text += std::string(70, '-') + "\n";
    DebugTraceLines(text);
}

} // namespace Blocks
