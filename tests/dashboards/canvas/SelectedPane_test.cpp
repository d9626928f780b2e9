// What the dashboard pages read and change on the selected pane.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dashboards/canvas/CLO_Dashboard.h"
#include "support/TestEnv.h"

namespace {

using Span = std::pair<int, std::string>;

// A root split as asked with one child per size text along that split, laid out.
struct Siblings {
    // The root is pane 0, so the first size text belongs to pane 1, named Pane_1. The given length
    // applies along the split and the other side is fixed at 400, with "*" as each child's size
    // across.
    Siblings(const std::string& split, const std::vector<std::string>& sizes, float length = 1000.0f)
        : dash(nullptr, -1)
    {
        dash.ChartLayout().Width = split == "x" ? length : 400.0f;
        dash.ChartLayout().Height = split == "x" ? 400.0f : length;
        dash.PaneNodes[0].Split = split;
        for (const std::string& size : sizes) {
            std::string name = "Pane_" + std::to_string(dash.PaneNodes.size());
            if (split == "x")
                dash.PaneNodes.emplace_back(name, size, "*", "", 0);
            else
                dash.PaneNodes.emplace_back(name, "*", size, "", 0);
        }
        dash.UpdateDim();
    }
    CLO_Dashboard dash;
};

} // namespace

TEST(SelectedPane, WithoutAValidSelectionEveryOperationGivesItsNoneResult)
{
    Siblings s("x", {"200", "*"});
    s.dash.PaneNodes[1].Stream.AddInt32("Keep", 1);
    // Three panes exist, so -1 stands for no selection, 3 is the first index past the end and 99
    // lies far beyond it.
    for (int selected : {-1, 3, 99}) {
        s.dash.SelectedPane = selected;
        EXPECT_EQ(s.dash.GetDashPane(), nullptr);
        EXPECT_EQ(s.dash.GetDashPaneParent(), nullptr);
        EXPECT_EQ(s.dash.GetDashPaneType(), "");
        EXPECT_FALSE(s.dash.SetDashPaneType("Bar"));
        EXPECT_FALSE(s.dash.ClearType());
        // Built anew in each round, because the call below may take the records out of it.
        ByteStream options;
        options.AddInt32("Fit", 1);
        EXPECT_FALSE(s.dash.SetPaneStream(std::move(options)));
        EXPECT_EQ(s.dash.GetPaneStream(), nullptr);
        EXPECT_EQ(s.dash.GetDashSpanData(), Span(-1, ""));
        EXPECT_EQ(s.dash.GetMaxSize(1), -1);
        EXPECT_EQ(s.dash.GetMaxSize(0), -1);
        EXPECT_EQ(s.dash.GetNbExpand(), 0);
        EXPECT_EQ(s.dash.GetFixed(), 0);
        // The none results differ: -1 marks a percentage that does not exist, while the sum over
        // no siblings is 0.
        EXPECT_EQ(s.dash.GetPerc(), -1.0f);
        EXPECT_EQ(s.dash.GetPercSum(), 0.0f);
        EXPECT_EQ(s.dash.SetAdaptedFixed(), 0);
        EXPECT_FALSE(s.dash.SetDashPaneSpan(1, 300, true));
    }
    EXPECT_EQ(s.dash.PaneNodes[1].WidthExp, "200");
    // The record added at the start is still there, so no refused call touched a pane that was not
    // selected.
    EXPECT_EQ(s.dash.PaneNodes[1].Stream.GetRecordCount(), 1u);
    EXPECT_EQ(s.dash.PaneNodes[2].Stream.GetRecordCount(), 0u);
    EXPECT_EQ(s.dash.PaneNodes[1].Type, "");
}

TEST(SelectedPane, TheRootHasNoSizeToSet)
{
    Siblings s("x", {"*"});
    s.dash.SelectedPane = 0;
    EXPECT_NE(s.dash.GetDashPane(), nullptr);
    EXPECT_EQ(s.dash.GetDashPaneParent(), nullptr);
    EXPECT_EQ(s.dash.GetDashSpanData(), Span(-1, ""));
    // Without a parent there is no length to share out, so the limit is 0 for pixels and percent;
    // kind 0, fill, has no limit and gives -1.
    EXPECT_EQ(s.dash.GetMaxSize(1), 0);
    EXPECT_EQ(s.dash.GetMaxSize(2), 0);
    EXPECT_EQ(s.dash.GetMaxSize(0), -1);
    EXPECT_FALSE(s.dash.SetDashPaneSpan(0, 0, false));
    EXPECT_EQ(s.dash.PaneNodes[0].WidthExp, "1000");
}

