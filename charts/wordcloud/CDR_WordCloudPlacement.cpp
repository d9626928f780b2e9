// Word placement of the word cloud: font sizes by rank, measuring, the
// slot-map and random searches with their seeded generators, and the
// occupancy grid that every collision test and hover lookup goes through.
#include "charts/wordcloud/CDR_WordCloud.h"

#include "data/looks/ChartScales.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Float constants given by their bit patterns.
float FloatBits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

const float kMeasureScale = FloatBits(0x3FD55555u); // 100 / 60

constexpr int kMeasureFont = 29;
constexpr float kMeasureFontPixels = 60.0f;
constexpr float kCanvasWidth = 2000.0f;
constexpr float kCanvasHeight = 1024.0f;

// The measuring font: the 60-pixel regular face, or the atlas's first font
// (with its own pixel size) when the program's fonts are not loaded.
const ImFont* MeasuringFont(int& index, float& pixels)
{
    if (!ImGui::GetCurrentContext())
        return nullptr;
    const ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    if (!atlas || atlas->Fonts.Size == 0)
        return nullptr;
    if (atlas->Fonts.Size > kMeasureFont) {
        index = kMeasureFont;
        pixels = kMeasureFontPixels;
    } else {
        index = 0;
        pixels = atlas->Fonts[0]->FontSize > 0.0f ? atlas->Fonts[0]->FontSize : kMeasureFontPixels;
    }
    return atlas->Fonts[index];
}

} // namespace

// ---- Seeded random numbers ----

uint32_t CDR_WordCloud::GetXorRandom(uint32_t x)
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

uint32_t CDR_WordCloud::GetXorRandomB(uint32_t x)
{
    x ^= x << 21;
    x ^= x >> 31;
    x ^= x << 4;
    return x;
}

float CDR_WordCloud::Normalize32(uint32_t x) { return static_cast<float>(x) * 2.3283064e-10f; }

namespace {

// glibc's additive generator (TYPE_3) starts from 31 words seeded by a
// Park-Miller sequence, discards 310 outputs and then gives r[i] = r[i-31] +
// r[i-3] (mod 2^32), shifted right by one. Every word is a sum of the 31
// seeded ones, so the first output is one fixed weighted sum of them: the
// weights are found once here instead of stepping 344 words on every call.
struct FirstRandWeights {
    uint32_t w[31] = {};
    FirstRandWeights()
    {
        std::vector<std::array<uint32_t, 31>> word(345);
        for (int i = 0; i < 31; ++i) {
            word[static_cast<size_t>(i)].fill(0);
            word[static_cast<size_t>(i)][static_cast<size_t>(i)] = 1;
        }
        for (int i = 31; i < 34; ++i)
            word[static_cast<size_t>(i)] = word[static_cast<size_t>(i - 31)];
        for (size_t i = 34; i < 345; ++i)
            for (size_t j = 0; j < 31; ++j)
                word[i][j] = word[i - 31][j] + word[i - 3][j];
        for (size_t j = 0; j < 31; ++j)
            w[j] = word[344][j];
    }
};

} // namespace

int32_t CDR_WordCloud::SeededRand(uint32_t seed)
{
    static const FirstRandWeights weights;
    uint32_t r = seed == 0 ? 1u : seed;
    uint32_t sum = weights.w[0] * r;
    for (size_t i = 1; i < 31; ++i) {
        if (i == 1) {
            // Schrage's step as glibc takes it, also for a seed that is negative as an int.
            const int32_t prev = static_cast<int32_t>(r);
            const int32_t hi = prev / 127773, lo = prev % 127773;
            int32_t word = 16807 * lo - 2836 * hi;
            if (word < 0)
                word += 2147483647;
            r = static_cast<uint32_t>(word);
        } else {
            // From here on the words lie in 0 .. 2^31 - 2, where the step is a plain product modulo 2^31 - 1.
            r = static_cast<uint32_t>((16807ull * r) % 2147483647ull);
        }
        sum += weights.w[i] * r;
    }
    return static_cast<int32_t>(sum >> 1);
}

float CDR_WordCloud::GetSRandPerc(int seed)
{
    const uint32_t s = GetXorRandom(2u * static_cast<uint32_t>(seed) + 7u);
    return static_cast<float>(SeededRand(s)) * 4.656613e-10f;
}

