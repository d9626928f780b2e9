// The word-cloud layout: words, frequencies and sentiments read through the
// chart file, the colour blenders, renames, and the word-slot maps.
#include "charts/wordcloud/CDR_WordCloud.h"
#include "charts/wordcloud/CLO_WordCloud.h"
#include "charts/base/ChartSeams.h"
#include "charts/records/SheetChart.h"
#include "sheets/tiles/SConfig.h"

#include "charts/records/ChartFileFixture.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Ties a layout for pane 3 to a chart file of its own. A test writes the file with Write, then
// reads it with Init, which can be repeated on the same layout after the file changes.
struct CloudFile {
    CloudFile()
    {
        config.Name = "Cloud1";
        layout.ChartFile = (tarvo::test::ScratchDir("wordcloud") / "cloud.chart").string();
        // Removing a file that does not exist is no error, so every CloudFile starts without one.
        std::filesystem::remove(layout.ChartFile);
    }
    void Write(const std::vector<WordCloudData>& series, const WordCloudFormat& format = {},
               const ChartBase& details = {})
    {
        // The second pair of parentheses keeps the comma between the template arguments from
        // splitting the macro's argument. A failed ASSERT leaves only Write, and the calling test
        // goes on.
        ASSERT_TRUE((Blocks::SheetChart().WriteChartFile<WordCloudData, WordCloudFormat>(layout.ChartFile, details,
                                                                                           series, format)));
    }
    std::string Init()
    {
        // The capture lasts as long as this object, so the returned text holds what was traced
        // during this Init.
        tarvo::test::DebugTraceCapture out;
        layout.Init();
        return out.Text();
    }
    // The layout is given the address of config, so config has to be declared first and outlive
    // it.
    Blocks::ChartSConfig config;
    CLO_WordCloud layout{&config, 3};
};

WordCloudData Series(const std::string& words, const std::string& freqs, const std::string& sents)
{
    WordCloudData d;
    d.Words = words;
    d.Freqs = freqs;
    d.Sents = sents;
    return d;
}

// An array constant stands in the link, so these tests need no sheet to read from.
const char* kFiveWords = "={\"alpha\", \"beta\", \"gamma\", \"delta\", \"epsilon\"}";

// Colours within a step of each other in every channel.
bool Near(int a, int b)
{
    // Compares the lowest, middle and highest colour byte in turn, each with a tolerance of 3:
    // 0x102030 is near 0x132030 but not 0x142030.
    for (int shift : {0, 8, 16})
        if (std::abs(((a >> shift) & 0xFF) - ((b >> shift) & 0xFF)) > 3)
            return false;
    return true;
}

TEST(WordCloudLayout, MissingFrequenciesAndSentimentsAreFilledIn)
{
    CloudFile file;
    file.Write({Series(kFiveWords, "={4, 3, 2}", "={-0.5, 0.9}")});
    file.Init();
    CLO_WordCloud& l = file.layout;
    EXPECT_TRUE(l.Initialized);
    EXPECT_EQ(l.WordList.size(), 5u);
    // Three frequencies for five words: the last two words get 1.
    EXPECT_EQ(l.FreqList, (std::vector<double>{4, 3, 2, 1, 1}));
    // The minimum comes from the filled-in values, as the smallest frequency given is 2.
    EXPECT_EQ(l.GlobalMin[0], 1.0);
    EXPECT_EQ(l.GlobalMax[0], 4.0);
    ASSERT_EQ(l.SentList.size(), 5u);
    EXPECT_EQ(l.SentList[0], -0.5);
    EXPECT_EQ(l.SentList[1], 0.9);
    // The missing sentiments equal the mean of the two given: (-0.5 + 0.9) / 2 = 0.2. The
    // tolerance allows for rounding in the sum.
    for (size_t i = 2; i < 5; ++i)
        EXPECT_NEAR(l.SentList[i], 0.2, 1e-12);
    EXPECT_TRUE(l.HasSentiment);
    EXPECT_TRUE(l.NeedsLayout);
    EXPECT_TRUE(l.NeedsRecolor);

    // Sentiments colour from theme colour 0 (most negative) to 3 (most positive).
    const std::vector<int>& t = l.Details.ColorTheme;
    // WordColor reads the list as it stands, so no new Init is needed. The values sit at the ends
    // of the two blends: 1e-6 is the weakest positive, 0.0 counts with the negative side, and -5
    // is treated as -1.
    l.SentList = {1.0, 1e-6, 0.0, -1.0, -5.0};
    EXPECT_TRUE(Near(l.WordColor(0), t[3]));
    EXPECT_TRUE(Near(l.WordColor(1), t[2]));
    EXPECT_TRUE(Near(l.WordColor(2), t[1]));
    EXPECT_TRUE(Near(l.WordColor(3), t[0]));
    EXPECT_TRUE(Near(l.WordColor(4), t[0])) << "weights are clamped";
}

