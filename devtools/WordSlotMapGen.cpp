// Builds the word cloud's word-slot maps: sample word lists laid out on the
// 2000 by 1024 canvas by free random placement, largest word first, each
// word's box, orientation and font size recorded; written as the source
// table data/looks/WordCloudSlotMaps.cpp.
//
//   tarvo_wordslot_gen [output file]
//
// Nine PackMap maps of 200 words cover the whole canvas in three size
// profiles (falling fast, keeping large words longest, and between); nine
// CornerMap maps hold small words along the canvas edges. A few rows are
// fixed so that the maps keep their known landmarks.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kCanvasW = 2000;
constexpr int kCanvasH = 1024;

// One row of a map, in the order WriteTable prints it. w and h are the box as it lies on the
// canvas, so an upright word (vertical 1) is taller than wide.
struct Slot {
    int x, y, w, h, vertical, size;
};

// A row given in advance; index is its rank in the map, 0 for the largest word.
struct Pinned {
    int index;
    Slot slot;
};

// One map to lay out: its word count, sizes at a few ranks (interpolated
// in log space between them), its vertical words and its fixed rows.
struct MapPlan {
    int count;
    std::vector<std::pair<int, double>> sizes;
    int vertical;
    std::vector<Pinned> pinned;
    // True keeps the free words near the canvas edges, false spreads them over the whole canvas.
    bool edges;
};

// A fixed seed makes each run draw the same numbers. All maps share this state, so one more draw
// in an early map changes the maps laid out after it. It must not be 0, from which the xorshift in
// Next would never move.
uint32_t g_state = 2463534242u;

uint32_t Next()
{
    g_state ^= g_state << 13;
    g_state ^= g_state >> 17;
    g_state ^= g_state << 5;
    return g_state;
}

// From 0 up to but not including 1, which keeps Uniform from going past hi.
double Unit() { return Next() / 4294967296.0; }

// Both ends can come up: for 2 to 6, a Unit of 0.99 gives 2 + int(4.95) = 6.
int Uniform(int lo, int hi) { return lo + static_cast<int>(Unit() * (hi - lo + 1)); }

// Needs ranks in rising order and sizes above 0. Between rank 10 at size 47 and rank 100 at size
// 13, rank 55 gets the geometric mean, about 24.7, where a straight line would give 30.
double SizeAt(const MapPlan& plan, int i)
{
    const auto& s = plan.sizes;
    for (size_t k = 0; k + 1 < s.size(); ++k) {
        if (i <= s[k + 1].first) {
            const double t = double(i - s[k].first) / double(s[k + 1].first - s[k].first);
            return std::exp(std::log(s[k].second) * (1 - t) + std::log(s[k + 1].second) * t);
        }
    }
    return s.back().second;
}

// The room a word's letters take: large words leave their ascender and
// descender bands, and a little at the ends, free for smaller words.
Slot Ink(const Slot& s)
{
    if (s.size < 40)
        return s;
    Slot in = s;
    // A flat box of 1895 by 294 at (60, 183) loses 88 above and below and 189 at each end, which
    // leaves 1517 by 118 at (249, 271).
    const int across = (s.vertical ? s.w : s.h) * 3 / 10, along = (s.vertical ? s.h : s.w) / 10;
    if (s.vertical) {
        in.x += across;
        in.w -= 2 * across;
        in.y += along;
        in.h -= 2 * along;
    } else {
        in.y += across;
        in.h -= 2 * across;
        in.x += along;
        in.w -= 2 * along;
    }
    return in;
}

