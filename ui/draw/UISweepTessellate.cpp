// Plane-sweep triangulation: monotone pieces by a sweep over the vertices in
// (y, x) order with the active edges in a balanced tree, then the linear
// stack walk over each piece. Inside and outside follow the odd rule: the
// region right of an active edge is inside when the edge's InsideRight flag
// says so, found from the edge to its left when it is inserted.
#include "ui/draw/UISweepTessellate.h"

#include "ui/draw/UIEdgeCrossings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <set>
#include <utility>

namespace UILib {

namespace {

struct Sweep {
    std::vector<glm::dvec2> P;
    std::vector<uint32_t> Next, Prev, Rank;
    // Edge e runs from vertex e to Next[e].
    std::vector<uint8_t> InsideRight, IsMerge;
    std::vector<uint32_t> Helper;
    std::vector<std::pair<uint32_t, uint32_t>> Diagonals;
    glm::dvec2 Query{};
    bool Failed = false;

    uint32_t Lo(uint32_t e) const { return Rank[e] < Rank[Next[e]] ? e : Next[e]; }
    uint32_t Hi(uint32_t e) const { return Rank[e] < Rank[Next[e]] ? Next[e] : e; }

    // The first point met lying inside another edge (not at one of its
    // ends), and that edge: splitting the edge there makes them touch at a
    // shared point instead.
    uint32_t TouchPoint = kNone, TouchEdge = kNone;
    // The vertex whose point is Query.
    uint32_t QueryVertex = kNone;
    // The first two edges met crossing each other.
    uint32_t CrossE = kNone, CrossF = kNone;

    void NoteTouch(uint32_t v, uint32_t e)
    {
        if (TouchPoint == kNone && P[v] != P[e] && P[v] != P[Next[e]] && OnSegment(P[e], P[Next[e]], P[v])) {
            TouchPoint = v;
            TouchEdge = e;
        }
    }

    // Signed side of vertex v against edge e going up: > 0 left, < 0 right.
    // A point on an active edge means touching contours.
    double Side(uint32_t e, uint32_t v)
    {
        const double c = Cross(P[Lo(e)], P[Hi(e)], P[v]);
        if (c == 0) {
            Failed = true;
            NoteTouch(v, e);
        }
        return c;
    }

    // a left of b at the sweep line; kNone stands for the query point.
    bool Less(uint32_t a, uint32_t b)
    {
        if (a == b)
            return false;
        if (a == kNone)
            return Side(b, QueryVertex) > 0;
        if (b == kNone)
            return Side(a, QueryVertex) < 0;
        const uint32_t la = Lo(a), lb = Lo(b);
        if (la == lb)
            return Side(b, Hi(a)) > 0;
        if (Rank[la] > Rank[lb])
            return Side(b, la) > 0;
        return Side(a, lb) < 0;
    }

    struct Order {
        Sweep* s;
        bool operator()(uint32_t a, uint32_t b) const { return s->Less(a, b); }
    };
    using Status = std::set<uint32_t, Order>;
    Status Active{Order{this}};
    std::vector<Status::iterator> Where;

    bool OnSegment(const glm::dvec2& a, const glm::dvec2& b, const glm::dvec2& p) const
    {
        return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
               p.y <= std::max(a.y, b.y);
    }

    // Edges that cross, touch or overlap (sharing a contour corner is fine
    // unless the two fold back onto each other).
    // (A point inside the other edge is noted.)
    bool Meet(uint32_t e, uint32_t f)
    {
        const uint32_t e0 = e, e1 = Next[e], f0 = f, f1 = Next[f];
        if (e1 == f0 || f1 == e0) {
            const uint32_t shared = e1 == f0 ? e1 : e0;
            const uint32_t u = shared == e1 ? e0 : e1, w = shared == f0 ? f1 : f0;
            if (u == w)
                return true;
            const glm::dvec2 du = P[u] - P[shared], dw = P[w] - P[shared];
            const bool folds = du.x * dw.y - du.y * dw.x == 0 && du.x * dw.x + du.y * dw.y > 0;
            if (folds) {
                NoteTouch(u, f);
                NoteTouch(w, e);
            }
            return folds;
        }
        const double o1 = Cross(P[e0], P[e1], P[f0]), o2 = Cross(P[e0], P[e1], P[f1]);
        const double o3 = Cross(P[f0], P[f1], P[e0]), o4 = Cross(P[f0], P[f1], P[e1]);
        if (((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0))) {
            if (CrossE == kNone) {
                CrossE = e;
                CrossF = f;
            }
            return true;
        }
        const bool touch = (o1 == 0 && OnSegment(P[e0], P[e1], P[f0])) || (o2 == 0 && OnSegment(P[e0], P[e1], P[f1])) ||
                           (o3 == 0 && OnSegment(P[f0], P[f1], P[e0])) || (o4 == 0 && OnSegment(P[f0], P[f1], P[e1]));
        if (touch) {
            if (o1 == 0)
                NoteTouch(f0, e);
            if (o2 == 0)
                NoteTouch(f1, e);
            if (o3 == 0)
                NoteTouch(e0, f);
            if (o4 == 0)
                NoteTouch(e1, f);
        }
        return touch;
    }