int CDR_WordCloud::GetRandIndex(int n, int seed)
{
    const uint32_t s = static_cast<uint32_t>(seed);
    if (Normalize32(GetXorRandomB(s)) > 0.5f)
        return static_cast<int>(Normalize32(GetXorRandomB(s + 71457u)) * static_cast<float>(n));
    return static_cast<int>(GetSRandPerc(seed) * static_cast<float>(n));
}

// ---- Sizes and measuring ----

float CDR_WordCloud::GetFontSize(int rank, const std::string&, bool vertical)
{
    float g = WordRankSize(rank, CloudLayout ? CloudLayout->DampenPerc : 0.1f);
    if (rank < 50) {
        const float cap = vertical ? PlotHeight : PlotWidth;
        if (g > cap)
            g = cap - 10.0f;
    }
    return std::round(std::max(g, 14.0f));
}

void CDR_WordCloud::MeasureWord(WordMap& map, float scale)
{
    int index = 0;
    float pixels = kMeasureFontPixels;
    const ImFont* font = MeasuringFont(index, pixels);
    map.Advances.clear();
    if (!font)
        return;
    float pen = 0.0f, top = 100000.0f, bottom = -100000.0f, left = 0.0f, right = 0.0f;
    bool first = true;
    for (size_t i = 0; i < map.Word.size(); ++i) {
        const unsigned code = static_cast<unsigned char>(map.Word[i]);
        const float advance =
            (static_cast<int>(code) < font->IndexAdvanceX.Size ? font->IndexAdvanceX[static_cast<int>(code)]
                                                                : font->FallbackAdvanceX) *
            scale;
        if (const ImFontGlyph* glyph = font->FindGlyphNoFallback(static_cast<ImWchar>(code))) {
            if (first) {
                map.GlyphScale = glyph->AdvanceX != 0.0f ? advance / glyph->AdvanceX : scale;
                left = glyph->X0;
                first = false;
            }
            top = std::min(top, glyph->Y0);
            bottom = std::max(bottom, glyph->Y1);
            if (i + 1 == map.Word.size())
                right = pen / scale + glyph->X1;
        }
        map.Advances.push_back(advance);
        pen += advance;
    }
    if (first) {
        // Nothing to see (spaces only): measured as no word at all.
        map = WordMap();
        return;
    }
    map.Advance = pen;
    map.OffsetX = -map.GlyphScale * left;
    map.OffsetY = -map.GlyphScale * top;
    map.InkWidth = map.GlyphScale * right - map.GlyphScale * left;
    map.InkHeight = map.GlyphScale * bottom - map.GlyphScale * top;
}

CDR_WordCloud::WordMap CDR_WordCloud::GetNormalWordMap(const std::string& word)
{
    WordMap map;
    if (word.empty())
        return map;
    map.Word = word;
    float pixels = kMeasureFontPixels;
    MeasuringFont(FontIndex, pixels);
    WordFontScale = pixels == kMeasureFontPixels ? kMeasureScale : 100.0f / pixels;
    map.FontSize = 100.0f;
    MeasureWord(map, WordFontScale);
    if (map.Word.empty() || !(map.InkHeight > 0.0f))
        return WordMap();
    map.Aspect = map.InkWidth / map.InkHeight;
    map.SizeFactor = 100.0f / map.InkHeight;
    return map;
}

// ---- Placement ----

bool CDR_WordCloud::RecomputeDraw()
{
    PlotWidth = ChartArea.GetWidth();
    PlotHeight = ChartArea.GetHeight();
    if (!CloudLayout)
        return false;
    if (std::fabs(PlotWidth - LastPlotWidth) > 0.001f || std::fabs(PlotHeight - LastPlotHeight) > 0.001f ||
        CloudLayout->NeedsLayout) {
        PackSlotStates.clear();
        for (const auto& map : CLO_WordCloud::PackMap)
            PackSlotStates.emplace_back(map.size(), 0);
        CornerSlotStates.clear();
        for (const auto& map : CLO_WordCloud::CornerMap)
            CornerSlotStates.emplace_back(map.size(), 0);
        LastPlotWidth = PlotWidth;
        LastPlotHeight = PlotHeight;
        CloudLayout->NeedsLayout = false;
        CloudLayout->NeedsRecolor = false;
        return true;
    }
    if (CloudLayout->NeedsRecolor)
        for (WordMap& word : PlacedWords)
            word.WordColor = CloudLayout->WordColor(static_cast<size_t>(std::max(word.WordIndex, 0)));
    CloudLayout->NeedsRecolor = false;
    return false;
}

