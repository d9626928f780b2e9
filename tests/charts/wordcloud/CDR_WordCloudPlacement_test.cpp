// Word placement of the word cloud: the seeded generators, font sizes by
// rank, the occupancy grid, and whole placement passes that never overlap
// and always come out the same.
#include "charts/wordcloud/CDR_WordCloud.h"
#include "charts/base/FontContextFixture.h"
#include "dataserver/publish/WebCharts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

class WordPlacement : public charts_test::FontContextTest {
protected:
    void SetUp() override
    {
        FontContextTest::SetUp();
        cloud.Initialized = true;
    }
    // A plot of the given size whose grid is ready.
    void Plot(float width, float height)
    {
        drawer.PlotWidth = width;
        drawer.PlotHeight = height;
        drawer.ResetWordMap();
    }
    // The drawer's chart area made width by height, and one pass.
    void Pass(CDR_WordCloud& d, float width, float height)
    {
        d.ChartArea = ImRect(0, 0, width, height);
        ASSERT_TRUE(d.RecomputeDraw());
        d.PlaceWords();
    }
    static std::vector<std::string> Words(int n)
    {
        std::vector<std::string> words;
        for (int i = 0; i < n; ++i)
            words.push_back("word" + std::to_string(i) + (i % 3 == 0 ? "ing" : ""));
        return words;
    }
    CLO_WordCloud cloud{nullptr, 0};
    float x = 0, y = 0, w = 800, h = 600;
    CDR_WordCloud drawer{nullptr, &cloud, 0, x, y, w, h};
};

TEST_F(WordPlacement, TheSeededGeneratorsGiveTheirKnownValues)
{
    EXPECT_EQ(CDR_WordCloud::GetXorRandom(1), 270369u);
    EXPECT_EQ(CDR_WordCloud::GetXorRandomB(1), 35651601u);
    EXPECT_EQ(CDR_WordCloud::GetXorRandomB(0), 0u);
    EXPECT_NEAR(CDR_WordCloud::GetXorRandomPerc(1), 0.0083f, 1e-4f);
    EXPECT_EQ(CDR_WordCloud::Normalize32(0xFFFFFFFFu), 1.0f) << "values near 2^32 round to 1";

    // The same values as the C library's generator, without touching it.
    for (const uint32_t seed : {0u, 1u, 7u, 42u, 12345u, 270369u, 0x80000000u, 0xFFFFFFFFu}) {
        std::srand(seed);
        EXPECT_EQ(CDR_WordCloud::SeededRand(seed), std::rand()) << seed;
    }

    std::vector<int> firstMaps;
    for (int r = 0; r < 6; ++r)
        firstMaps.push_back(CDR_WordCloud::GetRandIndex(9, r * 346));
    EXPECT_EQ(firstMaps, (std::vector<int>{7, 8, 1, 2, 0, 7}));

    std::vector<int> corner;
    for (int r = 121; r <= 200; ++r)
        if (CDR_WordCloud::GetXorRandomPerc(static_cast<uint32_t>(r) * 3432u + 332441u) > 0.8f)
            corner.push_back(r);
    EXPECT_EQ(corner, (std::vector<int>{124, 126, 128, 130, 132, 134, 142, 163, 167, 173, 175, 177, 179, 181, 185, 189}));

    const float upright[10] = {0, 0.0617f, 0.1235f, 0.1813f, 0.2469f, 0.2969f, 0.3626f, 0.4326f, 0.4939f, 0.5366f};
    for (uint32_t r = 0; r < 10; ++r)
        EXPECT_NEAR(CDR_WordCloud::Normalize32(CDR_WordCloud::GetXorRandom(1004u * r)), upright[r], 1e-4f) << r;
}