    void Insert(uint32_t e, bool insideRight, uint32_t helper)
    {
        InsideRight[e] = insideRight;
        Helper[e] = helper;
        auto [it, fresh] = Active.insert(e);
        if (!fresh) {
            Failed = true;
            return;
        }
        Where[e] = it;
        if (it != Active.begin() && Meet(*std::prev(it), e))
            Failed = true;
        if (std::next(it) != Active.end() && Meet(*std::next(it), e))
            Failed = true;
    }

    void Remove(uint32_t e)
    {
        auto it = Where[e];
        if (it != Active.begin() && std::next(it) != Active.end() && Meet(*std::prev(it), *std::next(it)))
            Failed = true;
        Active.erase(it);
    }

    // The active edge left of e, or kNone.
    uint32_t LeftOf(uint32_t e) const { return Where[e] == Active.begin() ? kNone : *std::prev(Where[e]); }

    void FixUp(uint32_t e, uint32_t v)
    {
        if (IsMerge[Helper[e]])
            Diagonals.emplace_back(v, Helper[e]);
    }

    void Vertex(uint32_t v)
    {
        const uint32_t a = Prev[v], b = Next[v];
        const uint32_t ePrev = a, eNext = v;
        const bool prevBelow = Rank[a] < Rank[v], nextBelow = Rank[b] < Rank[v];
        if (!prevBelow && !nextBelow) {
            const double c = Cross(P[v], P[b], P[a]);
            if (c == 0) {
                Failed = true;
                return;
            }
            const uint32_t left = c > 0 ? ePrev : eNext, right = c > 0 ? eNext : ePrev;
            Query = P[v];
            QueryVertex = v;
            auto it = Active.lower_bound(kNone);
            const uint32_t eL = it == Active.begin() ? kNone : *std::prev(it);
            if (Failed)
                return;
            if (eL == kNone || !InsideRight[eL]) {
                Insert(left, true, v);
                Insert(right, false, v);
            } else {
                Diagonals.emplace_back(v, Helper[eL]);
                Helper[eL] = v;
                Insert(left, false, v);
                Insert(right, true, v);
            }
        } else if (prevBelow && nextBelow) {
            uint32_t left, right;
            if (std::next(Where[ePrev]) == Where[eNext]) {
                left = ePrev;
                right = eNext;
            } else if (std::next(Where[eNext]) == Where[ePrev]) {
                left = eNext;
                right = ePrev;
            } else {
                Failed = true;
                return;
            }
            if (InsideRight[left]) {
                FixUp(left, v);
                Remove(left);
                Remove(right);
            } else {
                IsMerge[v] = true;
                FixUp(right, v);
                const uint32_t eL = LeftOf(left);
                if (eL == kNone) {
                    Failed = true;
                    return;
                }
                Remove(left);
                Remove(right);
                FixUp(eL, v);
                Helper[eL] = v;
            }
        } else {
            const uint32_t in = prevBelow ? ePrev : eNext, out = prevBelow ? eNext : ePrev;
            if (InsideRight[in]) {
                FixUp(in, v);
                Remove(in);
                Insert(out, true, v);
            } else {
                const uint32_t eL = LeftOf(in);
                if (eL == kNone) {
                    Failed = true;
                    return;
                }
                FixUp(eL, v);
                Helper[eL] = v;
                Remove(in);
                Insert(out, false, v);
            }
        }
    }
};

// Half-edge direction order around a vertex, counter-clockwise from +x.
bool AngleLess(const glm::dvec2& a, const glm::dvec2& b)
{
    const bool ua = a.y > 0 || (a.y == 0 && a.x > 0), ub = b.y > 0 || (b.y == 0 && b.x > 0);
    if (ua != ub)
        return ua;
    return a.x * b.y - a.y * b.x > 0;
}

struct Builder {
    const std::vector<glm::dvec2>& P;
    const std::vector<uint32_t>& Rank;
    std::vector<int64_t> Output;
    TessellatedMesh& Mesh;
    // Where the swept points came from: sweep vertex v is point OutputOf[v]
    // of Original. Null when the swept points are the contours' own.
    const std::vector<uint32_t>* OutputOf = nullptr;
    const std::vector<glm::dvec2>* Original = nullptr;

