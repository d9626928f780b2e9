// Typed cell input to a value and a format code. One left-to-right walk over
// the text: the first characters choose between numbers, times and dates.
#include "sheets/tiles/FormatDecoder.h"

#include <array>
#include <cmath>
#include <string_view>
#include <vector>

#include "core/basics/StringLib.h"
#include "core/basics/VectorTools.h"
#include "data/values/IO_Datetimes.h"

namespace {

// Turns typed text into a value text and a format code by moving a single cursor over it. Decode
// strips the sign and currency sign, then hands over to DecodeMonthFirst or DecodeNumber. The
// latter collects digits in part1 until a character such as "%", ",", "E", ":" or a separator
// picks a more specific method. Date paths fill part1 to part3 and meet in DecodeDate, which may
// read a time after the date with the same ReadTime and TimeOfDay that DecodeTime uses. The parts
// are members shared by these methods, so Decode must clear them before a walk starts.
const char* const kCurrency = "$#,##0_);[Red]($#,##0)";
const char* const kCurrencyDecimals = "$#,##0.00_);[Red]($#,##0.00)";

// Leading currency signs that the decoder strips; built once, thread-safe.
const std::vector<char>& prefixList()
{
  static const std::vector<char> list{'$'};
  return list;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
bool IsPrefix(char c)
{
  for (char p : prefixList())
    if (p == c) return true;
  return false;
}
bool AllDigits(const std::string& s)
{
  // An empty text passes, so callers that need a digit test for empty or use HasDigit. DecodeDate
  // relies on this to let a missing third part through.
  for (char c : s)
    if (!IsDigit(c)) return false;
  return true;
}
bool HasDigit(const std::string& s)
{
  for (char c : s)
    if (IsDigit(c)) return true;
  return false;
}
bool IsMonthInitial(char c)
{
  // A cheap filter before MatchMonth. It has to contain the first letter of each entry in kMonths,
  // or that month would not be tried.
  switch (Upper(c)) {
    case 'A': case 'D': case 'F': case 'J': case 'M': case 'N': case 'O': case 'S': return true;
    default: return false;
  }
}
bool IsDateSeparator(char c) { return c == ' ' || c == ',' || c == '-' || c == '/'; }

// Each month's accepted forms, longest first; a shorter form counts only when
// the next character does not continue the longest one ("AUGU" is no month).
struct MonthForms {
  // Unused slots are null and come last, because MatchMonth stops at the first null and takes slot
  // 0 as the longest form.
  std::array<const char*, 3> forms;
};
const std::array<MonthForms, 12> kMonths{{
    {{"JANUARY", "JAN", nullptr}},   {{"FEBRUARY", "FEB", nullptr}}, {{"MARCH", "MAR", nullptr}},
    {{"APRIL", "APR", nullptr}},     {{"MAY", nullptr, nullptr}},    {{"JUNE", "JUN", nullptr}},
    {{"JULY", "JUL", nullptr}},      {{"AUGUST", "AUG", nullptr}},   {{"SEPTEMBER", "SEPT", "SEP"}},
    {{"OCTOBER", "OCTO", "OCT"}},    {{"NOVEMBER", "NOVE", "NOV"}},  {{"DECEMBER", "DECE", "DEC"}},
}};

// Month number (1-12) of the name at text[pos], with its length; 0 for none.
int MatchMonth(std::string_view text, size_t pos, size_t& length)
{
  for (size_t m = 0; m < kMonths.size(); ++m) {
    std::string_view longest = kMonths[m].forms[0];
    for (const char* f : kMonths[m].forms) {
      if (!f) break;
      std::string_view form = f;
      // A form longer than what is left of the text is skipped, which also keeps the comparison
      // below inside the text.
      if (pos + form.size() > text.size()) continue;
      bool same = true;
      for (size_t k = 0; k < form.size() && same; ++k) same = Upper(text[pos + k]) == form[k];
      if (!same) continue;
      size_t next = pos + form.size();
      // In "AUGU", "AUG" matches but the next "U" is also the fourth letter of "AUGUST", so the
      // word counts as a broken month name. In "Sept 5" the space does not continue "SEPTEMBER",
      // so "SEPT" is accepted with length 4.
      if (form.size() < longest.size() && next < text.size() && Upper(text[next]) == longest[form.size()])
        return 0;
      length = form.size();
      return int(m) + 1;
    }
  }
  return 0;
}

int DaysInMonth(int m, int64_t y)
{
  // Zero days for a month outside 1 to 12 makes a day of 1 or more fail the callers' range check.
  if (m < 1 || m > 12) return 0;
  IO_Datetimes::DateTime date;
  date.year = int32_t(y);
  return IO_Datetimes::DateTime::DaysInMonth(m, date.IsLeapYear());
}

// Leading digits of a text as an integer; 0 when there are none. Parts are
// checked to be digits only before they are read, so only length can fail.
int64_t LeadingInt(const std::string& s)
{
  int64_t v = 0;
  for (char c : s) {
    // The limit is tested before multiplying, so the result is at most 1000000009 and still fits
    // the int casts in TimeOfDay. A longer run of digits is cut short, but what remains is far too
    // big to pass as a day, minute or hour.
    if (!IsDigit(c) || v > 100000000) break;
    v = v * 10 + (c - '0');
  }
  return v;
}

// Days since 30 December 1899 (the 1900 date system from 1 March 1900 on).
int64_t DateSerial(int64_t y, int m, int d)
{
  // 30 December 1899 is day 0, so 1 January 1900 gives 2 and 1 March 1900 gives 61.
  return IO_Datetimes::DaysFromCivil(y, m, d) - IO_Datetimes::DaysFromCivil(1899, 12, 30);
}

// Two-digit years 00-29 are 2000s, 30-99 1900s; four digits from 1900 on.
bool YearOfPart(const std::string& part, int64_t n, int64_t& y)
{
  // The typed length decides, not the number: "29" is 2029, "30" is 1930, and a three-digit part
  // fails. y is left alone on failure.
  if (part.size() == 2) {
    y = n <= 29 ? 2000 + n : 1900 + n;
    return true;
  }
  if (part.size() == 4 && n >= 1900) {
    y = n;
    return true;
  }
  return false;
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k)
    if (Upper(a[k]) != Upper(b[k])) return false;
  return true;
}

}  // namespace

