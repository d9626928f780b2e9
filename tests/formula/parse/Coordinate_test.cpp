// Cell and range references: reading text, shapes, sizes, clipping,
// containment, overlap, shifting and writing A1 text.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <string>
#include <vector>

#include "formula/parse/Coordinate.h"

using Blocks::Coordinate;

namespace {

struct Bounds {
    int64_t col0, row0, col1, row1;
};

Bounds Of(const Coordinate& c) { return {c.col0, c.row0, c.col1, c.row1}; }
bool operator==(const Bounds& a, const Bounds& b)
{
    return a.col0 == b.col0 && a.row0 == b.row0 && a.col1 == b.col1 && a.row1 == b.row1;
}
std::ostream& operator<<(std::ostream& os, const Bounds& b)
{
    return os << "(" << b.col0 << ", " << b.row0 << ", " << b.col1 << ", " << b.row1 << ")";
}

Coordinate Parsed(const std::string& text)
{
    Coordinate c;
    c.Set(text);
    return c;
}

TEST(Coordinate, SetFromFullText)
{
    const struct {
        std::string text;
        Bounds bounds;
        std::string sheet;
    } cases[] = {
        {"Sheet1!$A$1:B5", {0, 0, 1, 4}, "Sheet1"},
        {"=Sheet1!$A$1:B5", {0, 0, 1, 4}, "Sheet1"},
        {"=Sheet1!A1", {0, 0, 0, 0}, "Sheet1"},
        {"'My Sheet'!B3", {1, 2, 1, 2}, "'My Sheet'"},
        {"Sheet2!", {-1, -1, -1, -1}, "Sheet2"},
        {"B5:A1", {0, 0, 1, 4}, ""},
        {"A:C", {0, -1, 2, -1}, ""},
        {"C", {2, -1, 2, -1}, ""},
        {"C:C", {2, -1, 2, -1}, ""},
        {"3:5", {-1, 2, -1, 4}, ""},
        {"7", {-1, 6, -1, 6}, ""},
        {"A1:B2:C3", {0, 0, 1, 1}, ""},
        {"AB12:CD34", {27, 11, 81, 33}, ""},
        {"A0", {0, -1, 0, -1}, ""},
        {"=", {-1, -1, -1, -1}, ""},
        {"", {-1, -1, -1, -1}, ""},
    };
    for (const auto& c : cases) {
        Coordinate ref = Parsed(c.text);
        EXPECT_EQ(Of(ref), c.bounds) << c.text;
        EXPECT_EQ(ref.sheet, c.sheet) << c.text;
    }
}

TEST(Coordinate, ParseSingleCorner)
{
    const struct {
        std::string text;
        int64_t col, row;
    } cases[] = {
        {"B3", 1, 2}, {"$B$3", 1, 2}, {"b3", 1, 2}, {"B$3", 1, 2}, {"AA10", 26, 9}, {"C", 2, -1},
        {"7", -1, 6}, {"$7", -1, 6}, {"A0", 0, -1}, {" A1", -2, 0}, {"A1 ", 0, 0}, {"", -1, -1},
        {"$$", -1, -1}, {"XFD1048576", 16383, 1048575},
        {std::string(86, 'A') + "1", -2, 0}, // too many letters to be a column
    };
    for (const auto& c : cases) {
        auto [col, row] = Coordinate::ParseSingle(c.text);
        EXPECT_EQ(col, c.col) << c.text;
        EXPECT_EQ(row, c.row) << c.text;
    }
}

TEST(Coordinate, OverlongRowNumberIsReported)
{
    testing::internal::CaptureStderr();
    auto [col, row] = Coordinate::ParseSingle("A123456789012345678901");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(col, -1);
    EXPECT_EQ(row, -1);
    EXPECT_NE(err.find("Failed to parse coordinate: A123456789012345678901"), std::string::npos);
}

TEST(Coordinate, ReadA1Col)
{
    const struct {
        std::string letters;
        int64_t number;
    } cases[] = {{"", 0}, {"A", 1}, {"Z", 26}, {"AA", 27}, {"az", 52}, {"ZZ", 702}, {"AAA", 703},
                 {" A", -1}, {std::string(20, 'Z'), -1}};
    for (const auto& c : cases) EXPECT_EQ(Coordinate::ReadA1Col(c.letters), c.number) << c.letters;
}

TEST(Coordinate, GetA1Col)
{
    const struct {
        int64_t column, base;
        std::string letters;
    } cases[] = {{0, 0, "A"}, {25, 0, "Z"}, {26, 0, "AA"}, {51, 0, "AZ"}, {52, 0, "BA"},
                 {701, 0, "ZZ"}, {702, 0, "AAA"}, {-1, 0, ""}, {1, 1, "A"}, {27, 1, "AA"}, {0, 1, ""}};
    for (const auto& c : cases) EXPECT_EQ(Coordinate::GetA1Col(c.column, c.base), c.letters) << c.column;
    for (int64_t col = 0; col < 20000; col += 7)
        EXPECT_EQ(Coordinate::ReadA1Col(Coordinate::GetA1Col(col, 0)), col + 1);
}

TEST(Coordinate, ConstructorAndTwoTextSetOrderAxes)
{
    EXPECT_EQ(Of(Coordinate("S", 5, 2, 9, 3)), (Bounds{2, 3, 5, 9}));
    EXPECT_EQ(Of(Coordinate("", 2, -1, 9, -1)), (Bounds{2, 9, -1, -1}));
    Coordinate c;
    c.Set("B3", "", "Sheet2");
    EXPECT_EQ(Of(c), (Bounds{1, 2, -1, -1}));
    EXPECT_EQ(c.sheet, "Sheet2");
    EXPECT_TRUE(c.IsCoord());
    c.Set("C9", "A1", "");
    EXPECT_EQ(Of(c), (Bounds{0, 0, 2, 8}));
    c.Set("", "", "");
    EXPECT_EQ(c, Coordinate());
}

TEST(Coordinate, ShapeTests)
{
    // Columns: IsValidCoord IsCoord IsValidRange IsTwoDimensional IsColumn
    // IsColumnRange IsRow IsRowRange IsSheet.
    const struct {
        Coordinate ref;
        std::array<bool, 9> shape;
    } cases[] = {
        {Parsed("B3"), {1, 1, 0, 0, 0, 0, 0, 0, 0}},
        {Coordinate("", 1, -1, 2, -1), {1, 1, 0, 0, 0, 0, 0, 0, 0}},
        {Parsed("A1:C9"), {1, 0, 1, 1, 0, 0, 0, 0, 0}},
        {Parsed("A1:A9"), {1, 0, 1, 0, 0, 0, 0, 0, 0}},
        {Parsed("C"), {0, 0, 0, 0, 1, 1, 0, 0, 0}},
        {Parsed("A:C"), {0, 0, 0, 0, 0, 1, 0, 0, 0}},
        {Parsed("7:7"), {0, 0, 0, 0, 0, 0, 1, 1, 0}},
        {Parsed("3:5"), {0, 0, 0, 0, 0, 0, 0, 1, 0}},
        {Parsed("Sheet1!"), {0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {Coordinate(), {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {Parsed(" A1"), {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const Coordinate& r = c.ref;
        const std::array<bool, 9> got = {r.IsValidCoord(), r.IsCoord(), r.IsValidRange(),
                                         r.IsTwoDimensional(), r.IsColumn(), r.IsColumnRange(),
                                         r.IsRow(), r.IsRowRange(), r.IsSheet()};
        EXPECT_EQ(got, c.shape) << r.GetA1String({"", "", "", ""});
    }
}

TEST(Coordinate, StartAndEndInRange)
{
    Coordinate r = Parsed("B2:D4");
    EXPECT_TRUE(r.StartInRange(0, 0, 1, 1));   // rows 0..1, cols 0..1
    EXPECT_FALSE(r.StartInRange(0, 2, 9, 9));  // first column 2 is after B
    EXPECT_TRUE(r.EndInRange(3, 3, 3, 3));
    EXPECT_FALSE(r.EndInRange(0, 0, 2, 9));
}

TEST(Coordinate, Sizes)
{
    const struct {
        std::string text;
        int64_t rowLen, colLen;
        std::pair<int64_t, int64_t> dims;
        bool horizontal;
    } cases[] = {
        {"B3", 1, 1, {1, 1}, false},
        {"A1:C2", 2, 3, {3, 2}, true},
        {"A1:B2", 2, 2, {2, 2}, false},
        {"A1:A5", 5, 1, {1, 5}, false},
        {"C", LLONG_MAX, 1, {1, -1}, false},
        {"A:C", -1, -1, {3, -1}, false},
        {"3:3", 1, LLONG_MAX, {-1, 1}, true},
        {"3:5", -1, -1, {-1, 3}, false},
        {"", -1, -1, {-1, -1}, false},
    };
    for (const auto& c : cases) {
        Coordinate r = Parsed(c.text);
        EXPECT_EQ(r.RowLen(), c.rowLen) << c.text;
        EXPECT_EQ(r.ColLen(), c.colLen) << c.text;
        EXPECT_EQ(r.GetDimensions(), c.dims) << c.text;
        EXPECT_EQ(r.IsHorizontal(), c.horizontal) << c.text;
    }
}

TEST(Coordinate, Clipping)
{
    Coordinate far = Parsed("S!A200:B300");
    Coordinate t = far.TrimToValidRange(0, 0, 99, 9);
    EXPECT_EQ(Of(t), (Bounds{0, 199, 1, 99})); // first > last: wholly outside
    EXPECT_EQ(t.sheet, "S");
    EXPECT_EQ(Of(Parsed("B2:Z50").TrimToValidRange(3, 0, 10, 5)), (Bounds{1, 3, 5, 10}));
    EXPECT_EQ(Parsed("B3").TrimToValidRange(0, 0, 99, 9), Coordinate());
    EXPECT_EQ(Of(Parsed("B:Z").TrimToValidColumnRange(3, 10)), (Bounds{3, -1, 10, -1}));
    EXPECT_EQ(Parsed("B3:C4").TrimToValidColumnRange(0, 10), Coordinate());
    EXPECT_EQ(Of(Parsed("2:90").TrimToValidRowRange(5, 50)), (Bounds{-1, 5, -1, 50}));
    EXPECT_EQ(Parsed("B:C").TrimToValidRowRange(0, 10), Coordinate());
}

TEST(Coordinate, Contains)
{
    const struct {
        std::string text;
        std::array<int64_t, 2> point;
        bool inside;
    } cases[] = {
        {"B2:D4", {1, 1}, true},  {"B2:D4", {3, 3}, true},  {"B2:D4", {4, 3}, false},
        {"B3", {1, 2}, true},     {"B3", {1, 3}, false},    {"C", {2, 500}, true},
        {"C:C", {3, 0}, false},   {"A:C", {1, 1}, false},   {"3:3", {77, 2}, true},
        {"3:5", {0, 3}, false},   {"Sheet1!", {0, 0}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(Parsed(c.text).Contains(c.point), c.inside) << c.text;
}

TEST(Coordinate, Overlaps)
{
    const struct {
        std::string a, b;
        bool overlap;
    } cases[] = {
        {"A1:C3", "C3:D9", true},   {"A1:C3", "D4:E5", false},  {"A1:C3", "B2", true},
        {"A1:C3", "D2", false},     {"A1:C3", "C:D", true},     {"A1:C3", "D:E", false},
        {"A1:C3", "3:4", true},     {"A1:C3", "4:9", false},    {"B2", "B2", true},
        {"B2", "B3", false},        {"B2", "A:B", true},        {"B2", "3:4", false},
        {"A:B", "B:C", true},       {"A:B", "C:D", false},      {"A:B", "5:6", true},
        {"1:2", "2:3", true},       {"1:2", "3:4", false},      {"3:4", "A1:C3", true},
        {"Sheet1!", "Sheet1!Z9", true}, {"Sheet1!", "Sheet2!A1", false}, {"Sheet1!Z9", "Sheet1!", true},
        {"", "A1", false},          {" A1", "A1", false},
        // References on different sheets never overlap; a reference without
        // a sheet may lie on either.
        {"Sheet1!A1", "Sheet2!A1", false}, {"Sheet1!A1:B2", "Sheet2!A:A", false},
        {"Sheet1!A1", "A1", true},  {"Sheet1!A1", "Sheet1!A1:B2", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Parsed(c.a).Overlaps(Parsed(c.b)), c.overlap) << c.a << " / " << c.b;
        EXPECT_EQ(Parsed(c.b).Overlaps(Parsed(c.a)), c.overlap) << c.b << " / " << c.a;
    }
}

TEST(Coordinate, ApplyShift)
{
    Coordinate a = Parsed("A1");
    a.ApplyShift(-1, 0);
    EXPECT_EQ(Of(a), (Bounds{-1, 0, -1, 0}));
    EXPECT_TRUE(a.IsRow());

    Coordinate col = Parsed("C:D");
    col.ApplyShift(2, 5);
    EXPECT_EQ(Of(col), (Bounds{4, -1, 5, -1})); // absent rows stay absent

    Coordinate r = Parsed("B2:C3");
    r.ApplyShift(0, 1, 2, 0);
    EXPECT_EQ(Of(r), (Bounds{1, 2, 4, 2}));
}

TEST(Coordinate, GetA1String)
{
    const std::array<std::string, 4> none = {"", "", "", ""};
    const struct {
        Coordinate ref;
        std::array<std::string, 4> prefixes;
        std::string text;
    } cases[] = {
        {Parsed("Sheet2!B3"), {"$", "", "", ""}, "Sheet2!$B3"},
        {Parsed("C"), none, "C:C"},
        {Parsed("Sheet2!3:7"), none, "Sheet2!3:7"},
        {Parsed("A1:B2"), {"$", "$", "", ""}, "$A$1:B2"},
        {Parsed("A1:B2"), {"", "", "$", "$"}, "A1:$B$2"},
        {Parsed("A:C"), {"$", "$", "$", "$"}, "$A:$C"},
        {Parsed("Sheet1!"), {"$", "$", "", ""}, "Sheet1!$$0"},
        {Coordinate(), none, "0"},
        {Parsed("AA10"), none, "AA10"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.ref.GetA1String(c.prefixes), c.text) << c.text;
}

} // namespace