    void Put(uint32_t v)
    {
        const uint32_t point = OutputOf ? (*OutputOf)[v] : v;
        if (Output[point] < 0) {
            Output[point] = static_cast<int64_t>(Mesh.Vertices.size());
            const glm::dvec2& at = Original ? (*Original)[point] : P[v];
            Mesh.Vertices.emplace_back(at.x, at.y, 0.0);
        }
        Mesh.Indices.push_back(static_cast<uint32_t>(Output[point]));
    }

    void Triangle(uint32_t a, uint32_t b, uint32_t c)
    {
        if (Cross(P[a], P[b], P[c]) < 0)
            std::swap(b, c);
        Put(a);
        Put(b);
        Put(c);
    }

    // One y-monotone piece, its corners counter-clockwise.
    bool Monotone(const std::vector<uint32_t>& face)
    {
        const size_t m = face.size();
        if (m < 3)
            return false;
        if (m == 3) {
            Triangle(face[0], face[1], face[2]);
            return true;
        }
        size_t bottom = 0, top = 0;
        for (size_t i = 1; i < m; ++i) {
            if (Rank[face[i]] < Rank[face[bottom]])
                bottom = i;
            if (Rank[face[i]] > Rank[face[top]])
                top = i;
        }
        // Counter-clockwise from the bottom runs up the right chain.
        std::vector<uint32_t> right, left;
        for (size_t i = bottom; i != top; i = (i + 1) % m)
            right.push_back(face[i]);
        right.push_back(face[top]);
        for (size_t i = top; i != bottom; i = (i + 1) % m)
            left.push_back(face[i]);
        left.push_back(face[bottom]);
        std::reverse(left.begin(), left.end());
        for (size_t i = 1; i < right.size(); ++i)
            if (Rank[right[i - 1]] >= Rank[right[i]])
                return false;
        for (size_t i = 1; i < left.size(); ++i)
            if (Rank[left[i - 1]] >= Rank[left[i]])
                return false;
        // Both chains hold bottom and top; the merged order has each once.
        std::vector<std::pair<uint32_t, bool>> order; // vertex, on the right chain
        order.reserve(m);
        size_t r = 1, l = 1;
        order.emplace_back(face[bottom], true);
        while (r + 1 < right.size() || l + 1 < left.size()) {
            if (l + 1 >= left.size() || (r + 1 < right.size() && Rank[right[r]] < Rank[left[l]]))
                order.emplace_back(right[r++], true);
            else
                order.emplace_back(left[l++], false);
        }
        order.emplace_back(face[top], true);
        std::vector<std::pair<uint32_t, bool>> stack{order[0], order[1]};
        for (size_t j = 2; j + 1 < m; ++j) {
            const auto u = order[j];
            if (u.second != stack.back().second) {
                for (size_t k = 0; k + 1 < stack.size(); ++k)
                    Triangle(u.first, stack[k].first, stack[k + 1].first);
                const auto last = stack.back();
                stack = {last, u};
            } else {
                auto last = stack.back();
                stack.pop_back();
                while (!stack.empty()) {
                    const double c = Cross(P[stack.back().first], P[u.first], P[last.first]);
                    if (u.second ? c >= 0 : c <= 0)
                        break;
                    Triangle(u.first, last.first, stack.back().first);
                    last = stack.back();
                    stack.pop_back();
                }
                stack.push_back(last);
                stack.push_back(u);
            }
        }
        for (size_t k = 0; k + 1 < stack.size(); ++k)
            Triangle(order[m - 1].first, stack[k].first, stack[k + 1].first);
        return true;
    }
};

// The sweep and the triangulation of its pieces over s's rings. With
// outputOf, the rings' points stand in for the original points they name
// (see SweepTouching), and the mesh is made of those.
bool SweepRings(Sweep& s, TessellatedMesh& mesh, const std::vector<uint32_t>* outputOf,
                const std::vector<glm::dvec2>* original);

bool SweepTouching(const Sweep& s, TessellatedMesh& mesh);

// Where segments a b and c d cross, strictly inside both (as rounded); false
// when they are parallel or the point rounds onto an end.
bool CrossingPoint(const glm::dvec2& a, const glm::dvec2& b, const glm::dvec2& c, const glm::dvec2& d, glm::dvec2& at)
{
    const glm::dvec2 r = b - a, q = d - c;
    const double denominator = r.x * q.y - r.y * q.x;
    if (denominator == 0)
        return false;
    const glm::dvec2 ac = c - a;
    const double t = (ac.x * q.y - ac.y * q.x) / denominator;
    if (!(t > 0 && t < 1))
        return false;
    at = a + t * r;
    return at != a && at != b && at != c && at != d && std::isfinite(at.x) && std::isfinite(at.y);
}

} // namespace

bool UISweepTessellate(const std::vector<std::vector<glm::dvec2>>& contours, TessellatedMesh& mesh)
{
    mesh = TessellatedMesh();
    Sweep s;
    for (const auto& contour : contours) {
        const size_t first = s.P.size();
        for (const glm::dvec2& point : contour)
            if (std::isfinite(point.x) && std::isfinite(point.y) && (s.P.size() == first || point != s.P.back()))
                s.P.push_back(point);
        while (s.P.size() > first + 1 && s.P.back() == s.P[first])
            s.P.pop_back();
        const size_t n = s.P.size() - first;
        if (n < 3) {
            s.P.resize(first);
            continue;
        }
        for (size_t i = 0; i < n; ++i) {
            s.Next.push_back(static_cast<uint32_t>(first + (i + 1) % n));
            s.Prev.push_back(static_cast<uint32_t>(first + (i + n - 1) % n));
        }
    }
    const size_t n = s.P.size();
    if (n == 0)
        return true;
    if (n >= kNone / 4)
        return false;
    // Outlines that neither touch nor cross take one sweep; the others are
    // cut where they meet first.
    if (SweepRings(s, mesh, nullptr, nullptr))
        return true;
    return SweepTouching(s, mesh);
}

namespace {

bool SweepRings(Sweep& s, TessellatedMesh& mesh, const std::vector<uint32_t>* outputOf,
                const std::vector<glm::dvec2>* original)
{
    mesh = TessellatedMesh();
    const size_t n = s.P.size();
    if (n == 0)
        return true;
    std::vector<uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        return s.P[a].y < s.P[b].y || (s.P[a].y == s.P[b].y && s.P[a].x < s.P[b].x);
    });
    s.Rank.resize(n);
    for (size_t i = 0; i < n; ++i) {
        if (i > 0 && s.P[order[i]] == s.P[order[i - 1]])
            return false;
        s.Rank[order[i]] = static_cast<uint32_t>(i);
    }
    s.InsideRight.assign(n, 0);
    s.IsMerge.assign(n, 0);
    s.Helper.assign(n, kNone);
    s.Where.resize(n);
    for (uint32_t v : order) {
        s.Vertex(v);
        if (s.Failed)
            return false;
    }
    if (!s.Active.empty())
        return false;