struct FormatDecoder::Cursor {
  // A view of the caller's text, valid only while that Decode call runs. Since DecodeDate stores
  // value before it has finished reading, the output strings must not be the input string.
  std::string_view text;
  size_t pos = 0;
  bool minus = false;
  bool prefix = false;
  bool named = false;  // a month name was typed
  char separator = 0;  // of a numeric date
  bool dayFirst = false;
  bool AtEnd() const { return pos >= text.size(); }
  // Reading past the end gives a zero character, which is no digit, separator or letter, so loops
  // such as while (IsDigit(c.Peek())) stop there without a separate end test.
  char Peek(size_t ahead = 0) const { return pos + ahead < text.size() ? text[pos + ahead] : '\0'; }
};

FormatDecoder::FormatDecoder() : FormatDecoder(std::time(nullptr)) {}

// The year is taken once, here; later Decode calls use it without looking at the clock again.
FormatDecoder::FormatDecoder(std::time_t now) : currentYear(YearOf(now)) {}

int FormatDecoder::YearOf(std::time_t now)
{
  std::tm parts{};
  if (!localtime_r(&now, &parts)) return 1970;
  // tm_year counts from 1900.
  return parts.tm_year + 1900;
}

int FormatDecoder::GetDMode(const std::string& locale) { return locale == "English - United Kingdom" ? 1 : 0; }

bool FormatDecoder::safe_stoi(const std::string& text, int& out)
{
  return MLib::MConvertCharsToINT<int>(&out, text.data(), text.size());
}