TEST(SelectedPane, SizeKindsAndValues)
{
    // The kinds are 0 for fill, 1 for pixels, 2 for percent and -1 for a text that is none of
    // them. The span carries the number as text without its sign, while perc is a fraction: "25%"
    // gives "25" and 0.25. A bare "%" or a leading letter has no number to read, and a second
    // percent sign is ignored.
    struct Case {
        const char* size;
        Span span;
        float perc;
    };
    const Case cases[] = {
        {"300", {1, "300"}, -1.0f}, {"*", {0, "*"}, -1.0f}, {"25%", {2, "25"}, 0.25f},
        {"x5", {-1, ""}, -1.0f},    {"%", {-1, ""}, -1.0f}, {"12.5%%", {2, "12.5"}, 0.125f},
        {"", {-1, ""}, -1.0f},
    };
    for (const Case& c : cases) {
        Siblings s("x", {c.size, "*"});
        s.dash.SelectedPane = 1;
        EXPECT_EQ(s.dash.GetDashSpanData(), c.span) << c.size;
        EXPECT_FLOAT_EQ(s.dash.GetPerc(), c.perc) << c.size;
    }

    Siblings wide("x", {"*", "*"}, 999.2f);
    wide.dash.PaneNodes[0].W = 999.2;
    wide.dash.SelectedPane = 1;
    // The pixel limit is rounded up, 999.2 to 1000, where rounding to nearest would give 999. For
    // percent it is 100 whatever the length, and an unknown kind gives -1.
    EXPECT_EQ(wide.dash.GetMaxSize(1), 1000);
    EXPECT_EQ(wide.dash.GetMaxSize(2), 100);
    EXPECT_EQ(wide.dash.GetMaxSize(5), -1);

    wide.dash.PaneNodes[1].W = 199.5;
    // A length is rounded to the nearest pixel, with 199.5 going up; one that is not finite gives
    // 0 rather than an undefined conversion.
    EXPECT_EQ(wide.dash.GetFixed(), 200);
    wide.dash.PaneNodes[1].W = 199.49;
    EXPECT_EQ(wide.dash.GetFixed(), 199);
    wide.dash.PaneNodes[1].W = std::numeric_limits<double>::infinity();
    EXPECT_EQ(wide.dash.GetFixed(), 0);

    Siblings mixed("y", {"30%", "30%", "*"});
    mixed.dash.SelectedPane = 3;
    // The sum counts in percent, 30 + 30 = 60, unlike the fraction GetPerc gives. The fill pane
    // gets the other 400 of 1000.
    EXPECT_FLOAT_EQ(mixed.dash.GetPercSum(), 60.0f);
    EXPECT_EQ(mixed.dash.GetNbExpand(), 1);
    EXPECT_EQ(mixed.dash.GetFixed(), 400);
}

TEST(SelectedPane, SetDashPaneSpanWritesTheTextAlongTheSplit)
{
    // The kind picks the form of the text and the value is forced into range first. Pixels are
    // truncated to an int between 1 and 2147483647, and percentages start at 1, which also catches
    // a value that is not a number. 33.3 prints as 33.299999 because it arrives in single
    // precision.
    struct Case {
        const char* name;
        const char* split;
        int kind;
        float value;
        const char* along;
    };
    const Case cases[] = {
        {"percent under y", "y", 2, 33.3f, "33.299999%"},
        {"pixels truncated under x", "x", 1, 250.7f, "250"},
        {"fill", "x", 0, 0.0f, "*"},
        {"pixels below one", "x", 1, 0.4f, "1"},
        {"negative pixels", "y", 1, -30.0f, "1"},
        {"percent below one", "x", 2, 0.2f, "1%"},
        {"not a number", "x", 2, std::nanf(""), "1%"},
        {"pixels past the int range", "x", 1, 1e20f, "2147483647"},
    };
    for (const Case& c : cases) {
        Siblings s(c.split, {"200", "*"});
        s.dash.SelectedPane = 1;
        ASSERT_TRUE(s.dash.SetDashPaneSpan(c.kind, c.value, false)) << c.name;
        const DPaneNode& pane = s.dash.PaneNodes[1];
        bool alongX = std::string(c.split) == "x";
        EXPECT_EQ(alongX ? pane.WidthExp : pane.HeightExp, c.along) << c.name;
        // The size across the split must stay as the fixture set it.
        EXPECT_EQ(alongX ? pane.HeightExp : pane.WidthExp, "*") << c.name;
    }

    // An unknown kind changes no text but still lays the panes out.
    Siblings s("x", {"200", "*"});
    s.dash.SelectedPane = 1;
    // A deliberately wrong length: finding 200 again afterwards proves that the layout ran
    // although the text did not change.
    s.dash.PaneNodes[1].W = 5;
    EXPECT_TRUE(s.dash.SetDashPaneSpan(7, 10, false));
    EXPECT_EQ(s.dash.PaneNodes[1].WidthExp, "200");
    EXPECT_EQ(s.dash.PaneNodes[1].W, 200);
}

