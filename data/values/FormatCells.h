// Format summaries: a number format code classified into the choices of a
// number-format page (decimals, grouping, currency, negative style) or a known date code.
#pragma once

#include <string>

struct FormatSummary {
  // 0: empty code or a standard number format without a "0" before its point;
  // 1: a standard number format with such a "0"; 2: a date code from the list;
  // 3: any other code.
  int category = 0;
  int dateIndex = 0;  // position in the date list, with category 2
  int decimals = 0;
  bool thousands = false;
  bool currency = false;
  bool negativeColoured = false;
  int negativeColour = 0;  // 0xRRGGBB, meaningful when negativeColoured
  bool negativeParentheses = false;
  bool isNumberFormat = false;
};

// Tells whether a code has the shape of a standard number format:
// "0", "0.00", "#,##0.00", "$#,##0", "(0)", "0;[Red](0)", "0;(0)", "0;-0" ...
class FormatTabDecoder {
 public:
  bool IsNumTab(const std::string& code) const;
};
