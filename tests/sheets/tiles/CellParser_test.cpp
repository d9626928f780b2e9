// Cell strings: splitting, joining, content types, merge marks.
#include "sheets/tiles/CellParser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using Blocks::CellContentType;
using Blocks::CellParser;

namespace {

// Writes cell strings readably: '|' stands for the separator byte 0x13.
std::string C(std::string text) {
  // The tilde is the character that gets replaced. A "|" passes through untouched, which the merge
  // marks need because they use it between their own numbers.
  for (char& c : text)
    if (c == '~') c = CellParser::Separator;
  return text;
}

TEST(CellParserTest, MakeCellDropsTrailingEmptyParts) {
  struct Case {
    const char* name;
    CellParser::Parts parts;
    std::string cell;
  } cases[] = {
      {"all empty", {"", "", "", "", ""}, ""},
      {"value only", {"12", "", "", "", ""}, "12"},
      {"value and format", {"12", "", "B", "", ""}, C("12~~B")},
      {"formula alone", {"", "A1+1", "", "", ""}, C("~A1+1")},
      {"result and formula", {"5", "A1+1", "", "", ""}, C("5~A1+1")},
      {"format code alone", {"", "", "", "0.00", ""}, C("~~~0.00")},
      {"display alone", {"", "", "", "", "x"}, C("~~~~x")},
      {"all five", {"1", "2", "3", "4", "5"}, C("1~2~3~4~5")},
  };
  // Each case runs both ways, so these strings are shown to be the one form that both functions
  // agree on.
  for (const auto& c : cases) {
    EXPECT_EQ(CellParser::MakeCell(c.parts), c.cell) << c.name;
    EXPECT_EQ(CellParser::ParseCell(c.cell.c_str()), c.parts) << c.name;
  }
}

TEST(CellParserTest, ParseCellIgnoresSixthPartAndRewritesCanonically) {
  std::string cell = C("a~b~~~e~f");
  CellParser::Parts parts = CellParser::ParseCell(cell.c_str());
  // Four separators lead to "e", and "f" behind the fifth is ignored. Reading and rewriting such a
  // cell therefore loses that part for good.
  EXPECT_EQ(parts, (CellParser::Parts{"a", "b", "", "", "e"}));
  EXPECT_EQ(CellParser::MakeCell(parts), C("a~b~~~e"));
  // Stray separators at the end are dropped on rewrite.
  EXPECT_EQ(CellParser::MakeCell(CellParser::ParseCell(C("x~~~").c_str())), "x");
}

TEST(CellParserTest, SeparatorInsidePartIsReplacedNotSplit) {
  // The raw separator byte inside a value is what would shift the later parts by one place if it
  // were written as it is.
  std::string bad = std::string("a") + CellParser::Separator + "b";
  CellParser::Parts parts{bad, "", "FMT", "", ""};
  std::string cell = CellParser::MakeCell(parts);
  CellParser::Parts back = CellParser::ParseCell(cell.c_str());
  // The three bytes are UTF-8 for U+FFFD, the replacement character. The literal is split before
  // "b" because b is a hexadecimal digit and would otherwise be read as part of the escape.
  EXPECT_EQ(back[0], "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(back[1], "");
  EXPECT_EQ(back[2], "FMT");  // the format part stays where it was
  // A formula holding the byte stays in the formula part too.
  CellParser::Parts f{"1", bad, "", "", ""};
  // If the byte in the formula had split it, the "b" would be found here, in the format part.
  EXPECT_EQ(CellParser::ParseCellPart(CellParser::MakeCell(f).c_str(), 2), "");
}

TEST(CellParserTest, ParseCellPartAndValue) {
  std::string cell = C("12~~B");
  EXPECT_EQ(CellParser::ParseCellPart(cell.c_str(), 0), "12");
  EXPECT_EQ(CellParser::ParseCellPart(cell.c_str(), 1), "");
  EXPECT_EQ(CellParser::ParseCellPart(cell.c_str(), 2), "B");
  // An index past the last part gives an empty text, the same as a part that is present but empty.
  EXPECT_EQ(CellParser::ParseCellPart(cell.c_str(), 7), "");
  // Asking for a single part is not limited to the five known ones, whereas ParseCell stops after
  // five.
  EXPECT_EQ(CellParser::ParseCellPart(C("a~b~c~d~e~f").c_str(), 5), "f");
  EXPECT_EQ(CellParser::ParseCellValue("plain text"), "plain text");
  EXPECT_EQ(CellParser::ParseCellValue(C("5~A1+1")), "5");
  EXPECT_EQ(CellParser::ParseCellValue(C("~A1")), "");
}

TEST(CellParserTest, ContentTypes) {
  // An optional sign and digits make a Number, and one decimal point with at least one digit makes
  // a DecimalNumber, also at either end as in ".5" and "5.". What is left is TextNumber if it ends
  // in a digit, like "Item12" or "1,000", and otherwise Text, like "12a".
  struct Case {
    std::string value;
    CellContentType type;
  } cases[] = {
      {"12", CellContentType::Number},        {"-7", CellContentType::Number},
      {"+7", CellContentType::Number},        {"1.5", CellContentType::DecimalNumber},
      {".5", CellContentType::DecimalNumber}, {"5.", CellContentType::DecimalNumber},
      {"-", CellContentType::Text},           {".", CellContentType::Text},  // a lone sign or point is no number
      {"-.5", CellContentType::DecimalNumber},
      {"1.2.3", CellContentType::TextNumber}, {"Item12", CellContentType::TextNumber},
      {"12a", CellContentType::Text},         {" 12", CellContentType::TextNumber},
      {"1e5", CellContentType::TextNumber},   {"1,000", CellContentType::TextNumber},
      {"", CellContentType::Empty},           {"abc", CellContentType::Text},
  };
  for (const auto& c : cases) {
    // Format and number format code are always filled in, so the empty value shows that they do
    // not count as content.
    CellParser::Parts parts{c.value, "", "B", "0.00", ""};
    EXPECT_EQ(CellParser::GetCellType(parts), c.type) << "'" << c.value << "'";
    // The overload for cell strings must agree with the one for split parts.
    EXPECT_EQ(CellParser::GetCellType(CellParser::MakeCell(parts).c_str()), c.type) << c.value;
    // Any formula wins over the value.
    parts[1] = "A1";
    // This holds for the empty value too: a formula without a result is still a formula.
    EXPECT_EQ(CellParser::GetCellType(parts), CellContentType::Formula) << c.value;
  }
  CellContentType type = CellContentType::Empty;
  // This overload gives the type through its second argument. It starts as Empty so that a call
  // that leaves it alone is noticed.
  CellParser::ParseCell(C("3.5~~B").c_str(), type);
  EXPECT_EQ(type, CellContentType::DecimalNumber);
}

TEST(CellParserTest, ContentTests) {
  // Content means a value or a formula. A format alone, as in "~~B", or bare separators leave the
  // cell without content.
  struct Case {
    std::string cell;
    bool hasContent;
    bool isFormula;
  } cases[] = {
      {"", false, false},        {C("~~B"), false, false}, {C("~A1"), true, true},
      {"x", true, false},        {C("~~"), false, false},  {C("5~A1"), true, true},
      {C("5~~B"), true, false},  {"5", true, false},       {C("~"), false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CellParser::HasContent(c.cell), c.hasContent) << c.cell;
    EXPECT_EQ(CellParser::NoContent(c.cell), !c.hasContent) << c.cell;
    EXPECT_EQ(CellParser::IsFormula(c.cell.c_str()), c.isFormula) << c.cell;
  }
}

TEST(CellParserTest, SplitTextString) {
  // Just the digits at the very end are split off: "a1b22" keeps its 1 in the head, and "Q3x" has
  // none to give. They stay text, so "007" keeps its zeros.
  struct Case {
    std::string text, head, digits;
  } cases[] = {
      {"Item12", "Item", "12"}, {"Q3x", "Q3x", ""}, {"2024", "", "2024"},
      {"A007", "A", "007"},     {"", "", ""},       {"a1b22", "a1b", "22"},
  };
  for (const auto& c : cases) {
    auto [head, digits] = CellParser::SplitTextString(c.text);
    EXPECT_EQ(head, c.head) << c.text;
    EXPECT_EQ(digits, c.digits) << c.text;
  }
}

TEST(CellParserTest, MergeDetails) {
  // The kind is 0 for a master and 1 for a covered cell; any other, like M2, is refused. A mark
  // without a first number, like "M0", is refused as well, while a missing second number is
  // accepted. Too large a number stops at INT32_MAX although the outputs are unsigned and could
  // hold more.
  struct Case {
    std::string cell;
    int kind;
    unsigned first, second;
  } cases[] = {
      {C("v~~M0|3|2B"), 0, 3, 2},
      {C("~~M1|0|4"), 1, 0, 4},
      {C("~~BIM0|12|7"), 0, 12, 7},  // style tokens in front of the mark
      {C("~~M0|5"), 0, 5, 0},         // missing second number reads as 0
      {C("~~M0|2|3|9"), 0, 2, 3},     // a second "|" ends the reading
      {C("~~M1|99999999999999999999|7"), 1, INT32_MAX, 7},  // too long: saturates
      {C("~~BI"), -1, 99, 99},
      {C("~~MX"), -1, 99, 99},
      {C("~~M0"), -1, 99, 99},
      {C("~~M2|1|1"), -1, 99, 99},
      {C("~~MXM0|1|1"), -1, 99, 99},  // only the first M is looked at
      {"x", -1, 99, 99},
      {C("~~~M0|1|1"), -1, 99, 99},   // a mark in the format code part is not found
      {C("~~~~M0|1|1"), -1, 99, 99},  // nor in the display part
  };
  for (const auto& c : cases) {
    // The 99s are reset for each case. Where -1 is expected they must still be there, which shows
    // that a refused mark leaves the caller's variables untouched.
    unsigned first = 99, second = 99;
    EXPECT_EQ(CellParser::GetMergeDetails(c.cell.c_str(), first, second), c.kind) << c.cell;
    EXPECT_EQ(first, c.first) << c.cell;
    EXPECT_EQ(second, c.second) << c.cell;
  }
}

}  // namespace