    // Half-edges with the inside on their left: each contour edge once, each
    // diagonal both ways; grouped by origin and sorted by direction.
    std::vector<std::pair<uint32_t, uint32_t>> half; // origin, destination
    half.reserve(n + 2 * s.Diagonals.size());
    for (uint32_t e = 0; e < n; ++e) {
        const uint32_t lo = s.Lo(e), hi = s.Hi(e);
        half.emplace_back(s.InsideRight[e] ? hi : lo, s.InsideRight[e] ? lo : hi);
    }
    for (const auto& [a, b] : s.Diagonals) {
        half.emplace_back(a, b);
        half.emplace_back(b, a);
    }
    const std::vector<glm::dvec2>& P = s.P;
    std::sort(half.begin(), half.end(), [&](const auto& x, const auto& y) {
        if (x.first != y.first)
            return x.first < y.first;
        return AngleLess(P[x.second] - P[x.first], P[y.second] - P[y.first]);
    });
    std::vector<uint32_t> start(n + 1, 0);
    for (const auto& h : half)
        ++start[h.first + 1];
    for (size_t i = 0; i < n; ++i)
        start[i + 1] += start[i];
    // After u->w the piece goes on along w's first half-edge clockwise from w->u.
    auto following = [&](uint32_t h) -> uint32_t {
        const uint32_t u = half[h].first, w = half[h].second;
        const glm::dvec2 back = P[u] - P[w];
        const auto begin = half.begin() + start[w], end = half.begin() + start[w + 1];
        if (begin == end)
            return kNone;
        auto it = std::lower_bound(begin, end, back,
                                   [&](const auto& x, const glm::dvec2& d) { return AngleLess(P[x.second] - P[w], d); });
        if (it == begin)
            it = end;
        --it;
        if (it->second == u)
            return kNone;
        return static_cast<uint32_t>(it - half.begin());
    };

