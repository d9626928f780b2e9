// Typed cell input to a value and a format code: dates, times, percentages,
// currency amounts, grouped and scientific numbers ("8/5/2020" -> 44048, "m/d/yyyy").
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

// Calls on one decoder must not overlap: every Decode rewrites the fields.
class FormatDecoder {
 public:
  // Dates typed without a year take the calendar year of today (local time).
  FormatDecoder();
  // Same, with "today" given: tests and callers that pin the clock.
  explicit FormatDecoder(std::time_t now);

  // 1 (day first) for "English - United Kingdom", else 0 (month first).
  static int GetDMode(const std::string& locale);
  static int YearOf(std::time_t now);

  // True when the text was recognised: value is the plain value text, format
  // the code that shows it as typed ("" for scientific numbers and for a number
  // followed only by spaces or one separator). Outputs are unspecified on false.
  bool Decode(const std::string& text, int dmode, std::string& value, std::string& format);
  // Whether a text beginning with "+" or "-" is a formula typed without "=":
  // false when it decodes or is a plain number.
  bool IsUnaryFormula(const std::string& text, int dmode);

  // Whole-text integer (optional "-", digits); a leading number followed by
  // other bytes is still stored, with false.
  static bool safe_stoi(const std::string& text, int& out);
  // Whole-text finite double, fixed or scientific, "." as decimal point.
  static bool safe_stod(const std::string& text, double& out);

  int currentYear = 1970;
  int year = 0;
  int month = 1;
  std::string monthText;
  int day = 1;
  double serial = 0;
  double secondFraction = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  double number = 0;
  std::string part1;
  std::string part2;
  std::string part3;
  std::string hourText;
  std::string minuteText;
  std::string secondText;
  // -1 unless the text was a number without a format (0).
  int kind = -1;
  std::string probeValue;
  std::string probeFormat;

 private:
  struct Cursor;
  bool DecodeNumber(Cursor& c, std::string& value, std::string& format);
  bool DecodeGrouped(Cursor& c, std::string& value, std::string& format);
  bool DecodeExponent(Cursor& c, std::string& value, std::string& format);
  bool DecodeSeparator(Cursor& c, std::string& value, std::string& format);
  bool DecodeMonthFirst(Cursor& c, std::string& value, std::string& format);
  bool DecodeDate(Cursor& c, std::string& value, std::string& format);
  // Minutes, seconds and AM/PM after the hour's ":"; false on a malformed time.
  bool ReadTime(Cursor& c, int& ampm);
  // The checks and the day fraction of hourText/minuteText/secondText.
  bool TimeOfDay(int ampm, double& fraction);
  bool DecodeTime(Cursor& c, std::string& value, std::string& format);
};
