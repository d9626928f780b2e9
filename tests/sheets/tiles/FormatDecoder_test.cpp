// Typed input decoding: what each typed shape becomes in both date modes, and
// the texts that must stay text.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "core/basics/VectorTools.h"
#include "data/values/FormatCode.h"
#include "sheets/tiles/FormatDecoder.h"

namespace {

// Midday UTC of a calendar date (tests run with TZ=UTC).
std::time_t At(int y, int m, int d)
{
  std::tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = m - 1;
  t.tm_mday = d;
  t.tm_hour = 12;
  return timegm(&t);
}

struct DecodeCase {
  const char* name;
  std::string text;
  int dmode;
  bool decoded;
  std::string value;   // compared as a number when the format shows a time
  std::string format;
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

const char* kCur = "$#,##0_);[Red]($#,##0)";
const char* kCurDec = "$#,##0.00_);[Red]($#,##0.00)";

// Today is 15 June 2025 (not a leap year) for every case.
std::vector<DecodeCase> Cases()
{
  return {
      // Numeric dates, month first.
      {"us_month_day", "8/5", 0, true, "45874", "d-mmm"},
      {"us_full_date", "8/5/2020", 0, true, "44048", "m/d/yyyy"},
      {"us_two_digit_year", "8/5/20", 0, true, "44048", "m/d/yyyy"},
      {"us_month_year", "8/2020", 0, true, "44044", "mmm-yy"},
      {"us_short_year_1900s", "8/45", 0, true, "16650", "mmm-yy"},
      {"us_day_zero_is_2000", "8/0", 0, true, "36739", "mmm-yy"},
      {"us_month_13", "13/5", 0, false, "", ""},
      {"us_day_past_month_end", "2/30/2020", 0, false, "", ""},
      {"us_feb_29_non_leap_year", "2/29", 0, false, "", ""},
      {"us_feb_29_leap_full", "2/29/2024", 0, true, "45351", "m/d/yyyy"},
      {"us_dash_date", "8-5-2020", 0, true, "44048", "m/d/yyyy"},
      {"space_separated_numbers", "8 5", 0, false, "", ""},
      {"trailing_second_separator", "8/5/", 0, false, "", ""},
      {"decimal_is_no_month", "1.5/2", 0, false, "", ""},
      // Numeric dates, day first.
      {"uk_day_month", "5/8", 1, true, "45874", "dd/mm/yyyy"},
      {"uk_full_date", "5/8/2020", 1, true, "44048", "dd/mm/yyyy"},
      {"uk_month_year", "5/13", 1, true, "41395", "dd/mm/yyyy"},
      {"uk_month_13_year", "13/2020", 1, false, "", ""},
      {"uk_feb_29_non_leap_year", "29/2", 1, false, "", ""},
      {"uk_day_past_month_end", "31/4/2020", 1, false, "", ""},
      // Year first reads the same in both modes.
      {"iso_us", "2020-08-05", 0, true, "44048", "m/d/yyyy"},
      {"iso_uk", "2020-08-05", 1, true, "44048", "m/d/yyyy"},
      {"year_first_slash_uk", "2020/8/5", 1, true, "44048", "m/d/yyyy"},
      {"year_first_month_13", "2020/13/5", 0, false, "", ""},
      {"year_before_1900", "1899/8/5", 0, false, "", ""},
      // Named months, both modes alike.
      {"named_month_day", "Aug 5", 0, true, "45874", "d-mmm"},
      {"named_month_day_uk", "Aug 5", 1, true, "45874", "d-mmm"},
      {"named_day_month", "5 Aug", 1, true, "45874", "d-mmm"},
      {"named_day_dash_month", "5-Aug", 0, true, "45874", "d-mmm"},
      {"named_lower_no_space", "aug5", 0, true, "45874", "d-mmm"},
      {"named_full_date_comma", "Aug 5, 2020", 0, true, "44048", "d-mmm-yy"},
      {"named_day_first_full", "5-Aug-2020", 1, true, "44048", "d-mmm-yy"},
      {"named_month_year", "Aug 2020", 0, true, "44044", "mmm-yy"},
      {"named_long_form", "September 9", 0, true, "45909", "d-mmm"},
      {"named_sept", "Sept 9", 0, true, "45909", "d-mmm"},
      {"named_feb_29_non_leap", "Feb 29", 0, false, "", ""},
      {"named_feb_30_is_february_1930", "Feb 30", 0, true, "10990", "mmm-yy"},
      {"named_month_alone", "Aug", 0, false, "", ""},
      {"named_partial_long_form", "Augu 5", 0, false, "", ""},
      {"named_marc", "Marc 5", 0, false, "", ""},
      {"named_trailing_comma", "Aug 5,", 0, false, "", ""},
      {"named_with_minus", "-Aug 5", 0, false, "", ""},
      {"word_is_no_date", "Monday", 0, false, "", ""},
      // Times.
      {"time_hm", "10:30", 0, true, "0.4375", "h:mm"},
      {"time_hms", "10:30:15", 0, true, "0.43767361111111114", "h:mm:ss"},
      {"time_fraction", "10:30:15.5", 0, true, "0.43767939814814816", "mm:ss.0"},
      {"time_pm", "10:30 PM", 0, true, "0.9375", "h:mm AM/PM"},
      {"time_12_am", "12:30 AM", 0, true, "0.020833333333333332", "h:mm AM/PM"},
      {"time_12_pm", "12:30 pm", 0, true, "0.5208333333333334", "h:mm AM/PM"},
      {"time_13_pm", "13:00 PM", 0, false, "", ""},
      {"time_24", "24:00", 0, false, "", ""},
      {"time_minute_60", "10:60", 0, false, "", ""},
      {"time_second_99", "10:30:99", 0, false, "", ""},
      {"time_junk_word", "10:30 xyz", 0, false, "", ""},
      {"time_trailing_number", "10:30 5", 0, false, "", ""},
      {"hour_pm", "5 PM", 0, true, "0.7083333333333334", "h:mm AM/PM"},
      {"hour_pm_no_space", "5PM", 0, false, "", ""},
      {"negative_time", "-10:30", 0, false, "", ""},
      // Dates with times.
      {"named_date_time", "Aug 5 2020 10:30", 0, true, "44048.4375", "m/d/yyyy h:mm"},
      {"numeric_date_time", "8/5/2020 10:30", 0, true, "44048.4375", "m/d/yyyy h:mm"},
      {"date_time_fraction_keeps_date", "8/5/2020 10:30:15.5", 0, true, "44048.43767939815",
       "m/d/yyyy h:mm:ss.0"},
      {"date_trailing_space", "8/5/2020 ", 0, false, "", ""},
      {"named_date_hour_only", "Aug 5 10:", 0, true, "45874", "d-mmm"},
      {"date_time_bad_minute", "8/5/2020 10:75", 0, false, "", ""},
      // Percentages.
      {"percent", "12%", 0, true, "0.12", "0%"},
      {"percent_decimals_negative", "-12.5%", 0, true, "-0.125", "0.00%"},
      {"percent_not_last", "12%3", 0, false, "", ""},
      {"percent_alone", "%", 0, false, "", ""},
      {"percent_point_alone", ".%", 0, false, "", ""},
      // Grouped numbers.
      {"grouped", "1,234", 0, true, "1234", "#,##0"},
      {"grouped_decimals_negative", "-1,234,567.89", 0, true, "-1234567.89", "#,##0.00"},
      {"grouped_short_group", "1,23", 0, false, "", ""},
      {"grouped_long_group", "1,2345", 0, false, "", ""},
      {"grouped_point_inside_group", "1,23.4", 0, false, "", ""},
      {"grouped_letter", "1,2x4", 0, false, "", ""},
      {"grouped_long_lead", "1234,567", 0, false, "", ""},
      {"grouped_trailing_comma", "1,234,", 0, false, "", ""},
      // Currency.
      {"dollar", "$5", 0, true, "5", kCur},
      {"minus_dollar", "-$5.25", 0, true, "-5.25", kCurDec},
      {"dollar_minus", "$-5.25", 0, true, "-5.25", kCurDec},
      {"dollar_grouped", "$1,234", 0, true, "1234", kCur},
      {"dollar_grouped_decimals", "$1,234.50", 0, true, "1234.50", kCurDec},
      {"lone_dollar", "$", 0, false, "", ""},
      {"dollar_point", "$.", 0, false, "", ""},
      {"dollar_date", "$8/5", 0, false, "", ""},
      // Scientific notation.
      {"scientific", "1.5E3", 0, true, "1500", ""},
      {"scientific_negative", "-1e3", 0, true, "-1000", ""},
      {"scientific_tiny_kept", "1E-20", 0, true, "1e-20", ""},
      {"scientific_leading_e", "E5", 0, false, "", ""},
      {"scientific_overflow", "1E999", 0, false, "", ""},
      // A number and one separator.
      {"number_slash", "5/", 0, true, "5", ""},
      {"number_spaces", "5   ", 0, true, "5", ""},
      {"dollar_one_space", "$5 ", 0, true, "5", ""},
      {"dollar_two_spaces", "$5  ", 0, true, "5", kCur},
      {"negative_space", "-5 ", 0, false, "", ""},
      {"blank", " ", 0, false, "", ""},
      // Not decoded at all.
      {"plain_integer", "123", 0, false, "", ""},
      {"plain_negative", "-123", 0, false, "", ""},
      {"plain_decimal", "12.5", 0, false, "", ""},
      {"two_points", "1.2.3", 0, false, "", ""},
      {"empty", "", 0, false, "", ""},
      {"plain_text", "hello", 0, false, "", ""},
  };
}

class Decoding : public testing::TestWithParam<DecodeCase> {};

TEST_P(Decoding, ValueAndFormat)
{
  const DecodeCase& c = GetParam();
  FormatDecoder decoder(At(2025, 6, 15));
  std::string value = "stale";
  std::string format = "stale";
  ASSERT_EQ(decoder.Decode(c.text, c.dmode, value, format), c.decoded);
  if (!c.decoded) return;
  EXPECT_EQ(format, c.format);
  if (c.format.find(':') != std::string::npos || c.format.find("h") != std::string::npos) {
    double got = 0, want = 0;
    ASSERT_TRUE(FormatDecoder::safe_stod(value, got)) << value;
    ASSERT_TRUE(FormatDecoder::safe_stod(c.value, want));
    EXPECT_NEAR(got, want, 1e-9);
  } else {
    EXPECT_EQ(value, c.value);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Decoding, testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FormatDecoderClock, CurrentYearIsTheCalendarYearOfToday)
{
  EXPECT_EQ(FormatDecoder(At(2025, 12, 20)).currentYear, 2025);
  EXPECT_EQ(FormatDecoder(At(2025, 12, 31)).currentYear, 2025);
  EXPECT_EQ(FormatDecoder(At(2026, 1, 1)).currentYear, 2026);
  FormatDecoder now;
  EXPECT_EQ(now.currentYear, FormatDecoder::YearOf(std::time(nullptr)));
}

TEST(FormatDecoderClock, DatesWithoutYearFollowTheClock)
{
  struct Row {
    std::time_t today;
    std::string text;
    int dmode;
    bool decoded;
    std::string value;
  };
  const Row rows[] = {
      {At(2024, 3, 1), "2/29", 0, true, "45351"},   // leap year: 29 February 2024
      {At(2024, 3, 1), "29/2", 1, true, "45351"},
      {At(2024, 3, 1), "Feb 29", 1, true, "45351"},
      {At(2025, 3, 1), "2/29", 0, false, ""},
      {At(2023, 1, 10), "Aug 1", 0, true, "45139"},
  };
  for (const Row& r : rows) {
    FormatDecoder decoder(r.today);
    std::string value, format;
    EXPECT_EQ(decoder.Decode(r.text, r.dmode, value, format), r.decoded) << r.text;
    if (r.decoded) {
      EXPECT_EQ(value, r.value) << r.text;
    }
  }
}

TEST(FormatDecoderFields, LastDateAndTimeAreKept)
{
  FormatDecoder decoder(At(2025, 6, 15));
  std::string value, format;
  ASSERT_TRUE(decoder.Decode("8/5/2020 10:30:15.25", 0, value, format));
  EXPECT_EQ(decoder.year, 2020);
  EXPECT_EQ(decoder.month, 8);
  EXPECT_EQ(decoder.day, 5);
  EXPECT_EQ(decoder.hour, 10);
  EXPECT_EQ(decoder.minute, 30);
  EXPECT_EQ(decoder.second, 15);
  EXPECT_DOUBLE_EQ(decoder.secondFraction, 0.25);
}

TEST(FormatDecoderModes, UnitedKingdomIsDayFirst)
{
  EXPECT_EQ(FormatDecoder::GetDMode("English - United Kingdom"), 1);
  EXPECT_EQ(FormatDecoder::GetDMode("English - United States"), 0);
  EXPECT_EQ(FormatDecoder::GetDMode("English - United Kingdom "), 0);
  EXPECT_EQ(FormatDecoder::GetDMode(""), 0);
}

TEST(FormatDecoderUnary, SignedTextsThatAreFormulas)
{
  struct Row {
    const char* text;
    bool formula;
  };
  const Row rows[] = {
      {"123", false}, {"-123", false}, {"12.5", false}, {"-A1", true},
      {"+5", true},   {"-5%", false},  {"-1,234", false}, {"-B2*3", true},
      {"-", false},   {"-$5", false},
  };
  FormatDecoder decoder(At(2025, 6, 15));
  for (const Row& r : rows) EXPECT_EQ(decoder.IsUnaryFormula(r.text, 0), r.formula) << r.text;
  // The probe holds the decode of the last text.
  EXPECT_FALSE(decoder.IsUnaryFormula("-12%", 0));
  EXPECT_EQ(decoder.probeValue, "-0.12");
  EXPECT_EQ(decoder.probeFormat, "0%");
}

TEST(FormatDecoderKind, PlainNumbersAreKindZero)
{
  FormatDecoder decoder(At(2025, 6, 15));
  std::string value, format;
  const std::pair<const char*, int> rows[] = {{"42", 0}, {"", 0}, {"4x", -1}, {"12%3", -1}, {"1,23", -1}};
  for (const auto& [text, kind] : rows) {
    decoder.Decode("8/5/2020", 0, value, format);
    EXPECT_FALSE(decoder.Decode(text, 0, value, format)) << text;
    EXPECT_EQ(decoder.kind, kind) << text;
  }
}

TEST(SafeNumbers, WholeTextIntegers)
{
  struct Row {
    const char* text;
    bool ok;
    int out;  // the value after the call, which starts at 77
  };
  const Row rows[] = {
      {"42", true, 42},          {"-7", true, -7},         {"12ab", false, 12}, {"", false, 77},
      {"-", false, 77},          {"x1", false, 77},        {"+3", false, 77},   {"99999999999", false, 77},
      {"2147483647", true, 2147483647},
  };
  for (const Row& r : rows) {
    int out = 77;
    EXPECT_EQ(FormatDecoder::safe_stoi(r.text, out), r.ok) << r.text;
    EXPECT_EQ(out, r.out) << r.text;
  }
}

TEST(SafeNumbers, WholeTextDoubles)
{
  struct Row {
    const char* text;
    bool ok;
    double out;
  };
  const Row rows[] = {
      {"1.5", true, 1.5}, {"-2e3", true, -2000}, {".5", true, 0.5},  {"1.5x", false, 0},
      {"", false, 0},     {"1e999", false, 0},   {"nan", false, 0}, {"1,5", false, 0},
  };
  for (const Row& r : rows) {
    double out = 0;
    EXPECT_EQ(FormatDecoder::safe_stod(r.text, out), r.ok) << r.text;
    if (r.ok) {
      EXPECT_DOUBLE_EQ(out, r.out) << r.text;
    }
  }
}

}  // namespace

namespace {

// The codes handed back must render the value the way it was typed.
TEST(FormatDecoderCodes, DecodedValuesRenderAsTyped)
{
  struct Row {
    const char* text;
    const char* shown;  // the whole text, or its start for fractional seconds
  };
  const Row rows[] = {
      {"8/5/2020", "8/5/2020"},
      {"10:30 PM", "10:30 PM"},
      {"$1,234.50", "$1,234.50 "},
      {"12%", "12%"},
      {"8/5/2020 10:30", "8/5/2020 10:30"},
      {"8/5/2020 10:30:15.5", "8/5/2020 10:30:15."},
  };
  FormatDecoder decoder(At(2025, 6, 15));
  FormatCode code;
  for (const Row& r : rows) {
    std::string value, format, shown;
    ASSERT_TRUE(decoder.Decode(r.text, 0, value, format)) << r.text;
    code.ApplyFormat(value, format, shown);
    const std::string want = r.shown;
    const bool fraction = want.back() == '.';
    EXPECT_EQ(fraction ? shown.substr(0, want.size()) : shown, want) << r.text << " -> " << value << " / " << format;
  }
}

}  // namespace

namespace {

// Random texts from the characters the decoder cares about: it never fails
// hard, and whatever it decodes is a number text.
TEST(FormatDecoderRobustness, DecodedValuesAreAlwaysNumbers)
{
  const std::string alphabet = "0123456789012345 :/-,.%$EeAaPpMmJjUuNnGgSsTt+x";
  uint64_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return uint32_t(seed >> 33);
  };
  FormatDecoder decoder(At(2025, 6, 15));
  int decoded = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const size_t length = next() % 14;
    for (size_t k = 0; k < length; ++k) text += alphabet[next() % alphabet.size()];
    std::string value, format;
    if (!decoder.Decode(text, int(next() % 2), value, format)) continue;
    ++decoded;
    double number = 0;
    EXPECT_TRUE(FormatDecoder::safe_stod(value, number)) << "'" << text << "' -> '" << value << "'";
  }
  EXPECT_GT(decoded, 100);
}

}  // namespace
