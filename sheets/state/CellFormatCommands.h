// Format commands over the selected cells of a worksheet: bold, italic,
// underline and wrap, the alignments, the cell and text colours and the
// number format code, with the whole-sheet jobs that carry a command past the
// cells around the view, and the "Format" message that reaches them.
//
// The commands update the active cell's decoded style (ActiveTFormat) and
// have the active cell's format text rebuilt through the selection's
// writeActiveFormat, which the worksheet pane's record provides.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sheets/tiles/Multi_CellChange.h"

namespace Blocks {

class SheetStateDataWS;
class TileCache;

// ---- Rewrites of one format part (pure; used by the commands) ----
// Each returns false, leaving the text alone, for a cell covered by a merged
// block ("M1" in its format part). Applying one twice gives what once gives.
bool RewriteStyleFlag(std::string& formatPart, char letter, bool on);
bool RewriteAlignment(std::string& formatPart, char letter, const std::string& digit);
// digits: six lower-case hexadecimal digits.
bool RewriteColour(std::string& formatPart, char letter, const std::string& digits);

// ---- Selection commands (main thread). tiles null: the registry's store ----
// letter 'B', 'I', 'U' or 'W': the flag of the active cell is inverted and
// every selected cell follows it.
void SetFormatCode(char letter, CellCommandSelection& state, TileCache* tiles = nullptr);
// 'H' with "1", "2", "3" (left, centre, right) or 'V' with "0", "1", "2".
void SetFormatDigitCode(char letter, const std::string& digit, CellCommandSelection& state,
                        TileCache* tiles = nullptr);
// 'C' with which "Cell Color", 'O' with "Text Color"; colour 0xRRGGBB. On a
// whole sheet, mode 1 (a colour being dragged) repaints the cells around the
// view only, 2 repaints them and starts the whole-sheet job, 3 (a drag ended)
// starts the job only.
void SetCellColor(char letter, CellCommandSelection& state, const std::string& which, int colour, int mode,
                  TileCache* tiles = nullptr);
// Writes the number format code and the value formatted by it.
void ApplyFormatFormula(const std::string& code, CellCommandSelection& state, TileCache* tiles = nullptr);

// ---- Whole-sheet jobs (worker threads) ----
// Each rewrites every cell of the sheet, starting at the given tile, as a
// tile-store action named by the job's key, and posts "UpdateTiles" with the
// sheet name when it returns. A job of one function whose key differs from
// the last one's stops that one. Jobs take their place in line when pushed
// (a ticket): a job whose turn was overtaken by a later job of another key
// does nothing, so the user's last command wins whichever worker starts
// first. ticket 0 takes one when the job starts.
enum class FormatJobKind { Flag = 0, Alignment = 1, Colour = 2, NumberFormat = 3 };
uint64_t TakeFormatJobTicket(FormatJobKind kind);
void SetAllCellsFormatCode(const std::string& sheet, char letter, bool on, long tileColumn, long tileRow,
                           TileCache* tiles = nullptr, uint64_t ticket = 0);
void SetAllCellsFormatDigitCode(const std::string& sheet, char letter, const std::string& digit, long tileColumn,
                                long tileRow, TileCache* tiles = nullptr, uint64_t ticket = 0);
void SetAllCellsColor(const std::string& sheet, char letter, int colour, long tileColumn, long tileRow,
                      TileCache* tiles = nullptr, uint64_t ticket = 0);
void SetAllCellsFormatFormula(const std::string& sheet, const std::string& code, long tileColumn, long tileRow,
                              TileCache* tiles = nullptr, uint64_t ticket = 0);

// Blocks until every whole-sheet job pushed so far has ended, at most the
// given seconds; false when one was still running then. An undo step reads
// the cells only once the jobs of the commands before it are done.
bool WaitForFormatJobs(int seconds = 120);

// The job's turn: false when a later job of another key has come in first
// (the job then rewrites nothing). Otherwise a differing key stops the runs
// of the last key and the job becomes the one to follow.
bool AdmitFormatJob(FormatJobKind kind, uint64_t ticket, const std::string& key, TileCache* tiles);
// True once a later job of another key has been admitted; a run checks it at
// every cell, which stops work that started before its abort could reach it.
bool FormatJobSuperseded(FormatJobKind kind, uint64_t ticket);

// ---- The same commands on a worksheet pane's record ----
// The record's selection, view and tile window are read; its reload flag is
// set when the selection was rewritten.
CellCommandSelection FormatSelectionOf(const SheetStateDataWS& state);
void SetFormatCode(char letter, SheetStateDataWS& state);
void SetFormatDigitCode(char letter, const std::string& digit, SheetStateDataWS& state);
void SetCellColor(char letter, SheetStateDataWS& state, const std::string& which, int colour, int mode);
void ApplyFormatFormula(const std::string& code, SheetStateDataWS& state);
void ProcessFormatMessage(const std::string& message, const std::vector<std::string>& arguments,
                          SheetStateDataWS& state);

// ---- Messages ----
// The "Format" message: arguments[0] is a toolbar code ("F0" bold, "F1"
// italic, "F2" underline, "F5"-"F7" vertical, "F8" wrap, "F9"-"F11"
// horizontal) or "Cell Color"/"Text Color" with the colour and the change
// kind as decimal texts. Anything else does nothing.
void ProcessFormatMessage(const std::string& message, const std::vector<std::string>& arguments,
                          CellCommandSelection& state, TileCache* tiles = nullptr);

// Traces the active cell's parts and the hub's active texts, one line each.
void LogActiveCell(const std::string& label, CellCommandSelection& state, TileCache* tiles = nullptr);

} // namespace Blocks
