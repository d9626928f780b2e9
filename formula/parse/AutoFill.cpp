// The fill handle: direction, the scan of the source into copy and series
// patterns, and the strategies that write the target grid.
#include "formula/parse/AutoFill.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include <cmath>
#include <cstdio>

#include "core/system/LogManager.h"
#include "core/basics/StringLib.h"
#include "core/basics/VectorTools.h"

namespace Blocks {

namespace {

// A digit run longer than this does not fit a double exactly: such a text is
// copied rather than counted.
constexpr size_t kMaxRunDigits = 15;

// The values also index the five-slot array `last` in ScanLane, so a new category needs a larger
// array and a case in the switch there.
enum Category { CatEmpty, CatNumber, CatText, CatTextNumber, CatFormula };

bool HasDigit(const std::string& s)
{
  for (char c : s)
    if (c >= '0' && c <= '9') return true;
  return false;
}

// The initial 0 is the result if the conversion stores nothing.
double ReadNumber(const std::string& text)
{
  double v = 0;
  MLib::MConvertCharsToFLT<double>(&v, text.data(), text.size());
  return v;
}

// A value that reads as a number but holds no digit ("-", ".") is text here.
Category CategoryOf(CellContentType type, const CellParser::Parts& parts)
{
  switch (type) {
    case CellContentType::Empty: return CatEmpty;
    case CellContentType::Number:
    case CellContentType::DecimalNumber: return HasDigit(parts[0]) ? CatNumber : CatText;
    case CellContentType::TextNumber:
      // The limit applies to the final digit run, not to the whole text: a letter followed by 16
      // digits is plain text and gets copied.
      return CellParser::SplitTextString(parts[0]).second.size() <= kMaxRunDigits ? CatTextNumber : CatText;
    case CellContentType::Formula: return CatFormula;
    default: return CatText;
  }
}

// Least squares over x = 0..n-1; the coefficients stay when the lists differ.
void FitLine(const std::vector<double>& x, const std::vector<double>& y, double& slope, double& intercept)
{
  if (x.size() != y.size()) {
      Report::Warning(PrintfText("X and Y data are different sizes! (X size: %lld, Y size: %lld)", (long long)x.size(),
                                 (long long)y.size()));
      return;
  }
  const double n = double(x.size());
  double sx = 0, sy = 0, sxy = 0, sxx = 0;
  for (size_t k = 0; k < x.size(); ++k) {
    sx += x[k];
    sy += y[k];
    sxy += x[k] * y[k];
    sxx += x[k] * x[k];
  }
  // For y = 2, 4, 6 the sums are sx 3, sy 12, sxy 16, sxx 5, so the denominator is 6, the slope
  // (48 - 36) / 6 = 2 and the intercept (12 - 6) / 3 = 2.
  const double denominator = n * sxx - sx * sx;
  // Zero or one point, or equal x values, determine no line; the caller's coefficients stay and a
  // division by zero is avoided.
  if (denominator == 0) return;
  slope = (n * sxy - sx * sy) / denominator;
  intercept = (sy - slope * sx) / n;
}

void Trace(const char* label, size_t r, size_t c, const std::string& cell)
{
  if (DebugTracesOn()) DebugTrace(std::string(label) + std::to_string(r) + ", " + std::to_string(c) + " ): " + cell);
}

}  // namespace

// The steps depend on this order: the sizes from ValidateRects give the direction, the direction
// defines the lanes that ScanPatterns walks, and the patterns drive the final writes. Both grids
// are held by reference and must outlive the filler.
AutoFiller::AutoFiller(const Rect& source, const Grid& sourceGrid, const Rect& target, Grid& targetGrid)
    : sourceRect(source), sourceCells(sourceGrid), targetRect(target), targetCells(targetGrid)
{
  if (!ValidateRects()) return;
  GetFillDirection();
  if (fillMode == 0) return;
  if (fillMode == 1) {
    FillShrink();
    return;
  }
  ScanPatterns();
  FillExisting();
  FillPatterns();
}

// The fill mode stays 0, which makes FillExisting and FillPatterns return at once.
AutoFiller::AutoFiller(const Grid& sourceGrid, Grid& targetGrid) : sourceCells(sourceGrid), targetCells(targetGrid) {}

// Checks the shapes and prepares the target grid. The target grid is changed only after the checks
// have passed, so a refused call leaves it as it was.
bool AutoFiller::ValidateRects()
{
  const Rect& rect = sourceRect;
  const Rect& t = targetRect;
  const bool sameColumns = rect[0] == t[0] && rect[2] == t[2];
  const bool sameRows = rect[1] == t[1] && rect[3] == t[3];
  // A fill runs along one axis, so the extent on the other must match exactly.
  if (!sameColumns && !sameRows) return false;
  sourceSize = {rect[2] - rect[0] + 1, rect[3] - rect[1] + 1};
  targetSize = {t[2] - t[0] + 1, t[3] - t[1] + 1};
  // Sizes below 1 must go first: the checks further down read row 0 once the row count matches,
  // which needs at least one row.
  if (sourceSize[0] < 1 || sourceSize[1] < 1 || targetSize[0] < 1 || targetSize[1] < 1) return false;
  if (int64_t(sourceCells.size()) != sourceSize[1] || int64_t(sourceCells[0].size()) != sourceSize[0]) return false;
  // Every source row is read across the whole width.
  for (const auto& row : sourceCells)
    if (int64_t(row.size()) != sourceSize[0]) return false;
  // A grid of the wrong shape is replaced by blanks; one of the right shape keeps its contents.
  if (int64_t(targetCells.size()) != targetSize[1] || int64_t(targetCells[0].size()) != targetSize[0])
    targetCells.assign(size_t(targetSize[1]), std::vector<std::string>(size_t(targetSize[0])));
  // The test above measured only row 0, and TargetAt indexes without a bounds check.
  for (auto& row : targetCells) row.resize(size_t(targetSize[0]));
  return true;
}

// Derives mode, axes and the repetition arithmetic from the sizes. Equal rectangles count as mode
// 2 with one repetition and no remainder, so just the source block gets written.
void AutoFiller::GetFillDirection()
{
  fillMode = 0;
  fillAxis = crossAxis = -1;
  if (sourceSize[0] == targetSize[0]) {
    if (sourceSize[1] > targetSize[1]) {
      fillMode = 1;
      return;
    }
    fillMode = 2;
    fillAxis = 1;
    crossAxis = 0;
  } else if (sourceSize[1] == targetSize[1]) {
    if (sourceSize[0] > targetSize[0]) {
      fillMode = 1;
      return;
    }
    fillMode = 3;
    fillAxis = 0;
    crossAxis = 1;
  } else {
    return;
  }
  const int64_t s = sourceSize[size_t(fillAxis)];
  const int64_t t = targetSize[size_t(fillAxis)];
  const size_t first = fillMode == 2 ? 1 : 0;
  // A shared first edge means growing down or right; otherwise the source sits at the far end of
  // the target.
  forward = sourceRect[first] == targetRect[first];
  // Source rows 4 to 6 in target rows 0 to 6 give s = 3, t = 7: offset 4, step -3, two repetitions
  // counting the source itself, remainder 1.
  baseOffset = forward ? 0 : t - s;
  step = forward ? s : -s;
  repeats = t / s;
  remainder = t % s;
}

AutoFiller::Rect AutoFiller::GetOutputRect() const { return targetRect; }

// A lane is a line of cells along the fill axis, numbered on the cross axis; p is the index along
// it. Neither is range checked.
const std::string& AutoFiller::SourceAt(int64_t lane, int64_t p) const
{
  return fillAxis == 1 ? sourceCells[size_t(p)][size_t(lane)] : sourceCells[size_t(lane)][size_t(p)];
}

// Here t counts from the start of the target, so callers add baseOffset to a source position.
std::string& AutoFiller::TargetAt(int64_t lane, int64_t t)
{
  return fillAxis == 1 ? targetCells[size_t(t)][size_t(lane)] : targetCells[size_t(lane)][size_t(t)];
}

AutoFiller::PatternData& AutoFiller::NewPattern(const char* cell, const std::array<int64_t, 2>& position)
{
  PatternData& patternData = patterns.emplace_back();
  // The id is the index in `patterns`, which ScanLane uses to find a cell's pattern again.
  // Removing or reordering entries would break that.
  patternData.id = int32_t(patterns.size() - 1);
  patternData.parts = CellParser::ParseCell(cell, patternData.type);
  patternData.formats.emplace_back(patternData.parts[2], patternData.parts[3]);
  const bool alongColumns = fillAxis == 0;
  patternData.lane = alongColumns ? position[0] : position[1];
  patternData.positions.push_back(alongColumns ? position[1] : position[0]);
  if (CategoryOf(patternData.type, patternData.parts) == CatTextNumber) {
    auto [text, run] = CellParser::SplitTextString(patternData.parts[0]);
    patternData.textSplit = {text, run};
    patternData.kind = 2;
    patternData.intercept = ReadNumber(run);
    // A lone text number already counts by one, so "Item7" goes on with "Item8". A second member
    // can replace this step.
    patternData.slope = 1.0;
  }
  return patternData;
}

void AutoFiller::Record(const PatternData& pattern, int64_t lane, int64_t p)
{
  // The single-cell path of ScanPatterns keeps no id grid.
  if (patternIds.empty()) return;
  if (fillAxis == 1) patternIds[size_t(p)][size_t(lane)] = pattern.id;
  else patternIds[size_t(lane)][size_t(p)] = pattern.id;
}

// Positions and formats must grow together because FillLinear reads both with the same index.
// Positions must arrive in ascending order, on which Schedule relies.
void AutoFiller::Join(PatternData& pattern, int64_t p, const CellParser::Parts& parts)
{
  pattern.positions.push_back(p);
  pattern.formats.emplace_back(parts[2], parts[3]);
  Record(pattern, pattern.lane, p);
}

void AutoFiller::ScanPatterns()
{
  patterns.clear();
  patternIds.clear();
  // Needs no axis, since lane and position are both 0. A single plain number keeps the default
  // kind 1 and is copied, unlike a single text number.
  if (sourceSize[0] == 1 && sourceSize[1] == 1) {
    NewPattern(sourceCells[0][0].c_str(), {0, 0});
    return;
  }
  if (fillMode < 2) return;  // no fill direction yet: there are no lanes
  patternIds.assign(size_t(sourceSize[1]), std::vector<int32_t>(size_t(sourceSize[0]), 0));
  for (int64_t lane = 0; lane < sourceSize[size_t(crossAxis)]; ++lane) ScanLane(lane);
}

// Groups one lane's cells from front to back, using the last index of each category to decide
// whether a cell continues an earlier pattern or starts its own.
void AutoFiller::ScanLane(int64_t lane)
{
  const int64_t length = sourceSize[size_t(fillAxis)];
  auto position = [&](int64_t p) -> std::array<int64_t, 2> {
    return fillAxis == 1 ? std::array<int64_t, 2>{p, lane} : std::array<int64_t, 2>{lane, p};
  };
  auto idAt = [&](int64_t p) {
      return fillAxis == 1 ? patternIds[size_t(p)][size_t(lane)] : patternIds[size_t(lane)][size_t(p)];
  };
  // Kind 0 keeps what NewPattern chose. The call may reallocate `patterns`, so references taken
  // before it are dead afterwards.
  auto fresh = [&](int64_t p, int32_t kind) -> PatternData& {
    PatternData& made = NewPattern(SourceAt(lane, p).c_str(), position(p));
    if (kind) made.kind = kind;
    Record(made, lane, p);
    return made;
  };
  std::array<int64_t, 5> last{-1, -1, -1, -1, -1};  // by category

  {
    PatternData& first = fresh(0, 0);
    const Category cat = CategoryOf(first.type, first.parts);
    // A number that opens a longer lane counts by one even if it finds no partner: 5, "x"
    // continues as 6, "x".
    if (cat == CatNumber && length > 1) {
      first.kind = 2;
      first.intercept = ReadNumber(first.parts[0]);
      first.slope = 1.0;
    }
    if (cat != CatEmpty) last[cat] = 0;
  }
  for (int64_t k = 1; k < length; ++k) {
    CellContentType type;
    const CellParser::Parts parts = CellParser::ParseCell(SourceAt(lane, k).c_str(), type);
    const Category cat = CategoryOf(type, parts);
    switch (cat) {
      case CatEmpty:
      case CatText:
      case CatFormula:
        fresh(k, 0);
        break;
      case CatNumber: {
        const int64_t lastNumber = last[CatNumber];
        // With no number seen so far, every entry compared is at least -1 and the test holds, so
        // idAt never gets -1. Text or a formula since the last number also starts a new pattern.
        // Blanks are not tracked, so 1, blank, 3 stays one series.
        if (last[CatText] >= lastNumber || last[CatTextNumber] >= lastNumber || last[CatFormula] >= lastNumber) {
          fresh(k, 1);
        } else {
          PatternData& patternData = patterns[size_t(idAt(lastNumber))];
          patternData.kind = 2;
          Join(patternData, k, parts);
        }
        break;
      }
      case CatTextNumber: {
        const auto [prefix, run] = CellParser::SplitTextString(parts[0]);
        const double v = ReadNumber(run);
        // Unlike numbers, text numbers must be direct neighbours; even a blank between them starts
        // a new series.
        if (last[CatTextNumber] != k - 1) {
          fresh(k, 0);
          break;
        }
        PatternData& p = patterns[size_t(idAt(k - 1))];
        // After a broken run the neighbour is a copy, and the rest of the run follows it: A1, A2,
        // A4, A5 become four copies.
        if (p.kind != 2) {
          fresh(k, 1);
        } else if (p.positions.size() == 1) {
          if (prefix == p.textSplit[0]) {
            // The second member fixes the step: "Q1", "Q3" gives 2, and the next value is "Q5".
            p.slope = std::floor(v - p.intercept);
            Join(p, k, parts);
          } else {
            // Must be set before the call to fresh, which may invalidate p.
            p.kind = 1;
            fresh(k, 1);
          }
        } else {
          // The step is measured from the cell before, which is the last member because members of
          // a text series are adjacent.
          const double previous = ReadNumber(CellParser::SplitTextString(
              CellParser::ParseCellValue(SourceAt(lane, k - 1))).second);
          if (int64_t(std::floor(v - previous)) == int64_t(p.slope) && prefix == p.textSplit[0]) {
            Join(p, k, parts);
          } else {
            // The step changed: every member goes back to being a copy of itself.
            const std::vector<int64_t> former(p.positions.begin() + 1, p.positions.end());
            p.positions.resize(1);
            p.formats.resize(1);
            p.kind = 1;
            for (int64_t m : former) fresh(m, 1);
            fresh(k, 1);
          }
        }
        break;
      }
    }
    if (cat != CatEmpty) last[cat] = k;
  }

  // Number series are refitted over the members' ordinals.
  for (PatternData& p : patterns) {
    if (p.lane != lane || p.positions.size() < 2 || CategoryOf(p.type, p.parts) != CatNumber) continue;
    std::vector<double> x, y;
    for (size_t j = 0; j < p.positions.size(); ++j) {
      // Ordinals ignore gaps: 1, blank, 3 is fitted at x = 0 and 1, giving step 2 and 5 as the
      // next value.
      x.push_back(double(j));
      y.push_back(ReadNumber(CellParser::ParseCellValue(SourceAt(lane, p.positions[j]))));
    }
    // Uneven numbers get a trend line: 1, 2, 4 has slope 1.5 and intercept about 0.83, so the next
    // value is about 5.33, not 5 or 8.
    FitLine(x, y, p.slope, p.intercept);
  }
}

std::vector<std::pair<int64_t, size_t>> AutoFiller::Schedule(const PatternData& pattern) const
{
  std::vector<std::pair<int64_t, size_t>> pairs;
  const size_t n = pattern.positions.size();
  const int64_t s = sourceSize[size_t(fillAxis)];
  // Repetition 0 is the source block itself, which FillExisting writes.
  for (int64_t i = 1; i < repeats; ++i)
    for (size_t j = 0; j < n; ++j) pairs.emplace_back(i, j);
  if (remainder > 0) {
    if (forward) {
      // The partial repetition starts with the lane's first cells: s = 3, t = 8 leaves remainder
      // 2, so positions 0 and 1 are written.
      for (size_t j = 0; j < n && pattern.positions[j] < remainder; ++j) pairs.emplace_back(repeats, j);
    } else {
      // Going backward, the partial repetition keeps the lane's last cells. With s = 3, t = 8 the
      // target index is p - 6 + 5, so p must be at least 1 to stay inside.
      for (size_t j = n; j-- > 0 && pattern.positions[j] >= s - remainder;) pairs.emplace_back(repeats, j);
    }
  }
  return pairs;
}

void AutoFiller::FillExisting()
{
  if (fillMode < 2) return;
  for (size_t r = 0; r < sourceCells.size(); ++r)
    for (size_t c = 0; c < sourceCells[r].size(); ++c) {
      if (fillAxis == 1) targetCells[r + size_t(baseOffset)][c] = sourceCells[r][c];
      else targetCells[r][c + size_t(baseOffset)] = sourceCells[r][c];
    }
}

void AutoFiller::FillCopy(const PatternData& pattern)
{
  for (const auto& [i, j] : Schedule(pattern)) {
    const int64_t p = pattern.positions[j];
    const std::string& source = SourceAt(pattern.lane, p);
    std::string& target = TargetAt(pattern.lane, p + i * step + baseOffset);
    // Other cells are taken over whole, format parts included. A formula has its references moved
    // by the same signed distance as the cell.
    if (pattern.type != CellContentType::Formula) {
      target = source;
    } else {
      const int64_t shift = i * step;
      target = fillAxis == 1 ? cellParser.AdjustCellA1(source, shift, 0) : cellParser.AdjustCellA1(source, 0, shift);
    }
  }
}

void AutoFiller::FillLinear(const PatternData& pattern)
{
  // Kind 2 alone is not enough to count: a type without this bit is copied.
  if ((int32_t(pattern.type) & 0x02) == 0) {
    FillCopy(pattern);
    return;
  }
  const bool textNumber = pattern.type == CellContentType::TextNumber;
  const size_t width = pattern.textSplit[1].size();
  auto formatted = [&](double x) {
    const double y = pattern.intercept + pattern.slope * x;
    if (!textNumber) return SLib::STR_FromNum(y, 0, 15, 15);
    // The count keeps the zero padding of the source and goes on below zero.
    const long count = long(std::trunc(y));
    std::string digits = SLib::STR_FromNum(count < 0 ? -count : count);
    // The sign is added after padding, so "A01" going backward gives "A00" and then "A-01". A
    // count that outgrows the width is not cut: "A99" goes on with "A100".
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return pattern.textSplit[0] + (count < 0 ? "-" : "") + digits;
  };
  const double sign = forward ? 1.0 : -1.0;
  const double n = double(pattern.positions.size());
  for (const auto& [i, j] : Schedule(pattern)) {
    const int64_t p = pattern.positions[j];
    CellParser::Parts parts = CellParser::ParseCell(SourceAt(pattern.lane, p).c_str());
    // The ordinal skips n members per repetition. For 10, 20 going backward, i = 1 gives x = -2
    // and -1, hence -10 and 0 in front of the source.
    parts[0] = formatted(n * double(i) * sign + double(j));
    parts[2] = pattern.formats[j].first;
    parts[3] = pattern.formats[j].second;
    if (!parts[3].empty()) {
      int colour = 0;
      bool colourSet = false;
      bool ok = false;
      // Runs after parts[0] has its new value, because the formatted text is made from it. On
      // failure parts[4] is cleared so that the source cell's text does not stay beside a new
      // number.
      formatCode.ApplyFormat(parts[0], parts[3], parts[4], colour, colourSet, ok);
      if (!ok) parts[4].clear();
    }
    TargetAt(pattern.lane, p + i * step + baseOffset) = CellParser::MakeCell(parts);
  }
}

void AutoFiller::FillGrowth(const PatternData&) {}

void AutoFiller::FillShrink()
{
  // The grid takes the source's size, not the smaller target's, so the cleared cells are part of
  // the output too.
  targetCells.assign(size_t(sourceSize[1]), std::vector<std::string>(size_t(sourceSize[0])));
  const int64_t keptHeight = targetSize[1];
  const int64_t keptWidth = targetSize[0];
  // GetOutputRect must describe the enlarged grid. The kept extent still comes from targetSize,
  // which is not changed here.
  targetRect = sourceRect;
  for (size_t r = 0; r < sourceCells.size(); ++r)
    for (size_t c = 0; c < sourceCells[r].size(); ++c) {
      // The kept part is counted from the source's top left corner.
      if (int64_t(r) < keptHeight && int64_t(c) < keptWidth) {
        targetCells[r][c] = sourceCells[r][c];
        Trace("WITHIN  ( ", r, c, targetCells[r][c]);
      } else {
        CellParser::Parts parts = CellParser::ParseCell(sourceCells[r][c].c_str());
        // Dropping parts 0 and 1 empties the cell while its remaining parts, such as the format
        // parts 2 and 3, survive.
        parts[0].clear();
        parts[1].clear();
        targetCells[r][c] = CellParser::MakeCell(parts);
        Trace("OUTSIDE ( ", r, c, targetCells[r][c]);
      }
    }
}

void AutoFiller::FillPatterns()
{
  if (fillMode < 2) return;
  // Empty source cells have patterns as well, so blanks are repeated and overwrite what the target
  // held there.
  for (const PatternData& patternData : patterns) {
    if (patternData.kind == 2) FillLinear(patternData);
    else if (patternData.kind != 4) FillCopy(patternData);
  }
}

}  // namespace Blocks