// A cloud whose links give no words, or words without numbers for their
// weights, says so in the chart area instead of drawing nothing or counting
// every word as 1 without a word.
TEST(WordCloudLayout, LinksThatGiveNoWordsOrNoWeightsSayWhy)
{
    struct Case {
        WordCloudData series;
        const char* notice; // a part of the notice; empty for none
        const char* what;
    };
    for (const Case& c : std::vector<Case>{
             {Series("words typed here", "={4, 3}", ""), "No words", "a Words text that is no link"},
             {Series(kFiveWords, "many and few", ""), "No numbers", "a Frequencies text that is no link"},
             {Series(kFiveWords, "={45, 5, 3}", ""), "", "frequencies given"},
             {Series(kFiveWords, "", ""), "", "no frequency link: every word counts 1, as asked"},
             {Series("", "", ""), "", "an empty chart"},
         }) {
        // A fresh layout and file for each case, so no notice is carried over from the case
        // before.
        CloudFile file;
        file.Write({c.series});
        file.Init();
        EXPECT_TRUE(chart_test::NoticeSays(file.layout.DataNotice, c.notice)) << c.what;
    }
}

TEST(WordCloudLayout, WithoutSentimentsOnlyThePositiveBlenderGetsTheTheme)
{
    CloudFile file;
    // The second series has a different word and a larger frequency, so any use of it would show
    // in the layout.
    file.Write({Series(kFiveWords, "={4, 3, 2, 1, 1}", ""), Series("={\"x\"}", "={9}", "")});
    file.Init();
    CLO_WordCloud& l = file.layout;
    EXPECT_FALSE(l.HasSentiment);
    EXPECT_TRUE(l.SentList.empty());
    // With no sentiments there is one blend over the whole theme, where the sentiment case splits
    // the theme between two.
    EXPECT_EQ(l.PosBlender.theme, l.Details.ColorTheme);
    EXPECT_TRUE(l.NegBlender.theme.empty());
    EXPECT_EQ(l.Series.Words, kFiveWords) << "only the first series is used";

    // Lowered by hand, so that the flag would show it if UpdateLegend raised it again.
    l.NeedsRecolor = false;
    l.UpdateLegend(true, false);
    EXPECT_FALSE(l.NeedsRecolor) << "no colours asked, nothing changes";

    // The next write keeps the one series; a file without a format brings the defaults back.
    l.Format.MaxSize = 5;
    // Each of the three values differs from its default, so the reset further down can be seen.
    l.Format.PreferHorizontal = 0.5f;
    l.Format.WordDensity = 2.0f;
    ASSERT_TRUE(l.WriteToChartFile());
    std::vector<WordCloudData> series;
    ChartBase details;
    WordCloudFormat format;
    Blocks::SheetChart().ReadChartFile<WordCloudData, WordCloudFormat>(l.ChartFile, details, series, format);
    EXPECT_EQ(series.size(), 1u);
    EXPECT_EQ(format.MaxSize, 5);
    // Valid JSON with neither a format nor a series, which is a different case from a file that
    // cannot be read.
    tarvo::test::WriteFile(l.ChartFile, "{\"Details\": {}, \"Data\": []}");
    // The same layout object is read again, so the changed format and the old words have to be
    // replaced, not merely left unset.
    const std::string said = file.Init();
    EXPECT_NE(said.find("Got to CLO_WordCloud::Reset for Pane 3\n"), std::string::npos) << said;
    EXPECT_EQ(l.Format.MaxSize, 1000);
    EXPECT_FLOAT_EQ(l.Format.PreferHorizontal, 0.95f);
    EXPECT_FLOAT_EQ(l.Format.WordDensity, 1.0f);
    EXPECT_TRUE(l.WordList.empty()) << "no series: three empty links";
}

