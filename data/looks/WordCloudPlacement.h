// Where a word cloud puts its words, the same wherever the cloud is drawn:
// font sizes by rank, each word measured from the font file's own metrics,
// placed (largest first) on the word-slot maps or, failing that, by a seeded
// random search, with the room each word takes kept in an occupancy grid.
//
// Plot space: units from the top-left corner of the plot, which is
// PlotWidth by PlotHeight of them.
#pragma once

#include "data/looks/FontMeasure.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A box in plot space.
struct WordBox {
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
    WordBox() = default;
    WordBox(float left, float top, float right, float bottom) : x0(left), y0(top), x1(right), y1(bottom) {}
    float Width() const { return x1 - x0; }
    float Height() const { return y1 - y0; }
};

// What a cloud places: its words in rank order (largest first) and its format.
struct WordCloudInput {
    std::vector<std::string> words;
    int maxSize = 1000;
    float wordDensity = 1.0f;
    float preferHorizontal = 0.95f;
    // Weight of the steeper of the two font-size curves.
    float dampen = 0.1f;
};

// Glyph occupancy rectangles (per glyph from "!" on, x0 y0 x1 y1 in font
// sizes from the pen) that the six, ten and twenty largest words take their
// room by instead of their ink boxes; empty lists take the boxes.
struct WordCloudGlyphRects {
    std::vector<std::vector<float>> LowRes;
    std::vector<std::vector<float>> MedRes;
    std::vector<std::vector<float>> HighRes;
    // Glyphs every list (and the caller's own font lists) holds.
    int Glyphs = 0;
    // Reads "FontRects_Regular.bstr" of a folder; false (lists empty) when it
    // cannot be read.
    bool Load(const std::string& folder);
};

class WordCloudPlacement {
public:
    // One slot: X, Y, Width, Height (X and Width in 1/2000 of the canvas
    // width, Y and Height in 1/1024 of its height), Vertical (0 or 1) and
    // FontSize (canvas units).
    enum SlotField { SlotX, SlotY, SlotWidth, SlotHeight, SlotVertical, SlotFontSize };
    // Nine maps each, every map sorted by FontSize, largest first.
    using SlotTable = std::vector<std::vector<std::vector<int32_t>>>;
    static const SlotTable PackMap;
    static const SlotTable CornerMap;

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
        std::vector<float> Advances;
        // Runs from bottom to top.
        bool Vertical = false;
        int32_t WordColor = 0;
        int32_t WordIndex = -1;
    };

    // Slot states made ready for a new pass over the plot size.
    void ResetSlots();
    // Every word of the input, in rank order, placed afresh over the plot size.
    void PlaceWords(const WordCloudInput& input);
    void ResetWordMap();
    // Font size of a rank in slot-map units (the plot width is 2000 of them).
    float GetFontSize(int rank, const std::string& word, bool vertical) const;
    // The word measured at font size 100.
    WordMap GetNormalWordMap(const std::string& word) const;
    // Puts the word box on a free slot of a slot map: pos and rect give the
    // box, size its thickness, vertical the slot's orientation.
    bool FitWithMap(const WordMap& map, int rank, float& x, float& y, float& size, bool& vertical, WordBox& rect);
    // Puts the word box at a seeded random free place.
    bool FitWord(const WordMap& map, int rank, float& x, float& y, float& size, bool& vertical, WordBox& rect);
    // Measures the word at its final size, keeps it and records its room.
    void InflateAndAddWMap(int rank, const WordMap& map, float x, float y, bool vertical, const WordBox& rect);
    bool TextOnScreen(const WordBox& r) const { return r.x1 <= PlotWidth && r.y1 <= PlotHeight; }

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
    bool RectHitTest(const WordBox& r);
    // The placed word whose rectangle, inside its ink box, holds (x, y) (the
    // latest placed), -1 none.
    int32_t TestWordHit(float x, float y);

    // The measuring font (the default one when unset) and the glyph rectangles.
    const FontMeasure* Font = nullptr;
    WordCloudGlyphRects Rects;
    float DampenPerc = 0.1f;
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

private:
    // Cells of a rectangle into CellRange; false when it covers none.
    bool CellsOf(float x0, float y0, float x1, float y1);
    // Measures map.Word at map.FontSize.
    void MeasureWord(WordMap& map) const;
    const FontMeasure& MeasuringFont() const { return Font ? *Font : FontMeasure::Default(); }
};
