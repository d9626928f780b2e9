// The collation tables hold the documented weight order, and the stable
// text sort orders by it.
#include "dataframe/columns/Collation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

using namespace EvalCore;

namespace {

// Bytes 0x20 .. in ascending weight order (code page 850 reading: DEL,
// space, no-break space, soft hyphen, punctuation, box drawing, digits with
// fractions and superscripts, letters each capital before its small form).
// In the case-blind order "=" joins bytes of one weight.
const char* const WithCaseOrder =
    "7F 20 FF F0 27 2D 21 22 23 24 25 26 28 29 2A 2C 2E 2F 3A 3B 3F 40 5B 5C 5D 5E 5F 60 7B 7C 7D 7E AD DD F9 EE "
    "EF F7 A8 F2 BD 9C CF BE 2B 3C 3D 3E F1 AE AF 9E F6 FE C4 CD B3 BA DA C9 BF BB C0 C8 D9 BC C3 CC B4 B9 C2 CB C1 "
    "CA C5 CE DF DC DB B0 B1 B2 F5 B8 AA A9 F8 E6 F4 FA 30 AC AB F3 31 FB 32 FD 33 FC 34 35 36 37 38 39 41 61 A6 B5 "
    "A0 B7 85 B6 83 8E 84 C7 C6 8F 86 92 91 42 62 43 63 80 87 44 64 D1 D0 45 65 90 82 D4 8A D2 88 D3 89 46 66 9F 47 "
    "67 48 68 49 69 D5 D6 A1 DE 8D D7 8C D8 8B 4A 6A 4B 6B 4C 6C 4D 6D 4E 6E A5 A4 4F 6F A7 E0 A2 E3 95 E2 93 99 94 "
    "E5 E4 9D 9B 50 70 51 71 52 72 53 73 E1 54 74 E8 E7 55 75 E9 A3 EB 97 EA 96 9A 81 56 76 57 77 58 78 59 79 ED EC "
    "98 5A 7A";
const char* const NoCaseOrder =
    "7F 20 FF F0 27 2D 21 22 23 24 25 26 28 29 2A 2C 2E 2F 3A 3B 3F 40 5B 5C 5D 5E 5F 60 7B 7C 7D 7E AD DD F9 EE "
    "EF F7 A8 F2 BD 9C CF BE 2B 3C 3D 3E F1 AE AF 9E F6 FE C4 CD B3 BA DA C9 BF BB C0 C8 D9 BC C3 CC B4 B9 C2 CB C1 "
    "CA C5 CE DF DC DB B0 B1 B2 F5 B8 AA A9 F8 E6 F4 FA 30 AC AB F3 31=FB 32=FD 33=FC 34 35 36 37 38 39 41=61 A6 "
    "B5=A0 B7=85 B6=83 8E=84 C7=C6 8F=86 92=91 42=62 43=63 80=87 44=64 D1=D0 45=65 90=82 D4=8A D2=88 D3=89 46 66=9F "
    "47=67 48=68 49=69 D5 D6=A1 DE=8D D7=8C D8=8B 4A=6A 4B=6B 4C=6C 4D=6D 4E=6E A5=A4 4F=6F A7 E0=A2 E3=95 E2=93 "
    "99=94 E5=E4 9D=9B 50=70 51=71 52=72 53=73 E1 54=74 E8=E7 55=75 E9=A3 EB=97 EA=96 9A=81 56=76 57=77 58=78 "
    "59=79 ED=EC 98 5A=7A";

// The weight each byte gets from an order text.
std::vector<int> WeightsOf(const char* order)
{
    // A byte that the order text leaves out keeps -1, a weight that no control byte or listed
    // group has, so a gap in the text stands out.
    std::vector<int> weights(256, -1);
    // The 32 control bytes weigh their own value and are not listed, which is why the groups below
    // start counting at 32.
    for (int b = 0; b < 32; ++b)
        weights[b] = b;
    std::istringstream groups(order);
    std::string group;
    int weight = 32;
    // Whitespace separates the groups, and the weight goes up once per group, not per byte. 7F
    // gets 32 and 20 gets 33; a joined group such as 31=FB gives both bytes the same weight and
    // uses up one step.
    while (groups >> group) {
        std::istringstream bytes(group);
        std::string hex;
        while (std::getline(bytes, hex, '='))
            weights[std::stoi(hex, nullptr, 16)] = weight;
        ++weight;
    }
    return weights;
}

// Checks all 256 entries of both tables against weights worked out from the order texts, then pins
// a few weights by value so that a slip in the texts shows too.
TEST(Collation, TablesHoldTheDocumentedOrder)
{
    const std::vector<int> withCase = WeightsOf(WithCaseOrder);
    // Not const, because the case-blind text joins 66 with 9F and leaves 46 alone. Moving only
    // 0x66 down to the weight of 0x46 keeps 0x9F one step above both.
    std::vector<int> noCase = WeightsOf(NoCaseOrder);
    // Case-blind means case-blind for F too: f shares F's weight (the small f
    // with a hook keeps the weight after it).
    noCase[0x66] = noCase[0x46];
    for (int b = 0; b < 256; ++b) {
        EXPECT_EQ(ascii_map_with_case[b], withCase[b]) << "byte " << b;
        EXPECT_EQ(ascii_map_no_case[b], noCase[b]) << "byte " << b;
    }
    // Weights 32 to 196 make 165 groups, since 32 + 165 - 1 = 196. Moving 0x66 empties no group,
    // as 0x9F still holds that one.
    EXPECT_EQ(*std::max_element(noCase.begin(), noCase.end()), 196) << "165 case-blind groups follow the control bytes";
    // Superscript one shares the weight of the digit case-blind and comes directly after it with
    // case. The sort cases below rely on both facts.
    EXPECT_EQ(noCase[0xFB], noCase['1']);
    EXPECT_EQ(withCase[0xFB], withCase['1'] + 1);
}

// Lays texts out the way TextStableSort reads them: one heap without separators or terminators,
// plus an offset and a length per text. The list a, empty, b, empty gives the heap "ab", offsets
// 0, 1, 1, 2 and lengths 1, 0, 1, 0.
struct CollationTexts {
    std::string Heap;
    std::vector<uint64_t> Offsets;
    std::vector<uint16_t> Lengths;
    explicit CollationTexts(const std::vector<std::string>& list)
    {
        for (const std::string& s : list) {
            Offsets.push_back(Heap.size());
            // The length is narrowed to 16 bits, so a text given here must be shorter than 65536
            // bytes.
            Lengths.push_back(static_cast<uint16_t>(s.size()));
            Heap += s;
        }
    }
    std::vector<uint32_t> Sorted(int caseSensitive) const
    {
        // The index starts as 99 in every slot, which is no row of these short lists, so a slot
        // that the sort fails to set cannot pass for a result.
        std::vector<uint32_t> index(Offsets.size(), 99);
        TextStableSort(reinterpret_cast<const unsigned char*>(Heap.data()), Offsets.data(), Lengths.data(),
                       Offsets.size(), index.data(), true, caseSensitive);
        return index;
    }
};

TEST(TextStableSort, OrderCases)
{
    struct Case {
        const char* Name;
        std::vector<std::string> Texts;
        int CaseSensitive;
        // Row numbers in sorted order, not the rank of each row: b, abc, ab gives 2, 1, 0 because
        // row 2 comes first.
        std::vector<uint32_t> Order;
    };
    const std::vector<Case> cases = {
        {"empty first, two empties equal", {"a", "", "b", ""}, 0, {1, 3, 0, 2}},
        {"prefix first, first bytes decide", {"b", "abc", "ab"}, 0, {2, 1, 0}},
        {"case-blind keeps equal texts in order", {"apple", "Apple", "apple"}, 0, {0, 1, 2}},
        {"case-sensitive capital first", {"apple", "Apple"}, 1, {1, 0}},
        {"F and f fold together, 0x9F after them", {"\x9f", "f", "F"}, 0, {1, 2, 0}},
        {"F before f case-sensitive", {"f", "F"}, 1, {1, 0}},
        {"punctuation before digits", {"1", "-1", "0", "#"}, 0, {1, 3, 2, 0}},
        {"superscript one ties with 1 case-blind", {"\xfb", "1"}, 0, {0, 1}},
        {"superscript one after 1 case-sensitive", {"\xfb", "1"}, 1, {1, 0}},
        {"long shared prefix", {"abcdefghij2", "abcdefghij1", "abcdefgh"}, 0, {2, 1, 0}},
        {"a zero byte is not padding", {std::string("ab\0", 3), "ab"}, 0, {1, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CollationTexts(c.Texts).Sorted(c.CaseSensitive), c.Order) << c.Name;
}

// With the init argument false the sort starts from the order already in the index, and equal
// texts keep that order rather than row order.
TEST(TextStableSort, SortsAGivenOrderAndNothingWhenEmpty)
{
    CollationTexts texts({"b", "a", "b", "a"});
    std::vector<uint32_t> index = {3, 2, 1, 0};
    TextStableSort(reinterpret_cast<const unsigned char*>(texts.Heap.data()), texts.Offsets.data(),
                   texts.Lengths.data(), 4, index.data(), false, 0);
    // Rows 1 and 3 hold "a" and rows 0 and 2 hold "b". The given order 3, 2, 1, 0 meets row 3
    // before 1 and row 2 before 0, hence 3, 1, 2, 0.
    EXPECT_EQ(index, (std::vector<uint32_t>{3, 1, 2, 0}));
    std::vector<uint32_t> untouched = {7};
    // With a count of zero the null pointers must not be read, and the index keeps its 7 even
    // though init is true.
    TextStableSort(nullptr, nullptr, nullptr, 0, untouched.data(), true, 0);
    EXPECT_EQ(untouched[0], 7u);
}

} // namespace