bool FormatDecoder::safe_stod(const std::string& text, double& out)
{
  double v = 0;
  // Parses into a local first, so out keeps its old value when the text is empty, malformed or not
  // finite.
  if (text.empty() || !MLib::MConvertCharsToFLT<double>(&v, text.data(), text.size()) || !std::isfinite(v))
    return false;
  out = v;
  return true;
}

bool FormatDecoder::IsUnaryFormula(const std::string& text, int dmode)
{
  probeValue.clear();
  probeFormat.clear();
  // The probe strings only absorb the outputs, but the other fields are rewritten as in any
  // Decode. "-5" fails to decode with kind 0, a plain number, so the answer is false. "-5-3" stops
  // at the second "-" with kind still -1, so the answer is true.
  if (Decode(text, dmode, probeValue, probeFormat)) return false;
  return kind != 0;
}

bool FormatDecoder::Decode(const std::string& text, int dmode, std::string& value, std::string& format)
{
  // Set before any return, since IsUnaryFormula reads it after a failed decode.
  kind = -1;
  Cursor c;
  c.text = text;
  // The sign may stand on either side of the currency sign: "-$5" and "$-5" both give "-5".
  if (c.Peek() == '-') {
    c.minus = true;
    ++c.pos;
  }
  if (IsPrefix(c.Peek())) {
    c.prefix = true;
    ++c.pos;
    if (c.Peek() == '-') {
      if (c.minus) return false;  // "-$-5" has no sign to trust
      c.minus = true;
      ++c.pos;
    }
  }
  // The walk appends to these strings, so leftovers from the last call would join the new digits.
  // The numeric fields such as year, hour and serial are not reset and only mean something after a
  // decode that set them.
  part1.clear();
  part2.clear();
  part3.clear();
  hourText.clear();
  minuteText.clear();
  secondText.clear();
  monthText.clear();
  c.dayFirst = dmode == 1;
  // A text that starts with a month's letter but holds no month name, such as "Apple", fails there
  // and is not tried as a number.
  if (!c.AtEnd() && IsMonthInitial(c.Peek())) return DecodeMonthFirst(c, value, format);
  return DecodeNumber(c, value, format);
}

bool FormatDecoder::DecodeNumber(Cursor& c, std::string& value, std::string& format)
{
  bool point = false;
  const size_t start = c.pos;
  for (; !c.AtEnd(); ++c.pos) {
    const char ch = c.Peek();
    if (IsDigit(ch)) {
      part1 += ch;
      continue;
    }
    switch (ch) {
      case '.':
        // A second point ends the decode, so "1.2.3" is not a number.
        if (point) return false;
        point = true;
        part1 += ch;
        continue;
      case '%':
        // No digit means no number: an earlier decode's value must not leak in.
        if (c.pos + 1 != c.text.size() || !HasDigit(part1)) return false;
        // The converter's result is not checked, so number starts from 0 and not from an earlier
        // decode. "12.5%" becomes 0.125 with "0.00%", while "12%" has no point and gets "0%".
        number = 0;
        MLib::MConvertCharsToFLT<double>(&number, part1.data(), part1.size());
        number *= 0.01;
        if (c.minus) number = -number;
        value = SLib::STR_FromNum(number);
        format = point ? "0.00%" : "0%";
        return true;
      case ',':
        return DecodeGrouped(c, value, format);
      case 'E':
      case 'e':
        // An exponent needs something before it, so "E5" is left as text.
        if (c.pos == start) return false;
        return DecodeExponent(c, value, format);
      case ':':
        if (c.minus || c.prefix) return false;
        // Steps over the ":" because ReadTime expects to start at the first minute digit.
        ++c.pos;
        return DecodeTime(c, value, format);
      case ' ':
      case '-':
      case '/':
        return DecodeSeparator(c, value, format);
      default:
        return false;
    }
  }
  if (!c.prefix) {
    // A plain number such as "12" needs no format, so it is reported as not decoded, with kind 0
    // to tell it from text. An empty text also arrives here.
    kind = 0;
    return false;
  }
  if (!HasDigit(part1)) return false;  // a lone "$" stays text
  // Built from the typed digits and not from a double, so "$1234.50" keeps its last zero as
  // "1234.50".
  value = (c.minus ? "-" : "") + part1;
  format = point ? kCurrencyDecimals : kCurrency;
  return true;
}

