// The cell string: one worksheet cell as up to five parts joined by the byte 0x13
// (value, formula, format, number format code, display value), and its readers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace Blocks {

// What a cell holds, by its value and formula parts. The values are bit sets:
// 0x01 always, 0x02 number or text ending in a digit, 0x04|0x10 number,
// 0x20 decimal point, 0x40 text, 0x80 formula.
enum class CellContentType : int32_t {
  Empty = 1,
  Number = 23,
  DecimalNumber = 55,
  Text = 65,
  TextNumber = 67,
  Formula = 129,
};

class CellParser {
 public:
  static constexpr char Separator = 0x13;
  static constexpr int PartCount = 5;
  enum PartIndex { ValuePart = 0, FormulaPart = 1, FormatPart = 2, FormatFormulaPart = 3, DisplayPart = 4 };
  using Parts = std::array<std::string, PartCount>;

  // The bytes before the first separator (the whole string when there is none).
  static std::string ParseCellValue(const std::string& cell);
  // The five parts; anything from a sixth part on is ignored.
  static Parts ParseCell(const char* cell);
  static Parts ParseCell(const char* cell, CellContentType& type);
  // One part; empty when the cell has no such part.
  static std::string ParseCellPart(const char* cell, int index);
  // Joins the parts, leaving out empty trailing parts. A separator byte inside a
  // part would shift every later part, so it is replaced by U+FFFD.
  static std::string MakeCell(const Parts& parts);
  // The same joined into out (replaced), for writers that build many cells.
  static void MakeCell(const std::array<std::string_view, PartCount>& parts, std::string& out);
  // The five parts as views into cell, like ParseCell.
  static std::array<std::string_view, PartCount> CellPartViews(std::string_view cell);

  static CellContentType GetCellType(const Parts& parts);
  static CellContentType GetCellType(const char* cell);

  static bool IsFormula(const char* cell);
  // Only the value and formula parts count: a cell with formats alone has no content.
  static bool HasContent(const std::string& cell);
  static bool NoContent(const std::string& cell);

  // (text before the final run of decimal digits, that run).
  static std::pair<std::string, std::string> SplitTextString(const std::string& text);

  // -1 without a merge mark, 0 for the first cell of a merged block ("M0|cols|rows"),
  // 1 for a covered cell ("M1|colOffset|rowOffset"); the two numbers go to first, second.
  static int GetMergeDetails(const char* cell, unsigned int& first, unsigned int& second);
  // The largest number a merge mark reads as: a damaged mark saturates here
  // rather than wrapping into a small or negative block size.
  static constexpr int32_t kMergeNumberCap = INT32_MAX;
  // Reads up to count decimal numbers separated by '|' from text at `at` into
  // numbers, which start at zero (each is capped at kMergeNumberCap). The
  // count-th '|' ends the reading and is consumed, any other byte ends it
  // unconsumed; returns where the reading stopped.
  static size_t ReadMergeNumbers(std::string_view text, size_t at, int32_t* numbers, int count);
};

// Drops every merge mark ("M" with its digits and "|", up to the third "|")
// from a format part; other style tokens stay.
std::string RemoveMergeMarks(const std::string& formatPart);

}  // namespace Blocks
