// The crossing sweep: the points in (y, x) order with the active edges in a
// balanced tree ordered left to right. Two edges next to each other that
// cross get a swap event at their crossing; a pair swaps once, so rounding
// can delay a swap but never repeat one, and the sweep always ends. Points
// lying on an active edge are found where the point falls in the tree, and
// the edges through a point are put back in their order above it.
#include "ui/draw/UIEdgeCrossings.h"

#include <algorithm>
#include <cmath>
#include <queue>
#include <set>
#include <unordered_set>

namespace UILib {

namespace {

// Stands for the point being swept in comparisons with active edges.
constexpr uint32_t kPointKey = UINT32_MAX - 1;

bool Before(const glm::dvec2& a, const glm::dvec2& b) { return a.y < b.y || (a.y == b.y && a.x < b.x); }

struct CrossingSweep {
    const std::vector<glm::dvec2>& P;
    const std::vector<std::pair<uint32_t, uint32_t>>& E;

    // A tree slot's edge changes when two neighbours swap; the order of the
    // tree is only consulted while inserting or locating a point.
    struct Slot {
        mutable uint32_t Edge;
    };
    struct Order {
        const CrossingSweep* s;
        bool operator()(const Slot& a, const Slot& b) const { return s->Less(a.Edge, b.Edge); }
    };
    using Status = std::multiset<Slot, Order>;
    Status Active{Order{this}};
    std::vector<Status::iterator> Where;
    std::vector<uint8_t> IsActive;

    // The point being swept, and the edge being inserted there.
    glm::dvec2 At{};
    uint32_t Inserting = kNone;
    // The sweep's position: events are never scheduled before it.
    glm::dvec2 Now{-HUGE_VAL, -HUGE_VAL};

    struct Event {
        glm::dvec2 At;
        uint32_t Left, Right;
        bool operator<(const Event& o) const { return Before(o.At, At); } // earliest on top
    };
    std::priority_queue<Event> Events;
    std::unordered_set<uint64_t> Swapped;
    std::vector<std::pair<uint32_t, uint32_t>> Crossings;
    std::vector<UIEdgeCut> Cuts;
    // The edges put in the tree at the point being swept.
    std::vector<uint32_t> Through;

    CrossingSweep(const std::vector<glm::dvec2>& p, const std::vector<std::pair<uint32_t, uint32_t>>& e)
        : P(p), E(e), Where(e.size()), IsActive(e.size(), 0)
    {
    }

    const glm::dvec2& Lo(uint32_t e) const { return P[E[e].first]; }
    const glm::dvec2& Hi(uint32_t e) const { return P[E[e].second]; }

    // Is the new edge (or the swept point) left of active edge e? A new
    // edge through a point of e is ordered by where it heads.
    bool LeftOf(uint32_t q, uint32_t e) const
    {
        const double c = Cross(Lo(e), Hi(e), At);
        if (q == kPointKey || c != 0)
            return c > 0;
        const double d = Cross(Lo(e), Hi(e), Hi(q));
        if (d != 0)
            return d > 0;
        return q < e;
    }

    bool Less(uint32_t a, uint32_t b) const
    {
        if (a == kPointKey || a == Inserting)
            return LeftOf(a, b);
        if (b == kPointKey)
            return Cross(Lo(a), Hi(a), At) < 0;
        if (b == Inserting)
            return !LeftOf(b, a);
        return a < b;
    }

    static uint64_t PairKey(uint32_t a, uint32_t b)
    {
        return (static_cast<uint64_t>(std::min(a, b)) << 32) | std::max(a, b);
    }

    bool Crosses(uint32_t e, uint32_t f) const
    {
        const auto [e0, e1] = E[e];
        const auto [f0, f1] = E[f];
        if (e0 == f0 || e0 == f1 || e1 == f0 || e1 == f1)
            return false;
        const double o1 = Cross(P[e0], P[e1], P[f0]), o2 = Cross(P[e0], P[e1], P[f1]);
        const double o3 = Cross(P[f0], P[f1], P[e0]), o4 = Cross(P[f0], P[f1], P[e1]);
        return ((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0));
    }

    // Where e and f cross, on e as rounded.
    glm::dvec2 CrossingAt(uint32_t e, uint32_t f) const
    {
        const glm::dvec2 a = Lo(e), r = Hi(e) - a, c = Lo(f), q = Hi(f) - c;
        const double t = std::clamp(Cross(glm::dvec2(0), q, c - a) / Cross(glm::dvec2(0), q, r), 0.0, 1.0);
        return a + t * r;
    }

    // Whether crossing edges l and r run l left of r below where they
    // cross: seen from the one that starts later (its lower end is off the
    // other's line, as they cross).
    bool LeftBelow(uint32_t l, uint32_t r) const
    {
        if (Before(Lo(r), Lo(l)))
            return Cross(Lo(r), Hi(r), Lo(l)) > 0;
        return Cross(Lo(l), Hi(l), Lo(r)) < 0;
    }

    // Neighbours left and right: a swap event when they still have to cross
    // (not when edges put back above a point they both pass through are
    // already in their order above it).
    void Check(uint32_t left, uint32_t right)
    {
        if (!Crosses(left, right) || !LeftBelow(left, right) || Swapped.count(PairKey(left, right)))
            return;
        glm::dvec2 at = CrossingAt(left, right);
        if (!std::isfinite(at.x) || !std::isfinite(at.y) || Before(at, Now))
            at = Now;
        // No later than either edge's end, so both are still active then.
        for (const glm::dvec2& end : {Hi(left), Hi(right)})
            if (Before(end, at))
                at = end;
        Events.push({at, left, right});
    }

