// Levels of detail of map meshes: outlines simplified for distant views and
// triangulated again over the mesh's own vertices (and of line sets: their
// strips simplified), built once per geometry so that panning and zooming
// only pick a range of what was uploaded.
#include "charts/geo/Geo2DModel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <utility>

#include "ui/draw/UIPrimitives.h"
#include "ui/draw/UISweepTessellate.h"

namespace {

// The outline of one mesh: its boundary loops over the first vertex at each
// position, found from the edges only one triangle uses.
struct GeoMeshOutline {
    std::vector<std::vector<uint32_t>> Loops;
    // Position keys with the first vertex there, by key.
    std::vector<std::pair<uint64_t, uint32_t>> FirstAt;
    bool Simple = false;

    // The first vertex at a position; UINT32_MAX for none.
    uint32_t VertexAt(uint64_t key) const
    {
        const auto found = std::lower_bound(FirstAt.begin(), FirstAt.end(), std::pair<uint64_t, uint32_t>(key, 0));
        return found != FirstAt.end() && found->first == key ? found->second : UINT32_MAX;
    }
};

GeoMeshOutline OutlineOfMesh(const AppCore::Geo2DShapeGeometry& shape)
{
    GeoMeshOutline outline;
    const size_t n = shape.Verts.size();
    if (shape.Type != 1 || shape.Inds.size() < 3 || shape.Inds.size() % 3 != 0 || n >= UINT32_MAX)
        return outline;
    // Sorted by key then index: the first of each run is the first vertex there.
    std::vector<std::pair<uint64_t, uint32_t>> byPosition(n);
    for (size_t i = 0; i < n; ++i)
        byPosition[i] = {GeoPositionKey(shape.Verts[i].x, shape.Verts[i].y), uint32_t(i)};
    std::sort(byPosition.begin(), byPosition.end());
    std::vector<uint32_t> canonical(n);
    for (size_t i = 0; i < n; ++i) {
        if (i == 0 || byPosition[i].first != byPosition[i - 1].first)
            outline.FirstAt.push_back(byPosition[i]);
        canonical[byPosition[i].second] = outline.FirstAt.back().second;
    }
    std::vector<uint64_t> edges;
    edges.reserve(shape.Inds.size());
    for (size_t t = 0; t < shape.Inds.size(); t += 3) {
        uint32_t v[3];
        for (int k = 0; k < 3; ++k) {
            if (shape.Inds[t + k] >= n)
                return outline;
            v[k] = canonical[shape.Inds[t + k]];
        }
        if (v[0] == v[1] || v[1] == v[2] || v[0] == v[2])
            continue;
        for (int k = 0; k < 3; ++k) {
            const uint32_t a = v[k], b = v[(k + 1) % 3];
            edges.push_back((uint64_t(std::min(a, b)) << 32) | std::max(a, b));
        }
    }
    std::sort(edges.begin(), edges.end());
    // Every boundary vertex must join exactly two boundary edges.
    std::vector<uint32_t> links(2 * n, UINT32_MAX);
    std::vector<uint8_t> degree(n, 0);
    for (size_t e = 0; e < edges.size();) {
        size_t uses = 1;
        while (e + uses < edges.size() && edges[e + uses] == edges[e])
            ++uses;
        const uint64_t key = edges[e];
        e += uses;
        if (uses > 2)
            return outline;
        if (uses != 1)
            continue;
        const uint32_t a = uint32_t(key >> 32), b = uint32_t(key & 0xFFFFFFFFu);
        if (degree[a] >= 2 || degree[b] >= 2)
            return outline;
        links[2 * a + degree[a]++] = b;
        links[2 * b + degree[b]++] = a;
    }
    if (std::find(degree.begin(), degree.end(), uint8_t(1)) != degree.end())
        return outline;
    std::vector<uint8_t> walked(n, 0);
    for (uint32_t start = 0; start < n; ++start) {
        if (degree[start] != 2 || walked[start])
            continue;
        std::vector<uint32_t>& loop = outline.Loops.emplace_back();
        uint32_t previous = UINT32_MAX, at = start;
        do {
            loop.push_back(at);
            walked[at] = 1;
            const uint32_t next = links[2 * at] != previous ? links[2 * at] : links[2 * at + 1];
            previous = at;
            at = next;
        } while (at != start && !walked[at]);
        if (at != start)
            return outline;
    }
    outline.Simple = !outline.Loops.empty();
    return outline;
}

// The squared distance from p to the segment a b.
double SegmentDistance2(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b)
{
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    const double px = double(p.x) - a.x, py = double(p.y) - a.y;
    const double length2 = dx * dx + dy * dy;
    const double t = length2 > 0.0 ? std::clamp((px * dx + py * dy) / length2, 0.0, 1.0) : 0.0;
    const double ex = px - t * dx, ey = py - t * dy;
    return ex * ex + ey * ey;
}

// Spans of more points than this are never split lopsidedly (see SimplifyLoop).
constexpr size_t kBalancedSpan = 64;

// The loop's points kept at tolerance (Douglas-Peucker between kept points),
// in loop order. Kept vertices stay; a loop without two of them keeps its
// farthest points, so it never shrinks below a triangle.
std::vector<uint32_t> SimplifyLoop(const AppCore::Geo2DShapeGeometry& shape, const std::vector<uint32_t>& loop,
                                   double tolerance, const std::vector<uint8_t>& fixed)
{
    const size_t n = loop.size();
    if (n < 4)
        return loop;
    auto point = [&](size_t i) -> const glm::vec3& { return shape.Verts[loop[i % n]]; };
    const double tolerance2 = tolerance * tolerance;
    std::vector<uint8_t> keep(n, 0);
    // Positions along the loop, b past a (and below a + n).
    std::vector<std::pair<size_t, size_t>> spans;
    auto split = [&](size_t a, size_t b, bool force) {
        spans.clear();
        spans.emplace_back(a, b);
        while (!spans.empty()) {
            const auto [from, to] = spans.back();
            spans.pop_back();
            size_t farthest = from;
            double distance = -1.0;
            for (size_t i = from + 1; i < to; ++i) {
                const double d = SegmentDistance2(point(i), point(from), point(to));
                if (d > distance) {
                    distance = d;
                    farthest = i;
                }
            }
            if (farthest == from || (!force && distance <= tolerance2))
                continue;
            force = false;
            keep[farthest % n] = 1;
            // A long span split near one end (fjords, combs) would make the
            // search quadratic; its middle point is kept too, so every span
            // at most halves and the work stays O(n log n).
            const size_t length = to - from, middle = from + length / 2;
            const bool lopsided = length > kBalancedSpan && (farthest - from < length / 8 || to - farthest < length / 8);
            if (lopsided && farthest != middle) {
                keep[middle % n] = 1;
                const size_t lo = std::min(farthest, middle), hi = std::max(farthest, middle);
                spans.emplace_back(from, lo);
                spans.emplace_back(lo, hi);
                spans.emplace_back(hi, to);
                continue;
            }
            spans.emplace_back(from, farthest);
            spans.emplace_back(farthest, to);
        }
    };
    std::vector<size_t> anchors;
    for (size_t i = 0; i < n; ++i)
        if (fixed[loop[i]])
            anchors.push_back(i);
    if (anchors.size() < 2) {
        const size_t a = anchors.empty() ? 0 : anchors.front();
        size_t far = a;
        double reach = -1.0;
        for (size_t i = 0; i < n; ++i) {
            const double dx = double(point(i).x) - point(a).x, dy = double(point(i).y) - point(a).y;
            const double d = dx * dx + dy * dy;
            if (d > reach) {
                reach = d;
                far = i;
            }
        }
        if (far == a)
            return loop;
        keep[a] = keep[far] = 1;
        const size_t b = far > a ? far : far + n;
        split(a, b, true);
        split(b, a + n, true);
    } else {
        for (size_t j = 0; j < anchors.size(); ++j) {
            keep[anchors[j]] = 1;
            const size_t to = j + 1 < anchors.size() ? anchors[j + 1] : anchors.front() + n;
            split(anchors[j], to, false);
        }
    }
    std::vector<uint32_t> kept;
    for (size_t i = 0; i < n; ++i)
        if (keep[i])
            kept.push_back(loop[i]);
    return kept.size() >= 3 ? kept : loop;
}

// The simplified loops triangulated (odd rule, as the loaders do); empty when
// the tessellator refuses them or adds points of its own.
std::vector<uint32_t> TriangulateLoops(const AppCore::Geo2DShapeGeometry& shape, const GeoMeshOutline& outline,
                                       const std::vector<std::vector<uint32_t>>& loops)
{
    std::vector<std::vector<glm::dvec2>> wide;
    wide.reserve(loops.size());
    for (const std::vector<uint32_t>& loop : loops) {
        std::vector<glm::dvec2>& contour = wide.emplace_back();
        contour.reserve(loop.size());
        for (uint32_t v : loop)
            contour.emplace_back(shape.Verts[v].x, shape.Verts[v].y);
    }
    // A crossing adds a point the outline does not have: the finer mesh is
    // kept then.
    UILib::TessellatedMesh mesh;
    if (!UILib::UISweepTessellate(wide, mesh))
        return {};
    std::vector<uint32_t> vertexOf(mesh.Vertices.size());
    for (size_t i = 0; i < mesh.Vertices.size(); ++i) {
        vertexOf[i] = outline.VertexAt(
            GeoPositionKey(static_cast<float>(mesh.Vertices[i].x), static_cast<float>(mesh.Vertices[i].y)));
        if (vertexOf[i] == UINT32_MAX)
            return {};
    }
    std::vector<uint32_t> indices;
    indices.reserve(mesh.Indices.size());
    for (uint32_t i : mesh.Indices) {
        if (i >= vertexOf.size())
            return {};
        indices.push_back(vertexOf[i]);
    }
    return indices;
}

// The mesh at one tolerance; loopsBefore holds the loops of the finer level
// and its triangles, reused when the simplification keeps the same points.
std::vector<uint32_t> SimplifiedMesh(const AppCore::Geo2DShapeGeometry& shape, const GeoMeshOutline& outline,
                                     double tolerance, const std::vector<uint8_t>& fixed,
                                     std::vector<std::vector<uint32_t>>& loopsBefore, std::vector<uint32_t>& before)
{
    std::vector<std::vector<uint32_t>> loops;
    loops.reserve(outline.Loops.size());
    for (const std::vector<uint32_t>& loop : outline.Loops)
        loops.push_back(SimplifyLoop(shape, loop, tolerance, fixed));
    if (loops == loopsBefore)
        return before;
    std::vector<uint32_t> indices = TriangulateLoops(shape, outline, loops);
    if (indices.size() >= shape.Inds.size())
        indices.clear();
    loopsBefore = std::move(loops);
    before = indices;
    return indices;
}

std::vector<uint8_t> FixedVertices(const AppCore::Geo2DShapeGeometry& shape,
                                   const std::unordered_set<uint64_t>& kept)
{
    std::vector<uint8_t> fixed(shape.Verts.size(), 0);
    if (!kept.empty())
        for (size_t i = 0; i < shape.Verts.size(); ++i)
            fixed[i] = kept.count(GeoPositionKey(shape.Verts[i].x, shape.Verts[i].y)) ? 1 : 0;
    return fixed;
}

uint64_t MixDetailKey(uint64_t key, uint64_t value)
{
    key ^= value + 0x9E3779B97F4A7C15ull + (key << 6) + (key >> 2);
    return key;
}

uint64_t ModelGeometryKey(const AppCore::Geo2DModel& model)
{
    uint64_t key = MixDetailKey(0, model.Shapes.size());
    for (const AppCore::Geo2DShapeGeometry& shape : model.Shapes) {
        key = MixDetailKey(key, (uint64_t(shape.Type) << 32) | shape.Verts.size());
        for (const glm::vec3& v : shape.Verts)
            key = MixDetailKey(key, GeoPositionKey(v.x, v.y));
        for (uint32_t i : shape.Inds)
            key = MixDetailKey(key, i);
        for (uint32_t length : shape.LineLens)
            key = MixDetailKey(key, length);
    }
    return key;
}

// The points of one strip (Verts first .. end - 1) kept at tolerance by
// Douglas-Peucker, its two ends always, appended to kept in order.
void SimplifyStrip(const std::vector<glm::vec3>& verts, size_t first, size_t end, double tolerance,
                   std::vector<uint32_t>& kept)
{
    const size_t n = end - first;
    if (n <= 2) {
        for (size_t i = first; i < end; ++i)
            kept.push_back(static_cast<uint32_t>(i));
        return;
    }
    std::vector<uint8_t> keep(n, 0);
    keep[0] = keep[n - 1] = 1;
    const double tolerance2 = tolerance * tolerance;
    std::vector<std::pair<size_t, size_t>> spans{{0, n - 1}};
    while (!spans.empty()) {
        const auto [a, b] = spans.back();
        spans.pop_back();
        double farthest = -1.0;
        size_t at = a;
        for (size_t i = a + 1; i < b; ++i) {
            const double d = SegmentDistance2(verts[first + i], verts[first + a], verts[first + b]);
            if (d > farthest) {
                farthest = d;
                at = i;
            }
        }
        if (farthest <= tolerance2)
            continue;
        keep[at] = 1;
        spans.emplace_back(a, at);
        spans.emplace_back(at, b);
    }
    for (size_t i = 0; i < n; ++i)
        if (keep[i])
            kept.push_back(static_cast<uint32_t>(first + i));
}

// The finest level's tolerance as a fraction of the layer's extent, the
// step between levels (a quarter octave), and how many levels are tried
// (up to 2^4.5 times the finest). The closer the levels, the closer the one
// a view picks comes to the coarsest it could draw: at half-octave steps a
// view drew about an eighth more triangles and segments on average.
constexpr double kFinestDetail = 1.0 / 16384.0;
constexpr double kDetailStep = 1.189207115002721;
constexpr int kDetailTries = 19;
// A level is kept only if it draws at most this share of the triangles of
// the next finer level kept: a level saving less would cost its memory for
// little.
constexpr double kDetailGain = 0.9;

// Levels of a layer of line sets: each strip simplified within the level's
// tolerance, a level kept when it draws few enough segments beside the
// next finer one.
void BuildLineLevels(AppCore::Geo2DModel& model, double extent)
{
    auto segments = [](const std::vector<uint32_t>& lengths) {
        size_t count = 0;
        for (uint32_t length : lengths)
            count += length > 1 ? length - 1 : 0;
        return count;
    };
    size_t finer = 0;
    for (const AppCore::Geo2DShapeGeometry& shape : model.Shapes)
        finer += segments(shape.LineLens);
    double tolerance = extent * kFinestDetail;
    std::vector<std::vector<uint32_t>> kept(model.Shapes.size()), lengths(model.Shapes.size());
    for (int attempt = 0; attempt < kDetailTries; ++attempt, tolerance *= kDetailStep) {
        size_t count = 0;
        for (size_t s = 0; s < model.Shapes.size(); ++s) {
            const AppCore::Geo2DShapeGeometry& shape = model.Shapes[s];
            kept[s].clear();
            lengths[s].clear();
            size_t at = 0;
            for (uint32_t length : shape.LineLens) {
                const size_t end = std::min(shape.Verts.size(), at + size_t(length));
                if (end <= at)
                    continue;
                const size_t before = kept[s].size();
                SimplifyStrip(shape.Verts, at, end, tolerance, kept[s]);
                lengths[s].push_back(static_cast<uint32_t>(kept[s].size() - before));
                at = end;
            }
            count += segments(lengths[s]);
        }
        if (double(count) > kDetailGain * double(finer))
            continue;
        finer = count;
        model.DetailTolerances.push_back(static_cast<float>(tolerance));
        for (size_t s = 0; s < model.Shapes.size(); ++s) {
            model.Shapes[s].DetailInds.push_back(kept[s]);
            model.Shapes[s].DetailLineLens.push_back(lengths[s]);
        }
    }
}

} // namespace

