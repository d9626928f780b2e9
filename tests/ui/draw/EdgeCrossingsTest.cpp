// The crossing sweep against a check of every pair of edges: one pass finds
// each pair that crosses (both cut at one new point near where they cross)
// and each point lying inside an edge, and cuts nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "ui/draw/UIEdgeCrossings.h"

namespace {

using namespace UILib;
using glm::dvec2;
using Segments = std::vector<std::pair<dvec2, dvec2>>;

double Cross(dvec2 a, dvec2 b, dvec2 p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }

bool Before(dvec2 a, dvec2 b) { return a.y < b.y || (a.y == b.y && a.x < b.x); }

bool Within(dvec2 a, dvec2 b, dvec2 p)
{
    return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
           p.y <= std::max(a.y, b.y);
}

Segments RandomSegments(unsigned seed, int count, double size, bool whole)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> at(0, size);
    auto pick = [&] { return whole ? std::floor(at(random)) : at(random); };
    Segments r;
    for (int i = 0; i < count; ++i)
        r.push_back({{pick(), pick()}, {pick(), pick()}});
    return r;
}

// Horizontal and vertical lines over each other, and lines on a slant.
Segments Lattice(int lines)
{
    Segments r;
    for (int i = 0; i < lines; ++i) {
        r.push_back({{0.5, i + 0.25}, {lines + 0.5, i + 0.25}});
        r.push_back({{i + 0.75, 0}, {i + 0.75, lines + 0.0}});
        r.push_back({{0, i * 0.5}, {lines + 0.0, i * 0.5 + 3.1}});
    }
    return r;
}

// Lines through one point at many headings.
Segments Pencil(int lines)
{
    Segments r;
    for (int i = 0; i < lines; ++i) {
        const double a = M_PI * (i + 0.3) / lines;
        r.push_back({{5 - 4 * std::cos(a), 5 - 4 * std::sin(a)}, {5 + 3 * std::cos(a), 5 + 3 * std::sin(a)}});
    }
    return r;
}

// Distinct points in (y, x) order and the edges between them, lower point
// first.
void Graph(const Segments& segments, std::vector<dvec2>& points, std::vector<std::pair<uint32_t, uint32_t>>& edges)
{
    for (const auto& [a, b] : segments)
        points.insert(points.end(), {a, b});
    std::sort(points.begin(), points.end(), Before);
    points.erase(std::unique(points.begin(), points.end()), points.end());
    auto index = [&](dvec2 p) {
        return static_cast<uint32_t>(std::lower_bound(points.begin(), points.end(), p, Before) - points.begin());
    };
    for (const auto& [a, b] : segments)
        if (a != b)
            edges.emplace_back(std::min(index(a), index(b)), std::max(index(a), index(b)));
}

TEST(UiEdgeCuts, EveryMeetingIsFoundInOnePass)
{
    struct Case {
        const char* name;
        Segments segments;
    };
    const Case cases[] = {
        {"random long edges", RandomSegments(7, 150, 100, false)},
        {"edges between whole points: points on edges, overlaps", RandomSegments(8, 150, 8, true)},
        {"edges between whole points, fewer meeting", RandomSegments(9, 150, 30, true)},
        {"a lattice with horizontal edges", Lattice(20)},
        {"many lines through one point", Pencil(24)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<dvec2> points;
        std::vector<std::pair<uint32_t, uint32_t>> edges;
        Graph(c.segments, points, edges);
        const size_t own = points.size();
        std::vector<UIEdgeCut> cuts;
        ASSERT_TRUE(UIFindEdgeCuts(points, edges, SIZE_MAX, cuts));

        std::map<uint32_t, std::set<uint32_t>> cutAt; // edge: the points it is cut at
        for (const UIEdgeCut& cut : cuts) {
            ASSERT_LT(cut.Edge, edges.size());
            ASSERT_LT(cut.Point, points.size());
            cutAt[cut.Edge].insert(cut.Point);
        }
        size_t crossings = 0, wanted = 0;
        for (uint32_t e = 0; e < edges.size(); ++e) {
            const dvec2 a = points[edges[e].first], b = points[edges[e].second];
            std::set<uint32_t> want;
            for (uint32_t p = 0; p < own; ++p)
                if (p != edges[e].first && p != edges[e].second && Cross(a, b, points[p]) == 0 &&
                    Within(a, b, points[p]))
                    want.insert(p);
            for (uint32_t f = 0; f < edges.size(); ++f) {
                const dvec2 c0 = points[edges[f].first], c1 = points[edges[f].second];
                const double o1 = Cross(a, b, c0), o2 = Cross(a, b, c1), o3 = Cross(c0, c1, a), o4 = Cross(c0, c1, b);
                if (!(o1 * o2 < 0 && o3 * o4 < 0))
                    continue;
                // Both cut at one point where they cross.
                ++crossings;
                uint32_t shared = UINT32_MAX;
                for (uint32_t p : cutAt[e])
                    if (cutAt[f].count(p))
                        shared = p;
                ASSERT_NE(shared, UINT32_MAX) << "edges " << e << " and " << f << " cross uncut";
                const double t = o3 / (o3 - o4);
                EXPECT_LT(glm::length(points[shared] - (a + t * (b - a))), 1e-9 * (1 + glm::length(b - a)));
                want.insert(shared);
            }
            wanted += want.size();
            // Cut nowhere else.
            EXPECT_EQ(cutAt[e], want) << "edge " << e;
        }
        EXPECT_GT(crossings, 0u);
        EXPECT_GT(wanted, crossings / 2);
    }
}

// Past the most crossings asked for, the search gives up with no cuts; at
// exactly that many it finishes.
TEST(UiEdgeCuts, GivesUpPastTheMostCrossings)
{
    std::vector<dvec2> points;
    std::vector<std::pair<uint32_t, uint32_t>> edges;
    Graph(Lattice(10), points, edges);
    const std::vector<dvec2> own = points;
    std::vector<UIEdgeCut> cuts;
    ASSERT_TRUE(UIFindEdgeCuts(points, edges, SIZE_MAX, cuts));
    const size_t crossings = points.size() - own.size();
    ASSERT_GT(crossings, 100u);
    points = own;
    EXPECT_TRUE(UIFindEdgeCuts(points, edges, crossings, cuts));
    EXPECT_FALSE(cuts.empty());
    points = own;
    EXPECT_FALSE(UIFindEdgeCuts(points, edges, crossings - 1, cuts));
    EXPECT_TRUE(cuts.empty());
}

} // namespace