    Builder build{P, s.Rank, std::vector<int64_t>(original ? original->size() : n, -1), mesh, outputOf, original};
    mesh.Indices.reserve(3 * (n + s.Diagonals.size()));
    std::vector<uint8_t> used(half.size(), 0);
    std::vector<uint32_t> face;
    for (uint32_t h0 = 0; h0 < half.size(); ++h0) {
        if (used[h0])
            continue;
        face.clear();
        uint32_t h = h0;
        do {
            if (h == kNone || used[h] || face.size() > half.size()) {
                mesh = TessellatedMesh();
                return false;
            }
            used[h] = 1;
            face.push_back(half[h].first);
            h = following(h);
        } while (h != h0);
        if (!build.Monotone(face)) {
            mesh = TessellatedMesh();
            return false;
        }
    }
    mesh.WorkBytes = n * (sizeof(glm::dvec2) + 5 * sizeof(uint32_t) + sizeof(Sweep::Status::iterator)) +
                     half.size() * sizeof(half[0]);
    return true;
}

// Angle of d counter-clockwise from +x, in [0, 2 pi).
double WedgeHeading(const glm::dvec2& d)
{
    const double a = std::atan2(d.y, d.x);
    return a < 0 ? a + 2.0 * M_PI : a;
}

// How many times the meetings are searched and the edges swept before an
// outline is refused. The search finds every meeting in one sweep; a
// search again only catches what rounding a crossing point made meet anew.
constexpr int kMeetingRounds = 8;

// Outlines whose edges cross more often than this are refused: each
// crossing costs a few hundred bytes until the mesh is made.
constexpr size_t kMostCrossings = size_t{1} << 22;

// Points closer than this part of the largest coordinate are one point
// once edges are cut where they cross.
constexpr double kNearPoints = 1e-9;

// A triangle is a sliver when its area is below this part of its longest
// side squared; rounding a point onto a line leaves it about 1e-16 off.
constexpr double kSliver = 1e-12;