// Groups of exactly three digits after each ","; a "." may follow a full group.
bool FormatDecoder::DecodeGrouped(Cursor& c, std::string& value, std::string& format)
{
  // The first group has one to three digits and no point: "1234,567" and "1.5,000" both fail.
  if (part1.empty() || part1.size() > 3 || !AllDigits(part1)) return false;
  bool decimals = false;
  bool decimalDigits = false;
  size_t place = 1;  // position counted from the byte after the first ","
  for (++c.pos; !c.AtEnd(); ++c.pos, ++place) {
    const char ch = c.Peek();
    if (decimals) {
      if (!IsDigit(ch)) return false;
      part1 += ch;
      // Remembered so that "1,234." with nothing after the point is refused at the end.
      decimalDigits = true;
    } else if (place % 4 == 0) {
      if (ch == '.') {
        part1 += ch;
        decimals = true;
      } else if (ch != ',') {
        return false;
      }
    } else if (IsDigit(ch)) {
      part1 += ch;
    } else {
      return false;
    }
  }
  // Every fourth place must be a "," or ".", so a text without decimals has to end three digits
  // into a group. "1,234" leaves place at 4, and 3 % 4 is 3, which passes; "1,23" leaves 3, and 2
  // % 4 is 2, which fails.
  if (decimals ? !decimalDigits : (place - 1) % 4 != 3) return false;
  value = (c.minus ? "-" : "") + part1;
  if (c.prefix) format = decimals ? kCurrencyDecimals : kCurrency;
  else format = decimals ? "#,##0.00" : "#,##0";
  return true;
}

bool FormatDecoder::DecodeExponent(Cursor& c, std::string& value, std::string& format)
{
  // part1 may be just "." at this point, which has no number to scale.
  if (!HasDigit(part1)) return false;
  part1 += 'E';
  ++c.pos;
  // The plus is skipped and not copied: "1E+5" is converted as "1E5".
  if (c.Peek() == '+') {
    ++c.pos;
  } else if (c.Peek() == '-') {
    part1 += '-';
    ++c.pos;
  }
  while (IsDigit(c.Peek())) {
    part1 += c.Peek();
    ++c.pos;
  }
  while (c.Peek() == ' ') ++c.pos;
  // Spaces may trail the exponent, but any other character makes the whole text fail.
  if (!c.AtEnd()) return false;
  // "1E" reads as 1: the leading number is kept when the exponent has no digits.
  number = 0;
  MLib::MConvertCharsToFLT<double>(&number, part1.data(), part1.size());
  if (!std::isfinite(number)) return false;
  if (c.minus) number = -number;
  value = SLib::STR_FromNum(number, 0, 15, 15);
  // Fixed notation with 15 decimals would turn 1E-20 into 0: keep such values exact.
  double back = 0;
  MLib::MConvertCharsToFLT<double>(&back, value.data(), value.size());
  // The formatted text is read back, and if it is off by more than one part in a billion the
  // number is formatted again without the fixed decimals.
  if (std::fabs(back - number) > 1e-9 * std::fabs(number)) value = SLib::STR_FromNum(number);
  format.clear();
  return true;
}

