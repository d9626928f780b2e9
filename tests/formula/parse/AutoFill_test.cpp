// The fill handle: series, text-number counts, copies with moved formulas,
// backward fills, shrinking, and the patterns the source is split into.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula/parse/AutoFill.h"
#include "tests/support/TestEnv.h"

namespace auto_fill_test {

using Blocks::AutoFiller;
using Blocks::CellParser;

AutoFiller::Grid Column(const std::vector<std::string>& cells)
{
  AutoFiller::Grid g;
  for (const auto& c : cells) g.push_back({c});
  return g;
}

std::string F(const std::string& formula) { return CellParser::MakeCell({"", formula, "", "", ""}); }

// Values (or formulas, for formula cells) of every target cell in grid order.
std::vector<std::string> Shown(const AutoFiller::Grid& g)
{
  std::vector<std::string> out;
  for (const auto& row : g)
    for (const auto& cell : row) {
      CellParser::Parts p = CellParser::ParseCell(cell.c_str());
      out.push_back(p[1].empty() ? p[0] : "=" + p[1]);
    }
  return out;
}

struct FillCase {
  const char* name;
  AutoFiller::Rect source;
  std::vector<std::string> cells;  // a single column or a single row of the source
  AutoFiller::Rect target;
  std::vector<std::string> expected;
};
void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

std::vector<FillCase> FillCases()
{
  return {
      {"series_down", {0, 0, 0, 1}, {"1", "3"}, {0, 0, 0, 5}, {"1", "3", "5", "7", "9", "11"}},
      {"series_up_with_remainder", {0, 3, 0, 4}, {"1", "3"}, {0, 0, 0, 4}, {"-5", "-3", "-1", "1", "3"}},
      {"empty_inside_series", {0, 0, 0, 2}, {"1", "", "3"}, {0, 0, 0, 5}, {"1", "", "3", "5", "", "7"}},
      {"decimals_without_noise", {0, 0, 0, 1}, {"1.1", "1.2"}, {0, 0, 0, 3}, {"1.1", "1.2", "1.3", "1.4"}},
      {"least_squares_fit", {0, 0, 0, 2}, {"1", "2", "4"}, {0, 0, 0, 4}, {"1", "2", "4", "5.333333333333333", "6.833333333333333"}},
      {"single_number_repeats", {0, 0, 0, 0}, {"5"}, {0, 0, 0, 2}, {"5", "5", "5"}},
      {"single_text_number_counts", {0, 0, 0, 0}, {"Item 1"}, {0, 0, 0, 3}, {"Item 1", "Item 2", "Item 3", "Item 4"}},
      {"text_number_upward_counts_down", {0, 3, 0, 3}, {"Item 1"}, {0, 0, 0, 3}, {"Item -2", "Item -1", "Item 0", "Item 1"}},
      {"zero_padding_stays", {0, 0, 0, 0}, {"Item 007"}, {0, 0, 0, 2}, {"Item 007", "Item 008", "Item 009"}},
      {"zero_padding_upward", {0, 2, 0, 2}, {"Item 010"}, {0, 0, 0, 2}, {"Item 008", "Item 009", "Item 010"}},
      {"text_number_step_two", {0, 0, 0, 1}, {"Bin 1", "Bin 3"}, {0, 0, 0, 3}, {"Bin 1", "Bin 3", "Bin 5", "Bin 7"}},
      {"text_number_step_changes", {0, 0, 0, 2}, {"Bin 1", "Bin 2", "Bin 7"}, {0, 0, 0, 5},
       {"Bin 1", "Bin 2", "Bin 7", "Bin 1", "Bin 2", "Bin 7"}},
      {"text_number_prefix_changes", {0, 0, 0, 1}, {"Bin 1", "Box 5"}, {0, 0, 0, 3}, {"Bin 1", "Box 5", "Bin 1", "Box 5"}},
      {"runs_broken_by_text", {0, 0, 0, 4}, {"1", "2", "abc", "10", "20"}, {0, 0, 0, 9},
       {"1", "2", "abc", "10", "20", "3", "4", "abc", "30", "40"}},
      {"text_then_number_copies", {0, 0, 0, 1}, {"abc", "5"}, {0, 0, 0, 3}, {"abc", "5", "abc", "5"}},
      {"number_then_text_counts", {0, 0, 0, 1}, {"5", "abc"}, {0, 0, 0, 3}, {"5", "abc", "6", "abc"}},
      {"formula_down", {0, 0, 0, 0}, {F("A1+$B$1")}, {0, 0, 0, 3}, {"=A1+$B$1", "=A2+$B$1", "=A3+$B$1", "=A4+$B$1"}},
      {"formula_up_past_row_1", {0, 1, 0, 1}, {F("A1*2")}, {0, 0, 0, 1}, {"=#REF!*2", "=A1*2"}},
      {"two_formulas_down", {0, 0, 0, 1}, {F("A1"), F("B1")}, {0, 0, 0, 5}, {"=A1", "=B1", "=A3", "=B3", "=A5", "=B5"}},
      {"series_right", {0, 0, 1, 0}, {"1", "2"}, {0, 0, 4, 0}, {"1", "2", "3", "4", "5"}},
      {"formula_right", {0, 0, 0, 0}, {F("A1")}, {0, 0, 2, 0}, {"=A1", "=B1", "=C1"}},
      {"same_shape_and_place", {0, 0, 0, 2}, {"1", "x", "Item 4"}, {0, 0, 0, 2}, {"1", "x", "Item 4"}},
      {"number_without_digit_is_text", {0, 0, 0, 1}, {"-", "."}, {0, 0, 0, 3}, {"-", ".", "-", "."}},
      {"overlong_digit_run_copies", {0, 0, 0, 0}, {"Id 12345678901234567890"}, {0, 0, 0, 1},
       {"Id 12345678901234567890", "Id 12345678901234567890"}},
  };
}

class Fill : public testing::TestWithParam<FillCase> {};

TEST_P(Fill, TargetCells)
{
  const FillCase& c = GetParam();
  AutoFiller::Grid source;
  if (c.source[0] == c.source[2]) source = Column(c.cells);
  else source = {c.cells};
  AutoFiller::Grid target;
  AutoFiller filler(c.source, source, c.target, target);
  EXPECT_EQ(Shown(target), c.expected);
  EXPECT_EQ(filler.GetOutputRect(), c.target);
}

INSTANTIATE_TEST_SUITE_P(Cases, Fill, testing::ValuesIn(FillCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Every lane is scanned on its own: columns for a fill down, rows for a fill left.
TEST(AutoFill, LanesFillIndependently)
{
  const AutoFiller::Grid source{{"1", "a", F("C1")}, {"2", "Item 1", ""}};
  AutoFiller::Grid down;
  AutoFiller fillDown({0, 0, 2, 1}, source, {0, 0, 2, 3}, down);
  EXPECT_EQ(Shown(down), (std::vector<std::string>{"1", "a", "=C1", "2", "Item 1", "", "3", "a", "=C3", "4",
                                                   "Item 2", ""}));

  const AutoFiller::Grid wide{{"Q 3", "5"}, {F("E1"), "x"}};
  AutoFiller::Grid left;
  AutoFiller fillLeft({3, 0, 4, 1}, wide, {0, 0, 4, 1}, left);
  EXPECT_EQ(Shown(left), (std::vector<std::string>{"5", "Q 2", "5", "Q 3", "5", "x", "=C1", "x", "=E1", "x"}));
}

TEST(AutoFill, NumberFormatsRedisplayNewValues)
{
  const auto grid = Column({
      CellParser::MakeCell({"1", "", "B", "0.00", "1.00"}),
      CellParser::MakeCell({"2", "", "B", "0.00", "2.00"}),
  });
  AutoFiller::Grid target;
  AutoFiller filler({0, 0, 0, 1}, grid, {0, 0, 0, 3}, target);
  ASSERT_EQ(target.size(), 4u);
  EXPECT_EQ(target[3][0], CellParser::MakeCell({"4", "", "B", "0.00", "4.00"}));

  // Without a format code the display part is carried over.
  const auto plain = Column({CellParser::MakeCell({"1", "", "I", "", "one"}), "2"});
  AutoFiller::Grid out;
  AutoFiller second({0, 0, 0, 1}, plain, {0, 0, 0, 2}, out);
  EXPECT_EQ(out[2][0], CellParser::MakeCell({"3", "", "I", "", "one"}));
}

TEST(AutoFill, ShrinkClearsValuesOutsideAndKeepsFormats)
{
  AutoFiller::Grid source;
  for (int r = 0; r < 5; ++r) source.push_back({CellParser::MakeCell({std::to_string(r), r == 4 ? "A1" : "", "B", "0.0", "x"})});
  AutoFiller::Grid target;
  tarvo::test::StdoutCapture printed;
  std::string trace;
  {
    tarvo::test::DebugTraceCapture capture;
    AutoFiller filler({2, 0, 2, 4}, source, {2, 0, 2, 2}, target);
    trace = capture.Text();
    EXPECT_EQ(filler.GetOutputRect(), (AutoFiller::Rect{2, 0, 2, 4}));
  }
  EXPECT_EQ(printed.Text(), "");
  ASSERT_EQ(target.size(), 5u);
  for (int r = 0; r < 3; ++r) EXPECT_EQ(target[size_t(r)][0], source[size_t(r)][0]);
  for (int r = 3; r < 5; ++r) EXPECT_EQ(target[size_t(r)][0], CellParser::MakeCell({"", "", "B", "0.0", "x"}));
  size_t within = 0, outside = 0;
  for (size_t at = 0; (at = trace.find("WITHIN  ( ", at)) != std::string::npos; ++at) ++within;
  for (size_t at = 0; (at = trace.find("OUTSIDE ( ", at)) != std::string::npos; ++at) ++outside;
  EXPECT_EQ(within, 3u);
  EXPECT_EQ(outside, 2u);
  EXPECT_NE(trace.find("OUTSIDE ( 4, 0 ): "), std::string::npos);
}

TEST(AutoFill, RefusedRectanglesWriteNothing)
{
  const auto source = Column({"1", "2"});
  struct Row {
    const char* name;
    AutoFiller::Rect source, target;
  };
  const Row rows[] = {
      {"no_shared_axis", {0, 0, 0, 1}, {1, 1, 2, 5}},
      {"grid_shape_differs", {0, 0, 0, 2}, {0, 0, 0, 5}},
      {"inverted_rect", {0, 1, 0, 0}, {0, 1, 0, 5}},
  };
  for (const Row& r : rows) {
    AutoFiller::Grid target{{"keep"}};
    AutoFiller filler(r.source, source, r.target, target);
    EXPECT_EQ(target, (AutoFiller::Grid{{"keep"}})) << r.name;
    EXPECT_EQ(filler.GetOutputRect(), r.target) << r.name;
  }
}

TEST(AutoFill, IdleFillerWritesNothing)
{
  const auto source = Column({"1", "2"});
  AutoFiller::Grid target{{"keep"}};
  AutoFiller filler(source, target);
  EXPECT_EQ(filler.fillMode, 0);
  filler.ScanPatterns();
  filler.FillExisting();
  filler.FillPatterns();
  EXPECT_TRUE(filler.patterns.empty());
  EXPECT_EQ(target, (AutoFiller::Grid{{"keep"}}));
}

TEST(AutoFill, FillDirection)
{
  struct Row {
    const char* name;
    AutoFiller::Rect source, target;
    int mode;
    bool forward;
    int64_t baseOffset, step, repeats, remainder;
  };
  const Row rows[] = {
      {"same_place", {0, 0, 1, 2}, {0, 0, 1, 2}, 2, true, 0, 3, 1, 0},
      {"up", {0, 2, 0, 4}, {0, 0, 0, 4}, 2, false, 2, -3, 1, 2},
      {"down", {0, 0, 0, 1}, {0, 0, 0, 6}, 2, true, 0, 2, 3, 1},
      {"left", {3, 0, 4, 0}, {0, 0, 4, 0}, 3, false, 3, -2, 2, 1},
      {"shrink_rows", {0, 0, 0, 4}, {0, 0, 0, 2}, 1, true, 0, 0, 0, 0},
      {"shrink_columns", {0, 0, 4, 0}, {0, 0, 1, 0}, 1, true, 0, 0, 0, 0},
  };
  for (const Row& r : rows) {
    const AutoFiller::Grid source(size_t(r.source[3] - r.source[1] + 1),
                                  std::vector<std::string>(size_t(r.source[2] - r.source[0] + 1)));
    AutoFiller::Grid target;
    AutoFiller filler(source, target);
    filler.sourceRect = r.source;
    filler.targetRect = r.target;
    ASSERT_TRUE(filler.ValidateRects()) << r.name;
    filler.GetFillDirection();
    EXPECT_EQ(filler.fillMode, r.mode) << r.name;
    EXPECT_EQ(filler.forward, r.forward) << r.name;
    EXPECT_EQ(filler.baseOffset, r.baseOffset) << r.name;
    EXPECT_EQ(filler.step, r.step) << r.name;
    EXPECT_EQ(filler.repeats, r.repeats) << r.name;
    EXPECT_EQ(filler.remainder, r.remainder) << r.name;
  }
}

TEST(AutoFill, ScanSplitsLanesIntoPatterns)
{
  struct Expect {
    int kind;
    double intercept, slope;
    std::vector<int64_t> positions;
  };
  struct Row {
    const char* name;
    std::vector<std::string> lane;
    std::vector<Expect> patterns;
  };
  const Row rows[] = {
      {"series", {"1", "3"}, {{2, 1, 2, {0, 1}}}},
      {"series_over_empty", {"1", "", "3"}, {{2, 1, 2, {0, 2}}, {1, 0, 0, {1}}}},
      {"number_then_text", {"5", "abc"}, {{2, 5, 1, {0}}, {1, 0, 0, {1}}}},
      {"text_numbers", {"Bin 1", "Bin 2", "Bin 3"}, {{2, 1, 1, {0, 1, 2}}}},
      {"text_numbers_step_two", {"Bin 1", "Bin 3"}, {{2, 1, 2, {0, 1}}}},
      {"text_numbers_broken_by_empty", {"Bin 1", "", "Bin 2"}, {{2, 1, 1, {0}}, {1, 0, 0, {1}}, {2, 2, 1, {2}}}},
      {"step_changes", {"Bin 1", "Bin 2", "Bin 7"}, {{1, 1, 1, {0}}, {1, 2, 1, {1}}, {1, 7, 1, {2}}}},
      {"prefix_changes", {"Bin 1", "Bin 2", "Box 3"}, {{1, 1, 1, {0}}, {1, 2, 1, {1}}, {1, 3, 1, {2}}}},
  };
  for (const Row& r : rows) {
    const auto source = Column(r.lane);
    AutoFiller::Grid target;
    AutoFiller filler(source, target);
    filler.sourceRect = {0, 0, 0, int64_t(r.lane.size()) - 1};
    filler.targetRect = {0, 0, 0, int64_t(r.lane.size()) + 3};
    ASSERT_TRUE(filler.ValidateRects());
    filler.GetFillDirection();
    filler.ScanPatterns();
    ASSERT_EQ(filler.patterns.size(), r.patterns.size()) << r.name;
    for (size_t k = 0; k < r.patterns.size(); ++k) {
      const auto& got = filler.patterns[k];
      EXPECT_EQ(got.id, int(k)) << r.name;
      EXPECT_EQ(got.kind, r.patterns[k].kind) << r.name << " " << k;
      EXPECT_EQ(got.positions, r.patterns[k].positions) << r.name << " " << k;
      EXPECT_EQ(got.formats.size(), got.positions.size()) << r.name << " " << k;
      if (got.kind == 2) {
        EXPECT_DOUBLE_EQ(got.intercept, r.patterns[k].intercept) << r.name << " " << k;
        EXPECT_DOUBLE_EQ(got.slope, r.patterns[k].slope) << r.name << " " << k;
      }
    }
    // Every source cell belongs to exactly one pattern.
    size_t members = 0;
    for (const auto& p : filler.patterns) members += p.positions.size();
    EXPECT_EQ(members, r.lane.size()) << r.name;
  }
}

}  // namespace
