// The drawer of a word cloud: places the layout's words (largest first) on
// the word-slot maps or, failing that, by a seeded random search, records the
// room each word takes in an occupancy grid, and draws large words with the
// polygon font and small ones with the bitmap font, vertical words turned a
// quarter turn. Holding Ctrl over a word highlights it and shows its
// frequency and sentiment; Ctrl-click selects it.
//
// Plot space: content units from the top-left corner of the chart area.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <imgui.h>
#include <imgui_internal.h>

#include "charts/base/CDR_Base.h"
#include "charts/wordcloud/CLO_WordCloud.h"
#include "ui/text/UIPolyFontData.h"

class CDR_WordCloud : public virtual CDR_Base {
public:
    // One measured word.
    struct WordMap {
        std::string Word;
        float InkWidth = 0.0f;
        float InkHeight = 0.0f;
        float Aspect = 1.0f;
        // Font size per unit of ink height.
        float SizeFactor = 1.0f;
        // From the ink box's corner to the pen start and the top of the line.
        float OffsetX = 0.0f;
        float OffsetY = 0.0f;
        float Advance = 1.0f;
        float FontSize = 1.0f;
        // From the measuring font's own sizes to FontSize.
        float GlyphScale = 1.0f;
        std::vector<float> Advances;
        // Runs from bottom to top.
        bool Vertical = false;
        int32_t WordColor = 0;
        int32_t WordIndex = -1;
    };

    CDR_WordCloud(Blocks::ChartSConfig* config, CLO_Base* layout, int paneId, float& x, float& y, float& width,
                  float& height);
    ~CDR_WordCloud() override;

    // The base's Init, then the polygon font and its glyph rectangles.
    void Init() override;
    void DrawPane() override;
    void DrawWordCloud();
    void RenderText();
    void DrawDynamicWordMap(const WordMap& word, glm::vec2 pos);
    // Reads the two font files of a folder; a missing file leaves its lists empty.
    void LoadFontData(const std::string& folder);

    // ---- Placement ----

    // Takes the plot size; true when a pass is due (slot states made ready).
    // Otherwise recolours the placed words when the layout asks.
    bool RecomputeDraw();
    // Every word of the layout, in rank order, placed afresh.
    void PlaceWords();
    void ResetWordMap();
    // Font size of a rank in slot-map units (the plot width is 2000 of them).
    float GetFontSize(int rank, const std::string& word, bool vertical);
    // The word measured at font size 100.
    WordMap GetNormalWordMap(const std::string& word);
    // Puts the word box on a free slot of a slot map: pos and rect give the
    // box, size its thickness, vertical the slot's orientation.
    bool FitWithMap(const WordMap& map, int rank, glm::vec2& pos, float& size, bool& vertical, ImRect& rect);
    // Puts the word box at a seeded random free place.
    bool FitWord(const WordMap& map, int rank, glm::vec2& pos, float& size, bool& vertical, ImRect& rect);
    // Measures the word at its final size, keeps it and records its room.
    void InflateAndAddWMap(int rank, const WordMap& map, glm::vec2 pos, bool vertical, const ImRect& rect);
    bool TextOnScreen(const ImRect& r) const { return r.Max.x <= PlotWidth && r.Max.y <= PlotHeight; }

    // ---- Seeded random numbers: the same seed always gives the same value ----

    // Marsaglia's 32-bit xorshift (13, 17, 5).
    static uint32_t GetXorRandom(uint32_t x);
    // The second step (21, 31, 4).
    static uint32_t GetXorRandomB(uint32_t x);
    static float GetXorRandomPerc(uint32_t x) { return Normalize32(GetXorRandomB(x)); }
    static float Normalize32(uint32_t x);
    // The first value of the C library's rand() after srand(seed), as glibc
    // computes it; the process's own generator is never touched.
    static int32_t SeededRand(uint32_t seed);
    static float GetSRandPerc(int seed);
    // A seeded index in 0..n (n itself when a unit value rounds to 1).
    static int GetRandIndex(int n, int seed);

    // ---- Occupancy grid ----

    void AddRect(float x0, float y0, float x1, float y1, int32_t word);
    // True when r overlaps a registered rectangle (touching does not).
    bool RectHitTest(const ImRect& r);
    // The placed word whose rectangle holds p (the latest placed), -1 none.
    int32_t TestWordHit(glm::vec2 p);
    // Glyph rows every font list holds.
    int GlyphCount() const;

    CLO_WordCloud* CloudLayout = nullptr;
    int32_t SelectedWord = -1;
    int32_t HoveredWord = -1;
    float PlotWidth = 0.0f;
    float PlotHeight = 0.0f;
    std::vector<std::vector<int8_t>> PackSlotStates;
    std::vector<std::vector<int8_t>> CornerSlotStates;
    std::vector<WordMap> PlacedWords;
    std::vector<int32_t> RectWords;
    std::vector<float> RectX0;
    std::vector<float> RectY0;
    std::vector<float> RectX1;
    std::vector<float> RectY1;
    std::vector<std::vector<int32_t>> GridCells;
    std::vector<float> PlacedX;
    std::vector<float> PlacedY;
    int32_t GridColumns = 100;
    int32_t GridRows = 60;
    int32_t CellRange[4] = {0, 0, 0, 0};
    int32_t CellIndex = 0;
    float RetryRankScale = 500.0f;
    WordMap ScratchWord;
    int32_t FontIndex = 0;
    float WordFontScale = 1.0f;
    float LastPlotWidth = 1.0f;
    float LastPlotHeight = 1.0f;
    UILib::UIPolyFontData FontData;

private:
    // Cells of a rectangle into CellRange; false when it covers none.
    bool CellsOf(float x0, float y0, float x1, float y1);
    // Measures map.Word at fontSize with the measuring font scaled by scale.
    void MeasureWord(WordMap& map, float scale);
    std::string TipId(int32_t word) const;
    // The global box of a placed word.
    ImRect PlacedBox(size_t i) const;
};