TEST(SelectedPane, AdaptingKeepsTheSiblingsLengths)
{
    // The fill pane turned into a percentage: the texts are rewritten from the
    // lengths before the change, so the next layout gives the same lengths.
    Siblings s("x", {"200", "*", "25%"});
    s.dash.SelectedPane = 2;
    // Percentages share what the pixel pane leaves, 1000 - 200 = 800. The lengths before were
    // about 600 and 200, so the texts become 600 / 800 = 75% and 200 / 800 = 25%, and the typed 50
    // is replaced.
    ASSERT_TRUE(s.dash.SetDashPaneSpan(2, 50.0f, true));
    const std::vector<DPaneNode>& panes = s.dash.PaneNodes;
    EXPECT_EQ(panes[1].WidthExp, "200");
    // The lengths before were 600.0000045 and 199.9999955.
    EXPECT_EQ(panes[2].WidthExp, "75.000001%");
    EXPECT_EQ(panes[3].WidthExp, "24.999999%");
    EXPECT_NEAR(panes[1].W, 200, 1e-3);
    EXPECT_NEAR(panes[2].W, 600, 1e-3);
    EXPECT_NEAR(panes[3].W, 200, 1e-3);

    // Without adapting the typed value stands.
    Siblings typed("x", {"200", "*", "25%"});
    typed.dash.SelectedPane = 2;
    ASSERT_TRUE(typed.dash.SetDashPaneSpan(2, 50.0f, false));
    EXPECT_EQ(typed.dash.PaneNodes[2].WidthExp, "50%");
    // 50% and 25% add up to 75%, so the 800 free pixels are shared by 0.5 / 0.75 and the pane gets
    // about 533 instead of 400.
    EXPECT_NEAR(typed.dash.PaneNodes[2].W, 800 * 0.5 / 0.75, 1e-3);
}

TEST(SelectedPane, SetAdaptedFixedRescalesThePercentageSiblings)
{
    // The shares sum to 80%, so the selected pane's 20% is laid out as 20 / 80 of 1000, or 250
    // pixels. The siblings hold 30% each of a total of 60%, which rescales them to 50%.
    Siblings s("y", {"20%", "30%", "30%"});
    s.dash.SelectedPane = 1;
    std::string printed;
    int fixed = 0;
    {
        tarvo::test::DebugTraceCapture traces;
        fixed = s.dash.SetAdaptedFixed();
        printed = traces.Text();
    }
    EXPECT_EQ(fixed, 250);
    const std::vector<DPaneNode>& panes = s.dash.PaneNodes;
    EXPECT_EQ(panes[1].HeightExp, "20%") << "the selected pane is left for its caller";
    EXPECT_EQ(panes[2].HeightExp, "50%");
    EXPECT_EQ(panes[3].HeightExp, "50%");
    EXPECT_EQ(panes[2].WidthExp, "*");
    EXPECT_NE(printed.find(" percTotal: 0.6"), std::string::npos) << printed;
    EXPECT_NE(printed.find("----- cInd: 2"), std::string::npos);
    EXPECT_NE(printed.find("   - perc: 0.5"), std::string::npos);

    // Siblings without percentages: nothing to rescale.
    Siblings fixedOnly("x", {"100", "200"});
    fixedOnly.dash.SelectedPane = 1;
    testing::internal::CaptureStdout();
    // A pixel pane reports its own length, and the sibling's "200" is left as it was.
    EXPECT_EQ(fixedOnly.dash.SetAdaptedFixed(), 100);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(fixedOnly.dash.PaneNodes[2].WidthExp, "200");
}