// Strict comparisons let boxes that merely touch pass as free.
bool Overlaps(const Slot& a, const Slot& b)
{
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Puts the fixed rows down first, picks which free words stand upright, then places the rest by
// rank at random spots, shrinking a word that finds no room. The slots come back in rank order.
std::vector<Slot> LayOut(const MapPlan& plan)
{
    std::vector<Slot> slots(static_cast<size_t>(plan.count));
    std::vector<bool> fixed(slots.size(), false);
    std::vector<Slot> placed;
    // Fixed rows are taken as they are, without a test against each other; their boxes may
    // overlap.
    for (const Pinned& p : plan.pinned) {
        slots[static_cast<size_t>(p.index)] = p.slot;
        fixed[static_cast<size_t>(p.index)] = true;
        placed.push_back(Ink(p.slot));
    }
    // Exactly plan.vertical upright words, fixed rows included.
    std::vector<int> order;
    int upright = 0;
    for (int i = 0; i < plan.count; ++i) {
        if (fixed[static_cast<size_t>(i)])
            upright += slots[static_cast<size_t>(i)].vertical;
        else
            order.push_back(i);
    }
    // Shuffles the free ranks; the first ones in the new order become upright. With 46 wanted and
    // one fixed upright row, 45 are taken.
    for (size_t i = order.size(); i > 1; --i)
        std::swap(order[i - 1], order[static_cast<size_t>(Uniform(0, static_cast<int>(i) - 1))]);
    std::vector<int> vertical(slots.size(), 0);
    for (int k = 0; k < plan.vertical - upright && k < static_cast<int>(order.size()); ++k)
        vertical[static_cast<size_t>(order[static_cast<size_t>(k)])] = 1;

    const int smallest = static_cast<int>(std::lround(plan.sizes.back().second));
    // No upper limit until the first word has its size.
    double ceiling = 1e9;
    for (int i = 0; i < plan.count; ++i) {
        if (fixed[static_cast<size_t>(i)]) {
            ceiling = slots[static_cast<size_t>(i)].size;
            continue;
        }
        // Sizes never rise along the map, and never fall below its last one.
        int nextFixed = smallest;
        // The next fixed row sets the floor, so that the sizes can still fall to it: between fixed
        // sizes 30 and 27, a free word stays within 27 to 30. Fixed sizes must therefore not rise
        // with rank, as std::clamp needs its low end at or below its high end.
        for (int j = i + 1; j < plan.count; ++j)
            if (fixed[static_cast<size_t>(j)]) {
                nextFixed = slots[static_cast<size_t>(j)].size;
                break;
            }
        double size = std::clamp(SizeAt(plan, i), double(nextFixed), ceiling);
        // Letter count and thickness are drawn once per word, outside the attempts, so a shrinking
        // word roughly keeps its shape.
        const int letters = i < 100 ? Uniform(2, 6) : Uniform(3, 9);
        const double thickness = std::clamp(1.06 + (Unit() - 0.5) * 0.5, 0.8, 1.5);
        const bool up = vertical[static_cast<size_t>(i)] != 0;
        for (int attempt = 0;; ++attempt) {
            const int fs = std::max(nextFixed, static_cast<int>(std::lround(size)));
            const int across = std::max(12, static_cast<int>(std::lround(fs * thickness)));
            // A letter counts as half the font size. Two letters at size 100 and thickness 1.06
            // give 106 across and only 100 along, so along is raised to 107 to keep the longer
            // side in the reading direction.
            const int along = std::max(across + 1, static_cast<int>(std::lround(fs * 0.5 * letters)));
            Slot s{0, 0, up ? across : along, up ? along : across, up ? 1 : 0, fs};
            bool done = false;
            // A box too large for the canvas skips the tries and shrinks at once; this also keeps
            // the ranges given to Uniform from being empty.
            if (s.w < kCanvasW - 2 && s.h < kCanvasH - 2) {
                for (int t = 0; t < 4000 && !done; ++t) {
                    if (plan.edges) {
                        // Hug an edge: mostly near it, never beyond 200 units.
                        const int off = 1 + static_cast<int>(Unit() * Unit() * 200.0);
                        switch (Uniform(0, 3)) {
                        case 0: s.x = off; s.y = Uniform(1, kCanvasH - s.h - 1); break;
                        case 1: s.x = kCanvasW - s.w - off; s.y = Uniform(1, kCanvasH - s.h - 1); break;
                        case 2: s.y = off; s.x = Uniform(1, kCanvasW - s.w - 1); break;
                        default: s.y = kCanvasH - s.h - off; s.x = Uniform(1, kCanvasW - s.w - 1); break;
                        }
                        // A long word pushed off the far edge can start outside the canvas; that
                        // spot is dropped and counts as one of the 4000 tries.
                        if (s.x < 1 || s.y < 1 || s.x + s.w > kCanvasW || s.y + s.h > kCanvasH)
                            continue;
                    } else {
                        s.x = Uniform(1, kCanvasW - s.w - 1);
                        s.y = Uniform(1, kCanvasH - s.h - 1);
                    }
                    // Ink is tested against ink, so a small word may sit inside the outer bands of
                    // a large word's box.
                    done = std::none_of(placed.begin(), placed.end(), [&](const Slot& o) { return Overlaps(Ink(s), o); });
                }
            }
            if (done) {
                slots[static_cast<size_t>(i)] = s;
                placed.push_back(Ink(s));
                // The size really placed, after any shrinking, caps the words that follow.
                ceiling = fs;
                break;
            }
            // Once the size reaches its floor, further attempts are just fresh random spots. When
            // they run out the whole program ends, not only this map.
            if (attempt > 400) {
                std::fprintf(stderr, "word %d of a map found no place (size %d, %d by %d)\n", i, fs, s.w, s.h);
                std::exit(1);
            }
            size *= 0.97;
        }
    }
    return slots;
}

// The array names, prefix plus map number, must match those that list in main puts into the
// tables.
void WriteTable(std::ofstream& out, const char* prefix, const std::vector<std::vector<Slot>>& maps)
{
    for (size_t m = 0; m < maps.size(); ++m) {
        out << "const int32_t k" << prefix << m << "[][6] = {\n";
        for (const Slot& s : maps[m])
            out << "    {" << s.x << ", " << s.y << ", " << s.w << ", " << s.h << ", " << s.vertical << ", " << s.size
                << "},\n";
        out << "};\n\n";
    }
}

} // namespace

