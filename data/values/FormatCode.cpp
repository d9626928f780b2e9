// Spreadsheet format codes: splitting a code into sections, tokenizing a section,
// and rendering numbers, fractions, exponents, dates and times with the tokens.
#include "data/values/FormatCode.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>


#include "core/basics/MathLib.h"
#include "core/basics/StringLib.h"
#include "data/values/IO_Datetimes.h"

namespace {


bool ReadDouble(const std::string& text, double& out) {
  return MLib::MConvertCharsToFLT(&out, text.data(), text.size());
}

bool IsDateLetter(char c) {
  switch (c) {
    case 'D': case 'H': case 'M': case 'S': case 'Y':
    case 'd': case 'h': case 'm': case 's': case 'y':
      return true;
    default:
      return false;
  }
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerText(std::string text) {
  for (char& c : text) c = Lower(c);
  return text;
}

struct NamedColour {
  const char* name;
  uint32_t value;
};
constexpr NamedColour kColours[] = {
    {"black", 0x000000}, {"green", 0x00FF00},   {"white", 0xFFFFFF}, {"blue", 0x0000FF},
    {"cyan", 0x00FFFF},  {"magenta", 0xFF00FF}, {"red", 0xFF0000},   {"yellow", 0xFFFF00},
};

// "[h]", "[mm]", "[ss]" and the like: elapsed time rather than time of day.
// Spreadsheets read them so, and durations are written in them: ignoring the
// brackets would show a day and a half in "[h]:mm" as ":01" ("mm" taken for
// the month), a wrong value rather than another spelling of the right one.
bool IsElapsedBracket(const std::string& text) {
  if (text.empty() || (text[0] != 'h' && text[0] != 'm' && text[0] != 's')) return false;
  return std::all_of(text.begin(), text.end(), [&](char c) { return c == text[0]; });
}

// ---- Civil dates ------------------------------------------------------------
struct CivilDate {
  int64_t year;
  int month;  // 1-12
  int day;    // 1-31
};

CivilDate CivilFromDays(int64_t z) {
  CivilDate date{};
  int32_t month = 0, day = 0;
  IO_Datetimes::CivilFromDays(z, date.year, month, day);
  date.month = month;
  date.day = day;
  return date;
}

// Serial 1 is 1 January 1900 and 61 is 1 March 1900; the 1900 system also
// counts a 29 February 1900 (serial 60), which is shown as such.
constexpr int64_t kSerialOfEpoch = 25569;  // 1 January 1970
// Serials at or beyond this are not dates (the year would pass 2.7 million).
constexpr double kSerialLimit = 1e9;

void AppendTwoDigits(std::string& out, int64_t v) {
  if (v >= 0 && v < 10) out += '0';
  out += std::to_string(v);
}

void AppendPadded(std::string& out, const std::string& digits, size_t width, char pad) {
  if (digits.size() < width) out.append(width - digits.size(), pad);
  out += digits;
}

// Six places reach the microsecond; further "0" after them print as text.
constexpr size_t kMaxSecondPlaces = 6;

// ".d", ".dd"...: the first `places` of the `scalePlaces` digits of a second's fraction.
void AppendSecondPlaces(std::string& out, int64_t subSecond, int scalePlaces, int places) {
  if (places <= 0) return;
  std::string digits = std::to_string(subSecond);
  digits.insert(0, static_cast<size_t>(scalePlaces) - digits.size(), '0');
  out += '.';
  out.append(digits, 0, static_cast<size_t>(places));
}

}  // namespace

const std::vector<std::string> FormatCode::eKeyWords = {"e+", "e-"};
const std::vector<std::string> FormatCode::aKeyWords = {"am/pm", "a/p"};

FormatCode::FormatCode()
    : symbolChars("#?!&+-$\xE2\x82\xAC\xC2\xA3" "0123456789{}():.@ "),
      monthNames{"January", "February", "March",     "April",   "May",      "June",
                 "July",    "August",   "September", "October", "November", "December"},
      monthAbbrevs{"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
      dayNames{"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"},
      dayAbbrevs{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"} {
  sections.reserve(4);
  tokens.reserve(32);
}

void FormatCode::ResetFormatCode() {
  hasDate = hasAmPm = isGeneral = hasPercent = hasColour = false;
  hasCondition = hasExponent = conditionInvalid = hasSlash = hasThousands = false;
}

void FormatCode::SplitSections(const std::string& code) {
  sections.assign(4, std::string());
  size_t index = 0;
  bool quoted = false;
  for (char c : code) {
    if (c == '"') quoted = !quoted;
    if (c == ';' && !quoted) {
      // Anything after a fourth ";" has no section to go to and is dropped.
      if (++index >= sections.size()) return;
      continue;
    }
    sections[index] += c;
  }
}

void FormatCode::ParseSection(const std::string& s) {
  const size_t n = s.size();
  size_t i = 0;
  // The byte right after a closing quote or a run of date letters is read
  // as plain: a date letter or quote there prints as itself.
  bool plainNext = false;
  while (i < n) {
    const char c = s[i];
    if (!plainNext) {
      if (c == '"') {
        size_t close = s.find('"', i + 1);
        if (close == std::string::npos) return;  // unterminated: the rest is dropped
        tokens.push_back({QuotedText, s.substr(i + 1, close - i - 1)});
        i = close + 1;
        plainNext = true;
        continue;
      }
      if (IsDateLetter(c)) {
        size_t j = i + 1;
        while (j < n && s[j] == c) ++j;
        tokens.push_back({DatePart, LowerText(s.substr(i, j - i))});
        hasDate = true;
        i = j;
        plainNext = true;
        continue;
      }
      if (c == '[') {
        size_t j = i + 1;
        std::string op;
        if (j < n && (s[j] == '=' || s[j] == '<' || s[j] == '>')) {
          op = s[j++];
          if (j < n && ((op == "<" && (s[j] == '=' || s[j] == '>')) || (op == ">" && s[j] == '=')))
            op += s[j++];
          conditionOp = op;
          hasCondition = true;
        }
        size_t close = s.find(']', j);
        if (close == std::string::npos) return;
        std::string text = LowerText(s.substr(j, close - j));
        const NamedColour* named = nullptr;
        for (const auto& nc : kColours)
          if (text == nc.name) named = &nc;
        if (named) {
          colour = named->value;
          hasColour = true;
        } else if (!op.empty()) {
          double v = 0;
          if (ReadDouble(text, v))
            conditionValue = v;
          else
            conditionInvalid = true;
        } else if (IsElapsedBracket(text)) {
          tokens.push_back({DatePart, "[" + text + "]"});
          hasDate = true;
        }
        // Brackets follow one another freely ("[Red][>0]0.00"), so the next
        // byte is read normally.
        i = close + 1;
        continue;
      }
    }
    plainNext = false;

    switch (c) {
      case '%':
        hasPercent = true;
        break;
      case ',':
        tokens.push_back({CommaSign, ","});
        hasThousands = true;
        break;
      case '_':
        tokens.push_back({UnderscoreSign, "_"});
        hasThousands = true;
        break;
      case '/':
        tokens.push_back({SlashSign, "/"});
        hasSlash = true;
        break;
      case 'A':
      case 'a': {
        const std::string* match = nullptr;
        for (const auto& kw : aKeyWords) {
          if (i + kw.size() > n) continue;
          bool equal = true;
          for (size_t k = 1; k < kw.size() && equal; ++k) equal = Lower(s[i + k]) == kw[k];
          if (equal) {
            match = &kw;
            break;
          }
        }
        if (match) {
          tokens.push_back({DatePart, *match});
          hasDate = hasAmPm = true;
          i += match->size();
          continue;
        }
        break;  // a lone "a" is dropped
      }
      case 'E':
      case 'e':
        if (i + 1 < n) {
          for (const auto& kw : eKeyWords) {
            if (s[i + 1] == kw[1]) {
              tokens.push_back({ExponentSign, kw});
              hasExponent = true;
              exponentUpper = c == 'E';
              break;
            }
          }
        }
        break;  // the sign byte that follows becomes a token of its own
      case 'G':
      case 'g':
        if (s.compare(i + 1, 6, "eneral") == 0) {
          tokens.push_back({GeneralWord, "General"});
          isGeneral = true;
          return;
        }
        break;
      default:
        if (symbolChars.find(c) != std::string::npos)
          tokens.push_back({SymbolChar, std::string(1, c)});
        else
          tokens.push_back({LiteralChar, std::string(1, c)});
        break;
    }
    ++i;
  }
}

void FormatCode::ApplyFormat(const std::string& value, const std::string& code, std::string& out,
                             int& colourOut, bool& colourSet, bool& ok) {
  if (value.empty()) return;
  ResetFormatCode();
  double number = 0;
  const bool isNumber = ReadDouble(value, number);
  // NaN has no text under any code, the general one included.
  if (isNumber && std::isnan(number)) {
    out.clear();
    ok = false;
    return;
  }
  if (isNumber && (code.empty() || code == "General")) {
    out = SLib::STR_FromNum(number, 0, 6, 15);
    ok = true;
    return;
  }
  int valueClass = !isNumber ? TextValue : number == 0 ? ZeroValue : number < 0 ? NegativeValue : PositiveValue;
  SplitSections(code);
  tokens.clear();
  hasColour = false;
  if (!isNumber) {
    out = value;
    ok = true;
    return;
  }
  // Shown as it stands when the section's condition is not met. Trimming
  // takes every byte of a zero ("0", "0e5"), and a value never shows as
  // empty text.
  out = value;
  SLib::STR_NumTrimZeros(out, false);
  if (out.empty() || out[0] == 'e' || out[0] == 'E') out.insert(0, 1, '0');

  const std::string* section = &sections[0];
  if (valueClass == NegativeValue && !sections[1].empty()) section = &sections[1];
  if (valueClass == ZeroValue && !sections[2].empty()) section = &sections[2];
  ParseSection(*section);

  if (hasDate) {
    ok = true;
    ProcessDateTokens(valueClass, isNumber, number, out, colourOut, colourSet, ok);
    if (!ok) out.clear();
    return;
  }
  ProcessNumTokens(valueClass, isNumber, number, out, colourOut, colourSet);
  ok = true;
}

bool FormatCode::ApplyFormat(const std::string& value, const std::string& code, std::string& out) {
  if (code.empty()) {
    out.clear();
    return false;
  }
  // Every call reports its own colour: none unless the rendered section has one.
  lastOk = false;
  lastHasColour = false;
  lastColour = 0;
  ApplyFormat(value, code, out, lastColour, lastHasColour, lastOk);
  if (!lastOk) out.clear();
  return lastOk;
}

// ---- Numbers ----------------------------------------------------------------

namespace {

bool IsSym(const FormatCode::Token& t, char c) {
  return t.kind == FormatCode::SymbolChar && t.text.size() == 1 && t.text[0] == c;
}
bool IsDigitHolder(const FormatCode::Token& t) { return IsSym(t, '0') || IsSym(t, '#'); }
bool IsPlaceholder(const FormatCode::Token& t) { return IsDigitHolder(t) || IsSym(t, '?'); }

// Decimal digits after the point as the placeholders ask: a "0" always shows,
// a trailing zero under "#" goes and one under "?" becomes a space.
std::string DecimalText(const std::string& digits, const std::string& holders) {
  std::string text = "." + digits;
  size_t end = text.size();
  for (size_t i = holders.size(); i-- > 0;) {
    if (text[i + 1] != '0' || holders[i] == '0') break;
    if (holders[i] == '#')
      end = i + 1;
    else
      text[i + 1] = ' ';
  }
  text.resize(end);
  return text;
}

}  // namespace

bool FormatCode::ConditionHolds(double number) const {
  if (conditionInvalid) return true;  // an unreadable condition does not filter
  if (conditionOp == "<") return number < conditionValue;
  if (conditionOp == ">") return number > conditionValue;
  if (conditionOp == "=") return number == conditionValue;
  if (conditionOp == "<=") return number <= conditionValue;
  if (conditionOp == ">=") return number >= conditionValue;
  if (conditionOp == "<>") return number != conditionValue;
  return true;
}

bool FormatCode::ShowMinus(int valueClass, double number) const {
  if (!(number < 0)) return false;
  // A negative section of its own carries its own sign.
  return !(valueClass == NegativeValue && sections.size() > 1 && !sections[1].empty());
}

std::string FormatCode::PrefixText(size_t digitStart) const {
  std::string prefix;
  for (size_t i = 0; i < digitStart && i < tokens.size(); ++i) prefix += tokens[i].text;
  return prefix;
}

std::string FormatCode::TextAfter(size_t from) const {
  std::string text;
  for (size_t i = from; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (IsDigitHolder(t)) continue;
    if (t.kind == UnderscoreSign) {
      text += ' ';
      break;
    }
    // The sign byte after "E" is a token of its own: print the letter only.
    if (t.kind == ExponentSign) {
      text += exponentUpper ? 'E' : 'e';
      continue;
    }
    text += t.text;
  }
  return text;
}

void FormatCode::ProcessNumTokens(int valueClass, bool isNumber, double number, std::string& out,
                                  int& colourOut, bool& colourSet) {
  if (hasCondition && !ConditionHolds(number)) return;
  if (hasColour) {
    colourOut = static_cast<int>(colour);
    colourSet = true;
  }
  out.clear();
  suffix.clear();
  if (isGeneral) {
    out = SLib::STR_FromNum(number, 0, 6, 15);
    return;
  }
  if (hasPercent) {
    number *= 100;
    suffix = "%";
  }
  if (std::isinf(number)) {
    out = std::string(ShowMinus(valueClass, number) ? "-" : "") + "inf" + suffix;
    return;
  }
  if (hasExponent && RenderScientific(valueClass, number, out)) return;
  if (hasSlash && RenderFraction(valueClass, number, out)) return;
  RenderFixed(valueClass, number, out);
}

void FormatCode::RenderFixed(int valueClass, double number, std::string& out) {
  const size_t n = tokens.size();
  size_t zeroStart = n, digitStart = n;
  for (size_t i = 0; i < n; ++i) {
    if (zeroStart == n && IsSym(tokens[i], '0')) zeroStart = i;
    if (digitStart == n && IsDigitHolder(tokens[i])) digitStart = i;
  }
  // A code of "?" places only ("???", "?.??") starts its digits at the first "?".
  if (digitStart == n)
    for (size_t i = 0; i < n && digitStart == n; ++i)
      if (IsSym(tokens[i], '?')) digitStart = i;
  if (digitStart == n) digitStart = 0;

  // The integer part ends at the decimal point, or without one after the last
  // digit holder or space that does not follow the digits as a unit separator.
  size_t pointIdx = n;
  for (size_t i = 0; i < n && pointIdx == n; ++i)
    if (IsSym(tokens[i], '.')) pointIdx = i;
  size_t intEnd = 0, restStart = 0;
  std::string holders;
  // A slash code that is not a fraction shows its integer part only, cut.
  const bool integerOnly = hasSlash;
  if (pointIdx < n) {
    intEnd = pointIdx;
    size_t j = pointIdx + 1;
    while (j < n && IsPlaceholder(tokens[j])) holders += tokens[j++].text[0];
    restStart = holders.empty() ? pointIdx : j;
    digitStart = std::min(digitStart, pointIdx);  // ".00": the point is no prefix
  } else {
    size_t h = n;
    for (size_t i = zeroStart + 1; i < n; ++i)
      if (IsSym(tokens[i], ' ')) h = i;
    for (size_t i = 0; i < h; ++i)
      if (IsSym(tokens[i], ' ') || IsDigitHolder(tokens[i]) || (IsSym(tokens[i], '?') && !hasSlash))
        intEnd = i + 1;
    // A slash code that is all numerator ("?/9999999") shows its integer
    // part in the numerator's places, so a number never renders as nothing.
    if (integerOnly && intEnd == 0)
      for (size_t i = 0; i < n && intEnd == 0; ++i)
        if (tokens[i].kind == SlashSign) intEnd = i;
    restStart = intEnd;
  }
  if (integerOnly) holders.clear();
  const int power = static_cast<int>(holders.size());

  std::string numText = SLib::STR_FromNum(std::fabs(number), 15);
  std::string expText;
  if (size_t e = numText.find('e'); e != std::string::npos) {
    expText = numText.substr(e);
    numText.resize(e);
  }
  if (integerOnly) {
    numText.resize(std::min(numText.size(), numText.find('.')));
  } else {
    SLib::STR_DecimalRound(numText, power);
  }
  size_t point = numText.find('.');
  std::string D = numText.substr(0, point);
  std::string fraction = point == std::string::npos ? std::string() : numText.substr(point + 1);
  fraction.resize(static_cast<size_t>(power), '0');

  // The exponent of a number too long for fixed notation stays with its digits.
  out = power > 0 && !integerOnly ? DecimalText(fraction, holders) : std::string();
  out += expText;
  if (!integerOnly) {
    out += suffix;
    out += TextAfter(restStart);
  }
  // "#.00" shows .50 for 0.5 and a section of text only shows no digit; a
  // code whose only places are "#" or "?" integer places keeps the zero, so
  // a number never renders as a bare sign or as nothing.
  bool integerPlaces = false;
  for (size_t i = digitStart; i < intEnd && !integerPlaces; ++i) integerPlaces = IsPlaceholder(tokens[i]);
  if (D == "0" && intEnd < zeroStart && (power > 0 || !integerPlaces)) D.clear();
  bool anyPlace = false;
  for (size_t i = 0; i < n && !anyPlace; ++i) anyPlace = IsPlaceholder(tokens[i]);
  if (!anyPlace && !integerOnly) D.clear();

  // Integer digits, built right to left (reversed) by walking the integer
  // part of the code backwards.
  std::string rev;
  auto put = [&rev](const std::string& text) { rev.append(text.rbegin(), text.rend()); };
  size_t k = 0;
  std::string S;  // group separator, learned from the code
  for (size_t R = intEnd; R-- > digitStart;) {
    const Token& t = tokens[R];
    const bool underscore = t.kind == UnderscoreSign;
    if (k < D.size()) {
      if (IsDigitHolder(t)) {
        rev += D[D.size() - 1 - k];
        ++k;
      } else if (IsSym(t, '?')) {
        // A "?" place shows its digit; it pads with a space only past the number's digits.
        rev += D[D.size() - 1 - k];
        ++k;
      } else if (underscore) {
        rev += ' ';
      } else if (k == 3 && S.empty()) {
        S = t.text;
        put(S);
      } else if (k > 0 && k % 3 == 0 && (t.kind == CommaSign || t.text == S)) {
        put(S);
      } else if (t.kind == CommaSign) {
        if (S.empty()) S = ",";  // a misplaced comma still asks for grouping
      } else {
        put(t.text);  // a literal among the digits ("000-0000") takes no digit
      }
    } else {
      if (IsSym(t, '?') || underscore) {
        rev += ' ';
      } else if (IsSym(t, '0')) {
        rev += '0';
      } else if (!IsSym(t, '#')) {
        // Between zero-filled places ("0,005", "000-0005") the text still shows.
        bool zeroLeft = false;
        for (size_t j = digitStart; j < R && !zeroLeft; ++j) zeroLeft = IsSym(tokens[j], '0');
        if (zeroLeft) put(t.kind == CommaSign && !S.empty() ? S : t.text);
      }
    }
  }
  for (; k < D.size(); ++k) {
    if (k > 0 && k % 3 == 0 && !S.empty()) put(S);
    rev += D[D.size() - 1 - k];
  }
  std::reverse(rev.begin(), rev.end());
  out.insert(0, PrefixText(digitStart) + rev);
  if (ShowMinus(valueClass, number)) out.insert(0, 1, '-');
}

bool FormatCode::RenderScientific(int valueClass, double number, std::string& out) {
  const size_t n = tokens.size();
  size_t ei = n;
  for (size_t i = 0; i < n && ei == n; ++i)
    if (tokens[i].kind == ExponentSign) ei = i;
  if (ei == n) return false;
  const bool plusShown = tokens[ei].text == "e+";
  size_t j = ei + 1;
  if (j < n && (IsSym(tokens[j], '+') || IsSym(tokens[j], '-'))) ++j;
  size_t expZeros = 0, expHolders = 0;
  // Digits other than "0" after the sign ("E+999") are exponent places too:
  // printed as text they would read as part of the exponent.
  auto fixedPlace = [](const Token& t) {
    return t.kind == SymbolChar && t.text.size() == 1 && t.text[0] >= '0' && t.text[0] <= '9';
  };
  for (; j < n && (IsDigitHolder(tokens[j]) || fixedPlace(tokens[j])); ++j) {
    ++expHolders;
    if (fixedPlace(tokens[j])) ++expZeros;
  }
  if (expHolders == 0) return false;

  size_t digitStart = ei;
  for (size_t i = 0; i < ei && digitStart == ei; ++i)
    if (IsPlaceholder(tokens[i])) digitStart = i;
  if (digitStart == ei) return false;
  size_t pointIdx = ei;
  for (size_t i = digitStart; i < ei && pointIdx == ei; ++i)
    if (IsSym(tokens[i], '.')) pointIdx = i;
  int intHolders = 0, intZeros = 0;
  bool firstIsHash = false;
  for (size_t i = digitStart; i < pointIdx; ++i) {
    if (!IsPlaceholder(tokens[i])) continue;
    if (intHolders == 0) firstIsHash = IsSym(tokens[i], '#');
    ++intHolders;
    if (IsSym(tokens[i], '0')) ++intZeros;
  }
  std::string holders;
  for (size_t i = pointIdx + 1; i < ei && IsPlaceholder(tokens[i]); ++i) holders += tokens[i].text[0];
  // Seventeen significant digits are all a double has; more places show zeros.
  constexpr size_t kMaxPlaces = 30;
  if (holders.size() > kMaxPlaces || intHolders > static_cast<int>(kMaxPlaces)) return false;
  const int power = static_cast<int>(holders.size());
  const int width = std::max(1, intHolders);
  // "##0.0E+0": the exponent moves in steps of the integer width.
  const bool engineering = width > 1 && firstIsHash;

  std::string digits;
  int exponent = 0;
  const double a = std::fabs(number);
  auto scientific = [&](int precision) {
    char buf[128];
    auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, precision);
    std::string text(buf, res.ptr);
    size_t e = text.find('e');
    exponent = std::atoi(text.c_str() + e + 1);
    digits.clear();
    for (size_t i = 0; i < e; ++i)
      if (text[i] != '.') digits += text[i];
  };
  int shift = 0;
  if (a == 0) {
    digits.assign(static_cast<size_t>(power) + 1, '0');
  } else if (!engineering) {
    shift = width - 1;
    scientific(power + shift);
  } else {
    scientific(power);
    for (int pass = 0; pass < 2; ++pass) {
      shift = ((exponent % width) + width) % width;
      scientific(power + shift);
    }
  }
  exponent -= shift;
  std::string intText = digits.substr(0, static_cast<size_t>(shift) + 1);
  std::string fraction = digits.substr(static_cast<size_t>(shift) + 1);
  if (intText == "0" && intZeros == 0) intText.clear();
  std::string mantissa;
  AppendPadded(mantissa, intText, static_cast<size_t>(intZeros), '0');
  if (power > 0) mantissa += DecimalText(fraction, holders);

  out = PrefixText(digitStart);
  if (ShowMinus(valueClass, number)) out.insert(0, 1, '-');
  out += mantissa;
  out += exponentUpper ? 'E' : 'e';
  if (exponent < 0)
    out += '-';
  else if (plusShown)
    out += '+';
  AppendPadded(out, std::to_string(std::abs(exponent)), expZeros, '0');
  out += suffix;
  out += TextAfter(j);
  return true;
}

bool FormatCode::RenderFraction(int valueClass, double number, std::string& out) {
  const size_t n = tokens.size();
  size_t si = n;
  for (size_t i = 0; i < n && si == n; ++i)
    if (tokens[i].kind == SlashSign) si = i;
  if (si == n) return false;
  // Denominator: placeholders (largest denominator by their count) or fixed digits.
  std::string denSpec;
  size_t j = si + 1;
  for (; j < n && tokens[j].kind == SymbolChar && tokens[j].text.size() == 1; ++j) {
    char c = tokens[j].text[0];
    if (!(c == '?' || c == '#' || (c >= '0' && c <= '9'))) break;
    denSpec += c;
  }
  if (denSpec.empty() || denSpec.size() > 6) return false;
  const bool fixedDen = denSpec[0] >= '1' && denSpec[0] <= '9' &&
                        denSpec.find_first_not_of("0123456789") == std::string::npos;
  if (!fixedDen && denSpec.find_first_not_of("?#0") != std::string::npos) return false;
  size_t numStart = si;
  while (numStart > 0 && IsPlaceholder(tokens[numStart - 1])) --numStart;
  if (numStart == si) return false;
  size_t intFirst = n, intLast = n;
  int intZeros = 0;
  for (size_t i = 0; i < numStart; ++i) {
    if (!IsPlaceholder(tokens[i])) continue;
    if (intFirst == n) intFirst = i;
    intLast = i;
    if (IsSym(tokens[i], '0')) ++intZeros;
  }
  const bool hasInt = intFirst != n;

  const double a = std::fabs(number);
  // Large numbers have no meaningful fraction and would overflow the search.
  if (!(a < 1e12)) return false;
  int64_t whole = 0;
  double f = a;
  if (hasInt) {
    whole = static_cast<int64_t>(std::floor(a));
    f = a - static_cast<double>(whole);
  }
  int64_t num = 0, den = 1;
  if (fixedDen) {
    den = std::strtoll(denSpec.c_str(), nullptr, 10);
    num = std::llround(f * static_cast<double>(den));
  } else {
    int64_t maxDen = 1;
    for (size_t i = 0; i < std::min<size_t>(denSpec.size(), 4); ++i) maxDen *= 10;
    --maxDen;
    double best = 2;
    for (int64_t d = 1; d <= maxDen; ++d) {
      int64_t m = std::llround(f * static_cast<double>(d));
      double err = std::fabs(f - static_cast<double>(m) / static_cast<double>(d));
      if (err < best - 1e-12) {
        best = err;
        num = m;
        den = d;
        if (err == 0) break;
      }
    }
  }
  if (hasInt && den > 0 && num >= den) {
    whole += num / den;
    num %= den;
  }

  const size_t numHolders = si - numStart;
  size_t numZeros = 0;
  for (size_t i = numStart; i < si; ++i)
    if (IsSym(tokens[i], '0')) ++numZeros;
  std::string fracText;
  std::string numDigits = std::to_string(num);
  AppendPadded(fracText, numDigits, numZeros, '0');
  if (fracText.size() < numHolders) fracText.insert(0, numHolders - fracText.size(), ' ');
  fracText += '/';
  std::string denDigits = std::to_string(den);
  fracText += denDigits;
  if (!fixedDen && denDigits.size() < denSpec.size()) fracText.append(denSpec.size() - denDigits.size(), ' ');

  std::string middle;
  std::string intText;
  if (hasInt) {
    for (size_t i = intLast + 1; i < numStart; ++i) middle += tokens[i].text;
    if (whole != 0 || num == 0) intText = std::to_string(whole);
    if (intText.empty() && intZeros > 0) intText = "0";
  }
  out = PrefixText(hasInt ? intFirst : numStart);
  if (ShowMinus(valueClass, number) && (whole != 0 || num != 0)) out.insert(0, 1, '-');
  out += intText;
  if (hasInt && num == 0)
    out.append(middle.size() + fracText.size(), ' ');  // a whole number keeps the width
  else
    out += middle + fracText;
  out += suffix;
  out += TextAfter(j);
  return true;
}

// ---- Dates and times ----------------------------------------------------------

void FormatCode::ProcessDateTokens(int valueClass, bool isNumber, double number, std::string& out,
                                   int& colourOut, bool& colourSet, bool& ok) {
  if (!(number >= 0) || !(number < kSerialLimit)) {
    ok = false;
    out.clear();
    return;
  }
  // Fractional seconds: "ss.00" shows hundredths. The digits after the
  // seconds' point are places of the second, not text.
  int secondPlaces = 0;
  bool showsSeconds = false;
  std::vector<int> placesAfter(tokens.size(), 0);
  for (size_t i = 0; i < tokens.size(); ++i) {
    const std::string& p = tokens[i].text;
    if (tokens[i].kind != DatePart || !(p == "s" || p == "ss" || p.compare(0, 2, "[s") == 0)) continue;
    showsSeconds = true;
    if (i + 1 < tokens.size() && IsSym(tokens[i + 1], '.')) {
      size_t j = i + 2;
      while (j < tokens.size() && IsSym(tokens[j], '0') && j - i - 2 < kMaxSecondPlaces) ++j;
      placesAfter[i] = static_cast<int>(j - i - 2);
      secondPlaces = std::max(secondPlaces, placesAfter[i]);
    }
  }
  // The serial is rounded to the unit the code shows (whole or fractional
  // seconds, otherwise milliseconds) before it is split into fields, so float
  // noise such as 00:29:59.9999997 shows as 00:30.
  int64_t tickScale = 1;  // ticks per second
  for (int i = 0; i < (showsSeconds ? secondPlaces : 3); ++i) tickScale *= 10;
  const int64_t ticksPerDay = 86400 * tickScale;
  int64_t serial = static_cast<int64_t>(std::floor(number));
  int64_t ticks = std::llround((number - static_cast<double>(serial)) * static_cast<double>(ticksPerDay));
  if (ticks >= ticksPerDay) {
    ticks -= ticksPerDay;
    ++serial;
  }
  const int64_t subSecond = ticks % tickScale;
  int64_t seconds = ticks / tickScale;
  const int64_t hours = seconds / 3600;
  const int64_t minutes = seconds / 60 % 60;
  seconds %= 60;

  CivilDate date;
  int64_t weekdayDays;  // days since 1970 of the calendar day whose weekday is shown
  if (serial == 60) {
    date = {1900, 2, 29};
    weekdayDays = 61 - kSerialOfEpoch;  // taken as 1 March 1900
  } else {
    weekdayDays = serial - kSerialOfEpoch + (serial < 60 ? 1 : 0);
    date = CivilFromDays(weekdayDays);
  }
  const int weekday = static_cast<int>(((weekdayDays + 4) % 7 + 7) % 7);  // 1970-01-01 was a Thursday
  const std::string yearText = std::to_string(date.year);

  out.clear();
  bool minuteMode = false;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& tok = tokens[i];
    if (tok.kind != DatePart) {
      out += tok.text;
      continue;
    }
    const std::string& p = tok.text;
    auto minuteHere = [&]() {
      if (minuteMode) return true;
      // "m" right before seconds ("mm:ss") is minutes as well, as in every
      // spreadsheet: a lap time in "mm:ss" shown with its month in front of
      // its seconds would be a wrong value, not a matter of taste.
      for (size_t j = i + 1; j < tokens.size(); ++j) {
        if (tokens[j].kind != DatePart) continue;
        return tokens[j].text == "s" || tokens[j].text == "ss" || tokens[j].text == "[s]" ||
               tokens[j].text == "[ss]";
      }
      return false;
    };
    if (p == "d") {
      out += std::to_string(date.day);
    } else if (p == "dd") {
      AppendTwoDigits(out, date.day);
    } else if (p == "ddd") {
      out += dayAbbrevs[weekday];
    } else if (p == "dddd") {
      out += dayNames[weekday];
    } else if (p == "m" || p == "mm") {
      int64_t v = minuteHere() ? minutes : date.month;
      if (p == "m")
        out += std::to_string(v);
      else
        AppendTwoDigits(out, v);
    } else if (p == "mmm") {
      if (!minuteMode) out += monthAbbrevs[date.month - 1];
    } else if (p == "mmmm") {
      out += monthNames[date.month - 1];
    } else if (p == "yy") {
      if (yearText.size() == 4) out += yearText.substr(2);
    } else if (p == "yyyy") {
      out += yearText;
    } else if (p == "h" || p == "hh") {
      int64_t shown = hours;
      if (hasAmPm) {
        shown = hours % 12;
        if (shown == 0) shown = 12;
      }
      hourShown = static_cast<int>(shown);
      if (p == "h")
        out += std::to_string(shown);
      else
        AppendTwoDigits(out, shown);
      minuteMode = true;
    } else if (p == "s" || p == "ss") {
      if (p == "s")
        out += std::to_string(seconds);
      else
        AppendTwoDigits(out, seconds);
      AppendSecondPlaces(out, subSecond, secondPlaces, placesAfter[i]);
      i += placesAfter[i] > 0 ? static_cast<size_t>(placesAfter[i]) + 1 : 0;
    } else if (p == "a/p") {
      out += hours > 11 ? "P" : "A";
    } else if (p == "am/pm") {
      out += hours > 11 ? "PM" : "AM";
    } else if (p[0] == '[') {
      // Elapsed time: "[h]" counts every hour since serial 0, "[m]" every minute.
      const size_t width = p.size() - 2;
      const int64_t totalHours = serial * 24 + hours;
      int64_t v = p[1] == 'h' ? totalHours
                  : p[1] == 'm' ? totalHours * 60 + minutes
                                : (totalHours * 60 + minutes) * 60 + seconds;
      AppendPadded(out, std::to_string(v), width, '0');
      if (p[1] == 'h') minuteMode = true;
      if (p[1] == 's') {
        AppendSecondPlaces(out, subSecond, secondPlaces, placesAfter[i]);
        i += placesAfter[i] > 0 ? static_cast<size_t>(placesAfter[i]) + 1 : 0;
      }
    }
    // Other runs ("y", "yyy", "mmmmm", "ddddd", "sss"...) add nothing.
  }
}