TEST_F(WordPlacement, FontSizesFallWithRank)
{
    drawer.PlotWidth = drawer.PlotHeight = 100000.0f;
    struct Case {
        float dampen;
        int rank;
        float size;
    };
    for (const Case& c : std::vector<Case>{{0.1f, 0, 414}, {0.1f, 1, 380}, {0.1f, 2, 349}, {0.1f, 3, 320},
                                           {0.1f, 4, 307}, {0.1f, 10, 201}, {0.1f, 20, 108}, {0.1f, 299, 26},
                                           {0.1f, 300, 30}, {0.1f, 500, 30}, {1.0f, 3, 204}, {1.0f, 4, 255},
                                           {1.0f, 200, 14}, {1.0f, 299, 14}, {1.0f, 300, 30}}) {
        drawer.DampenPerc = c.dampen;
        EXPECT_EQ(drawer.GetFontSize(c.rank, "w", false), c.size) << c.dampen << " rank " << c.rank;
    }
    // The first 50 ranks are capped by the plot side along the word.
    drawer.DampenPerc = 0.1f;
    drawer.PlotWidth = 30.0f;
    EXPECT_EQ(drawer.GetFontSize(49, "w", false), 20.0f);
    EXPECT_EQ(drawer.GetFontSize(50, "w", false), 37.0f) << "rank 50 is not capped";
    EXPECT_EQ(drawer.GetFontSize(49, "w", true), 38.0f) << "a vertical word is capped by the height";
    drawer.PlotHeight = 20.0f;
    EXPECT_EQ(drawer.GetFontSize(0, "w", true), 14.0f) << "never below 14";
}

TEST_F(WordPlacement, TheGridFindsCollisionsAndWordsByTheirCells)
{
    Plot(1000.0f, 600.0f);
    ASSERT_EQ(drawer.GridCells.size(), 6000u);
    drawer.AddRect(9.5f, 9.5f, 20.5f, 12.0f, 0);
    for (int i = 0; i < 100; ++i)
        for (int j = 0; j < 60; ++j)
            EXPECT_EQ(drawer.GridCells[static_cast<size_t>(i + j * 100)].size(), i < 3 && j < 2 ? 1u : 0u)
                << i << ", " << j;

    drawer.AddRect(100, 100, 200, 150, 1);
    EXPECT_FALSE(drawer.RectHitTest(WordBox(200, 100, 300, 150))) << "a shared edge is no collision";
    EXPECT_FALSE(drawer.RectHitTest(WordBox(100, 150, 200, 160)));
    EXPECT_TRUE(drawer.RectHitTest(WordBox(199, 149, 300, 160))) << "one unit inside is";
    EXPECT_FALSE(drawer.RectHitTest(WordBox(300, 300, 400, 400)));

    EXPECT_EQ(drawer.TestWordHit({150, 120}), 1);
    EXPECT_EQ(drawer.TestWordHit({100, 120}), -1) << "an edge is not inside";
    EXPECT_EQ(drawer.TestWordHit({-1, 120}), -1);
    EXPECT_EQ(drawer.TestWordHit({150, 601}), -1);
    drawer.AddRect(120, 110, 180, 140, 2);
    EXPECT_EQ(drawer.TestWordHit({150, 120}), 2) << "the later word wins";

    // Beyond the plot: only the cells within it; the corner point finds the last cell.
    drawer.AddRect(995, 595, 1100, 700, 3);
    EXPECT_EQ(drawer.GridCells[99 + 59 * 100].size(), 1u);
    EXPECT_EQ(drawer.TestWordHit({1000, 600}), 3);
    drawer.AddRect(990, 590, 1000.5f, 600.5f, 4);
    EXPECT_EQ(drawer.TestWordHit({999.9f, 599.9f}), 4);
    EXPECT_EQ(drawer.RectX0.size(), drawer.RectWords.size());

    drawer.ResetWordMap();
    EXPECT_TRUE(drawer.RectWords.empty());
    EXPECT_EQ(drawer.GridCells.size(), 6000u);
    EXPECT_FALSE(drawer.RectHitTest(WordBox(100, 100, 200, 150)));

    // A plot without area meets nothing.
    Plot(0.0f, 600.0f);
    drawer.AddRect(0, 0, 10, 10, 0);
    EXPECT_FALSE(drawer.RectHitTest(WordBox(0, 0, 10, 10)));
    EXPECT_EQ(drawer.TestWordHit({0, 0}), -1);
}

