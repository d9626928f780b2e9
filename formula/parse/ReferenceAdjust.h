// Keeps the references of a cell's formula pointing at the right cells when the
// cell is copied, rows or columns are inserted or deleted, or a sheet is renamed or deleted.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "formula/parse/Coordinate.h"
#include "formula/parse/FormulaParser.h"
#include "sheets/tiles/CellParser.h"

namespace Blocks {

// Each rewrite takes a cell string and returns the new one; only the formula
// part changes, and a cell without a formula comes back byte for byte.
// References that are lost are written "#REF!". One instance per thread: the
// parser and the working parts are plain state.
class ReferenceAdjust {
 public:
  // One row or column change of one sheet, as the tile cache describes it.
  struct AdjustData {
    std::string sheet;  // the changed sheet; empty matches every unnamed reference
    int32_t axis = 1;   // 0 columns, 1 rows
    const std::vector<int64_t>& indexMap;                          // old index -> new index
    const std::vector<std::pair<int64_t, int64_t>>& deletedRanges;  // (first, last) old indices; empty for an insertion
  };

  // Copy shift: relative bounds move by the offsets (positive is down and
  // right); "$" bounds stay. A reference moved before column A or row 1 is lost.
  std::string AdjustCellA1(const std::string& cell, int64_t rowShift, int64_t columnShift);
  // Renumbers references into the changed sheet (absolute ones too); ranges
  // grow and shrink, and one whose indices were all deleted is lost.
  std::string AdjustCellA1(const std::string& cell, const AdjustData& adjustData,
                           const std::string& cellSheet);
  std::string SheetLinkRename(const std::string& cell, const std::string& oldName,
                              const std::string& newName);
  // A cut block of cells and where its paste puts it.
  struct CutMove {
    std::string fromSheet;
    std::array<int64_t, 4> from{};  // first column, first row, last column, last row, from 0
    std::string toSheet;
    int64_t rowShift = 0;
    int64_t columnShift = 0;
  };
  // References to one cell or a range lying wholly inside the cut block
  // ("$" bounds too) follow it to where it was pasted; every other reference
  // keeps its cells. readSheet is the sheet the cell's bare references
  // meant, writeSheet the one it lies on now: they differ only for a cell of
  // the block pasted on another sheet, whose references then name a sheet.
  std::string MoveCutReferences(const std::string& cell, const CutMove& move, const std::string& readSheet,
                                const std::string& writeSheet);
  std::string SheetLinkDelete(const std::string& cell, const std::string& sheetName);

 private:
  // One reference as found among the syntax tokens; it may span two tokens
  // ('My Sheet' and !A1) and carry a sign the scanner glued to it (-A1).
  struct Reference {
    size_t first = 0;   // token index
    size_t count = 1;   // tokens it spans
    std::string sign;   // "", "-" or "+"
    std::string sheetText;  // as written, with quotes and "!", or empty
    std::string body;   // the part after the sheet, e.g. $A$1:B2
    int kind = 0;       // 31 to 34 (the sheet offset removed)
    Coordinate coord;   // sheet name unquoted; corners in written order
    std::array<bool, 4> absolute{};  // "$" on col0, row0, col1, row1
  };

  // Splits the cell and scans its formula; false when it has no formula part.
  bool Begin(const std::string& cell);
  // Finds the reference starting at token `index`, if any.
  bool ReferenceAt(size_t index, Reference& ref) const;
  // Appends tokens [first, last) as written: literals and quoted names with their quotes.
  void AppendTokens(std::string& out, size_t first, size_t last) const;
  // Tokens [first, last) written back: literals and quoted names with their quotes.
  std::string JoinTokens(size_t first, size_t last) const;
  // Calls rewrite(ref) for every reference; it returns the text replacing the
  // reference's tokens. Then joins the formula and the cell again.
  template <class Rewrite>
  std::string RewriteReferences(Rewrite&& rewrite);
  static std::string OriginalText(const Reference& ref);
  // The reference (sheet text kept) written from its coordinate, or "#REF!"
  // when a bound it needs is gone.
  static std::string WriteBody(const Reference& ref);
  // The "Name!" or "'Name'!" that reads back as the sheet; quotes when they
  // are needed, or when preferred and they read.
  std::string SheetText(const std::string& name, bool preferQuotes);

  FormulaParser formulaParser;
  CellParser::Parts cellParts;
  ParseD tokens;
};

// Trims a reference on the changed axis to the indices that survive the
// deletion; false when none survives. References to other sheets and
// insertions leave it unchanged.
bool CheckCoordIsValid(const ReferenceAdjust::AdjustData& adjustData, Coordinate& reference);

}  // namespace Blocks
