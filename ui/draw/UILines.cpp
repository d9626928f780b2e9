// Lines, dashes and the mitred polyline.
#include "ui/draw/UILines.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "ui/context/UIClock.h"
#include "ui/context/UIColor.h"
#include "ui/context/UIGeometry.h"
#include "ui/draw/UIPrimitives.h"
#include "ui/draw/UIShapes.h"

namespace UILib {

namespace {

ImDrawList* LinesDL() { return ImGui::GetWindowDrawList(); }

void Polyline(const std::vector<glm::vec2>& points, ImU32 col, float thickness, bool closed)
{
    // Needed by the cast below, which walks the glm points as an ImVec2 array: with different
    // sizes the second and later points would be read from the wrong offsets.
    static_assert(sizeof(glm::vec2) == sizeof(ImVec2));
    LinesDL()->AddPolyline(reinterpret_cast<const ImVec2*>(points.data()), static_cast<int>(points.size()), col,
                      closed ? ImDrawFlags_Closed : ImDrawFlags_None, thickness);
}

void AngledLine(float x1, float y1, float x2, float y2, ImU32 col, float thickness, glm::vec2 pivot, float angle)
{
    // A stroke turned about a pivot is the stroke between the turned ends.
    const glm::vec2 a = UIRotate(glm::vec2(x1, y1), pivot, angle), b = UIRotate(glm::vec2(x2, y2), pivot, angle);
    LinesDL()->AddLine(ImVec2(a.x, a.y), ImVec2(b.x, b.y), col, thickness);
}

} // namespace

void UIAddLine(float x1, float y1, float x2, float y2, int color, float thickness)
{
    // Callers give coordinates relative to the current window, while the draw list takes screen
    // coordinates, so both ends are shifted by the window's position. The Global variants skip
    // this step.
    const glm::vec2 o = UIWindowPos();
    LinesDL()->AddLine(ImVec2(x1 + o.x, y1 + o.y), ImVec2(x2 + o.x, y2 + o.y), Cl(color), thickness);
}

void UIAddLineAlpha(float x1, float y1, float x2, float y2, int color, float thickness, float alpha)
{
    const glm::vec2 o = UIWindowPos();
    LinesDL()->AddLine(ImVec2(x1 + o.x, y1 + o.y), ImVec2(x2 + o.x, y2 + o.y), ClWithAlpha(color, alpha), thickness);
}

void UIAddGlobalLine(float x1, float y1, float x2, float y2, int color, float thickness)
{
    LinesDL()->AddLine(ImVec2(x1, y1), ImVec2(x2, y2), Cl(color), thickness);
}

void UIAddGlobalLineAlpha(float x1, float y1, float x2, float y2, int color, float thickness, float alpha)
{
    LinesDL()->AddLine(ImVec2(x1, y1), ImVec2(x2, y2), ClWithAlpha(color, alpha), thickness);
}

void UIAddGlobalLineAngled(float x1, float y1, float x2, float y2, int color, float thickness, glm::vec2 pivot,
                           float angle)
{
    AngledLine(x1, y1, x2, y2, Cl(color), thickness, pivot, angle);
}

void UIAddGlobalLineAngledAlpha(float x1, float y1, float x2, float y2, int color, float thickness, glm::vec2 pivot,
                                float angle, float alpha)
{
    AngledLine(x1, y1, x2, y2, ClWithAlpha(color, alpha), thickness, pivot, angle);
}

void UIAddPolyline(const std::vector<glm::vec2>& points, int color, float thickness, bool closed)
{
    // The offset is added to a copy because the caller's points are const and stay window-local.
    std::vector<glm::vec2> global(points);
    const glm::vec2 o = UIWindowPos();
    for (glm::vec2& point : global)
        point += o;
    Polyline(global, Cl(color), thickness, closed);
}

void UIAddPolylineG(const std::vector<glm::vec2>& points, int color, float thickness, bool closed)
{
    Polyline(points, Cl(color), thickness, closed);
}

void UIAddGlobalPolyline(const std::vector<glm::vec2>& points, int color, float thickness, bool closed)
{
    Polyline(points, Cl(color), thickness, closed);
}

void UIAddGlobalPolyline(const std::vector<glm::dvec2>& points, int color, float thickness, bool closed)
{
    // The range constructor converts each dvec2 to a vec2, so the points lose double precision
    // before they reach ImGui.
    Polyline(std::vector<glm::vec2>(points.begin(), points.end()), Cl(color), thickness, closed);
}

void UIAddGlobalPolylineAlpha(const std::vector<glm::vec2>& points, int color, float thickness, float alpha,
                              bool closed)
{
    Polyline(points, ClWithAlpha(color, alpha), thickness, closed);
}

void UIDashedLine(const glm::vec2& start, const glm::vec2& end, float dash, float gap, float phase, int color,
                  float thickness)
{
    // A stroke without width has nothing to show, and a negative one would shorten the line
    // instead of extending it.
    if (thickness <= 0.0f)
        return;
    const float period = dash + gap;
    const glm::vec2 v = end - start;
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    // Equal ends give no direction and would divide by zero just below; an empty period would
    // divide by zero in the dash count.
    if (length <= 0.0f || period <= 0.0f)
        return;
    const glm::vec2 d = v / length;
    const glm::vec2 e = start - d * (thickness / 2.0f) + UIWindowPos();
    const float total = length + thickness;
    // Only whole periods are counted: a total of 23 with a period of 10 gives 2 dashes, and a line
    // shorter than one period gives none.
    const int count = static_cast<int>(total / period);
    const float offset = phase * period;
    const ImU32 col = Cl(color);
    // Draws the piece from the distance from, measured along the lengthened line, over len pixels.
    auto seg = [&](float from, float len) {
        const glm::vec2 a = e + d * from, b = a + d * len;
        LinesDL()->AddLine(ImVec2(a.x, a.y), ImVec2(b.x, b.y), col, thickness);
    };
    // Once the shift exceeds the gap, the tail of the dash that began before the line shows at its
    // start. With dash 5, gap 5 and phase 0.75 the offset is 7.5, so 2.5 pixels are drawn here and
    // the next dash begins at 7.5.
    if (offset > gap && count >= 1)
        seg(0.0f, offset - gap);
    for (int k = 0; k < count; ++k) {
        const float from = offset + k * period;
        // Only the last dash can run past the end, so only it is clipped. With a total of 23, dash
        // 5, gap 5 and phase 0.9 the dashes start at 9 and 19, and the second is cut to 4.
        seg(from, k == count - 1 ? std::min(dash, total - from) : dash);
    }
}

namespace {

void DashedRect(const ImRect& r, int color, float thickness, float dash, float gap, float phase)
{
    if (thickness <= 0.0f)
        return;
    // The sides are drawn head to tail, clockwise on screen, so that a growing phase moves the
    // dashes the same way round on all four. Each side starts its own pattern at its first corner.
    const glm::vec2 tl(r.Min.x, r.Min.y), tr(r.Max.x, r.Min.y), br(r.Max.x, r.Max.y), bl(r.Min.x, r.Max.y);
    UIDashedLine(tl, tr, dash, gap, phase, color, thickness);
    UIDashedLine(tr, br, dash, gap, phase, color, thickness);
    UIDashedLine(br, bl, dash, gap, phase, color, thickness);
    UIDashedLine(bl, tl, dash, gap, phase, color, thickness);
}

} // namespace

void UIDashRect(const ImRect& r, int color, float thickness) { DashedRect(r, color, thickness, 5.0f, 5.0f, 0.0f); }

// The phase takes 60 discrete values from 0 to 59/60, so a full period lasts 390 ms. For example
// 100 ms is 15.38 steps, floored to 15, which gives 0.25.
float UIDashPhase(int64_t nsSinceOrigin)
{
    const auto steps = static_cast<int64_t>(std::floor(double(nsSinceOrigin) / 1e9 / 0.0065));
    // The second modulo keeps times before the origin in range: -1 ns floors to step -1, whose
    // remainder -1 becomes 59, not a negative phase.
    return float(((steps % 60) + 60) % 60) / 60.0f;
}

void UIDashRectAni(const ImRect& r, int color, float thickness, float dash, float gap)
{
    // One origin for every marching rectangle so that they all move in step.
    static const int64_t origin = UINowNs();
    DashedRect(r, color, thickness, dash, gap, UIDashPhase(UINowNs() - origin));
}

namespace {

// Width in pixels over which an edge fades from the stroke's alpha to 0.
constexpr float kFringe = 1.2f;
// Places the outer vertex of a corner fill. For perpendicular directions it lies 0.75 * 1.414 =
// 1.06 pixels from the corner, a little inside the 1.2 of the fringes, which rounds the corner
// off.
constexpr float kCornerFactor = 0.75f;
// Largest x and y of the summed arm directions at which a join still counts as straight.
constexpr float kStraight = 0.001f;
// Half-angle in radians, about 0.46 degrees, below which the path is taken to double back on
// itself.
constexpr float kReversal = 0.008f;
// Longest inner fringe diagonal at a bevelled join. The limit takes effect when the sine of the
// half-angle drops below 0.5, that is below 30 degrees.
constexpr float kInnerFringeLimit = 2.4f;

// Quarter turn that defines the +n side: a run going right, (1, 0), has its normal at (0, 1),
// which is down on screen.
glm::vec2 Perp(glm::vec2 d) { return {-d.y, d.x}; }

// Needs a non-zero vector, since the length is not tested here. The callers pass differences of
// distinct points or a bisector that has failed the straightness test.
glm::vec2 Unit(glm::vec2 v) { return v / std::sqrt(v.x * v.x + v.y * v.y); }

// The cross-section where a run starts or ends: core points on the +n (L)
// and -n (R) sides with their fringe points.
struct Edge {
    glm::vec2 L, R, Lf, Rf;
};

// Colour and alpha shared by all pieces of one stroke. Soft edges come from giving the outer
// vertices alpha 0, so the order of the arguments decides which side fades.
struct Stroke {
    int color;
    float alpha;

