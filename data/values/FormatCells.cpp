// Format summaries: classifying a format code for the number-format page and
// for typing chart series.
#include "data/values/FormatCells.h"

#include <string_view>

#include "data/values/FormatCode.h"

namespace {

// Leading currency signs a standard number format may start with.
const std::vector<std::string>& PrefixList() {
  static const std::vector<std::string> list = {"$"};
  return list;
}

}  // namespace

bool FormatTabDecoder::IsNumTab(const std::string& code) const {
  const size_t n = code.size();
  size_t p = 0;
  int paren = 0;  // 0 none, 1 open, 2 closed
  int sectionCount = 0;
  for (const auto& prefix : PrefixList())
    if (code.compare(0, prefix.size(), prefix) == 0) {
      p = prefix.size();
      break;
    }
  while (p < n) {
    const char c = code[p];
    if (c == '#') {
      if (p + 1 < n && code[p + 1] == ',') {
        p += 2;
        for (int k = 0; k < 2 && p < n && code[p] == '#'; ++k) ++p;
        ++p;  // the byte after the hashes ("0") is not examined
      } else {
        p += 2;
      }
    } else if (c == '(') {
      if (paren != 0) return false;
      paren = 1;
      ++p;
    } else if (c == ')') {
      if (paren != 1) return false;
      paren = 2;
      ++p;
    } else if (c == '0') {
      ++p;
    } else if (c == '.') {
      ++p;
      for (;;) {
        if (p >= n) return true;
        const char d = code[p];
        if (d == '0') {
          ++p;
        } else if (d == ')' && paren == 1) {
          paren = 2;
          ++p;
        } else if (d == ';') {
          break;  // handled by the section rule below
        } else {
          return false;
        }
      }
    } else if (c == ';') {
      if (sectionCount != 0) return false;
      sectionCount = 1;
      if (p + 1 < n && code[p + 1] == '(') {
        // "0;(0)": negative numbers in parentheses without a colour.
        paren = 0;
        ++p;
      } else if (p + 1 >= n || code[p + 1] != '[') {
        p += 2;  // the sign byte after ";" ("0;-0") is not examined
      } else {
        p += 1;
        static constexpr std::string_view red = "[Red]";
        size_t k = 0;
        while (k < red.size() && p < n && code[p] == red[k]) {
          ++p;
          ++k;
        }
        if (k < red.size()) {
          ++p;  // past the byte that did not match; the scan goes on
        } else {
          if (p < n && code[p] == '(') {
            paren = 1;
            ++p;
          }
          if (p < n && code[p] == '$') ++p;
        }
      }
    } else {
      return false;
    }
  }
  return true;
}

FormatSummary FormatCode::GetSummary(const std::string& code, const std::vector<std::string>& dateCodes) {
  FormatSummary summary;
  if (code.empty()) return summary;
  SplitSections(code);
  tokens.clear();
  hasColour = false;
  if (sections[0].empty()) return summary;
  ResetFormatCode();
  ParseSection(sections[0]);
  const bool isNum = tabDecoder.IsNumTab(code);

  if (hasDate) {
    summary.category = 3;
    for (size_t i = 0; i < dateCodes.size(); ++i) {
      if (dateCodes[i] == code) {
        summary.category = 2;
        summary.dateIndex = static_cast<int>(i);
        summary.isNumberFormat = isNum;
        break;
      }
    }
    return summary;
  }
  if (!isNum) {
    summary.category = 3;
    return summary;
  }

  bool zero = false;
  const std::string& first = sections[0];
  for (size_t i = 0; i < first.size(); ++i) {
    const char c = first[i];
    if (c == '$') summary.currency = true;
    if (c == ',') summary.thousands = true;
    if (c == '0') zero = true;
    if (c == '.') {
      size_t j = i + 1;
      while (j < first.size() && (first[j] == '0' || first[j] == '#')) ++j;
      summary.decimals = static_cast<int>(j - i - 1);
      break;
    }
  }
  summary.category = zero ? 1 : 0;
  if (!sections[1].empty()) {
    const bool date = hasDate;
    ResetFormatCode();
    hasDate = date;
    ParseSection(sections[1]);  // its tokens follow those of the first section
    summary.negativeColoured = hasColour;
    summary.negativeColour = static_cast<int>(colour);
    for (const Token& t : tokens)
      if (t.text == "(") summary.negativeParentheses = true;
  }
  summary.isNumberFormat = true;
  return summary;
}