TEST(WordCloudLayout, RenamesFollowEveryLinkAndSaveAtOnce)
{
    CloudFile file;
    CLO_WordCloud& l = file.layout;
    l.PaneName = "Pane0";
    // Init is not run here; the series and this flag are set by hand, and no file exists yet.
    l.Initialized = true;
    l.Series = Series("=Words!A1:A9", "={1}", "=Moods!B1:B9");
    l.RenameSheetRefs("Other", "Else");
    // No link names the sheet Other, so nothing changed and nothing was written.
    EXPECT_FALSE(std::filesystem::exists(l.ChartFile));
    l.RenameSheetRefs("Moods", "Feelings");
    EXPECT_EQ(l.Series.Sents, "=Feelings!B1:B9");
    // The rename itself wrote the file; the test makes no save call.
    EXPECT_TRUE(std::filesystem::exists(l.ChartFile));
    l.DeleteSheetRefs("Words");
    EXPECT_NE(l.Series.Words.find("#REF!"), std::string::npos);
    // An array constant names no sheet, so neither the rename nor the deletion touches it.
    EXPECT_EQ(l.Series.Freqs, "={1}");
}

// Checks both slot tables by totals, limits and a few exact rows, so a lost, reordered or altered
// slot is likely to show up in at least one of them.
TEST(WordSlotMaps, NineMapsOfEachTableInTheirShape)
{
    const CLO_WordCloud::SlotTable& pack = CLO_WordCloud::PackMap;
    const CLO_WordCloud::SlotTable& corner = CLO_WordCloud::CornerMap;
    ASSERT_EQ(pack.size(), 9u);
    ASSERT_EQ(corner.size(), 9u);
    // These arrays are indexed by map number. The first and last values are font sizes, the
    // largest and smallest of each map because the slots are sorted by size.
    const size_t cornerSlots[9] = {47, 56, 44, 22, 25, 33, 61, 67, 74};
    const int packVertical[9] = {45, 74, 67, 46, 46, 50, 45, 57, 64};
    const int cornerVertical[9] = {19, 14, 11, 4, 6, 5, 16, 12, 14};
    const int packFirst[9] = {305, 311, 312, 417, 379, 410, 395, 394, 395};
    const int packLast[9] = {9, 10, 9, 25, 19, 21, 16, 18, 18};
    const int cornerFirst[9] = {30, 30, 27, 28, 26, 29, 27, 29, 29};
    const int cornerLast[9] = {15, 17, 17, 22, 23, 21, 10, 9, 10};
    // Rank-10 and rank-100 sizes of the three PackMap profiles.
    const int profile10[3][2] = {{39, 56}, {157, 170}, {92, 100}};
    const int profile100[3][2] = {{12, 15}, {33, 36}, {20, 22}};
    auto field = [](const std::vector<int32_t>& slot, int f) { return slot[static_cast<size_t>(f)]; };
    for (size_t m = 0; m < 9; ++m) {
        for (const bool isPack : {true, false}) {
            const std::vector<std::vector<int32_t>>& map = isPack ? pack[m] : corner[m];
            ASSERT_EQ(map.size(), isPack ? 200u : cornerSlots[m]) << m;
            int vertical = 0;
            for (size_t j = 0; j < map.size(); ++j) {
                const std::vector<int32_t>& s = map[j];
                ASSERT_EQ(s.size(), 6u);
                // The flag is 1 for a vertical slot and 0 otherwise, so the sum counts the
                // vertical ones.
                vertical += field(s, CLO_WordCloud::SlotVertical);
                if (j > 0) {
                    // Sizes may repeat but never rise from one slot to the next; the first slot
                    // has nothing before it to compare with.
                    EXPECT_LE(field(s, CLO_WordCloud::SlotFontSize), field(map[j - 1], CLO_WordCloud::SlotFontSize));
                }
                EXPECT_GE(field(s, CLO_WordCloud::SlotX), 1);
                EXPECT_GE(field(s, CLO_WordCloud::SlotY), 1);
                // Slots lie on a plane of 2000 by 1024 units and may run up to 3 units past its
                // right and bottom sides.
                EXPECT_LE(field(s, CLO_WordCloud::SlotX) + field(s, CLO_WordCloud::SlotWidth), 2003);
                EXPECT_LE(field(s, CLO_WordCloud::SlotY) + field(s, CLO_WordCloud::SlotHeight), 1027);
                const bool up = field(s, CLO_WordCloud::SlotVertical) != 0;
                // The thickness is measured across the writing direction, so a vertical slot uses
                // its width. The first slot of pack map 0 gives 294 / 305 = 0.96; that of map 3 is
                // vertical and gives 318 / 417 = 0.76.
                const double thick = double(field(s, up ? CLO_WordCloud::SlotWidth : CLO_WordCloud::SlotHeight)) /
                                     field(s, CLO_WordCloud::SlotFontSize);
                EXPECT_TRUE(thick >= 0.76 && thick <= 1.56) << thick;
                if (!isPack) {
                    // The smallest of the distances to the left, top, right and bottom sides. Slot
                    // 0 of corner map 0 gives 74, 898, 1893 and 3, so its edge distance is 3.
                    const int edge = std::min({field(s, 0), field(s, 1), 2000 - field(s, 0) - field(s, 2),
                                               1024 - field(s, 1) - field(s, 3)});
                    EXPECT_LE(edge, 220) << "a corner slot hugs an edge";
                }
            }
            EXPECT_EQ(vertical, isPack ? packVertical[m] : cornerVertical[m]) << m;
            EXPECT_EQ(field(map.front(), 5), isPack ? packFirst[m] : cornerFirst[m]) << m;
            EXPECT_EQ(field(map.back(), 5), isPack ? packLast[m] : cornerLast[m]) << m;
        }
        // Integer division groups the maps: 0 to 2 are family 0, 3 to 5 family 1, and 6 to 8
        // family 2.
        const int family = static_cast<int>(m) / 3;
        EXPECT_GE(pack[m][10][5], profile10[family][0]);
        EXPECT_LE(pack[m][10][5], profile10[family][1]);
        EXPECT_GE(pack[m][100][5], profile100[family][0]);
        EXPECT_LE(pack[m][100][5], profile100[family][1]);
    }
    using Row = std::vector<int32_t>;
    // A row reads x, y, width, height, vertical flag, font size. The last number of the first and
    // last rows agrees with packFirst and packLast above.
    EXPECT_EQ(pack[0][0], (Row{60, 183, 1895, 294, 0, 305}));
    EXPECT_EQ(pack[0][1], (Row{245, 635, 1666, 223, 0, 292}));
    EXPECT_EQ(pack[0][2], (Row{1, 427, 1275, 145, 0, 148}));
    EXPECT_EQ(pack[0][3], (Row{813, 4, 821, 109, 0, 110}));
    EXPECT_EQ(pack[0][4], (Row{461, 110, 752, 99, 0, 99}));
    EXPECT_EQ(pack[0][199], (Row{212, 430, 52, 12, 0, 9}));
    EXPECT_EQ(pack[3][0], (Row{964, 210, 318, 708, 1, 417}));
    EXPECT_EQ(pack[3][199], (Row{1, 178, 74, 23, 0, 25}));
    EXPECT_EQ(corner[0][0], (Row{74, 898, 33, 123, 1, 30}));
    EXPECT_EQ(corner[0][2], (Row{1471, 40, 149, 25, 0, 27}));
    EXPECT_EQ(corner[0][46], (Row{164, 800, 66, 19, 0, 15}));
    // Corner map 8 has 74 slots, so 73 is its last one.
    EXPECT_EQ(corner[8][73], (Row{535, 989, 67, 12, 0, 10}));
}

