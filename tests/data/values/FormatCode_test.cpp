// Format codes: sections, tokens, numbers, fractions, exponents, dates, summaries.
#include "data/values/FormatCode.h"

#include <gtest/gtest.h>

#include <thread>
#include <utility>

namespace {

struct RenderCase {
  const char* value;
  const char* code;
  const char* out;
  bool ok = true;
};

void ExpectRender(FormatCode& fc, const RenderCase& c) {
  std::string out = "untouched";
  int colour = -1;
  bool colourSet = false, ok = false;
  fc.ApplyFormat(c.value, c.code, out, colour, colourSet, ok);
  EXPECT_EQ(out, c.out) << "'" << c.value << "' with '" << c.code << "'";
  EXPECT_EQ(ok, c.ok) << "'" << c.value << "' with '" << c.code << "'";
}

TEST(FormatCodeTest, SectionsAndValueKinds) {
  FormatCode fc;
  const RenderCase cases[] = {
      {"1234.5", "#,##0.00", "1,234.50"},
      {"1234.5", "", "1234.5"},
      {"1234.5", "General", "1234.5"},
      {"0.30000000000000004", "", "0.3"},
      {"0.0000001", "General", "0"},
      {"abc", "0.00", "abc"},
      {"+5", "0.00", "+5"},
      {" 5", "0.00", " 5"},
      {"nan", "0.00", "", false},
      {"NaN", "", "", false},
      {"-5", "0.00;(0.00)", "(5.00)"},
      {"-5", "0;", "-5"},
      {"-5", "0;0", "5"},
      {"0", "0.00;(0.00);\"zero\"", "zero"},
      {"-0", "0.00;(0.00);\"zero\"", "zero"},
      {"0", "0.00;-0.00", "0.00"},
      {"5", "*-0", "*-5"},
      {"5", "\\$0", "\\$5"},
      // A ";" inside quoted text belongs to the text.
      {"5", "\"a;b\"0", "a;b5"},
      {"-5", "\"x;y\"0;\"neg \"0", "neg 5"},
      // A section of text only shows its text, whatever the number.
      {"5", "\"x\"", "x"},
      {"-5", "0;\"neg\"", "neg"},
      {"5", "\"big\";\"small\"", "big"},
      {"0", "0;0;\"none\"", "none"},
      // Text after a fourth ";" is dropped.
      {"5", "0;0;0;@;junk", "5"},
      {"5", "[Blue]General", "5"},
      {"1e5", "0", "100000"},
      {"inf", "0.00", "inf"},
      {"-inf", "0.00", "-inf"},
  };
  for (const auto& c : cases) ExpectRender(fc, c);

  // An empty value leaves every output as it was.
  std::string out = "keep";
  int colour = 7;
  bool colourSet = true, ok = true;
  fc.ApplyFormat("", "0.00", out, colour, colourSet, ok);
  EXPECT_EQ(out, "keep");
  EXPECT_EQ(colour, 7);
  EXPECT_TRUE(colourSet);
  EXPECT_TRUE(ok);
}

TEST(FormatCodeTest, ColoursAndConditions) {
  struct Case {
    const char* value;
    const char* code;
    const char* out;
    bool coloured;
    int colour;
  } cases[] = {
      {"5", "[Red]0.00", "5.00", true, 0xFF0000},
      {"5", "[RED]0.00", "5.00", true, 0xFF0000},
      {"5", "[red]0.00", "5.00", true, 0xFF0000},
      {"-5", "0;[Blue]0", "5", true, 0x0000FF},
      {"5", "0;[Blue]0", "5", false, 0},
      {"5", "[Color10]0", "5", false, 0},
      {"5", "[Magenta]0", "5", true, 0xFF00FF},
      {"1234.5", "[Blue]General", "1234.5", true, 0x0000FF},
      // A colour with a condition renders the number, in the colour.
      {"5", "[Red][>0]0.00", "5.00", true, 0xFF0000},
      {"5", "[>0][Green]0.00", "5.00", true, 0x00FF00},
      {"-5", "[Red][>0]0.00", "-5", false, 0},
      {"5", "[>3]0.00", "5.00", false, 0},
      {"2", "[>3]0.00", "2", false, 0},
      {"2", "[=2]0.00", "2.00", false, 0},
      {"15", "[<10]0.0", "15", false, 0},
      {"100", "[<=100]0.0", "100.0", false, 0},
      {"150", "[<=100]0.0", "150", false, 0},
      {"7", "[<>7]0.0", "7", false, 0},
      {"8", "[>=8]0.0", "8.0", false, 0},
      {"8", "[>x]0.0", "8.0", false, 0},  // an unreadable condition does not filter
      // Date sections never report a colour.
      {"45000", "[Red]d/m", "15/3", false, 0},
  };
  for (const auto& c : cases) {
    FormatCode fc;
    std::string out;
    int colour = 0;
    bool colourSet = false, ok = false;
    fc.ApplyFormat(c.value, c.code, out, colour, colourSet, ok);
    EXPECT_EQ(out, c.out) << c.value << " with " << c.code;
    EXPECT_TRUE(ok) << c.code;
    EXPECT_EQ(colourSet, c.coloured) << c.value << " with " << c.code;
    if (c.coloured) {
      EXPECT_EQ(colour, c.colour) << c.code;
    }
  }
}

TEST(FormatCodeTest, ShortFormReportsOutcome) {
  FormatCode fc;
  std::string out = "x";
  EXPECT_FALSE(fc.ApplyFormat("5", "", out));
  EXPECT_EQ(out, "");
  out = "x";
  EXPECT_FALSE(fc.ApplyFormat("", "0.00", out));
  EXPECT_EQ(out, "");
  EXPECT_TRUE(fc.ApplyFormat("5", "[Red]0.00", out));
  EXPECT_EQ(out, "5.00");
  EXPECT_TRUE(fc.lastHasColour);
  EXPECT_EQ(fc.lastColour, 0xFF0000);
  EXPECT_FALSE(fc.ApplyFormat("-1", "yyyy", out));
  EXPECT_EQ(out, "");
  EXPECT_TRUE(fc.ApplyFormat("45000", "yyyy", out));
  EXPECT_EQ(out, "2023");
}

TEST(FormatCodeTest, Tokens) {
  using T = FormatCode::Token;
  struct Case {
    const char* section;
    std::vector<T> tokens;
  } cases[] = {
      {"0.00E+00",
       {{55, "0"}, {55, "."}, {55, "0"}, {55, "0"}, {56, "e+"}, {55, "+"}, {55, "0"}, {55, "0"}}},
      {"#,##0_)", {{55, "#"}, {58, ","}, {55, "#"}, {55, "#"}, {55, "0"}, {59, "_"}, {55, ")"}}},
      // The byte after a closing quote or a date run reads as plain text.
      {"dd\"th\"", {{51, "dd"}, {60, "\""}, {60, "t"}, {51, "h"}, {60, "\""}}},
      {"hhmm", {{51, "hh"}, {60, "m"}, {51, "m"}}},
      {"Dd", {{51, "d"}, {60, "d"}}},
      {"[h]:mm", {{51, "[h]"}, {55, ":"}, {51, "mm"}}},
      {"h AM/PM", {{51, "h"}, {55, " "}, {51, "am/pm"}}},
      {"h a/p", {{51, "h"}, {55, " "}, {51, "a/p"}}},
      {"\"kg\" 0", {{10, "kg"}, {55, " "}, {55, "0"}}},
      {"\"\"0", {{10, ""}, {55, "0"}}},
      {"0\"open", {{55, "0"}}},
      {"General 0", {{53, "General"}}},
      {"xbz0", {{60, "x"}, {60, "b"}, {60, "z"}, {55, "0"}}},
      {"axg0", {{60, "x"}, {55, "0"}}},  // lone a and g vanish
      {"\xE2\x82\xAC" "0", {{55, "\xE2"}, {55, "\x82"}, {55, "\xAC"}, {55, "0"}}},
      {"0/0", {{55, "0"}, {54, "/"}, {55, "0"}}},
      {"[Red]0%", {{55, "0"}}},
      {"0[unterminated", {{55, "0"}}},
  };
  for (const auto& c : cases) {
    FormatCode fc;
    fc.ParseSection(c.section);
    ASSERT_EQ(fc.tokens.size(), c.tokens.size()) << c.section;
    for (size_t i = 0; i < c.tokens.size(); ++i) {
      EXPECT_EQ(fc.tokens[i].kind, c.tokens[i].kind) << c.section << " token " << i;
      EXPECT_EQ(fc.tokens[i].text, c.tokens[i].text) << c.section << " token " << i;
    }
  }
}

TEST(FormatCodeTest, SectionFlags) {
  FormatCode fc;
  fc.ParseSection("[Red][>=10]#,##0.0%");
  EXPECT_TRUE(fc.hasColour);
  EXPECT_TRUE(fc.hasCondition);
  EXPECT_EQ(fc.conditionOp, ">=");
  EXPECT_EQ(fc.conditionValue, 10);
  EXPECT_TRUE(fc.hasPercent);
  EXPECT_TRUE(fc.hasThousands);
  EXPECT_FALSE(fc.hasDate);
  fc.ResetFormatCode();
  EXPECT_FALSE(fc.hasColour || fc.hasCondition || fc.hasPercent || fc.hasThousands);
  fc.tokens.clear();
  fc.ParseSection("[<1e3]0.00E+0 ?/?");
  EXPECT_EQ(fc.conditionValue, 1000);
  EXPECT_TRUE(fc.hasExponent);
  EXPECT_TRUE(fc.hasSlash);
  EXPECT_FALSE(fc.conditionInvalid);
  fc.ParseSection("[>abc]0");
  EXPECT_TRUE(fc.conditionInvalid);
  fc.ParseSection("General");
  EXPECT_TRUE(fc.isGeneral);
  fc.ResetFormatCode();
  fc.ParseSection("yyyy AM/PM");
  EXPECT_TRUE(fc.hasDate);
  EXPECT_TRUE(fc.hasAmPm);

  fc.SplitSections("a;\"b;c\";d");
  EXPECT_EQ(fc.sections, (std::vector<std::string>{"a", "\"b;c\"", "d", ""}));
  fc.SplitSections("");
  EXPECT_EQ(fc.sections.size(), 4u);
}

TEST(FormatCodeTest, NumberPlaceholders) {
  FormatCode fc;
  const RenderCase cases[] = {
      {"1234.5", "#,##0.00", "1,234.50"},
      {"-1234.5", "#,##0.00", "-1,234.50"},
      {"0", "#,##0.00", "0.00"},
      {"1234567", "#,##0", "1,234,567"},
      {"-1234567", "#,##0", "-1,234,567"},
      {"1234567", "# ##0", "1 234 567"},
      {"5", "0,000", "0,005"},
      {"1234", "$#,##0", "$1,234"},
      {"-1234", "$#,##0", "-$1,234"},
      {"1234", "#,##0,k", "1,234,k"},
      {"1234", "#,#", "1,234"},
      {"1.999", "0.00", "2.00"},
      {"9.96", "0.0", "10.0"},
      {"1234.567", "0.0", "1234.6"},
      {"1.005", "0.00", "1.01"},
      {"0.30000000000000004", "0.00", "0.30"},
      {"2.5", "0", "3"},
      {"-2.5", "0", "-3"},
      {"0.4", "#", "0"},
      {"0.5", "#.00", ".50"},
      {"0.5", ".00", ".50"},
      // "#" after the point shows the digits that are there.
      {"3.14159", "#.##", "3.14"},
      {"3.1", "#.##", "3.1"},
      {"3", "0.##", "3."},
      {"1.5", "0.0#", "1.5"},
      {"1.56", "0.0#", "1.56"},
      {"1.5", "0.0?", "1.5 "},
      {"0.256", "0%", "26%"},
      {"5", "0.00%", "500.00%"},
      {"0.123", "0.0%", "12.3%"},
      {"0.5", "%0", "50%"},  // the sign always follows the digits
      {"-5", "00", "-05"},
      {"-0.001", "0.00", "-0.00"},
      {"12", "0_)", "12 "},
      {"-12", "0_);(0)", "(12)"},
      {"5", "??0", "??5"},
      {"5", "0.00 \"kg\"", "5.00 kg"},
      {"5", "0 \"kg\"", "5 kg"},
      {"5", "0.", "5."},
      {"5", "\"Total: \"0", "Total: 5"},
      // Literals among the digits keep every digit.
      {"5551234", "000-0000", "555-1234"},
      {"5", "000-0000", "000-0005"},
      {"123456789", "000-000-000", "123-456-789"},
      {"1234.5", "#,##0.00_);[Red](#,##0.00)", "1,234.50 "},
      {"-1234.5", "$#,##0.00_);[Red]($#,##0.00)", "($1,234.50)"},
      {"1e200", "0.00", "1.00e+200"},
      {"12345678901234567890", "0", "12345678901234567168"},
  };
  for (const auto& c : cases) ExpectRender(fc, c);
}

TEST(FormatCodeTest, FractionsAndExponents) {
  FormatCode fc;
  const RenderCase cases[] = {
      {"3.75", "0 ?/?", "3 3/4"},
      {"-3.75", "0 ?/?", "-3 3/4"},
      {"2.5", "# ?/?", "2 1/2"},
      {"3", "# ?/?", "3    "},
      {"0.75", "?/?", "3/4"},
      {"1.75", "?/?", "7/4"},
      {"0.3", "# ?/8", " 2/8"},
      {"3.14159", "# ?""?/?""?", "3 14/99"},
      {"3.142857", "# ?""?/?""?", "3  1/7 "},
      {"0.333333333333333", "?""?/?""?""?", " 1/3  "},
      {"0.9999", "# ?/?", "1    "},
      {"12345", "0.00E+00", "1.23E+04"},
      {"-12345", "0.00E+00", "-1.23E+04"},
      {"0.000123", "0.00E+00", "1.23E-04"},
      {"0", "0.00E+00", "0.00E+00"},
      {"9.999", "0.00E+00", "1.00E+01"},
      {"12345", "0.0E-0", "1.2E4"},
      {"0.000123", "0.0e-0", "1.2e-4"},
      {"12345", "##0.0E+0", "12.3E+3"},
      {"1234567", "##0.0E+0", "1.2E+6"},
      {"12345", "00.0E+0", "12.3E+3"},
      {"12345", "0E+0 \"m\"", "1E+4 m"},
      // Codes too large for a fraction or an exponent fall back to digits.
      {"1e13", "0 ?/?", "10000000000000"},
      {"5", "0/12345678", "5"},
  };
  for (const auto& c : cases) ExpectRender(fc, c);
}

TEST(FormatCodeTest, DatesAndTimes) {
  FormatCode fc;
  const RenderCase cases[] = {
      {"45000.75", "dd/mm/yyyy hh:mm", "15/03/2023 18:00"},
      {"45000", "dddd d mmmm yyyy", "Wednesday 15 March 2023"},
      {"45000", "ddd d mmm yy", "Wed 15 Mar 23"},
      {"0.5", "h:mm AM/PM", "12:00 PM"},
      {"0.25", "h:mm am/pm", "6:00 AM"},
      {"0.75", "hh:mm a/p", "06:00 P"},
      {"0.5", "h AM/PM x", "12 PM x"},
      {"45000.99999", "ddd d mmm yy h:mm:ss a/p", "Wed 15 Mar 23 11:59:59 P"},
      {"60", "d/m/yyyy", "29/2/1900"},
      {"61", "d/m/yyyy", "1/3/1900"},
      {"59", "d/m/yyyy", "28/2/1900"},
      {"1", "dddd d/m/yyyy", "Monday 1/1/1900"},
      {"60", "ddd", "Thu"},
      {"0", "d mmm yyyy", "31 Dec 1899"},
      {"25569", "yyyy-mm-dd", "1970-01-01"},
      {"44048", "m/d/yyyy", "8/5/2020"},
      {"2958465", "dd/mm/yyyy", "31/12/9999"},
      {"3000000", "yyyy yy", "10113 "},
      {"-1", "yyyy", "", false},
      {"1e300", "yyyy", "", false},
      {"0.000115", "s ss", "10 10"},
      {"0.5", "hhmm", "12m0"},
      {"0.75", "hh:mm mmm m", "18:00  0"},
      {"45000", "yyy|mmmmm|ddddd|y", "|||"},
      {"45000", "mm", "03"},
      // Rounded seconds carry into the minutes, hours and date.
      {"0.99999999", "d/m/yyyy hh:mm:ss", "1/1/1900 00:00:00"},
      {"0.0006944386574", "h:mm:ss", "0:01:00"},
      {"45000.5", "dd \"at\" hh", "15 at 12"},
      {"45000.5", "0.00 dd", "0.00 15"},
  };
  for (const auto& c : cases) ExpectRender(fc, c);

  std::string out;
  fc.ApplyFormat("0.75", "h AM/PM", out);
  EXPECT_EQ(fc.hourShown, 6);
}

// A bracketed run is elapsed time, and "m" or "mm" right before a seconds part
// is minutes, as every spreadsheet reads them: read the other way, a duration
// of a day and a half in "[h]:mm" would show as ":01" (the brackets dropped and
// "mm" the month), and a lap time in "mm:ss" as its month and seconds, which
// are plainly wrong values for the times these codes are written to show.
TEST(FormatCodeTest, ElapsedTimeAndMinutesBeforeSecondsShowTheTimeTheyAreWrittenFor) {
  FormatCode fc;
  const RenderCase cases[] = {
      {"1.5", "[h]:mm", "36:00"},
      {"1.5", "[hh]:mm:ss", "36:00:00"},
      {"1.5", "[mm]", "2160"},
      {"0.5", "[ss]", "43200"},
      {"2.25", "[h]", "54"},
      {"45000.5", "[h]", "1080012"},
      {"0.0104166666666667", "mm:ss", "15:00"},
      {"0.0104166666666667", "m:s", "15:0"},
      {"45000.0104166666666667", "mm:ss", "15:00"},
      // Only a seconds part right after makes it minutes: the month otherwise.
      {"45000.0104166666666667", "mm yyyy", "03 2023"},
      {"45000.0104166666666667", "mm yyyy ss", "03 2023 00"},
  };
  for (const auto& c : cases) ExpectRender(fc, c);
}

// Outputs that once disagreed with spreadsheet practice in plain ways: each row
// is the smallest input that showed the fault.
TEST(FormatCodeTest, PlainFaultsStaySound) {
  FormatCode fc;
  const RenderCase cases[] = {
      // A value that fails the section's condition never shows as empty text.
      {"0", "[>3]0.00", "0"},
      {"0", "[Red][>0]0.00", "0"},
      {"0.0", "[>3]0.00", "0"},
      {"0e5", "[>3]0.00", "0e5"},
      {"-0", "[>3]0.00", "-0"},
      // Float noise in the serial does not show a time one unit early.
      {"36526.0208333333", "yyyy-mm-dd hh:mm", "2000-01-01 00:30"},
      {"0.041666666", "[h]:mm", "1:00"},
      {"0.0416666666666667", "h:mm:ss", "1:00:00"},
      // Digits after the seconds' point are fractions of the second, rounded
      // and carried into the seconds, minutes, hours and date.
      {"2.3456789", "h:mm:ss.00", "8:17:46.66"},
      {"0.000688657407407407", "ss.00", "59.50"},
      {"0.0000173611111111111", "s.000", "1.500"},
      {"0.99999999", "d hh:mm:ss.00", "1 00:00:00.00"},
      {"0.0000173611111111111", "[ss].0", "01.5"},
      {"0.5", "hh:mm:ss.", "12:00:00."},
      // "?" is a digit place that pads with a space on the left of the number.
      {"3.14159", "?.??", "3.14"},
      {"5", "???", "  5"},
      {"12.5", "???.??", " 12.5 "},
      {"1234", "?,???", "1,234"},
      {"1234", "#??0", "1234"},
      // The exponent of a number too long for fixed notation stays with its digits.
      {"1e308", "0.00 \"kg\"", "1.00e+308 kg"},
      {"1e300", "0%", "1e+302%"},
      // A fraction code whose denominator is too wide shows its integer part.
      {"0", "# ?/???????", "0 "},
      {"-0.000001", "# ?/???????", "-0 "},
      {"0", "#/1234567", "0"},
      {"-0.000001", "#/1234567", "-0"},
      {"2.5", "# ?/???????", "2 "},
      {"0", "?/9999999", "0"},
      {"-0.000001", "?/9999999", "-0"},
      {"12.5", "?/9999999", "12"},
      {"0", "?\?/99999999", " 0"},
      // Exponent places written as other digits, or none at all.
      {"0", "0.00E+999", "0.00E+000"},
      {"12345", "0.00E+999", "1.23E+004"},
      {"5", "0.00E+", "5.00E+"},
  };
  for (const auto& c : cases) ExpectRender(fc, c);

  // A failed condition reports no colour, also in the worksheet form.
  std::string out;
  EXPECT_TRUE(fc.ApplyFormat("0", "[Red][>0]0.00", out));
  EXPECT_EQ(out, "0");
  EXPECT_FALSE(fc.lastHasColour);
}

TEST(FormatCodeTest, ShortFormSetsColourOnEveryCall) {
  FormatCode fc;
  std::string out;
  ASSERT_TRUE(fc.ApplyFormat("5", "[Red]0", out));
  EXPECT_TRUE(fc.lastHasColour);
  EXPECT_EQ(fc.lastColour, 0xFF0000);
  const char* plain[] = {"0", "0;[Blue]0", "yyyy", "[Blue]0;0"};
  const char* values[] = {"5", "5", "45000", "-5"};
  for (size_t i = 0; i < std::size(plain); ++i) {
    ASSERT_TRUE(fc.ApplyFormat("5", "[Red]0", out));
    EXPECT_TRUE(fc.ApplyFormat(values[i], plain[i], out)) << plain[i];
    EXPECT_FALSE(fc.lastHasColour) << plain[i];
    EXPECT_EQ(fc.lastColour, 0) << plain[i];
  }
}

TEST(FormatCodeTest, InstanceCarriesNothingBetweenCalls) {
  // The same instance must give the same text whatever it formatted before.
  FormatCode fresh, used;
  const RenderCase warmups[] = {{"5", "[Red][<3]0.0%;[Blue]0", ""}, {"0.5", "hh:mm AM/PM", ""}, {"1", "0.00E+00", ""}};
  const RenderCase checks[] = {{"5", "0.00", "5.00"}, {"0.5", "h:mm", "12:00"}, {"-2", "0", "-2"}};
  for (const auto& w : warmups) {
    std::string out;
    used.ApplyFormat(w.value, w.code, out);
  }
  for (const auto& c : checks) {
    std::string a, b;
    int ca = 0, cb = 0;
    bool sa = false, sb = false, oa = false, ob = false;
    fresh.ApplyFormat(c.value, c.code, a, ca, sa, oa);
    used.ApplyFormat(c.value, c.code, b, cb, sb, ob);
    EXPECT_EQ(a, c.out);
    EXPECT_EQ(b, c.out) << c.code;
    EXPECT_FALSE(sb) << c.code;
  }
}

// Odd and damaged codes must render something for every number without
// failing, and the same text on every call.
TEST(FormatCodeTest, OddCodesAlwaysRender) {
  const char* codes[] = {
      "", ";", ";;;;;;", "\"", "[", "[>", "[Red", "]", "0.0.0", "...", "#,,,", ",,,0",
      "?/", "/?", "0/", "0 /0", "?/0", "E+", "0E+", "0.0E", "e-#", "0.00000000000000000000000000000000000000E+0",
      "0.0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000",
      "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000",
      "##0.00E+00;(##0.00E+00)", "[<0]0;[>0]0", "\xE2\x82\xAC#,##0.00", "@", "General;General",
      "\"\"\"\"", "(((0)))", "0_0_0", "??,???.??", "# ?????\?/??????", "-0-", "%%%0%",
  };
  const char* values[] = {"0", "-0", "1", "-1", "0.5", "123456789.987654321", "-1e-300", "1e308",
                          "-1e308", "4.9e-324", "999999999999999", "0.9999999999"};
  FormatCode fc;
  for (const char* code : codes) {
    for (const char* value : values) {
      std::string first, second;
      int colour = 0;
      bool set = false, ok = false;
      fc.ApplyFormat(value, code, first, colour, set, ok);
      EXPECT_TRUE(ok) << value << " with " << code;
      fc.ApplyFormat(value, code, second, colour, set, ok);
      EXPECT_EQ(first, second) << value << " with " << code;
    }
  }
}

// Instances share nothing but constant tables: one per thread gives the same
// texts as a single instance does.
TEST(FormatCodeTest, InstancesPerThreadAgree) {
  const std::pair<std::string, std::string> work[] = {
      {"1234.5", "#,##0.00"}, {"45000.75", "dddd dd/mm/yyyy hh:mm:ss AM/PM"}, {"-3.75", "[Red]0 ?/?;(0 ?/?)"},
      {"12345", "0.00E+00"},  {"0.256", "0.0%"},  {"1.5", "[h]:mm"}};
  std::vector<std::string> expected;
  FormatCode single;
  for (const auto& [value, code] : work) {
    std::string out;
    single.ApplyFormat(value, code, out);
    expected.push_back(out);
  }
  std::vector<int> mismatches(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      FormatCode own;
      std::string out;
      for (int round = 0; round < 500; ++round)
        for (size_t i = 0; i < std::size(work); ++i) {
          own.ApplyFormat(work[i].first, work[i].second, out);
          if (out != expected[i]) ++mismatches[t];
        }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(expected[0], "1,234.50");
  EXPECT_EQ(expected[2], "(3 3/4)");
  for (int t = 0; t < 4; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

TEST(FormatSummaryTest, Categories) {
  const std::vector<std::string> dates = {"dd/mm/yyyy", "d-mmm-yy"};
  struct Case {
    const char* code;
    int category, dateIndex, decimals;
    bool thousands, currency, negColoured, negParens, isNum;
  } cases[] = {
      {"", 0, 0, 0, false, false, false, false, false},
      {";0", 0, 0, 0, false, false, false, false, false},
      {"0", 1, 0, 0, false, false, false, false, true},
      {"0.00", 1, 0, 2, false, false, false, false, true},
      {"#,##0.00", 1, 0, 2, true, false, false, false, true},
      {"$#,##0.00", 1, 0, 2, true, true, false, false, true},
      {"#,###", 0, 0, 0, true, false, false, false, true},
      {"0;[Red](0)", 1, 0, 0, false, false, true, true, true},
      {"0;[Red]0", 1, 0, 0, false, false, true, false, true},
      {"(0);0", 1, 0, 0, false, false, false, true, true},
      {"0.00;[Red](0.00)", 1, 0, 2, false, false, true, true, true},
      {"0;-0", 1, 0, 0, false, false, false, false, true},
      // Parentheses without a colour are a standard negative style too.
      {"0;(0)", 1, 0, 0, false, false, false, true, true},
      {"0.00;(0.00)", 1, 0, 2, false, false, false, true, true},
      {"dd/mm/yyyy", 2, 0, 0, false, false, false, false, false},
      {"d-mmm-yy", 2, 1, 0, false, false, false, false, false},
      {"yyyy-mm-dd", 3, 0, 0, false, false, false, false, false},
      {"0%", 3, 0, 0, false, false, false, false, false},
      {"General", 3, 0, 0, false, false, false, false, false},
      {"0;[Blue]0", 3, 0, 0, false, false, false, false, false},
      {"0;0;0", 3, 0, 0, false, false, false, false, false},
      {"0_)", 3, 0, 0, false, false, false, false, false},
  };
  FormatCode fc;
  for (const auto& c : cases) {
    FormatSummary s = fc.GetSummary(c.code, dates);
    EXPECT_EQ(s.category, c.category) << c.code;
    EXPECT_EQ(s.dateIndex, c.dateIndex) << c.code;
    EXPECT_EQ(s.decimals, c.decimals) << c.code;
    EXPECT_EQ(s.thousands, c.thousands) << c.code;
    EXPECT_EQ(s.currency, c.currency) << c.code;
    EXPECT_EQ(s.negativeColoured, c.negColoured) << c.code;
    if (c.negColoured) {
      EXPECT_EQ(s.negativeColour, 0xFF0000) << c.code;
    }
    EXPECT_EQ(s.negativeParentheses, c.negParens) << c.code;
    EXPECT_EQ(s.isNumberFormat, c.isNum) << c.code;
  }
  // Without a list every date code is "other".
  EXPECT_EQ(fc.GetSummary("dd/mm/yyyy", {}).category, 3);
}

TEST(FormatSummaryTest, NumberShapes) {
  FormatTabDecoder decoder;
  const char* numeric[] = {"0", "0.00", "#,##0", "#,##0.00", "$#,##0.00", "(0)", "0;[Red]0",
                           "0;[Red](0)", "0.00;[Red](0.00)", "0;-0", "0;(0)", "(0);(0)", "$"};
  const char* other[] = {"0%", "General", "0;0;0", "0;[Blue]0", "0_)", "0.0x", "((0)", "0)", "d"};
  for (const char* code : numeric) EXPECT_TRUE(decoder.IsNumTab(code)) << code;
  for (const char* code : other) EXPECT_FALSE(decoder.IsNumTab(code)) << code;
}

}  // namespace