void CDR_WordCloud::ResetWordMap()
{
    PlacedWords.clear();
    PlacedX.clear();
    PlacedY.clear();
    RectWords.clear();
    RectX0.clear();
    RectY0.clear();
    RectX1.clear();
    RectY1.clear();
    GridCells.assign(static_cast<size_t>(GridColumns) * static_cast<size_t>(GridRows), {});
}

void CDR_WordCloud::PlaceWords()
{
    ResetWordMap();
    if (!CloudLayout || !(PlotWidth > 0.0f) || !(PlotHeight > 0.0f) || !std::isfinite(PlotWidth) ||
        !std::isfinite(PlotHeight))
        return;
    const CLO_WordCloud& l = *CloudLayout;
    const int n = std::min(l.Format.MaxSize, static_cast<int>(l.WordList.size()));
    const float scale = PlotWidth / (kCanvasWidth * l.Format.WordDensity);
    uint32_t seed = 0;
    for (int r = 0; r < n; ++r, seed += 1004u) {
        const std::string& text = l.WordList[static_cast<size_t>(r)];
        bool vertical = l.Format.PreferHorizontal > Normalize32(GetXorRandom(seed));
        float size = GetFontSize(r, text, vertical) * scale;
        WordMap map = GetNormalWordMap(text);
        map.WordIndex = r;
        map.WordColor = l.WordColor(static_cast<size_t>(r));
        glm::vec2 pos(0.0f);
        ImRect rect = EmptyBox();
        if (r < 600 && FitWithMap(map, r, pos, size, vertical, rect)) {
            InflateAndAddWMap(r, map, pos, vertical, rect);
            continue;
        }
        const float v = std::min(1.0f, static_cast<float>(r) / RetryRankScale);
        const int tries = static_cast<int>((1.0f - v) * 25.0f + v * 4.0f);
        for (int i = 0; i < tries; ++i) {
            if (FitWord(map, r, pos, size, vertical, rect)) {
                InflateAndAddWMap(r, map, pos, vertical, rect);
                break;
            }
            if (size > 10.0f)
                size *= 0.97f;
            if (size < 10.0f)
                size = 10.0f;
            const int turnAt = r < 20 ? 7 : 3;
            if (i == turnAt)
                vertical = true;
            if (i >= turnAt + 2)
                vertical = false;
        }
    }
    // A selection or hover from an earlier placement may point past this one.
    if (SelectedWord >= static_cast<int32_t>(PlacedWords.size()))
        SelectedWord = -1;
    if (HoveredWord >= static_cast<int32_t>(PlacedWords.size()))
        HoveredWord = -1;
}

bool CDR_WordCloud::FitWithMap(const WordMap& map, int rank, glm::vec2& pos, float& size, bool& vertical,
                               ImRect& rect)
{
    const uint32_t r = static_cast<uint32_t>(rank);
    const bool corner = rank > 120 && GetXorRandomPerc(r * 3432u + 332441u) > 0.8f;
    const CLO_WordCloud::SlotTable& table = corner ? CLO_WordCloud::CornerMap : CLO_WordCloud::PackMap;
    std::vector<std::vector<int8_t>>& states = corner ? CornerSlotStates : PackSlotStates;
    const int maps = static_cast<int>(std::min(table.size(), states.size()));
    if (maps < 1)
        return false;
    const int start = GetRandIndex(maps, rank * 346);
    const float hi = size + 0.3f * size, lo = size - 0.3f * size;
    for (int k = 0; k < maps; ++k) {
        const size_t q = static_cast<size_t>((start + k) % maps);
        const std::vector<std::vector<int32_t>>& slots = table[q];
        std::vector<int8_t>& state = states[q];
        const size_t count = std::min(slots.size(), state.size());
        for (size_t j = corner ? 0 : static_cast<size_t>(rank); j < count; ++j) {
            const std::vector<int32_t>& slot = slots[j];
            if (state[j] != 0 || slot.size() < 6 || static_cast<float>(slot[CLO_WordCloud::SlotFontSize]) > hi)
                continue;
            const float x = static_cast<float>(slot[CLO_WordCloud::SlotX]) / kCanvasWidth * PlotWidth;
            const float y = static_cast<float>(slot[CLO_WordCloud::SlotY]) * (1.0f / kCanvasHeight) * PlotHeight;
            const float length = map.Aspect * lo;
            const bool upright = slot[CLO_WordCloud::SlotVertical] != 0;
            const ImRect box = upright ? ImRect(x, y, x + lo, y + length) : ImRect(x, y, x + length, y + lo);
            if (!TextOnScreen(box))
                continue;
            if (!RectHitTest(box)) {
                state[j] = 2;
                vertical = upright;
                size = vertical ? box.GetWidth() : box.GetHeight();
                pos = {x, y};
                rect = box;
                return true;
            }
            state[j] = 1;
            if (lo > box.GetWidth())
                break;
        }
    }
    return false;
}