TEST_F(WordPlacement, PlacedWordsNeverOverlapAndPlaceTheSameEveryTime)
{
    cloud.WordList = Words(300);
    cloud.FreqList.assign(300, 1.0);
    drawer.LoadFontData(std::string(TARVO_SOURCE_DIR) + "/resources/Data/WordCloud");
    ASSERT_GT(drawer.GlyphCount(), 90);
    {
        // Font lists of different lengths are used only as far as every one goes.
        CDR_WordCloud shorter(nullptr, &cloud, 1, x, y, w, h);
        shorter.FontData = drawer.FontData;
        shorter.FontData.MedRes.resize(10);
        EXPECT_EQ(shorter.GlyphCount(), 10);
    }
    Pass(drawer, 1280.0f, 800.0f);
    // Measured in Open Sans as the program draws them, 138 of the 300 find room.
    ASSERT_GT(drawer.PlacedWords.size(), 120u);
    EXPECT_FALSE(cloud.NeedsLayout);
    EXPECT_EQ(drawer.PlacedX.size(), drawer.PlacedWords.size());

    for (size_t q = 0; q < drawer.RectWords.size(); ++q)
        ASSERT_TRUE(drawer.RectX0[q] <= drawer.RectX1[q] && drawer.RectY0[q] <= drawer.RectY1[q]) << "corners in order";

    // Each word of rank 20 on takes one box, tested against every rectangle
    // registered before it.
    size_t k = 0;
    for (size_t word = 0; word < drawer.PlacedWords.size(); ++word) {
        const size_t first = k;
        while (k < drawer.RectWords.size() && drawer.RectWords[k] == static_cast<int32_t>(word))
            ++k;
        // Each of a word's rectangles, where it lies inside the word's ink
        // box, hovers that word, not a later one whose cells stand over it.
        const CDR_WordCloud::WordMap& placed = drawer.PlacedWords[word];
        const float bx = drawer.PlacedX[word], by = drawer.PlacedY[word];
        const float bw = placed.Vertical ? placed.InkHeight : placed.InkWidth;
        const float bh = placed.Vertical ? placed.InkWidth : placed.InkHeight;
        for (size_t own = first; own < k; ++own) {
            const float x0 = std::max(drawer.RectX0[own], bx), x1 = std::min(drawer.RectX1[own], bx + bw);
            const float y0 = std::max(drawer.RectY0[own], by), y1 = std::min(drawer.RectY1[own], by + bh);
            if (x1 - x0 > 1e-2f && y1 - y0 > 1e-2f)
                EXPECT_EQ(drawer.TestWordHit({(x0 + x1) / 2, (y0 + y1) / 2}), static_cast<int32_t>(word))
                    << placed.Word << " rectangle " << own;
        }
        if (placed.WordIndex < 20)
            continue;
        ASSERT_EQ(k - first, 1u) << "one box";
        for (size_t q = 0; q < first; ++q) {
            const float overlapX = std::min(drawer.RectX1[first], drawer.RectX1[q]) -
                                   std::max(drawer.RectX0[first], drawer.RectX0[q]);
            const float overlapY = std::min(drawer.RectY1[first], drawer.RectY1[q]) -
                                   std::max(drawer.RectY0[first], drawer.RectY0[q]);
            EXPECT_FALSE(overlapX > 1e-3f && overlapY > 1e-3f)
                << drawer.PlacedWords[word].Word << " overlaps rectangle " << q;
        }
        EXPECT_LE(drawer.RectX1[first], 1280.0f + 1e-3f);
        EXPECT_LE(drawer.RectY1[first], 800.0f + 1e-3f);
    }

    // The same words on the same plot give the same cloud, here and in another drawer.
    const std::vector<float> xs = drawer.PlacedX, ys = drawer.PlacedY;
    cloud.NeedsLayout = true;
    Pass(drawer, 1280.0f, 800.0f);
    EXPECT_EQ(drawer.PlacedX, xs);
    EXPECT_EQ(drawer.PlacedY, ys);
    CDR_WordCloud other(nullptr, &cloud, 1, x, y, w, h);
    other.FontData = drawer.FontData;
    cloud.NeedsLayout = true;
    Pass(other, 1280.0f, 800.0f);
    EXPECT_EQ(other.PlacedX, xs);

    // A selection past the new placement is cleared.
    drawer.SelectedWord = 5000;
    drawer.HoveredWord = 5000;
    cloud.Format.MaxSize = 0;
    cloud.NeedsLayout = true;
    Pass(drawer, 1280.0f, 800.0f);
    EXPECT_TRUE(drawer.PlacedWords.empty());
    EXPECT_TRUE(drawer.RectWords.empty());
    EXPECT_EQ(drawer.SelectedWord, -1);
    EXPECT_EQ(drawer.HoveredWord, -1);
}