// One sweep of the distinct points' edges (see SweepTouching). False with
// splitEdge set when a point was found inside one of the edges: the caller
// splits that edge there and tries again.
bool SweepEdges(const std::vector<glm::dvec2>& points, const std::vector<std::pair<uint32_t, uint32_t>>& kept,
                TessellatedMesh& mesh, uint32_t& splitEdge, uint32_t& splitPoint, uint32_t& crossEdge)
{
    splitEdge = splitPoint = crossEdge = kNone;
    if (kept.empty())
        return true;
    // Edges at each point, by heading.
    const size_t m = points.size();
    std::vector<uint32_t> start(m + 1, 0);
    for (const auto& [a, b] : kept) {
        ++start[a + 1];
        ++start[b + 1];
    }
    for (size_t i = 0; i < m; ++i)
        start[i + 1] += start[i];
    std::vector<uint32_t> at(start.begin(), start.end() - 1), incident(2 * kept.size());
    for (uint32_t e = 0; e < kept.size(); ++e) {
        incident[at[kept[e].first]++] = e;
        incident[at[kept[e].second]++] = e;
    }
    auto other = [&](uint32_t e, uint32_t point) { return kept[e].first == point ? kept[e].second : kept[e].first; };
    // The copy of each edge's first and second point.
    std::vector<std::array<uint32_t, 2>> copyAt(kept.size(), {kNone, kNone});
    std::vector<glm::dvec2> copies;
    std::vector<uint32_t> copyPoint;
    std::vector<std::array<uint32_t, 2>> copyEdges;
    for (uint32_t point = 0; point < m; ++point) {
        const auto first = incident.begin() + start[point], last = incident.begin() + start[point + 1];
        const size_t degree = static_cast<size_t>(last - first);
        if (degree == 0)
            continue;
        if (degree % 2 != 0)
            return false;
        const glm::dvec2 p = points[point];
        std::sort(first, last, [&](uint32_t e, uint32_t f) {
            return WedgeHeading(points[other(e, point)] - p) < WedgeHeading(points[other(f, point)] - p);
        });
        // Two edges leaving in the same direction: the nearer end lies
        // inside the longer edge, which is split there.
        for (auto it = first; it != last; ++it) {
            const uint32_t e = *it, f = std::next(it) == last ? *first : *std::next(it);
            if (e == f)
                continue;
            const glm::dvec2 de = points[other(e, point)] - p, df = points[other(f, point)] - p;
            if (de.x * df.y - de.y * df.x != 0 || de.x * df.x + de.y * df.y <= 0)
                continue;
            const bool eLonger = glm::dot(de, de) > glm::dot(df, df);
            splitEdge = eLonger ? e : f;
            splitPoint = other(eLonger ? f : e, point);
            return false;
        }
        double shortest = HUGE_VAL;
        for (auto it = first; it != last; ++it)
            shortest = std::min(shortest, glm::length(points[other(*it, point)] - p));
        for (size_t k = 0; k < degree; k += 2) {
            const uint32_t e = first[static_cast<std::ptrdiff_t>(k)], f = first[static_cast<std::ptrdiff_t>(k + 1)];
            glm::dvec2 q = p;
            if (degree > 2) {
                const double from = WedgeHeading(points[other(e, point)] - p);
                double to = WedgeHeading(points[other(f, point)] - p);
                if (to <= from)
                    to += 2.0 * M_PI;
                const double mid = 0.5 * (from + to);
                q = p + shortest * 1e-6 * glm::dvec2(std::cos(mid), std::sin(mid));
                if (q == p)
                    return false;
            }
            const uint32_t copy = static_cast<uint32_t>(copies.size());
            copies.push_back(q);
            copyPoint.push_back(point);
            copyEdges.push_back({e, f});
            for (uint32_t edge : {e, f})
                copyAt[edge][kept[edge].first == point ? 0 : 1] = copy;
        }
    }
    // The rings through the copies: each copy has two edges.
    const size_t c = copies.size();
    Sweep t;
    t.P = copies;
    t.Next.assign(c, kNone);
    t.Prev.assign(c, kNone);
    // The edge of the distinct points each ring edge (copy to next) stands for.
    std::vector<uint32_t> keptOf(c, kNone);
    auto across = [&](uint32_t edge, uint32_t copy) {
        return copyAt[edge][0] == copy ? copyAt[edge][1] : copyAt[edge][0];
    };
    for (uint32_t begin = 0; begin < c; ++begin) {
        if (t.Next[begin] != kNone)
            continue;
        uint32_t v = begin, edge = copyEdges[begin][1];
        do {
            const uint32_t w = across(edge, v);
            if (w == kNone || t.Prev[w] != kNone)
                return false;
            t.Next[v] = w;
            t.Prev[w] = v;
            keptOf[v] = edge;
            edge = copyEdges[w][0] == edge ? copyEdges[w][1] : copyEdges[w][0];
            v = w;
        } while (v != begin);
    }
    TessellatedMesh swept;
    if (!SweepRings(t, swept, &copyPoint, &points)) {
        if (t.TouchPoint != kNone && keptOf[t.TouchEdge] != kNone) {
            splitEdge = keptOf[t.TouchEdge];
            splitPoint = copyPoint[t.TouchPoint];
        } else if (t.CrossE != kNone && keptOf[t.CrossE] != kNone && keptOf[t.CrossF] != kNone &&
                   keptOf[t.CrossE] != keptOf[t.CrossF]) {
            splitEdge = keptOf[t.CrossE];
            crossEdge = keptOf[t.CrossF];
        }
        return false;
    }
    // Back on the original points: no triangle may turn clockwise, and
    // together they must cover the outline's area, which the edges give with
    // the inside on their left.
    double inside = 0.0, scale = 0.0;
    for (uint32_t e = 0; e < c; ++e) {
        const glm::dvec2 a = points[copyPoint[t.Lo(e)]], b = points[copyPoint[t.Hi(e)]];
        const double twice = a.x * b.y - b.x * a.y;
        inside += t.InsideRight[e] ? -twice : twice;
        scale += std::abs(twice);
    }
    double covered = 0.0;
    mesh.Vertices = std::move(swept.Vertices);
    for (size_t i = 0; i + 2 < swept.Indices.size(); i += 3) {
        const uint32_t a = swept.Indices[i], b = swept.Indices[i + 1], t = swept.Indices[i + 2];
        const glm::dvec2 pa(mesh.Vertices[a]), pb(mesh.Vertices[b]), pt(mesh.Vertices[t]);
        const double twice = Cross(pa, pb, pt);
        // Points along one edge of the outline (where other edges cross
        // it) are in a line only up to rounding: a sliver between them may
        // come out turned the wrong way by that much, and is dropped.
        const double longest =
            std::max({glm::dot(pb - pa, pb - pa), glm::dot(pt - pb, pt - pb), glm::dot(pa - pt, pa - pt)});
        if (twice < -kSliver * longest) {
            mesh = TessellatedMesh();
            return false;
        }
        if (twice <= kSliver * longest)
            continue;
        covered += twice;
        mesh.Indices.insert(mesh.Indices.end(), {a, b, t});
    }
    if (std::abs(covered - inside) > 1e-9 * scale) {
        mesh = TessellatedMesh();
        return false;
    }
    mesh.WorkBytes = swept.WorkBytes + kept.size() * sizeof(kept[0]) + c * (sizeof(glm::dvec2) + 3 * sizeof(uint32_t));
    return true;
}

