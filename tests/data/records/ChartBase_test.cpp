// The chart details: the "Details" object, what a read in place keeps, and
// the byte-stream form with its highlight colours and legacy axis bounds.
#include "data/records/ChartBase.h"

#include "core/basics/JsonReader.h"
#include "core/basics/JsonWriter.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <thread>
#include <vector>

namespace {

// The record comes in by value and is written under the key "Details", the same key the tests
// later read it back by.
std::string DetailsJson(ChartBase details)
{
    // The inner scope ends the writer's life before the text is taken, so whatever it writes on
    // destruction is in the string too.
    std::ostringstream out;
    {
        JsonWriter writer(out);
        writer.make_pair("Details", details);
    }
    return out.str();
}

// JsonReader is built from a path here, so the text goes through a file; every call uses the same
// directory and file name.
std::string DetailsFile(const std::string& text)
{
    return tarvo::test::WriteFile(tarvo::test::ScratchDir("details") / "d.json", text).string();
}

TEST(ChartDetailsJson, ANewChartWritesItsDefaultsAndReadsBackEqual)
{
    ChartBase sales("Bar", "Sales");
    const std::string text = DetailsJson(sales);
    // Comparing raw text pins the member order and the number form as well as the values: a float
    // such as 0.1 has to appear as 0.1, not as its longer widened digits.
    EXPECT_TRUE(text.starts_with(
        R"({"Details":{"Type":"Bar","Title":"Sales","ColorTheme":[400194,2252456,8375739,16777177],)"
        R"("ColorHighlights":[-1,-1],"UseHighlights":[1,1],"HighlightSlices":[0.1,0.25],"ColorSmooth":0.1,)"
        R"("GroupType":0,"Legend":{"Show":false,"Pos":[0.755,0.15],"Dim":[100,100],"HasBorder":true,)"))
        << text;
    EXPECT_NE(text.find(R"("TitleFont":{"Font":0,"Size":28,"Color":0,"Bold":true,"Italic":false,)"
                        R"("Underline":false,"Alpha":1},"TitlePos":[0.5,0.035])"),
              std::string::npos);
    EXPECT_NE(text.find(R"("Layout":{"RPadding":10,"LPadding":10,"TPadding":10,"BPadding":10,"Width":1000,)"
                        R"("Height":500,"ContentRect":[0,0,-1,-1])"),
              std::string::npos);
    // As a substring search this rules out "AxisBoundFlag" along with "AxisBound".
    EXPECT_EQ(text.find("AxisBound"), std::string::npos);

    JsonReader reader(DetailsFile(text));
    // Starting from another type and title means equality can only come from what was read.
    ChartBase read("Pie", "Other");
    ASSERT_TRUE(reader.make_pair("Details", read));
    EXPECT_EQ(read, sales);

    // Every field changed comes back too.
    ChartBase edited("LinePlot", "Revenue \"2026\"");
    // The quotes in the title above put the writer's escaping into the round trip as well.
    edited.ColorTheme = {1, 2, 3};
    edited.ColorHighlights = {0xFF0000, 0x00FF00};
    edited.UseHighlights = {0, 1};
    edited.HighlightSlices = {0.5f};
    edited.ColorSmooth = 0.4f;
    edited.Gaps = {0.2f, 0.3f};
    edited.GroupType = 2;
    edited.Legend.Show = true;
    edited.Legend.Pos = {0.1f, 0.2f};
    edited.ShowTitle = false;
    edited.TitleFont.Italic = true;
    edited.TitlePos = {0.25f, 0.5f};
    edited.Layout.ContentRect = {1, 2, 30, 40};
    edited.Layout.ZoomPanMode = 1;
    edited.Animation.HasTimeSeries = true;
    edited.Animation.CurrentFrame = 12;
    JsonReader again(DetailsFile(DetailsJson(edited)));
    ChartBase back;
    // The result needs no check of its own: a failed read would leave the default record, which
    // differs from the edited one.
    again.make_pair("Details", back);
    EXPECT_EQ(back, edited);
}

TEST(ChartDetailsJson, MissingMembersKeepOrRestoreAsTheRecordSays)
{
    ChartBase cleared("Bar", "Sales");
    // An emptied list is left out of the text altogether, not written as an empty array, so the
    // reads below meet a missing member.
    cleared.Gaps.clear();
    cleared.ColorTheme.clear();
    const std::string text = DetailsJson(cleared);
    EXPECT_EQ(text.find("Gaps"), std::string::npos);
    EXPECT_EQ(text.find("ColorTheme"), std::string::npos);

    JsonReader reader(DetailsFile(text));
    ChartBase inPlace("Pie", "Old");
    inPlace.Gaps = {0.2f, 0.3f};
    inPlace.ColorTheme = {7};
    simdjson::dom::element object;
    ASSERT_TRUE(reader.find("Details", object));
    // Pointing the reader at the found object and calling serialize directly fills the existing
    // record, where make_pair would replace it. That is why Gaps can keep its old value here,
    // while ColorTheme goes back to the default instead of staying {7}.
    reader.current = object;
    inPlace.serialize(reader);
    EXPECT_EQ(inPlace.Gaps, (std::vector<float>{0.2f, 0.3f})) << "kept when read in place";
    EXPECT_EQ(inPlace.ColorTheme, Blocks::DefaultChartColorTheme) << "restored when missing";

    // The same text now goes through make_pair, and the old gaps {0.2, 0.3} must not survive.
    JsonReader whole(DetailsFile(text));
    ChartBase replaced("Pie", "Old");
    replaced.Gaps = {0.2f, 0.3f};
    whole.make_pair("Details", replaced);
    EXPECT_TRUE(replaced.Gaps.empty()) << "a fresh record through make_pair";
    EXPECT_EQ(replaced.ColorTheme, Blocks::DefaultChartColorTheme);

    // Each nested object names just one member, which shows where the others come from. A new
    // chart's title is bold, yet this font ends up not bold.
    JsonReader partial(DetailsFile(R"({"Details":{"Title":"T","TitleFont":{"Size":30},"Layout":{"Width":5}}})"));
    ChartBase read("Bar", "Sales");
    partial.make_pair("Details", read);
    EXPECT_EQ(read.Type, "") << "no type in the object";
    EXPECT_EQ(read.TitleFont.Size, 30.0f);
    EXPECT_FALSE(read.TitleFont.Bold) << "the font record's own defaults, not the title's";
    EXPECT_EQ(read.Layout.Width, 5.0f);
    EXPECT_EQ(read.Layout.ContentRect, (std::vector<float>{0, 0, -1, -1}));
}

TEST(ChartDetailsStream, HighlightsAreSentAsTheColoursInUse)
{
    struct Case {
        const char* name;
        std::vector<int> use;
        std::vector<int> sent;
    } cases[] = {
        {"second switched off", {1, 0}, {0xFF0000, -1}},
        {"no switches", {}, {-1, -1}},
        {"more switches than colours", {1, 1, 1}, {0xFF0000, 0x00FF00}},
    };
    // The switches mask the colours by position: {1, 0} sends the first colour and -1 for the
    // second. A colour without a switch counts as off, and a third switch adds nothing, since the
    // list sent is as long as the colours.
    for (const Case& c : cases) {
        ChartBase details("Bar", "Sales");
        details.ColorHighlights = {0xFF0000, 0x00FF00};
        details.UseHighlights = c.use;
        std::vector<int> sent;
        EXPECT_TRUE(details.ToByteStream().GetInt32Vector("ColorHighlights", sent));
        EXPECT_EQ(sent, c.sent) << c.name;

        ChartBase received;
        // 9 is a marker that would be lost if the stream carried the switches. The receiver gets
        // only the masked colours, so 0x00FF00 switched off arrives as -1 and its own value does
        // not travel.
        received.UseHighlights = {9};
        received.FromByteStream(details.ToByteStream());
        EXPECT_EQ(received.ColorHighlights, c.sent) << c.name;
        EXPECT_EQ(received.UseHighlights, (std::vector<int>{9})) << "not sent";
    }
}

TEST(ChartDetailsStream, FieldsTravelAndTheViewStaysWithTheReceiver)
{
    ChartBase sent("Venn", "Sets");
    sent.ColorTheme = {1, 2};
    sent.Gaps = {0.5f};
    sent.Legend.Dim = {40, 50};
    sent.TitleFont.Size = 12;
    sent.Layout.Width = 700;
    sent.Layout.Origin = {9, 9};
    sent.Animation.Style = "Grow";
    ChartBase received;
    // Both sides set an origin, so a kept {3, 4} is told apart from a sent {9, 9} and from a
    // default.
    received.Layout.Origin = {3, 4};
    received.FromByteStream(sent.ToByteStream());
    EXPECT_EQ(received.Type, "Venn");
    EXPECT_EQ(received.ColorTheme, sent.ColorTheme);
    EXPECT_EQ(received.Gaps, sent.Gaps);
    EXPECT_EQ(received.Legend, sent.Legend);
    EXPECT_EQ(received.TitleFont, sent.TitleFont);
    EXPECT_EQ(received.Layout.Width, 700.0f);
    EXPECT_EQ(received.Layout.Origin, (std::vector<float>{3, 4}));
    EXPECT_EQ(received.Animation, sent.Animation);

    // A stream that lacks a key keeps the receiver's value.
    ByteStream titleOnly;
    titleOnly.AddString("Title", "New");
    // This reads into the record already filled above, so "Venn" must still be there from the
    // first stream.
    received.FromByteStream(titleOnly);
    EXPECT_EQ(received.Title, "New");
    EXPECT_EQ(received.Type, "Venn");
}

TEST(ChartDetailsStream, LegacyAxisBoundsStayWithTheChartThatReadThem)
{
    ByteStream legacy;
    legacy.AddDoubleVector("AxisBound", {0, 10, -5, 5});
    legacy.AddInt32Vector("AxisBoundFlag", {1, 0, 0, 1});
    ChartBase details;
    details.FromByteStream(legacy);
    EXPECT_EQ(details.AxisBound, (std::vector<double>{0, 10, -5, 5}));
    EXPECT_EQ(details.AxisBoundFlag, (std::vector<int>{1, 0, 0, 1}));
    // The chart sends them again; another chart has none of them.
    std::vector<double> sent;
    std::vector<int> flags;
    EXPECT_TRUE(details.ToByteStream().GetDoubleVector("AxisBound", sent));
    EXPECT_TRUE(details.ToByteStream().GetInt32Vector("AxisBoundFlag", flags));
    EXPECT_EQ(sent, details.AxisBound);
    EXPECT_EQ(flags, details.AxisBoundFlag);
    // The key is found even for a chart without bounds, with an empty list. The vector still held
    // four values from the earlier call, so being empty proves the getter replaced them.
    EXPECT_TRUE(ChartBase("Bar").ToByteStream().GetDoubleVector("AxisBound", sent));
    EXPECT_TRUE(sent.empty());

    // Readers on several threads (the server's workers reading documents)
    // each keep the bounds of what they read.
    std::vector<std::thread> readers;
    // The threads only count mismatches, and the one expectation runs on the main thread after
    // they end.
    std::atomic<int> mixed{0};
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([t, &mixed] {
            // Each thread has its own values, such as {2, 3} with flags {2, 2} for thread 2, so
            // bounds held in storage shared between charts could show up as another thread's
            // numbers.
            ByteStream own;
            own.AddDoubleVector("AxisBound", {double(t), double(t + 1)});
            own.AddInt32Vector("AxisBoundFlag", {t, t});
            for (int i = 0; i < 200; ++i) {
                ChartBase read;
                read.FromByteStream(own);
                std::vector<double> again;
                read.ToByteStream().GetDoubleVector("AxisBound", again);
                // Both the fields read and the bounds sent again must be this thread's own.
                if (read.AxisBound != std::vector<double>{double(t), double(t + 1)} || again != read.AxisBound ||
                    read.AxisBoundFlag != std::vector<int>{t, t})
                    ++mixed;
            }
        });
    // Joining comes before the count is read, and before the vector goes, as destroying a joinable
    // std::thread ends the program.
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(mixed.load(), 0);
}

} // namespace
