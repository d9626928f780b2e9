// The owned byte buffer, range splitting, stamps, file contents and sort weights.
#include "core/system/ch_Tools.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <regex>

using AppCore::CharBuffer;
namespace Tools = AppCore::Tools;

TEST(CharBuffer, ZeroedConstructorResizeGrowAndClear)
{
    // The two arguments are multiplied: 3 times 4 gives 12 bytes, and each of them must start as
    // zero.
    CharBuffer zeroed(3, 4);
    ASSERT_EQ(zeroed.size, 12u);
    for (uint64_t i = 0; i < zeroed.size; ++i)
        EXPECT_EQ(zeroed.data[i], 0);

    // Distinct bytes make it visible whether the old contents survive the later size changes.
    std::memcpy(zeroed.data, "abcdefghijkl", 12);
    zeroed.Grow(8); // never shrinks
    EXPECT_EQ(zeroed.size, 12u);
    zeroed.Grow(20);
    EXPECT_EQ(zeroed.size, 20u);
    EXPECT_EQ(std::memcmp(zeroed.data, "abcdefghijkl", 12), 0);
    // Unlike Grow, Resize also cuts, and the bytes that still fit must be kept.
    zeroed.Resize(5);
    EXPECT_EQ(zeroed.size, 5u);
    EXPECT_EQ(std::memcmp(zeroed.data, "abcde", 5), 0);
    zeroed.Resize(0);
    EXPECT_EQ(zeroed.data, nullptr);
    EXPECT_EQ(zeroed.size, 0u);
}

TEST(CharBuffer, MovesLeaveTheSourceEmpty)
{
    // The buffer takes over this malloc block, so the test never frees it. Comparing moved.data
    // with raw shows that the move hands on the same block instead of a copy.
    char* raw = static_cast<char*>(std::malloc(4));
    std::memcpy(raw, "wxyz", 4);
    CharBuffer adopted(raw, 4);
    CharBuffer moved(std::move(adopted));
    EXPECT_EQ(adopted.data, nullptr);
    EXPECT_EQ(adopted.size, 0u);
    EXPECT_EQ(moved.data, raw);

    CharBuffer target(10); // assigning over a filled buffer releases it (ASan checks)
    target = std::move(moved);
    EXPECT_EQ(target.size, 4u);
    EXPECT_EQ(moved.data, nullptr);
}

TEST(CharBuffer, EqualityComparesSizeAndBytes)
{
    CharBuffer a(2, 2), b(2, 2), empty1, empty2;
    EXPECT_TRUE(a == b);
    // Only the last of the four bytes differs, so the comparison has to reach the end of the
    // buffer to notice it.
    b.data[3] = 1;
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(empty1 == empty2);
    // The sizes differ, 3 against 4 bytes.
    CharBuffer c(3, 1);
    EXPECT_FALSE(a == c);
}

TEST(SplitRange, Boundaries)
{
    // The result lists boundaries, one more than there are parts, and part i runs from entry i up
    // to but not including entry i + 1. Ten items from 10 in three parts have sizes 4, 3, 3, hence
    // 10, 14, 17, 20: the remainder goes to the first parts.
    struct Case { uint64_t start, count; uint32_t parts; uint64_t minimum; std::vector<uint64_t> expected; };
    // The minimum lowers the number of parts. For 2500 items and a minimum of 1000, the 8
    // requested parts become 3, of 834, 833 and 833 items, so a part may still be smaller than the
    // minimum.
    const Case cases[] = {
        {10, 10, 3, 0, {10, 14, 17, 20}},
        {0, 7, 7, 0, {0, 1, 2, 3, 4, 5, 6, 7}},
        {5, 2, 4, 0, {5, 6, 7, 7, 7}},          // empty parts at the end
        {0, 999, 8, 1000, {0, 999}},            // one part below the minimum
        {0, 2500, 8, 1000, {0, 834, 1667, 2500}},
        {0, 0, 4, 1000, {0, 0}},                // nothing to split: one empty part
        {0, 9, 0, 0, {0, 9}},                   // 0 parts is taken as 1
    };
    for (const Case& c : cases) {
        // A minimum of 0 in the table means that the argument is left out, which also exercises
        // the call with three arguments.
        auto got = c.minimum ? Tools::SplitRange(c.start, c.count, c.parts, c.minimum)
                             : Tools::SplitRange(c.start, c.count, c.parts);
        EXPECT_EQ(got, c.expected) << c.start << "," << c.count << "," << c.parts << "," << c.minimum;
    }
}

TEST(Tools, StampHasTwelveDigitsOfLocalTime)
{
    std::string stamp = Tools::GetStampYMDHMS();
    // regex_match has to cover the whole string, so separators or extra digits fail. The time
    // itself is not compared with the clock.
    EXPECT_TRUE(std::regex_match(stamp, std::regex("[0-9]{12}"))) << stamp;
}