bool FormatDecoder::DecodeSeparator(Cursor& c, std::string& value, std::string& format)
{
  // A signed text ends here, which is how "-5-3" reaches IsUnaryFormula as undecoded.
  if (c.minus || !HasDigit(part1)) return false;
  const char sep = c.Peek();
  ++c.pos;
  const std::string_view rest = c.text.substr(c.pos);
  if (rest.find_first_not_of(' ') == std::string_view::npos) {
    // One separator alone keeps the number unformatted; with more spaces after
    // it a "$" amount keeps its currency code.
    const bool point = part1.find('.') != std::string::npos;
    value = part1;
    // "$5 " has an empty rest and gets no format, while "$5  " with two spaces keeps the currency
    // code.
    format = (c.prefix && !rest.empty()) ? (point ? kCurrencyDecimals : kCurrency) : "";
    kind = 0;
    return true;
  }
  // Dates and times carry no sign or currency.
  if (c.prefix || !AllDigits(part1)) return false;
  // An hour with no minutes: "5 PM" becomes hour 17 and minute "00". This runs before the month
  // test, and only a space may stand between the number and the AM or PM.
  if (sep == ' ' && (EqualsNoCase(rest, "AM") || EqualsNoCase(rest, "PM"))) {
    hourText = part1;
    minuteText = "00";
    double fraction = 0;
    if (!TimeOfDay(Upper(rest[0]) == 'A' ? 1 : 2, fraction)) return false;
    serial = fraction;
    value = SLib::STR_FromNum(serial);
    format = "h:mm AM/PM";
    return true;
  }
  size_t length = 0;
  const int named = IsMonthInitial(c.Peek()) ? MatchMonth(c.text, c.pos, length) : 0;
  if (named) {
    // Day first with a month name: "5 Aug 2020", "5-Aug-20".
    c.named = true;
    // The typed number is the day, so it moves to part2 and the month takes part1. DecodeDate then
    // sees the same month, day, year order as for "Aug 5 2020".
    part2 = part1;
    monthText = SLib::STR_FromNum(named);
    part1 = monthText;
    c.pos += length;
    if (c.Peek() == ' ') ++c.pos;
    for (; !c.AtEnd(); ++c.pos) {
      const char ch = c.Peek();
      if (IsDigit(ch)) {
        part3 += ch;
      } else if ((ch == ',' || ch == '-' || ch == '/') && part3.empty()) {
        continue;
      } else if (ch == ':') {
        // In "5 Aug 10:30" the digits collected as a year prove to be an hour. The swap also
        // leaves part3 empty, since hourText was cleared, so DecodeDate uses the current year.
        hourText.swap(part3);
        ++c.pos;
        break;
      } else if (ch == ' ') {
        break;
      } else {
        return false;
      }
    }
    return DecodeDate(c, value, format);
  }
  c.separator = sep;
  for (; !c.AtEnd() && c.Peek() != sep && c.Peek() != ' '; ++c.pos) {
    // Only the first separator or a space may end this part, so mixed separators such as
    // "8/5-2020" are refused.
    if (!IsDigit(c.Peek())) return false;
    part2 += c.Peek();
  }
  // A space does not introduce a third part; in "8/5 10:30" it starts the time, which DecodeDate
  // reads.
  if (sep != ' ' && c.Peek() == sep) {
    for (++c.pos; !c.AtEnd() && c.Peek() != ' '; ++c.pos) {
      if (!IsDigit(c.Peek())) return false;
      part3 += c.Peek();
    }
    if (part3.empty()) return false;  // "5/8/" names no year
  }
  return DecodeDate(c, value, format);
}

bool FormatDecoder::DecodeMonthFirst(Cursor& c, std::string& value, std::string& format)
{
  // A month name takes no sign or currency sign.
  if (c.minus || c.prefix) return false;
  size_t length = 0;
  const int m = MatchMonth(c.text, c.pos, length);
  if (!m) return false;
  c.named = true;
  monthText = SLib::STR_FromNum(m);
  part1 = monthText;
  c.pos += length;
  if (c.Peek() == ' ') ++c.pos;
  if (c.AtEnd()) return false;  // a month alone is no date
  // One more separator may follow the optional space, so "Aug-5" and "Aug 5" both reach the day.
  // Without a separator a digit must come next, as in "Aug5".
  if (IsDateSeparator(c.Peek())) ++c.pos;
  else if (!IsDigit(c.Peek())) return false;
  while (IsDigit(c.Peek())) {
    part2 += c.Peek();
    ++c.pos;
  }
  if (!c.AtEnd()) {
    if (!IsDateSeparator(c.Peek())) return false;
    ++c.pos;
    if (c.Peek() == ' ') ++c.pos;
    while (IsDigit(c.Peek())) {
      part3 += c.Peek();
      ++c.pos;
    }
    if (part3.empty()) return false;  // "Aug 5," ends before its year
    if (c.Peek() == ':') {
      // "Aug 5 10:30" has no year: the "10" before the colon is the hour, and part3 becomes empty
      // again.
      hourText.swap(part3);
      ++c.pos;
    } else if (!c.AtEnd() && c.Peek() != ' ') {
      return false;
    }
  }
  return DecodeDate(c, value, format);
}