    void CheckAround(Status::iterator it)
    {
        if (it != Active.begin())
            Check(std::prev(it)->Edge, it->Edge);
        if (std::next(it) != Active.end())
            Check(it->Edge, std::next(it)->Edge);
    }

    void Swap(const Event& ev)
    {
        const uint32_t l = ev.Left, r = ev.Right;
        if (!IsActive[l] || !IsActive[r] || std::next(Where[l]) != Where[r])
            return;
        if (!Swapped.insert(PairKey(l, r)).second)
            return;
        if (Before(Now, ev.At))
            Now = ev.At;
        Crossings.emplace_back(l, r);
        Where[l]->Edge = r;
        Where[r]->Edge = l;
        std::swap(Where[l], Where[r]);
        // Now ... r, l ...
        if (Where[r] != Active.begin())
            Check(std::prev(Where[r])->Edge, r);
        if (std::next(Where[l]) != Active.end())
            Check(l, std::next(Where[l])->Edge);
    }

    bool Contains(uint32_t e, uint32_t point) const
    {
        const auto [a, b] = E[e];
        if (a == point || b == point || Cross(P[a], P[b], P[point]) != 0)
            return false;
        const glm::dvec2 &pa = P[a], &pb = P[b], &p = P[point];
        return std::min(pa.x, pb.x) <= p.x && p.x <= std::max(pa.x, pb.x) && std::min(pa.y, pb.y) <= p.y &&
               p.y <= std::max(pa.y, pb.y);
    }

    void Point(uint32_t v, const std::vector<uint32_t>& ending, const std::vector<uint32_t>& starting)
    {
        At = P[v];
        if (Before(Now, At))
            Now = At;
        for (uint32_t e : ending) {
            if (!IsActive[e])
                continue;
            const auto it = Where[e];
            const bool inner = it != Active.begin() && std::next(it) != Active.end();
            const uint32_t l = inner ? std::prev(it)->Edge : kNone, r = inner ? std::next(it)->Edge : kNone;
            Active.erase(it);
            IsActive[e] = 0;
            if (inner)
                Check(l, r);
        }
        // Active edges through the point are cut there. They sit where the
        // point falls in the tree (a step to the left covers rounding), and
        // are put back in their order above the point, as the edges that
        // start there are: they may have met others only there.
        Inserting = kNone;
        auto it = Active.lower_bound(Slot{kPointKey});
        while (it != Active.begin() && Contains(std::prev(it)->Edge, v))
            --it;
        Through.clear();
        while (it != Active.end() && Contains(it->Edge, v)) {
            Through.push_back(it->Edge);
            Cuts.push_back({it->Edge, v});
            it = Active.erase(it);
        }
        Through.insert(Through.end(), starting.begin(), starting.end());
        for (uint32_t e : Through) {
            Inserting = e;
            Where[e] = Active.insert(Slot{e});
            IsActive[e] = 1;
            CheckAround(Where[e]);
        }
        Inserting = kNone;
    }
};

} // namespace

bool UIFindEdgeCuts(std::vector<glm::dvec2>& points, const std::vector<std::pair<uint32_t, uint32_t>>& edges,
                    size_t mostCrossings, std::vector<UIEdgeCut>& cuts)
{
    cuts.clear();
    const size_t m = points.size();
    // The edges starting and ending at each point.
    std::vector<uint32_t> startAt(m + 1, 0), endAt(m + 1, 0);
    for (const auto& [a, b] : edges) {
        ++startAt[a + 1];
        ++endAt[b + 1];
    }
    for (size_t i = 0; i < m; ++i) {
        startAt[i + 1] += startAt[i];
        endAt[i + 1] += endAt[i];
    }
    std::vector<uint32_t> starting(edges.size()), ending(edges.size());
    {
        std::vector<uint32_t> s(startAt.begin(), startAt.end() - 1), t(endAt.begin(), endAt.end() - 1);
        for (uint32_t e = 0; e < edges.size(); ++e) {
            starting[s[edges[e].first]++] = e;
            ending[t[edges[e].second]++] = e;
        }
    }
    CrossingSweep sweep(points, edges);
    std::vector<uint32_t> out, in;
    for (uint32_t v = 0; v < m;) {
        if (!sweep.Events.empty() && !Before(points[v], sweep.Events.top().At)) {
            const auto ev = sweep.Events.top();
            sweep.Events.pop();
            sweep.Swap(ev);
            if (sweep.Crossings.size() > mostCrossings)
                return false;
            continue;
        }
        out.assign(ending.begin() + endAt[v], ending.begin() + endAt[v + 1]);
        in.assign(starting.begin() + startAt[v], starting.begin() + startAt[v + 1]);
        sweep.Point(v, out, in);
        ++v;
    }
    cuts = std::move(sweep.Cuts);
    for (const auto& [l, r] : sweep.Crossings) {
        const glm::dvec2 at = sweep.CrossingAt(l, r);
        if (!std::isfinite(at.x) || !std::isfinite(at.y))
            continue;
        // Rounded onto an end: the other edge passes through that point.
        uint32_t end = kNone, other = kNone;
        for (const auto& [e, f] : {std::pair{l, r}, std::pair{r, l}})
            for (const uint32_t p : {edges[e].first, edges[e].second})
                if (end == kNone && points[p] == at) {
                    end = p;
                    other = f;
                }
        if (end != kNone) {
            cuts.push_back({other, end});
            continue;
        }
        const uint32_t p = static_cast<uint32_t>(points.size());
        points.push_back(at);
        cuts.push_back({l, p});
        cuts.push_back({r, p});
    }
    return true;
}

} // namespace UILib