bool CDR_WordCloud::FitWord(const WordMap& map, int rank, glm::vec2& pos, float& size, bool& vertical, ImRect& rect)
{
    const float length = map.Aspect * size;
    const float xr = vertical ? PlotWidth - size : PlotWidth - length;
    const float yr = vertical ? PlotHeight - length : PlotHeight - size;
    if (xr < 0.0f || yr < 0.0f || !std::isfinite(xr) || !std::isfinite(yr))
        return false;
    const float v = std::min(1.0f, static_cast<float>(rank) / 500.0f);
    const int tries = static_cast<int>((1.0f - v) * 400.0f + v * 20.0f);
    const uint32_t r = static_cast<uint32_t>(rank);
    for (int k = 0; k < tries; ++k) {
        const uint32_t u = static_cast<uint32_t>(k);
        const float x = GetXorRandomPerc(r + u * (r + 1u)) * xr;
        const float y = static_cast<float>(SeededRand(GetXorRandom(2u * r + 7u + 6u * u))) * 4.656613e-10f * yr;
        const ImRect box = vertical ? ImRect(x, y, x + size, y + length) : ImRect(x, y, x + length, y + size);
        if (!RectHitTest(box)) {
            pos = {x, y};
            rect = box;
            return true;
        }
    }
    return false;
}

void CDR_WordCloud::InflateAndAddWMap(int rank, const WordMap& map, glm::vec2 pos, bool vertical, const ImRect& rect)
{
    if (map.Word.empty())
        return;
    const float thickness = vertical ? rect.GetWidth() : rect.GetHeight();
    const float fs = map.SizeFactor * thickness;
    int index = 0;
    float pixels = kMeasureFontPixels;
    MeasuringFont(index, pixels);
    WordMap word;
    word.Word = map.Word;
    word.FontSize = fs;
    MeasureWord(word, fs / pixels);
    if (word.Word.empty())
        return;
    word.FontSize = fs;
    word.Aspect = 1.0f;
    word.SizeFactor = 1.0f;
    word.Vertical = vertical;
    word.WordColor = map.WordColor;
    word.WordIndex = map.WordIndex;
    const int32_t w = static_cast<int32_t>(PlacedWords.size());
    PlacedWords.push_back(word);
    PlacedX.push_back(pos.x);
    PlacedY.push_back(pos.y);

    const std::vector<std::vector<float>>* set = nullptr;
    if (rank <= 6)
        set = &FontData.HighRes;
    else if (rank <= 10)
        set = &FontData.MedRes;
    else if (rank <= 19)
        set = &FontData.LowRes;
    if (!set) {
        const float bw = vertical ? word.InkHeight : word.InkWidth, bh = vertical ? word.InkWidth : word.InkHeight;
        AddRect(pos.x, pos.y, pos.x + bw, pos.y + bh, w);
        return;
    }
    const int glyphs = GlyphCount();
    float pen = vertical ? pos.y + word.InkWidth - word.OffsetX : pos.x + word.OffsetX;
    const float line = vertical ? pos.x + word.OffsetY : pos.y + word.OffsetY;
    for (size_t i = 0; i < word.Word.size() && i < word.Advances.size(); ++i) {
        const int code = static_cast<unsigned char>(word.Word[i]);
        const int g = code - 33;
        if (code >= 33 && g < glyphs && static_cast<size_t>(g) < set->size()) {
            const std::vector<float>& row = (*set)[static_cast<size_t>(g)];
            for (size_t k = 0; k + 3 < row.size(); k += 4) {
                const float x0 = row[k], y0 = row[k + 1], x1 = row[k + 2], y1 = row[k + 3];
                if (vertical)
                    AddRect(line + y0 * fs, pen - x1 * fs, line + y1 * fs, pen - x0 * fs, w);
                else
                    AddRect(pen + x0 * fs, line + y0 * fs, pen + x1 * fs, line + y1 * fs, w);
            }
        }
        pen += vertical ? -word.Advances[i] : word.Advances[i];
    }
}