bool FormatDecoder::DecodeDate(Cursor& c, std::string& value, std::string& format)
{
  if (part1.empty() || part2.empty() || !AllDigits(part1) || !AllDigits(part2) || !AllDigits(part3))
    return false;
  const int64_t a = LeadingInt(part1);
  const int64_t b = LeadingInt(part2);
  // A typed month name settles the order, so the day-first setting counts only for dates made of
  // numbers.
  const bool dayFirst = c.dayFirst && !c.named;
  int64_t y = 0;
  int64_t m = 0;
  int64_t d = 0;
  if (part3.empty()) {
    if (!c.named && c.separator == ' ' && hourText.empty()) return false;  // "8 5" is two numbers
    if (!dayFirst) {
      if (a < 1 || a > 12) return false;
      m = a;
      // "8/0" is read as August 2000, before the day range is looked at.
      if (b == 0) {
        y = 2000;
        d = 1;
        format = "mmm-yy";
      } else if (b <= DaysInMonth(int(m), currentYear)) {
        y = currentYear;
        d = b;
        format = "d-mmm";
      } else if (m == 2 && b == 29) {
        return false;  // 29 February of a year without one, not February 2029
      } else {
        if (!YearOfPart(part2, b, y)) return false;
        d = 1;
        format = "mmm-yy";
      }
    } else {
      if (b == 0) return false;
      // Day first, "5/8" is 5 August of the current year. In "8/20" the 20 cannot be a month, so
      // the text is read as month and year: 1 August 2020.
      if (b <= 12) {
        m = b;
        y = currentYear;
        d = a;
      } else {
        if (!YearOfPart(part2, b, y)) return false;
        m = a;
        d = 1;
      }
      if (m < 1 || m > 12 || d < 1 || d > DaysInMonth(int(m), y)) return false;
      format = "dd/mm/yyyy";
    }
  } else {
    const int64_t third = LeadingInt(part3);
    if (a == 0 || b == 0) return false;
    // Four digits in front mean year, month, day whatever the day-first setting: "2020/8/5" is 5
    // August 2020.
    if (part1.size() == 4) {
      if (a < 1900) return false;
      y = a;
      m = b;
      d = third;
      format = c.named ? "d-mmm-yy" : "m/d/yyyy";
    } else {
      if (!YearOfPart(part3, third, y)) return false;
      if (dayFirst) {
        d = a;
        m = b;
        format = "dd/mm/yyyy";
      } else {
        m = a;
        d = b;
        format = c.named ? "d-mmm-yy" : "m/d/yyyy";
      }
    }
    // No lower bound is needed for the month, because zero parts were refused above.
    if (m > 12 || d < 1 || d > DaysInMonth(int(m), y)) return false;
  }
  year = int(y);
  month = int(m);
  day = int(d);
  const int64_t days = DateSerial(y, int(m), int(d));
  serial = double(days);
  value = SLib::STR_FromNum(long(days));

  // A time may follow the date.
  if (hourText.empty()) {
    // value and format already hold the complete date here, so a text that ends after it is done.
    if (c.AtEnd()) return true;
    // When hourText was filled by the caller, the cursor is already past the colon and this block
    // is skipped. Otherwise one space, the hour and its ":" are read here.
    if (c.Peek() != ' ') return false;
    ++c.pos;
    while (IsDigit(c.Peek())) {
      hourText += c.Peek();
      ++c.pos;
    }
    if (hourText.empty() || c.Peek() != ':') return false;
    ++c.pos;
  }
  int ampm = 0;
  if (!ReadTime(c, ampm)) return false;
  if (minuteText.empty()) return secondText.empty();  // "Aug 5 10:" is the date alone
  double fraction = 0;
  if (!TimeOfDay(ampm, fraction)) return false;
  // The date is the whole part and the time the fraction: "8/5/2020 10:30" gives 44048 + 0.4375.
  serial += fraction;
  value = SLib::STR_FromNum(serial);
  format = secondText.find('.') != std::string::npos ? "m/d/yyyy h:mm:ss.0" : "m/d/yyyy h:mm";
  return true;
}