    // Vertex a carries the stroke's alpha, b and c fade to 0.
    void Tri(glm::vec2 a, glm::vec2 b, glm::vec2 c) const
    {
        UIAddTriPrim(a, b, c, color, color, color, alpha, 0.0f, 0.0f);
    }
    // The edge a-b is solid and c-d transparent. The points go round the quad, so c must lie
    // beside b and d beside a, or the quad would cross itself.
    void Fringe(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec2 d) const
    {
        UIAddQuadPrim(a, b, c, d, color, color, color, color, alpha, alpha, 0.0f, 0.0f);
    }
    // Fills the gap between two fringes meeting at a corner, outward directions a and b.
    void CornerPair(glm::vec2 corner, glm::vec2 a, glm::vec2 b) const
    {
        const glm::vec2 d = corner + kCornerFactor * (a + b);
        Tri(corner, corner + kFringe * a, d);
        Tri(corner, d, corner + kFringe * b);
    }
    // Draws the core between two edges and a fading strip along either side. Both edges must use
    // the same L and R sides, otherwise the quads twist.
    void Run(const Edge& s, const Edge& e) const
    {
        UIAddQuadPrim(s.L, s.R, e.R, e.L, color, color, color, color, alpha, alpha, alpha, alpha);
        UIAddQuadPrim(s.L, s.Lf, e.Lf, e.L, color, color, color, color, alpha, 0.0f, 0.0f, alpha);
        UIAddQuadPrim(s.R, s.Rf, e.Rf, e.R, color, color, color, color, alpha, 0.0f, 0.0f, alpha);
    }
    // Cap across e facing outward direction g, with n the run's normal.
    void Cap(const Edge& e, glm::vec2 n, glm::vec2 g) const
    {
        Fringe(e.L, e.R, e.R + kFringe * g, e.L + kFringe * g);
        CornerPair(e.L, n, g);
        CornerPair(e.R, -n, g);
    }
    // The fringe of a cut line A-B facing -m, with the corners at its ends.
    void CutLine(glm::vec2 a, glm::vec2 b, glm::vec2 m, glm::vec2 outerIn, glm::vec2 outerOut) const
    {
        Fringe(b, a, a - kFringe * m, b - kFringe * m);
        CornerPair(a, outerIn, -m);
        CornerPair(b, -m, outerOut);
    }
};

// Edge whose inner side is L when innerIsLeft.
Edge Sides(bool innerIsLeft, glm::vec2 inner, glm::vec2 outer, glm::vec2 innerF, glm::vec2 outerF)
{
    // A join thinks in inner and outer points while Run wants fixed sides, so the points are
    // swapped here to keep L on the +n side whichever way the path bends.
    return innerIsLeft ? Edge{inner, outer, innerF, outerF} : Edge{outer, inner, outerF, innerF};
}

// Square cross-section at p, with hw the half-width of the solid core: with hw 1.9 the core ends
// 1.9 pixels from p and the fringe at 3.1.
Edge Across(glm::vec2 p, glm::vec2 n, float hw)
{
    return {p + hw * n, p - hw * n, p + (hw + kFringe) * n, p - (hw + kFringe) * n};
}

} // namespace

void UIDrawMiterPolyline(const std::vector<glm::vec2>& points, int color, float alpha, float thickness,
                         double bevelAngle)
{
    const size_t count = points.size();
    // Index of the first later point that differs from point i, or count when there is none. The
    // comparison is exact, so nearly equal points still form a short segment.
    auto nextDistinct = [&](size_t i) {
        size_t j = i + 1;
        while (j < count && points[j] == points[i])
            ++j;
        return j;
    };
    if (count < 2)
        return;
    size_t cur = nextDistinct(0);
    // All points coincide, so there is no direction to draw in.
    if (cur >= count)
        return;
    const Stroke st{color, alpha};
    // The core is narrower than the stroke because half of each fringe lies inside the nominal
    // width. Thickness 5 gives hw 1.9, and the middle of the fringe falls at 1.9 + 0.6 = 2.5. At
    // 1.2 or less the core vanishes and only fringes remain.
    const float hw = std::max(0.0f, (thickness - kFringe) / 2.0f);

    glm::vec2 runDir = Unit(points[cur] - points[0]);
    float runLen = glm::length(points[cur] - points[0]);
    // start is the edge where the pending run begins. A run is drawn only once the shape of its
    // far join is known, so start, runDir and runLen must always describe the same undrawn run.
    Edge start = Across(points[0], Perp(runDir), hw);
    st.Cap(start, Perp(runDir), -runDir);

    // Each pass handles the join at cur between the pending run and the segment to nxt. Both
    // indices skip repeats, so no segment here has zero length.
    for (size_t nxt = nextDistinct(cur); nxt < count; cur = nxt, nxt = nextDistinct(nxt)) {
        const glm::vec2 p = points[cur];
        const float outLen = glm::length(points[nxt] - p);
        const glm::vec2 d2 = (points[nxt] - p) / outLen;
        // The sum of the unit vectors from p back along the run and forward along the next
        // segment. It points into the bend along the bisector and shrinks to zero as the path
        // straightens.
        const glm::vec2 diff = -runDir + d2;
        if (std::abs(diff.x) < kStraight && std::abs(diff.y) < kStraight) {
            // A straight join is merged into the pending run, which later becomes one quad. runDir
            // stays as it was, so the small turns of a gentle curve add up until one exceeds the
            // tolerance.
            runLen += outLen;
            continue;
        }
        const glm::vec2 m = Unit(diff);
        const float half = UIGetVectorAngle(-runDir, d2) / 2.0f;
        // The inner mitre point lies hw / tan(half) along each arm. It would pass the end of the
        // shorter arm when half is below this angle: with hw 2 and a shorter arm of 4 that is
        // atan(0.5), about 0.46 radians.
        const float overshoot = std::atan(hw / std::min(runLen, outLen));
        const glm::vec2 n1 = Perp(runDir), n2 = Perp(d2);
        const bool innerLeft = glm::dot(m, n1) > 0.0f;
        const glm::vec2 out1 = innerLeft ? -n1 : n1, out2 = innerLeft ? -n2 : n2;
        // A on the incoming arm's outer edge, B on the outgoing arm's, both on
        // the line through p across the bisector.
        glm::vec2 t = Perp(m) * (hw / std::cos(half));
        // Perp may point either way across the bend, so the sign is fixed here to put a on the
        // incoming arm's outer side, with b as its mirror image.
        if (glm::dot(t, out1) < 0.0f)
            t = -t;
        const glm::vec2 a = p + t, b = p - t;
        Edge next;
        if (half < kReversal && outLen >= runLen) {
            // The returning segment covers the incoming run entirely.
            next = Sides(innerLeft, a, b, a - kFringe * out2, b + kFringe * out2);
        } else if (half < kReversal || half < overshoot) {
            // The inner mitre point is out of reach, so the run simply stops on the line a-b
            // through p, and the next one starts on that line with the roles of a and b exchanged.
            st.Run(start, Sides(innerLeft, b, a, b - kFringe * out1, a + kFringe * out1));
            st.CutLine(a, b, m, out1, out2);
            next = Sides(innerLeft, a, b, a - kFringe * out2, b + kFringe * out2);
        } else if (half < bevelAngle) {
            const float sh = std::sin(half);
            // Point where the arms' inner edges meet, hw / sin(half) from p along the bisector: hw
            // 2 and a half-angle of 30 degrees give 4.
            const glm::vec2 pi = p + m * (hw / sh);
            const glm::vec2 pif = pi + m * std::min(kFringe / sh, kInnerFringeLimit);
            st.Run(start, Sides(innerLeft, pi, a, pif, a + kFringe * out1));
            // Both runs share the inner point but end at different outer points, which leaves this
            // triangle open; the cut line below then gives its outer edge a fringe.
            UIAddTriPrim(pi, a, b, color, alpha);
            st.CutLine(a, b, m, out1, out2);
            next = Sides(innerLeft, pi, b, pif, b + kFringe * out2);
        } else {
            const float sh = std::sin(half);
            const glm::vec2 pi = p + m * (hw / sh), po = p - m * (hw / sh);
            next = Sides(innerLeft, pi, po, pi + m * (kFringe / sh), po - m * (kFringe / sh));
            // One edge serves as the end of this run and the start of the next, so the quads meet
            // without a gap and without overlapping, which would show as a darker patch when alpha
            // is below 1.
            st.Run(start, next);
        }
        start = next;
        runDir = d2;
        runLen = outLen;
    }
    // cur is now the last distinct point. The pending run, with any straight joins merged into it,
    // is still undrawn and is finished here.
    const Edge last = Across(points[cur], Perp(runDir), hw);
    st.Run(start, last);
    st.Cap(last, Perp(runDir), runDir);
}

} // namespace UILib