TEST_F(WordPlacement, PassesAreDueOnlyForANewSizeOrLayout)
{
    cloud.WordList = Words(10);
    cloud.FreqList.assign(10, 1.0);
    Pass(drawer, 600.0f, 400.0f);
    EXPECT_EQ(drawer.PackSlotStates.size(), CLO_WordCloud::PackMap.size());
    EXPECT_EQ(drawer.PackSlotStates[0].size(), CLO_WordCloud::PackMap[0].size());
    drawer.ChartArea = ImRect(0, 0, 600.0005f, 400.0f);
    EXPECT_FALSE(drawer.RecomputeDraw()) << "0.001 units or less keep the placement";
    drawer.ChartArea = ImRect(0, 0, 601.0f, 400.0f);
    EXPECT_TRUE(drawer.RecomputeDraw());
    drawer.PlaceWords();

    // A recolour only rewrites the colours.
    const std::vector<float> xs = drawer.PlacedX;
    cloud.NeedsRecolor = true;
    drawer.PlacedWords[0].WordColor = 0x123456;
    EXPECT_FALSE(drawer.RecomputeDraw());
    EXPECT_NE(drawer.PlacedWords[0].WordColor, 0x123456);
    EXPECT_FALSE(cloud.NeedsRecolor);
    EXPECT_EQ(drawer.PlacedX, xs);

    // Measuring: a word of spaces or an empty word is no word.
    EXPECT_TRUE(drawer.GetNormalWordMap("   ").Word.empty());
    EXPECT_TRUE(drawer.GetNormalWordMap("").Word.empty());
    const CDR_WordCloud::WordMap m = drawer.GetNormalWordMap("Tarvo");
    EXPECT_EQ(m.FontSize, 100.0f);
    EXPECT_NEAR(m.Aspect, m.InkWidth / m.InkHeight, 1e-6f);
    EXPECT_NEAR(m.SizeFactor * m.InkHeight, 100.0f, 1e-3f);
    EXPECT_EQ(m.Advances.size(), 5u);
}