bool FormatDecoder::ReadTime(Cursor& c, int& ampm)
{
  ampm = 0;
  bool inSeconds = false;
  bool inFraction = false;
  for (; !c.AtEnd(); ++c.pos) {
    const char ch = c.Peek();
    if (IsDigit(ch)) {
      (inSeconds ? secondText : minuteText) += ch;
    } else if (ch == ':' && !inSeconds) {
      inSeconds = true;
    } else if (ch == '.' && inSeconds && !inFraction) {
      inFraction = true;
      secondText += ch;
    } else if (ch == ' ') {
      // Only AM or PM (or nothing) may follow: other words are not a time.
      std::string_view rest = c.text.substr(c.pos + 1);
      while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
      if (EqualsNoCase(rest, "AM")) ampm = 1;
      else if (EqualsNoCase(rest, "PM")) ampm = 2;
      else if (!rest.empty()) return false;
      // Moves to the end, since everything after the space has been checked.
      c.pos = c.text.size();
      return true;
    } else {
      return false;
    }
  }
  return true;
}

bool FormatDecoder::TimeOfDay(int ampm, double& fraction)
{
  // The hour may come from part1 with a point in it, so "1.5:30" is refused here. The digits of
  // the minutes and seconds were already checked by ReadTime.
  if (hourText.empty() || minuteText.empty() || !AllDigits(hourText)) return false;
  hour = int(LeadingInt(hourText));
  minute = int(LeadingInt(minuteText));
  // LeadingInt stops at the point, so "15.5" gives 15 here and the rest is added below. Empty
  // seconds count as 0.
  second = int(LeadingInt(secondText));
  if (minute > 59 || second > 59) return false;
  if (ampm != 0) {
    if (hour > 12) return false;
    // On the 12-hour clock 12 AM is hour 0 and 12 PM stays 12, while 1 PM becomes 13.
    if (ampm == 1 && hour == 12) hour = 0;
    if (ampm == 2 && hour != 12) hour += 12;
  } else if (hour > 23) {
    return false;
  }
  fraction = hour * 0.0416666666666667 + minute * 0.000694444444444444 + second * 1.15740740740741e-05;
  secondFraction = 0;
  if (const size_t dot = secondText.find('.'); dot != std::string::npos) {
    // Converts from the point onward, so "15.5" adds half a second.
    MLib::MConvertCharsToFLT<double>(&secondFraction, secondText.data() + dot, secondText.size() - dot);
    fraction += 1.15740740740741e-05 * secondFraction;
  }
  return true;
}

bool FormatDecoder::DecodeTime(Cursor& c, std::string& value, std::string& format)
{
  hourText = part1;
  int ampm = 0;
  double fraction = 0;
  if (!ReadTime(c, ampm) || !TimeOfDay(ampm, fraction)) return false;
  serial = fraction;
  value = SLib::STR_FromNum(serial);
  // A point in the seconds selects "mm:ss.0". Otherwise "10:30" gets "h:mm" and "10:30:15" gets
  // "h:mm:ss", and a typed AM or PM extends the code.
  if (secondText.find('.') != std::string::npos) format = "mm:ss.0";
  else format = secondText.empty() ? "h:mm" : "h:mm:ss";
  if (ampm != 0) format += " AM/PM";
  return true;
}
