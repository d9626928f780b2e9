// The function catalogue: its size and buckets, lookups by name and prefix,
// parameter types and labels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula/kernels/EvalSpec.h"

using DASHEVAL::EvalSpec;

namespace {

// Copies the names in the order of the entries, so a comparison checks order as well as content
// and a failure prints readable text.
std::vector<std::string> Names(const std::vector<const EvalSpec*>& entries)
{
    std::vector<std::string> names;
    for (const EvalSpec* entry : entries)
        names.push_back(entry->name);
    return names;
}

TEST(EvalSpecCatalogue, HoldsEveryFunctionInItsLetterBucket)
{
    // One count for each letter from A to Z; B, J, K and Z have no functions. Adding a function
    // means changing its letter's count here and the total below.
    const std::vector<size_t> sizes = {12, 0, 16, 5, 5, 8, 1, 1, 13, 0, 0, 8, 12,
                                       3,  2, 8,  2, 31, 11, 7, 1, 2, 2, 1, 1, 0};
    // ASSERT, because the loop indexes all 26 buckets and must not run on a shorter list.
    ASSERT_EQ(DASHEVAL::EvalSpecList.size(), 26u);
    size_t total = 0;
    int custom = 0;
    for (size_t b = 0; b < 26; ++b) {
        EXPECT_EQ(DASHEVAL::EvalSpecList[b].size(), sizes[b]) << char('A' + b);
        for (const EvalSpec& entry : DASHEVAL::EvalSpecList[b]) {
            EXPECT_EQ(entry.name[0], char('A' + b)) << entry.name;
            // Labels and types are parallel lists, so an index valid in one has to be valid in the
            // other.
            EXPECT_EQ(entry.fixedLabels.size(), entry.fixedTypes.size()) << entry.name;
            EXPECT_EQ(entry.optionalLabels.size(), entry.optionalTypes.size()) << entry.name;
            // Custom entries have return kind 0 and deal with errors in their arguments
            // themselves. CHOOSE is the one exception and propagates them.
            if (entry.funcType == EvalSpec::Custom) {
                ++custom;
                EXPECT_EQ(entry.returnKind, 0) << entry.name;
                EXPECT_EQ(entry.errorPolicy, entry.name == "CHOOSE" ? EvalSpec::Propagate : EvalSpec::SelfHandled);
            }
        }
        total += DASHEVAL::EvalSpecList[b].size();
    }
    EXPECT_EQ(total, 152u);
    EXPECT_EQ(custom, 14);
}

TEST(EvalSpecCatalogue, SetLooksUpAnyCaseAndClearsOnFailure)
{
    // A new spec is Unset, whereas a failed lookup leaves NotFound, so the two states can be told
    // apart.
    EvalSpec spec;
    EXPECT_EQ(spec.funcType, EvalSpec::Unset);
    EXPECT_EQ(spec.returnKind, -1);
    EXPECT_EQ(spec.errorPolicy, EvalSpec::Propagate);

    ASSERT_TRUE(spec.Set("sum"));
    EXPECT_EQ(spec.name, "SUM");
    EXPECT_EQ(spec.funcType, EvalSpec::Variadic);
    EXPECT_EQ(spec.returnKind, 0);

    // The first character selects the bucket, so anything but a letter has to be turned away
    // before it is used as an index; "\x80" is even negative where char is signed. SUMX reaches a
    // real bucket but matches no entry. The same object held SUM before, so the checks also show
    // that no old field survives a failure.
    for (const std::string bad : {"", "+", "1ABS", "_X", "\x80SUM", "[", "SUMX"}) {
        EXPECT_FALSE(spec.Set(bad)) << bad;
        EXPECT_EQ(spec.name, "");
        EXPECT_EQ(spec.funcType, EvalSpec::NotFound);
        EXPECT_EQ(spec.returnKind, -1);
        EXPECT_EQ(spec.errorPolicy, EvalSpec::Propagate);
        EXPECT_TRUE(spec.fixedTypes.empty());
    }
    EvalSpec byName("percentile.inc");
    EXPECT_EQ(byName.name, "PERCENTILE.INC");
    EXPECT_EQ(byName.funcType, EvalSpec::Fixed);
}

TEST(EvalSpecCatalogue, PrefixSearchKeepsCatalogueOrder)
{
    // The order is the catalogue's and not alphabetical: COS comes after COUNTIFS. The prefix
    // matches in either case.
    EXPECT_EQ(Names(EvalSpec::PrefixSearch("co")),
              (std::vector<std::string>{"CODE", "COLUMN", "CONCAT", "COUNT", "COUNTA", "COUNTBLANK", "COUNTIF", "COUNTIFS",
                                        "COS", "COSH", "COT"}));
    // Covers letters with empty buckets, an empty prefix, a digit and a prefix that no name in a
    // filled or empty bucket starts with. The empty prefix gives nothing, not the whole catalogue.
    for (const std::string empty : {"B", "J", "K", "Z", "", "1", "zz"})
        EXPECT_TRUE(EvalSpec::PrefixSearch(empty).empty()) << empty;
    const std::vector<std::string> re = Names(EvalSpec::PrefixSearch("RE"));
    // The size is asserted first because front, back and index 12 need a filled list.
    ASSERT_EQ(re.size(), 21u);
    EXPECT_EQ(re.front(), "RE_EXTRACT");
    EXPECT_EQ(re[12], "RE_JOIN_TOKENS");
    EXPECT_EQ(re.back(), "REPT");
    // Pointers stay valid: they point into the catalogue itself.
    EXPECT_EQ(EvalSpec::PrefixSearch("SUM")[0], &DASHEVAL::EvalSpecList['S' - 'A'][8]);
}

TEST(EvalSpecCatalogue, ParameterTypesAndLabels)
{
    EvalSpec left("LEFT");
    EXPECT_EQ(left.GetParamType(0), EvalSpec::NumberOrText);
    EXPECT_EQ(left.GetParamType(1), EvalSpec::Number);
    // LEFT has two parameters, so index 2 is past the end and gives -1, as a negative index does.
    EXPECT_EQ(left.GetParamType(2), -1);
    EXPECT_EQ(left.GetParamType(-1), -1);

    // The answers agree with a test for shared bits: 1 and 2 each share a bit with 3, but none
    // with each other.
    EXPECT_TRUE(EvalSpec::ParamOK(1, 3));
    EXPECT_TRUE(EvalSpec::ParamOK(2, 3));
    EXPECT_FALSE(EvalSpec::ParamOK(1, 2));

    EvalSpec averageIfs("AVERAGEIFS");
    EXPECT_EQ(averageIfs.fixedLabels, (std::vector<std::string>{"average_range", "num_or_text", "num_or_text"}));
    EvalSpec vlookup("VLOOKUP");
    EXPECT_EQ(vlookup.optionalLabels, (std::vector<std::string>{"match_type|FALSE - exact match"}));
    EXPECT_EQ(vlookup.optionalTypes, (std::vector<EvalSpec::ParamType>{EvalSpec::Number}));
    EvalSpec isEmail("ISEMAIL");
    EXPECT_EQ(isEmail.fixedLabels, (std::vector<std::string>{"logical*"}));
    // These names take no arguments at all, so both type lists stay empty.
    for (const std::string none : {"COLUMN", "ROW", "NOW", "TODAY", "PI", "RAND"}) {
        EvalSpec spec(none);
        EXPECT_TRUE(spec.fixedTypes.empty() && spec.optionalTypes.empty()) << none;
    }

    // An entry without a name gets no default labels, although it has a parameter.
    EvalSpec unnamed("", EvalSpec::Fixed, 21, EvalSpec::Propagate, {EvalSpec::Number}, {}, {}, {});
    EXPECT_TRUE(unnamed.fixedLabels.empty());
    // The constructor turns the name into capitals and fills in the labels that are missing: "t"
    // is kept for the first parameter and the second takes "number" from its type.
    EvalSpec lower("abc", EvalSpec::Fixed, 21, EvalSpec::Propagate, {EvalSpec::Text, EvalSpec::Number}, {}, {"t"}, {});
    EXPECT_EQ(lower.name, "ABC");
    EXPECT_EQ(lower.fixedLabels, (std::vector<std::string>{"t", "number"}));
}

} // namespace