// The data server places a published cloud with the window's own
// placement: the same words on the same plot give every word the same
// place, size and turn in both, glyph rectangles and all.
TEST_F(WordPlacement, TheServerPlacesTheWordsAsTheWindowDoes)
{
    const std::string folder = std::string(TARVO_SOURCE_DIR) + "/resources/Data/WordCloud";
    drawer.LoadFontData(folder);
    WordCloudGlyphRects rects;
    ASSERT_TRUE(rects.Load(folder));
    struct Case {
        std::vector<std::string> words;
        float width, height;
    };
    const std::vector<Case> cases = {
        {{"Helsinki", "Espoo", "Tampere", "Vantaa", "Oulu", "Turku"}, 1000.0f, 512.0f},
        {Words(120), 1000.0f, 512.0f},
        {Words(60), 640.0f, 480.0f},
    };
    for (const Case& c : cases) {
        cloud.WordList = c.words;
        cloud.FreqList.assign(c.words.size(), 1.0);
        cloud.NeedsLayout = true;
        Pass(drawer, c.width, c.height);
        const WordCloudPlacement server =
            DataServer::PlaceCloudWords(c.words, cloud.Format, c.width, c.height, rects);
        ASSERT_EQ(server.PlacedWords.size(), drawer.PlacedWords.size()) << c.words.size();
        ASSERT_GT(server.PlacedWords.size(), c.words.size() / 2);
        EXPECT_EQ(server.PlacedX, drawer.PlacedX) << c.words.size();
        EXPECT_EQ(server.PlacedY, drawer.PlacedY) << c.words.size();
        for (size_t i = 0; i < server.PlacedWords.size(); ++i) {
            EXPECT_EQ(server.PlacedWords[i].WordIndex, drawer.PlacedWords[i].WordIndex) << i;
            EXPECT_EQ(server.PlacedWords[i].FontSize, drawer.PlacedWords[i].FontSize) << i;
            EXPECT_EQ(server.PlacedWords[i].Vertical, drawer.PlacedWords[i].Vertical) << i;
        }
        EXPECT_EQ(server.RectX0, drawer.RectX0) << "the same room taken";
    }
}

TEST(FontMeasure, MeasuresFromTheFontFileAlone)
{
    // No renderer and no atlas: the default face read from its file.
    const FontMeasure& font = FontMeasure::Default();
    ASSERT_TRUE(font.Loaded()) << FontMeasure::kDefaultPath;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ASSERT_TRUE(font.InkBox('W', 100.0f, x0, y0, x1, y1));
    float i0 = 0, j0 = 0, i1 = 0, j1 = 0;
    ASSERT_TRUE(font.InkBox('i', 100.0f, i0, j0, i1, j1));
    EXPECT_GT(x1 - x0, 2.0f * (i1 - i0)) << "a W is wider than an i";
    EXPECT_GT(y0, 0.0f) << "ink starts below the top of the line";
    EXPECT_LT(y1, 100.0f) << "and ends above its bottom";
    EXPECT_FALSE(font.InkBox(' ', 100.0f, x0, y0, x1, y1)) << "a space has no ink";
    EXPECT_GT(font.Advance(' ', 100.0f), 0.0f) << "but an advance";
    struct Case {
        unsigned code;
    };
    for (const Case& c : std::vector<Case>{{'a'}, {'W'}, {'g'}, {'.'}}) {
        // Sizes are proportional: twice the size, twice every measure.
        EXPECT_NEAR(font.Advance(c.code, 200.0f), 2.0f * font.Advance(c.code, 100.0f), 1e-3f) << c.code;
        float a0 = 0, b0 = 0, a1 = 0, b1 = 0, c0 = 0, d0 = 0, c1 = 0, d1 = 0;
        ASSERT_TRUE(font.InkBox(c.code, 100.0f, a0, b0, a1, b1));
        ASSERT_TRUE(font.InkBox(c.code, 200.0f, c0, d0, c1, d1));
        EXPECT_NEAR(c1 - c0, 2.0f * (a1 - a0), 1e-3f) << c.code;
        EXPECT_NEAR(d1, 2.0f * b1, 1e-3f) << c.code;
    }
    // An em of Open Sans is 2048 of its units, its line 2789 (ascent 2189, descent 600).
    EXPECT_NEAR(font.EmSize(100.0f), 100.0f * 2048.0f / 2789.0f, 0.05f);

    FontMeasure missing;
    EXPECT_FALSE(missing.Load("/nonexistent/font.ttf"));
    EXPECT_FALSE(missing.Loaded());
    EXPECT_EQ(missing.Advance('a', 100.0f), 0.0f);
    WordCloudPlacement placement;
    placement.Font = &missing;
    EXPECT_TRUE(placement.GetNormalWordMap("Tarvo").Word.empty()) << "without a font no word is measured";
}

} // namespace