uint64_t GeoPositionKey(float x, float y)
{
    uint32_t a = 0, b = 0;
    std::memcpy(&a, &x, sizeof a);
    std::memcpy(&b, &y, sizeof b);
    return (uint64_t(a) << 32) | b;
}

std::vector<uint32_t> GeoSimplifyMesh(const AppCore::Geo2DShapeGeometry& shape, float tolerance,
                                      const std::unordered_set<uint64_t>& kept)
{
    const GeoMeshOutline outline = OutlineOfMesh(shape);
    if (!outline.Simple || !(tolerance > 0.0f))
        return {};
    std::vector<std::vector<uint32_t>> loopsBefore;
    std::vector<uint32_t> before;
    return SimplifiedMesh(shape, outline, tolerance, FixedVertices(shape, kept), loopsBefore, before);
}

uint64_t GeoGeometryKey(const AppCore::Geo2DModel& model) { return ModelGeometryKey(model); }

void GeoBuildDetailLevels(AppCore::Geo2DModel& model)
{
    const uint64_t key = ModelGeometryKey(model);
    if (key == model.DetailKey)
        return;
    model.DetailKey = key;
    model.DetailTolerances.clear();
    for (AppCore::Geo2DShapeGeometry& shape : model.Shapes) {
        shape.DetailInds.clear();
        shape.DetailLineLens.clear();
    }
    // The extent of the vertices themselves: a model's box may be unset.
    float box[4] = {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (const AppCore::Geo2DShapeGeometry& shape : model.Shapes)
        for (const glm::vec3& v : shape.Verts)
            GeoWiden(box, v.x, v.y);
    const double extent = std::max(double(box[2]) - box[0], double(box[3]) - box[1]);
    if (model.Shapes.empty() || !std::isfinite(extent) || !(extent > 0.0))
        return;
    if (std::all_of(model.Shapes.begin(), model.Shapes.end(),
                    [](const AppCore::Geo2DShapeGeometry& shape) { return shape.Type == 0; })) {
        BuildLineLevels(model, extent);
        return;
    }
    if (!std::all_of(model.Shapes.begin(), model.Shapes.end(),
                     [](const AppCore::Geo2DShapeGeometry& shape) { return shape.Type == 1; }))
        return;

    std::vector<GeoMeshOutline> outlines;
    outlines.reserve(model.Shapes.size());
    // Positions of two or more shapes stay at every level (whether or not
    // the other shape's outline could be read).
    std::unordered_map<uint64_t, uint32_t> ownerOf;
    std::unordered_set<uint64_t> shared;
    for (size_t s = 0; s < model.Shapes.size(); ++s) {
        outlines.push_back(OutlineOfMesh(model.Shapes[s]));
        for (const glm::vec3& p : model.Shapes[s].Verts) {
            const uint64_t position = GeoPositionKey(p.x, p.y);
            const auto [at, added] = ownerOf.emplace(position, uint32_t(s));
            if (!added && at->second != s)
                shared.insert(position);
        }
    }

    struct ShapeWork {
        std::vector<uint8_t> Fixed;
        std::vector<std::vector<uint32_t>> LoopsBefore;
        std::vector<uint32_t> Before;
    };
    std::vector<ShapeWork> work(model.Shapes.size());
    for (size_t s = 0; s < model.Shapes.size(); ++s)
        if (outlines[s].Simple)
            work[s].Fixed = FixedVertices(model.Shapes[s], shared);

    size_t fullTriangles = 0;
    for (const AppCore::Geo2DShapeGeometry& shape : model.Shapes)
        fullTriangles += shape.Inds.size() / 3;
    size_t finerTriangles = fullTriangles;
    double tolerance = extent * kFinestDetail;
    std::vector<std::vector<uint32_t>> level(model.Shapes.size());
    for (int attempt = 0; attempt < kDetailTries; ++attempt, tolerance *= kDetailStep) {
        size_t triangles = 0;
        for (size_t s = 0; s < model.Shapes.size(); ++s) {
            const AppCore::Geo2DShapeGeometry& shape = model.Shapes[s];
            level[s] = outlines[s].Simple ? SimplifiedMesh(shape, outlines[s], tolerance, work[s].Fixed,
                                                           work[s].LoopsBefore, work[s].Before)
                                          : std::vector<uint32_t>();
            triangles += (level[s].empty() ? shape.Inds.size() : level[s].size()) / 3;
        }
        if (double(triangles) > kDetailGain * double(finerTriangles))
            continue;
        finerTriangles = triangles;
        model.DetailTolerances.push_back(static_cast<float>(tolerance));
        for (size_t s = 0; s < model.Shapes.size(); ++s)
            model.Shapes[s].DetailInds.push_back(std::move(level[s]));
    }
}
