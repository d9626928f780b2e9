// A chart's per-point texts: packed one after the other or given as
// strings, read back the same either way, and held as one list by copies.
#include "data/records/TextList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TextList Packed(const std::vector<std::string>& texts)
{
    TextList::Builder builder;
    for (const std::string& text : texts)
        builder.Add(text);
    return builder.Finish();
}

TEST(TextLists, PackedAndGivenListsReadBackTheSameTexts)
{
    struct Case {
        const char* what;
        std::vector<std::string> texts;
        bool allEmpty;
    };
    const Case cases[] = {
        {"texts", {"north", "south", "", "east"}, false},
        {"only empty texts", {"", "", ""}, true},
        {"one text", {"a longer text than a string keeps in itself"}, false},
        {"zero bytes inside", {std::string("a\0b", 3), "c"}, false},
        {"none", {}, true},
    };
    for (const Case& c : cases) {
        for (const TextList& list : {Packed(c.texts), TextList(c.texts)}) {
            ASSERT_EQ(list.size(), c.texts.size()) << c.what;
            EXPECT_EQ(list.empty(), c.texts.empty()) << c.what;
            for (size_t i = 0; i < c.texts.size(); ++i) {
                EXPECT_EQ(list.View(i), c.texts[i]) << c.what << " at " << i;
                EXPECT_EQ(list[i], c.texts[i]) << c.what << " at " << i;
            }
            EXPECT_EQ(list.AllEmpty(), c.allEmpty) << c.what;
            EXPECT_TRUE(list == c.texts) << c.what;
            EXPECT_EQ(list.Strings(), c.texts) << c.what;
            EXPECT_EQ(list.Values(), c.texts) << c.what;
            std::vector<std::string> other = c.texts;
            other.emplace_back("more");
            EXPECT_FALSE(list == other) << c.what;
            if (!c.texts.empty()) {
                other.pop_back();
                other.back() += "x";
                EXPECT_FALSE(list == other) << c.what;
            }
        }
    }
}

// Room reserved for a count changes none of the texts.
TEST(TextLists, ABuilderCutsOrFillsToACount)
{
    struct Case {
        const char* what;
        size_t count;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"cut", 2, {"one", "two"}},
        {"kept", 3, {"one", "two", "three"}},
        {"filled", 5, {"one", "two", "three", "", ""}},
        {"emptied", 0, {}},
    };
    for (const Case& c : cases) {
        TextList::Builder builder;
        builder.Reserve(c.count);
        for (const char* text : {"one", "two", "three"})
            builder.Add(text);
        builder.Resize(c.count);
        EXPECT_EQ(builder.size(), c.count) << c.what;
        builder.Add("after");
        std::vector<std::string> expected = c.texts;
        expected.emplace_back("after");
        EXPECT_EQ(builder.Finish().Strings(), expected) << c.what;
    }
}

// A packed list made into strings once keeps them for every holder; a copy
// holds the same list and the last holder gives it back.
TEST(TextLists, CopiesHoldOneListAndItsStrings)
{
    const TextList list = Packed({"a", "b"});
    TextList copy = list;
    EXPECT_EQ(list.Holders(), 2);
    EXPECT_EQ(&copy.Values(), &list.Values());
    EXPECT_EQ(list.Values(), (std::vector<std::string>{"a", "b"}));
    copy.clear();
    EXPECT_TRUE(copy.empty());
    EXPECT_EQ(list.Holders(), 1);
    EXPECT_EQ(list[1], "b");
}

} // namespace