// Points at the same place merged, all sorted by (y, x), and edges that
// shrank to a point dropped; each edge names its lower point first.
void MergePoints(std::vector<glm::dvec2>& points, std::vector<std::pair<uint32_t, uint32_t>>& edges)
{
    const size_t n = points.size();
    std::vector<uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        return points[a].y < points[b].y || (points[a].y == points[b].y && points[a].x < points[b].x);
    });
    std::vector<uint32_t> pointOf(n);
    std::vector<glm::dvec2> merged;
    merged.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        if (i == 0 || points[order[i]] != points[order[i - 1]])
            merged.push_back(points[order[i]]);
        pointOf[order[i]] = static_cast<uint32_t>(merged.size() - 1);
    }
    points = std::move(merged);
    size_t kept = 0;
    for (const auto& [a, b] : edges) {
        const uint32_t pa = pointOf[a], pb = pointOf[b];
        if (pa != pb)
            edges[kept++] = {std::min(pa, pb), std::max(pa, pb)};
    }
    edges.resize(kept);
}

// Edges passed an even number of times bound nothing under the odd rule.
void DropEvenEdges(std::vector<std::pair<uint32_t, uint32_t>>& edges)
{
    std::sort(edges.begin(), edges.end());
    size_t kept = 0;
    for (size_t i = 0; i < edges.size();) {
        size_t j = i;
        while (j < edges.size() && edges[j] == edges[i])
            ++j;
        if ((j - i) % 2 == 1)
            edges[kept++] = edges[i];
        i = j;
    }
    edges.resize(kept);
}

// Each cut edge replaced by its pieces between the cut points, taken in
// order along it.
void CutEdges(const std::vector<glm::dvec2>& points, std::vector<std::pair<uint32_t, uint32_t>>& edges,
              std::vector<UIEdgeCut>& cuts)
{
    auto along = [&](const UIEdgeCut& c) {
        const glm::dvec2 a = points[edges[c.Edge].first], b = points[edges[c.Edge].second];
        return glm::dot(points[c.Point] - a, b - a);
    };
    std::sort(cuts.begin(), cuts.end(), [&](const UIEdgeCut& x, const UIEdgeCut& y) {
        return x.Edge != y.Edge ? x.Edge < y.Edge : along(x) < along(y);
    });
    for (size_t i = 0; i < cuts.size();) {
        const uint32_t e = cuts[i].Edge;
        const auto [a, b] = edges[e];
        uint32_t from = a;
        bool first = true;
        for (; i < cuts.size() && cuts[i].Edge == e; ++i) {
            const uint32_t p = cuts[i].Point;
            if (p == from || p == b || points[p] == points[from])
                continue;
            if (first)
                edges[e] = {from, p};
            else
                edges.emplace_back(from, p);
            first = false;
            from = p;
        }
        if (!first)
            edges.emplace_back(from, b);
    }
}

