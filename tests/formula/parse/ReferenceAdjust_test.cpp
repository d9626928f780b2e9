// Formulas following their cells: copy shifts, inserted and deleted rows and
// columns, renamed and deleted sheets.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "formula/parse/ReferenceAdjust.h"

namespace reference_adjust_test {

using Blocks::CellParser;
using Blocks::Coordinate;
using Blocks::ReferenceAdjust;

// Drives ReferenceAdjust on whole cell strings and reads the formula part back to compare it. The
// groups cover copy shifts, renumbering after rows or columns are inserted or deleted, sheet
// renames and deletions, and cut blocks pasted elsewhere. Each group is a table of cases run by a
// parameterized test, followed by single tests for edge cases such as cells that must come back
// unchanged. A last test feeds in formulas assembled from random pieces.
const std::string Q = "\"";

// A full cell around a formula, so the tests also see the other parts survive.
std::string Cell(const std::string& formula)
{
  // The formula is part 1 of five, counted from 0; the values around it are fixed so that a
  // rewrite that disturbs them shows up.
  return CellParser::MakeCell({"42", formula, "BH2", "0.00", "42.00"});
}

std::string FormulaOf(const std::string& cell) { return CellParser::ParseCellPart(cell.c_str(), 1); }

// The shift is signed: negative rows move up and negative cols move left.
struct ShiftCase {
  const char* name;
  std::string formula;
  int64_t rows;
  int64_t cols;
  std::string expected;
};
void PrintTo(const ShiftCase& c, std::ostream* os) { *os << c.name; }

// A bound marked with $ stays and the others move: "A$1" shifted by 5 and 5 becomes "F$1", column
// index 0 + 5 = 5 being F. A bound that falls below index 0 turns the whole reference into #REF!,
// so "B2" moved up two rows (1 - 2 = -1) is lost. Whole columns ignore the row shift and whole
// rows the column shift. Corners are not sorted, even when the range is reversed.
std::vector<ShiftCase> ShiftCases()
{
  return {
      {"range_and_absolute", "SUM(A1:B2)*$C$3", 1, 2, "SUM(C2:D3)*$C$3"},
      {"absolute_row", "A$1", 5, 5, "F$1"},
      {"absolute_column", "$A1", 5, 5, "$A6"},
      {"half_absolute_range", "A1:$B$2", 1, 1, "B2:$B$2"},
      {"sheet_name_kept", "Sheet2!A1", 1, 0, "Sheet2!A2"},
      {"canonical_upper_case", "a1", 0, 0, "A1"},
      {"past_column_a_is_lost", "A1", 0, -1, "#REF!"},
      {"past_row_1_is_lost", "B2+1", -2, 0, "#REF!+1"},
      {"range_corner_past_row_1_is_lost", "SUM(A1:B5)", -1, 0, "SUM(#REF!)"},
      {"up_to_row_1", "B2", -1, -1, "A1"},
      {"whole_columns", "SUM(A:B)", 7, 1, "SUM(B:C)"},
      {"whole_columns_absolute_first", "$A:B", 0, 3, "$A:E"},
      {"whole_columns_past_a", "A:A", 0, -1, "#REF!"},
      {"whole_rows", "1:3", 2, 9, "3:5"},
      {"whole_rows_absolute", "$1:3", 2, 0, "$1:5"},
      {"reversed_range_keeps_corners", "$B$2:A1", 1, 0, "$B$2:A2"},
      {"sign_glued_to_reference", "-A1*2", 1, 0, "-A2*2"},
      {"quoted_sheet", "'My Sheet'!A1+1", 1, 1, "'My Sheet'!B2+1"},
      {"quoted_sheet_range", "SUM('My Sheet'!A1:B2)", 2, 0, "SUM('My Sheet'!A3:B4)"},
      {"literal_untouched", Q + "A1" + Q + "&A1", 1, 0, Q + "A1" + Q + "&A2"},
      {"doubled_quote_stays_doubled", Q + "a" + Q + Q + "b" + Q + "&B1", 0, 1, Q + "a" + Q + Q + "b" + Q + "&C1"},
      {"no_reference", "1+2*PI()", 3, 3, "1+2*PI()"},
      {"function_and_spaces", "IF( A1 > 3 , B$2 , $C3 )", 1, 1, "IF( B2 > 3 , C$2 , $C4 )"},
      {"error_literal_kept", "#REF!+A1", 1, 0, "#REF!+A2"},
  };
}

class CopyShift : public testing::TestWithParam<ShiftCase> {};

TEST_P(CopyShift, MovesRelativeBounds)
{
  const ShiftCase& c = GetParam();
  ReferenceAdjust adjust;
  const std::string cell = Cell(c.formula);
  const std::string out = adjust.AdjustCellA1(cell, c.rows, c.cols);
  EXPECT_EQ(FormulaOf(out), c.expected);
  CellParser::Parts before = CellParser::ParseCell(cell.c_str());
  CellParser::Parts after = CellParser::ParseCell(out.c_str());
  // Every part except the formula at index 1 must be the same before and after the shift.
  for (int part : {0, 2, 3, 4}) EXPECT_EQ(after[size_t(part)], before[size_t(part)]) << part;
}

INSTANTIATE_TEST_SUITE_P(Cases, CopyShift, testing::ValuesIn(ShiftCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReferenceAdjustCells, CellsWithoutFormulaComeBackByteForByte)
{
  // The literals are split after the \x13 separator because a hex escape takes in every hex digit
  // that follows: "\x13B" would be read as one escape, not as a separator and a B.
  const std::string cells[] = {
      "",
      "5",
      "hello",
      "5\x13\x13" "B",
      "5\x13\x13" "B\x13" "0.00\x13" "5.00",
      "x\x13",
      // A formula the scanner cannot cut is left alone, not emptied.
      "1\x13" "\"abc",
      // Nor is one whose tokens would not join back into it (a stray quote).
      "1\x13" "-A1'My S'!F6",
  };
  ReferenceAdjust adjust;
  const std::vector<int64_t> map{0, 1, 2};
  // Index 1 is listed as deleted, so a rewrite that wrongly found a reference in one of these
  // cells could show up as a changed string.
  const std::vector<std::pair<int64_t, int64_t>> deleted{{1, 1}};
  const ReferenceAdjust::AdjustData data{"Sheet1", 1, map, deleted};
  for (const std::string& cell : cells) {
    EXPECT_EQ(adjust.AdjustCellA1(cell, 3, 3), cell);
    EXPECT_EQ(adjust.AdjustCellA1(cell, data, "Sheet1"), cell);
    EXPECT_EQ(adjust.SheetLinkRename(cell, "Sheet1", "Totals"), cell);
    EXPECT_EQ(adjust.SheetLinkDelete(cell, "Sheet1"), cell);
  }
}

// Old index -> new index for a sheet of `extent` indices after deleting
// [first, last] (count > 0 removed) or inserting `count` before `first`.
std::vector<int64_t> DeleteMap(int64_t extent, int64_t first, int64_t last)
{
  std::vector<int64_t> map;
  // Deleted indices map to -1 and later ones close the gap. For DeleteMap(20, 2, 3), index 1 stays
  // 1, index 2 becomes -1 and index 5 becomes 5 - (3 - 2 + 1) = 3.
  for (int64_t k = 0; k < extent; ++k) map.push_back(k < first ? k : (k > last ? k - (last - first + 1) : -1));
  return map;
}
std::vector<int64_t> InsertMap(int64_t extent, int64_t at, int64_t count)
{
  std::vector<int64_t> map;
  // With InsertMap(20, 4, 1), index 3 stays 3 and index 4 becomes 5; no entry is -1, since an
  // insertion loses nothing.
  for (int64_t k = 0; k < extent; ++k) map.push_back(k < at ? k : k + count);
  return map;
}

// One structural change and one formula; first and last change meaning with the insert flag.
struct RenumberCase {
  const char* name;
  // 1 renumbers rows, 0 renumbers columns.
  int axis;
  bool insert;
  int64_t first;  // deleted range, or insertion point
  int64_t last;   // deleted range end, or inserted count
  // The sheet that holds the formula. References without a sheet name belong to it, so with "Data"
  // here "B7" stays put while "Sheet1!B7" moves.
  std::string cellSheet;
  std::string formula;
  std::string expected;
};
void PrintTo(const RenumberCase& c, std::ostream* os) { *os << c.name; }

// Indices count from 0, so deleting 2 to 3 removes rows 3 and 4. "A1:A10" ends at index 9, which
// becomes 7 and gives "A1:A8". In "B4:C9" the first row is itself deleted, so it moves in to index
// 4, which is then renumbered to 2: "B3:C7". References past the 20 mapped indices still shift by
// the number removed, as "A30" to "A28" shows, even when the map ends in -1 because the tail was
// deleted. Unlike in a copy shift, $ does not pin a bound.
std::vector<RenumberCase> RenumberCases()
{
  // Sheet "Sheet1" of 20 rows and 20 columns changes.
  return {
      {"delete_rows_shrinks_range", 1, false, 2, 3, "Sheet1", "SUM(A1:A10)", "SUM(A1:A8)"},
      {"delete_rows_cell_lost", 1, false, 2, 3, "Sheet1", "A3", "#REF!"},
      {"delete_rows_range_lost", 1, false, 2, 3, "Sheet1", "A3:A4", "#REF!"},
      {"delete_rows_range_end_moves_in", 1, false, 2, 3, "Sheet1", "A2:A5", "A2:A3"},
      {"delete_rows_range_start_moves_in", 1, false, 2, 3, "Sheet1", "B4:C9", "B3:C7"},
      {"delete_rows_absolute_moves", 1, false, 2, 3, "Sheet1", "$A$5", "$A$3"},
      {"delete_rows_whole_column_stays", 1, false, 2, 3, "Sheet1", "A:A", "A:A"},
      {"delete_rows_whole_rows", 1, false, 2, 3, "Sheet1", "2:6+3:4", "2:4+#REF!"},
      {"delete_rows_other_sheet_untouched", 1, false, 2, 3, "Sheet1", "Other!A5+A5", "Other!A5+A3"},
      {"delete_rows_named_from_other_sheet", 1, false, 2, 3, "Data", "Sheet1!B7+B7", "Sheet1!B5+B7"},
      {"delete_rows_quoted_name", 1, false, 2, 3, "Data", "'Sheet1'!B7", "'Sheet1'!B5"},
      {"delete_rows_beyond_extent", 1, false, 2, 3, "Sheet1", "A30", "A28"},
      {"delete_rows_reversed_range", 1, false, 2, 3, "Sheet1", "A4:A1", "A2:A1"},
      {"delete_rows_signed", 1, false, 2, 3, "Sheet1", "-A3+-A6", "-#REF!+-A4"},
      {"delete_tail_beyond_extent", 1, false, 15, 19, "Sheet1", "A25", "A20"},
      {"insert_row_grows_range", 1, true, 4, 1, "Sheet1", "SUM(A1:A10)", "SUM(A1:A11)"},
      {"insert_row_moves_cell", 1, true, 4, 1, "Sheet1", "A5+A3", "A6+A3"},
      {"insert_rows_beyond_extent", 1, true, 4, 3, "Sheet1", "A40", "A43"},
      {"delete_column", 0, false, 1, 1, "Sheet1", "SUM(A1:C1)+B1+C5+$D$2", "SUM(A1:B1)+#REF!+B5+$C$2"},
      {"delete_column_whole_rows_stay", 0, false, 1, 1, "Sheet1", "2:2", "2:2"},
      {"delete_column_whole_columns", 0, false, 1, 2, "Sheet1", "A:D+B:C", "A:B+#REF!"},
      {"insert_columns", 0, true, 0, 2, "Sheet1", "A1:B2", "C1:D2"},
  };
}

class Renumber : public testing::TestWithParam<RenumberCase> {};

TEST_P(Renumber, FollowsInsertedAndDeletedIndices)
{
  const RenumberCase& c = GetParam();
  // For an insertion, last carries the count of new indices rather than the end of a range.
  const std::vector<int64_t> map = c.insert ? InsertMap(20, c.first, c.last) : DeleteMap(20, c.first, c.last);
  std::vector<std::pair<int64_t, int64_t>> deleted;
  // The deleted list stays empty for an insertion, so no bound is trimmed.
  if (!c.insert) deleted.push_back({c.first, c.last});
  const ReferenceAdjust::AdjustData data{"Sheet1", c.axis, map, deleted};
  ReferenceAdjust adjust;
  EXPECT_EQ(FormulaOf(adjust.AdjustCellA1(Cell(c.formula), data, c.cellSheet)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, Renumber, testing::ValuesIn(RenumberCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// With an empty sheet name in the data, the unnamed "A1" moves although its cell lies on
// "Anything", while a reference that names a sheet stays as it is.
TEST(ReferenceAdjustRenumber, EmptySheetNameMatchesEveryUnnamedReference)
{
  const std::vector<int64_t> map = InsertMap(10, 0, 1);
  const std::vector<std::pair<int64_t, int64_t>> none;
  const ReferenceAdjust::AdjustData data{"", 1, map, none};
  ReferenceAdjust adjust;
  EXPECT_EQ(FormulaOf(adjust.AdjustCellA1(Cell("A1+Sheet1!A1"), data, "Anything")), "A2+Sheet1!A1");
}

// Checks the trimming step alone. Bounds inside a deleted range move towards each other and keep
// their old numbering: 2 to 9 without 0 to 3 and 8 to 12 leaves 4 to 7. If nothing is left between
// them the function returns false. A bound of -1 is absent: a lone first index is judged by
// itself, and a reference with no bounds on this axis survives. A hole strictly inside the range
// changes neither bound.
TEST(CheckCoordIsValid, TrimsToSurvivingIndices)
{
  struct Row {
    const char* name;
    int64_t first, last;
    std::vector<std::pair<int64_t, int64_t>> deleted;
    bool survives;
    int64_t newFirst, newLast;
  };
  const Row rows[] = {
      {"untouched", 0, 9, {{12, 14}}, true, 0, 9},
      {"end_moves_in", 1, 4, {{2, 4}}, true, 1, 1},
      {"start_moves_out", 2, 9, {{0, 3}}, true, 4, 9},
      {"both_move", 2, 9, {{0, 3}, {8, 12}}, true, 4, 7},
      {"all_deleted", 2, 5, {{0, 3}, {4, 7}}, false, 0, 0},
      {"single_deleted", 3, 3, {{3, 3}}, false, 0, 0},
      {"single_absent_last", 3, -1, {{3, 3}}, false, 0, 0},
      {"absent_bounds", -1, -1, {{0, 100}}, true, -1, -1},
      {"hole_inside", 0, 9, {{3, 5}}, true, 0, 9},
      {"insertion", 4, 8, {}, true, 4, 8},
  };
  // Trimming is decided by the deleted ranges, so the renumbering map is left empty here.
  const std::vector<int64_t> map;
  for (const Row& r : rows) {
    const ReferenceAdjust::AdjustData data{"S", 1, map, r.deleted};
    Coordinate c;
    c.col0 = 0;
    c.col1 = 0;
    c.row0 = r.first;
    c.row1 = r.last;
    EXPECT_EQ(Blocks::CheckCoordIsValid(data, c), r.survives) << r.name;
    // Bounds are compared just for surviving references; the zeros in the other rows are fillers,
    // not expected results.
    if (r.survives) {
      EXPECT_EQ(c.row0, r.newFirst) << r.name;
      EXPECT_EQ(c.row1, r.newLast) << r.name;
    }
    EXPECT_EQ(c.col0, 0) << r.name;  // the other axis is never touched
  }
  // A reference naming another sheet is left alone.
  const std::vector<std::pair<int64_t, int64_t>> deleted{{0, 9}};
  const ReferenceAdjust::AdjustData data{"S", 1, map, deleted};
  // Rows 2 to 2 lie inside the deleted 0 to 9, so the differing sheet name is all that keeps this
  // reference.
  Coordinate other("T", 0, 0, 2, 2);
  EXPECT_TRUE(Blocks::CheckCoordIsValid(data, other));
  EXPECT_EQ(other, Coordinate("T", 0, 0, 2, 2));
}

// One formula with two independent outcomes, so that rename and delete are tested on the same
// text.
struct SheetCase {
  const char* name;
  std::string formula;
  std::string renamed;  // Sheet1 -> Totals
  std::string deleted;  // Sheet1 deleted
};
void PrintTo(const SheetCase& c, std::ostream* os) { *os << c.name; }

// The sheet name must match as a whole: "Sheet12" is not touched by a change to "Sheet1". Text
// inside a string literal is never a reference, even if it reads like one. A deleted sheet
// replaces the name together with its reference by #REF!, but keeps a leading sign. Renaming
// exchanges the name alone, so "$a$1" keeps its lower case, whereas a shift writes references in
// upper case.
std::vector<SheetCase> SheetCases()
{
  return {
      {"bare_and_longer_name", "Sheet1!A1+Sheet12!A1", "Totals!A1+Sheet12!A1", "#REF!+Sheet12!A1"},
      {"quoted", "'Sheet1'!A1", "'Totals'!A1", "#REF!"},
      {"range_in_call", "SUM(Sheet1!A1:A3)+A1", "SUM(Totals!A1:A3)+A1", "SUM(#REF!)+A1"},
      {"literal_untouched", Q + "Sheet1" + Q + "&Sheet1!B2", Q + "Sheet1" + Q + "&Totals!B2", Q + "Sheet1" + Q + "&#REF!"},
      {"literal_reference_text", Q + "Sheet1!A1" + Q, Q + "Sheet1!A1" + Q, Q + "Sheet1!A1" + Q},
      {"signed", "-Sheet1!A1", "-Totals!A1", "-#REF!"},
      {"local_untouched", "A1*2", "A1*2", "A1*2"},
      {"whole_columns", "SUM(Sheet1!A:B)", "SUM(Totals!A:B)", "SUM(#REF!)"},
      {"absolute_kept_as_written", "Sheet1!$a$1", "Totals!$a$1", "#REF!"},
  };
}

class SheetLinks : public testing::TestWithParam<SheetCase> {};

TEST_P(SheetLinks, RenameAndDelete)
{
  const SheetCase& c = GetParam();
  ReferenceAdjust adjust;
  // Both calls start from a newly built cell, so the deletion does not see the renamed formula.
  EXPECT_EQ(FormulaOf(adjust.SheetLinkRename(Cell(c.formula), "Sheet1", "Totals")), c.renamed);
  EXPECT_EQ(FormulaOf(adjust.SheetLinkDelete(Cell(c.formula), "Sheet1")), c.deleted);
}

INSTANTIATE_TEST_SUITE_P(Cases, SheetLinks, testing::ValuesIn(SheetCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReferenceAdjustRename, NewNamesTheReaderCannotTakeBareAreQuoted)
{
  ReferenceAdjust adjust;
  // "My Totals" contains a space, so the bare reference gains quotes when it takes the new name.
  EXPECT_EQ(FormulaOf(adjust.SheetLinkRename(Cell("Sheet1!A1+1"), "Sheet1", "My Totals")), "'My Totals'!A1+1");
  // A reference that was quoted before stays quoted, even if the new name would not need it.
  EXPECT_EQ(FormulaOf(adjust.SheetLinkRename(Cell("'Sheet1'!A1"), "Sheet1", "Plain")), "'Plain'!A1");
  // The renamed reference is still read as one afterwards.
  const std::string renamed = adjust.SheetLinkRename(Cell("Sheet1!A1"), "Sheet1", "My Totals");
  EXPECT_EQ(FormulaOf(adjust.AdjustCellA1(renamed, 1, 0)), "'My Totals'!A2");
  EXPECT_EQ(FormulaOf(adjust.SheetLinkRename(renamed, "My Totals", "Final")), "'Final'!A1");
  EXPECT_EQ(FormulaOf(adjust.SheetLinkDelete(renamed, "My Totals")), "#REF!");
}

// A cut of Sheet1!A1:B2 pasted with its top left at C5 (four rows down, two
// columns right), read from a cell on the sheet given.
struct CutCase {
  const char* name;
  std::string formula;
  // The sheet on which references without a name are looked up, that is, where the formula stood
  // when it was read.
  std::string readSheet;
  // The sheet the formula will stand on afterwards; a reference to any other sheet has to carry a
  // name.
  std::string writeSheet;
  // The sheet that receives the cut block, which may differ from both others.
  std::string toSheet;
  std::string expected;
};
void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

// A reference follows if it lies wholly inside the block: "A1:B2" becomes "C5:D6", while "A1:B3"
// reaches one row out and stays. Bounds with $ follow too, since the cells themselves moved. Names
// depend on the sheets: "A1+C1" read on Sheet1 and written to Sheet2 together with the block
// becomes "C5+Sheet1!C1", because C5 is now local and C1 was left behind.
std::vector<CutCase> CutCases()
{
  return {
      {"cell_inside_follows", "A1*2", "Sheet1", "Sheet1", "Sheet1", "C5*2"},
      {"absolute_bounds_follow_too", "$A$1+A$2+$B1", "Sheet1", "Sheet1", "Sheet1", "$C$5+C$6+$D5"},
      {"range_wholly_inside_follows", "SUM(A1:B2)", "Sheet1", "Sheet1", "Sheet1", "SUM(C5:D6)"},
      {"range_reaching_outside_stays", "SUM(A1:B3)+SUM(A2:C2)", "Sheet1", "Sheet1", "Sheet1", "SUM(A1:B3)+SUM(A2:C2)"},
      {"cells_outside_stay", "C1+A3", "Sheet1", "Sheet1", "Sheet1", "C1+A3"},
      {"whole_columns_and_rows_stay", "SUM(A:A)+SUM(1:1)", "Sheet1", "Sheet1", "Sheet1", "SUM(A:A)+SUM(1:1)"},
      {"sign_kept", "-B2+1", "Sheet1", "Sheet1", "Sheet1", "-D6+1"},
      {"named_from_another_sheet", "Sheet1!A1+'Sheet1'!B2", "Sheet2", "Sheet2", "Sheet1", "Sheet1!C5+'Sheet1'!D6"},
      {"other_sheets_cells_stay", "Sheet2!A1+A1", "Sheet2", "Sheet2", "Sheet1", "Sheet2!A1+A1"},
      {"named_reference_names_the_sheet_it_went_to", "Sheet1!A1", "Sheet2", "Sheet2", "Sheet2", "Sheet2!C5"},
      {"pasted_on_another_sheet_gains_a_name", "A1*2", "Sheet1", "Sheet1", "My Sheet", "'My Sheet'!C5*2"},
      // A cell of the block itself moved to another sheet: its references to
      // cells left behind name the sheet they stayed on.
      {"block_cell_moved_away_names_what_stayed", "A1+C1", "Sheet1", "Sheet2", "Sheet2", "C5+Sheet1!C1"},
      {"literal_untouched", Q + "A1" + Q + "&A1", "Sheet1", "Sheet1", "Sheet1", Q + "A1" + Q + "&C5"},
  };
}

class CutMoves : public testing::TestWithParam<CutCase> {};

TEST_P(CutMoves, ReferencesIntoTheBlockFollowItsPaste)
{
  const CutCase& c = GetParam();
  ReferenceAdjust adjust;
  // The block spans indices 0 to 1 on both axes, and the offsets are rows first, then columns: A1
  // plus 4 rows and 2 columns is C5.
  const ReferenceAdjust::CutMove move{"Sheet1", {0, 0, 1, 1}, c.toSheet, 4, 2};
  const std::string moved = adjust.MoveCutReferences(Cell(c.formula), move, c.readSheet, c.writeSheet);
  EXPECT_EQ(FormulaOf(moved), c.expected);
  EXPECT_EQ(CellParser::ParseCellPart(moved.c_str(), 3), "0.00") << "the other parts stay";
}

INSTANTIATE_TEST_SUITE_P(Cases, CutMoves, testing::ValuesIn(CutCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The formula with "c1" and "'Sheet2'!a1" points outside the block, so even its lower case and
// spacing must survive. The other two cells have an empty formula or no formula part at all.
TEST(ReferenceAdjustCut, CellsThatChangeNothingComeBackByteForByte)
{
  ReferenceAdjust adjust;
  const ReferenceAdjust::CutMove move{"Sheet1", {0, 0, 1, 1}, "Sheet1", 4, 2};
  for (const std::string& cell : {CellParser::MakeCell({"7", "", "", "", ""}), Cell("c1 + 'Sheet2'!a1"),
                                  std::string("plain text")})
    EXPECT_EQ(adjust.MoveCutReferences(cell, move, "Sheet1", "Sheet1"), cell);
}

// Formulas put together from random pieces: every rewrite returns, a zero
// shift is a fixed point, and a shift there and back restores the formula.
TEST(ReferenceAdjustRobustness, ShiftThereAndBack)
{
  // Lone quotes, "!", ":" and "$" are mixed in with valid references so that many joined formulas
  // are malformed.
  const std::vector<std::string> pieces = {
      "A1", "$B$2", "c3:D$4", "Sheet2!E5", "'My S'!F6", "A:B", "1:2", "$C:$C", "+", "-", "*", "(", ")",
      ",", Q + "t" + Q + Q + Q, "SUM(", " ", "-A1", "#REF!", "7", "1.5", "'x'", "!", ":", "$", "Z9",
  };
  // The fixed seed gives the same formulas on every run, so a failure can be repeated.
  uint64_t seed = 99;
  auto next = [&seed] {
    // Unsigned arithmetic wraps around by definition; the high bits are returned because the low
    // bits of such a generator repeat with short periods.
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return uint32_t(seed >> 33);
  };
  ReferenceAdjust adjust;
  const std::vector<int64_t> map = DeleteMap(10, 3, 4);
  const std::vector<std::pair<int64_t, int64_t>> deleted{{3, 4}};
  const ReferenceAdjust::AdjustData data{"Sheet2", 1, map, deleted};
  for (int round = 0; round < 3000; ++round) {
    std::string formula;
    const size_t count = 1 + next() % 8;
    for (size_t k = 0; k < count; ++k) formula += pieces[next() % pieces.size()];
    const std::string cell = Cell(formula);
    // A zero shift still rewrites the spelling, "c3" to "C3" for example, so later results are
    // compared with this form and not with the raw formula.
    const std::string canonical = adjust.AdjustCellA1(cell, 0, 0);
    EXPECT_EQ(adjust.AdjustCellA1(canonical, 0, 0), canonical) << formula;
    // The first shift goes down and right, so no reference can pass row 1 or column A before the
    // way back.
    const std::string moved = adjust.AdjustCellA1(cell, 2, 3);
    if (FormulaOf(canonical).find("#REF!") == std::string::npos) {
      EXPECT_EQ(adjust.AdjustCellA1(moved, -2, -3), canonical) << formula;
    }
    // The results of these three calls are dropped; the test just needs them to return for
    // whatever text was put together.
    adjust.AdjustCellA1(cell, data, "Sheet1");
    adjust.SheetLinkRename(cell, "Sheet2", "New Name");
    adjust.SheetLinkDelete(cell, "My S");
  }
}

}  // namespace
