// Splitting, joining and classifying worksheet cell strings.
#include "sheets/tiles/CellParser.h"

#include <cctype>
#include <cstring>

#include "core/basics/StringLib.h"

namespace Blocks {

namespace {

// Splits a cell string into its parts, joins parts back, and works out from the value and formula
// parts what kind of cell it is. A part is known only by the number of separators before it, so
// the readers and MakeCell must count them alike. Some tests run on split parts, others just look
// at the bytes around the first separator. The merge functions work one level deeper, on marks
// inside the format part.
constexpr char kSep = CellParser::Separator;
// UTF-8 replacement character, written in place of a separator byte inside a part.
constexpr const char* kReplacement = "\xEF\xBF\xBD";

bool IsCellDigit(char c) { return c >= '0' && c <= '9'; }

void AppendPart(std::string& out, std::string_view part) {
  // The usual part holds no separator and is appended whole; only the rare other case is copied
  // byte by byte.
  if (part.find(kSep) == std::string::npos) {
    out += part;
    return;
  }
  for (char c : part) {
    if (c == kSep)
      out += kReplacement;
    else
      out += c;
  }
}

}  // namespace

std::string CellParser::ParseCellValue(const std::string& cell) {
  // Without a separator, find gives npos and substr then takes the whole string.
  return cell.substr(0, cell.find(kSep));
}

CellParser::Parts CellParser::ParseCell(const char* cell) {
  Parts parts;
  if (!cell) return parts;
  int index = 0;
  for (const char* p = cell; *p; ++p) {
    if (*p == kSep) {
      ++index;
      continue;
    }
    // Tested only on an ordinary byte, so trailing separators may raise index past the last part
    // without harm, while parts[index] stays in range.
    if (index >= PartCount) break;
    parts[index] += *p;
  }
  return parts;
}

CellParser::Parts CellParser::ParseCell(const char* cell, CellContentType& type) {
  Parts parts = ParseCell(cell);
  type = GetCellType(parts);
  return parts;
}

std::string CellParser::ParseCellPart(const char* cell, int index) {
  std::string part;
  if (!cell || index < 0) return part;
  int current = 0;
  for (const char* p = cell; *p; ++p) {
    if (*p == kSep) {
      ++current;
      continue;
    }
    // The wanted part is complete once a byte of a later one turns up.
    if (current > index) break;
    if (current == index) part += *p;
  }
  return part;
}

std::string CellParser::MakeCell(const Parts& parts) {
  std::array<std::string_view, PartCount> views;
  // The views point into parts, which outlives the call below.
  for (int i = 0; i < PartCount; ++i) views[i] = parts[i];
  std::string out;
  MakeCell(views, out);
  return out;
}

std::array<std::string_view, CellParser::PartCount> CellParser::CellPartViews(std::string_view cell) {
  std::array<std::string_view, PartCount> parts;
  size_t from = 0;
  // A cell ending in a separator leaves from equal to cell.size(), which substr accepts and turns
  // into an empty part.
  for (int i = 0; i < PartCount && from <= cell.size(); ++i) {
    const size_t sep = cell.find(kSep, from);
    const size_t end = sep == std::string_view::npos ? cell.size() : sep;
    parts[i] = cell.substr(from, end - from);
    if (sep == std::string_view::npos) break;
    from = sep + 1;
  }
  return parts;
}

void CellParser::MakeCell(const std::array<std::string_view, PartCount>& parts, std::string& out) {
  // The parts must not be views into out, because it is emptied before they are read.
  out.clear();
  AppendPart(out, parts[ValuePart]);
  size_t pending = 1;  // separators owed before the next non-empty part
  for (int i = 1; i < PartCount; ++i) {
    if (!parts[i].empty()) {
      // With value "5", no formula and format "B", pending has grown to 2 here, giving "5", two
      // separators, "B". Separators owed after the last filled part are never written.
      out.append(pending, kSep);
      AppendPart(out, parts[i]);
      pending = 0;
    }
    ++pending;
  }
}

CellContentType CellParser::GetCellType(const Parts& parts) {
  // A formula outranks the value, which is not looked at then.
  if (!parts[FormulaPart].empty()) return CellContentType::Formula;
  const std::string& value = parts[ValuePart];
  if (value.empty()) return CellContentType::Empty;
  bool hasPoint = false;
  if (SLib::STR_IsNum(value, hasPoint))
    return hasPoint ? CellContentType::DecimalNumber : CellContentType::Number;
  return IsCellDigit(value.back()) ? CellContentType::TextNumber : CellContentType::Text;
}

CellContentType CellParser::GetCellType(const char* cell) { return GetCellType(ParseCell(cell)); }

bool CellParser::IsFormula(const char* cell) {
  if (!cell) return false;
  // Gives the same answer as a filled formula part in ParseCell, without building strings.
  const char* sep = std::strchr(cell, kSep);
  return sep && sep[1] != '\0' && sep[1] != kSep;
}

bool CellParser::HasContent(const std::string& cell) {
  if (cell.empty()) return false;
  if (cell[0] != kSep) return true;
  // The value is empty here, so a second byte other than a separator must start the formula.
  return cell.size() > 1 && cell[1] != kSep;
}

bool CellParser::NoContent(const std::string& cell) { return !HasContent(cell); }

std::pair<std::string, std::string> CellParser::SplitTextString(const std::string& text) {
  size_t start = text.size();
  while (start > 0 && IsCellDigit(text[start - 1])) --start;
  // "Item007" gives "Item" and "007"; "42" gives an empty text and "42".
  return {text.substr(0, start), text.substr(start)};
}

int CellParser::GetMergeDetails(const char* cell, unsigned int& first, unsigned int& second) {
  std::string format = ParseCellPart(cell, FormatPart);
  size_t m = format.find('M');
  // Both the kind and the '|' after it must exist before they are read. On -1, first and second
  // keep their old values.
  if (m == std::string::npos || m + 2 >= format.size()) return -1;
  char kind = format[m + 1];
  if ((kind != '0' && kind != '1') || format[m + 2] != '|') return -1;
  int32_t numbers[2] = {0, 0};
  // For "M0|3|2" reading starts at the 3 and yields 3 and 2; a missing number stays 0.
  ReadMergeNumbers(format, m + 3, numbers, 2);
  first = static_cast<unsigned int>(numbers[0]);
  second = static_cast<unsigned int>(numbers[1]);
  return kind == '0' ? 0 : 1;
}

size_t CellParser::ReadMergeNumbers(std::string_view text, size_t at, int32_t* numbers, int count) {
  int which = 0;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (IsCellDigit(c)) {
      // Computed in 64 bits, since a number already at the cap times ten would overflow 32 bits.
      const int64_t grown = static_cast<int64_t>(numbers[which]) * 10 + (c - '0');
      numbers[which] = grown > kMergeNumberCap ? kMergeNumberCap : static_cast<int32_t>(grown);
    } else if (c == '|') {
      if (++which == count) return at + 1;
    } else {
      break;
    }
  }
  return at;
}

std::string RemoveMergeMarks(const std::string& formatPart)
{
    std::string out;
    out.reserve(formatPart.size());
    for (size_t i = 0; i < formatPart.size();) {
        if (formatPart[i] != 'M') {
            out.push_back(formatPart[i++]);
            continue;
        }
        ++i;
        int bars = 0;
        // Stopping at the third bar keeps digits of the next token: "BM0|3|2|7" becomes "B7".
        while (i < formatPart.size() && bars < 3 &&
               (std::isdigit(static_cast<unsigned char>(formatPart[i])) || formatPart[i] == '|')) {
            bars += formatPart[i] == '|';
            ++i;
        }
    }
    return out;
}

}  // namespace Blocks