TEST(WordCloudLayout, TheFactoryMakesTheWordCloudPair)
{
    Blocks::ChartSConfig config;
    std::unique_ptr<CLO_Base> layout = ChartTypePairs().MakeLayout("CLO_WordCloud", &config, 0);
    // The factory returns the base type, so the cast shows which class was really made.
    ASSERT_NE(dynamic_cast<CLO_WordCloud*>(layout.get()), nullptr);
    EXPECT_EQ(layout->ClassName, "CLO_WordCloud");
    float x = 0, y = 0, w = 100, h = 100;
    std::unique_ptr<CDR_Base> drawer =
        ChartTypePairs().MakeDrawer("CDR_WordCloud", &config, layout.get(), 0, x, y, w, h);
    ASSERT_NE(dynamic_cast<CDR_WordCloud*>(drawer.get()), nullptr);
    EXPECT_EQ(drawer->TypeName, "CDR_WordCloud");
    // A base layout has no words for the word-cloud drawer to draw, so the factory must not pair
    // the two.
    CLO_Base plain(&config, 0);
    // The cast of a null pointer is null as well, so this holds whether the factory returns no
    // drawer or one of another class. The temporary owner lives until the whole expression is
    // done.
    EXPECT_EQ(dynamic_cast<CDR_WordCloud*>(
                  ChartTypePairs().MakeDrawer("CDR_WordCloud", &config, &plain, 0, x, y, w, h).get()),
              nullptr);
}