int main(int argc, char** argv)
{
    const std::string path = argc > 1 ? argv[1] : "data/looks/WordCloudSlotMaps.cpp";
    // PackMap: first size, sizes at ranks 10 and 100, last size, vertical words.
    const int packFirst[9] = {305, 311, 312, 417, 379, 410, 395, 394, 395};
    const int pack10[9] = {47, 52, 41, 160, 165, 168, 95, 98, 93};
    const int pack100[9] = {13, 14, 12, 34, 35, 33, 21, 20, 22};
    const int packLast[9] = {9, 10, 9, 25, 19, 21, 16, 18, 18};
    const int packVertical[9] = {45, 74, 67, 46, 46, 50, 45, 57, 64};
    std::vector<std::vector<Slot>> pack;
    for (int m = 0; m < 9; ++m) {
        MapPlan plan{200, {{0, packFirst[m]}, {10, pack10[m]}, {100, pack100[m]}, {199, packLast[m]}},
                     packVertical[m], {}, false};
        // The extra point at rank 4 matches the last of the large fixed rows, so the free words
        // from rank 5 on fall from 99 rather than from 305.
        if (m == 0) {
            plan.sizes = {{0, 305}, {4, 99}, {10, pack10[m]}, {100, pack100[m]}, {199, packLast[m]}};
            plan.pinned = {{0, {60, 183, 1895, 294, 0, 305}}, {1, {245, 635, 1666, 223, 0, 292}},
                           {2, {1, 427, 1275, 145, 0, 148}},  {3, {813, 4, 821, 109, 0, 110}},
                           {4, {461, 110, 752, 99, 0, 99}},   {199, {212, 430, 52, 12, 0, 9}}};
        } else if (m == 3) {
            plan.pinned = {{0, {964, 210, 318, 708, 1, 417}}, {199, {1, 178, 74, 23, 0, 25}}};
        } else {
            plan.pinned = {};
        }
        pack.push_back(LayOut(plan));
    }
    const int cornerCount[9] = {47, 56, 44, 22, 25, 33, 61, 67, 74};
    const int cornerFirst[9] = {30, 30, 27, 28, 26, 29, 27, 29, 29};
    const int cornerLast[9] = {15, 17, 17, 22, 23, 21, 10, 9, 10};
    const int cornerVertical[9] = {19, 14, 11, 4, 6, 5, 16, 12, 14};
    std::vector<std::vector<Slot>> corner;
    for (int m = 0; m < 9; ++m) {
        const int last = cornerCount[m] - 1;
        MapPlan plan{cornerCount[m], {{0, cornerFirst[m]}, {last, cornerLast[m]}}, cornerVertical[m], {}, true};
        if (m == 0)
            plan.pinned = {{0, {74, 898, 33, 123, 1, 30}}, {2, {1471, 40, 149, 25, 0, 27}},
                           {46, {164, 800, 66, 19, 0, 15}}};
        if (m == 8)
            plan.pinned = {{73, {535, 989, 67, 12, 0, 10}}};
        corner.push_back(LayOut(plan));
    }

    // Opened only once all maps are laid out, so a word that finds no place leaves an existing
    // file untouched.
    std::ofstream out(path);
    out << "// The word-slot maps of the word cloud, generated by devtools/WordSlotMapGen.cpp\n"
           "// (run it again rather than editing these rows). Each row: X, Y, Width, Height,\n"
           "// Vertical, FontSize on the 2000 by 1024 canvas.\n"
           "#include \"data/looks/WordCloudPlacement.h\"\n\n#include <cstddef>\n#include <cstdint>\n\nnamespace {\n\n";
    WriteTable(out, "WordPackMap", pack);
    WriteTable(out, "WordCornerMap", corner);
    out << "template <size_t N>\nstd::vector<std::vector<int32_t>> WordSlotRows(const int32_t (&rows)[N][6])\n{\n"
           "    std::vector<std::vector<int32_t>> map;\n    map.reserve(N);\n"
           "    for (const auto& row : rows)\n        map.emplace_back(row, row + 6);\n    return map;\n}\n\n"
           "} // namespace\n\n";
    auto list = [&](const char* prefix) {
        std::string s;
        for (int m = 0; m < 9; ++m)
            s += std::string(m ? ", " : "") + "WordSlotRows(k" + prefix + std::to_string(m) + ")";
        return s;
    };
    out << "const WordCloudPlacement::SlotTable WordCloudPlacement::PackMap = {" << list("WordPackMap") << "};\n";
    out << "const WordCloudPlacement::SlotTable WordCloudPlacement::CornerMap = {" << list("WordCornerMap") << "};\n";
    return out ? 0 : 1;
}