// Points joined by an edge shorter than `near` merged into one: crossings
// that round a few units of the last place apart where three or more edges
// (nearly) meet, or a crossing next to an end of its edges. The sweep could
// not pull such points apart into their wedges.
void MergeNearPoints(std::vector<glm::dvec2>& points, const std::vector<std::pair<uint32_t, uint32_t>>& edges,
                     double near)
{
    std::vector<uint32_t> root(points.size());
    std::iota(root.begin(), root.end(), 0u);
    auto find = [&](uint32_t v) {
        while (root[v] != v)
            v = root[v] = root[root[v]];
        return v;
    };
    bool merged = false;
    for (const auto& [a, b] : edges) {
        const glm::dvec2 d = points[b] - points[a];
        if (std::abs(d.x) <= near && std::abs(d.y) <= near) {
            const uint32_t ra = find(a), rb = find(b);
            if (ra != rb) {
                root[std::max(ra, rb)] = std::min(ra, rb);
                merged = true;
            }
        }
    }
    if (merged)
        for (uint32_t v = 0; v < points.size(); ++v)
            points[v] = points[find(v)];
}

// Rings that share points (a hole touching its outer ring, islands meeting
// at a corner, an outline through its own corner), run both ways along a
// common edge, have a point inside another's edge, or cross: every edge is
// cut where another meets it (a crossing adds its point), so the rings only
// touch at points they share. Under the odd rule an edge the rings pass
// twice bounds nothing, so those cancel. At a point with four or more edges
// left, the edges are taken in pairs of angular neighbours and each pair
// gets a copy of the point, moved a little into the wedge between its two
// edges: the rings no longer touch, and are swept. The triangles are then
// put back on the original points; slivers that this closes up vanish, and
// a result whose triangles turn clockwise or whose area is not the
// outline's is refused.
bool SweepTouching(const Sweep& s, TessellatedMesh& mesh)
{
    std::vector<glm::dvec2> points = s.P;
    std::vector<std::pair<uint32_t, uint32_t>> edges;
    edges.reserve(points.size());
    for (uint32_t v = 0; v < points.size(); ++v)
        edges.emplace_back(v, s.Next[v]);
    double extent = 0.0;
    for (const glm::dvec2& point : points)
        extent = std::max({extent, std::abs(point.x), std::abs(point.y)});
    const double near = kNearPoints * extent;
    auto tidy = [&] {
        MergeNearPoints(points, edges, near);
        MergePoints(points, edges);
        DropEvenEdges(edges);
    };
    tidy();
    std::vector<UIEdgeCut> cuts;
    for (int round = 0; round < kMeetingRounds; ++round) {
        if (!UIFindEdgeCuts(points, edges, kMostCrossings, cuts)) {
            mesh = TessellatedMesh();
            return false;
        }
        if (!cuts.empty()) {
            CutEdges(points, edges, cuts);
            tidy();
        }
        uint32_t splitEdge = kNone, splitPoint = kNone, crossEdge = kNone;
        if (SweepEdges(points, edges, mesh, splitEdge, splitPoint, crossEdge))
            return true;
        if (splitEdge == kNone)
            return false;
        // What the sweep met that the search missed is cut too.
        cuts = {{splitEdge, splitPoint}};
        if (crossEdge != kNone) {
            const auto [a, b] = edges[splitEdge];
            const auto [c, d] = edges[crossEdge];
            glm::dvec2 at;
            if (!CrossingPoint(points[a], points[b], points[c], points[d], at))
                return false;
            const uint32_t point = static_cast<uint32_t>(points.size());
            cuts = {{splitEdge, point}, {crossEdge, point}};
            points.push_back(at);
        }
        CutEdges(points, edges, cuts);
        tidy();
    }
    mesh = TessellatedMesh();
    return false;
}

} // namespace

} // namespace UILib
