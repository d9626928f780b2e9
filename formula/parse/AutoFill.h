// The fill handle: continues a block of cells into a larger block (number and
// text-number series, copies with moved formulas) or clears what a shrink leaves out.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "formula/parse/ReferenceAdjust.h"
#include "sheets/tiles/CellParser.h"
#include "data/values/FormatCode.h"

namespace Blocks {

// Works on grids of cell strings only; the four-argument constructor does the
// whole fill. Rectangles are (first column, first row, last column, last row),
// inclusive; grids are [row - first row][column - first column].
class AutoFiller {
 public:
  using Rect = std::array<int64_t, 4>;
  using Grid = std::vector<std::vector<std::string>>;

  // Source cells of one lane that are filled together.
  struct PatternData {
    int32_t id = 0;
    int32_t kind = 1;  // 1 copy, 2 series, 4 skipped
    CellContentType type = CellContentType::Empty;
    CellParser::Parts parts;  // of the first member
    double intercept = 0;
    double slope = 0;
    int64_t lane = -1;
    std::vector<int64_t> positions;  // fill-axis indices in the source, ascending
    std::vector<std::pair<std::string, std::string>> formats;  // parts 2 and 3 of each member
    std::array<std::string, 2> textSplit;  // text before the final digit run, the run
  };

  AutoFiller(const Rect& sourceRect, const Grid& sourceCells, const Rect& targetRect, Grid& targetCells);
  // An idle filler that fills nothing.
  AutoFiller(const Grid& sourceCells, Grid& targetCells);

  bool ValidateRects();
  void GetFillDirection();
  void ScanPatterns();
  // position = (row, column) within the source grid. The reference is valid
  // until the next pattern is made.
  PatternData& NewPattern(const char* cell, const std::array<int64_t, 2>& position);
  // What the target grid covers now: the target, or the source after a shrink.
  Rect GetOutputRect() const;

  void FillExisting();
  void FillCopy(const PatternData& pattern);
  void FillLinear(const PatternData& pattern);
  void FillGrowth(const PatternData& pattern);
  void FillShrink();
  void FillPatterns();

  Rect sourceRect{-1, -1, -1, -1};
  const Grid& sourceCells;
  std::array<int64_t, 2> sourceSize{0, 0};  // width, height
  Rect targetRect{-1, -1, -1, -1};
  Grid& targetCells;
  std::array<int64_t, 2> targetSize{0, 0};
  ReferenceAdjust cellParser;
  FormatCode formatCode;
  int32_t fillMode = 0;  // 0 nothing, 1 shrink, 2 along rows, 3 along columns
  bool forward = true;
  int64_t baseOffset = 0;
  int64_t step = 0;
  int64_t repeats = 0;
  int64_t remainder = 0;
  int32_t fillAxis = -1;  // 0 columns, 1 rows
  int32_t crossAxis = -1;
  std::vector<PatternData> patterns;
  std::vector<std::vector<int32_t>> patternIds;

 private:
  const std::string& SourceAt(int64_t lane, int64_t p) const;
  std::string& TargetAt(int64_t lane, int64_t t);
  // (repetition, member) pairs a pattern writes beyond the source block.
  std::vector<std::pair<int64_t, size_t>> Schedule(const PatternData& pattern) const;
  void ScanLane(int64_t lane);
  void Record(const PatternData& pattern, int64_t lane, int64_t p);
  void Join(PatternData& pattern, int64_t p, const CellParser::Parts& parts);
};

}  // namespace Blocks
