// The word-cloud drawer in a headless frame: words placed and drawn in their
// colours, Ctrl over a word highlighting it with its tip, and Ctrl-clicks
// selecting words.
#include "charts/wordcloud/CDR_WordCloud.h"
#include "charts/base/CDR_Fixture.h"
#include "interaction/layer/TipManager.h"

#include <set>
#include <string>
#include <vector>

namespace charts_test {
namespace {

// Reads the draw list of the current ImGui window, so it has to run while that window is still
// open in the frame; Frame calls it straight after drawing.
std::set<int> CloudVertexColours()
{
    std::set<int> colours;
    for (const ImDrawVert& v : ImGui::GetWindowDrawList()->VtxBuffer) {
        const ImU32 c = v.col;
        // Fully transparent vertices are skipped. ImGui keeps red in the lowest byte, so red and
        // blue swap places to give 0xRRGGBB: 0xFFF9F4F0 becomes 0xF0F4F9.
        if ((c >> 24) != 0)
            colours.insert(static_cast<int>(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF)));
    }
    return colours;
}

class WordCloudDrawer : public DrawerTest {
protected:
    void SetUp() override
    {
        DrawerTest::SetUp();
        cloud.WordList = {"Tarvo", "charts", "words", "cloud", "frequency", "sentiment", "data", "sheet"};
        cloud.FreqList = {8, 7, 6, 5, 4, 3, 2, 1};
        // The lists are filled by hand, without Init, so the frequency range is given too: 1 and 8
        // are the ends of FreqList.
        cloud.UpdateGlobalMinMax(1.0, 8.0, 'x');
        cloud.SentList = {0.9, -0.8, 0.5, -0.2, 0.1, 0.0, 0.3, -0.6};
        cloud.HasSentiment = true;
        cloud.UpdateLegend(true, true);
        cloud.Initialized = true;
        // A drawn fill would put its own colour among the collected ones.
        cloud.Details.Layout.HasChartFill = false;
        words = std::make_unique<CDR_WordCloud>(nullptr, &cloud, 0, x, y, w, h);
        words->LoadFontData(std::string(TARVO_SOURCE_DIR) + "/resources/Data/WordCloud");
        words->ContentBB = ImRect(0, 0, 760, 560);
        words->UpdateChartArea();
    }
    // One whole frame: the events go in first, then the cloud is drawn and its colours are kept
    // for the test to read afterwards.
    void Frame(const std::vector<UiEvent>& events = {})
    {
        harness->Frame(events, [&] {
            words->MouseValid = true;
            words->DrawWordCloud();
            colours = CloudVertexColours();
        });
        harness->EndFrame();
    }
    // A global point inside the first rectangle of a placed word.
    glm::vec2 PointOn(int32_t word) const
    {
        // Takes the first rectangle registered for the word; a word without one gives (-1, -1).
        for (size_t k = 0; k < words->RectWords.size(); ++k)
            if (words->RectWords[k] == word) {
                const glm::vec2 p((words->RectX0[k] + words->RectX1[k]) / 2, (words->RectY0[k] + words->RectY1[k]) / 2);
                // Rectangles are relative to the chart area, so its corner is added before the
                // change to global space.
                return words->ContentToGlobalSpace(p + glm::vec2(words->ChartArea.Min.x, words->ChartArea.Min.y));
            }
        return {-1, -1};
    }
    CLO_WordCloud cloud{nullptr, 0};
    // Holds the address of cloud, so it is declared after it and destroyed first.
    std::unique_ptr<CDR_WordCloud> words;
    std::set<int> colours;
};

TEST_F(WordCloudDrawer, WordsArePlacedAndDrawnInTheirSentimentColours)
{
    Frame();
    ASSERT_EQ(words->PlacedWords.size(), cloud.WordList.size());
    EXPECT_FALSE(cloud.NeedsLayout);
    for (const CDR_WordCloud::WordMap& word : words->PlacedWords) {
        // WordIndex points into the word list; the position in PlacedWords is not used for the
        // colour.
        EXPECT_EQ(word.WordColor, cloud.WordColor(static_cast<size_t>(word.WordIndex)));
        EXPECT_TRUE(colours.count(word.WordColor)) << word.Word;
    }
    EXPECT_NE(words->PlacedWords[0].WordColor, words->PlacedWords[1].WordColor) << "positive and negative";
    EXPECT_GT(words->ContentToGlobalSpace(words->PlacedWords[0].FontSize), 70.0f) << "the top word is a polygon word";

    // An empty word list draws nothing at all, not even the fill.
    cloud.WordList.clear();
    // An opaque fill would show among the colours if it were drawn, so the empty set below proves
    // that it was not.
    cloud.Details.Layout.HasChartFill = true;
    cloud.Details.Layout.ChartFill.Alpha = 1.0f;
    Frame();
    EXPECT_TRUE(colours.empty());
}

TEST_F(WordCloudDrawer, CtrlOverAWordShowsItsTipAndCtrlClickSelectsIt)
{
    // This first frame places the words; without it PointOn has no rectangles to search.
    Frame();
    ASSERT_FALSE(words->PlacedWords.empty());
    const glm::vec2 p = PointOn(0);
    Frame({UiEvent::Move(p.x, p.y)});
    EXPECT_EQ(words->HoveredWord, -1) << "nothing without Ctrl";

    Frame({UiEvent::KeyDown(GLFW_KEY_LEFT_CONTROL)});
    EXPECT_EQ(words->HoveredWord, 0);
    Blocks::TipManager* tips = Blocks::TIPS();
    ASSERT_NE(tips, nullptr);
    EXPECT_EQ(tips->tipId, "0");
    // The first entries of the three lists: Tarvo, 8 and 0.9.
    EXPECT_EQ(tips->text, "Tarvo\nFrequency: 8\nSentiment: 0.9");
    EXPECT_TRUE(colours.count(0xF0F4F9)) << "the hovered word is highlighted";

    Frame({UiEvent::ButtonDown(0)});
    // The press alone selects, before the button is released.
    EXPECT_EQ(words->SelectedWord, 0);
    Frame({UiEvent::ButtonUp(0)});
    Frame({UiEvent::KeyUp(GLFW_KEY_LEFT_CONTROL)});
    EXPECT_EQ(words->HoveredWord, -1);
    EXPECT_NE(tips->tipId, "0") << "the tip goes with the Ctrl key";
    EXPECT_EQ(words->SelectedWord, 0);
    EXPECT_TRUE(colours.count(0xFFFFFF)) << "the selection is outlined";

    // A plain click inside the content box keeps the selection, outside clears it.
    Frame({UiEvent::ButtonDown(0)});
    Frame({UiEvent::ButtonUp(0)});
    EXPECT_EQ(words->SelectedWord, 0);
    // The content box was set to end at 760 by 560, so this point lies beyond it.
    Frame({UiEvent::Move(790, 590), UiEvent::ButtonDown(0)});
    Frame({UiEvent::ButtonUp(0)});
    EXPECT_EQ(words->SelectedWord, -1);

    // A Ctrl-click on empty space clears a selection too.
    Frame({UiEvent::Move(p.x, p.y), UiEvent::KeyDown(GLFW_KEY_LEFT_CONTROL)});
    Frame({UiEvent::ButtonDown(0)});
    Frame({UiEvent::ButtonUp(0)});
    EXPECT_EQ(words->SelectedWord, 0);
    Frame({UiEvent::Move(12, 558)});
    Frame({UiEvent::ButtonDown(0)});
    // HoveredWord is -1 where no word lies, so a press there leaves no selection.
    EXPECT_EQ(words->SelectedWord, words->HoveredWord);
    Frame({UiEvent::ButtonUp(0), UiEvent::KeyUp(GLFW_KEY_LEFT_CONTROL)});
}

} // namespace
} // namespace charts_test