// A chart file that is there but does not read (empty, truncated, no JSON)
// is left as it is: opening the chart and its quiet saves never replace it
// with the defaults, the chart says it could not read its file, and only a
// change the user makes writes the file again.
TEST(WordCloudLayout, AFileThatDoesNotReadIsKeptUntilTheUserChangesTheChart)
{
    CloudFile file;
    file.Write({Series(kFiveWords, "={4, 3, 2}", "")});
    const std::string whole = tarvo::test::ReadFile(file.layout.ChartFile);
    // Makes sure that the half taken below is a real fragment of at least ten bytes, distinct from
    // the empty case.
    ASSERT_GT(whole.size(), 20u);
    const std::string kept[] = {"", whole.substr(0, whole.size() / 2), "not a chart at all"};
    for (const std::string& bytes : kept) {
        tarvo::test::WriteFile(file.layout.ChartFile, bytes);
        // The same layout serves all three cases, so Init has to raise KeepUnreadFile again after
        // the user's save has cleared it.
        file.Init();
        CLO_WordCloud& l = file.layout;
        EXPECT_TRUE(l.KeepUnreadFile) << bytes;
        EXPECT_NE(l.StatusText.find("could not be read"), std::string::npos) << l.StatusText;
        // Both values of the argument are tried, and true once more after false, so no order of
        // quiet saves gets through to the file.
        l.SaveChart(true);
        l.SaveChart(false);
        l.SaveChart(true);
        EXPECT_EQ(tarvo::test::ReadFile(l.ChartFile), bytes) << "a quiet save keeps the file";
        EXPECT_FALSE(l.Modified);

        // The user's change is the chart from now on.
        l.UserModified = true;
        l.SaveChart(true);
        // Once the file has been written there is nothing left to protect, so the flag and the
        // status text both go.
        EXPECT_FALSE(l.KeepUnreadFile);
        EXPECT_TRUE(l.StatusText.empty());
        std::vector<WordCloudData> series;
        ChartBase details;
        WordCloudFormat format;
        // Reading the file back proves that the save replaced the unreadable bytes with a whole
        // chart.
        EXPECT_TRUE((Blocks::SheetChart().ReadChartFile<WordCloudData, WordCloudFormat>(l.ChartFile, details, series,
                                                                                         format)));
    }
    // A file that reads, and no file at all, say nothing.
    file.Write({Series(kFiveWords, "={4, 3, 2}", "")});
    file.Init();
    EXPECT_FALSE(file.layout.KeepUnreadFile);
    EXPECT_TRUE(file.layout.StatusText.empty());
    // A missing file is no unread file: there are no bytes to keep, so saves are not held back.
    std::filesystem::remove(file.layout.ChartFile);
    file.Init();
    EXPECT_FALSE(file.layout.KeepUnreadFile);
}

} // namespace
