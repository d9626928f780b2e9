// Word placement of the word cloud: font sizes by rank,
// measuring, the slot-map and random searches with their seeded generators,
// and the occupancy grid that every collision test and hover lookup goes
// through.
#include "data/looks/WordCloudPlacement.h"

#include "data/records/ChartScales.h"
#include "data/values/ByteStream.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// PlaceWords empties the record of the last pass, then takes the words by rank: each is sized,
// measured at a fixed size and offered to the slot tables, and if that fails to the random search.
// InflateAndAddWMap measures an accepted word again at its final size and records its room through
// AddRect. RectHitTest sees only what was recorded before it, so the order of the words decides
// the layout. Slot states outlive a pass: ResetSlots must run before a new one, or slots used
// earlier stay closed. TestWordHit later reads the same grid.
constexpr float kCanvasWidth = 2000.0f;
constexpr float kCanvasHeight = 1024.0f;
// The size words are measured at before they are sized.
constexpr float kNormalSize = 100.0f;

} // namespace

// ---- Seeded random numbers ----

uint32_t WordCloudPlacement::GetXorRandom(uint32_t x)
{
    // Zero stays zero, and any other seed gives a nonzero value because each step can be undone. A
    // seed of 1 becomes 8193 after the first step, is unchanged by the second and ends as 270369.
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

uint32_t WordCloudPlacement::GetXorRandomB(uint32_t x)
{
    // The middle step moves just the top bit down to the lowest place. Zero again stays zero; a
    // seed of 1 gives 35651601.
    x ^= x << 21;
    x ^= x >> 31;
    x ^= x << 4;
    return x;
}

// The factor is 2^-32. The conversion to float rounds, so from 4294967168 up the result is exactly
// 1, and callers must allow for both ends of 0..1.
float WordCloudPlacement::Normalize32(uint32_t x) { return static_cast<float>(x) * 2.3283064e-10f; }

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
        // Each row holds one word of the sequence as 31 coefficients over the seeded words, so
        // adding rows adds the words they stand for. Unsigned wrap-around keeps the sums modulo
        // 2^32.
        std::vector<std::array<uint32_t, 31>> word(345);
        for (int i = 0; i < 31; ++i) {
            word[static_cast<size_t>(i)].fill(0);
            word[static_cast<size_t>(i)][static_cast<size_t>(i)] = 1;
        }
        // Words 31 to 33 repeat words 0 to 2; the recurrence takes over from word 34. Rows 34 to
        // 343 are the 310 discarded outputs, which makes row 344 the first one given out.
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

int32_t WordCloudPlacement::SeededRand(uint32_t seed)
{
    // Built on the first call and shared by later ones; the language makes this initialisation
    // happen once even when threads race to it.
    static const FirstRandWeights weights;
    // Seed 0 counts as 1, as in srand, since a zero word would make all the following ones zero.
    uint32_t r = seed == 0 ? 1u : seed;
    uint32_t sum = weights.w[0] * r;
    for (size_t i = 1; i < 31; ++i) {
        if (i == 1) {
            // Schrage's step as glibc takes it, also for a seed that is negative as an int.
            const int32_t prev = static_cast<int32_t>(r);
            // Division truncates toward zero, so hi and lo take the sign of prev, and the split
            // keeps both products inside 32 bits. A seed of 4294967295 is -1 here: hi is 0, lo is
            // -1, and -16807 is lifted to 2147466840.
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
    // Dropping the lowest bit leaves 31 bits, so the result is never negative. Seed 1 gives
    // 1804289383.
    return static_cast<int32_t>(sum >> 1);
}

float WordCloudPlacement::GetSRandPerc(int seed)
{
    // The sum is done unsigned so that a large or negative seed wraps instead of overflowing. It
    // is odd, hence never the zero that the xorshift would hand back unchanged.
    const uint32_t s = GetXorRandom(2u * static_cast<uint32_t>(seed) + 7u);
    return static_cast<float>(SeededRand(s)) * 4.656613e-10f;
}

int WordCloudPlacement::GetRandIndex(int n, int seed)
{
    const uint32_t s = static_cast<uint32_t>(seed);
    // The first draw only picks which generator gives the index. The second draw needs its own
    // offset: reusing the first, already known to be above 0.5, would reach just the upper half of
    // the indices.
    if (Normalize32(GetXorRandomB(s)) > 0.5f)
        return static_cast<int>(Normalize32(GetXorRandomB(s + 71457u)) * static_cast<float>(n));
    return static_cast<int>(GetSRandPerc(seed) * static_cast<float>(n));
}

bool WordCloudGlyphRects::Load(const std::string& folder)
{
    *this = WordCloudGlyphRects();
    ByteStream rects(true);
    if (!rects.Read(folder + "/FontRects_Regular.bstr"))
        return false;
    rects.GetFloatVector2D("LowRes", LowRes);
    rects.GetFloatVector2D("MedRes", MedRes);
    rects.GetFloatVector2D("HighRes", HighRes);
    // The shortest list sets the count, so a glyph number below it is valid in all three. At 0
    // InflateAndAddWMap falls back to ink boxes.
    Glyphs = static_cast<int>(std::min({LowRes.size(), MedRes.size(), HighRes.size()}));
    return Glyphs > 0;
}

// ---- Sizes and measuring ----

float WordCloudPlacement::GetFontSize(int rank, const std::string&, bool vertical) const
{
    float g = WordRankSize(rank, DampenPerc);
    if (rank < 50) {
        const float cap = vertical ? PlotHeight : PlotWidth;
        if (g > cap)
            g = cap - 10.0f;
    }
    // The lower limit comes after the cap and wins over it: a cap of 20 turns a larger size into
    // 10, which ends as 14.
    return std::round(std::max(g, 14.0f));
}

void WordCloudPlacement::MeasureWord(WordMap& map) const
{
    const FontMeasure& font = MeasuringFont();
    const float size = map.FontSize;
    map.Advances.clear();
    float pen = 0.0f, top = 100000.0f, bottom = -100000.0f, left = 0.0f, right = 0.0f;
    bool first = true;
    for (size_t i = 0; i < map.Word.size(); ++i) {
        // Each byte is looked up as one character. The unsigned cast keeps bytes from 128 up from
        // becoming negative and then huge codes.
        const unsigned code = static_cast<unsigned char>(map.Word[i]);
        const float advance = font.Advance(code, size);
        float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
        if (font.InkBox(code, size, x0, y0, x1, y1)) {
            if (first) {
                left = x0;
                first = false;
            }
            top = std::min(top, y0);
            bottom = std::max(bottom, y1);
            if (i + 1 == map.Word.size())
                right = pen + x1;
        }
        map.Advances.push_back(advance);
        pen += advance;
    }
    // The emptied Word is the sign of failure that GetNormalWordMap and InflateAndAddWMap test
    // after measuring.
    if (first) {
        // Nothing to see (spaces only, or no font): measured as no word at all.
        map = WordMap();
        return;
    }
    map.Advance = pen;
    // The offsets lead from the ink box's corner back to the pen: with ink starting 4 units right
    // of the pen, OffsetX is -4, so a pen at px - 4 puts the ink at px.
    map.OffsetX = -left;
    map.OffsetY = -top;
    map.InkWidth = right - left;
    map.InkHeight = bottom - top;
}

WordCloudPlacement::WordMap WordCloudPlacement::GetNormalWordMap(const std::string& word) const
{
    WordMap map;
    if (word.empty())
        return map;
    map.Word = word;
    map.FontSize = kNormalSize;
    MeasureWord(map);
    // Written as a negated comparison so that a NaN height is refused too; the divisions below
    // need a height above zero.
    if (map.Word.empty() || !(map.InkHeight > 0.0f))
        return WordMap();
    // Both ratios hold at any size. Ink of 280 by 70 at size 100 gives an aspect of 4 and a factor
    // of about 1.43, so a box 35 thick is 140 long and takes font size 50.
    map.Aspect = map.InkWidth / map.InkHeight;
    map.SizeFactor = kNormalSize / map.InkHeight;
    return map;
}

// ---- Placement ----

void WordCloudPlacement::ResetSlots()
{
    // State 0 is an open slot, 1 one where a word collided and 2 a taken one. The lists must
    // mirror the tables; until this has run they are empty and FitWithMap finds no map to use.
    PackSlotStates.clear();
    for (const auto& map : PackMap)
        PackSlotStates.emplace_back(map.size(), 0);
    CornerSlotStates.clear();
    for (const auto& map : CornerMap)
        CornerSlotStates.emplace_back(map.size(), 0);
}

void WordCloudPlacement::ResetWordMap()
{
    // These lists are cleared together because they refer to each other by index: grid cells hold
    // positions in the Rect lists, and RectWords holds positions in PlacedWords.
    PlacedWords.clear();
    PlacedX.clear();
    PlacedY.clear();
    RectWords.clear();
    RectX0.clear();
    RectY0.clear();
    RectX1.clear();
    RectY1.clear();
    // Sized from the current column and row counts. After either changes, this must run again, as
    // CellsOf and TestWordHit refuse a grid of another size.
    GridCells.assign(static_cast<size_t>(GridColumns) * static_cast<size_t>(GridRows), {});
}

void WordCloudPlacement::PlaceWords(const WordCloudInput& input)
{
    // Comes before the size check, so an unusable plot size leaves an empty cloud and not the
    // previous one.
    ResetWordMap();
    DampenPerc = input.dampen;
    if (!(PlotWidth > 0.0f) || !(PlotHeight > 0.0f) || !std::isfinite(PlotWidth) || !std::isfinite(PlotHeight))
        return;
    const int n = std::min(input.maxSize, static_cast<int>(input.words.size()));
    // Turns canvas units into plot units: a plot 1000 wide at density 1 gives 0.5, so a font size
    // of 80 becomes 40. Density 2 halves it again.
    const float scale = PlotWidth / (kCanvasWidth * input.wordDensity);
    uint32_t seed = 0;
    for (int r = 0; r < n; ++r, seed += 1004u) {
        const std::string& text = input.words[static_cast<size_t>(r)];
        bool vertical = input.preferHorizontal > Normalize32(GetXorRandom(seed));
        float size = GetFontSize(r, text, vertical) * scale;
        WordMap map = GetNormalWordMap(text);
        // Words that find no room or have no ink are left out, so a position in PlacedWords is not
        // a rank; this field keeps the link to the input.
        map.WordIndex = r;
        float x = 0.0f, y = 0.0f;
        WordBox rect;
        if (r < 600 && FitWithMap(map, r, x, y, size, vertical, rect)) {
            InflateAndAddWMap(r, map, x, y, vertical, rect);
            continue;
        }
        // The number of retries falls with rank. With RetryRankScale at 500, rank 0 gets 25, rank
        // 250 gets 14 and ranks from 500 on get 4.
        const float v = std::min(1.0f, static_cast<float>(r) / RetryRankScale);
        const int tries = static_cast<int>((1.0f - v) * 25.0f + v * 4.0f);
        for (int i = 0; i < tries; ++i) {
            if (FitWord(map, r, x, y, size, vertical, rect)) {
                InflateAndAddWMap(r, map, x, y, vertical, rect);
                break;
            }
            // Each failure takes 3 percent off, down to 10. A size that starts below 10 is raised
            // to it after the first failure.
            if (size > 10.0f)
                size *= 0.97f;
            if (size < 10.0f)
                size = 10.0f;
            // The turn takes effect on the next try: for the first 20 ranks tries 8 and 9 run
            // upright, for the others tries 4 and 5, and later tries lie level.
            const int turnAt = r < 20 ? 7 : 3;
            if (i == turnAt)
                vertical = true;
            if (i >= turnAt + 2)
                vertical = false;
        }
    }
}

bool WordCloudPlacement::FitWithMap(const WordMap& map, int rank, float& px, float& py, float& size, bool& vertical,
                                    WordBox& rect)
{
    const uint32_t r = static_cast<uint32_t>(rank);
    // The draw depends on rank alone, so the same ranks, roughly a fifth of those above 120, go to
    // the corner maps on each pass.
    const bool corner = rank > 120 && GetXorRandomPerc(r * 3432u + 332441u) > 0.8f;
    const SlotTable& table = corner ? CornerMap : PackMap;
    std::vector<std::vector<int8_t>>& states = corner ? CornerSlotStates : PackSlotStates;
    const int maps = static_cast<int>(std::min(table.size(), states.size()));
    if (maps < 1)
        return false;
    // The index can equal maps when the unit value rounds to 1; the modulo in the loop brings it
    // back to the first map.
    const int start = GetRandIndex(maps, rank * 346);
    const float hi = size + 0.3f * size, lo = size - 0.3f * size;
    for (int k = 0; k < maps; ++k) {
        const size_t q = static_cast<size_t>((start + k) % maps);
        const std::vector<std::vector<int32_t>>& slots = table[q];
        std::vector<int8_t>& state = states[q];
        const size_t count = std::min(slots.size(), state.size());
        // Slots are sorted largest first, so a word skips as many of the leading slots as its
        // rank. Corner maps are searched from their start.
        for (size_t j = corner ? 0 : static_cast<size_t>(rank); j < count; ++j) {
            const std::vector<int32_t>& slot = slots[j];
            if (state[j] != 0 || slot.size() < 6 || static_cast<float>(slot[SlotFontSize]) > hi)
                continue;
            const float x = static_cast<float>(slot[SlotX]) / kCanvasWidth * PlotWidth;
            const float y = static_cast<float>(slot[SlotY]) * (1.0f / kCanvasHeight) * PlotHeight;
            // The box is laid out at 70 percent of the asked size: size 40 gives a thickness of
            // 28, and an aspect of 4 a length of 112.
            const float length = map.Aspect * lo;
            const bool upright = slot[SlotVertical] != 0;
            const WordBox box = upright ? WordBox(x, y, x + lo, y + length) : WordBox(x, y, x + length, y + lo);
            // A slot whose box leaves the plot keeps its state, so a shorter word can still take
            // it.
            if (!TextOnScreen(box))
                continue;
            if (!RectHitTest(box)) {
                state[j] = 2;
                vertical = upright;
                size = vertical ? box.Width() : box.Height();
                px = x;
                py = y;
                rect = box;
                return true;
            }
            // Closes the slot for the rest of the pass, also to smaller words.
            state[j] = 1;
            if (lo > box.Width())
                break;
        }
    }
    return false;
}

bool WordCloudPlacement::FitWord(const WordMap& map, int rank, float& px, float& py, float& size, bool& vertical,
                                 WordBox& rect)
{
    const float length = map.Aspect * size;
    // The range left for the box's top-left corner so that the whole box stays in the plot. A
    // negative range means that the word is too long or too thick at this size.
    const float xr = vertical ? PlotWidth - size : PlotWidth - length;
    const float yr = vertical ? PlotHeight - length : PlotHeight - size;
    if (xr < 0.0f || yr < 0.0f || !std::isfinite(xr) || !std::isfinite(yr))
        return false;
    // Rank 0 tries 400 places, rank 250 tries 210, and ranks from 500 on try 20.
    const float v = std::min(1.0f, static_cast<float>(rank) / 500.0f);
    const int tries = static_cast<int>((1.0f - v) * 400.0f + v * 20.0f);
    const uint32_t r = static_cast<uint32_t>(rank);
    for (int k = 0; k < tries; ++k) {
        const uint32_t u = static_cast<uint32_t>(k);
        // The seeds come from rank and try number only, so another call for the same word draws
        // the same fractions; just a changed size or orientation moves the places tested.
        const float x = GetXorRandomPerc(r + u * (r + 1u)) * xr;
        const float y = static_cast<float>(SeededRand(GetXorRandom(2u * r + 7u + 6u * u))) * 4.656613e-10f * yr;
        const WordBox box = vertical ? WordBox(x, y, x + size, y + length) : WordBox(x, y, x + length, y + size);
        if (!RectHitTest(box)) {
            px = x;
            py = y;
            rect = box;
            return true;
        }
    }
    return false;
}

void WordCloudPlacement::InflateAndAddWMap(int rank, const WordMap& map, float px, float py, bool vertical,
                                           const WordBox& rect)
{
    if (map.Word.empty())
        return;
    const float thickness = vertical ? rect.Width() : rect.Height();
    // Scales from ink thickness to font size. Measuring afresh at that size, instead of scaling
    // the old figures, also gives the advances the glyph rectangles are set out by.
    const float fs = map.SizeFactor * thickness;
    WordMap word;
    word.Word = map.Word;
    word.FontSize = fs;
    MeasureWord(word);
    if (word.Word.empty())
        return;
    word.FontSize = fs;
    word.Aspect = 1.0f;
    word.SizeFactor = 1.0f;
    word.Vertical = vertical;
    word.WordColor = map.WordColor;
    word.WordIndex = map.WordIndex;
    // Taken before the word is appended, so that it is the word's own position, which its
    // rectangles carry.
    const int32_t w = static_cast<int32_t>(PlacedWords.size());
    PlacedWords.push_back(word);
    PlacedX.push_back(px);
    PlacedY.push_back(py);

    const std::vector<std::vector<float>>* set = nullptr;
    // Ranks count from 0: ranks 0 to 6 use HighRes, 7 to 10 MedRes and 11 to 19 LowRes. Later ones
    // take the ink box.
    if (rank <= 6)
        set = &Rects.HighRes;
    else if (rank <= 10)
        set = &Rects.MedRes;
    else if (rank <= 19)
        set = &Rects.LowRes;
    if (!set || set->empty() || Rects.Glyphs <= 0) {
        const float bw = vertical ? word.InkHeight : word.InkWidth, bh = vertical ? word.InkWidth : word.InkHeight;
        AddRect(px, py, px + bw, py + bh, w);
        return;
    }
    const int glyphs = Rects.Glyphs;
    // An upright word is read upward while y grows downward, so its pen starts at the bottom. With
    // py 50, ink width 100 and OffsetX -4 the pen is at 154 and the ink begins at 150.
    float pen = vertical ? py + word.InkWidth - word.OffsetX : px + word.OffsetX;
    const float line = vertical ? px + word.OffsetY : py + word.OffsetY;
    for (size_t i = 0; i < word.Word.size() && i < word.Advances.size(); ++i) {
        const int code = static_cast<unsigned char>(word.Word[i]);
        // Row 0 belongs to "!", so "A" (65) is row 32. A space or a glyph without a row adds no
        // rectangle but still moves the pen.
        const int g = code - 33;
        if (code >= 33 && g < glyphs && static_cast<size_t>(g) < set->size()) {
            const std::vector<float>& row = (*set)[static_cast<size_t>(g)];
            for (size_t k = 0; k + 3 < row.size(); k += 4) {
                const float x0 = row[k], y0 = row[k + 1], x1 = row[k + 2], y1 = row[k + 3];
                // Turning the glyph makes its right edge the upper one, so x1 gives the smaller y
                // and the corners stay in the order that AddRect and the overlap tests rely on.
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

bool WordCloudPlacement::CellsOf(float x0, float y0, float x1, float y1)
{
    if (!(PlotWidth > 0.0f) || !(PlotHeight > 0.0f) || GridCells.size() != static_cast<size_t>(GridColumns * GridRows))
        return false;
    const float cols = static_cast<float>(GridColumns), rows = static_cast<float>(GridRows);
    // Rounding outward counts partly covered cells. On a plot 1000 wide with 100 columns, x from
    // 15 to 32 gives 1 and 4, the end being exclusive: columns 1 to 3. A NaN edge yields an empty
    // range.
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

void WordCloudPlacement::AddRect(float x0, float y0, float x1, float y1, int32_t word)
{
    // The index is the position the pushes below will fill. A rectangle outside the grid enters no
    // cell but is still appended, which keeps the five lists in step.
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

bool WordCloudPlacement::RectHitTest(const WordBox& r)
{
    if (!CellsOf(r.x0, r.y0, r.x1, r.y1))
        return false;
    // Two boxes that overlap inside the plot share a cell, so the rectangles listed in these cells
    // are enough to test.
    for (int32_t i = CellRange[0]; i < CellRange[1]; ++i) {
        for (int32_t j = CellRange[2]; j < CellRange[3]; ++j) {
            CellIndex = i + j * GridColumns;
            for (const int32_t k : GridCells[static_cast<size_t>(CellIndex)]) {
                const size_t q = static_cast<size_t>(k);
                if (RectY1[q] > r.y0 && r.y1 > RectY0[q] && RectX1[q] > r.x0 && r.x1 > RectX0[q])
                    return true;
            }
        }
    }
    return false;
}

int32_t WordCloudPlacement::TestWordHit(float px, float py)
{
    if (px < 0.0f || py < 0.0f || px > PlotWidth || py > PlotHeight || !(PlotWidth > 0.0f) ||
        !(PlotHeight > 0.0f) || GridCells.size() != static_cast<size_t>(GridColumns * GridRows))
        return -1;
    // A point exactly on the right or bottom edge would land one past the last cell, such as
    // column 100 of 100; the limit puts it in the last one.
    const int32_t i = std::min(static_cast<int32_t>(px / PlotWidth * static_cast<float>(GridColumns)), GridColumns - 1);
    const int32_t j = std::min(static_cast<int32_t>(py / PlotHeight * static_cast<float>(GridRows)), GridRows - 1);
    CellIndex = i + j * GridColumns;
    // The glyph rectangles are whole cells of a grid and stand out of the ink
    // by up to a cell; only the ink box was tested free when a word was
    // placed, so a later word's cells may lie over an earlier word. A cell
    // counts only inside its word's ink box.
    auto inInk = [&](int32_t word) {
        // A rectangle registered under a number that is no placed word has no ink box to check, so
        // it counts by itself.
        if (word < 0 || static_cast<size_t>(word) >= PlacedWords.size() ||
            static_cast<size_t>(word) >= PlacedX.size() || static_cast<size_t>(word) >= PlacedY.size())
            return true;
        const WordMap& m = PlacedWords[static_cast<size_t>(word)];
        const float x = PlacedX[static_cast<size_t>(word)], y = PlacedY[static_cast<size_t>(word)];
        const float bw = m.Vertical ? m.InkHeight : m.InkWidth, bh = m.Vertical ? m.InkWidth : m.InkHeight;
        return x < px && px < x + bw && y < py && py < y + bh;
    };
    int32_t found = -1;
    // Indices in a cell rise in the order they were added, so going on after a match leaves the
    // latest word in found.
    for (const int32_t k : GridCells[static_cast<size_t>(CellIndex)]) {
        const size_t q = static_cast<size_t>(k);
        if (RectX0[q] < px && px < RectX1[q] && RectY0[q] < py && py < RectY1[q] && inInk(RectWords[q]))
            found = RectWords[q];
    }
    return found;
}