TEST(SelectedPane, TypeAndOptionsOfTheSelectedPane)
{
    Siblings s("x", {"*", "*"});
    s.dash.PaneNodes[2].Sheet = "Sales";
    EXPECT_EQ(s.dash.GetDashPaneIndex("Sales"), 2);
    // The sheet name is matched with case.
    EXPECT_EQ(s.dash.GetDashPaneIndex("sales"), -1);

    s.dash.SelectedPane = 1;
    ASSERT_TRUE(s.dash.SetDashPaneType("Widget"));
    EXPECT_EQ(s.dash.GetDashPaneType(), "Widget");
    // Holding a shared pointer keeps this card alive, so a newly made card could not reuse its
    // address and pass for the same one.
    std::shared_ptr<DPaneCard> card = s.dash.PaneNodes[1].Card;
    ASSERT_TRUE(card);
    EXPECT_TRUE(s.dash.SetDashPaneType("Widget"));
    EXPECT_EQ(s.dash.PaneNodes[1].Card, card) << "the same type keeps its card";
    // An unknown type still returns true, yet the pane keeps the type it had.
    EXPECT_TRUE(s.dash.SetDashPaneType("NoSuchType"));
    EXPECT_EQ(s.dash.GetDashPaneType(), "Widget");

    ByteStream options;
    options.AddString("Kind", "Slider");
    ASSERT_TRUE(s.dash.SetPaneStream(std::move(options)));
    // The pointer leads to the pane's own stream, so the option is read back from where the pane
    // stores it.
    ByteStream* stored = s.dash.GetPaneStream();
    ASSERT_NE(stored, nullptr);
    std::string kind;
    EXPECT_TRUE(stored->GetString("Kind", kind));
    EXPECT_EQ(kind, "Slider");
    EXPECT_FALSE(s.dash.PaneNodes[1].ContentChanged) << "the card took the new options over";

    // A view stream is copied into the pane, which owns its options.
    ByteStream source;
    source.AddInt32("Fit", 2);
    // The stream is written out in two steps: first its size to allocate the buffer, then the
    // bytes.
    std::vector<char> bytes(source.GetStreamSize());
    source.GetStream(bytes.data());
    {
        // This stream reads from the buffer instead of owning its records, so the pane has to copy
        // them while the buffer is still intact.
        ByteStream view(true);
        ASSERT_TRUE(view.LoadStream(bytes.data(), bytes.size()));
        s.dash.SelectedPane = 2;
        ASSERT_TRUE(s.dash.SetPaneStream(std::move(view)));
    }
    // Wiping the buffer makes the next read fail if the pane still referred to it.
    std::fill(bytes.begin(), bytes.end(), 0);
    int32_t fit = 0;
    EXPECT_TRUE(s.dash.PaneNodes[2].Stream.GetInt32("Fit", fit));
    EXPECT_EQ(fit, 2);
    EXPECT_FALSE(s.dash.PaneNodes[2].Stream.IsView());
    EXPECT_TRUE(s.dash.PaneNodes[2].ContentChanged) << "no card to take it over";

    s.dash.SelectedPane = 1;
    EXPECT_TRUE(s.dash.ClearType());
    EXPECT_EQ(s.dash.PaneNodes[1].Type, "");
    // Clearing the type drops the options as well.
    EXPECT_EQ(s.dash.PaneNodes[1].Stream.GetRecordCount(), 0u);
}

TEST(SelectedPane, CardStringsRetypeThePaneAndOnlyChangesSave)
{
    // The character 0x13 separates a card text from its style, so a string beginning with it has a
    // style but no text.
    const std::string sep(1, '\x13');
    struct Case {
        const char* name;
        int slot;
        std::string text;
        bool written;
        std::string type;
    };
    // One pane, written in turn.
    const Case cases[] = {
        {"a style alone is no content", 0, sep + "H2", true, ""},
        {"a single blank is no content", 2, " ", true, ""},
        {"a bottom text", 2, "note" + sep + "S14", true, "Text"},
        {"the same string again", 2, "note" + sep + "S14", false, "Text"},
        {"a formula", 1, "=1+2", true, "Calc"},
        {"slot outside the card", 3, "x", false, "Calc"},
        {"the formula cleared", 1, "", true, "Text"},
        {"the bottom text cleared", 2, "", true, ""},
    };
    // One fixture serves all cases, so each type follows from the strings gathered so far. The
    // formula turns a Text pane into Calc; clearing it falls back to Text because the bottom note
    // is still there, and clearing the note leaves no type.
    Siblings s("x", {"200", "*"});
    for (const Case& c : cases) {
        // The result tells whether something was written: the identical string and slot 3 both
        // give false, and the type stays.
        EXPECT_EQ(s.dash.SetCardData(c.slot, c.text, 1), c.written) << c.name;
        EXPECT_EQ(s.dash.PaneNodes[1].Type, c.type) << c.name;
        // The card exists exactly while the pane has a type, so it goes away with the last text.
        EXPECT_EQ(s.dash.PaneNodes[1].Card != nullptr, !c.type.empty()) << c.name;
    }
    // The style written in the first case is still stored, though it never counted as content.
    EXPECT_EQ(s.dash.PaneNodes[1].Text, sep + "H2");
    // Any negative index writes the selected pane; without one, or past the
    // panes, nothing.
    EXPECT_FALSE(s.dash.SetCardData(0, "T", -1));
    // No pane has been selected yet, so a negative index has nothing to fall back on.
    EXPECT_FALSE(s.dash.SetCardData(0, "T", -7));
    s.dash.SelectedPane = 2;
    EXPECT_TRUE(s.dash.SetCardData(0, "T", -1));
    EXPECT_EQ(s.dash.PaneNodes[2].Type, "Text");
    EXPECT_TRUE(s.dash.SetCardData(2, "U", -7));
    EXPECT_EQ(s.dash.PaneNodes[2].Text2, "U");
    // With three panes, 3 is past the end. It is refused and does not fall back to the selected
    // pane as a negative index does.
    EXPECT_FALSE(s.dash.SetCardData(0, "T", 3));
}