// ---- Occupancy grid ----

bool CDR_WordCloud::CellsOf(float x0, float y0, float x1, float y1)
{
    if (!(PlotWidth > 0.0f) || !(PlotHeight > 0.0f) || GridCells.size() != static_cast<size_t>(GridColumns * GridRows))
        return false;
    const float cols = static_cast<float>(GridColumns), rows = static_cast<float>(GridRows);
    auto low = [](float v, float count) {
        return std::isnan(v) ? count : std::clamp(std::trunc(v), 0.0f, count);
    };
    auto high = [](float v, float count) { return std::isnan(v) ? 0.0f : std::clamp(std::ceil(v), 0.0f, count); };
    CellRange[0] = static_cast<int32_t>(low(x0 / PlotWidth * cols, cols));
    CellRange[1] = static_cast<int32_t>(high(x1 / PlotWidth * cols, cols));
    CellRange[2] = static_cast<int32_t>(low(y0 / PlotHeight * rows, rows));
    CellRange[3] = static_cast<int32_t>(high(y1 / PlotHeight * rows, rows));
    return CellRange[0] < CellRange[1] && CellRange[2] < CellRange[3];
}

void CDR_WordCloud::AddRect(float x0, float y0, float x1, float y1, int32_t word)
{
    const int32_t k = static_cast<int32_t>(RectWords.size());
    if (CellsOf(x0, y0, x1, y1))
        for (int32_t i = CellRange[0]; i < CellRange[1]; ++i)
            for (int32_t j = CellRange[2]; j < CellRange[3]; ++j)
                GridCells[static_cast<size_t>(i + j * GridColumns)].push_back(k);
    RectX0.push_back(x0);
    RectY0.push_back(y0);
    RectX1.push_back(x1);
    RectY1.push_back(y1);
    RectWords.push_back(word);
}

bool CDR_WordCloud::RectHitTest(const ImRect& r)
{
    if (!CellsOf(r.Min.x, r.Min.y, r.Max.x, r.Max.y))
        return false;
    for (int32_t i = CellRange[0]; i < CellRange[1]; ++i) {
        for (int32_t j = CellRange[2]; j < CellRange[3]; ++j) {
            CellIndex = i + j * GridColumns;
            for (const int32_t k : GridCells[static_cast<size_t>(CellIndex)]) {
                const size_t q = static_cast<size_t>(k);
                if (RectY1[q] > r.Min.y && r.Max.y > RectY0[q] && RectX1[q] > r.Min.x && r.Max.x > RectX0[q])
                    return true;
            }
        }
    }
    return false;
}

int32_t CDR_WordCloud::TestWordHit(glm::vec2 p)
{
    if (p.x < 0.0f || p.y < 0.0f || p.x > PlotWidth || p.y > PlotHeight || !(PlotWidth > 0.0f) ||
        !(PlotHeight > 0.0f) || GridCells.size() != static_cast<size_t>(GridColumns * GridRows))
        return -1;
    const int32_t i = std::min(static_cast<int32_t>(p.x / PlotWidth * static_cast<float>(GridColumns)), GridColumns - 1);
    const int32_t j = std::min(static_cast<int32_t>(p.y / PlotHeight * static_cast<float>(GridRows)), GridRows - 1);
    CellIndex = i + j * GridColumns;
    int32_t found = -1;
    for (const int32_t k : GridCells[static_cast<size_t>(CellIndex)]) {
        const size_t q = static_cast<size_t>(k);
        if (RectX0[q] < p.x && p.x < RectX1[q] && RectY0[q] < p.y && p.y < RectY1[q])
            found = RectWords[q];
    }
    return found;
}