TEST(Tools, BinaryFileContents)
{
    auto dir = tarvo::test::ScratchDir("contents");
    auto empty = tarvo::test::WriteFile(dir / "empty.bin", "");
    EXPECT_TRUE(Tools::GetBinaryFileContents(empty.string()).empty());
    // The explicit length of 5 keeps the zero byte and the x after it, which a plain C string
    // would lose. The leading byte-order mark must come back as ordinary content.
    auto bytes = tarvo::test::WriteFile(dir / "b.bin", std::string("\xEF\xBB\xBF\0x", 5));
    auto got = Tools::GetBinaryFileContents(bytes.string());
    EXPECT_EQ(std::string(got.begin(), got.end()), std::string("\xEF\xBB\xBF\0x", 5));
    try {
        // FAIL is reached only if the call returns normally; a missing file must throw, with the
        // path in the message.
        Tools::GetBinaryFileContents((dir / "missing").string());
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Could not open \"" + (dir / "missing").string() + "\" file!");
    }
}

TEST(Tools, OnlyWebAndMailLinksAreOpened)
{
    struct Case { const char* link; bool web; };
    const Case cases[] = {
        {"https://example.org/help", true}, {"HTTP://x.y", true}, {"mailto:a@b.c", true},
        {"file:///etc/passwd", false}, {"/home/user/doc.txt", false}, {"--help", false},
        {"http://", false}, {"javascript:alert(1)", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tools::IsWebLink(c.link), c.web) << c.link;
}

namespace {
int Compare(const unsigned char* table, const std::string& a, const std::string& b)
{
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        // Plain char may be signed, and a byte from 0x80 up would then index before the start of
        // the table.
        int wa = table[static_cast<unsigned char>(a[i])], wb = table[static_cast<unsigned char>(b[i])];
        if (wa != wb)
            return wa < wb ? -1 : 1;
    }
    // When the shared length ties, the shorter text sorts first.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}
}

TEST(SortWeights, WithCaseIsAPermutationInTheDocumentedOrder)
{
    const unsigned char* t = Tools::ascii_map_with_case;
    std::vector<bool> seen(256, false);
    // 256 entries of one byte each without a repeat must use each weight from 0 to 255 exactly
    // once, so no two characters tie.
    for (int i = 0; i < 256; ++i) {
        EXPECT_FALSE(seen[t[i]]) << "weight used twice: " << int(t[i]);
        seen[t[i]] = true;
    }
    // Both cases of a letter sort before the next letter. Plain ASCII order would put B before a.
    EXPECT_LT(t[uint8_t('A')], t[uint8_t('a')]);
    EXPECT_LT(t[uint8_t('a')], t[uint8_t('B')]);
    EXPECT_LT(t[uint8_t('c')], t[0x80]); // code page 850: C cedilla after c
    EXPECT_LT(t[0x80], t[uint8_t('D')]);
    EXPECT_LT(t[uint8_t('2')], t[0xFD]); // superscript two between 2 and 3
    EXPECT_LT(t[0xFD], t[uint8_t('3')]);
    EXPECT_EQ(t[127], 32);
    EXPECT_EQ(t[uint8_t(' ')], 33);
}

TEST(SortWeights, NoCaseFoldsEveryAsciiLetter)
{
    const unsigned char* t = Tools::ascii_map_no_case;
    EXPECT_EQ(Compare(t, "Apple", "apple"), 0);
    // In ASCII a small letter lies 32 above its capital, so c + 32 is the other case of the same
    // letter.
    for (int c = 'A'; c <= 'Z'; ++c)
        EXPECT_EQ(t[c], t[c + 32]) << char(c);
    // F and f once weighed 154 and 155, so "Fig" and "fig" were two values
    // to a case-blind search.
    EXPECT_EQ(t[uint8_t('F')], 154);
    EXPECT_EQ(t[uint8_t('f')], 154);
    EXPECT_EQ(Compare(t, "Fig", "fig"), 0);
    EXPECT_LT(t[uint8_t('f')], t[uint8_t('G')]);
    EXPECT_EQ(t[uint8_t('g')], 156);
    EXPECT_NE(t[0x82], t[uint8_t('e')]); // e acute keeps its own weight
    EXPECT_EQ(t[0xFD], t[uint8_t('2')]);
    // Folding makes characters share weights, so the highest one is 196 here and not 255 as in the
    // table with case.
    int maxWeight = 0;
    for (int i = 0; i < 256; ++i)
        maxWeight = std::max(maxWeight, int(t[i]));
    EXPECT_EQ(maxWeight, 196);
}
